// The decoders that take the session's reading of a frame
// (`auth::session::ServerMessage::document`) answer exactly as they answer
// from the text, and read the text only where the reading cannot answer.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>

#include "auth/frames.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "tavrin/assets.hpp"
#include "tavrin/dashboard_rpc.hpp"
#include "tavrin/events.hpp"

namespace {

using namespace tavrin;

// A server frame as the session hands it on; a frame the session drops
// fails the test.
auth::session::ServerMessage session_message(std::string_view text) {
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. A dropped frame is therefore recorded as a failure and an empty message goes back, so
  // the caller does not dereference an empty optional.
  auto m = auth::session::decode_server_message(text);
  EXPECT_TRUE(m.has_value()) << text;
  return m ? std::move(*m) : auth::session::ServerMessage{};
}

// Doubled braces are fmt's escape for literal ones. The type name comes first in the frame, so the
// envelope begins at column 58; the error position checked further down depends on this prefix.
std::string notification(std::string_view envelope) {
  return fmt::format(R"({{"serverOriginatingMessageTypeId":"EventNotificationDTO",{}}})", envelope);
}

// ---- event notifications ------------------------------------------------------------------

TEST(SessionReading, NotificationsDecodeFromItAsFromTheirText) {
  // One frame and how it should be answered. The flags are separate because a text pass has two
  // causes: twice means there is no reading at all, while reads_text without twice means a reading
  // exists but the envelope was refused and the error needs a position.
  struct Case {
    std::string envelope;  // the members after the type name
    bool reads_text;       // the reading cannot answer (or was not kept): one pass
    bool twice = false;    // a name given twice: the session keeps no reading
  };
  // The expected outcome is not listed per case. The answer from the text serves as the reference,
  // so a new case needs only its envelope and flags, plus a change to the decoded total below if
  // it decodes.
  const Case cases[] = {
      // Decoded, every payload kind a lane reacts to.
      {R"("channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e","sourceId":"user:7","timestamp":-0},"text":"hi \u00e9"})",
       false},
      {R"("channelId":"c","event":{"eventTypeId":"Asset","routingDetails":{"eventId":"e"},"verb":"REMOVE","assetType":"DASHBOARD","id":42})",
       false},
      {R"("event":{"eventTypeId":"Auth","routingDetails":{"eventId":"e"},"authEventType":"ROLE_ADDED","affectedIds":["1","x"]})",
       false},
      {R"("channelId":"c","event":{"eventTypeId":"Agent","routingDetails":{"eventId":"e"},"agentSessionId":"s","verb":"ADD","sessionData":{"runningState":"PAUSED","sessionBasicMetadata":{"name":"n","parameters":{"a":1.50,"b":"x"},"flowControl":{"k":[1e3,null]}}}})",
       false},
      {R"("channelId":"c","event":{"eventTypeId":"ScheduledMcpComplete","routingDetails":{"eventId":"e"},"scheduleId":"","properties":null})",
       false},
      {R"("channelId":"c","event":{"eventTypeId":"LLMStart","routingDetails":["user:1","t","p",5,"r","e"]})", false},
      {R"("other":{"deep":[[[{"x":[]}]]]},"event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}},"channelId":"c")",
       false},
      // Refused or unhandled after the envelope: the reading answers.
      {R"("channelId":"c","event":{"eventTypeId":"Nope","routingDetails":{"eventId":"e"}})", false},
      {R"("channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"sourceId":"x"}})", false},
      {R"("channelId":"c","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"e"},"verb":"merge"})", false},
      {R"("channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e"},"files":null})", false},
      {R"("channelId":"c","event":{"eventTypeId":5})", false},
      {R"("channelId":"c","event":null)", false},
      {R"("channelId":"c","event":[1])", false},
      // The envelope refused with a position in the text: the text is read.
      {R"("channelId":5,"event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}})", true},
      {R"("channelId":null,"event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}})", true},
      {R"("channelId":"c")", true},
      // A name given twice anywhere: the session keeps no reading, and the
      // text's answer stands (the envelope's records refuse it).
      {R"("channelId":"a","channelId":"b","event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}})", true, true},
      {R"("channelId":"c","event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}},"event":{"eventTypeId":"Input"})",
       true, true},
      {R"("channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"a","text":"b"})", true, true},
      {R"("channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e","eventId":"f"}})", true, true},
      {R"("x":1,"x":2,"channelId":"c","event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}})", true, true},
  };
  // Counts the successful decodes, so that the comparison cannot pass merely because both ways
  // refuse everything.
  std::size_t decoded = 0;
  for (const Case& c : cases) {
    const std::string text = notification(c.envelope);
    const auth::session::ServerMessage m = session_message(text);
    // The session keeps no reading of a frame that names a member twice.
    EXPECT_EQ(m.document == nullptr, c.twice) << text;
    // The reference answer, decoded without a reading. It has to run before the counter is
    // sampled, or its own pass over the text would be charged to the second call.
    const DecodeOutcome from_text = decode_event(m.type_id, m.text);
    const std::uint64_t before = json::reader_passes();
    // For the frames that repeat a name, document is null and get() passes a null pointer, which
    // sends the decoder to the text.
    const DecodeOutcome from_reading = decode_event(m.type_id, m.text, m.document.get());
    // The difference is the number of passes made by the one call between the samples: 0 when the
    // reading answered, 1 when the text was read. A second pass would fail too.
    EXPECT_EQ(json::reader_passes() - before, c.reads_text ? 1u : 0u) << text;
    // Fatal on purpose: the std::get calls below throw if the two outcomes hold different
    // alternatives.
    ASSERT_EQ(from_reading.index(), from_text.index()) << text;
    if (const auto* d = std::get_if<Decoded>(&from_text)) {
      EXPECT_EQ(std::get<Decoded>(from_reading).event, d->event) << text;
      ++decoded;
    } else if (const auto* u = std::get_if<Unhandled>(&from_text)) {
      EXPECT_EQ(std::get<Unhandled>(from_reading).name, u->name) << text;
    } else {
      // Messages are compared in full, including any position, so a refusal made from the reading
      // must be worded exactly like one made from the text.
      EXPECT_EQ(std::get<Malformed>(from_reading).message, std::get<Malformed>(from_text).message) << text;
    }
  }
  // Seven come from the first group. The other three repeat a name inside the event or repeat the
  // unknown member x, which the envelope does not refuse.
  EXPECT_EQ(decoded, 10u);

  // The repeated envelope names keep their refusals, with their positions.
  const std::string twice =
      notification(R"("channelId":"a","channelId":"b","event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}})");
  // This frame has no reading, so the message below must come from the text even though the
  // document pointer is passed along.
  const auth::session::ServerMessage m = session_message(twice);
  const DecodeOutcome o = decode_event(m.type_id, m.text, m.document.get());
  ASSERT_TRUE(std::holds_alternative<Malformed>(o));
  // Column 84 is the closing quote of the second channelId: the prefix takes 57 characters, the
  // first channelId member with its comma 16 more, and the repeated quoted name 11, so 57 + 16 +
  // 11 = 84.
  EXPECT_EQ(std::get<Malformed>(o).message, "bad EventNotificationDTO: duplicate field `channelId` at line 1 column 84");
  // Any other frame type is unhandled without a look at the body.
  const std::uint64_t before = json::reader_passes();
  // The body is not valid JSON, so reading it would give a refusal; Unhandled shows that the type
  // name alone decided.
  const DecodeOutcome other = decode_event("ServerHeartbeat", "not json", nullptr);
  EXPECT_EQ(json::reader_passes(), before);
  ASSERT_TRUE(std::holds_alternative<Unhandled>(other));
  EXPECT_EQ(std::get<Unhandled>(other).name, "ServerHeartbeat");
}

