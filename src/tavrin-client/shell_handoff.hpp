#pragma once
// The hand-off from the process entry to the window shell: builds the
// shell's run arguments (the main window, the two shared records, the boot,
// the "ctl" pool builder) and runs the event loop until the application
// quits. The first resume runs `boot_app` (boot.hpp).
#include "window-loop/window_loop.hpp"

namespace tavrin_client {

void run_shell(window_loop::WindowAttributes main_window);

}  // namespace tavrin_client
