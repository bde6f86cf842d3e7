// The Charts tab: rows from drafts, axis swaps, defaults written as absent
// members, title edits, summary notes, preview adoption and the stale
// mapping rule.
#include <gtest/gtest.h>

#include "dataview-config/charts.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_config {
namespace {

using dataview::ChartSource;
using dataview::ChartSpec;
using dataview::Draft;
using dataview::FieldSpec;

Draft chart_draft() {
  Draft d;
  d.row_groupings = {FieldSpec("desk"), FieldSpec("book")};
  d.columns = {FieldSpec("pnl")};
  return d;
}

ChartsPanel synced(const Draft& d) {
  ChartsPanel c = ChartsPanel::make(test_fonts());
  c.sync(d, test_fonts());
  return c;
}

TEST(ChartsTab, FreshDraftRowsAndNotes) {
  ChartsPanel c = synced(chart_draft());
  EXPECT_EQ(c.combo_value(ChartsPanel::Kind), "Bars");
  EXPECT_EQ(c.combo_value(ChartsPanel::BarStyle), "(default)");
  EXPECT_EQ(c.choices[ChartsPanel::Categories], (std::vector<std::string>{"Rows", "Measures"}));
  EXPECT_FALSE(c.row_shown(ChartsPanel::ValueColumn));
  const auto notes = c.notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].text, "no chart stored yet \u2014 the first edit writes this definition");
  EXPECT_TRUE(notes[1].text.starts_with("bar colour"));
  EXPECT_EQ(c.summary(), "categories \u2190 row grouping (deepest)   \u00b7   series \u2190 measures");
}

TEST(ChartsTab, EditsSwapAxesAndWriteDefaultsAsAbsent) {
  Draft d = chart_draft();
  ChartSpec stored;
  stored.chart_type = dataview::ChartType::Line;
  stored.style = dataview::BarStyle::Grouped;
  stored.title = "T";
  d.chart_spec = dataview::ChartCarry{stored};
  ChartsPanel c = synced(d);
  EXPECT_FALSE(c.pick(ChartsPanel::BarStyle, 0)->style.has_value());
  EXPECT_EQ(c.pick(ChartsPanel::Kind, 3)->chart_type, dataview::ChartType::Heatmap);
  EXPECT_FALSE(c.pick(ChartsPanel::Kind, 5).has_value());
  // Series takes the categories' source: the axes swap.
  const ChartSpec swapped = *c.pick(ChartsPanel::Series, 0);
  EXPECT_EQ(swapped.series, ChartSource(ChartSource::RowGrouping));
  EXPECT_EQ(swapped.categories, ChartSource(ChartSource::Column));
  EXPECT_EQ(c.pick(ChartsPanel::RowLevel, 2)->row_grouping_field_id, "book");
  EXPECT_FALSE(c.pick(ChartsPanel::RowLevel, 0)->row_grouping_field_id.has_value());
  // The title: Backspace to empty writes an absent title.
  c.prepare(test_fonts(), Palette{}, 1);
  c.pointer_down(c.title_input->rect.x + 200, c.title_input->rect.y + 5, test_fonts());
  ASSERT_TRUE(c.title_focused);
  EXPECT_FALSE(c.backspace(test_fonts())->title.has_value());
  // A sync while focused keeps the input.
  c.sync(d, test_fonts());
  EXPECT_EQ(c.title_input->input.text(), "");
  // Point markers on a line chart.
  c.prepare(test_fonts(), Palette{}, 1);
  const Rect pr = c.points_box.rect;
  ASSERT_GT(pr.width, 0);
  c.pointer_down(pr.x + 150, pr.y + 5, test_fonts());
  EXPECT_EQ(c.pointer_up(pr.x + 150, pr.y + 5)->points_visible, true);
}

