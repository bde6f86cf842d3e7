// A root window's input port over a real dashboard viewer, driven through
// the window input routing: hotkeys reach the viewer and sync the footer,
// pointer presses open cards and run the caption buttons, the settings
// window and the shared prompt take the pointer and keys while open, the
// save hotkey names the open dashboard; and the footer's view toggles.
#include "tavrin-client/root_input.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app-loop/input.hpp"
#include "dashboard/viewer.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/tests/headless_window.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/palette.hpp"

namespace tavrin_client {
namespace {

using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

struct Hooks final : testing_support::HeadlessWindowHooks {
  bool host = false;
  std::vector<std::size_t> buttons;
  bool has_document_host(const ui_shell::App&) const override { return host; }
  // What the document host was told of the browser drawer's open state.
  std::vector<bool> host_browser;
  void host_set_browser_open(ui_shell::App&, bool open) override { host_browser.push_back(open); }
  void run_titlebar_button(ui_shell::App&, std::size_t, std::size_t b) override { buttons.push_back(b); }
  // The pointer shape last set on the window.
  std::optional<std::uint32_t> cursor;
  void set_window_cursor(ui_shell::App&, ui_shell::WindowId, std::uint32_t icon) override { cursor = icon; }
};

struct Port : ::testing::Test {
  ui_shell::App app;
  Hooks* hooks = nullptr;
  ClientApp client;
  ClientRoot* root = nullptr;
  std::unique_ptr<ViewerInput> port;
  std::string printed;

  Port() {
    auto h = std::make_unique<Hooks>();
    hooks = h.get();
    app.hooks = std::move(h);
    app.init = std::make_unique<ui_shell::AppInit>();
    app.print = [this](std::string_view t) { printed += t; };
    client.fonts = &test_fonts();
    auto r = std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5});
    auto viewer = dashboard::Viewer::create(test_fonts(), {"FX Desk", "Rates", "Credit"},
                                            dashboard::ViewerMetrics::medium(), nullptr);
    viewer->viewport = {0, 0, 1600, 900};
    viewer->fit_step();
    // As the boot does: the viewer paints and routes the shared prompt and
    // the modal host.
    attach_root_modals(*r, *viewer, test_fonts(), nullptr);
    r->viewer = std::make_unique<RootDashboards>(std::move(viewer), test_fonts(), docking::PanelFactory{}, client.look,
                                                 std::nullopt);
    root = r.get();
    ui_shell::RootWindow w;
    w.window_id = 1;
    w.content = std::move(r);
    app.roots.push_back(std::move(w));
    port = std::make_unique<ViewerInput>(app, *root, client);
    port->set_window_size(1600, 900);
    hooks->port = port.get();
  }
  dashboard::Viewer& v() { return dynamic_cast<RootDashboards&>(*root->viewer).viewer(); }
  void send(ShellInputEvent e) { app_loop::handle_root_input(app, 0, e); }
  void pointer(K kind, float x, float y) {
    ShellInputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = window_loop::button::kLeft;
    send(e);
  }
  void click(float x, float y) {
    pointer(K::PointerMoved, x, y);
    pointer(K::PointerDown, x, y);
    pointer(K::PointerUp, x, y);
  }
  void key(std::string c, std::uint32_t named = window_loop::key::kNone) {
    ShellInputEvent e;
    e.kind = K::Key;
    e.key.named = named;
    e.key.character = c;
    if (!c.empty()) e.key.text = c;
    e.key.pressed = true;
    send(e);
  }
  std::array<float, 2> centre(std::size_t i) { return *v().project(v().target_pose(i).position); }
};

TEST_F(Port, GridHotkeyAndACardClickReachTheViewer) {
  key("g");
  EXPECT_TRUE(app.roots[0].grid);
  EXPECT_TRUE(v().layout->is_flat());
  EXPECT_EQ(printed, "[viewer] arrangement: 2D grid (camera locked; G returns to the cylinder)\n");
  // The footer follows: Grid on, Cylinder off.
  ASSERT_GE(v().footer.items.size(), 2u);
  EXPECT_FALSE(v().footer.items[0].active);
  EXPECT_TRUE(v().footer.items[1].active);
  v().transition.reset();
  const auto c = centre(1);
  click(c[0], c[1]);
  EXPECT_EQ(v().selected, std::optional<std::size_t>(1));
}

