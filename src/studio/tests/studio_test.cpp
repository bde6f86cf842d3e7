// The Studio over the mock wire slot: tab strip geometry, routing to the
// strip or the current section only, section selection, the inbox, the
// caret hand-off; the Wire section's metrics, outcome routing and keys; the
// hub row pick.
#include "studio/studio.hpp"

#include <gtest/gtest.h>

#include "base/debug.hpp"
#include "perf/perf.hpp"
#include "studio/row_pick.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "wire-slot/wire_slot.hpp"

namespace studio {
namespace {

using document_host::EditKey;
using document_host::HeaderMetrics;

text_engine::FontSystem& fonts() { return test_fonts(); }

constexpr HeaderMetrics kHeader{48, 28, 16, 22, 120};

struct World {
  std::shared_ptr<wire_slot::WireSlot> slot = wire_slot::WireSlot::start_mock();
  std::shared_ptr<StudioOutbox> outbox = make_outbox();
  std::shared_ptr<StudioInbox> inbox = make_inbox();
  std::shared_ptr<hub_slot::DirectoryCell> directory = hub_slot::make_directory_cell();
  LookCell look{1, 0, 0, 0};
  ui_paint::Theme theme = ui_paint::Theme::light();
  std::unique_ptr<Studio> studio;

  World() {
    studio = std::make_unique<Studio>([this] { return theme; }, [this] { return look; }, slot, outbox, inbox,
                                      directory, fonts());
    studio->set_bounds(1600, 852, kHeader, fonts());
    pump();
  }
  // The application's pump of the wire slot, as once per wake.
  void pump() { slot->pump(1789257600000); }
  void paint() {
    static const ui_icons::IconSet icons = ui_icons::IconSet::build();
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    studio->paint(p, {0, 48, 1600, 852}, 1, fonts());
    studio->paint_overlay(p, {0, 48, 1600, 852}, fonts());
  }
  void click(double x, double y) {
    studio->pointer_down(x, y, false, fonts());
    studio->pointer_up(x, y, fonts());
  }
  void click_tab(StudioSection s) {
    const Rect r = studio->tabs()[std::size_t(s)].rect;
    click(r.x + r.width / 2, r.y + r.height / 2);
  }
  WireSection& wire() { return studio->wire(); }
};

TEST(StudioTabs, FourSectionsDefineSelected) {
  const StudioTabs tabs = section_tabs(StudioSection::Define, fonts());
  EXPECT_EQ(tabs[0].label.text, "Define");
  EXPECT_EQ(tabs[1].label.text, "Wire");
  EXPECT_EQ(tabs[1].icon, "plugs");
  EXPECT_EQ(tabs[3].icon, "database");
  EXPECT_TRUE(tabs[0].selected);
  EXPECT_FALSE(tabs[1].selected);
  EXPECT_GT(tabs[2].label_width, 0);
  EXPECT_EQ(tabs[1].label.font_size, 13);
  EXPECT_EQ(tabs[1].label.line_height, 18);
  EXPECT_TRUE(tabs[2].enabled);
}

TEST(StudioTabs, GeometryCentresTheStripButNeverOverTheTitle) {
  World w;
  const StudioTabs& t = w.studio->tabs();
  float total = 0;
  for (std::size_t i = 0; i < kSectionCount; ++i) {
    EXPECT_FLOAT_EQ(t[i].rect.width, std::round(t[i].label_width + 48));
    EXPECT_FLOAT_EQ(t[i].rect.height, 28);
    EXPECT_FLOAT_EQ(t[i].rect.y, 10);  // (48 − 28) / 2
    if (i > 0) {
      EXPECT_FLOAT_EQ(t[i].rect.x, t[i - 1].rect.x + t[i - 1].rect.width + 20);
    }
    total += t[i].rect.width + (i > 0 ? 20 : 0);
  }
  EXPECT_FLOAT_EQ(t[0].rect.x, std::round((1600 - 120 - total) * 0.5f));
  EXPECT_TRUE(t[0].selected);
  EXPECT_EQ(w.studio->section(), StudioSection::Define);
  // A narrow window: the strip starts 16 right of the title, whatever overflows.
  w.studio->set_bounds(300, 600, kHeader, fonts());
  const float title_end = w.studio->header().label_x() + w.studio->header().title_width();
  EXPECT_FLOAT_EQ(t[0].rect.x, std::round(title_end + 16));
  EXPECT_GT(t[3].rect.x + t[3].rect.width, 300);
  // The pure placement with rounding of halves.
  StudioTabs tabs;
  for (auto& tab : tabs) tab.label_width = 30.5f;
  place_tabs(tabs, 1000, 41, 0, 10);
  EXPECT_FLOAT_EQ(tabs[0].rect.width, 79);
  EXPECT_FLOAT_EQ(tabs[0].rect.y, 7);  // 6.5 rounds away from zero
  EXPECT_FLOAT_EQ(tabs[0].rect.x, std::round((1000 - (4 * 79 + 60)) * 0.5f));
}

TEST(StudioTabs, ANarrowWindowFitsThemShortOfTheBarsRightPartAndAllStayReachable) {
  World w;
  // The bar keeps 154 at the right (window buttons, 16, the connection
  // dot); the tabs end 16 before that, whatever the width.
  constexpr float kKeep = 154;
  struct Case {
    float width;
    TabFit fit;
  };
  const Case cases[] = {{1516, TabFit::Spaced}, {616, TabFit::Tight}, {450, TabFit::Icons}, {336, TabFit::NoTitle},
                        {324, TabFit::NoTitle}};
  for (const Case& k : cases) {
    HeaderMetrics header = kHeader;
    header.keep_clear = kKeep;
    w.studio->set_bounds(k.width, 600, header, fonts());
    const StudioTabs& t = w.studio->tabs();
    const float title_end = w.studio->header().label_x() + w.studio->header().title_width();
    for (std::size_t i = 0; i < kSectionCount; ++i) {
      EXPECT_TRUE(t[i].shown) << k.width << " tab " << i;
      EXPECT_LE(t[i].rect.right(), k.width - kKeep - 16) << k.width << " tab " << i;
      if (i > 0) {
        EXPECT_EQ(t[i].rect.x - t[i - 1].rect.right(), k.fit == TabFit::Spaced ? kTabGap : kTightTabGap)
            << k.width << " tab " << i;
      }
      EXPECT_EQ(t[i].labelled, k.fit == TabFit::Spaced || k.fit == TabFit::Tight) << k.width;
    }
    // The title keeps its room, unless the tabs needed it.
    EXPECT_EQ(w.studio->header().title_shown(), k.fit != TabFit::NoTitle) << k.width;
    if (k.fit == TabFit::NoTitle) {
      EXPECT_EQ(t[0].rect.x, w.studio->header().label_x()) << k.width;
    } else {
      EXPECT_GE(t[0].rect.x, std::round(title_end + 16)) << k.width;
    }
    // Each tab is pressed where it is drawn.
    for (std::size_t i = 0; i < kSectionCount; ++i)
      EXPECT_EQ(tab_at(t, t[i].rect.x + t[i].rect.width / 2, t[i].rect.y + 4), std::optional<std::size_t>(i));
  }
  // As designed where they fit: the same places as with nothing kept.
  StudioTabs kept, free;
  for (StudioTabs* tabs : {&kept, &free})
    for (auto& tab : *tabs) tab.label_width = 30;
  EXPECT_EQ(place_tabs(kept, 1516, 48, 130, 80, 28, kKeep), TabFit::Spaced);
  EXPECT_EQ(place_tabs(free, 1516, 48, 130, 80), TabFit::Spaced);
  for (std::size_t i = 0; i < kSectionCount; ++i) EXPECT_EQ(kept[i].rect, free[i].rect) << i;
  // Past the narrowest icons, the tabs that do not fit are left off, not
  // drawn over what the bar keeps.
  EXPECT_EQ(place_tabs(kept, 250, 48, 130, 80, 28, kKeep), TabFit::NoTitle);
  EXPECT_EQ(kept[0].rect.width, kNarrowestIconTab);
  for (const StudioTab& tab : kept) EXPECT_TRUE(!tab.shown || tab.rect.right() <= 250 - kKeep - 16);
  EXPECT_FALSE(kept[3].shown);
  EXPECT_EQ(tab_at(kept, kept[3].rect.x + 2, kept[3].rect.y + 2), std::nullopt);
}

TEST(StudioTabs, PressAndReleaseSelectOnlyOnTheSameTab) {
  World w;
  const auto centre = [&](StudioSection s) {
    const Rect r = w.studio->tabs()[std::size_t(s)].rect;
    return std::pair{double(r.x + r.width / 2), double(r.y + r.height / 2)};
  };
  // Press on Wire, release on Run: nothing.
  auto [wx, wy] = centre(StudioSection::Wire);
  auto [rx, ry] = centre(StudioSection::Run);
  w.studio->pointer_down(wx, wy, false, fonts());
  EXPECT_TRUE(w.studio->tab_press());
  EXPECT_TRUE(w.studio->tabs()[1].pressed);
  w.studio->pointer_up(rx, ry, fonts());
  EXPECT_EQ(w.studio->section(), StudioSection::Define);
  EXPECT_FALSE(w.studio->tabs()[1].pressed);
  // Leaving and re-entering the pressed tab still selects it.
  w.studio->pointer_down(wx, wy, false, fonts());
  EXPECT_TRUE(w.studio->pointer_move(rx, ry, fonts()));
  w.studio->pointer_move(wx, wy, fonts());
  w.studio->pointer_up(wx, wy, fonts());
  EXPECT_EQ(w.studio->section(), StudioSection::Wire);
  EXPECT_TRUE(w.studio->tabs()[1].selected);
  EXPECT_FALSE(w.studio->tabs()[0].selected);
  // hits_tab_strip: over a tab, not in a gap, never at or below the strip.
  const Rect a = w.studio->tabs()[0].rect, b = w.studio->tabs()[1].rect;
  EXPECT_TRUE(w.studio->hits_tab_strip(a.x, a.y));  // edges included
  EXPECT_FALSE(w.studio->hits_tab_strip((a.x + a.width + b.x) / 2, a.y + 5));
  EXPECT_FALSE(w.studio->hits_tab_strip(a.x + 5, 48));
  EXPECT_EQ(w.studio->cursor_at(a.x + 5, a.y + 5), 2);
  // A press below the strip and a release on the strip go to the section.
  w.paint();
  w.studio->pointer_down(400, 400, false, fonts());
  EXPECT_FALSE(w.studio->tab_press());
  w.studio->pointer_up(a.x + 5, a.y + 5, fonts());
  EXPECT_EQ(w.studio->section(), StudioSection::Wire);
}

TEST(StudioRouting, OnlyTheCurrentSectionIsLaidOutTickedAndPainted) {
  World w;
  WireSection& wire = w.wire();
  // Define current: the Wire pane is never laid out, ticked or painted.
  w.studio->set_bounds(1500, 800, kHeader, fonts());
  EXPECT_FLOAT_EQ(wire.pane.rect.width, 0);
  (void)perf::take_counters();
  perf::set_enabled(true);
  (void)w.studio->tick(0.016f);
  w.paint();
  EXPECT_EQ(wire.painted_revision, kNever);
  // The explorer takes the wheel and keys; its search field holds the focus.
  EXPECT_TRUE(w.studio->wheel(400, 400, 1, 0, fonts()));
  EXPECT_FALSE(w.studio->key(EditKey{EditKey::Kind::Escape}, fonts()));
  EXPECT_TRUE(w.studio->focused_text());
  for (const auto& [name, n] : perf::take_counters()) EXPECT_NE(name, "wire.ask");
  // Wire current: bounds below the strip, ticks and paints reach it.
  w.click_tab(StudioSection::Wire);
  EXPECT_FLOAT_EQ(wire.pane.rect.y, 48);
  EXPECT_FLOAT_EQ(wire.pane.rect.width, 1500);
  EXPECT_FLOAT_EQ(wire.pane.rect.height, 752);
  EXPECT_TRUE(w.studio->needs_paint());
  w.paint();
  EXPECT_NE(wire.painted_revision, kNever);
  EXPECT_EQ(wire.pane.rows.size(), 4u);
  // Frames while the rows fade in; after the last one, one more paint, then idle.
  for (int i = 0; i < 300 && w.studio->tick(0.016f); ++i) w.paint();
  w.paint();
  EXPECT_FALSE(w.studio->tick(0.016f));
  EXPECT_FALSE(w.studio->needs_paint());
  // A key the pane does not know is not handled and asks for no paint.
  EXPECT_FALSE(w.studio->key(EditKey{EditKey::Kind::Copy}, fonts()));
  EXPECT_FALSE(w.studio->needs_paint());
  // Escape with nothing to undo is not handled either; Down is, and selects.
  EXPECT_FALSE(w.studio->key(EditKey{EditKey::Kind::Escape}, fonts()));
  EXPECT_TRUE(w.studio->key(EditKey{EditKey::Kind::Move, {}, false, 3}, fonts()));
  EXPECT_TRUE(wire.pane.selected_id);
  EXPECT_EQ(wire.keys_handled, 1u);
  EXPECT_TRUE(w.studio->needs_paint());
  // The wheel over the list is the pane's; over the strip nobody's.
  EXPECT_TRUE(w.studio->wheel(wire.pane.grid_rect.x + 10, wire.pane.grid_rect.y + 40, 1, 0, fonts()));
  EXPECT_FALSE(w.studio->wheel(10, 10, 1, 0, fonts()));
  // Leaving Wire for Run sends the pane a leave and nothing more.
  const Rect b = wire.pane.new_signal.rect;
  w.studio->pointer_move(b.x + 2, b.y + 2, fonts());
  EXPECT_TRUE(wire.pane.new_signal.hover);
  w.click_tab(StudioSection::Run);
  EXPECT_FALSE(wire.pane.new_signal.hover);
  const Rect before = wire.pane.rect;
  w.studio->set_bounds(1000, 700, kHeader, fonts());
  EXPECT_FLOAT_EQ(wire.pane.rect.width, before.width);
  EXPECT_EQ(w.studio->cursor_at(500, 500), 2);
}

TEST(StudioRouting, WireSectionNeedsPaintFollowsTheSlotAndTheDirectory) {
  World w;
  w.click_tab(StudioSection::Wire);
  w.paint();
  w.studio->tick(0.016f);
  w.paint();
  EXPECT_FALSE(w.studio->needs_paint());
  // A move of the model's revision.
  w.wire().apply({wire_pane::WireOutcome::Refresh{}});
  w.paint();
  EXPECT_FALSE(w.studio->needs_paint());
  w.pump();
  EXPECT_TRUE(w.studio->needs_paint());
  w.paint();
  EXPECT_FALSE(w.studio->needs_paint());
  // A move of the people directory.
  w.directory->hold()->revision += 1;
  EXPECT_TRUE(w.studio->needs_paint());
  w.paint();
  // A theme switch.
  w.theme = ui_paint::Theme::dark();
  EXPECT_TRUE(w.studio->needs_paint());
  w.paint();
  EXPECT_FALSE(w.studio->needs_paint());
  // A look change.
  w.look.version += 1;
  EXPECT_TRUE(w.studio->needs_paint());
  w.paint();
  EXPECT_FALSE(w.studio->needs_paint());
}

TEST(StudioInbox, OpenInWireSwitchesToWireWithTheFeed) {
  World w;
  const wire::WireSchedule trades = w.slot->model().rows.at(1);
  w.inbox->hold()->push_back({StudioInboxRequest::OpenInWire{trades.feed}});
  w.inbox->hold()->push_back({StudioInboxRequest::OpenInWire{{"nowhere", "nothing"}}});
  EXPECT_TRUE(w.studio->needs_paint());
  ::testing::internal::CaptureStderr();
  w.paint();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.studio->section(), StudioSection::Wire);
  EXPECT_TRUE(w.inbox->hold()->empty());
  // The first was found and selected; the second only writes its line.
  EXPECT_EQ(w.wire().pane.selected_id, trades.id);
  EXPECT_NE(err.find("[studio] Open in Wire: no listed schedule publishes on \"nowhere\" \u00b7 \"nothing\""),
            std::string::npos);
  EXPECT_TRUE(w.wire().pane.take_outcomes().empty());  // unreported
  // A seeded New Subscription form opens over the Wire section.
  w.click_tab(StudioSection::Define);
  auto prefill = std::make_unique<wire_pane::ViewChoice>();
  prefill->dashboard = "Holdings";
  prefill->view = "Top movers";
  prefill->spec = trades.spec.value();
  w.inbox->hold()->push_back({StudioInboxRequest::NewSubscription{std::move(prefill)}});
  w.paint();
  EXPECT_EQ(w.studio->section(), StudioSection::Wire);
  EXPECT_TRUE(w.wire().pane.form.open);
  EXPECT_EQ(w.wire().pane.form.mode, wire_pane::FormMode::Subscription);
  // Open in Define on an id the listing does not hold: the section stays,
  // and the id is written log-safe.
  w.inbox->hold()->push_back({StudioInboxRequest::OpenInDefine{"asset\n1"}});
  ::testing::internal::CaptureStderr();
  w.paint();
  const std::string define = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.studio->section(), StudioSection::Wire);
  EXPECT_NE(define.find("asset asset\\n1 names no node"), std::string::npos);
}

