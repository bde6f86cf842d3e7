// The main window's deck as the application runs it, over a real dashboard
// viewer: the launcher's entries along the rail and the slide each stands
// for, the deck's area beside the rail, switching (the launcher highlight,
// slides past the last, other windows), the rail's entries carried out, and
// the window's input offered to the deck while it covers the viewer.
#include "tavrin-client/deck_host.hpp"

#include <gtest/gtest.h>

#include "app-loop/input.hpp"
#include "assistant-window/assistant_window.hpp"
#include "dashboard/viewer.hpp"
#include "dataview-tab/dvhost.hpp"
#include "hub-slot/shell.hpp"
#include "hub/counterpart.hpp"
#include "hub/mock.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/root_input.hpp"
#include "tavrin-client/tab_verbs.hpp"
#include "tavrin-client/tests/headless_window.hpp"
#include "tavrin-client/tests/mock_client_run.hpp"
#include "text-engine/testing/fonts.hpp"

namespace tavrin_client {
// A named namespace: the tests of this target share one unity build.
namespace deck_host_test {

using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

TEST(DeckLauncher, TheRailsEntriesAndTheSlidesTheyStandFor) {
  const std::vector<dashboard::RailItem> rail = launcher_rail();
  struct Row {
    const char* label;
    dashboard::RailKind kind;
    dashboard::RailGroup group;
  } rows[] = {{"", dashboard::RailKind::Separator, dashboard::RailGroup::Middle},
              {"Dashboard", dashboard::RailKind::Tile, dashboard::RailGroup::Middle},
              {"New dashboard", dashboard::RailKind::Square, dashboard::RailGroup::Middle},
              {"Browse dashboards", dashboard::RailKind::Square, dashboard::RailGroup::Middle},
              {"Hub", dashboard::RailKind::Tile, dashboard::RailGroup::Middle},
              {"Studio", dashboard::RailKind::Tile, dashboard::RailGroup::Middle},
              {"", dashboard::RailKind::Separator, dashboard::RailGroup::Middle},
              {"Settings", dashboard::RailKind::Action, dashboard::RailGroup::Bottom}};
  ASSERT_EQ(rail.size(), std::size(rows)) << "no assistant entry unless asked for";
  for (std::size_t i = 0; i < rail.size(); ++i) {
    EXPECT_EQ(rail[i].label, rows[i].label) << i;
    EXPECT_EQ(rail[i].kind, rows[i].kind) << i;
    EXPECT_EQ(rail[i].group, rows[i].group) << i;
  }
  struct Slide {
    std::uint64_t id;
    std::optional<std::size_t> position;
    const char* label;
  } slides[] = {{0, 1, "Dashboard"}, {1, 4, "Hub"}, {2, 5, "Studio"}, {3, std::nullopt, "surface"}};
  for (const Slide& s : slides) {
    EXPECT_EQ(launcher_position(s.id), s.position) << s.id;
    EXPECT_EQ(launcher_label(s.id), s.label) << s.id;
  }
  // With the Vezevuru RA built, "AI" leads the rail and every slide's entry
  // moves down by one.
  const std::vector<dashboard::RailItem> with_ai = launcher_rail(true);
  ASSERT_EQ(with_ai.size(), rail.size() + 1);
  EXPECT_EQ(with_ai[0].label, "AI");
  EXPECT_EQ(with_ai[0].icon, "sparkle");
  for (const Slide& s : slides) {
    const std::optional<std::size_t> moved = s.position ? std::optional<std::size_t>(*s.position + 1) : std::nullopt;
    EXPECT_EQ(launcher_position(s.id, true), moved) << s.id;
    EXPECT_EQ(launcher_label(s.id, true), s.label) << s.id;
  }
}

TEST(DeckLauncher, TheAreaLiesRightOfTheRailOverTheWholeHeight) {
  struct Case {
    float rail, w, h;
    ui_paint::Rect area;
  } cases[] = {{76, 1600, 900, {76, 0, 1524, 900}},
               {0, 800, 600, {0, 0, 800, 600}},
               {120, 100, 0, {120, 0, 1, 1}},  // a window narrower than the rail
               {-4, 800, 600, {0, 0, 800, 600}}};
  for (const Case& c : cases) {
    const ui_paint::Rect a = deck_area(c.rail, c.w, c.h);
    EXPECT_EQ(a.x, c.area.x);
    EXPECT_EQ(a.y, c.area.y);
    EXPECT_EQ(a.width, c.area.width) << c.rail << " " << c.w;
    EXPECT_EQ(a.height, c.area.height);
  }
}

struct MainDeck : ::testing::Test {
  ui_shell::App app;
  testing_support::HeadlessWindowHooks* hooks = nullptr;
  ClientApp client;
  ClientRoot* root = nullptr;
  RootDashboards* dashboards = nullptr;
  std::unique_ptr<ViewerInput> port;
  std::string printed;

