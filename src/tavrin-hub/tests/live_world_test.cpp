// The live hub over a real session against the loopback back-end's hub
// world: registration and subscriptions, a replayed history page fetched
// over REST (decoded on the REST worker), the grants at user id 0, a channel
// created, a message sent, and a question answered with its echo.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "auth/history_request.hpp"
#include "base/testing/log_capture.hpp"
#include "hub_world.hpp"
#include "live_session.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin/grants.hpp"
#include "tavrin/history.hpp"

namespace tavrin_hub {
namespace world_tests {

using namespace std::chrono_literals;
using fake_backend::HubWorld;

std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

bool has_body(const HubModel& m, std::string_view body) {
  for (const auto& [id, item] : m.items)
    if (item.body.find(body) != std::string::npos) return true;
  return false;
}

TEST(LiveWorld, RegisterSubscribeCreateSendAndAnswerOverARealSession) {
  base_testing::LogCapture log;  // TAVRIN_TEST_LOG=1 shows the session's lines
  fake_backend::FakeBackend fake;
  const fake_backend::HubWorldChannel general{"ch-general", "general"};
  const fake_backend::HubWorldSession agent{"sess-1", "ch-in", "ch-out"};
  HubWorld world(fake, {general, {"ch-desk", "fx desk"}, {"ch-data", "data/raw"}}, agent);
  world.add_history("ch-general", HubWorld::input_event("ch-general", "user:ann@example.test", "h-1", 500,
                                                        "from the history page"));
  fake_backend::serve_hub_world(world);
  fake_backend::LiveSession live(fake);
  LiveHub hub(live.shared());

  std::vector<kernel::IngestItem> replay;
  auto step = [&] {
    for (auto& e : live.session().take_events()) hub.offer_session_event(std::move(e));
    for (auth::RestReply& reply : live.rest()->take_replies()) {
      if (!reply.payload) continue;
      if (auto* frames = reply.payload->get<std::vector<tavrin::Frame>>())
        for (auto& f : *frames) replay.emplace_back(std::move(f));
      if (auto* grants = reply.payload->get<std::vector<Grant>>()) hub.set_grants(std::move(*grants));
    }
    hub.follow(wall_ms(), std::exchange(replay, {}));
    hub.pump();
  };
  // Waits by the clock, not by a count of steps: under a sanitizer the
  // session's start (its TLS set-up included) takes many times longer.
  auto run_until = [&](auto done) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      step();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  };

  // Registration, then the world's channels: the topics and the visible
  // channels are subscribed, the data channel is not.
  ASSERT_TRUE(run_until([&] { return hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] { return hub.subscribed.size() == 2; }));
  ASSERT_TRUE(fake.wait_for_frame("NewSubscriptionRequestDTO", 5s, 7));
  std::vector<std::string> subs;
  for (const auto& f : fake.frames())
    if (f.type == "NewSubscriptionRequestDTO") {
      auto v = json::parse(f.text);
      subs.push_back(*v->get("channelId")->if_string());
    }
  EXPECT_EQ(subs, (std::vector<std::string>{"agent", "sessionEvents", "channel", "admin", "schedulerEvents",
                                            "ch-general", "ch-desk"}));

  // The slot's part, done here: one history page per fresh follow, read on
  // the REST worker; the grants at user id 0.
  for (const std::string& id : hub.take_fresh_follows()) {
    auto req = auth::history::channel_events_request(id);
    ASSERT_TRUE(req);
    live.rest()->submit_with_finish(std::move(*req), [id](auth::RestOutcome o) -> std::optional<auth::Payload> {
      const auto* r = std::get_if<auth::outcome::Reply>(&o);
      if (r == nullptr || r->status != 200) return std::nullopt;
      auto frames = tavrin::history::decode_page(r->body, id);
      if (!frames) return std::nullopt;
      return auth::Payload::of(std::move(*frames));
    });
  }
  auth::RestRequest grants;
  grants.path = tavrin::asset::user_grant_path(0);
  live.rest()->submit_with_finish(std::move(grants), [](auth::RestOutcome o) -> std::optional<auth::Payload> {
    const auto* r = std::get_if<auth::outcome::Reply>(&o);
    if (r == nullptr) return std::nullopt;
    auto list = tavrin::asset::decode_grant_list(r->body);
    if (!list) return std::nullopt;
    return auth::Payload::of(std::move(*list));
  });
  ASSERT_TRUE(run_until([&] { return has_body(*hub.model, "from the history page") && hub.model->grants_known; }));

