// Recorded frames through the router: the resulting slots, the flush report,
// and failures landing as diagnostics without failing the drain.

#include <gtest/gtest.h>

#include "pipeline/ingest.hpp"
#include "support.hpp"
#include "tavrin/history.hpp"

#include <fmt/format.h>

namespace {

using pipeline::ClientStore;
using pipeline_test::diagnostics;
using pipeline_test::event_body;
namespace ingest = pipeline::ingest;

// Far larger than the timestamps inside the test events, so a value stamped from `now` cannot be
// mistaken for one read from an event.
constexpr std::uint64_t kNow = 1'700'000'000'000;

// Applies the frames strictly in the order given. There is no result to check, because a bad frame
// shows up only as a diagnostic in the store.
void drain(ClientStore& store, const std::vector<tavrin::Frame>& frames, std::uint64_t now = kNow) {
  for (const tavrin::Frame& f : frames) ingest::route_frame(store, f.type, f.body, now);
}

TEST(Router, RecordedDrainLandsInTheSlots) {
  ClientStore store;
  drain(store, pipeline_test::load_frames("session_frames.txt"));

  // Agent ADD: the flattened session record.
  const pipeline::SessionEntry* s = store.session.get("sess-1");
  // The checks below dereference the pointer, so a missing session has to end the test here.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, "Analyst");
  EXPECT_EQ(s->input_channel_id, "ch-in");
  EXPECT_EQ(s->output_channel_id, "ch-out");
  EXPECT_EQ(s->user_id, 7);
  EXPECT_EQ(s->session_type, tavrin::SessionType::Interactive);
  EXPECT_FALSE(s->paused);
  // The parameters keep the order they arrived in, "region" before "depth", and their values are
  // text, the 3 included.
  EXPECT_EQ(s->parameters, (std::vector<std::pair<std::string, std::string>>{{"region", "EU"}, {"depth", "3"}}));

  const pipeline::ChannelEntry* c = store.channel.get("ch-in");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->channel_name, "Research");
  EXPECT_EQ(c->channel_type, tavrin::ChannelType::Other);
  EXPECT_EQ(c->created_by_user_id, 7);

  // The turn started, grew and was completed into the transcript.
  EXPECT_EQ(store.live_turn.get("sess-1"), nullptr);
  // Keys pair the channel with the event id and stand in order of first insertion. The file event
  // is in the transcript as well as in its own slot, so both have to be checked.
  EXPECT_EQ(store.channel_transcript.keys(),
            (std::vector<pipeline::PairKey>{{"ch-in", "e-in1"}, {"ch-in", "e-file"}, {"ch-out", "e-done"}}));
  EXPECT_EQ(store.file_upload.keys(), (std::vector<pipeline::PairKey>{{"ch-in", "e-file"}}));
  const auto* input = store.channel_transcript.get({"ch-in", "e-in1"});
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(std::get<tavrin::InputWire>(input->payload).text, "What moved the market?");
  EXPECT_EQ(input->source.kind, tavrin::SourcePrincipal::Kind::User);
  // The source is split into a kind and an id, so the id is the bare number as text.
  EXPECT_EQ(input->source.id, "7");

  EXPECT_EQ(*store.conversation_state.get("sess-1"), tavrin::ConversationStatus::Busy);
  EXPECT_EQ(store.bt_state.get("sess-1")->path, "root/plan");
  EXPECT_EQ(store.bt_state.get("sess-1")->status, tavrin::NodeStatus::Running);
  // This time comes from the event, whereas a user choice below is stamped with the `now` handed
  // to the router.
  EXPECT_EQ(store.bt_state.get("sess-1")->at, 1007);
  EXPECT_EQ(store.user_online.keys(), (std::vector<std::string>{"7", "9"}));
  EXPECT_TRUE(*store.user_online.get("9"));

