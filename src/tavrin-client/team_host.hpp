#pragma once
// The client's side of the team slot: the application's one `TeamFeed`
// (the seeded mock at start; in live runs the boot replaces it with the
// live feed before any modal host takes a handle), its `TeamSlot`, and the
// slot's step of the per-wake slot pump over the root windows' modal hosts.
//
// In mock runs the mock dashboard store and the mock access service agree:
// the store's dashboards and their organisation flags are told to the
// access mock, and a dashboard's general access that the access mock
// accepted is set in the store.
//
// Frame thread only. In this build no pane raises a "Who can see this?"
// question and no modal host has a share dialog or a picker yet: those come
// with the access panes. The slot still runs every step, so the model, the
// directory snapshot, the live shell's pump and the refusal line are live.
// Heavy headers stay out: the slot's types are forward declared.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace team_slot {
class TeamFeed;
class TeamSlot;
}  // namespace team_slot
namespace ui_shell {
struct App;
}

namespace tavrin_client {

struct ClientApp;

struct TeamHost {
  TeamHost();
  ~TeamHost();
  std::shared_ptr<team_slot::TeamFeed> feed;
  std::unique_ptr<team_slot::TeamSlot> slot;
  // The mock dashboard store's listing (id, organisation-visible) last told
  // to the mock access service.
  std::vector<std::pair<std::string, bool>> dashboards;
};

// The host over the live feed when there is one, else over a freshly
// seeded mock feed.
std::shared_ptr<TeamHost> make_team_host(std::shared_ptr<team_slot::TeamFeed> live);
// The team step of the slot pump.
void run_team_slot(ui_shell::App& app, ClientApp& c);
// When the mock feed next wants a frame (none when idle, and never live).
std::optional<std::chrono::steady_clock::time_point> team_next_wake(const TeamHost& h,
                                                                    std::chrono::steady_clock::time_point now,
                                                                    std::chrono::steady_clock::duration frame);
// The live access shell's deadline (Unix ms; the machine sets none, so the
// frame tick's "team.job.due" never fires), and its kick.
std::optional<std::uint64_t> team_door_due(const TeamHost& h);
void team_door_kick(TeamHost& h);
// Whether the mock feed still holds work (the services-busy flag).
bool team_mock_busy(const TeamHost& h);

}  // namespace tavrin_client
