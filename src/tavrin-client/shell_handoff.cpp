#include "tavrin-client/shell_handoff.hpp"

#include <memory>
#include <set>

#include "tavrin-client/boot.hpp"
#include "tavrin-client/ctl_pool.hpp"
#include "ui-shell/wrapper.hpp"

namespace tavrin_client {

void run_shell(window_loop::WindowAttributes main_window) {
  ui_shell::shell::RunArgs args;
  args.root_attributes = std::move(main_window);
  // The two shared records start empty: no performance record (the report
  // is off) and no tool-animation windows.
  args.perf_record = nullptr;
  args.tool_anim_windows = std::make_shared<std::set<ui_shell::WindowId>>();
  args.boot = boot_app;
  args.ctl_pool = ctl_pool_threads;
  ui_shell::shell::run(std::move(args));
}

}  // namespace tavrin_client
