// The Configure view panels at scale: a Fields tab frame (prepare and paint)
// with 5,000 available and 300 selected fields, a search keystroke over the
// 5,000, a value list refilter over 2,000 options, and an idle picker frame,
// which must lay out no label (the `layouts` counter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "dataview-config/charts.hpp"
#include "dataview-config/data_tab.hpp"
#include "dataview-config/inspector.hpp"
#include "dataview-config/names.hpp"
#include "dataview-config/source.hpp"
#include "dataview-config/strip.hpp"
#include "dataview-config/picker.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace dataview_config;

// Counts calls and draws nothing.
struct NullPaint final : ui_paint::Paint {
  // Handed to DoNotOptimize by the frame benchmarks of the Fields and Data tabs, so the painting
  // has a result that is used.
  std::uint64_t calls = 0;
  void fill_rect(Rect, Rgba) override { ++calls; }
  void fill_rounded_rect(Rect, Radii, Rgba) override { ++calls; }
  void stroke_rect(Rect, float, Rgba) override { ++calls; }
  void bordered_rounded_rect(Rect, float, Radii, Rgba, Rgba) override { ++calls; }
  // Gives the rectangle and width back unchanged and adds nothing to the count, as no drawing is
  // requested.
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float, float, Rect, Rgba) override { ++calls; }
  void icon(std::string_view, Rect, Rect, Rgba) override { ++calls; }
  void embed(std::uint32_t, Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, Rect, Rect) override {}
  void image(std::uint64_t, Rect, Rect, float, float) override {}
  void layer_fill_rounded_rect(Rect, Radii, Rgba) override { ++calls; }
  void layer_bordered_rounded_rect(Rect, float, Radii, Rgba, Rgba) override { ++calls; }
  void hairline(Rect, Rgba) override { ++calls; }
  void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, Rgba) override { ++calls; }
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<Rgba, 3>, Rect) override { ++calls; }
};

// Built from the light theme on first use and then shared, so theme conversion is not repeated in
// the frame loops.
const Palette& palette() {
  static const Palette p = Palette::from_theme(ui_paint::Theme::light());
  return p;
}

// Makes a draft with a mix of field states. The first 20 fields become row groupings and the rest
// columns, so 300 gives 20 and 280, while 20 or fewer leaves the columns empty. Of 300 fields, 60
// are summed, 43 hidden and 100 filtered; multiples of 105 have all three.
dataview::Draft big_draft(std::size_t selected) {
  dataview::Draft d;
  for (std::size_t i = 0; i < selected; ++i) {
    dataview::FieldSpec f("s" + std::to_string(i));
    f.name = "Selected field " + std::to_string(i);
    if (i % 5 == 0) f.aggregation_type = dataview::AggregationType::Sum;
    if (i % 7 == 0) f.hidden = true;
    if (i % 3 == 0) {
      dataview::WireFilter w;
      // The limit follows the index, so filters differ from field to field; field 0 gets a limit
      // of 0.
      w.limit = std::int64_t(i);
      f.filter_spec = w;
    }
    (i < 20 ? d.row_groupings : d.columns).push_back(std::move(f));
  }
  return d;
}

// Spreads the fields over 40 categories, 125 in each for 5,000 fields. The "a" prefix keeps these
// ids apart from the "s" ids in big_draft, so no available field is also a selected one.
std::vector<dataview::FieldSpec> big_available(std::size_t n) {
  std::vector<dataview::FieldSpec> out;
  for (std::size_t i = 0; i < n; ++i) {
    dataview::FieldSpec f("a" + std::to_string(i));
    f.name = "Available field " + std::to_string(i);
    f.category = "Category " + std::to_string(i % 40);
    out.push_back(std::move(f));
  }
  return out;
}

// Returns a picker that has been through one prepare with its bounds, draft and field list in
// place, so a benchmark starts from a laid-out panel and not from the first layout.
FieldPicker big_picker() {
  auto& fonts = test_fonts();
  FieldPicker p = FieldPicker::make(fonts);
  p.bounds = {20, 64, 1020, 560};
  p.sync(big_draft(300), fonts);
  p.set_available(big_available(5000));
  p.prepare(fonts, panel_grid_style(palette()), 1);
  return p;
}