  const pipeline::UserChoiceEntry* q = store.user_choice.get("sess-1");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->correlation_id, "q-1");
  EXPECT_EQ(q->received_at, kNow);
  EXPECT_EQ(q->choices, (std::vector<std::pair<std::string, std::string>>{{"yes", "Run it"}, {"n", "2"}}));

  ASSERT_NE(store.dashboard.get(41), nullptr);
  EXPECT_EQ(store.dashboard.get(41)->versions.front().version, 1u);  // sorted
  EXPECT_EQ(store.dashboard.size(), 1u);

  // Diagnostics stand in the order they were recorded, so this list also pins the order in which
  // the failures were met. The slots checked above show that none of them kept the good frames
  // out.
  EXPECT_EQ(diagnostics(store),
            (std::vector<std::string>{
                "asset in listing dropped: asset without id: \"id\" absent, in an object of 1 members (16 bytes)",
                "channel subscription rejected: no such channel",
                "unknown event type 'Teleport'; dropped",
                "undecodable frame: bad EventNotificationDTO: expected ident at line 1 column 2",
                "undecodable frame: event without eventTypeId",
                "undecodable frame: Channel: unknown verb 'MERGE'",
            }));

  const pipeline::ChangedSlots changed = store.flush();
  EXPECT_EQ(changed.flush_number(), 1u);
  // The report names slots that were written, not slots that hold something: `live_turn` is in it
  // although the turn of sess-1 has already been completed and removed.
  EXPECT_EQ(changed.names(), (std::vector<std::string_view>{"channel", "session", "user_online", "conversation_state",
                                                            "channel_transcript", "file_upload", "diagnostics",
                                                            "live_turn", "user_choice", "bt_state", "dashboard"}));
  // The first flush took the marks, and nothing was written since.
  EXPECT_TRUE(store.flush().empty());
}

// The cases pin how strictly input is read. Frame names match in full and with their case, and a
// numeric "eventTypeId" counts as absent. For a subscription reply only the exact "Accept" is an
// acceptance: a missing or lower-case value is a refusal, while an unreadable reply leaves no
// trace.
TEST(Router, FailuresBecomeDiagnosticsAndTheRestOfTheDrainApplies) {
  struct Case {
    const char* type;
    const char* body;
    const char* diagnostic;  // nullptr: none
  } cases[] = {
      {"", "{}", "unknown event type ''; dropped"},
      {"UserChoiceRequestX", "{}", "unknown event type 'UserChoiceRequestX'; dropped"},
      {"eventnotificationdto", "{}", "unknown event type 'eventnotificationdto'; dropped"},
      {"EventNotificationDTO", R"({"event":{"eventTypeId":3}})", "undecodable frame: event without eventTypeId"},
      {"EventNotificationDTO", R"({"event":{"eventTypeId":"Input"}})",
       "undecodable frame: Input: bad routingDetails: invalid type: null, expected struct RoutingWire"},
      {"EventNotificationDTO", R"({"channelId":"c"})",
       "undecodable frame: bad EventNotificationDTO: missing field `event` at line 1 column 17"},
      {"NewSubscriptionResponseDTO", R"({"responseType":"Accept"})", nullptr},
      {"NewSubscriptionResponseDTO", R"({})", "channel subscription rejected: (no reason given)"},
      {"NewSubscriptionResponseDTO", R"({"responseType":"accept","message":"m"})",
       "channel subscription rejected: m"},
      {"NewSubscriptionResponseDTO", "not json", nullptr},
      {"SendEventResponseDTO", "not json", nullptr},
      {"RemoveChannelResponseDTO", R"({"responseType":"Reject"})", nullptr},
      {"tavrin:AssetList", "not json", "tavrin:AssetList body is not a JSON array; dropped"},
      {"UserChoiceRequest", "{}", "UserChoiceRequest  without a sessionId; dropped (the server call will time out)"},
  };
  for (const Case& c : cases) {
    // A fresh store for each case, so the diagnostics hold that case's message and nothing else.
    ClientStore store;
    ingest::route_frame(store, c.type, c.body, kNow);
    // A valid frame straight after the bad one shows that the router carries on. It must add no
    // diagnostic itself, or the comparison below fails.
    ingest::route_frame(store, "EventNotificationDTO",
                        event_body("c", "Channel", "system", "e1", 1, R"("channelId":"c","verb":"ADD")"), kNow);
    std::vector<std::string> want;
    if (c.diagnostic) want.push_back(c.diagnostic);
    EXPECT_EQ(diagnostics(store), want) << c.type << " " << c.body;
    EXPECT_NE(store.channel.get("c"), nullptr) << "the next frame still applies";
  }
}

