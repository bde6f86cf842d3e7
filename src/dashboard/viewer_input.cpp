// The viewer's modes, selection, spotlight and the input it hands to the
// open dashboard.
//
// Sections: tweens and modes; selection and flat view; spotlight; input
// for the open dashboard; losing the pointer.
#include <algorithm>
#include <cmath>

#include "base/panic.hpp"
#include "dashboard/viewer.hpp"

namespace dashboard {

// The layout keeps no popup of its own: a popup is held open by one of its
// panels, so closing it asks each panel that holds one.
bool dismiss_popup(docking::DashboardContent& content) {
  bool closed = false;
  for (const docking::PanelId id : content.panel_ids()) {
    docking::PanelContent* panel = content.content_of_mut(id);
    // The call stands left of `|| closed` so that it runs for each panel holding a popup; the
    // other way round, the first success would short-circuit the rest and leave their popups open.
    if (panel != nullptr && panel->has_popup()) closed = panel->dismiss_popups() || closed;
  }
  return closed;
}

// ---- Tweens and modes ----------------------------------------------------------------

float OpenTween::value_at(double t) const {
  // Testing the end first keeps a zero duration away from the division below and returns exactly
  // `to` once the time is up.
  if (from == to || duration_ms <= 0 || t >= start_ms + duration_ms) return to;
  // With start 1000 and duration 450, t = 1225 gives p = 0.5. The clamp holds a time before the
  // start at `from`.
  const double p = std::clamp((t - start_ms) / duration_ms, 0.0, 1.0);
  return float(from + (to - from) * p);
}

// Starts again from the value shown at `now`, so reversing halfway causes no jump. Without an
// index the tween keeps the one it has, which is how close_flat() leaves it on the same card.
void retarget_open(OpenTween& tween, float goal, double now, std::optional<std::size_t> index) {
  if (!tween.present() && goal == 0) return;  // nothing to close
  const float v = tween.present() ? tween.value_at(now) : 0.0f;
  // Already at the goal: the tween is settled with equal ends and no duration, so value_at()
  // returns the goal at any time.
  if (std::fabs(v - goal) < 0.000001f) {
    tween.start_ms = 0;
    tween.duration_ms = 0;
    tween.from = goal;
    tween.to = goal;
    tween.kind = 0;
  } else {
    const std::uint8_t kind = tween.present() ? tween.kind : 0;
    tween.start_ms = now;
    // The time is proportional to the distance left: a full run from 0 to 1 takes 450 ms, while
    // turning back at 0.4 takes 180 ms to reach 0.
    tween.duration_ms = std::fabs(goal - v) * 0.45 * 1000.0;
    tween.from = v;
    tween.to = goal;
    tween.kind = kind;
  }
  if (index) tween.index = *index;
}

// Selected has two codes: 1 while an open is requested, 0 once it has been withdrawn.
std::uint8_t ModeState::code() const {
  switch (mode) {
    case ViewerMode::Frozen:
      return 5;
    case ViewerMode::NoSelection:
      return 2;
    case ViewerMode::Flat:
      return 4;
    case ViewerMode::Selected:
      return open_requested ? 1 : 0;
  }
  return 2;
}

// Worked out afresh on each call from `frozen`, the selection, the tweens and the clock, so the
// answer can change between calls as time passes. Frozen outranks any selection, and the two early
// returns leave the other fields at their defaults.
ModeState Viewer::mode() const {
  ModeState m;
  if (frozen) {
    m.mode = ViewerMode::Frozen;
    return m;
  }
  if (!selected) {
    m.mode = ViewerMode::NoSelection;
    return m;
  }
  const double t = now();
  // Kind 255 marks that no switch is running.
  m.switching = switch_tween.kind != 255;
  const auto& o = open_tween;
  // Flat needs a standing open request and a tween that aims at 1 and has arrived. The `from == 1`
  // case covers the settled tweens that select_now() and activate() write. When close_flat()
  // clears the request, Flat ends at once, before the closing tween has run.
  const bool opened = open_requested && o.present() && o.to == 1.0f &&
                      (o.from == 1.0f || o.duration_ms <= 0 || t >= o.start_ms + o.duration_ms);
  m.mode = opened ? ViewerMode::Flat : ViewerMode::Selected;
  m.open_requested = open_requested;
  return m;
}

// Also true while a switch runs before the open tween has settled, so the input methods guarded by
// this keep working during it. Frozen and NoSelection give false.
bool Viewer::flat_focus() const {
  const ModeState m = mode();
  return m.mode == ViewerMode::Flat || (m.mode == ViewerMode::Selected && m.switching);
}

// ---- Selection and flat view --------------------------------------------------------------

namespace {

// select() and select_now() receive no context from their caller, so the dashboard being left gets
// a default one.
docking::PanelCtx leave_ctx() { return docking::PanelCtx{}; }

}  // namespace

// An index out of range changes nothing. The old dashboard must be told of the leave before
// `selected` is overwritten. If the tween already stands at 1, retarget_open() settles it there
// and no opening run is seen.
void Viewer::select(std::size_t index) {
  if (index >= dashboards.size()) return;
  if (selected && *selected < dashboards.size()) dashboards[*selected].content->pointer_leave(leave_ctx());
  selected = index;
  open_requested = true;
  retarget_open(open_tween, 1.0f, now(), index);
  footer.reset();
}

void Viewer::select_now(std::size_t index) {
  if (index >= dashboards.size()) return;
  if (selected && *selected < dashboards.size()) dashboards[*selected].content->pointer_leave(leave_ctx());
  selected = index;
  open_requested = true;
  // Both ends are 1 with no duration, so mode() reports Flat at its next call unless the viewer is
  // frozen.
  open_tween = OpenTween{index, 0, 0, 1.0f, 1.0f, 0};
  footer.reset();
}

// Moves from one open dashboard to another without closing. Outside flat focus, or when the index
// is already selected, it does nothing.
void Viewer::activate(std::size_t index, const docking::PanelCtx& ctx) {
  if (!flat_focus() || index >= dashboards.size() || !selected || *selected == index) return;
  const std::size_t old = *selected;
  docking::DashboardContent& before = *dashboards[old].content;
  if (before.is_busy()) before.pointer_cancel(ctx);
  dashboards[old].dirty = true;
  dashboards[index].dirty = true;
  // The two sides are recorded by id, over 250 ms. Writing kind 0 is what makes mode() report a
  // switch.
  switch_tween = SwitchTween{dashboards[old].id, dashboards[index].id, now(), 250.0, 0.0f, 1.0f, 0};
  before.pointer_leave(ctx);
  selected = index;
  open_requested = true;
  // The open tween is pinned at 1 for the new index, so the viewer stays in flat view instead of
  // opening again.
  open_tween = OpenTween{index, 0, 0, 1.0f, 1.0f, 0};
}

void Viewer::cycle_selection(std::int32_t step, const docking::PanelCtx& ctx) {
  // Fewer than two dashboards leave nothing to cycle to, and this also keeps the remainder below
  // from dividing by zero.
  if (dashboards.size() < 2 || !flat_focus() || !selected) return;
  const auto n = static_cast<std::int64_t>(dashboards.size());
  // The sum is signed because a remainder keeps the sign of its dividend: with 3 dashboards, index
  // 0 and step -1 give -1, and adding 3 selects index 2.
  std::int64_t target = (static_cast<std::int64_t>(*selected) + step) % n;
  if (target < 0) target += n;
  activate(static_cast<std::size_t>(target), ctx);
}

// The selection itself stays: mode() then answers Selected with no open request while the tween
// runs back to 0.
void Viewer::close_flat(const docking::PanelCtx& ctx) {
  if (selected && *selected < dashboards.size()) {
    DashboardEntry& e = dashboards[*selected];
    e.content->pointer_leave(ctx);
    if (e.content->is_busy()) {
      e.content->pointer_cancel(ctx);
      e.dirty = true;
    }
    dismiss_popup(*e.content);
    e.dirty = true;
    // Kept as an id, which last_closed_index() looks up again, so a changed order of dashboards
    // does not point it at the wrong one.
    last_closed = e.id;
    retarget_open(open_tween, 0.0f, now(), std::nullopt);
  }
  open_requested = false;
}

// Empty while opening, closing or switching. Otherwise it is the first entry whose content pointer
// equals the selected one's, which is a lower index if entries share a content.
std::optional<std::size_t> Viewer::selected_group() const {
  if (!selected) return std::nullopt;
  const ModeState m = mode();
  if (m.mode != ViewerMode::Flat || m.switching) return std::nullopt;
  TAVRIN_ASSERT(*selected < dashboards.size(), "selected dashboard {} of {}", *selected, dashboards.size());
  const docking::DashboardContent* content = dashboards[*selected].content.get();
  for (std::size_t i = 0; i < dashboards.size(); ++i)
    if (dashboards[i].content.get() == content) return i;
  return std::nullopt;
}

std::optional<std::size_t> Viewer::last_closed_index() const {
  if (!last_closed) return std::nullopt;
  for (std::size_t i = 0; i < dashboards.size(); ++i)
    if (dashboards[i].id == *last_closed) return i;
  return std::nullopt;
}

// ---- Spotlight ------------------------------------------------------------------------------

namespace {

// Lights `leaf` in the first dashboard with `id`, unlights every other;
// true when that leaf is now lit there.
bool light_only(std::vector<DashboardEntry>& dashboards, std::uint64_t id, docking::PanelId leaf) {
  bool done = false, result = false;
  for (DashboardEntry& e : dashboards) {
    if (!done && e.id == id) {
      done = true;
      // Compared first, so a leaf that is already lit does not mark the dashboard dirty.
      if (e.content->spotlight() != leaf) {
        e.content->set_spotlight(leaf);
        e.dirty = true;
      }
      // Read back from the content, so a leaf it did not take is reported as false.
      result = e.content->spotlight() == leaf;
    } else if (e.content->spotlight()) {
      // A later entry with the same id also lands here, because `done` is already set.
      e.content->set_spotlight(std::nullopt);
      e.dirty = true;
    }
  }
  return result;
}

}  // namespace

std::pair<bool, docking::PanelId> Viewer::focus_pane(std::int64_t step) {
  if (!selected || *selected >= dashboards.size()) return {false, 0};
  docking::DashboardContent& c = *dashboards[*selected].content;
  const std::vector<docking::PanelId> order = c.panel_ids();
  if (order.empty()) return {false, 0};
  const auto n = static_cast<std::int64_t>(order.size());
  // With nothing lit, or a lit panel no longer in the list, a backward step starts at the last
  // panel and any other step at the first, whatever its size.
  std::int64_t target = step < 0 ? n - 1 : 0;
  if (const auto lit = c.spotlight()) {
    const auto it = std::find(order.begin(), order.end(), *lit);
    if (it != order.end()) {
      // With 4 panels, index 3 and step 1 wrap to 0; index 0 and step -1 give -1, raised to 3
      // below.
      target = ((it - order.begin()) + step) % n;
      if (target < 0) target += n;
    }
  }
  const docking::PanelId leaf = order[std::size_t(target)];
  return {light_only(dashboards, dashboards[*selected].id, leaf), leaf};
}

bool Viewer::focus_leaf(std::uint64_t dashboard_id, docking::PanelId leaf) {
  const bool known = std::any_of(dashboards.begin(), dashboards.end(),
                                 [&](const DashboardEntry& e) { return e.id == dashboard_id; });
  // An unknown id must stop here, since light_only() would find no match and unlight every
  // dashboard.
  if (!known) return false;
  return light_only(dashboards, dashboard_id, leaf);
}

void Viewer::clear_focus() {
  for (DashboardEntry& e : dashboards)
    if (e.content->spotlight()) {
      e.content->set_spotlight(std::nullopt);
      e.dirty = true;
    }
}

std::optional<std::pair<std::uint64_t, docking::PanelId>> Viewer::focused_dashboard() const {
  for (const DashboardEntry& e : dashboards)
    if (auto lit = e.content->spotlight()) return std::pair{e.id, *lit};
  return std::nullopt;
}

// ---- Input for the open dashboard -------------------------------------------------------------

docking::Rect Viewer::content_rect(float scale) const {
  // A scale of zero or less falls back to 1, as snap() divides by it.
  const float s = scale > 0 ? scale : 1.0f;
  // Rounds to whole device pixels: at scale 1.5, 10.3 becomes 15.45, then 15, and returns as 10.
  auto snap = [s](float v) { return std::round(v * s) / s; };
  const float rail = metrics.rail_width();
  // The 48 is taken from both the top and the height. The inner limits hold the size at 1 before
  // snapping, so a viewport 40 high gives 1, not -8.
  return docking::Rect{snap(viewport.x + rail), snap(viewport.y + 48), snap(std::max(viewport.w - rail, 1.0f)),
                       snap(std::max(std::max(viewport.h, 1.0f) - 48, 1.0f))};
}

void Viewer::release_pane_keys() {
  // A true answer also proves that `selected` is set and in range, which the lines below rely on.
  if (!pane_holds_keys()) return;
  dashboards[*selected].content->unfront();
  dashboards[*selected].dirty = true;
}

bool Viewer::pane_holds_keys() const {
  if (frozen || !flat_focus() || !selected || *selected >= dashboards.size()) return false;
  return dashboards[*selected].content->key_pane().has_value();
}

bool Viewer::on_key(const docking::KeyEvent& event) {
  if (frozen || !flat_focus() || !selected || *selected >= dashboards.size()) return false;
  DashboardEntry& e = dashboards[*selected];
  // A key the content does not take leaves the dashboard unmarked and is reported as unhandled.
  if (!e.content->key(event)) return false;
  e.dirty = true;
  return true;
}

bool Viewer::on_context_click(float x, float y, float scale, const docking::PanelCtx& ctx) {
  if (frozen || !flat_focus() || !selected || *selected >= dashboards.size()) return false;
  const docking::Rect r = content_rect(scale);
  // The right and bottom edges lie outside the rectangle.
  if (!(x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)) return false;
  DashboardEntry& e = dashboards[*selected];
  // Scale and bounds go in before the click, so the content works with the same rectangle the
  // point was just tested against.
  e.content->set_scale(scale);
  e.content->set_bounds(r);
  e.dirty = true;
  // The layout's secondary-click operation (`double_click`, its 23rd):
  // a popup takes it first, else the pane under the point (fronted); the
  // layout's answer is the viewer's.
  return e.content->double_click(x, y, ctx);
}

bool Viewer::add_drag_wheel(std::int32_t notches) {
  // No test of `frozen` is needed, because flat_focus() is false in that mode.
  if (notches == 0 || !flat_focus() || !selected || *selected >= dashboards.size()) return false;
  DashboardEntry& e = dashboards[*selected];
  if (!e.content->is_dragging()) {
    // Without a drag the remainder is dropped, so it cannot carry over into a later one.
    wheel_remainder = 0;
    return false;
  }
  e.content->carry_wheel(notches);
  e.dirty = true;
  return true;
}

bool Viewer::cancel_card_drag() {
  if (!card_drag.active) return false;
  // Must be captured before `card_drag` is cleared, which discards the floating position.
  LayoutCapture stock = capture_stock();  // the dragged card settles back from where it floats
  card_drag = CardDrag{};
  pressed = false;
  drag = PressKind::Idle;
  begin_layout_blend(std::move(stock));
  return true;
}

// Ends at most one of the two gestures, the card drag before the dashboard's own. The result
// covers only these; dropping the drawer's presses is not reported.
bool Viewer::cancel_gestures(const docking::PanelCtx& ctx) {
  // A drawer shown here drops its presses and drags too (its divider would
  // otherwise follow the pointer back in with no button held).
  if (!browser.own_window()) browser.cancel_pointer_state();
  if (cancel_card_drag()) return true;
  if (selected && *selected < dashboards.size()) {
    DashboardEntry& e = dashboards[*selected];
    if (e.content->is_busy()) {
      e.content->pointer_cancel(ctx);
      e.dirty = true;
      return true;
    }
  }
  return false;
}

CursorKind Viewer::splitter_cursor(float x, float y) {
  if (frozen || !flat_focus() || !selected || *selected >= dashboards.size()) return kCursorNone;
  return dashboards[*selected].content->divider_cursor(x, y);
}

CursorKind Viewer::content_cursor(float x, float y) {
  if (frozen || !flat_focus() || !selected || *selected >= dashboards.size()) return kCursorNone;
  // An open prompt or an active frame hook takes precedence over the whole dashboard, whereas the
  // drawer below does so only inside its frame.
  if (prompt_open() || (frame_hook && frame_hook->is_active())) return kCursorNone;
  if (browser.is_open() && !browser.own_window()) {
    const auto l = browser.layout(ui_paint::Rect{viewport.x, viewport.y, viewport.w, viewport.h});
    if (l.frame.contains(x, y)) return kCursorNone;
  }
  return dashboards[*selected].content->content_cursor(x, y);
}

bool Viewer::press_content(float x, float y, std::uint32_t mods, float scale, const docking::PanelCtx& ctx) {
  if (frozen || !flat_focus() || !selected || *selected >= dashboards.size()) return false;
  const docking::Rect r = content_rect(scale);
  if (!(x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)) return false;
  DashboardEntry& e = dashboards[*selected];
  e.content->set_scale(scale);
  e.content->set_bounds(r);
  e.content->pointer_down_mods(x, y, mods, ctx);
  e.dirty = true;
  // This marks the press as the dashboard's; release_content() and move_content() check it.
  drag = PressKind::Content;
  return true;
}

bool Viewer::release_content() {
  if (drag != PressKind::Content) return false;
  // Cleared before the checks, so the press ends even if the dashboard was closed while the button
  // was held; no pointer_up is sent then.
  drag = PressKind::Idle;
  if (!flat_focus() || !selected || *selected >= dashboards.size()) return false;
  DashboardEntry& e = dashboards[*selected];
  e.content->pointer_up(0);
  e.dirty = true;
  return true;
}

bool Viewer::move_content(float x, float y, const docking::PanelCtx& ctx) {
  if (frozen || !selected || *selected >= dashboards.size()) return false;
  // A press that began in the dashboard keeps receiving moves even after flat focus is lost.
  // Otherwise moves pass only as hovering, with no button held in flat focus.
  if (!(drag == PressKind::Content || (!pressed && flat_focus()))) return false;
  return dashboards[*selected].content->pointer_move(x, y, ctx);
}

// ---- Losing the pointer ------------------------------------------------------------------------

void Viewer::reset_transient(const docking::PanelCtx& ctx) {
  // One clock reading serves all the fades started here.
  const double t = now();
  if (new_card_hovered || new_card_fade.present()) end_new_card_hover(t);
  clear_chrome_hover();
  tip_target = TipTarget{};
  chrome_tip = HoverTip{};
  hovered.reset();
  caption.clear_pointer();
  footer.reset();
  if (prompt != nullptr) {
    for (ui_paint::IconButton& b : prompt->buttons) b.hover = false;
    prompt->pressed.reset();
  }
  prompt_captured = false;
  if (frame_hook) frame_hook->pointer_leave();
  // A drawer in its own window is left alone, as this window's pointer does not concern it.
  if (!browser.own_window()) browser.on_pointer_leave();
  for (std::size_t i = 0; i < labels.size(); ++i) labels.set_fades(i, name_labels && !flat_focus(), false, t);
  pending_close.reset();
  if (selected && *selected < dashboards.size() && dismiss_popup(*dashboards[*selected].content))
    dashboards[*selected].dirty = true;
  rail_pressed.reset();
  avatar_pressed = false;
  (void)ctx;
  // Besides dropping the card, this clears `pressed` and `drag`, but only if a card was being
  // dragged.
  cancel_card_drag();
}

void Viewer::pointer_leave(const docking::PanelCtx& ctx) {
  pointer_inside = false;
  reset_transient(ctx);
  browser_captured = false;
  // Cleared here as well, since reset_transient() leaves it set when no card drag was active.
  pressed = false;
  if (selected && *selected < dashboards.size()) dashboards[*selected].content->pointer_leave(ctx);
}

}  // namespace dashboard
