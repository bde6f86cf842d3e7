#pragma once
// What window input reaches: the operations of a root window's viewer, deck,
// rename prompt and modal dialog (`RootInput`), and of a secondary window's
// body (`SecondaryBody`), as the input routing calls them.
//
// The routing (app-loop's input) fixes the order in which they are asked
// and what their answers decide; what each operation does inside belongs to
// its owner (the dashboard viewer, the slide deck, the prompt widget, the
// data-view host's modal, the window bodies), which implements these ports.
// Every operation has the answer of a part that is not there, so a window
// whose viewer or deck is not built simply takes nothing. Coordinates are
// logical pixels of the window (the deck's are the window's too: the deck
// itself moves them into its slide). Frame thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "window-loop/window_loop.hpp"

namespace ui_shell {

// The viewer's cursor hit test at a point.
struct CursorHit {
  bool column_edge = false;
  bool row_edge = false;
  bool clickable = false;
};

// The settled selection's dashboard, by id and name.
struct SelectedDashboard {
  std::string id;
  std::string name;
};

// Caret motions of a text input (the prompt's and the configure-view
// dialog's): left, right, line start, line end.
namespace caret_motion {
inline constexpr std::uint32_t kLeft = 3;
inline constexpr std::uint32_t kRight = 4;
inline constexpr std::uint32_t kLineStart = 7;
inline constexpr std::uint32_t kLineEnd = 9;
}  // namespace caret_motion

class RootInput {
 public:
  virtual ~RootInput() = default;

  // -- the viewer: pointer -------------------------------------------------
  // True between a press the viewer accepted and its release.
  virtual bool press_held() const { return false; }
  // Answers whether the hover changed.
  virtual bool pointer_move(float x, float y) { return false; }
  virtual CursorHit cursor_hit(float x, float y) const { return {}; }
  // The resize zone of a frame the viewer floats over its stage (0 EW, 1 NS,
  // 2 NWSE, 3 NESW).
  virtual std::optional<std::uint32_t> resize_zone(float x, float y) const { return std::nullopt; }
  // Divider answers, 0 a column divider, 1 a row divider: the open
  // dashboard's splitters between its panes, and the pane's own answer (a
  // grid's column edge) under the point.
  virtual std::optional<std::uint32_t> divider_at(float x, float y) const { return std::nullopt; }
  virtual std::optional<std::uint32_t> pane_divider_at(float x, float y) const { return std::nullopt; }
  virtual void pointer_leave() {}
  virtual void focus_lost() {}
  // Dismisses the selected dashboard's popups.
  virtual void dismiss_popups() {}
  virtual bool overlay_covers(float x, float y) const { return false; }
  virtual bool context_click(float x, float y, float scale) { return false; }
  // A title-bar or chrome control took the press.
  virtual bool chrome_press(float x, float y) { return false; }
  virtual bool on_title_strip(float x, float y) const { return false; }
  // `modifier_word`: 0x100 Ctrl-only, 0x10000 Alt, 1 Shift.
  virtual void pointer_down(float x, float y, float scale, std::uint32_t modifier_word) {}
  virtual bool title_button_pressed() const { return false; }
  virtual std::optional<std::size_t> title_button_at(float x, float y) const { return std::nullopt; }
  virtual void pointer_up(float scale) {}
  virtual bool modal_active() const { return false; }
  virtual void wheel(float lines, bool flag) {}

  // -- the viewer: keys and toggles -----------------------------------------
  virtual void focus_pane(int step) {}
  virtual void toggle_auto_rotate() {}
  // The View menu's tick marks follow the viewer's flags.
  virtual void sync_view_toggles(bool grid) {}
  // Up (+1) or Down (-1): a pane dragged over the open dashboard moves its
  // drop one level out or in, as a wheel notch does.
  virtual void vertical_step(int step) {}
  virtual int focus_state() const { return 0; }
  virtual void cycle_selection(int step) {}
  // A pane of the open dashboard holds the keys: the window's letter
  // shortcuts leave them to it.
  virtual bool pane_holds_keys() const { return false; }
  // Escape's step for such a pane: it lets go of the keys.
  virtual void release_pane_keys() {}
  // Left (-1) or Right (+1) while no dashboard is open: the chosen card
  // moves to the next one.
  virtual void step_cards(int step) {}
  // Ctrl+Left (-1) or Ctrl+Right (+1): the card under the pointer moves one
  // place along; false when no card is under it.
  virtual bool reorder_hovered(int step) { return false; }
  // A line the window says over its stage for a moment (what a key found
  // nothing to act on).
  virtual void show_notice(std::string_view text) {}
  virtual void fit() {}
  // The Escape ladder.
  virtual bool focused_dashboard() const { return false; }
  virtual void clear_focus() {}
  virtual bool send_key_to_selected() { return false; }
  virtual bool flat_open() const { return false; }
  virtual void back_out() {}
  virtual std::optional<std::size_t> last_fronted() const { return std::nullopt; }
  virtual void select(std::size_t dashboard) {}
  // The settled selection's dashboard, when it exists.
  virtual std::optional<SelectedDashboard> settled_selection() const { return std::nullopt; }
  virtual void toggle_curve() {}
  // The arrangement changed (the root's `grid` flag is already set): the
  // viewer queues its transition.
  virtual void set_arrangement(bool grid) {}
  virtual bool ids_overlay() const { return false; }
  virtual void set_ids_overlay(bool on) {}
  // Toggles and answers the new value.
  virtual bool toggle_labels() { return false; }
  virtual bool deep_zoom() const { return false; }
  virtual void set_deep_zoom(bool on) {}

