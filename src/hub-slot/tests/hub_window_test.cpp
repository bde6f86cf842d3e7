// The Hub window body: bounds that do not change lay out once, a drag that
// leaves the body keeps dragging, the splitter cursor's reach, tick while
// the slot wants frames, and the hub tab's input queue.
#include <gtest/gtest.h>

#include <memory>

#include "hub-slot/hub_window.hpp"
#include "hub-slot/look.hpp"
#include "tavrin-hub/feed_index.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "text-engine/testing/fonts.hpp"

namespace hub_slot {
namespace {

class HubWindowTest : public ::testing::Test {
 protected:
  ui_core::FontSystem& fonts = test_fonts();
  std::shared_ptr<ShellCell> shell = mock_corpus(hub::mock::seed_accounts());
  std::shared_ptr<DirectoryCell> directory = make_directory_cell();
  LookSource look = [] { return WindowLook{ui_paint::Theme::light(), 0}; };
  document_host::HeaderMetrics metrics{48, 28, 16, 22, 120};

  std::unique_ptr<HubWindow> window() {
    auto slot = std::make_unique<HubSlot>(look, directory, shell, HubHostOptions::hub_window(), fonts);
    auto w = std::make_unique<HubWindow>(std::move(slot), fonts);
    w->set_bounds(1600, 900, metrics, fonts);
    w->slot().prepare(1);
    return w;
  }
};

TEST_F(HubWindowTest, TheSameBoundsTwiceLayOutOnce) {
  auto w = window();
  EXPECT_EQ(w->layouts(), 1u);
  w->set_bounds(1600, 900, metrics, fonts);
  EXPECT_EQ(w->layouts(), 1u);
  EXPECT_EQ(w->pane_rect(), (ui_paint::Rect{0, 48, 1600, 852}));
  document_host::HeaderMetrics taller = metrics;
  taller.height = 60;
  w->set_bounds(1600, 900, taller, fonts);
  EXPECT_EQ(w->layouts(), 2u);
  EXPECT_EQ(w->slot().pane().rect(), (ui_paint::Rect{0, 60, 1600, 840}));
  document_host::HeaderMetrics nan = metrics;
  nan.title_x = __builtin_nanf("");
  w->set_bounds(1600, 900, nan, fonts);
  w->set_bounds(1600, 900, nan, fonts);
  EXPECT_EQ(w->layouts(), 4u) << "a NaN never equals";
}

TEST_F(HubWindowTest, ADragThatLeavesTheBodyKeepsDragging) {
  auto w = window();
  const ui_paint::Rect divider = *w->slot().pane().splitter_x();
  const float before = w->slot().pane().rail_split().first_rect().width;
  w->pointer_down(divider.x, divider.y + 300, false, fonts);
  EXPECT_TRUE(w->pressed());
  EXPECT_FALSE(w->pointer_leave()) << "leaving during the drag does nothing";
  EXPECT_TRUE(w->pointer_move(divider.x + 120, 2000, fonts));
  EXPECT_GT(w->slot().pane().rail_split().first_rect().width, before + 100);
  w->pointer_up(0, 0, fonts);
  EXPECT_FALSE(w->pressed());
  EXPECT_NEAR(w->slot().pane().rail_fraction(), (before + 120) / 1600, 0.01f);
}

TEST_F(HubWindowTest, CursorReachesFourAndAHalfPixelsFromTheSplitter) {
  auto w = window();
  const float x = w->slot().pane().splitter_x()->x;
  EXPECT_EQ(w->cursor_at(x + 4.5, 300), 0);
  EXPECT_EQ(w->cursor_at(x - 4.5, 300), 0);
  EXPECT_EQ(w->cursor_at(x + 4.6, 300), document_host::kNoCursorPreference);
}

TEST_F(HubWindowTest, TickIsTrueWhileTheSlotWantsFrames) {
  auto w = window();
  w->slot().animating = false;
  EXPECT_FALSE(w->tick(1.0f / 60));
  w->slot().animating = true;
  w->slot().dirty = false;
  EXPECT_TRUE(w->tick(1.0f / 60));
  EXPECT_TRUE(w->slot().dirty);
  EXPECT_FLOAT_EQ(w->elapsed(), 2.0f / 60);
  // A moved shell refreshes on the tick.
  w->slot().animating = false;
  ++shell->hold()->version;
  EXPECT_TRUE(w->needs_paint());
  EXPECT_TRUE(w->tick(1.0f / 60));
}

TEST_F(HubWindowTest, APressAndReleaseDrainTheQueuedIntents) {
  auto w = window();
  hub::HubPane& pane = w->slot().pane();
  const ui_paint::Rect box = pane.composer_box();
  w->pointer_down(box.x + 10, box.y + 10, false, fonts);
  w->pointer_up(0, 0, fonts);
  EXPECT_TRUE(pane.intents().empty());
  EXPECT_TRUE(w->focused_text().has_value());
  w->key({document_host::EditKey::Kind::Text, "sent from the slide", false, 0}, fonts);
  w->key({document_host::EditKey::Kind::Enter, {}, false, 0}, fonts);
  EXPECT_TRUE(pane.intents().empty());
  ASSERT_NE(w->slot().fixtures().records.get(10000), nullptr);
  EXPECT_EQ(w->slot().fixtures().records.get(10000)->body, "sent from the slide");
  EXPECT_FALSE(w->key({document_host::EditKey::Kind::Escape, {}, false, 0}, fonts)) << "no popup open";
}

// While the composer holds the keys, a press into it and each key it takes
// move the focus id on (the deck restarts the caret's blink at each, so the
// caret shows while the user types); a key it leaves does not. Without the
// keys there is no id.
TEST_F(HubWindowTest, PressesAndTakenKeysMoveTheFocusId) {
  using K = document_host::EditKey::Kind;
  auto w = window();
  EXPECT_FALSE(w->focused_text()) << "the composer does not hold the keys yet";
  const ui_paint::Rect box = w->slot().pane().composer_box();
  w->pointer_down(box.x + 10, box.y + 10, false, fonts);
  w->pointer_up(0, 0, fonts);
  const std::optional<std::uint64_t> pressed = w->focused_text();
  ASSERT_TRUE(pressed);
  w->pointer_down(box.x + 12, box.y + 10, false, fonts);
  w->pointer_up(0, 0, fonts);
  const std::optional<std::uint64_t> again = w->focused_text();
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *pressed) << "a second press into the composer";
  std::optional<std::uint64_t> last = again;
  const document_host::EditKey taken[] = {{K::Text, "q", false, 0}, {K::Backspace, {}, false, 0},
                                          {K::Move, {}, false, 0}, {K::SelectAll, {}, false, 0}};
  for (const document_host::EditKey& k : taken) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    EXPECT_TRUE(w->key(k, fonts));
    const std::optional<std::uint64_t> now = w->focused_text();
    ASSERT_TRUE(now);
    EXPECT_NE(*now, *last);
    last = now;
  }
  EXPECT_FALSE(w->key({K::Tab, {}, false, 0}, fonts)) << "no mention offered: the key is not the composer's";
  EXPECT_EQ(w->focused_text(), last);
}