TEST(Router, DiagnosticsOfALongDrainKeepTheNewestThousand) {
  ClientStore store;
  // Each frame has its own name and time, so a surviving entry can be traced back to the frame
  // that caused it.
  for (int i = 0; i < 1005; ++i) ingest::route_frame(store, "Unknown" + std::to_string(i), "{}", kNow + i);
  ingest::route_frame(store, "EventNotificationDTO",
                      event_body("c", "Channel", "system", "e", 1, R"("channelId":"c","verb":"ADD")"), kNow);
  ASSERT_EQ(store.diagnostics.size(), 1000u);
  // Keys count up from 0 and are not reused: with 1005 entries and room for 1000, keys 0 to 4 are
  // gone and 5 is the oldest left.
  EXPECT_EQ(store.diagnostics.keys().front(), 5u);
  EXPECT_EQ(store.diagnostics.get(5)->message, "unknown event type 'Unknown5'; dropped");
  EXPECT_EQ(store.diagnostics.get(1004)->at, kNow + 1004);
  EXPECT_NE(store.channel.get("c"), nullptr);
  // The diagnostics were written before the channel but are named after it, so the report follows
  // a fixed slot order and not the order of writing.
  EXPECT_EQ(store.flush().names(), (std::vector<std::string_view>{"channel", "diagnostics"}));
}

TEST(Router, HistoryReplaysThroughTheSameIngestAsLiveFrames) {
  ClientStore store;
  // The session that owns "out", then a history page newest-first, then a
  // live fragment of a new turn.
  ingest::route_frame(store, "EventNotificationDTO",
                      event_body("in", "Agent", "system", "a", 1,
                                 R"("agentSessionId":"s","verb":"ADD","sessionData":{"inputChannelId":"in","outputChannelId":"out"})"),
                      kNow);
  const std::string page =
      R"({"events":[)"
      R"({"eventTypeId":"LLMComplete","routingDetails":{"sourceId":"s","timestamp":30,"eventId":"h3"},"text":"old answer"},)"
      R"({"eventTypeId":"LLMStart","routingDetails":{"sourceId":"s","timestamp":20,"eventId":"h2"}},)"
      R"({"eventTypeId":"Input","routingDetails":{"sourceId":"user:7","timestamp":10,"eventId":"h1"},"text":"old question"}]})";
  // The page runs from h3 to h1, and decoding turns it round to h1, h2, h3. Applied as listed, the
  // completion would come before its start, and the start would then leave a turn open. The
  // channel is passed in because the events themselves do not name one.
  auto frames = tavrin::history::decode_page(page, "out");
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(), 3u);
  for (const auto& f : *frames) ingest::route_frame(store, f.type, f.body, kNow);
  // Oldest first: the replayed turn started and completed, none is left open.
  EXPECT_EQ(store.live_turn.get("s"), nullptr);

  // The live session sends the completion again (same event id) and a new turn.
  ingest::route_frame(store, "EventNotificationDTO",
                      event_body("out", "LLMComplete", "s", "h3", 30, R"("text":"old answer")"), kNow);
  // No start precedes this fragment; the fragment itself opens the turn.
  ingest::route_frame(store, "EventNotificationDTO", event_body("out", "LLMFragment", "s", "l1", 40, R"("text":"new")"),
                      kNow);

  // h2 is missing because a start only opens a live turn and is not a transcript entry.
  EXPECT_EQ(store.channel_transcript.keys(), (std::vector<pipeline::PairKey>{{"out", "h1"}, {"out", "h3"}}));
  const auto* input = store.channel_transcript.get({"out", "h1"});
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->channel_id, "out");  // the page's channel, not anything in the event
  ASSERT_NE(store.live_turn.get("s"), nullptr);
  EXPECT_EQ(store.live_turn.get("s")->text, "new");
  // The turn opened by a fragment takes its start time from that fragment's event, 40.
  EXPECT_EQ(store.live_turn.get("s")->started_at, 40);
  EXPECT_TRUE(diagnostics(store).empty());
}

