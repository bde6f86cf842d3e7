/*
 * Builds and queries the grid's column header as a flat vector of nodes linked by index, so a node
 * id stays valid while nodes are added. add_child is the path by which nodes join below the root;
 * moving and sorting only reorder a parent's child list, and that order decides what the leaf
 * walks return. Path keys, levels and ancestry come from following parent links up to node 0. The
 * free functions at the end combine the tree with widths, saved orders and laid-out columns.
 */
#include "table/header.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "table/pivot.hpp"

namespace table {

HeaderTree::HeaderTree() { nodes.push_back(HeaderNode{}); }

// The new id is the vector's size before the push, so a parent's id is always lower than those of
// its children. An unknown parent is caught by at before anything changes.
NodeId HeaderTree::add_child(NodeId parent, std::string key, HeaderValue value) {
  at(parent);
  NodeId id = nodes.size();
  nodes.push_back(HeaderNode{value, {}, std::move(key), parent});
  // The parent is indexed again after the push, because push_back may reallocate and a reference
  // taken earlier would dangle.
  nodes[parent].children.push_back(id);
  std::uint16_t d = 0;
  // Counts the links up to the root: a child of the root gives 1, its child 2. The tree's depth
  // only grows here.
  for (NodeId n = id; n != 0; n = nodes[n].parent) ++d;
  depth = std::max(depth, d);
  return id;
}

// Appends to out without clearing it. A node that is itself a leaf yields just itself, while a
// root without children yields nothing.
void HeaderTree::collect_leaves(NodeId node, std::vector<NodeId>& out) const {
  at(node);
  // Depth first in child order, without recursion.
  std::vector<NodeId> stack{node};
  while (!stack.empty()) {
    NodeId id = stack.back();
    stack.pop_back();
    const auto& kids = nodes[id].children;
    if (id != 0 && kids.empty()) {
      out.push_back(id);
      continue;
    }
    // Children go on the stack in reverse, so the first child is popped first and leaves come out
    // left to right.
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
}

std::vector<NodeId> HeaderTree::leaves() const { return leaves_under(0); }

std::vector<NodeId> HeaderTree::leaves_under(NodeId node) const {
  std::vector<NodeId> out;
  collect_leaves(node, out);
  return out;
}

// Follows first children down one side and last children down the other. A leaf gives itself
// twice, and a childless root gives {0, 0}.
std::pair<NodeId, NodeId> HeaderTree::leaf_span(NodeId node) const {
  NodeId first = node;
  while (!at(first).children.empty()) first = nodes[first].children.front();
  NodeId last = node;
  while (!at(last).children.empty()) last = nodes[last].children.back();
  return {first, last};
}

std::string HeaderTree::path_key(NodeId node) const {
  at(node);
  std::vector<NodeId> chain;
  // The chain runs from the node upwards and leaves out the root, so the keys are joined in
  // reverse to read from the top down.
  for (NodeId n = node; n != 0; n = nodes[n].parent) chain.push_back(n);
  std::string key;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) key = tree::join_key(key, nodes[*it].key);
  return key;
}

std::vector<std::string> HeaderTree::own_keys(std::span<const NodeId> list) const {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (NodeId n : list) out.push_back(at(n).key);
  return out;
}

// The target is the position after removal: moving from 0 to 2 turns [A, B, C] into [B, C, A].
// Both positions are checked before the list is touched.
void HeaderTree::move_child(NodeId node, std::size_t from, std::size_t to) {
  at(node);
  auto& kids = nodes[node].children;
  if (from >= kids.size() || to >= kids.size()) index_error("header child position", std::max(from, to), kids.size());
  NodeId moved = kids[from];
  kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(from));
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

// With the order [B, A], children [tree label, A, B, C] become [tree label, B, A, C]: a childless
// label stays in front and unlisted keys go last.
void HeaderTree::sort_children_by(NodeId node, std::span<const std::string> order) {
  at(node);
  std::vector<NodeId> kids = std::move(nodes[node].children);
  std::vector<header::OrderKey> keyed = header::child_order_keys(kids, *this, order);
  // Ascending by (kept, position), an absent position last; equal keys keep
  // their order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const header::OrderKey& a, const header::OrderKey& b) {
    if (a.kept != b.kept) return !a.kept;
    if (a.position.has_value() != b.position.has_value()) return a.position.has_value();
    return a.position.value_or(0) < b.position.value_or(0);
  });
  for (std::size_t i = 0; i < kids.size(); ++i) kids[i] = keyed[i].node;
  nodes[node].children = std::move(kids);
}

// A node counts as within itself, and every node is within the root. The walk ends at node 0, so
// an ancestor id that is not on the path gives false.
bool HeaderTree::is_within(NodeId node, NodeId ancestor) const {
  at(node);
  for (NodeId n = node;; n = nodes[n].parent) {
    if (n == ancestor) return true;
    if (n == 0) return false;
  }
}

std::uint16_t HeaderTree::first_level(NodeId node) const {
  std::uint16_t d = 0;
  for (NodeId n = at(node).parent; n != 0; n = nodes[n].parent) ++d;
  // The root is its own parent, so it counts 0 links, the same as its direct children.
  return node == 0 ? 0 : d;
}