// A view adopted without input (the selection's items came from the
// service, a message arrived) marks its conversation read on the window's
// next tick: the channel being viewed shows no unread badge.
TEST_F(HubWindowTest, AViewAdoptedWithoutInputMarksItsConversationReadOnTheNextTick) {
  auto w = window();
  hub::HubPane& pane = w->slot().pane();
  w->tick(1.0f / 60);
  ASSERT_TRUE(pane.intents().empty());
  // 101 holds items after its marker (09:10, item 103).
  pane.select_channel(true, 101);
  w->slot().refresh();
  ASSERT_FALSE(pane.intents().empty()) << "the adopted view queued its read mark";
  const hub::ReadMarker before = w->slot().fixtures().state.read_markers.at(101);
  EXPECT_TRUE(w->tick(1.0f / 60));
  EXPECT_TRUE(pane.intents().empty());
  const hub::ReadMarker after = w->slot().fixtures().state.read_markers.at(101);
  EXPECT_GT(after.time_ms, before.time_ms);
  EXPECT_GT(after.item_id, before.item_id);
  // The marker is the last shown item: a second tick changes nothing.
  w->tick(1.0f / 60);
  EXPECT_EQ(w->slot().fixtures().state.read_markers.at(101), after);
}

TEST_F(HubWindowTest, CopyAndCutTakeTheComposersSelectionAndNothingWithout) {
  auto w = window();
  using K = document_host::EditKey::Kind;
  EXPECT_TRUE(w->key({K::Copy, {}, false, 0}, fonts));
  EXPECT_FALSE(w->slot().clipboard_text) << "nothing selected, nothing copied";
  w->key({K::Text, "quarterly numbers", false, 0}, fonts);
  w->key({K::SelectAll, {}, false, 0}, fonts);
  w->key({K::Copy, {}, false, 0}, fonts);
  EXPECT_EQ(w->slot().clipboard_text, std::string("quarterly numbers"));
  w->key({K::Cut, {}, false, 0}, fonts);
  EXPECT_EQ(w->slot().clipboard_text, std::string("quarterly numbers"));
  EXPECT_EQ(w->slot().pane().composer_text(), "");
}

