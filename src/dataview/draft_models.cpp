// The field inspector's and the Charts tab's models of a draft.
#include <algorithm>

#include "dataview/draft.hpp"

namespace dataview {

namespace {

using A = AggregationType;

// The date test comes before the return type, so a "date" field that returns a string still gets
// the date list. The code choices go on the end: a string field with the id "Custom.x" in a
// pivoting draft is offered None, Concat, Distinct, Count, Code and Calculate, in that order.
std::vector<AggregationType> aggregations_for(const FieldSpec& f, bool pivot) {
  std::vector<AggregationType> out;
  const bool date = f.type == "date" || f.type == "datetime";
  // A field with no return type, or with one this build does not name, is not a string and falls
  // through to the numeric list below.
  const bool string = f.return_type && f.return_type->kind() == ValueType::String;
  if (date) {
    out = {A::None, A::Min, A::Max, A::Count, A::Distinct};
  } else if (string) {
    out = {A::None, A::Concat, A::Distinct, A::Count};
  } else {
    out = {A::None, A::Sum, A::SumAbs, A::CumSum, A::Avg, A::Min, A::Max, A::Count};
  }
  if (f.id.size() >= 7 && f.id.starts_with("Custom.")) {
    out.push_back(A::Code);
    if (pivot) out.push_back(A::Calculate);
  }
  return out;
}

// The field's type decides first and its return type second. Among the return types only Double
// has formats, so an Int or Long field that is not a date gets an empty list.
std::vector<std::string_view> formats_for(const FieldSpec& f) {
  if (f.type == "datetime") {
    return {"Date & Time", "Daily", "Weekly", "Monthly", "Quarterly", "Annual", "Hourly", "30 Minute", "15 Minute",
            "5 Minute"};
  }
  if (f.type == "date") return {"Daily", "Weekly", "Monthly", "Quarterly", "Annual"};
  if (f.return_type && f.return_type->kind() == ValueType::Double) {
    return {"DP0", "DP1", "DP2", "DP4", "DP6", "DP8", "PC0", "PC1", "PC2", "PC3", "PC4", "PC6", "PC8"};
  }
  return {};
}

bool is_source(const ChartSource& s, ChartSource::Kind k) { return s.kind() == k; }

// Whether the chart's own axes can be drawn from the draft.
bool valid_pair(const std::optional<ChartSource>& categories, const std::optional<ChartSource>& series,
                const Draft& draft) {
  if (!categories || !series || *categories == *series) return false;
  // Two different unnamed sources pass the equality test above, so they have to be refused here.
  if (categories->is_other() || series->is_other()) return false;
  const bool uses_column_grouping = is_source(*categories, ChartSource::ColumnGrouping) ||
                                    is_source(*series, ChartSource::ColumnGrouping);
  // Only the pivot flag is tested: a pivoting draft with an empty column grouping list still
  // passes.
  if (uses_column_grouping && !draft.pivot) return false;
  const bool rows_with_columns =
      (is_source(*categories, ChartSource::RowGrouping) && is_source(*series, ChartSource::Column)) ||
      (is_source(*categories, ChartSource::Column) && is_source(*series, ChartSource::RowGrouping));
  // In a pivot, rows against columns needs at least one column that is not hidden. An empty column
  // list fails as well, since any_of over nothing is false. Outside a pivot this is not checked.
  if (draft.pivot && rows_with_columns) {
    const bool visible = std::any_of(draft.columns.begin(), draft.columns.end(),
                                     [](const FieldSpec& f) { return !f.hidden; });
    if (!visible) return false;
  }
  return true;
}

}  // namespace

std::optional<InspectorModel> InspectorModel::for_field(const Draft& draft, Placement placement, std::size_t index) {
  // An enum can hold a number outside its enumerators, so the range is checked before the value
  // selects a list.
  if (static_cast<std::uint8_t>(placement) > 3) return std::nullopt;
  const auto& list = draft.placement(placement);
  if (index >= list.size()) return std::nullopt;
  const FieldSpec& f = list[index];
  InspectorModel m;
  // A negative limit leaves `m.limit` unset, while the filter copied on the next line still
  // carries it.
  if (f.filter_spec && f.filter_spec->limit && *f.filter_spec->limit >= 0) m.limit = f.filter_spec->limit;
  m.filter = f.filter_spec;
  m.id = f.id;
  m.name = f.name.value_or("");
  m.aggregation_choices = aggregations_for(f, draft.pivot);
  m.format_choices = formats_for(f);
  m.code = f.code;
  const bool grouping = placement == Placement::RowGroupings || placement == Placement::ColumnGroupings;
  m.limit_hint = grouping ? "Top N groups at this level" : "Row cap, applied before grouping";
  m.bar = f.cell_type && (f.cell_type->type == "Bar" || f.cell_type->type == "SignedBar");
  m.placement = static_cast<std::uint8_t>(placement);
  return m;
}

// Settles the chart in steps that build on each other: the specification to show, then the axes
// actually drawn, then the field choices. `m.spec` keeps the axes as read even when the drawn ones
// in `m.categories` and `m.series` differ.
ChartsModel ChartsModel::from_draft(const Draft& draft) {
  ChartsModel m;
  const bool pivoting_with_columns = draft.pivot && !draft.column_groupings.empty();
  const bool has_rows = !draft.row_groupings.empty();

  const ChartSpec* read = draft.chart_spec ? draft.chart_spec->known() : nullptr;
  if (read) {
    m.spec = *read;
  } else {
    m.spec = ChartSpec{};
    m.spec.chart_type = ChartType::Bar;
    // Default axes, categories then series: rows with pivoted columns give ColumnGrouping and
    // RowGrouping; rows alone, RowGrouping and Column; pivoted columns alone, ColumnGrouping and
    // Column; neither, Column and RowGrouping.
    if (has_rows) {
      m.spec.categories = pivoting_with_columns ? ChartSource::ColumnGrouping : ChartSource::RowGrouping;
    } else {
      m.spec.categories = pivoting_with_columns ? ChartSource::ColumnGrouping : ChartSource::Column;
    }
    m.spec.series = has_rows != pivoting_with_columns ? ChartSource::Column : ChartSource::RowGrouping;
    m.no_chart_spec = true;
    // Separates a chart that is present but not readable from one that is absent: only the former
    // sets `unrecognised_kind`, to "?" when no chartType text can be found.
    if (draft.chart_spec) {
      const json::Value* raw = draft.chart_spec->raw();
      const json::Value* kind = raw && raw->is_object() ? raw->as_object().find("chartType") : nullptr;
      m.unrecognised_kind = kind && kind->is_string() ? kind->as_string() : std::string("?");
    }
  }

  if (valid_pair(m.spec.categories, m.spec.series, draft)) {
    m.categories = *m.spec.categories;
    m.series = *m.spec.series;
  } else {
    // This fallback depends on the pivot flag alone. A chart saved with ColumnGrouping categories,
    // for example, is drawn as RowGrouping against Column once the draft stops pivoting.
    m.categories = draft.pivot ? ChartSource::ColumnGrouping : ChartSource::RowGrouping;
    m.series = draft.pivot ? ChartSource::RowGrouping : ChartSource::Column;
    m.axes_defaulted = true;
  }

  for (const FieldSpec& f : draft.row_groupings) m.row_field_choices.push_back({f.id, display_name(f)});
  // The first choice with the saved id is selected. An id that matches none is kept as stale
  // rather than dropped, and with no saved id both stay unset.
  if (const auto& id = m.spec.row_grouping_field_id) {
    for (std::size_t i = 0; i < m.row_field_choices.size(); ++i) {
      if (m.row_field_choices[i].id == *id) {
        m.row_field_index = i;
        break;
      }
    }
    if (!m.row_field_index) m.stale_row_field_id = *id;
  }

  // Hidden pivot columns are left out, unlike hidden row groupings above, so a saved id that names
  // one ends up stale. Without a pivot the list is empty and any saved id is stale.
  if (draft.pivot) {
    for (const FieldSpec& f : draft.pivot_columns) {
      if (!f.hidden) m.value_field_choices.push_back({f.id, display_name(f)});
    }
  }
  // Reads the resolved axes, not those in `m.spec`, so it must come after the fallback above.
  m.value_field_applies = draft.pivot && !is_source(m.categories, ChartSource::Column) &&
                          !is_source(m.series, ChartSource::Column);
  if (const auto& id = m.spec.value_field_id) {
    for (std::size_t i = 0; i < m.value_field_choices.size(); ++i) {
      if (m.value_field_choices[i].id == *id) {
        m.value_field_index = i;
        break;
      }
    }
    if (!m.value_field_index) m.stale_value_field_id = *id;
  }

  // ColumnGrouping stays in the list without a pivot, with its flag false.
  m.axis_choices = {ChartAxisChoice{ChartSource::RowGrouping, true},
                    ChartAxisChoice{ChartSource::ColumnGrouping, draft.pivot},
                    ChartAxisChoice{ChartSource::Column, true}};
  return m;
}

// Choosing the source the other axis already uses swaps the two, so a pair that starts distinct
// stays distinct. From RowGrouping and Column, setting the series to RowGrouping gives Column and
// RowGrouping. The starting axes come from `pair`, and those held by `chart` are overwritten.
ChartSpec with_axis_source(const ChartSpec& chart, std::pair<ChartSource, ChartSource> pair, ChartAxis axis,
                           const ChartSource& source) {
  auto [categories, series] = std::move(pair);
  ChartSpec out = chart;
  if (axis == ChartAxis::Series) {
    if (source == categories) categories = series;
    series = source;
  } else {
    if (source == series) series = categories;
    categories = source;
  }
  out.categories = std::move(categories);
  out.series = std::move(series);
  return out;
}

}  // namespace dataview