HeaderTree::Hit HeaderTree::hit_test(std::span<const LeafLayout> layout, float top, float row_height, double x,
                                     double y) const {
  Hit none;
  const float levels = static_cast<float>(std::max<std::uint16_t>(depth, 1));
  // With top 100 and rows 30 high, y = 165 gives floor(65 / 30) = row 2.
  const float level = std::floor((static_cast<float>(y) - top) / row_height);
  // The negated comparison also rejects a row that is not a number, which would pass a plain level
  // < 0 test.
  if (!(level >= 0.0f) || level >= levels || nodes.size() < 2) return none;
  const float fx = static_cast<float>(x);
  auto entry = [&](NodeId leaf) -> const LeafLayout* {
    for (const auto& e : layout)
      if (e.leaf == leaf) return &e;
    return nullptr;
  };
  for (NodeId id = 1; id < nodes.size(); ++id) {
    const float d = first_level(id);
    const bool inner = !nodes[id].children.empty();
    // A group answers only in its own row, while a leaf also owns the rows beneath it: in a
    // three-row header a top-level leaf is hit in rows 0, 1 and 2.
    if (inner ? level != d : level < d) continue;
    auto [first, last] = leaf_span(id);
    const LeafLayout* f = entry(first);
    const LeafLayout* l = entry(last);
    // Both end leaves must be laid out, otherwise the node has no known horizontal extent.
    if (!f || !l) continue;
    const float right = l->x + l->width;
    if (!(f->x <= fx && fx < right)) continue;
    // The grip is the last 8 units of the node. For a right edge at 150, x = 142 is still the cell
    // and x = 143 is the grip.
    return {fx > right - 8.0f ? Zone::ResizeGrip : Zone::Cell, id};
  }
  return none;
}

std::vector<header::OrderKey> header::child_order_keys(std::span<const NodeId> list, const HeaderTree& header,
                                                       std::span<const std::string> saved_order) {
  std::vector<OrderKey> out;
  out.reserve(list.size());
  for (NodeId id : list) {
    const HeaderNode& n = header.at(id);
    OrderKey k;
    k.node = id;
    // False only for a childless label, which sort_children_by therefore places before its
    // siblings.
    k.kept = !(id != 0 && n.value.kind == HeaderValue::Kind::Label && n.children.empty());
    auto it = std::find(saved_order.begin(), saved_order.end(), n.key);
    // The first match in the saved order counts; a key that is not in it leaves the position
    // unset.
    if (it != saved_order.end()) k.position = static_cast<std::size_t>(it - saved_order.begin());
    out.push_back(k);
  }
  return out;
}

HeaderTree flat_header(const TreeBase& tree) {
  HeaderTree h;
  h.add_child(0, tree.level_title(), HeaderValue::label());
  for (std::size_t i = 0; i < tree.value_column_count(); ++i) {
    const ColumnDef& c = tree.value_column_def(i);
    if (c.hidden) continue;
    // The value keeps the source's column index, not the leaf's place: with column 1 hidden, the
    // leaves refer to columns 0 and 2.
    h.add_child(0, c.title, HeaderValue::column(i));
  }
  return h;
}

float leaf_width(const HeaderTree& header, const ViewState& state, const WidthSource& source,
                 float tree_column_width, NodeId leaf) {
  constexpr float kDefault = 110.0f;
  const HeaderNode& n = header.at(leaf);
  if (auto w = n.parent == 0 ? state.width(n.key) : state.width(header.path_key(leaf))) return *w;
  if (n.value.kind == HeaderValue::Kind::PivotCell) {
    if (auto w = state.pivot_width(n.key)) return *w;
  }
  switch (n.value.kind) {
    case HeaderValue::Kind::Label: return tree_column_width;
    case HeaderValue::Kind::Column:
      if (source.kind != WidthSource::Kind::None && source.tree && n.value.a < source.tree->value_column_count())
        return source.tree->value_column_def(static_cast<std::size_t>(n.value.a)).width;
      return kDefault;
    case HeaderValue::Kind::PivotCell:
      // The field index is in b; a holds the pivot key index and plays no part in the configured
      // width.
      if (source.kind == WidthSource::Kind::Pivot && source.pivot && n.value.b < source.pivot->value_field_count())
        return source.pivot->value_field_def(static_cast<std::size_t>(n.value.b)).width;
      return kDefault;
  }
  return kDefault;
}

std::vector<NodeId> pivot_leaves_named(std::span<const NodeId> list, const HeaderTree& header, std::string_view name) {
  std::vector<NodeId> out;
  for (NodeId id : list) {
    const HeaderNode& n = header.at(id);
    if (n.value.kind == HeaderValue::Kind::PivotCell && n.key == name) out.push_back(id);
  }
  return out;
}

// Compares only the text after the last separator. Keys without one, such as those of top-level
// leaves, are skipped.
std::vector<std::string> width_keys_ending_with(const KeyMap<float>& widths, std::string_view name) {
  std::vector<std::string> out;
  for (const auto& [key, w] : widths) {
    auto sep = key.rfind(kKeySeparator);
    if (sep == std::string::npos) continue;
    if (std::string_view(key).substr(sep + 1) == name) out.push_back(key);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Tests the half-open id range [start, end) and adds to members without clearing it. The group
// itself is included if its id lies in the range.
void mark_header_subtree(NodeId start, NodeId end, NodeId group, const HeaderTree& header,
                         std::unordered_set<NodeId>& members) {
  for (NodeId i = start; i < end; ++i)
    if (header.is_within(i, group)) members.insert(i);
}

// The flag tells whether a leaf ended the run; false means the list ran out first. Starting from
// 2, the leaves plain, plain, pivot cell give {true, 4}.
std::pair<bool, std::size_t> leading_plain_columns(std::span<const NodeId> leaves, NodeId parent,
                                                   const HeaderTree& header, std::size_t start_count) {
  std::size_t count = start_count;
  for (NodeId leaf : leaves) {
    if (leaf == 0) return {true, count};
    const HeaderNode& n = header.at(leaf);
    if (n.parent != parent || n.value.kind == HeaderValue::Kind::PivotCell) return {true, count};
    ++count;
  }
  return {false, count};
}

}  // namespace table