// Tab takes the highlighted mention as Enter does; with no list open (or
// with Shift) it is not the composer's, and the window keeps it.
TEST_F(HubWindowTest, TabTakesTheHighlightedMentionAndOtherwiseIsNotTheComposers) {
  using K = document_host::EditKey::Kind;
  struct Case {
    const char* name;
    const char* typed;
    bool shift;
    bool used;  // the highlighted member's whole name and a blank replace the query
  };
  const Case cases[] = {
      {"the list open", "Ask @jo", false, true},
      {"no list open", "Ask jo", false, false},
      {"Shift+Tab with the list open", "Ask @jo", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = window();
    w->key({K::Text, c.typed, false, 0}, fonts);
    const hub::MentionState& list = w->slot().pane().mentions();
    const std::string highlighted = list.open() ? list.rows.at(list.selected).member.display_name : "";
    EXPECT_EQ(list.open(), std::string_view(c.typed).find('@') != std::string_view::npos);
    EXPECT_EQ(w->key({K::Tab, {}, c.shift, 0}, fonts), c.used);
    if (c.used) {
      EXPECT_TRUE(highlighted.starts_with("jo") || highlighted.starts_with("Jo")) << highlighted;
      EXPECT_EQ(w->slot().pane().composer_text(), "Ask @" + highlighted + " ");
      EXPECT_FALSE(w->slot().pane().mentions().open()) << "the name taken closes the list";
    } else {
      EXPECT_EQ(w->slot().pane().composer_text(), c.typed) << "the key typed nothing";
    }
  }
}

TEST_F(HubWindowTest, TheHubTabQueuesInputUntilItPaints) {
  auto tab = make_hub_tab({look, directory, shell, make_text_settings(), &fonts}, "hub-1");
  EXPECT_EQ(tab->ids(), (std::pair<std::string, std::string>{"hub.v1", "hub-1"}));
  tab->set_bounds({100, 50, 1000, 700});
  EXPECT_EQ(tab->slot().pane().rect(), (ui_paint::Rect{100, 50, 1000, 700}));
  EXPECT_TRUE(tab->slot().panel_background);
  const ui_paint::Rect box = tab->slot().pane().composer_box();
  tab->pointer_down(box.x + 5, box.y + 5);
  tab->pointer_move(box.x + 8, box.y + 5);
  tab->pointer_up(box.x + 8, box.y + 5);
  EXPECT_EQ(tab->queued(), 3u);
  EXPECT_TRUE(tab->needs_paint());
  EXPECT_TRUE(tab->tick(1.0f / 60));
  EXPECT_FALSE(tab->settled());
  EXPECT_FALSE(tab->has_popup()) << "the tab's own popups answer false";
}

// A press queued at the tab's rectangle lands where it was pressed even
// when a paint at other bounds (a card's preview of the open dashboard)
// replays it; the pane keeps the painted bounds afterwards.
TEST_F(HubWindowTest, AQueuedPressLandsInTheLayoutItCameIn) {
  auto tab = make_hub_tab({look, directory, shell, make_text_settings(), &fonts}, "hub-1");
  const ui_paint::Rect window{300, 100, 900, 700}, preview{0, 0, 450, 350};
  tab->set_bounds(window);
  tab->slot().prepare(1);
  const ui_paint::Rect box = tab->slot().pane().composer_box();
  ASSERT_GT(box.width, 0);
  tab->pointer_down(box.x + box.width / 2, box.y + box.height / 2);
  tab->pointer_up(box.x + box.width / 2, box.y + box.height / 2);
  tab->set_bounds(preview);
  const ui_icons::IconSet icons = ui_icons::IconSet::build();
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_core::PaintContext pc{p, fonts, palette};
  tab->paint(pc, preview);
  EXPECT_EQ(tab->queued(), 0u);
  EXPECT_TRUE(tab->slot().pane().keyboard_focused) << "the press reached the composer it was aimed at";
  EXPECT_EQ(tab->slot().pane().rect(), preview) << "the painted bounds are kept";
}

// Painted by the deck with the display scale, the slide's fills and borders
// land on whole device pixels: drawn a third of a pixel off the window's
// corner, the header's ground starts at the corner itself. The deck's
// painter is handed back as it came.
TEST_F(HubWindowTest, GivenTheDisplayScaleItsFillsLandOnWholeDevicePixels) {
  auto w = window();
  const ui_icons::IconSet icons = ui_icons::IconSet::build();
  struct Case {
    float pixel_scale;
    float corner;  // where a fill at 0.3 lands
  };
  for (const Case c : {Case{1, 0}, Case{2, 0.5f}}) {
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, c.pixel_scale);
    ASSERT_FALSE(p.snapping);
    w->paint(p, {0.3f, 0.3f, 1600, 900}, c.pixel_scale, fonts);
    w->paint_overlay(p, {0.3f, 0.3f, 1600, 900}, fonts);
    EXPECT_FALSE(p.snapping) << "the deck's painter comes back as it was";
    bool at_corner = false;
    for (const auto& v : mesh.vertices) at_corner |= v.position[0] == c.corner && v.position[1] == c.corner;
    EXPECT_TRUE(at_corner) << "scale " << c.pixel_scale;
  }
}

