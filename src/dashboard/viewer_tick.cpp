// The viewer's tick, its liveness reasons, the freeze and the frame loop's
// queries between frames.
//
// Sections: ramps and reasons; the frozen tick; the tick; freeze and thaw;
// queries.
#include <algorithm>
#include <cmath>

#include "dashboard-scene/clock.hpp"
#include "dashboard/viewer.hpp"
#include "perf/perf.hpp"

namespace dashboard {

namespace {

using dashboard_scene::Tween;

bool tween_runs(const Tween& t, double now) { return t.present() && t.runs(now); }

// A tween still running at `at` moves on by `d`.
void shift_tween(Tween& t, double d, double at) {
  if (t.present() && t.from != t.to && t.duration > 0 && at < t.start + t.duration) t.start += d;
}

void shift_approach(dashboard_scene::Approach& a, double d, double at) {
  if (a.to != 0 || at < a.settle_at()) a.start += d;
}

// The clock the shared prompt's caret blinks by (seconds): the process
// clock, which a frozen viewer does not hold still (the prompt is drawn
// over a frozen viewer too) and a scripted run steps by its fixed steps.
double prompt_clock_s() { return dashboard_scene::process_clock_ms() / 1000.0; }

}  // namespace

// ---- Ramps and reasons -------------------------------------------------------------------

void Ramp::step(float target, float dt) {
  if (amount == target) return;
  const float step = ramp_s > 0 ? dt / ramp_s : 1.0f;
  if (amount < target)
    amount = std::min(amount + step, target);
  else
    amount = std::max(amount - step, target);
  if (std::isnan(amount)) amount = target;
}

void Viewer::count_reason(LiveReason r) {
  reasons_[std::size_t(r)] = true;
  if (perf::enabled()) perf::count(kLiveCounters[std::size_t(r)], 1);
}

// ---- The frozen tick ----------------------------------------------------------------------

bool Viewer::tick_frozen(float dt) {
  bool browser_moves = browser.tick(dt);
  if (browser_moves) count_reason(LiveReason::Browser);
  if (prompt != nullptr && prompt->visible() && prompt->tick(dt, prompt_clock_s())) count_reason(LiveReason::Dialog);
  if (frame_hook && frame_hook->animate(dt)) count_reason(LiveReason::Modal);
  if (chrome_tip.pending && !chrome_tip.shown) {
    chrome_tip.elapsed += dt;
    if (chrome_tip.elapsed >= 0.5f)
      chrome_tip.shown = true;
    else
      count_reason(LiveReason::Tip);
  }
  bool any = false;
  for (bool r : reasons_) any = any || r;
  return any;
}

// ---- The tick ---------------------------------------------------------------------------------

bool Viewer::tick(float dt, float scale) {
  reasons_.fill(false);
  ui_scale = scale;
  if (frozen) {
    live = tick_frozen(dt);
    return live;
  }
  const double t = now();
  total_s += dt;
  running_seconds += dt;

  // 2. Fit; 4. whether the stage changed.
  const bool stage_changed = fit_step() && fitted && transition.has_value();

  // 3. No New card hover while pressed or open flat.
  if (new_card_hovered && (pressed || flat_focus())) end_new_card_hover(t);

  // 5. A close that has run back to 0 drops the selection. The card under
  // the pointer takes the hover only where the pointer is (not where it
  // left the window) and only once the cards stand still: under a layout
  // blend still running (the dashboards that came in while one was open)
  // the card there now is not the one there when the blend ends.
  if (open_tween.present() && open_tween.to == 0 && open_tween.finished(t) && !open_requested) {
    const bool had = selected.has_value();
    open_tween.kind = 255;
    selected.reset();
    const bool cards_move = transition && transition->tween.runs(t);
    if (had && !pressed && pointer_inside && !cards_move) {
      hovered = hover_card(pointer_x, pointer_y);
      const bool on_new = pick_new_card(pointer_x, pointer_y);
      if (on_new != new_card_hovered) {
        const float v = new_card_fade.present() ? new_card_fade.eased_at(t) : 0.0f;
        const float goal = on_new ? 1.0f : 0.0f;
        new_card_fade = Tween{t, 260.0 * std::fabs(goal - v), v, goal, dashboard_scene::kSmoothstep};
        new_card_hovered = on_new;
      }
      if (new_card_hovered) hovered.reset();
    }
  }

  // 6. Auto-rotation.
  auto_rotate_step(t);

  // 7. Camera stillness.
  const OrbitValues o = orbit_now();
  const bool d_changed = std::fabs(o.distance - orbit_snapshot.distance) > 0.0001f;
  const bool y_changed = std::fabs(o.yaw - orbit_snapshot.yaw) > 0.0001f;
  const bool t_changed = std::fabs(o.tilt - orbit_snapshot.tilt) > 0.0001f;
  orbit_snapshot = o;
  if (!transition) {
    still_s = (d_changed || y_changed || t_changed) ? 0.0f : still_s + dt;
    if (drag == PressKind::Idle && !selected && !d_changed && !open_tween.present() && !stage_changed)
      tilt_still_s = t_changed ? 0.0f : tilt_still_s + dt;
    else
      tilt_still_s = 0;
  } else {
    still_s = 0;
    tilt_still_s = 0;
  }

  // 8. Finished tweens end.
  if (curtain.present()) {
    if (curtain.runs(t))
      count_reason(LiveReason::Chrome);
    else
      curtain = Tween::absent();
  }
  if (switch_tween.kind != 255 && t >= switch_tween.start_ms + switch_tween.duration_ms) switch_tween.kind = 255;
  if (transition && !transition->tween.runs(t)) transition.reset();

  // 9. Labels: hidden while open flat, else names and hover; width caps.
  const bool ff = flat_focus();
  label_caps_.resize(labels.size());
  bool cap_changed = false;
  const float arrangement = arrangement_blend();
  const float max_w = metrics[6];
  const float margins = 2 * metrics[2];
  // The hovered card and the one the arrow keys chose are outlined alike.
  const std::optional<std::size_t> chosen = picked_index();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool hidden_card = i < cards.size() && cards[i].hidden;
    const bool hot = !ff && !open_requested && ((hovered && *hovered == i) || chosen == i) && !hidden_card;
    labels.set_fades(i, !ff && name_labels, hot, t);
    if (i >= label_boxes.size() || !label_boxes[i].present) continue;
    const LabelBox& b = label_boxes[i];
    const float w = std::max(b.layout_width / std::max(b.scale, 0.001f), 0.0f);
    const float a = std::min(1.0f, std::max(0.0f, 1.0f - arrangement));
    float cap = std::floor((a * (std::min(max_w, w) - max_w) + max_w - margins) / 8.0f) * 8.0f;
    cap = std::max(cap, 0.0f);
    if (!std::isfinite(cap)) cap = INFINITY;
    const float before = labels.width_of(i);
    if (!transition && !stage_changed) {
      labels[i].max_width = cap;
      if (std::fabs(labels.width_of(i) - before) > 0.001f) chrome_dirty = true;
    } else if (std::fabs(std::min(labels[i].width, cap) - before) > 0.001f) {
      cap_changed = true;
    }
    label_caps_[i] = cap;
  }
  if (cap_changed) count_reason(LiveReason::Cap);

