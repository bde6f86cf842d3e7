// The access shell over the machine-shell fakes, and once end to end against
// the loopback back-end (run under ThreadSanitizer in the sanitizer build).
#include "tavrin-access/shell.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/testing/log_capture.hpp"
#include "fake_backend.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"

namespace tavrin_access {
namespace {

using namespace std::chrono_literals;
namespace ao = access_outcome;
namespace fk = machine_shell::testing;

// ManualPool holds queued work until run_all, so the test decides when each pump runs and can
// inspect requests and outbox between steps.
TEST(AccessShell, RefusedFramesUnmappedRepliesAndOnePumpPerWake) {
  base_testing::LogCapture log;
  auto rest = std::make_shared<fk::FakeRest>();
  auto pool = std::make_shared<fk::ManualPool>();
  auto session = std::make_shared<fk::FakeSession>();
  // Makes the session refuse frames; the REST side still works, so the shell must reach Ready
  // without its subscribe.
  session->connected = false;
  auto shell = AccessShell::create(session, rest, pool);
  shell->ingest(auth::event::Authenticated{"me@x", "1"});
  // The id comes back at once, though the identity isn't known yet. The create itself waits until
  // the role list and grants are in.
  const RequestId r = shell->create_team("Desk");
  EXPECT_EQ(r, 1u);
  shell->pump_if_needed();
  shell->pump_if_needed();  // nothing new was queued: no second pump
  EXPECT_EQ(pool->queued(), 1u);
  pool->run_all();
  EXPECT_TRUE(log.any_contains(
      "[tavrin-access] transport refused the admin subscribe (guard closed); dropped -- restates on Ready"));
  auto sent = rest->sent();
  // Only the identity lookup has gone out; a second request here would mean the create had not
  // waited.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.path, "/api/auth/user/id/0");
  EXPECT_TRUE(sent[0].with_finish);  // decoded on the REST worker
  EXPECT_TRUE(shell->has_pending());
  EXPECT_EQ(shell->next_due(), std::nullopt);
  auto out = shell->take_outbox();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<ao::Status>(out[0]).connection, 0);

  // No request carries id 999. No pump_if_needed precedes run_all, so the reply's arrival has to
  // queue the work itself.
  auth::RestReply stray;
  stray.id = auth::RestId{999};
  stray.outcome = auth::outcome::Reply{200, "[]"};
  rest->push(std::move(stray));
  pool->run_all();
  EXPECT_TRUE(log.any_contains("[tavrin-access] rest reply with no mapping; dropped"));
  // The identity answered on the worker: the role list and grants follow.
  rest->answer(sent[0].id, auth::outcome::Reply{200, R"({"id":1,"email":"me@x"})"});
  pool->run_all();
  sent = rest->sent();
  // sent() keeps earlier requests, so index 0 is still the identity lookup. The id 1 in its reply
  // replaces the 0 in the grant path.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].request.path, "/api/auth/role");
  EXPECT_EQ(sent[2].request.path, "/api/auth/user/id/1/grant");
  // Empty lists still count as answers. With no CREATE grant reported, the parked create is posted
  // all the same.
  rest->answer(sent[1].id, auth::outcome::Reply{200, "[]"});
  rest->answer(sent[2].id, auth::outcome::Reply{200, "[]"});
  pool->run_all();
  // Ready: the parked create ran; Status and World published.
  out = shell->take_outbox();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<ao::Status>(out[0]).connection, 1);
  EXPECT_TRUE(std::get<ao::World>(out[1]).teams.empty());
  // The role list used this same path, so the body is what proves this is the create: "Desk" goes
  // out as "group/Desk".
  EXPECT_EQ(rest->sent().back().request.path, "/api/auth/role");
  EXPECT_EQ(*rest->sent().back().request.body, R"({"displayName":"group/Desk"})");
}

TEST(AccessShellEndToEnd, WorldAndTeamCreationAgainstTheLoopbackBackEnd) {
  fake_backend::FakeBackend fake;
  fake.route("GET", "/api/auth/user/id/0", {.body = R"({"id":1,"email":"user@example.test"})"});
  fake.route("GET", "/api/auth/user/id/1/grant", {.body = R"([{"grantType":"CREATE","resourceType":"ROLE"}])"});
  // One role per display name shape. The World check below expects "group/Quant" first, as team
  // "Quant" with its prefix removed.
  fake.route("GET", "/api/auth/role",
             {.body = R"([{"id":5,"displayName":"group/Quant"},{"id":6,"displayName":"user/user@example.test"},{"id":7,"displayName":"PUBLIC ACCESS"}])"});
  fake.route("GET", "/api/auth/role/5/member", {.body = R"([{"id":1,"email":"User@Example.test"}])"});
  fake.route("GET", "/api/auth/role/5/grant", {.body = "[]"});
  fake.route("GET", "/api/auth/role/6/member", {.body = R"([{"id":1,"email":"user@example.test"}])"});
  fake.route("GET", "/api/auth/role/6/grant", {.body = "[]"});
  fake.route("GET", "/api/auth/role/7/grant", {.body = "[]"});
  // Shares its path with the role list; the method picks the route. This 400 must surface as
  // NameExists.
  fake.route("POST", "/api/auth/role", {.status = 400, .body = R"({"message":"role already exists"})"});

  fake_backend::LiveSession live_session(fake, {.folder_prefix = "access-e2e"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  auto pool = std::make_shared<fk::LaneThread>([] {});
  base_testing::LogCapture log;
  {
    auto shell = AccessShell::create(machine_shell::session_port(session.shared()), machine_shell::rest_port(client), pool);
    const RequestId created = shell->create_team("Other");
    std::vector<AccessOutcome> outs;
    // The pointer refers into outs, and a push_back may reallocate it, so call this afresh rather
    // than keep the result.
    auto find_created = [&]() -> const ao::Created* {
      for (const auto& o : outs)
        if (const auto* c = std::get_if<ao::Created>(&o); c && c->req == created) return c;
      return nullptr;
    };
    bool world = false;
    // Real threads give no fixed order, so poll for both results: 1000 rounds of 5ms allow at
    // least 5 seconds.
    for (int i = 0; i < 1000 && !(find_created() && world); ++i) {
      for (auto& e : session.take_events()) shell->ingest(std::move(e));
      shell->pump_if_needed();
      for (auto& o : shell->take_outbox()) {
        // A World without teams is skipped, but each one with teams must already have its members
        // and grants filled in.
        if (const auto* w = std::get_if<ao::World>(&o); w && !w->teams.empty()) {
          world = true;
          EXPECT_EQ(w->teams[0].name, "Quant");
          EXPECT_EQ(w->teams[0].members, (std::vector<Principal>{Principal::user("user@example.test")}));
          EXPECT_TRUE(w->can_create_teams);
        }
        // Comes last because w points into o, which the move empties.
        outs.push_back(std::move(o));
      }
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(world);
    // Stops the test here if no outcome arrived, since the next line dereferences the pointer.
    ASSERT_TRUE(find_created());
    EXPECT_EQ(find_created()->result.error(), AccessError::of(AccessError::Kind::NameExists));
    EXPECT_TRUE(fake.wait_for_frame("NewSubscriptionRequestDTO", 5s));
    bool posted = false;
    // Each matching POST overwrites posted, so the last one decides.
    for (const auto& r : fake.requests())
      if (r.method == "POST" && r.target == "/api/auth/role") posted = r.body == R"({"displayName":"group/Other"})";
    EXPECT_TRUE(posted);
  }
}

}  // namespace
}  // namespace tavrin_access
