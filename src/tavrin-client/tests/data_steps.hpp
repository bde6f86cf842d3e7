// What a user does in the Studio's Data section on the real windows of a
// run (xdotool on the program's own X server): a statement typed into the
// SQL editor over what it held, and run with Ctrl+Return.
#pragma once

#include <string>

#include "user_run.hpp"

namespace tavrin_client::user_run {

// Where a 1600 x 900 main window draws the Data section's SQL editor text.
inline constexpr int kDataEditorX = 850, kDataEditorY = 230;

// A click into the editor, its text cleared (select-all and Backspace, then
// Backspaces from the end for any text the selection left), `sql` typed
// and run, each key once the main window holds the keys; false, with
// nothing typed, when it never took them.
inline bool run_statement(const ProgramOnDisplay& run, const Geometry& main, const std::string& sql) {
  const std::string window = run.window("^dashboard ");
  run.click(main, kDataEditorX, kDataEditorY);
  if (!run.key_in(window, "ctrl+a") || !run.key_in(window, "BackSpace") || !run.key_in(window, "ctrl+End") ||
      !run.wait_focus(window))
    return false;
  run_tool(run.display(), {"xdotool", "key", "--repeat", "80", "--delay", "5", "BackSpace"});
  if (!run.wait_focus(window)) return false;
  run_tool(run.display(), {"xdotool", "type", "--delay", "15", sql});
  return run.key_in(window, "ctrl+Return");
}

}  // namespace tavrin_client::user_run
