// The grid's frame, asserted on the recorded display list: op translation
// and clipping, the label cache and its pruning, the header band and thumbs,
// the row window, zebra, highlights and the dragged row on top, and the
// trace line.
#include <gtest/gtest.h>

#include <cmath>

#include "grid_fixture.hpp"
#include "table-ui/grid_frame.hpp"

namespace table {
namespace {

using namespace grid_testing;

FontSystem& fonts() { return test_fonts(); }

const TableStyle& style() { return TableStyle::fallback(); }

std::size_t count_kind(const Table& t, std::uint32_t kind) {
  std::size_t n = 0;
  for (const auto& d : t.display_list) n += d.kind == kind;
  return n;
}

// ---------------------------------------------------------------------------
// Display list

TEST(GridDisplay, EmptyGridWithoutHeaderRecordsNothing) {
  Table t = Table::make();
  t.rect = {0, 0, 300, 200};
  t.header_row_height = 0;
  t.header_rule = false;
  t.paint(fonts(), style(), 1);
  EXPECT_TRUE(t.display_list.empty());
  RecordingPaint p;
  t.draw(p);
  EXPECT_TRUE(p.calls.empty());
}

struct TranslateTest : ::testing::Test {
  LabelCache cache;
  frame::FrameText ft{&fonts(), &cache, {13, 18}, 600, 500, 1};
  std::vector<DisplayOp> out;
  PaintList scratch;
  const Rect clip{0, 0, 100, 20};
  void run(float alpha = 1) { frame::translate_ops(ft, out, scratch, clip, alpha, 7, 2); }
};

TEST_F(TranslateTest, ShapesAreCutToTheClipAndFaded) {
  scratch.fill_rect({50, 5, 100, 10}, {255, 0, 0, 0.8f});   // partly outside: cut
  scratch.fill_rect({200, 5, 10, 10}, {255, 0, 0, 1});      // wholly outside: dropped
  scratch.bordered_rounded_rect({10, 2, 20, 10}, 2, {4, 4, 4, 4}, {0, 0, 0, 1}, {1, 1, 1, 1});   // inside
  scratch.bordered_rounded_rect({90, 2, 20, 10}, 2, {4, 4, 4, 4}, {0, 0, 0, 1}, {1, 1, 1, 1});   // cut
  run(0.5f);
  EXPECT_TRUE(scratch.empty());
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind, DisplayOp::Fill);
  EXPECT_EQ(out[0].rect, (Rect{50, 5, 50, 10}));
  EXPECT_FLOAT_EQ(out[0].colour.a, 0.4f);
  EXPECT_EQ(out[1].kind, DisplayOp::Bordered);
  EXPECT_EQ(out[2].kind, DisplayOp::Rounded) << "a cut border becomes two fills";
  EXPECT_EQ(out[2].rect, (Rect{90, 2, 10, 10}));
  EXPECT_EQ(out[3].kind, DisplayOp::Rounded);
  EXPECT_EQ(out[3].rect, (Rect{92, 4, 8, 6}));
  EXPECT_FLOAT_EQ(out[3].radii[0], 2.0f);
}

TEST_F(TranslateTest, TextsGoThroughOneCachedLabelPerSlot) {
  scratch.text(0, "alpha", {0, 0, 100, 20}, 1, {255, 255, 255, 1});
  scratch.text_strong(1, "beta", {0, 0, 100, 20}, 2, {255, 255, 255, 1});
  scratch.push_rich_text(1, "chip", 0, 0, {0, 0, 100, 20}, 1, {0, 0, 255, 1}, {255, 255, 255, 1});
  run();
  EXPECT_EQ(cache.size(), 3u) << "two slots plus the chip's own (bit 7) slot";
  EXPECT_TRUE(cache.contains(LabelKey{7, 2, 0}));
  EXPECT_TRUE(cache.contains(LabelKey{7, 2, 0x81}));
  EXPECT_EQ(cache.at(LabelKey{7, 2, 1}).weight, 600);
  const auto& beta = cache.at(LabelKey{7, 2, 1});
  // Right-aligned: the text ends at the box's right edge.
  std::size_t texts = 0;
  for (const auto& d : out)
    if (d.kind == DisplayOp::CellText && d.key.slot == 1) {
      EXPECT_NEAR(d.x + beta.shown_width, 100.0f, 1.0f);
      ++texts;
    }
  EXPECT_EQ(texts, 1u);
  // An unchanged text keeps its layout.
  const auto version = beta.layout_version;
  scratch.text_strong(1, "beta", {0, 0, 100, 20}, 2, {255, 255, 255, 1});
  run();
  EXPECT_EQ(cache.at(LabelKey{7, 2, 1}).layout_version, version);
}

TEST_F(TranslateTest, EmptyChipIsASixteenPixelPill) {
  scratch.push_rich_text(0, "", 0, 0, {10, 0, 80, 20}, 1, {0, 0, 255, 1}, {255, 255, 255, 1});
  run();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, DisplayOp::Rounded);
  EXPECT_FLOAT_EQ(out[0].rect.width, 16.0f);
  EXPECT_FLOAT_EQ(out[0].rect.x, 10.0f);
}

