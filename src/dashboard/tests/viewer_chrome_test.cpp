// The viewer's chrome: the rail's layout by groups, the clocks' layout as
// room shrinks, title fitting, the cached paint of the chrome and cap
// layers (published only on change), hover tips, and the rail and avatar
// presses and releases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/layout.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-icons/testing/icons.hpp"
#include "window-loop/window_helpers.hpp"

namespace dashboard {
namespace {

// A viewer in a 1600 by 900 window with what it needs to paint its chrome. Members are initialised
// in the order they are declared, so palette and ctx must stay above painter, whose initialiser
// uses them.
struct Chrome {
  std::unique_ptr<Viewer> v;
  docking::PanelCtx ctx;
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  RecordPainter painter{test_fonts(), test_icons(), palette, ctx};

  // With n left at 0 the viewer has no dashboards, which is enough for the rail, the clocks and
  // the caption. The content factory is null, as these tests insert no panels.
  explicit Chrome(std::size_t n = 0) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back("Dashboard " + std::to_string(i + 1));
    v = Viewer::create(test_fonts(), names, ViewerMetrics::medium(), nullptr);
    v->viewport = {0, 0, 1600, 900};
  }
  // Returns how many layers were published anew: 2 when both the chrome and the cap changed, 0
  // when neither did. Passing a dashboard's id as flat_tag paints the flat view, which also
  // measures that dashboard's title.
  std::uint32_t paint(std::uint64_t flat_tag = 0, std::size_t index = 0) {
    return v->paint_chrome(painter, 1.0f, {1600, 900}, flat_tag, index, 1.0f);
  }
};

RailItem item(RailKind k, RailGroup g, std::string label = "Entry", std::string icon = "gear") {
  return RailItem{std::move(label), std::move(icon), k, g};
}

// ---- Rail layout ----------------------------------------------------------------------------------

TEST(RailLayout, SquaresOfOneGroupShareACentredRow) {
  Chrome c;
  // One tile followed by three squares, all in the Top group: the tile takes a line of its own,
  // while the squares next to each other share one.
  c.v->rail_items = {item(RailKind::Tile, RailGroup::Top), item(RailKind::Square, RailGroup::Top),
                     item(RailKind::Square, RailGroup::Top), item(RailKind::Square, RailGroup::Top)};
  const RailLayout l = c.v->rail_layout();
  // M: rail 84, pad 12 (column 12..72), square 28, tile 38 + 4 + 14.
  const float top = 48 + 12;
  EXPECT_EQ(l.rects[0], (ui_paint::Rect{12, top, 60, 56}));
  // The row is 3 x 28 + 2 x 4 = 92 wide, more than the column's 60, so centring puts its squares
  // at x = -4, 28 and 60. It lies 6 below the tile, at y = 60 + 56 + 6 = 122.
  const float row_w = 3 * 28 + 2 * 4, y = top + 56 + 6;
  for (int j = 0; j < 3; ++j)
    EXPECT_EQ(l.rects[1 + j], (ui_paint::Rect{12 + (60 - row_w) / 2 + j * 32.0f, y, 28, 28})) << j;
}

TEST(RailLayout, GroupsStackFromTopBottomAndCentre) {
  struct Case {
    const char* name;
    std::vector<RailItem> items;
    bool identity;
  };
  const std::vector<Case> cases = {
      {"middle only", {item(RailKind::Row, RailGroup::Middle)}, false},
      {"top and bottom", {item(RailKind::Row, RailGroup::Top), item(RailKind::Row, RailGroup::Bottom),
                          item(RailKind::Separator, RailGroup::Middle)}, true},
      {"tall middle", {item(RailKind::Row, RailGroup::Top), item(RailKind::Row, RailGroup::Middle),
                       item(RailKind::Row, RailGroup::Middle), item(RailKind::Row, RailGroup::Middle),
                       item(RailKind::Row, RailGroup::Middle), item(RailKind::Row, RailGroup::Middle),
                       item(RailKind::Row, RailGroup::Middle), item(RailKind::Row, RailGroup::Middle),
                       item(RailKind::Row, RailGroup::Middle), item(RailKind::Row, RailGroup::Middle),
                       item(RailKind::Row, RailGroup::Middle), item(RailKind::Row, RailGroup::Middle)}, false},
  };
  for (const Case& k : cases) {
    Chrome c;
    // At this height the bottom limit is 688, or 648 once the avatar's 40 is taken off. The eleven
    // Middle rows of the tall case would need 704 at 64 each, more than the room from 136 down to
    // 688.
    c.v->viewport = {0, 0, 1600, 700};
    c.v->rail_items = k.items;
    if (k.identity) c.v->set_identity("u-1", "Ada Lovelace");
    const RailLayout l = c.v->rail_layout();
    const float top_start = 48 + 12;
    const float bottom_limit = 700 - 12 - (k.identity ? 40.0f : 0.0f);
    bool has_top = false, has_bottom = false;
    for (std::size_t i = 0; i < k.items.size(); ++i) {
      if (k.items[i].group == RailGroup::Top) has_top = true;
      if (k.items[i].group == RailGroup::Bottom) {
        has_bottom = true;
        // The bottom group ends one gap above the bottom limit.
        EXPECT_EQ(l.rects[i].bottom(), bottom_limit - 12) << k.name;
      }
      if (k.items[i].group == RailGroup::Middle) {
        EXPECT_GE(l.rects[i].y, l.middle_top) << k.name;
      }
    }
    // Top rows push the Middle group's upper limit down: one row of 64 and a gap of 12 move it
    // from 60 to 136. An empty Top group adds no gap.
    EXPECT_EQ(l.middle_top, has_top ? top_start + 64 + 12 : top_start) << k.name;
    // Centring a group taller than its room would give a start above the limit; the start must not
    // go there, or the group would run into the Top entries.
    EXPECT_GE(l.middle_start, l.middle_top) << k.name;
    if (!has_bottom && std::string(k.name) == "middle only") {
      // The lone row is centred between 60 and 688: 60 + (688 - 60 - 64) / 2 = 342.
      EXPECT_EQ(l.middle_start, std::round(top_start + (bottom_limit - top_start - 64) / 2)) << k.name;
    }
  }
}

TEST(RailLayout, ANarrowRailMovesTheMarkAndTheTopGroupDown) {
  Chrome c;
  ViewerMetrics m = ViewerMetrics::medium();
  m.v[20] = 30;  // narrower than mark_inset + mark_box + 8
  c.v->set_metrics(m);
  c.v->rail_items = {item(RailKind::Row, RailGroup::Top)};
  // The mark no longer fits in the header beside the rail's edge, so it goes below the header and
  // the first entry starts 28 lower, at 88 instead of 60.
  EXPECT_EQ(c.v->rail_layout().rects[0].y, 48 + 12 + 28.0f);
}

// The main window's launcher as the rail takes it, the "AI" entry first.
std::vector<RailItem> launcher() {
  // The tests below address these by position: 0 is AI, 1 and 7 the separators, 2, 5 and 6 the
  // tiles, 3 and 4 the squares, and 8 Settings. Entries 0 to 7 are the Middle group. Adding or
  // moving an entry means changing those indices too.
  return {item(RailKind::Action, RailGroup::Middle, "AI", "sparkle"),
          item(RailKind::Separator, RailGroup::Middle, "", ""),
          item(RailKind::Tile, RailGroup::Middle, "Dashboard", "monitor"),
          item(RailKind::Square, RailGroup::Middle, "New dashboard", "plus"),
          item(RailKind::Square, RailGroup::Middle, "Browse dashboards", "folder"),
          item(RailKind::Tile, RailGroup::Middle, "Hub", "graph"),
          item(RailKind::Tile, RailGroup::Middle, "Studio", "development"),
          item(RailKind::Separator, RailGroup::Middle, "", ""),
          item(RailKind::Action, RailGroup::Bottom, "Settings", "gear")};
}

bool meet(ui_paint::Rect a, ui_paint::Rect b) {
  // The comparisons are strict, so boxes that only share an edge do not meet: one ending at y =
  // 100 and one starting there are apart.
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

TEST(RailFit, NoTwoEntriesMeetAtAnyHeightAndTheRestWaitBehindMore) {
  struct Size {
    const char* name;
    ViewerMetrics metrics;
  };
  const Size sizes[] = {{"S", ViewerMetrics::small()}, {"M", ViewerMetrics::medium()}, {"L", ViewerMetrics::large()}};
  for (const Size& size : sizes) {
    // The heights run from ample room down to 40, which is less than the header's own 48, so the
    // case where nothing at all fits below it is covered as well.
    for (const float h : {900.0f, 700.0f, 450.0f, 380.0f, 300.0f, 240.0f, 200.0f, 160.0f, 120.0f, 90.0f, 40.0f}) {
      Chrome c;
      c.v->set_metrics(size.metrics);
      c.v->viewport = {0, 0, 700, h};
      c.v->rail_items = launcher();
      c.v->set_identity("u-1", "Ada Lovelace");
      const RailLayout l = c.v->rail_layout();
      const std::string at = std::string(size.name) + " " + std::to_string(int(h));
      std::vector<ui_paint::Rect> boxes;
      for (std::size_t i = 0; i < l.rects.size(); ++i)
        if (l.shown(i)) boxes.push_back(l.rects[i]);
      if (l.more) boxes.push_back(*l.more);
      // The avatar joins the boxes only when the layout says it is drawn; in the lowest windows it
      // is left out and its rectangle must not count as an overlap.
      if (l.avatar) boxes.push_back(c.v->avatar_rect(1));
      for (std::size_t a = 0; a < boxes.size(); ++a) {
        EXPECT_GE(boxes[a].y, 48) << at << " box " << a;
        EXPECT_LE(boxes[a].bottom(), h) << at << " box " << a;
        for (std::size_t b = a + 1; b < boxes.size(); ++b)
          EXPECT_FALSE(meet(boxes[a], boxes[b])) << at << " " << a << "/" << b;
      }
      // Every entry is drawn or held by the overflow entry, which shows
      // whenever it holds any; what it holds follows what is drawn.
      EXPECT_EQ(l.fit == RailFit::Overflow, !l.hidden.empty()) << at;
      if (l.more) {
        EXPECT_FALSE(l.hidden.empty()) << at;
        std::size_t first_held = l.hidden.front();
        // 8 is the index of Settings, the only Bottom entry. From the first held entry up to 7
        // nothing may be drawn, so More replaces the tail of the Middle group and never leaves a
        // gap inside it.
        for (std::size_t i = first_held; i < 8; ++i) EXPECT_FALSE(l.shown(i)) << at << " entry " << i;
      }
      // The tiles keep their labels only as designed.
      EXPECT_EQ(l.labelled(RailKind::Tile, true), l.fit == RailFit::Full) << at;
      // The window's foot is the avatar's while it clears the header.
      EXPECT_EQ(l.avatar, h - 12 - c.v->metrics[36] >= 48) << at;
    }
  }
  // At the standard size: as designed in a tall window, compact at 450,
  // and at 300 the Middle group ends in "More" with the Settings gear kept.
  const auto fit_at = [](float h) {
    // Builds a new viewer for each height, so no result can depend on the layout of the height
    // before.
    Chrome c;
    c.v->viewport = {0, 0, 700, h};
    c.v->rail_items = launcher();
    c.v->set_identity("u-1", "Ada Lovelace");
    return c.v->rail_layout();
  };
  EXPECT_EQ(fit_at(900).fit, RailFit::Full);
  EXPECT_EQ(fit_at(450).fit, RailFit::Compact);
  const RailLayout small = fit_at(300);
  ASSERT_EQ(small.fit, RailFit::Overflow);
  ASSERT_TRUE(small.more);
  EXPECT_TRUE(small.shown(0)) << "AI";
  EXPECT_TRUE(small.shown(8)) << "Settings";
  EXPECT_EQ(small.hidden, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7})) << "the separator before More goes with it";
  // From top to bottom the order is AI, More, Settings: the overflow entry stands where the held
  // entries would have been, clear of the Bottom group.
  EXPECT_LT(small.rects[0].bottom(), small.more->y);
  EXPECT_LT(small.more->bottom(), small.rects[8].y);
}

