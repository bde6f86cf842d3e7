#pragma once
// The docking pane: what an open dashboard shows. One object owning a dock
// tree, the panel list with each panel's content, the drag state, the
// animations and the style, driven every frame by the dashboard through
// `DashboardContent`.
//
// Frame thread only; the pane is never shared and takes no locks. Geometry
// (rects, dividers, zones) is recomputed from the tree for each event that
// needs it; only the rects painted in the last frame are kept, as the start
// of the next glide.
//
// Never: lose a content. Every content the pane holds (panel entries, the
// carried content, the unclaimed cargo) is placed, handed back, given to a
// panel, kept as cargo or destroyed on a path that says so; cargo that
// waits for the host is never replaced by a newer carry.
//
// Sources: panels.cpp (the panel list, closing), drag.cpp (carries, zones,
// targets, preview), pane.cpp (routing, focus, dividers, maximise,
// spotlight, restore), frame.cpp (tick, layout pass, painting, minimap).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "docking/dashboard_content.hpp"

namespace docking {

using PanelFactory =
    std::shared_ptr<const std::function<std::unique_ptr<PanelContent>(std::uint64_t arg, const DockLook&, const PanelCtx&)>>;

struct PanelEntry {
  PanelId id = 0;
  struct Painted {
    Rect rect;
    float alpha = 0;
  };
  std::optional<Painted> painted;  // this frame's content rect and opacity
  std::unique_ptr<PanelContent> content;
  float fade = 1.0f;
  float fade_duration = 0.25f;
  float fade_target = 1.0f;
};

struct ClosingEntry {
  PanelId id = 0;
  std::uint8_t mode = 0;  // 0 ask, not yet reported; 1 reported; 2 close without asking
};

struct Carry {
  enum class Kind : std::uint8_t { NewPanel = 0, Detached = 1, Docked = 2, Foreign = 3 };
  Kind kind = Kind::NewPanel;
  PanelId panel = 0;
  float press_x = 0, press_y = 0;
  float x = 0, y = 0;
  std::int32_t level = 0;
  bool started = false;
};

struct PreviewFade {
  DropTarget target;
  float value = 0;
  float duration = 0.4f;
};

struct DimEntry {
  PanelId id = 0;
  float value = 0;
  float duration = 0.25f;
};

// Inputs of the layout minimap the viewer draws from a pane's data.
struct MinimapItem {
  Rect rect;
  float alpha = 0;
  Side side = Side::Left;
};

// Draws the minimap: visibility `f` (0..1), anchor `a` and far limit `m`,
// the layout bounds and panel rects, and preview items.
void paint_minimap(ui_paint::Paint& painter, float f, const DockLook& look, float ax, float ay, float mx, float my,
                   const Rect& bounds, const std::vector<LeafRect>& panels, const std::vector<MinimapItem>& preview);
// The minimap's size for layout bounds `b`: width 116, height clamped to 40..160.
std::pair<float, float> minimap_size(const Rect& b);

class DockPane final : public DashboardContent {
 public:
  explicit DockPane(PanelFactory factory);
  ~DockPane() override;
  DockPane(const DockPane&) = delete;
  DockPane& operator=(const DockPane&) = delete;