TEST(ChartsTab, ThePointsCheckHoversClicksAndKeepsTheStoredSetting) {
  auto& fonts = test_fonts();
  Draft d = chart_draft();
  ChartSpec stored;
  stored.chart_type = dataview::ChartType::Line;
  stored.points_visible = true;
  d.chart_spec = dataview::ChartCarry{stored};
  ChartsPanel c = synced(d);
  c.prepare(fonts, Palette{}, 1);
  const Rect pr = c.points_box.rect;
  ASSERT_GT(pr.width, 0);
  EXPECT_TRUE(c.points_box.toggled);
  const float x = pr.x + 20, y = pr.y + pr.height / 2;
  EXPECT_TRUE(c.pointer_move(x, y, fonts));
  EXPECT_TRUE(c.points_box.hover);
  EXPECT_FALSE(c.pointer_move(x + 1, y, fonts));
  EXPECT_TRUE(c.pointer_move(x, pr.y + pr.height + 40, fonts));
  EXPECT_FALSE(c.points_box.hover);
  // A click asks for markers off; the box shows the stored setting meanwhile.
  c.pointer_down(x, y, fonts);
  EXPECT_TRUE(c.points_box.pressed);
  const std::optional<ChartSpec> off = c.pointer_up(x, y);
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(off->points_visible, false);
  EXPECT_FALSE(c.points_box.pressed);
  EXPECT_TRUE(c.points_box.toggled);
  // A press dragged off the box asks for nothing.
  c.pointer_down(x, y, fonts);
  EXPECT_FALSE(c.pointer_up(x, pr.y + pr.height + 40).has_value());
  EXPECT_FALSE(c.points_box.pressed);
}

TEST(ChartsTab, TitleSelectionFollowsOnlyAHeldPressAndListsAnimate) {
  auto& fonts = test_fonts();
  Draft d = chart_draft();
  ChartSpec stored;
  stored.title = "Quarterly risk";
  d.chart_spec = dataview::ChartCarry{stored};
  ChartsPanel c = synced(d);
  c.prepare(fonts, Palette{}, 1);
  const Rect t = c.title_input->rect;
  c.pointer_down(t.x + 4, t.y + 5, fonts);
  EXPECT_TRUE(c.pointer_move(t.x + 80, t.y + 5, fonts));
  c.prepare(fonts, Palette{}, 1);
  EXPECT_TRUE(c.title_input->selection_span.has_value());
  c.pointer_up(t.x + 80, t.y + 5);
  // Focused, button up: a move neither selects nor asks for a repaint.
  c.pointer_down(t.x + 4, t.y + 5, fonts);
  c.pointer_up(t.x + 4, t.y + 5);
  EXPECT_FALSE(c.pointer_move(t.x + 80, t.y + 5, fonts));
  c.prepare(fonts, Palette{}, 1);
  EXPECT_FALSE(c.title_input->selection_span.has_value());
  EXPECT_EQ(c.insert_text("Q", fonts)->title, "QQuarterly risk");
  // An open list eases its pointer presence in and out.
  const Rect k = c.combo_rect(ChartsPanel::Kind);
  c.pointer_down(k.x + 5, k.y + 5, fonts);
  ASSERT_TRUE(c.has_open_combo());
  const Rect list = c.combos[ChartsPanel::Kind].popup->list_rect();
  c.pointer_move(list.x + 5, list.y + 5, fonts);
  EXPECT_TRUE(c.animate(0.1f));
  EXPECT_FALSE(c.animate(0.2f));
}

TEST(ChartsTab, StatusNotesPreviewAndStaleMapping) {
  Draft d = chart_draft();
  ChartSpec stored;
  stored.row_grouping_field_id = "gone";
  stored.value_field_id = "gone too";
  d.chart_spec = dataview::ChartCarry{stored};
  ChartsPanel c = synced(d);
  c.set_preview_status({PreviewStatus::Kind::Running, ""});
  const auto notes = c.notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].text, "executing the draft\u2026");
  EXPECT_EQ(notes[2].text, "\u26a0 +2 more notes");
  c.prepare(test_fonts(), Palette{}, 1);
  c.set_preview_status({PreviewStatus::Kind::Failed, "boom"});
  EXPECT_TRUE(c.dirty);
  c.prepare(test_fonts(), Palette{}, 1);
  c.set_preview_status({PreviewStatus::Kind::Failed, "boom"});
  EXPECT_FALSE(c.dirty);
  // Adoption takes the mapping and clears the status.
  chart::ChartResolution r{"desk", std::nullopt, true, chart::ChartSource::RowGrouping, chart::ChartSource::Column};
  c.adopt_preview(chart::ChartModel::make({"a"}, {"s"}, {{1.0}}, false, r));
  EXPECT_EQ(c.status, PreviewStatus{});
  EXPECT_TRUE(c.summary().ends_with("(defaulted: the spec could not be honoured on this shape)"));
  // A mapping whose sources this draft no longer offers never drives an edit.
  c.mapping->categories = ChartSource::ColumnGrouping;
  const ChartSpec e = *c.pick(ChartsPanel::Series, 0);
  EXPECT_EQ(e.categories, ChartSource(ChartSource::Column));
  EXPECT_NE(e.categories, ChartSource(ChartSource::ColumnGrouping));
}


