// The explorer's widgets on their own: the navigator's header geometry
// and its filtering off the frame thread, the canvas toolbar, the issues
// panel, the kind legend and the markdown page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "explorer/issues_panel.hpp"
#include "explorer/legend.hpp"
#include "explorer/markdown_page.hpp"
#include "explorer/navigator.hpp"
#include "explorer/toolbar.hpp"
#include "explorer_fixture.hpp"
#include "pool_drain.hpp"
#include "table-ui/palette_style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"

namespace explorer {
namespace {

using explorer_testing::kNaN;
using explorer_testing::light;

// ---- navigator --------------------------------------------------------------------------

TEST(NavigatorHeader, GeometryOfTheMiddlePreset) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);  // P 10, R 22, L 18
  ASSERT_EQ(m.pad(), 10);
  ASSERT_EQ(m.control_height(), 22);
  ASSERT_EQ(m.line_height(), 18);
  Navigator nav(test_fonts(), m, "Composition only");
  // The side inset is 6, so the tree and the controls span 240 − 2 · 6 = 228. Vertically the
  // numbers chain: the search box ends at 6 + 28 = 34, the buttons start 3 lower at 37, and the
  // tree starts 3 below them, at 37 + 20 + 3 = 60.
  EXPECT_FALSE(nav.layout({0, 0, 240, 600}, m));
  EXPECT_EQ(nav.search_rect, (ui_paint::Rect{6, 6, 228, 28}));
  EXPECT_EQ(nav.header_rect.y, 37);
  EXPECT_EQ(nav.collapse_button.rect, (ui_paint::Rect{6, 37, 20, 20}));
  EXPECT_EQ(nav.expand_button.rect.x, 30);
  // Right-aligned to the inset area: 6 + 228 − 20 = 214. The expand button instead follows
  // collapse with a gap of 4: 6 + 20 + 4 = 30.
  EXPECT_EQ(nav.group_button.rect.x, 214);
  // The strip is placed from the bottom: 600 − 6 − 22 = 572. The tree has to stop 6 above it, at
  // 566, so a change to the strip's height also moves the tree's lower edge.
  EXPECT_EQ(nav.strip_rect, (ui_paint::Rect{6, 572, 228, 22}));
  EXPECT_EQ(nav.tree.rect.y, 60);
  EXPECT_EQ(nav.tree.rect.y + nav.tree.rect.height, 566);
  // The square is 0.65 of the 22 high strip, and is centred in it: 572 + (22 − 14.3) / 2 = 575.85.
  // The results are fractional, hence the float comparisons.
  EXPECT_FLOAT_EQ(nav.spine_square.width, 14.3f);
  EXPECT_FLOAT_EQ(nav.spine_square.x, 6);
  EXPECT_FLOAT_EQ(nav.spine_square.y, 575.85f);
  // A label width gives the box its label rectangle, which takes clicks.
  nav.label_width = 100;
  EXPECT_TRUE(nav.layout({0, 0, 240, 600}, m));
  // The hit rectangle is 6 wider than the label text. It is an optional that is dereferenced here,
  // so it has to be set by a layout made after the label width is known.
  EXPECT_FLOAT_EQ(nav.spine_box.extra_hit->width, 106);
  // No wider than 1.2 P: zero widths, the group button B left of collapse.
  nav.layout({0, 0, 12, 600}, m);
  // 12 − 2 · 6 leaves exactly nothing for the search box. The group button is still right-aligned
  // to that empty span, which puts it at 6 + 0 − 20 = −14, outside the panel's left edge.
  EXPECT_EQ(nav.search_rect.width, 0);
  EXPECT_EQ(nav.group_button.rect.x, nav.collapse_button.rect.x - 20);
}

