// Painting the card canvas: old links fading out, new links fading in,
// then the cards in layout order with their motion, fades, selection
// outline, hover fill, kind icon, title and second line.
#include <algorithm>
#include <cmath>

#include "explorer/canvas.hpp"

namespace explorer {

namespace {

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// Scales the colour's own alpha instead of replacing it, so a translucent palette colour stays
// translucent at k = 1.
ui_paint::Rgba with_alpha(ui_paint::Rgba c, float k) {
  c.a = std::max(c.a * k, 0.0f);
  return c;
}

ui_paint::Rgba rgba(const explorer_core::Rgba& c) { return ui_paint::Rgba{c.r, c.g, c.b, c.a}; }

// Links are never clipped: the canvas rectangle clips the whole picture.
constexpr ui_paint::Rect kNoClip{-1e6f, -1e6f, 2e6f, 2e6f};
constexpr float kLinkWidth = 1.4f;

void stroke(ui_paint::Paint& painter, const std::vector<CanvasPoint>& points, ui_paint::Rgba colour) {
  if (points.size() < 2) return;
  std::vector<ui_paint::Point> pts;
  pts.reserve(points.size());
  for (const CanvasPoint& p : points) pts.push_back(ui_paint::Point{p.x, p.y});
  painter.stroke_polyline(pts, kLinkWidth, kNoClip, colour);
}

void stroke_link(ui_paint::Paint& painter, const LinkPath& link, ui_paint::Rgba colour) {
  if (link.points.size() < 2) return;
  // A dashed link without any cut pieces falls back to a solid line, so it does not vanish.
  if (link.dashed && !link.dashes.empty()) {
    for (const auto& d : link.dashes) stroke(painter, d, colour);
  } else {
    stroke(painter, link.points, colour);
  }
}

}  // namespace

// Every phase is computed from the one elapsed time, so painting changes no state. Without a
// running transition the factors take their final values: old links are skipped, new links are
// opaque and cards stand at their targets.
void Canvas::paint(ui_paint::Paint& painter, const std::vector<explorer_core::KindSpec>& kinds,
                   const CanvasLook& frame_look, const CanvasPalette& palette, bool dark) const {
  if (!current_) return;
  const CanvasLook& look = adopted_look_ ? *adopted_look_ : frame_look;
  const bool moving = transition_running_;
  const float t = transition_elapsed_;

  // 1. Old links, gone after 0.18 s.
  if (moving) {
    // Falls linearly from 1; at t = 0.09 the old links are at half strength.
    const float k = 1 - std::min(t / 0.18f, 1.0f);
    if (k > 0) {
      for (const LinkPath& l : current_->fading) stroke_link(painter, l, with_alpha(palette.link, k));
    }
  }
  // 2. New links after the cards have moved.
  const float k = moving ? clamp01((t - 0.52f) / 0.36f) : 1.0f;
  if (k > 0) {
    for (const LinkPath& l : current_->links) {
      const bool touches = selected && (l.first_id == *selected || l.second_id == *selected);
      const ui_paint::Rgba c = with_alpha(touches ? palette.selected_link : palette.link, k);
      if (c.a <= 0) continue;
      stroke_link(painter, l, c);
    }
  }
  // 3. Cards.
  const float title_line = look.card_title_size() + 4;  // the card title's line height
  const float inset = look.card_margin();
  const float icon = look.tree_icon_size();
  const float e = moving ? smoothstep(clamp01(t / canvas_timing::kCardMove)) : 1.0f;
  for (const CardPlace& place : current_->places) {
    const auto found = current_->texts.find(place.id);
    // Cards are matched to their texts by id; one without a text has no size to draw and is
    // skipped.
    if (found == current_->texts.end() || !found->second) continue;
    const CardText& text = *found->second;
    float m = 1;
    if (place.state == PlaceState::Entering) {
      // Fades in quickly and then slows: at t = 0.21, u is 0.5 and m is 0.75. At rest u is 0,
      // which leaves the card opaque.
      const float u = 1 - clamp01(moving ? t / 0.42f : 1.0f);
      m = 1 - u * u;
    } else if (place.state == PlaceState::Leaving) {
      // Fades out slowly and then faster: at t = 0.14, m is still 0.75. At rest m is 0, so a
      // leaving card still in the list is not drawn.
      const float u = moving ? clamp01(t / 0.28f) : 1.0f;
      m = 1 - u * u;
    }
    if (m <= 0) continue;
    // Rounding keeps the card at whole coordinates during the move. Entering and leaving cards
    // have equal ends, so only kept cards travel.
    const float x = std::round(place.from.x + (place.to.x - place.from.x) * e);
    const float y = std::round(place.from.y + (place.to.y - place.from.y) * e);
    const float w = text.width, h = text.height;
    // The kind is an index into `kinds`. One outside the list gets the fallback colours and no
    // icon, and this flag must guard both lookups.
    const bool in_range = text.kind.value < kinds.size();
    const explorer_core::InkTriple ink =
        in_range ? (dark ? kinds[text.kind.value].ink.dark : kinds[text.kind.value].ink.light) : palette.fallback;
    const bool is_selected = selected && *selected == place.id;
    const bool is_hovered = hovered_ && *hovered_ == place.id;
    float border = 1;
    if (is_selected) {
      const float r = palette.radius + 3;
      // Painted before the card, which then covers its middle and leaves a ring 3 wide. The radius
      // grows by the same 3 so the corners run parallel.
      painter.fill_rounded_rect({x - 3, y - 3, w + 6, h + 6}, {r, r, r, r}, with_alpha(palette.outline, m));
      border = 2;
    }
    const float r = palette.radius;
    painter.bordered_rounded_rect({x, y, w, h}, border, {r, r, r, r}, with_alpha(rgba(ink.ink), m),
                                  with_alpha(rgba(is_hovered ? ink.fill_hover : ink.fill), m));
    float title_x = x + inset;
    if (in_range && kinds[text.kind.value].icon) {
      const ui_paint::Rect sq{x + inset, y + inset, icon, icon};
      painter.icon(*kinds[text.kind.value].icon, sq, kNoClip, with_alpha(rgba(ink.ink), m));
      // Only the title moves right for the icon; the body below starts at the plain inset.
      title_x = x + inset + icon + 6;
    }
    const ui_paint::Rect clip{x, y, w, h};
    painter.text(text.title.buffer, title_x, y + inset - 2, clip, with_alpha(rgba(ink.ink), m));
    if (text.body) {
      // The body starts below the title's line: with an inset of 10 and a title size of 14 it is
      // 10 + 18 + 6 = 34 under the card's top. The factor 0.75 makes it fainter than the title and
      // still follows the fade.
      painter.text(text.body->buffer, x + inset, y + inset + title_line + 6, clip,
                   with_alpha(rgba(ink.ink), m * 0.75f));
    }
  }
}

}  // namespace explorer