TEST(StudioCaret, TheBlinkReachesTheFocusedWireField) {
  World w;
  w.click_tab(StudioSection::Wire);
  w.paint();
  EXPECT_FALSE(w.studio->focused_text());
  EXPECT_TRUE(w.studio->key(EditKey{EditKey::Kind::Text, "\t"}, fonts()));  // a lone tab focuses the filter
  EXPECT_EQ(w.studio->focused_text(), kWireFocusFilter);
  w.paint();
  w.studio->set_caret_visible(false);
  EXPECT_FALSE(w.wire().pane.caret_on);
  EXPECT_FALSE(w.wire().pane.form.caret_on);
  EXPECT_TRUE(w.studio->needs_paint());
  w.studio->set_caret_visible(true);
  EXPECT_TRUE(w.wire().pane.caret_on);
  // The form's fields answer their own ids.
  w.wire().pane.filter_focused = false;
  w.wire().pane.open_form(wire_pane::FormMode::Signal, fonts());
  w.wire().pane.form.focus = wire_pane::FormFocus::Description;
  EXPECT_EQ(w.studio->focused_text(), kWireFocusDescription);
  // Another section holds no field: no caret, and the blink reaches nothing.
  w.click_tab(StudioSection::Data);
  EXPECT_FALSE(w.studio->focused_text());
  w.studio->set_caret_visible(false);
  EXPECT_TRUE(w.wire().pane.caret_on);
}