TEST(NavigatorHeader, ButtonsAndTheSpineBox) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  Navigator nav(test_fonts(), m, "Composition only");
  nav.layout({0, 0, 240, 600}, m);
  const auto centre = [](const ui_paint::Rect& r) { return std::pair<double, double>{r.x + r.width / 2, r.y + r.height / 2}; };
  // The group button flips the grouping; a release elsewhere does nothing.
  auto [gx, gy] = centre(nav.group_button.rect);
  nav.pointer_down(gx, gy, test_fonts());
  EXPECT_TRUE(nav.group_button.pressed);
  // Handled is the answer both for this miss and for the completed click below, so the return
  // value can't tell them apart; the grouping flag has to be checked as well.
  EXPECT_EQ(nav.pointer_up(gx + 100, gy + 100), NavRelease::Handled);
  EXPECT_FALSE(nav.group_button.pressed);
  EXPECT_FALSE(nav.group_by_kind);
  nav.pointer_down(gx, gy, test_fonts());
  EXPECT_EQ(nav.pointer_up(gx, gy), NavRelease::Handled);
  EXPECT_TRUE(nav.group_by_kind);
  EXPECT_TRUE(nav.group_button.active);
  // The spine box reports and leaves its mark to the explorer.
  auto [sx, sy] = centre(nav.spine_square);
  nav.pointer_down(sx, sy, test_fonts());
  // The box has its own release result because the setting is owned elsewhere: the caller has to
  // act on SpineToggled and write the mark back, or the box keeps showing its old state.
  EXPECT_EQ(nav.pointer_up(sx, sy), NavRelease::SpineToggled);
  EXPECT_FALSE(nav.spine_box.toggled);
  // A cancelled press (NaN) completes nothing.
  nav.pointer_down(sx, sy, test_fonts());
  // NaN compares false with every number, so no ordinary range test can place the release inside a
  // button. The press still has to be cleared, or a later release could complete it.
  EXPECT_EQ(nav.pointer_up(kNaN, kNaN), NavRelease::Handled);
  EXPECT_FALSE(nav.spine_box.pressed);
  // Once laid out, the label beside the box takes hovers and clicks too; a
  // checked box stays checked until the explorer writes its setting back.
  nav.label_width = 100;
  nav.layout({0, 0, 240, 600}, m);
  nav.spine_box.toggled = true;
  // A copy, so the coordinates below stay fixed whatever the navigator does with its own
  // rectangle. The dereference relies on the layout just above, made with a label width set.
  const ui_paint::Rect label = *nav.spine_box.extra_hit;
  // Two units inside the label's right end, far from the 14.3 wide square, so a hit here can come
  // from the label rectangle alone.
  const double lx = label.x + label.width - 2, ly = label.y + 2;
  EXPECT_TRUE(nav.pointer_move(lx, ly).first);
  EXPECT_TRUE(nav.spine_box.hover);
  nav.pointer_down(lx, ly, test_fonts());
  EXPECT_TRUE(nav.spine_box.pressed);
  EXPECT_EQ(nav.pointer_up(lx, ly), NavRelease::SpineToggled);
  EXPECT_TRUE(nav.spine_box.toggled);
  // Pressed on the label, released past its end: no click.
  nav.pointer_down(lx, ly, test_fonts());
  EXPECT_EQ(nav.pointer_up(label.x + label.width + 4, ly), NavRelease::Handled);
  EXPECT_FALSE(nav.spine_box.pressed);
  // A disabled box takes nothing and loses its hover.
  nav.spine_box.enabled = 0;
  // The pointer is over the middle of the square, so the hover is lost because the box is disabled
  // and not because the pointer left it. The first member of the result is true here as it was
  // when the hover began.
  EXPECT_TRUE(nav.pointer_move(sx, sy).first);
  EXPECT_FALSE(nav.spine_box.hover);
  nav.pointer_down(sx, sy, test_fonts());
  EXPECT_FALSE(nav.spine_box.pressed);
  EXPECT_EQ(nav.pointer_up(sx, sy), NavRelease::Handled);
}

// Every entry gets kind 0, which is the kind that the grouping by kind shows as "Agent" further
// down.
NavRow entry(std::string id, std::string folder, std::string title) {
  return NavRow{std::move(id), std::move(folder), std::move(title), explorer_core::KindId{0}, 0, std::nullopt};
}

// Collects the ids of the rows shown at present, in node order, leaving out the groups. It gives
// an empty list while no tree has been built, so a rebuild that has not been taken over yet does
// not crash a test.
std::vector<std::string> leaf_ids(const Navigator& nav) {
  std::vector<std::string> out;
  const NavTree* t = nav.rows.model().tree.get();
  if (!t) return out;
  // Starts at 1, so node 0 is not looked at.
  for (table::NodeId n = 1; n < t->node_count(); ++n) {
    if (!t->is_group(n)) out.push_back(t->row(n).id);
  }
  return out;
}

