/*
 * Builds the feed over one of two back-ends and tells the window loop when to wake for it. `arm`
 * picks the branch, and mock() and live() turn it into a typed pointer that is null on the other
 * arm, so callers test the pointer. `TeamSlot::pump` calls sync_directory before it pumps the
 * model; next_wake then reads the model and the back-end to decide whether another pump is owed.
 */
#include "team-slot/feed.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace team_slot {

TeamFeed::TeamFeed(Arm a, std::unique_ptr<access_core::AccessBackend> b) : arm(a), backend(std::move(b)) {}

std::shared_ptr<TeamFeed> TeamFeed::seeded_mock() {
  return std::make_shared<TeamFeed>(Arm::Mock, std::make_unique<access_mock::MockAccess>(access_mock::seed()));
}

std::shared_ptr<TeamFeed> TeamFeed::go_live(std::shared_ptr<machine_shell::SessionPort> session,
                                            std::shared_ptr<machine_shell::RestPort> rest,
                                            std::shared_ptr<machine_shell::PumpSubmitter> submitter,
                                            machine_shell::Clock clock) {
  fmt::print(stderr, "{}\n", kLiveLine);
  auto shell = tavrin_access::AccessShell::create(std::move(session), std::move(rest), std::move(submitter),
                                                  std::move(clock));
  return std::make_shared<TeamFeed>(Arm::Live, std::make_unique<access_core::live::LiveAccess>(std::move(shell)));
}

access_mock::MockAccess* TeamFeed::mock() {
  return arm == Arm::Mock ? dynamic_cast<access_mock::MockAccess*>(backend.get()) : nullptr;
}

access_core::live::LiveAccess* TeamFeed::live() {
  return arm == Arm::Live ? dynamic_cast<access_core::live::LiveAccess*>(backend.get()) : nullptr;
}

void TeamFeed::sync_directory(std::uint64_t version, const identity_core::Directory& directory) {
  // The flag is needed beside the version: directory_version starts at 0, so a first directory of
  // version 0 would otherwise pass for one already sent. Both arms record the version.
  if (directory_sent && version == directory_version) return;
  directory_sent = true;
  directory_version = version;
  if (auto* l = live()) l->set_directory(directory);
}

void TeamFeed::ingest(machine_shell::SessionItem item) {
  if (auto* l = live()) {
    l->ingest(std::move(item));
    return;
  }
  fmt::print(stderr, "{}\n", kMockSessionLine);
}

bool TeamFeed::has_work() const {
  if (!model.queue.empty() || !model.in_flight.empty() || !model.started || model.busy) return true;
  if (arm == Arm::Live) return backend->is_busy();
  const auto* m = dynamic_cast<const access_mock::MockAccess*>(backend.get());
  return m && m->has_undelivered();
}

std::optional<std::int64_t> TeamFeed::next_wake(std::int64_t now_ms, double frame_ms) const {
  // Live: the replies wake the loop, but what a window handed to the model
  // (or the shell holds unsent) waits for the next pump, which is due now.
  const auto* l = arm == Arm::Live ? dynamic_cast<const access_core::live::LiveAccess*>(backend.get()) : nullptr;
  // The live arm leaves out in_flight and is_busy: a request awaiting its reply would otherwise
  // ask for frame after frame.
  const bool wanted = arm == Arm::Live ? !model.queue.empty() || !model.started || (l != nullptr && l->has_unsent())
                                       : has_work();
  if (!wanted) return std::nullopt;
  const double period = frame_ms > 0 ? frame_ms : kDefaultFrameMs;
  // Rounds up so that the wake does not fall before the period ends: now 1000 with a frame of 0
  // gives 1000 + ceil(16.667) = 1017.
  return now_ms + static_cast<std::int64_t>(std::ceil(period));
}

}  // namespace team_slot