  // ---- DashboardContent, in its order ----------------------------------------
  void set_bounds(Rect outer) override;
  const DockLook& look() const override { return look_; }
  void apply_look(const DockLook& look) override;
  void set_scale(float scale) override { scale_ = scale; }
  void set_hidden(bool hidden) override;
  bool is_empty() const override { return tree_.is_empty(); }
  bool tick(float dt) override;
  bool needs_paint() override;
  bool has_pending() override;
  std::optional<double> next_frame_at(double t_ms) override;
  std::optional<std::uint64_t> layout_hash() override;
  void apply_theme(const PanelCtx& ctx) override;
  void paint(PaintContext& paint, const PanelCtx& ctx) override;
  void paint_overlay(PaintContext& paint, const PanelCtx& ctx) override;
  bool pointer_down(float x, float y, const PanelCtx& ctx) override { return pointer_down_mods(x, y, 0, ctx); }
  bool pointer_down_mods(float x, float y, std::uint32_t mods, const PanelCtx& ctx) override;
  bool pointer_move(float x, float y, const PanelCtx& ctx) override;
  void pointer_up(std::uint64_t factory_arg) override;
  bool pointer_leave(const PanelCtx& ctx) override;
  bool wheel(float x, float y, float delta, bool zoom) override;
  bool key(const KeyEvent& event) override;
  std::optional<PanelId> key_pane() const override;
  void unfront() override;
  bool double_click(float x, float y, const PanelCtx& ctx) override;
  void pointer_cancel(const PanelCtx& ctx) override;
  void carry_wheel(std::int32_t steps) override;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> drop_level() override;
  std::uint8_t divider_cursor(float x, float y) override;
  std::uint8_t content_cursor(float x, float y) override;
  void begin_new_carry(float x, float y) override;
  void set_spotlight(std::optional<PanelId> id) override;
  std::optional<PanelId> spotlight() const override { return spotlit_; }
  std::vector<DimQuad> dim_quads() override;
  std::vector<Quad> overlay_quads() override;
  void toggle_maximize(PanelId id) override;
  bool zoom_animating() const override;
  bool is_busy() const override { return carry_.has_value() || pressed_.has_value() || divider_drag_.has_value(); }
  bool is_dragging() const override { return carry_ && carry_->started; }
  AddResult insert_content(std::unique_ptr<PanelContent> content, PanelId target, std::optional<Side> side) override;
  std::vector<PanelId> panel_ids() const override { return tree_.leaf_ids(); }
  void panel_ids_into(std::vector<PanelId>& out) const override { tree_.leaf_ids_into(out); }
  const PanelContent* content_of(PanelId id) const override;
  PanelContent* content_of_mut(PanelId id) override;
  std::unique_ptr<PanelContent> remove_panel(PanelId id) override;
  std::optional<PanelId> take_close_report() override;
  void cancel_close_requests() override;
  std::optional<Home> home_of(PanelId id) const override { return tree_.home_of(id); }
  std::variant<PanelId, std::unique_ptr<PanelContent>> add_at_placement(std::unique_ptr<PanelContent> content,
                                                                         const Placement& placement) override;
  std::unique_ptr<PanelContent> give_content(PanelId id, std::unique_ptr<PanelContent> content,
                                             const PanelCtx& ctx) override;
  std::optional<Cargo> take_carry_as_cargo(std::uint64_t factory_arg) override;
  std::unique_ptr<PanelContent> begin_foreign_carry(float x, float y, std::unique_ptr<PanelContent> content) override;
  std::unique_ptr<PanelContent> take_unhomed_cargo() override { return std::move(unclaimed_cargo_); }
  std::vector<PanelZone> drop_zones() override;
  std::vector<PreviewEntry> drop_preview() const override;
  std::vector<LeafRect> panel_rects() override;
  Rect inner_bounds() const override { return inner_; }
  DockNode snapshot() const override { return tree_.snapshot(); }
  RestoreOutcome restore(DockSpec spec) override;

  // ---- for the host and tests ---------------------------------------------------
  const DockTree& tree() const { return tree_; }
  const std::vector<PanelEntry>& panels() const { return panels_; }
  const std::vector<ClosingEntry>& closing() const { return closing_; }
  const std::optional<Carry>& carry() const { return carry_; }
  const PanelCtx& context() const { return ctx_; }
  std::optional<PanelId> focused() const { return focused_; }
  std::optional<PanelId> maximised() const { return maximised_; }
  std::optional<PanelId> arriving() const { return arriving_; }
  float zoom_progress() const { return zoom_progress_; }
  // The rect the tree is laid out over this frame (the zoom's virtual bounds).
  Rect layout_bounds();
  // The minimum-size table of the panel list (every layout computes it).
  MinTable min_table();
  std::optional<DropTarget> drop_target();
  const std::vector<LeafRect>& last_painted() const { return last_painted_; }

