/*
 * Turns a grouped table or a pivot into a `ChartModel`: category labels, series labels and a
 * matrix indexed by category, then series, where NaN means "no number". `series_from_rows` and
 * `pivot_series` first settle which source feeds which axis and note in the `ChartResolution` when
 * they had to depart from the configuration. They then collect the row groups with `groups_at`,
 * read the cells through `cell_number` and drop table columns without a single number. The percent
 * flag comes last, because it may only look at columns that survived.
 */
#include "chart/adapt.hpp"

#include <cmath>
#include <limits>

#include "table/panes.hpp"

namespace chart::adapt {

namespace {

// Marks a missing value throughout. NaN compares unequal to itself, so tests for it must use
// `std::isnan`.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool is_percent(const table::ColumnDef& c) { return c.number_format.kind == 1; }

// A visible column. `index` is its position in the table with hidden columns counted, which
// differs from its position in the list: with the second of three columns hidden, the list holds
// indexes 0 and 2. Cells and definitions must be looked up by `index`.
struct Column {
  std::size_t index;
  std::string name;
};

std::vector<Column> visible_plain(const table::TreeBase& tree) {
  std::vector<Column> out;
  for (std::size_t i = 0; i < tree.value_column_count(); ++i) {
    const table::ColumnDef& c = tree.value_column_def(i);
    if (!c.hidden) out.push_back({i, c.title});
  }
  return out;
}

std::vector<Column> visible_pivot_values(const table::PivotBase& pivot) {
  std::vector<Column> out;
  for (std::size_t i = 0; i < pivot.value_field_count(); ++i) {
    const table::ColumnDef& c = pivot.value_field_def(i);
    if (!c.hidden) out.push_back({i, c.title});
  }
  return out;
}

std::vector<std::string> names_of(const std::vector<Column>& cols) {
  std::vector<std::string> out;
  out.reserve(cols.size());
  for (const Column& c : cols) out.push_back(c.name);
  return out;
}

// Even a chart without data carries the resolution, so the caller can still see which axes were
// settled on.
ChartModel empty_model(ChartResolution r) { return ChartModel::make({}, {}, {}, false, std::move(r)); }

Values grid(std::size_t categories, std::size_t series) {
  return Values(categories, std::vector<double>(series, kNaN));
}

}  // namespace

// Infinities, NaN and cells that hold neither a float nor an integer all come out as NaN. Integers
// beyond 2^53 may be rounded by the conversion.
double cell_number(const table::CellValue& cell) {
  double v = kNaN;
  if (const double* f = cell.as_float()) v = *f;
  else if (const std::int64_t* i = cell.as_int()) v = static_cast<double>(*i);
  return std::isfinite(v) ? v : kNaN;
}

// Climbs from the node to the root, then writes the values from the outermost group inward, joined
// by dots: Paris under Europe becomes "Europe.Paris". The root, node 0, adds nothing, so its own
// label is empty.
std::string group_label(const table::TreeBase& tree, table::NodeId node) {
  std::vector<table::NodeId> chain;
  for (table::NodeId at = node; at != 0; at = tree.parent(at)) chain.push_back(at);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) out += '.';
    tree.group_value(*it).append_text(out);
  }
  return out;
}

// Collects the row groups that form an axis, with labels in the same order as nodes. A known level
// title selects the groups at that depth; with no level, or an unknown title, the innermost groups
// are taken. The unknown title is also reported through `missing`. If titles repeat, the first
// match wins.
Groups groups_at(const table::TreeBase& tree, const std::optional<std::string>& level) {
  Groups g;
  std::optional<std::uint16_t> depth;
  if (level) {
    for (std::size_t k = 0; k < tree.level_column_count(); ++k) {
      if (tree.level_column_def(k).title == *level) {
        // The root has depth 0, so level column k holds the groups at depth k + 1. The cap keeps
        // the value within 16 bits.
        depth = static_cast<std::uint16_t>(std::min<std::size_t>(k + 1, 0xFFFF));
        g.level = *level;
        break;
      }
    }
    g.missing = !depth;
  }
  if (tree.node_count() == 0) return g;
  // Depth first, children in order, without recursion (depth can be large).
  std::vector<table::NodeId> stack{0};
  while (!stack.empty()) {
    const table::NodeId at = stack.back();
    stack.pop_back();
    if (at != 0) {
      const bool take = depth ? tree.depth(at) == *depth : tree.group_count(at) == 0;
      if (take) {
        g.nodes.push_back(at);
        g.labels.push_back(group_label(tree, at));
        // A taken group is not descended into, so no group appears together with one of its own
        // subgroups.
        continue;
      }
      if (depth && tree.depth(at) >= *depth) continue;
    }
    const auto& kids = tree.children(at);
    // The stack hands back the last push first, so children are pushed in reverse: pushing 3, 2, 1
    // visits 1, 2, 3. Plain rows are left out.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (tree.is_group(*it)) stack.push_back(*it);
  }
  return g;
}

