#pragma once
// `DashboardContent`: the 57 operations through which the dashboard viewer
// and the document host drive an open dashboard's content, in this order.
// The docking pane (`DockPane`) is its only implementation; the viewer's
// dashboard layout adds its state operations on top.
//
// Frame thread only. `ctx` is the frame's panel context, passed through to
// every content call that takes one; a factory argument is handed to the
// pane's panel factory.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "docking/look.hpp"
#include "docking/panel_content.hpp"
#include "docking/tree.hpp"

namespace docking {

// Where `add_at_placement` puts a panel: kind 1 beside `target`, `depth`
// levels up, the new panel taking `fraction` at `side`; any other kind as
// the root of an empty layout.
struct Placement {
  std::uint32_t kind = 0;
  PanelId target = 0;
  std::uint64_t depth = 0;
  float fraction = 0.5f;
  Side side = Side::Left;
};

// A content taken out of a drag with its home; its first fields read as a
// placement, so it can go straight back through `add_at_placement`.
struct Cargo {
  // 0 the panel was the whole layout; 1 it sat beside `anchor` (its home);
  // 2 a detached content (no home); 3 a new content from the factory.
  std::uint64_t kind = 0;
  PanelId anchor = 0;
  std::uint64_t depth = 0;
  float fraction = 1.0f;
  Side side = Side::Left;
  std::unique_ptr<PanelContent> content;
  // Kind 2: the panel the tab was pulled out of (the tab goes back there).
  PanelId from = 0;

  Placement placement() const {
    return Placement{kind == 1 ? 1u : 0u, anchor, depth, fraction, side};
  }
};

struct PanelZone {
  std::uint8_t kind = 0;  // 0 a panel, 1 the empty layout
  PanelId panel = 0;
  std::vector<Rect> levels;  // the panel's ancestor chain, innermost first
  Rect rect;
};

struct DropTarget {
  enum class Kind : std::uint8_t { Split, Root };
  Kind kind = Kind::Root;
  PanelId panel = 0;
  std::uint64_t level = 0;
  Side side = Side::Left;
  friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

struct PreviewEntry {
  DropTarget target;
  float value = 0;  // smoothstep of the entry's fade
};

// The restore door's answer: the new panels' ids in tree order, or refused.
struct RestoreOutcome {
  bool accepted = true;
  std::vector<PanelId> ids;
};

using AddResult = std::pair<bool, PanelId>;

class DashboardContent {
 public:
  virtual ~DashboardContent() = default;
  virtual void set_bounds(Rect outer) = 0;
  virtual const DockLook& look() const = 0;
  virtual void apply_look(const DockLook& look) = 0;
  virtual void set_scale(float scale) = 0;
  virtual void set_hidden(bool hidden) = 0;
  virtual bool is_empty() const = 0;
  virtual bool tick(float dt) = 0;
  virtual bool needs_paint() = 0;
  virtual bool has_pending() = 0;
  // The earliest time (process-clock ms) later than `t_ms` at which one of
  // the panes wants a frame with no input; none when none waits.
  virtual std::optional<double> next_frame_at(double t_ms) = 0;
  virtual std::optional<std::uint64_t> layout_hash() = 0;
  virtual void apply_theme(const PanelCtx& ctx) = 0;
  virtual void paint(PaintContext& paint, const PanelCtx& ctx) = 0;
  virtual void paint_overlay(PaintContext& paint, const PanelCtx& ctx) = 0;
  virtual bool pointer_down(float x, float y, const PanelCtx& ctx) = 0;
  virtual bool pointer_down_mods(float x, float y, std::uint32_t mods, const PanelCtx& ctx) = 0;
  virtual bool pointer_move(float x, float y, const PanelCtx& ctx) = 0;
  virtual void pointer_up(std::uint64_t factory_arg) = 0;
  virtual bool pointer_leave(const PanelCtx& ctx) = 0;
  // `zoom`: the wheel turned with the zoom modifier (the content zooms its
  // tables).
  virtual bool wheel(float x, float y, float delta, bool zoom) = 0;
  virtual bool key(const KeyEvent& event) = 0;
  // The pane the keys go to: the one a press fronted or the spotlight lit;
  // none while no pane holds them.
  virtual std::optional<PanelId> key_pane() const = 0;
  virtual void unfront() = 0;
  virtual bool double_click(float x, float y, const PanelCtx& ctx) = 0;
  virtual void pointer_cancel(const PanelCtx& ctx) = 0;
  virtual void carry_wheel(std::int32_t steps) = 0;
  virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> drop_level() = 0;
  virtual std::uint8_t divider_cursor(float x, float y) = 0;
  virtual std::uint8_t content_cursor(float x, float y) = 0;
  virtual void begin_new_carry(float x, float y) = 0;
  virtual void set_spotlight(std::optional<PanelId> id) = 0;
  virtual std::optional<PanelId> spotlight() const = 0;
  virtual std::vector<DimQuad> dim_quads() = 0;
  virtual std::vector<Quad> overlay_quads() = 0;
  virtual void toggle_maximize(PanelId id) = 0;
  virtual bool zoom_animating() const = 0;
  virtual bool is_busy() const = 0;
  virtual bool is_dragging() const = 0;
  virtual AddResult insert_content(std::unique_ptr<PanelContent> content, PanelId target, std::optional<Side> side) = 0;
  virtual std::vector<PanelId> panel_ids() const = 0;
  // The same into the caller's list, reusing its storage.
  virtual void panel_ids_into(std::vector<PanelId>& out) const { out = panel_ids(); }
  virtual const PanelContent* content_of(PanelId id) const = 0;
  virtual PanelContent* content_of_mut(PanelId id) = 0;
  virtual std::unique_ptr<PanelContent> remove_panel(PanelId id) = 0;
  virtual std::optional<PanelId> take_close_report() = 0;
  virtual void cancel_close_requests() = 0;
  virtual std::optional<Home> home_of(PanelId id) const = 0;
  // The new panel's id, or the content handed back.
  virtual std::variant<PanelId, std::unique_ptr<PanelContent>> add_at_placement(std::unique_ptr<PanelContent> content,
                                                                                 const Placement& placement) = 0;
  virtual std::unique_ptr<PanelContent> give_content(PanelId id, std::unique_ptr<PanelContent> content,
                                                     const PanelCtx& ctx) = 0;
  virtual std::optional<Cargo> take_carry_as_cargo(std::uint64_t factory_arg) = 0;
  virtual std::unique_ptr<PanelContent> begin_foreign_carry(float x, float y, std::unique_ptr<PanelContent> content) = 0;
  virtual std::unique_ptr<PanelContent> take_unhomed_cargo() = 0;
  virtual std::vector<PanelZone> drop_zones() = 0;
  virtual std::vector<PreviewEntry> drop_preview() const = 0;
  virtual std::vector<LeafRect> panel_rects() = 0;
  virtual Rect inner_bounds() const = 0;
  virtual DockNode snapshot() const = 0;
  virtual RestoreOutcome restore(DockSpec spec) = 0;
};

}  // namespace docking
