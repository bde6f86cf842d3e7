#pragma once
// What a machine shell needs of the transport and the worker pool, as small
// interfaces: the session sends frames, the REST port submits requests and
// hands back finished replies, the pump submitter runs one-shot pump jobs.
// The adapters over `auth::SessionShared`, `auth::RestClient` and a worker
// pool are the production ones; tests put fakes in their place.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "auth/session.hpp"

namespace machine_shell {

// The id a shell's request operations return, from the shell's counter
// starting at 1.
using RequestId = std::uint64_t;

// One item of the session's inbox: Authenticated, a frame, Disconnected,
// Reconnecting.
using SessionItem = auth::SessionEvent;

// Wakes the event loop; any thread, never blocks.
using Notify = std::function<void()>;
using PumpJob = std::move_only_function<void(const Notify&)>;

class SessionPort {
 public:
  virtual ~SessionPort() = default;
  // True when the frame was queued; false (sending nothing) when the session
  // is not connected and authenticated.
  virtual bool send(std::string frame) = 0;
};

class RestPort {
 public:
  virtual ~RestPort() = default;
  virtual auth::RestId submit(auth::RestRequest request) = 0;
  virtual auth::RestId submit_with_finish(auth::RestRequest request, auth::FinishStep finish) = 0;
  virtual std::vector<auth::RestReply> take_replies() = 0;
  // Replaces the notifier; a REST worker calls it when replies land.
  virtual void set_notifier(std::function<void()> notifier) = 0;
};

class PumpSubmitter {
 public:
  virtual ~PumpSubmitter() = default;
  // Runs the job once, on a pool thread, with the pool's notify.
  virtual void submit(PumpJob job) = 0;
};

std::shared_ptr<SessionPort> session_port(std::shared_ptr<auth::SessionShared> session);
std::shared_ptr<RestPort> rest_port(std::shared_ptr<auth::RestClient> client);

// Every pump job goes on `lane` with `label`, superseding one of that lane
// still queued: two pumps of one shell never run at once and a queued pump
// is never redundant. `Pool` offers `submit_lane(lane, label, job)` (the
// "ctl" worker pool does).
template <class Pool>
std::shared_ptr<PumpSubmitter> lane_submitter(Pool pool, std::string lane, std::string_view label) {
  struct LaneSubmitter final : PumpSubmitter {
    LaneSubmitter(Pool p, std::string l, std::string_view lb) : pool(std::move(p)), lane(std::move(l)), label(lb) {}
    void submit(PumpJob job) override { pool.submit_lane(lane, label, std::move(job)); }
    Pool pool;
    std::string lane;
    std::string_view label;
  };
  return std::make_shared<LaneSubmitter>(std::move(pool), std::move(lane), label);
}

}  // namespace machine_shell
