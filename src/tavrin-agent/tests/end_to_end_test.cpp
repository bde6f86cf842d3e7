// The agent shell end to end: the real REST client and WebSocket session
// against the loopback back-end, pumps on their own thread, the test playing
// the app's frame router and the agent slot.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_backend.hpp"
#include "json/json.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-agent/shell.hpp"

namespace tavrin_agent {
namespace {

using namespace std::chrono_literals;
namespace au = agent_update;

// Finds the first update that has both type `T` and this id, or null. `T` needs an `id` member.
// The pointer aims into `updates`, so it is good only until that vector grows; the test looks it
// up afresh each time.
template <class T>
const T* find_for(const std::vector<AgentUpdate>& updates, RequestId id) {
  for (const AgentUpdate& u : updates)
    if (const T* t = std::get_if<T>(&u); t && t->id == id) return t;
  return nullptr;
}

TEST(AgentEndToEnd, OperationsReachTheServiceAndAnswerTheSlot) {
  fake_backend::FakeBackend fake;
  // The id 7 in this reply becomes part of the grants path below, so the two routes must agree.
  fake.route("GET", "/api/auth/user/id/0", {.body = R"({"id":7})"});
  fake.route("GET", "/api/auth/user/id/7/grant",
             {.body = R"([{"grantType":"DELETE","resourceType":"SESSION","resourceId":"12"}])"});
  // The session id `s/../1` must arrive as one path segment: each slash becomes `%2F` and the dots
  // stay. Spliced in raw, it would miss this route.
  fake.route("PATCH", "/api/session/s%2F..%2F1", {.body = "{}"});
  fake.route("GET", "/api/session/s%2F..%2F1/memory", {.body = R"({"memory":{"k":1}})"});
  fake.route("GET", "/api/asset-payload", {.body = R"({"payloadType":"TEMPLATE","content":"tpl"})"});
  // The `text` field is itself JSON inside a string, so the session id `new-1` comes out only
  // after a second parse.
  fake.route("POST", "/api/mcp", {.body = R"({"response":{"text":"{\"sessionId\":\"new-1\"}"}})"});

  fake_backend::LiveSession live_session(fake, {.folder_prefix = "agent-e2e"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  auto pool = std::make_shared<machine_shell::testing::LaneThread>([] {});
  machine_shell::testing::LogCapture log;
  {
    // Declared in the inner block, so this handle is dropped before the log capture, the pool and
    // the session.
    auto shell = AgentShell::create(machine_shell::session_port(session.shared()), machine_shell::rest_port(client), pool);
    // Asked before the session is up: they wait for Authenticated.
    const RequestId paused = shell->set_paused("s/../1", true);
    const RequestId memory = shell->memory("s/../1");
    const RequestId payload = shell->payload("asset://p?x=1&y");
    const RequestId deployed = shell->deploy("helper", "run", "d", false);
    const RequestId removed = shell->remove("s9");
    // Ids start at 1 and rise by one per operation, so the fifth call gets 5.
    EXPECT_EQ(paused, 1u);
    EXPECT_EQ(removed, 5u);

    std::vector<AgentUpdate> updates;
    // Plays the app's frame loop: session events go in, a pump is requested if needed, and
    // finished updates come out before `done` is asked. `updates` keeps growing across calls, so
    // answers may arrive in any order.
    auto route_until = [&](auto done) {
      // At 5 ms a turn, 1000 turns give up after roughly five seconds.
      for (int i = 0; i < 1000; ++i) {
        for (auto& e : session.take_events()) shell->ingest(std::move(e));
        shell->pump_if_needed();
        for (auto& u : shell->take_outbox()) updates.push_back(std::move(u));
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
      }
      return false;
    };
    // An assertion that stops the test, since the lookups below dereference what `find_for`
    // returns.
    ASSERT_TRUE(route_until([&] {
      return find_for<au::Done>(updates, paused) && find_for<au::Memory>(updates, memory) &&
             find_for<au::Payload>(updates, payload) && find_for<au::Deployed>(updates, deployed) &&
             find_for<au::Done>(updates, removed);
    }));
    EXPECT_TRUE(find_for<au::Done>(updates, paused)->result);
    // Only the value inside the reply's `memory` wrapper is handed on.
    EXPECT_EQ(*find_for<au::Memory>(updates, memory)->result, *json::parse(R"({"k":1})"));
    EXPECT_EQ(*find_for<au::Payload>(updates, payload)->result, "tpl");
    EXPECT_EQ(*find_for<au::Deployed>(updates, deployed)->result, "new-1");
    EXPECT_TRUE(find_for<au::Done>(updates, removed)->result);
    // `Connection` carries no id, so `find_for` cannot look for it; other states may come before
    // the 1.
    const bool connected = std::ranges::any_of(updates, [](const AgentUpdate& u) {
      const auto* c = std::get_if<au::Connection>(&u);
      return c && c->state == 1;
    });
    EXPECT_TRUE(connected);
    // Identity then grants, after Authenticated and again after the deploy.
    ASSERT_TRUE(route_until([&] { return shell->core()->with_machine([](AgentMachine& m) { return m.principal(); }) == 7; }));

    bool payload_query = false;
    for (const auto& r : fake.requests()) {
      if (r.target.starts_with("/api/asset-payload")) {
        // The whole URI has to stay one query value: `?` becomes `%3F`, `=` becomes `%3D` and `&`
        // becomes `%26`. A bare `&` would start a second parameter.
        payload_query = r.target == "/api/asset-payload?payloadURI=asset%3A%2F%2Fp%3Fx%3D1%26y";
      }
      if (r.method == "PATCH") {
        EXPECT_EQ(r.body, R"([{"op":"add","path":"/runningState","value":"paused"}])");
      }
    }
    EXPECT_TRUE(payload_query);
    // Removal travels over the socket, so it is looked for among the frames and not in
    // `fake.requests()`.
    EXPECT_TRUE(fake.wait_for_frame("RemoveSessionRequestDTO", 5s));
    EXPECT_TRUE(log.matching("no mapping").empty());
  }
}

}  // namespace
}  // namespace tavrin_agent
