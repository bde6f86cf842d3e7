#pragma once
// Building the grid's model from the rows of a data result: a row tree for
// tree rows, a pivot tree for pivot rows, each with its grand-total row.
//
// Runs in the data view build job on a pipeline worker, which owns the new
// tree; the rows and the view spec are read only. Every row node becomes a
// group node of the tree.
// Server data is walked with an explicit stack and never deeper than the JSON
// layer's nesting limit: deeper nodes are dropped with a logged warning.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dataview/reply.hpp"
#include "table/columns.hpp"
#include "table/pivot.hpp"
#include "table/tree.hpp"

namespace table {

// The result rows are the data view's own.
using CellMap = dataview::CellMap;  // field id -> value
using RowNode = dataview::RowNode;
using TreeRows = dataview::TreeRows;
using PivotRows = dataview::PivotRows;

// Reply trees hold no rows.
struct ReplyRow {};
using ReplyTree = Tree<ReplyRow>;
using ReplyPivot = PivotTree<ReplyRow>;

// Reply nodes below this many levels are dropped (the JSON layer refuses
// deeper documents anyway).
inline constexpr std::size_t kMaxReplyDepth = dataview::kMaxReplyDepth;

// The label of the grand-total row of a tree reply.
inline constexpr const char* kTotalLabel = "Total";

namespace build {

CellValue cell_of(const dataview::FieldValue& v);
CellValue cell_of(const dataview::FieldRef& v);

ReplyTree tree_from_reply(const DataViewSpec& spec, const TreeRows& reply, bool totals);
ReplyPivot pivot_from_reply(const DataViewSpec& spec, const PivotRows& reply, bool totals);
// `rows` holds the nodes' cells.
void adopt_reply_nodes(ReplyTree& tree, NodeId parent, const dataview::RowsStore& rows,
                       const std::vector<RowNode>& nodes, const NameIndex& index);
void merge_pivot_nodes(ReplyPivot& pivot, NodeId parent, const dataview::RowsStore& rows,
                       const std::vector<RowNode>& nodes, const NameIndex& plain_index, const NameIndex& value_index,
                       const std::map<std::string, std::size_t, std::less<>>& key_map);
void fill_group_cells(TreeBase& tree, NodeId group, const dataview::CellsView& aggregates, const NameIndex& index);
// The grand-total row: always a row of its own, after every top-level group,
// even when a real group carries the same label.
std::optional<NodeId> add_total_row(ReplyTree& tree, const DataViewSpec& spec, const TreeRows& reply);
std::optional<NodeId> add_pivot_totals(ReplyPivot& pivot, const DataViewSpec& spec, const PivotRows& reply);

// " / "-separated levels of a pivot column key.
PivotKey split_column_key(const std::string& text);

}  // namespace build

}  // namespace table