// A tab is handed the key alone, with the modifiers it carries: Shift and
// Ctrl decide as they do for the Hub slide and the assistant windows.
TEST(HubTabKeys, ShiftAndCtrlReachTheHubKey) {
  namespace wk = window_loop::key;
  using K = document_host::EditKey::Kind;
  const auto press = [](std::uint32_t named, const char* character, std::uint32_t modifiers) {
    window_loop::KeyEvent e;
    e.named = named;
    e.character = character;
    if (named == wk::kNone && modifiers == 0) e.text = character;
    e.pressed = true;
    e.modifiers = modifiers;
    return e;
  };
  constexpr std::uint32_t kShift = window_loop::kModShift, kCtrl = window_loop::kModCtrl;
  struct Case {
    const char* name;
    window_loop::KeyEvent event;
    std::optional<K> kind;
    bool shift = false;
  };
  const Case cases[] = {
      {"Enter sends", press(wk::kEnter, "", 0), K::Enter, false},
      {"Shift+Enter breaks the line", press(wk::kEnter, "", kShift), K::Enter, true},
      {"Ctrl+Enter sends", press(wk::kEnter, "", kCtrl), K::CtrlEnter, false},
      {"Ctrl+Shift+Enter sends too", press(wk::kEnter, "", kCtrl | kShift), K::CtrlEnter, false},
      {"Shift+Left extends the selection", press(wk::kArrowLeft, "", kShift), K::Move, true},
      {"Home moves", press(wk::kHome, "", 0), K::Move, false},
      {"Ctrl+A selects all", press(wk::kNone, "a", kCtrl), K::SelectAll},
      {"Ctrl+Shift+A too", press(wk::kNone, "A", kCtrl | kShift), K::SelectAll},
      {"Ctrl+C copies", press(wk::kNone, "c", kCtrl), K::Copy},
      {"Ctrl+X cuts", press(wk::kNone, "x", kCtrl), K::Cut},
      {"another Ctrl key types nothing", press(wk::kNone, "z", kCtrl), std::nullopt},
      {"a letter types", press(wk::kNone, "a", 0), K::Text},
      {"Tab is Tab (it takes a mention)", press(wk::kTab, "", 0), K::Tab, false},
      {"Shift+Tab carries Shift", press(wk::kTab, "", kShift), K::Tab, true},
      {"Ctrl+Tab is the dashboard's", press(wk::kTab, "", kCtrl), std::nullopt},
      {"Ctrl+Alt is AltGr: its text is typed", [&] {
         window_loop::KeyEvent e = press(wk::kNone, "q", kCtrl | window_loop::kModAlt);
         e.text = "@";
         return e;
       }(), K::Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<document_host::EditKey> k = edit_key_of(c.event);
    ASSERT_EQ(k.has_value(), c.kind.has_value());
    if (!k) continue;
    EXPECT_EQ(k->kind, *c.kind);
    EXPECT_EQ(k->shift, c.shift);
  }
  window_loop::KeyEvent released = press(wk::kEnter, "", kShift);
  released.pressed = false;
  EXPECT_FALSE(edit_key_of(released)) << "a release is no key";
}

// ---- "Show changes" entries -----------------------------------------------------

constexpr std::string_view kUs = "\x1F";

std::string pick(std::string_view channel, std::string_view topic) {
  return std::string("changes").append(kUs).append(channel).append(kUs).append(topic);
}

TEST(ShowChangesEntries, IndexThenMockThenListingInTopicOrder) {
  using Mock = std::optional<std::vector<std::pair<std::string, std::size_t>>>;
  const std::vector<tavrin_hub::FeedTarget> index = {{"risk", "Show changes \u00b7 risk", 2},
                                                     {"fx", "Show changes \u00b7 fx \u2014 two events needed", 1}};
  struct Case {
    const char* name;
    std::vector<tavrin_hub::FeedTarget> index;
    Mock mock;
    std::vector<std::string> listed;
    std::vector<hub::HostMenuItem> want;
  };
  const std::string needed = " \u2014 two events needed";
  const Case cases[] = {
      {"nothing known", {}, std::nullopt, {}, {}},
      {"the feed index as given, topic order",
       index,
       std::nullopt,
       {},
       {{pick("c", "fx"), "Show changes \u00b7 fx" + needed, false}, {pick("c", "risk"), "Show changes \u00b7 risk", true}}},
      {"a mock publication of a larger count replaces; at or below leaves the index entry",
       index,
       Mock{{{"fx", 3}, {"risk", 2}, {"pnl", 1}}},
       {},
       {{pick("c", "fx"), "Show changes \u00b7 fx", true},
        {pick("c", "pnl"), "Show changes \u00b7 pnl" + needed, false},
        {pick("c", "risk"), "Show changes \u00b7 risk", true}}},
      {"a topic known from the listing only cannot be chosen; known topics stay",
       {},
       Mock{{{"trades", 2}}},
       {"positions", "trades"},
       {{pick("c", "positions"), "Show changes \u00b7 positions" + needed, false},
        {pick("c", "trades"), "Show changes \u00b7 trades", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show_changes_entries("c", c.index, c.mock, c.listed), c.want);
  }
}

// One entry per open dashboard and topic, dashboards in their order, the
// topic named only when there are several; none without a dashboard or a
// topic (nothing to show).
TEST(ShowOnDashboardEntries, PerDashboardAndTopic) {
  const std::vector<std::pair<std::uint64_t, std::string>> dashboards = {{7, "Risk"}, {12, "Rates \x1F desk"}};
  const std::vector<std::string> one = {"positions"}, two = {"pnl", "positions"};
  const auto show = [](std::string_view topic, std::string_view id) {
    return std::string("show").append(kUs).append("c").append(kUs).append(topic).append(kUs).append(id);
  };
  EXPECT_EQ(show_on_dashboard_entries("c", one, dashboards),
            (std::vector<hub::HostMenuItem>{{show("positions", "7"), "Show on dashboard \u00b7 Risk", true},
                                            {show("positions", "12"), "Show on dashboard \u00b7 Rates \x1F desk", true}}));
  const auto both = show_on_dashboard_entries("c", two, std::span(dashboards).first(1));
  EXPECT_EQ(both, (std::vector<hub::HostMenuItem>{{show("pnl", "7"), "Show on dashboard \u00b7 Risk \u2014 pnl", true},
                                                  {show("positions", "7"), "Show on dashboard \u00b7 Risk \u2014 positions",
                                                   true}}));
  EXPECT_TRUE(show_on_dashboard_entries("c", {}, dashboards).empty());
  EXPECT_TRUE(show_on_dashboard_entries("c", one, {}).empty()) << "no open dashboard, no entry";
  // A channel's or topic's U+001F cannot add a field to the pick.
  const std::vector<std::string> odd = {"to\x1Fpic"};
  EXPECT_EQ(show_on_dashboard_entries("chan\x1Fnel", odd, std::span(dashboards).first(1))[0].key,
            std::string("show").append(kUs).append("channel").append(kUs).append("topic").append(kUs).append("7"));
}

// The topics of a channel as the entries gather them: from the index, the
// mock publications and the listing, each once, in topic order.
TEST(ChannelTopics, EachOnceInTopicOrder) {
  const std::vector<tavrin_hub::FeedTarget> index = {{"risk", "Show changes \u00b7 risk", 2}};
  const std::vector<std::string> listed = {"trades", "risk"};
  EXPECT_EQ(channel_topics(index, std::vector<std::pair<std::string, std::size_t>>{{"fx", 1}}, listed),
            (std::vector<std::string>{"fx", "risk", "trades"}));
  EXPECT_TRUE(channel_topics({}, std::nullopt, {}).empty());
}

TEST(ShowChangesEntries, ANameCannotAddAFieldToThePick) {
  const std::vector<std::string> listed = {"to\x1Fpic"};
  const auto entries = show_changes_entries("chan\x1Fnel", {}, std::nullopt, listed);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, pick("channel", "topic"));
}

// One "Publish now · {topic}" entry per signal, in its order, enabled, its
// pick naming the schedule; an id holding U+001F gets none.
TEST(PublishNowEntries, OnePerSignalInOrder) {
  const auto publish = [](std::string_view id) { return std::string("publish").append(kUs).append(id); };
  const std::vector<std::pair<std::string, std::string>> signals = {
      {"s-2", "Run Report"}, {"s\x1F" "9", "odd"}, {"s-1", ""}};
  EXPECT_EQ(publish_now_entries(signals),
            (std::vector<hub::HostMenuItem>{{publish("s-2"), "Publish now \u00b7 Run Report", true},
                                            {publish("s-1"), "Publish now \u00b7 ", true}}));
  EXPECT_TRUE(publish_now_entries({}).empty());
}

// A listing the test fills: mock publications and listed topics per channel.
struct FakeListing final : WireListing {
  std::optional<std::vector<std::pair<std::string, std::size_t>>> publications;
  std::vector<std::string> topics;
  std::vector<std::pair<std::uint64_t, std::string>> dashboards;
  mutable std::vector<std::string> asked;
  std::vector<std::pair<std::uint64_t, std::string>> open_dashboards() const override { return dashboards; }
  std::optional<std::vector<std::pair<std::string, std::size_t>>> mock_publications(
      std::string_view channel) const override {
    asked.emplace_back(channel);
    return publications;
  }
  std::vector<std::string> listed_topics(std::string_view) const override { return topics; }
  std::vector<std::pair<std::string, std::string>> signals;
  std::vector<std::pair<std::string, std::string>> channel_signals(std::string_view) const override {
    return signals;
  }
};

// The middle of the rail row named `name`, found as the pointer would.
std::optional<std::pair<float, float>> rail_row(hub::HubPane& pane, std::string_view name) {
  const ui_paint::Rect r = pane.rail().rect();
  const float x = r.x + r.width / 2;
  for (float y = r.y; y < r.y + r.height; y += 2) {
    const auto hit = pane.item_link_at(x, y);
    if (hit && std::get<0>(*hit) == name) return std::pair{x, y};
  }
  return std::nullopt;
}

TEST_F(HubWindowTest, ASecondaryClickOnAChannelOffersItsChangesAndAChoiceLeavesAsARowPick) {
  auto w = window();
  auto listing = std::make_shared<FakeListing>();
  listing->publications = {{{"trades", 2}}};
  listing->topics = {"positions", "trades"};
  w->set_wire_listing(listing);
  hub::HubPane& pane = w->slot().pane();
  const auto at = rail_row(pane, "EU Equity Rebalance Check");
  ASSERT_TRUE(at) << "the mock rail lists the channel";
  w->context_click(at->first, at->second, fonts);
  EXPECT_EQ(listing->asked, std::vector<std::string>{"EU Equity Rebalance Check"}) << "mock: the row's own name";
  const hub::RailPopups& popups = pane.rail_popups();
  ASSERT_TRUE(popups.context_menu_open());
  const auto& items = popups.context_menu().items;
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0].label, "Show changes \u00b7 positions \u2014 two events needed");
  EXPECT_EQ(items[1].label, "Show changes \u00b7 trades");
  // The enabled entry pressed and released, as a pointer does.
  const ui_paint::Rect row = popups.context_menu().item_rect(1, popups.context_metrics(), pane.rect());
  const float x = row.x + row.width / 2, y = row.y + row.height / 2;
  w->pointer_move(x, y, fonts);
  w->pointer_down(x, y, false, fonts);
  w->pointer_up(x, y, fonts);
  EXPECT_FALSE(pane.rail_popups().context_menu_open());
  EXPECT_EQ(shell->hold()->host_rows, std::vector<std::string>{pick("EU Equity Rebalance Check", "trades")});
}

