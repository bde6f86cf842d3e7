// The frame tick hands the hub's asks to the inspector once per tick; a
// session without an inspector drops them with its lines.
#include <gtest/gtest.h>

#include "support.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/frame_tick.hpp"

namespace inspector_window {
namespace {

using namespace test;

// The application's side: its pending asks and, when it has one, the
// inspector.
struct Hooks : ui_shell::AppHooks {
  // Not owned. Null stands for a session without an inspector.
  InspectorWindow* window = nullptr;
  std::optional<std::uint64_t> inspect;
  std::optional<ResolveAsk> resolve;
  std::optional<ChangesAsk> changes;
  std::vector<std::pair<std::string, bool>> syncs;  // (title, raise)

  bool inspector_exists(const ui_shell::App&) const override { return window != nullptr; }
  // Only reports the ask and leaves it in place; inspector_show_changes is what clears it.
  bool take_hub_show_changes(ui_shell::App&) override { return changes.has_value(); }
  // Unlike the changes ask, this one is emptied as it is read, so one request is seen by one tick.
  std::optional<std::uint64_t> take_hub_inspect_event(ui_shell::App&) override { return std::exchange(inspect, {}); }
  void inspector_show_changes(ui_shell::App&) override {
    window->show_changes(std::move(*changes), test_fonts());
    // Moving from the value leaves the optional engaged. Without the reset the next tick would
    // find an ask again and show a moved-from one.
    changes.reset();
  }
  void inspector_refresh(ui_shell::App&, std::uint64_t event) override {
    // The payload is shown only when it belongs to the event asked for. With inspect = 7 and a
    // resolve numbered 8 nothing is shown, and the resolve is still dropped below.
    if (resolve && resolve->header.number == event) window->inspect_event(std::move(*resolve), test_fonts());
    resolve.reset();
  }
  std::string inspector_title(const ui_shell::App&) const override { return window ? window->title() : ""; }
  void sync_inspector_window(ui_shell::App&, bool raise) override {
    // Records each sync in order, so a test can read the latest title and raise flag from back().
    syncs.emplace_back(window ? window->title() : "", raise);
  }
};

struct RoutingTest : ::testing::Test {
  ui_shell::App app;
  Hooks* hooks = nullptr;
  ui_shell::Instant t0 = std::chrono::steady_clock::now();

  void SetUp() override {
    auto h = std::make_unique<Hooks>();
    // The raw pointer is taken before ownership moves to the app; it stays valid as long as
    // app.hooks keeps this object.
    hooks = h.get();
    app.hooks = std::move(h);
    app.init = std::make_unique<ui_shell::AppInit>();
    ui_shell::RootWindow root;
    root.window_id = 1;
    root.created = t0;
    app.roots.push_back(std::move(root));
    // The clocks are frozen at fixed values, so a tick's outcome does not depend on how long the
    // test takes.
    app.clocks.now = [this] { return t0; };
    app.clocks.wall_ms = [] { return std::uint64_t{1'700'000'000'000}; };
    app.clocks.process_ms = [] { return 1000.0; };
    app.clocks.instant_at_ms = [this](double) { return t0; };
  }
  // Runs one frame tick and returns what it wrote to stderr, which is how the tests see the
  // dropped asks.
  std::string tick() {
    ::testing::internal::CaptureStderr();
    ui_shell::frame_tick(app, t0, false);
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(RoutingTest, WithoutAnInspectorTheAsksAreDroppedWithTheirLines) {
  hooks->changes = changes_ask(1, document({{"x", 1}}), document({{"x", 2}}));
  EXPECT_NE(tick().find("[hub] Show changes asked; no inspector window this session\n"), std::string::npos);
  // With no inspector nobody consumes the changes ask, so the test clears it before it tries the
  // inspect ask alone.
  hooks->changes.reset();
  hooks->inspect = 7;
  EXPECT_NE(tick().find("[hub] inspect event #7 asked; no inspector window this session (refused at boot)\n"),
            std::string::npos);
  EXPECT_TRUE(hooks->syncs.empty());
}

TEST_F(RoutingTest, AsksReachTheWindowAndRaiseIt) {
  InspectorWindow window(test_fonts(), [] { return WindowLook{}; });
  hooks->window = &window;
  // Both sides must agree that there is an inspector: the app's own slot is filled here, the
  // hooks' pointer above.
  app.inspector.emplace();
  hooks->inspect = 7;
  // The number matches the inspect ask, or inspector_refresh would discard the payload.
  hooks->resolve = resolve_ask(7, document({{"x", 1}}));
  const std::string log = tick();
  EXPECT_EQ(log.find("no inspector window"), std::string::npos);
  EXPECT_TRUE(window.is_open());
  EXPECT_EQ(window.title(), "Event #7 \u2014 fill");
  ASSERT_FALSE(hooks->syncs.empty());
  // The sync already carries the new title, so the ask reached the window before the sync of the
  // same tick.
  EXPECT_EQ(hooks->syncs.back(), (std::pair<std::string, bool>{"Event #7 \u2014 fill", true}));

  hooks->changes = changes_ask(8, document({{"x", 1}}), document({{"x", 2}}));
  tick();
  EXPECT_EQ(window.title(), "Event #8 \u2014 publication");
  EXPECT_FALSE(hooks->changes);
  ASSERT_TRUE(window.body().text);
  EXPECT_TRUE(window.body().text->starts_with("Changes \u00b7 EU desk"));

  // A tick without an ask only syncs (no raise).
  tick();
  // Both asks were consumed by the earlier ticks, so nothing is left to raise the window for.
  EXPECT_EQ(hooks->syncs.back().second, false);
}

}  // namespace
}  // namespace inspector_window
