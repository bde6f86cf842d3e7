#pragma once
// team-slot: the one connection between the access panes and the access
// service. `TeamFeed` holds the chosen arm (the seeded mock access service,
// or the live access machine's fed shell), its `AccessBackend` and the access
// model; `TeamSlot` (slot.hpp) runs the slot's steps on it each wake.
//
// One feed per application, shared by counted handles between the
// application, every modal host and the Teams & people window. Only the
// frame thread touches it; each step borrows it for the length of one call
// (`borrow`, which asserts against a nested borrow). The live arm's pump job
// runs on the "ctl" pool and belongs to the shell. Never: block the frame
// thread on the shell, or keep a borrow across steps.
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "access-core/backend.hpp"
#include "access-core/live/live_glue.hpp"
#include "access-mock/mock_access.hpp"
#include "access-pane/adapter.hpp"
#include "identity-core/directory.hpp"
#include "machine-shell/ports.hpp"

namespace team_slot {

enum class Arm : std::uint8_t { Mock = 0, Live = 1 };

inline constexpr std::string_view kLiveLine =
    "[teams] live: the Teams & people window and the Share rooms read the FED shell over the app's one session "
    "(roles + grants; the admin channel's Auth events invalidate); the pump is a job on the ctl pool";
inline constexpr std::string_view kMockSessionLine =
    "[team-slot] session event on the mock arm; dropped -- no session exists here";
// The frame period a zero period stands for.
inline constexpr double kDefaultFrameMs = 16.667;

class TeamFeed {
 public:
  // An idle feed: nothing sent, empty model.
  TeamFeed(Arm arm, std::unique_ptr<access_core::AccessBackend> backend);
  // The mock arm over a freshly seeded mock access service.
  static std::shared_ptr<TeamFeed> seeded_mock();
  // The live arm: writes the live line, builds the access shell over the
  // session and REST ports with the pump submitter ("tavrin-access", span
  // "team.pump.job"), and answers a new feed.
  static std::shared_ptr<TeamFeed> go_live(std::shared_ptr<machine_shell::SessionPort> session,
                                           std::shared_ptr<machine_shell::RestPort> rest,
                                           std::shared_ptr<machine_shell::PumpSubmitter> submitter,
                                           machine_shell::Clock clock = {});

  // The exclusive use of the feed for one step.
  class Borrow {
   public:
    explicit Borrow(TeamFeed& f) : feed_(&f) {
      assert(!f.borrowed_ && "the team feed is borrowed by one step at a time");
      f.borrowed_ = true;
    }
    ~Borrow() { feed_->borrowed_ = false; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    TeamFeed* operator->() const { return feed_; }
    TeamFeed& operator*() const { return *feed_; }

   private:
    TeamFeed* feed_;
  };
  Borrow borrow() { return Borrow(*this); }

  // Records the directory version when it moved (or at the first call) and,
  // on the live arm only, sends the snapshot to the access shell.
  void sync_directory(std::uint64_t version, const identity_core::Directory& directory);
  // A session event routed to this slot: handed to the shell (live), or
  // dropped with its line (mock).
  void ingest(machine_shell::SessionItem item);
  // Pumps the model over the backend (requests out, events in); whether
  // the model's revision moved.
  bool pump(std::int64_t now_ms) { return model.pump(*backend, now_ms); }
  bool has_work() const;
  std::optional<std::int64_t> next_wake(std::int64_t now_ms, double frame_ms) const;

  access_mock::MockAccess* mock();
  access_core::live::LiveAccess* live();

  Arm arm;
  std::unique_ptr<access_core::AccessBackend> backend;
  bool directory_sent = false;
  std::uint64_t directory_version = 0;
  access_pane::AccessAdapter model;
  std::uint64_t reported_failure = 0;

 private:
  bool borrowed_ = false;
};

}  // namespace team_slot
