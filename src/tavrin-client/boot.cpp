// Sections:
//   1. decisions before anything connects
//   2. knobs, phases and the modal host's date
//   3. the hostings' checks
//   4. boot_app, in the order of its steps
#include "tavrin-client/boot.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>

#include "app-loop/app_loop.hpp"
#include "app-loop/executor_adapter.hpp"
#include "assistant-window/assistant_window.hpp"
#include "base/panic.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/hub_window.hpp"
#include "studio/studio.hpp"
#include "team-slot/feed.hpp"
#include "wire-slot/wire_slot.hpp"
#include "hub-slot/look.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/hub_wire_listing.hpp"
#include "tavrin-client/agent_host.hpp"
#include "tavrin-client/data_host.hpp"
#include "tavrin-client/wire_host.hpp"
#include "wire-slot/wire_slot.hpp"
#include "tavrin-client/team_host.hpp"
#include "tavrin-client/editor_host.hpp"
#include "tavrin-client/asset_host.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/inspector_host.hpp"
#include "asset-slot/slot.hpp"
#include "tavrin-client/teams_window_sync.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/live_boot.hpp"
#include "tavrin-client/live_host.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-client/look.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/satellites.hpp"
#include "tavrin-client/shell_handoff.hpp"
#include "tavrin-client/tab_factories.hpp"
#include "ui-shell/notices.hpp"
#include "ui-shell/secondary_windows.hpp"
#include "window-loop/window_helpers.hpp"

