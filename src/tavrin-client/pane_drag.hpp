#pragma once
// A pane dragged out of a dashboard shown flat in one root window and
// carried into a dashboard of another root window; and sending a pane home
// (back to its place, else a dashboard of its own in the main window).
//
// The carried pane is owned by exactly one place at a time: the drag, the
// viewer of the window the drag is over, or (after the drop or a restore) a
// dashboard's layout. A pane no window takes, at its home or with none,
// becomes a dashboard of its own in the main window: none is dropped.
// Points handed between windows are screen points in physical pixels.
// Frame thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "docking/dashboard_content.hpp"
#include "ui-shell/app.hpp"

namespace dashboard {
class Viewer;
}

namespace tavrin_client {

using PanePtr = std::unique_ptr<docking::PanelContent>;

// Where a carried pane came from.
struct PaneHome {
  enum class Kind : std::uint8_t { InLayout, InTabHost, Nowhere };
  Kind kind = Kind::Nowhere;
  docking::Placement position;  // InLayout
  std::uint64_t dashboard = 0;  // InLayout, InTabHost
  std::uint64_t host_key = 0;   // InTabHost
};

struct TornPane {
  PanePtr pane;
  PaneHome home;
};

// A root window's viewer as the drag carries a pane through it.
class DragViewer {
 public:
  virtual ~DragViewer() = default;
  // A flat dashboard's layout is dragging a pane out.
  virtual bool tear_out_pending() = 0;
  // Tears that pane out (its dashboard is marked dirty); none: refused.
  virtual std::optional<TornPane> tear_out() = 0;
  // Shows a flat dashboard and no open prompt: a window a pane can enter.
  virtual bool accepts_drop() const = 0;
  virtual void pointer_move(float x, float y) = 0;
  virtual void dismiss_popups() = 0;
  // The carried pane the viewer holds, taken back.
  virtual PanePtr take_carried() = 0;
  // Offers the pane at a window point: none when the viewer took it, else
  // the pane handed back.
  virtual PanePtr offer(float x, float y, PanePtr pane) = 0;
  // The pointer release over the viewer (the drop), at the window's scale.
  virtual void release(float scale) = 0;
  // The viewer's pointer gesture reset (press cleared, gesture idle).
  virtual void settle() = 0;
  // The pane back at a place of an open dashboard; handed back when that
  // dashboard is not here or its layout refuses.
  virtual PanePtr restore_at(std::uint64_t dashboard, const docking::Placement& position, PanePtr pane) = 0;
  virtual PanePtr restore_docked(std::uint64_t dashboard, std::uint64_t host_key, PanePtr pane) = 0;
  // The panes of all the window's dashboards.
  virtual std::size_t pane_count() const = 0;
};

// The root windows as the drag sees them, in list order (0: the main one).
class DragWindows {
 public:
  virtual ~DragWindows() = default;
  virtual std::size_t count() const = 0;
  virtual ui_shell::WindowId id(std::size_t w) const = 0;
  virtual DragViewer* viewer(std::size_t w) = 0;
  // The client area's origin on the screen (physical); none: unreadable.
  virtual std::optional<std::pair<double, double>> origin(std::size_t w) const = 0;
  virtual double scale(std::size_t w) const = 0;
  // The client area's size (physical).
  virtual std::pair<double, double> size(std::size_t w) const = 0;
  // The last pointer position (logical).
  virtual std::pair<float, float> pointer(std::size_t w) const = 0;
  virtual void damage(std::size_t w, ui_shell::Reason reason) = 0;
  // A satellite's home placement (the single pane it was opened for).
  virtual bool has_home(std::size_t w) const = 0;
  virtual void forget_home(std::size_t w) = 0;
  // A placeholder dashboard titled `title` holding `pane`, added at the end
  // of the main window's viewer.
  virtual void dock_home(std::string title, PanePtr pane, ui_shell::Reason reason) = 0;
  // Window `w` comes to the front with the keyboard focus.
  virtual void focus(std::size_t w) = 0;
  // A window of its own for `pane`, beside the screen point (sx, sy) where
  // it was let go and wholly on the screen; `home` is where it goes back
  // when that window closes or cannot be opened.
  virtual void open_window(PanePtr pane, PaneHome home, double sx, double sy) = 0;
};

// The window under a screen point: from the last window to the first, the
// first that accepts a drop and whose client rectangle holds the point
// (left and top edges in, right and bottom out); unreadable origins skip.
std::optional<std::size_t> root_window_at(DragWindows& windows, double sx, double sy);
// Whether any root window's client rectangle holds the point, whether or
// not it would take a pane there.
bool over_any_window(DragWindows& windows, double sx, double sy);

// The drag in progress.
struct PaneDrag {
  std::optional<ui_shell::WindowId> over;  // the window whose viewer holds the pane
  PaneHome home;
  ui_shell::WindowId source = 0;
  PanePtr pane;  // none while a viewer holds it
};

class PaneDragger {
 public:
  // The pointer moved in window `w`: starts a drag when the pointer left a
  // window whose dashboard tears a pane out, then hands the pane between
  // windows as the pointer moves.
  void on_drag(DragWindows& windows, std::size_t w);
  // Cancels the drag: the pane goes home.
  void end_drag(DragWindows& windows);
  // Drops the pane where it is held; let go over no window at all, it
  // opens in a window of its own there; what is left over goes home. The
  // window that kept the pane takes the keys when the drag began in
  // another (the press that started it left them with that one). A
  // satellite holding more than one pane forgets its home placement.
  void drop_drag(DragWindows& windows);
  void restore_pane(DragWindows& windows, PaneHome home, PanePtr pane, ui_shell::Reason reason);
  // With a home placement back to it, else a dashboard of its own.
  void rehome_pane(DragWindows& windows, std::optional<PaneHome> home, PanePtr pane, ui_shell::Reason reason);

