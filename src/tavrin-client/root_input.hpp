#pragma once
// A root window's input port over the application's side of the window:
// the dashboard viewer (pointer, wheel, keys, its caption buttons and title
// strip), the settings window the modal host opens over it, and the shared
// root prompt. The routing of app-loop/input.hpp asks it in its fixed
// order; this file only says what each question means for this window.
//
// Frame thread only. The port borrows the window's `ClientRoot` and the
// application record; it lives as long as the root's content and is
// rebuilt with it.
#include <memory>
#include <optional>

#include "ui-paint/rect.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/input_ports.hpp"

namespace dashboard {
class Viewer;
}
namespace dataview_tab {
class ConfigDialog;
struct DialogOutcome;
}  // namespace dataview_tab

namespace tavrin_client {

class ClientRoot;
struct ClientApp;
class RootDashboards;

class ViewerInput final : public ui_shell::RootInput {
 public:
  ViewerInput(ui_shell::App& app, ClientRoot& root, ClientApp& client);
  ~ViewerInput() override;

  // The window's logical size (the viewer lays the prompt and the modal
  // host out over its own viewport).
  void set_window_size(float width, float height) {
    width_ = width;
    height_ = height;
  }

  // -- the viewer: pointer
  bool press_held() const override;
  bool pointer_move(float x, float y) override;
  // The drawer's answers join the open dashboard's and the chrome's.
  ui_shell::CursorHit cursor_hit(float x, float y) const override;
  // The edges of the floating frames: the prompt, the modal host's dialogs
  // (Configure view, settings, Share, the access picker), the drawer.
  std::optional<std::uint32_t> resize_zone(float x, float y) const override;
  std::optional<std::uint32_t> divider_at(float x, float y) const override;
  std::optional<std::uint32_t> pane_divider_at(float x, float y) const override;
  void pointer_leave() override;
  void focus_lost() override;
  void dismiss_popups() override;
  bool overlay_covers(float x, float y) const override;
  bool context_click(float x, float y, float scale) override;
  bool chrome_press(float x, float y) override;
  bool on_title_strip(float x, float y) const override;
  void pointer_down(float x, float y, float scale, std::uint32_t modifier_word) override;
  bool title_button_pressed() const override;
  std::optional<std::size_t> title_button_at(float x, float y) const override;
  void pointer_up(float scale) override;
  bool modal_active() const override;
  void wheel(float lines, bool flag) override;

  // -- the viewer: keys and toggles
  void focus_pane(int step) override;
  void toggle_auto_rotate() override;
  void sync_view_toggles(bool grid) override;
  void vertical_step(int step) override;
  int focus_state() const override;
  void cycle_selection(int step) override;
  bool pane_holds_keys() const override;
  void release_pane_keys() override;
  void step_cards(int step) override;
  bool reorder_hovered(int step) override;
  void show_notice(std::string_view text) override;
  void fit() override;
  bool focused_dashboard() const override;
  void clear_focus() override;
  bool send_key_to_selected() override;
  bool flat_open() const override;
  void back_out() override;
  std::optional<std::size_t> last_fronted() const override;
  void select(std::size_t dashboard) override;
  std::optional<ui_shell::SelectedDashboard> settled_selection() const override;
  void toggle_curve() override;
  void set_arrangement(bool grid) override;
  bool ids_overlay() const override;
  void set_ids_overlay(bool on) override;
  bool toggle_labels() override;
  bool deep_zoom() const override;
  void set_deep_zoom(bool on) override;
  // The deck's slide takes the keys it edits with first while the deck
  // rests on it; otherwise the open dashboard's pane that holds the keys
  // (a press into it or the spotlight gave them) does, before the hotkeys
  // see them. A paste goes the same way, its text typed into the pane.
  bool deck_edit_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) override;

  // -- the deck of slides (the main window's): its pointer answers while it
  // covers the viewer, its paste, its motion and help switches.
  bool has_deck() const override;
  bool deck_shows_pages() const override;
  bool deck_hover(float x, float y) override;
  void deck_pointer_left() override;
  void deck_focus_lost() override;
  bool deck_contains(float x, float y) const override;
  bool deck_context_click(float x, float y) override;
  bool deck_claims(float x, float y) const override;
  bool deck_press(float x, float y) override;
  bool deck_release() override;
  bool deck_wheel(float x, float y, float lines, bool flag) override;
  std::optional<std::uint32_t> deck_divider_at(float x, float y) const override;
  bool deck_paste(const std::string& text) override;
  bool toggle_slide_fade() override;
  void toggle_help() override;

  // -- the rename prompt (the shared root prompt)
  bool prompt_open() const override;
  bool prompt_answered() const override;
  void prompt_enter() override;
  void prompt_escape() override;
  void prompt_edit_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) override;

  // -- the modal host: its layers in the order the keys meet them (the menu
  // over everything, the settings window's frame, the general-access
  // picker, the share dialog, then the configure-view dialog).
  bool modal_is_dataview() const override;
  bool modal_rows_shown() const override;
  void modal_clear_rows() override;
  bool modal_frame_open() const override;
  void modal_close_frame() override;
  bool modal_access_prompt_open() const override;
  void modal_close_prompt() override;
  // The share dialog takes every key while it is open.
  bool modal_share_focused() const override;
  void modal_share_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) override;
  void config_enter() override;
  bool config_captures_keys() const override;
  void config_insert(const std::string& text) override;
  void config_move_caret(std::uint32_t motion, bool shift) override;
  void config_backspace() override;
  void config_delete_selected() override;
  void config_dismiss_popups() override;
  void config_select_all() override;
  void modal_apply_outcome() override;

  // -- the browser drawer while it shows in this window (the gallery's)
  bool browser_drawer_open() const override;
  bool browser_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) override;
  void browser_set_open(bool open) override;

 private:
  // The gallery's own keys, which leave it from every layer (Y, Escape)
  // or recolour it (T); true when the key was one of them.
  bool gallery_key(const window_loop::KeyEvent& key, bool ctrl_only);
  RootDashboards* dashboards() const;
  // The configure-view dialog while it is open; none otherwise.
  dataview_tab::ConfigDialog* open_dialog() const;
  ui_paint::Rect window() const { return {0, 0, width_, height_}; }
  // The settings window's choices, applied to every window at once.
  void apply_settings_choices();

  ui_shell::App& app_;
  ClientRoot& root_;
  ClientApp& client_;
  float width_ = 1, height_ = 1;
  // A press went to the viewer and its release has not come yet.
  bool press_ = false;
  // The dialog's outcome of the last key (Enter's; none after other keys),
  // until the key's routing hands it to the host.
  std::unique_ptr<dataview_tab::DialogOutcome> outcome_;
};

// A view toggle of the viewer's footer chosen: 0 Cylinder, 1 Grid (each
// only when the arrangement differs), 2 Auto-rotate, 3 Curve, 4 Name
// labels. False for a choice outside the list (nothing changes).
bool view_toggle(ui_shell::RootWindow& window, dashboard::Viewer& viewer, std::size_t choice);

}  // namespace tavrin_client
