#pragma once
// The agent feed: the one source of agent data for the studio's Run
// section. It owns the agent monitor model (`AgentAdapter`) and binds it to
// an arm: the mock agents (no session needed) or the live agent machine's
// shell over the app's one session. Once per wake the application pumps
// it: the model exchanges commands and updates with the arm, the template
// parse and the memory flatten go to the worker pool as "run.prep" jobs
// (lanes "template" and "memory") or run inline, and their results are
// adopted. The feed also plans its wakes: the mock tick that
// shows the watched agent's steps ("run.due") and a frame while work is
// pending, and on the live arm the shell's job deadline ("run.job.due").
//
// Everything here runs on the frame thread; `AgentFeed` is a shared handle
// to one state that one operation at a time may hold (a re-entry stops the
// process). Jobs own their request and share only their lane's mailbox;
// they never touch the model. Nothing here blocks.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agent-pane/adapter.hpp"
#include "agent/mock.hpp"
#include "machine-shell/ports.hpp"
#include "machine-shell/shell.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace agent_slot {

class LiveAgents;  // agent-slot/live.hpp

using agent_pane::AgentAdapter;
using agent_pane::PrepRequest;
using agent_pane::PrepResult;

inline constexpr std::string_view kLogTarget = "tavrin_client::agent_slot";
inline constexpr std::string_view kInlineWarning =
    "[agent] no worker pool: the template parse and the memory flatten ran INLINE on the frame thread "
    "(responsiveness R1's declared exception -- `AgentFeed::set_worker` is the door)";
inline constexpr std::string_view kMockSessionEventLine =
    "[agent-slot] session event on the mock arm; dropped -- no session exists here";
inline constexpr std::string_view kTemplatePanic = "the template preparation panicked";
inline constexpr std::string_view kMemoryPanic = "Could not load memory: the memory preparation panicked";
inline constexpr std::string_view kTemplateLane = "template";
inline constexpr std::string_view kMemoryLane = "memory";
inline constexpr std::string_view kPrepLabel = "run.prep";
inline constexpr std::int64_t kMockTickMs = 1500;
inline constexpr std::uint64_t kFrameNs = 16'667'000;

using PrepBox = ui_shell::ResultMailbox<PrepResult>;
// The preparation the jobs run; tests put in one that panics.
using PrepareFn = std::function<PrepResult(const PrepRequest&)>;
// A line on standard error; tests replace it.
using LineSink = std::function<void(std::string_view)>;

struct FeedWorker {
    ui_shell::WorkerPool pool;
    PrepBox template_box;
    PrepBox memory_box;
};

// The arm: 0 the mock agents, 1 the live agent machine's shell (each
// owned). Every backend operation goes to the one the arm holds.
class AgentArm final : public agent::AgentBackend {
public:
    explicit AgentArm(std::unique_ptr<agent::MockAgents> mock);
    explicit AgentArm(std::unique_ptr<LiveAgents> live);
    // Defined in feed.cpp with the constructors: the live arm
    // (agent-slot/live.hpp, the agent machine's shell behind it) is only
    // named here.
    ~AgentArm() override;
    AgentArm(AgentArm&&) noexcept;
    AgentArm& operator=(AgentArm&&) noexcept;

    std::uint8_t tag() const { return mock_ ? 0 : 1; }
    bool is_mock() const { return mock_ != nullptr; }
    agent::MockAgents* mock() const { return mock_.get(); }
    LiveAgents* live() const { return live_.get(); }

    agent::Ticket set_paused(const std::string& id, bool paused) override { return backend_->set_paused(id, paused); }
    agent::Ticket remove(const std::string& id) override { return backend_->remove(id); }
    agent::Ticket relaunch(const agent::LaunchSpec& spec) override { return backend_->relaunch(spec); }
    agent::Ticket fetch_memory(const std::string& id) override { return backend_->fetch_memory(id); }
    agent::Ticket fetch_template(const std::string& ref) override { return backend_->fetch_template(ref); }
    void watch(const std::optional<std::string>& id) override { backend_->watch(id); }
    void tick(std::int64_t now_ms) override { backend_->tick(now_ms); }
    std::vector<agent::AgentUpdate> drain_updates() override { return backend_->drain_updates(); }
    bool is_ready() const override { return backend_->is_ready(); }

private:
    std::unique_ptr<agent::MockAgents> mock_;
    std::unique_ptr<LiveAgents> live_;
    agent::AgentBackend* backend_ = nullptr;
};

struct FeedState {
    explicit FeedState(AgentArm a) : arm(std::move(a)) {}

    AgentArm arm;
    AgentAdapter adapter;
    bool tick_armed = false;
    std::int64_t tick_due_ms = 0;
    std::optional<FeedWorker> worker;
    bool inline_warned = false;
    bool run_shown = false;
    bool on_screen = false;
    // The newest request submitted per lane (0 template, 1 memory), kept so
    // that a change of pool can send what is still awaited again.
    std::shared_ptr<const PrepRequest> submitted[2];
    PrepareFn prepare = &AgentAdapter::prepare_ref;
    LineSink sink;
    bool held = false;
};

class AgentFeed {
public:
    explicit AgentFeed(AgentArm arm, LineSink sink = {});
    // The mock agents with their automatic step every 1500 ms.
    static AgentFeed new_mock(LineSink sink = {});
    // The live arm: writes the live line, then builds the agent machine's
    // shell over the app's one session and its REST client, its pumps
    // submitted through `pumps` (the "ctl" pool's "agent.pump.job").
    static AgentFeed go_live(std::shared_ptr<machine_shell::SessionPort> session,
                             std::shared_ptr<machine_shell::RestPort> rest,
                             std::shared_ptr<machine_shell::PumpSubmitter> pumps, LineSink sink = {},
                             machine_shell::Clock clock = {});

    void set_worker(ui_shell::WorkerPool pool);
    void set_on_screen(bool on);
    bool pump_prepare(std::int64_t now_ms);
    std::vector<std::optional<std::string>> take_watch_changes();
    void on_session_event(machine_shell::SessionItem event);
    std::string arm_name() const;
    bool is_live() const { return !state_->arm.is_mock(); }

    std::optional<std::chrono::nanoseconds> next_wake(std::chrono::nanoseconds now,
                                                      std::chrono::nanoseconds period) const;
    std::optional<std::int64_t> tick_due() const;
    std::optional<std::int64_t> job_due() const;
    void schedule_pump() const;
    std::uint64_t replaced_results() const;

    void set_run_shown(bool shown);
    bool has_queued_commands() const;
    std::uint64_t revision() const;
    std::optional<std::string> agent_name(const std::string& agent_id) const;
    void select(const std::optional<std::string>& agent_id);
    void pause(const std::string& agent_id);
    void resume(const std::string& agent_id);
    void restart(const std::string& agent_id);
    void remove(const std::string& agent_id);
    void reload_memory();
    void dismiss_notice(std::size_t index);

    // Read access for the pane's sync and tests; the handle's holder must
    // not call back into the feed while it looks.
    const AgentAdapter& adapter() const { return state_->adapter; }
    FeedState& state_for_tests() { return *state_; }
    bool same_as(const AgentFeed& other) const { return state_ == other.state_; }

private:
    class Hold;
    void submit(FeedState& s, PrepRequest request);
    void line(std::string_view text) const;

    std::shared_ptr<FeedState> state_;
};

}  // namespace agent_slot