TEST(GridDisplay, LabelCachePrunesOnlyWhenFarAboveWhatIsUsed) {
  // 1,000 cached labels, 20 used: 1000 > 4 x 20 + 64, so the unused go.
  Table t = grid();
  t.rect.height = 28 + 20 * 26;  // 20 rows in view (18 exist)
  t.paint(fonts(), style(), 1);
  std::size_t used = 0;
  for (const auto& d : t.display_list) used += d.kind == DisplayOp::CellText;
  for (NodeId n = 1000; n < 2000; ++n) t.label_cache.emplace(LabelKey{n, 0, 0}, ui_core::Label::make("x", 13, 18, fonts()));
  t.prune_labels();
  EXPECT_EQ(t.label_cache.size(), used);

  // 100 cached with 20 in use: 100 <= 144, nothing goes.
  Table small = grid(1);  // 10 rows
  small.paint(fonts(), style(), 1);
  std::size_t in_use = 0;
  for (const auto& d : small.display_list) in_use += d.kind == DisplayOp::CellText;
  for (NodeId n = 1000; small.label_cache.size() < 100; ++n) small.label_cache.emplace(LabelKey{n, 0, 0}, ui_core::Label::make("x", 13, 18, fonts()));
  ASSERT_LE(100u, 4 * in_use + 64);
  small.prune_labels();
  EXPECT_EQ(small.label_cache.size(), 100u);
}

// ---------------------------------------------------------------------------
// Frame: header, thumbs, trace

TEST(GridFrame, HeaderBandPushesTheBodyAndTheThumbTrack) {
  Table t = grid(30);
  t.header_band = 20;
  t.scrollbar_alpha = 1;
  t.paint(fonts(), style(), 1);
  // The first row's zebra-free highlight is absent; find the first cell text
  // of row 0 (EU) and check it sits below the band.
  float first_text_y = 1e9f;
  for (const auto& d : t.display_list)
    if (d.kind == DisplayOp::CellText) first_text_y = std::min(first_text_y, d.y);
  EXPECT_GE(first_text_y, 48.0f);
  // The vertical thumb: rounded, at the right edge, starting below the band.
  const DisplayOp& thumb = t.display_list.back();
  EXPECT_EQ(thumb.kind, DisplayOp::Rounded);
  EXPECT_FLOAT_EQ(thumb.rect.x, 800 - 2 - 4);
  EXPECT_GE(thumb.rect.y, 0 + 20 + 28 + 2.0f);
  EXPECT_GE(thumb.rect.height, 18.0f);
}

TEST(GridFrame, ThumbIsNeverShorterThanEighteen) {
  Table t = grid(2000);  // 8,006 rows
  t.scrollbar_alpha = 1;
  t.paint(fonts(), style(), 1);
  EXPECT_FLOAT_EQ(t.display_list.back().rect.height, 18.0f);
  // Hidden at alpha 0 (no drag).
  t.scrollbar_alpha = 0;
  t.paint(fonts(), style(), 1);
  EXPECT_NE(t.display_list.back().rect.height, 18.0f);
}

TEST(GridFrame, SortedRightAlignedLabelLeavesRoomForTheMark) {
  Table t = grid();
  auto tree = trades();
  auto* typed = static_cast<Tree<Row>*>(tree.get());
  typed->value_columns[1].header_align = 2;
  t.set_columns(std::move(tree));
  auto header_x = [&](bool sorted) {
    t.sort = sorted ? std::optional(std::make_pair(std::string("Qty"), true)) : std::nullopt;
    t.paint(fonts(), style(), 1);
    for (const auto& d : t.display_list)
      if (d.kind == DisplayOp::HeaderText && d.header_node == t.header.leaves()[2]) return d.x;
    return -1.0f;
  };
  const float plain = header_x(false);
  const float sorted = header_x(true);
  EXPECT_NEAR(plain - sorted, 14.0f, 1.0f);
  bool mark = false;
  for (const auto& d : t.display_list) mark = mark || (d.kind == DisplayOp::Icon && d.icon == "caret-down");
  EXPECT_TRUE(mark);
}

