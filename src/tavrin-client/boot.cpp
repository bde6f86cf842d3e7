// Sections:
//   1. decisions before anything connects
//   2. knobs, phases and the modal host's date
//   3. boot_app, in the order of its steps
#include "tavrin-client/boot.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app-loop/app_loop.hpp"
#include "base/panic.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/look.hpp"
#include "tavrin-client/shell_handoff.hpp"
#include "tavrin-client/tab_factories.hpp"
#include "ui-shell/notices.hpp"
#include "window-loop/window_helpers.hpp"

namespace tavrin_client {

namespace {

void write_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

void write_lines(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) write_line(l);
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. decisions before anything connects

std::expected<BootDecision, Refusal> decide_boot(const os::Env& env, bool has_ctl_pool) {
  BootDecision d;
  auto mode = decide_mode(env, build_workspace_dir());
  if (!mode) return std::unexpected(mode.error());
  d.mode = std::move(*mode);
  append(d.lines, d.mode.lines);
  // An unknown golden scene ends the start (exit 2) before anything
  // connects, rather than after the live services started.
  auto golden = GoldenRun::from_env(env);
  if (!golden) return std::unexpected(golden.error());
  d.golden = std::move(*golden);
  if (d.mode.mode == RunMode::Live) {
    const auto workers = data_workers_from_env(env);
    auto prep = data_prep_limit_from_env(env);
    if (!prep) return std::unexpected(prep.error());
    if (!has_ctl_pool) return std::unexpected(no_control_pool_refusal());
    d.data_workers = workers.value;
    append(d.lines, workers.lines);
    d.prep_limit = prep->value;
    append(d.lines, prep->lines);
  }
  return d;
}

// ---------------------------------------------------------------------------
// 2. knobs, phases and the modal host's date

Reading<ViewerKnobs> boot_knobs(const os::Env& env) {
  Reading<ViewerKnobs> out;
  out.value = viewer_knobs_from_env(env);
  auto cap = rebuild_cap_from_env(env, out.value.rebuild_cap);
  out.value.rebuild_cap = cap.value;
  append(out.lines, cap.lines);
  auto ab = ab_skips_from_env(env);
  out.value.ab_skips = ab.value;
  append(out.lines, ab.lines);
  out.value.fixed_clock = golden_clock_requested(env);
  out.value.frame_step = kFrameStepMs;
  return out;
}

double phase_seconds(float frame_period) {
  constexpr double kFloor = 1.0 / 240.0;
  if (std::isnan(frame_period)) return kFloor;
  return std::max(static_cast<double>(frame_period), kFloor);
}

std::optional<std::chrono::nanoseconds> render_phase(std::optional<double> phase_ms) {
  if (!phase_ms || !(*phase_ms > 0)) return std::nullopt;
  const double ns = *phase_ms * 1e6;
  if (!std::isfinite(ns) || ns >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return std::chrono::nanoseconds{static_cast<std::int64_t>(ns)};
}

base::CivilDate modal_host_date(const os::Env& env) {
  if (const auto text = env.text("DASH_TODAY")) {
    if (const auto date = base::parse_eight_digit(*text)) return *date;
  }
  return base::today_utc();
}

// ---------------------------------------------------------------------------
// 3. boot_app

namespace {

dashboard_gfx::RenderConfig render_config(const ViewerKnobs& knobs) {
  dashboard_gfx::RenderConfig config;
  if (knobs.fixed_clock) config.fixed_step_ms = knobs.frame_step;
  config.texture_override = knobs.texture_cap;
  config.lod_k = knobs.lod_k;
  config.lod_glass = knobs.lod_g;
  config.lod_allowance_ms = knobs.lod_ms;
  config.scratch_bracket = knobs.gpu_bracket_scratch;
  config.perf_report = knobs.perf_report;
  return config;
}

// The viewer settings the environment gives, each with its line when it
// takes effect. The viewer keeps them once it is built; until then the
// lines say what the run asked for.
std::vector<std::string> viewer_setting_lines(const os::Env& env, bool pool) {
  std::vector<std::string> lines;
  append(lines, no_stage_clip_from_env(env).lines);
  append(lines, raster_k_from_env(env).lines);
  append(lines, gpu_ms_per_mtexel_from_env(env).lines);
  append(lines, raster_ms_from_env(env).lines);
  append(lines, glass_g_from_env(env).lines);
  append(lines, tier2_from_env(env).lines);
  append(lines, preview_margin_from_env(env).lines);
  append(lines, preview_breath_from_env(env).lines);
  const char* cuts = env_cuts(env, pool) ? "pool" : "inline";
  const float slow = env_cut_slow_ms(env);
  if (env_direct_draw(env)) {
    lines.push_back(fmt::format(
        "[viewer] DIRECT DRAW (the default since 2026-09-04; DASH_DIRECT_DRAW=0 for the picture path): records "
        "through the pose, no preview textures | cuts: {} (M3; DASH_CUTS=inline|pool, the default pool; the SLOW cut "
        "line's threshold {} ms, DASH_CUT_SLOW_MS)",
        cuts, slow));
    if (env_fill_legacy(env)) {
      lines.push_back(
          "[viewer] FILL LEGACY requested (DASH_FILL=legacy): the pre-cut record and depth ladder -- the A/B's "
          "baseline");
    }
  } else {
    lines.push_back(fmt::format(
        "[viewer] PICTURE PATH requested (DASH_DIRECT_DRAW=0): per-panel preview textures -- the pre-2026-09-04 "
        "default, kept for the level-of-detail read | cuts: {} (M3; DASH_CUTS=inline|pool, the default pool; the "
        "SLOW cut line's threshold {} ms, DASH_CUT_SLOW_MS)",
        cuts, slow));
  }
  return lines;
}

}  // namespace

ui_shell::shell::BootResult boot_app(ui_shell::App& app, const ui_shell::shell::BootContext& context) {
  const os::Env env = os::Env::process();
  // 1. The root window.
  std::shared_ptr<window_loop::Window> root_window = context.root;
  // 2-4. Knobs, then the render executor with its font collection; the
  // application's hooks carry the App's record.
  const Reading<ViewerKnobs> knobs = boot_knobs(env);
  write_lines(knobs.lines);
  ui_shell::shell::BootResult result;
  result.setup.start = std::chrono::steady_clock::now();
  result = app_loop::attach_render(
      app, context, std::move(result), render_config(knobs.value), nullptr,
      [](std::shared_ptr<dashboard_gfx::ExecutorHandle> executor, std::shared_ptr<ui_shell::PerfRecord> perf) {
        return std::make_unique<ClientHooks>(std::move(executor), std::move(perf));
      });
  auto& hooks = dynamic_cast<ClientHooks&>(*app.hooks);
  ClientApp& c = hooks.state;
  c.fonts = hooks.fonts.get();
  auto* adapter = dynamic_cast<app_loop::ExecutorAdapter*>(app.init->executor.get());
  TAVRIN_ASSERT(adapter != nullptr, "the executor just built");
  c.restyle_executor = [adapter] { adapter->handle().send(dashboard_gfx::command::Poke{}); };

  // 5-6 (and 7's settings). Every refusal before anything connects.
  auto decided = decide_boot(env, app.ctl_pool.has_value());
  if (!decided) refuse(decided.error());
  BootDecision& d = *decided;
  c.env_name = d.mode.app_mode.env;
  write_lines(d.lines);
  // 7-8. The live services and the feeds that take the build pool belong
  // to components not built yet: nothing connects in this build.
  if (d.mode.mode == RunMode::Live) {
    write_line("[app] LIVE requested: the session and the service machines are not part of this build -- the "
               "run shows the built-in state only");
  }

  // 9. Component kinds: none of the three kinds' components is built yet,
  // so every stored tab opens as the registry's placeholder.
  c.registry = std::make_shared<ui_core::ComponentRegistry>();
  register_component_kinds(*c.registry, KindFactories{});

  // 10-13. The main window's viewer side: metrics of the look's size, the
  // title-bar buttons, the viewer settings from the environment.
  auto root = std::make_unique<ClientRoot>(modal_host_date(env));
  root->metrics = viewer_metrics(c.look->size, true);
  root->browser = browser_metrics(c.look->size);
  root->buttons = window_loop::titlebar_buttons();
  root->modal.seed = [] {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::floor<std::chrono::seconds>(now);
    return modal_seed(secs.count(), static_cast<std::uint32_t>((now - secs).count() % 1'000'000'000));
  }();
  *c.theme_index = root->theme;
  write_lines(viewer_setting_lines(env, true));

  // 14. The document host of the mode is not built yet.
  write_line(kViewerReadyLine);

  // 15. Stall, golden run and perf; the boot record; phase durations.
  const auto stall = stall_ms_from_env(env);
  write_lines(stall.lines);
  c.stall_ms = stall.value;
  c.phase_loop = phase_loop_from_env(env);
  const auto phase_ms = phase_ms_from_env(env);
  const double scale = root_window->scale_factor();
  if (d.golden) write_line(d.golden->boot_line(scale));
  c.golden = std::move(d.golden);
  const float period = window_loop::refresh_period(*root_window);
  ui_shell::set_perf_root_window(root_window->id());
  const double phase = phase_seconds(period);
  adapter->handle().set_phase_duration(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(phase)));
  adapter->handle().set_render_phase_duration(render_phase(phase_ms));
  if (c.golden) c.golden->step = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(phase));
  app.frame_interval = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(phase));

  // 16. The first root window.
  ui_shell::RootWindow main;
  main.window = root_window;
  main.window_id = root_window->id();
  main.created = std::chrono::steady_clock::now();
  main.content = std::move(root);
  app.roots.push_back(std::move(main));
  TAVRIN_ASSERT(!app.roots.empty(), "the main root window just built");

  // 17. The look: the workspace record is the document host's; without it
  // the defaults stand, applied through the same path a restore takes.
  apply_theme(app, *c.theme_index, "damage");
  apply_look(app, c.look->size, c.look->font, c.look->motion, "damage");

  // 18. No secondary window body is built yet, so no hidden windows.
  // 19.
  write_line(kInitCompleteLine);
  // 20.
  result.setup.phase_off = !phase_ms.has_value();
  if (phase_ms) result.setup.phase_lead = *phase_ms;
  result.setup.coalesce_reasons = {"damage", "sweep"};
  return result;
}

}  // namespace tavrin_client
