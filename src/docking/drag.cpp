// Panel dragging: carries, drop zones and targets, the fading preview,
// release, cancel and cargo.
#include <algorithm>
#include <cmath>

#include "base/ease.hpp"
#include "docking/pane.hpp"

namespace docking {

namespace {

// Two absent targets count as equal and one absent target differs from any present one, so
// update_preview does nothing while the pointer stays over no target.
bool same_target(const std::optional<DropTarget>& a, const std::optional<DropTarget>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// The remainder of a negative number is negative in C++, so n is added and the remainder taken
// again to land in 0..n-1. Level -1 with 3 levels gives -1, then 2: one step below the innermost
// level wraps to the outermost. An n of 0 counts as 1 and gives 0.
std::int32_t wrap_level(std::int64_t level, std::size_t n) {
  const auto m = static_cast<std::int64_t>(std::max<std::size_t>(n, 1));
  return static_cast<std::int32_t>(((level % m) + m) % m);
}

}  // namespace

// ---- zones and targets --------------------------------------------------------------

std::vector<PanelZone> DockPane::drop_zones() {
  std::vector<PanelZone> zones;
  if (tree_.is_empty()) {
    // An empty layout still offers one zone, the whole outer rect without levels, which
    // drop_target turns into a Root target.
    zones.push_back(PanelZone{1, 0, {}, outer_});
    return zones;
  }
  const float m = look_.zone_margin;
  const Rect& o = outer_;
  for (AncestorChain& chain : tree_.ancestor_chains(layout_bounds(), scale_, min_table())) {
    // `own` refers into chain.rects, so the four edges are worked out before the move below
    // empties that list.
    const Rect& own = chain.rects.front();
    // The zone is the panel's own rect grown by the margin but cut at the outer bounds. With a
    // margin of 10, a panel spanning 0 to 100 in bounds that start at 0 gets a zone from 0 to 110.
    // Neighbouring zones can overlap this way; the callers that look up the pointer take the first
    // zone that contains it.
    const float x0 = std::max(own.x - m, o.x);
    const float y0 = std::max(own.y - m, o.y);
    const float x1 = std::min(own.x + own.width + m, o.x + o.width);
    const float y1 = std::min(own.y + own.height + m, o.y + o.height);
    zones.push_back(PanelZone{0, chain.id, std::move(chain.rects), Rect{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)}});
  }
  return zones;
}

// Worked out afresh from the carry and the current tree on each call, so the answer can change
// when the tree does. There is no target before the carry has started.
std::optional<DropTarget> DockPane::drop_target() {
  if (!carry_ || !carry_->started) return std::nullopt;
  const float px = carry_->x, py = carry_->y;
  for (const PanelZone& z : drop_zones()) {
    if (!z.rect.contains(px, py)) continue;
    if (z.kind == 1) return DropTarget{DropTarget::Kind::Root, 0, 0, Side::Left};
    // Over its own zone a docked panel has no target, whatever lies below.
    if (carry_->kind == Carry::Kind::Docked && z.panel == carry_->panel) return std::nullopt;
    const std::int32_t i = wrap_level(carry_->level, z.levels.size());
    if (z.levels.empty()) return std::nullopt;
    const Rect& r = z.levels[static_cast<std::size_t>(i)];
    if (!(r.width > 0) || !(r.height > 0)) return std::nullopt;
    // The side is the direction in which the pointer lies furthest from the centre of the chosen
    // level's rect, measured in plain distance and not relative to its shape. In a rect of 200 by
    // 100 at the origin, a pointer at (150, 90) has dx 50 and dy 40 and gives Right. A tie goes to
    // the horizontal side.
    const float dx = px - (r.x + r.width / 2);
    const float dy = py - (r.y + r.height / 2);
    Side side;
    if (std::fabs(dx) >= std::fabs(dy)) {
      side = dx >= 0 ? Side::Right : Side::Left;
    } else {
      side = dy < 0 ? Side::Top : Side::Bottom;
    }
    return DropTarget{DropTarget::Kind::Split, z.panel, static_cast<std::uint64_t>(i), side};
  }
  return std::nullopt;
}

// Returns the level in use and the highest level index: level 1 in a chain of three rects gives
// {1, 2}. Unlike drop_target it also answers over the carried panel's own zone.
std::optional<std::pair<std::uint64_t, std::uint64_t>> DockPane::drop_level() {
  if (!carry_ || !carry_->started) return std::nullopt;
  for (const PanelZone& z : drop_zones()) {
    if (!z.rect.contains(carry_->x, carry_->y)) continue;
    if (z.kind != 0 || z.levels.empty()) return std::nullopt;
    const auto n = z.levels.size();
    return std::pair<std::uint64_t, std::uint64_t>{static_cast<std::uint64_t>(wrap_level(carry_->level, n)), n - 1};
  }
  return std::nullopt;
}

// ---- preview ----------------------------------------------------------------------------

void DockPane::update_preview() {
  const std::optional<DropTarget> t = drop_target();
  if (same_target(t, preview_target_)) return;
  // When the target goes away its entry stays in preview_, and tick_preview fades it out from the
  // value it has reached.
  preview_target_ = t;
  if (!t) return;
  // A target that is still fading out keeps its entry and grows again from its present value. A
  // second entry would make paint squeeze the same panels twice.
  for (const PreviewFade& p : preview_) {
    if (p.target == *t) return;
  }
  preview_.push_back(PreviewFade{*t, 0.0f, look_.preview_duration});
}

void DockPane::tick_preview(float dt, bool& moved) {
  for (PreviewFade& p : preview_) {
    const bool shown = preview_target_ && *preview_target_ == p.target;
    const float goal = shown ? 1.0f : 0.0f;
    // The stored value moves linearly between 0 and 1, and the easing is applied where it is read.
    // A duration of 0 reaches the goal in one tick.
    const float step = p.duration > 0 ? dt / p.duration : 1.0f;
    const float next = shown ? std::min(p.value + step, goal) : std::max(p.value - step, goal);
    if (p.value != goal) moved = true;  // short of its goal, even on a tick of no length
    p.value = next;
  }
  // A new entry starts at 0, so the current target is spared here; otherwise a tick of no length
  // would remove it before it could grow.
  std::erase_if(preview_, [&](const PreviewFade& p) {
    return p.value <= 0.0f && !(preview_target_ && *preview_target_ == p.target);
  });
}

std::vector<PreviewEntry> DockPane::drop_preview() const {
  std::vector<PreviewEntry> out;
  out.reserve(preview_.size());
  for (const PreviewFade& p : preview_) out.push_back({p.target, base::smoothstep(p.value)});
  return out;
}

// ---- carries --------------------------------------------------------------------------------

void DockPane::begin_new_carry(float x, float y) {
  // The carry begins unstarted, with its press point and position equal. carry_motion has to take
  // it past the threshold before it can have a target.
  carry_ = Carry{Carry::Kind::NewPanel, 0, x, y, x, y, 0, false};
}

// Ownership shows in the result: null means the pane has taken the content, anything else is the
// content handed back.
std::unique_ptr<PanelContent> DockPane::begin_foreign_carry(float x, float y, std::unique_ptr<PanelContent> content) {
  // Refused while cargo waits as well: starting would put the waiting cargo
  // at risk of being replaced when this carry ends without a target.
  if (carry_ || pressed_ || divider_drag_ || held_ || unclaimed_cargo_) return content;
  held_ = std::move(content);
  // This carry counts as started at once, without the drag threshold, so update_preview can find a
  // target immediately.
  carry_ = Carry{Carry::Kind::Foreign, 0, x, y, x, y, 0, true};
  update_preview();
  return nullptr;
}

void DockPane::begin_docked_carry(PanelId id, float x, float y) {
  // The home is noted while the panel is still in the tree. Once lift_if_needed has removed it,
  // take_carry_as_cargo depends on this record.
  home_ = tree_.home_of(id);
  carry_ = Carry{Carry::Kind::Docked, id, x, y, x, y, 0, false};
}

void DockPane::begin_detached_carry(PanelId from, std::unique_ptr<PanelContent> content, float x, float y) {
  pressed_.reset();
  held_ = std::move(content);  // any content held before is destroyed
  carry_ = Carry{Carry::Kind::Detached, from, press_x_, press_y_, x, y, 0, false};
  // The distance counts from the original press and not from where the content came loose. A press
  // at (10, 10) and a pointer at (13, 14) are 5 apart, so with a threshold of 5 or less the carry
  // starts right here.
  carry_->started = std::hypot(x - press_x_, y - press_y_) >= drag_threshold_;
  update_preview();
}

void DockPane::carry_wheel(std::int32_t steps) {
  // Steps are only added up here; tick applies their sum through apply_wheel_steps. Steps that
  // arrive before the carry has started are dropped.
  if (carry_ && carry_->started) pending_wheel_ += steps;
}

void DockPane::lift_if_needed() {
  if (!carry_ || carry_->kind != Carry::Kind::Docked || !carry_->started) return;
  // A docked panel stays in the tree until the pointer reaches a target. Over its own zone
  // drop_target gives none, so a small drag leaves the layout alone.
  if (!tree_.contains(carry_->panel) || !drop_target()) return;
  zoom_out_if_maximised();
  start_relayout(carry_->panel);
  tree_.remove(carry_->panel);  // the entry stays: homeless until the carry ends
}

// Needs a carry in progress. Once started, a carry stays started even if the pointer returns to
// the press point. The lift comes before the preview, so the preview's target is found in the
// layout without the carried panel.
void DockPane::carry_motion(float x, float y) {
  carry_->x = x;
  carry_->y = y;
  if (!carry_->started && std::hypot(x - carry_->press_x, y - carry_->press_y) >= drag_threshold_) {
    carry_->started = true;
  }
  lift_if_needed();
  update_preview();
}

void DockPane::apply_wheel_steps() {
  // The sum is cleared before the checks, so steps that can't be used now are not kept for a later
  // carry.
  const std::int32_t steps = std::exchange(pending_wheel_, 0);
  if (steps == 0 || !carry_ || !carry_->started) return;
  // Added in 64 bits, so a large sum of steps can't overflow before it is wrapped.
  std::int64_t level = static_cast<std::int64_t>(carry_->level) + steps;
  std::size_t n = 0;
  bool over = false;
  for (const PanelZone& z : drop_zones()) {
    if (z.rect.contains(carry_->x, carry_->y)) {
      n = z.levels.size();
      over = true;
      break;
    }
  }
  // The level wraps within the chain under the pointer: level 0 with one step back over three
  // levels becomes 2. Outside every zone it returns to 0.
  carry_->level = over ? wrap_level(level, n) : 0;
  lift_if_needed();
  update_preview();
}

// ---- ending a carry ------------------------------------------------------------------------------

void DockPane::release_carry(std::uint64_t factory_arg) {
  // The target has to be read first, because drop_target answers nothing once carry_ is cleared.
  const std::optional<DropTarget> target = drop_target();
  home_.reset();
  Carry c = *carry_;
  carry_.reset();
  if (!c.started) {
    held_.reset();
    return;
  }
  if (!target) {
    preview_target_.reset();
    finish_without_target(c, std::pair{c.x, c.y});
    return;
  }
  zoom_out_if_maximised();
  PanelId id = 0;
  switch (c.kind) {
    case Carry::Kind::NewPanel: id = append_entry((*factory_)(factory_arg, look_, ctx_)); break;
    case Carry::Kind::Detached:
    case Carry::Kind::Foreign:
      id = append_entry(held_ ? std::move(held_) : (*factory_)(factory_arg, look_, ctx_));
      break;
    case Carry::Kind::Docked:
      id = c.panel;
      // The panel is taken out before it is inserted again, so its id isn't in the tree twice. A
      // panel that was already lifted skips this.
      if (tree_.contains(id)) {
        start_relayout(id);
        tree_.remove(id);
      }
      break;
  }
  if (target->kind == DropTarget::Kind::Root) {
    if (tree_.is_empty()) tree_.insert_root(id);
  } else if (!tree_.insert_beside(target->panel, target->level, id, target->side, 0.5f)) {
    tree_.insert_beside(target->panel, 0, id, target->side, 0.5f);
  }
  // A target always names a panel in the tree (or the empty layout), so the
  // panel is placed; should the tree disagree, it goes in as the root or
  // beside the first panel rather than being lost.
  if (!tree_.contains(id)) {
    if (tree_.is_empty()) {
      tree_.insert_root(id);
    } else {
      tree_.insert_beside(tree_.leaf_ids().front(), 0, id, target->side, 0.5f);
    }
  }
  fade_in(id);
  preview_target_.reset();
  // The entries are dropped at once instead of fading: paint squeezes the layout for each of them,
  // and the new panel already takes up its room.
  preview_.clear();
}

// `point` is where the pointer let go; without one the carry was cancelled.
void DockPane::finish_without_target(const Carry& c, std::optional<std::pair<float, float>> point) {
  switch (c.kind) {
    // Nothing to undo: a new panel's content is made only when a target or the cargo path asks for
    // it.
    case Carry::Kind::NewPanel: return;
    case Carry::Kind::Detached: {
      std::unique_ptr<PanelContent> content = std::move(held_);
      if (!point && content) {
        // A cancel gives the tab back to where it came from.
        PanelEntry* from = entry(c.panel);
        if (from && from->content) from->content->absorb(std::move(content), ctx_);
      }
      return;  // with a point (a release over nothing) the content is dropped
    }
    case Carry::Kind::Docked: {
      if (tree_.contains(c.panel)) {
        bool inside_own = false;
        if (point) {
          // release_carry has already cleared carry_ by now; drop_zones reads only the tree and
          // bounds, so it can still be asked.
          for (const PanelZone& z : drop_zones()) {
            if (z.kind == 0 && z.panel == c.panel) inside_own = z.rect.contains(point->first, point->second);
          }
        }
        if (!point || inside_own) {
          fade_in(c.panel);  // undone: the panel stays where it was
          return;
        }
        start_relayout(c.panel);
        tree_.remove(c.panel);
      }
      // Torn off, or lifted and released outside every zone: the panel goes.
      // A host that wants to keep it takes the carry as cargo first.
      drop_closing(c.panel);
      if (focused_ == c.panel) unfront();
      erase_entry(c.panel);
      return;
    }
    case Carry::Kind::Foreign:
      // Foreign carries are refused while cargo waits, so the slot is free.
      if (held_) unclaimed_cargo_ = std::move(held_);
      return;
  }
}

// Has to come before release_carry, which ends the carry. The early exits without cargo skip the
// resets at the end, so they don't end the carry themselves.
std::optional<Cargo> DockPane::take_carry_as_cargo(std::uint64_t factory_arg) {
  if (!carry_ || !carry_->started) return std::nullopt;
  Cargo cargo;
  switch (carry_->kind) {
    case Carry::Kind::NewPanel:
      cargo.kind = 3;
      cargo.content = (*factory_)(factory_arg, look_, ctx_);
      break;
    case Carry::Kind::Detached:
      if (!held_) return std::nullopt;
      cargo.kind = 2;
      cargo.from = carry_->panel;
      cargo.content = std::move(held_);
      cargo.content->pointer_release(pointer_x_, pointer_y_);
      break;
    case Carry::Kind::Docked: {
      const PanelId id = carry_->panel;
      // A lifted panel is no longer in the tree, so the home noted at the start of the carry goes
      // first and the tree is asked only without one.
      const std::optional<Home> home = home_ ? home_ : tree_.home_of(id);
      if (!home) return std::nullopt;
      // A panel still in the tree goes through the full removal. After a lift only its entry is
      // left, so that is erased directly.
      if (tree_.contains(id)) {
        cargo.content = remove_panel(id);
        if (!cargo.content) return std::nullopt;
      } else {
        drop_closing(id);
        if (focused_ == id) unfront();
        cargo.content = erase_entry(id);
        if (cargo.content) cargo.content->pointer_release(pointer_x_, pointer_y_);
      }
      // The home is translated so that Cargo::placement can lead back to it: a root home becomes
      // kind 0 with the full fraction, any other home kind 1 with its anchor, depth, fraction and
      // side.
      cargo.kind = home->kind == Home::Kind::Root ? 0 : 1;
      cargo.anchor = home->anchor;
      cargo.depth = home->depth;
      cargo.fraction = home->kind == Home::Kind::Root ? 1.0f : home->fraction;
      cargo.side = home->side;
      break;
    }
    case Carry::Kind::Foreign: return std::nullopt;
  }
  home_.reset();
  carry_.reset();
  // Only the target is cleared, so the preview fades out over the next ticks.
  preview_target_.reset();
  return cargo;
}

}  // namespace docking