// Removes the columns whose values are all NaN from `labels` and `values` together. `by_series`
// tells whether columns are the inner index of the matrix or the outer one. Returns the old
// positions of the kept columns in ascending order: if B of A, B, C is empty, the result is 0 and
// 2. Without any rows, each column counts as empty.
std::vector<std::size_t> drop_empty_columns(std::vector<std::string>& labels, Values& values, bool by_series) {
  std::vector<std::size_t> keep;
  if (by_series) {
    for (std::size_t j = 0; j < labels.size(); ++j) {
      bool any = false;
      for (const auto& row : values) {
        if (j < row.size() && !std::isnan(row[j])) {
          any = true;
          break;
        }
      }
      if (any) keep.push_back(j);
    }
    if (keep.size() == labels.size()) return keep;
    labels = table::pick<std::string>(keep, labels);
    for (auto& row : values) {
      std::vector<double> r;
      r.reserve(keep.size());
      // A row shorter than the label list is filled up with NaN, so rows come out equally long.
      for (std::size_t j : keep) r.push_back(j < row.size() ? row[j] : kNaN);
      row = std::move(r);
    }
  } else {
    for (std::size_t c = 0; c < labels.size(); ++c) {
      bool any = false;
      // A label with no entry in `values` counts as empty, which also keeps the picks below in
      // range.
      if (c < values.size())
        for (double v : values[c]) any = any || !std::isnan(v);
      if (any) keep.push_back(c);
    }
    if (keep.size() == labels.size()) return keep;
    labels = table::pick<std::string>(keep, labels);
    values = table::pick<std::vector<double>>(keep, values);
  }
  return keep;
}

// A plain table has no column groups, so the only possible pairs are row groups against columns,
// either way round. Any other request, including the same source twice, falls back to row groups
// as categories and is marked as adjusted.
ChartModel series_from_rows(const table::TreeBase& tree, const ChartConfig& config) {
  ChartSource a = config.categories, b = config.series;
  ChartResolution r;
  if (a == b || a == ChartSource::ColumnGrouping || b == ChartSource::ColumnGrouping) {
    a = ChartSource::RowGrouping;
    b = ChartSource::Column;
    r.adjusted = true;
  }
  r.categories = a;
  r.series = b;
  if (tree.level_column_count() == 0) return empty_model(std::move(r));

  Groups groups = groups_at(tree, config.row_level);
  r.row_level = groups.level;
  r.adjusted = r.adjusted || groups.missing;
  const std::vector<Column> cols = visible_plain(tree);
  std::vector<std::string> col_names = names_of(cols);

  const bool rows_are_categories = a == ChartSource::RowGrouping;
  const std::size_t ng = groups.nodes.size(), nc = cols.size();
  Values values = rows_are_categories ? grid(ng, nc) : grid(nc, ng);
  for (std::size_t g = 0; g < ng; ++g) {
    for (std::size_t c = 0; c < nc; ++c) {
      const double v = cell_number(tree.cell_value(groups.nodes[g], cols[c].index));
      if (rows_are_categories) values[g][c] = v;
      else values[c][g] = v;
    }
  }
  // Only table columns are dropped; a row group without numbers keeps its place on the axis.
  // Columns are the series exactly when rows are the categories, so the one flag serves both
  // purposes.
  const std::vector<std::size_t> kept = drop_empty_columns(col_names, values, rows_are_categories);
  bool percent = false;
  // `kept` holds positions in `cols`, which lead on to the table's own index. One percent column
  // among the kept ones is enough to set the flag; a dropped one has no say.
  for (std::size_t k : kept) percent = percent || is_percent(tree.value_column_def(cols[k].index));
  if (rows_are_categories)
    return ChartModel::make(std::move(groups.labels), std::move(col_names), std::move(values), percent,
                            std::move(r));
  return ChartModel::make(std::move(col_names), std::move(groups.labels), std::move(values), percent, std::move(r));
}