TEST(WireSectionMetrics, PresetsFollowTheLookCell) {
  World w;
  WireSection s([&] { return w.theme; }, w.slot, w.outbox, w.directory, fonts());
  EXPECT_EQ(s.pane.metrics, wire_pane::PaneMetrics::preset(1));  // a new section shows M
  // Installing a look forces the first restyle even at M.
  auto look = std::make_shared<LookCell>(LookCell{1, 0, 7, 0});
  s.install_look(look);
  EXPECT_EQ(s.look_version_seen, kNever);
  s.dirty = false;
  EXPECT_FALSE(s.apply_metrics(fonts()));
  EXPECT_EQ(s.look_version_seen, 7u);
  EXPECT_TRUE(s.dirty);
  s.dirty = false;
  EXPECT_FALSE(s.apply_metrics(fonts()));  // unchanged look and theme: nothing
  EXPECT_FALSE(s.dirty);
  for (std::uint64_t size : {0u, 2u, 1u}) {
    *look = LookCell{size, 0, look->version + 1, 0};
    s.apply_metrics(fonts());
    EXPECT_EQ(s.pane.metrics, wire_pane::PaneMetrics::preset(std::uint8_t(size)));
    constexpr float kRows[] = {28, 32, 36};
    EXPECT_FLOAT_EQ(s.pane.grid.row_height, kRows[size]);
  }
  // The dark flag: a flip is reported once.
  w.theme = ui_paint::Theme::dark();
  EXPECT_TRUE(s.apply_metrics(fonts()));
  EXPECT_FALSE(s.apply_metrics(fonts()));
  // Mid-grey is light: 0.502 is not below 0.5.
  ui_paint::Theme grey = ui_paint::Theme::light();
  grey.colours[ui_paint::slot::kWindow] = {128, 128, 128, 1};
  EXPECT_FALSE(theme_is_dark(grey));
  grey.colours[ui_paint::slot::kWindow] = {127, 127, 127, 1};
  EXPECT_TRUE(theme_is_dark(grey));
}

