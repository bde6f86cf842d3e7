/*
 * Turns a chart specification into a ChartConfig, and a table of values into the model and
 * statistics that the marks are drawn from. from_spec() and for_build() share config_of(), which
 * starts from the defaults and overwrites what the specification names; they differ in where the
 * fields and the pivot mode come from. ChartModel::make() hands its table to
 * ChartStats::compute(), whose one pass over the values yields the stacked spans, the axis ranges,
 * the largest magnitude and the pie shares.
 */
#include "chart/model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace chart {

namespace {

// Both tables are indexed by the enum value and searched to convert back, so their order must
// follow ChartSource and ChartKind in the header.
constexpr std::array<std::string_view, 3> kSourceWire{"ROW_GROUPING", "COLUMN_GROUPING", "COLUMN"};
constexpr std::array<std::string_view, 5> kKindWire{"BAR", "LINE", "AREA", "HEATMAP", "PIE"};

// A source named exactly by the view specification, else none.
std::optional<ChartSource> named_source(const std::optional<dataview::ChartSource>& s) {
  // An absent or unrecognised source gives none, which lets config_of() keep the default for the
  // pivot mode.
  if (!s || s->is_other()) return std::nullopt;
  for (std::size_t i = 0; i < kSourceWire.size(); ++i)
    if (s->wire() == kSourceWire[i]) return static_cast<ChartSource>(i);
  return std::nullopt;
}

// The defaults must come first, since the later lines replace only what is given. The row level is
// looked up among the row groupings and the value field among the pivot columns.
ChartConfig config_of(const dataview::ChartSpec& spec, std::span<const dataview::FieldSpec> rows,
                      std::span<const dataview::FieldSpec> pivot_columns, bool pivots) {
  ChartConfig c = ChartConfig::defaults(pivots);
  c.title = spec.title.value_or(std::string());
  if (spec.row_grouping_field_id) c.row_level = ChartConfig::field_display_name(*spec.row_grouping_field_id, rows);
  if (spec.value_field_id) c.value_field = ChartConfig::field_display_name(*spec.value_field_id, pivot_columns);
  if (auto s = named_source(spec.categories)) c.categories = *s;
  if (auto s = named_source(spec.series)) c.series = *s;
  c.show_points = spec.points_visible.value_or(false);
  c.kind = kind_from_wire(spec.chart_type.wire());
  return c;
}

}  // namespace

std::string_view wire_name(ChartSource s) { return kSourceWire[static_cast<std::size_t>(s)]; }
std::string_view wire_name(ChartKind k) { return kKindWire[static_cast<std::size_t>(k)]; }

ChartKind kind_from_wire(std::string_view name) {
  for (std::size_t i = 0; i < kKindWire.size(); ++i)
    if (kKindWire[i] == name) return static_cast<ChartKind>(i);
  return ChartKind::Bar;
}

std::string ChartConfig::field_display_name(std::string_view id, std::span<const dataview::FieldSpec> fields) {
  for (const dataview::FieldSpec& f : fields) {
    if (f.id == id) return f.name ? *f.name : f.id;
  }
  return std::string(id);
}

ChartConfig ChartConfig::defaults(bool pivots) {
  ChartConfig c;
  c.categories = pivots ? ChartSource::ColumnGrouping : ChartSource::RowGrouping;
  c.series = pivots ? ChartSource::RowGrouping : ChartSource::Column;
  return c;
}

ChartConfig ChartConfig::from_spec(const dataview::ChartSpec& spec, const dataview::Draft& draft) {
  // A draft pivots while it is edited as a pivot and has column groupings:
  // only then does it write them back.
  const bool pivots = draft.pivot && !draft.column_groupings.empty();
  return config_of(spec, draft.row_groupings, draft.pivot_columns, pivots);
}

