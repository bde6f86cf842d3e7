// What a user does in the Studio's Data section on the real windows of a
// run (xdotool on the program's own X server): a statement typed into the
// SQL editor over what it held, and run with Ctrl+Return.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "user_run.hpp"

namespace tavrin_client::user_run {

// Where a 1600 x 900 main window draws the Data section's SQL editor text.
inline constexpr int kDataEditorX = 850, kDataEditorY = 230;

// A click into the editor, its text cleared (select-all and Backspace, then
// Backspaces from the end for any text the selection left), `sql` typed
// and run.
inline void run_statement(const ProgramOnDisplay& run, const Geometry& main, const std::string& sql) {
  using namespace std::chrono_literals;
  run.click(main, kDataEditorX, kDataEditorY);
  std::this_thread::sleep_for(500ms);
  run.key("ctrl+a");
  run.key("BackSpace");
  run.key("ctrl+End");
  run_tool(run.display(), {"xdotool", "key", "--repeat", "80", "--delay", "5", "BackSpace"});
  run_tool(run.display(), {"xdotool", "type", "--delay", "15", sql});
  run.key("ctrl+Return");
}

}  // namespace tavrin_client::user_run