TEST(NavigatorRows, FilteringRunsOffTheFrameThreadAndOnlyTheLastResultShows) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  const explorer_core::ExplorerConfig config = explorer_core::explorer_config();
  const table::TableStyle style = table_ui::palette_grid_style(light(), light().sunken, light().sunken);
  Navigator nav(test_fonts(), m, "x");
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(2, "nav-test", [] {});
  nav.set_pool(pool, "studio-nav-1");
  nav.layout({0, 0, 240, 600}, m);
  nav.adopt_entries({entry("a", "Library/Agents", "Alpha"), entry("r", "ops", "RESEARCH AGENTS"),
                     entry("z", "Users", "Zeta")},
                    {});
  nav.sync_kinds(m, config, false, {200, 0, 0, 1}, {200, 150, 0, 1});
  // With a pool set, rows take two calls: this one submits the rebuild, and the one after the
  // drain takes over the finished result. Dropping either the drain or the second call would leave
  // the rows dependent on worker timing.
  nav.prepare(test_fonts(), style, 1, m);
  drain_pool(pool, 2);
  nav.prepare(test_fonts(), style, 1, m);
  EXPECT_EQ(leaf_ids(nav).size(), 3u);
  // A burst of keystrokes, one per frame: three rebuilds submitted, at
  // most one result waiting, and only the last one's rows shown.
  const std::uint64_t before = nav.rows.generation();
  // The pieces join to "  agents ", with blanks at both ends. The match has to ignore those blanks
  // and the case, and to look at folder and title alike: "a" matches through Library/Agents, "r"
  // through its title RESEARCH AGENTS, and "z" through neither.
  for (const char* c : {" ", " a", "gents "}) {
    nav.insert_text(c);
    nav.prepare(test_fonts(), style, 1, m);
  }
  // Read before the drain, so the number counts rebuilds asked for, not rebuilds finished: one for
  // each changed frame.
  EXPECT_EQ(nav.rows.generation(), before + 3);
  drain_pool(pool, 2);
  nav.prepare(test_fonts(), style, 1, m);
  // A result is current when its generation equals the latest one asked for. Comparing the two
  // shows that neither the " " nor the "  a" result was left on display.
  EXPECT_EQ(nav.rows.shown()->generation, nav.rows.generation());
  EXPECT_EQ(leaf_ids(nav), (std::vector<std::string>{"a", "r"}));
  EXPECT_FALSE(nav.rebuild_running());
}

table::TableStyle grid_style() { return table_ui::palette_grid_style(light(), light().sunken, light().sunken); }

// Lays the navigator out with one entry, "a1" in Library/Agents, and its rows.
void one_entry(Navigator& nav, const ExplorerMetrics& m) {
  nav.layout({0, 0, 240, 600}, m);
  nav.adopt_entries({entry("a1", "Library/Agents", "Alpha")}, {});
  nav.sync_kinds(m, explorer_core::explorer_config(), false, {200, 0, 0, 1}, {200, 150, 0, 1});
  // No pool is set on these navigators, so this single call has the rows ready on return and no
  // drain is needed.
  nav.prepare(test_fonts(), grid_style(), 1, m);
}

TEST(NavigatorRows, ContextTargetsOfRowsByKindAndByFolder) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  const table::TableStyle style = grid_style();
  Navigator nav(test_fonts(), m, "x");
  one_entry(nav, m);
  const float row = m.tree_row_height();
  // The middle of the first row; adding whole row heights then hits the middle of the following
  // ones. The tree is expanded from the start: row 0 is Library, row 1 Library/Agents and row 2
  // the entry a1.
  const double y0 = nav.tree.rect.y + row / 2;
  EXPECT_EQ(nav.context_target(50, y0), (NavTarget{NavTarget::Kind::Folder, "Library"}));
  EXPECT_EQ(nav.context_target(50, y0 + row), (NavTarget{NavTarget::Kind::Folder, "Library/Agents"}));
  EXPECT_EQ(nav.context_target(50, y0 + 2 * row), (NavTarget{NavTarget::Kind::Node, "a1"}));
  // Ten rows down is still inside the tree's rectangle but below its three rows, so empty space
  // has no target.
  EXPECT_EQ(nav.context_target(50, y0 + 10 * row), std::nullopt);
  // A press on the leaf answers its id; by kind the group is its name.
  EXPECT_EQ(nav.pointer_down(50, y0 + 2 * row, test_fonts()), std::optional<std::string>("a1"));
  // Ends the press, so that none is pending when the rows are regrouped.
  nav.pointer_up(50, y0 + 2 * row);
  nav.group_by_kind = true;
  // Setting the flag alone does not change the rows; they are rebuilt by the next prepare.
  nav.prepare(test_fonts(), style, 1, m);
  EXPECT_EQ(nav.context_target(50, y0), (NavTarget{NavTarget::Kind::KindGroup, "Agent"}));
}

