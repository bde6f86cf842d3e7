// A split-mode pane frame (tick, prepare, paint) over a 1,000,000-row tree
// with a 10,000-point chart; `prepare` with a clean and a dirty text step;
// wake-ups over 10 s of an idle and of a spinning pane.
#include <benchmark/benchmark.h>

#include <string>

#include "dataview-pane/pane.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace dataview_pane;

dataview::FieldSpec field(std::string id) {
  dataview::FieldSpec f;
  f.id = std::move(id);
  f.name = f.id;
  f.aggregation_type = dataview::AggregationType::from_wire("SUM");
  return f;
}

// 100 x 100 groups (the chart's 10,000 categories) over 1,000,000 leaves.
struct Fixture {
  // The pane starts empty, and the constructor body gives it its data and view state.
  DataViewPane pane = DataViewPane::make(test_fonts());
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  table::TableStyle style = table::TableStyle::fallback();

  Fixture() {
    DataViewSpec spec;
    spec.name = "frame";
    spec.row_groupings = {field("region"), field("desk")};
    spec.columns = {field("v0")};
    // The chart takes the desks: 10,000 categories.
    dataview::ChartSpec chart;
    chart.chart_type = dataview::ChartType(dataview::ChartType::Bar);
    // Desk is the second grouping level. The keys D0 to D99 repeat under each region, so it takes
    // region and desk together to tell the 10,000 desks apart.
    chart.row_grouping_field_id = "desk";
    spec.chart_spec = dataview::ChartCarry{chart};
    std::vector<dataview::RowDraft> rows;
    for (int a = 0; a < 100; ++a) {
      dataview::RowDraft region;
      region.key = "R" + std::to_string(a);
      for (int b = 0; b < 100; ++b) {
        dataview::RowDraft desk;
        desk.key = "D" + std::to_string(b);
        // Gives every desk its own value from 0 to 9,999: region 3, desk 7 holds 307. It is set
        // directly and is not the sum of the desk's leaves, which is 4,950 everywhere.
        desk.cells["v0"] = double(a * 100 + b);
        for (int c = 0; c < 100; ++c) {
          dataview::RowDraft leaf;
          leaf.key = "T" + std::to_string(c);
          leaf.cells["v0"] = double(c);
          desk.children.push_back(std::move(leaf));
        }
        region.children.push_back(std::move(desk));
      }
      rows.push_back(std::move(region));
    }
    RequestState r;
    r.spec_in_effect = spec;
    // The drafts are moved into the rows, so the million leaves are not held twice by this
    // constructor.
    r.data = std::make_shared<const dataview::Rows>(dataview::TreeRows::from(std::move(rows)));
    r.model_serial = 1;
    // Size, front flag and split mode are all set before the single rebuild at the end.
    pane.bounds = {0, 0, 1600, 900};
    pane.fronted = true;
    pane.restore_view_state([] {
      dataview::DataViewViewState s;
      s.mode = dataview::ViewMode::Split;
      return s;
    }());
    pane.rebuild_inline(r, {"frame"});
  }
};

// One pane serves both BM_SplitFrame and BM_Prepare, so state that one leaves in it is seen by the
// other. It is built on first use and never freed, which spares the teardown of a million rows at
// exit.
Fixture& fixture() {
  static Fixture* f = new Fixture();
  return *f;
}

void BM_SplitFrame(benchmark::State& state) {
  Fixture& f = fixture();
  static const ui_icons::IconSet icons = ui_icons::IconSet::build();
  const ui_paint::Rect window{0, 0, 1600, 900};
  for (auto _ : state) {
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, window, ui_paint::Rgba{}, 1.0f);
    // The frame advances by a sixtieth of a second whatever the real time taken, so the animation
    // steps do not depend on the machine's speed.
    f.pane.tick(1.0f / 60.0f);
    f.pane.prepare(test_fonts(), f.style, 1.0f);
    f.pane.paint(p, test_fonts(), f.palette, 0, 0);
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["rows"] = double(f.pane.row_count);
  // The chart may be null, and the counter then reads 0 instead of following the pointer.
  state.counters["chart points"] = f.pane.chart ? double(f.pane.chart->chart.categories.size()) : 0.0;
}
BENCHMARK(BM_SplitFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Prepare(benchmark::State& state) {
  Fixture& f = fixture();
  const bool dirty = state.range(0) != 0;
  for (auto _ : state) {
    // Written before every call, so that each iteration starts from the same flag whatever the
    // previous prepare left in it.
    f.pane.dirty = dirty;
    f.pane.prepare(test_fonts(), f.style, 1.0f);
  }
}
BENCHMARK(BM_Prepare)->Arg(0)->Arg(1)->ArgNames({"dirty"})->Unit(benchmark::kMicrosecond);

// Wake-ups the pane asks for over 10 s of simulated time.
void BM_WakeUps(benchmark::State& state) {
  const bool spinning = state.range(0) != 0;
  DataViewPane pane = DataViewPane::make(test_fonts());
  pane.status = spinning ? StatusState::Refreshing : StatusState::DataAsOf;
  // The spinner runs on the pane's clock: the simulated time is injected.
  pane.clock_injected = true;
  // Set back to 0 at the start of each pass, so the counters below report the last pass and not a
  // sum.
  double wakes = 0;
  for (auto _ : state) {
    pane.now_ms = 0;
    pane.tick(0);
    wakes = 0;
    // The clock jumps straight from one requested wake-up to the next, and a pane that asks for
    // none leaves the loop at once. The limit is tested before the step, so a wake-up that lands
    // past 10,000 ms still counts.
    while (pane.now_ms < 10000) {
      auto at = pane.next_frame_at();
      if (!at) break;
      const std::uint64_t before = pane.now_ms;
      // next_frame_at answers in seconds and the clock runs in milliseconds: 0.25 becomes 250. The
      // fraction of a millisecond is cut off.
      pane.now_ms = static_cast<std::uint64_t>(*at * 1000.0);
      // The clock is moved first, then tick gets the time passed in seconds: from 250 to 500 ms it
      // is 0.25.
      pane.tick(static_cast<float>(pane.now_ms - before) / 1000.0f);
      ++wakes;
    }
  }
  state.counters["wakes in 10 s"] = wakes;
  state.counters["per second"] = wakes / 10.0;
}
// One pass is enough, as the result is a count over simulated time and not a duration.
BENCHMARK(BM_WakeUps)->Arg(0)->Arg(1)->ArgNames({"spinner"})->Iterations(1);

}  // namespace