// With dashboards open, the channel's menu offers each of them first
// ("Show on dashboard · {name}"), then the feeds' changes; a dashboard's
// entry leaves as a "show" pick naming the channel, the topic and the
// dashboard.
TEST_F(HubWindowTest, AChannelsMenuOffersEachOpenDashboardThenItsChanges) {
  auto w = window();
  auto listing = std::make_shared<FakeListing>();
  listing->topics = {"positions"};
  listing->dashboards = {{1001, "Risk"}, {1002, "Rates"}};
  w->set_wire_listing(listing);
  hub::HubPane& pane = w->slot().pane();
  const auto at = rail_row(pane, "EU Equity Rebalance Check");
  ASSERT_TRUE(at);
  w->context_click(at->first, at->second, fonts);
  const hub::RailPopups& popups = pane.rail_popups();
  ASSERT_TRUE(popups.context_menu_open());
  const auto& items = popups.context_menu().items;
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0].label, "Show on dashboard \u00b7 Risk");
  EXPECT_EQ(items[1].label, "Show on dashboard \u00b7 Rates");
  EXPECT_TRUE(items[1].enabled);
  EXPECT_EQ(items[2].label, "Show changes \u00b7 positions \u2014 two events needed");
  const ui_paint::Rect row = popups.context_menu().item_rect(1, popups.context_metrics(), pane.rect());
  const float x = row.x + row.width / 2, y = row.y + row.height / 2;
  w->pointer_move(x, y, fonts);
  w->pointer_down(x, y, false, fonts);
  w->pointer_up(x, y, fonts);
  EXPECT_EQ(shell->hold()->host_rows,
            std::vector<std::string>{std::string("show").append(kUs).append("EU Equity Rebalance Check").append(kUs)
                                         .append("positions").append(kUs).append("1002")});
}