TEST(WireSectionOutcomes, ShowOnDashboardGoesToTheOutboxEverythingElseToTheModel) {
  World w;
  WireSection& s = w.wire();
  const std::size_t intents = w.slot->model().intents.size();
  s.apply({wire_pane::WireOutcome::ShowOnDashboard{"chan-1", "positions"}});
  {
    auto out = w.outbox->hold();
    ASSERT_EQ(out->size(), 1u);
    EXPECT_EQ(out->front().kind(), 7u);
    const auto& show = std::get<StudioRequest::ShowOnDashboard>(out->front().v);
    EXPECT_EQ(show.channel, "chan-1");
    EXPECT_EQ(show.topic, "positions");
  }
  EXPECT_EQ(w.slot->model().intents.size(), intents);  // never the model
  s.apply({wire_pane::WireOutcome::PublishNow{"11111111-0000-0000-0000-000000000002"}});
  s.apply({wire_pane::WireOutcome::Refresh{}});
  EXPECT_EQ(w.slot->model().intents.size(), intents + 2);
  EXPECT_TRUE(w.slot->model().is_in_flight("11111111-0000-0000-0000-000000000002"));
  EXPECT_EQ(w.outbox->hold()->size(), 1u);
  EXPECT_TRUE(w.slot->wants_frame());
  // The row menu's Show on dashboard… reaches the outbox through the pane.
  w.click_tab(StudioSection::Wire);
  w.paint();
  const auto r = s.pane.grid.row_rect("11111111-0000-0000-0000-000000000001");
  ASSERT_TRUE(r);
  w.studio->context_click(r->x + 40, r->y + 4, fonts());
  w.paint();
  for (std::size_t i = 0; i < s.pane.menu.items.size(); ++i) {
    if (s.pane.menu.items[i].id != "show") continue;
    const Rect item = s.pane.menu.item_rect(i, s.pane.menu_metrics, s.pane.rect);
    w.click(item.x + 10, item.y + item.height / 2);
  }
  EXPECT_EQ(w.outbox->hold()->size(), 2u);
  // A form closed without creating sets the slot's flag at the next paint.
  s.pane.open_form(wire_pane::FormMode::Signal, fonts());
  w.studio->key(EditKey{EditKey::Kind::Escape}, fonts());
  EXPECT_FALSE(w.slot->take_form_dismissed());
  w.paint();
  EXPECT_TRUE(w.slot->take_form_dismissed());
  EXPECT_FALSE(w.slot->take_form_dismissed());
}

