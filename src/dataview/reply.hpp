#pragma once
// Field values and the decoded data service replies a view is built from.
//
// A reply is decoded once by the data view service client and then only read:
// the build turns it into the grid's tree and compares it with the previous
// build's reply on a "dataview-pipeline" worker, while the frame thread may
// still hold the previous one. So a decoded reply travels as a `SharedReply`,
// a shared handle to an immutable value, and nothing here ever mutates a reply
// once it has been shared.
//
// Reply nodes nest as deep as the server sends them. Every walk over them
// uses an explicit stack and stops at `kMaxReplyDepth` levels (the JSON layer
// refuses deeper documents anyway); nothing here recurses over server data.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dataview {

// The value of one field in one row or group: a number (64-bit float) or a
// text. Which alternative is held is meaningful: the number 3 and the text "3"
// are different values.
using FieldValue = std::variant<double, std::string>;

// Field id -> value, ordered by the bytes of the id; an id occurs once. A
// missing id is a missing value, not an empty text.
using ValueMap = std::map<std::string, FieldValue>;

// A decoded aggregate of a reply is a field value under another name.
using AggValue = FieldValue;
using AggMap = ValueMap;

// One decoded group of a reply.
struct ReplyNode {
  std::string key;                                  // the grouping value
  std::vector<ReplyNode> children;
  AggMap aggregates;
  std::map<std::string, AggMap> pivot_aggregates;  // pivot column key -> values
};

// A decoded tree reply: the top-level groups in reply order. Leaf rows of the
// wire reply are not carried.
struct TreeReply {
  std::optional<AggMap> totals;  // aggregates over all rows
  std::vector<ReplyNode> nodes;
};

// A decoded pivot reply.
struct PivotReply {
  std::vector<std::string> pivot_columns;  // each key's levels joined by " / "
  std::vector<ReplyNode> nodes;            // top-level row groups
  std::optional<ReplyNode> totals;         // the grand-total node
};

// A decoded reply, tagged tree or pivot, and the shared read-only handle the
// build passes around.
using Reply = std::variant<TreeReply, PivotReply>;
using SharedReply = std::shared_ptr<const Reply>;

// Reply nodes below this many levels are never visited.
inline constexpr std::size_t kMaxReplyDepth = 127;

}  // namespace dataview