TEST(RailFit, WhereEverythingFitsTheLayoutIsAsDesignedAndTheWordmarkGetsItsRoom) {
  struct Case {
    const char* name;
    ViewerMetrics metrics;
    bool centred;  // the Middle group centred, as designed (else lowered for the wordmark)
  };
  const Case cases[] = {{"S", ViewerMetrics::small(), true},
                        {"M", ViewerMetrics::medium(), true},
                        {"L", ViewerMetrics::large(), false}};
  for (const Case& k : cases) {
    Chrome c;
    c.v->set_metrics(k.metrics);
    c.v->rail_items = launcher();
    c.v->set_identity("u-1", "Ada Lovelace");
    const RailLayout l = c.v->rail_layout();
    ASSERT_EQ(l.fit, RailFit::Full) << k.name;
    EXPECT_TRUE(l.wordmark) << k.name;
    const ViewerMetrics& m = k.metrics;
    // The limits are worked out again here from the metrics instead of being read from the layout,
    // so the two are checked against each other.
    const float pad = m[21], bottom_limit = 900 - 12 - m[36];
    const float settings_h = m[29] + 4 + m[26];
    // The Middle group's room ends a pad above Settings, which itself ends a pad above the bottom
    // limit. For the large metrics that is 900 - 12 - 46 = 842, then 842 - 14 - 62 - 14 = 752.
    const float region_end = bottom_limit - pad - settings_h - pad;
    // Entry 7, the trailing separator, is the last of the Middle group, so its bottom less the top
    // of entry 0 is the group's full height.
    const float middle_h = l.rects[7].bottom() - l.rects[0].y;
    // Half of the spare room goes above the group, rounded so that the entries start on a whole
    // unit.
    const float centred = std::round(l.middle_top + (region_end - l.middle_top - middle_h) / 2);
    if (k.centred) {
      EXPECT_EQ(l.middle_start, centred) << k.name;
    } else {
      // Lowered just enough for the wordmark's 16 above, its length and 8 below.
      EXPECT_GT(l.middle_start, centred) << k.name;
      const ui_icons::IconMesh& word = test_icons().lookup("platform-wordmark");
      // The wordmark's length follows from its icon's proportions: it is scaled to m[25] + 1 on
      // its short side, and the long side grows by the same factor.
      const float length = (m[25] + 1) * word.size.x / word.size.y;
      // The 24 is the 16 above and the 8 below. Rounding up, not to nearest, keeps a fraction of a
      // unit from being taken out of that clearance.
      EXPECT_EQ(l.middle_start, std::ceil(l.middle_top + length + 24)) << k.name;
      // Lowering the group must not push its end past its room, or it would run into Settings.
      EXPECT_LE(l.rects[7].bottom(), region_end) << k.name;
    }
    EXPECT_EQ(l.rects[0].y, l.middle_start) << k.name;
  }
  // Where the entries fit but the wordmark does not, it is left off and
  // the group stays centred.
  Chrome c;
  c.v->set_metrics(ViewerMetrics::large());
  // Same metrics as the L case in a window 250 lower. The entries still fit with their labels, but
  // lowering the group for the wordmark would take it past its room.
  c.v->viewport = {0, 0, 1600, 650};
  c.v->rail_items = launcher();
  c.v->set_identity("u-1", "Ada Lovelace");
  const RailLayout l = c.v->rail_layout();
  ASSERT_EQ(l.fit, RailFit::Full);
  EXPECT_FALSE(l.wordmark);
  // The large metrics written out: 650 - 12 - 46 - 14 - 62 - 14 = 502 is where the Middle group's
  // room ends.
  const float region_end = 650 - 12 - 46 - 14 - (42 + 4 + 16) - 14;
  const float middle_h = l.rects[7].bottom() - l.rects[0].y;
  EXPECT_EQ(l.middle_start, std::round(l.middle_top + (region_end - l.middle_top - middle_h) / 2));
}