TEST(GridFrame, FitsQueuedColumnsOnceAndRefitsTheTreeColumnPerRebuild) {
  Table t = grid();
  t.horizontal_scroll = true;
  const NodeId name = t.header.leaves()[1];
  t.fit_queue.push_back(std::vector<NodeId>{name});
  t.paint(fonts(), style(), 1);
  EXPECT_EQ(t.fit_requested, 1u);
  EXPECT_EQ(t.fit_applied, 1u);
  ASSERT_TRUE(t.view.width("Name"));
  // The widest text is the header "Name" in the header weight or "t12"
  // with the 16 px box margins; either way far below 110 but at least 40.
  EXPECT_GE(*t.view.width("Name"), 40.0f);
  EXPECT_LT(*t.view.width("Name"), 110.0f);
  // Paused: the queue waits.
  t.fit_paused = true;
  t.fit_queue.push_back(std::nullopt);
  t.paint(fonts(), style(), 1);
  EXPECT_EQ(t.fit_requested, 1u);
  EXPECT_EQ(t.fit_queue.size(), 1u);

  Table f = grid();
  f.fit_tree_column = true;
  f.paint(fonts(), style(), 1);
  f.paint(fonts(), style(), 1);
  EXPECT_EQ(f.fit_requested, 1u) << "once per rank generation, not per frame";
  f.toggle(kEU);
  f.paint(fonts(), style(), 1);
  EXPECT_EQ(f.fit_requested, 2u);
}

// A fit measured away from the frame comes back through `apply_fit`; only
// the answer to the newest request, for the current deferral token, lands.
struct OffFrameFit : ::testing::Test {
  Table t = grid();
  NodeId name = 0;
  void SetUp() override {
    t.horizontal_scroll = true;
    t.fit_paused = true;  // the frame leaves the queue to the host
    name = t.header.leaves()[1];
    t.fit_queue.push_back(std::vector<NodeId>{name});
  }
  fit::Result measured() {
    auto sample = t.fit_sample();
    EXPECT_TRUE(sample);
    return sample ? measure_fit(*sample, fonts()) : fit::Result{};
  }
};

TEST_F(OffFrameFit, AdoptsTheAnswerToTheLastRequestOnce) {
  const fit::Result r = measured();
  ASSERT_EQ(r.sequence, 1u);
  ASSERT_EQ(r.widths.size(), 1u);
  EXPECT_EQ(r.widths[0].first, "Name");
  t.paint(fonts(), style(), 1);
  EXPECT_FALSE(t.view.width("Name")) << "paused: the frame measures nothing itself";
  EXPECT_TRUE(t.apply_fit(r));
  ASSERT_TRUE(t.view.width("Name"));
  EXPECT_EQ(*t.view.width("Name"), r.widths[0].second);
  EXPECT_EQ(t.fit_applied, 1u);
  // The same answer again is stale.
  const auto generation = t.view.generation();
  EXPECT_FALSE(t.apply_fit(r));
  EXPECT_EQ(t.view.generation(), generation);
  // A newer request whose width equals the stored one changes nothing.
  t.fit_queue.push_back(std::vector<NodeId>{name});
  const fit::Result again = measured();
  ASSERT_EQ(again.sequence, 2u);
  EXPECT_FALSE(t.apply_fit(again));
  EXPECT_EQ(t.fit_applied, 2u);
}

TEST_F(OffFrameFit, RefusesResultsOutsideTheOpenRequests) {
  const fit::Result r = measured();  // request 1 is open
  struct Case {
    const char* what;
    std::uint64_t sequence;
  };
  for (const Case c : {Case{"never asked (0)", 0}, Case{"newer than the last request", 2}}) {
    fit::Result wrong = r;
    wrong.sequence = c.sequence;
    wrong.widths[0].second = 333;
    EXPECT_FALSE(t.apply_fit(wrong)) << c.what;
    EXPECT_FALSE(t.view.width("Name")) << c.what;
    EXPECT_EQ(t.fit_applied, 0u) << c.what;
  }
  // A later request overtakes an answer still in flight: the older answer
  // arrives after the newer one and is refused.
  t.fit_queue.push_back(std::vector<NodeId>{name});
  fit::Result newer = measured();
  newer.widths[0].second = 77;
  EXPECT_TRUE(t.apply_fit(newer));
  EXPECT_FALSE(t.apply_fit(r));
  EXPECT_EQ(*t.view.width("Name"), 77.0f);
}

