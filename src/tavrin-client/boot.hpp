#pragma once
// The boot: `boot_app` turns the bare `App` that the window shell allocated
// into the running application at the first resume of the event loop, in a
// fixed order: the render executor with its settings, the run's mode and
// directories, the component kinds, the main window's viewer side with its
// modal host, the boot record with the golden run and the phase durations,
// the first root window and the restored look. It ends with "[app] init
// complete — entering event loop" on standard error.
//
// Every refusal (the mode's, the golden scene's, the live settings') is
// decided by `decide_boot` before anything connects, and carried out there
// with its exit code. Frame thread only; the boot blocks the loop until it
// returns. Once the window bodies and the deck are built it checks that
// every hosting reads the application's own feeds (`check_hostings`).
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.hpp"
#include "os/env.hpp"
#include "tavrin-client/boot_settings.hpp"
#include "tavrin-client/golden_run.hpp"
#include "tavrin-client/refusal.hpp"
#include "tavrin-client/viewer_knobs.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/wrapper.hpp"

namespace dashboard_gfx {
struct ExecutorInfo;
struct RenderConfig;
}

namespace studio {
class Studio;
}

namespace tavrin_client {

class ClientRoot;
struct ClientApp;
class RootDashboards;

// What the boot decided before building anything that connects.
struct BootDecision {
  ModeDecision mode;
  std::optional<GoldenRun> golden;
  // Live runs only.
  std::optional<std::uint32_t> data_workers;
  std::optional<std::uint32_t> prep_limit;
  // Diagnostic lines in the order the boot writes them.
  std::vector<std::string> lines;
};

// The mode (with its repository rule), the golden scene and, in live runs,
// the data settings and the control-plane pool: the first refusal in that
// order, or the decision.
std::expected<BootDecision, Refusal> decide_boot(const os::Env& env, bool has_ctl_pool);

// The executor's knobs: defaults, DASH_REBUILD_CAP, DASH_AB, DASH_GOLDEN's
// fixed clock and the frame step (1000 x the f32 1/60, as f64).
Reading<ViewerKnobs> boot_knobs(const os::Env& env);
inline constexpr double kFrameStepMs = 1000.0 * static_cast<double>(1.0f / 60.0f);
// What the render executor starts with: the knobs' texture ceiling, rebuild
// cap, A/B skips, level-of-detail budget, fixed step (golden runs only),
// GPU timing (the render core's copy of DASH_PERF) with its bracket mode,
// and the frame loop's report switch.
dashboard_gfx::RenderConfig render_config(const ViewerKnobs& knobs);

// The phase duration handed to the executor: the frame period, at least
// 1/240 s (NaN counts as 1/240 s).
double phase_seconds(float frame_period);
// DASH_PHASE_MS as a duration, when it is in force and fits one.
std::optional<std::chrono::nanoseconds> render_phase(std::optional<double> phase_ms);

// The host clock's date: the today stamp (DASH_TODAY when it is eight
// digits, else the UTC date) when it is a calendar date, else the UTC date.
base::CivilDate modal_host_date(const os::Env& env);

// The shell's first-resume handler.
ui_shell::shell::BootResult boot_app(ui_shell::App& app, const ui_shell::shell::BootContext& context);

// A root window's content as the boot builds the main one (satellite root
// windows are built the same way): the viewer over the look's size metrics
// (`main`: the first window's) and the kit's panels with the executor's
// texture ceiling, the title-bar buttons, the modal host and prompt the
// viewer paints and routes, and the viewer settings read from `env`, whose
// lines the caller writes.
struct BuiltRoot {
  std::unique_ptr<ClientRoot> root;
  RootDashboards* dashboards = nullptr;  // the root's viewer
  std::vector<std::string> lines;
};
BuiltRoot build_root_content(ClientApp& c, const dashboard_gfx::ExecutorInfo& info, const os::Env& env,
                             const std::optional<ui_shell::WorkerPool>& pool, bool main);

// What the boot's hostings read once the window bodies and the deck are
// built, beside the application's own handles (identities only). Every
// live swap precedes every hosting, so each hosting reads the
// application's object; a pair that differs is a boot built out of order.
struct Hostings {
  const void* team_feed = nullptr;        // the App's team feed
  bool teams_body = false;                // the Teams body exists (it is optional)
  const void* teams_body_feed = nullptr;  // the feed it reads
  // The Studio's sections beside the slots they show (a section that is
  // absent reads nothing).
  const void* agent_feed = nullptr;
  const void* run_feed = nullptr;
  const void* asset_slot = nullptr;
  const void* define_slot = nullptr;
  const void* data_slot = nullptr;
  const void* data_section_slot = nullptr;
  const void* wire_slot = nullptr;
  const void* wire_section_slot = nullptr;
  // The two assistant bodies: the hub shell each reads (none: no body)
  // and the kind each speaks (0 Vezevuru RA, 1 Agent Creator).
  const void* hub_shell = nullptr;
  std::array<std::optional<const void*>, 2> assistant_shells;
  std::array<std::uint8_t, 2> assistant_kinds{0, 1};
  bool init = false;  // the boot record exists
};
// The message of the first check that does not hold, in the order of the
// record's fields; none when every one holds.
std::optional<std::string_view> hosting_fault(const Hostings& h);
// Reads the hostings of a booted App (`studio`: the deck's Studio slide,
// none when the deck has none) and stops the boot with the message of the
// first broken check.
void check_hostings(ui_shell::App& app, studio::Studio* studio);

inline constexpr std::string_view kInitCompleteLine = "[app] init complete \xE2\x80\x94 entering event loop";
inline constexpr std::string_view kViewerReadyLine = "[app] viewer ready (world restoring from the service)";
// How long after the main window's first published frame (which follows
// the init complete line) the performance report's memory line is written.
inline constexpr std::chrono::milliseconds kMemoryLineDelay{5000};

}  // namespace tavrin_client
