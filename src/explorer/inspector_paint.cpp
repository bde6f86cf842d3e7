// Painting the asset inspector: connections, divider, the preview header
// (title, action button, version chip), the preview body in its form, and
// the fade overlay. Reads only what layout left; shapes nothing.
#include <algorithm>
#include <cmath>

#include "explorer/paint_util.hpp"
#include "explorer/inspector.hpp"

namespace explorer {

namespace {



}  // namespace

// Draws the inspector from the state and labels layout left, changing nothing itself. It goes from
// the connection rows to the divider, the header and the body, and lays the fade over the body
// last. Header positions come from the same rectangle functions the pointer code uses, while rows
// and body are placed by repeating layout's sums, so spacing must be changed in both places.
// Drawing is clipped to the pane or area it belongs to, which is what makes scrolling work.
void AssetInspector::paint(ui_paint::Paint& painter, const ExplorerMetrics& m, const InspectorColours& c,
                           const ui_paint::Palette& palette) const {
  const float P = m.pad(), R = m.control_height();
  const ui_paint::Rect top = top_pane(), B = bottom_pane();
  // 1. Connections.
  float y = top.y + P - top_scroll;
  for (const auto& s : sections) {
    painter.text(s.heading.buffer, top.x + P, y, top, c.label);
    y += m.small_line_height() + 2;
    for (const auto& r : s.rows) {
      // A temporary button state lets a row borrow the caption's text colours for hover, press and
      // focus. Missing rows bypass it and stay dim.
      ui_paint::IconButton state;
      state.hover = r.hovered;
      state.pressed = r.pressed;
      state.active = r.focused;
      const ui_paint::Rgba colour =
          r.missing ? c.dim : from_argb(ui_paint::Caption::text_colour(state, palette).colour);
      const float tx = top.x + P + 4;
      painter.text(r.label.buffer, tx, y + (R - m.line_height()) / 2, top, colour);
      if (r.clickable && r.hovered) {
        const float w = std::max(std::min(r.shown_width, top.width - 2 * P - 4), 0.0f);
        // The underline covers the last unit of the centred text line: with R 24 and a line of 18,
        // the text runs from 3 to 21 and the underline sits at 20.
        const ui_paint::Rect u = clip_to({tx, y + (m.line_height() + R) / 2 - 1, w, 1}, top);
        if (u.width > 0 && u.height > 0) painter.fill_rect(u, colour);
      }
      if (r.missing) {
        // A missing neighbour is struck through at mid-row, over at most 120 whatever the length
        // of its title.
        const ui_paint::Rect u = clip_to({tx, y + R / 2, std::max(std::min(top.width - 2 * P, 120.0f), 0.0f), 1}, top);
        if (u.width > 0 && u.height > 0) painter.fill_rect(u, c.dim);
      }
      y += R;
    }
    y += P;
  }
  if (sections.empty() && no_connections) painter.text(no_connections->buffer, top.x + P, top.y + P, top, c.label);
  // 3. Divider.
  painter.fill_rect(splitter.divider_rect(), c.divider);
  // 4. Header.
  const float S = std::max(R, 18.0f);
  if (preview_title) {
    painter.text(preview_title->buffer, B.x + P, B.y + P / 2 + (S - m.small_line_height()) / 2, B, c.label);
  }
  if (read_only_note && says_read_only()) {
    const auto [x, room] = read_only_span(m);
    const ui_paint::Rect clip = clip_to({x, B.y, room, S + P}, B);
    // Clipping to the free span keeps the note off the button side's chip, and a span of 1 or less
    // draws nothing.
    if (clip.width > 1) painter.text(read_only_note->buffer, x, B.y + P / 2 + (S - m.small_line_height()) / 2, clip, c.label);
  }
  if (const auto b = button_rect(m)) {
    if (button.hover) {
      const float r = std::min(palette.radius, 0.3f * b->height);
      ui_paint::Rgba fill = ui_paint::Rgba::from_linear(palette.hover);
      // Pressed uses the full hover colour and plain hover 60 percent of its alpha. Both need the
      // pointer over the button, so dragging off removes the fill.
      fill.a = button.pressed ? fill.a : fill.a * 0.6f;
      painter.fill_rounded_rect(*b, {r, r, r, r}, fill);
    }
    const float in = 0.2f * b->width;
    const ui_paint::Rect sq{b->x + in, b->y + in, b->width - 2 * in, b->height - 2 * in};
    painter.icon(mode == ActionMode::View ? "eye" : "pencil-simple", sq, B, c.label);
  }
  if (const auto chip = chip_rect(m); chip && chip_label) {
    // Grown by 1 on each side so the border lies outside the chip's rectangle and the inside keeps
    // the size used for hit tests. The radius grows by 1 to match.
    const ui_paint::Rect g{chip->x - 1, chip->y - 1, chip->width + 2, chip->height + 2};
    ui_paint::Linear surface = palette.control;
    if (chip_hovered) surface = ui_paint::mix_colour(surface, palette.hover, palette.hover[3]);
    // Forces an opaque chip even if the mixed colours carry some transparency.
    surface[3] = 1;
    const float r = palette.radius + 1;
    painter.bordered_rounded_rect(g, 1, {r, r, r, r}, ui_paint::Rgba::from_linear(palette.border),
                                  ui_paint::Rgba::from_linear(surface));
    painter.text(chip_label->buffer, chip->x + 6, chip->y + (chip->height - m.line_height()) / 2, *chip, c.body);
    const float q = m.small_size();
    const ui_paint::Rect ic{chip->x + chip->width - q - 4, chip->y + (chip->height - q) / 2, q, q};
    painter.icon("caret-down", ic, *chip, c.label);
  }
  // 7. Body.
  const ui_paint::Rect C{B.x + P, B.y + R + P / 2, std::max(B.width - 2 * P, 0.0f),
                         std::max(B.height - R - P, 0.0f)};
  if (subject) {
    const auto& v = subject->v;
    if (std::holds_alternative<InspectorSubject::Fields>(v)) {
      float fy = C.y - bottom_scroll;
      for (const auto& f : field_rows) {
        painter.text(f.key.buffer, C.x, fy, C, c.label);
        painter.text(f.value.buffer, C.x + 0.35f * C.width, fy, C, c.body);
        fy += R;
      }
    } else if (!std::holds_alternative<InspectorSubject::Markdown>(v) && body) {
      const bool notice = std::holds_alternative<InspectorSubject::Notice>(v);
      painter.text(*body, C.x, C.y - bottom_scroll, C, notice ? c.label : c.body);
      if (std::holds_alternative<InspectorSubject::Tool>(v)) {
        // Rows start under the description with the half pad layout counted, and move with the
        // same scroll offset.
        float ry = C.y + text_height + P / 2 - bottom_scroll;
        for (const auto& r : rows) {
          const float x = C.x + r.indent;
          const auto centred = [&](const ui_core::Label& l) { return ry + (r.height - l.line_height) / 2; };
          switch (r.kind) {
            case RowKind::Heading:
              painter.text(r.first.buffer, x, ry + 2, C, c.label);
              break;
            case RowKind::Pair:
              painter.text(r.first.buffer, x, centred(r.first), C, c.label);
              if (r.second) painter.text(r.second->buffer, C.x + 0.35f * C.width, centred(*r.second), C, c.body);
              break;
            case RowKind::Param:
              painter.text(r.first.buffer, x, centred(r.first), C, c.body);
              // The second column is measured from the body's left edge, not from the indent, so
              // the types of child parameters line up with those of their parents.
              if (r.second) painter.text(r.second->buffer, C.x + 0.45f * C.width, centred(*r.second), C, c.label);
              break;
            case RowKind::Line:
              painter.text(r.first.buffer, x, ry, C, c.label);
              break;
          }
          ry += r.height;
        }
      }
    }
    // 8. Fade overlay.
    if (!std::holds_alternative<InspectorSubject::Markdown>(v)) {
      // Smooths the linear fade so it starts and ends gently: 0.25 becomes about 0.16 and 0.5
      // stays 0.5. The backdrop covers what remains, so at 1 nothing is drawn.
      const float e = 3 * fade * fade - 2 * fade * fade * fade;
      if (e < 1) {
        ui_paint::Rgba o = c.backdrop;
        o.a = std::max((1 - e) * c.backdrop_alpha, 0.0f);
        painter.fill_rect(C, o);
      }
    }
  }
}

}  // namespace explorer