TEST_F(OffFrameFit, AnAnswerForAnotherDeferralAsksAgain) {
  t.deferral_open = 7;
  fit::Result r = measured();
  ASSERT_EQ(r.token, std::optional<std::uint64_t>(7));
  t.deferral_open = 8;  // the host moved on while the fit was measured
  EXPECT_TRUE(t.fit_queue.empty());
  EXPECT_FALSE(t.apply_fit(r));
  EXPECT_FALSE(t.view.width("Name"));
  EXPECT_EQ(t.fit_applied, 1u);
  ASSERT_EQ(t.fit_queue.size(), 1u);
  ASSERT_TRUE(t.fit_queue[0]);
  EXPECT_EQ(*t.fit_queue[0], std::vector<NodeId>{name});
}

TEST(GridFrame, TraceLineDebugQuotesKeysAndRoundsNumbers) {
  Table t = grid();
  t.pending_toggle = kT1;
  t.pointer = std::make_pair(12.5, 40.0);
  t.scroll_y.offset = 3.14159f;
  const std::string line = frame::trace_line(t);
  EXPECT_NE(line.find("rows=18 scroll=3.14 vp=372.0 virt=468.0"), std::string::npos) << line;
  EXPECT_NE(line.find("pending_toggle=Some(\"EU\\u{1f}A\\u{1f}t1\")"), std::string::npos) << line;
  EXPECT_NE(line.find("cursor=Some((12.5, 40))"), std::string::npos) << line;
  EXPECT_NE(line.find("drag=None"), std::string::npos);
  EXPECT_NE(line.find("body=[0, 28, 800, 372]"), std::string::npos) << line;
  EXPECT_EQ(line.find('\x1f'), std::string::npos) << "no raw separator";
  // Written once for a still frame, again after any change.
  std::FILE* sink = std::tmpfile();
  ASSERT_TRUE(sink);
  EXPECT_TRUE(frame::write_trace(t, sink));
  EXPECT_FALSE(frame::write_trace(t, sink));
  t.pointer = std::make_pair(13.0, 40.0);
  EXPECT_TRUE(frame::write_trace(t, sink));
  EXPECT_FALSE(frame::write_trace(t, sink));
  std::fclose(sink);
}

// ---------------------------------------------------------------------------
// Rows

// The rounded highlights (selection / hover) of a frame.
std::vector<DisplayOp> rounded_in(const Table& t, ui_paint::Rgba colour) {
  std::vector<DisplayOp> out;
  for (const auto& d : t.display_list)
    if (d.kind == DisplayOp::Rounded && d.colour == colour) out.push_back(d);
  return out;
}

TEST(GridFrame, ZebraStripesOddLiveRowsOnly) {
  Table t = grid();
  t.rect.height = 600;  // all 18 rows in view
  t.zebra = true;
  t.paint(fonts(), style(), 1);
  std::vector<float> ys;
  for (const auto& d : t.display_list)
    if (d.kind == DisplayOp::Fill && d.colour == to_paint(style().zebra)) ys.push_back(d.rect.y);
  ASSERT_EQ(ys.size(), 9u);
  EXPECT_FLOAT_EQ(ys[0], 28 + 26);
  EXPECT_FLOAT_EQ(ys[1], 28 + 3 * 26);
}

TEST(GridFrame, RowWindowWalksOnlyTheViewportAndFarMovedRows) {
  Table t = grid(2000);
  t.paint(fonts(), style(), 1);
  std::unordered_set<NodeId> drawn;
  for (const auto& d : t.display_list)
    if (d.kind == DisplayOp::CellText) drawn.insert(d.key.node);
  EXPECT_LE(drawn.size(), 20u) << "a 372 px body shows 15 rows";
  // A row far below with an offset larger than the viewport is walked too.
  const NodeId far = node_of(t, key({"US", "B", "t8000"}));
  t.row_offsets[far] = -1000;
  t.paint(fonts(), style(), 1);
  bool seen = false;
  for (const auto& d : t.display_list) seen = seen || (d.kind == DisplayOp::CellText && d.key.node == far);
  EXPECT_FALSE(seen) << "walked, but still drawn far below the body";
  Table one = Table::make();
  one.rect = {0, 0, 400, 200};
  auto tree = std::make_unique<Tree<Row>>();
  tree->value_columns = {table::testing::col("Name", 0)};
  tree->push_row(0, Row{T("only")});
  one.set_columns(std::move(tree));
  one.paint(fonts(), style(), 1);
  // Rows [0, 1): the tree column and the Name column each show the text.
  EXPECT_EQ(count_kind(one, DisplayOp::CellText), 2u);
}

