#pragma once
// A root window's modal host as its viewer drives it: the viewer's frame
// hook. The viewer asks the hook first for every pointer event while a
// modal is active, ticks it with its own animations and paints it in two
// layers of its own (the dialogs, then the popup menu over them). What the
// user chose stays in the modal host for the input follow-ups to act on:
// the settings window's pending choices, the menu's chosen entry, the
// configure-view dialog's outcome.
//
// Frame thread only; the hook borrows the host, which outlives the viewer
// (the root window drops its viewer first).
#include <memory>

#include "dashboard/viewer.hpp"
#include "dataview-tab/dvhost.hpp"
#include "tavrin-client/settings_window.hpp"

namespace tavrin_client {

// The menu's look inside the modal host.
inline constexpr float kModalMenuIcon = 16;
inline constexpr float kModalMenuGap = 8;
ui_core::MenuMetrics modal_menu_metrics();

class ModalFrameHook final : public dashboard::FrameHook {
 public:
  // `dv`: where the configure-view dialog's Submit goes (the data view
  // host's state of the window); none drops it.
  ModalFrameHook(ModalHost& host, text_engine::FontSystem& fonts, dataview_tab::dvhost::HostState* dv)
      : host_(host), fonts_(fonts), dv_(dv) {}

  bool is_active() const override;
  bool captures_keys() const override;
  bool animate(float dt) override;
  bool pointer_move(float x, float y) override;
  bool pointer_down(float x, float y) override;
  bool pointer_up(float x, float y) override;
  bool wheel(float x, float y, float delta) override;
  void pointer_leave() override;
  std::uint8_t cursor_at(float x, float y) override;
  void prepare(ui_paint::Rect viewport, const ui_paint::Palette& theme, float scale,
               text_engine::FontSystem& fonts) override;
  void paint_panes(ui_paint::Paint& painter) override;
  void paint_overlay(ui_paint::Paint& painter) override;

 private:
  // Which modal takes the pointer: the menu over everything, then the
  // configure-view dialog, then the settings window.
  enum class Taker : std::uint8_t { None, Menu, Config, Settings };
  Taker taker() const;

  ModalHost& host_;
  text_engine::FontSystem& fonts_;
  dataview_tab::dvhost::HostState* dv_;
  ui_paint::Rect window_{0, 0, 1, 1};
  ui_paint::Palette palette_{};
  float scale_ = 1;
  // The menu's shaped labels, made again when its items change.
  std::vector<ui_core::Label> menu_labels_;
  std::vector<ui_core::MenuItem> labelled_items_;
};

class ClientRoot;

// The host's handler of a configure-view dialog outcome (a release's or a
// key's): a Submit goes to the data view host's state `dv` (none drops
// it); "publish as feed" (against the dialog's tab) and "Open in Studio ›
// Wire" are recorded on `host` for the wire pump.
void take_dialog_outcome(dataview_tab::DialogOutcome outcome, dataview_tab::dvhost::HostState* dv, ModalHost& host);

// Gives the window's viewer the shared prompt (it paints and routes it) and
// the modal host as its frame hook, with the data view host's state the
// configure-view dialog reports to (made here, kept on the root).
void attach_root_modals(ClientRoot& root, dashboard::Viewer& viewer, text_engine::FontSystem& fonts,
                        const ui_core::ComponentRegistry* registry);

}  // namespace tavrin_client