TEST(NavigatorRows, RowPainterIsRebuiltOnlyOnItsKey) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  const explorer_core::ExplorerConfig config = explorer_core::explorer_config();
  Navigator nav(test_fonts(), m, "x");
  const ui_paint::Rgba red{200, 0, 0, 1}, amber{200, 150, 0, 1};
  nav.sync_kinds(m, config, false, red, amber);
  const table::CellPainter* first = nav.tree.painters[table::kTreePainter].get();
  nav.sync_kinds(m, config, false, red, amber);
  // The same address means the painter object was kept. The raw pointer is only compared, and is
  // not used again after the next call, which may replace the painter and free the old one.
  EXPECT_EQ(nav.tree.painters[table::kTreePainter].get(), first);
  nav.sync_kinds(m, config, true, red, amber);
  const auto* dark = dynamic_cast<const NavPainter*>(nav.tree.painters[table::kTreePainter].get());
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->icons[0].colour, (ui_paint::Rgba{0xC9, 0xC2, 0xF5, 1.0f}));  // the agent's dark ink
}

// ---- toolbar ----------------------------------------------------------------------------

TEST(CanvasToolbar, LabelWidthsPlacementAndTexts) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  EXPECT_EQ(CanvasToolbar::label_width(600, m), 448);
  // The width is 152 less than the toolbar's: 600 − 152 = 448. For 150 that would be −2, so the
  // result is held at 10 and the labels never get a negative width.
  EXPECT_EQ(CanvasToolbar::label_width(150, m), 10);
  CanvasToolbar t;
  t.place({100, 50, 600, m.toolbar_height()}, m);
  // Buttons are 22 wide with 6 between them. From the left: 100 + 10 = 110, then 110 + 22 + 6 =
  // 138. From the right: 700 − 10 − 22 = 668, then 668 − 6 − 22 = 640.
  EXPECT_EQ(t.buttons[CanvasToolbar::kBack].rect, (ui_paint::Rect{110, 56, 22, 22}));
  EXPECT_EQ(t.buttons[CanvasToolbar::kForward].rect.x, 138);
  EXPECT_EQ(t.buttons[CanvasToolbar::kCaretDown].rect.x, 668);
  EXPECT_EQ(t.buttons[CanvasToolbar::kCaretRight].rect.x, 640);
  t.set_texts("Title", "Role · ops", "A summary");
  // Setting texts just leaves them pending; the labels are built here, where the fonts are at
  // hand. The width limit comes from the rectangle, so the toolbar has to be placed first.
  t.relabel(test_fonts(), m);
  ASSERT_TRUE(t.title_label && t.subtitle_label && t.detail_label);
  EXPECT_EQ(t.title_label->max_width, 448);
  EXPECT_FALSE(t.pending_texts);
  // Relabel without pending texts keeps the labels; clearing builds three
  // empty ones.
  const std::uint64_t version = t.title_label->version;
  t.relabel(test_fonts(), m);
  // An unchanged version shows that the label was not built anew.
  EXPECT_EQ(t.title_label->version, version);
  t.clear_texts();
  t.relabel(test_fonts(), m);
  EXPECT_EQ(t.title_label->text, "");
  EXPECT_EQ(t.detail_label->text, "");
}

