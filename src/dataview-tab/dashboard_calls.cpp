// Dashboard calls on data views: consistency check, then one answer per kind.
#include "dataview-tab/dashboard_calls.hpp"

#include <algorithm>
#include <cstdio>

#include "base/white_space.hpp"
#include "fmt/format.h"
#include "perf/perf.hpp"
#include "tavrin/dashboard_rpc.hpp"
#include "text-engine/unicode.hpp"

namespace dataview_tab::calls {

namespace {

Reply error(Call::Kind kind, std::string_view text) {
  Reply r;
  r.kind = kind;
  r.error = std::string(text);
  return r;
}

Reply success(Call::Kind kind, Reply::Result result) {
  Reply r;
  r.kind = kind;
  r.result = std::move(result);
  return r;
}

void say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Reads the proposal and checks that it would display something.
std::variant<DataViewSpec, std::string> proposal(const std::optional<std::string>& text, std::string_view empty_text) {
  auto read = DataViewSpec::from_str(text ? std::string_view(*text) : std::string_view());
  if (!read) {
    return tavrin::dashboard_rpc::invalid_view_message(read.error().display());
  }
  const bool typed = !base::trim_white_space(read->data_spec.type).empty();
  if (!typed || (read->columns.empty() && read->pivot_columns.empty())) return std::string(empty_text);
  return std::move(*read);
}

// The data view tab with that instance id inside one dashboard.
DvTab* find_view(OpenDashboard& dashboard, std::string_view view_id) {
  DvTab* found = nullptr;
  dashboard.visit_data_views([&](std::string_view id, std::string_view, DvTab& tab) {
    if (id != view_id) return true;
    found = &tab;
    return false;
  });
  return found;
}

Reply list_views(Snapshot& s) {
  std::vector<ViewRow> out;
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    auto span = perf::span("rpc.listing");
    const ListingRow& row = s.rows[i];
    bool any = false;
    s.dashboards[i]->visit_data_views([&](std::string_view id, std::string_view title, DvTab& tab) {
      out.push_back({row.dashboard_id, row.dashboard_key, row.flag, std::string(id), std::string(title),
                     tab.adapter.feed.has_value()});
      any = true;
      return true;
    });
    if (!any) out.push_back({row.dashboard_id, row.dashboard_key, row.flag, std::nullopt, std::nullopt, false});
  }
  return success(Call::Kind::ListViews, std::move(out));
}

Reply get_view(const Call& call, Snapshot& s) {
  const auto row = find_dashboard(s.rows, call.dashboard_id);
  DvTab* tab = row ? find_view(*s.dashboards[*row], call.view_id) : nullptr;
  if (!tab) return error(call.kind, kNoDataView);
  // The view as the tab shows it: header sorts the stored view has not
  // taken in yet are written as the fields' sort orders and positions.
  const std::optional<DataViewSpec> current = tab->adapter.resolved_spec();
  if (!current) return success(call.kind, std::optional<std::string>());
  std::string text;
  current->write_text(text);
  return success(call.kind, std::optional<std::string>(std::move(text)));
}

Reply apply_view(const Call& call, Snapshot& s) {
  const auto row = find_dashboard(s.rows, call.dashboard_id);
  DvTab* tab = row ? find_view(*s.dashboards[*row], call.view_id) : nullptr;
  if (!tab) return error(call.kind, kNoDataView);
  if (tab->adapter.feed) return error(call.kind, kFeedLocked);
  auto read = proposal(call.proposed.value_or(std::string()), kEmptyApplied);
  if (auto* e = std::get_if<std::string>(&read)) return error(call.kind, *e);
  tab = find_view(*s.dashboards[*row], call.view_id);
  if (!tab) return error(call.kind, kNoDataView);
  // The proposal goes to the service as the agent wrote it: the service
  // authorises on the signed-in principal, never on the view spec's userId.
  tab->apply_proposal(std::move(std::get<DataViewSpec>(read)));
  s.mark_changed(*row);
  return success(call.kind, std::monostate{});
}

Reply create_view(const Call& call, Snapshot& s) {
  const auto row = find_dashboard(s.rows, call.dashboard_id);
  if (!row) return error(call.kind, kNoDashboard);
  ConfigSnapshot config;
  std::string name = call.name;
  if (!call.feed) {
    auto read = proposal(call.proposed.value_or(std::string()), kEmptyCreated);
    if (auto* e = std::get_if<std::string>(&read)) return error(call.kind, *e);
    auto& spec = std::get<DataViewSpec>(read);
    if (name.empty()) name = spec.name;
    config.spec = std::move(spec);
  } else {
    auto channel = resolve_channel(s.channels, call.feed->channel);
    if (!channel) {
      return error(call.kind, tavrin::dashboard_rpc::unknown_channel_message(call.feed->channel));
    }
    if (name.empty()) name = call.feed->topic;
    config.feed = std::make_pair(wire::FeedAddress{std::move(*channel), call.feed->topic}, dataview::Presentation{});
  }
  const auto text = DvTab::encode_config(config);
  OpenDashboard* dashboard = *row < s.dashboards.size() ? s.dashboards[*row] : nullptr;
  std::optional<std::string> id;
  if (text && dashboard) id = dashboard->add_data_view(name, *text);
  if (!id) return error(call.kind, kNoPanel);
  s.mark_changed(*row);
  if (std::find(s.gained_panel.begin(), s.gained_panel.end(), *row) == s.gained_panel.end())
    s.gained_panel.push_back(*row);
  say(fmt::format("[rpc] the server created '{}' ({}) on dashboard '{}'", *id, name, s.rows[*row].dashboard_id));
  return success(call.kind, std::move(*id));
}

bool ascii_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void Snapshot::mark_changed(std::size_t dashboard) {
  if (dashboard < dashboards.size()) dashboards[dashboard]->mark_dirty();
  if (std::find(changed.begin(), changed.end(), dashboard) == changed.end()) changed.push_back(dashboard);
}

std::optional<std::size_t> find_dashboard(const std::vector<ListingRow>& rows, std::string_view id) {
  std::optional<std::size_t> exact, folded;
  std::size_t exact_n = 0, folded_n = 0;
  const std::string key = text_engine::fold_case(id);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].dashboard_id == id) {
      exact = i;
      ++exact_n;
    } else if (text_engine::fold_case(rows[i].dashboard_id) == key) {
      folded = i;
      ++folded_n;
    }
  }
  if (exact_n == 1) return exact;
  if (exact_n == 0 && folded_n == 1) return folded;
  return std::nullopt;
}

