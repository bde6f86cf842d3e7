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
// Frame thread only. Heavy headers stay out: the slot's types are forward
// declared.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hub_slot {
struct CreatedChannel;
}
namespace modal_host {
class ModalHost;
}
namespace team_slot {
class TeamFeed;
class TeamSlot;
}  // namespace team_slot
namespace ui_shell {
class App;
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
  // The root windows' modal hosts as the last pump found them (scratch).
  std::vector<modal_host::ModalHost*> hosts;
  // Who holds each dashboard, as last handed to the document host (people
  // by e-mail, teams as "team:{id}").
  std::map<std::string, std::vector<std::string>> dashboard_holders;
};

// The host over the live feed when there is one, else over a freshly
// seeded mock feed.
std::shared_ptr<TeamHost> make_team_host(std::shared_ptr<team_slot::TeamFeed> live);
// The access step of the slot pump (after the wire pump): the Hub's "Who
// has access…" on a channel (the Share dialog on it), the modal hosts'
// open-team requests, the "Who can see this?" asks of the channels the hub
// created (`channels`) and of the document host's new dashboards, the
// picker's answers and their grants, the people directory, the team slot's
// own pump (span "team.pump") and its refusal line; a moved slot redraws
// the windows showing a room it feeds and the Teams & people window when it
// is shown, and counts "live.team.moved".
void run_team_slot(ui_shell::App& app, ClientApp& c, std::vector<hub_slot::CreatedChannel> channels);
// When the feed next wants a pump: the mock's while it holds work, the live
// arm's while the model or the shell holds what a window asked for unsent
// (the replies wake the loop themselves).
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
