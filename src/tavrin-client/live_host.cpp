/*
 * Builds the document host of a live or capture run around the dashboard shell, then lets the
 * frame loop find that shell again and learn when it is next due. `start_live_host` moves the
 * shell into an arm, gives the arm to the host and connects the shell's data view service to the
 * host's hub. The wake functions turn a shell's wall-clock due time into a steady-clock instant
 * through one shared helper.
 */
#include "tavrin-client/live_host.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "control-host/tabs/host_exchange.hpp"
#include "document-host/live/live_arm.hpp"
#include "tavrin-client/live_boot.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "tavrin-user/shell.hpp"

namespace tavrin_client {

std::unique_ptr<document_host::PersistHost> start_live_host(LiveServices& live, const os::Env& env,
                                                            const std::optional<CaptureSetting>& capture,
                                                            document_host::HostContext ctx, wire::WireService* wire) {
  TAVRIN_ASSERT(live.dashboard != nullptr, "the live services hold the dashboard shell until the host takes it");
  auto arm = std::make_unique<document_host::LiveArm>(std::move(live.dashboard));
  // The data view tabs' service is the shell's own: it lives in the arm,
  // which the host destroys after its data hub.
  tavrin_dashboard::DashboardShell* shell = &arm->shell();
  // Both branches below move `arm` away, so the shell pointer had to be taken first. It stays
  // valid because moving the unique_ptr does not move the arm itself.
  std::unique_ptr<document_host::PersistHost> host;
  if (capture && !capture->passive) {
    const std::filesystem::path state = std::filesystem::path(capture->dir) / "capture-state";
    host = std::make_unique<document_host::PersistHost>(std::move(arm), state, state / "unused-live-store.json",
                                                        std::move(ctx), false);
    host->set_capture_run(true);
  } else {
    if (capture) write_line(kPassiveCaptureLine);
    host = document_host::PersistHost::new_live(env, live.env_name, std::move(arm), std::move(ctx));
  }
  // Aliasing an empty shared_ptr gives a pointer with no owner: it frees nothing and does not keep
  // the shell alive.
  std::shared_ptr<dataview::DataViewBackend> service(std::shared_ptr<void>(), &shell->data_view());
  host->set_data_hub(std::make_unique<control_host::dvtab::HubExchange>(std::move(service), wire));
  return host;
}

namespace {

// A wall-clock due time (ms since the Unix epoch) as an instant of the frame
// loop's clock.
std::optional<std::chrono::steady_clock::time_point> wake_at(std::optional<std::int64_t> due,
                                                             std::chrono::steady_clock::time_point now,
                                                             std::uint64_t wall_ms) {
  if (!due) return std::nullopt;
  // A retry is never more than a minute away; the clamp keeps the sum in range.
  const std::uint64_t at = *due < 0 ? 0 : static_cast<std::uint64_t>(*due);
  // Comparing before subtracting keeps the unsigned difference from wrapping. Due 5000 at wall
  // time 3500 leaves 1500 ms; due 3000 leaves 0, so an overdue retry wakes at `now`. The cap is 24
  // hours.
  const std::uint64_t left = at > wall_ms ? std::min<std::uint64_t>(at - wall_ms, 86'400'000) : 0;
  return now + std::chrono::milliseconds(static_cast<std::int64_t>(left));
}

}  // namespace

tavrin_dashboard::DashboardShell* live_dashboard_shell(document_host::PersistHost& host) {
  if (host.mode() != document_host::HostMode::Live) return nullptr;
  // The pointer is borrowed from the host's arm, and callers must handle null.
  auto* arm = dynamic_cast<document_host::LiveArm*>(&host.arm());
  return arm != nullptr ? &arm->shell() : nullptr;
}

std::optional<std::chrono::steady_clock::time_point> live_dashboard_wake(document_host::PersistHost& host,
                                                                         std::chrono::steady_clock::time_point now,
                                                                         std::uint64_t wall_ms) {
  tavrin_dashboard::DashboardShell* shell = live_dashboard_shell(host);
  if (shell == nullptr) return std::nullopt;
  return wake_at(shell->next_due(), now, wall_ms);
}

std::optional<std::chrono::steady_clock::time_point> live_users_wake(const tavrin_user::UserShell& users,
                                                                     std::chrono::steady_clock::time_point now,
                                                                     std::uint64_t wall_ms) {
  return wake_at(users.next_due(), now, wall_ms);
}

}  // namespace tavrin_client