  // 10. Retire faded cards.
  for (std::size_t i = 0; i < cards.size() && i < dashboards.size(); ++i) {
    CardRecord& c = cards[i];
    if (c.hidden && !c.retired && !(c.presence.present() && c.presence.runs(t))) {
      c.retired = true;
      retired_ids.push_back(dashboards[i].id);
    }
  }

  // 11. Contents.
  bool panes = false;
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    DashboardEntry& e = dashboards[i];
    const bool foreground = preview_breath || (selected && *selected == i && ff);
    e.content->set_hidden(!foreground);
    const bool animating = e.content->tick(dt);
    if (animating) {
      panes = true;
      if (perf::enabled()) perf::count("live.viewer.panes.count", 1);
    }
    const bool repaint = e.content->needs_paint();
    if ((animating && repaint) || e.animating) e.dirty = true;
    e.animating = animating;
  }
  // 12. Browser previews: every live preview ticks; only a foreground one
  // keeps frames coming.
  for (PreviewSlot& p : browser_previews) {
    if (!p.payload) continue;
    const bool foreground = browser.is_open() && browser.selected() && p.uses > 0;
    p.payload->content->set_hidden(!foreground);
    const bool animating = p.payload->content->tick(dt);
    if (animating && foreground) {
      panes = true;
      if (perf::enabled()) perf::count("live.viewer.panes.count", 1);
    }
    if ((animating && p.payload->content->needs_paint()) || p.animating) p.dirty = true;
    p.animating = animating;
  }
  if (panes) count_reason(LiveReason::Panes);
  // A shown preview whose content is new or changed is recorded by the next
  // frame: the frame loop draws the window while this holds.
  preview_pending = browser_preview_owed();

  // 13. Minimap.
  float minimap_target = 0;
  if (ff && selected && *selected < dashboards.size())
    if (auto m = dashboards[*selected].content->drop_level(); m && m->second != 0) minimap_target = 1;
  minimap.step(minimap_target, dt);
  if (!minimap.at(minimap_target)) count_reason(LiveReason::Minimap);

  // 14. Deep zoom boost.
  if (spin.steady_rate == 0 && t >= spin.settle_at() && !selected) {
    const auto [found, front] = frontmost_card();
    std::optional<std::size_t> boosted;
    for (std::size_t i = 0; i < raster_extents.size(); ++i)
      if (raster_extents[i].factor > 1) {
        boosted = i;
        break;
      }
    if ((found && !boosted) || (boosted && (!found || *boosted != front)))
      count_reason(LiveReason::Boost);
    else if (extents_pending)
      count_reason(LiveReason::Boost);
  }

  // 15. Tips.
  if (footer.tick(dt)) count_reason(LiveReason::Tip);
  // The stage's notice draws until it has faded out, and is dropped then.
  if (!notice_.empty()) {
    if (notice_text().empty()) {
      notice_.clear();
      chrome_dirty = true;
    } else {
      count_reason(LiveReason::Tip);
    }
  }
  if (chrome_tip.pending && !chrome_tip.shown) {
    chrome_tip.elapsed += dt;
    if (chrome_tip.elapsed >= 0.5f)
      chrome_tip.shown = true;
    else
      count_reason(LiveReason::Tip);
  }

  // 16. Drawer, prompt, frame hook.
  if (browser.tick(dt)) count_reason(LiveReason::Browser);
  if (prompt != nullptr && prompt->visible() && prompt->tick(dt, prompt_clock_s())) count_reason(LiveReason::Dialog);
  if (frame_hook && frame_hook->animate(dt)) count_reason(LiveReason::Modal);

  // 17. Ids overlay.
  const float overlay_target = ids_overlay ? 1.0f : 0.0f;
  overlay.step(overlay_target, dt);
  if (!overlay.at(overlay_target)) count_reason(LiveReason::Overlay);

  // 18. Chrome.
  if (open_tween.present() && !open_tween.finished(t) && open_tween.to != open_tween.from)
    count_reason(LiveReason::Chrome);

  bool any = false;
  for (bool r : reasons_) any = any || r;
  live = any;
  return live;
}