// Adds up the layout versions of the picker's labels. Two readings around a loop show whether any
// of these labels was laid out again: equal sums mean an idle frame reused them.
std::uint64_t layout_versions(const FieldPicker& p) {
  std::uint64_t n = 0;
  for (const auto* l : {&p.available_title, &p.selected_title, &p.loading_label, &p.query_label,
                        &p.placeholder_label, &p.remove_glyph}) {
    // These labels may be absent, and an absent one adds nothing to the sum.
    if (*l) n += (*l)->layout_version;
  }
  for (const auto& l : p.shape_labels) n += l.layout_version;
  for (const auto& l : p.note_lines) n += l.layout_version;
  return n;
}

void BM_FieldsTabFrame(benchmark::State& state) {
  FieldPicker p = big_picker();
  const table::TableStyle style = panel_grid_style(palette());
  NullPaint painter;
  // Read after big_picker has done its first prepare, so the initial layouts are not counted.
  const std::uint64_t before = layout_versions(p);
  for (auto _ : state) {
    p.animate(1.0f / 60);
    p.prepare(test_fonts(), style, 1);
    p.paint(painter, palette(), 1);
    p.paint_overlay(painter, palette(), 1);
  }
  state.counters["layouts"] = double(layout_versions(p) - before);
  benchmark::DoNotOptimize(painter.calls);
}
BENCHMARK(BM_FieldsTabFrame)->Unit(benchmark::kMillisecond);

