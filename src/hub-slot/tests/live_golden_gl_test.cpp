// The Hub window body of a live run against the loopback back-end's hub
// world (tests/data/live-hub-slot.png; the real client's live Hub slide is
// docs/live-hub.png, taken by the client's live run), over the one fed
// shell of a real session and REST client, once the world's channels arrived and the shown
// channel's history page landed. The rail lists the world's channels, and
// the selected one's transcript shows its history in order. While a page
// keeps failing, the retry band names it (docs/hub-retrying.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "fake_backend.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "hub-slot/hub_window.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/mock.hpp"
#include "hub_world.hpp"
#include "live_session.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace hub_slot {
namespace {

using namespace std::chrono_literals;
using fake_backend::HubWorld;

// 2026-03-02 09:30 UTC and the minutes after it.
constexpr std::int64_t kAt = 1772443800000;

class LiveHubGolden : public gpu_testing::GlDeviceTest {
 protected:
  fake_backend::FakeBackend fake;
  HubWorld world{fake,
                 {{"ch-desk", "fx-desk"}, {"ch-rates", "rates-commentary"}, {"ch-ops", "ops-alerts"}},
                 {"sess-1", "ch-in", "ch-out"}};
  std::optional<fake_backend::LiveSession> live;
  std::shared_ptr<ShellCell> shell;

  void SetUp() override {
    world.add_history("ch-desk", HubWorld::input_event("ch-desk", "user:ann.lee@example.test", "h-1", kAt,
                                                       "EUR/USD through 1.0850 -- the hedge ratio holds."));
    world.add_history("ch-desk", HubWorld::input_event("ch-desk", "user:raj.patel@example.test", "h-2", kAt + 120000,
                                                       "Thanks. I'll roll the September forwards after the fix."));
    world.add_history("ch-desk", HubWorld::input_event("ch-desk", "user:ann.lee@example.test", "h-3", kAt + 300000,
                                                       "Sounds good -- post the tickets here when they are booked."));
    world.add_history("ch-rates", HubWorld::input_event("ch-rates", "user:raj.patel@example.test", "h-4", kAt,
                                                        "Curve steepened 4bp overnight."));
    world.serve();
    live.emplace(fake, fake_backend::LiveSessionOptions{.folder_prefix = "hub-live-golden"});
    shell = live_shell(live->shared(), live->rest(), hub::mock::seed_accounts().front(), [](std::string_view) {});
  }
  LiveArm& arm() { return *std::get<std::shared_ptr<LiveArm>>(shell->hold()->arm); }
  // The Hub window over the live arm (the light theme, 1600 x 900) with conversation
  // `id` selected and asked for.
  std::unique_ptr<HubWindow> window_on(std::uint64_t id, document_host::Fonts& fonts) {
    const ui_paint::Theme theme = ui_paint::Theme::light();
    auto slot = std::make_unique<HubSlot>([theme] { return WindowLook{theme, 0}; }, make_directory_cell(), shell,
                                          HubHostOptions::hub_window(), fonts);
    slot->sync_look();
    auto window = std::make_unique<HubWindow>(std::move(slot), fonts);
    window->set_bounds(1600, 900, document_host::HeaderMetrics{48, 28, 16, 22, 120}, fonts);
    window->slot().pane().select_channel(true, id);
    window->slot().refresh();
    return window;
  }
  // The rail's unread count of conversation `id`, once the pane shows it.
  std::optional<std::int64_t> unread(std::uint64_t id) {
    const std::optional<tavrin_hub::PaneRefresh> v = arm().hub.pane_refresh(id);
    if (!v) return std::nullopt;
    for (const hub::RailEntry& e : v->view.rail_entries)
      if (e.id == id) return e.unread;
    return std::nullopt;
  }
  void step() {
    {
      auto s = shell->hold();
      for (auto& e : live->session().take_events()) s->live()->hub.offer_session_event(std::move(e));
    }
    live_history(*shell, static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::system_clock::now().time_since_epoch())
                                                        .count()));
  }
  template <class F>
  bool run_until(F done, int rounds = 1000) {
    for (int i = 0; i < rounds && !done(); ++i) {
      step();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }
};

