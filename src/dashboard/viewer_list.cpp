// Dashboard list changes and layout switching: every per-dashboard list
// kept in step, the apparent zoom kept, and a 440 ms blend from what is
// drawn to the new arrangement so cards never jump.
//
// Sections: taking stock; the blend and the zoom; adding and removing;
// layouts and selection by id.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dashboard/viewer.hpp"

namespace dashboard {

namespace {

constexpr double kBlendMs = 440.0;

bool no_stage(const Viewer& v) {
  return std::max(v.viewport.w - v.metrics.rail_width(), 1.0f) <= 1 || std::max(v.viewport.h, 1.0f) <= 1;
}

}  // namespace

// ---- Taking stock ---------------------------------------------------------------------

float Viewer::ring_radius() const {
  const float r = layout->ring_radius(slot_count(), layout_params()).value_or(1.0f);
  if (!transition) return r;
  const float e = transition->tween.eased_at(now());
  return transition->from_radius + (r - transition->from_radius) * e;
}

LayoutCapture Viewer::capture_stock() const {
  LayoutCapture c;
  c.poses = capture_poses();
  if (new_card_shown) {
    dashboard_scene::CardPose p = target_pose(dashboards.size());
    if (transition && transition->new_card_pose) {
      const float e = transition->tween.eased_at(now());
      dashboard_scene::CardPose out;
      out.rotation = dashboard_scene::slerp(transition->new_card_pose->rotation, p.rotation, e);
      for (int k = 0; k < 3; ++k)
        out.position[k] =
            transition->new_card_pose->position[k] + (p.position[k] - transition->new_card_pose->position[k]) * e;
      p = out;
    }
    c.new_card_pose = p;
  }
  c.radius = ring_radius();
  const OrbitValues o = orbit_now();
  c.distance = o.distance;
  c.yaw = o.yaw;
  c.tilt = o.tilt;
  c.arrangement = arrangement_blend();
  c.old_fit = layout->fit_distance(slot_count(), layout_params());
  return c;
}

// ---- The blend and the zoom -------------------------------------------------------------

void Viewer::keep_zoom(float old_fit) {
  if (!(old_fit > 0.01f) || no_stage(*this)) return;
  if (layout->is_flat()) {
    distance = fit_distance();
    return;
  }
  const auto p = layout_params();
  const std::uint64_t n = slot_count();
  const float new_fit = layout->fit_distance(n, p);
  const float nearest = layout->near_distance(n, p, deep_zoom);
  const float farthest = distance_range().second;
  distance = std::min(std::max(distance * new_fit / old_fit, nearest), farthest);
}

void Viewer::begin_layout_blend(LayoutCapture c) {
  if (no_stage(*this)) return;
  const double t = now();
  const bool still = std::fabs(c.distance - distance) <= 0.0001f && std::fabs(c.yaw - yaw_at(t)) <= 0.0001f &&
                     std::fabs(c.tilt - tilt) <= 0.0001f;
  if (still && c.poses.empty()) return;
  LayoutTransition tr;
  tr.tween = dashboard_scene::Tween{t, kBlendMs, 0, 1, dashboard_scene::kSmoothstep};
  tr.poses = std::move(c.poses);
  tr.new_card_pose = c.new_card_pose;
  tr.from_radius = c.radius;
  tr.from_distance = c.distance;
  tr.from_yaw = c.yaw;
  tr.from_tilt = c.tilt;
  tr.from_arrangement = c.arrangement;
  transition = std::move(tr);
}

// ---- Adding and removing --------------------------------------------------------------------

std::size_t Viewer::add_dashboard(DashboardEntry entry) {
  LayoutCapture stock = capture_stock();
  const std::size_t index = dashboards.size();
  push_dashboard(std::move(entry));
  cards.back().presence = dashboard_scene::Tween{now(), 250.0, 0, 1, dashboard_scene::kSmoothstep};
  keep_zoom(stock.old_fit);
  begin_layout_blend(std::move(stock));
  drop_pointer_hover();  // the cards make room: each moves from under the pointer
  chrome_dirty = true;
  return index;
}

bool Viewer::rename_dashboard(std::size_t index, std::string name) {
  if (index >= dashboards.size() || dashboards[index].name == name) return false;
  dashboards[index].name = std::move(name);
  relabel(index);
  // The titles, the pills and the header are recorded again.
  chrome_dirty = true;
  return true;
}

std::optional<DashboardEntry> Viewer::remove_dashboard(std::size_t index) {
  if (index >= dashboards.size()) return std::nullopt;
  LayoutCapture stock = capture_stock();
  const std::size_t count = dashboards.size();
  const std::uint64_t id = dashboards[index].id;
  // A card drag: the removed card ends it, another keeps a target in range.
  if (card_drag.active) {
    if (card_drag.id == id) {
      card_drag = CardDrag{};
      pressed = false;
      drag = PressKind::Idle;
    } else {
      card_drag.target = count < 2 ? 0 : std::min(card_drag.target, count - 2);
    }
  }
  // A press on a card not yet turned into a drag follows its card, or is
  // dropped with it, so a later move never drags the wrong one.
  if (drag == PressKind::Card) {
    if (drag_index == index)
      drag = PressKind::Idle;
    else if (drag_index > index)
      --drag_index;
  }
  cards.erase(cards.begin() + std::ptrdiff_t(index));
  raster_extents.erase(raster_extents.begin() + std::ptrdiff_t(index));
  if (index < label_boxes.size()) label_boxes.erase(label_boxes.begin() + std::ptrdiff_t(index));
  labels.remove(index);
  if (pending_close && *pending_close == id) pending_close.reset();
  // The flat recording of a dashboard that leaves would otherwise stay
  // valid with no card to record it again: the scene would go on carrying
  // it, and the render side, taking it for an open flat view, draws no
  // card at all (an empty stage after a user switch or a pane carried out
  // of the last dashboard while it was open flat).
  if (flat_valid && flat_for == id) flat_valid = false;
  DashboardEntry out = std::move(dashboards[index]);
  dashboards.erase(dashboards.begin() + std::ptrdiff_t(index));
  if (selected) {
    if (*selected == index) {
      selected.reset();
      open_requested = false;
      open_tween.kind = 255;
    } else if (*selected > index) {
      --*selected;
    }
  }
  if (open_tween.present()) {
    if (open_tween.index == index)
      open_tween.kind = 255;
    else if (open_tween.index > index)
      --open_tween.index;
  }
  hovered.reset();
  keep_zoom(stock.old_fit);
  begin_layout_blend(std::move(stock));
  chrome_dirty = true;
  return out;
}

// ---- Layouts and selection by id -------------------------------------------------------------

void Viewer::set_layout(std::unique_ptr<CardLayout> next) {
  cancel_card_drag();
  LayoutCapture stock = capture_stock();
  layout = std::move(next);
  if (layout->is_flat()) {
    // Unwind by the shorter way and level the camera.
    constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
    float r = std::remainder(stock.yaw, kTwoPi);
    if (r > std::numbers::pi_v<float>)
      r -= kTwoPi;
    else if (r <= -std::numbers::pi_v<float>)
      r += kTwoPi;
    stock.yaw = r;
    spin = rest_spin();
    tilt = 0;
  }
  keep_zoom(stock.old_fit);
  begin_layout_blend(std::move(stock));
  drop_pointer_hover();  // every card moves to its place in the other arrangement
}

void Viewer::set_grid(bool on) {
  if (grid == on) return;
  grid = on;
  if (on)
    set_layout(std::make_unique<GridLayout>());
  else
    set_layout(std::make_unique<CylinderLayout>(10, 19));
}

void Viewer::sync_view_toggles(bool grid_on) {
  if (footer.items.size() < 5) return;
  // Cylinder, Grid, Auto-rotate, Curve, Name labels.
  const bool checked[5] = {!grid_on, grid_on, auto_rotate, curve, name_labels};
  const bool enabled[5] = {true, true, !grid_on, !grid_on, true};
  for (std::size_t i = 0; i < 5; ++i) {
    footer.items[i].active = checked[i];
    // A toggle disabled under the pointer drops its hover, press and tip.
    footer.set_enabled(i, enabled[i]);
  }
}

bool Viewer::select_by_id(std::uint64_t id) {
  for (std::size_t i = 0; i < dashboards.size(); ++i)
    if (dashboards[i].id == id) {
      select(i);
      return true;
    }
  return false;
}

}  // namespace dashboard