namespace tavrin_client {

namespace {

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
    // Their lines are written where the data client is built.
    d.data_workers = workers.value;
    d.prep_limit = prep->value;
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
  // The host clock: the today stamp (the one reader of DASH_TODAY, which
  // says when it ignores a value) read as a date; eight digits that name
  // no calendar day leave the host on the clock's own date.
  if (const auto date = base::parse_eight_digit(document_host::today_stamp(env))) return *date;
  return base::today_utc();
}

// ---------------------------------------------------------------------------
// 3. the hostings' checks

std::optional<std::string_view> hosting_fault(const Hostings& h) {
  if (h.teams_body && h.teams_body_feed != h.team_feed)
    return "the Teams pane was built over a feed that is not the app's (the live swap must precede every hosting)";
  if (h.run_feed != h.agent_feed)
    return "the Studio's Run section was built over a feed that is not the app's (the live swap must precede every "
           "hosting)";
  if (h.define_slot != h.asset_slot)
    return "the Studio's Define section was built over an asset feed that is not the app's (the live swap must "
           "precede every hosting)";
  if (h.data_section_slot != h.data_slot)
    return "the Studio's Data section was built over a data feed that is not the app's (the refused swap must "
           "precede every hosting)";
  if (h.wire_section_slot != h.wire_slot)
    return "the Studio's Wire section was built over a wire feed that is not the app's (the live swap must precede "
           "every hosting)";
  for (const auto& shell : h.assistant_shells)
    if (!shell || *shell != h.hub_shell)
      return "an assistant was built over a feed that is not the app's (the live swap must precede every hosting)";
  if (h.assistant_kinds[0] != 0 || h.assistant_kinds[1] != 1)
    return "an assistant pane sits at a slot whose kind it does not speak";
  if (!h.init) return "just built";
  return std::nullopt;
}

void check_hostings(ui_shell::App& app, studio::Studio* studio) {
  ClientApp& c = client(app, "the hosting checks");
  Hostings h;
  h.team_feed = c.teams ? c.teams->feed.get() : nullptr;
  if (TeamsHost* teams = teams_host(app)) {
    h.teams_body = true;
    h.teams_body_feed = shown_feed(*teams);
  }
  h.agent_feed = c.agent.get();
  h.asset_slot = c.assets.get();
  h.data_slot = c.data.get();
  h.wire_slot = c.wire.get();
  if (studio != nullptr) {
    h.run_feed = studio->run() ? studio->run()->feed().get() : nullptr;
    h.define_slot = studio->define().slot().get();
    h.data_section_slot = studio->data() ? studio->data()->slot().get() : nullptr;
    h.wire_section_slot = studio->wire().slot().get();
  } else {
    // No Studio: no section reads anything, and none is to be checked.
    h.run_feed = h.agent_feed;
    h.define_slot = h.asset_slot;
    h.data_section_slot = h.data_slot;
    h.wire_section_slot = h.wire_slot;
  }
  h.hub_shell = c.hub_shell.get();
  for (std::size_t i = 0; i < 2; ++i) {
    AssistantHost* a = assistant_host(app, i);
    if (a == nullptr) continue;
    h.assistant_shells[i] = a->window().slot().shell_handle().get();
    h.assistant_kinds[i] = static_cast<std::uint8_t>(a->window().kind());
  }
  h.init = app.init != nullptr;
  const std::optional<std::string_view> fault = hosting_fault(h);
  TAVRIN_ASSERT(!fault, "{}", fault.value_or(""));
}

// ---------------------------------------------------------------------------
// 4. boot_app

namespace {

}  // namespace

dashboard_gfx::RenderConfig render_config(const ViewerKnobs& knobs) {
  dashboard_gfx::RenderConfig config;
  if (knobs.fixed_clock) config.fixed_step_ms = knobs.frame_step;
  config.texture_override = knobs.texture_cap;
  config.raster.rebuild_cap = knobs.rebuild_cap;
  const auto& ab = knobs.ab_skips;  // in kAbSkipNames order
  config.diag = {ab[0], ab[1], ab[2], ab[3], ab[4], ab[5], ab[6]};
  config.lod_k = knobs.lod_k;
  config.lod_glass = knobs.lod_g;
  config.lod_allowance_ms = knobs.lod_ms;
  // The render core's copy of DASH_PERF asks the device for timestamp
  // queries and builds the main window's GPU clock; the bracket mode is
  // that clock's.
  config.gpu_timing = knobs.perf;
  config.scratch_bracket = knobs.gpu_bracket_scratch;
  config.perf_report = knobs.perf_report;
  return config;
}

namespace {

// The wall clock at boot, in milliseconds since 1970 (0 before it).
std::uint64_t wall_ms_now() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

}  // namespace

BuiltRoot build_root_content(ClientApp& c, const dashboard_gfx::ExecutorInfo& info, const os::Env& env,
                             const std::optional<ui_shell::WorkerPool>& pool, bool main) {
  BuiltRoot out;
  // The viewer over the size's metrics and the kit's panels, with the
  // executor's texture ceiling (direct drawing needs a multisampled target).
  dashboard::ViewerMetrics vm;
  vm.v = viewer_metrics(c.look->size, main);
  auto viewer = dashboard::Viewer::create(*c.fonts, {}, vm, c.kit->panels);
  viewer->set_texture_limit({info.max_texture_2d, info.ready && info.sample_count >= 2});
  // Its recordings draw their lists from the executor's pool, where the
  // render side gives back those of the scenes it retires.
  if (c.draw_lists) viewer->set_buffer_pool(c.draw_lists);
  // The title-bar buttons, the theme, the viewer settings from the
  // environment with their lines.
  auto root = std::make_unique<ClientRoot>(modal_host_date(env), *c.fonts);
  root->modal.with_access(c.teams ? c.teams->feed : nullptr, &c.people.directory);
  root->metrics = vm.v;
  root->browser = browser_metrics(c.look->size);
  root->buttons = window_loop::titlebar_buttons();
  root->modal.seed = [] {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::floor<std::chrono::seconds>(now);
    return modal_seed(secs.count(), static_cast<std::uint32_t>((now - secs).count() % 1'000'000'000));
  }();
  out.lines = apply_viewer_settings(*viewer, env, pool.has_value());
  // The viewer paints and routes the shared prompt and the modal host.
  attach_root_modals(*root, *viewer, *c.fonts, c.registry.get());
  auto dashboards = std::make_unique<RootDashboards>(std::move(viewer), *c.fonts, c.kit->panels, c.look, pool);
  out.dashboards = dashboards.get();
  root->viewer = std::move(dashboards);
  out.root = std::move(root);
  return out;
}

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
  c.draw_lists = adapter->handle().shared_state()->draw_lists();

  // 5-6 (and 7's settings). Every refusal before anything connects.
  auto decided = decide_boot(env, app.ctl_pool.has_value());
  if (!decided) refuse(decided.error());
  BootDecision& d = *decided;
  c.env_name = d.mode.app_mode.env;
  write_lines(d.lines);
  // 7. The live services (none in MOCK and REPLAY). 8: of this build's
  // feeds, the data feed takes the build pool (below, with the data slot).
  auto live = start_live_services(d.mode.mode, {&env, c.env_name, d.mode.capture, app.ctl_pool.has_value(),
                                                std::optional<EventPost>(post_through(app.proxy)), app.ctl_pool});
  if (!live) refuse(live.error());
  c.live = std::move(*live);
  // A live run lists only the service's people: the built-in ones (and the
  // built-in current user) are not on it, so the directory starts empty
  // before anything borrows it and fills from the user service.
  if (c.live) c.people = BuiltInPeople{};
  // The team feed: the live one replaces the seeded mock before any modal
  // host takes its handle, so every holder shares the one feed.
  c.teams = make_team_host(c.live ? c.live->team_feed : nullptr);
  // The data slot: the live feed in place of the seeded mock, and the build
  // pool for its page builds.
  c.data = make_data_slot(c.live ? c.live->data_feed : nullptr, app.pipeline_pool);
  // The wire slot: the live one (over the run's one session) in place of
  // the mock, before anything hosts it; the pipeline pool decodes its
  // pushed feed frames.
  c.wire = make_wire_slot(c.live ? c.live->wire_slot : nullptr, app.pipeline_pool);
  c.wire_service = std::make_shared<wire_slot::SlotService>(c.wire);
  // The agent feed: the live one in place of the mock agents, and the build
  // pool for its template parses and memory flattens.
  c.agent = make_agent_feed(c.live ? c.live->agent_feed : nullptr, app.pipeline_pool);
  // The asset slot: the live one (the explorer shell over the run's one
  // session, its pump on the "ctl" pool) in place of the seeded mock store,
  // before the Studio or the editor window takes a handle.
  c.assets = make_asset_slot(c.live ? c.live->asset_slot : nullptr);

  // The hub's one shell: in a live run the one fed shell over the run's
  // session and the hub's REST client, else the mock corpus (its first
  // account is the local user, and authors every hosting's fixtures); its
  // feed-index builds run on the pipeline pool. Then the people directory
  // its hostings read.
  if (c.live && c.live->session && c.live->rest.hub) {
    c.hub_shell = hub_slot::live_shell(c.live->session->shared(), c.live->rest.hub, hub::mock::seed_accounts().front());
  } else {
    c.hub_shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
  }
  if (app.pipeline_pool) (void)hub_slot::attach(*c.hub_shell, *app.pipeline_pool);
  c.hub_directory = hub_slot::make_directory_cell(c.people.directory);
  const hub_slot::LookSource hub_look = [theme = c.theme_index, look = c.look] {
    return hub_slot::WindowLook{ui_paint::theme_for_window(*theme), look->font};
  };

  // The text settings the Hub slide, every hub tab and both assistant
  // windows share, at the look's size (the look's changes move them).
  c.hub_text = hub_slot::make_text_settings(std::min<std::uint32_t>(c.look->size, 2));
  const std::shared_ptr<hub_slot::TextSettingsCell> hub_text = c.hub_text;

  // 9. Component kinds: the two data view kinds and the hub's ("hub.v1",
  // each tab a hub slot over the one shell), the tab-box kit and the
  // docking panel factory.
  c.registry = std::make_shared<ui_core::ComponentRegistry>();
  c.kit = std::make_shared<DashboardKit>(build_dashboard_kit(
      *c.registry, *c.fonts, c.look, *c.theme_index, app.pipeline_pool, wall_ms_now(),
      hub_slot::hub_tab_factory({hub_look, c.hub_directory, c.hub_shell, hub_text, c.fonts})));
  // The two assistant windows' bodies over the same shell, built hidden.
  const std::array<bool, 2> assistants = boot_assistant_windows(app, hub_text);

  // 10, 13. The viewer with its title-bar buttons, theme, settings and the
  // modal host it paints and routes.
  const dashboard_gfx::ExecutorInfo info = adapter->handle().info();
  BuiltRoot built = build_root_content(c, info, env, app.pipeline_pool, true);
  write_lines(built.lines);
  std::unique_ptr<ClientRoot> root = std::move(built.root);
  RootDashboards* main_viewer = built.dashboards;
  *c.theme_index = root->theme;

  // The deck owns the Studio; the hosting checks read its sections.
  studio::Studio* studio_slide = nullptr;
  // 12. The deck of slides over the main viewer, in the motion
  // DASH_DECK_MOTION picks: the Hub window body over the hub shell (slide
  // 1, its look applied at once) and the Studio (slide 2, Define current);
  // the launcher along the rail switches between them.
  {
    auto hub_slot = std::make_unique<hub_slot::HubSlot>(hub_look, c.hub_directory, c.hub_shell,
                                                        hub_slot::HubHostOptions::hub_window(), *c.fonts);
    hub_slot->share_text_settings(hub_text);
    hub_slot->sync_look();
    auto hub_window = std::make_unique<hub_slot::HubWindow>(std::move(hub_slot), *c.fonts);
    // The Studio over the wire slot, the studio outbox and ask queue, the
    // people directory, the agent feed (its Run section) and the data slot
    // (its Data section); its look follows the application's look cell. Its
    // Define section explores the application's one asset slot, preparing
    // on the pipeline pool.
    if (!c.wire) c.wire = wire_slot::WireSlot::start_mock();
    // A secondary click on a hub channel offers "Show on dashboard" for the
    // main window's dashboards and "Show changes", each for the topics the
    // wire slot publishes or lists on it.
    hub_window->set_wire_listing(hub_wire_listing(c.wire, [&app] {
      std::vector<std::pair<std::uint64_t, std::string>> out;
      if (RootDashboards* d = main_dashboards(app))
        for (const dashboard::DashboardEntry& e : d->viewer().dashboards) out.emplace_back(e.id, e.name);
      return out;
    }));
    auto studio_body = std::make_unique<studio::Studio>(
        [theme = c.theme_index] { return ui_paint::theme_for_window(*theme); },
        [look = c.look] { return studio::LookCell{look->size, look->font, look->version, 0}; }, c.wire,
        c.studio_outbox, c.studio_inbox, c.hub_directory, *c.fonts, c.agent, c.data, app.pipeline_pool, c.assets);
    studio_slide = studio_body.get();
    BuiltDeck deck = build_deck(*main_viewer, *c.fonts, document_host::deck_motion_from_env(), std::move(hub_window),
                                // The launcher's "AI" entry heads the rail: it opens the Vezevuru RA
                                // (its greeting comes from the hub's counterpart) and closes it again.
                                std::move(studio_body), /*ai_entry=*/true);
    main_viewer->set_deck(deck.host.get());
    root->deck = std::move(deck.host);
    write_line(deck.line);
  }

  // The dashboards the host restored to windows of their own at boot.
  std::vector<std::pair<dashboard::DashboardEntry, window_loop::WindowAttributes>> restored;
  // 14. The document host of the mode: the dashboards on the live
  // dashboard service, the mock store over the mock data engine, or a
  // replay of a capture (refused, exit 1, when it cannot be opened).
  {
    auto builder = std::make_shared<document_host::DockContentBuilder>(*c.registry, c.kit->kit, c.kit->ctx,
                                                                       c.kit->panels);
    document_host::HostContext hctx;
    hctx.builder = builder.get();
    hctx.registry = c.registry.get();
    c.builder = builder;
    if (d.mode.mode == RunMode::Replay) {
      TAVRIN_ASSERT(d.mode.replay.has_value(), "a replay run carries its replay setting");
      auto started = start_replay_host(*d.mode.replay, env, std::move(hctx), c.wire_service.get());
      if (!started) refuse(replay_arm_refusal(started.error()));
      c.host = std::move(*started);
    } else if (c.live) {
      c.host = start_live_host(*c.live, env, d.mode.capture, std::move(hctx), c.wire_service.get());
    } else {
      c.host = start_mock_host(env, c.env_name, std::move(hctx), c.wire_service.get());
    }
    // The drawer's rows read owners' photos from the people directory.
    c.host->set_people(&c.people.directory);
    // The signed-in person at the rail's foot (the drain keeps it current).
    const auto [who, display] = signed_in(*c.host);
    main_viewer->viewer().set_identity(who, display);
    // The control host steers the viewers beside the document host.
    c.control = std::make_unique<ControlSlot>();
    // The first answers land before the first frame when the store has them.
    // A dashboard the workspace keeps in a window of its own gets that
    // window, asked for once the main window is a root window (step 16):
    // placed on the main viewer instead, it would be recorded there by the
    // next save and the user's arrangement lost.
    const double boot_scale = root_window->scale_factor();
    host_step(
        *c.host, *main_viewer,
        [&restored](dashboard::DashboardEntry entry, window_loop::WindowAttributes attributes) {
          restored.emplace_back(std::move(entry), std::move(attributes));
        },
        boot_scale);
  }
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
  if (c.golden) {
    // The shell's frame tick steps the run; the read-back lands through
    // the frame hooks.
    app.init->golden = std::make_unique<ScriptedGolden>(*c.golden);
    hooks.on_readback = [&app](ui_shell::WindowId window, float s, const dashboard_gfx::notice::Readback& r) {
      golden_readback(app, window, s, r.pixels);
    };
  }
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
  for (auto& [entry, attributes] : restored) open_restored_satellite(app, std::move(entry), std::move(attributes));

  // 17. The look: the workspace record is the document host's; without it
  // the defaults stand, applied through the same path a restore takes.
  apply_theme(app, *c.theme_index, "damage");
  apply_look(app, c.look->size, c.look->font, c.look->motion, "damage");
  if (c.host) {
    restore_recorded_look(app, *c.host);
    // From here on every change of the look is recorded; the defaults and
    // the restore above are not (they would write over what was kept).
    c.workspace = host_workspace(c.host, *c.theme_index, *c.look);
  }

  // 18. The secondary windows, requested hidden: the dashboard browser
  // (the main viewer's), the two assistants, the event inspector (on the
  // pipeline pool), the editor (built here, with an empty editor) and Teams
  // & people (over the team feed).
  ui_shell::BootWindows which;
  which.browser = true;
  which.assistants = assistants;
  which.inspector = boot_inspector_window(app);
  which.editor = boot_editor_window(app);
  // No editor body, no editor window: asset editing is off this session
  // (a window refused later turns it off through `secondary_refused`).
  if (!which.editor && c.assets) c.assets->disable_editing();
  which.teams = boot_teams_window(app);
  which.teams_live = c.teams && c.teams->feed->arm == team_slot::Arm::Live;
  which.browser_layer_env = std::getenv("DASH_BROWSER_LAYER");
  if (c.golden) which.golden_scene = golden_scenes()[c.golden->scene].name;
  ui_shell::request_secondary_windows(app, which);
  // Every body and the deck exist: each hosting reads the application's
  // feed, as the live swaps before every hosting make sure.
  check_hostings(app, studio_slide);
  // 19.
  write_line(kInitCompleteLine);
  // With the performance report on, the memory line a few seconds after the
  // first frame, when the first frames have made the windows' targets and the
  // cards' records (the frame hooks start its wait at that frame).
  if (hooks.frame_perf) hooks.memory_line_delay = kMemoryLineDelay;
  // 20. The main window's clock: a scripted golden run steps it by the
  // fixed 1/60 s, any other run follows the wall clock at the monitor's
  // frame period.
  result.root_options.pacing = c.golden ? 2 : 0;
  result.root_options.fixed_step = 1.0f / 60.0f;
  result.root_options.size = root_window->inner_size();
  result.root_options.scale = static_cast<float>(scale);
  result.root_options.period = period;
  result.setup.phase_off = !phase_ms.has_value();
  if (phase_ms) result.setup.phase_lead = *phase_ms;
  result.setup.coalesce_reasons = {"damage", "sweep"};
  return result;
}

}  // namespace tavrin_client
