// The agent feed.
//
//   hold            the single-holder rule of the shared state
//   wiring          construction, set_worker
//   pump            pump_prepare: sync, submit or inline, adopt, the mock tick
//   wakes           next_wake, tick_due, job_due
//   forwards        the Run section's actions and reads
#include "agent-slot/feed.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "agent-slot/live.hpp"
#include "base/log.hpp"
#include "perf/perf.hpp"

namespace agent_slot {

// ---- hold ------------------------------------------------------------------

// One operation at a time holds the state; a re-entry (an operation called
// from inside another) would alias the model and is a programming error.
class AgentFeed::Hold {
public:
    // Sets the flag for the whole life of the object, so an operation takes its Hold as a local
    // before it touches the model. The check ends the process even in release builds, since going
    // on would change the model under a caller still using it.
    explicit Hold(FeedState& s) : s_(s) {
        if (s_.held) {
            std::fputs("agent feed entered while already held\n", stderr);
            std::abort();
        }
        s_.held = true;
    }
    // Clears the flag on every way out of the scope, early returns and exceptions included.
    // Copying is deleted because a second copy would clear the flag while the first still counts
    // on it.
    ~Hold() { s_.held = false; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    FeedState& s_;
};

// ---- the arm -----------------------------------------------------------------

AgentArm::AgentArm(std::unique_ptr<agent::MockAgents> mock) : mock_(std::move(mock)) { backend_ = mock_.get(); }
AgentArm::AgentArm(std::unique_ptr<LiveAgents> live) : live_(std::move(live)) { backend_ = live_.get(); }
AgentArm::~AgentArm() = default;
// The default move copies the plain backend_ pointer. It stays valid in the new arm because the
// backend lives on the heap and only its owner changes. The arm moved from still points at a
// backend it no longer owns, so it must not be used again.
AgentArm::AgentArm(AgentArm&&) noexcept = default;
AgentArm& AgentArm::operator=(AgentArm&&) noexcept = default;

// ---- wiring ----------------------------------------------------------------

AgentFeed::AgentFeed(AgentArm arm, LineSink sink) : state_(std::make_shared<FeedState>(std::move(arm))) {
    state_->sink = std::move(sink);
}

// The mock's own step interval and the deadline in pump_prepare both come from kMockTickMs, so a
// wake at tick_due matches the mock's next step. Change them together.
AgentFeed AgentFeed::new_mock(LineSink sink) {
    auto mock = std::make_unique<agent::MockAgents>();
    mock->auto_step_ms = kMockTickMs;
    return AgentFeed(AgentArm(std::move(mock)), std::move(sink));
}

AgentFeed AgentFeed::go_live(std::shared_ptr<machine_shell::SessionPort> session,
                             std::shared_ptr<machine_shell::RestPort> rest,
                             std::shared_ptr<machine_shell::PumpSubmitter> pumps, LineSink sink,
                             machine_shell::Clock clock) {
    // The sink is used here before it is moved into the feed at the end; after that move the local
    // one must not be called.
    if (sink) {
        sink(kLiveLine);
    } else {
        std::fwrite(kLiveLine.data(), 1, kLiveLine.size(), stderr);
        std::fputc('\n', stderr);
    }
    auto shell = tavrin_agent::AgentShell::create(std::move(session), std::move(rest), std::move(pumps),
                                                  std::move(clock));
    return AgentFeed(AgentArm(std::make_unique<LiveAgents>(std::move(shell))), std::move(sink));
}

// Takes no Hold, because on_session_event calls it while holding the state. A sink therefore runs
// inside a held operation and must not call one that takes the Hold, such as select or
// pump_prepare, or the process aborts.
void AgentFeed::line(std::string_view text) const {
    if (state_->sink) {
        state_->sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void AgentFeed::set_worker(ui_shell::WorkerPool pool) {
    FeedState& s = *state_;
    Hold hold(s);
    // Pool and mailboxes are replaced together, so a late result from the old pool cannot land in
    // a mailbox that the next pump reads.
    s.worker.emplace(FeedWorker{std::move(pool), PrepBox{}, PrepBox{}});
    // Jobs already submitted deliver into the old mailboxes, which nobody
    // reads any more: send every preparation still awaited again, so no
    // template or memory stays loading for ever.
    for (auto& held : s.submitted) {
        if (!held) continue;
        const agent::Ticket ticket = std::visit([](const auto& r) { return r.ticket; }, *held);
        // Moving the entry out leaves the lane empty; submit fills it again only when the model
        // still awaits the ticket. The request is passed on as a copy, because the old pool's job
        // may still be reading the shared one.
        std::shared_ptr<const PrepRequest> request = std::move(held);
        if (s.adapter.awaits_prep(ticket)) submit(s, *request);
    }
}

// ---- pump ------------------------------------------------------------------

void AgentFeed::submit(FeedState& s, PrepRequest request) {
    // Expects s.worker to be set and the caller to hold the state: it takes no Hold of its own,
    // which would abort under set_worker or pump_prepare.
    const bool is_template = std::holds_alternative<agent_pane::prep::Template>(request);
    const std::size_t lane_index = is_template ? 0 : 1;
    const agent::Ticket ticket = std::visit([](const auto& r) { return r.ticket; }, request);
    auto shared = std::make_shared<const PrepRequest>(std::move(request));
    s.submitted[lane_index] = shared;
    FeedWorker& w = *s.worker;
    PrepBox box = is_template ? w.template_box : w.memory_box;
    // Copied now, so the job keeps the function that was set at submission and never reads the
    // feed's state from a worker thread.
    PrepareFn prepare = s.prepare;
    ui_shell::Job job;
    job.lane = std::string(is_template ? kTemplateLane : kMemoryLane);
    job.label = kPrepLabel;
    job.run = [shared, box, prepare](const ui_shell::Waker& wake) mutable {
        PrepResult result = prepare(*shared);
        // Gives up the job's reference before delivery, so that the one in submitted is normally
        // the last and the frame thread decides where the request is released.
        shared.reset();
        ui_shell::deliver(box, std::move(result), wake);
    };
    // Captures the ticket by value instead of the request, which the failed run may already have
    // given up. With that ticket the substitute is matched like a real result, and the pane leaves
    // its loading state.
    job.on_panic = [box, ticket, is_template](const ui_shell::Waker& wake) mutable {
        PrepResult substitute;
        substitute.kind = is_template ? agent_pane::kPrepTemplate : agent_pane::kPrepMemory;
        substitute.ticket = ticket;
        // A memory that could not be prepared is a failure, never an empty
        // memory shown as loaded.
        substitute.failure = std::string(is_template ? kTemplatePanic : kMemoryPanic);
        ui_shell::deliver(box, std::move(substitute), wake);
    };
    w.pool.submit(std::move(job), /*supersede=*/true, /*front=*/false);
}

bool AgentFeed::pump_prepare(std::int64_t now_ms) {
    FeedState& s = *state_;
    Hold hold(s);
    // A negative time counts as 0; a plain cast would turn -1 into a huge unsigned time.
    bool changed = s.adapter.sync(s.arm, now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms));
    if (s.worker) {
        std::vector<PrepRequest> requests = s.adapter.take_prep_requests();
        if (!requests.empty()) perf::count(kPrepLabel, requests.size());
        // New requests go out before the mailboxes are read, so submitted already names the newest
        // ticket when an older result is taken below.
        for (PrepRequest& r : requests) submit(s, std::move(r));
        for (PrepBox* box : {&s.worker->template_box, &s.worker->memory_box}) {
            if (std::optional<PrepResult> result = box->take()) {
                const std::size_t lane = result->kind == agent_pane::kPrepTemplate ? 0 : 1;
                // Only the result of the newest request clears the lane. If ticket 7 arrives after
                // 8 was submitted, 8 stays kept for a change of pool, and the model still gets 7
                // to judge.
                if (s.submitted[lane] &&
                    std::visit([](const auto& r) { return r.ticket; }, *s.submitted[lane]) == result->ticket) {
                    // Released off the frame thread: a memory value can be large.
                    ui_shell::retire_value(s.worker->pool, std::move(s.submitted[lane]));
                    s.submitted[lane].reset();
                }
                // adopt stands on the left of the || so that it runs even when changed is already
                // true; the other way round, short-circuiting would lose the result.
                changed = s.adapter.adopt(std::move(*result)) || changed;
            }
        }
    } else {
        const bool adopted = s.adapter.prepare_inline();
        if (adopted && !s.inline_warned) {
            s.inline_warned = true;
            base::log::warn(kLogTarget, "{}", kInlineWarning);
        }
        changed = adopted || changed;
    }
    // All four conditions are needed: the mock arm, a shown Run section, a selected agent and a
    // feed on screen.
    const bool arm_tick = s.arm.is_mock() && s.run_shown && s.adapter.selected.has_value() && s.on_screen;
    if (arm_tick) {
        // A deadline still ahead is kept, otherwise frequent pumps would push it away for ever.
        // Armed at 10000 it is due at 11500; a pump at 10700 keeps that, and one at 11600 sets
        // 13100, counted from now and not from the missed deadline.
        if (!(s.tick_armed && now_ms < s.tick_due_ms)) s.tick_due_ms = now_ms + kMockTickMs;
        s.tick_armed = true;
    } else {
        s.tick_armed = false;
    }
    return changed;
}

std::vector<std::optional<std::string>> AgentFeed::take_watch_changes() {
    Hold hold(*state_);
    LiveAgents* live = state_->arm.live();
    return live != nullptr ? live->take_watch_changes() : std::vector<std::optional<std::string>>{};
}

void AgentFeed::on_session_event(machine_shell::SessionItem event) {
    Hold hold(*state_);
    if (LiveAgents* live = state_->arm.live()) {
        live->ingest(std::move(event));
        return;
    }
    line(kMockSessionEventLine);
}

std::string AgentFeed::arm_name() const { return state_->arm.is_mock() ? "mock" : "live"; }

// ---- wakes -----------------------------------------------------------------

std::optional<std::chrono::nanoseconds> AgentFeed::next_wake(std::chrono::nanoseconds now,
                                                             std::chrono::nanoseconds period) const {
    const FeedState& s = *state_;
    // Commands not handed to the arm yet, or requests its shell holds
    // unsent: due at once on either arm (no later wake is sure to come).
    const LiveAgents* live = s.arm.live();
    const bool queued = !s.adapter.commands.empty() || (live != nullptr && live->woken());
    const bool in_flight = !s.adapter.in_flight.empty();
    // Requests in flight ask for frames only on the mock arm. On the live arm they do not, and
    // job_due gives the shell's deadline instead.
    const bool wanted = queued || (s.arm.is_mock() && (s.arm.is_ready() || in_flight));
    if (!wanted) return std::nullopt;
    // A period of zero means no known frame rate, so one frame of 16.667 ms is used.
    return now + (period.count() == 0 ? std::chrono::nanoseconds(kFrameNs) : period);
}

std::optional<std::int64_t> AgentFeed::tick_due() const {
    return state_->tick_armed ? std::optional(state_->tick_due_ms) : std::nullopt;
}

std::optional<std::int64_t> AgentFeed::job_due() const {
    const LiveAgents* live = state_->arm.live();
    return live != nullptr ? live->next_due() : std::nullopt;
}

void AgentFeed::schedule_pump() const {
    if (LiveAgents* live = state_->arm.live()) live->schedule_pump();
}

std::uint64_t AgentFeed::replaced_results() const {
    const FeedState& s = *state_;
    if (!s.worker) return 0;
    return s.worker->template_box.replaced() + s.worker->memory_box.replaced();
}

// ---- forwards --------------------------------------------------------------

void AgentFeed::set_run_shown(bool shown) {
    FeedState& s = *state_;
    if (shown == s.run_shown) return;
    s.run_shown = shown;
    // Disarms at once, so tick_due gives no wake for a hidden section. Showing it again arms
    // nothing until the next pump, which then starts a full 1500 ms.
    if (!shown) s.tick_armed = false;
}

void AgentFeed::set_on_screen(bool on) {
    FeedState& s = *state_;
    if (on == s.on_screen) return;
    s.on_screen = on;
    if (!on) s.tick_armed = false;
}

bool AgentFeed::has_queued_commands() const { return !state_->adapter.commands.empty(); }
std::uint64_t AgentFeed::revision() const { return state_->adapter.revision; }

std::optional<std::string> AgentFeed::agent_name(const std::string& agent_id) const {
    // The name is copied out, so the caller keeps nothing that points into the model; an unknown
    // id gives none.
    const agent::AgentRecord* r = state_->adapter.record(agent_id);
    return r != nullptr ? std::optional(r->name) : std::nullopt;
}

void AgentFeed::select(const std::optional<std::string>& agent_id) {
    // The actions from here on change only the model. Commands it queues reach the arm in the next
    // pump's sync, and next_wake asks for that pump.
    Hold hold(*state_);
    state_->adapter.select(agent_id);
}
void AgentFeed::pause(const std::string& agent_id) {
    Hold hold(*state_);
    state_->adapter.pause(agent_id);
}
void AgentFeed::resume(const std::string& agent_id) {
    Hold hold(*state_);
    state_->adapter.resume(agent_id);
}
void AgentFeed::restart(const std::string& agent_id) {
    Hold hold(*state_);
    state_->adapter.restart(agent_id);
}
void AgentFeed::remove(const std::string& agent_id) {
    Hold hold(*state_);
    state_->adapter.remove(agent_id);
}
void AgentFeed::reload_memory() {
    Hold hold(*state_);
    state_->adapter.reload_memory();
}
void AgentFeed::dismiss_notice(std::size_t index) {
    Hold hold(*state_);
    state_->adapter.remove_at(index);
}

}  // namespace agent_slot