ChartConfig ChartConfig::for_build(const dataview::DataViewSpec& view, bool pivot_build) {
  if (view.chart_spec) {
    // With a readable specification the mode is the view's own and pivot_build is ignored. A chart
    // that known() cannot give falls through to the defaults below.
    if (const dataview::ChartSpec* spec = view.chart_spec->known())
      return config_of(*spec, view.row_groupings, view.pivot_columns, view.pivots());
  }
  return defaults(pivot_build);
}

// Covers only the categories that have both a name and a row of values. The row {5, -2, 3} gives
// spans 0..5, -2..0 and 5..8, a stack range of -2..8, a value range of -2..5, a max_abs of 5 and a
// pie sum of 8.
ChartStats ChartStats::compute(std::span<const std::string> categories, const Values& values) {
  ChartStats st;
  const std::size_t n = std::min(categories.size(), values.size());
  st.stacks.resize(n);
  double pos_max = 0, neg_min = 0;
  double vmin = std::numeric_limits<double>::infinity(), vmax = -std::numeric_limits<double>::infinity();
  double max_abs = 0;
  std::vector<double> sums(n, 0.0);
  double total = 0;
  for (std::size_t c = 0; c < n; ++c) {
    const auto& row = values[c];
    auto& spans = st.stacks[c];
    spans.resize(row.size());
    double P = 0, N = 0, positive = 0;
    for (std::size_t s = 0; s < row.size(); ++s) {
      const double v = row[s];
      if (std::isnan(v)) {
        // A missing value leaves both totals alone. Its span has no usable extent, so readers must
        // test present first. A zero, by contrast, is present with an empty span.
        spans[s] = {false, P, N};
        continue;
      }
      if (v >= 0) {
        spans[s] = {true, P, P + v};
        P += v;
      } else {
        spans[s] = {true, N + v, N};
        N += v;
      }
      vmin = std::min(vmin, v);
      vmax = std::max(vmax, v);
      max_abs = std::max(max_abs, std::fabs(v));
      // An infinite value is kept out of the pie sums, because an infinite total would turn the
      // shares into 0 or NaN.
      if (std::isfinite(v) && v > 0) positive += v;
    }
    pos_max = std::max(pos_max, P);
    neg_min = std::min(neg_min, N);
    sums[c] = positive;
    total += positive;
  }
  // Both extremes start at 0, so a stack range contains zero. When nothing rises above or falls
  // below it, 0..1 avoids an empty range.
  if (pos_max == 0 && neg_min == 0) {
    st.stack_min = 0;
    st.stack_max = 1;
  } else {
    st.stack_min = neg_min;
    st.stack_max = pos_max;
  }
  // With no value at all vmin is still infinite, and the range becomes 0..1.
  if (!std::isfinite(vmin)) {
    st.value_min = 0;
    st.value_max = 1;
  } else if (vmin == vmax) {
    // Equal values get a margin of a tenth, but at least 1: 50 gives 45..55 and 3 gives 2..4.
    const double p = std::max(std::fabs(vmin) / 10.0, 1.0);
    st.value_min = vmin - p;
    st.value_max = vmin + p;
  } else {
    st.value_min = vmin;
    st.value_max = vmax;
  }
  st.max_abs = max_abs == 0 ? 1.0 : max_abs;
  // Without a positive sum there are no slices, and pie() then shows its message. Categories with
  // a sum of 0 are left out, so each slice carries its category index.
  if (total > 0) {
    for (std::size_t c = 0; c < n; ++c)
      if (sums[c] > 0) st.slices.push_back({c, sums[c] / total});
  }
  return st;
}

ChartModel ChartModel::make(std::vector<std::string> categories, std::vector<std::string> series, Values values,
                            bool percent, ChartResolution resolution) {
  ChartModel m;
  // The statistics read the categories and values, so they must be computed before the moves below
  // empty the arguments.
  m.stats = ChartStats::compute(categories, values);
  m.categories = std::move(categories);
  m.series = std::move(series);
  m.values = std::move(values);
  m.percent = percent;
  m.resolution = std::move(resolution);
  return m;
}

}  // namespace chart
