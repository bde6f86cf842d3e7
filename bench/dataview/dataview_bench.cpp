// View specification and tab state JSON.
//
// Measured: a 200-field view with filters, cell styles and a chart read from
// text and written back (target: well under 1 ms), the same through a
// document, and a tab's personal state with 10,000 collapsed keys written as
// text (runs on the frame thread) and read back.

#include <benchmark/benchmark.h>

#include <string>

#include "dataview/dataview.hpp"
#include "json/json.hpp"

namespace {

using namespace dataview;

// The text comes from the writer itself, so the benchmarks read the form that write_text produces.
std::string make_view_text() {
  DataViewSpec s;
  s.name = "Positions by fund";
  s.data_spec.type = "Positions";
  s.data_spec.properties["fundIds"] = {PropertyValue::List{{"F1", "F2", "F3"}}};
  s.data_spec.properties["dateRange"] = {PropertyValue::DateRange{"P5D", "today"}};
  // The first three fields become row groupings and the other 197 columns. Filters go on every
  // third field (67) and cell styles on every fifth (40), so 14 fields, such as 0 and 15, carry
  // both.
  for (int i = 0; i < 200; ++i) {
    FieldSpec f("Position.field" + std::to_string(i));
    // The accented letter puts a non-ASCII character into every name, so reading and writing are
    // not measured on plain ASCII alone.
    f.name = "Field \u00e9 " + std::to_string(i);
    f.format = "DP2";
    f.aggregation_type = AggregationType::Sum;
    if (i % 3 == 0) {
      WireFilter filter;
      filter.wildcards = WireFilter::parse_wildcards("^abc|def$|!x");
      filter.values = {"one", "two", "three"};
      filter.limit = 100;
      f.filter_spec = filter;
    }
    if (i % 5 == 0) {
      WireCellType c;
      c.type = "bar";
      c.value_color_aliases = {{"neg", "#ff0000"}, {"pos", "#00ff00"}};
      f.cell_type = c;
    }
    (i < 3 ? s.row_groupings : s.columns).push_back(std::move(f));
  }
  ChartSpec chart;
  chart.chart_type = ChartType::Line;
  chart.title = "P&L";
  // A member outside the chart's named fields, with a nested array and numbers in several
  // spellings, so the round trip also carries free-form JSON.
  chart.extras["legacy"] = *json::parse(R"({"a":[1,2.50,3e2],"b":"x"})");
  s.chart_spec = ChartCarry{std::move(chart)};
  std::string out;
  s.write_text(out);
  return out;
}

void BM_ViewRoundTripText(benchmark::State& state) {
  const std::string text = make_view_text();
  std::string out;
  for (auto _ : state) {
    auto spec = DataViewSpec::from_str(text);
    // Clearing normally keeps the storage, so after the first pass the write is timed without
    // regrowing the buffer.
    out.clear();
    spec->write_text(out);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts the input text once per iteration, although each iteration both reads and writes it.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ViewRoundTripText)->Unit(benchmark::kMicrosecond);

void BM_ViewRoundTripDocument(benchmark::State& state) {
  const std::string text = make_view_text();
  for (auto _ : state) {
    auto doc = json::parse(text);
    // The parsed document is moved into the spec and a new one is built for writing. The output
    // string is also new each time, unlike in the text benchmark.
    auto spec = DataViewSpec::from_value(std::move(*doc));
    std::string out = json::to_text(spec->write_json());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ViewRoundTripDocument)->Unit(benchmark::kMicrosecond);

DataViewViewState make_state() {
  DataViewViewState s;
  // The literal is split because a hex escape takes every hex digit that follows: joined up, the b
  // of "book" would become part of the escape.
  for (int i = 0; i < 10'000; ++i) s.tree.collapsed.push_back("fund\x1f" "book" + std::to_string(i));
  for (int i = 0; i < 40; ++i) s.tree.widths["col" + std::to_string(i)] = 80.5f + static_cast<float>(i);
  s.mode = ViewMode::Split;
  s.split_fraction = 0.25f;
  return s;
}

void BM_StateWrite10kCollapsed(benchmark::State& state) {
  const DataViewViewState s = make_state();
  std::string out;
  for (auto _ : state) {
    out.clear();
    // Matters on the first pass only, when the string has no storage of its own yet.
    out.reserve(128);
    s.write_json(out);
    benchmark::DoNotOptimize(out.data());
  }
  // The string still holds the last pass's text, so this is the size of one written state.
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_StateWrite10kCollapsed)->Unit(benchmark::kMicrosecond);

void BM_StateRead10kCollapsed(benchmark::State& state) {
  std::string text;
  make_state().write_json(text);
  for (auto _ : state) {
    auto s = DataViewViewState::read_json(text);
    benchmark::DoNotOptimize(s->tree.collapsed.data());
  }
}
BENCHMARK(BM_StateRead10kCollapsed)->Unit(benchmark::kMicrosecond);

}  // namespace
// Expands to main, so it has to stand outside the unnamed namespace and can appear only once in a
// program.
BENCHMARK_MAIN();
