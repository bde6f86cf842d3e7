// Following: the service topics and the visible channels subscribed once
// each, in order; session frames and replayed history into the model; the
// connection's states and a reconnect (the kernel re-sends the kept
// subscriptions, the live hub subscribes nothing again); question lapse;
// bad frames dropped with one reason each while the rest stays.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/testing/log_capture.hpp"
#include "live_fixture.hpp"
#include "tavrin/history.hpp"

namespace tavrin_hub {
namespace follow_tests {

using testing::LiveRig;
using fake_backend::HubWorld;

std::vector<std::string> subscribed_channels(const std::vector<testing::Sent>& sent) {
  std::vector<std::string> out;
  for (const auto& s : sent)
    if (s.type == "NewSubscriptionRequestDTO") out.push_back(LiveRig::member(s, "channelId"));
  return out;
}

std::vector<std::string> bodies(const HubModel& m) {
  std::vector<std::string> out;
  for (const auto& [id, item] : m.items) out.push_back(item.body);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LiveFollow, TopicsOnceInOrderThenEachVisibleChannelOnce) {
  LiveRig r;
  // Before the registration: the store learns the channel, nothing is sent.
  r.step({LiveRig::event("ch-general", HubWorld::channel_event(testing::kGeneral, "ADD", "e1", 1))});
  EXPECT_TRUE(r.sent().empty());
  EXPECT_FALSE(r.hub.model);

  const FollowResult first = r.sign_in();
  EXPECT_TRUE(first.registered && first.connection_changed && first.changed);
  EXPECT_EQ(subscribed_channels(r.sent()), (std::vector<std::string>{"agent", "sessionEvents", "channel", "admin",
                                                                     "schedulerEvents", "ch-general"}));
  EXPECT_EQ(r.hub.take_fresh_follows(), std::vector<std::string>{"ch-general"});
  ASSERT_EQ(r.hub.assistants.size(), 1u);
  EXPECT_EQ(r.hub.assistants[0].first, Assistant::Orchestrator);

  // Hidden channels are not followed; a channel seen again is not followed again.
  r.step({LiveRig::event("ch-data", HubWorld::channel_event(testing::kData, "ADD", "e2", 2)),
          LiveRig::event("ch-sys", HubWorld::channel_event(testing::kSystem, "ADD", "e3", 3)),
          LiveRig::event("ch-desk", HubWorld::channel_event(testing::kDesk, "ADD", "e4", 4))});
  r.step({LiveRig::event("ch-general", HubWorld::channel_event(testing::kGeneral, "ADD", "e5", 5))});
  r.hub.offer_event({});  // a people change recomputes the selection too
  r.step();
  EXPECT_EQ(subscribed_channels(r.sent()), std::vector<std::string>{"ch-desk"});
  EXPECT_EQ(r.hub.subscribed, (std::set<std::string, std::less<>>{"ch-desk", "ch-general"}));
}

TEST(LiveFollow, SessionFramesGoAheadOfReplayedHistoryAndHeartbeatsNowhere) {
  LiveRig r;
  r.sign_in();
  r.sent();
  const std::uint64_t diags = r.hub.kernel.store().next_diagnostic_seq;
  const std::string page = std::string(R"({"events":[)") +
                           HubWorld::input_event("ch-general", "user:ann@x.com", "e-1", 900, "from history") + "," +
                           HubWorld::input_event("ch-general", "user:ann@x.com", "e-2", 950, "older only") + "]}";
  auto frames = tavrin::history::decode_page(page, "ch-general");
  ASSERT_TRUE(frames);
  std::vector<kernel::IngestItem> replay(frames->begin(), frames->end());
  const FollowResult res =
      r.step({LiveRig::message(fake_backend::server_frame("ServerHeartbeat", "\"timestamp\":1")),
              LiveRig::event("ch-general", HubWorld::input_event("ch-general", "user:ann@x.com", "e-1", 900, "live"))},
             std::move(replay));
  EXPECT_TRUE(res.transcripts_changed);
  // The replayed copy of e-1 came after the live one and stands.
  EXPECT_EQ(bodies(*r.hub.model), (std::vector<std::string>{"from history", "older only"}));
  EXPECT_EQ(r.hub.kernel.store().next_diagnostic_seq, diags) << "a heartbeat reached the store";
}

TEST(LiveFollow, AReconnectResendsTheKeptSubscriptionsAndTheHubSubscribesNothingAgain) {
  LiveRig r;
  r.step({LiveRig::event("ch-general", HubWorld::channel_event(testing::kGeneral, "ADD", "e1", 1))});
  r.sign_in();
  r.sent();
  r.hub.take_fresh_follows();
  const std::uint64_t issued = r.hub.kernel.sequence();
  const std::uint64_t instance = r.hub.model->instance;

  FollowResult res = r.step({auth::event::Disconnected{}});
  EXPECT_TRUE(res.connection_changed);
  EXPECT_EQ(r.hub.connection, ConnectionState(connection::Lost{"me@x.com"}));
  res = r.step({auth::event::Reconnecting{1}});
  EXPECT_FALSE(res.connection_changed);  // still Lost with the same user
  EXPECT_EQ(r.hub.connection, ConnectionState(connection::Lost{"me@x.com"}));

  res = r.sign_in();
  EXPECT_TRUE(res.registered && res.connection_changed);
  EXPECT_EQ(r.hub.connection, ConnectionState(connection::Ready{"me@x.com"}));
  EXPECT_EQ(subscribed_channels(r.sent()), (std::vector<std::string>{"agent", "sessionEvents", "channel", "admin",
                                                                     "schedulerEvents", "ch-general"}));
  EXPECT_EQ(r.hub.kernel.sequence(), issued) << "the live hub issued a second subscribe";
  EXPECT_EQ(r.hub.take_fresh_follows(), std::vector<std::string>{"ch-general"});
  EXPECT_EQ(r.hub.model->instance, instance);
  EXPECT_EQ(r.hub.assistants.size(), 1u);
}

// A lost session holds the hub's six views (what the store shows is left
// over from it); each view is read again as it flips, and a view is
// released once the new session has written every slot it reads, not
// before: a write while the session is still down releases nothing.
TEST(LiveFollow, ALostSessionHoldsTheViewsUntilTheNewSessionWritesTheirSlots) {
  LiveRig r;
  r.signed_in_on_general();
  r.step({LiveRig::event("ch-general", HubWorld::input_event("ch-general", "me@x.com", "in-1", 2, "before"))});
  const HubViews& v = r.hub.views;
  const ViewHandle* all[] = {&v.channel_views, &v.transcript_events, &v.session_list,
                             &v.conversation_states, &v.live_turns, &v.user_choices};
  auto held = [&] {
    std::vector<std::string> out;
    for (const ViewHandle* h : all)
      if (r.hub.registry.is_held(h->key)) out.push_back(h->key);
    return out;
  };
  const std::vector<std::string> six = {"channel_views", "transcript_events", "session_list",
                                        "conversation_states", "live_turns", "user_choices"};
  ASSERT_TRUE(held().empty());

  FollowResult res = r.step({auth::event::Disconnected{}});
  EXPECT_EQ(held(), six);
  for (const ViewHandle* h : all) EXPECT_TRUE(r.hub.registry.is_changed(h->key)) << h->key;
  EXPECT_TRUE(res.transcripts_changed) << "the held transcript view was not read again";
  EXPECT_EQ(bodies(*r.hub.model), std::vector<std::string>{"before"}) << "holding changes no rows";

  // Written while down: still held, as the write may be the lost session's.
  r.step({LiveRig::event("ch-general", HubWorld::input_event("ch-general", "me@x.com", "in-2", 3, "while down"))});
  EXPECT_EQ(held(), six);

  r.sign_in();
  EXPECT_EQ(held(), six) << "a registration writes no slot";
  res = r.step({LiveRig::event("ch-general", HubWorld::input_event("ch-general", "me@x.com", "in-3", 4, "after"))});
  EXPECT_TRUE(res.transcripts_changed);
  EXPECT_FALSE(r.hub.registry.is_held(v.transcript_events.key));
  EXPECT_EQ(held().size(), 5u);

  // The channel view reads three slots: held until the last one is written.
  r.step({LiveRig::event("channel", HubWorld::channel_event(testing::kGeneral, "ADD", "e2", 5))});
  r.step({LiveRig::event("channel", HubWorld::subscription_event("ch-general", "me@x.com", "s1", 6))});
  EXPECT_TRUE(r.hub.registry.is_held(v.channel_views.key));
  res = r.step({LiveRig::event("sessionEvents", HubWorld::session_event(testing::kAgent, "ADD", "s2", 7))});
  EXPECT_FALSE(r.hub.registry.is_held(v.channel_views.key));
  EXPECT_FALSE(r.hub.registry.is_held(v.session_list.key));
  EXPECT_TRUE(r.hub.registry.is_changed(v.channel_views.key));
  EXPECT_EQ(held(), (std::vector<std::string>{"conversation_states", "live_turns", "user_choices"}));
}

// What the service publishes on a channel reaches the hub only from its
// answer to the channel's subscription on, so the channel's history (which
// the slot reads when it is due) is due only then: on the first connection
// and again after each registration, when the kept subscription's copy is
// answered; a refusal makes it due too (the page is all the hub gets), and
// so does a copy left unanswered past its 15 s. Topics have no history.
TEST(LiveFollow, AChannelsHistoryIsDueOnceTheServiceAnsweredItsSubscription) {
  base_testing::LogCapture log;
  LiveRig r;
  r.step({LiveRig::event("ch-general", HubWorld::channel_event(testing::kGeneral, "ADD", "e1", 1))});
  r.sign_in();
  const auto subscribe_of = [](const std::vector<testing::Sent>& sent) {
    for (const testing::Sent& s : sent)
      if (s.type == "NewSubscriptionRequestDTO" && LiveRig::member(s, "channelId") == "ch-general") return s;
    ADD_FAILURE() << "general's subscription was not sent";
    return testing::Sent{};
  };
  const testing::Sent first = subscribe_of(r.sent());
  EXPECT_TRUE(r.hub.follow_awaited("ch-general"));
  EXPECT_FALSE(r.hub.follow_awaited("agent"));
  EXPECT_TRUE(r.hub.take_replay_due().empty()) << "due before the service answered";
  const auto answer = [&](const testing::Sent& request, std::string_view response) {
    return LiveRig::reply("NewSubscriptionResponseDTO", request,
                          fmt::format(R"("responseType":"{}","subscriptionId":"s-1")", response));
  };
  r.step({answer(first, "Accept")});
  EXPECT_FALSE(r.hub.follow_awaited("ch-general"));
  EXPECT_EQ(r.hub.take_replay_due(), std::vector<std::string>{"ch-general"});
  r.step({answer(first, "Accept")});  // a second copy of the answer
  EXPECT_TRUE(r.hub.take_replay_due().empty());

  struct Case {
    const char* name;
    std::optional<const char*> response;  // none: never answered
    const char* line;                     // the warning it leaves, if any
  };
  const Case cases[] = {
      {"accepted again", "Accept", nullptr},
      {"refused", "Reject", "subscription of channel ch-general refused"},
      {"not answered", std::nullopt, "subscription of channel ch-general not answered in time"},
      {"accepted after all that", "Accept", nullptr},
  };
  for (const Case& c : cases) {
    r.step({auth::event::Disconnected{}});
    r.sign_in();
    const testing::Sent copy = subscribe_of(r.sent());
    EXPECT_EQ(copy.text, first.text) << c.name << ": the kept frame goes again as it was";
    EXPECT_TRUE(r.hub.follow_awaited("ch-general")) << c.name;
    EXPECT_TRUE(r.hub.take_replay_due().empty()) << c.name;
    const std::size_t lines = c.line ? log.matching(c.line).size() : 0;
    if (c.response) {
      r.step({answer(copy, *c.response)});
    } else {
      r.now += 14'999;
      r.step();
      EXPECT_TRUE(r.hub.take_replay_due().empty()) << c.name;
      r.now += 1;
      r.step();
    }
    EXPECT_FALSE(r.hub.follow_awaited("ch-general")) << c.name;
    EXPECT_EQ(r.hub.take_replay_due(), std::vector<std::string>{"ch-general"}) << c.name;
    if (c.line) {
      EXPECT_EQ(log.matching(c.line).size(), lines + 1) << c.name;
    }
  }
}

TEST(LiveFollow, ConnectionStatesFollowTheSession) {
  LiveRig r;
  EXPECT_EQ(r.hub.connection, ConnectionState(connection::Connecting{}));
  FollowResult res = r.step({auth::event::Reconnecting{2}});
  EXPECT_TRUE(res.connection_changed);
  EXPECT_EQ(r.hub.connection, ConnectionState(connection::Reconnecting{2}));
  res = r.step({LiveRig::message(fake_backend::server_frame(
      "AuthElevationRedirectRequest", R"("correlationId":"sign-1","browseToUri":"https://x.test/s")"))});
  EXPECT_TRUE(res.connection_changed);
  EXPECT_EQ(r.hub.redirect, "sign-1");
  res = r.step({auth::event::Reconnecting{3}});
  EXPECT_TRUE(res.connection_changed);  // new attempt, and the redirect is gone
  EXPECT_FALSE(r.hub.redirect);
  EXPECT_FALSE(r.hub.offer_event({}));  // no model before the registration
}

TEST(LiveFollow, ALapsedQuestionIsCancelledOnceWithOneLine) {
  base_testing::LogCapture log;
  LiveRig r;
  r.sign_in();
  r.step({LiveRig::event("ch-out", HubWorld::session_event(testing::kAgent, "ADD", "s1", 1)),
          LiveRig::message(HubWorld::question_frame("sess-1", "q-old", "Proceed?", {{"yes", "Yes"}}, 999'000)),
          LiveRig::message(HubWorld::question_frame("sess-2", "q-new", "Later?", {{"ok", "OK"}}, 2'000'000))});
  std::vector<std::string> answers;
  for (const auto& s : r.sent())
    if (s.type == "UserChoiceResponse") answers.push_back(LiveRig::member(s, "correlationId"));
  EXPECT_EQ(answers, std::vector<std::string>{"q-old"});
  EXPECT_EQ(log.matching("lapsed; cancelling").size(), 1u);
  EXPECT_EQ(r.hub.model->questions.size(), 1u);  // the echo closed q-old at once
  EXPECT_EQ(r.hub.lapse_deadline, 2'000'000u);
  // The earlier of the question's lapse and the subscriptions' 15 s wait.
  EXPECT_EQ(r.hub.next_deadline(), r.now + 15'000);
  r.step();
  EXPECT_TRUE(r.sent().empty());
  EXPECT_EQ(log.matching("lapsed; cancelling").size(), 1u);
}

TEST(LiveFollow, BadFramesAreDroppedWithOneWarningEachAndTheRestStays) {
  base_testing::LogCapture log;
  LiveRig r;
  r.sign_in();
  r.step({LiveRig::event("ch-general", HubWorld::input_event("ch-general", "user:ann@x.com", "ok-1", 5, "kept"))});
  const auto before = bodies(*r.hub.model);
  ASSERT_EQ(before, std::vector<std::string>{"kept"});

  const std::vector<std::string> bad = fake_backend::malformed_events();
  std::vector<SessionEvent> events;
  events.push_back(LiveRig::event("ch-general", bad[1]));  // a number where text belongs
  events.push_back(LiveRig::event("ch-general", bad[3]));  // a kind nobody knows
  std::vector<kernel::IngestItem> oversized;
  oversized.emplace_back(tavrin::Frame{"EventNotificationDTO", std::string(kMaxFrameBytes + 1, ' ')});
  // A frame handed in with a reading passes the same cap.
  oversized.emplace_back(kernel::ReadFrame{tavrin::Frame{"EventNotificationDTO", std::string(kMaxFrameBytes + 1, ' ')},
                                           std::make_shared<const json::Value>(), std::nullopt});
  r.step(std::move(events), std::move(oversized));

  EXPECT_EQ(bodies(*r.hub.model), before);
  std::vector<std::string> warnings;
  for (const auto& l : log.lines())
    if (l.level == base::log::Level::Warn && l.target == kLiveLog) warnings.push_back(l.message);
  ASSERT_EQ(warnings.size(), 4u) << ::testing::PrintToString(warnings);
  EXPECT_NE(warnings[0].find("passes the 67108864 byte cap"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("passes the 67108864 byte cap"), std::string::npos) << warnings[1];
  EXPECT_TRUE(warnings[2].starts_with("[tavrin-hub] [diag] undecodable frame: ")) << warnings[2];
  EXPECT_EQ(warnings[3], "[tavrin-hub] [diag] unknown event type 'SomethingNew'; dropped");
}

}  // namespace follow_tests
}  // namespace tavrin_hub
