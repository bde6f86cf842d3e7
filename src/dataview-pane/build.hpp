#pragma once
// The view build: one decoded reply and one view specification in, a
// `BuiltView` out (the grid's row tree or pivot, the filter applied with its
// totals row, the lazy indexes forced, the chart model, the changes against
// the previous reply), with everything the pane needs to decide later
// whether the result still matches what it shows.
//
// Pure computation over owned inputs and read-only shared handles: it runs as
// the "pipeline.build" job on a "dataview-pipeline" worker or inline on the
// frame thread, keeps no state between builds and touches no pane. The built
// tree stays in a `unique_ptr` until the view is published (`publish`), so
// the change decoration can prove it is the tree's sole owner.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chart/model.hpp"
#include "dataview/change_set.hpp"
#include "dataview/reply.hpp"
#include "dataview/spec.hpp"
#include "table/filter.hpp"
#include "table/pivot.hpp"
#include "table/reply_build.hpp"
#include "table/tree.hpp"

namespace dataview_pane {

using dataview::DataViewSpec;
// A decoded tree or pivot reply (index 0 tree, 1 pivot), shared read-only.
using ViewData = dataview::Rows;
using SharedData = dataview::SharedRows;
using ChartSettings = chart::ChartConfig;
using ReplyDiff = dataview::ChangeSet;

enum class BuildKind : std::uint8_t { Tree = 0, Pivot = 1 };

// The pane's filter: the global text, per-column texts by column key, and an
// option that travels with it and is compared as a whole.
struct PaneFilter {
  std::string text;
  std::map<std::string, std::string> column_texts;
  std::optional<std::uint16_t> option;

  table::FilterSet to_set() const { return {text, column_texts, option}; }
  // Neither the text nor any column text parses to a term.
  bool is_empty() const { return table::filter::is_empty(to_set()); }
  friend bool operator==(const PaneFilter&, const PaneFilter&) = default;
};

// Row keys a grid's view state tracks, with a companion value from the same
// view state that travels into the resolution unchanged.
struct TrackedPaths {
  std::vector<std::string> keys;
  std::uint64_t companion = 0;
};

// The tracked keys found in a new tree: one node per key, none when gone.
struct ResolvedPaths {
  std::vector<std::optional<table::NodeId>> nodes;
  std::uint64_t companion = 0;
};

// The sort mark a view's grids show, from the view spec's columns.
struct ViewSortKey {
  std::string key;
  std::int32_t sort_idx = 0;
  bool descending = false;
  friend bool operator==(const ViewSortKey&, const ViewSortKey&) = default;
};

struct BuildRequest {
  DataViewSpec spec;
  SharedData data;
  SharedData previous_data;  // the base of the diff, when given
  std::uint64_t serial = 0;
  bool want_chart = false;
  bool want_paths = false;
  PaneFilter filter;
  std::shared_ptr<const TrackedPaths> tracked_paths;
  bool decorate = false;
  std::string label;  // the tab's job key, for log lines only
};

struct BuiltView {
  BuildKind kind = BuildKind::Tree;
  // The built rows, owned alone until `publish` (one of the two, by kind).
  std::unique_ptr<table::ReplyTree> tree;
  std::unique_ptr<table::ReplyPivot> pivot;
  // After `publish`: the same rows shared read-only.
  std::shared_ptr<const table::ReplyTree> shared_tree;
  std::shared_ptr<const table::ReplyPivot> shared_pivot;

  std::optional<ResolvedPaths> resolved;
  ChartSettings chart_settings;
  DataViewSpec spec;
  PaneFilter filter;
  table::FilterOutcome filter_outcome;
  std::optional<chart::ChartModel> chart;
  std::optional<ViewSortKey> sort_key;
  std::shared_ptr<const ReplyDiff> diff;
  std::uint64_t shape_hash = 0;
  std::uint64_t leaf_count = 0;
  std::uint64_t serial = 0;
  bool decorated = false;
  bool empty = false;

  bool published() const { return !tree && !pivot; }
  // Moves the owned rows into the shared handles; idempotent.
  void publish();
  // The row tree, owned or shared (the pivot's row tree for pivots).
  const table::TreeBase* row_tree() const;
};

// The sort key of a view spec: among visible `columns` sorted ascending or
// descending, the smallest `sortIdx` (absent counts as 2147483647), the
// earlier entry on ties.
std::optional<ViewSortKey> view_sort_key(const DataViewSpec& spec);

namespace build {

BuiltView run(const BuildRequest& request);
BuiltView run_view(const ViewData& data, const DataViewSpec& spec, std::uint64_t serial, bool want_chart,
                   bool want_paths, const PaneFilter& filter);
BuiltView resolve_and_build(const ViewData& data, const DataViewSpec& spec, std::uint64_t serial, bool want_chart,
                            bool want_paths, const PaneFilter& filter, const TrackedPaths* tracked);
BuiltView build_stages(const ViewData& data, const DataViewSpec& spec, std::uint64_t serial,
                       const std::optional<ChartSettings>& chart_settings, bool want_paths, const PaneFilter& filter,
                       const TrackedPaths* tracked);
// A node without children counts 1, except the root (0); otherwise the sum
// over its children. Iterative.
std::uint64_t count_leaves(const table::TreeBase& tree, table::NodeId node);

}  // namespace build

}  // namespace dataview_pane
