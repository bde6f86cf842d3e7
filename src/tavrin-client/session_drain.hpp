#pragma once
// The head of the per-wake drain: the session's events delivered by router
// lane, the connection status on the main window's status line, and the
// people and avatars moved between the user service, the directory (through
// the avatar feed) and everything that shows people.
//
// Frame thread only, once per drain, after the drain's guard (the document
// host exists). The session's inbox is the one structure shared with another
// thread; it is taken whole. Each lane whose slot has its live arm (the
// dashboard machine, the hub, the agents, the assets, the teams, the data
// store, the wire) hands its frames to that arm; a lane whose slot stands on
// its mock arm has an empty arm, which drops the frame with the slot's line
// ("data" silently). Nothing here draws: what must be seen again gets a
// redraw reason on its window.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.hpp"
#include "tavrin-client/people.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/router.hpp"

namespace control_host {
class RpcAsks;
}

namespace tavrin_client {

struct LaneIndices;  // live_boot.hpp

// ---------------------------------------------------------------------------
// Connection status

enum class ConnectionKind : std::uint8_t { NoSession, Connecting, Connected, Disconnected };

struct ConnectionStatus {
  ConnectionKind kind = ConnectionKind::NoSession;
  std::uint32_t attempt = 0;  // Connecting
  std::string user, server;   // Connected
  // A connection was made once in this run: a later attempt reconnects;
  // before it, the service was never reached.
  bool reached = false;
  // Same kind; for Connecting the same attempt and whether the service was
  // reached, for Connected the same texts.
  friend bool operator==(const ConnectionStatus& a, const ConnectionStatus& b);
};

struct StatusLine {
  std::string text;
  std::uint8_t kind = 0;  // 0 fine, 1 connecting, 2 disconnected
  // The bar's word beside its dot when not the kind's own ("Connecting…",
  // "Cannot reach {where}"), and the stage's line while the service was
  // never reached after an attempt failed; both empty otherwise.
  std::string word, stage;
};
// The status line of `status` in environment `env`; `where` names the
// service's address (host and port) for a service never reached.
StatusLine status_line(const ConnectionStatus& status, std::string_view env, std::string_view where = {});
inline constexpr std::string_view kStatusIcon = "globe";

// Walks the batch in order: Authenticated sets Connected, Disconnected sets
// Disconnected, Reconnecting sets Connecting with its attempt; frames leave
// the status alone (the last status item wins). Once Authenticated was
// seen the status stays `reached`.
void apply_status_items(ConnectionStatus& status, const std::vector<auth::SessionEvent>& batch);

// The session's side of the drain on the live services.
struct SessionDrainState {
  ConnectionStatus status{ConnectionKind::Connecting, 0, {}, {}};
  std::optional<ConnectionStatus> shown;  // none before the first drain
};

// ---------------------------------------------------------------------------
// Lanes

// The live arm of each lane, by the lane's index; an empty function: the
// slot stands on its empty (mock) arm. The "dashboard" lane's arm is the
// dashboard machine's shell when the document host's arm is live.
struct LaneArms {
  std::array<std::function<void(const auth::SessionEvent&)>, 8> live;
  // The "rpc" lane: every item is offered to the dashboard calls' ask queue.
  control_host::RpcAsks* asks = nullptr;
};

// The line an empty arm writes for one dropped frame of lane `index` (none
// for "data", which drops silently, and "rpc", which has no arms).
std::optional<std::string_view> empty_arm_line(std::size_t index);

// Steps 2.4 to 2.7 of the drain over one non-empty batch: routes the frames
// (status items are not routed; heartbeats go nowhere), logs the unclaimed
// notifications once as a warning, then hands each lane its frames in batch
// order, lane after lane. The dashboard machine's shell also receives the
// status items, in batch order among its frames: the one-session machine
// registers, drops its pending sends on a break and fetches its world again
// on them. `print` writes one standard-error line (with its line break).
void deliver_batch(const std::vector<auth::SessionEvent>& batch, const ui_shell::Router& router,
                   const LaneIndices& lanes, LaneArms& arms, const std::function<void(std::string_view)>& print);

// ---------------------------------------------------------------------------
// The steps on the application

// Steps 2 (session events), 3 (the status line; the mock line "Mock services
// · local, no server session" once in runs without a session) and 4 (people
// and avatars) of the drain. The drain calls it right after its guard.
void drain_session_and_people(ui_shell::App& app);

// Step 4 on its ports (tests drive it with fakes).
struct PeopleStepPorts {
  identity_core::Directory* directory = nullptr;
  PeopleDrain* state = nullptr;
  // The user service the avatar feed pumps; `mock` is set on the mock arm
  // (the same service), which is told who signs in.
  identity_core::UserService* users = nullptr;
  identity_core::MockUserService* mock = nullptr;
  // The dashboard host's principal (none before sign-in); a view of the
  // caller's text, valid for the step.
  std::optional<std::string_view> principal;
  // Mock arm only: told who signs in, once per change, before the service
  // is (the Studio's records follow the signed-in user).
  std::function<void(std::string_view)> mock_signed_in;
  // Live dashboard arm only: takes (clears) the machine's principal-changed
  // flag, and gives the machine the people list.
  std::function<bool()> take_principal_changed;
  // Takes (clears) a user's ask to read the people again at once (the
  // Teams & people window's Retry while the directory is missing).
  std::function<bool()> take_directory_retry;
  std::function<void(const std::vector<identity_core::User>&)> machine_people;
  // The dashboard host borrows the directory (none without a host).
  std::function<void()> host_directory;
  // The hub: its shared directory takes the new listing and a live hub the
  // people (none without a hub).
  std::function<void(const identity_core::Directory&, const std::vector<identity_core::User>&)> hub_people;
  // The windows that read the people from the directory when they draw
  // (the Teams & people window), redrawn when the people changed: a photo
  // or a listing that lands while such a window rests is shown at once.
  std::function<void()> people_windows;
  // Root windows' viewers first to last, then the render executor.
  std::vector<AvatarSink*> sinks;
  // Each present secondary window's wanted photos (taken whole).
  std::vector<std::vector<WantedPhoto>*> secondary_wanted;
  // No boot record, or an executor that draws inline: deliveries need
  // explicit damage on every root window and visible secondary window.
  bool damage_on_delivery = false;
  std::function<void()> damage_windows;
  // The first root window's scale factor (1 without one).
  float scale = 1.0f;
};
void run_people_step(PeopleStepPorts& ports);
// The avatar photo size at scale `s`: 40 logical pixels, rounded, at least 1.
std::uint32_t avatar_photo_px(float s);

}  // namespace tavrin_client