TEST(CanvasToolbar, HitsNeedAPressOnTheSameEnabledButton) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  CanvasToolbar t;
  t.place({0, 0, 600, m.toolbar_height()}, m);
  const auto at = [&](std::size_t i) {
    const auto& r = t.buttons[i].rect;
    return std::pair<double, double>{r.x + 5, r.y + 5};
  };
  struct Case {
    std::size_t press, release;
    bool disabled;
    // The expected result: 0 to 3 name the button clicked, and 255 means that no click was
    // completed.
    std::uint8_t code;
  } cases[] = {
      {CanvasToolbar::kCaretRight, CanvasToolbar::kCaretRight, false, 1},
      {CanvasToolbar::kCaretDown, CanvasToolbar::kCaretDown, false, 0},
      {CanvasToolbar::kBack, CanvasToolbar::kBack, false, 2},
      {CanvasToolbar::kForward, CanvasToolbar::kForward, false, 3},
      {CanvasToolbar::kCaretDown, CanvasToolbar::kCaretRight, false, 255},
      {CanvasToolbar::kBack, CanvasToolbar::kBack, true, 255},
  };
  for (const Case& c : cases) {
    // Buttons are shared by all cases, so each case first undoes what an earlier one may have
    // disabled.
    for (auto& b : t.buttons) b.enabled = 1;
    if (c.disabled) t.buttons[c.press].enabled = 0;
    auto [px, py] = at(c.press);
    t.press(px, py);
    auto [rx, ry] = at(c.release);
    EXPECT_EQ(t.take_hit(rx, ry), c.code) << c.press << " -> " << c.release;
    // A release clears the press in every case, also when it lands on another button; otherwise
    // the stale press could pair with a later release.
    for (const auto& b : t.buttons) EXPECT_FALSE(b.pressed);
  }
  auto [px, py] = at(CanvasToolbar::kBack);
  t.press(px, py);
  EXPECT_EQ(t.take_hit(kNaN, kNaN), 255);
  EXPECT_FALSE(t.buttons[CanvasToolbar::kBack].pressed);
}

// ---- issues panel -----------------------------------------------------------------------

explorer_core::IssueReport report(std::uint64_t errors, std::uint64_t warnings, std::size_t rows_per_group = 1,
                                  std::size_t groups = 1) {
  // The two totals are set independently of the rows, and nothing keeps them in step. Every group
  // is a warning group whatever the totals say, and a row's id is its group and index, such as
  // "id0-1".
  explorer_core::IssueReport r;
  r.errors = errors;
  r.warnings = warnings;
  for (std::size_t g = 0; g < groups; ++g) {
    explorer_core::IssueGroup group{"Heading " + std::to_string(g), explorer_core::Severity::Warning, {}};
    for (std::size_t i = 0; i < rows_per_group; ++i) {
      group.rows.push_back({"id" + std::to_string(g) + "-" + std::to_string(i), "Message", std::string("tag"), false});
    }
    r.groups.push_back(std::move(group));
  }
  return r;
}

TEST(IssuesPanel, SummaryChips) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  struct Case {
    std::uint64_t e, w;
    std::vector<std::string> texts;
    std::vector<std::uint8_t> kinds;
  } cases[] = {
      {1, 3, {"1 error", "3 warnings"}, {1, 0}},
      {2, 0, {"2 errors"}, {1}},
      {0, 1, {"1 warning"}, {0}},
      {0, 0, {"No issues"}, {2}},
  };
  // The chips follow the totals: a total of zero gets no chip, 1 takes the singular, and two zeros
  // give the single "No issues" chip, even though the report still holds one row. The kinds are 1
  // for errors, 0 for warnings and 2 for none.
  for (const Case& c : cases) {
    IssuesPanel p;
    p.rect = {0, 0, 600, 200};
    p.set_report(report(c.e, c.w));
    p.rebuild(test_fonts(), m);
    ASSERT_EQ(p.chips().size(), c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(p.chips()[i].label.text, c.texts[i]);
      EXPECT_EQ(p.chips()[i].kind, c.kinds[i]);
    }
  }
}

