#pragma once
// Data documents to rows: a data reply or a stored document becomes the one
// result set of dataview/reply.hpp (tree rows, pivot rows or a failure).
//
// Pure functions: the REST workers run `decode_data_response` inside decode
// hooks, the wire client and the inspector run `decode_document` on their
// own workers. Rows own everything they hold; nothing keeps a view into the
// text. Never throws on a reply: every problem is a `Failed` outcome or, for
// a document, nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/reply.hpp"
#include "dataview/spec.hpp"
#include "json/value.hpp"
#include "tavrin-dataview/records.hpp"

namespace tavrin_dataview {

using dataview::DataResult;
using dataview::RequestId;

// A stored or published data document: the view it answers, its warnings and
// its rows (a tree or a pivot, never a failure).
struct DecodedDocument {
  dataview::DataViewSpec spec;
  std::vector<std::string> warnings;
  dataview::Rows rows;
};

namespace wire {

inline constexpr std::string_view kNeitherDataNorErrors = "the data service answered with neither data nor errors";
// The one error of a reply text that does not read as a data document (the
// reader's error follows the prefix).
inline constexpr std::string_view kUnreadableResponse = "unreadable data response: ";

// A request's reply text → rows or a failure carrying `request`. Reads the
// reply straight into rows (`read_rows_direct`) and takes the record road for
// a reply that road leaves; both give the same result and log the same lines.
DataResult decode_data_response(std::string_view text, RequestId request);

// The reply read once, front to back, each value turned into its cell where
// it is met. Nothing, having logged nothing, for a reply that does not read
// or whose rows depend on a part that follows them (a tree's root before its
// columns, a pivot's row tree before its columns, measures or column tree),
// and for the array form of a record.
std::optional<DataResult> read_rows_direct(std::string_view text, RequestId request);

// The record road: the reply read into records (records.hpp), then into rows.
DataResult decode_records_response(std::string_view text, RequestId request);

// A stored or published document → its spec and rows; nothing when the text
// does not read, has no spec, reports errors or holds no rows.
std::optional<DecodedDocument> decode_document(std::string_view text);

// The keys of the top-level rows ordered by their cell under `field_id`,
// largest first; equal values keep their order. A text cell is read as a
// number, and a text that does not read, a missing cell and NaN all rank as 0.
std::vector<std::string> ranked_keys(const dataview::TreeRows& rows, std::string_view field_id);


// ---- building blocks --------------------------------------------------------

// The values lined up with the columns by position, each turned into a cell
// by the column's return type; null and numbers beyond the float range give
// no cell.
// Consumes the values (texts move into their cells).
dataview::CellMap row_cells(std::vector<json::Value>&& values, const std::vector<dataview::FieldSpec>& columns);

// The text a number cell shows as a leaf's key: shortest round-trip digits,
// never an exponent; "inf", "-inf" and "NaN" for values that are not finite.
std::string number_key(double v);

// These consume the document they are given.
dataview::RowDraft tree_node(std::string key, NodeDto&& node, const std::vector<dataview::FieldSpec>& columns);
dataview::TreeRows tree_rows(TreeJsonDto&& tree);

// The leaf paths of a column tree, grouping values joined by " / ",
// depth first in document order.
std::vector<std::string> column_paths(const NodeDto& column_tree);
dataview::RowDraft pivot_node(std::string key, NodeDto&& node, const PivotJsonDto& pivot,
                              const std::vector<std::string>& column_keys);
dataview::PivotRows pivot_rows(PivotJsonDto&& pivot);

}  // namespace wire
}  // namespace tavrin_dataview