  // -- the deck ---------------------------------------------------------------
  virtual bool has_deck() const { return false; }
  // A page switch in progress, or at least one page.
  virtual bool deck_shows_pages() const { return false; }
  virtual bool deck_hover(float x, float y) { return false; }
  // The pointer left the window: the inside flag clears and the top page
  // hears it (its answer joins the deck's repaint flag).
  virtual void deck_pointer_left() {}
  // Focus lost: a held page press is cancelled, then as `deck_pointer_left`.
  virtual void deck_focus_lost() { deck_pointer_left(); }
  virtual bool deck_contains(float x, float y) const { return false; }
  virtual bool deck_context_click(float x, float y) { return false; }
  // The deck claims the point for itself (its title strip is not the window's).
  virtual bool deck_claims(float x, float y) const { return false; }
  virtual bool deck_press(float x, float y) { return false; }
  virtual bool deck_release() { return false; }
  virtual bool deck_wheel(float x, float y, float lines, bool flag) { return false; }
  virtual std::optional<std::uint32_t> deck_divider_at(float x, float y) const { return std::nullopt; }
  // The deck's text editing: a paste, and a key mapped by the text-field key
  // map (a key that maps to no edit action is not taken). What the deck's
  // slide does not take goes on to the pane that holds the keys.
  virtual bool deck_paste(const std::string& text) { return false; }
  virtual bool deck_edit_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) { return false; }
  // Toggles and answers the new value.
  virtual bool toggle_slide_fade() { return false; }
  virtual void toggle_help() {}

  // -- the rename prompt --------------------------------------------------------
  virtual bool prompt_open() const { return false; }
  // The prompt holds an answer its owner has not taken yet (it closes when
  // the owner takes it): the ask is over, so it takes no more keys.
  virtual bool prompt_answered() const { return false; }
  virtual void prompt_enter() {}
  virtual void prompt_escape() {}
  // Any other key: the prompt's text field takes it as a field does
  // (typing, editing and caret keys, Ctrl+A, C, X, V); no field, no effect.
  virtual void prompt_edit_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {}

  // -- the modal: the data-view host's five layers ------------------------------
  // False for any other modal (it then takes keys without acting on them).
  virtual bool modal_is_dataview() const { return false; }
  virtual bool modal_rows_shown() const { return false; }
  virtual void modal_clear_rows() {}
  virtual bool modal_frame_open() const { return false; }
  virtual void modal_close_frame() {}
  virtual bool modal_access_prompt_open() const { return false; }
  // Closes the general-access picker's prompt as cancelled.
  virtual void modal_close_prompt() {}
  virtual bool modal_share_focused() const { return false; }
  // The share dialog's key: mapped by the navigation key map; an action is
  // applied, then the Teams slot refreshes.
  virtual void modal_share_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {}
  // The configure-view dialog.
  virtual void config_enter() {}
  virtual bool config_captures_keys() const { return false; }
  virtual void config_insert(const std::string& text) {}
  virtual void config_move_caret(std::uint32_t motion, bool shift) {}
  virtual void config_backspace() {}
  virtual void config_delete_selected() {}
  virtual void config_dismiss_popups() {}
  virtual void config_select_all() {}
  // Hands the dialog's outcome (Enter's result; empty after other keys) to
  // the modal's host.
  virtual void modal_apply_outcome() {}

  // -- the docked browser (main root only) --------------------------------------
  // Open and not in its own window.
  virtual bool browser_drawer_open() const { return false; }
  // The browser's search field and list keys; true: the browser closes.
  virtual bool browser_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) { return false; }
  virtual void browser_set_open(bool open) {}
};

// A window body's request of its window after a press.
struct WindowGesture {
  enum class Kind : std::uint8_t { None, Move, Resize };
  Kind kind = Kind::None;
  window_loop::ResizeDirection direction = window_loop::ResizeDirection::East;
};

// Cursor zones a body reports (mapped to cursor icons by the routing):
// 0..3 its frameless chrome's resize zones (EW, NS, NWSE, NESW), 4 a column
// edge or pane divider, 5 a row edge, 6 a clickable row.
namespace body_zone {
inline constexpr std::uint32_t kColumn = 4;
inline constexpr std::uint32_t kRow = 5;
inline constexpr std::uint32_t kClickable = 6;
}  // namespace body_zone

class SecondaryBody {
 public:
  virtual ~SecondaryBody() = default;
  // Answers "changed" (the editor: its canvas drag, joined with its dirty flag).
  virtual bool pointer_move(float x, float y) { return false; }
  virtual std::optional<std::uint32_t> cursor_zone(float x, float y) const { return std::nullopt; }
  virtual void pointer_leave() {}
  virtual void focus_lost() {}
  virtual void press(float x, float y, bool shift) {}
  // Answers whether the body asks to be hidden by its release (the inspector
  // does; the others set their close flag).
  virtual bool release(float x, float y, std::uint64_t now_unix_ms) { return false; }
  virtual bool wheel(float x, float y, float lines, bool ctrl_only, bool shift) { return false; }
  // The body's key, through its own key map (the assistant's and the
  // inspector's text-field map, the editor's letter shortcuts, the Teams
  // body's navigation map, the browser's list keys). The browser answers
  // true when it is to close.
  virtual bool key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) { return false; }
  // The assistant's paste action.
  virtual void paste(const std::string& text) {}
  // Requests read after a call; each take resets it.
  virtual WindowGesture take_gesture() { return {}; }
  virtual bool take_close() { return false; }
  virtual std::optional<std::string> take_copy_text() { return std::nullopt; }
  // The browser: whether the main root's browser is still open.
  virtual bool is_open() const { return true; }
  // The user closed the window: the body's close steps (open flag off,
  // pending gesture cleared, floating frame closed, repaint; the editor
  // stays open while it commits). Its window sync runs next.
  virtual void close_by_user() {}
};

}  // namespace ui_shell
