// The outbound queue onto the session, `pump` and what the outcomes of
// channel commands tell the user and the log, the store's diagnostics, and
// the next deadline.
#include <gtest/gtest.h>

#include "base/testing/log_capture.hpp"
#include "json/reader.hpp"
#include "live_fixture.hpp"

namespace tavrin_hub {
namespace pump_tests {

using testing::LiveRig;
using fake_backend::HubWorld;

// Returns a pointer into `sent`, the first match or null, so the vector must outlive it. That is
// why the tests below store `r.sent()` in a local first: a pointer found in a temporary would
// dangle by the next statement.
const testing::Sent* find_type(const std::vector<testing::Sent>& sent, std::string_view type) {
  for (const auto& s : sent)
    if (s.type == type) return &s;
  return nullptr;
}

TEST(LivePump, ChannelCreationOutcomesByTable) {
  struct Case {
    std::string reply_members;  // "" : no reply, the command times out
    std::string notice;         // "" : none
    std::optional<std::string> created_id;
    bool created = false;
  };
  // Members left out keep their defaults: no id and `created` false. An Accept with an empty id
  // still counts as a creation, only without an id, whereas an id of the wrong type (5) makes the
  // whole reply unreadable and gives a notice instead.
  const std::vector<Case> cases = {
      {"", "Could not create channel 'Desk': no reply from the server"},
      {R"("responseType":"Accept","channelId":"hub-9","channelName":"Desk")", "", "hub-9", true},
      {R"("responseType":"Accept","channelId":"")", "", std::nullopt, true},
      {R"("responseType":"Reject","text":"a channel of that name exists")",
       "Could not create channel 'Desk': a channel of that name exists"},
      {R"("responseType":"Reject")", "Could not create channel 'Desk': the server refused"},
      {R"("responseType":"Accept","channelId":5)", "Could not create channel 'Desk': the reply could not be read"},
  };
  // Each case gets its own rig, so the creation is always the first of its hub and its correlation
  // id is "new-channel-1" every time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply_members);
    base_testing::LogCapture log;
    LiveRig r;
    r.signed_in_on_general();
    // Cleared after the sign-in, so that the check near the end reads the effect of this creation
    // alone.
    r.hub.channels_changed = false;
    // The blanks around the name are deliberate: the request's name is trimmed, and both the
    // notices and `take_created` give "Desk".
    r.hub.handle_intent({hub::intent::CreateChannel{"  Desk ", std::string("Trading")}}, r.now);
    // The creation's ticket, for the hosting that asked; unanswered yet.
    const std::vector<std::uint64_t> tickets = r.hub.take_issued_creations();
    // The ticket is there as soon as the intent is handled, before `pump` puts the request on the
    // session.
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_TRUE(r.hub.take_issued_creations().empty()) << "taken once";
    r.hub.pump();
    EXPECT_FALSE(r.hub.take_creation_outcome(tickets[0])) << "no answer yet";
    const auto sent = r.sent();
    const testing::Sent* req = find_type(sent, "NewChannelRequestDTO");
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(LiveRig::member(*req, "correlationId"), "new-channel-1");
    bool changed = false;
    if (c.reply_members.empty()) {
      // Nothing really waits: the new time is handed to `follow`, which finds the command expired,
      // and `pump` then reports it. Ten seconds is enough for the creation but short of the 15 s
      // the sign-in's subscriptions are given, so those stay pending.
      r.now += 10'000;
      r.hub.follow(r.now, {});
      changed = r.hub.pump();
      EXPECT_EQ(log.matching("[tavrin-hub] command 'new_channel' timed out").size(), 1u);
    } else {
      // The reply is read once, by the kernel; the outcome is decoded from
      // that reading.
      auto reply = LiveRig::reply("NewChannelResponseDTO", *req, c.reply_members);
      // The counter runs on through the whole process, so only a difference means anything. It is
      // read after the reply is built, which keeps earlier parsing out of the count.
      const std::uint64_t passes = json::reader_passes();
      r.hub.offer_session_event(std::move(reply));
      r.hub.follow(r.now, {});
      changed = r.hub.pump();
      EXPECT_EQ(json::reader_passes() - passes, 1u);
    }
    const auto notices = r.hub.take_notices();
    if (c.notice.empty()) {
      EXPECT_TRUE(notices.empty());
    } else {
      EXPECT_EQ(notices, std::vector<std::string>{c.notice});
    }
    // The hosting that asked opens the channel the service made: its handle,
    // once; a creation that made none answers without one.
    const std::optional<std::optional<std::uint64_t>> outcome = r.hub.take_creation_outcome(tickets[0]);
    // Two levels of optional: the outer one says that the ticket was answered, the inner one holds
    // the handle. A refused or timed-out creation is therefore a present outcome with an empty
    // handle, not a missing outcome.
    ASSERT_TRUE(outcome.has_value()) << "answered";
    if (c.created_id) {
      // Two empty values would also compare equal here; the assertion on `handle` further down
      // rules that out.
      EXPECT_EQ(*outcome, r.hub.model->channel_ids.lookup(*c.created_id));
    } else {
      EXPECT_FALSE(outcome->has_value());
    }
    EXPECT_FALSE(r.hub.take_creation_outcome(tickets[0])) << "taken once";
    const auto created = r.hub.take_created();
    EXPECT_EQ(r.hub.channels_changed, c.created);
    if (!c.created) {
      EXPECT_TRUE(created.empty());
      continue;
    }
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].first, "Desk");
    EXPECT_EQ(created[0].second, c.created_id);
    // The create intent's section is recorded under the new channel's handle.
    if (c.created_id) {
      const auto handle = r.hub.model->channel_ids.lookup(*c.created_id);
      ASSERT_TRUE(handle);
      EXPECT_EQ(r.hub.hub_state.paths.at(*handle), "Trading");
      EXPECT_TRUE(changed);
    }
  }
}

