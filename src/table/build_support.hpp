#pragma once
// Build-stage support of the row tree: the shape fingerprint, the group
// path index, change columns, the stage timer of the data view build and its
// diff stage. Runs in the build job that owns the tree.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "dataview/change_set.hpp"
#include "dataview/reply.hpp"
#include "perf/perf.hpp"
#include "table/columns.hpp"
#include "table/tree.hpp"

namespace table {

// SipHash-1-3 (zero keys) over the node count and, per non-root node, its
// parent and label: equal for two builds with the same nodes under the same
// keys, whatever their aggregates.
std::uint64_t shape_hash(const TreeBase& tree);

namespace build {

// Forces the lazily built indexes off the frame thread ("build.paths",
// "build.rank").
void prepare_indexes(const TreeBase& tree, bool paths);

// Runs one build stage, timed under `name` while the profiler is on.
template <class F>
decltype(auto) stage(std::string_view name, F&& body) {
  auto span = perf::span(name);
  return std::forward<F>(body)();
}

// The diff stage ("build.diff"), run when the build has the previous reply
// besides the new one: `out` becomes the changes between them at the
// precisions of the view's `columns` and `pivotColumns`. Holds its own
// reference to both replies while it runs.
void diff_stage(dataview::ChangeSet& out, const dataview::SharedRows& previous, const dataview::SharedRows& next,
                const DataViewSpec& spec);

}  // namespace build

// The change column name for a field: "{label} · Δ prev", then
// "{that} [2]", "[3]"... until unused; the chosen name joins `names`.
std::string delta_column_name(std::set<std::string>& names, const FieldSpec& field);

// The change column of a field: Empty getter, width 110, number format of the
// field, no aggregate, renderer code 4, visible, and flagged like the derived
// columns so that re-aggregation leaves its cells to the change tracker.
template <class R>
TreeColumn<R> delta_column(std::set<std::string>& names, const FieldSpec& field) {
  TreeColumn<R> c;
  c.title = delta_column_name(names, field);
  c.value_of = [](const R&) { return CellValue{}; };
  c.width = 110.0f;
  c.number_format = parse_number_format(field.format.value_or(std::string()));
  c.aggregate = static_cast<std::uint8_t>(Aggregate::None);
  c.painter = kChangePainter;
  c.hidden = false;
  c.derived = true;
  return c;
}

}  // namespace table