// Types and deletes the same character in turn. The query therefore never grows with the iteration
// count, and the mean covers both a narrowing and a widening search, each with the prepare that
// follows it.
void BM_SearchKeystroke(benchmark::State& state) {
  FieldPicker p = big_picker();
  const table::TableStyle style = panel_grid_style(palette());
  auto& fonts = test_fonts();
  p.search.set_focus(true);
  bool add = true;
  for (auto _ : state) {
    if (add) {
      p.insert_text("7", fonts);
    } else {
      p.backspace(fonts);
    }
    add = !add;
    p.prepare(fonts, style, 1);
  }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_ValueListRefilter(benchmark::State& state) {
  std::vector<std::string> options;
  // Multiplying by 7919 spreads the leading digits, so the number prefixes match scattered
  // options: entry 2 reads "Value option 15838" and entry 16 "Value option 126704".
  for (int i = 0; i < 2000; ++i) options.push_back("Value option " + std::to_string(i * 7919));
  ListFilter f;
  f.set_options(options);
  bool flip = false;
  for (auto _ : state) {
    // Alternates two filters so that no pass repeats the previous one. The upper-case text occurs
    // in entry 16 only when case is ignored, so the comparison has to deal with case as well.
    f.set_filter(flip ? "OPTION 12" : "option 1");
    flip = !flip;
    benchmark::DoNotOptimize(f.shown().size());
  }
}
BENCHMARK(BM_ValueListRefilter)->Unit(benchmark::kMicrosecond);

// Builds a Data tab with 24 properties that cycle through seven types, so the first three types
// occur four times and the others three times. The tab is prepared once before it is returned,
// which keeps the first layout out of the frame timing.
DataPanel big_data_tab() {
  auto& fonts = test_fonts();
  std::vector<dataview::PropertySpecDto> props;
  for (int i = 0; i < 24; ++i) {
    const char* types[] = {"boolean", "enum", "int", "string", "date", "date_range", "list/desk"};
    dataview::PropertySpecDto p;
    p.id = "p" + std::to_string(i);
    p.name = "Property " + std::to_string(i);
    p.type = types[i % 7];
    // Only these two types get a value list: four enum and three list properties with 40 values
    // each, 280 values in total.
    if (p.type == "enum" || p.type == "list/desk") {
      for (int v = 0; v < 40; ++v) p.values.push_back("value " + std::to_string(v));
    }
    props.push_back(std::move(p));
  }
  dataview::DataViewSpec spec;
  spec.name = "Bench";
  spec.data_spec.type = "t";
  DataPanel d = DataPanel::make(ui_core::Date{2026, 3, 1}, fonts);
  d.bounds = {20, 20, 1020, 640};
  // The type id "t" is the one the specification above names, so the tab's selected type is among
  // those listed.
  d.adopt_types(std::vector<dataview::DataTypeDto>{{"t", "Type", ""}});
  d.adopt_properties({PropertyListing::State::Listed, "", props});
  d.sync(spec, fonts);
  d.prepare(fonts);
  return d;
}

void BM_DataTabFrame(benchmark::State& state) {
  DataPanel d = big_data_tab();
  NullPaint painter;
  for (auto _ : state) {
    d.animate(1.0f / 60);
    d.prepare(test_fonts());
    d.paint(painter, palette(), 1);
    d.paint_overlay(painter, palette(), 1);
  }
  // Shows whether the panel still reports itself dirty after the last frame; 0 means the frames
  // left it settled.
  state.counters["dirty_after"] = d.dirty ? 1 : 0;
  benchmark::DoNotOptimize(painter.calls);
}
BENCHMARK(BM_DataTabFrame)->Unit(benchmark::kMillisecond);

// Makes 500 feeds over 20 channels, 25 to a channel, each with a ten-column specification, so
// comparing two catalogues has nested content to go through.
dataview::FeedCatalogue big_catalogue() {
  dataview::FeedCatalogue c;
  for (int i = 0; i < 20; ++i) c.channels.push_back({"c" + std::to_string(i), "Channel " + std::to_string(i)});
  for (int i = 0; i < 500; ++i) {
    dataview::FeedListing f;
    f.channel = "c" + std::to_string(i % 20);
    f.topic = "topic " + std::to_string(i);
    f.status = "live";
    f.publishes = "every minute";
    f.owner = "Owner";
    dataview::DataViewSpec spec;
    spec.name = "View " + std::to_string(i);
    for (int k = 0; k < 10; ++k) spec.columns.push_back(dataview::FieldSpec("field" + std::to_string(k)));
    f.spec = std::move(spec);
    c.feeds.push_back(std::move(f));
  }
  return c;
}

// The equal compare that lets an unchanged catalogue through untouched.
void BM_SetFeedsEqual500(benchmark::State& state) {
  SourcePanel s = SourcePanel::make(test_fonts());
  s.set_feeds(big_catalogue());
  // Built by a second call, so it equals the panel's catalogue in content without being the same
  // object.
  const dataview::FeedCatalogue same = big_catalogue();
  for (auto _ : state) {
    // The catalogue is moved into set_feeds, so each pass needs its own copy; making it is kept
    // out of the timing, which leaves the comparison.
    state.PauseTiming();
    dataview::FeedCatalogue copy = same;
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.set_feeds(std::move(copy)));
  }
}
BENCHMARK(BM_SetFeedsEqual500)->Unit(benchmark::kMillisecond);

void BM_SourceIdleFrame(benchmark::State& state) {
  auto& fonts = test_fonts();
  SourcePanel s = SourcePanel::make(fonts);
  s.rect = {20, 20, 1020, 640};
  s.set_feeds(big_catalogue());
  // Topic 1 was given channel c1, as 1 % 20 is 1, so the reference names a feed that is in the
  // catalogue.
  s.sync({FeedRef{"c1", "topic 1"}, {}, {}, SourceMode::AFeed});
  s.prepare(fonts);
  // Taken after the first prepare, so the counter reports only cards laid out by the idle frames.
  const auto before = s.card_layouts;
  NullPaint painter;
  for (auto _ : state) {
    s.prepare(fonts);
    s.paint(painter, palette(), 1);
  }
  state.counters["card_layouts"] = double(s.card_layouts - before);
}
BENCHMARK(BM_SourceIdleFrame)->Unit(benchmark::kMillisecond);