// Unlike a message, which the outbox keeps for the next Ready, a creation is given up at once: the
// notice comes from the first `pump`, with no time passed.
TEST(LivePump, ACreationWhileNotReadyIsToldNotConnected) {
  base_testing::LogCapture log;
  LiveRig r;
  r.signed_in_on_general();
  r.step({auth::event::Disconnected{}});
  r.hub.handle_intent({hub::intent::CreateChannel{"Desk", std::nullopt}}, r.now);
  r.hub.pump();
  EXPECT_EQ(r.hub.take_notices(), std::vector<std::string>{"Could not create channel 'Desk': not connected"});
  EXPECT_EQ(log.matching("[tavrin-hub] command 'new_channel' issued while not ready; dropped").size(), 1u);
}

TEST(LivePump, DeletionRefusalsNameTheChannelAndItsWiredSessions) {
  struct Case {
    std::string reply_members;
    bool remove_first = false;  // the channel left the store before the reply came
    std::string notice;
  };
  // The count adds both lists: two downstream and one upstream session give "3 sessions", a single
  // one gives the singular, and a reply without lists leaves the bracket out.
  const std::vector<Case> cases = {
      {R"("responseType":"Reject","text":"in use","downstreamSessionIds":["s1"])", false,
       "Could not delete channel 'general': in use (1 session still wired to it)"},
      {R"("responseType":"Reject","text":"in use","downstreamSessionIds":["s1","s2"],"upstreamSessionIds":["s3"])",
       false, "Could not delete channel 'general': in use (3 sessions still wired to it)"},
      {R"("responseType":"Reject","text":"no")", false, "Could not delete channel 'general': no"},
      {R"("responseType":"Reject")", false, "Could not delete channel 'general': the server refused"},
      {R"("responseType":"Reject")", true, "Could not delete channel 'ch-general': the server refused"},
      {R"("responseType":"Reject","downstreamSessionIds":7)", false,
       "Could not delete channel 'general': the reply could not be read"},
      {R"("responseType":"Accept")", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    LiveRig r;
    r.signed_in_on_general();
    r.hub.channels_changed = false;
    const auto handle = r.hub.model->channel_ids.lookup("ch-general");
    ASSERT_TRUE(handle);
    r.hub.handle_intent({hub::intent::DeleteChannel{*handle}}, r.now);
    r.hub.pump();
    const auto sent = r.sent();
    const testing::Sent* req = find_type(sent, "RemoveChannelRequestDTO");
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(LiveRig::member(*req, "channelId"), "ch-general");
    // The name is looked up when the reply is handled, not when the deletion is asked for. With
    // the channel gone by then, the notice falls back to its id. This removal does not raise
    // `channels_changed` either, as the check below expects it false for every refusal.
    if (c.remove_first)
      r.step({LiveRig::event("ch-general", HubWorld::channel_event(testing::kGeneral, "REMOVE", "e9", 9))});
    r.hub.offer_session_event(LiveRig::reply("RemoveChannelResponseDTO", *req, c.reply_members));
    r.hub.follow(r.now, {});
    r.hub.pump();
    const auto notices = r.hub.take_notices();
    if (c.notice.empty()) {
      EXPECT_TRUE(notices.empty());
      EXPECT_TRUE(r.hub.channels_changed);
    } else {
      EXPECT_EQ(notices, std::vector<std::string>{c.notice});
      EXPECT_FALSE(r.hub.channels_changed);
    }
  }
}

TEST(LivePump, RefusedAndUnserialisableFramesAreDroppedWithTheirLines) {
  base_testing::LogCapture log;
  LiveRig r;
  r.signed_in_on_general();
  // The body is a JSON object cut off after its first key. The command goes straight to the
  // kernel, past `handle_intent`, and fails in `pump` before a frame reaches the transport.
  tavrin::Command bogus{"BogusRequestDTO", "{\"a\":", std::nullopt, "bogus",
                        [](std::string_view, std::string_view) { return false; }, 1000, false};
  r.hub.kernel.issue(std::move(bogus), r.now);
  r.hub.pump();
  EXPECT_TRUE(r.sent().empty());
  ASSERT_EQ(log.matching("[tavrin-hub] unserialisable outbound BogusRequestDTO: ").size(), 1u);

  // Only the transport is closed; the hub has had no Disconnected event and still takes itself for
  // Ready. The send therefore gets as far as the transport, instead of ending as "issued while not
  // ready".
  r.close_guard();
  r.hub.handle_intent({hub::intent::Send{"hi", *r.hub.model->channel_ids.lookup("ch-general")}}, r.now);
  r.hub.pump();
  EXPECT_EQ(log.matching("[tavrin-hub] transport refused SendEventRequestDTO (guard closed); dropped -- reissues on "
                         "Ready")
                .size(),
            1u);
}

TEST(LivePump, ARejectedSendIsLogged) {
  base_testing::LogCapture log;
  LiveRig r;
  r.signed_in_on_general();
  r.hub.handle_intent({hub::intent::Send{"hi", *r.hub.model->channel_ids.lookup("ch-general")}}, r.now);
  r.hub.pump();
  const auto sent = r.sent();
  const testing::Sent* req = find_type(sent, "SendEventRequestDTO");
  ASSERT_NE(req, nullptr);
  // A refused send carries its reason in "message", while the channel replies above carry theirs
  // in "text".
  r.hub.offer_session_event(
      LiveRig::reply("SendEventResponseDTO", *req, R"("responseType":"Reject","message":"channel is read-only")"));
  r.hub.follow(r.now, {});
  r.hub.pump();
  EXPECT_EQ(log.matching("[tavrin-hub] send rejected: channel is read-only").size(), 1u);
}

TEST(LivePump, DiagnosticsAreLoggedOnceInSequenceOrder) {
  base_testing::LogCapture log;
  LiveRig r;
  pipeline::ClientStore& store = r.hub.kernel.store();
  // Inserted in reverse, so the expected order can come only from the sequence numbers. As
  // `upsert` bypasses `record_diagnostic`, the next number is set by hand to follow 0 and 1.
  store.diagnostics.upsert(1, pipeline::Diagnostic{"second", 0});
  store.diagnostics.upsert(0, pipeline::Diagnostic{"first", 0});
  store.next_diagnostic_seq = 2;
  r.hub.pump();
  store.record_diagnostic("third", 0);
  r.hub.pump();
  // With nothing new to log, this pump must add no line; the comparison of the full list below
  // would show a repeat.
  r.hub.pump();
  EXPECT_EQ(log.matching("[tavrin-hub] [diag] "),
            (std::vector<std::string>{"[tavrin-hub] [diag] first", "[tavrin-hub] [diag] second",
                                      "[tavrin-hub] [diag] third"}));
}

TEST(LivePump, AnIdlePumpOnlyEmptiesTheQueueAndTheDeadlineFollowsThePendingCommands) {
  LiveRig r;
  // No command is pending before the sign-in, so there is no deadline at all.
  EXPECT_FALSE(r.hub.next_deadline());
  EXPECT_FALSE(r.hub.pump());
  EXPECT_TRUE(r.sent().empty());
  r.signed_in_on_general();
  // Five topics and one channel wait 15 s for their answers.
  EXPECT_EQ(r.hub.next_deadline(), r.now + 15'000);
  // Commands that merely wait for an answer do not make `pump` report a change.
  EXPECT_FALSE(r.hub.pump());
}

}  // namespace pump_tests
}  // namespace tavrin_hub
