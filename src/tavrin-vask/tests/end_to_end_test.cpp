// The data-store shell end to end: the real REST client and WebSocket
// session against the loopback back-end, pumps on their own thread, the
// test playing the app's frame router.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_backend.hpp"
#include "json/json.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-vask/shell.hpp"

namespace tavrin_vask {
namespace {

using namespace std::chrono_literals;

// Follows one schema through the whole path: the catalogue names `sales`, the machine subscribes
// to `data/sales`, and an event pushed on that channel comes out as a `DataChanged` reply.
TEST(VaskEndToEnd, CatalogueSubscribeAndChange) {
  fake_backend::FakeBackend fake;
  const std::string payload = R"({"schemas":[{"schema":"sales","relations":[{"name":"orders"}]}]})";
  // The payload travels as a JSON string inside the envelope, so `to_text` has to quote and escape
  // it.
  fake.route("POST", "/api/mcp", {.body = R"({"response":{"text":)" + json::to_text(json::Value(payload)) + "}}"});

  fake_backend::LiveSession live_session(fake, {.folder_prefix = "vask-e2e"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  auto pool = std::make_shared<machine_shell::testing::LaneThread>([] {});
  machine_shell::testing::LogCapture log;
  {
    auto shell = VaskShell::create(machine_shell::rest_port(client), machine_shell::session_port(session.shared()), pool);
    // Asked before any session event has been routed, so the machine holds it until the loop below
    // ingests the authentication.
    const RequestId id = shell->catalogue();

    std::vector<StoreReply> replies;
    // Plays the frame thread: routes events, pumps, then collects replies. Taking empties the
    // outbox, so replies are gathered in `replies` for later checks. 1000 rounds of 5 ms give up
    // after about five seconds.
    auto route_until = [&](auto done) {
      for (int i = 0; i < 1000; ++i) {
        for (auto& e : session.take_events()) shell->ingest(std::move(e));
        shell->pump_if_needed();
        for (auto& r : shell->take_replies()) replies.push_back(std::move(r));
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
      }
      return false;
    };
    auto has = [&](auto pred) { return std::any_of(replies.begin(), replies.end(), pred); };
    // Link replies may come first, so the wait is for this id and not for the first reply.
    ASSERT_TRUE(route_until([&] {
      return has([&](const StoreReply& r) { return agentdata::reply_request(r) == id; });
    }));
    const auto it = std::find_if(replies.begin(), replies.end(), [&](const StoreReply& r) { return agentdata::reply_request(r) == id; });
    const auto* cat = std::get_if<agentdata::reply::Catalogue>(&*it);
    ASSERT_NE(cat, nullptr);
    ASSERT_EQ(cat->catalogue.schemas.size(), 1u);
    EXPECT_EQ(cat->catalogue.schemas[0].name, "sales");

    // The catalogue's schema is followed: the subscribe frame goes out and
    // the back-end's answer comes back through the router.
    ASSERT_TRUE(fake.wait_for_frame("NewSubscriptionRequestDTO", 5s));
    // The back-end's answer reaches the shell only while `route_until` runs; the log line shows it
    // was read, so the event is pushed after the subscription stands.
    ASSERT_TRUE(route_until([&] { return !log.matching("[tavrin-vask] subscribed to data/sales").empty(); }));
    fake.push(fake_backend::event_notification("data/sales", R"({"eventTypeId":"DataChanged","table":"orders"})"));
    ASSERT_TRUE(route_until([&] { return has([](const StoreReply& r) { return std::holds_alternative<agentdata::reply::DataChanged>(r); }); }));
    const auto recorded = fake.requests();
    ASSERT_FALSE(recorded.empty());
    // The first request on record must be the catalogue call, its empty parameters sent as an
    // object.
    EXPECT_EQ(recorded[0].body, R"({"serviceName":"vaskCatalog","parameters":{}})");
  }
}

}  // namespace
}  // namespace tavrin_vask
