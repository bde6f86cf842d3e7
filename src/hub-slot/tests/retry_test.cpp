// The Hub while the service spoils the first answers of its REST fetches:
// the hosting's retry band names what is missing and says it retries, and
// it goes once the page or the grants asked for again arrive, with the data
// in the transcript and the model. The live arm runs a real session against
// the loopback back-end's hub world; its REST client goes through the fault
// proxy.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "auth/rest.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/slot.hpp"
#include "hub/mock.hpp"
#include "hub_world.hpp"
#include "live_session.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/retry_line.hpp"

namespace hub_slot {
namespace {

using namespace std::chrono_literals;
using fake_backend::HubWorld;

constexpr std::string_view kRetrying = " could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6";

std::uint64_t wall_now() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

bool model_has(const tavrin_hub::HubModel& m, std::string_view body) {
  for (const auto& [id, item] : m.items)
    if (item.body.find(body) != std::string::npos) return true;
  return false;
}

// One live hub over a session to the back-end and a REST client through the
// proxy, and a Hub window's hosting of it, driven frame by frame as the
// application drives them (session events in, the service step, the
// hosting's prepare).
struct RetryRun {
  fake_backend::FakeBackend fake;
  HubWorld world{fake, {{"ch-desk", "fx-desk"}, {"ch-rates", "rates-commentary"}}, {"sess-1", "ch-in", "ch-out"}};
  std::optional<test_support::FaultProxy> proxy;
  std::optional<fake_backend::LiveSession> live;
  std::shared_ptr<ShellCell> shell;
  std::unique_ptr<HubSlot> slot;
  std::vector<std::string> lines;  // each band text shown, in order

  explicit RetryRun(std::optional<test_support::FaultRule> rule) {
    world.add_history("ch-desk", HubWorld::input_event("ch-desk", "user:ann.lee@example.test", "h-1", 1772443800000,
                                                       "EUR/USD through 1.0850 -- the hedge ratio holds."));
    world.add_history("ch-rates", HubWorld::input_event("ch-rates", "user:raj.patel@example.test", "h-2",
                                                        1772443800000, "Curve steepened 4bp overnight."));
    world.serve();
    proxy.emplace(fake.rest_url());
    if (rule) proxy->add_rule(*rule);
    live.emplace(fake, fake_backend::LiveSessionOptions{.folder_prefix = "hub-retry"});
    auth::RestConfig config;
    config.base_url = proxy->url();
    config.timeout = 400ms;
    config.stop_wait = 3000ms;
    shell = live_shell(live->shared(), std::make_shared<auth::RestClient>(config), hub::mock::seed_accounts().front(),
                       [](std::string_view) {});
    slot = std::make_unique<HubSlot>([] { return WindowLook{ui_paint::Theme::light(), 0}; }, make_directory_cell(),
                                     shell, HubHostOptions::hub_window(), test_fonts());
    slot->pane().relayout({0, 0, 1400, 800});
  }
  LiveArm& arm() { return *std::get<std::shared_ptr<LiveArm>>(shell->hold()->arm); }
  void frame() {
    {
      auto s = shell->hold();
      for (auto& e : live->session().take_events()) s->live()->hub.offer_session_event(std::move(e));
    }
    live_history(*shell, wall_now());
    slot->prepare(1);
    const std::string text = slot->pane().missing_text();
    if (lines.empty() || lines.back() != text) lines.push_back(text);
  }
  template <class F>
  bool run_until(F done, int rounds = 1500) {
    for (int i = 0; i < rounds; ++i) {
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  bool connected() {
    return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection) && arm().hub.model.has_value();
  }
  std::size_t requests_to(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& r : fake.requests())
      if (r.target.starts_with(prefix)) ++n;
    return n;
  }
};

// Every band text of the run is empty or one line that names what is
// missing ("The history of ...", "Your channel access") and says it retries.
void expect_band_lines(const std::vector<std::string>& lines, std::string_view named) {
  ASSERT_GE(lines.size(), 3u) << "the band never came and went";
  EXPECT_EQ(lines.front(), "");
  EXPECT_EQ(lines.back(), "");
  bool seen = false;
  for (const std::string& l : lines) {
    if (l.empty()) continue;
    EXPECT_TRUE(l.starts_with("The history of ") || l.starts_with("Your channel access")) << l;
    EXPECT_TRUE(l.ends_with(kRetrying)) << l;
    seen = seen || l.find(named) != std::string::npos;
  }
  EXPECT_TRUE(seen) << "no line named " << named;
}

TEST(HubRetry, TheBandNamesAMissingHistoryUntilTheRetriedPageFillsItIn) {
  // Enough spoilt answers to fail a fetch: the transport asks again by
  // itself after a dropped answer.
  const std::pair<test_support::Fault, std::size_t> faults[] = {{test_support::Fault::Cut, 2},
                                                                {test_support::Fault::Retyped, 2},
                                                                {test_support::Fault::Dropped, 4},
                                                                {test_support::Fault::Held, 2}};
  for (const auto& [fault, first] : faults) {
    SCOPED_TRACE(std::string(test_support::fault_name(fault)));
    testing::internal::CaptureStderr();
    // The first answers of the channels' history pages.
    RetryRun run(test_support::FaultRule{fault, first, 0, "/api/channel/", 1000ms});
    ASSERT_TRUE(run.run_until([&] { return run.connected(); }));
    run.world.push_world();
    const bool done = run.run_until([&] {
      const auto& m = run.arm().hub.model;
      return m && model_has(*m, "EUR/USD through 1.0850") && model_has(*m, "Curve steepened") &&
             run.slot->pane().missing_text().empty() && run.lines.size() >= 3;
    });
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done) << "band lines seen: " << run.lines.size();
    EXPECT_GE(run.proxy->spoilt(fault), 1u);
    expect_band_lines(run.lines, "The history of ");
    // The band is gone with the line: the transcript starts under the header again.
    EXPECT_FALSE(run.slot->pane().missing_rect().has_value());
    EXPECT_TRUE(run.arm().hub.history_retry.empty());
  }
}

TEST(HubRetry, TheBandNamesTheChannelAccessUntilTheRetriedGrantsArrive) {
  testing::internal::CaptureStderr();
  RetryRun run(test_support::FaultRule{test_support::Fault::Cut, 1, 0, "/api/auth/user/", 1000ms});
  ASSERT_TRUE(run.run_until([&] { return run.connected(); }));
  run.world.push_world();
  const bool done = run.run_until([&] {
    const auto& m = run.arm().hub.model;
    return m && m->grants_known && run.slot->pane().missing_text().empty() && run.lines.size() >= 3;
  });
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done) << "band lines seen: " << run.lines.size();
  EXPECT_GE(run.proxy->spoilt(test_support::Fault::Cut), 1u);
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "Your channel access" + std::string(kRetrying)),
            run.lines.end());
  EXPECT_EQ(run.requests_to("/api/auth/user/id/0/grant"), 2u);
}