// ---- ingest rules ----------------------------------------------------------------

class Ingest : public ::testing::Test {
 protected:
  // `members` is raw JSON text, the event's own members without surrounding braces; left empty,
  // the event has just its envelope.
  void route(std::string_view channel, std::string_view type, std::string_view source, std::string_view id,
             std::int64_t ts, std::string_view members = "") {
    ingest::route_frame(store, "EventNotificationDTO", event_body(channel, type, source, id, ts, members), kNow);
  }
  void add_session(std::string_view id, std::string_view in, std::string_view out) {
    // The session comes from the body, not from the envelope channel "x". In the format string
    // doubled braces stand for literal ones, single pairs for the arguments.
    route("x", "Agent", "system", "a-" + std::string(id), 0,
          fmt::format(R"("agentSessionId":"{}","verb":"ADD","sessionData":{{"inputChannelId":"{}","outputChannelId":"{}"}})",
                      id, in, out));
  }
  ClientStore store;
};

TEST_F(Ingest, FirstSessionInSlotOrderOwnsASharedOutputChannel) {
  add_session("s1", "in1", "out");
  add_session("s2", "in2", "out");
  // The events name s2 as their source, but the turn goes to the session that owns the channel.
  // Both own "out", and s1 was inserted first.
  route("out", "LLMStart", "s2", "e1", 5);
  route("out", "LLMFragment", "s2", "e2", 6, R"("text":"a")");
  route("out", "LLMFragment", "s2", "e3", 7, R"("text":"b")");
  ASSERT_NE(store.live_turn.get("s1"), nullptr);
  EXPECT_EQ(store.live_turn.get("s1")->text, "ab");
  // The start time stays that of the LLMStart, 5; the later fragments at 6 and 7 only add text.
  EXPECT_EQ(store.live_turn.get("s1")->started_at, 5);
  EXPECT_EQ(store.live_turn.get("s2"), nullptr);
}

TEST_F(Ingest, OwnerlessTurnEvents) {
  route("nobody", "LLMStart", "s", "e1", 1);
  route("nobody", "LLMFragment", "s", "e2", 1, R"("text":"x")");
  route("nobody", "LLMComplete", "s", "e3", 1, R"("text":"x")");
  EXPECT_TRUE(store.live_turn.empty());
  EXPECT_TRUE(store.channel_transcript.empty());
  // Only the start is reported. The fragment and the completion are dropped silently, so one
  // ownerless turn yields a single message however many fragments it has.
  EXPECT_EQ(diagnostics(store), (std::vector<std::string>{"LLMStart on nobody which no session's output owns; dropped"}));

  add_session("s", "in", "out");
  // "in" is an input channel, so no session's output owns it, yet a completion carrying an
  // "mcpCall" goes to the transcript. The plain one after it does not.
  route("in", "LLMComplete", "other", "e4", 1, R"("text":"tool","mcpCall":{"serviceName":"q"})");
  route("in", "LLMComplete", "other", "e5", 1, R"("text":"plain")");
  EXPECT_EQ(store.channel_transcript.keys(), (std::vector<pipeline::PairKey>{{"in", "e4"}}));
}

// A completion is an echo only when its source is a known session and the channel is that
// session's own output.
TEST_F(Ingest, McpCompleteEchoRule) {
  add_session("s1", "in1", "out1");
  add_session("s2", "in2", "out2");
  // The source is a known session, but the channel belongs to another one, so this is a message
  // and is kept.
  route("in2", "MCPComplete", "s1", "e1", 1, R"("text":"to another session")");
  route("out1", "MCPComplete", "s1", "e2", 1, R"("text":"own echo")");
  route("out1", "MCPComplete", "user:5", "e3", 1, R"("text":"from a person")");
  // No such session is stored, so the channel cannot be matched to its output and the event is
  // kept.
  route("out1", "MCPComplete", "unknown-session", "e4", 1, R"("text":"unknown")");
  EXPECT_EQ(store.channel_transcript.keys(),
            (std::vector<pipeline::PairKey>{{"in2", "e1"}, {"out1", "e3"}, {"out1", "e4"}}));
  EXPECT_EQ(diagnostics(store), (std::vector<std::string>{"dropped own output-channel MCPComplete echo on out1"}));
}

