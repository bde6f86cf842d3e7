#include "tavrin-client/shell_handoff.hpp"

#include "app-loop/app_loop.hpp"
#include "os/env.hpp"
#include "tavrin-client/ctl_pool.hpp"
#include "tavrin-client/viewer_knobs.hpp"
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
  // Until the full boot lands, the first resume registers the main window
  // and starts the render side with the viewer settings of the environment.
  args.boot = [](ui_shell::App& app, const ui_shell::shell::BootContext& context) {
    const ViewerKnobs knobs = viewer_knobs_from_env(os::Env::process());
    dashboard_gfx::RenderConfig config;
    config.texture_override = knobs.texture_cap;
    config.lod_k = knobs.lod_k;
    config.lod_glass = knobs.lod_g;
    config.lod_allowance_ms = knobs.lod_ms;
    config.scratch_bracket = knobs.gpu_bracket_scratch;
    config.perf_report = knobs.perf_report;
    return app_loop::attach_render(app, context, register_main_window(app, context), config);
  };
  args.ctl_pool = ctl_pool_threads;
  ui_shell::shell::run(std::move(args));
}

}  // namespace tavrin_client