TEST(WireSectionKeys, Translation) {
  using K = wire_pane::PaneKey::Kind;
  struct Case {
    EditKey in;
    std::optional<K> out;
  };
  const Case cases[] = {
      {{EditKey::Kind::Text, "ab"}, K::Text},     {{EditKey::Kind::Text, "\t"}, K::Tab},
      {{EditKey::Kind::Text, "\t\t"}, K::Text},   {{EditKey::Kind::Enter, {}, true}, K::Enter},
      {{EditKey::Kind::Escape}, K::Escape},       {{EditKey::Kind::Backspace}, K::Backspace},
      {{EditKey::Kind::Delete}, K::Delete},       {{EditKey::Kind::Move, {}, false, 0}, K::Left},
      {{EditKey::Kind::Move, {}, false, 1}, K::Right}, {{EditKey::Kind::Move, {}, true, 2}, K::Up},
      {{EditKey::Kind::Move, {}, false, 3}, K::Down},  {{EditKey::Kind::Move, {}, false, 4}, K::Home},
      {{EditKey::Kind::Move, {}, false, 5}, K::End},   {{EditKey::Kind::Move, {}, false, 6}, std::nullopt},
      {{EditKey::Kind::SelectAll}, K::SelectAll}, {{EditKey::Kind::Copy}, K::Copy},
      {{EditKey::Kind::Cut}, K::Cut},             {{EditKey::Kind::Tab}, K::Tab},
      {{EditKey::Kind::CtrlEnter}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto k = pane_key(c.in);
    ASSERT_EQ(k.has_value(), c.out.has_value());
    if (k) {
      EXPECT_EQ(k->kind, *c.out);
    }
  }
  // Shift rides along: a move extends the selection, a Tab goes back.
  EXPECT_TRUE(pane_key({EditKey::Kind::Move, {}, true, 4})->shift);
  EXPECT_FALSE(pane_key({EditKey::Kind::Move, {}, false, 4})->shift);
  EXPECT_TRUE(pane_key({EditKey::Kind::Tab, {}, true})->shift);
}

TEST(HubRowPick, ParsesOnlyThisHostsSpelling) {
  struct Case {
    std::string text;
    std::optional<std::size_t> verb;  // variant index when a pick
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"publish", std::nullopt, {}},
      {"publish\x1F", std::nullopt, {}},  // the empty id is refused
      {"publish\x1F" "abc", 0, {"abc"}},
      {"publish\x1F" "a\x1F" "b", std::nullopt, {}},
      {"show\x1F" "a\x1F" "b", 1, {"a", "b"}},
      {"show\x1F" "a\x1F" "b\x1F" "c", std::nullopt, {}},
      {"show\x1F" "a", std::nullopt, {}},
      {"show\x1F\x1F" "b", std::nullopt, {}},
      {"Show\x1F" "a\x1F" "b", std::nullopt, {}},
      {"changes\x1F" "a\x1F" "b", 2, {"a", "b"}},
      {"changes\x1F" "a\x1F", std::nullopt, {}},
      {"", std::nullopt, {}},
      {"\x1F\x1F\x1F\x1F\x1F", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::debug_quote(c.text));
    const auto pick = parse_hub_row_pick(c.text);
    ASSERT_EQ(pick.has_value(), c.verb.has_value());
    if (!pick) continue;
    EXPECT_EQ(pick->v.index(), *c.verb);
    std::vector<std::string> got;
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, HubRowPick::Publish>) {
            got = {p.id};
          } else {
            got = {p.channel, p.topic};
          }
        },
        pick->v);
    EXPECT_EQ(got, c.args);
  }
  // "show" may name its dashboard (the Hub window's "Show on dashboard ·
  // {name}"): a decimal id only.
  const auto named = parse_hub_row_pick("show\x1F" "a\x1F" "b\x1F" "1001");
  ASSERT_TRUE(named);
  EXPECT_EQ(std::get<HubRowPick::Show>(named->v).dashboard, std::optional<std::uint64_t>(1001));
  EXPECT_EQ(std::get<HubRowPick::Show>(parse_hub_row_pick("show\x1F" "a\x1F" "b")->v).dashboard, std::nullopt);
  for (const char* refused : {"show\x1F" "a\x1F" "b\x1F" "10x", "show\x1F" "a\x1F" "b\x1F" "-1",
                              "show\x1F" "a\x1F" "b\x1F" "1\x1F" "2", "changes\x1F" "a\x1F" "b\x1F" "1"})
    EXPECT_FALSE(parse_hub_row_pick(refused)) << base::debug_quote(refused);
  // A name carrying a separator cannot add a field.
  const std::string_view args[] = {"chan\x1F" "evil", "topic"};
  const std::string text = hub_row_pick_text("show", args);
  EXPECT_EQ(text, "show\x1F" "chanevil\x1F" "topic");
  const auto pick = parse_hub_row_pick(text);
  ASSERT_TRUE(pick);
  EXPECT_EQ(std::get<HubRowPick::Show>(pick->v).channel, "chanevil");
  EXPECT_EQ(strip_unit_separators("\x1F" "a\x1F"), "a");
  EXPECT_EQ(strip_unit_separators("\x1F\x1F"), "");
  const std::string_view parts[] = {"d1", "Q3\x1F" "plan"};
  EXPECT_EQ(hub_row_pick_text("show", parts), "show\x1F" "d1\x1F" "Q3plan");
  const std::string_view id[] = {"s-9"};
  EXPECT_EQ(hub_row_pick_text("publish", id), "publish\x1Fs-9");
}

}  // namespace
}  // namespace studio
