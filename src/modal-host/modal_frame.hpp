#pragma once
// The modal host as its root window's viewer drives it: the window's one
// modal, behind the viewer's frame hook. The viewer asks the hook first for
// every pointer event while it is active, ticks it with its own animations
// and paints it in two layers (the dialogs, then what floats over them).
// Each operation goes to the topmost active layer: the picker, the share
// dialog, the settings dialog, the menu, then the configure dialog. What
// the user chose stays in the host for the application to take.
//
// Frame thread only; the hook borrows the host, which outlives the viewer
// (the root window drops its viewer first).
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "dashboard/viewer.hpp"
#include "modal-host/modal_host.hpp"

namespace modal_host {

// Shapes the menu's row labels (the application's menu rows).
using MenuLabeller = std::function<std::vector<ui_core::Label>(std::span<const ui_core::MenuItem> items,
                                                                const ui_core::MenuMetrics& style,
                                                                text_engine::FontSystem& fonts)>;
// Whether a keyboard modifier is held now (a wheel turn with one held does
// not scroll the share dialog).
using ModifierHeld = std::function<bool()>;

class ModalFrameHook final : public dashboard::FrameHook {
 public:
  // `dv`: where the configure dialog's Submit goes (the data view host's
  // state of the window); none drops it.
  ModalFrameHook(ModalHost& host, text_engine::FontSystem& fonts, dataview_tab::dvhost::HostState* dv,
                 MenuLabeller labeller, ModifierHeld modifier = {})
      : host_(host), fonts_(fonts), dv_(dv), labeller_(std::move(labeller)), modifier_(std::move(modifier)) {}

  bool is_active() const override;
  bool captures_keys() const override;
  bool animate(float dt) override;
  bool pointer_move(float x, float y) override;
  bool pointer_down(float x, float y) override;
  bool pointer_up(float x, float y) override;
  bool wheel(float x, float y, float delta, bool shift) override;
  void pointer_leave() override;
  std::uint8_t cursor_at(float x, float y) override;
  void prepare(ui_paint::Rect viewport, const ui_paint::Palette& theme, float scale,
               text_engine::FontSystem& fonts) override;
  void paint_panes(ui_paint::Paint& painter) override;
  void paint_overlay(ui_paint::Paint& painter) override;

  // The layer a press or a move goes to (the first open one from the top),
  // and the one a release goes to (the topmost active one: open, or a
  // dialog still fading out, or the menu while it closes).
  enum class Taker : std::uint8_t { None, Picker, Share, Settings, Menu, Config };
  Taker open_taker() const;
  Taker active_taker() const;

 private:
  ModalHost& host_;
  text_engine::FontSystem& fonts_;
  dataview_tab::dvhost::HostState* dv_;
  MenuLabeller labeller_;
  ModifierHeld modifier_;
  ui_paint::Rect window_{0, 0, 1, 1};
  ui_paint::Palette palette_{};
  // The menu's shaped labels, made again when its items change.
  std::vector<ui_core::Label> menu_labels_;
  std::vector<ui_core::MenuItem> labelled_items_;
};

// The host's handler of a configure dialog outcome, `take_dialog_outcome`,
// is declared in modal_host.hpp (its callers need not see the frame).

}  // namespace modal_host
