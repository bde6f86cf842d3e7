// The real client in a live run against the fake back-end's default worlds,
// driven as a user drives it, while the service goes away and comes back:
// Hub › general, the back-end stopped; while the client reconnects, a
// message typed into the composer and entered shows at once as not yet
// sent; the back-end started again on the same port, the message goes out
// once, and a second client of the service sees it once, in order after
// general's history, with the time the service stamped it with.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "auth/history_request.hpp"
#include "deck_slides.hpp"
#include "fake_backend.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "live_session.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin/history.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_offline_run {

using namespace scripted_client;
using namespace std::chrono_literals;
using served_run::At;
using served_run::click;
using served_run::type_and_enter;

constexpr At kRailHub{42, 461};
constexpr At kHubComposer{989, 846};
constexpr std::string_view kText = "Sent while the service was down";
// What the child asks of the parent, as files in the run's folder.
constexpr const char* kStopMark = "stop-the-service";
constexpr const char* kStartMark = "start-the-service";

std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The live hub of the child's client, if it runs live.
template <class F>
bool with_live_hub(ui_shell::App& app, F f) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  return live != nullptr && f(live->hub);
}

// The items of general whose body starts with `text`.
std::vector<hub::TranscriptItem> general_items(const tavrin_hub::LiveHub& hub, std::string_view text) {
  std::vector<hub::TranscriptItem> out;
  if (!hub.model) return out;
  const std::optional<std::uint64_t> general = hub.model->channel_ids.lookup("ch-general");
  for (const auto& [id, item] : hub.model->items)
    if (general && item.conversation == *general && std::string_view(item.body).starts_with(text)) {
      hub::TranscriptItem copy = hub::TranscriptItem::make(item.id, item.conversation, item.time_ms, item.kind, item.body);
      out.push_back(std::move(copy));
    }
  return out;
}

