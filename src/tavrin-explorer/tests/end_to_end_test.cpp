// The explorer shell end to end: the real REST client and WebSocket session
// against the loopback back-end, pumps on their own thread, the test playing
// the app's event drain and the asset slot.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_backend.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-explorer/lib.hpp"

namespace tavrin_explorer {
namespace {

using namespace std::chrono_literals;

TEST(ExplorerEndToEnd, WorldReadAndSaveAgainstTheService) {
  fake_backend::FakeBackend fake;
  // The listing and the single-asset reply share this text, so both agree that version 1 is the
  // head. The payload URI holds characters that are reserved in a query, which the encoding check
  // further down relies on.
  const std::string versions = R"([{"id":11,"version":1,"createdBy":7,"createdAt":5,"payload":"asset://p?v=1&x"}])";
  fake.route("GET", "/api/asset",
             {.body = R"([{"id":1,"type":"PROMPT","name":"Library/desk/morning-note","versions":)" + versions + "}]"});
  fake.route("GET", "/api/auth/user", {.body = R"([{"id":7,"email":"user@example.test","displayName":"Ann"}])"});
  fake.route("GET", "/api/mcp", {.body = R"({"tools":[{"name":"fetchData","group":"Market data"}]})"});
  fake.route("GET", "/api/auth/user/id/0/grant",
             {.body = R"([{"grantType":"VERSION","resourceType":"ASSET_PROMPT","resourceId":"1"}])"});
  fake.route("GET", "/api/asset/1",
             {.body = R"({"id":1,"type":"PROMPT","name":"Library/desk/morning-note","versions":)" + versions + "}"});
  fake.route("GET", "/api/asset-payload", {.body = R"({"payloadType":"PROMPT","content":"Good morning"})"});
  // The version number and time in this reply are the ones the committed save must report.
  fake.route("POST", "/api/asset/1/save-version", {.body = R"({"version":{"version":2,"createdAt":99}})"});

  fake_backend::LiveSession live_session(fake, {.folder_prefix = "explorer-e2e"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  // The callback does nothing; the test notices progress by polling in drain_until.
  auto pool = std::make_shared<machine_shell::testing::LaneThread>([] {});
  machine_shell::testing::LogCapture log;
  {
    auto shell =
        ExplorerShell::create(machine_shell::session_port(session.shared()), machine_shell::rest_port(client), pool);
    // Both calls are made before any session event has been ingested, so the shell has to hold
    // them until it knows the asset behind the node id.
    const RequestId read = shell->request("prompt/Library/desk/morning-note", std::nullopt);
    const RequestId save = shell->save("prompt/Library/desk/morning-note", 1, "Good evening");
    std::vector<ExplorerAnswer> answers;
    std::optional<Graph> model;
    // Plays the app's loop until done() holds. It gives up after 1000 rounds with a 5 ms sleep in
    // each, so a failure takes at least five seconds.
    auto drain_until = [&](auto done) {
      for (int i = 0; i < 1000; ++i) {
        for (auto& e : session.take_events()) shell->ingest(std::move(e));
        shell->kick();
        if (auto due = shell->next_due()) {
          // next_due is in wall-clock milliseconds since the epoch. Without this step, work that
          // waits for a time and not for an event would never be pumped.
          if (*due <= std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count()) {
            shell->schedule_pump();
          }
        }
        // Taken answers are collected across rounds, because the read and the save may finish in
        // different ones.
        for (auto& a : shell->take_answers()) answers.push_back(std::move(a));
        // A round without an outcome leaves the last graph in place.
        if (auto m = shell->take_outcome()) model = std::move(m);
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
      }
      return false;
    };
    // The pointer leads into answers, which a further drain may reallocate, so it is used only
    // once draining is over.
    const auto answer_for = [&](RequestId id) -> const ExplorerAnswer* {
      for (const auto& a : answers) {
        if (const auto* r = std::get_if<answer::Read>(&a); r && r->id == id) return &a;
        if (const auto* s = std::get_if<answer::Save>(&a); s && s->id == id) return &a;
      }
      return nullptr;
    };
    // An ASSERT, because the lines below dereference both answers and the model.
    ASSERT_TRUE(drain_until([&] { return answer_for(read) && answer_for(save) && model.has_value(); }));
    const auto& r = std::get<answer::Read>(*answer_for(read));
    ASSERT_TRUE(r.result.has_value());
    EXPECT_EQ(r.result->text, "Good morning");
    const auto& s = std::get<answer::Save>(*answer_for(save));
    ASSERT_TRUE(s.result.has_value()) << debug_text(s.result.error());
    // The name comes from the directory entry, 2 and 99 from the save reply.
    EXPECT_EQ(*s.result, (Committed{"Ann", 2, 99}));
    EXPECT_TRUE(model->node_index("prompt/Library/desk/morning-note").has_value());
    // The tool has a node through the catalogue alone, as no agent is listed.
    EXPECT_TRUE(model->node_index("tool/fetchData").has_value());
    EXPECT_TRUE(shell->serves_node("prompt/Library/desk/morning-note"));

    // The payload URI went as an encoded query value; the post carried the
    // spliced payload on its base.
    bool saw_payload = false, saw_post = false;
    for (const auto& req : fake.requests()) {
      if (req.target.starts_with("/api/asset-payload?")) {
        EXPECT_EQ(req.target, "/api/asset-payload?payloadURI=asset%3A%2F%2Fp%3Fv%3D1%26x");
        saw_payload = true;
      }
      if (req.method == "POST") {
        // Only the content is replaced; payloadType is carried over from the payload of version 1,
        // the base named in the save.
        EXPECT_EQ(req.body, R"({"baseVersion":1,"payload":{"payloadType":"PROMPT","content":"Good evening"}})");
        saw_post = true;
      }
    }
    EXPECT_TRUE(saw_payload);
    EXPECT_TRUE(saw_post);
    // Both subscriptions reached the service.
    EXPECT_TRUE(fake.wait_for_frame("NewSubscriptionRequestDTO", 2s, 2).has_value());
  }
}

}  // namespace
}  // namespace tavrin_explorer
