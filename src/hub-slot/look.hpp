#pragma once
// The hub tab: the `TabContent` behind the dashboard pane kind "hub.v1",
// which hosts one `HubSlot` inside a dashboard. Input reaches the pane only
// while painting: between a press and the next paint every event is queued,
// so the pane sees presses, drags and releases in order, each in the layout
// (the tab's rectangle) it came in. Frame thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hub-slot/slot.hpp"
#include "ui-core/registry.hpp"
#include "ui-core/tab_content.hpp"

namespace hub_slot {

// The hub key of a window key event with the modifiers it carries: Enter
// with Shift breaks the line, Ctrl+Enter sends, the motions extend the
// selection with Shift, Ctrl+A, Ctrl+C and Ctrl+X select all, copy and cut,
// Tab is Tab (it takes a highlighted mention); any other Ctrl key (Ctrl+Tab
// among them) and a release are none.
std::optional<document_host::EditKey> edit_key_of(const window_loop::KeyEvent& event);

class HubTab final : public ui_core::TabContent {
 public:
  HubTab(std::unique_ptr<HubSlot> slot, std::string id);

  void set_bounds(ui_paint::Rect rect) override;
  void paint(ui_core::PaintContext& ctx, ui_paint::Rect rect) override;
  void paint_overlay(ui_core::PaintContext& ctx, ui_paint::Rect rect) override;
  void set_scale(float scale) override { scale_ = scale; }
  void set_hidden(bool hidden) override;
  void set_clip(std::optional<ui_paint::Rect>) override {}
  bool has_popup() override { return false; }
  bool dismiss_popups() override { return false; }
  bool wheel(float x, float y, float delta, bool zoom) override;
  bool pointer_down(float x, float y) override;
  bool pointer_down_mods(float x, float y, std::uint32_t) override { return pointer_down(x, y); }
  void pointer_up(float x, float y) override;
  bool pointer_move(float x, float y) override;
  bool key(const window_loop::KeyEvent& event) override;
  void set_fronted(bool fronted) override;
  bool wants_frames() override { return fronted_ && slot_->pane().window_focused; }
  bool double_click(float x, float y) override;
  std::uint8_t cursor_at(float, float) override { return ui_core::kDefaultCursor; }
  bool tick(float dt) override;
  bool needs_paint() override;
  bool has_pending() override { return !hidden_ && slot_->animating; }
  std::optional<double> next_frame_at() override { return std::nullopt; }
  void apply_look(const ui_core::TabMetrics& look) override;
  std::optional<std::pair<std::string, std::string>> ids() override { return std::pair{std::string("hub.v1"), id_}; }
  ui_core::SharedText config_json() override { return nullptr; }
  ui_core::SharedText personal_json() override { return nullptr; }
  std::optional<std::uint64_t> revision() override { return 0; }
  bool restore_personal(std::string_view) override { return false; }
  bool import_foreign_state(std::string_view) override { return false; }
  std::any as_any() override { return {}; }

  HubSlot& slot() { return *slot_; }
  std::size_t queued() const { return queue_.size(); }
  // The second answer of the last `tick`: true when hidden, animating, or
  // with no input queued.
  bool settled() const { return settled_; }

 private:
  // One queued input event; only the fields of its kind are read. `bounds`
  // is the tab's rectangle when it came: its point is in that layout.
  struct Input {
    enum class Kind : std::uint8_t { Press, DoubleClick, Move, Release, Wheel, Key };
    Kind kind = Kind::Press;
    float x = 0, y = 0, delta = 0;
    document_host::EditKey key;
    ui_paint::Rect bounds{0, 0, 0, 0};
  };

  bool refresh_if_stale();
  void replay();

  std::unique_ptr<HubSlot> slot_;
  std::string id_;
  std::vector<Input> queue_;
  ui_paint::Rect bounds_{0, 0, 0, 0};
  float scale_ = 1;
  bool pressed_ = false;
  bool hidden_ = false;
  bool repaint_once_ = false;
  bool fronted_ = false;
  bool settled_ = true;
};

// What the "hub.v1" factory builds every hub tab over: the application's
// look, directory, shell and shared text settings, and its font system
// (which outlives the factory).
struct HubTabInputs {
  LookSource look;
  std::shared_ptr<DirectoryCell> directory;
  std::shared_ptr<ShellCell> shell;
  std::shared_ptr<TextSettingsCell> text_settings;
  ui_core::FontSystem* fonts = nullptr;
};
// One `HubSlot` with the Hub window's options on a dashboard panel, the
// shared text settings in place of its own (so its first look pass
// restyles), its look applied at once; the tab's id is the instance id.
std::unique_ptr<HubTab> make_hub_tab(const HubTabInputs& inputs, std::string instance_id);
std::shared_ptr<const ui_core::ComponentFactory> hub_tab_factory(HubTabInputs inputs);

}  // namespace hub_slot
