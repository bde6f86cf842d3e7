#pragma once
// The hand-off from the process entry to the window shell: builds the
// shell's run arguments (the main window, the two shared records, the "ctl"
// pool builder) and runs the event loop until the application quits.
//
// Until the application's boot exists, the first resume only registers the
// main window as the App's main root window (so its close request starts
// the close flow) and names it the profiler's root window; no render
// executor is built, so nothing is drawn.
#include "ui-shell/wrapper.hpp"
#include "window-loop/window_loop.hpp"

namespace tavrin_client {

// The first-resume step described above.
ui_shell::shell::BootResult register_main_window(ui_shell::App& app, const ui_shell::shell::BootContext& context);

void run_shell(window_loop::WindowAttributes main_window);

}  // namespace tavrin_client
