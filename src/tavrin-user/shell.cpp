/*
 * Moves work between the user machine, a REST port and a detached resample thread. Each pump gives
 * the machine the time, the REST replies and the finished tiles, then submits its requests and
 * queues its resample jobs. Shell and worker both hold the shared Channels, so the queues outlive
 * whichever side ends first. The shell keeps a map from REST ids to the machine's request ids and
 * a count of jobs whose tiles it has not yet adopted. The worker's wake is just a signal: a
 * finished tile reaches the machine at the next pump.
 */
#include "tavrin-user/shell.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log.hpp"
#include "os/thread_name.hpp"
#include "os/thread_priority.hpp"

namespace tavrin_user {

namespace detail {

// The two channels and the wake slot the shell shares with its worker. The
// jobs channel ends when the shell goes (or `end_worker`); the results
// channel's receiver is gone once the shell is.
struct Channels {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<ResampleJob> jobs;
  bool shell_gone = false;   // no sender left: the worker ends
  bool worker_gone = false;  // the worker ended: sends fail
  std::deque<ResampleResult> results;

  // A lock apart from mu, so a running wake callback does not hold up the queues.
  std::mutex wake_mu;
  std::shared_ptr<const std::function<void()>> wake;
};

}  // namespace detail

namespace {

void resample_worker(std::shared_ptr<detail::Channels> ch) {
  os::set_thread_name("tavrin-user-scale");
  os::set_thread_priority_below_normal();
  for (;;) {
    ResampleJob job;
    {
      std::unique_lock lock(ch->mu);
      ch->cv.wait(lock, [&] { return ch->shell_gone || !ch->jobs.empty(); });
      // Tested before the queue: with three jobs waiting and the shell gone, none of them is cut.
      if (ch->shell_gone) break;
      job = std::move(ch->jobs.front());
      ch->jobs.pop_front();
    }
    // A job without a photo still sends back an empty tile, so pump can count it off.
    std::optional<AvatarImage> tile;
    if (job.photo) tile = identity_core::avatar::resample_tile(*job.photo, job.size);
    {
      std::lock_guard lock(ch->mu);
      // Tested again because the shell may have ended while the resample ran without the lock.
      if (ch->shell_gone) break;
      ch->results.push_back({std::move(tile), std::move(job.key), job.size});
    }
    {
      // The result is queued before the wake, so a pump the wake sets off finds it. The callback
      // runs under wake_mu and must not call set_notifier.
      std::lock_guard lock(ch->wake_mu);
      if (ch->wake && *ch->wake) (*ch->wake)();
    }
  }
  std::lock_guard lock(ch->mu);
  ch->worker_gone = true;
  ch->jobs.clear();
}

}  // namespace

UserShell::UserShell(std::shared_ptr<machine_shell::RestPort> rest, std::shared_ptr<detail::Channels> channels,
                     UserMachine machine, WallClock clock)
    : machine_(std::move(machine)), rest_(std::move(rest)), channels_(std::move(channels)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

std::int64_t UserShell::now_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count();
}

// The move leaves the source's channels_ null, so destroying the source does not end the worker.
UserShell::UserShell(UserShell&&) noexcept = default;
UserShell& UserShell::operator=(UserShell&& other) noexcept {
  if (this != &other) {
    // Must come before channels_ is replaced; otherwise nothing would set shell_gone for the old
    // worker and it would wait for ever.
    end_worker();
    machine_ = std::move(other.machine_);
    rest_ = std::move(other.rest_);
    channels_ = std::move(other.channels_);
    clock_ = std::move(other.clock_);
    rest_map_ = std::move(other.rest_map_);
    resampling_ = other.resampling_;
  }
  return *this;
}

UserShell::~UserShell() { end_worker(); }

std::expected<UserShell, std::string> UserShell::spawn(std::shared_ptr<machine_shell::RestPort> rest,
                                                       UserMachine machine, WallClock clock) {
  auto channels = std::make_shared<detail::Channels>();
  try {
    std::thread(resample_worker, channels).detach();
  } catch (const std::system_error& e) {
    return std::unexpected("spawn tavrin-user-scale: " + std::string(e.what()));
  }
  return UserShell(std::move(rest), std::move(channels), std::move(machine), std::move(clock));
}

void UserShell::end_worker() {
  if (!channels_) return;
  {
    std::lock_guard lock(channels_->mu);
    // Set under mu so the worker cannot miss it between testing its condition and going to sleep.
    channels_->shell_gone = true;
  }
  channels_->cv.notify_all();
  // The worker may still be inside a resample; what it finds afterwards is
  // the closed channel. Sends from now on fail at once.
  std::lock_guard lock(channels_->mu);
  channels_->worker_gone = true;
}

void UserShell::set_notifier(std::function<void()> notify) {
  auto shared = std::make_shared<const std::function<void()>>(std::move(notify));
  rest_->set_notifier([shared] { (*shared)(); });
  std::lock_guard lock(channels_->wake_mu);
  channels_->wake = shared;
}

void UserShell::start() {
  machine_.start();
  pump();
}

std::uint64_t UserShell::refresh() {
  const std::uint64_t ticket = machine_.refresh();
  pump();
  return ticket;
}

std::uint64_t UserShell::request(const AvatarKey& key, std::uint32_t size) { return machine_.request(key, size); }

// Input comes before output, so a directory reply that frees a parked photo request sends that
// fetch in the same pump.
void UserShell::pump() {
  machine_.tick(now_ms());
  for (auth::RestReply& reply : rest_->take_replies()) {
    const auto it = rest_map_.find(reply.id.value);
    if (it == rest_map_.end()) continue;
    const std::uint64_t request_id = it->second;
    // Erased on first use: a second reply with the same id is dropped above.
    rest_map_.erase(it);
    std::optional<UserOutcome> outcome;
    if (reply.payload) {
      if (auto* decoded = reply.payload->get<std::optional<UserOutcome>>()) outcome = std::move(*decoded);
    }
    // Reached when the reply has no payload, one of another type, or one that holds no outcome.
    if (!outcome) outcome = wire::classify_reply(reply.outcome);
    machine_.on_reply(request_id, std::move(*outcome));
  }

  std::deque<ResampleResult> results;
  {
    std::lock_guard lock(channels_->mu);
    // Swapping keeps the lock short; the worker can queue more tiles while the machine adopts
    // these.
    results.swap(channels_->results);
  }
  for (ResampleResult& r : results) {
    if (resampling_ > 0) --resampling_;
    machine_.on_resampled(r.key, r.size, std::move(r.tile));
  }

  for (OutboundRequest& out : machine_.take_outbound()) {
    // Read before out.request is moved from. The decoder captures this flag alone and touches no
    // shell state.
    const bool binary = out.request.raw;
    const auth::RestId id = rest_->submit_with_finish(
        std::move(out.request), [binary](auth::RestOutcome o) -> std::optional<auth::Payload> {
          return auth::Payload::of(wire::decode_user_reply(binary, o));
        });
    // Recording the id after submitting is enough, since replies are looked up by pump, on this
    // same thread.
    rest_map_[id.value] = out.id;
  }

  for (ResampleJob& job : machine_.take_jobs()) {
    ++resampling_;
    bool sent = false;
    {
      std::lock_guard lock(channels_->mu);
      if (!channels_->worker_gone) {
        channels_->jobs.push_back(std::move(job));
        sent = true;
      }
    }
    // A job that was not sent was not moved from either, so its photo is released and its count
    // taken back below.
    if (sent) {
      channels_->cv.notify_one();
      continue;
    }
    job.photo.reset();
    if (resampling_ > 0) --resampling_;
    base::log::error(kShellLog, "[tavrin-user] the resample worker is gone; tiles keep their initials");
  }
}

std::vector<UserEvent> UserShell::take_events() { return machine_.take_events(); }

bool UserShell::is_busy() const { return machine_.busy() || resampling_ > 0; }

}  // namespace tavrin_user
