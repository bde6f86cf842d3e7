// Root window keyboard input: the first taker in a fixed order (rename
// prompt, the viewer's modal, the docked browser, the deck's text editing),
// then the window-level hotkeys.
#include <cctype>
#include <string>

#include "app-loop/input.hpp"
#include "fmt/format.h"

namespace app_loop {

namespace {

using ui_shell::App;
using ui_shell::HostRequest;
using ui_shell::RootInput;
namespace keys = window_loop::key;

// The one-character text of a character key, lower-cased; 0 otherwise.
char one_char(const window_loop::KeyEvent& k) {
  // The size is in bytes, so a character encoded in several bytes gives 0 and matches no hotkey.
  // The cast to `unsigned char` below is needed because `tolower` is undefined for negative
  // values.
  if (k.named != keys::kNone || k.character.size() != 1) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(k.character[0])));
}

// A text that is present wins even when it is empty; the character stands in only when there is
// none.
std::string typed_text(const window_loop::KeyEvent& k) { return k.text.value_or(k.character); }

// Up and Down have no motion here, so in the modal's fields they fall through and move nothing.
std::optional<std::uint32_t> caret_motion_of(std::uint32_t named) {
  switch (named) {
    case keys::kArrowLeft: return ui_shell::caret_motion::kLeft;
    case keys::kArrowRight: return ui_shell::caret_motion::kRight;
    case keys::kHome: return ui_shell::caret_motion::kLineStart;
    case keys::kEnd: return ui_shell::caret_motion::kLineEnd;
    default: return std::nullopt;
  }
}

// Every press ends here while the prompt waits for its answer; keys other than Enter and Escape
// are edits to its text.
void prompt_key(App& app, std::size_t index, RootInput& v, const window_loop::KeyEvent& k) {
  if (k.named == keys::kEnter) {
    v.prompt_enter();
  } else if (k.named == keys::kEscape) {
    v.prompt_escape();
  } else {
    v.prompt_edit_key(k, ui_shell::shift_held(app.modifiers), ui_shell::ctrl_only(app.modifiers));
  }
  app.hook().after_input(app, index);
}

// Asks the modal's layers from the top down: rows, frame, access prompt, share field, then the
// configuration fields. The first one showing keeps the key, so one Escape closes one layer and
// the next press reaches the one below. A modal of another kind swallows the key.
void modal_key(App& app, std::size_t index, RootInput& v, const window_loop::KeyEvent& k) {
  ui_shell::RootWindow& root = app.roots[index];
  if (!v.modal_is_dataview()) {
    app.hook().after_input(app, index);
    return;
  }
  const bool escape = k.named == keys::kEscape;
  if (v.modal_rows_shown()) {
    if (escape) v.modal_clear_rows();
    root.push_reason("input");
    return;
  }
  if (v.modal_frame_open()) {
    if (escape) v.modal_close_frame();
    root.push_reason("input");
    return;
  }
  if (v.modal_access_prompt_open()) {
    if (escape) v.modal_close_prompt();
    root.push_reason("input");
    app.hook().after_input(app, index);
    return;
  }
  const bool shift = ui_shell::shift_held(app.modifiers);
  const bool ctrl = ui_shell::ctrl_only(app.modifiers);
  if (v.modal_share_focused()) {
    v.modal_share_key(k, shift, ctrl);
    root.push_reason("input");
    app.hook().after_input(app, index);
    return;
  }
  if (k.named == keys::kEnter) {
    v.config_enter();
  } else if (k.named == keys::kSpace) {
    // Space arrives as a named key, so the text branch at the end never sees it; without this line
    // no blank could be typed.
    if (v.config_captures_keys()) v.config_insert(" ");
  } else if (const auto motion = caret_motion_of(k.named)) {
    v.config_move_caret(*motion, shift);
  } else if (k.named == keys::kBackspace) {
    v.config_backspace();
  } else if (k.named == keys::kDelete) {
    v.config_delete_selected();
  } else if (escape) {
    v.config_dismiss_popups();
  } else if (k.named == keys::kNone && !k.character.empty()) {
    // Other Ctrl combinations (Ctrl without Alt) type nothing.
    if (ctrl && one_char(k) == 'a') {
      v.config_select_all();
    } else if (!ctrl && v.config_captures_keys()) {
      // With Ctrl and Alt held together `ctrl` is false, so characters typed that way are still
      // inserted.
      v.config_insert(typed_text(k));
    }
  }
  // Asked after every configuration key, so whatever the key decided takes effect within the same
  // event.
  v.modal_apply_outcome();
  app.hook().after_input(app, index);
}

