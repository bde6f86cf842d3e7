// The pane's intents, each to its command or its logged drop; answers to
// questions with their local echo only once the session took the answer;
// the assistants, one session per kind, launched and answered through.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/testing/log_capture.hpp"
#include "live_fixture.hpp"

namespace tavrin_hub {
namespace intent_tests {

using testing::LiveRig;
using fake_backend::HubWorld;

LiveRig& ready(LiveRig& r) {
  r.step({LiveRig::event("ch-general", HubWorld::channel_event(testing::kGeneral, "ADD", "e1", 1)),
          LiveRig::event("ch-general", HubWorld::input_event("ch-general", "user:ann@x.com", "m1", 5, "hello"))});
  r.sign_in();
  r.sent();
  return r;
}

std::vector<std::string> types(const std::vector<testing::Sent>& sent) {
  std::vector<std::string> out;
  for (const auto& s : sent) out.push_back(s.type);
  return out;
}

std::uint64_t general(const LiveRig& r) { return *r.hub.model->channel_ids.lookup("ch-general"); }

TEST(LiveIntents, EachIntentToItsCommandOrItsLine) {
  base_testing::LogCapture log;
  LiveRig r;
  ready(r);
  const std::uint64_t g = general(r);
  const std::uint64_t item = r.hub.model->items.begin()->first;
  struct Case {
    hub::HubIntent intent;
    std::vector<std::string> sent;  // frame types
    std::string line;               // a warning, "" for none
    bool changed = false;
  };
  const std::vector<Case> cases = {
      {hub::intent::Send{"hi there", g}, {"SendEventRequestDTO"}, "", true},
      {hub::intent::Send{"lost", 999}, {}, "[tavrin-hub] send to unknown channel 999; dropped"},
      {hub::intent::Inspect{item}, {}, ""},
      {hub::intent::Inspect{4242}, {}, "[tavrin-hub] inspect asked for unknown event #4242; dropped"},
      {hub::intent::Apply{hub::change::SetRailFilter{true}}, {}, "", true},
      {hub::intent::LayoutChanged{}, {}, "", true},
      {hub::intent::DeleteChannel{0}, {}, "[tavrin-hub] delete of unknown channel 0; dropped"},
      {hub::intent::DeleteChannel{g}, {"RemoveChannelRequestDTO"}, ""},
      {hub::intent::WhoHasAccess{"Who?", 77}, {}, "[tavrin-hub] who-has-access on unknown channel 77; dropped"},
      {hub::intent::WhoHasAccess{"Who?", g}, {}, ""},
      {hub::intent::HostRow{"open-in-studio", g}, {},
       "[tavrin-hub] host row open-in-studio on channel " + std::to_string(g) +
           " reached the shell -- the host's lane should have taken it (dropped)"},
      {hub::intent::FollowChannel{g}, {}, ""},
      {hub::intent::MemberPick{false, "ann@x.com"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent.index());
    const std::size_t lines = log.lines().size();
    const bool changed = r.hub.handle_intent({c.intent}, r.now);
    r.hub.pump();
    const auto sent = r.sent();
    EXPECT_EQ(types(sent), c.sent);
    EXPECT_EQ(changed, c.changed);
    const auto all = log.lines();
    std::vector<std::string> fresh;
    for (std::size_t i = lines; i < all.size(); ++i)
      if (all[i].level == base::log::Level::Warn) fresh.push_back(all[i].message);
    if (c.line.empty()) {
      EXPECT_TRUE(fresh.empty()) << ::testing::PrintToString(fresh);
    } else {
      EXPECT_EQ(fresh, std::vector<std::string>{c.line});
    }
    if (!sent.empty() && sent[0].type == "SendEventRequestDTO") {
      const json::Value* event = sent[0].body.get("event");
      ASSERT_TRUE(event);
      EXPECT_EQ(*event->get("text")->if_string(), "hi there");
    }
  }
  ASSERT_TRUE(r.hub.inspect);
  EXPECT_EQ(r.hub.take_inspect()->item_id, item);
  EXPECT_EQ(r.hub.take_access_request()->channel_id, "ch-general");
  EXPECT_TRUE(r.hub.hub_state.rail_filter);
}

TEST(LiveIntents, CreationsAndDeletionsShareOneCorrelationCounter) {
  base_testing::LogCapture log;
  LiveRig r;
  // Before the sign-in a create is dropped but still takes a number.
  r.hub.handle_intent({hub::intent::CreateChannel{"Early", std::nullopt}}, r.now);
  EXPECT_EQ(log.matching("[tavrin-hub] create channel 'Early' before sign-in; dropped").size(), 1u);
  ready(r);
  r.hub.handle_intent({hub::intent::CreateChannel{"A", std::nullopt}, hub::intent::DeleteChannel{general(r)},
                       hub::intent::CreateChannel{"B", std::nullopt}},
                      r.now);
  r.hub.pump();
  std::vector<std::string> ids;
  for (const auto& s : r.sent()) ids.push_back(LiveRig::member(s, "correlationId"));
  EXPECT_EQ(ids, (std::vector<std::string>{"new-channel-2", "delete-channel-3", "new-channel-4"}));
  EXPECT_EQ(r.hub.pending_creations.size(), 2u);
  EXPECT_EQ(r.hub.pending_deletions.size(), 1u);
}

// A session asking question q-1, with `expires_at`.
void ask(LiveRig& r, std::int64_t expires_at = 9'000'000) {
  r.step({LiveRig::event("ch-out", HubWorld::session_event(testing::kAgent, "ADD", "s1", 1)),
          LiveRig::message(HubWorld::question_frame("sess-1", "q-1", "Go?", {{"yes", "Yes"}, {"no", "No"}}, expires_at))});
  r.sent();
}

TEST(LiveAnswers, AnAnswerIsSentAndEchoedInTheSameCall) {
  LiveRig r;
  ready(r);
  ask(r);
  ASSERT_EQ(r.hub.model->questions.size(), 1u);
  EXPECT_TRUE(r.hub.handle_intent({hub::intent::Answer{"q-1", std::string("yes"), std::nullopt}}, r.now));
  const auto sent = r.sent();
  ASSERT_EQ(types(sent), std::vector<std::string>{"UserChoiceResponse"});
  EXPECT_EQ(LiveRig::member(sent[0], "choice"), "yes");
  EXPECT_TRUE(r.hub.model->questions.empty());
  EXPECT_TRUE(r.hub.take_notices().empty());
}

TEST(LiveAnswers, ARefusedOrUnreadyAnswerLeavesTheQuestionOpenAndTellsTheUser) {
  for (const bool disconnect : {false, true}) {
    SCOPED_TRACE(disconnect ? "not ready" : "guard closed");
    base_testing::LogCapture log;
    LiveRig r;
    ready(r);
    ask(r);
    if (disconnect) {
      r.step({auth::event::Disconnected{}});
    } else {
      r.close_guard();  // the kernel is still Ready; the session refuses
    }
    EXPECT_FALSE(r.hub.handle_intent({hub::intent::Answer{"q-1", std::string("yes"), std::nullopt}}, r.now));
    EXPECT_EQ(r.hub.model->questions.size(), 1u) << "an answer that was not sent closed its question";
    EXPECT_EQ(r.hub.take_notices(), std::vector<std::string>{std::string(live::kAnswerNotSent)});
    EXPECT_EQ(log.matching(disconnect ? "[tavrin-hub] answer q-1 refused (not ready); the question stands"
                                      : "[tavrin-hub] transport refused UserChoiceResponse (guard closed)")
                  .size(),
              1u);
  }
  base_testing::LogCapture log;
  LiveRig r;
  ready(r);
  EXPECT_FALSE(r.hub.handle_intent({hub::intent::Answer{"nope", std::nullopt, std::nullopt}}, r.now));
  EXPECT_TRUE(r.sent().empty());
  EXPECT_EQ(log.matching("[tavrin-hub] answer for unknown question nope; dropped").size(), 1u);
}

std::vector<tavrin::asset::AssetRecord> listing() {
  tavrin::asset::AssetRecord c;
  c.type = "SESSION_CONFIGURATION";
  c.name = "System/Default/Hub Agent";
  c.versions.push_back(tavrin::asset::AssetVersion{1, 41, 7, 0, "{}"});
  tavrin::asset::AssetRecord p;
  p.type = "PROMPT";
  p.name = "System/Default/Empty";
  p.versions.push_back(tavrin::asset::AssetVersion{1, 43, 7, 0, "{}"});
  return {c, p};
}

// The Orchestrator launched and live on sess-1 (ch-in, ch-out).
void launch(LiveRig& r) {
  ASSERT_TRUE(r.hub.open_assistant(Assistant::Orchestrator, profiles::orchestrator(), live::text_message(""),
                                   std::nullopt, r.now));
  const auto orders = r.hub.take_assistant_orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_FALSE(orders[0].second);  // the listing first
  EXPECT_TRUE(r.hub.assistant_listing(Assistant::Orchestrator, listing(), r.now));
  r.hub.pump();
  const auto sent = r.sent();
  ASSERT_EQ(types(sent), std::vector<std::string>{"NewSessionRequestV2DTO"});
  r.hub.channels_changed = false;
  r.hub.offer_session_event(LiveRig::reply(
      "NewSessionResponseV2DTO", sent[0],
      R"("responseType":"Accept","sessionId":"sess-1","sessionData":{"inputChannelId":"ch-in","outputChannelId":"ch-out"})"));
  r.hub.follow(r.now, {});
  EXPECT_TRUE(r.hub.pump());
  EXPECT_TRUE(r.hub.channels_changed);
  ASSERT_TRUE(r.hub.assistant_session(Assistant::Orchestrator)->is_live());
}

TEST(LiveAssistants, ALaunchGoesLiveWithItsChannelsAndWelcome) {
  LiveRig r;
  ready(r);
  launch(r);
  // Neither a live session nor one that is requesting waits for a listing.
  EXPECT_FALSE(r.hub.listing_failed(Assistant::Orchestrator, "HTTP 500"));
  EXPECT_TRUE(r.hub.assistant_session(Assistant::Orchestrator)->is_live());
  std::vector<std::string> subs;
  for (const auto& s : r.sent())
    if (s.type == "NewSubscriptionRequestDTO") subs.push_back(LiveRig::member(s, "channelId"));
  EXPECT_EQ(subs, (std::vector<std::string>{"ch-in", "ch-out"}));
  EXPECT_EQ(r.hub.take_fresh_follows(), (std::vector<std::string>{"ch-general", "ch-in", "ch-out"}));
  // A Subscribe for a channel already followed issues and appends nothing.
  const std::uint64_t issued = r.hub.kernel.sequence();
  r.hub.assistant_session(Assistant::Orchestrator)->commands.emplace_back(assistant_command::Subscribe{"ch-in"});
  r.hub.run_command(0, r.now);
  EXPECT_EQ(r.hub.kernel.sequence(), issued);
  EXPECT_TRUE(r.hub.take_fresh_follows().empty());
  ASSERT_EQ(r.hub.model->welcomes.count("sess-1"), 1u);
  EXPECT_EQ(r.hub.model->welcomes.at("sess-1").text, "How can I help you today?");
  // The session lists itself; its channel then has a handle.
  r.step({LiveRig::event("ch-out", HubWorld::session_event(testing::kAgent, "ADD", "s1", 1))});
  EXPECT_EQ(live::assistant_handle(r.hub, Assistant::Orchestrator), r.hub.model->channel_ids.lookup("ch-in"));
  EXPECT_FALSE(live::assistant_handle(r.hub, Assistant::AgentCreator));
  // No open question: no deadline.
  EXPECT_FALSE(r.hub.assistant_session(Assistant::Orchestrator)->live()->deadline);
}

// A channel the assistant follows while the session is down is not lost:
// it is subscribed at the next registration, and its history is due once
// the service answers that subscription.
TEST(LiveAssistants, AChannelFollowedWhileTheSessionIsDownIsSubscribedAtTheNextRegistration) {
  LiveRig r;
  ready(r);
  launch(r);
  r.sent();
  r.hub.take_fresh_follows();
  r.hub.take_replay_due();
  r.step({auth::event::Disconnected{}});
  r.hub.assistant_session(Assistant::Orchestrator)->commands.emplace_back(assistant_command::Subscribe{"ch-late"});
  r.hub.run_command(0, r.now);
  EXPECT_TRUE(r.hub.subscribed.contains("ch-late"));
  EXPECT_EQ(r.hub.take_fresh_follows(), std::vector<std::string>{"ch-late"});
  r.step();
  EXPECT_TRUE(r.sent().empty());
  r.sign_in();
  std::vector<testing::Sent> late;
  for (testing::Sent& s : r.sent())
    if (s.type == "NewSubscriptionRequestDTO" && LiveRig::member(s, "channelId") == "ch-late") late.push_back(std::move(s));
  ASSERT_EQ(late.size(), 1u) << "subscribed once, at the registration";
  EXPECT_TRUE(r.hub.follow_awaited("ch-late"));
  r.step({LiveRig::reply("NewSubscriptionResponseDTO", late[0], R"("responseType":"Accept","subscriptionId":"s-9")")});
  const std::vector<std::string> due = r.hub.take_replay_due();
  EXPECT_NE(std::find(due.begin(), due.end(), "ch-late"), due.end());
}

TEST(LiveAssistants, AQuestionOfTheAssistantIsAnsweredThroughItAndLapsesThroughIt) {
  base_testing::LogCapture log;
  LiveRig r;
  ready(r);
  launch(r);
  r.sent();
  ask(r);
  const auto* live_state = r.hub.assistant_session(Assistant::Orchestrator)->live();
  EXPECT_EQ(live_state->deadline, 9'000'000u);
  // The question is the one on the assistant's input channel.
  const auto handle = live::assistant_handle(r.hub, Assistant::Orchestrator);
  ASSERT_TRUE(handle);
  ASSERT_EQ(r.hub.model->open_question_for(*handle)->correlation_id, "q-1");
  EXPECT_TRUE(r.hub.handle_intent({hub::intent::Answer{"q-1", std::string("no"), std::nullopt}}, r.now));
  EXPECT_EQ(types(r.sent()), std::vector<std::string>{"UserChoiceResponse"});
  EXPECT_TRUE(r.hub.model->questions.empty());
  EXPECT_FALSE(r.hub.assistant_session(Assistant::Orchestrator)->last_answer);  // cleared after the answer

  // A question of the assistant that lapses is cancelled by the assistant,
  // not by the general lapse check.
  r.now = 9'500'000;
  r.step({LiveRig::message(HubWorld::question_frame("sess-1", "q-2", "Again?", {{"yes", "Yes"}}, 9'400'000))});
  r.step();
  std::vector<std::string> answers;
  for (const auto& s : r.sent())
    if (s.type == "UserChoiceResponse") answers.push_back(LiveRig::member(s, "correlationId"));
  EXPECT_EQ(answers, std::vector<std::string>{"q-2"});
  EXPECT_TRUE(log.matching("lapsed; cancelling").empty());
  EXPECT_TRUE(r.hub.model->questions.empty());
}

TEST(LiveAssistants, OneLauncherPerKind) {
  base_testing::LogCapture log;
  LiveRig r;
  // Before the sign-in a claim creates nothing and says nothing.
  EXPECT_EQ(r.hub.claim_assistant(Assistant::AgentCreator, profiles::agent_creator()), std::pair(false, std::size_t{0}));
  EXPECT_TRUE(r.hub.assistants.empty());
  EXPECT_TRUE(log.lines().empty());
  ready(r);
  EXPECT_EQ(r.hub.claim_assistant(Assistant::Orchestrator, profiles::orchestrator()), std::pair(true, std::size_t{0}));
  EXPECT_FALSE(r.hub.open_assistant(Assistant::Orchestrator, profiles::agent_creator(), live::text_message(""),
                                    std::nullopt, r.now));
  EXPECT_EQ(log.matching("[tavrin-hub] assistant Orchestrator already launches 'System/Default/Hub Agent'; an open "
                         "under 'System/Default/Multi Action' was refused (one launcher per kind)")
                .size(),
            1u);
  EXPECT_EQ(r.hub.assistants.size(), 1u);

  // Renewing drops the kind's untaken orders and keeps the other kind's.
  ASSERT_TRUE(r.hub.open_assistant(Assistant::AgentCreator, profiles::agent_creator(),
                                   AssistantRequest("agent-creator", "REVIEW", std::nullopt), std::nullopt, r.now));
  ASSERT_TRUE(r.hub.open_assistant(Assistant::Orchestrator, profiles::orchestrator(), live::text_message(""),
                                   std::nullopt, r.now));
  ASSERT_EQ(r.hub.assistant_orders.size(), 2u);
  ASSERT_TRUE(r.hub.renew_assistant(Assistant::AgentCreator, profiles::agent_creator(),
                                    AssistantRequest("agent-creator", "REVIEW", "s-7"), std::nullopt, r.now));
  const auto orders = r.hub.take_assistant_orders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].first, Assistant::Orchestrator);
  EXPECT_EQ(orders[1].first, Assistant::AgentCreator);
  EXPECT_EQ(orders[1].second->target_session_id, "s-7");
}

TEST(LiveAssistants, RepliesTheSlotFetchedReachOnlyTheStateThatWaitsForThem) {
  LiveRig r;
  ready(r);
  // The listing failing fails only a Context launch waiting for it.
  EXPECT_FALSE(r.hub.listing_failed(Assistant::AgentCreator, "HTTP 500"));  // no session
  ASSERT_TRUE(r.hub.open_assistant(Assistant::AgentCreator, profiles::agent_creator(),
                                   AssistantRequest("agent-creator", "REVIEW", std::nullopt), std::nullopt, r.now));
  EXPECT_FALSE(r.hub.listing_failed(Assistant::AgentCreator, "HTTP 500"));  // still waits for the prompt
  EXPECT_TRUE(r.hub.assistant_prompt_landed(Assistant::AgentCreator, "prompt", r.now));
  EXPECT_TRUE(r.hub.listing_failed(Assistant::AgentCreator, "HTTP 500"));
  EXPECT_EQ(r.hub.assistant_session(Assistant::AgentCreator)->state,
            AssistantState(assistant_state::Failed{"could not load the session configuration: HTTP 500"}));
  // A failed prompt fetch fails a Request launch with the instructions text.
  ASSERT_TRUE(r.hub.renew_assistant(Assistant::AgentCreator, profiles::agent_creator(),
                                    AssistantRequest("agent-creator", "REVIEW", std::nullopt), std::nullopt, r.now));
  EXPECT_TRUE(r.hub.assistant_prompt_failed(Assistant::AgentCreator, "HTTP 404: no such specialist"));
  const auto* failed = std::get_if<assistant_state::Failed>(&r.hub.assistant_session(Assistant::AgentCreator)->state);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->message.ends_with(" (HTTP 404: no such specialist)")) << failed->message;
}

}  // namespace intent_tests
}  // namespace tavrin_hub