// A second client of the service on the test's side: a real session and a
// live hub over it, stepped on a thread of its own. Once it follows general
// and its subscriptions are answered it reads general's history, as the
// hub slot does, so what was said before it followed is there too.
class SecondClient {
 public:
  explicit SecondClient(const fake_backend::FakeBackend& backend) : live_(backend), hub_(live_.shared()) {
    thread_ = std::thread([this] { run(); });
  }
  ~SecondClient() {
    stop_ = true;
    thread_.join();
  }
  // (time, body) of general's items, in the transcript's order.
  std::vector<std::pair<std::int64_t, std::string>> general() {
    std::lock_guard lock(mu_);
    std::vector<hub::TranscriptItem> items = general_items(hub_, "");
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return std::pair(a.time_ms, a.id) < std::pair(b.time_ms, b.id); });
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const auto& i : items) out.emplace_back(i.time_ms, i.body);
    return out;
  }

 private:
  void run() {
    while (!stop_) {
      {
        std::lock_guard lock(mu_);
        for (auto& e : live_.session().take_events()) hub_.offer_session_event(std::move(e));
        std::vector<kernel::IngestItem> replay;
        for (auth::RestReply& reply : live_.rest()->take_replies()) {
          if (!reply.payload) continue;
          if (auto* frames = reply.payload->get<std::vector<tavrin::Frame>>())
            for (auto& f : *frames) replay.emplace_back(std::move(f));
        }
        hub_.follow(wall_ms(), std::move(replay));
        hub_.pump();
        if (!asked_ && hub_.subscribed.contains("ch-general") && hub_.kernel.pending().in_flight().empty()) {
          asked_ = true;
          auto request = auth::history::channel_events_request("ch-general");
          if (request)
            live_.rest()->submit_with_finish(std::move(*request), [](auth::RestOutcome o) -> std::optional<auth::Payload> {
              const auto* r = std::get_if<auth::outcome::Reply>(&o);
              if (r == nullptr || r->status != 200) return std::nullopt;
              auto frames = tavrin::history::decode_page(r->body, "ch-general");
              if (!frames) return std::nullopt;
              return auth::Payload::of(std::move(*frames));
            });
        }
      }
      std::this_thread::sleep_for(10ms);
    }
  }

  fake_backend::LiveSession live_;
  tavrin_hub::LiveHub hub_;
  std::mutex mu_;
  bool asked_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HubOfflineSendRun : public served_run::ServedRun {
 protected:
  HubOfflineSendRun()
      : ServedRun("TAVRIN_HUB_OFFLINE_DIR", "hub-offline", "TAVRIN_HUB_OFFLINE_REST", "TAVRIN_HUB_OFFLINE_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-offline-run");
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    stop_watching();
    second_.reset();
    stop_serving();
    RunFolder::TearDown();
  }

  // The parent's part while the child runs: the service stopped and started
  // again on the same port when the child asks, and the second client
  // connected to the new one.
  void watch_marks() {
    watcher_ = std::thread([this] {
      bool stopped = false;
      while (!done_) {
        if (!stopped && std::filesystem::exists(dir_ / kStopMark)) {
          stopped = true;
          port_ = backend_->port();
          sends_before_ = sends_of(*backend_);
          // Gone with its sockets, so nothing holds the port.
          worlds_.reset();
          backend_.reset();
          std::fprintf(stderr, "[test] the service stopped (port %u)\n", unsigned(port_));
        }
        if (stopped && !second_ && std::filesystem::exists(dir_ / kStartMark)) {
          try {
            serve("tok-offline-run", port_);
          } catch (const std::exception& e) {
            // The port may be held for a moment yet: tried again.
            std::fprintf(stderr, "[test] the service could not start again yet: %s\n", e.what());
            std::this_thread::sleep_for(200ms);
            continue;
          }
          second_ = std::make_unique<SecondClient>(*backend_);
          std::fprintf(stderr, "[test] the service started again on port %u\n", unsigned(backend_->port()));
        }
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  void stop_watching() {
    done_ = true;
    if (watcher_.joinable()) watcher_.join();
  }
  static std::size_t sends_of(const fake_backend::FakeBackend& backend) {
    std::size_t n = 0;
    for (const fake_backend::Frame& f : backend.frames())
      n += f.type == "SendEventRequestDTO" && f.text.find(kText) != std::string::npos;
    return n;
  }

  std::thread watcher_;
  std::atomic<bool> done_{false};
  std::uint16_t port_ = 0;
  std::size_t sends_before_ = 0;
  std::unique_ptr<SecondClient> second_;
};

TEST_F(HubOfflineSendRun, AMessageEnteredWhileReconnectingGoesOutOnceWhenTheServiceIsBack) {
  const auto history_shown = [](ui_shell::App& app) {
    return deck_rests_on_hub(app) && with_live_hub(app, [](const tavrin_hub::LiveHub& hub) {
             return !general_items(hub, "Morning from Kenji Sato").empty();
           });
  };
  const auto mark = [this](const char* name) {
    return [this, name](ui_shell::App&) {
      std::ofstream(dir_ / name) << "1\n";
      return std::vector<ui_shell::ShellInputEvent>{};
    };
  };
  const auto reconnecting = [](ui_shell::App& app) {
    return with_live_hub(app, [](const tavrin_hub::LiveHub& hub) {
      return !std::holds_alternative<tavrin_hub::connection::Ready>(hub.connection);
    });
  };
  const auto kept = [](ui_shell::App& app) {
    return with_live_hub(app, [](const tavrin_hub::LiveHub& hub) {
      const auto shown = general_items(hub, kText);
      if (shown.size() != 1 || shown[0].body.find(tavrin_hub::live::kNotYetSent) == std::string::npos) return false;
      std::fprintf(stderr, "[test] shown at once as not yet sent\n");
      return true;
    });
  };
  const auto delivered = [](ui_shell::App& app) {
    return with_live_hub(app, [](const tavrin_hub::LiveHub& hub) {
      const auto shown = general_items(hub, kText);
      if (!hub.outgoing().empty() || shown.size() != 1 || shown[0].body != kText) return false;
      std::fprintf(stderr, "[test] the service's copy, once, at %lld\n", static_cast<long long>(shown[0].time_ms));
      return true;
    });
  };
  if (owner_) watch_marks();
  EXPECT_EXIT(run_live_client({{[](ui_shell::App&) { return click(kRailHub); }, true},
                               {[](ui_shell::App&) { return click(kHubComposer); }, true, history_shown},
                               {mark(kStopMark), true, composer_focused},
                               {[](ui_shell::App&) { return type_and_enter(kText); }, true, reconnecting},
                               {mark(kStartMark), true, kept},
                               {nullptr, true, delivered}}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] shown at once as not yet sent(.|\n)*\\[test\\] the service's copy, once, at 1785922200000");
  if (!owner_) return;
  ASSERT_NE(port_, 0) << "the child never asked for the service to stop";
  ASSERT_NE(second_, nullptr) << "the child never asked for the service to start again";
  EXPECT_EQ(sends_before_, 0u) << "the stopped service had the message";
  EXPECT_EQ(sends_of(*backend_), 1u) << "the message went out once";
  // The second client sees it once, after general's morning lines, with the
  // time the service stamped it with.
  std::vector<std::pair<std::int64_t, std::string>> seen;
  for (int i = 0; i < 500; ++i) {
    seen = second_->general();
    if (std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.second == kText; }) > 0) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.second == kText; }), 1);
  EXPECT_EQ(seen.back().second, kText) << "in order after the history";
  EXPECT_EQ(seen.back().first, served_run::kServiceNow);
}

}  // namespace hub_offline_run
}  // namespace tavrin_client
