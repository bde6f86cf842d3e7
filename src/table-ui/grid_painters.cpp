// The five built-in cell painters: text, tree column, bar, signed bar and
// signed text. Each pushes a cell's ops into the frame's scratch list; texts
// carry a label slot (the PaintList font byte) so the frame caches one label
// per row, column and slot.
#include <cmath>

#include "table-ui/grid.hpp"

namespace table {

namespace {

constexpr ui_paint::Radii kTrackRadii{4, 4, 4, 4};

// A number of the value, when it is an Int or a Float.
std::optional<double> number_of(const CellValue& v) {
  // Integers beyond 2^53 lose precision here, which affects bar geometry and the sign test only;
  // the label is formatted from the value itself.
  if (const auto* i = v.as_int()) return static_cast<double>(*i);
  if (const auto* f = v.as_float()) return *f;
  return std::nullopt;
}

// Strong weight for rows with children, regular for the others.
void push_text(PaintList& list, bool strong, std::uint8_t slot, std::string text, Rect box, std::uint8_t align,
               const Rgba& colour) {
  if (strong)
    list.text_strong(slot, std::move(text), box, align, to_paint(colour));
  else
    list.text(slot, std::move(text), box, align, to_paint(colour));
}

// The count includes the node itself, so two or more means at least one other child. Node 0 is
// ruled out before its parent is asked for. A cell without siblings gets neither track nor bar
// from BarPainter, just its text.
bool has_siblings(const CellContext& cell) {
  if (!cell.tree || cell.node == 0) return false;
  return cell.tree->children(cell.tree->parent(cell.node)).size() >= 2;
}

// A 100 by 24 cell at the origin gives a track at (2, 4) of 96 by 16. Cells smaller than the
// insets end at size zero, never negative.
Rect track_box(Rect r) {
  return {r.x + 2, r.y + 4, std::max(r.width - 4, 0.0f), std::max(r.height - 8, 0.0f)};
}

}  // namespace

std::string cell_painters::cell_text(const CellContext& cell) { return format_number(cell.number_format, cell.value); }

void TextPainter::paint(const CellContext& cell, Rect r, PaintList& list) {
  std::string text = cell_painters::cell_text(cell);
  if (text.empty()) return;
  // A cell_align of 0 means unset; the kind of value then decides.
  const std::uint8_t align = cell.cell_align != 0 ? cell.cell_align : (cell.value.is_numeric() ? 2 : 1);
  const Rect box{r.x + 8, r.y, std::max(r.width - 16, 0.0f), r.height};
  const TableStyle& s = cell.style ? *cell.style : TableStyle::fallback();
  // This case returns before the sign and weight choices, so such a cell stays muted and regular
  // even on a row with children.
  if (cell.value.kind() == CellValue::Kind::NotAvailable) {
    list.text(0, std::move(text), box, align, to_paint(s.muted_text));
    return;
  }
  bool negative = false;
  // Values that are neither Int nor Float leave the flag false, and so does -0.0, since it does
  // not compare below zero.
  if (signed_) {
    if (const auto* i = cell.value.as_int()) negative = *i < 0;
    if (const auto* f = cell.value.as_float()) negative = *f < 0.0;
  }
  push_text(list, cell.has_children, 0, std::move(text), box, align, negative ? s.negative_text : s.text);
}

namespace {
// Depths 0 and 1 share the same edge, and each deeper level adds 16: depth 3 in a cell at x 100
// gives 100 + 32 + 8 = 140. Both paint and hit_test start from this value, so the caret and its
// click zone move together.
float tree_indent(const CellContext& cell, Rect r) {
  const int levels = cell.depth > 1 ? cell.depth - 1 : 0;
  return r.x + 16.0f * static_cast<float>(levels) + 8.0f;
}
}  // namespace

void TreeColumnPainter::paint(const CellContext& cell, Rect r, PaintList& list) {
  const TableStyle& s = cell.style ? *cell.style : TableStyle::fallback();
  const float i = tree_indent(cell, r);
  if (cell.has_children) {
    // The caret spans 4 to 16 past the indent and the label starts at 20, on rows without a caret
    // too, so labels of one depth line up.
    list.icon(cell.expanded ? "caret-down" : "caret-right", Rect{i + 4, r.y + (r.height - 12) * 0.5f, 12, 12},
              to_paint(s.icon));
  }
  std::string label;
  if (cell.tree && cell.tree->is_group(cell.node)) {
    label = cell.tree->group_value(cell.node).to_text();
  } else {
    label = cell_painters::cell_text(cell);
  }
  if (label.empty()) return;
  // The label ends 8 before the cell's right edge; a deep indent in a narrow column leaves width
  // zero.
  const Rect box{i + 20, r.y, std::max(r.x + r.width - 8 - (i + 20), 0.0f), r.height};
  if (cell.has_children)
    list.text_strong(1, std::move(label), box, 1, to_paint(s.group_text));
  else
    list.text(1, std::move(label), box, 1, to_paint(s.text));
}

std::optional<CellAction> TreeColumnPainter::hit_test(const CellContext& cell, Rect r, double x, double y) {
  if (!cell.has_children) return std::nullopt;
  const double top = r.y, bottom = static_cast<double>(r.y) + r.height;
  if (whole_cell) {
    if (x >= r.x && x <= static_cast<double>(r.x) + r.width && y >= top && y <= bottom) return CellAction::toggle();
    return std::nullopt;
  }
  // The zone is 20 wide and as high as the row, so it is larger than the drawn caret. NaN
  // coordinates fail the comparisons and claim nothing.
  const double i = tree_indent(cell, r);
  if (x >= i && x <= i + 20 && y >= top && y <= bottom) return CellAction::toggle();
  return std::nullopt;
}

void BarPainter::paint(const CellContext& cell, Rect r, PaintList& list) {
  const auto v = number_of(cell.value);
  if (!v) return;
  const TableStyle& s = cell.style ? *cell.style : TableStyle::fallback();
  const BarColours* set = &s.bar_default;
  // In signed mode the sign alone picks the colours and bar_colour is ignored. Otherwise a name
  // other than these two keeps the default set.
  if (signed_) {
    if (*v < 0) set = &s.bar_red;
  } else if (cell.bar_colour) {
    if (*cell.bar_colour == "Red") set = &s.bar_red;
    if (*cell.bar_colour == "Amber") set = &s.bar_amber;
  }
  const Rgba& bar = cell.hovered ? set->bar_hover : set->bar;
  if (has_siblings(cell)) {
    const NodeId parent = cell.tree->parent(cell.node);
    const Rect track = track_box(r);
    if (!signed_) {
      if (auto m = number_of(cell.derived_value(0, parent))) {
        list.fill_rounded_rect(track, kTrackRadii, to_paint(s.bar_track));
        // The track shows whenever the parent has a number, the fill only for positive values.
        // With a value of 30, a parent number of 40 and a track 96 wide, the share is 0.75 and the
        // fill 72; larger values stop at the full track.
        if (*v > 0 && *m > 0) {
          const float share = static_cast<float>(std::min(*v / *m, 1.0));
          list.fill_rounded_rect(Rect{track.x, track.y, share * track.width, track.height}, {0, 4, 4, 0},
                                 to_paint(bar));
        }
      }
    } else {
      const auto hi = number_of(cell.derived_value(0, parent));
      const auto lo = number_of(cell.derived_value(1, parent));
      if (hi && lo) {
        const double t = std::fabs(*hi) + std::fabs(*lo);
        if (t > 0) {
          list.fill_rounded_rect(track, kTrackRadii, to_paint(s.bar_track));
          const float scale = static_cast<float>(track.width / t);
          const float zero = track.x + static_cast<float>(std::fabs(*lo)) * scale;
          const float length = std::min(static_cast<float>(std::fabs(*v)) * scale, track.width);
          // A negative zero is not below zero: it draws from the zero line
          // rightwards, like +0.
          if (*v >= 0)
            list.fill_rounded_rect(Rect{zero, track.y, length, track.height}, {0, 4, 4, 0}, to_paint(bar));
          else
            list.fill_rounded_rect(Rect{std::max(zero - length, track.x), track.y, length, track.height},
                                   {4, 0, 0, 4}, to_paint(bar));
        }
      }
    }
  }
  // The text is pushed after the bar so that it lies on top, and it appears even when no bar could
  // be drawn.
  std::string text = cell_painters::cell_text(cell);
  if (text.empty()) return;
  const Rect box{r.x + 8, r.y, std::max(r.width - 16, 0.0f), r.height};
  push_text(list, cell.has_children, 0, std::move(text), box, 3, cell.hovered ? set->text_hover : set->text);
}

PainterMap cell_painters::with_defaults() {
  PainterMap m;
  m.emplace(kTextPainter, std::make_unique<TextPainter>(false));
  m.emplace(kTreePainter, std::make_unique<TreeColumnPainter>());
  m.emplace(kBarPainter, std::make_unique<BarPainter>(false));
  m.emplace(kSignedBarPainter, std::make_unique<BarPainter>(true));
  m.emplace(kSignedTextPainter, std::make_unique<TextPainter>(true));
  return m;
}

}  // namespace table