TEST(RailFit, MoreIsHitPressedAndTippedAndTheHeldEntriesAreNot) {
  Chrome c;
  c.v->viewport = {0, 0, 420, 300};
  c.v->rail_items = launcher();
  c.v->set_identity("u-1", "Ada Lovelace");
  c.v->tick(0.016f, 1);
  const RailLayout l = c.v->rail_layout();
  ASSERT_TRUE(l.more);
  // More is not in rail_items, so it goes by the index one past the last entry, here 9. Hits,
  // clicks and tips all use it, and code that indexes rail_items with such a result must check for
  // it first.
  const std::size_t more = c.v->rail_items.size();
  const float mx = l.more->x + l.more->width / 2, my = l.more->y + l.more->height / 2;
  EXPECT_EQ(c.v->rail_hit(mx, my), std::optional<std::size_t>(more));
  // A held entry's empty box, at More's corner, is never hit in its stead.
  EXPECT_EQ(c.v->rail_hit(l.rects[5].x, l.rects[5].y), std::optional<std::size_t>(more));
  c.v->on_press(mx, my, 1, 0, c.ctx);
  c.v->on_release(c.ctx, 1);
  EXPECT_EQ(c.v->rail_clicked, std::optional<std::size_t>(more));
  c.v->rail_clicked.reset();
  c.v->chrome_hover(mx, my);
  EXPECT_EQ(c.v->tip_target.kind, std::optional<TipKind>(TipKind::Rail));
  EXPECT_EQ(c.v->tip_target.index, more);
  // Forty ticks of a sixtieth are about 0.67 s, past the half second a tip waits. The paint that
  // follows is what fills in the tip's text.
  for (int i = 0; i < 40; ++i) c.v->tick(1.0f / 60, 1);
  c.paint();
  EXPECT_EQ(c.v->tip_cache.text, "More");
  // A compact tile, drawn without its label, says it in a tip.
  c.v->viewport = {0, 0, 700, 450};
  c.v->rail_current = 2;  // the Dashboard entry: the other tiles are enabled
  const RailLayout compact = c.v->rail_layout();
  ASSERT_EQ(compact.fit, RailFit::Compact);
  const ui_paint::Rect hub = compact.rects[5];
  // The same tile drawn with its label gives no tip; only the compact fit makes one necessary.
  c.v->chrome_hover(hub.x + hub.width / 2, hub.y + 4);
  EXPECT_EQ(c.v->tip_target.kind, std::optional<TipKind>(TipKind::Rail));
  EXPECT_EQ(c.v->tip_target.index, 5u);
}

