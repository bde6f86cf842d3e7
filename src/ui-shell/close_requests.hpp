#pragma once
// Window close requests: closing the main window starts the close flow, an
// extra root window closes, a secondary window closes its body and is then
// hidden by its sync. Nothing is destroyed here; destruction and exit go
// through the shell's commands. Frame thread only.
#include "ui-shell/app.hpp"

namespace ui_shell {

void on_close_requested(App& app, WindowId window);

}  // namespace ui_shell
