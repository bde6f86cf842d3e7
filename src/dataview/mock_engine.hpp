#pragma once
// The mock engine's query evaluation: a view specification and fixture rows
// in, the view's tree or pivot rows (or an error list) out, as the data
// service would answer them.
//
// Sections (sources):
//   values      mock_values.cpp    text form, ordering, time buckets, column key
//   tree        mock_tree.cpp      grouping levels, aggregates, node sorting,
//                                  top N, leaf pruning
//   evaluation  mock_evaluate.cpp  field id check, filters, row caps, notes,
//                                  tree and pivot results
//
// Everything here is pure: it reads its inputs, owns the rows it is given and
// returns new values, so it may run on any thread. The one ordering of field
// values (`compare_values`) is total: a NaN never equals a number, so every
// sort over it is a well-defined stable sort. Descending sorts reverse the
// comparison itself, so equal values keep their order both ways.
#include <compare>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dataview/reply.hpp"
#include "dataview/spec.hpp"

namespace dataview::mock {

// One fixture row: its values by field id. A row without an entry lacks the
// field, which is not the same as holding an empty text.
using MockRow = ValueMap;
// The nodes of the mock's tree and pivot results, built as drafts and made
// into the result set's rows at the end: a node's `cells` are its values; a
// pivot node's `fan` its pivot cells.
using TreeNode = RowDraft;
using PivotNode = RowDraft;

}  // namespace dataview::mock

namespace dataview::mock::engine {

// ---- values ----------------------------------------------------------------

// The text form of a value: a text as it is; a whole number below 10^15 in
// magnitude as a plain integer ("-0" gives "0"); any other number as the
// shortest text that reads back the same, never with an exponent; "NaN",
// "inf", "-inf".
std::string value_text(const FieldValue& v);
// The text form of the row's value for `id`; the empty text when the row
// lacks it.
std::string cell_text(const MockRow& row, std::string_view id);
// The row's value for `id`, or null.
const FieldValue* value_of(const MockRow& row, std::string_view id);

// The one ordering of field values: absent first; numbers numerically (a NaN
// after every number, or before for a negative NaN, never equal to one);
// anything else by the bytes of the text forms, a prefix first.
std::weak_ordering compare_values(const FieldValue* a, const FieldValue* b);

// The time bucket of an eight-digit date text under the field's `format`
// ("Monthly" 2024-05, "Quarterly" 2024-Q2, "Annual" 2024); any other text or
// format gives the text unchanged.
std::string bucket_label(std::string_view text, const FieldSpec& field);

// The key of a row under the column groupings: each field's bucketed text
// form, joined by " / ".
std::string column_key(const MockRow& row, std::span<const FieldSpec> fields);

// ---- tree ------------------------------------------------------------------

// One level of the row tree: a whole field, or one piece of a field's text
// split at its delimiter.
struct GroupLevel {
  const FieldSpec* field = nullptr;
  std::optional<std::size_t> piece;
};

std::vector<GroupLevel> group_levels(std::span<const FieldSpec> groupings, std::span<const MockRow* const> rows);
// The row's key at a level; none at a piece the row's text does not reach.
std::optional<std::string> level_key(const MockRow& row, const GroupLevel& level);
// Each field's aggregate over the rows under the field's id.
ValueMap aggregate(std::span<const FieldSpec> fields, std::span<const MockRow* const> rows);
std::vector<TreeNode> build_nodes(const DataViewSpec& spec, std::span<const GroupLevel> levels,
                                  std::span<const MockRow* const> rows);
// Stable; ASCENDING and DESCENDING reorder, any other order leaves the rows.
void sort_rows(std::vector<const MockRow*>& rows, std::string_view id, const SortOrder& order);
void sort_rows(std::vector<MockRow>& rows, std::string_view id, const SortOrder& order);
// At `depth` 0 drops the nodes without children and then every remaining
// node's children; above 0 applies itself to the children one level down.
void prune_leaves(std::vector<TreeNode>& nodes, std::size_t depth);

// ---- evaluation ------------------------------------------------------------

// Whether a row whose value for `id` has the text form `text` passes the
// filter. An uninterpretable wildcard text is noted once in `messages` and
// otherwise ignored.
bool filter_matches(const WireFilter& filter, std::string_view text, std::string_view id,
                    std::vector<std::string>& messages);
bool term_matches(const WildcardTerm& term, std::string_view text);

// The rows under each node of a pivot's row tree, keyed by node.
using NodeRows = std::unordered_map<const TreeNode*, std::vector<const MockRow*>>;
void collect_node_rows(std::span<const GroupLevel> levels, std::size_t depth, const TreeNode& node,
                       std::span<const MockRow* const> rows, NodeRows& table);
PivotNode to_pivot_node(const DataViewSpec& spec, const TreeNode& node, const NodeRows& table);
PivotFan pivot_cells(const DataViewSpec& spec, std::span<const MockRow* const> rows);

// The view evaluated over the rows: tree rows, pivot rows, or a failure whose
// errors name the field ids the rows lack. Notes for the user (wildcards the
// mock cannot read, aggregations it cannot run) are the result's warnings.
// The result's request id is left 0 for the caller to set.
DataResult evaluate(const DataViewSpec& spec, std::vector<MockRow> rows);

}  // namespace dataview::mock::engine
