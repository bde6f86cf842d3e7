// Sections: the window under a point | the drag | sending a pane home |
// the viewer's side
#include "tavrin-client/pane_drag.hpp"

#include "dashboard/viewer.hpp"

namespace tavrin_client {

// ---------------------------------------------------------------------------
// The window under a point

std::optional<std::size_t> root_window_at(DragWindows& windows, double sx, double sy) {
  for (std::size_t w = windows.count(); w-- > 0;) {
    DragViewer* v = windows.viewer(w);
    if (v == nullptr || !v->accepts_drop()) continue;
    const auto origin = windows.origin(w);
    if (!origin) continue;
    const auto [width, height] = windows.size(w);
    if (sx >= origin->first && sx < origin->first + width && sy >= origin->second && sy < origin->second + height)
      return w;
  }
  return std::nullopt;
}

bool over_any_window(DragWindows& windows, double sx, double sy) {
  for (std::size_t w = 0; w < windows.count(); ++w) {
    const auto origin = windows.origin(w);
    if (!origin) continue;
    const auto [width, height] = windows.size(w);
    if (sx >= origin->first && sx < origin->first + width && sy >= origin->second && sy < origin->second + height)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The drag

std::optional<std::size_t> PaneDragger::index_of(DragWindows& windows, ui_shell::WindowId id) const {
  for (std::size_t w = 0; w < windows.count(); ++w)
    if (windows.id(w) == id) return w;
  return std::nullopt;
}

std::optional<std::pair<double, double>> PaneDragger::screen_point(DragWindows& windows, std::size_t w) const {
  const auto origin = windows.origin(w);
  if (!origin) return std::nullopt;
  const auto [x, y] = windows.pointer(w);
  const double s = windows.scale(w);
  return std::pair<double, double>{x * s + origin->first, y * s + origin->second};
}

void PaneDragger::settle(DragWindows& windows, std::size_t w) {
  if (DragViewer* v = windows.viewer(w)) v->settle();
  windows.damage(w, "input");
}

// The window the drag began in gets a frame once the drag is over: a
// satellite the pane left empty waits for that frame's follow-up to close.
void PaneDragger::damage_source(DragWindows& windows, ui_shell::WindowId source) {
  if (const auto w = index_of(windows, source)) windows.damage(*w, "input");
}

void PaneDragger::on_drag(DragWindows& windows, std::size_t w) {
  if (w >= windows.count()) return;
  // 1. Starting.
  if (!drag_) {
    DragViewer* v = windows.viewer(w);
    if (v == nullptr || !v->tear_out_pending()) return;
    const auto point = screen_point(windows, w);
    if (!point) return;
    const auto under = root_window_at(windows, point->first, point->second);
    if (!under || *under == w) return;
    std::optional<TornPane> torn = v->tear_out();
    if (!torn) return;
    settle(windows, w);
    drag_ = PaneDrag{std::nullopt, torn->home, windows.id(w), std::move(torn->pane)};
  }
  // 2. Moving.
  const auto point = screen_point(windows, w);
  if (!point) return;
  const auto under = root_window_at(windows, point->first, point->second);
  auto local = [&](std::size_t t) {
    const auto origin = windows.origin(t).value_or(std::pair<double, double>{0, 0});
    const double s = windows.scale(t);
    return std::pair<float, float>{static_cast<float>((point->first - origin.first) / s),
                                   static_cast<float>((point->second - origin.second) / s)};
  };
  // 3. The window holding the pane.
  if (drag_->over) {
    const auto holder = index_of(windows, *drag_->over);
    if (holder && under == holder) {
      const auto [x, y] = local(*holder);
      if (DragViewer* v = windows.viewer(*holder)) v->pointer_move(x, y);
      windows.damage(*holder, "input");
      return;
    }
    if (holder) {
      if (DragViewer* v = windows.viewer(*holder)) {
        v->dismiss_popups();
        if (PanePtr back = v->take_carried()) drag_->pane = std::move(back);
      }
      settle(windows, *holder);
    }
    drag_->over.reset();
  }
  // 4. Offered to the window under the point.
  if (under && drag_->pane) {
    const auto [x, y] = local(*under);
    DragViewer* v = windows.viewer(*under);
    PanePtr back = v ? v->offer(x, y, std::move(drag_->pane)) : std::move(drag_->pane);
    if (!back) {
      drag_->over = windows.id(*under);
      windows.damage(*under, "input");
    } else {
      drag_->pane = std::move(back);
      drag_->over.reset();
    }
    return;
  }
  // 5. Over no window.
  drag_->over.reset();
}

void PaneDragger::end_drag(DragWindows& windows) {
  std::optional<PaneDrag> d = std::exchange(drag_, std::nullopt);
  if (!d) return;
  if (d->over) {
    if (const auto holder = index_of(windows, *d->over)) {
      if (DragViewer* v = windows.viewer(*holder)) {
        v->dismiss_popups();
        if (PanePtr back = v->take_carried()) d->pane = std::move(back);
      }
      settle(windows, *holder);
    }
  }
  if (d->pane) restore_pane(windows, d->home, std::move(d->pane), "input");
  damage_source(windows, d->source);
}

void PaneDragger::drop_drag(DragWindows& windows) {
  std::optional<PaneDrag> d = std::exchange(drag_, std::nullopt);
  if (!d) return;
  // Let go while no window holds the pane: over no window at all it opens
  // in a window of its own there (over one that refused it, it goes home).
  if (!d->over && d->pane) {
    const auto source = index_of(windows, d->source);
    const auto point = source ? screen_point(windows, *source) : std::nullopt;
    if (point && !over_any_window(windows, point->first, point->second)) {
      windows.open_window(std::move(d->pane), d->home, point->first, point->second);
      damage_source(windows, d->source);
      return;
    }
  }
  if (d->over) {
    if (const auto holder = index_of(windows, *d->over)) {
      DragViewer* v = windows.viewer(*holder);
      if (v != nullptr) v->release(static_cast<float>(windows.scale(*holder)));
      settle(windows, *holder);
      if (v != nullptr) d->pane = v->take_carried();
      if (!d->pane && windows.id(*holder) != d->source) windows.focus(*holder);
    }
  }
  if (d->pane) restore_pane(windows, d->home, std::move(d->pane), "input");
  damage_source(windows, d->source);
  // A satellite that received a second pane is no single-pane satellite.
  for (std::size_t w = 0; w < windows.count(); ++w) {
    if (!windows.has_home(w)) continue;
    DragViewer* v = windows.viewer(w);
    if (v != nullptr && v->pane_count() > 1) windows.forget_home(w);
  }
}

std::optional<ui_shell::PanelDrag> PaneDragger::shell_record() const {
  if (!drag_) return std::nullopt;
  return ui_shell::PanelDrag{drag_->source, drag_->over};
}

// ---------------------------------------------------------------------------
// Sending a pane home

PaneHome home_of(std::uint64_t dashboard, const docking::Cargo& cargo) {
  PaneHome home;
  if (cargo.kind <= 1) {
    // A place in the dashboard's layout.
    home.kind = PaneHome::Kind::InLayout;
    home.position = cargo.placement();
    home.dashboard = dashboard;
  } else if (cargo.kind == 2 && cargo.from != 0) {
    // A tab pulled out of a pane: back among that pane's tabs.
    home.kind = PaneHome::Kind::InTabHost;
    home.dashboard = dashboard;
    home.host_key = cargo.from;
  }
  return home;
}

std::string pane_title(docking::PanelContent& pane) {
  std::optional<std::string> t = pane.active_title();
  return t ? std::move(*t) : std::string("Panel");
}

void PaneDragger::restore_pane(DragWindows& windows, PaneHome home, PanePtr pane, ui_shell::Reason reason) {
  if (!pane) return;
  // A pane with no home becomes a dashboard of its own, as one whose home
  // is gone does: a pane is placed where it is dropped or kept, never lost.
  for (std::size_t w = 0; w < windows.count() && pane && home.kind != PaneHome::Kind::Nowhere; ++w) {
    DragViewer* v = windows.viewer(w);
    if (v == nullptr) continue;
    pane = home.kind == PaneHome::Kind::InLayout ? v->restore_at(home.dashboard, home.position, std::move(pane))
                                                 : v->restore_docked(home.dashboard, home.host_key, std::move(pane));
    if (!pane) windows.damage(w, reason);
  }
  if (!pane) return;
  std::string title = pane_title(*pane);
  windows.dock_home(std::move(title), std::move(pane), reason);
}

void PaneDragger::rehome_pane(DragWindows& windows, std::optional<PaneHome> home, PanePtr pane,
                              ui_shell::Reason reason) {
  if (!pane) return;
  if (home) {
    restore_pane(windows, std::move(*home), std::move(pane), reason);
    return;
  }
  std::string title = pane_title(*pane);
  windows.dock_home(std::move(title), std::move(pane), reason);
}

// ---------------------------------------------------------------------------
// The viewer's side

bool ViewerDrag::tear_out_pending() { return v_.is_dragging_pane(); }

std::optional<TornPane> ViewerDrag::tear_out() {
  std::optional<dashboard::DraggedPane> dragged = v_.take_dragged_pane();
  if (!dragged || !dragged->cargo.content) return std::nullopt;
  TornPane out;
  out.home = home_of(dragged->source_dashboard, dragged->cargo);
  out.pane = std::move(dragged->cargo.content);
  return out;
}

bool ViewerDrag::accepts_drop() const { return v_.flat_focus() && !prompt_open_; }

void ViewerDrag::pointer_move(float x, float y) { v_.pointer_move(x, y, ctx_); }

void ViewerDrag::dismiss_popups() { v_.reset_transient(ctx_); }

PanePtr ViewerDrag::take_carried() {
  // A pane still carried over the dashboard is let go first: its layout
  // keeps it as cargo, which is taken here (without this the pane stayed
  // in the carry of a window the pointer had left, and was lost).
  v_.cancel_gestures(ctx_);
  return v_.take_drop_return();
}

PanePtr ViewerDrag::offer(float x, float y, PanePtr pane) { return v_.offer_pane_drop(x, y, std::move(pane)); }

void ViewerDrag::release(float scale) {
  if (v_.pressed) v_.on_release(ctx_, scale);
}

void ViewerDrag::settle() {
  v_.pressed = false;
  v_.drag = dashboard::PressKind::Idle;
}

PanePtr ViewerDrag::restore_at(std::uint64_t dashboard, const docking::Placement& position, PanePtr pane) {
  docking::Cargo cargo;
  cargo.kind = position.kind;
  cargo.anchor = position.target;
  cargo.depth = position.depth;
  cargo.fraction = position.fraction;
  cargo.side = position.side;
  cargo.content = std::move(pane);
  std::optional<docking::Cargo> back = v_.insert_pane(dashboard, std::move(cargo));
  return back ? std::move(back->content) : nullptr;
}

PanePtr ViewerDrag::restore_docked(std::uint64_t dashboard, std::uint64_t host_key, PanePtr pane) {
  return v_.deliver_to_pane(dashboard, host_key, std::move(pane), ctx_);
}

std::size_t ViewerDrag::pane_count() const {
  std::size_t n = 0;
  for (const dashboard::DashboardEntry& e : v_.dashboards)
    if (e.content) n += e.content->panel_ids().size();
  return n;
}

}  // namespace tavrin_client
