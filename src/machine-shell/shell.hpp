#pragma once
// The machine shell: one pattern that carries a single-threaded service
// machine's inputs in and its outputs out, and pumps it on a worker pool.
//
// A `Shell<M>` is shared state behind one counted handle, held by the frame
// thread (through the machine's slot), by pump jobs and, weakly, by the REST
// client's notifier. Requests from the slot, session items from the app's
// frame router and REST replies from the REST client go into the machine in
// `Shell::pump`, a one-shot job on the "ctl" pool; the machine's socket
// frames and REST requests go out from there, and its updates wait in the
// outbox until the slot takes them.
//
// Threads and locks: the frame thread calls the request, ingest, take and
// read operations; pumps run on pool threads; the notifier on REST workers.
// The machine lock covers the machine and the RestId-to-job map and is taken
// only by pumps. Every queue and outbox has its own lock, held only to swap
// a whole list in or out; a pump swaps its inputs out, releases, then hands
// them to the machine, so the frame thread never waits on a running pump.
// The deadline, the request counter and the two flags are atomics.
//
// Never: run a pump on the frame thread, retry a refused frame (the machine
// re-issues on Ready), or let a reply body outlive the reply step.
//
// A machine type M offers:
//   types   Request, Update, Side (a second outbox; an empty list when the
//           machine has none), Outcome (what its decoders produce)
//   void set_now(std::int64_t now_ms)
//   void on_items(std::vector<SessionItem>)
//   void on_request(Request)
//   void tick(std::int64_t now_ms)           after the replies are applied
//   std::optional<auth::FinishStep> job_decoder(std::uint64_t job)
//   void on_job_outcome(std::uint64_t job, Outcome)
//   void decode_inline(std::uint64_t job, const auth::RestReply&)
//   std::vector<OutboundFrame> take_frames()
//   std::vector<OutboundRest> take_rest()
//   bool pending() const
//   std::optional<std::int64_t> next_deadline() const
//   std::vector<Update> take_outbox()
//   std::vector<Side> take_side()
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "machine-shell/ports.hpp"

namespace machine_shell {

// A socket frame the machine queued: a label for log lines and its JSON text.
struct OutboundFrame {
  std::string label;
  std::string text;
};

// A REST request the machine queued for one of its jobs.
struct OutboundRest {
  std::uint64_t job = 0;
  auth::RestRequest request;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

// What differs between the shells: log tag and target, and the words of the
// dropped-frame lines.
struct ShellConfig {
  std::string tag;     // "[tavrin-vask]"
  std::string target;  // "tavrin_vask"
  bool timing_line = true;
  // The info line of a frame the session refused, given its label.
  std::function<std::string(std::string_view label)> refused_line;
  // The warning line of a frame that is not JSON, given label and error.
  std::function<std::string(std::string_view label, std::string_view error)> unserialisable_line;
  // Whether adding to the side outbox notifies always or only when it was
  // empty before.
  bool side_notifies_always = false;
  // The wall clock; tests fix it.
  Clock clock = [] { return std::chrono::system_clock::now(); };
};

// Whole milliseconds since 1970-01-01 UTC; a clock before 1970 is a broken
// invariant that ends the pump with "clock before 1970".
std::int64_t now_ms(std::chrono::system_clock::time_point t);

// "200", "200 (binary)", "failed".
std::string status_text(const auth::RestOutcome& outcome);

// The reply's timing line: info up to 999 ms queued, the SLOW warning from
// 1000 ms.
void log_timing(const ShellConfig& config, const auth::RestReply& reply);

// Checks that a frame's text is JSON: the parser's error, or none.
std::optional<std::string> frame_error(std::string_view text);

template <class M>
class Shell : public std::enable_shared_from_this<Shell<M>> {
 public:
  using Request = typename M::Request;
  using Update = typename M::Update;
  using Side = typename M::Side;
  using Outcome = typename M::Outcome;

  struct Ports {
    std::shared_ptr<SessionPort> session;  // may be null: a REST-only shell
    std::shared_ptr<RestPort> rest;
    std::shared_ptr<PumpSubmitter> pool;
  };

  // Run under the outbox's (or side outbox's) lock on each batch a pump
  // publishes, before it is appended; a shell may take items out of it (the
  // replies of forgotten requests).
  struct Hooks {
    std::function<void(std::vector<Update>&)> before_publish;
    std::function<void(std::vector<Side>&)> before_publish_side;
  };

