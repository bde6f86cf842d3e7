// The grid record: construction, row sources, and the operations on one row
// or one point (reveal, row_rect, land_row, set_row_alpha, cell_at,
// hit_cell), with the cell-context builder they share with the frame.
#include "table-ui/grid.hpp"

#include <cmath>

#include "base/hash.hpp"
#include "base/num.hpp"

namespace table {

// The running hash is shifted back into every later step, so the same numbers in other fields
// (node 2, column 5 against node 5, column 2) normally hash apart. Node 0 leaves h at 0 after this
// line's product, and the added constants still spread the column and the slot.
std::size_t LabelKeyHash::operator()(const LabelKey& k) const {
  std::uint64_t h = k.node * 0x9E3779B97F4A7C15ull;
  h ^= (k.column + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
  h ^= (static_cast<std::uint64_t>(k.slot) + 0x8CB92BA72F3D8DD7ull + (h << 6) + (h >> 2));
  return static_cast<std::size_t>(h);
}

// The reference points into an object this source holds, so it must not be kept across the next
// installation of rows. A pivot answers with its base tree, which lets callers read nodes the same
// way in all three forms.
const TreeBase& RowSource::tree() const {
  switch (form) {
    case Form::Tree: return *own_tree;
    case Form::SharedTree: return *shared_tree;
    case Form::SharedPivot: return shared_pivot->base_tree();
  }
  return *own_tree;
}

// Null is the normal answer for both tree forms, and callers use it to tell a pivot from a plain
// tree. The pointer does not own the pivot.
const PivotBase* RowSource::pivot() const {
  if (form == Form::SharedPivot) return shared_pivot.get();
  return nullptr;
}

Table Table::make() { return Table{}; }

namespace {
// What every installation does besides the header: a pending deferral and
// the rank go, so the next upkeep rebuilds for the new rows.
void drop_row_state(Table& t) {
  t.deferral.reset();
  t.deferred_expanded.clear();
  if (t.reprojection) t.reprojection->pending.reset();
  t.rank_valid = false;
  t.rank_keeper.reset();
  t.selection_cache.reset();
  t.visible_rows.clear();
}
}  // namespace

void Table::set_columns(std::unique_ptr<TreeBase> tree) {
  drop_row_state(*this);
  // The header is built while `tree` still owns the rows; the move below leaves it null. The
  // argument must not be null, since it is dereferenced here.
  header = flat_header(*tree);
  RowSource src;
  src.form = RowSource::Form::Tree;
  src.own_tree = std::shared_ptr<TreeBase>(std::move(tree));
  rows = std::move(src);
}

void Table::set_shared_tree(std::shared_ptr<const TreeBase> tree) {
  // Rows reprojected for the open deferral end it: the rows animate from
  // where they stood before the first deferred toggle.
  std::optional<Deferral> ended;
  // Moved out before `drop_row_state`, which would otherwise discard the snapshot and the log. A
  // deferral whose token is not the open one is dropped there, and the new rows then appear
  // without this animation.
  if (deferral && deferral_open && deferral->token == *deferral_open) ended = std::move(deferral);
  drop_row_state(*this);
  header = flat_header(*tree);
  RowSource src;
  src.form = RowSource::Form::SharedTree;
  src.shared_tree = std::move(tree);
  rows = std::move(src);
  if (ended) {
    // The drop above invalidated the rank, so the new tree's rows must be in place before the
    // animation from the old snapshot is set up.
    ensure_rows();
    // The old rank belongs to the old tree: only the log travels.
    animate_rows(std::move(ended->snapshot), false, nullptr, std::move(ended->changes));
  }
}

void Table::set_shared_pivot(std::shared_ptr<const PivotBase> pivot) {
  drop_row_state(*this);
  header = pivot->header_tree();
  RowSource src;
  src.form = RowSource::Form::SharedPivot;
  src.shared_pivot = std::move(pivot);
  rows = std::move(src);
}

// With a band of 36, two levels and rows of 24 this gives 84. A negative band counts as 0, so it
// cannot pull the body up over the header.
float Table::header_height() const {
  return std::max(header_band, 0.0f) + static_cast<float>(header_levels()) * header_row_height;
}

float Table::body_height() const {
  const float band = hbar_band && hbar_shown() ? std::max(scrollbar_width, 0.0f) : 0.0f;
  return std::max(rect.height - header_height() - band, 0.0f);
}

// Strictly less: content exactly as wide as the viewport needs no bar, and `body_height` then
// gives up no space for one.
bool Table::hbar_shown() const { return horizontal_scroll && scroll_x.viewport < scroll_x.content; }

float Table::content_width() const {
  float a = rect.width;
  if (scrollbar_gutter) a = std::max(a - std::max(scrollbar_width, 0.0f), 0.0f);
  return a;
}

// A started row drag wins over a drop preview, and a press that has not yet become a drag opens no
// gap. Rows at or after the returned slot are drawn one row lower.
std::optional<std::uint64_t> Table::gap_slot() const {
  if (row_drag && row_drag->started) return row_drag->slot;
  if (drop_preview && drop_preview->phase == DropPreview::Phase::Inside) return drop_preview->slot;
  return std::nullopt;
}

std::optional<NodeId> Table::excluded_node() const {
  if (row_drag && row_drag->started) return row_drag->node;
  // Unlike the gap, the exclusion holds in every phase of the preview, not only while it is
  // inside.
  if (drop_preview) return drop_preview->excluded;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Painters and cell contexts

std::uint16_t Table::painter_id(NodeId leaf) const {
  const HeaderValue& v = header.at(leaf).value;
  switch (v.kind) {
    case HeaderValue::Kind::Label: return kTreePainter;
    case HeaderValue::Kind::Column: {
      const TreeBase* t = tree();
      // The index comes from the header, so it is checked against the tree; one past the end falls
      // back to the text painter. For a pivot cell the value field is `b`, not `a`.
      if (t && v.a < t->value_column_count()) return t->value_column_def(static_cast<std::size_t>(v.a)).painter;
      return kTextPainter;
    }
    case HeaderValue::Kind::PivotCell: {
      const PivotBase* p = rows ? rows->pivot() : nullptr;
      if (p && v.b < p->value_field_count()) return p->value_field_def(static_cast<std::size_t>(v.b)).painter;
      return kTextPainter;
    }
  }
  return kTextPainter;
}

CellPainter& Table::painter_for(NodeId leaf) {
  static TextPainter fallback;
  auto it = painters.find(painter_id(leaf));
  // An id registered with an empty pointer is treated like an unregistered one. The fallback is a
  // single static object shared by all tables.
  if (it == painters.end() || !it->second) return fallback;
  return *it->second;
}

// The context borrows the style, the tree and the column definition through pointers, so it must
// not outlive them. Without a tree only the style and the position fields are filled.
CellContext Table::cell_context(const TableStyle& style, NodeId node, std::uint16_t depth, std::uint64_t row,
                                std::uint64_t column, NodeId leaf, bool expanded) const {
  CellContext c;
  c.style = &style;
  c.node = node;
  c.depth = depth;
  c.row = row;
  c.column = column;
  c.expanded = expanded;
  const TreeBase* t = tree();
  if (!t) return c;
  c.tree = t;
  const PivotBase* p = rows->pivot();
  const HeaderValue& v = header.at(leaf).value;
  c.scales = ScaleLookup{v, t, p};
  c.has_children = !t->children(node).empty();
  const ColumnDef* def = nullptr;
  switch (v.kind) {
    case HeaderValue::Kind::Label:
      // A group row has no value of its own in the tree column, so its value stays at the default.
      if (!t->is_group(node)) c.value = t->cell_value(node, 0);
      break;
    case HeaderValue::Kind::Column:
      c.value = t->cell_value(node, static_cast<std::size_t>(v.a));
      if (v.a < t->value_column_count()) def = &t->value_column_def(static_cast<std::size_t>(v.a));
      break;
    case HeaderValue::Kind::PivotCell:
      if (p) {
        c.value = p->cell(node, static_cast<std::size_t>(v.a), static_cast<std::size_t>(v.b));
        if (v.b < p->value_field_count()) def = &p->value_field_def(static_cast<std::size_t>(v.b));
      }
      break;
  }
  if (def) {
    c.number_format = def->number_format;
    c.cell_align = def->cell_align;
    c.bar_colour = def->bar_colour ? &*def->bar_colour : nullptr;
  }
  return c;
}

// ---------------------------------------------------------------------------
// One row or one point

void Table::reveal(std::string_view key) {
  // The loop starts at 1 and so never sees a leading separator; this line expands the ancestor
  // whose key is empty. With "/" as separator, "a/b/c" expands "a" and "a/b" but not the row
  // itself.
  if (!key.empty() && key.front() == kKeySeparator) view.set_expanded("", true);
  for (std::size_t i = 1; i < key.size(); ++i)
    if (key[i] == kKeySeparator) view.set_expanded(key.substr(0, i), true);
  // Must follow the expansions: a row under a collapsed ancestor has no index in the rank to
  // scroll to.
  ensure_rows();
  const TreeBase* t = tree();
  if (!t || !rank()) return;
  auto [found, node] = t->find_by_path(key);
  if (!found) return;
  auto r = rank()->index_of(*t, node);
  if (!r) return;
  const float top = static_cast<float>(*r) * row_height;
  scroll_y.reveal(top, top + row_height);
}

namespace {
// At scale 2, 10.3 becomes 20.6, rounds to 21 and returns 10.5. A scale of zero or less, or NaN,
// leaves the value alone.
float round_to_pixels(float v, float scale) { return scale > 0 ? std::round(v * scale) / scale : v; }
}  // namespace

std::optional<Rect> Table::row_rect(std::string_view key) {
  ensure_rows();
  const TreeBase* t = tree();
  if (!t || !rank()) return std::nullopt;
  auto [found, node] = t->find_by_path(key);
  if (!found) return std::nullopt;
  auto r = rank()->index_of(*t, node);
  if (!r) return std::nullopt;
  const auto ranges = sweep_ranges();
  const float x = rect.x + (landing_row == node ? landing_dx : 0.0f);
  const auto gap = gap_slot();
  // With the gap at slot 3, row 3 is drawn in place 4 while row 2 stays put.
  const std::uint64_t shift = gap && *gap <= *r ? 1 : 0;
  auto off = row_offsets.find(node);
  float y = body_top() + static_cast<float>(*r + shift) * row_height - scroll_y.offset +
            (off == row_offsets.end() ? 0.0f : off->second) + sweep_extra<SweepRange>(ranges, *r);
  y = round_to_pixels(y, pixel_scale);
  // Any overlap with the body is enough, and the rectangle is returned whole, not clipped. A row
  // that merely touches an edge counts as out of view.
  if (y < body_top() + body_height() && body_top() < y + row_height) return Rect{x, y, rect.width, row_height};
  return std::nullopt;
}

void Table::land_row(std::string_view key, float x, float y) {
  ensure_rows();
  const TreeBase* t = tree();
  if (!t || !rank()) return;
  auto [found, node] = t->find_by_path(key);
  if (!found) return;
  auto r = rank()->index_of(*t, node);
  if (!r) return;
  // Earlier offsets go first; otherwise a landing within 0.1 of the resting place would store
  // nothing new and leave the old displacement active.
  row_offsets.erase(node);
  if (landing_row == node) {
    landing_row.reset();
    landing_dx = 0;
  }
  const auto gap = gap_slot();
  const std::uint64_t shift = gap && *gap <= *r ? 1 : 0;
  // The inverse of the placement in `row_rect`. With the body at 100, scroll 40, y 180 and row 5
  // of height 20, the row rests at 100 in content space but should appear at 120, so dy is 20.
  const float dy = (y - body_top() + scroll_y.offset) - static_cast<float>(*r + shift) * row_height;
  const float dx = x - rect.x;
  if (std::fabs(dx) > 0.1f || std::fabs(dy) > 0.1f) {
    if (std::fabs(dy) > 0.1f) row_offsets[node] = dy;
    landing_row = node;
    landing_dx = std::fabs(dx) > 0.1f ? dx : 0.0f;
  }
  fades.erase(node);
}

void Table::set_row_alpha(std::span<const std::pair<std::string, float>> alphas) {
  // Each call replaces the whole set, so rows not listed lose their earlier alpha. Unknown keys
  // are skipped, and the last entry for a repeated key wins.
  row_alpha.clear();  // keeps the buckets
  const TreeBase* t = tree();
  if (!t) return;
  for (const auto& [key, a] : alphas) {
    auto [found, node] = t->find_by_path(key);
    if (!found) continue;
    // NaN is not a number of any opacity: it counts as transparent.
    row_alpha[node] = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
  }
}

std::optional<CellHit> Table::cell_at(std::uint64_t row, NodeId node, std::uint16_t depth, double x, double y) {
  const TreeBase* t = tree();
  if (!t) return std::nullopt;
  std::string key = t->node_key(node);
  const float top = body_top() + static_cast<float>(row) * row_height - scroll_y.offset;
  const auto layout = column_layout();
  const auto clipped = clip_columns(layout, scrollbar_gutter);
  const float fx = static_cast<float>(x);
  std::optional<std::size_t> col;
  for (std::size_t i = 0; i < clipped.size(); ++i) {
    // The clipped extents decide which column is hit, so a covered part of a column cannot be. The
    // right edge is exclusive: a point on a shared edge belongs to the next column.
    if (fx >= clipped[i].x && fx < clipped[i].x + clipped[i].width) {
      col = i;
      break;
    }
  }
  if (!col) return std::nullopt;
  // The painter gets the unclipped cell, so its hit areas do not move when the column is partly
  // covered.
  const Rect cell{layout[*col].x, top, layout[*col].width, row_height};
  const CellContext ctx = cell_context(TableStyle::fallback(), node, depth, row, *col, layout[*col].leaf,
                                       view.is_expanded(key));
  auto action = painter_for(layout[*col].leaf).hit_test(ctx, cell, x, y);
  // No action from the painter means no hit at all, even though the point lies in a cell.
  if (!action) return std::nullopt;
  return CellHit{std::move(key), *col, *action};
}

std::optional<CellHit> Table::hit_cell(double x, double y) {
  ensure_rows();
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float top = body_top();
  // Written as a negated conjunction so that a NaN coordinate fails the test and is refused.
  if (!(fy >= top && fx >= rect.x && fx <= rect.x + rect.width && fy <= top + body_height())) return std::nullopt;
  if (scrollbar_gutter) {
    if (!(fy >= rect.y && fy <= rect.y + rect.height && fx <= rect.x + content_width())) return std::nullopt;
  }
  // With the body at 100, scroll 30 and rows of 20, y 175 gives 105 / 20 = 5.25, hence row 5.
  const float rf = std::floor((fy - top + scroll_y.offset) / row_height);
  if (!(rf >= 0)) return std::nullopt;  // negative or NaN
  // A quotient too large for the integer saturates instead of overflowing, and the check against
  // the total then rejects it.
  const auto r = base::saturating_cast<std::uint64_t>(rf);
  const TreeBase* t = tree();
  if (!t || !rank() || r >= rank()->total()) return std::nullopt;
  auto at = rank()->node_at(*t, r);
  if (!at) return std::nullopt;
  return cell_at(r, at->node, at->depth, x, y);
}

bool Table::column_changed(double x, bool by_position, std::uint64_t position) const {
  auto c = column_at_x(x);
  // By position, leaving all columns also counts as a change; otherwise `position` is ignored and
  // being over any column is enough.
  if (by_position) return !c || c->first != position;
  return c.has_value();
}

std::optional<std::size_t> header_nodes::child_position(const HeaderTree& header, NodeId key, NodeId parent) {
  const auto& ch = header.at(parent).children;
  for (std::size_t i = 0; i < ch.size(); ++i)
    if (ch[i] == key) return i;
  return std::nullopt;
}

bool header_nodes::is_empty_group(const HeaderTree& header, NodeId n) {
  // Node 0 never counts, even without children. Column and pivot cell leaves are childless too, so
  // the kind has to be tested as well.
  if (n == 0) return false;
  const HeaderNode& h = header.at(n);
  return h.value.kind == HeaderValue::Kind::Label && h.children.empty();
}

}  // namespace table