TEST(IssuesPanel, OnlyVisibleRowsAreLaidOutAndKeptAcrossScrolls) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  IssuesPanel p;
  p.rect = {0, 0, 600, 200};
  p.set_report(report(0, 10000, 5000, 2));
  p.rebuild(test_fonts(), m);
  std::size_t rows = 0;
  for (const auto& g : p.laid_out()) rows += g.rows.size();
  // 200 − 30 high: at most ceil(170 / 22) + 1 rows of the first group.
  EXPECT_EQ(p.laid_out().size(), 1u);
  EXPECT_LE(rows, 9u);
  EXPECT_GE(rows, 7u);
  const std::uint64_t made = p.labels_made();
  // The limit is tiny beside the 10000 rows in the report, so a layout that builds labels for
  // hidden rows fails here.
  EXPECT_LT(made, 30u);
  // The same key rebuilds nothing; a one-row scroll makes one or two rows.
  p.rebuild(test_fonts(), m);
  EXPECT_EQ(p.labels_made(), made);
  p.scroll = 22;
  p.rebuild(test_fonts(), m);
  EXPECT_LE(p.labels_made() - made, 4u);
  // The height counts all rows, laid out or not, because the scroll range depends on it: each
  // group takes 5000 · 22 + 22 = 110022, and two of them plus the 5 at the top make 220049.
  EXPECT_FLOAT_EQ(p.content_height(m), 5 + 2 * (5000 * 22 + 15 + 2 + 5));
  // Scrolled past the first header, its rows still show.
  p.scroll = 300;
  p.rebuild(test_fonts(), m);
  ASSERT_FALSE(p.laid_out().empty());
  // The group's header now lies above the lower edge of the strip, out of view. Choosing groups by
  // their header's position alone would lose the rows that are still visible.
  EXPECT_LT(p.laid_out()[0].header_top, p.rect.y + m.strip_height());
  EXPECT_FALSE(p.laid_out()[0].rows.empty());
}

TEST(IssuesPanel, PressAndReleaseOnTheSameRowYieldItsIdOnce) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  IssuesPanel p;
  p.rect = {0, 0, 600, 300};
  p.set_report(report(0, 3, 3));
  p.rebuild(test_fonts(), m);
  // A reference into the panel's own layout. It is used up to the rebuild at the end of the test,
  // which replaces that layout.
  const auto& rows = p.laid_out().at(0).rows;
  ASSERT_EQ(rows.size(), 3u);
  const auto mid = [&](std::size_t i) { return rows[i].caption.rect.y + rows[i].caption.rect.height / 2; };
  const double y0 = mid(0), y1 = mid(1);
  p.press(50, y0);
  // A release on another row gives nothing, and a successful take uses the press up, which is why
  // the repeated take below is empty.
  EXPECT_EQ(p.take_row_hit(50, y1), std::nullopt);
  p.press(50, y1);
  EXPECT_EQ(p.take_row_hit(50, y1), std::optional<std::string>("id0-1"));
  EXPECT_EQ(p.take_row_hit(50, y1), std::nullopt);
  p.press(50, y0);
  EXPECT_EQ(p.take_row_hit(kNaN, kNaN), std::nullopt);
  // A panel lower than the strip plus one row lays no row out.
  p.rect = {0, 0, 600, 40};
  // 40 − 30 leaves 10 under the strip, less than one row of 22.
  p.rebuild(test_fonts(), m);
  EXPECT_TRUE(p.laid_out().empty());
}

// ---- legend -----------------------------------------------------------------------------

TEST(KindLegend, ItemsWrapAndTheBandHeight) {
  // Text starts 6 after the 18 wide swatch, and items are 16 apart: the first ends at 24 + 50 =
  // 74, the second starts at 90 and ends at 114 + 80 = 194. A third at 210 would pass 200, so it
  // wraps to 18 + 6 = 24. It is wider than a whole line, yet still gets one.
  const auto items = KindLegend::layout({50, 80, 300}, 15, 18, 200);
  ASSERT_EQ(items.size(), 3u);
  // The 15 high text is centred on the 18 high swatch: (18 − 15) / 2 = 1.5.
  EXPECT_EQ(items[0], (LegendItem{0, 0, 18, 18, 24, 1.5f}));
  EXPECT_EQ(items[1], (LegendItem{90, 0, 18, 18, 114, 1.5f}));
  EXPECT_EQ(items[2], (LegendItem{0, 24, 18, 18, 24, 25.5f}));
  KindLegend legend;
  ExplorerMetrics m = ExplorerMetrics::preset(1);  // swatch 18, legend line 15, pad 10, band at least 30
  legend.widths = {50, 80, 300};
  // The padding is taken off both sides, which leaves the same 200 and so the same two lines: 18 +
  // 6 + 18 = 42, with 6 more for the band. Without items the minimum of 30 applies.
  EXPECT_EQ(legend.band_height(200 + 2 * m.pad(), m), 48);
  legend.widths.clear();
  EXPECT_EQ(legend.band_height(200, m), 30);
}

