// The real client in a live run against the fake back-end's default worlds,
// driven as a user drives it, while the service goes away and comes back:
// Hub › general, the back-end stopped; while the client reconnects, a
// message typed into the composer and entered shows at once as not yet
// sent; the back-end started again on the same port, the message goes out
// once, and a second client of the service sees it once, in order after
// general's history, with the time the service stamped it with. And the
// other way round, with both clients in general when the service goes and
// both reconnecting when it is back: what the other client entered while
// it was down shows in the child's general once, in order, even when the
// service takes the child's follow of general only after the message went
// out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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
constexpr std::string_view kOtherText = "Sent by the other client while the service was down";
constexpr std::string_view kGeneralPage = "/api/channel/ch-general/event";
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
// hub slot does, so what was said before it followed is there too. Held,
// it is not stepped: what its session hears waits, and it sends nothing.
class SecondClient {
 public:
  explicit SecondClient(const fake_backend::FakeBackend& backend) : live_(backend), hub_(live_.shared()) {
    thread_ = std::thread([this] { run(); });
  }
  ~SecondClient() {
    stop_ = true;
    thread_.join();
  }
  void hold() { held_ = true; }
  void go_on() { held_ = false; }
  // It shows general's history, and the service answered its follows.
  bool in_general() {
    std::lock_guard lock(mu_);
    return std::holds_alternative<tavrin_hub::connection::Ready>(hub_.connection) &&
           hub_.kernel.pending().in_flight().empty() && !general_items(hub_, "Morning from").empty();
  }
  bool offline() {
    std::lock_guard lock(mu_);
    return !std::holds_alternative<tavrin_hub::connection::Ready>(hub_.connection);
  }
  // A message typed into general and entered: kept while the session is
  // down, sent once it is back.
  bool send_in_general(std::string_view text) {
    std::lock_guard lock(mu_);
    const std::optional<std::uint64_t> general = hub_.model ? hub_.model->channel_ids.lookup("ch-general") : std::nullopt;
    return general && hub_.queue_message(*general, std::string(text), wall_ms());
  }
  // The service took `text`: the client's own copy of it shows once, and
  // nothing waits to be sent.
  bool delivered(std::string_view text) {
    std::lock_guard lock(mu_);
    const auto shown = general_items(hub_, text);
    return hub_.outgoing().empty() && shown.size() == 1 && shown[0].body == text;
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
      if (held_) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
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
  std::atomic<bool> held_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The Hub slide at rest with general's history in the live hub.
bool history_shown(ui_shell::App& app) {
  return deck_rests_on_hub(app) && with_live_hub(app, [](const tavrin_hub::LiveHub& hub) {
           return !general_items(hub, "Morning from Kenji Sato").empty();
         });
}

// The live hub lost its connection.
bool reconnecting(ui_shell::App& app) {
  return with_live_hub(app, [](const tavrin_hub::LiveHub& hub) {
    return !std::holds_alternative<tavrin_hub::connection::Ready>(hub.connection);
  });
}

class HubOfflineSendRun : public served_run::PlainServedRun {
 protected:
  HubOfflineSendRun()
      : PlainServedRun("TAVRIN_HUB_OFFLINE_DIR", "hub-offline", "TAVRIN_HUB_OFFLINE_REST", "TAVRIN_HUB_OFFLINE_CHAT",
                       "tok-offline-run") {}
  void TearDown() override {
    stop_watching();
    second_.reset();
    PlainServedRun::TearDown();
  }

  // The parent's part while the child runs: the service stopped and started
  // again on the same port when the child asks, and the second client
  // connected to the new one.
  void watch_marks() {
    watcher_ = std::thread([this] {
      if (!wait_for([this] { return std::filesystem::exists(dir_ / kStopMark); })) return;
      stop_service();
      if (!wait_for([this] { return std::filesystem::exists(dir_ / kStartMark); }) || !start_service()) return;
      second_ = std::make_unique<SecondClient>(*backend_);
    });
  }
  // The same, with the second client in general from the start: when the
  // child asks, the service stops, and the second client enters `text` in
  // general while it is down; when the child asks again, the service
  // starts again on its port, and both clients reconnect. The service is
  // slow to take subscriptions of general: the child's follow of general
  // waits, so what the second client sends goes out, once it reconnected,
  // while the child does not follow general yet; then the service takes
  // the follow.
  void watch_marks_together(std::string_view text) {
    second_ = std::make_unique<SecondClient>(*backend_);
    watcher_ = std::thread([this, text] {
      if (!wait_for([this] { return std::filesystem::exists(dir_ / kStopMark) && second_->in_general(); })) return;
      stop_service();
      if (!wait_for([this] { return second_->offline(); })) return;
      second_->hold();
      if (!second_->send_in_general(text)) {
        std::fprintf(stderr, "[test] the second client could not send in general\n");
        return;
      }
      if (!wait_for([this] { return std::filesystem::exists(dir_ / kStartMark); })) return;
      if (!start_service([](fake_backend::FakeBackend& b) { b.hold_subscriptions("ch-general"); })) return;
      // The child follows general again (the held second client sends
      // nothing yet).
      if (!wait_for([this] { return backend_->wait_for_held_subscriptions("ch-general", 1, 0ms); })) return;
      std::fprintf(stderr, "[test] the child's follow of general waits\n");
      // A client that reads general's page before its follow is answered
      // has its page by now.
      const auto page_read = [this] {
        for (const fake_backend::FakeBackend::Answered& a : backend_->answered())
          if (a.target.starts_with(kGeneralPage)) return true;
        return false;
      };
      const auto read_by = std::chrono::steady_clock::now() + 1s;
      while (!done_ && !page_read() && std::chrono::steady_clock::now() < read_by) std::this_thread::sleep_for(10ms);
      second_->go_on();
      if (!wait_for([this, text] { return second_->delivered(text); })) return;
      std::fprintf(stderr, "[test] the second client's message went out\n");
      backend_->release_subscriptions("ch-general");
      late_follow_ = true;
    });
  }
  // Waits for `ready` while the run lasts; false when it ended first.
  template <class F>
  bool wait_for(F ready) {
    while (!done_) {
      if (ready()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // The service gone with its sockets, so nothing holds the port.
  void stop_service() {
    port_ = backend_->port();
    sends_before_ = sends_of(*backend_);
    worlds_.reset();
    backend_.reset();
    std::fprintf(stderr, "[test] the service stopped (port %u)\n", unsigned(port_));
  }
  // The service started again on its port (which may be held for a moment
  // yet: tried again), `prepare` done to it first.
  bool start_service(const std::function<void(fake_backend::FakeBackend&)>& prepare = {}) {
    while (!done_) {
      try {
        serve("tok-offline-run", port_, prepare);
        std::fprintf(stderr, "[test] the service started again on port %u\n", unsigned(backend_->port()));
        return true;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "[test] the service could not start again yet: %s\n", e.what());
        std::this_thread::sleep_for(200ms);
      }
    }
    return false;
  }
  // A step's events that leave the file `name` in the run's folder (the
  // child's word to the parent).
  std::function<std::vector<ui_shell::ShellInputEvent>(ui_shell::App&)> mark(const char* name) {
    return [this, name](ui_shell::App&) {
      std::ofstream(dir_ / name) << "1\n";
      return std::vector<ui_shell::ShellInputEvent>{};
    };
  }
  void stop_watching() {
    done_ = true;
    if (watcher_.joinable()) watcher_.join();
  }
  static std::size_t sends_of(const fake_backend::FakeBackend& backend, std::string_view text = kText) {
    std::size_t n = 0;
    for (const fake_backend::Frame& f : backend.frames())
      n += f.type == "SendEventRequestDTO" && f.text.find(text) != std::string::npos;
    return n;
  }

  std::thread watcher_;
  std::atomic<bool> done_{false};
  std::uint16_t port_ = 0;
  std::size_t sends_before_ = 0;
  std::unique_ptr<SecondClient> second_;
  // The service took the child's follow of general only after the other
  // client's message went out.
  std::atomic<bool> late_follow_{false};
};

TEST_F(HubOfflineSendRun, AMessageEnteredWhileReconnectingGoesOutOnceWhenTheServiceIsBack) {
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

// Two clients in Hub › general when the service goes away: the other one
// enters a message while it is down, and both reconnect when it is back.
// The child's follow of general is taken only after the other client's
// message went out, so the message is in general's history and not on the
// child's socket: the child shows it all the same, once, after general's
// morning lines, without general being selected again.
TEST_F(HubOfflineSendRun, BothClientsReconnectingTogetherEachShowTheOthersMessageOnce) {
  // The other client's message shows once, the last of general's items
  // (in the transcript's order), with the time the service stamped it with.
  const auto shown_once = [](const char* said) {
    return [said](ui_shell::App& app) {
      return with_live_hub(app, [said](const tavrin_hub::LiveHub& hub) {
        const auto shown = general_items(hub, kOtherText);
        if (shown.size() != 1 || shown[0].body != kOtherText) return false;
        std::vector<hub::TranscriptItem> all = general_items(hub, "");
        const auto last = std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
          return std::pair(a.time_ms, a.id) < std::pair(b.time_ms, b.id);
        });
        if (last == all.end() || last->body != kOtherText || all.size() < 2) return false;
        std::fprintf(stderr, "[test] %s, after %zu lines, at %lld\n", said, all.size() - 1,
                     static_cast<long long>(shown[0].time_ms));
        return true;
      });
    };
  };
  if (owner_) watch_marks_together(kOtherText);
  EXPECT_EXIT(run_live_client({{[](ui_shell::App&) { return click(kRailHub); }, true},
                               {mark(kStopMark), true, history_shown},
                               {mark(kStartMark), true, reconnecting},
                               {nullptr, true, shown_once("the other client's message shows once")},
                               {nullptr, true, shown_once("still once")}}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] the other client's message shows once, after [0-9]+ lines, at 1785922200000"
              "(.|\n)*\\[test\\] still once");
  if (!owner_) return;
  stop_watching();
  ASSERT_NE(port_, 0) << "the child never asked for the service to stop";
  ASSERT_NE(backend_, nullptr);
  EXPECT_TRUE(late_follow_) << "the service never took the child's follow of general late";
  EXPECT_EQ(sends_of(*backend_, kOtherText), 1u) << "the message went out once";
  EXPECT_TRUE(second_->delivered(kOtherText)) << "the sender shows its own message once";
}

}  // namespace hub_offline_run
}  // namespace tavrin_client