// One press takes one step back: the first rung that applies ends the ladder. The order matters,
// since leaving the flat dashboard before the focus or the pane's keys are released would skip
// those steps.
void escape_ladder(RootInput& v) {
  if (v.focused_dashboard()) {
    v.clear_focus();
    return;
  }
  if (v.send_key_to_selected()) return;
  // A pane a click gave the keys lets go of them before the dashboard is
  // left: the letters are the window's again.
  if (v.pane_holds_keys()) {
    v.release_pane_keys();
    return;
  }
  if (v.flat_open()) {
    v.back_out();
    return;
  }
  // From the overview Escape goes back to the dashboard last in front; with none yet it does
  // nothing.
  if (const auto d = v.last_fronted()) v.select(*d);
}

void named_hotkey(App& app, std::size_t index, RootInput& v, const window_loop::KeyEvent& k) {
  ui_shell::RootWindow& root = app.roots[index];
  const std::uint32_t m = app.modifiers;
  switch (k.named) {
    case keys::kTab:
      // Tests the Ctrl bit by itself, so Shift may be held too and turns the step from 1 to -1.
      // Tab without Ctrl does nothing.
      if ((m & window_loop::kModCtrl) != 0) v.focus_pane(ui_shell::shift_held(m) ? -1 : 1);
      break;
    case keys::kSpace:
      // Auto-rotation is left alone in the grid, which is why the toggles can be synced with a
      // plain `false` here.
      if (!root.grid) {
        v.toggle_auto_rotate();
        v.sync_view_toggles(false);
      }
      break;
    case keys::kArrowDown:
    case keys::kArrowUp: {
      // While a panel is dragged across windows, the step and its redraw belong to the window
      // under the drag. Without such a drag the target is `index` itself.
      const std::size_t target = drag_target_root(app, index);
      root_port(app, target).vertical_step(k.named == keys::kArrowDown ? -1 : 1);
      app.roots[target].push_reason("input");
      break;
    }
    case keys::kArrowLeft:
    case keys::kArrowRight: {
      const int step = k.named == keys::kArrowLeft ? -1 : 1;
      if (v.focus_state() != 0) {
        // The short circuit matters: `reorder_hovered` moves a card, so it may be called only with
        // Ctrl held. Ctrl+Right with no card under the pointer gets false from it and goes on to
        // `step_cards(1)`.
        v.cycle_selection(step);
      } else if (!(ui_shell::ctrl_only(m) && v.reorder_hovered(step))) {
        // Ctrl with a card under the pointer moves that card along the
        // row; otherwise the chosen card steps to its neighbour.
        v.step_cards(step);
      }
      break;
    }
    case keys::kHome: v.fit(); break;
    case keys::kEscape: escape_ladder(v); break;
    case keys::kF12: {
      // Help belongs to the main window's deck, so F12 in any root window acts on root 0 and makes
      // that one owe a frame.
      RootInput& main = root_port(app, 0);
      if (main.has_deck()) main.toggle_help();
      app.roots[0].owed = true;
      break;
    }
    default: break;
  }
}

