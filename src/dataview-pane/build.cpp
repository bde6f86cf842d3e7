/*
 * Turns one decoded reply and a view specification into a finished `BuiltView`. Both `run` and
 * `run_view` go through `resolve_and_build`, which settles the chart settings, and on to
 * `build_stages`. There the order is fixed: rows are built, cut by the filter and given their
 * totals first, and the shape hash, indexes, leaf count and chart are then taken from what is
 * left. `run` alone adds the difference to the previous reply and the decoration, while the result
 * still owns its rows; `publish` ends that ownership.
 */
#include "dataview-pane/build.hpp"

#include <limits>

#include "chart/adapt.hpp"
#include "dataview-pane/changes.hpp"
#include "table/build_support.hpp"
#include "table/filter_apply.hpp"
#include "table/header.hpp"

namespace dataview_pane {

using table::build::stage;

void BuiltView::publish() {
  // Converting empties the `unique_ptr`, which is what `published()` tests and why a second call
  // keeps the shared handles. The tree itself does not move, so pointers from `row_tree` stay
  // valid.
  if (tree) shared_tree = std::shared_ptr<const table::ReplyTree>(std::move(tree));
  if (pivot) shared_pivot = std::shared_ptr<const table::ReplyPivot>(std::move(pivot));
}

const table::TreeBase* BuiltView::row_tree() const {
  if (tree) return tree.get();
  if (pivot) return &pivot->tree;
  if (shared_tree) return shared_tree.get();
  if (shared_pivot) return &shared_pivot->tree;
  return nullptr;
}

std::optional<ViewSortKey> view_sort_key(const DataViewSpec& spec) {
  constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::max();
  const dataview::FieldSpec* best = nullptr;
  std::int32_t best_idx = kUnset;
  for (const auto& f : spec.columns) {
    if (f.hidden || !f.sort_order) continue;
    const auto k = f.sort_order->kind();
    if (k != dataview::SortOrder::Ascending && k != dataview::SortOrder::Descending) continue;
    const std::int32_t idx = f.sort_idx.value_or(kUnset);
    // The test on `best` admits a column without an index, whose 2147483647 is not below the start
    // value. With indexes 3, none and 1 the last column wins.
    if (!best || idx < best_idx) {  // ties keep the earlier entry
      best = &f;
      best_idx = idx;
    }
  }
  if (!best) return std::nullopt;
  return ViewSortKey{best->name ? *best->name : best->id, best_idx,
                     best->sort_order->kind() == dataview::SortOrder::Descending};
}

namespace build {

std::uint64_t count_leaves(const table::TreeBase& tree, table::NodeId node) {
  std::uint64_t count = 0;
  std::vector<table::NodeId> stack{node};
  while (!stack.empty()) {
    const table::NodeId at = stack.back();
    stack.pop_back();
    const auto& kids = tree.children(at);
    if (kids.empty()) {
      // The root is no row, so an empty tree gives 0. A root over one childless node and one node
      // with two leaves gives 3.
      if (at != 0) ++count;
      continue;
    }
    stack.insert(stack.end(), kids.begin(), kids.end());
  }
  return count;
}

namespace {

ResolvedPaths resolve(const table::TreeBase& tree, const TrackedPaths& tracked) {
  ResolvedPaths out;
  out.companion = tracked.companion;
  const auto& index = tree.path_index();
  out.nodes.reserve(tracked.keys.size());
  // One entry per key in the order of the keys, so positions match: with the second of three keys
  // gone the result is node, none, node.
  for (const auto& key : tracked.keys) {
    auto it = index.find(key);
    out.nodes.push_back(it == index.end() ? std::nullopt : std::optional<table::NodeId>(it->second));
  }
  return out;
}

// Rows, filter and totals of a tree reply.
std::unique_ptr<table::ReplyTree> tree_rows(const DataViewSpec& spec, const dataview::TreeRows& reply,
                                            const PaneFilter& filter, table::FilterOutcome& outcome) {
  if (filter.is_empty()) {
    return stage("build.tree",
                 [&] { return std::make_unique<table::ReplyTree>(table::build::tree_from_reply(spec, reply, true)); });
  }
  auto tree = stage("build.tree", [&] {
    return std::make_unique<table::ReplyTree>(table::build::tree_from_reply(spec, reply, false));
  });
  // Compiled against the header of the tree just built, so the tree has to exist first.
  const table::CompiledFilter compiled = table::filter::compile(filter.to_set(), table::flat_header(*tree));
  outcome = stage("build.filter", [&] { return table::filter::apply(*tree, compiled); });
  if (!tree->children(0).empty()) {
    // A copy taken after the filter and before the total row is added, so the roll-up gets the
    // surviving top rows and not the total itself.
    const std::vector<table::NodeId> top = tree->children(0);
    // With nothing removed the reply's own totals are the totals of the
    // whole tree; after a cut they are rolled up from what is left.
    if (auto total = table::build::add_total_row(*tree, spec, reply); total && outcome.dropped != 0)
      tree->reaggregate_total(*total, top, outcome.na_columns);
  }
  return tree;
}

std::unique_ptr<table::ReplyPivot> pivot_rows(const DataViewSpec& spec, const dataview::PivotRows& reply,
                                              const PaneFilter& filter, table::FilterOutcome& outcome) {
  if (filter.is_empty()) {
    return stage("build.pivot", [&] {
      return std::make_unique<table::ReplyPivot>(table::build::pivot_from_reply(spec, reply, true));
    });
  }
  auto pivot = stage("build.pivot", [&] {
    return std::make_unique<table::ReplyPivot>(table::build::pivot_from_reply(spec, reply, false));
  });
  const table::CompiledFilter compiled = table::filter::compile(filter.to_set(), pivot->header_tree());
  outcome = stage("build.filter", [&] { return table::filter::apply_pivot(*pivot, compiled); });
  // Same order as for trees. A filter that leaves no rows adds no totals; one that drops nothing
  // keeps the reply's totals without a roll-up.
  if (!pivot->tree.children(0).empty()) {
    const std::vector<table::NodeId> top = pivot->tree.children(0);
    if (auto total = table::build::add_pivot_totals(*pivot, spec, reply); total && outcome.dropped != 0)
      pivot->reaggregate_total(*total, top, outcome);
  }
  return pivot;
}

}  // namespace

BuiltView build_stages(const ViewData& data, const DataViewSpec& spec, std::uint64_t serial,
                       const std::optional<ChartSettings>& chart_settings, bool want_paths, const PaneFilter& filter,
                       const TrackedPaths* tracked) {
  BuiltView v;
  const bool pivot = data.index() == 1;
  v.kind = pivot ? BuildKind::Pivot : BuildKind::Tree;
  // Filled even when no chart is wanted; whether one is built depends on the argument, tested
  // further down, not on this field.
  v.chart_settings = chart_settings ? *chart_settings : ChartSettings::for_build(spec, pivot);
  v.sort_key = view_sort_key(spec);
  if (pivot) {
    v.pivot = pivot_rows(spec, std::get<dataview::PivotRows>(data), filter, v.filter_outcome);
  } else {
    v.tree = tree_rows(spec, std::get<dataview::TreeRows>(data), filter, v.filter_outcome);
  }
  // Not null, as one of the two owners was set just above; what follows reads the filtered rows.
  const table::TreeBase& rows = *v.row_tree();
  v.shape_hash = stage("build.shape", [&] { return table::shape_hash(rows); });
  table::build::prepare_indexes(rows, want_paths);
  v.leaf_count = count_leaves(rows, 0);
  v.empty = rows.children(0).empty();
  if (chart_settings) {
    v.chart = stage("build.chart", [&] {
      return pivot ? chart::adapt::pivot_series(*v.pivot, v.chart_settings)
                   : chart::adapt::series_from_rows(*v.tree, v.chart_settings);
    });
  }
  // Pivots leave `resolved` unset, even when keys are tracked.
  if (!pivot && tracked) v.resolved = stage("build.resolve", [&] { return resolve(*v.tree, *tracked); });
  v.spec = spec;
  v.filter = filter;
  v.serial = serial;
  return v;
}

BuiltView resolve_and_build(const ViewData& data, const DataViewSpec& spec, std::uint64_t serial, bool want_chart,
                            bool want_paths, const PaneFilter& filter, const TrackedPaths* tracked) {
  std::optional<ChartSettings> settings;
  // An unset optional is how `build_stages` learns that no chart is wanted.
  if (want_chart) settings = ChartSettings::for_build(spec, data.index() == 1);
  return build_stages(data, spec, serial, settings, want_paths, filter, tracked);
}

BuiltView run_view(const ViewData& data, const DataViewSpec& spec, std::uint64_t serial, bool want_chart,
                   bool want_paths, const PaneFilter& filter) {
  return resolve_and_build(data, spec, serial, want_chart, want_paths, filter, nullptr);
}

BuiltView run(const BuildRequest& request) {
  // `data` must be set, as it is dereferenced unchecked; `previous_data` and `tracked_paths` may
  // be null.
  BuiltView v = resolve_and_build(*request.data, request.spec, request.serial, request.want_chart,
                                  request.want_paths, request.filter, request.tracked_paths.get());
  if (request.previous_data) {
    auto diff = std::make_shared<ReplyDiff>();
    table::build::diff_stage(*diff, request.previous_data, request.data, request.spec);
    v.diff = std::move(diff);
  }
  v.decorated = request.decorate;
  // Needs the difference and has to come before `publish`, while `v` owns the rows alone.
  if (request.decorate && v.diff) changes::decorate(v, request.spec, *v.diff);
  return v;
}

}  // namespace build

}  // namespace dataview_pane