// The in-window drawer closed by Escape or by its title bar's × (the frame's
// top right corner): the document host hears of it either way, so that its
// browser flag and a "Load data" preview target go with the drawer.
TEST_F(Port, ClosingTheBrowserDrawerByEscapeOrItsCloseMarkTellsTheDocumentHost) {
  hooks->host = true;
  const ui_paint::Rect window{0, 0, 1600, 900};
  const std::function<void()> ways[] = {
      [&] {
        // An expanded versions strip folds on the first Escape and tells the
        // host nothing; the next Escape closes the drawer.
        v().browser.set_strip_expanded(true);
        key("", window_loop::key::kEscape);
        EXPECT_TRUE(v().browser.is_open()) << "Escape closed the drawer with its strip expanded";
        EXPECT_FALSE(v().browser.strip_expanded());
        EXPECT_TRUE(hooks->host_browser.empty());
        key("", window_loop::key::kEscape);
      },
      [&] {
        const ui_paint::Rect frame = v().browser.layout(window).frame;
        click(frame.x + frame.width - 12, frame.y + 12);
      },
  };
  for (const auto& close : ways) {
    hooks->host_browser.clear();
    v().browser.set_open(true);
    ASSERT_TRUE(v().browser.is_open());
    ASSERT_FALSE(v().browser.own_window());
    close();
    EXPECT_FALSE(v().browser.is_open()) << "the drawer stayed open";
    EXPECT_EQ(hooks->host_browser, std::vector<bool>{false});
  }
  // A click inside the open drawer that closes nothing tells the host nothing.
  hooks->host_browser.clear();
  v().browser.set_open(true);
  const ui_paint::Rect frame = v().browser.layout(window).frame;
  click(frame.x + frame.width / 2, frame.y + frame.height / 2);
  EXPECT_TRUE(v().browser.is_open());
  EXPECT_TRUE(hooks->host_browser.empty());
}

TEST_F(Port, CaptionButtonsRunOnReleaseOverTheSameButton) {
  const auto rects = v().caption.layout(v().top_bar_rect());
  ASSERT_EQ(rects.size(), 3u);
  const ui_paint::Rect close = rects[2];
  click(close.x + close.width / 2, close.y + close.height / 2);
  EXPECT_EQ(hooks->buttons, (std::vector<std::size_t>{2}));
  // Pressed on minimise, released on close: nothing runs.
  const ui_paint::Rect minimise = rects[0];
  pointer(K::PointerMoved, minimise.x + 4, minimise.y + 4);
  pointer(K::PointerDown, minimise.x + 4, minimise.y + 4);
  pointer(K::PointerMoved, close.x + 4, close.y + 4);
  pointer(K::PointerUp, close.x + 4, close.y + 4);
  EXPECT_EQ(hooks->buttons, (std::vector<std::size_t>{2}));
  EXPECT_FALSE(v().pressed);
}

TEST_F(Port, AnOpenSettingsWindowTakesThePointerFromTheViewer) {
  ASSERT_TRUE(settings_window::open(root->modal, 0, 1, 0, false));
  // Without the settings window this press would start the viewer's orbit.
  pointer(K::PointerMoved, 40, 880);
  pointer(K::PointerDown, 40, 880);
  EXPECT_TRUE(v().hook_captured);
  EXPECT_EQ(v().drag, dashboard::PressKind::Idle);
  pointer(K::PointerUp, 40, 880);
  EXPECT_FALSE(v().pressed);
  EXPECT_FALSE(v().hook_captured);
  const float distance = v().distance;
  ShellInputEvent wheel;
  wheel.kind = K::Wheel;
  wheel.lines = 1;
  wheel.dy = 3;
  send(wheel);
  EXPECT_EQ(v().distance, distance);
}