// ---- Clock layout and title -----------------------------------------------------------------------

TEST(ClockLayout, LongLabelsThenShortThenNone) {
  Chrome c;
  c.v->clocks = {{"09:30", "London", "London", "LDN", false}, {"17:30", "Tokyo", "Tokyo", "TYO", true}};
  // The clock widths are empty until a paint has measured them, and the layout works from these
  // stored values.
  c.paint();  // measures
  ASSERT_EQ(c.v->clock_widths[0].size(), 2u);
  struct Case {
    float width;
    std::uint8_t labels;
  };
  // The bar's right limit is the window width less the caption and 16;
  // the room starts 32 right of the title's start.
  const float caption = c.v->caption.width();
  // In clock_widths, row 0 holds the long labels, row 1 the short ones and row 2 the times, with
  // one column for each clock.
  const float lw = c.v->clock_widths[0][0] + c.v->clock_widths[0][1], sw = c.v->clock_widths[1][0] + c.v->clock_widths[1][1];
  const float tw = c.v->clock_widths[2][0] + c.v->clock_widths[2][1];
  // Everything but the texts: the room's start, the right margin and the caption, then 33 for the
  // divider (17 to its line and 16 beyond it), 12 for the label gaps and 16 between the clocks.
  const float fixed = c.v->title_x() + 32 + 16 + caption + 33 + 12 + 16;  // 2 x 6 label gaps, one 16 gap
  // Each width is 4 off a limit: 4 to spare with long labels, 4 to spare with short ones, and 4
  // too little even for those. If the long labels come out barely wider than the short ones, the
  // cases move close together.
  for (const Case& k : {Case{fixed + lw + tw + 4, 0}, Case{fixed + sw + tw + 4, 1}, Case{fixed + sw + tw - 4, 2}}) {
    c.v->viewport.w = k.width;
    const ClockLayout l = c.v->clock_layout(1);
    EXPECT_EQ(l.labels, k.labels) << k.width;
    if (k.labels == 2) {
      EXPECT_TRUE(l.rects.empty());
      // With the clocks hidden, left falls back to the right limit, so whatever is placed before
      // them can use the whole room.
      EXPECT_EQ(l.left, l.right_limit);
      continue;
    }
    // Two rectangles for each clock, the label and then its time, in clock order: 0 and 1 are
    // London's, 2 and 3 Tokyo's.
    ASSERT_EQ(l.rects.size(), 4u);
    EXPECT_TRUE(l.has_divider);
    EXPECT_EQ(l.divider_x, l.right_limit - 17);
    // From the right: the last clock's time ends 16 left of the divider.
    EXPECT_EQ(l.rects[3].right(), l.divider_x - 16);
    EXPECT_EQ(l.rects[2].right(), l.rects[3].x - 6);
    EXPECT_EQ(l.left, l.rects[0].x);
  }
}

TEST(ClockLayout, ALongTitleHidesTheClocksFirst) {
  Chrome c(1);
  c.v->clocks = {{"09:30", "London", "London", "LDN", false}};
  c.v->dashboards[0].name = std::string(120, 'W');
  c.v->set_connection(ConnectionStatus{"Online", "", 0});
  // The title's width comes from the cache this paint fills, so asking for the clock layout before
  // it would not see the long title.
  c.paint(c.v->dashboards[0].id, 0);  // measures the title (flat view)
  ASSERT_TRUE(c.v->title_cache);
  EXPECT_EQ(c.v->clock_layout(1).labels, 2);
  EXPECT_FALSE(c.v->clock_shown());
}

