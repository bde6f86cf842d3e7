#pragma once
// The column header tree and its helpers: leaves (the visible columns, left
// to right), path keys, user orders, hit tests and widths.
//
// A plain value owned by the grid on the UI thread. Node 0 is the root and
// is never a column; the stored depth is the number of header rows.
//
// Names: the older vocabulary calls a node's value `HeaderValue` with
// `Column` (kind 0), `PivotCell` (kind 1) and `Label` (kind 2, the tree
// column); `Table::flat_header` and `Table::leaf_width` are the free
// functions `flat_header` and `leaf_width` here.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "table/tree.hpp"
#include "table/view_state.hpp"

namespace table {

struct HeaderValue {
  enum class Kind : std::uint8_t { Column = 0, PivotCell = 1, Label = 2 };
  Kind kind = Kind::Label;
  std::uint64_t a = 0;  // Column: value-column index; PivotCell: pivot key index
  std::uint64_t b = 0;  // PivotCell: value-column (value field) index

  static HeaderValue column(std::uint64_t index) { return {Kind::Column, index, 0}; }
  static HeaderValue pivot_cell(std::uint64_t key, std::uint64_t field) { return {Kind::PivotCell, key, field}; }
  static HeaderValue label() { return {}; }
  friend bool operator==(const HeaderValue&, const HeaderValue&) = default;
};

struct HeaderNode {
  HeaderValue value;
  std::vector<NodeId> children;
  std::string key;
  NodeId parent = 0;
};

class HeaderTree {
 public:
  HeaderTree();

  std::vector<HeaderNode> nodes;
  std::uint16_t depth = 0;

  NodeId add_child(NodeId parent, std::string key, HeaderValue value);
  std::vector<NodeId> leaves() const;
  std::vector<NodeId> leaves_under(NodeId node) const;
  void collect_leaves(NodeId node, std::vector<NodeId>& out) const;
  std::pair<NodeId, NodeId> leaf_span(NodeId node) const;
  std::string path_key(NodeId node) const;
  std::vector<std::string> own_keys(std::span<const NodeId> list) const;
  void move_child(NodeId node, std::size_t from, std::size_t to);
  void sort_children_by(NodeId node, std::span<const std::string> order);
  bool is_within(NodeId node, NodeId ancestor) const;

  // A node's first header row (0 for a child of the root).
  std::uint16_t first_level(NodeId node) const;

  struct LeafLayout {
    float x = 0.0f;
    float width = 0.0f;
    NodeId leaf = 0;
  };
  enum class Zone : std::uint8_t { ResizeGrip = 0, Cell = 1, Nothing = 2 };
  struct Hit {
    Zone zone = Zone::Nothing;
    NodeId node = 0;
  };
  Hit hit_test(std::span<const LeafLayout> layout, float top, float row_height, double x, double y) const;

  const HeaderNode& at(NodeId id) const {
    if (id >= nodes.size()) index_error("header node", id, nodes.size());
    return nodes[id];
  }
};

namespace header {

struct OrderKey {
  bool kept = true;
  std::optional<std::size_t> position;
  NodeId node = 0;
};
std::vector<OrderKey> child_order_keys(std::span<const NodeId> list, const HeaderTree& header,
                                       std::span<const std::string> saved_order);

}  // namespace header

// The one-level header of a plain tree grid: the tree column (keyed by the
// level title), then one leaf per visible value column.
HeaderTree flat_header(const TreeBase& tree);

class PivotBase;

// What `leaf_width` needs of the grid's row source.
struct WidthSource {
  enum class Kind : std::uint8_t { None, Tree, Pivot };
  Kind kind = Kind::None;
  const TreeBase* tree = nullptr;    // Tree and Pivot: configured value-column widths
  const PivotBase* pivot = nullptr;  // Pivot: configured value-field widths
};
// The width of one header leaf: the user's width under its path key (a child
// of the root is keyed by its own key, so no path is built for it), else a
// pivot cell's fitted width under its own key, else the configured width by
// the leaf's value (the tree column setting for the tree column, 110 when
// the source has no such column or field).
float leaf_width(const HeaderTree& header, const ViewState& state, const WidthSource& source,
                 float tree_column_width, NodeId leaf);

std::vector<NodeId> pivot_leaves_named(std::span<const NodeId> list, const HeaderTree& header, std::string_view name);
// Sorted bytewise so that the result does not depend on hashing.
std::vector<std::string> width_keys_ending_with(const KeyMap<float>& widths, std::string_view name);
void mark_header_subtree(NodeId start, NodeId end, NodeId group, const HeaderTree& header,
                         std::unordered_set<NodeId>& members);
// `leaves`: the header leaf of each laid-out column, in display order.
std::pair<bool, std::size_t> leading_plain_columns(std::span<const NodeId> leaves, NodeId parent,
                                                   const HeaderTree& header, std::size_t start_count);

}  // namespace table
