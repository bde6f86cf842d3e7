#pragma once
// The grid engine's model: every list, table, tree and pivot of the client is
// one generic grid over one row tree. This component holds what the grid
// widget stands on, without drawing anything:
//
//   cell_value.hpp   CellValue, GroupKey, NumberFormat, ColumnSpec, renderers
//   tree.hpp         Tree<R>: groups, rows, aggregates, path keys, moves
//   view_state.hpp   ViewState: collapsed keys, selection, widths, orders
//   rank.hpp         Rank and RankKeeper: the visible rows without a list
//   header.hpp       HeaderTree, header hit tests, leaf widths
//   filter.hpp       the filter language; filter_apply.hpp filters a tree
//   columns.hpp      columns from the data view model's field records
//   pivot.hpp        PivotTree; reply_build.hpp builds from service replies
//   build_support.hpp, drag.hpp, offsets.hpp, levels.hpp, order.hpp,
//   geometry.hpp, style.hpp, scale_lookup.hpp, panes.hpp: the helpers
//
// Threads: a tree is built by one thread (a pane on the UI thread, or a data
// view build job on a pipeline worker) and then read by the grid on the UI
// thread; only its two lazy indexes may be built by concurrent readers. The
// view state's collapsed-key set is shared read-only with build jobs and
// copied before the owner changes it. Ranks, header trees, offsets and
// styles live on the UI thread with no locks. Nothing here may block, touch
// a pane, or recurse over a tree or server data (depth reaches 65,535).
//
// Two vocabularies describe this engine; the older one maps onto ours:
//   Tree:   GridColumn -> TreeColumn; group_columns -> level_columns;
//           columns -> value_columns; scales/ScaleSpec -> derived_extremes
//           (key (source, use_min) -> target column); group_index ->
//           child_index; group_paths (and group_path_index) -> path_index;
//           rank_cache -> sibling_cache (position -> child_position, offset ->
//           nodes_before); node groups/size/changed -> group_count/
//           subtree_size/marked; group key/cells -> group value/aggregates;
//           ensure_group -> group_child (try_group_child refuses a row
//           parent); key_text -> node_label; grouping_title -> level_title;
//           cell -> cell_value; set_cell -> set_aggregate; leaf_descendants
//           -> rows_under; recompute_groups -> refresh_aggregates; Agg ->
//           Aggregate. Kept under their own names: insert_path, push_row,
//           retain, is_complete, aggregate_columns, apply_scales(_at),
//           reaggregate, reaggregate_total. Group keys compare as GroupKey
//           everywhere (Empty and NotAvailable form one group).
//   Rank:   visible -> total; row_of -> index_of; visible_descendants ->
//           visible_below; rows -> rows_from; drag_block_rows ->
//           Rank::subtree_rows; excluding + excluded -> one optional
//           excluded; the grid's refresh policy -> RankKeeper.
//   Header: HeaderValue Column / PivotCell / Label -> kinds 0 / 1 / 2;
//           Table::flat_header -> flat_header; Table::leaf_widths ->
//           leaf_width; fitted widths -> ViewState pivot widths.
//   Filter: FilterSet of compiled filters -> CompiledFilter (columns,
//           global, level); global_depth -> level; filter::apply_tree ->
//           filter::apply; hidden -> FilterOutcome::dropped.
//   Spec:   ColumnSpec::new -> ColumnSpec::make.
//   Grid (the widget `Table` in table-ui/grid.hpp): HeaderDrag (moved) ->
//           ColumnDrag (started); appear progress -> fades; row opacities /
//           set_row_opacities -> row_alpha / set_row_alpha (the host lookup
//           of one row's opacity is `row_opacity`); anchor + anchor offset ->
//           landing_row + landing_dx; RowAnim (gap, reveal, expected,
//           counted) -> Sweep (amount, start, target, kind); ghost kinds 0/1
//           -> Ghost::anchored; inside + scrollbar fade -> scrollbar_wanted +
//           scrollbar_alpha; scrollbar thickness -> scrollbar_width (track)
//           and scrollbar_thickness (thumb); row_at -> row_at_y (a key) and
//           the body row test; hscrollbar_track -> hbar_track;
//           hovered_column_changed -> column_changed; row_drag_update ->
//           track_row_drag; drop_hover_update -> drag_over; animate_toggle /
//           anim_placement -> animate_rows / SweepRange; move_extents ->
//           column_siblings; ViewState::set_value_order / set_group_order ->
//           set_pivot_order / set_order. "Value column" there is header kind
//           1 (a pivot column) here. Table::tick is the sweep step with the
//           landing_dx decay.
#include "table/build_support.hpp"
#include "table/cell_value.hpp"
#include "table/columns.hpp"
#include "table/drag.hpp"
#include "table/filter.hpp"
#include "table/filter_apply.hpp"
#include "table/geometry.hpp"
#include "table/header.hpp"
#include "table/levels.hpp"
#include "table/offsets.hpp"
#include "table/order.hpp"
#include "table/panes.hpp"
#include "table/pivot.hpp"
#include "table/rank.hpp"
#include "table/reply_build.hpp"
#include "table/scale_lookup.hpp"
#include "table/style.hpp"
#include "table/tree.hpp"
#include "table/view_state.hpp"
