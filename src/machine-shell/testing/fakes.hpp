#pragma once
// Test doubles of a shell's ports: a REST port that the test answers by hand
// (finish steps run on the answering thread, as on a REST worker), a pool
// that keeps pump jobs until the test runs them, a session that records the
// frames it accepts, and a log back end that keeps every record.
#include <condition_variable>
#include <deque>
#include <thread>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/testing/log_capture.hpp"
#include "machine-shell/ports.hpp"

namespace machine_shell::testing {

class FakeRest final : public RestPort {
 public:
  struct Sent {
    auth::RestId id;
    auth::RestRequest request;
    bool with_finish = false;
  };

  auth::RestId submit(auth::RestRequest request) override { return add(std::move(request), {}); }
  auth::RestId submit_with_finish(auth::RestRequest request, auth::FinishStep finish) override {
    return add(std::move(request), std::move(finish));
  }
  std::vector<auth::RestReply> take_replies() override {
    std::lock_guard lock(mu_);
    std::vector<auth::RestReply> out;
    out.swap(replies_);
    return out;
  }
  void set_notifier(std::function<void()> notifier) override {
    std::lock_guard lock(mu_);
    notifier_ = std::move(notifier);
  }

  std::vector<Sent> sent() const {
    std::lock_guard lock(mu_);
    return sent_;
  }

  // Finishes a submitted request with `outcome`, as a worker would: runs its
  // finish step (the reply then keeps kind and status with an empty body),
  // appends the reply and calls the notifier.
  void answer(auth::RestId id, auth::RestOutcome outcome, std::uint32_t queued_ms = 0) {
    auth::FinishStep finish;
    {
      std::lock_guard lock(mu_);
      auto it = finishes_.find(id.value);
      if (it != finishes_.end()) {
        finish = std::move(it->second);
        finishes_.erase(it);
      }
    }
    auth::RestReply reply;
    reply.id = id;
    reply.queued_ms = queued_ms;
    if (finish) {
      auth::RestOutcome copy = emptied(outcome);
      reply.payload = finish(std::move(outcome));
      reply.outcome = std::move(copy);
    } else {
      reply.outcome = std::move(outcome);
    }
    push(std::move(reply));
  }

  // Appends a reply as is (an unknown id, a foreign payload).
  void push(auth::RestReply reply) {
    std::function<void()> notify;
    {
      std::lock_guard lock(mu_);
      replies_.push_back(std::move(reply));
      notify = notifier_;
    }
    if (notify) notify();
  }

 private:
  static auth::RestOutcome emptied(const auth::RestOutcome& o) {
    if (const auto* r = std::get_if<auth::outcome::Reply>(&o)) return auth::outcome::Reply{r->status, {}};
    if (const auto* b = std::get_if<auth::outcome::Binary>(&o)) return auth::outcome::Binary{b->status, {}};
    return o;
  }
  auth::RestId add(auth::RestRequest request, auth::FinishStep finish) {
    std::lock_guard lock(mu_);
    const auth::RestId id{++next_};
    sent_.push_back({id, std::move(request), static_cast<bool>(finish)});
    if (finish) finishes_.emplace(id.value, std::move(finish));
    return id;
  }

  mutable std::mutex mu_;
  std::uint64_t next_ = 0;
  std::vector<Sent> sent_;
  std::map<std::uint64_t, auth::FinishStep> finishes_;
  std::vector<auth::RestReply> replies_;
  std::function<void()> notifier_;
};

// Keeps pump jobs until `run_all`; counts notify calls.
class ManualPool final : public PumpSubmitter {
 public:
  void submit(PumpJob job) override {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
  }
  std::size_t queued() const {
    std::lock_guard lock(mu_);
    return jobs_.size();
  }
  // Lets go of the queued jobs unrun: a test's end, where a queued pump
  // holds the shell that holds this pool and neither would ever go.
  void discard() {
    std::deque<PumpJob> gone;
    std::lock_guard lock(mu_);
    gone.swap(jobs_);
  }
  // Runs every queued job (and those they queue) on this thread.
  std::size_t run_all() {
    std::size_t n = 0;
    for (;;) {
      PumpJob job;
      {
        std::lock_guard lock(mu_);
        if (jobs_.empty()) return n;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      const Notify notify = [this] {
        ++notifies;
        if (on_notify) on_notify();
      };
      job(notify);
      ++n;
    }
  }
  int notifies = 0;
  // Runs inside each notify (a frame thread acting while a pump publishes).
  std::function<void()> on_notify;

 private:
  mutable std::mutex mu_;
  std::deque<PumpJob> jobs_;
};

// A real pool of one lane: one thread runs pump jobs in order, as the "ctl"
// pool runs one shell's lane. `notify` calls the given waker. A job may drop
// the last handle of the pool (a shell it holds goes, and the shell held the
// pool): the thread then ends by itself on the state it shares.
class LaneThread final : public PumpSubmitter {
 public:
  explicit LaneThread(Notify notify) : state_(std::make_shared<State>()) {
    state_->notify = std::move(notify);
    thread_ = std::thread([state = state_] { run(*state); });
  }
  ~LaneThread() override {
    {
      std::lock_guard lock(state_->mu);
      state_->stop = true;
    }
    state_->cv.notify_all();
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
  void submit(PumpJob job) override {
    {
      std::lock_guard lock(state_->mu);
      state_->jobs.push_back(std::move(job));
    }
    state_->cv.notify_all();
  }

 private:
  struct State {
    Notify notify;
    std::mutex mu;
    std::condition_variable cv;
    std::deque<PumpJob> jobs;
    bool stop = false;
  };
  static void run(State& state) {
    for (;;) {
      PumpJob job;
      {
        std::unique_lock lock(state.mu);
        state.cv.wait(lock, [&] { return state.stop || !state.jobs.empty(); });
        if (state.stop) return;
        job = std::move(state.jobs.front());
        state.jobs.pop_front();
      }
      job(state.notify);
    }
  }
  std::shared_ptr<State> state_;
  std::thread thread_;
};

class FakeSession final : public SessionPort {
 public:
  bool send(std::string frame) override {
    std::lock_guard lock(mu_);
    if (!connected) return false;
    frames_.push_back(std::move(frame));
    return true;
  }
  std::vector<std::string> frames() const {
    std::lock_guard lock(mu_);
    return frames_;
  }
  bool connected = true;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> frames_;
};

using LogCapture = base_testing::LogCapture;

}  // namespace machine_shell::testing