TEST(TitleFitting, WholeShortenedOrNothing) {
  // Ten per byte plus one, like ceil(width) + 1.
  auto measure = [](std::string_view t) { return 10.0f * float(t.size()) + 1; };
  struct Case {
    std::string name;
    float room;
    std::string want;
  };
  // The room counts as inclusive: "Sales" measures 51 and stays whole at 51, but at 50 it is cut.
  // "Sa" with the ellipsis would also be 51, so only "S" is kept, at 41. Cuts count bytes but fall
  // between characters: the two-byte letter and the ellipsis need 51, so at 45 nothing is left.
  const std::vector<Case> cases = {
      {"Sales", 51, "Sales"},
      {"Salesdesk", 61, "Sal\u2026"},   // "Sal…" is 3 + 3 bytes
      {"Sales", 50, "S\u2026"},
      {"Sales", 20, ""},                // "S…" needs 41: nothing fits, never "…" alone
      {"\u00c5saxyz", 51, "\u00c5\u2026"},
      {"\u00c5bcdef", 45, ""},              // half of "Å" followed by "…" would fit: whole characters only
      {"\u4e16", 5, ""},                // one wide character that does not fit
  };
  for (const Case& k : cases)
    EXPECT_EQ(fit_title_text(k.name, measure(k.name), k.room, measure), k.want) << k.name << " " << k.room;
}

TEST(TitleFitting, AnUnchangedTitleIsFittedOnce) {
  Chrome c(1);
  c.v->dashboards[0].name = std::string(200, 'x');
  for (int i = 0; i < 5; ++i) c.paint(c.v->dashboards[0].id, 0);
  // The counter rises each time a title is fitted. Four of the five paints must find the stored
  // result, as fitting measures several candidate texts.
  EXPECT_EQ(c.v->title_fits, 1u);
}

TEST(IdentityTexts, TipAndInitials) {
  // The id comes first and the name second. When both are the same the tip says it once; otherwise
  // the name leads and the id follows the dot.
  EXPECT_EQ(identity_tip({"ada", "ada"}), "ada");
  EXPECT_EQ(identity_tip({"u-7", "Ada Lovelace"}), "Ada Lovelace \u00b7 u-7");
  // A blank or empty name has no letters to take, so a question mark stands in for the initials.
  EXPECT_EQ(ui_core::initials("  "), "?");
  EXPECT_EQ(ui_core::initials(""), "?");
}

// ---- Painting -------------------------------------------------------------------------------------

TEST(PaintChrome, PublishesOnlyWhatChanged) {
  Chrome c(2);
  c.v->rail_items = {item(RailKind::Tile, RailGroup::Top, "Dashboards", "squares-four"),
                     item(RailKind::Square, RailGroup::Bottom, "Settings", "gear")};
  c.v->rail_current = 0;
  c.v->set_identity("u-1", "Ada Lovelace");
  c.v->set_clocks({{"09:30", "London", "London", "LDN", false}});
  c.v->set_connection(ConnectionStatus{"Reconnecting to the service", "", 1});
  EXPECT_EQ(c.paint(), 2u);
  // Copies of the published handles. They point to the same lists as the layers, so comparing
  // addresses later tells a list that was kept from one built again with equal content.
  const auto chrome = c.v->layers[0].body, cap = c.v->layers[1].body;
  EXPECT_FALSE(chrome->base_vertices.empty());
  EXPECT_FALSE(chrome->base_glyphs.empty());  // tile label, initials, footer
  EXPECT_FALSE(cap->base_glyphs.empty());     // clocks, state word
  EXPECT_GT(c.v->connection_word_width, 0);
  // The same frame again publishes nothing.
  EXPECT_EQ(c.paint(), 0u);
  EXPECT_EQ(&*c.v->layers[0].body, &*chrome);
  // Hovering the square changes the chrome list only.
  const RailLayout l = c.v->rail_layout();
  // The hover is set directly, without a pointer move, so nothing else that a move could change
  // takes part in the result.
  c.v->rail_hover = 1;
  (void)l;
  EXPECT_EQ(c.paint(), 1u);
  EXPECT_NE(&*c.v->layers[0].body, &*chrome);
  EXPECT_EQ(&*c.v->layers[1].body, &*cap);
}

TEST(PaintChrome, TheAvatarAsksForItsPictureUntilItHasOne) {
  Chrome c;
  c.v->set_identity("u-1", "Ada Lovelace");
  c.paint();
  // A second paint before the picture arrives must not ask again; the single request further down
  // shows that the two paints share one.
  c.paint();
  const AvatarSlot slot = c.v->avatar_slot;
  EXPECT_FALSE(slot.has_image);
  EXPECT_EQ(slot.px, 40);
  EXPECT_EQ(slot.radius, 12.0f);
  // (84 - 40) / 2 = 22 across; 12 above the bottom.
  EXPECT_EQ(slot.rect, (ui_paint::Rect{22, 900 - 12 - 40, 40, 40}));
  const auto asks = c.v->take_requests();
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0], (AvatarRequest{slot.key_hash, 40}));
  // The picture is stored under the key the slot asked with, and the next paint finds it there and
  // stops asking.
  c.v->put(slot.key_hash, AvatarPicture{1, 2});
  c.paint();
  EXPECT_TRUE(c.v->avatar_slot.has_image);
  EXPECT_TRUE(c.v->take_requests().empty());
}

