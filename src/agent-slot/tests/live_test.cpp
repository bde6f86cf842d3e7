// The agent feed's live arm: the machine's updates in the model's words, the
// feed driving the agent shell over test ports, and the whole road against
// the loopback back-end's agent world (the mock agents as a service).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "agent-slot/feed.hpp"
#include "agent-slot/live.hpp"
#include "agent_world.hpp"
#include "json/json.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"

namespace agent_slot {
namespace {

using namespace std::chrono_literals;
namespace fk = machine_shell::testing;
namespace mu = tavrin_agent::agent_update;
namespace au = agent::update;
namespace state = agent_pane::state;
using K = agent::AgentError::Kind;

machine_shell::SessionItem message(std::string text) {
    auth::session::ServerMessage m;
    m.type_id = "EventNotificationDTO";
    m.text = std::move(text);
    return auth::event::Message{std::move(m)};
}

// ---- updates and records ---------------------------------------------------

TEST(LiveArm, MachineUpdatesBecomeTheModelsUpdates) {
    using tavrin_agent::AgentError;
    namespace ae = tavrin_agent::agent_error;
    struct Case {
        AgentError error;
        agent::AgentError want;
    };
    const Case cases[] = {
        {AgentError{ae::NotFound{}}, agent::AgentError::gone()},
        {AgentError{ae::PermissionDenied{}}, {K::NotAuthorised, {}}},
        {AgentError{ae::Unavailable{}}, {K::Unreachable, {}}},
        {AgentError{ae::Rejected{"undecodable remove reply"}}, agent::AgentError::other("undecodable remove reply")},
    };
    for (const Case& c : cases) {
        auto ack = update_of(mu::Done{4, std::unexpected(c.error)});
        ASSERT_TRUE(ack);
        EXPECT_EQ(std::get<au::Ack>(*ack).ticket, 4u);
        EXPECT_EQ(std::get<au::Ack>(*ack).error, c.want);
        auto launched = update_of(mu::Deployed{5, std::unexpected(c.error)});
        EXPECT_TRUE(std::get<au::Launched>(*launched).failed);
        EXPECT_EQ(std::get<au::Launched>(*launched).error, c.want);
        auto tmpl = update_of(mu::Payload{6, std::unexpected(c.error)});
        EXPECT_TRUE(std::get<au::Template>(*tmpl).failed);
        EXPECT_EQ(std::get<au::Template>(*tmpl).error, c.want);
        auto memory = update_of(mu::Memory{7, std::unexpected(c.error)});
        EXPECT_EQ(std::get<agent::AgentError>(std::get<au::Memory>(*memory).result), c.want);
    }
    auto ok = update_of(mu::Done{1, {}});
    EXPECT_FALSE(std::get<au::Ack>(*ok).error.has_value());
    auto deployed = update_of(mu::Deployed{2, std::string("1099")});
    EXPECT_FALSE(std::get<au::Launched>(*deployed).failed);
    EXPECT_EQ(std::get<au::Launched>(*deployed).session_id, "1099");
    auto text = update_of(mu::Payload{3, std::string("tree: {}")});
    EXPECT_EQ(std::get<au::Template>(*text).text, "tree: {}");
    auto memory = update_of(mu::Memory{8, *json::parse(R"({"k":1.50})")});
    EXPECT_EQ(json::to_text(std::get<json::Value>(std::get<au::Memory>(*memory).result)), R"({"k":1.50})");

    auto st = update_of(mu::WatchState{"1001", "Repeat/0:WaitForEvent", 1234, 2});
    ASSERT_TRUE(st);
    const auto& s = std::get<au::AgentState>(*st);
    EXPECT_EQ(s.agent_id, "1001");
    EXPECT_EQ(s.node_path, "Repeat/0:WaitForEvent");
    EXPECT_EQ(s.at, 1234);
    EXPECT_EQ(s.status, 2);
    auto ev = update_of(mu::WatchEvent{"1001", "e-1", "BtNode", "Repeat · RUNNING", 99, true});
    const auto& e = std::get<au::Event>(*ev);
    EXPECT_EQ(e.agent_id, "1001");
    EXPECT_EQ(e.event, (agent::AgentEvent{"e-1", "BtNode", "Repeat · RUNNING", 99, true}));
    EXPECT_EQ(std::get<au::Connection>(*update_of(mu::Connection{2})).state, 2);
}

TEST(LiveArm, ANodeStatusTheModelCannotShowIsDroppedWithOneReason) {
    fk::LogCapture log;
    EXPECT_FALSE(update_of(mu::WatchState{"10\n01", "Repeat", 1, 7}).has_value());
    const auto lines = log.matching("[agent-slot] watch state of");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("10\\n01"), std::string::npos);  // escaped
    EXPECT_NE(lines[0].find("unknown node status 7"), std::string::npos);
}

TEST(LiveArm, ARowBecomesARecord) {
    tavrin_agent::AgentSessionRow row;
    tavrin::SessionEntry& s = row.session;
    s.session_id = "1003";
    s.name = "ops/Calendar Nudge";
    s.source_agent_version_id = -1;
    s.session_configuration_asset_id = 41;
    s.template_uri = "ostraneasset-llm:TEMPLATE#9002";
    s.input_channel_id = "ops/Calendar Nudge.in";
    s.output_channel_id = "ch-out-1003";
    s.input_subscriptions.push_back(tavrin::SubscriptionWire{"ch-ops-inbox", {"Input"}, std::nullopt});
    s.paused = true;
    row.deletable = true;
    agent::AgentRecord r = record_of(row);
    EXPECT_FALSE(r.number_a.has_value());  // a negative id is no number
    EXPECT_EQ(r.number_b, std::optional<std::uint64_t>(41));
    EXPECT_EQ(r.source_version, s.template_uri);
    EXPECT_FALSE(r.configuration.has_value());
    EXPECT_EQ(r.output_channel, std::optional<std::string>("ch-out-1003"));  // no name known: the id
    ASSERT_EQ(r.input_subscriptions.size(), 1u);
    EXPECT_EQ(r.input_subscriptions[0].channel_id, "ch-ops-inbox");
    EXPECT_TRUE(r.paused);
    EXPECT_TRUE(r.may_manage);
    EXPECT_FALSE(r.may_operate);
    row.output_channel_name = "ops/Calendar Nudge.out";
    EXPECT_EQ(record_of(row).output_channel, std::optional<std::string>("ops/Calendar Nudge.out"));
}

// ---- the feed over test ports ----------------------------------------------

struct PortsFixture {
    std::shared_ptr<fk::FakeSession> session = std::make_shared<fk::FakeSession>();
    std::shared_ptr<fk::FakeRest> rest = std::make_shared<fk::FakeRest>();
    std::shared_ptr<fk::ManualPool> pool = std::make_shared<fk::ManualPool>();
    std::vector<std::string> lines;
    AgentFeed feed = AgentFeed::go_live(session, rest, pool, [this](std::string_view l) { lines.emplace_back(l); });
    std::int64_t now = 1'800'000'000'000;
    // A pump still queued holds the shell, and the shell holds the pool.
    ~PortsFixture() { pool->discard(); }