  MainDeck() {
    auto h = std::make_unique<testing_support::HeadlessWindowHooks>();
    hooks = h.get();
    app.hooks = std::move(h);
    app.init = std::make_unique<ui_shell::AppInit>();
    app.print = [this](std::string_view t) { printed += t; };
    client.fonts = &test_fonts();
    auto r = std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5});
    auto viewer = dashboard::Viewer::create(test_fonts(), {"FX Desk", "Rates"}, dashboard::ViewerMetrics::medium(),
                                            nullptr);
    viewer->viewport = {0, 0, 1600, 900};
    viewer->fit_step();
    attach_root_modals(*r, *viewer, test_fonts(), nullptr);
    auto d = std::make_unique<RootDashboards>(std::move(viewer), test_fonts(), docking::PanelFactory{}, client.look,
                                              std::nullopt);
    dashboards = d.get();
    BuiltDeck deck = build_deck(*d, test_fonts(), false);
    line = deck.line;
    d->set_deck(deck.host.get());
    r->deck = std::move(deck.host);
    r->viewer = std::move(d);
    root = r.get();
    ui_shell::RootWindow w;
    w.window_id = 1;
    w.content = std::move(r);
    app.roots.push_back(std::move(w));
    port = std::make_unique<ViewerInput>(app, *root, client);
    port->set_window_size(1600, 900);
    hooks->port = port.get();
    step();
  }
  document_host::Deck& deck() { return root->deck->deck(); }
  dashboard::Viewer& v() { return dashboards->viewer(); }
  void step() { root->deck->step(0.016f, 1.0f, 1600, 900); }
  // Switches and lands a capture of another size: the deck snaps.
  void show(std::uint64_t slide) {
    switch_deck(app, 0, slide, "input");
    deck().capture_landed(1, 1);
    step();
  }
  void send(ShellInputEvent e) { app_loop::handle_root_input(app, 0, e); }
  void pointer(K kind, float x, float y) {
    ShellInputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = window_loop::button::kLeft;
    send(e);
  }
  std::string line;
};

TEST_F(MainDeck, BuiltWithTwoSlidesTheStudioKeptAndTheDashboardsHighlighted) {
  EXPECT_EQ(deck().slide_count(), 2u);
  EXPECT_EQ(root->deck->studio(), 2u);
  EXPECT_EQ(line, "[deck] switch motion: push (DASH_DECK_MOTION=fade for the alternative; [M] cycles)");
  EXPECT_EQ(v().rail_items.size(), 8u);
  EXPECT_EQ(v().rail_current, std::optional<std::size_t>(1));
  EXPECT_TRUE(root->has_deck());
  EXPECT_FALSE(v().frozen);
  const ui_paint::Rect area = deck().rect();
  EXPECT_EQ(area.x, v().metrics.rail_width());
  EXPECT_EQ(area.x + area.width, 1600.0f);
  EXPECT_EQ(deck().chrome()[0], 48.0f) << "the slides' header band is the title strip";
}