// ---- Freeze and thaw --------------------------------------------------------------------------

void Viewer::set_frozen(bool on) {
  if (on == frozen) return;
  if (on) {
    frozen_at = dashboard_scene::process_clock_ms();
    frozen = true;
    return;
  }
  const double at = frozen_at.value_or(dashboard_scene::process_clock_ms());
  const double d = std::max(dashboard_scene::process_clock_ms() - at, 0.0);
  frozen = false;
  frozen_at.reset();
  // Everything still running at the freeze moves on by the frozen time:
  // the scene's animation block, shifted as a block and its starts written
  // back to the channels it was built from, then the viewer's own.
  dashboard_scene::Channels block;
  fill_animation_block(block);
  dashboard_scene::shift_running(block, d, at);
  if (transition) transition->tween.start = block.transition.tween.start;
  curve_tween.start = block.curve.start;
  curtain.start = block.curtain.start;
  if (open_tween.present()) open_tween.start_ms = block.open.start;
  if (switch_tween.kind != 255) switch_tween.start_ms = block.flip.start;
  spin.start_ms = block.orbit.start_ms;
  for (CardRecord& c : cards) shift_tween(c.presence, d, at);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    shift_approach(labels[i].presence, d, at);
    shift_approach(labels[i].highlight, d, at);
  }
  shift_tween(new_card_fade, d, at);
}

// ---- Queries ------------------------------------------------------------------------------------

bool Viewer::is_settled() const {
  const ModeState m = mode();
  return m.mode == ViewerMode::Flat && !m.switching;
}

bool Viewer::captures_keys() const {
  // The drawer's search field holds the keys only in this window; in a
  // window of its own the browser takes its keys there.
  if ((browser.is_open() && !browser.own_window()) || prompt_open()) return true;
  return frame_hook ? frame_hook->captures_keys() : false;
}

Tween Viewer::open_channel() const {
  if (!open_tween.present()) return Tween::absent();
  return Tween{open_tween.start_ms, open_tween.duration_ms, open_tween.from, open_tween.to, dashboard_scene::kLinear};
}

Tween Viewer::flip_channel() const {
  if (switch_tween.kind == 255) return Tween::absent();
  return Tween{switch_tween.start_ms, switch_tween.duration_ms, switch_tween.from, switch_tween.to,
               dashboard_scene::kSmoothstep};
}

void Viewer::fill_animation_block(dashboard_scene::Channels& ch) const {
  if (transition) {
    ch.transition.tween = transition->tween;
    ch.transition.start_distance = transition->from_distance;
    ch.transition.start_tilt = transition->from_tilt;
    ch.transition.start_yaw = transition->from_yaw;
  } else {
    ch.transition.tween = Tween{0, 0, 1, 1, dashboard_scene::kSmoothstep};
    ch.transition.start_distance.reset();
    ch.transition.start_tilt.reset();
    ch.transition.start_yaw.reset();
  }
  ch.curve = curve_tween;
  ch.curtain = curtain;
  ch.selection = open_tween.present() && open_tween.index < dashboards.size() ? dashboards[open_tween.index].id : 0;
  ch.open = open_channel();
  ch.switch_from = switch_tween.from_id;
  ch.switch_to = switch_tween.to_id;
  ch.flip = flip_channel();
  ch.orbit = spin;
  ch.orbit.tilt = tilt;
  ch.orbit.distance = distance;
}