TEST(GridFrame, HighlightCutByTheBodyTopHasSquareTopCorners) {
  Table t = grid();
  auto s = style();
  s.corner_radius = 6;
  t.view.select_row(kT1);  // row 2 at y 80
  t.scroll_y.offset = 60;  // now at 20, cut by the body top at 28
  t.paint(fonts(), s, 1);
  auto hl = rounded_in(t, to_paint(s.selection));
  ASSERT_EQ(hl.size(), 1u);
  EXPECT_FLOAT_EQ(hl[0].rect.y, 28.0f);
  EXPECT_EQ(hl[0].radii[0], 0.0f);
  EXPECT_EQ(hl[0].radii[1], 0.0f);
  EXPECT_EQ(hl[0].radii[2], 6.0f);
  EXPECT_EQ(hl[0].radii[3], 6.0f);
}

TEST(GridFrame, CellRangeRoundsOnlyItsOuterCorners) {
  Table t = grid();
  auto s = style();
  s.corner_radius = 6;
  t.cell_mode = true;
  t.view.select_cell(key({"EU", "A", "t1"}), "Name");
  t.view.extend_cell_selection(key({"EU", "A", "t3"}), "Qty");
  t.paint(fonts(), s, 1);
  auto ranges = rounded_in(t, to_paint(s.selection));
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].radii, (Radii{6, 6, 0, 0}));
  EXPECT_EQ(ranges[1].radii, (Radii{0, 0, 0, 0}));
  EXPECT_EQ(ranges[2].radii, (Radii{0, 0, 6, 6}));
}

TEST(GridFrame, DraggedRowIsPaintedAboveLinesAndRows) {
  Table t = grid();
  t.row_lines = t.column_lines = true;
  t.row_drag_mode = RowDragMode::Free;
  const NodeId n = node_of(t, kT1);
  t.row_drag = RowDrag{{}, kT1, n, 10, 90, 10, 150, 2, 10, false};
  t.begin_row_drag();
  t.paint(fonts(), style(), 1);
  // The surface fill of the dragged row comes after every line.
  std::size_t surface = 0, last_line = 0;
  for (std::size_t i = 0; i < t.display_list.size(); ++i) {
    const auto& d = t.display_list[i];
    if (d.kind == DisplayOp::Fill && d.colour == to_paint(style().surface) && surface == 0) surface = i;
    if (d.kind == DisplayOp::Fill2 || (d.kind == DisplayOp::Fill && d.colour == to_paint(style().line)))
      if (surface == 0) last_line = i;
  }
  ASSERT_GT(surface, 0u);
  EXPECT_GT(surface, last_line);
  // Its cells follow the surface, drawn at the clamped drag y (150 - 10).
  bool cell_after = false;
  for (std::size_t i = surface; i < t.display_list.size(); ++i)
    cell_after = cell_after || (t.display_list[i].kind == DisplayOp::CellText && t.display_list[i].key.node == n &&
                                std::fabs(t.display_list[i].y - (140 + 4)) < 2);
  EXPECT_TRUE(cell_after);
}

TEST(GridFrame, MarkedRowHoveredInCellModeKeepsTheMarkColour) {
  auto tree = trades();
  const NodeId marked = tree->find_by_path(kT1).second;
  tree->set_marked(marked, true);
  Table t = Table::make();
  t.rect = {0, 0, 800, 400};
  t.set_columns(std::move(tree));
  t.cell_mode = true;
  t.pointer = std::make_pair(400.0, 90.0);  // row 2
  t.paint(fonts(), style(), 1);
  const auto mark = with_alpha(style().selection, style().selection.a * 0.35f);
  EXPECT_EQ(rounded_in(t, mark).size(), 1u);
  // An unmarked row hovered in cell mode: only the hovered cell.
  t.pointer = std::make_pair(400.0, 40.0);  // row 0
  t.paint(fonts(), style(), 1);
  auto hover = rounded_in(t, to_paint(style().hover));
  ASSERT_EQ(hover.size(), 1u);
  EXPECT_LT(hover[0].rect.width, 400.0f);
}

}  // namespace
}  // namespace table