TEST(PaintChrome, NoRailDrawsNoRailNorIdentity) {
  Chrome c;
  ViewerMetrics m = ViewerMetrics::medium();
  m.v[20] = 0;
  c.v->set_metrics(m);
  // The footer and the caption draw into these same two layers. Once they are emptied, any vertex
  // left over would have to come from the rail or the identity.
  c.v->footer.items.clear();
  c.v->caption.items.clear();
  c.v->set_identity("u-1", "Ada");
  c.paint();
  EXPECT_TRUE(c.v->layers[0].body->base_vertices.empty());
  EXPECT_TRUE(c.v->layers[1].body->base_vertices.empty());
  EXPECT_EQ(c.v->avatar_slot, AvatarSlot{});
}

// The slot is where the render side draws the photo: a rail taken away
// takes it along, photo and all.
TEST(PaintChrome, ARailTakenAwayEmptiesTheAvatarSlot) {
  Chrome c;
  c.v->set_identity("u-1", "Ada");
  c.paint();
  // The picture has to be in place before the rail goes, or the slot would have no image to lose
  // and the last check would prove less.
  c.v->put(c.v->avatar_slot.key_hash, AvatarPicture{1, 2});
  c.paint();
  ASSERT_TRUE(c.v->avatar_slot.has_image);
  ViewerMetrics m = ViewerMetrics::medium();
  m.v[20] = 0;
  c.v->set_metrics(m);
  // New metrics alone do not touch the slot here; it is this paint that resets it to its default.
  c.paint();
  EXPECT_EQ(c.v->avatar_slot, AvatarSlot{});
}

TEST(PaintChrome, TheFrameUpdateCommitsTheChromeLayers) {
  Chrome c(1);
  c.v->tick(0.016f, 1);
  dashboard_scene::Scene s;
  // update_frame paints the chrome itself, so no separate paint comes first. Tagged layer 0
  // carries the chrome list and 3 the cap list.
  c.v->update_frame(s, c.painter, 1, 1600, 900, 1.0f);
  const auto& cards = std::get<dashboard_scene::CardsScene>(s.content);
  ASSERT_TRUE(cards.tagged[0].body);
  EXPECT_FALSE(cards.tagged[0].body->base_vertices.empty());  // rail, mark, footer
  EXPECT_FALSE(cards.tagged[3].body->base_vertices.empty());  // caption buttons
  dashboard_scene::Scene again;
  c.v->update_frame(again, c.painter, 1, 1600, 900, 1.0f);
  // The second scene is a new object, yet it gets the very same list: an unchanged frame passes on
  // the published one instead of a copy.
  EXPECT_EQ(&*std::get<dashboard_scene::CardsScene>(again.content).tagged[0].body, &*cards.tagged[0].body);
}

// ---- Hover, tips and presses ------------------------------------------------------------------------

TEST(ChromeHover, TipsForSquaresTheAvatarTheWordAndClocks) {
  Chrome c;
  c.v->rail_items = {item(RailKind::Tile, RailGroup::Top, "Dashboards", "squares-four"),
                     item(RailKind::Square, RailGroup::Top, "Settings", "gear")};
  c.v->set_identity("u-1", "Ada");
  c.paint();
  const RailLayout l = c.v->rail_layout();
  struct Case {
    float x, y;
    std::optional<TipKind> kind;
  };
  const ui_paint::Rect av = c.v->avatar_rect(0);
  // The last point lies on none of the targets and comes right after the avatar, so it also shows
  // that leaving a target clears the tip.
  const std::vector<Case> cases = {
      {l.rects[1].x + 2, l.rects[1].y + 2, TipKind::Rail},
      {l.rects[0].x + 2, l.rects[0].y + 2, std::nullopt},  // tiles give no tip (and are disabled here)
      {av.x + 5, av.y + 5, TipKind::Identity},
      {800, 400, std::nullopt},
  };
  for (const Case& k : cases) {
    c.v->chrome_hover(k.x, k.y);
    EXPECT_EQ(c.v->tip_target.kind, k.kind) << k.x << "," << k.y;
  }
  // The tip shows after half a second of ticks, and its text is cached.
  c.v->chrome_hover(av.x + 5, av.y + 5);
  for (int i = 0; i < 40; ++i) c.v->tick(1.0f / 60, 1);
  EXPECT_TRUE(c.v->tip_visible());
  c.paint();
  EXPECT_EQ(c.v->tip_cache.text, "Ada \u00b7 u-1");
}

TEST(RailEnabled, ByKindAndMode) {
  Chrome c(1);
  c.v->rail_items = {item(RailKind::Row, RailGroup::Top), item(RailKind::Action, RailGroup::Top),
                     item(RailKind::Tile, RailGroup::Top), item(RailKind::Square, RailGroup::Top),
                     item(RailKind::Separator, RailGroup::Top), item(RailKind::Tile, RailGroup::Top)};
  // One character for each entry in order: row, action, tile, square, separator, tile. The
  // separator at position 4 stays 0 in every mode.
  auto enabled = [&] {
    std::string out;
    for (std::size_t i = 0; i < c.v->rail_items.size(); ++i)
      out += c.v->rail_item_enabled(c.v->rail_items[i].kind, i) ? '1' : '0';
    return out;
  };
  EXPECT_EQ(enabled(), "010100");  // cards shown, nothing current
  c.v->rail_current = 2;
  EXPECT_EQ(enabled(), "010101");  // other tiles than the current one
  c.v->set_frozen(true);
  // Freezing turns off the square but not the action or the other tile.
  EXPECT_EQ(enabled(), "010001");
  c.v->set_frozen(false);
  c.v->select_now(0);
  // With a dashboard open the current tile can be pressed too. The row and the square also need
  // the flat view, so the expected string depends on whether the viewer has it in focus.
  EXPECT_EQ(enabled(), std::string(c.v->flat_focus() ? "111101" : "011001"));
}

