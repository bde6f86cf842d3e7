// Process entry: the log first, then the banner, the build age and the main
// window's description; the window shell takes over from there.
#include "base/debug.hpp"
#include "base/log.hpp"
#include "os/env.hpp"
#include "os/thread_name.hpp"
#include "tavrin-client/app_info.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-client/shell_handoff.hpp"
#include "tavrin-client/startup.hpp"

int main() {
  using namespace tavrin_client;
  os::set_thread_name("main");

  // 1. The log, before anything else can want it. Exits when it cannot.
  LogSetup log = setup_logging();

  // 2. The banner always says PROD: it names the build, not the run.
  base::log::warn("tavrin_client", "{} {} ({}) -- logging to {}", kAppName, kVersion, kBuildDefaultEnv,
                  base::log_safe(log.folder.string()));

  // 3. How old this binary is, straight to standard error.
  write_build_age_line();

  // 4.-6. The main window.
  const os::Env env = os::Env::process();
  const WindowSize size = window_size_from_env(env);
  const window_loop::WindowAttributes attributes = window_attributes(kMainWindowTitle, size.width, size.height);

  // 7. The window shell runs the event loop until the application quits.
  run_shell(attributes);

  // 8. `log` goes out of scope last: its folder, then the guard, which
  // flushes and closes the log. A scripted run that wrote no capture ends
  // with exit code 3.
  return golden_exit_code();
}