// ---- dashboard calls ----------------------------------------------------------------------

std::string describe(const dashboard_rpc::RequestParse& p) {
  namespace rpc = dashboard_rpc;
  // Flattens a parse result into one string, so that two results can be compared with a single
  // EXPECT_EQ and a mismatch prints both. A field left out here is not compared: when a request
  // gains a member, add it below.
  if (std::holds_alternative<rpc::NotDashboardRequest>(p)) return "not a call";
  if (const auto* i = std::get_if<rpc::Invalid>(&p)) return "invalid: " + i->text;
  const auto& r = std::get<rpc::DashboardRequest>(p);
  // The visitor is instantiated for each request type. The members are reached under if constexpr
  // because a plain if would have to compile for types that lack them.
  return std::visit(
      [&](const auto& q) -> std::string {
        using T = std::decay_t<decltype(q)>;
        // The variant index goes in first, so two request kinds with the same correlation id still
        // give different strings.
        std::string out = fmt::format("{} cid={}", r.index(), q.correlation_id);
        if constexpr (std::is_same_v<T, rpc::request::GetDashboardView>) out += " view=" + q.view_id;
        if constexpr (std::is_same_v<T, rpc::request::ApplyDataViewToDashboard>) {
          out += " view=" + q.view_id + " spec=" + q.data_view_spec_json;
        }
        if constexpr (std::is_same_v<T, rpc::request::CreateDashboardView>) {
          out += fmt::format(" dash={} name={} spec={} feed={}", q.dashboard_id, q.name,
                             q.data_view_spec_json.value_or("<none>"),
                             q.feed ? q.feed->channel + "/" + q.feed->topic : std::string("<none>"));
        }
        return out;
      },
      r);
}