  // Builds the shell and installs its REST notifier, which holds the shell
  // weakly and submits a pump for every landed reply.
  static std::shared_ptr<Shell> create(Ports ports, M machine, ShellConfig config, Hooks hooks = {}) {
    auto shell = std::shared_ptr<Shell>(new Shell(std::move(ports), std::move(machine), std::move(config)));
    shell->hooks_ = std::move(hooks);
    std::weak_ptr<Shell> weak = shell;
    shell->ports_.rest->set_notifier([weak] {
      if (auto s = weak.lock()) s->submit_pump();
    });
    return shell;
  }

  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // ---- frame thread ----
  RequestId next_request_id() { return counter_.fetch_add(1, std::memory_order_relaxed); }

  void queue_request(Request request) {
    {
      std::lock_guard lock(requests_mu_);
      requests_.push_back(std::move(request));
    }
    wake_.store(true, std::memory_order_release);
  }

  void ingest(SessionItem item) {
    {
      std::lock_guard lock(inbox_mu_);
      inbox_.push_back(std::move(item));
    }
    wake_.store(true, std::memory_order_release);
  }

  void pump_if_needed() {
    if (wake_.exchange(false, std::memory_order_acq_rel)) submit_pump();
  }

  void schedule_pump() {
    wake_.store(false, std::memory_order_release);
    submit_pump();
  }

  // Whether requests or session items wait for a pump nobody has submitted
  // yet. The owner's next pump is then due at once: the window loop sleeps
  // until an event, and no later wake is sure to come.
  bool woken() const { return wake_.load(std::memory_order_acquire); }

  std::vector<Update> take_outbox() {
    std::vector<Update> out;
    std::lock_guard lock(outbox_mu_);
    out.swap(outbox_);
    return out;
  }

  std::vector<Side> take_side() {
    std::vector<Side> out;
    std::lock_guard lock(side_mu_);
    out.swap(side_);
    return out;
  }

  // Runs `f` on the outbox (and then the side outbox) under its lock, for
  // shells that rework waiting updates (a forgotten request's replies).
  template <class F>
  void with_updates(F&& f) {
    std::lock_guard lock(outbox_mu_);
    f(outbox_);
  }
  template <class F>
  void with_side(F&& f) {
    std::lock_guard lock(side_mu_);
    f(side_);
  }

  std::optional<std::int64_t> next_due() const {
    const std::int64_t d = deadline_.load(std::memory_order_acquire);
    if (d == kNoDeadline) return std::nullopt;
    return d;
  }
  bool has_pending() const { return pending_.load(std::memory_order_acquire); }

  // ---- pool thread ----
  static void pump(const std::shared_ptr<Shell>& shell, const Notify& notify) { shell->pump_once(notify); }

  // Runs `f(machine)` under the machine lock (tests and benchmarks read the
  // machine's state this way; the frame thread never does).
  template <class F>
  auto with_machine(F&& f) {
    std::lock_guard lock(machine_mu_);
    return f(machine_);
  }

 private:
  static constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::min();

  Shell(Ports ports, M machine, ShellConfig config)
      : ports_(std::move(ports)), config_(std::move(config)), machine_(std::move(machine)) {}

  void submit_pump() {
    std::shared_ptr<Shell> self = this->shared_from_this();
    ports_.pool->submit([self = std::move(self)](const Notify& notify) mutable {
      self->pump_once(notify);
      self.reset();  // the job's handle goes at the end of the pump
    });
  }