void request_for_selection(App& app, RootInput& v, HostRequest::Kind kind, bool report) {
  ui_shell::AppHooks& h = app.hook();
  const auto selected = v.settled_selection();
  // There is a single request slot. A key pressed while a request is pending is not queued and
  // does not replace it.
  if (selected && h.has_document_host(app) && !app.pending_host_request) {
    app.pending_host_request = HostRequest{kind, selected->id, selected->name};
    app.roots[0].push_reason("input");
  } else if (report) {
    app.print("[persist] nothing selected to save\n");
    // Said over the stage as well when it is so (not when the request only
    // waits behind another).
    if (!selected) v.show_notice("Nothing selected to save");
  }
}

// `c` is already lower-cased, so Shift makes no difference to a letter. `handle_root_key` has
// marked this window for redraw before the call; the cases that push a reason themselves do it for
// root 0, where the host's requests show.
void char_hotkey(App& app, std::size_t index, RootInput& v, char c) {
  ui_shell::RootWindow& root = app.roots[index];
  ui_shell::AppHooks& h = app.hook();
  const std::uint32_t m = app.modifiers;
  const bool plain = ui_shell::no_ctrl_or_super(m);
  const bool ctrl = ui_shell::ctrl_only(m);
  switch (c) {
    case 'a':
      if (plain) request_for_selection(app, v, HostRequest::Kind::AdoptDividers, false);
      break;
    case 's':
      if (ctrl) request_for_selection(app, v, HostRequest::Kind::Save, true);
      break;
    case 'u':
      if (plain && h.has_document_host(app) && !app.pending_host_request) {
        app.pending_host_request = HostRequest{HostRequest::Kind::SwitchUser, {}, {}};
        app.roots[0].push_reason("input");
      }
      break;
    case 'b':
      if (ctrl && index == 0) {
        if (h.has_document_host(app)) {
          h.build_docked_browser(app);
          app.roots[0].push_reason("input");
        }
      } else if (plain && index == 0 && h.has_document_host(app)) {
        h.toggle_browser(app, index);
      }
      break;
    case 'c':
      if (plain) {
        v.toggle_curve();
        v.sync_view_toggles(root.grid);
      }
      break;
    case 'g':
      if (plain) {
        // The flag flips first, and the viewer, the toggles and the printed line all take the new
        // value from it.
        root.grid = !root.grid;
        v.set_arrangement(root.grid);
        v.sync_view_toggles(root.grid);
        app.print(fmt::format("[viewer] arrangement: {}\n",
                              root.grid ? "2D grid (camera locked; G returns to the cylinder)" : "cylinder"));
      }
      break;
    case 'i':
      if (plain) v.set_ids_overlay(!v.ids_overlay());
      break;
    case 'l':
      if (plain) {
        const bool on = v.toggle_labels();
        v.sync_view_toggles(root.grid);
        app.print(fmt::format("[viewer] preview labels {}\n", on ? "ON" : "off (hover close cell still available)"));
      }
      break;
    case 'm':
      if (index == 0 && (plain || ctrl) && v.has_deck()) {
        const bool fade = v.toggle_slide_fade();
        app.print(fmt::format("[deck] switch motion: {}\n", fade ? "slide-fade" : "push"));
      }
      break;
    case 'p':
      if (plain && h.has_document_host(app)) {
        h.start_tour(app);
        app.roots[0].push_reason("input");
      }
      break;
    case 't':
      // Steps through three themes and wraps: from index 2, (2 + 1) % 3 is 0.
      if (plain || ctrl) h.toggle_theme(app, (h.main_theme_index(app) + 1) % 3, "input");
      break;
    case 'v':
      if (plain) {
        app.vsync = !app.vsync;
        // The flag changes even when there is no executor to tell.
        if (app.init && app.init->executor) app.init->executor->set_vsync(app.vsync);
      }
      break;
    case 'y':
      if (plain) h.seed_mock_dashboards(app, index);
      break;
    case 'z':
      if (plain) {
        const bool on = !v.deep_zoom();
        v.set_deep_zoom(on);
        app.print(fmt::format("[viewer] deep zoom {}\n",
                              on ? "ON (closer clamp; nearest panel re-rasters denser on settle)" : "off"));
      }
      break;
    case '`':
      // The overlay shows while the key is held; the release branch of `handle_root_key` hides it
      // again. That branch does not ask for Ctrl, so letting go of Ctrl first still hides it.
      if ((m & window_loop::kModCtrl) != 0) v.set_ids_overlay(true);
      break;
    default: break;
  }
}

}  // namespace