TEST(RailPress, ClickOnlyWhenReleasedOnThePressedEntry) {
  Chrome c;
  c.v->rail_items = {item(RailKind::Action, RailGroup::Top, "New", ""), item(RailKind::Action, RailGroup::Top, "Open", "")};
  c.v->set_identity("u-1", "Ada");
  c.v->tick(0.016f, 1);
  const RailLayout l = c.v->rail_layout();
  auto centre = [](ui_paint::Rect r) { return std::pair{r.x + r.width / 2, r.y + r.height / 2}; };
  auto [x0, y0] = centre(l.rects[0]);
  auto [x1, y1] = centre(l.rects[1]);
  c.v->on_press(x0, y0, 1, 0, c.ctx);
  // The press only marks the entry; the click is reported by the release.
  EXPECT_EQ(c.v->rail_pressed, std::optional<std::size_t>(0));
  // on_release takes no position and goes by where the pointer was last, so this move is what
  // turns the release into a miss.
  c.v->pointer_move(x1, y1, c.ctx);
  c.v->on_release(c.ctx, 1);
  EXPECT_FALSE(c.v->rail_clicked);
  c.v->on_press(x1, y1, 1, 0, c.ctx);
  c.v->on_release(c.ctx, 1);
  EXPECT_EQ(c.v->rail_clicked, std::optional<std::size_t>(1));
  // The avatar.
  const ui_paint::Rect av = c.v->avatar_rect(0);
  c.v->on_press(av.x + 4, av.y + 4, 1, 0, c.ctx);
  EXPECT_TRUE(c.v->avatar_pressed);
  // While the avatar is held the viewer keeps the pointer, so the release comes back to it.
  EXPECT_TRUE(c.v->captures_pointer(av.x + 4, av.y + 4));
  c.v->on_release(c.ctx, 1);
  EXPECT_TRUE(c.v->avatar_clicked);
}

// No fills; white icons in every look.
const ui_core::IconStripColours kWhiteIcons{{}, {}, {}, {255, 255, 255, 1}, {255, 255, 255, 1}, {255, 255, 255, 1}};

// The caption strip painted into a mesh, every button in its normal look.
std::vector<render_core::MeshVertex> painted(CaptionStrip strip) {
  // The strip is passed by value: painting stores the buttons' rectangles in it, and the caller's
  // strip stays as it was.
  render_core::Mesh mesh;
  strip.paint(mesh, test_icons(), {0, 0, 400, 48}, kWhiteIcons);
  return mesh.vertices;
}

bool same_vertices(const std::vector<render_core::MeshVertex>& a, const std::vector<render_core::MeshVertex>& b) {
  // Sizes are compared first, because memcmp reads as many bytes from b as a has. The comparison
  // is by bytes, so a vertex that differs only in its last bit counts as different.
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(render_core::MeshVertex)) == 0;
}

TEST(CaptionStrip, TheMaximiseButtonShowsTheRestoreIconWhileTheWindowIsMaximised) {
  struct Case {
    const char* name;
    bool house;  // a further window's strip, the house button first
    bool use_alt;
    std::vector<std::string> drawn_as;
  };
  for (const Case& c : {Case{"normal", false, false, {"minus", "corners-out", "x"}},
                        Case{"maximised", false, true, {"minus", "corners-in", "x"}},
                        Case{"house, maximised", true, true, {"house", "minus", "corners-in", "x"}},
                        Case{"house, normal", true, false, {"house", "minus", "corners-out", "x"}}}) {
    CaptionStrip strip = CaptionStrip::from_buttons(window_loop::titlebar_buttons());
    // The house button moves the maximise button from index 1 to 2. The restore icon must follow
    // the button itself and not a fixed position.
    if (c.house) strip.items.insert(strip.items.begin(), {.icon = "house"});
    strip.use_alt = c.use_alt;
    // The expected picture comes from a strip that has the wanted icons as its ordinary ones and
    // no alternatives, so equal meshes mean the alternative icon was really drawn and not just
    // reported.
    CaptionStrip plain;
    for (const std::string& icon : c.drawn_as) plain.items.push_back({.icon = icon});
    ASSERT_EQ(strip.count(), c.drawn_as.size()) << c.name;
    for (std::size_t i = 0; i < strip.count(); ++i) EXPECT_EQ(strip.shown_icon(i), c.drawn_as[i]) << c.name;
    const auto got = painted(strip);
    // Without this, two empty meshes would compare equal and the test would pass with nothing
    // drawn.
    EXPECT_FALSE(got.empty()) << c.name;
    EXPECT_TRUE(same_vertices(got, painted(plain))) << c.name;
  }
}

