#include "tavrin-client/shell_handoff.hpp"

#include "tavrin-client/ctl_pool.hpp"
#include "ui-shell/notices.hpp"

#include <chrono>

namespace tavrin_client {

ui_shell::shell::BootResult register_main_window(ui_shell::App& app, const ui_shell::shell::BootContext& context) {
  ui_shell::RootWindow root;
  root.window = context.root;
  root.window_id = context.root->id();
  root.created = std::chrono::steady_clock::now();
  app.roots.push_back(std::move(root));
  ui_shell::set_perf_root_window(context.root->id());
  ui_shell::shell::BootResult result;
  result.setup.start = std::chrono::steady_clock::now();
  return result;
}

void run_shell(window_loop::WindowAttributes main_window) {
  ui_shell::shell::RunArgs args;
  args.root_attributes = std::move(main_window);
  // The two shared records start empty: no performance record (the report
  // is off) and no tool-animation windows.
  args.perf_record = nullptr;
  args.tool_anim_windows = std::make_shared<std::set<ui_shell::WindowId>>();
  args.boot = register_main_window;
  args.ctl_pool = ctl_pool_threads;
  ui_shell::shell::run(std::move(args));
}

}  // namespace tavrin_client