std::optional<double> Viewer::needs_frame(double t) {
  if (frozen) return std::nullopt;
  // The viewer's own tweens: the curtain, the open and switch tweens, the
  // cards fading out and, while it holds the camera blend, the transition.
  dashboard_scene::Channels block;
  block.curtain = curtain;
  block.open = open_channel();
  block.flip = flip_channel();
  if (transition) block.transition.tween = transition->tween;
  presence_scratch_.clear();
  for (const CardRecord& c : cards)
    if (c.presence.present()) presence_scratch_.push_back(c.presence);
  std::optional<double> at = dashboard_scene::next_tween_end(block, presence_scratch_, transition.has_value(), t);
  // Every content is asked, the earliest wins; of the browser's previews
  // only the live ones, which are ticked and drawn.
  auto fold = [&](std::optional<double> v) {
    if (v && (!at || *v < *at)) at = v;
  };
  for (DashboardEntry& e : dashboards) fold(e.content->next_frame_at(t));
  for (PreviewSlot& p : browser_previews)
    if (p.live && p.payload && p.payload->content) fold(p.payload->content->next_frame_at(t));
  return at;
}

std::optional<std::string_view> Viewer::active_channel(double t) const {
  if (frozen) return std::nullopt;
  if (spin.active(t)) return "spin";
  if (transition && transition->tween.runs(t)) return "poses";
  if (curve_tween.runs(t)) return "curve";
  if (open_tween.present() && open_tween.from != open_tween.to && open_tween.duration_ms > 0 &&
      t < open_tween.start_ms + open_tween.duration_ms)
    return "sel";
  for (const CardRecord& c : cards)
    if (c.presence.present() && c.presence.runs(t)) return "presence";
  if (switch_tween.kind != 255 && t < switch_tween.start_ms + switch_tween.duration_ms) return "flip";
  if (tween_runs(curtain, t)) return "birth";
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i].presence.active(t) || labels[i].highlight.active(t)) return "pill";
  if (new_card_shown && tween_runs(new_card_fade, t)) return "ghost";
  return std::nullopt;
}

bool Viewer::any_content_busy() const {
  if (frozen) return false;
  for (const DashboardEntry& e : dashboards)
    if (e.content->has_pending()) return true;
  return false;
}

void Viewer::phase_items(std::vector<std::uint64_t>& out) const {
  out.clear();
  if (!is_settled() || !selected || *selected >= dashboards.size()) return;
  const docking::DashboardContent& content = *dashboards[*selected].content;
  if (content.is_busy()) return;
  content.panel_ids_into(out);
}

bool Viewer::phase_step(std::uint64_t item) {
  if (!selected || *selected >= dashboards.size()) return false;
  DashboardEntry& e = dashboards[*selected];
  if (e.content->content_of(item) == nullptr) return false;
  e.dirty = true;
  return true;
}

bool Viewer::cut_pending() const {
  for (const CardRecord& c : cards)
    if (c.slots[0].sink && c.slots[0].sink->holds()) return true;
  return false;
}

std::vector<CutRequest> Viewer::take_cut_requests() {
  std::vector<CutRequest> out;
  const auto stamp = std::chrono::steady_clock::now();
  for (CardRecord& c : cards)
    if (c.pending) {
      out.push_back(std::move(*c.pending));
      c.pending.reset();
      out.back().stamped = stamp;
    }
  return out;
}

std::uint64_t Viewer::cuts_in_flight() const {
  std::uint64_t n = 0;
  for (const CardRecord& c : cards) n += c.cut_in_flight;
  return n;
}

TitleStrip Viewer::title_strip() const {
  TitleStrip s;
  s.height = 48;
  if (!dashboards.empty()) {
    // Twice the style's zone margin plus its title block value: 28 for the
    // viewer's own style, as without dashboards.
    const docking::DockLook& look = dashboards.front().content->look();
    s.block_height = 2 * look.zone_margin + look.content_metrics[2];
  } else {
    s.block_height = 28;
  }
  s.text_size = metrics.card_title_size();
  s.line_height = metrics.card_title_line();
  const auto st = stage();
  s.title_width = std::max(std::min(st.w, viewport.x + metrics.rail_width() + st.w - clocks_width + 16), 0.0f);
  return s;
}

}  // namespace dashboard