// A page that keeps failing through a reconnection: the band stays up
// (the page is asked again at the registration, its count kept) and goes
// only when the page that finally comes fills the transcript in.
TEST(HubRetry, TheBandStaysAcrossAReconnectionUntilThePageLands) {
  testing::internal::CaptureStderr();
  RetryRun run(std::nullopt);
  auto page = run.fake.take_answer("GET", "/api/channel/ch-rates/event");
  ASSERT_TRUE(page);
  auto failing = std::make_shared<std::atomic<bool>>(true);
  run.fake.answer("GET", "/api/channel/ch-rates/event", [page = *page, failing](const fake_backend::Recorded& r) {
    if (failing->load()) return fake_backend::Route{503, R"({"message":"busy"})"};
    return page(r);
  });
  ASSERT_TRUE(run.run_until([&] { return run.connected(); }));
  run.world.push_world();
  ASSERT_TRUE(
      run.run_until([&] { return run.slot->pane().missing_text().find("rates-commentary") != std::string::npos; }));
  EXPECT_EQ(run.slot->pane().missing_text(), "The history of rates-commentary" + std::string(kRetrying));
  const std::size_t before = run.requests_to("/api/channel/ch-rates/event");
  run.lines.clear();
  run.fake.drop_connections();
  // Through the reconnection the band never leaves while the page is missing.
  bool gone_early = false;
  const bool landed = run.run_until([&] {
    // The registration's ask fails once more; the retry after it is answered.
    if (run.requests_to("/api/channel/ch-rates/event") > before) failing->store(false);
    const auto& m = run.arm().hub.model;
    const bool filled = m && model_has(*m, "Curve steepened");
    if (run.slot->pane().missing_text().empty() && !filled) gone_early = true;
    return filled && run.slot->pane().missing_text().empty();
  }, 3000);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(landed);
  EXPECT_FALSE(gone_early) << "the band left before the page landed";
  EXPECT_GE(run.requests_to("/api/channel/ch-rates/event"), before + 2);
}

TEST(HubRetry, MissingPartsReadAsOneLine) {
  using ui_core::missing_line;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"the history of fx-desk"}, "The history of fx-desk" + std::string(kRetrying)},
      {{"the history of fx-desk", "your channel access"},
       "The history of fx-desk and your channel access" + std::string(kRetrying)},
      {{"the history of fx-desk", "the history of rates", "your channel access"},
       "The history of fx-desk, the history of rates and your channel access" + std::string(kRetrying)},
  };
  for (const auto& [parts, want] : cases) EXPECT_EQ(missing_line(parts), want);
}

}  // namespace
}  // namespace hub_slot