// Charts a pivot along two different axes out of row groups, column keys and columns. The same
// source twice becomes column keys against row groups, and so does a row group and column pair
// when the table has no visible plain column.
ChartModel pivot_series(const table::PivotBase& pivot, const ChartConfig& config) {
  using S = ChartSource;
  const table::TreeBase& tree = pivot.base_tree();
  S a = config.categories, b = config.series;
  ChartResolution r;
  if (a == b) {
    a = S::ColumnGrouping;
    b = S::RowGrouping;
    r.adjusted = true;
  }
  const std::vector<Column> plain = visible_plain(tree);
  // Captures `a` and `b` by reference, so the later call judges the pair as it stands after the
  // fallback.
  auto plain_pair = [&] {
    return (a == S::RowGrouping && b == S::Column) || (a == S::Column && b == S::RowGrouping);
  };
  if (plain_pair() && plain.empty()) {
    a = S::ColumnGrouping;
    b = S::RowGrouping;
    r.adjusted = true;
  }
  r.categories = a;
  r.series = b;
  const bool from_plain = plain_pair();
  if ((a == S::RowGrouping && tree.level_column_count() == 0) || (!from_plain && pivot.value_field_count() == 0))
    return empty_model(std::move(r));

  Groups groups = groups_at(tree, config.row_level);
  r.row_level = groups.level;
  r.adjusted = r.adjusted || groups.missing;
  const std::vector<std::string> key_labels = table::pivot_key_labels(pivot.pivot_keys);
  const std::vector<Column> values_cols = visible_pivot_values(pivot);

  std::size_t chosen = 0;
  // With groups on both axes each point can show only one value column. The configured name picks
  // the first visible match; if it matches none, the first visible column is used and the result
  // is marked as adjusted.
  if (a != S::Column && b != S::Column) {
    if (values_cols.empty()) return empty_model(std::move(r));
    std::optional<std::size_t> named;
    if (config.value_field) {
      for (std::size_t i = 0; i < values_cols.size() && !named; ++i)
        if (values_cols[i].name == *config.value_field) named = i;
      if (!named) r.adjusted = true;
    }
    chosen = named.value_or(0);
    r.value_column = values_cols[chosen].name;
  }

  // The columns of a `Column` axis: plain ones beside row groups, pivot value
  // columns beside column keys.
  const bool column_axis = a == S::Column || b == S::Column;
  const std::vector<Column>& axis_cols = from_plain ? plain : values_cols;
  // The position of each label is also the index used to read its cells below, so these lists must
  // keep the order of `groups.nodes`, the pivot keys and `axis_cols`.
  auto labels_of = [&](S s) -> std::vector<std::string> {
    switch (s) {
      case S::RowGrouping: return groups.labels;
      case S::ColumnGrouping: return key_labels;
      case S::Column: return names_of(axis_cols);
    }
    return {};
  };
  std::vector<std::string> cats = labels_of(a), sers = labels_of(b);
  Values values = grid(cats.size(), sers.size());
  for (std::size_t c = 0; c < cats.size(); ++c) {
    for (std::size_t s = 0; s < sers.size(); ++s) {
      table::CellValue cell;
      if (a == S::RowGrouping && b == S::ColumnGrouping) cell = pivot.cell(groups.nodes[c], s, values_cols[chosen].index);
      else if (a == S::ColumnGrouping && b == S::RowGrouping)
        cell = pivot.cell(groups.nodes[s], c, values_cols[chosen].index);
      else if (a == S::ColumnGrouping && b == S::Column) cell = pivot.cell(0, c, values_cols[s].index);
      else if (a == S::Column && b == S::ColumnGrouping) cell = pivot.cell(0, s, values_cols[c].index);
      else if (a == S::RowGrouping && b == S::Column) cell = tree.cell_value(groups.nodes[c], plain[s].index);
      else cell = tree.cell_value(groups.nodes[s], plain[c].index);
      values[c][s] = cell_number(cell);
    }
  }
  // Stays empty when both axes are groups: nothing is dropped then, and the percent flag comes
  // from the chosen value column instead.
  std::vector<std::size_t> kept;
  if (b == S::Column) kept = drop_empty_columns(sers, values, true);
  else if (a == S::Column) kept = drop_empty_columns(cats, values, false);

  bool percent = false;
  if (!column_axis) {
    percent = is_percent(pivot.value_field_def(values_cols[chosen].index));
  } else {
    for (std::size_t k : kept) {
      // `kept` refers to positions in `axis_cols`, so the definition has to come from the same
      // source that list was built from.
      const table::ColumnDef& def =
          from_plain ? tree.value_column_def(plain[k].index) : pivot.value_field_def(values_cols[k].index);
      percent = percent || is_percent(def);
    }
  }
  return ChartModel::make(std::move(cats), std::move(sers), std::move(values), percent, std::move(r));
}

}  // namespace chart::adapt