TEST_F(Ingest, SessionRemovalTakesItsTurnQuestionAndTreeState) {
  add_session("s", "in", "out");
  // These three frames give the session a live turn, a tree state and an open question, each
  // stored under its id, so the removal has something to take along.
  route("out", "LLMStart", "s", "e1", 1);
  route("out", "BtNode", "s", "e2", 1, R"("path":"p")");
  ingest::route_frame(store, "UserChoiceRequest", R"({"sessionId":"s","correlationId":"q"})", kNow);
  // Verbs are read without regard to case.
  route("x", "Agent", "system", "e3", 2, R"("agentSessionId":"s","verb":"remove")");
  // Removing a session that was never stored is not an error and leaves no diagnostic.
  route("x", "Agent", "system", "e4", 2, R"("agentSessionId":"ghost","verb":"REMOVE")");
  EXPECT_TRUE(store.session.empty());
  EXPECT_TRUE(store.live_turn.empty());
  EXPECT_TRUE(store.user_choice.empty());
  EXPECT_TRUE(store.bt_state.empty());
  EXPECT_TRUE(diagnostics(store).empty());
}

TEST_F(Ingest, SourceAndMappingRules) {
  // Conversation and tree states are stored per session, so an event sent by a user has no entry
  // to go to.
  route("c", "ConversationState", "user:1", "e1", 1, R"("state":"IDLE")");
  route("c", "BtNode", "user:1", "e2", 1, R"("path":"p")");
  // Unlike verbs, the auth event type must match in case; this one is reported, and user 1 is not
  // marked online.
  route("c", "Auth", "system", "e3", 1, R"("authEventType":"user_online","affectedIds":["1"])");
  // Going offline stores false instead of removing the entry, so user 2, not seen before, gets one
  // as well.
  route("c", "Auth", "system", "e4", 1, R"("authEventType":"USER_OFFLINE","affectedIds":["1","2"])");
  route("c", "Channel", "system", "e5", 1, R"("channelId":"payload-id","verb":"ADD","channelType":"direct")");
  // The removal arrives on a different envelope channel from the ADD and still finds the entry,
  // because the key is the "channelId" in the body.
  route("other-envelope", "Channel", "system", "e6", 1, R"("channelId":"payload-id","verb":"REMOVE")");
  EXPECT_EQ(diagnostics(store), (std::vector<std::string>{"ConversationState from a non-session source; dropped",
                                                          "BtNode from a non-session source; dropped",
                                                          "Auth event 'user_online' not mapped; dropped"}));
  EXPECT_EQ(store.user_online.keys(), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(*store.user_online.get("1"));
  EXPECT_TRUE(store.channel.empty());
}

TEST_F(Ingest, SubscriptionsBetweenChannels) {
  route("c", "ChannelSubscription", "system", "e1", 1,
        R"("subscriptionId":"sub","verb":"ADD","channelSubscriptionDetails":{"sourceChannelId":"a","destination":"s9","destinationType":"session"})");
  // The key pairs the source channel with the subscription id, so the same "sub" on channel b is a
  // second entry and does not replace the one on a.
  route("c", "ChannelSubscription", "system", "e2", 1,
        R"("subscriptionId":"sub","verb":"ADD","channelSubscriptionDetails":{"sourceChannelId":"b","destination":"ws","destinationType":"WEBSOCKET"})");
  // Neither an unknown destination type nor an ADD without details makes an entry, which is why
  // the count below is 2.
  route("c", "ChannelSubscription", "system", "e3", 1,
        R"("subscriptionId":"other","verb":"ADD","channelSubscriptionDetails":{"sourceChannelId":"a","destination":"q","destinationType":"QUEUE"})");
  route("c", "ChannelSubscription", "system", "e4", 1, R"("subscriptionId":"nodetails","verb":"ADD")");
  ASSERT_EQ(store.channel_subscription.size(), 2u);
  EXPECT_EQ(store.channel_subscription.get({"a", "sub"})->kind, tavrin::SubscriptionDestination::Kind::Session);
  // A removal carries just the subscription id, no source channel, so it has to take every entry
  // with that id, here the ones on a and b.
  route("c", "ChannelSubscription", "system", "e5", 1, R"("subscriptionId":"sub","verb":"REMOVE")");
  EXPECT_TRUE(store.channel_subscription.empty());
}

TEST_F(Ingest, AssetRemovals) {
  ingest::route_frame(store, "tavrin:Asset", R"({"id":5,"type":"DASHBOARD","versions":[{"version":1}]})", kNow);
  ingest::route_frame(store, "tavrin:CapabilityAsset", R"({"id":6,"type":"SKILL"})", kNow);
  // Asset types are compared with their case, so this event names no dashboard. It is ignored
  // without a diagnostic, as the list at the end shows.
  route("c", "Asset", "system", "e1", 1, R"("assetType":"dashboard","id":5,"verb":"REMOVE")");
  EXPECT_EQ(store.dashboard.size(), 1u);
  // An ADD changes nothing here: the event carries no record, and the stored dashboard stays as it
  // was.
  route("c", "Asset", "system", "e2", 1, R"("assetType":"DASHBOARD","id":5,"verb":"ADD")");
  EXPECT_EQ(store.dashboard.size(), 1u);
  // The asset type picks the slot: DASHBOARD removes from the dashboards, SKILL from the
  // capabilities.
  route("c", "Asset", "system", "e3", 1, R"("assetType":"DASHBOARD","id":5,"verb":"REMOVE")");
  route("c", "Asset", "system", "e4", 1, R"("assetType":"SKILL","id":6,"verb":"REMOVE")");
  // Without an id there is no key to remove, so the event is reported and the slots stay
  // untouched.
  route("c", "Asset", "system", "e5", 1, R"("assetType":"DASHBOARD","verb":"REMOVE")");
  route("c", "Asset", "system", "e6", 1, R"("assetType":"PROMPT","verb":"REMOVE")");
  // A missing verb is read as an empty one and fails in the decoder, before the asset type
  // matters.
  route("c", "Asset", "system", "e7", 1, R"("assetType":"PROMPT","id":1)");
  EXPECT_TRUE(store.dashboard.empty());
  EXPECT_TRUE(store.capability_asset.empty());
  EXPECT_EQ(diagnostics(store),
            (std::vector<std::string>{"DASHBOARD Remove without an id; cannot honour -- next re-list reconciles",
                                      "PROMPT Remove without an id; cannot honour -- next re-list reconciles",
                                      "undecodable frame: Asset: unknown verb ''"}));
}

TEST_F(Ingest, TranscriptKindsAndReplacement) {
  route("c", "EmailReceived", "mail", "e1", 3, R"("subject":"hi")");
  route("c", "ScheduledMcpComplete", "sched", "e2", 2, R"("result":"ok","scheduleId":"")");
  route("c", "SessionProcessing", "s", "e3", 1, R"("verb":"ADD")");
  // Four events but three entries: the second e1 on channel c replaces the first and keeps its
  // place.
  route("c", "EmailReceived", "mail", "e1", 3, R"("subject":"again")");
  EXPECT_EQ(store.channel_transcript.size(), 3u);
  EXPECT_EQ(std::get<tavrin::EmailWire>(store.channel_transcript.get({"c", "e1"})->payload).subject, "again");
  const auto& sched = std::get<tavrin::ScheduledWire>(store.channel_transcript.get({"c", "e2"})->payload);
  // The event sent an empty "scheduleId", which is read as no schedule at all.
  EXPECT_FALSE(sched.schedule_id.has_value());
  // The event has no properties, yet the decoded value holds an object, so a reader need not
  // handle their absence separately.
  ASSERT_TRUE(sched.properties.has_value());
  EXPECT_TRUE(sched.properties->is_object());
}

}  // namespace
