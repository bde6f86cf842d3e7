// The docking pane: construction, bounds and look, input routing with
// popup capture, focus and hover, the divider drag, maximise, spotlight and
// the restore door.
//
// Sections:
//   construction, bounds, look
//   common steps
//   presses, moves, releases
//   wheel, keys, double clicks, cursors
//   maximise and spotlight
//   restore
#include <cmath>
#include <cstdio>
#include <utility>

#include "docking/pane.hpp"

namespace docking {

// ---- construction, bounds, look --------------------------------------------------------

DockPane::DockPane(PanelFactory factory) : factory_(std::move(factory)) {
  // With the default look this gives 1.3 x 0.44 = 0.572 seconds. The same factor is applied in
  // `apply_look` and `restore`, so a change to it must be made in all three places.
  zoom_duration_ = 1.3f * look_.arrival_duration;
  relayout_.duration = relayout_.base_duration = look_.arrival_duration;
}

DockPane::~DockPane() = default;

// The inset is `half_gap` on every side, so a width shrinks by twice that. With a half gap of 8,
// an outer rect 400 wide and 10 high at the origin gives an inner rect at (8, 8) that is 384 wide
// and 0 high: the clamp keeps a small pane from getting a negative size.
void DockPane::set_bounds(Rect outer) {
  outer_ = outer;
  const float g = look_.half_gap;
  inner_ = Rect{outer.x + g, outer.y + g, std::max(outer.width - 2 * g, 0.0f), std::max(outer.height - 2 * g, 0.0f)};
}

// Only a changed duration disturbs running animations; a new colour or radius leaves them going.
// Both comparisons need the old record, so `look_` is overwritten last.
void DockPane::apply_look(const DockLook& look) {
  if (look.preview_duration != look_.preview_duration) {
    preview_.clear();
    preview_target_.reset();
  }
  if (look.arrival_duration != look_.arrival_duration) {
    // Drops the glide in progress, so panels stand at their final rects. The zoom's progress
    // returns to 0 while `maximised_` and `zoom_in_` stay, so a panel that was zoomed fully in
    // counts as animating again.
    relayout_.from.clear();
    relayout_.active = false;
    relayout_.progress = 0;
    relayout_.duration = relayout_.base_duration = look.arrival_duration;
    zoom_progress_ = 0;
    zoom_duration_ = 1.3f * look.arrival_duration;
  }
  look_ = look;
}

// ---- common steps ---------------------------------------------------------------------------

std::optional<PanelId> DockPane::panel_under(float x, float y) {
  // The first rect that contains the point wins. These are leaf rects, which `content_rect` turns
  // into the area a content gets, so a hit here does not yet mean the point lies on the content.
  for (const LeafRect& r : panel_rects()) {
    if (r.rect.contains(x, y)) return r.id;
  }
  return std::nullopt;
}

std::optional<Rect> DockPane::leaf_rect_of(PanelId id) {
  for (const LeafRect& r : panel_rects()) {
    if (r.id == id) return r.rect;
  }
  return std::nullopt;
}

// Brings a content up to date with the present layout before it gets an event, because rects are
// recomputed per event. The caller must have checked that `e.content` is set. The clip is the
// whole inner area, not the panel's own rect.
void DockPane::prepare(PanelEntry& e, const Rect& leaf, bool with_scale) {
  if (with_scale) e.content->set_scale(scale_);
  e.content->set_bounds(content_rect(leaf));
  e.content->set_clip(inner_);
}

// The old content is told it lost the front before the new one is told it gained it, so two
// contents are not fronted at once. Fronting the panel that already has the focus only repeats
// `set_fronted(true)`.
void DockPane::front(PanelId id) {
  if (focused_ && *focused_ != id) {
    if (PanelEntry* old = entry(*focused_); old && old->content) old->content->set_fronted(false);
  }
  focused_ = id;
  if (PanelEntry* e = entry(id); e && e->content) e->content->set_fronted(true);
}

// The focus is cleared before the content is told, so anything that asks the pane during that call
// already sees no focused panel.
void DockPane::unfront() {
  if (!focused_) return;
  const PanelId id = *focused_;
  focused_.reset();
  if (PanelEntry* e = entry(id); e && e->content) e->content->set_fronted(false);
}

// The first panel in list order with an open popup wins. The pointer leads into `panels_`, so it
// must not be kept across a call that adds or removes entries.
PanelEntry* DockPane::popup_owner() {
  for (PanelEntry& e : panels_) {
    if (e.content && e.content->has_popup()) return &e;
  }
  return nullptr;
}

// With no id to keep, the popups of every panel are dismissed.
void DockPane::dismiss_others(std::optional<PanelId> keep) {
  for (PanelEntry& e : panels_) {
    if (e.content && (!keep || e.id != *keep)) e.content->dismiss_popups();
  }
}

// Any entry counts, whatever its mode, so a panel stops taking input as soon as its close is
// requested, even before the host has been told.
bool DockPane::is_closing(PanelId id) const {
  for (const ClosingEntry& c : closing_) {
    if (c.id == id) return true;
  }
  return false;
}

std::optional<Divider> DockPane::divider_at(float x, float y) {
  for (Divider& d : tree_.dividers(layout_bounds(), scale_, look_.half_gap, min_table())) {
    if (d.grab.contains(x, y)) return std::move(d);
  }
  return std::nullopt;
}

// ---- presses, moves, releases -------------------------------------------------------------------

bool DockPane::pointer_down_mods(float x, float y, std::uint32_t mods, const PanelCtx& ctx) {
  // The context is stored first because the geometry below asks contents for their minimum sizes.
  // After that the order decides who gets the press: an open popup, then a divider, then the panel
  // under the point.
  ctx_ = ctx;
  pointer_x_ = x;
  pointer_y_ = y;
  // The popup's owner gets the press wherever it lands, even over another panel. Focus and
  // `pressed_` stay untouched, so the matching release reaches the owner through the popup branch
  // of `pointer_up`.
  if (PanelEntry* owner = popup_owner()) {
    owner->content->pointer_down_mods(x, y, mods, ctx);
    return true;
  }
  if (!maximised_) {
    if (std::optional<Divider> d = divider_at(x, y)) {
      dismiss_others(std::nullopt);
      const bool h = d->axis == Axis::H;
      const float centre = h ? d->grab.x + d->grab.width / 2 : d->grab.y + d->grab.height / 2;
      // Remembers how far from the strip's centre the press landed. A grab strip starting at 100
      // and 10 wide has its centre at 105, so a press at 108 stores 3, which each later move hands
      // to `drag_divider`.
      divider_drag_ = DividerDrag{d->path, d->axis, (h ? x : y) - centre};
      unfront();
      return true;
    }
  }
  const std::optional<PanelId> id = panel_under(x, y);
  if (!id) {
    dismiss_others(std::nullopt);
    unfront();
    return false;
  }
  dismiss_others(id);
  // A closing panel swallows the press: other panels' popups are gone by now, but it gets neither
  // the focus nor the event.
  if (is_closing(*id)) return true;
  front(*id);
  PanelEntry* e = entry(*id);
  if (!e || !e->content) return true;
  // The id was just found among the panel rects, so looking up its rect yields a value.
  prepare(*e, *leaf_rect_of(*id), true);
  // 0 took the press, 1 and 2 grab the panel, 3 close at once, 4 toggle
  // the maximise state (still a press), 5 close once the host agrees.
  switch (static_cast<std::uint8_t>(e->content->pointer_down_mods(x, y, mods, ctx))) {
    case 1:
    case 2: begin_docked_carry(*id, x, y); break;
    case 3: request_close(*id, 2); break;
    case 4:
      toggle_maximize(*id);
      pressed_ = *id;
      press_x_ = x;
      press_y_ = y;
      break;
    case 5: request_close(*id, 0); break;
    default:
      // The press point is kept because a later `Lift` starts its carry from there, not from where
      // the pointer has moved to.
      pressed_ = *id;
      press_x_ = x;
      press_y_ = y;
      break;
  }
  return true;
}

bool DockPane::pointer_move(float x, float y, const PanelCtx& ctx) {
  ctx_ = ctx;
  pointer_x_ = x;
  pointer_y_ = y;
  // A popup gets moves only while no press or divider drag is running. A press that itself opened
  // a popup therefore keeps reporting to the content it began on.
  if (!divider_drag_ && !pressed_) {
    if (PanelEntry* owner = popup_owner()) {
      tabpane::MoveOutcome r = owner->content->pointer_move(x, y, ctx);
      return r.kind != tabpane::MoveOutcome::Kind::Nothing;  // a torn-off content here is dropped with `r`
    }
  }
  if (divider_drag_) {
    // The dividers are computed afresh because the previous move changed the tree; the path
    // identifies the dragged one. If no path matches, nothing moves, but the drag still claims the
    // event.
    for (const Divider& d : tree_.dividers(layout_bounds(), scale_, look_.half_gap, min_table())) {
      if (d.path != divider_drag_->path) continue;
      tree_.drag_divider(d, divider_drag_->axis == Axis::H ? x : y, divider_drag_->grab_offset);
      break;
    }
    return true;
  }
  if (pressed_) {
    PanelEntry* e = entry(*pressed_);
    if (!e || !e->content) return false;
    tabpane::MoveOutcome r = e->content->pointer_move(x, y, ctx);
    if (r.kind == tabpane::MoveOutcome::Kind::TornOff && r.torn) {
      begin_detached_carry(*pressed_, std::move(r.torn), x, y);
      return true;
    }
    if (r.kind == tabpane::MoveOutcome::Kind::Lift) {
      // Carried from where the press began, as a press on the header's
      // blank would have been.
      const PanelId id = *std::exchange(pressed_, std::nullopt);
      begin_docked_carry(id, press_x_, press_y_);
      // The current point is fed in at once, so the distance already covered since the press
      // counts in this same event.
      carry_motion(x, y);
      return true;
    }
    return r.kind == tabpane::MoveOutcome::Kind::Repaint;
  }
  if (carry_) {
    carry_motion(x, y);
    return false;
  }
  const std::optional<PanelId> under = panel_under(x, y);
  bool old_repaint = false;
  if (under != hovered_) {
    if (hovered_) {
      if (PanelEntry* old = entry(*hovered_); old && old->content) {
        // Moving the pointer to a far-off place lets the old content drop its hover state.
        // Anything it tears off in reply is given straight back, so no content is lost.
        tabpane::MoveOutcome r = old->content->pointer_move(kPointerGone, kPointerGone, ctx);
        if (r.torn) old->content->absorb(std::move(r.torn), ctx);
        old_repaint = r.kind != tabpane::MoveOutcome::Kind::Nothing;
      }
    }
    hovered_ = under;
  }
  // A closing panel is still recorded as hovered but gets no moves. The repaint the panel just
  // left asked for must still be reported.
  if (!hovered_ || is_closing(*hovered_)) return old_repaint;
  PanelEntry* e = entry(*hovered_);
  if (!e || !e->content) return old_repaint;
  prepare(*e, *leaf_rect_of(*hovered_), false);
  tabpane::MoveOutcome r = e->content->pointer_move(x, y, ctx);
  if (r.kind == tabpane::MoveOutcome::Kind::TornOff) {
    if (r.torn) e->content->absorb(std::move(r.torn), ctx);
    return true;
  }
  return r.kind == tabpane::MoveOutcome::Kind::Repaint || old_repaint;
}

// At most one branch runs. `pressed_` comes before the popup, so the content that took a press
// also gets its release, even if it opened a popup meanwhile. The release brings no coordinates,
// so the last pointer position is used.
void DockPane::pointer_up(std::uint64_t factory_arg) {
  if (divider_drag_) {
    divider_drag_.reset();
    return;
  }
  if (pressed_) {
    const PanelId id = *pressed_;
    pressed_.reset();
    if (PanelEntry* e = entry(id); e && e->content) e->content->pointer_up(pointer_x_, pointer_y_);
    return;
  }
  if (PanelEntry* owner = popup_owner()) {
    owner->content->pointer_up(pointer_x_, pointer_y_);
    return;
  }
  if (carry_) {
    release_carry(factory_arg);
    return;
  }
  home_.reset();
}

// Unlike a normal release, the pressed content gets `pointer_release` instead of `pointer_up`, and
// a carry ends without a target or a drop point.
void DockPane::pointer_cancel(const PanelCtx& ctx) {
  ctx_ = ctx;
  if (divider_drag_) {
    divider_drag_.reset();
  } else if (pressed_) {
    const PanelId id = *pressed_;
    pressed_.reset();
    if (PanelEntry* e = entry(id); e && e->content) e->content->pointer_release(pointer_x_, pointer_y_);
  } else if (carry_) {
    // A copy is taken so that `carry_` is already empty while the carry is being wound up.
    const Carry c = *carry_;
    carry_.reset();
    finish_without_target(c, std::nullopt);
  }
  home_.reset();
  preview_target_.reset();
}

bool DockPane::pointer_leave(const PanelCtx& ctx) {
  if (!hovered_) return false;
  const PanelId id = *hovered_;
  hovered_.reset();
  if (PanelEntry* e = entry(id); e && e->content) {
    tabpane::MoveOutcome r = e->content->pointer_move(kPointerGone, kPointerGone, ctx);
    if (r.torn) e->content->absorb(std::move(r.torn), ctx);
  }
  return true;
}

// ---- wheel, keys, double clicks, cursors -----------------------------------------------------------

bool DockPane::wheel(float x, float y, float delta, bool zoom) {
  if (PanelEntry* owner = popup_owner()) return owner->content->wheel(x, y, delta, zoom);
  const std::optional<PanelId> id = panel_under(x, y);
  if (!id || is_closing(*id)) return false;
  const std::optional<Rect> leaf = leaf_rect_of(*id);
  // The pointer may be inside the leaf but outside its content rect; the wheel is then left
  // unhandled.
  if (!leaf || !content_rect(*leaf).contains(x, y)) return false;
  PanelEntry* e = entry(*id);
  return e && e->content && e->content->wheel(x, y, delta, zoom);
}

bool DockPane::key(const KeyEvent& event) {
  if (!focused_) return false;
  PanelEntry* e = entry(*focused_);
  if (!e || !e->content) {
    focused_.reset();
    return false;
  }
  if (is_closing(*focused_)) return false;
  if (e->content->key(event)) return true;
  // The tab box does not ask its tabs whether they keep the focus: an
  // Escape that nothing handled releases it.
  const bool escape = event.named == window_loop::key::kEscape && event.pressed;
  // During a press, carry or divider drag, Escape does not release the focus and is reported as
  // unhandled, leaving it to the caller.
  if (escape && !is_busy()) {
    unfront();
    return true;
  }
  return false;
}

std::optional<PanelId> DockPane::key_pane() const {
  if (!focused_ || is_closing(*focused_)) return std::nullopt;
  return focused_;
}

bool DockPane::double_click(float x, float y, const PanelCtx& ctx) {
  ctx_ = ctx;
  if (PanelEntry* owner = popup_owner()) {
    owner->content->double_click(x, y, ctx);
    return true;
  }
  // A double click on a divider leaves the layout alone; it is claimed so that it does not fall
  // through to a panel. Dividers are ignored while a panel is maximised, as for presses.
  if (!maximised_ && divider_at(x, y)) {
    dismiss_others(std::nullopt);
    unfront();
    return true;
  }
  const std::optional<PanelId> id = panel_under(x, y);
  if (!id) {
    dismiss_others(std::nullopt);
    unfront();
    return false;
  }
  dismiss_others(id);
  if (is_closing(*id)) return true;
  front(*id);
  if (PanelEntry* e = entry(*id); e && e->content) {
    prepare(*e, *leaf_rect_of(*id), true);
    e->content->double_click(x, y, ctx);
  }
  return true;
}

std::uint8_t DockPane::divider_cursor(float x, float y) {
  // The axis value itself serves as the cursor code, so `Axis` values must stay distinct from
  // `kDefaultCursor`. During a drag the cursor holds even when the pointer strays off the strip.
  if (divider_drag_) return static_cast<std::uint8_t>(divider_drag_->axis);
  if (maximised_) return kDefaultCursor;
  if (std::optional<Divider> d = divider_at(x, y)) return static_cast<std::uint8_t>(d->axis);
  return kDefaultCursor;
}

std::uint8_t DockPane::content_cursor(float x, float y) {
  // The pressed content decides the cursor even when the pointer is over another panel.
  if (pressed_) {
    PanelEntry* e = entry(*pressed_);
    return e && e->content ? e->content->cursor_at(x, y) : kDefaultCursor;
  }
  if (carry_ || divider_drag_) return kDefaultCursor;
  const std::optional<PanelId> id = panel_under(x, y);
  if (!id || is_closing(*id)) return kDefaultCursor;
  PanelEntry* e = entry(*id);
  return e && e->content ? e->content->cursor_at(x, y) : kDefaultCursor;
}

// ---- maximise and spotlight ---------------------------------------------------------------------------

void DockPane::toggle_maximize(PanelId id) {
  // `maximised_` stays set while zooming out, so a second toggle of the same panel merely reverses
  // the direction, even halfway. Toggling panel B while A is still set does nothing.
  if (!tree_.contains(id)) return;
  if (!maximised_) {
    maximised_ = id;
    zoom_in_ = true;
    zoom_applied_ = false;
  } else if (*maximised_ == id) {
    zoom_in_ = !zoom_in_;
  }
}

bool DockPane::zoom_animating() const {
  // The comparison is exact: progress of 0.99 while zooming in still counts as animating, so it
  // has to land on precisely 1 or 0 to come to rest.
  return maximised_ && zoom_progress_ != (zoom_in_ ? 1.0f : 0.0f);
}

void DockPane::set_spotlight(std::optional<PanelId> id) {
  const std::optional<PanelId> was = spotlit_;
  // An id that is not in the tree puts the light out, just as no id does.
  spotlit_ = id && tree_.contains(*id) ? id : std::nullopt;
  // The lit pane holds the keys, as a pane a press fronted does; putting the
  // light out lets go of them only where the light had given them.
  if (spotlit_) {
    front(*spotlit_);
  } else if (was && focused_ == was) {
    unfront();
  }
}

// ---- restore ----------------------------------------------------------------------------------------------

namespace {

DockNode build_node(DockSpec& spec, const std::function<PanelId(std::unique_ptr<PanelContent>)>& add,
                    std::vector<PanelId>& ids) {
  switch (spec.kind) {
    case DockSpec::Kind::Empty: return DockNode::empty();
    case DockSpec::Kind::Leaf: {
      const PanelId id = add(std::move(spec.content));
      ids.push_back(id);
      return DockNode::leaf(id);
    }
    case DockSpec::Kind::Split: {
      // The first side is built before the second, so panels are created and ids collected in tree
      // order.
      DockNode a = build_node(*spec.a, add, ids);
      DockNode b = build_node(*spec.b, add, ids);
      // A split never holds an empty child: one empty side leaves the other.
      if (a.is_empty()) return b;
      if (b.is_empty()) return a;
      // A fraction that is not finite would travel on into the saved layout;
      // the middle stands in for it.
      const float fraction = std::isfinite(spec.fraction) ? spec.fraction : 0.5f;
      return DockNode::split(spec.axis, fraction, std::move(a), std::move(b));
    }
  }
  return DockNode::empty();
}

}  // namespace

RestoreOutcome DockPane::restore(DockSpec spec) {
  if (held_) {
    // Content carried at this moment is not lost with the old layout: it becomes cargo for
    // `take_unhomed_cargo`, unless older cargo still waits there.
    if (unclaimed_cargo_) {
      std::fputs("[docking] restore with BOTH a live carry and unclaimed cargo: the carry was dropped -- drain "
                 "take_unhomed_cargo before restoring\n",
                 stderr);
      held_.reset();
    } else {
      unclaimed_cargo_ = std::move(held_);
    }
  }
  // Must run while the old panels still exist, since the focused content is looked up by id to be
  // told it lost the front.
  unfront();
  carry_.reset();
  preview_target_.reset();
  relayout_ = Relayout{};
  relayout_.duration = relayout_.base_duration = look_.arrival_duration;
  pressed_.reset();
  hovered_.reset();
  divider_drag_.reset();
  maximised_.reset();
  zoom_in_ = zoom_applied_ = false;
  zoom_progress_ = 0;
  zoom_duration_ = 1.3f * look_.arrival_duration;
  ghost_ = Ghost{};
  arriving_.reset();
  close_report_.reset();
  closing_.clear();
  home_.reset();
  pending_wheel_ = 0;
  last_painted_.clear();
  spotlit_.reset();
  dims_.clear();
  // Destroys the old contents. It has to come before the new tree is built, because `append_entry`
  // puts the new panels into this same list.
  panels_.clear();  // the id counter goes on

  RestoreOutcome out;
  DockNode root = build_node(
      spec, [this](std::unique_ptr<PanelContent> c) { return append_entry(std::move(c)); }, out.ids);
  tree_.replace(std::move(root));
  // Panels of a spec split whose other side was empty stay in the tree; a
  // leaf never goes missing, so the ids stay in tree order.
  out.ids = tree_.leaf_ids();
  return out;
}

}  // namespace docking