// Modifiers are not looked at: Ctrl+Z counts as much as z. A named key outside the list is turned
// down before the letters are tried.
bool viewer_key(const window_loop::KeyEvent& k) {
  switch (k.named) {
    case keys::kTab:
    case keys::kSpace:
    case keys::kArrowDown:
    case keys::kArrowLeft:
    case keys::kArrowRight:
    case keys::kArrowUp:
    case keys::kHome:
    case keys::kEscape: return true;
    case keys::kNone: break;
    default: return false;
  }
  switch (one_char(k)) {
    case 'c':
    case 'g':
    case 'i':
    case 'k':
    case 'l':
    case 'z': return true;
    default: return false;
  }
}

// Each block that takes the key returns, so the order of the blocks is the priority. Moving the
// hotkeys up would fire them on letters meant for a text field.
void handle_root_key(App& app, std::size_t index, const window_loop::KeyEvent& k) {
  ui_shell::RootWindow& root = app.roots[index];
  RootInput& v = root_port(app, index);
  ui_shell::AppHooks& h = app.hook();
  if (!k.pressed) {
    if (k.named == keys::kNone && k.character == "`" && v.ids_overlay()) {
      v.set_ids_overlay(false);
      root.push_reason("input");
    }
    return;
  }
  // Pushed before anyone is asked, so a press redraws this window even when nothing takes it.
  root.push_reason("input");
  // An answered prompt waits only for its owner to take the answer: the
  // keys after the answer are the window's again (an owner that never took
  // it left every shortcut typed into a dialog nobody saw any more).
  if (v.prompt_open() && !v.prompt_answered()) {
    prompt_key(app, index, v, k);
    return;
  }
  if (v.modal_active()) {
    modal_key(app, index, v, k);
    return;
  }
  const bool shift = ui_shell::shift_held(app.modifiers);
  const bool ctrl = ui_shell::ctrl_only(app.modifiers);
  if (index == 0 && v.browser_drawer_open()) {
    // True means the key asks the drawer to close. Taken or not, the key stops here, so no hotkey
    // fires behind an open drawer.
    if (v.browser_key(k, shift, ctrl)) {
      v.browser_set_open(false);
      if (h.has_document_host(app)) h.host_set_browser_open(app, false);
    }
    h.after_input(app, 0);
    return;
  }
  // Stands before the deck and the hotkeys, so Escape ends the drag and does not also walk down
  // `escape_ladder`.
  if (k.named == keys::kEscape && app.panel_drag) {
    h.end_drag(app);
    h.after_input(app, index);
    return;
  }
  // Repeats are left out, so holding Ctrl+V pastes once. When the clipboard has no text or the
  // deck refuses it, the key falls through to the hotkeys, where v works only without Ctrl and
  // nothing happens.
  const bool paste_key = ctrl && !k.repeat && one_char(k) == 'v';
  if (paste_key) {
    if (auto text = h.clipboard_text(app); text && v.deck_paste(*text)) {
      root.push_reason("input");
      h.after_input(app, index);
      return;
    }
  } else if (v.deck_edit_key(k, shift, ctrl)) {
    root.push_reason("input");
    h.after_input(app, index);
    return;
  }
  // Keys not in `viewer_key`, such as F12 or m, still get through while pages show.
  if (v.has_deck() && v.deck_shows_pages() && viewer_key(k)) return;
  if (k.named != keys::kNone) {
    named_hotkey(app, index, v, k);
  } else if (const char c = one_char(k)) {
    // A pane that holds the keys keeps its letters, taken or not: a letter
    // typed into a grid never switches the look or the user.
    if (ui_shell::no_ctrl_or_super(app.modifiers) && v.pane_holds_keys()) return;
    char_hotkey(app, index, v, c);
  }
}

}  // namespace app_loop
