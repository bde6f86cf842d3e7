// The docking frame: the tick of every animation, the layout bounds with the
// maximise zoom, the paint pass (squeeze, glide, backdrops, placeholders,
// previews, contents), overlays, dim quads and the layout minimap.
#include <algorithm>
#include <cmath>

#include "base/ease.hpp"
#include "docking/pane.hpp"
#include "ui-core/layout.hpp"

namespace docking {

namespace {

// Moves `v` towards `goal` by `step`, stopping exactly at it; true while it
// runs: it was short of the goal when the tick began. A tick of no length
// (a window's first frame after an idle spell advances by 0) moves nothing,
// yet an animation that has just started must keep the window drawing, or
// it would hold its first state (a panel faded in on an idle window would
// stay invisible) until something else moved there.
bool approach(float& v, float goal, float step) {
  // Read before the step, so the tick that lands on the goal still reports motion and its last
  // state gets drawn. From 0.9 towards 1 with a step of 0.25, v becomes exactly 1 and the answer
  // is true; the next tick answers false.
  const bool running = v != goal;
  if (v < goal) {
    v = std::min(v + step, goal);
  } else if (v > goal) {
    v = std::max(v - step, goal);
  }
  return running;
}

// The share of a 0 to 1 animation that one tick covers: 0.05 of a duration of 0.25 is 0.2. Without
// a duration the whole way is covered in one tick.
float rate(float dt, float duration) { return duration > 0 ? dt / duration : 1.0f; }

Rect inset(const Rect& r, float i) { return Rect{r.x + i, r.y + i, r.width - 2 * i, r.height - 2 * i}; }

// A strip along one edge of `l` that grows with `e` up to half the rect, its outer edge fixed. For
// Right, a width of 200 at x 0 and e 0.5 give a strip 50 wide at x 150.
Rect side_half(const Rect& l, Side side, float e) {
  switch (side) {
    case Side::Left: return Rect{l.x, l.y, e * l.width / 2, l.height};
    case Side::Right: return Rect{l.x + l.width - e * l.width / 2, l.y, e * l.width / 2, l.height};
    case Side::Top: return Rect{l.x, l.y, l.width, e * l.height / 2};
    case Side::Bottom: return Rect{l.x, l.y + l.height - e * l.height / 2, l.width, e * l.height / 2};
  }
  return l;
}

}  // namespace

// ---- tick ------------------------------------------------------------------------------

bool DockPane::tick(float dt) {
  bool moved = false;
  // Wheel steps go first, because they can change the preview target that tick_preview fades
  // towards in this same tick.
  if (pending_wheel_ != 0) {
    moved = true;
    apply_wheel_steps();
  }
  pending_wheel_ = 0;
  tick_preview(dt, moved);

  bool gliding = false;
  if (relayout_.active) {
    approach(relayout_.progress, 1.0f, rate(dt, relayout_.duration));
    moved = true;
    // On the tick that ends the glide `gliding` stays false, so a waiting panel starts to fade in
    // without losing a tick.
    if (relayout_.progress >= 1.0f) {
      relayout_.active = false;
      relayout_.from.clear();
    } else {
      gliding = true;
    }
  }
  if (!gliding && arriving_) {
    const PanelId id = *arriving_;
    arriving_.reset();
    fade_in(id);  // its content fades in only now
    moved = true;
  }
  // approach stands left of the ||, so it runs for each panel even when `moved` is already true.
  // The other way round, the first moving panel would stop the rest from fading.
  for (PanelEntry& e : panels_) moved = approach(e.fade, e.fade_target, rate(dt, e.fade_duration)) || moved;
  process_closing(moved);

  if (maximised_) {
    moved = approach(zoom_progress_, zoom_in_ ? 1.0f : 0.0f, rate(dt, zoom_duration_)) || moved;
    // The exact comparison works because approach stops precisely at its goal.
    if (zoom_progress_ == (zoom_in_ ? 1.0f : 0.0f)) {
      // The content hears of a change when the zoom has finished, in either direction, and once
      // per change, since zoom_applied_ remembers what it was last told.
      if (zoom_in_ != zoom_applied_) {
        zoom_applied_ = zoom_in_;
        if (PanelEntry* e = entry(*maximised_); e && e->content) e->content->set_maximized(zoom_applied_);
      }
      // maximised_ lasts until the zoom out is complete: layout_bounds needs the panel for the way
      // back, and the call above looks it up by this id.
      if (!zoom_in_) maximised_.reset();
    }
  }
  if (ghost_.active) {
    approach(ghost_.progress, 1.0f, rate(dt, ghost_.duration));
    moved = true;
    if (ghost_.progress >= 1.0f) ghost_.active = false;
  }

  if (spotlit_ && !tree_.contains(*spotlit_)) spotlit_.reset();
  if (spotlit_) {
    for (const PanelId id : tree_.leaf_ids()) {
      if (id == *spotlit_) continue;
      // Panels that already have an entry keep their value, so moving the spotlight in the middle
      // of a fade causes no jump.
      if (std::none_of(dims_.begin(), dims_.end(), [&](const DimEntry& d) { return d.id == id; })) {
        dims_.push_back({id, 0.0f, 0.25f});
      }
    }
  }
  for (DimEntry& d : dims_) {
    // Every panel but the spotlit one heads for full dimming. With no spotlight all of them head
    // for 0, and a panel that has just been lit brightens from where it was.
    const float goal = spotlit_ && d.id != *spotlit_ ? 1.0f : 0.0f;
    moved = approach(d.value, goal, rate(dt, d.duration)) || moved;
  }
  // A fresh entry also stands at 0, so value alone doesn't remove it: its goal has to be 0 as
  // well. Entries of panels that have left the tree go at once.
  std::erase_if(dims_, [&](const DimEntry& d) {
    const bool goal_zero = !(spotlit_ && d.id != *spotlit_);
    return !tree_.contains(d.id) || (d.value <= 0.0f && goal_zero);
  });

  bool contents = false;
  for (PanelEntry& e : panels_) {
    // The call comes before the ||, so one busy content doesn't keep the others from their tick.
    if (e.content) contents = e.content->tick(dt, pointer_x_, pointer_y_, look_.action_icon) || contents;
  }
  // Holds only the pane's own motion. needs_paint asks the contents separately, while the result
  // of tick covers both.
  animating_ = moved;
  return moved || contents;
}

bool DockPane::needs_paint() {
  if (animating_) return true;
  for (PanelEntry& e : panels_) {
    if (e.content && e.content->needs_paint()) return true;
  }
  return false;
}

// ---- layout bounds -----------------------------------------------------------------------------

std::vector<LeafRect> DockPane::layout_over(const Rect& bounds, const MinTable& mins) const {
  return tree_.layout_rects(bounds, scale_, mins);
}

// A maximised panel isn't resized by itself. The whole layout is given larger bounds, chosen so
// that this panel's share of them covers inner_, and its neighbours are pushed outside. Zoom
// progress blends between the plain and the enlarged bounds, so drop zones and painting follow the
// same zoom.
Rect DockPane::layout_bounds() {
  const Rect b = inner_;
  if (!maximised_) return b;
  const float z = ui_core::ease::smootherstep_value(zoom_progress_);
  if (!(z > 0.0f)) return b;
  const PanelId p = *maximised_;
  const MinTable mins = min_table();
  auto rect_of = [&](const Rect& over) -> std::optional<Rect> {
    for (const LeafRect& r : layout_over(over, mins)) {
      if (r.id == p) return r.rect;
    }
    return std::nullopt;
  };
  // The trial growth is at least 64, so a tiny or empty window still gives a measurable change and
  // no division by 0.
  const float sx = std::max(b.width, 64.0f);
  const float sy = std::max(b.height, 64.0f);
  // One pass: from `base`, the bounds over which P's rect would equal B,
  // estimated from how P's rect grows when `base` grows by S. The first pass
  // starts from B, the second refines its answer (minimums and snapping make
  // the growth only piecewise linear).
  auto pass = [&](const Rect& base) -> std::optional<Rect> {
    const std::optional<Rect> r0 = rect_of(base);
    const std::optional<Rect> r1 = rect_of(Rect{base.x, base.y, base.width + sx, base.height + sy});
    if (!r0 || !r1) return std::nullopt;
    Rect v = base;
    // Horizontal.
    {
      // `k` is how much the panel widens per unit of bounds. Take two equal panels without gaps in
      // bounds 1000 wide at x 0, the right one maximised. It widens from 500 to 1000 as the bounds
      // go to 2000, so k is 0.5 and the width becomes 1000 + 500 / 0.5 = 2000. Its offset grows
      // from 500 to 1000, so x becomes 0 - (500 + 500) = -1000, and its half then spans 0 to 1000.
      const float k = (r1->width - r0->width) / sx;
      // A panel that doesn't grow with the bounds would make the division below explode, so this
      // axis keeps the plain bounds.
      if (k > 0.0001f) {
        v.width = base.width + (b.width - r0->width) / k;
        const float p0 = r0->x - base.x;
        const float p1 = r1->x - base.x;
        v.x = b.x - (p0 + (v.width - base.width) * (p1 - p0) / sx);
      } else {
        v.x = b.x;
        v.width = b.width;
      }
    }
    // Vertical.
    {
      // The same estimate on its own axis. In a side by side row the panel already has the full
      // height, so k is 1 and the height stays as it is.
      const float k = (r1->height - r0->height) / sy;
      if (k > 0.0001f) {
        v.height = base.height + (b.height - r0->height) / k;
        const float p0 = r0->y - base.y;
        const float p1 = r1->y - base.y;
        v.y = b.y - (p0 + (v.height - base.height) * (p1 - p0) / sy);
      } else {
        v.y = b.y;
        v.height = b.height;
      }
    }
    return v;
  };
  const std::optional<Rect> first = pass(b);
  // No answer means the maximised panel isn't in the layout; the plain bounds are used then.
  if (!first) return b;
  const std::optional<Rect> v = pass(*first);
  if (!v) return b;
  return Rect{b.x + z * (v->x - b.x), b.y + z * (v->y - b.y), b.width + z * (v->width - b.width),
              b.height + z * (v->height - b.height)};
}

// The settled layout, maximise zoom included. The squeeze and glide that paint adds are found in
// last_painted_ instead.
std::vector<LeafRect> DockPane::panel_rects() { return layout_over(layout_bounds(), min_table()); }

// ---- paint pass -----------------------------------------------------------------------------------

void DockPane::paint(PaintContext& paint, const PanelCtx& ctx) {
  // Kept for calls that get no context of their own, such as release_carry when it builds a panel
  // or absorb when a tab goes back.
  ctx_ = ctx;
  ui_paint::Paint& painter = paint.painter;
  const MinTable mins = min_table();
  const Rect bounds = layout_bounds();
  const std::vector<LeafRect> laid = layout_over(bounds, mins);
  std::vector<PanelZone> zones = drop_zones();
  auto level_rect = [&](const DropTarget& target) -> std::optional<Rect> {
    for (const PanelZone& z : zones) {
      // An entry that is fading out can name a panel that has left or a level its chain no longer
      // has. It then yields no rect and is skipped.
      if (z.kind == 0 && z.panel == target.panel && target.level < z.levels.size()) return z.levels[target.level];
    }
    return std::nullopt;
  };

  // Eased twice, so the glide covers most of its way early: at half progress smoothstep gives 0.5
  // and the result is 1 - 0.5^3 = 0.875.
  const float glide = 1.0f - std::pow(1.0f - base::smoothstep(relayout_.progress), 3.0f);
  std::vector<LeafRect> painted;
  painted.reserve(laid.size());
  for (const LeafRect& leaf : laid) {
    Rect r = leaf.rect;
    const float cx = leaf.rect.x + leaf.rect.width / 2;
    const float cy = leaf.rect.y + leaf.rect.height / 2;
    for (const PreviewFade& p : preview_) {
      if (p.target.kind != DropTarget::Kind::Split) continue;
      const std::optional<Rect> l = level_rect(p.target);
      // The centre of the settled rect decides whether a leaf belongs to the level, so squeezes
      // already applied for other entries don't change the answer.
      if (!l || !(l->width > 0) || !(l->height > 0) || !l->contains(cx, cy)) continue;
      const float v = base::smoothstep(p.value);
      Rect squeezed = *l;
      const float sw = v * l->width / 2, sh = v * l->height / 2;
      switch (p.target.side) {
        case Side::Left: squeezed.x += sw; squeezed.width -= sw; break;
        case Side::Right: squeezed.width -= sw; break;
        case Side::Top: squeezed.y += sh; squeezed.height -= sh; break;
        case Side::Bottom: squeezed.height -= sh; break;
      }
      // The leaf is mapped from the full level rect into the squeezed one and keeps its relative
      // place. With a level 200 wide at x 0 and a full preview on the Left, 100 remain from x 100,
      // so a leaf at 100 with width 100 ends at 150 with width 50.
      const float fx = squeezed.width / l->width, fy = squeezed.height / l->height;
      r = Rect{squeezed.x + (r.x - l->x) * fx, squeezed.y + (r.y - l->y) * fy, r.width * fx, r.height * fy};
    }
    // The glide comes after the squeeze, so it ends where the leaf is really drawn. A leaf without
    // an old rect stands at its new place at once.
    if (relayout_.active) {
      for (const LeafRect& f : relayout_.from) {
        if (f.id != leaf.id) continue;
        r = Rect{f.rect.x + glide * (r.x - f.rect.x), f.rect.y + glide * (r.y - f.rect.y),
                 f.rect.width + glide * (r.width - f.rect.width), f.rect.height + glide * (r.height - f.rect.height)};
        break;
      }
    }
    painted.push_back({r, leaf.id});
  }
  last_painted_ = painted;

  if (ghost_.active) {
    paint_quad(painter, inset(ghost_.rect, look_.preview_inset), look_.preview_colour,
               1.0f - base::smoothstep(ghost_.progress), look_.preview_radius);
  }

  for (PanelEntry& e : panels_) {
    // Cleared first, so a panel skipped below has no overlay in this frame: paint_overlay and
    // overlay_quads both go by this record.
    e.painted.reset();
    const LeafRect* leaf = nullptr;
    for (const LeafRect& p : painted) {
      if (p.id == e.id) leaf = &p;
    }
    if (!leaf) continue;
    const Rect c = content_rect(leaf->rect);
    if (c.width < 1.0f || c.height < 1.0f) continue;
    // While one panel is maximised its neighbours can lie wholly outside the outer rect; with
    // clipping on, those that don't overlap it are skipped.
    if (look_.clip_panels) {
      const float ox = std::min(c.right(), outer_.right()) - std::max(c.x, outer_.x);
      const float oy = std::min(c.bottom(), outer_.bottom()) - std::max(c.y, outer_.y);
      if (!(ox > 0) || !(oy > 0)) continue;
    }
    const bool carried = carry_ && carry_->started && carry_->kind == Carry::Kind::Docked && carry_->panel == e.id;
    const bool faded_closing = is_closing(e.id) && e.fade <= 0.0f;
    // The panel's place is marked with a placeholder while its content isn't shown: it is being
    // carried, waits for the glide to end, has faded out while closing, or has no content.
    if (carried || arriving_ == e.id || faded_closing || !e.content) {
      paint_quad(painter, inset(leaf->rect, look_.preview_inset), look_.preview_colour, 1.0f, look_.preview_radius);
      continue;
    }
    const float a = base::smoothstep(e.fade);
    paint_quad(painter, c, look_.backdrop_colour, a, look_.panel_radius);
    e.content->set_scale(scale_);
    e.content->set_bounds(c);
    e.content->set_clip(inner_);
    const float opacity = paint.opacity;
    // The fade multiplies the caller's opacity, which is put back afterwards so that it doesn't
    // carry over to the next panel.
    paint.opacity = opacity * a;
    e.content->paint(paint, c, ctx);
    paint.opacity = opacity;
    e.painted = PanelEntry::Painted{c, a};
  }

  // Drawn after the contents, so previews lie on top of them. `e` drives both the size of a split
  // strip and its opacity.
  for (const PreviewFade& p : preview_) {
    const float e = base::smoothstep(p.value);
    if (p.target.kind == DropTarget::Kind::Root) {
      paint_quad(painter, inset(bounds, look_.preview_inset), look_.preview_colour, e, look_.preview_radius);
      continue;
    }
    const std::optional<Rect> l = level_rect(p.target);
    if (!l) continue;
    paint_quad(painter, inset(side_half(*l, p.target.side, e), look_.preview_inset), look_.preview_colour, e,
               look_.preview_radius);
  }
}

// Depends on the `painted` records of the last paint, so it belongs after it.
void DockPane::paint_overlay(PaintContext& paint, const PanelCtx& ctx) {
  const float opacity = paint.opacity;
  for (PanelEntry& e : panels_) {
    if (!e.painted || !e.content) continue;
    paint.opacity = opacity * e.painted->alpha;
    e.content->paint_overlay(paint, inner_, ctx);
  }
  paint.opacity = opacity;
}

std::vector<DimQuad> DockPane::dim_quads() {
  std::vector<DimQuad> out;
  std::vector<LeafRect> laid;
  for (const DimEntry& d : dims_) {
    const float alpha = base::smoothstep(d.value) * look_.dim_strength;
    if (!(alpha > 0)) continue;
    std::optional<Rect> r;
    // The last painted rect is preferred, so the dimming follows a panel through squeeze and
    // glide. The settled layout is worked out only if a panel is missing there, and is then reused
    // for the others.
    for (const LeafRect& p : last_painted_) {
      if (p.id == d.id) r = p.rect;
    }
    if (!r) {
      if (laid.empty()) laid = panel_rects();
      for (const LeafRect& p : laid) {
        if (p.id == d.id) r = p.rect;
      }
    }
    if (!r) continue;
    const Rect c = content_rect(*r);
    if (c.width >= 1.0f && c.height >= 1.0f) out.push_back({c, alpha});
  }
  return out;
}

std::vector<Quad> DockPane::overlay_quads() {
  std::vector<Quad> out;
  const float r = look_.panel_radius;
  // Dimming comes first in the list, ahead of the panels' own quads.
  for (const DimQuad& d : dim_quads()) out.push_back(Quad{d.rect, look_.dim_colour, {r, r, r, r}, d.alpha});
  for (PanelEntry& e : panels_) {
    if (!e.painted || !e.content) continue;
    // The panel's own floating quad: the fading picture of a tab switch.
    const std::optional<tabpane::FadeOverlay> own = e.content->fade_overlay();
    if (!own) continue;
    Quad q{own->rect, own->colour, {own->radius_a, own->radius_a, own->radius_b, own->radius_b}, own->alpha};
    // The panel's own fade applies on top, so a tab picture doesn't outshine a panel that is still
    // fading in.
    q.alpha *= e.painted->alpha;
    if (q.alpha > 0 && q.rect.width >= 1.0f && q.rect.height >= 1.0f) out.push_back(q);
  }
  return out;
}

// ---- minimap ----------------------------------------------------------------------------------------

std::pair<float, float> minimap_size(const Rect& b) {
  // The width is fixed and the height follows the shape of the layout within limits: 1600 by 900
  // gives 65.25, while 500 by 1000 would give 232 and is held at 160. Needs a width other than 0,
  // which paint_minimap checks first.
  return {116.0f, std::clamp(116.0f * b.height / b.width, 40.0f, 160.0f)};
}

void paint_minimap(ui_paint::Paint& painter, float f, const DockLook& look, float ax, float ay, float mx, float my,
                   const Rect& b, const std::vector<LeafRect>& panels, const std::vector<MinimapItem>& preview) {
  const float v = base::smoothstep(f);
  if (v < 0.01f || b.width < 1.0f || b.height < 1.0f) return;
  const auto [w, h] = minimap_size(b);
  // The map sits 18 right of and below (ax, ay) and flips to the other side where it would come
  // closer than 4 to the limit. With ax 900 and mx 1000 its right edge would be 1034, beyond 996,
  // so x becomes 766.
  const float x = mx - 4 < ax + 18 + w ? ax - 18 - w : ax + 18;
  const float y = my - 4 < ay + 18 + h ? ay - 18 - h : ay + 18;
  paint_quad(painter, Rect{x, y, w, h}, look.dim_colour, 0.92f * v, 6.0f);
  // The two scales differ when the height was clamped, so each axis uses its own.
  const float kx = w / b.width, ky = h / b.height;
  for (const LeafRect& p : panels) {
    // Each panel is drawn 1 smaller on all sides to leave a gap between neighbours; one too small
    // for that shrinks to 0 and not below.
    const Rect r{(p.rect.x - b.x) * kx + x + 1, (p.rect.y - b.y) * ky + y + 1, std::max(p.rect.width * kx - 2, 0.0f),
                 std::max(p.rect.height * ky - 2, 0.0f)};
    paint_quad(painter, r, look.backdrop_colour, 0.9f * v, 3.0f);
  }
  for (const MinimapItem& item : preview) {
    const Rect r{(item.rect.x - b.x) * kx + x, (item.rect.y - b.y) * ky + y, item.rect.width * kx,
                 item.rect.height * ky};
    paint_quad(painter, r, look.preview_colour, v * item.alpha, 3.0f);
    // The target's whole rect is tinted lightly, and the half the panel would take is painted
    // again more strongly on top.
    paint_quad(painter, side_half(r, item.side, 1.0f), look.preview_colour, 2.2f * v * item.alpha, 3.0f);
  }
}

}  // namespace docking