TEST_F(LiveHubGolden, TheHubSlideShowsTheWorldsChannelsAndTheSelectedHistory) {
  ui_core::FontSystem& fonts = test_fonts();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(run_until([&] {
    return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection) && arm().hub.model.has_value();
  }));
  world.push_world();
  ASSERT_TRUE(run_until([&] {
    const auto& m = arm().hub.model;
    // Every channel followed, its subscription answered and its page landed.
    return m && m->channel_ids.lookup("ch-ops").has_value() && m->grants_known && arm().hub.follows_awaited.empty() &&
           arm().pending_history.empty();
  }));

  const std::uint64_t desk = *arm().hub.model->channel_ids.lookup("ch-desk");
  const std::unique_ptr<HubWindow> shown = window_on(desk, fonts);
  HubWindow& window = *shown;
  // The selection's page lands, then the pane settles.
  ASSERT_TRUE(run_until([&] {
    window.tick(1.0f / 60);
    window.slot().prepare(1);
    const hub::TranscriptEntry* shown = window.slot().pane().shown_entry();
    return arm().pending_history.empty() && window.slot().pane().shown_transcript() == desk && shown != nullptr;
  }));
  for (int i = 0; i < 40; ++i) {
    step();
    window.tick(1.0f / 60);
    window.slot().prepare(1);
  }
  // The shown channel is read: the view adopted without input queued its
  // read mark, which a tick drains. A slow build (a sanitizer's) is still
  // short of it after the rounds above, and the picture then showed the
  // desk's badge; a few rounds after it the window has redrawn the rail.
  const auto desk_unread = [&] { return unread(desk); };
  ASSERT_TRUE(run_until([&] {
    window.tick(1.0f / 60);
    window.slot().prepare(1);
    return desk_unread() == std::int64_t{0};
  })) << "fx-desk unread " << desk_unread().value_or(-1);
  for (int i = 0; i < 5; ++i) {
    step();
    window.tick(1.0f / 60);
    window.slot().prepare(1);
  }
  // The rail lists the world's three channels; the transcript the desk's
  // history in order.
  const std::optional<tavrin_hub::PaneRefresh> view = arm().hub.pane_refresh(desk);
  ASSERT_TRUE(view.has_value());
  std::vector<std::string> names;
  for (const hub::RailEntry& e : view->view.rail_entries) names.push_back(e.name);
  for (const char* want : {"fx-desk", "rates-commentary", "ops-alerts"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  std::vector<std::string> bodies;
  for (const hub::TranscriptItem* item : view->view.items) bodies.push_back(item->body);
  ASSERT_GE(bodies.size(), 3u);
  EXPECT_NE(bodies[bodies.size() - 3].find("EUR/USD through 1.0850"), std::string::npos);
  EXPECT_NE(bodies.back().find("post the tickets here"), std::string::npos);

  ui_paint_testing::RenderOptions options;
  options.clear = ui_paint::Palette::from_theme(ui_paint::Theme::light()).clear;
  const ui_paint::Rect screen{0, 0, 1600, 900};
  const auto frame = ui_paint_testing::render_ui(
      *device_, options,
      {[&](ui_paint::UiPainter& p) { window.paint(p, screen, 1, fonts); },
       [&](ui_paint::UiPainter& p) { window.paint_overlay(p, screen, fonts); }});
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/live-hub-slot.png");
  testing::internal::GetCapturedStderr();
}

// While one channel's history page keeps failing, the Hub slide's retry
// band under the header names it and says it retries; the shown channel's
// transcript starts below the band (docs/hub-retrying.png).
TEST_F(LiveHubGolden, TheRetryBandNamesTheChannelWhoseHistoryIsMissing) {
  ui_core::FontSystem& fonts = test_fonts();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(fake.take_answer("GET", "/api/channel/ch-rates/event"));
  fake.route("GET", "/api/channel/ch-rates/event", fake_backend::Route{503, R"({"message":"busy"})"});
  ASSERT_TRUE(run_until([&] {
    return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection) && arm().hub.model.has_value();
  }));
  world.push_world();
  ASSERT_TRUE(run_until([&] {
    const auto& m = arm().hub.model;
    return m && m->channel_ids.lookup("ch-ops").has_value() && m->grants_known &&
           arm().hub.history_retry.missing("ch-rates");
  }));

  const std::uint64_t desk = *arm().hub.model->channel_ids.lookup("ch-desk");
  const std::unique_ptr<HubWindow> shown = window_on(desk, fonts);
  HubWindow& window = *shown;
  const auto desk_unread = [&] { return unread(desk); };
  // The desk's page lands (its three messages shown) and is read; the
  // rates' page is still missing. Whether the desk is asked again after it
  // landed is no matter: a page on its way was once part of the wait, and a
  // loaded machine that had landed it before looking never got there.
  const auto desk_blocks = [&] {
    const hub::TranscriptEntry* entry = window.slot().pane().shown_entry();
    return entry == nullptr ? std::size_t{0} : entry->blocks.size();
  };
  ASSERT_TRUE(run_until([&] {
    window.tick(1.0f / 60);
    window.slot().prepare(1);
    return window.slot().pane().shown_transcript() == desk && desk_blocks() >= 3 &&
           desk_unread() == std::int64_t{0} && !arm().hub.history_retry.missing("ch-desk");
  })) << "desk shown " << (window.slot().pane().shown_transcript() == desk) << ", blocks " << desk_blocks()
      << ", unread " << desk_unread().value_or(-1) << ", page missing " << arm().hub.history_retry.missing("ch-desk")
      << "\n"
      << testing::internal::GetCapturedStderr();
  for (int i = 0; i < 40; ++i) {
    step();
    window.tick(1.0f / 60);
    window.slot().prepare(1);
  }
  EXPECT_EQ(window.slot().pane().missing_text(),
            "The history of rates-commentary could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6");
  const std::optional<ui_paint::Rect> band = window.slot().pane().missing_rect();
  ASSERT_TRUE(band.has_value());
  EXPECT_GE(window.slot().pane().content_rect().y, band->y + band->height) << "the transcript starts below the band";

  ui_paint_testing::RenderOptions options;
  options.clear = ui_paint::Palette::from_theme(ui_paint::Theme::light()).clear;
  const ui_paint::Rect screen{0, 0, 1600, 900};
  const auto frame = ui_paint_testing::render_ui(
      *device_, options,
      {[&](ui_paint::UiPainter& p) { window.paint(p, screen, 1, fonts); },
       [&](ui_paint::UiPainter& p) { window.paint_overlay(p, screen, fonts); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("hub-retrying.png"));
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace hub_slot