// The preview's axes glide when they change under the same model: a
// smaller preview lays out fewer ticks, and for 0.2 s the old ticks fade
// while the new ones come in.
TEST(ChartsTabPreview, AxesGlideWhenThePreviewChangesSize) {
  ChartsPanel c = synced(chart_draft());
  chart::ChartResolution r{std::nullopt, std::nullopt, false, chart::ChartSource::RowGrouping,
                           chart::ChartSource::Column};
  c.adopt_preview(chart::ChartModel::make({"a", "b"}, {"pnl"}, {{10.0}, {97.0}}, false, r));
  c.prepare(test_fonts(), Palette{}, 1);
  EXPECT_FALSE(c.animate(1.0f / 60)) << "the first layout shows at once";
  c.prepare(test_fonts(), Palette{}, 1);
  EXPECT_FALSE(c.animate(1.0f / 60)) << "an unchanged layout starts nothing";
  const std::size_t tall_ticks = c.view.chart.axis_layout->ticks.size();

  c.bounds.height = 250;
  c.prepare(test_fonts(), Palette{}, 1);
  ASSERT_LT(c.view.chart.axis_layout->ticks.size(), tall_ticks);
  ASSERT_TRUE(c.view.chart.start.has_value()) << "the smaller preview's axes jumped";
  int frames = 0;
  while (c.animate(0.05f)) {
    ASSERT_LT(++frames, 10);
    c.prepare(test_fonts(), Palette{}, 1);
  }
  EXPECT_EQ(frames, 4) << "0.2 s of 0.05 s frames";
  EXPECT_FALSE(c.view.chart.start.has_value());
}

// The summary and notes wrap to the summary width instead of being cut to
// one line, and stop above the preview: a note that needs more lines than
// are left keeps one line ending in "…", and no note is lost.
TEST(ChartsTab, SummaryAndNotesWrapAboveThePreview) {
  auto& fonts = test_fonts();
  const auto joined = [](const ChartsPanel& c) {
    std::string all;
    for (const auto& l : c.text_lines()) all += l.label.shown + " ";
    return all;
  };
  // A 460-px column (the dialog's width, 1020): the Bars note needs two lines.
  ChartsPanel c = synced(chart_draft());
  c.bounds = {20, 20, 1020, 640};
  c.prepare(fonts, Palette{}, 1);
  const float w = 1020 - 560;
  ASSERT_GE(c.text_lines().size(), 4u);
  EXPECT_LE(c.text_lines().size(), 4u);
  for (const auto& l : c.text_lines()) {
    EXPECT_EQ(l.label.shown.find("\u2026"), std::string::npos) << l.label.shown;
    EXPECT_LE(ui_core::text::measure_width(l.label.shown, 11, 14, fonts), w + 0.5f) << l.label.shown;
  }
  EXPECT_NE(joined(c).find("this preview draws stacked vertical bars"), std::string::npos) << joined(c);

  // A narrow column with three notes: four lines at most (the preview starts
  // 66 px below the summary), each note keeps a line, the cut ones end in "…".
  Draft d = chart_draft();
  ChartSpec stored;
  stored.row_grouping_field_id = "gone";
  d.chart_spec = dataview::ChartCarry{stored};
  ChartsPanel n = synced(d);
  n.bounds = {0, 0, 560 + 180, 640};
  n.prepare(fonts, Palette{}, 1);
  ASSERT_EQ(n.notes().size(), 2u);
  ASSERT_EQ(n.text_lines().size(), 4u);
  const auto& lines = n.text_lines();
  EXPECT_TRUE(lines[3].label.shown.starts_with("bar colour")) << lines[3].label.shown;
  EXPECT_TRUE(lines[3].label.shown.ends_with("\u2026")) << lines[3].label.shown;
  EXPECT_TRUE(lines[2].warning);
  for (const auto& l : lines) EXPECT_LE(ui_core::text::measure_width(l.label.shown, 11, 14, fonts), 180.5f);
}

}  // namespace
}  // namespace dataview_config
