// The asset editor's painting: the panel's base (shadow, frame, header,
// body chrome, selection, status line, footer buttons), where the window
// draws the source text, and the overlay (veil, caret, scroll bars).
//
// Sections: helpers | base | text layer | overlay
#include <algorithm>
#include <cmath>

#include "base/ease.hpp"
#include "explorer/asset_editor.hpp"
#include "explorer/paint_util.hpp"
#include "markdown/pane.hpp"
#include "treechart/editor.hpp"
#include "ui-paint/paint.hpp"

namespace explorer {

namespace {

using ui_paint::Radii;
using ui_paint::Rgba;

// The colour is taken by value and only its alpha changes, so fades multiply: a 0.4 dim at half
// fade leaves 0.2 of the original alpha.
Rgba ed_faded(Rgba c, float f) {
  c.a *= f;
  return c;
}

Rgba ed_linear(const ui_paint::Linear& c, float f = 1) { return ed_faded(Rgba::from_linear(c), f); }

Rgba ed_argb(std::uint32_t c, float f = 1) { return ed_faded(from_argb(c), f); }

// The centre stays put, since each edge moves by the same amount. A negative value shrinks: x 10,
// width 100 and -1 give x 11, width 98.
Rect ed_grown(Rect r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// Radii of `r` rounded only at the corners it shares with `outer`.
Radii ed_shared_corners(Rect r, Rect outer, float radius) {
  // Float edges are matched with half a pixel of tolerance. A corner counts as shared only if both
  // of its edges match, and the radii run clockwise from the top left. A left-hand pane that stops
  // short of the right edge therefore gets {radius, 0, 0, radius}.
  auto near = [](float a, float b) { return std::fabs(a - b) < 0.5f; };
  const bool left = near(r.x, outer.x), right = near(r.x + r.width, outer.x + outer.width);
  const bool top = near(r.y, outer.y), bottom = near(r.y + r.height, outer.y + outer.height);
  return {left && top ? radius : 0, right && top ? radius : 0, right && bottom ? radius : 0,
          left && bottom ? radius : 0};
}

// Light or dark is read from the brightness of the palette's clear colour.
bool ed_light_look(const ui_paint::Palette& p) {
  const ui_paint::Linear bg{float(p.clear[0]), float(p.clear[1]), float(p.clear[2]), 1};
  return ui_paint::luminance(bg) >= 0.5f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Base

void AssetEditor::paint(ui_paint::Paint& painter, float window_w, float window_h, const ExplorerMetrics& m,
                        const ui_paint::Palette& palette) const {
  // 1-2.
  if (!visible()) return;
  // This eased fade is multiplied into every colour below, so the whole panel appears and
  // disappears as one. Anything newly painted here needs it too, or it would stay solid while the
  // rest fades.
  const float f = base::smoothstep(frame_.fade);
  const EditorGeometry g = geometry(window_w, window_h, m);
  const Rect window{0, 0, window_w, window_h};
  const float radius = palette.radius;
  const bool light = ed_light_look(palette);
  // The veil in paint_overlay chooses between the same two colours, white and palette.raised.
  // Change them together, or the veil will no longer blend into the body behind the preview.
  const Rgba surface = light ? Rgba{255, 255, 255, f} : ed_linear(palette.raised, f);
  const Rgba border = ed_linear(palette.border, f);

  // 3. A soft shadow of four grown rects, then the panel.
  struct Layer {
    float grow, down, alpha;
  };
  // The rects overlap, so the shade is darkest beside the frame, where all four add up, and thins
  // out to the widest one alone. The downward shift makes the shadow heavier below: the last layer
  // reaches 10 px above the frame and 18 px below it.
  for (const Layer l : {Layer{2, 1, 0.1f}, Layer{5, 2, 0.07f}, Layer{9, 3, 0.045f}, Layer{14, 4, 0.025f}}) {
    Rect r = ed_grown(g.frame, l.grow);
    r.y += l.down;
    // The radius grows with the rect, which keeps the corners concentric with the panel's.
    const float rr = radius + l.grow;
    painter.fill_rounded_rect(r, {rr, rr, rr, rr}, Rgba{0, 0, 0, l.alpha * f});
  }
  // Raised by the same 1 px the rects are grown by. The body panel reuses it, and paint_overlay
  // repeats both numbers so that its veil covers the same outline.
  const float r1 = radius + 1;
  painter.bordered_rounded_rect(ed_grown(g.frame, 1), 1, {r1, r1, r1, r1}, border, surface);

  // 4. Header texts.
  if (title_label_) painter.text(title_label_->buffer, g.title.x, g.title.y, g.title, ed_argb(palette.text_strong, f));
  if (subtitle_label_) {
    painter.text(subtitle_label_->buffer, g.subtitle.x, g.subtitle.y, g.subtitle, ed_argb(palette.text_muted, f));
  }

  // 5. The body panel: the code background for a plain body.
  const bool plain = std::holds_alternative<PlainView>(view_);
  // A plain body is filled with this colour as a whole. A split body gets the surface colour
  // first, and only its editor pane is painted over with this one.
  const Rgba code_bg = ed_linear(palette.sunken, f);
  painter.bordered_rounded_rect(ed_grown(g.body, 1), 1, {r1, r1, r1, r1}, border, plain ? code_bg : surface);

  // 6. A split body: the source pane's background, the divider, the toggle.
  if (!plain) {
    // Every view other than PlainView has to set this pointer, because t->panes() follows without
    // a test. A new kind of split body needs its own line here.
    const ui_core::ViewToggle* t = nullptr;
    if (const auto* md = std::get_if<MarkdownBody>(&view_)) t = &md->pane->toggle;
    if (const auto* tree = std::get_if<TreeBody>(&view_)) t = &tree->preview->toggle;
    const ui_core::ViewPanes panes = t->panes();
    if (panes.editor) painter.fill_rounded_rect(*panes.editor, ed_shared_corners(*panes.editor, g.body, radius), code_bg);
    if (panes.divider) painter.fill_rect(t->splitter.divider_rect(), border);
    if (g.toggle) {
      const ui_paint::IconButton* buttons[] = {&t->edit_button, &t->split_button, &t->preview_button};
      for (const ui_paint::IconButton* b : buttons) {
        // A button without width has no place in the current layout and is skipped.
        if (b->rect.width <= 0) continue;
        Rgba icon = ed_argb(palette.text_muted, f);
        // Active is tested before hover, so the button of the current mode keeps its pressed look
        // when the pointer passes over it.
        if (b->active) {
          const ui_paint::ButtonColours c =
              ui_paint::Palette::button_colours(palette, ui_paint::ButtonKind::Default, ui_paint::kButtonPressed);
          painter.fill_rounded_rect(b->rect, {b->radius, b->radius, b->radius, b->radius}, ed_linear(c.fill, f));
          icon = ed_argb(c.text, f);
        } else if (b->hover) {
          painter.fill_rounded_rect(b->rect, {b->radius, b->radius, b->radius, b->radius}, ed_linear(palette.hover, f));
          icon = ed_argb(palette.text, f);
        }
        // The icon is a square no larger than the button's shorter side, then centred: 16 px in a
        // 24 by 20 button sits 4 px in and 2 px down.
        const float s = std::min({b->icon_size, b->rect.width, b->rect.height});
        const Rect ir{b->rect.x + (b->rect.width - s) / 2, b->rect.y + (b->rect.height - s) / 2, s, s};
        painter.icon(b->icon, ir, window, icon);
      }
    }
  }

  // 7. The selection, where the source shows.
  if (const std::optional<Rect> area = text_area(window_w, window_h, m)) {
    const text::TextEditor& ed = source();
    // The same 0.4 dims the glyphs in text_layer, so text and selection fade together during a
    // commit.
    Rgba sel = ed_linear(palette.selection, f * (committing_ ? 0.4f : 1.0f));
    for (const text::ViewRect& s : ed.selection_rects()) {
      // Only the area's origin and the padding are added, so these rects are taken as already
      // scrolled; text_layer, in contrast, subtracts the scroll offsets itself. The intersection
      // cuts off lines that are partly scrolled out.
      painter.fill_rect(ui_paint::intersect({area->x + ed.padding() + s.x, area->y + ed.padding() + s.y, s.w, s.h}, *area), sel);
    }
  }

  // 8. The status line.
  if (status_label_) {
    // During a commit the line stays muted, even if an error is still set. Otherwise any one of
    // the three conditions turns it to the error colour.
    bool alarm = false;
    if (!committing_) {
      const auto* tree = std::get_if<TreeBody>(&view_);
      alarm = error_.has_value() || discard_asked_ || (tree && tree->preview->error);
    }
    const Rgba c = alarm ? ed_faded(palette.error, f) : ed_argb(palette.text_muted, f);
    painter.text(status_label_->buffer, g.status.x, g.status.y, g.status, c);
  }

  // 9. The footer: Commit (not in a read-only view), then Cancel or Close.
  auto button = [&](const ui_paint::IconButton& b, const ui_core::Label* label, ui_paint::ButtonKind kind) {
    // One alpha serves the fill, edge, overlay and label, so a disabled button dims evenly to 0.4.
    const float a = f * (b.enabled != 0 ? 1.0f : 0.4f);
    // The pressed look needs the pointer over the button as well: sliding off while holding it
    // down returns it to normal.
    const ui_paint::ButtonState state = b.pressed && b.hover ? ui_paint::kButtonPressed
                                        : b.hover            ? ui_paint::kButtonHover
                                                             : ui_paint::kButtonNormal;
    const ui_paint::ButtonColours c = ui_paint::Palette::button_colours(palette, kind, state);
    const float br = b.radius;
    // A kind without a border draws its edge in the fill colour, so all kinds go through the same
    // call and keep the same outline.
    const Rgba edge = c.border ? ed_linear(*c.border, a) : ed_linear(c.fill, a);
    painter.bordered_rounded_rect(b.rect, 1, {br, br, br, br}, edge, ed_linear(c.fill, a));
    // Drawn between the face and the label, so it tints the button but not its text.
    if (c.overlay) painter.fill_rounded_rect(b.rect, {br, br, br, br}, ed_linear(*c.overlay, a));
    if (label != nullptr) {
      const float x = b.rect.x + (b.rect.width - label->shown_width) / 2;
      const float y = b.rect.y + (b.rect.height - label->line_height) / 2;
      painter.text(label->buffer, x, y, b.rect, ed_argb(c.text, a));
    }
  };
  // Entry 0 belongs to the commit button and entry 1 to the other. Without labels the buttons are
  // still drawn, just without text.
  const ui_core::Label* labels = button_labels_ ? button_labels_->data() : nullptr;
  if (!read_only_) button(commit_button_, labels ? &labels[0] : nullptr, ui_paint::ButtonKind::Primary);
  button(other_button_, labels ? &labels[1] : nullptr, ui_paint::ButtonKind::Default);
}

// ---------------------------------------------------------------------------
// Text layer

std::optional<EditorTextLayer> AssetEditor::text_layer(float window_w, float window_h, const ExplorerMetrics& m,
                                                       const ui_paint::Palette& palette) const {
  // An empty result means there is no source text to draw, either because the editor is hidden or
  // because text_area gives no area.
  if (!visible()) return std::nullopt;
  const std::optional<Rect> area = text_area(window_w, window_h, m);
  if (!area) return std::nullopt;
  const text::TextEditor& ed = source();
  EditorTextLayer layer;
  layer.clip = ed_grown(*area, -1);
  // The editor keeps its own scroll: the glyphs move by both offsets.
  layer.origin_x = area->x + ed.padding() - ed.scroll_x().offset;
  // With the area at y 100, a padding of 8 and a scroll of 40, the text starts at 68, and the clip
  // hides what lies above the area.
  layer.origin_y = area->y + ed.padding() - ed.scroll_y().offset;
  layer.alpha = std::max(base::smoothstep(frame_.fade) * (committing_ ? 0.4f : 1.0f), 0.0f);
  layer.colour = palette.text;
  return layer;
}

// ---------------------------------------------------------------------------
// Overlay

void AssetEditor::paint_overlay(ui_paint::Paint& painter, float window_w, float window_h, const ExplorerMetrics& m,
                                const ui_paint::Palette& palette) const {
  if (!visible()) return;
  const float a = base::smoothstep(frame_.fade);
  const EditorGeometry g = geometry(window_w, window_h, m);

  // 1. The veil fades the preview with the panel and dims it while committing.
  const float v = std::max(1 - a, open_ && committing_ ? 0.6f : 0.0f);
  // The veil runs against the fade: at a = 0.3 it is 0.7 opaque, and at a = 1 it is gone unless a
  // commit holds it at 0.6. Once the editor is closing, open_ is false and only the fade counts.
  if (const std::optional<Rect> preview = preview_rect(); v > 0 && preview) {
    const ui_paint::Linear& reference = palette.panel;
    const Rgba veil = ui_paint::luminance(reference) >= 0.5f ? Rgba{255, 255, 255, v} : ed_linear(palette.raised, v);
    const Rect body = ed_grown(g.body, 1);
    // The veil is cut to the body with its border line included, and its corners are compared with
    // that same grown rect, hence the radius plus 1.
    const Rect r = ui_paint::intersect(*preview, body);
    painter.fill_rounded_rect(r, ed_shared_corners(r, body, palette.radius + 1), veil);
  }

  const std::optional<Rect> area = text_area(window_w, window_h, m);
  // The caret and scroll bars belong to the source text, so a view without it ends here, after the
  // veil.
  if (!area) return;
  const text::TextEditor& ed = source();

  // 2. The caret, in the first half of its period.
  if (!committing_ && open_ && !read_only_ && caret_phase_ < kCaretOn && ed.caret_visible()) {
    const auto [cx, cy] = ed.caret();
    const float x = area->x + ed.padding() + cx;
    const float top = area->y + ed.padding() + cy;
    // A caret on a half-hidden line loses the part outside the area; one fully outside ends up
    // without a size and is not drawn.
    const Rect bar = ui_paint::intersect({x, top, 1, ed.line_height()}, *area);
    if (bar.width > 0 && bar.height > 0) painter.fill_rect(bar, ed_linear(palette.accent, a));
  }

  // 3. The scroll bars, shown while the pointer is over the text.
  const auto [vt, ht] = scroll_tracks(*area);
  auto bar = [&](const ui_core::Scroll& s, const ui_core::Scrollbar& sb, Rect track, bool vertical) {
    // Content that just fits needs no bar. Passing this test also means the division by content
    // below has a positive divisor when the viewport is not negative.
    if (!(s.content > s.viewport)) return;
    // A bar being dragged ignores the hover fade, so it stays visible when the pointer leaves the
    // text.
    const float op = sb.dragging != 0 ? a : a * base::smoothstep(scrollbar_fade_);
    if (op <= 0) return;
    const float track_len = vertical ? track.height : track.width;
    // The thumb covers the visible share of the track: 200 px of track, a viewport of 100 and
    // content of 400 give 50, unless kMinThumb is larger. The outer min keeps it from outgrowing a
    // very short track.
    const float len = std::min(std::max(track_len * s.viewport / s.content, ui_core::kMinThumb), track_len);
    const float free = track_len - len;
    const float max = s.content - s.viewport;
    // The offset maps onto the free part of the track. With 150 px free, an offset of 150 out of
    // 300 puts the thumb at 75. The clamp keeps it inside the track if the offset runs past either
    // end.
    const float at = max > 0 ? free * std::clamp(s.offset / max, 0.0f, 1.0f) : 0.0f;
    const ui_paint::Linear& colour = sb.dragging != 0 ? palette.thumb_active : palette.thumb;
    const Rect thumb = vertical ? Rect{track.x + (track.width - 4) / 2, track.y + at, 4, len}
                                : Rect{track.x + at, track.y + (track.height - 4) / 2, len, 4};
    painter.fill_rounded_rect(thumb, {2, 2, 2, 2}, ed_linear(colour, op));
  };
  bar(ed.scroll_y(), vbar_, vt, true);
  bar(ed.scroll_x(), hbar_, ht, false);
}

}  // namespace explorer