    // A pump of the feed, the shell's pumps it caused, and one more feed pump
    // that takes what they published.
    bool round() {
        bool moved = feed.pump_prepare(now += 16);
        pool->run_all();
        moved = feed.pump_prepare(now += 16) || moved;
        return moved;
    }
    std::optional<auth::RestId> sent_to(std::string_view prefix) const {
        for (const auto& s : rest->sent())
            if (s.request.path.starts_with(prefix)) return s.id;
        return std::nullopt;
    }
};

TEST(LiveArm, TheFeedDrivesTheShellAndAdoptsItsAnswers) {
    PortsFixture f;
    ASSERT_EQ(f.lines, std::vector<std::string>{std::string(kLiveLine)});
    EXPECT_EQ(f.feed.arm_name(), "live");
    EXPECT_EQ(f.feed.state_for_tests().arm.tag(), 1);
    fake_backend::AgentWorld world;
    f.feed.on_session_event(auth::event::Authenticated{"ana.lind@tavrin.example", "1.0"});
    for (std::string& frame : world.history_frames()) f.feed.on_session_event(message(std::move(frame)));
    EXPECT_TRUE(f.round());
    const AgentAdapter& m = f.feed.adapter();
    EXPECT_EQ(m.connection, 1);
    ASSERT_EQ(m.records.size(), 6u);
    EXPECT_EQ(m.records[0].name, "Sandbox");  // byte order: upper case first
    EXPECT_EQ(m.records[1].name, "ops/Calendar Nudge");
    // The agent channel's subscription is in flight: the shell has a deadline.
    EXPECT_TRUE(f.feed.job_due().has_value());

    // Selecting asks for the template by its URI and watches the session.
    f.feed.set_run_shown(true);
    f.feed.set_on_screen(true);
    f.feed.select(std::string("1003"));
    f.round();
    EXPECT_EQ(f.feed.take_watch_changes(), (std::vector<std::optional<std::string>>{std::string("ch-out-1003")}));
    EXPECT_TRUE(f.feed.take_watch_changes().empty());
    const auto payload = f.sent_to("/api/asset-payload");
    ASSERT_TRUE(payload);
    ASSERT_TRUE(std::holds_alternative<state::Loading>(m.template_state));
    agent::MockAgents mock;
    json::Object body;
    body.insert("payloadType", json::Value("TEMPLATE"));
    body.insert("content", json::Value(mock.texts_by_version.at(agent::kMockVersionB)));
    f.rest->answer(*payload, auth::outcome::Reply{200, json::to_text(json::Value(std::move(body)))});
    f.round();
    EXPECT_TRUE(std::holds_alternative<state::TemplateReady>(m.template_state));
    // The live arm never arms the mock tick, and an idle live feed asks for
    // no frames even with its session ready.
    EXPECT_FALSE(f.feed.tick_due().has_value());
    EXPECT_TRUE(f.feed.state_for_tests().arm.is_ready());
    EXPECT_FALSE(f.feed.next_wake(std::chrono::nanoseconds(5), std::chrono::nanoseconds(0)).has_value());
    // What the shell holds for a pump nobody submitted yet (a session item
    // handed over outside the pump) makes the next pump due at once: the
    // loop sleeps until an event, and none may come.
    f.feed.on_session_event(auth::event::Authenticated{"ana.lind@tavrin.example", "1.0"});
    EXPECT_TRUE(f.feed.next_wake(std::chrono::nanoseconds(5), std::chrono::nanoseconds(0)).has_value());
    f.round();
    EXPECT_FALSE(f.feed.next_wake(std::chrono::nanoseconds(5), std::chrono::nanoseconds(0)).has_value());

    // The frame tick's kick submits a pump whatever the wake flag says.
    const std::size_t before = f.pool->queued();
    f.feed.schedule_pump();
    EXPECT_EQ(f.pool->queued(), before + 1);
}

// ---- against the agent world -----------------------------------------------

// The live arm of a real session and REST client against the loopback
// back-end's agent world, the test playing the app's router for the lane.
TEST(LiveArm, TheAgentWorldListsTheMocksSixAgents) {
    // The mock arm's list.
    AgentFeed mock_feed = AgentFeed::new_mock([](std::string_view) {});
    mock_feed.pump_prepare(1000);
    const std::vector<agent::AgentRecord> want = mock_feed.adapter().records;
    ASSERT_EQ(want.size(), 6u);

    fake_backend::FakeBackend fake;
    auto world = fake_backend::serve_agent_world(fake);
    fake_backend::LiveSession live(fake, {.folder_prefix = "agent-live"});
    auto pumps = std::make_shared<fk::LaneThread>([] {});
    fk::LogCapture log;
    {
        AgentFeed feed = AgentFeed::go_live(machine_shell::session_port(live.shared()),
                                            machine_shell::rest_port(live.rest()), pumps, [](std::string_view) {});
        const AgentAdapter& m = feed.adapter();
        std::int64_t now = 1'800'000'000'000;
        bool replayed = false;
        auto pump_until = [&](auto done) {
            for (int i = 0; i < 3000; ++i) {
                for (auto& e : live.session().take_events()) feed.on_session_event(std::move(e));
                // The service replays the agent channel once it is subscribed.
                if (!replayed && fake.count_frames("NewSubscriptionRequestDTO") > 0) {
                    replayed = true;
                    world->replay(fake);
                }
                feed.pump_prepare(now += 16);
                if (done()) return true;
                std::this_thread::sleep_for(2ms);
            }
            return false;
        };
        auto rights_known = [&] {
            return m.records.size() == 6 && std::ranges::count_if(m.records, [](const agent::AgentRecord& r) {
                                                return r.may_manage;
                                            }) == 5;
        };
        ASSERT_TRUE(pump_until(rights_known));
        for (std::size_t i = 0; i < want.size(); ++i) {
            const agent::AgentRecord& got = m.records[i];
            const agent::AgentRecord& w = want[i];
            SCOPED_TRACE(w.name);
            EXPECT_EQ(got.id, fake_backend::agent_world_session_id(std::stoul(w.id.substr(8))));
            EXPECT_EQ(got.name, w.name);
            EXPECT_EQ(got.description, w.description);
            EXPECT_EQ(got.parameters, w.parameters);
            EXPECT_EQ(got.source_asset, w.source_asset);
            EXPECT_EQ(got.source_version, w.source_version);
            EXPECT_EQ(got.number_a, w.number_a);
            EXPECT_EQ(got.number_b, w.number_b);
            EXPECT_EQ(got.input_channel, w.input_channel);
            EXPECT_EQ(got.output_channel, w.output_channel);
            EXPECT_EQ(got.inline_prompt, w.inline_prompt);
            EXPECT_EQ(got.tools, w.tools);
            EXPECT_EQ(got.flow_control, w.flow_control);
            EXPECT_EQ(got.paused, w.paused);
            EXPECT_EQ(got.may_manage, w.may_manage);
            EXPECT_EQ(got.may_operate, w.may_operate);
            ASSERT_EQ(got.input_subscriptions.size(), w.input_subscriptions.size());
            for (std::size_t k = 0; k < w.input_subscriptions.size(); ++k) {
                EXPECT_EQ(got.input_subscriptions[k].channel_id, w.input_subscriptions[k].channel_id);
                EXPECT_EQ(got.input_subscriptions[k].event_types, w.input_subscriptions[k].event_types);
                EXPECT_EQ(got.input_subscriptions[k].filter, w.input_subscriptions[k].filter);
            }
        }

        // The selected agent's template, memory and current node, as on the mock.
        const std::string first = fake_backend::agent_world_session_id(1);  // "ops/mail/Invoice Triage"
        feed.select(first);
        ASSERT_TRUE(pump_until([&] {
            return std::holds_alternative<state::TemplateReady>(m.template_state) &&
                   std::holds_alternative<state::MemoryReady>(m.memory);
        }));
        EXPECT_EQ(std::get<state::MemoryReady>(m.memory).entries.size(), 10u);
        std::vector<std::optional<std::string>> watches;
        ASSERT_TRUE(pump_until([&] {
            for (auto& w : feed.take_watch_changes()) watches.push_back(std::move(w));
            return !watches.empty() && fake.count_frames("NewSubscriptionRequestDTO") >= 2;
        }));
        EXPECT_EQ(watches[0], std::optional<std::string>(world->output_channel(first)));
        // The watched session's node events on its channel move the node.
        fake.push(world->step_frame(first, "Repeat/0:WaitForEvent", "RUNNING", now));
        ASSERT_TRUE(pump_until([&] {
            return m.current_node == std::optional<std::string>("Repeat/0:WaitForEvent") && !m.event_rows.empty();
        }));
        EXPECT_EQ(m.event_rows.back().kind, "BtNode");
        EXPECT_EQ(m.event_rows.back().text, "Repeat/0:WaitForEvent · RUNNING");
        EXPECT_TRUE(m.event_rows.back().flag);  // a system event

        // A pause reaches the service and comes back through the channel; the
        // agent the user may not operate is refused before anything is sent.
        feed.pause(first);
        ASSERT_TRUE(pump_until([&] { return world->paused(first) && m.record(first)->paused && m.pause_overrides.empty(); }));
        const std::string digest = fake_backend::agent_world_session_id(4);
        const std::size_t notices = m.notices.size();
        const std::size_t patches_before = std::ranges::count_if(fake.requests(), [](const auto& r) { return r.method == "PATCH"; });
        feed.pause(digest);
        EXPECT_EQ(m.notices.size(), notices + 1);
        EXPECT_FALSE(feed.has_queued_commands());
        feed.pump_prepare(now += 16);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(std::ranges::count_if(fake.requests(), [](const auto& r) { return r.method == "PATCH"; }), patches_before);
        EXPECT_FALSE(world->paused(digest));
    }
}

}  // namespace
}  // namespace agent_slot