TEST_F(MainDeck, SwitchingHighlightsTheSlidesEntryAndAsksForACaptureFirst) {
  app.roots[0].redraw_reasons.clear();
  switch_deck(app, 0, 1, "input");
  EXPECT_EQ(deck().pending(), std::optional<std::uint64_t>(1));
  EXPECT_TRUE(deck().capture_requested());
  EXPECT_EQ(v().rail_current, std::optional<std::size_t>(4));
  EXPECT_FALSE(app.roots[0].redraw_reasons.empty());
  // Another window, or a slide past the last: the deck stays; past the
  // last, the highlight still follows (to nothing) and the reason is kept.
  switch_deck(app, 1, 2, "input");
  EXPECT_EQ(deck().pending(), std::optional<std::uint64_t>(1));
  switch_deck(app, 0, 3, "damage");
  EXPECT_EQ(deck().pending(), std::optional<std::uint64_t>(1));
  EXPECT_EQ(v().rail_current, std::nullopt);
  // The surface asked for while the capture is awaited cancels the switch.
  switch_deck(app, 0, 0, "input");
  EXPECT_FALSE(deck().pending());
  EXPECT_EQ(v().rail_current, std::optional<std::size_t>(1));
}

TEST_F(MainDeck, ACoveringDeckFreezesTheViewerAndTakesThePointerInItsArea) {
  show(1);
  ASSERT_EQ(deck().current(), 1u);
  EXPECT_TRUE(v().frozen) << "the covered viewer keeps a still picture";
  EXPECT_TRUE(port->deck_shows_pages());
  EXPECT_TRUE(port->deck_contains(800, 450));
  EXPECT_FALSE(port->deck_contains(10, 450)) << "the rail stays the viewer's";
  // The Dashboard entry on the rail brings the dashboards back.
  const dashboard::RailLayout layout = v().rail_layout();
  const ui_paint::Rect tile = layout.rects[1];
  pointer(K::PointerMoved, tile.x + tile.width / 2, tile.y + tile.height / 2);
  pointer(K::PointerDown, tile.x + tile.width / 2, tile.y + tile.height / 2);
  pointer(K::PointerUp, tile.x + tile.width / 2, tile.y + tile.height / 2);
  EXPECT_EQ(v().rail_clicked, std::optional<std::size_t>(1));
  EXPECT_TRUE(launcher_step(app, 0));
  EXPECT_FALSE(v().rail_clicked) << "the choice is taken";
  step();
  EXPECT_EQ(deck().current(), 0u) << "the capture is of another size: the deck snaps back";
  EXPECT_FALSE(v().frozen);
  EXPECT_FALSE(port->deck_contains(800, 450));
}