TEST_F(Port, ThePromptTakesKeysFirstAndAnswersWithItsText) {
  ui_core::PromptSpec spec;
  spec.title = "Rename tab";
  spec.buttons = {ui_core::PromptButton::primary("Rename"), ui_core::PromptButton::plain("Cancel")};
  spec.initial_text = "";
  root->prompt.open_with(spec, test_fonts(), 7);
  key("g");  // typed, not the grid hotkey
  key("x");
  key("", window_loop::key::kBackspace);
  key("o");
  EXPECT_FALSE(app.roots[0].grid);
  key("", window_loop::key::kEnter);
  const auto result = root->prompt.take_result_for(7);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->first, 0u);
  EXPECT_EQ(result->second, std::optional<std::string>("go"));
}

TEST_F(Port, CtrlSNamesTheOpenDashboardForTheHost) {
  hooks->host = true;
  app.modifiers = window_loop::kModCtrl;
  key("s");  // nothing open flat
  EXPECT_FALSE(app.pending_host_request.has_value());
  EXPECT_EQ(printed, "[persist] nothing selected to save\n");
  v().select_now(2);
  key("s");
  ASSERT_TRUE(app.pending_host_request.has_value());
  EXPECT_EQ(app.pending_host_request->kind, ui_shell::HostRequest::Kind::Save);
  EXPECT_EQ(app.pending_host_request->dashboard_id, std::to_string(v().dashboards[2].id));
  EXPECT_EQ(app.pending_host_request->name, "Credit");
}

// Ctrl+S and A name the dashboard once the flat view has settled on it:
// while the flat view still switches to another dashboard there is nothing
// to name yet (neither the one left nor the one arriving).
TEST_F(Port, SaveWaitsForTheFlatViewToSettle) {
  hooks->host = true;
  v().select_now(2);
  v().activate(0, docking::PanelCtx{});
  ASSERT_TRUE(v().mode().switching);
  app.modifiers = window_loop::kModCtrl;
  key("s");
  EXPECT_FALSE(app.pending_host_request.has_value());
  EXPECT_EQ(printed, "[persist] nothing selected to save\n");
  app.modifiers = 0;
  key("a");
  EXPECT_FALSE(app.pending_host_request.has_value());
  // The switch over, the dashboard arrived is the one named.
  v().switch_tween.kind = 255;
  key("a");
  ASSERT_TRUE(app.pending_host_request.has_value());
  EXPECT_EQ(app.pending_host_request->kind, ui_shell::HostRequest::Kind::AdoptDividers);
  EXPECT_EQ(app.pending_host_request->dashboard_id, std::to_string(v().dashboards[0].id));
  EXPECT_EQ(app.pending_host_request->name, "FX Desk");
}

// The help line (F12) in each theme: right of the rail, clear of the avatar
// chip; above the footer's view toggles while the cards show them, on the
// window's bottom edge with a dashboard open flat; its text reads on its
// backing (the contrast text needs).
TEST_F(Port, TheHelpLineStandsBesideTheRailAboveTheTogglesAndReadsInEveryTheme) {
  RootDashboards& d = dynamic_cast<RootDashboards&>(*root->viewer);
  for (std::uint32_t theme = 0; theme < 3; ++theme) {
    d.set_theme(theme);
    const std::optional<app_loop::HelpPlace> place = d.help_place();
    ASSERT_TRUE(place.has_value());
    EXPECT_GE(place->left, v().metrics.rail_width()) << theme;
    EXPECT_EQ(place->left + place->width, 1600.0f) << theme;
    EXPECT_EQ(place->bottom, v().footer_rect().y) << theme;
    const std::uint32_t backing = ui_paint::Rgba::from_linear(place->backing).argb();
    EXPECT_GE(ui_paint::contrast_ratio(place->text, backing), ui_paint::kMinContrast) << theme;
  }
  v().select_now(1);
  EXPECT_EQ(d.help_place()->bottom, 900.0f);
}

