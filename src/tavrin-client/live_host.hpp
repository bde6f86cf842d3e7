#pragma once
// The document host of a LIVE or CAPTURE run: the dashboards on the live
// dashboard service. The host takes the dashboard machine's shell from the
// live services into its `Live` arm, and the open dashboards' data view tabs
// trade with the same shell's data view service.
//
// Built once at boot on the frame thread; the drain reaches the shell again
// through `live_dashboard_shell` to hand it the dashboard lane's frames.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "document-host/persist_host.hpp"
#include "os/env.hpp"
#include "tavrin-client/boot_settings.hpp"
#include "wire/service.hpp"

namespace tavrin_dashboard {
class DashboardShell;
}
namespace tavrin_user {
class UserShell;
}

namespace tavrin_client {

struct LiveServices;

inline constexpr std::string_view kPassiveCaptureLine =
    "[app] passive capture: ordinary dashboard selection and workspace records; capture adds no dashboard opens";

// The `Live` host over `live`'s dashboard shell (moved into the host). An
// active capture keeps the host's records under "{capture}/capture-state"
// and opens every readable dashboard; a passive capture writes its line and
// leaves the ordinary records. Writes nothing else.
std::unique_ptr<document_host::PersistHost> start_live_host(LiveServices& live, const os::Env& env,
                                                            const std::optional<CaptureSetting>& capture,
                                                            document_host::HostContext ctx,
                                                            wire::WireService* wire = nullptr);

// The dashboard machine's shell of a `Live` host; none for the other arms.
tavrin_dashboard::DashboardShell* live_dashboard_shell(document_host::PersistHost& host);

// When a `Live` host's shell must be pumped for a fetch it tries again (its
// replies wake the loop by themselves, a retry's time does not); `wall_ms`
// is the wall clock the shell's deadline is on. None for the other arms.
std::optional<std::chrono::steady_clock::time_point> live_dashboard_wake(document_host::PersistHost& host,
                                                                         std::chrono::steady_clock::time_point now,
                                                                         std::uint64_t wall_ms);

// When a live run's user shell must be pumped for a photo or directory
// fetch it tries again; none while nothing waits.
std::optional<std::chrono::steady_clock::time_point> live_users_wake(const tavrin_user::UserShell& users,
                                                                     std::chrono::steady_clock::time_point now,
                                                                     std::uint64_t wall_ms);

}  // namespace tavrin_client
