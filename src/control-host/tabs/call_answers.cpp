// Asks to data view calls, answers to reply frames, one batch per pump.
#include "control-host/tabs/call_answers.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include "base/debug.hpp"
#include "fmt/format.h"

namespace control_host::dvtab {

namespace rpc = tavrin::dashboard_rpc;
using calls::Call;

namespace {

// Cap on the correlation id echoed in the answer line, since that text comes from outside.
constexpr std::size_t kAnswerEchoCap = 200;

void answer_line(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The listing row of the one open dashboard holding a data view `view_id`;
// none when no dashboard, or more than one, holds it.
std::optional<std::size_t> dashboard_holding(const calls::Snapshot& s, std::string_view view_id) {
  std::optional<std::size_t> found;
  // Rows and dashboards are paired by index, so the search stays within the shorter list and the
  // index returned is valid in both.
  const std::size_t n = std::min(s.rows.size(), s.dashboards.size());
  for (std::size_t i = 0; i < n; ++i) {
    bool here = false;
    s.dashboards[i]->visit_data_views([&](std::string_view id, std::string_view, dataview_tab::DvTab&) {
      here = id == view_id;
      // Returning false ends the visit at the match. If it went on, the next view would overwrite
      // `here` and the match would be lost.
      return !here;
    });
    if (!here) continue;
    // If dashboards 0 and 2 both hold the id, the first sets `found` to 0 and the second ends the
    // search with none, so a change never lands on a guessed dashboard.
    if (found) return std::nullopt;  // several: the id names no one view
    found = i;
  }
  return found;
}

}  // namespace

Call call_of(const rpc::DashboardRequest& request, const calls::Snapshot& snapshot) {
  Call call;
  // Relies on `Call::Kind` having the same order as the request variant's alternatives.
  call.kind = static_cast<Call::Kind>(request.index());
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, rpc::request::GetDashboardView> ||
                      std::is_same_v<R, rpc::request::ApplyDataViewToDashboard>) {
          call.view_id = r.view_id;
          // When no single dashboard holds the view, `dashboard_id` keeps its initial value and
          // `calls::answer` receives the call that way. The two list requests fill in nothing
          // beyond the kind.
          if (auto row = dashboard_holding(snapshot, r.view_id)) call.dashboard_id = snapshot.rows[*row].dashboard_id;
          if constexpr (std::is_same_v<R, rpc::request::ApplyDataViewToDashboard>) call.proposed = r.data_view_spec_json;
        } else if constexpr (std::is_same_v<R, rpc::request::CreateDashboardView>) {
          call.dashboard_id = r.dashboard_id;
          call.name = r.name;
          call.proposed = r.data_view_spec_json;
          if (r.feed) call.feed = calls::FeedRef{r.feed->channel, r.feed->topic};
        }
      },
      request);
  return call;
}

// Each branch checks `error` before it touches `result`, because `std::get` throws when the
// variant holds another alternative. The reply type always follows the call's kind, on failure
// too.
rpc::DashboardReply reply_of(const calls::Reply& reply) {
  auto failed = [&]() { return std::unexpected(reply.error.value_or(std::string())); };
  switch (reply.kind) {
    case Call::Kind::ListViews: {
      rpc::reply::ListDashboardViews out;
      if (reply.error) {
        out.result = failed();
      } else {
        std::vector<rpc::DashboardViewEntry> entries;
        for (const calls::ViewRow& row : std::get<std::vector<calls::ViewRow>>(reply.result)) {
          entries.push_back({row.dashboard_id, row.dashboard_key, row.view_id, row.view_title, row.flag,
                             row.follows_feed});
        }
        out.result = std::move(entries);
      }
      return out;
    }
    case Call::Kind::GetView: {
      rpc::reply::GetDashboardView out;
      if (reply.error) {
        out.result = failed();
      } else {
        // An empty optional is passed on as a successful result, distinct from the error case
        // above.
        out.result = std::get<std::optional<std::string>>(reply.result);
      }
      return out;
    }
    // An apply has no result of its own: the optional error is the whole reply, and its absence
    // means success.
    case Call::Kind::ApplyView: return rpc::reply::ApplyDataViewToDashboard{reply.error};
    case Call::Kind::CreateView: {
      rpc::reply::CreateDashboardView out;
      if (reply.error) {
        out.result = failed();
      } else {
        out.result = std::get<std::string>(reply.result);
      }
      return out;
    }
    case Call::Kind::ListTypes: {
      rpc::reply::ListDataTypes out;
      if (reply.error) {
        out.result = failed();
      } else {
        out.result = std::vector<rpc::DataTypeEntry>{};
      }
      return out;
    }
  }
  return rpc::reply::ListDataTypes{std::unexpected(std::string(calls::kNoTypes))};
}

RpcAnswer answer_ask(const RpcAsk& ask, calls::Snapshot& snapshot) {
  // The snapshot is passed as mutable because answering records in it which dashboards changed;
  // `answer_batch` reads those lists afterwards.
  const calls::Reply reply = calls::answer(call_of(ask.request, snapshot), snapshot);
  const std::string_view correlation =
      std::visit([](const auto& r) -> std::string_view { return r.correlation_id; }, ask.request);
  tavrin::Frame frame = rpc::encode_reply(correlation, reply_of(reply));
  return RpcAnswer{std::move(frame.type), std::move(frame.body)};
}

// Takes one batch, at most 8 asks, and leaves the others queued. `taken` counts the asks removed
// from the queue, whether or not their answers could be sent.
BatchOutcome answer_batch(RpcAsks& asks, const std::function<calls::Snapshot()>& snapshot) {
  BatchOutcome out;
  std::vector<RpcAsk> batch = asks.take_batch();
  out.taken = batch.size();
  // Merges index lists without duplicates in the order first seen: [2] and then [2, 5] give [2,
  // 5].
  const auto note = [](std::vector<std::size_t>& into, const std::vector<std::size_t>& from) {
    for (const std::size_t i : from) {
      if (std::find(into.begin(), into.end(), i) == into.end()) into.push_back(i);
    }
  };
  for (const RpcAsk& ask : batch) {
    // Taken anew for each ask, so its change lists belong to that ask alone and a later ask does
    // not work on a snapshot made before an earlier one was answered.
    calls::Snapshot s = snapshot();
    const RpcAnswer answer = answer_ask(ask, s);
    note(out.changed, s.changed);
    note(out.gained_panel, s.gained_panel);
    // Written before the send, so it tells that an answer was composed, not that it went out. A
    // failed send adds its own line in `send_answer`, and the batch goes on.
    answer_line(fmt::format("[rpc] {} {} answered with {}", ask.kind_name(),
                            base::log_safe(ask.correlation_id, kAnswerEchoCap), answer.name));
    asks.send_answer(answer);
  }
  return out;
}

}  // namespace control_host::dvtab