// The channel's active signals come first in its menu ("Publish now ·
// {topic}"); the entry chosen leaves as a "publish" pick naming the signal.
TEST_F(HubWindowTest, AChannelsMenuOffersItsSignalsToPublishNowFirst) {
  auto w = window();
  auto listing = std::make_shared<FakeListing>();
  listing->topics = {"positions"};
  listing->dashboards = {{1001, "Risk"}};
  listing->signals = {{"sig-1", "Run Report"}, {"sig-2", "Close"}};
  w->set_wire_listing(listing);
  hub::HubPane& pane = w->slot().pane();
  const auto at = rail_row(pane, "EU Equity Rebalance Check");
  ASSERT_TRUE(at);
  w->context_click(at->first, at->second, fonts);
  const hub::RailPopups& popups = pane.rail_popups();
  ASSERT_TRUE(popups.context_menu_open());
  const auto& items = popups.context_menu().items;
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[0].label, "Publish now \u00b7 Run Report");
  EXPECT_EQ(items[1].label, "Publish now \u00b7 Close");
  EXPECT_TRUE(items[1].enabled);
  EXPECT_EQ(items[2].label, "Show on dashboard \u00b7 Risk");
  EXPECT_EQ(items[3].label, "Show changes \u00b7 positions \u2014 two events needed");
  const ui_paint::Rect row = popups.context_menu().item_rect(1, popups.context_metrics(), pane.rect());
  const float x = row.x + row.width / 2, y = row.y + row.height / 2;
  w->pointer_move(x, y, fonts);
  w->pointer_down(x, y, false, fonts);
  w->pointer_up(x, y, fonts);
  EXPECT_EQ(shell->hold()->host_rows, std::vector<std::string>{std::string("publish").append(kUs).append("sig-2")});
}

TEST_F(HubWindowTest, WithoutAListingOrOverNoChannelTheMenuKeepsItsOwnEntries) {
  auto w = window();
  hub::HubPane& pane = w->slot().pane();
  const auto at = rail_row(pane, "EU Equity Rebalance Check");
  ASSERT_TRUE(at);
  w->context_click(at->first, at->second, fonts);
  ASSERT_TRUE(pane.rail_popups().context_menu_open());
  for (const auto& item : pane.rail_popups().context_menu().items)
    EXPECT_FALSE(item.label.starts_with("Show changes")) << item.label;
  w->context_click(at->first, at->second, fonts);  // closes the open menu
  EXPECT_FALSE(pane.rail_popups().context_menu_open());
  // A listing that knows nothing of the channel adds nothing either.
  w->set_wire_listing(std::make_shared<FakeListing>());
  w->context_click(at->first, at->second, fonts);
  for (const auto& item : pane.rail_popups().context_menu().items)
    EXPECT_FALSE(item.label.starts_with("Show changes")) << item.label;
}

}  // namespace
}  // namespace hub_slot
