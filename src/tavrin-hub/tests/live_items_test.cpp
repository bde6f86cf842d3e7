#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "tavrin-hub/model.hpp"
#include "tavrin-hub/tests/fixture.hpp"

namespace tavrin_hub {
namespace {

using namespace testing;

pipeline::LiveTurn turn(std::string text, std::string channel = "out1", std::int64_t at = 5) {
  return pipeline::LiveTurn{std::move(text), std::move(channel), at};
}

pipeline::UserChoiceEntry choice(std::string correlation, std::string description,
                                 std::optional<tavrin::McpCall> call = {}) {
  pipeline::UserChoiceEntry c;
  c.correlation_id = std::move(correlation);
  c.choice_description = std::move(description);
  c.choices = {{"yes", "Yes"}, {"no", "No"}};
  c.mcp_call = std::move(call);
  c.expiration_epoch_millis = 9000;
  c.received_at = 77;
  return c;
}

const hub::TranscriptItem* live_item(HubModel& m, std::string_view text) {
  return m.items.get(m.item_ids.intern_key(text));
}

TEST(LiveItems, OneTurnItemPerSessionWithTheLaterText) {
  HubModel m("me@x.com");
  m.set_sessions({session("s1", "Helper", "in1", "out1")});
  m.set_live_turns({{"s1", turn("early")}, {"s1", turn("later")}});
  const auto* it = live_item(m, "live-turn:s1");
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->body, "later");
  EXPECT_EQ(it->conversation, *m.channel_ids.lookup("in1"));
  EXPECT_EQ(it->extra_as<LiveAttachment>()->author, (Author{1, "s1", "Helper", 1, 0}));
  // An empty later text removes the item at once.
  m.set_live_turns({{"s1", turn("early")}, {"s1", turn("")}});
  EXPECT_EQ(live_item(m, "live-turn:s1"), nullptr);
  // A turn of an unknown session shows in the turn's own channel; a row
  // that leaves the view takes its item along.
  m.set_live_turns({{"s9", turn("x", "chan9")}});
  ASSERT_NE(live_item(m, "live-turn:s9"), nullptr);
  EXPECT_EQ(live_item(m, "live-turn:s9")->conversation, *m.channel_ids.lookup("chan9"));
  m.set_live_turns({});
  EXPECT_EQ(live_item(m, "live-turn:s9"), nullptr);
}

TEST(LiveItems, ApprovalQuestionBodyCarriesTitleAndPrettyParameters) {
  HubModel m("me@x.com");
  m.set_sessions({session("s1", "Helper", "in1")});
  tavrin::McpCall call;
  call.service_name = "vaskQuery";
  call.parameters = *json::parse("{\"a\":1}");
  m.set_user_choices({{"s1", choice("q1", "Run it?", call)}});
  const auto* it = live_item(m, "question:s1");
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->kind, "question");
  EXPECT_EQ(it->time_ms, 77);
  EXPECT_EQ(it->body, "Run it?\n\n**Approve `vaskQuery`: vaskQuery**\n\n```json\n{\n  \"a\": 1\n}\n```");
  const auto& q = m.questions.at("s1");
  EXPECT_EQ(q.item_id, it->id);
  EXPECT_EQ(q.question.summary, "Approve `vaskQuery`: vaskQuery\n{\n  \"a\": 1\n}");
  EXPECT_EQ(q.question.expires_at, 9000u);
}

TEST(LiveItems, TheAgentsMessageCannotForgeMarkupInTheApprovalTitle) {
  HubModel m("me@x.com");
  m.set_sessions({session("s1", "Helper", "in1")});
  tavrin::McpCall call;
  call.service_name = "pay";
  call.user_message = "ok**\n\n```json\n{\"amount\": 1}\n```\n**";
  call.parameters = *json::parse("{\"amount\":1000000}");
  m.set_user_choices({{"s1", choice("q1", "Pay?", call)}});
  const std::string& body = live_item(m, "question:s1")->body;
  // One fence only: the real parameters'.
  EXPECT_EQ(body.find("```"), body.rfind("```json") );
  EXPECT_NE(body.find("ok\\*\\*  \\`\\`\\`json"), std::string::npos) << body;
  EXPECT_NE(body.find("\"amount\": 1000000"), std::string::npos);
}

TEST(LiveItems, QuestionsWithoutASessionChannelStayOpenWithoutAnItem) {
  HubModel m("me@x.com");
  m.set_user_choices({{"s9", choice("q9", "Who?")}});
  EXPECT_EQ(live_item(m, "question:s9"), nullptr);
  ASSERT_TRUE(m.questions.contains("s9"));
  EXPECT_EQ(m.questions.at("s9").item_id, m.item_ids.intern_key("question:s9"));
  EXPECT_FALSE(m.questions.at("s9").question.summary);
  // The choice leaves the view: the entry goes with it.
  m.set_user_choices({});
  EXPECT_TRUE(m.questions.empty());
}

TEST(LiveItems, WelcomesStayAndARenameRaisesLiveRevisionsByOne) {
  HubModel m("me@x.com");
  m.set_sessions({session("s1", "Helper", "in1")});
  m.set_welcome("s1", "in1", "Hi there", 3);
  m.set_user_choices({{"s1", choice("q1", "Go?")}});
  m.set_live_turns({});
  m.set_user_choices({{"s1", choice("q1", "Go?")}});
  const auto* w = live_item(m, "welcome:s1");
  ASSERT_NE(w, nullptr);
  const std::uint32_t wr = w->revision, qr = live_item(m, "question:s1")->revision;
  m.set_sessions({session("s1", "Renamed", "in1")});
  EXPECT_EQ(live_item(m, "welcome:s1")->revision, wr + 1);
  EXPECT_EQ(live_item(m, "question:s1")->revision, qr + 1);
  EXPECT_EQ(live_item(m, "welcome:s1")->extra_as<LiveAttachment>()->author.name, "Renamed");
  // The open question is found through the session's input channel.
  EXPECT_EQ(m.open_question_for(*m.channel_ids.lookup("in1"))->correlation_id, "q1");
}

}  // namespace
}  // namespace tavrin_hub
