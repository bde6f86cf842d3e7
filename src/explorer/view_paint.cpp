// Painting the explorer view: backgrounds, the navigator with the spine
// label, toolbar, legend, issues, the strip's caret, the inspector, the
// dividers, and the status text while no graph is shown; the canvas
// paint the host calls under the view transform; and the missing line the
// overlay draws over the canvas.
#include <algorithm>

#include "explorer/view.hpp"

namespace explorer {

namespace {

// Draws the explorer from its current layout and state, which these const methods leave unchanged.
// `paint` fills the whole area first and lays the panes, the strip's caret and the dividers over
// it, so the order of the calls decides what covers what. The graph itself comes from
// `paint_canvas`, and only once a listing is loaded; until then `paint` fills that area and writes
// the status text. Palette colours come in two forms, linear ones that go through `lin` and packed
// ones that go through `from_argb`.
ui_paint::Rgba lin(const ui_paint::Linear& c) { return ui_paint::Rgba::from_linear(c); }

}  // namespace

void Explorer::paint(ui_paint::Paint& painter, const ui_paint::Palette& p) const {
  const ExplorerMetrics& m = metrics;
  const bool dark = ui_paint::is_dark(p.panel);
  painter.fill_rect(rect, lin(p.panel));
  painter.fill_rect(nav_split.first_rect(), lin(p.sunken));
  painter.fill_rect(nav_split.divider_rect(), lin(ui_paint::divider_colour(p, p.panel)));

  const NavColours nc{lin(p.field),        lin(p.border), from_argb(p.text),   from_argb(ui_paint::legible_faint(p, p.field)),
                      lin(p.accent),       lin(p.accent), lin(p.hover),        from_argb(p.on_accent),
                      p.radius};
  navigator.paint(painter, m, nc);
  if (header_label) {
    const ui_paint::Rect h = navigator.strip_rect;
    // The label starts after a gap that grows with the controls: a control height of 20 gives 13 +
    // 6 = 19. It is centred vertically, so a line of 16 in a strip of 30 starts 7 down.
    const float x = h.x + 0.65f * m.control_height() + 6;
    painter.text(header_label->buffer, x, h.y + (h.height - m.small_line_height()) / 2, h, from_argb(p.text_muted));
  }
  toolbar.paint(painter, m,
                ToolbarColours{from_argb(p.text_strong), from_argb(p.text_muted), from_argb(p.text),
                               from_argb(p.text_muted), lin(p.hover), p.radius});
  legend.paint(painter, LegendStyle{from_argb(p.text_muted), p.radius}, m, config.kinds, dark);
  // Must come before the issues and the caret, which are drawn over the header.
  painter.fill_rect(issues_strip.header_rect(), lin(p.panel));
  issues.paint(painter, m, IssueColours{from_argb(p.text_muted), p.error, from_argb(p.warning_text)}, p);
  if (issues_strip.caret.enabled == 1) {
    const ui_paint::IconButton& b = issues_strip.caret;
    const bool open = !issues_strip.collapsed();
    if (b.hover || open) {
      // Corners stay below a third of the button's height: a radius of 8 on a button 20 high
      // becomes 6.
      const float r = std::min(p.radius, 0.3f * b.rect.height);
      ui_paint::Rgba fill = lin(p.hover);
      // Full strength while the list is open or the button is held under the pointer; a plain
      // hover over the collapsed strip gets 60 percent of the alpha.
      if (!((b.pressed && b.hover) || open)) fill.a *= 0.6f;
      painter.fill_rounded_rect(b.rect, {r, r, r, r}, fill);
    }
    // Insets the icon by a fifth of the width on each side, so a button 20 wide holds an icon 12
    // wide.
    const float in = 0.2f * b.rect.width;
    const ui_paint::Rect sq{b.rect.x + in, b.rect.y + in, b.rect.width - 2 * in, b.rect.height - 2 * in};
    painter.icon(open ? "caret-down" : "caret-up", sq, sq, from_argb(p.text_muted));
  }
  inspector.paint(painter, m,
                  InspectorColours{from_argb(p.text_muted), from_argb(p.text), from_argb(ui_paint::legible_faint(p, p.panel)),
                                   lin(ui_paint::divider_colour(p, p.panel)), 1.0f, lin(p.panel)},
                  p);
  painter.fill_rect(inspector_split.divider_rect(), lin(ui_paint::divider_colour(p, p.panel)));
  painter.fill_rect(issues_strip.divider_rect(), lin(ui_paint::divider_colour(p, p.panel)));
  if (listing.kind != ListingState::Kind::Loaded) {
    const ui_paint::Rect c = canvas_rect();
    painter.fill_rect(c, lin(p.canvas));
    if (status_label) {
      // The text is not measured: it starts a fixed 120 left of the canvas's middle.
      painter.text(status_label->buffer, c.x + c.width / 2 - 120, c.y + 0.4f * c.height, c,
                   from_argb(p.text_muted));
    }
  }
}

void Explorer::paint_missing_line(ui_paint::Paint& painter, const ui_paint::Palette& p) const {
  if (listing.kind != ListingState::Kind::Loaded || !missing_label) return;
  const ExplorerMetrics& m = metrics;
  const ui_paint::Rect c = canvas_rect();
  const float h = m.small_line_height() + m.pad();
  // A canvas lower than the band gets no line, as the band would stick out above it.
  if (c.width <= 0 || c.height < h) return;
  // A band along the canvas's foot, over the cards, in the panel's colour
  // so that the line reads whatever lies under it.
  const ui_paint::Rect band{c.x, c.y + c.height - h, c.width, h};
  painter.fill_rect(band, lin(p.panel));
  painter.fill_rect({band.x, band.y, band.width, 1}, lin(ui_paint::divider_colour(p, p.panel)));
  painter.text(missing_label->buffer, band.x + m.pad(), band.y + m.pad() / 2, band, from_argb(p.warning_text));
}

void Explorer::paint_canvas(ui_paint::Paint& painter, const ui_paint::Palette& p) const {
  if (listing.kind != ListingState::Kind::Loaded) return;
  const bool dark = ui_paint::is_dark(p.panel);
  CanvasPalette cp;
  cp.link = lin(p.border_strong);
  cp.selected_link = lin(p.accent);
  cp.outline = lin(p.accent);
  // The outline is the accent at 35 percent of its alpha, never below zero.
  cp.outline.a = std::max(0.35f * p.accent[3], 0.0f);
  const ui_paint::Rgba fill = lin(p.raised);
  // The first two inks are the raised colour at two strengths. The text colour is unpacked by
  // shifting and keeping the low byte: 0xFF203040 gives 0x20, 0x30 and 0x40, and its alpha is
  // replaced by 1.
  cp.fallback = explorer_core::InkTriple{{fill.r, fill.g, fill.b, 0.56f},
                                         {fill.r, fill.g, fill.b, 0.7f},
                                         {static_cast<std::uint8_t>(p.text >> 16), static_cast<std::uint8_t>(p.text >> 8),
                                          static_cast<std::uint8_t>(p.text), 1.0f}};
  // The radius is at least 2, but the cards' own maximum wins: with a maximum of 6, a radius of 0
  // becomes 2 and 10 becomes 6.
  cp.radius = std::min(metrics.card_corner_max(), std::max(p.radius, 2.0f));
  canvas.paint(painter, config.kinds, metrics, cp, dark);
}

}  // namespace explorer