TEST(CaptionStrip, AViewersButtonsAreTheTitleBarEntriesInTheirOrder) {
  Chrome c;
  const auto entries = window_loop::titlebar_buttons();
  ASSERT_EQ(c.v->caption.count(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(c.v->caption.items[i].icon, entries[i].icon) << i;
    EXPECT_EQ(c.v->caption.items[i].alt_icon.has_value(), entries[i].alt_icon.has_value()) << i;
    if (entries[i].alt_icon) {
      EXPECT_EQ(*c.v->caption.items[i].alt_icon, *entries[i].alt_icon) << i;
    }
  }
}

TEST(CaptionStrip, ButtonsLandOnDevicePixelsAtTheFramesScaleAndAreHitWhereTheyWerePainted) {
  // The bar's edges are fractional on purpose: with whole numbers the buttons would land on device
  // pixels at scale 1 and 2 without any snapping.
  const ui_paint::Rect bar{72.3f, 0.2f, 1000.1f, 48};
  for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
    CaptionStrip strip = CaptionStrip::from_buttons(window_loop::titlebar_buttons());
    strip.scale = scale;
    render_core::Mesh mesh;
    strip.paint(mesh, test_icons(), bar, kWhiteIcons);
    const auto rects = strip.layout(bar);
    ASSERT_EQ(rects.size(), 3u);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const ui_paint::Rect r = rects[i];
      EXPECT_EQ(strip.items[i].rect, r) << scale;  // stored as painted
      for (const float edge : {r.x, r.y, r.x + r.width, r.y + r.height})
        EXPECT_NEAR(edge * scale, std::round(edge * scale), 1e-3f) << "button " << i << " at scale " << scale;
      // Snapping may change a width by up to a device pixel: at 1.25 the 34 would be 42.5 pixels,
      // so a button is 42 or 43 of them, 33.6 or 34.4 wide.
      EXPECT_NEAR(r.width, 34, 1 / scale);
      // Hit testing has to use the snapped rectangles as well, or a click near an edge could reach
      // another button than the one seen there.
      EXPECT_EQ(strip.item_at(bar, r.x + r.width / 2, r.y + r.height / 2), i);
    }
    // The close button keeps 8 from the bar's end, to a device pixel.
    EXPECT_NEAR(rects[2].x + rects[2].width, bar.x + bar.width - 8, 1 / scale);
  }
}

TEST(CaptionStrip, HoverPressAndReleaseMarkTheButtons) {
  CaptionStrip strip = CaptionStrip::from_buttons(window_loop::titlebar_buttons());
  const ui_paint::Rect bar{0, 0, 400, 48};
  const auto r = strip.layout(bar);
  auto mid = [&](std::size_t i) { return std::pair{r[i].x + r[i].width / 2, r[i].y + r[i].height / 2}; };
  const auto [x0, y0] = mid(0);
  const auto [x2, y2] = mid(2);
  // The result says whether the hover changed, which is when a repaint is due: true on entering
  // the button, false for a move within it.
  EXPECT_TRUE(strip.on_move(bar, x2, y2));
  EXPECT_EQ(strip.hovered(), std::optional<std::size_t>(2));
  EXPECT_FALSE(strip.on_move(bar, x2 + 1, y2));
  EXPECT_TRUE(strip.on_press(bar, x2, y2));
  EXPECT_EQ(ui_core::IconStrip::style_of(strip.items[2]), 2);  // pressed under the pointer
  EXPECT_EQ(strip.release(bar, x0, y0), std::nullopt);         // released on another button
  // A release elsewhere gives no click but still ends the press, so the button does not stay drawn
  // as pressed.
  EXPECT_FALSE(strip.items[2].pressed);
  EXPECT_TRUE(strip.on_press(bar, x2, y2));
  EXPECT_EQ(strip.release(bar, x2, y2), std::optional<std::size_t>(2));
  EXPECT_FALSE(strip.on_press(bar, 5, 5));  // beside every button
  EXPECT_EQ(strip.release(bar, 5, 5), std::nullopt);
  strip.on_press(bar, x2, y2);
  // Drops the hover and a press still held, so a release that never arrives leaves nothing behind.
  strip.clear_pointer();
  EXPECT_FALSE(strip.hovered());
  EXPECT_FALSE(strip.pressed_item);
  EXPECT_FALSE(strip.items[2].pressed);
  // An empty strip takes no room at all, not even the end margin.
  EXPECT_EQ(CaptionStrip().width(), 0);
  // Three buttons, two gaps and the margin at the bar's end: 102 + 8 + 8 = 118.
  EXPECT_EQ(strip.width(), 3 * 34 + 2 * 4 + 8);
}

TEST(TopBar, WindowDragAreaAndCaptionButtons) {
  Chrome c;
  const ui_paint::Rect bar = c.v->top_bar_rect();
  const auto buttons = c.v->caption.layout(bar);
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_TRUE(c.v->window_drag_area(20, 20));                      // the rail's top
  EXPECT_FALSE(c.v->window_drag_area(800, 20));                    // cards shown
  // Over the cards the bar belongs to the viewer, so it does not drag the window; a frozen viewer
  // gives it back.
  c.v->set_frozen(true);
  EXPECT_TRUE(c.v->window_drag_area(800, 20));
  // The caption buttons are left out of the drag area even then, or pressing one would move the
  // window instead.
  EXPECT_FALSE(c.v->window_drag_area(buttons[2].x + 2, buttons[2].y + 2));
  c.v->set_frozen(false);
  EXPECT_TRUE(c.v->caption_press(buttons[2].x + 2, buttons[2].y + 2));
  // Pressed on the last button and released on the middle one: neither is reported.
  EXPECT_EQ(c.v->caption_release(buttons[1].x + 2, buttons[1].y + 2), std::nullopt);
  EXPECT_TRUE(c.v->caption_press(buttons[2].x + 2, buttons[2].y + 2));
  EXPECT_EQ(c.v->caption_release(buttons[2].x + 2, buttons[2].y + 2), std::optional<std::size_t>(2));
}

}  // namespace
}  // namespace dashboard