TEST(KindLegend, LabelsFollowTheKindCountNotTheNames) {
  explorer_core::ExplorerConfig c = explorer_core::explorer_config();
  KindLegend legend;
  legend.prepare(test_fonts(), 11, 15, c.kinds);
  ASSERT_EQ(legend.labels.size(), c.kinds.size());
  c.kinds[0].display = "Renamed";
  legend.prepare(test_fonts(), 11, 15, c.kinds);
  EXPECT_EQ(legend.labels[0].text, "Agent");
  // The labels are kept while the number of kinds stays the same, so a renamed kind goes
  // unnoticed. Whoever changes a name has to drop the texts before the next prepare.
  legend.drop_texts();
  legend.prepare(test_fonts(), 11, 15, c.kinds);
  EXPECT_EQ(legend.labels[0].text, "Renamed");
}

// ---- markdown page ----------------------------------------------------------------------

TEST(MarkdownPage, ParsesOnChangeAndClampsTheScroll) {
  auto style = std::make_shared<const markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  MarkdownPage page(style);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Paragraph " + std::to_string(i) + "\n\n";
  const ui_paint::Rect r{10, 20, 300, 200};
  // Returns where the body is to be drawn: the rectangle's corner moved up by the scroll, so a
  // scroll of 100 gives 20 − 100 = −80. Scrolling moves this origin without parsing again.
  EXPECT_EQ(page.place(text, r, test_fonts()), (std::pair<float, float>{10, 20}));
  EXPECT_EQ(page.parses, 1u);
  page.scroll = 100;
  EXPECT_EQ(page.place(text, r, test_fonts()), (std::pair<float, float>{10, -80}));
  EXPECT_EQ(page.parses, 1u);
  page.scroll = 1e9f;
  page.place(text, r, test_fonts());
  // The furthest scroll puts the body's last line at the page's lower edge. Callers may set any
  // value, and place writes the clamped one back into the field.
  const float largest = page.body.height() - r.height;
  EXPECT_FLOAT_EQ(page.scroll, largest);
  page.scroll = -5;
  page.place(text, r, test_fonts());
  EXPECT_EQ(page.scroll, 0);
  page.scroll = 50;
  page.place("Short", r, test_fonts());
  EXPECT_EQ(page.parses, 2u);
  EXPECT_EQ(page.scroll, 0);
  page.scroll = 50;
  page.place("Short", r, test_fonts());
  EXPECT_EQ(page.scroll, 0);  // content shorter than the page
  // Markdown written by others: raw HTML stays text, an image is never
  // asked for by the page, a link is only drawn.
  page.place("<b>bold</b> ![x](http://example.invalid/x.png) [l](http://example.invalid)", r, test_fonts());
  // The tag is found literally in the body's text, so it was neither interpreted nor removed.
  EXPECT_NE(page.body.text().find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

TEST(NavigatorRows, ACancelledPressOnAFolderTogglesNothing) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  Navigator nav(test_fonts(), m, "x");
  one_entry(nav, m);
  const double y0 = nav.tree.rect.y + m.tree_row_height() / 2;
  nav.pointer_down(30, y0, test_fonts());  // on the folder row "Library"
  EXPECT_EQ(nav.pointer_up(kNaN, kNaN), NavRelease::Handled);
  // The folder starts out expanded and stays so. The same press with a real release then collapses
  // it, which shows that the point does hit the folder row and that the NaN release made the
  // difference.
  EXPECT_TRUE(nav.tree.view.is_expanded("Library"));
  nav.pointer_down(30, y0, test_fonts());
  nav.pointer_up(30, y0);
  EXPECT_FALSE(nav.tree.view.is_expanded("Library"));
}

}  // namespace
}  // namespace explorer