std::optional<std::string> resolve_channel(const std::vector<Channel>& channels, std::string_view text) {
  for (const auto& c : channels)
    if (c.id == text) return c.id;
  const std::string key = text_engine::fold_case(text);
  const Channel* named = nullptr;
  std::size_t matches = 0;
  for (const auto& c : channels) {
    if (text_engine::fold_case(c.name) == key) {
      named = &c;
      ++matches;
    }
  }
  if (matches == 1) return named->id;
  if (matches == 0 && text.starts_with("channel:") && ascii_digits(text.substr(8))) {
    say(fmt::format("[rpc] channel '{}' is not in this client's table; taken as an id", text));
    return std::string(text);
  }
  return std::nullopt;
}

Reply answer(const Call& call, Snapshot& snapshot) {
  bool agree = snapshot.rows.size() == snapshot.dashboards.size();
  for (std::size_t i = 0; agree && i < snapshot.rows.size(); ++i)
    agree = snapshot.dashboards[i] && snapshot.rows[i].dashboard_key == snapshot.dashboards[i]->key();
  if (!agree) {
    say(fmt::format("[rpc] the listing and the dashboards disagree ({} rows, {} dashboards); refusing to answer "
                    "about the wrong one",
                    snapshot.rows.size(), snapshot.dashboards.size()));
    return error(call.kind, kNoDashboard);
  }
  switch (call.kind) {
    case Call::Kind::ListViews:
      return list_views(snapshot);
    case Call::Kind::GetView:
      return get_view(call, snapshot);
    case Call::Kind::ApplyView:
      return apply_view(call, snapshot);
    case Call::Kind::CreateView:
      return create_view(call, snapshot);
    case Call::Kind::ListTypes:
      break;
  }
  return error(call.kind, kNoTypes);
}

}  // namespace dataview_tab::calls