  // A new channel: created, then followed.
  hub.handle_intent({hub::intent::CreateChannel{"Research", std::nullopt}}, wall_ms());
  ASSERT_TRUE(run_until([&] { return hub.subscribed.contains("hub-new-1"); }));
  const auto created = hub.take_created();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0], (std::pair<std::string, std::optional<std::string>>{"Research", "hub-new-1"}));
  EXPECT_TRUE(hub.take_notices().empty());

  // A message to "general": the world takes it and echoes it on the channel.
  const std::uint64_t g = *hub.model->channel_ids.lookup("ch-general");
  hub.handle_intent({hub::intent::Send{"hello world", g}}, wall_ms());
  // It shows at once as not yet sent; the service's copy replaces it.
  EXPECT_EQ(hub.outgoing().size(), 1u);
  ASSERT_TRUE(run_until([&] { return hub.outgoing().empty() && has_body(*hub.model, "hello world"); }));
  EXPECT_EQ(world.sent_texts(), std::vector<std::string>{"hello world"});

  // The session asks; the answer goes out and the question closes at once.
  world.ask("q-1", "Proceed with the rebalance?", {{"yes", "Yes"}, {"no", "No"}},
            static_cast<std::int64_t>(wall_ms() + 600'000));
  ASSERT_TRUE(run_until([&] { return !hub.model->questions.empty(); }));
  EXPECT_TRUE(hub.handle_intent({hub::intent::Answer{"q-1", std::string("yes"), std::nullopt}}, wall_ms()));
  EXPECT_TRUE(hub.model->questions.empty());
  ASSERT_TRUE(run_until([&] { return !world.answers().empty(); }));
  EXPECT_EQ(world.answers()[0].correlation_id, "q-1");
  EXPECT_EQ(world.answers()[0].choice, "yes");
  // The session's word on its output channel shows as its brief.
  ASSERT_TRUE(run_until([&] { return has_body(*hub.model, "answer q-1: yes"); }));
  EXPECT_TRUE(hub.take_notices().empty());
}

}  // namespace world_tests
}  // namespace tavrin_hub

namespace tavrin_hub {
namespace world_tests {

// One client of the back-end: a real session and its live hub, stepped by
// the test.
struct Client {
  explicit Client(const fake_backend::FakeBackend& fake) : live(fake), hub(live.shared()) {}
  void step() {
    for (auto& e : live.session().take_events()) hub.offer_session_event(std::move(e));
    hub.follow(wall_ms(), {});
    hub.pump();
  }
  std::size_t count(std::string_view body) const {
    std::size_t n = 0;
    if (hub.model)
      for (const auto& [id, item] : hub.model->items) n += item.body == body;
    return n;
  }
  fake_backend::LiveSession live;
  LiveHub hub;
};

// Two clients on one back-end, both following "general": what each sends
// reaches the other once, and its sender once (its own copy replacing the
// one shown while it was sent).
TEST(LiveWorld, TwoClientsOnOneBackEndSeeEachOthersMessages) {
  base_testing::LogCapture log;
  fake_backend::FakeBackend fake;
  HubWorld world(fake, {{"ch-general", "general"}, {"ch-desk", "fx desk"}}, {"sess-1", "ch-in", "ch-out"});
  fake_backend::serve_hub_world(world);
  Client first(fake), second(fake);
  auto run_until = [&](auto done) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      first.step();
      second.step();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  };
  ASSERT_TRUE(run_until([&] { return first.hub.model && second.hub.model; }));
  world.push_world();
  // Both follow general, and the back-end answered every subscription.
  ASSERT_TRUE(run_until([&] {
    for (const Client* c : {&first, &second})
      if (!c->hub.subscribed.contains("ch-general") || !c->hub.kernel.pending().in_flight().empty()) return false;
    return true;
  }));
  const auto general_of = [](const Client& c) { return *c.hub.model->channel_ids.lookup("ch-general"); };
  first.hub.handle_intent({hub::intent::Send{"from the first client", general_of(first)}}, wall_ms());
  second.hub.handle_intent({hub::intent::Send{"from the second client", general_of(second)}}, wall_ms());
  ASSERT_TRUE(run_until([&] {
    return first.hub.outgoing().empty() && second.hub.outgoing().empty() &&
           first.count("from the second client") == 1 && second.count("from the first client") == 1;
  })) << "what one client sent never reached the other";
  // A while longer: nothing arrives twice.
  for (int i = 0; i < 20; ++i) {
    first.step();
    second.step();
    std::this_thread::sleep_for(5ms);
  }
  for (const Client* c : {&first, &second}) {
    EXPECT_EQ(c->count("from the first client"), 1u);
    EXPECT_EQ(c->count("from the second client"), 1u);
  }
  EXPECT_EQ(world.sent_texts().size(), 2u);
}

}  // namespace world_tests
}  // namespace tavrin_hub