// A sync with a changed entry list followed by the prepare that rebuilds
// every chip and audit row, over 200 shaped fields.
void BM_StripPrepare200(benchmark::State& state) {
  std::vector<ShapingEntry> a, b;
  for (std::uint64_t i = 0; i < 200; ++i) {
    a.push_back(ShapingEntry{"f" + std::to_string(i), "Field " + std::to_string(i), "filter: x*", i,
                             std::uint8_t(i % 3), 2, std::uint8_t(i % 3 == 2 ? 3 : 0)});
  }
  b = a;
  // One entry shorter than a, 199 against 200. Since the loop switches between them, each sync
  // sees a list that differs from the last.
  b.pop_back();
  ShapingStrip s;
  s.width = 1000;
  bool flip = false;
  for (auto _ : state) {
    s.sync(flip ? a : b);
    flip = !flip;
    s.prepare(test_fonts());
  }
}
BENCHMARK(BM_StripPrepare200)->Unit(benchmark::kMillisecond);

// What the dialog's re-sync costs these panels after a title keystroke in
// the Charts tab (no preview run): the Charts tab, the picker and the
// inspector synced from the edited draft, then prepared.
void BM_SyncPanelsAfterTitleKeystroke(benchmark::State& state) {
  auto& fonts = test_fonts();
  dataview::Draft d = big_draft(40);
  ChartsPanel charts = ChartsPanel::make(fonts);
  charts.bounds = {20, 20, 1020, 640};
  FieldPicker picker = FieldPicker::make(fonts);
  picker.bounds = {20, 64, 700, 560};
  picker.set_available(big_available(500));
  Inspector ins = Inspector::make();
  ins.rect = {740, 64, 300, 560};
  const table::TableStyle style = panel_grid_style(palette());
  int n = 0;
  for (auto _ : state) {
    dataview::ChartSpec spec;
    // The title cycles through ten values, so neighbouring passes always differ, even when "Title
    // 9" is followed by "Title 0", and its length stays the same.
    spec.title = "Title " + std::to_string(n++ % 10);
    d.chart_spec = dataview::ChartCarry{spec};
    charts.sync(d, fonts);
    picker.sync(d, fonts);
    // Inspects the draft after the edit, so the inspector is bound to the same state as the other
    // two panels.
    ins.bind(inspector::inspect_field(d, 2, 0, std::nullopt), fonts);
    charts.prepare(fonts, palette(), 1);
    picker.prepare(fonts, style, 1);
    ins.prepare(fonts);
  }
}
BENCHMARK(BM_SyncPanelsAfterTitleKeystroke)->Unit(benchmark::kMillisecond);

void BM_ChartsFrameLine10k(benchmark::State& state) {
  auto& fonts = test_fonts();
  dataview::Draft d;
  d.row_groupings = {dataview::FieldSpec("t")};
  d.columns = {dataview::FieldSpec("v")};
  dataview::ChartSpec spec;
  spec.chart_type = dataview::ChartType::Line;
  d.chart_spec = dataview::ChartCarry{spec};
  ChartsPanel c = ChartsPanel::make(fonts);
  c.bounds = {20, 20, 1020, 640};
  c.sync(d, fonts);
  std::vector<std::string> cats;
  chart::Values values;
  for (int i = 0; i < 10000; ++i) {
    cats.push_back(std::to_string(i));
    // One value per category, added in step so both lists have 10,000 entries. The sine repeats
    // about every 628 points, which gives a line with some sixteen waves instead of a flat one.
    values.push_back({std::sin(i * 0.01) * 100});
  }
  // The model is built and adopted once, after the sync, so the loop measures frames over a
  // finished preview.
  c.adopt_preview(chart::ChartModel::make(std::move(cats), {"v"}, std::move(values), false, {}));
  NullPaint painter;
  for (auto _ : state) {
    c.animate(1.0f / 60);
    c.prepare(fonts, palette(), 1);
    c.paint(painter, palette());
    c.paint_preview(painter, palette());
  }
}
BENCHMARK(BM_ChartsFrameLine10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