TEST_F(MainDeck, ARailTooShortForItsEntriesHoldsTheRestInMoresMenu) {
  // A window 300 high: the rail draws "Dashboard" and the two squares,
  // then "More", then the gear; More's menu holds the rest, in their order,
  // the separator after them left out.
  v().viewport = {0, 0, 1600, 300};
  const dashboard::RailLayout l = v().rail_layout();
  ASSERT_TRUE(l.more);
  const float mx = l.more->x + l.more->width / 2, my = l.more->y + l.more->height / 2;
  pointer(K::PointerMoved, mx, my);
  pointer(K::PointerDown, mx, my);
  pointer(K::PointerUp, mx, my);
  EXPECT_EQ(v().rail_clicked, std::optional<std::size_t>(v().rail_items.size()));
  EXPECT_TRUE(launcher_step(app, 0));
  ModalHost& host = root->modal;
  ASSERT_TRUE(host.menu.open);
  ASSERT_TRUE(host.menu_context && std::holds_alternative<MenuContext::RailEntries>(host.menu_context->v));
  std::vector<std::string> labels, ids;
  for (const ui_core::MenuItem& item : host.menu.items) {
    labels.push_back(item.label);
    ids.push_back(item.id);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Hub", "Studio"}));
  EXPECT_EQ(ids, (std::vector<std::string>{"rail:4", "rail:5"}));
  EXPECT_EQ(host.menu.items[0].icon, "graph");
  EXPECT_GE(host.menu.anchor.first, v().metrics.rail_width()) << "beside the rail";
  // Choosing the Studio there acts as a click on its entry.
  host.menu.open = false;
  host.menu_choice = "rail:5";
  dataview_tab::dvhost::HostState dv;
  ASSERT_TRUE(take_menu_choice(host, dv));
  EXPECT_EQ(host.rail_choice, std::optional<std::uint64_t>(5));
  EXPECT_TRUE(launcher_step(app, 0));
  EXPECT_FALSE(host.rail_choice) << "the choice is taken";
  EXPECT_EQ(deck().pending(), std::optional<std::uint64_t>(2));
  EXPECT_EQ(v().rail_current, std::optional<std::size_t>(5));
  // While another layer is open, More opens nothing.
  ASSERT_TRUE(settings_window::open(host, 0, 1, 0, false));
  EXPECT_FALSE(open_rail_menu(host, v()));
  EXPECT_FALSE(host.menu.open);
}

TEST_F(MainDeck, TheRailsSlideEntriesSwitchAndTheMKeyFlipsTheMotion) {
  struct Case {
    std::size_t entry;
    std::uint64_t slide;
  } cases[] = {{4, 1}, {5, 2}, {4, 1}};
  for (const Case& c : cases) {
    v().rail_clicked = c.entry;
    EXPECT_TRUE(launcher_step(app, 0));
    deck().capture_landed(1, 1);
    step();
    EXPECT_EQ(deck().current(), c.slide) << c.entry;
    EXPECT_EQ(v().rail_current, std::optional<std::size_t>(c.entry));
  }
  v().rail_clicked = 42;
  EXPECT_TRUE(launcher_step(app, 0)) << "a choice outside the list is taken and does nothing";
  EXPECT_EQ(deck().current(), 1u);
  EXPECT_FALSE(launcher_step(app, 0)) << "nothing chosen";
  ShellInputEvent m;
  m.kind = K::Key;
  m.key.character = "m";
  m.key.text = "m";
  m.key.pressed = true;
  send(m);
  EXPECT_TRUE(deck().fade());
  EXPECT_EQ(printed, "[deck] switch motion: slide-fade\n");
}

TEST_F(MainDeck, TheHudNamesTheSlideAndTheSwitch) {
  app_loop::HudModeInputs in;
  root->deck->hud_mode(in);
  EXPECT_FALSE(in.deck_surface);
  switch_deck(app, 0, 2, "input");
  deck().capture_landed(1600, 900);
  ASSERT_TRUE(deck().transition());
  root->deck->hud_mode(in);
  EXPECT_TRUE(in.deck_surface);
  EXPECT_TRUE(in.switching);
  EXPECT_EQ(in.surface_name, "Studio");
  EXPECT_EQ(app_loop::hud_mode_line(in),
            "Studio (switching) | the Dashboard tile: back | [M]/Ctrl+M: switch motion (push) | Ctrl+T: theme");
}

// The main window as the boot builds it in a mock run: the launcher with
// its "AI" entry over the mock hub shell, and both assistant bodies built
// with their (hidden) windows.
struct AiEntry : testing_support::MockClientRun {
  AiEntry() : MockClientRun(true) {
    state->hub_shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
    state->hub_directory = hub_slot::make_directory_cell(state->people.directory);
    BuiltDeck deck = build_deck(*main, test_fonts(), false, nullptr, nullptr, /*ai_entry=*/true);
    main->set_deck(deck.host.get());
    root->deck = std::move(deck.host);
    built = boot_assistant_windows(app, nullptr);
    for (std::size_t i = 0; i < 2; ++i) {
      app.assistants[i].emplace();
      app.assistants[i]->window_id = 10 + i;
    }
  }
  assistant_window::AssistantWindow& ra() { return assistant_host(app, 0)->window(); }
  // The greeting's text when the mock counterpart's transcript holds it.
  std::optional<std::string> greeting() {
    auto s = state->hub_shell->hold();
    if (!s->mock() || !s->mock()->counterpart) return std::nullopt;
    const hub::TranscriptItem* item = s->mock()->counterpart->items.get(900001);
    return item ? std::optional<std::string>(item->body) : std::nullopt;
  }
  bool choose(std::size_t window, std::size_t entry) {
    auto* d = dynamic_cast<RootDashboards*>(client_root(app.roots[window])->viewer.get());
    d->viewer().rail_clicked = entry;
    return launcher_step(app, window);
  }
  std::array<bool, 2> built{};
};

TEST_F(AiEntry, TheAiEntryOpensVezevuruRaWithTheCounterpartsGreetingAndClosesItAgain) {
  ASSERT_EQ(built, (std::array<bool, 2>{true, true}));
  ASSERT_FALSE(main->viewer().rail_items.empty());
  EXPECT_EQ(main->viewer().rail_items[0].label, "AI");
  EXPECT_EQ(main->viewer().rail_current, std::optional<std::size_t>(2)) << "the Dashboard entry, below AI";
  EXPECT_EQ(ra().title(), "Vezevuru RA");
  EXPECT_FALSE(ra().is_open());
  EXPECT_FALSE(greeting()) << "no conversation before the entry is chosen";

  app.roots[0].redraw_reasons.clear();
  EXPECT_TRUE(choose(0, 0));
  EXPECT_TRUE(ra().is_open());
  EXPECT_EQ(greeting(), "How can I help you today?");
  EXPECT_TRUE(app.assistants[0]->visible) << "its own window shows with the frame";
  EXPECT_FALSE(app.assistants[1]->visible) << "the Agent Creator stays hidden";
  EXPECT_FALSE(assistant_host(app, 1)->window().is_open());
  EXPECT_FALSE(app.roots[0].redraw_reasons.empty());
  EXPECT_FALSE(main->viewer().rail_clicked) << "the choice is taken";

  // Chosen again: the window closes, is hidden, and the conversation stays.
  app.shell_commands.clear();
  EXPECT_TRUE(choose(0, 0));
  EXPECT_FALSE(ra().is_open());
  EXPECT_FALSE(app.assistants[0]->visible);
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].kind, ui_shell::ShellCommand::Kind::Hide);
  EXPECT_EQ(greeting(), "How can I help you today?");

  // A third time resumes the same conversation (no second greeting item).
  EXPECT_TRUE(choose(0, 0));
  EXPECT_TRUE(ra().is_open());
  EXPECT_EQ(state->hub_shell->hold()->mock()->counterpart->items.size(), 1u);
}

TEST_F(AiEntry, OnASatelliteWindowTheFirstEntryIsNotTheAssistant) {
  // A satellite root window's launcher has no "AI" entry: its first entry is
  // the separator, and choosing it opens nothing.
  auto r = std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5});
  auto viewer = dashboard::Viewer::create(test_fonts(), {}, dashboard::ViewerMetrics::medium(), nullptr);
  viewer->rail_items = launcher_rail();
  r->viewer = std::make_unique<RootDashboards>(std::move(viewer), test_fonts(), docking::PanelFactory{}, state->look,
                                               std::nullopt);
  ui_shell::RootWindow w;
  w.window_id = 2;
  w.content = std::move(r);
  app.roots.push_back(std::move(w));
  EXPECT_TRUE(choose(1, 0));
  EXPECT_FALSE(ra().is_open());
  EXPECT_FALSE(greeting());
  EXPECT_FALSE(app.assistants[0]->visible);
}

}  // namespace deck_host_test
}  // namespace tavrin_client