  void pump_once(const Notify& notify) {
    const std::int64_t now = now_ms(config_.clock());
    std::vector<Update> updates;
    std::vector<Side> side;
    std::int64_t old_deadline = kNoDeadline;
    std::int64_t new_deadline = kNoDeadline;
    {
      std::lock_guard machine_lock(machine_mu_);
      machine_.set_now(now);

      std::vector<SessionItem> items;
      {
        std::lock_guard lock(inbox_mu_);
        items.swap(inbox_);
      }
      if (!items.empty()) machine_.on_items(std::move(items));

      std::vector<Request> requests;
      {
        std::lock_guard lock(requests_mu_);
        requests.swap(requests_);
      }
      for (Request& r : requests) machine_.on_request(std::move(r));

      for (auth::RestReply& reply : ports_.rest->take_replies()) {
        const auto it = jobs_.find(reply.id.value);
        if (it == jobs_.end()) {
          base_warn(fmt_line("rest reply with no mapping; dropped"));
          continue;
        }
        const std::uint64_t job = it->second;
        jobs_.erase(it);
        on_rest_reply(job, std::move(reply));
      }

      machine_.tick(now);
      send_frames(machine_.take_frames());
      for (OutboundRest& out : machine_.take_rest()) {
        std::optional<auth::FinishStep> decoder = machine_.job_decoder(out.job);
        const auth::RestId id = decoder ? ports_.rest->submit_with_finish(std::move(out.request), std::move(*decoder))
                                        : ports_.rest->submit(std::move(out.request));
        jobs_[id.value] = out.job;
      }
      pending_.store(machine_.pending(), std::memory_order_release);
      new_deadline = machine_.next_deadline().value_or(kNoDeadline);
      old_deadline = deadline_.exchange(new_deadline, std::memory_order_acq_rel);
      updates = machine_.take_outbox();
      side = machine_.take_side();
    }
    const bool deadline_changed = old_deadline != new_deadline;
    bool notified = false;
    if (!side.empty()) {
      bool was_empty = false;
      bool appended = false;
      {
        std::lock_guard lock(side_mu_);
        was_empty = side_.empty();
        if (hooks_.before_publish_side) hooks_.before_publish_side(side);
        appended = !side.empty();
        for (Side& s : side) side_.push_back(std::move(s));
      }
      if (appended && (was_empty || config_.side_notifies_always)) {
        notify();
        notified = true;
      }
    }
    bool appended = false;
    bool was_empty = false;
    if (!updates.empty()) {
      std::lock_guard lock(outbox_mu_);
      was_empty = outbox_.empty();
      if (hooks_.before_publish) hooks_.before_publish(updates);
      appended = !updates.empty();
      for (Update& u : updates) outbox_.push_back(std::move(u));
    }
    if (notified) return;
    if (appended ? (was_empty || deadline_changed) : deadline_changed) notify();
  }

  // The reply step, under the machine lock. The reply (and its body) is
  // released when it returns.
  void on_rest_reply(std::uint64_t job, auth::RestReply reply) {
    if (config_.timing_line) log_timing(config_, reply);
    if (reply.payload) {
      if (Outcome* outcome = reply.payload->template get<Outcome>()) {
        machine_.on_job_outcome(job, std::move(*outcome));
        return;
      }
      base_warn(fmt_line("reply payload of an unexpected type; decoding inline"));
      reply.payload.reset();
    }
    machine_.decode_inline(job, reply);
  }

  void send_frames(std::vector<OutboundFrame> frames) {
    for (OutboundFrame& f : frames) {
      if (auto error = frame_error(f.text)) {
        base_warn(config_.unserialisable_line(f.label, *error));
        continue;
      }
      if (!ports_.session || !ports_.session->send(std::move(f.text))) base_info(config_.refused_line(f.label));
    }
  }

  std::string fmt_line(std::string_view text) const { return config_.tag + " " + std::string(text); }
  void base_warn(const std::string& line) const;
  void base_info(const std::string& line) const;

  Ports ports_;
  ShellConfig config_;
  Hooks hooks_;

  std::mutex machine_mu_;
  M machine_;
  std::unordered_map<std::uint64_t, std::uint64_t> jobs_;  // RestId -> job id

  std::mutex requests_mu_;
  std::vector<Request> requests_;
  std::mutex inbox_mu_;
  std::vector<SessionItem> inbox_;
  std::mutex outbox_mu_;
  std::vector<Update> outbox_;
  std::mutex side_mu_;
  std::vector<Side> side_;

  std::atomic<std::int64_t> deadline_{kNoDeadline};
  std::atomic<std::uint64_t> counter_{1};
  std::atomic<bool> pending_{false};
  std::atomic<bool> wake_{true};
};

namespace detail {
void warn(std::string_view target, const std::string& line);
void info(std::string_view target, const std::string& line);
}  // namespace detail

template <class M>
void Shell<M>::base_warn(const std::string& line) const {
  detail::warn(config_.target, line);
}
template <class M>
void Shell<M>::base_info(const std::string& line) const {
  detail::info(config_.target, line);
}

}  // namespace machine_shell