TEST(SessionReading, DashboardCallsReadFromItAsFromTheirText) {
  // There is no flag for repeated names here, unlike the notification cases; a missing reading
  // shows only as reads_text being true.
  struct Case {
    std::string_view type;
    std::string_view members;
    bool reads_text;
  };
  // The feed may be an object or an array read by position, so ["ch","t"] is accepted, while three
  // elements or a plain string are refused. A null feed is accepted from the reading and needs no
  // text pass.
  const Case cases[] = {
      {"ListDashboardViewsRequest", R"("correlationId":"c1","extra":[1,{"a":2}])", false},
      {"ListDataTypesRequest", R"("correlationId":"c\u00e9")", false},
      {"GetDashboardViewRequest", R"("correlationId":"c2","viewId":"v")", false},
      {"ApplyDataViewToDashboardRequest", R"("correlationId":"c3","viewId":"v","dataViewSpecJson":null)", false},
      {"ApplyDataViewToDashboardRequest", R"("correlationId":"c3","dataViewSpecJson":"{\"a\":1}")", false},
      {"CreateDashboardViewRequest",
       R"("correlationId":"c4","dashboardId":"d","name":"n","dataViewSpecJson":"{}","feed":{"channel":"ch","topic":"t"})", false},
      {"CreateDashboardViewRequest", R"("correlationId":"c4","feed":["ch","t"])", false},
      {"CreateDashboardViewRequest", R"("correlationId":"c4","feed":null)", false},
      // Read, then refused for the missing correlation id: no text needed.
      {"ListDashboardViewsRequest", R"("correlationId":"")", false},
      {"GetDashboardViewRequest", R"("viewId":"v")", false},
      // Refused by the record: the text gives the error and its position.
      {"ListDashboardViewsRequest", R"("correlationId":7)", true},
      {"GetDashboardViewRequest", R"("correlationId":"c","viewId":5)", true},
      {"ApplyDataViewToDashboardRequest", R"("correlationId":"c","dataViewSpecJson":{})", true},
      {"CreateDashboardViewRequest", R"("correlationId":"c","feed":{"channel":"ch"})", true},
      {"CreateDashboardViewRequest", R"("correlationId":"c","feed":["ch","t","x"])", true},
      {"CreateDashboardViewRequest", R"("correlationId":"c","feed":"ch/t")", true},
      // A name given twice, at the top or in the feed: no reading is kept.
      {"GetDashboardViewRequest", R"("correlationId":"c","viewId":"a","viewId":"b")", true},
      {"ListDataTypesRequest", R"("correlationId":"a","correlationId":"b")", true},
      {"CreateDashboardViewRequest", R"("correlationId":"c","feed":{"channel":"a","channel":"b","topic":"t"})", true},
  };
  for (const Case& c : cases) {
    const std::string text = fmt::format(R"({{"serverOriginatingMessageTypeId":"{}",{}}})", c.type, c.members);
    const auth::session::ServerMessage m = session_message(text);
    // Parsed from the text first, outside the counted stretch, to give the expected description.
    const std::string from_text = describe(dashboard_rpc::parse_request(m.type_id, m.text));
    const std::uint64_t before = json::reader_passes();
    const std::string from_reading = describe(dashboard_rpc::parse_request(m.type_id, m.text, m.document.get()));
    // True also for a refusal by the record: the reading has no positions, so one pass over the
    // text is spent to produce the error.
    EXPECT_EQ(json::reader_passes() - before, c.reads_text ? 1u : 0u) << text;
    EXPECT_EQ(from_reading, from_text) << text;
  }
  // The refusals keep their texts and positions.
  const std::string twice = R"({"serverOriginatingMessageTypeId":"CreateDashboardViewRequest","correlationId":"c",)"
                            R"("feed":{"channel":"a","channel":"b","topic":"t"}})";
  const auth::session::ServerMessage m = session_message(twice);
  // Column 114 is the closing quote of the second channel. The text up to and including the comma
  // after the correlation id is 83 characters, "feed":{ brings it to 91, the first channel member
  // with its comma to 105, and the repeated quoted name adds 9.
  EXPECT_EQ(describe(dashboard_rpc::parse_request(m.type_id, m.text, m.document.get())),
            "invalid: undecodable CreateDashboardViewRequest: duplicate field `channel` at line 1 column 114");
  // Other frames are not read at all.
  const auth::session::ServerMessage note = session_message(notification(R"("event":{})"));
  // Sampled after session_message, so that any reading the session does itself is not counted
  // against parse_request.
  const std::uint64_t before = json::reader_passes();
  EXPECT_EQ(describe(dashboard_rpc::parse_request(note.type_id, note.text, note.document.get())), "not a call");
  EXPECT_EQ(json::reader_passes(), before);
}

// ---- asset listings -----------------------------------------------------------------------

TEST(SessionReading, AnAssetListingDecodesFromItsReadingAsFromItsText) {
  // The first body mixes good and bad entries, to show that a bad entry costs only itself. In it
  // 4294967296 is 2 to the 32nd, one more than a 32-bit unsigned version can hold. The last two
  // bodies are valid JSON but not arrays, so they fail as a whole.
  const std::string_view bodies[] = {
      R"([{"id":1,"type":"SKILL","name":"a","versions":[{"version":2,"payload":"p2"},{"version":1,"id":9}]},
          {"type":"ROLE","name":"no id"},
          {"id":"3"},
          {"id":4,"versions":[{"version":1.5}]},
          {"id":5,"versions":[{"version":4294967296}]},
          7,
          {"id":6,"name":"\u00e9","name":"twice"}])",
      "[]",
      R"({"id":1})",
      "null",
  };
  for (std::string_view body : bodies) {
    const auto from_text = asset::decode_asset_listing(body);
    // Parsed here and not inside the decoder, before the counter is sampled, so the decoder must
    // then finish with no pass of its own.
    auto reading = json::parse(body);
    ASSERT_TRUE(reading) << body;
    const std::uint64_t before = json::reader_passes();
    const auto from_reading = asset::decode_asset_listing(*reading);
    EXPECT_EQ(json::reader_passes(), before) << body;
    ASSERT_EQ(from_reading.has_value(), from_text.has_value()) << body;
    // Both ways failed, as the assertion above established. There is no listing to compare, and
    // dereferencing either result would be invalid, hence the continue.
    if (!from_text) {
      EXPECT_EQ(from_reading.error(), from_text.error());
      EXPECT_EQ(from_text.error(), "asset list body is not a JSON array");
      continue;
    }
    EXPECT_EQ(from_reading->assets, from_text->assets) << body;
    EXPECT_EQ(from_reading->dropped, from_text->dropped) << body;
  }
  // Seven entries give two assets and five drops. The fixed counts matter because the loop above
  // only shows that both ways agree, not that they are right.
  const auto listing = asset::decode_asset_listing(*json::parse(bodies[0]));
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->assets.size(), 2u);
  // A name repeated inside an asset entry does not drop it, and the later value wins.
  EXPECT_EQ(listing->assets[1].name, "twice");
  EXPECT_EQ(listing->dropped.size(), 5u);
  // Broken JSON gives the same message as a body of the wrong kind, with no parse position.
  EXPECT_EQ(asset::decode_asset_listing("[1,").error(), "asset list body is not a JSON array");
}

}  // namespace
