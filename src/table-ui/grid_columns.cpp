// Column dragging: the sibling geometry a moved header block is clamped in,
// and the end of a move or resize (settling offset and the pane's event).
// The live reordering and rescaling run in `Table::pointer_move`.
#include <cmath>

#include "table-ui/grid.hpp"

namespace table {

// Gives the x and width of every sibling in order, plus the range the block may move in. There is
// no result for node 0, an unknown node, or when any sibling has a leaf missing from the layout.
std::optional<Table::ColumnSiblings> Table::column_siblings(NodeId node, std::span<const LayoutSpan> layout) const {
  if (node == 0 || node >= header.nodes.size()) return std::nullopt;
  ColumnSiblings out;
  out.parent = header.at(node).parent;
  const auto& siblings = header.at(out.parent).children;
  auto pos = header_nodes::child_position(header, node, out.parent);
  if (!pos) return std::nullopt;
  out.index = *pos;
  auto find = [&](NodeId leaf) -> const LayoutSpan* {
    for (const auto& s : layout)
      if (s.leaf == leaf) return &s;
    return nullptr;
  };
  for (NodeId s : siblings) {
    auto [first, last] = header.leaf_span(s);
    const LayoutSpan* f = find(first);
    const LayoutSpan* l = find(last);
    if (!f || !l) return std::nullopt;
    // A group runs from its first leaf to its last: leaves at 100 and at 180 with width 40 give a
    // span of 120.
    out.spans.emplace_back(f->x, l->x + l->width - f->x);
  }
  // Empty groups at the front are not passed by a dragged block; if all siblings are empty, the
  // limit falls back to 0.
  std::size_t tree_leaves = 0;
  while (tree_leaves < siblings.size() && header_nodes::is_empty_group(header, siblings[tree_leaves])) ++tree_leaves;
  out.first_movable = tree_leaves == siblings.size() ? 0 : tree_leaves;
  if (horizontal_scroll && frozen_columns > 0 && out.parent == 0) {
    std::vector<NodeId> leaves;
    for (const auto& s : layout) leaves.push_back(s.leaf);
    // Keeps a block on its side of the frozen edge: inside the run the later spans are cut off,
    // outside it the run becomes the lower limit.
    const std::size_t f = frozen_run(leaves);
    if (f > 0) {
      if (out.index < f) {
        if (out.spans.size() > f) out.spans.resize(f);
      } else {
        out.first_movable = std::max(out.first_movable, f);
      }
    }
  }
  return out;
}

namespace {
std::vector<ColumnSpan> as_spans(const Table::ColumnSiblings& s) {
  std::vector<ColumnSpan> out;
  out.reserve(s.spans.size());
  for (const auto& [x, w] : s.spans) out.push_back({x, w});
  return out;
}
}  // namespace

std::optional<TableEvent> Table::finish_column_drag(bool cancel) {
  // Takes the drag out first, so every return below leaves the table with no drag active.
  auto taken = std::exchange(col_drag, std::nullopt);
  if (!taken) return std::nullopt;
  if (auto* rz = std::get_if<ColumnDrag::Resize>(&taken->v)) {
    if (cancel) return std::nullopt;
    const auto layout = column_layout();
    auto [first, last] = header.leaf_span(rz->node);
    const LayoutSpan *f = nullptr, *l = nullptr;
    for (const auto& s : layout) {
      if (s.leaf == first) f = &s;
      if (s.leaf == last) l = &s;
    }
    if (!f || !l) return std::nullopt;
    const float now = l->x + l->width - f->x;
    float old = 0;
    for (float w : rz->widths) old += w;
    // Changes of up to 0.5 count as no resize and raise no event.
    if (std::fabs(now - old) > 0.5f) return TableEvent{TableEvent::ColumnResized{header.path_key(rz->node), now}};
    return std::nullopt;
  }
  auto& m = std::get<ColumnDrag::Move>(taken->v);
  if (!m.started) return std::nullopt;
  const auto layout = column_layout();
  auto sib = column_siblings(m.node, layout);
  if (!sib || sib->index >= sib->spans.size()) return std::nullopt;
  const auto spans = as_spans(*sib);
  // The x at which the block was let go. Dropped at 130 with its slot at 100, its leaves get an
  // offset of 30 that then decays, on a cancelled drag too.
  const float c = clamp_block_x(spans, sib->index, sib->first_movable, static_cast<float>(m.x) - m.grab);
  const float diff = c - spans[sib->index].x;
  if (std::fabs(diff) > 0.1f)
    for (NodeId leaf : header.leaves_under(m.node)) column_offsets[leaf] = diff;
  // The columns were already reordered during the drag, so only a differing start index tells that
  // something moved.
  if (cancel || sib->index == m.index) return std::nullopt;
  return TableEvent{TableEvent::ColumnMoved{header.path_key(m.node), sib->index}};
}

}  // namespace table
