#pragma once
// What a machine shell needs of the transport and the worker pool, as small
// interfaces: the session sends frames, the REST port submits requests and
// hands back finished replies, the pump submitter runs one-shot pump jobs.
// The adapters over `auth::SessionShared`, `auth::RestClient` and a worker
// pool are the production ones; tests put fakes in their place.
#include <array>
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
  // Runs the job once, on a pool thread, with the pool's notify. The
  // submitter stays usable and may be called from any thread.
  virtual void submit(PumpJob job) = 0;
};

// The one-shot form: queues the job, then releases this share of the
// submitter (and through it of the pool handle).
inline void submit_once(std::shared_ptr<PumpSubmitter> submitter, PumpJob job) {
  if (submitter) submitter->submit(std::move(job));
}

std::shared_ptr<SessionPort> session_port(std::shared_ptr<auth::SessionShared> session);
std::shared_ptr<RestPort> rest_port(std::shared_ptr<auth::RestClient> client);

// The label of every pump job.
inline constexpr std::string_view kPumpLabel = "pump";

// Runs a pump step inside the profiler span `span`; the span is closed also
// when the step throws, before the fault reaches the pool. With profiling
// off the step runs and nothing is recorded.
void run_in_span(std::string_view span, PumpJob& step, const Notify& notify);

// Every pump job goes on `lane` with the label "pump" and runs inside the
// profiler span `span`, superseding one of that lane still queued: two pumps
// of one shell never run at once and a queued pump is never redundant.
// `Pool` offers `submit_lane(lane, label, job)` (the "ctl" worker pool
// does). The submitter holds no state that changes.
template <class Pool>
std::shared_ptr<PumpSubmitter> lane_submitter(Pool pool, std::string lane, std::string_view span) {
  struct LaneSubmitter final : PumpSubmitter {
    LaneSubmitter(Pool p, std::string l, std::string_view s) : pool(std::move(p)), lane(std::move(l)), span(s) {}
    void submit(PumpJob job) override {
      std::string owned_lane = lane;
      pool.submit_lane(owned_lane, kPumpLabel, [job = std::move(job), name = span](const Notify& notify) mutable {
        run_in_span(name, job, notify);
      });
    }
    Pool pool;
    std::string lane;
    std::string_view span;
  };
  return std::make_shared<LaneSubmitter>(std::move(pool), std::move(lane), span);
}

// The fed shells' four submitters of a LIVE run, in boot order, with the
// lane and span of each.
struct PumpLane {
  std::string_view lane;
  std::string_view span;
};
inline constexpr PumpLane kPumpLanes[4] = {
    {"tavrin-agent", "agent.pump.job"},
    {"tavrin-explorer", "asset.pump.job"},
    {"tavrin-access", "team.pump.job"},
    {"tavrin-vask", "data.pump.job"},
};

template <class Pool>
std::array<std::shared_ptr<PumpSubmitter>, 4> boot_submitters(const Pool& pool) {
  std::array<std::shared_ptr<PumpSubmitter>, 4> out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = lane_submitter(pool, std::string(kPumpLanes[i].lane), kPumpLanes[i].span);
  return out;
}

}  // namespace machine_shell
