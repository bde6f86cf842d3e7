// The messages the user sends: kept while the session is down and sent once
// it is Ready again (once, in order, with the time each was entered), shown
// at once as not yet sent, and kept as failed with a send-again link when
// the service refuses them or never answers.
#include <gtest/gtest.h>

#include "base/testing/log_capture.hpp"
#include "live_fixture.hpp"

namespace tavrin_hub {
namespace outbox_tests {

using fake_backend::HubWorld;
using testing::LiveRig;

std::uint64_t general(const LiveRig& r) { return *r.hub.model->channel_ids.lookup("ch-general"); }

std::vector<testing::Sent> sends(const std::vector<testing::Sent>& sent) {
  std::vector<testing::Sent> out;
  for (const testing::Sent& s : sent)
    if (s.type == "SendEventRequestDTO") out.push_back(s);
  return out;
}

std::string text_of(const testing::Sent& s) {
  const json::Value* e = s.body.get("event");
  const json::Value* t = e ? e->get("text") : nullptr;
  return t && t->if_string() ? *t->if_string() : std::string();
}

std::int64_t time_of(const testing::Sent& s) {
  const json::Value* e = s.body.get("event");
  const json::Value* r = e ? e->get("routingDetails") : nullptr;
  const json::Value* t = r ? r->get("timestamp") : nullptr;
  return t && t->is_number() ? std::stoll(t->number_text()) : -1;
}

// The transcript items of a channel whose body starts with `text`.
std::vector<const hub::TranscriptItem*> items_starting(const LiveRig& r, std::string_view text) {
  std::vector<const hub::TranscriptItem*> out;
  for (const auto& [id, item] : r.hub.model->items)
    if (item.conversation == general(r) && std::string_view(item.body).starts_with(text)) out.push_back(&item);
  return out;
}

void enter(LiveRig& r, std::string text) {
  r.hub.handle_intent({hub::intent::Send{std::move(text), general(r)}}, r.now);
  r.hub.pump();
}

TEST(LiveOutbox, MessagesEnteredWhileDownGoOutOnceInOrderAfterTheReconnection) {
  base_testing::LogCapture log;
  LiveRig r;
  r.signed_in_on_general();
  r.close_guard();
  r.step({auth::event::Reconnecting{1}});

  const std::uint64_t first_at = r.now;
  enter(r, "first while down");
  r.now += 1500;
  const std::uint64_t second_at = r.now;
  enter(r, "second while down");
  EXPECT_TRUE(r.sent().empty());
  EXPECT_TRUE(log.matching("issued while not ready; dropped").empty());

  // Both show at once, in place with the time each was entered, as not yet sent.
  for (const auto& [text, at] : {std::pair{"first while down", first_at}, std::pair{"second while down", second_at}}) {
    const auto shown = items_starting(r, text);
    ASSERT_EQ(shown.size(), 1u) << text;
    EXPECT_EQ(shown[0]->time_ms, static_cast<std::int64_t>(at));
    EXPECT_NE(shown[0]->body.find(live::kNotYetSent), std::string::npos) << shown[0]->body;
  }

  // A few frames while down send nothing; the reconnection sends each once.
  r.step();
  r.step();
  EXPECT_TRUE(r.sent().empty());
  r.now += 30'000;
  r.open_guard();
  r.sign_in();
  r.step();
  const auto out = sends(r.sent());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(text_of(out[0]), "first while down");
  EXPECT_EQ(time_of(out[0]), static_cast<std::int64_t>(first_at));
  EXPECT_EQ(text_of(out[1]), "second while down");
  EXPECT_EQ(time_of(out[1]), static_cast<std::int64_t>(second_at));
  EXPECT_NE(items_starting(r, "first while down")[0]->body.find(live::kSending), std::string::npos);

  // Accepted and echoed: the service's copy replaces the kept one.
  std::vector<SessionEvent> replies;
  int n = 0;
  for (const testing::Sent& s : out) {
    const std::string id = "ev-" + std::to_string(++n);
    replies.push_back(LiveRig::reply("SendEventResponseDTO", s, R"("responseType":"Accept","eventId":")" + id + "\""));
    replies.push_back(LiveRig::event(
        "ch-general", HubWorld::input_event("ch-general", "user:" + r.email, id, time_of(s) + 5, text_of(s))));
  }
  r.step(std::move(replies));
  r.step();
  for (const char* text : {"first while down", "second while down"}) {
    const auto shown = items_starting(r, text);
    ASSERT_EQ(shown.size(), 1u) << text;
    EXPECT_EQ(shown[0]->body, text) << "the service's copy, without a sending line";
  }
  EXPECT_TRUE(r.hub.outgoing().empty());
  EXPECT_TRUE(sends(r.sent()).empty());
}

TEST(LiveOutbox, ARefusedOrUnansweredSendIsKeptAsFailedAndSendsAgain) {
  struct Case {
    std::string reply_members;  // "": no reply, the command times out
    std::string reason;
  };
  const std::vector<Case> cases = {
      {R"("responseType":"Reject","message":"channel is read-only")", "channel is read-only"},
      {R"("responseType":"Reject")", "the service refused it"},
      {"", "no reply from the server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    LiveRig r;
    r.signed_in_on_general();
    enter(r, "hello desk");
    const auto out = sends(r.sent());
    ASSERT_EQ(out.size(), 1u);
    if (c.reply_members.empty()) {
      r.now += 31'000;
      r.step();
    } else {
      r.step({LiveRig::reply("SendEventResponseDTO", out[0], c.reply_members)});
    }
    const auto shown = items_starting(r, "hello desk");
    ASSERT_EQ(shown.size(), 1u);
    const std::string link = "(resend:" + std::to_string(shown[0]->id) + ")";
    EXPECT_NE(shown[0]->body.find("Not sent: " + c.reason), std::string::npos) << shown[0]->body;
    EXPECT_NE(shown[0]->body.find(std::string("[") + std::string(live::kSendAgain) + "]" + link), std::string::npos)
        << shown[0]->body;
    EXPECT_TRUE(sends(r.sent()).empty()) << "nothing is sent again by itself";

    // The link's intent sends the same message again, with its own time.
    EXPECT_TRUE(r.hub.handle_intent({hub::intent::Resend{shown[0]->id}}, r.now));
    r.hub.pump();
    const auto again = sends(r.sent());
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(text_of(again[0]), "hello desk");
    EXPECT_EQ(time_of(again[0]), time_of(out[0]));
    EXPECT_NE(items_starting(r, "hello desk")[0]->body.find(live::kSending), std::string::npos);
    // A second click on a message no longer failed sends nothing.
    EXPECT_FALSE(r.hub.handle_intent({hub::intent::Resend{shown[0]->id}}, r.now));
    r.hub.pump();
    EXPECT_TRUE(sends(r.sent()).empty());
  }
}

// The session went down before the hub heard of it: the transport refuses
// the frame, and the message waits for the next Ready instead of being lost.
TEST(LiveOutbox, AFrameTheTransportRefusedWaitsForTheNextReady) {
  LiveRig r;
  r.signed_in_on_general();
  r.close_guard();
  enter(r, "raced the drop");
  EXPECT_TRUE(r.sent().empty());
  EXPECT_NE(items_starting(r, "raced the drop")[0]->body.find(live::kNotYetSent), std::string::npos);
  r.step({auth::event::Disconnected{}});
  r.open_guard();
  r.sign_in();
  r.step();
  const auto out = sends(r.sent());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(text_of(out[0]), "raced the drop");
  r.step({LiveRig::reply("SendEventResponseDTO", out[0], R"("responseType":"Accept","eventId":"ev-1")")});
  ASSERT_EQ(r.hub.outgoing().size(), 1u);
  EXPECT_EQ(r.hub.outgoing()[0].state, OutgoingMessage::State::Sent);
  // The refused frame's command is not this message's any more: its
  // time-out leaves the message as it is.
  r.now += 31'000;
  r.step();
  ASSERT_EQ(r.hub.outgoing().size(), 1u);
  EXPECT_EQ(r.hub.outgoing()[0].state, OutgoingMessage::State::Sent);
}

}  // namespace outbox_tests
}  // namespace tavrin_hub