 private:
  // panels.cpp
  PanelEntry* entry(PanelId id);
  const PanelEntry* entry(PanelId id) const;
  PanelId append_entry(std::unique_ptr<PanelContent> content);
  void fade_in(PanelId id);
  void drop_closing(PanelId id);
  bool request_close(PanelId id, std::uint8_t mode);
  void process_closing(bool& moved);
  void start_relayout(std::optional<PanelId> except);
  std::unique_ptr<PanelContent> erase_entry(PanelId id);
  void zoom_out_if_maximised();
  Rect content_rect(const Rect& leaf) const;

  // drag.cpp
  void begin_docked_carry(PanelId id, float x, float y);
  void carry_motion(float x, float y);
  void lift_if_needed();
  void update_preview();
  void tick_preview(float dt, bool& moved);
  void release_carry(std::uint64_t factory_arg);
  void finish_without_target(const Carry& c, std::optional<std::pair<float, float>> point);
  void begin_detached_carry(PanelId from, std::unique_ptr<PanelContent> content, float x, float y);
  void apply_wheel_steps();

  // pane.cpp
  std::optional<PanelId> panel_under(float x, float y);
  void prepare(PanelEntry& e, const Rect& leaf, bool with_scale);
  void front(PanelId id);
  PanelEntry* popup_owner();
  void dismiss_others(std::optional<PanelId> keep);
  bool is_closing(PanelId id) const;
  std::optional<Divider> divider_at(float x, float y);
  std::optional<Rect> leaf_rect_of(PanelId id);

  // frame.cpp
  std::vector<LeafRect> layout_over(const Rect& bounds, const MinTable& mins) const;

  PanelFactory factory_;
  // The latest frame context a host call carried: contents need one for
  // their minimum sizes and looks, which geometry asks for between calls.
  PanelCtx ctx_;
  DockLook look_;
  DockTree tree_;
  std::vector<PanelEntry> panels_;
  PanelId next_id_ = 1;

  std::optional<PanelId> pressed_;
  float press_x_ = 0, press_y_ = 0;
  std::optional<PanelId> hovered_;
  std::optional<PanelId> focused_;

  std::optional<PanelId> maximised_;
  bool zoom_in_ = false;
  bool zoom_applied_ = false;
  float zoom_progress_ = 0;
  float zoom_duration_ = 0.572f;

  std::optional<PanelId> arriving_;
  std::vector<ClosingEntry> closing_;
  std::optional<PanelId> close_report_;

  std::optional<PanelId> spotlit_;
  std::vector<DimEntry> dims_;

  std::optional<Carry> carry_;
  std::optional<Home> home_;
  float drag_threshold_ = 4.0f;
  std::unique_ptr<PanelContent> held_;
  std::unique_ptr<PanelContent> unclaimed_cargo_;
  std::int32_t pending_wheel_ = 0;

  struct DividerDrag {
    std::vector<std::uint8_t> path;
    Axis axis = Axis::H;
    float grab_offset = 0;
  };
  std::optional<DividerDrag> divider_drag_;

  std::vector<PreviewFade> preview_;
  std::optional<DropTarget> preview_target_;

  struct Relayout {
    std::vector<LeafRect> from;
    float progress = 0;
    float duration = 0.44f;
    float base_duration = 0.44f;
    bool active = false;
  } relayout_;

  struct Ghost {
    bool active = false;
    Rect rect;
    float progress = 0;
    float duration = 0.44f;
  } ghost_;

  std::vector<LeafRect> last_painted_;
  Rect outer_;
  Rect inner_;
  float scale_ = 1.0f;
  float pointer_x_ = -3.4028235e38f, pointer_y_ = -3.4028235e38f;
  bool animating_ = false;
};

}  // namespace docking