TEST_F(Port, FooterTogglesByTable) {
  struct Case {
    std::size_t choice;
    bool known, grid, auto_rotate, curve, labels;
  } cases[] = {
      {1, true, true, false, true, true},   // Grid
      {1, true, true, false, true, true},   // Grid again: no second transition
      {0, true, false, false, true, true},  // Cylinder
      {2, true, false, true, true, true},   // Auto-rotate
      {3, true, false, true, false, true},  // Curve
      {4, true, false, true, false, false}, // Name labels
      {5, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view_toggle(app.roots[0], v(), c.choice), c.known) << c.choice;
    EXPECT_EQ(app.roots[0].grid, c.grid) << c.choice;
    EXPECT_EQ(v().layout->is_flat(), c.grid) << c.choice;
    EXPECT_EQ(v().auto_rotate, c.auto_rotate) << c.choice;
    EXPECT_EQ(v().curve, c.curve) << c.choice;
    EXPECT_EQ(v().name_labels, c.labels) << c.choice;
  }
}

// The pointer over a floating frame's edge shows the resize it would start:
// the settings window's (as the modal host's dialogs, Configure view, Share
// and the access picker, answer through the same frame) and the in-window
// browser drawer's; over the drawer's divider the column-resize shape, over
// a row's version link the pointing hand.
struct PointerShape {
  const char* name;
  float x, y;
  std::uint32_t cursor;
};

std::vector<PointerShape> frame_edges(const ui_paint::Rect& f) {
  const float mid_x = f.x + f.width / 2, mid_y = f.y + f.height / 2;
  const float right = f.x + f.width - 2, bottom = f.y + f.height - 2;
  return {{"right edge", right, mid_y, 25},        {"bottom edge", mid_x, bottom, 26},
          {"lower right corner", right, bottom, 28}, {"lower left corner", f.x + 2, bottom, 27},
          {"left edge", f.x + 2, mid_y, 25}};
}

TEST_F(Port, TheSettingsWindowsEdgesShowTheResizePointers) {
  const ui_paint::Rect window{0, 0, 1600, 900};
  ASSERT_TRUE(settings_window::open(root->modal, 0, 1, 0, false));
  ASSERT_NE(v().frame_hook, nullptr);
  v().frame_hook->prepare(window, ui_paint::Palette{}, 1, test_fonts());
  const ui_paint::Rect f = root->modal.settings.layout(window).frame.frame;
  ASSERT_GT(f.x, 8.0f) << "the frame lies clear of the window's own edges";
  for (const PointerShape& c : frame_edges(f)) {
    hooks->cursor.reset();
    pointer(K::PointerMoved, c.x, c.y);
    EXPECT_EQ(hooks->cursor, std::optional<std::uint32_t>(c.cursor)) << c.name;
  }
}

TEST_F(Port, TheBrowserDrawersEdgesDividerAndRowsShowTheirPointers) {
  const ui_paint::Rect window{0, 0, 1600, 900};
  dashboard::Browser& browser = v().browser;
  std::vector<dashboard::BrowserRow> rows;
  for (const char* name : {"Rates desk", "Credit book", "FX overview"}) {
    dashboard::BrowserRow r;
    r.id = name;
    r.name = name;
    r.owner_label = "You";
    r.modified_text = "2026-08-05 09:30";
    r.latest = 3;
    r.mine = true;
    rows.push_back(r);
  }
  browser.set_listing(std::move(rows));
  browser.set_open(true);
  ASSERT_FALSE(browser.own_window());
  const dashboard::BrowserLayout l = browser.layout(window);
  std::vector<PointerShape> cases = frame_edges(l.frame);
  ASSERT_TRUE(l.divider.has_value());
  cases.push_back({"divider", l.divider->x + l.divider->width / 2, l.divider->y + l.divider->height / 2, 29});
  // A version link somewhere on the list's rows.
  std::optional<std::pair<float, float>> link;
  for (float y = l.list.y; y < l.list.y + l.list.height && !link; y += 4)
    for (float x = l.list.x; x < l.list.x + l.list.width && !link; x += 4)
      if (browser.hit_test(window, x, y)) link = std::pair{x, y};
  ASSERT_TRUE(link.has_value()) << "no row shows a version link";
  cases.push_back({"a row's link", link->first, link->second, 3});
  for (const PointerShape& c : cases) {
    hooks->cursor.reset();
    pointer(K::PointerMoved, c.x, c.y);
    EXPECT_EQ(hooks->cursor, std::optional<std::uint32_t>(c.cursor)) << c.name;
  }
}

}  // namespace
}  // namespace tavrin_client