  const std::optional<PaneDrag>& drag() const { return drag_; }
  // The shell's record of the drag (the window it started in and the one
  // holding it), or none.
  std::optional<ui_shell::PanelDrag> shell_record() const;

 private:
  std::optional<std::size_t> index_of(DragWindows& windows, ui_shell::WindowId id) const;
  std::optional<std::pair<double, double>> screen_point(DragWindows& windows, std::size_t w) const;
  void settle(DragWindows& windows, std::size_t w);
  void damage_source(DragWindows& windows, ui_shell::WindowId source);

  std::optional<PaneDrag> drag_;
};

// The pane's own title, "Panel" when it has none.
std::string pane_title(docking::PanelContent& pane);
// Where a pane taken out of dashboard `dashboard` as `cargo` goes back: its
// place in the layout, the pane a tab was pulled out of, or nowhere (a new
// pane).
PaneHome home_of(std::uint64_t dashboard, const docking::Cargo& cargo);

// A root window's viewer as a drag viewer (borrowed for one call).
class ViewerDrag final : public DragViewer {
 public:
  ViewerDrag(dashboard::Viewer& viewer, const docking::PanelCtx& ctx, bool prompt_open)
      : v_(viewer), ctx_(ctx), prompt_open_(prompt_open) {}
  bool tear_out_pending() override;
  std::optional<TornPane> tear_out() override;
  bool accepts_drop() const override;
  void pointer_move(float x, float y) override;
  void dismiss_popups() override;
  PanePtr take_carried() override;
  PanePtr offer(float x, float y, PanePtr pane) override;
  void release(float scale) override;
  void settle() override;
  PanePtr restore_at(std::uint64_t dashboard, const docking::Placement& position, PanePtr pane) override;
  PanePtr restore_docked(std::uint64_t dashboard, std::uint64_t host_key, PanePtr pane) override;
  std::size_t pane_count() const override;

 private:
  dashboard::Viewer& v_;
  const docking::PanelCtx& ctx_;
  bool prompt_open_;
};

}  // namespace tavrin_client
