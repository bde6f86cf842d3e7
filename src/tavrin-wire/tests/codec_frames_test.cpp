// Pushed frames into fires, and fires into published documents.
#include <gtest/gtest.h>

#include "auth/frames.hpp"
#include "json/reader.hpp"
#include "tavrin-wire/codec.hpp"
#include "tavrin-wire/tests/support.hpp"

namespace {

using tavrin_wire::DecodedFrame;
using tavrin_wire::decode_feed_frame;
using tavrin_wire::test::fire_frame;
using tavrin_wire::test::scripted_decoder;

// Checks how pushed frames become fires and how published results become documents or failure
// texts. A frame ends in one of three outcomes: no fire, a failed publication, or a published one,
// and the tables pin which input leads to which. The frame tests share this decoder, which in
// these cases accepts results starting with `DOC:` and refuses the others, so they depend on frame
// handling and not on real documents. The last test covers `shorten`, whose cut also shows in the
// failure texts.
const tavrin_wire::DocumentDecoder kDecoder = scripted_decoder;

// Published and failed frames both give "(a fire)", so a frame that wrongly passes shows up as a
// text mismatch instead of a null dereference.
std::string not_a_fire_message(const DecodedFrame& f) {
  auto* n = std::get_if<DecodedFrame::NotAFire>(&f.outcome);
  return n ? n->message : "(a fire)";
}

TEST(DecodeFeedFrame, FramesThatAreNoFire) {
  // The two messages mark two stages: the first means that no event could be read from the frame,
  // the second that an event was read but is no usable fire.
  const char* kNoNotification = "the frame is not an event notification";
  const char* kNoFire = "the event is not a data feed's fire";
  const struct {
    std::string frame;
    const char* want;
  } cases[] = {
      {"not json", kNoNotification},
      {R"({"type":"ServerHeartbeat"})", kNoNotification},  // valid JSON, no event
      {R"({"channelId":"c","event":{"routingDetails":{"eventId":"e"}}})", kNoNotification},
      // A schedule status event is a notification, but no fire.
      {R"({"channelId":"c","event":{"eventTypeId":"ScheduledMcpInfo","routingDetails":{"eventId":"e"},"scheduleId":"s"}})",
       kNoFire},
      {R"({"channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"hi"}})", kNoFire},
      {fire_frame("vaskQuery", R"("DOC:x")", true), kNoFire},
      {fire_frame("", R"("DOC:x")", true), kNoFire},                     // no request
      {fire_frame("keld:dataview:requestData", R"("DOC:x")", true), kNoFire},  // compared exactly
      {fire_frame("vaskRequestData", R"("DOC:x")", true, R"({"topic":"eu"})", "Desk", "f", -5), kNoFire},
  };
  // The last row names a valid tool and fails on its fire time alone: -5 is refused rather than
  // wrapped into a huge unsigned value.
  for (const auto& c : cases) EXPECT_EQ(not_a_fire_message(decode_feed_frame(c.frame, kDecoder)), c.want) << c.frame;
}

// From the session's reading a frame decodes as from its text, with no
// pass over the text; a frame the session keeps no reading of (a member
// named twice) is read from its text.
TEST(DecodeFeedFrame, FromTheSessionsReadingAsFromTheText) {
  // Flattens an outcome to one line so that two decodes compare with a single equality. The
  // "published" prefix matters: the loop below counts on it.
  const auto describe = [](const DecodedFrame& f) -> std::string {
    if (const auto* n = std::get_if<DecodedFrame::NotAFire>(&f.outcome)) return "no fire: " + n->message;
    if (const auto* x = std::get_if<DecodedFrame::Failed>(&f.outcome)) {
      return "failed: " + x->address.debug() + " " + x->fire_id + " " + x->message;
    }
    const auto& p = std::get<DecodedFrame::Published>(f.outcome);
    return "published: " + p.address.debug() + " " + p.fire_id + " " + p.fire->id + " " + p.fire->spec.name + " " +
           std::to_string(p.fire->fired_at);
  };
  // In order: two published fires, two failed ones (refused text, failed run), two events that are
  // no fire, an envelope whose channel id is a number, and an event that names `text` twice.
  const std::string frames[] = {
      fire_frame("vaskRequestData", R"("DOC:Positions")", true),
      fire_frame("Keld:dataview:requestData", R"("DOC:Positions")", true, R"({"topic":{"a":1.50}})"),
      fire_frame("scriptRequestData", R"("not a document")", true),
      fire_frame("vaskRequestData", R"("DOC:x")", false),
      fire_frame("vaskQuery", R"("DOC:x")", true),
      R"({"channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"hi"}})",
      R"({"channelId":7,"event":{"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"hi"}})",
      R"({"channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"a","text":"b"}})",
  };
  std::size_t published = 0;
  for (const std::string& frame : frames) {
    // `substr(1)` drops the frame's opening brace, so the type member is spliced in as the first
    // member of the same object.
    auto m = auth::session::decode_server_message(R"({"serverOriginatingMessageTypeId":"EventNotificationDTO",)" +
                                                  frame.substr(1));
    ASSERT_TRUE(m) << frame;
    const std::string from_text = describe(decode_feed_frame(m->text, kDecoder));
    // A numeric channel id is the one case here where a kept reading does not spare the pass over
    // the text.
    const bool envelope_refused = frame.starts_with(R"({"channelId":7)");
    // Taken after the decode from text, whose own pass would otherwise be counted against the
    // decode from the reading.
    const std::uint64_t before = json::reader_passes();
    const std::string from_reading = describe(decode_feed_frame(m->text, m->document, kDecoder));
    // Zero passes when a reading exists and its envelope is accepted; one pass when there is no
    // reading or the envelope is refused.
    EXPECT_EQ(json::reader_passes() - before, m->document && !envelope_refused ? 0u : 1u) << frame;
    EXPECT_EQ(from_reading, from_text) << frame;
    if (from_text.starts_with("published")) ++published;
  }
  // Guards against the comparison passing because nothing decodes: the first two frames must
  // really publish.
  EXPECT_EQ(published, 2u);
}

TEST(DecodeFeedFrame, PublishedFireOfEachDataTool) {
  for (const char* tool : {"vaskRequestData", "scriptRequestData", "Keld:dataview:requestData"}) {
    // The channel, topic, fire id and time checked below are the defaults of `fire_frame`; the
    // call itself sets just the tool, result and success flag.
    DecodedFrame f = decode_feed_frame(fire_frame(tool, R"("DOC:Positions")", true), kDecoder);
    auto* p = std::get_if<DecodedFrame::Published>(&f.outcome);
    ASSERT_NE(p, nullptr) << tool;
    EXPECT_EQ(p->address, (wire::FeedAddress{"Desk", "eu"}));
    EXPECT_EQ(p->fire_id, "fire-1");
    ASSERT_NE(p->fire, nullptr);
    EXPECT_EQ(p->fire->id, "fire-1");
    EXPECT_EQ(p->fire->fired_at, 1789308300000u);
    EXPECT_EQ(p->fire->spec.name, "Positions");
    EXPECT_EQ(p->fire->notes, std::vector<std::string>{"note"});
    EXPECT_EQ(p->fire->document, tavrin_wire::test::token_document());  // shared, not copied
  }
}

// A missing or null topic becomes the empty text. A string is taken unquoted and untrimmed, so "
// EU " stays distinct from "EU", and other values keep their JSON text, so 1.50 does not turn into
// 1.5.
TEST(DecodeFeedFrame, TopicIsTheTopicPropertyAsText) {
  const struct {
    const char* properties;
    const char* topic;
  } cases[] = {
      {"", ""},                          // no properties
      {"{}", ""},                        // no topic
      {R"({"topic":null})", ""},
      {R"({"topic":7})", "7"},
      {R"({"topic":1.50})", "1.50"},     // the number as written
      {R"({"topic":{"b":1,"a":[true]}})", R"({"b":1,"a":[true]})"},
      {R"({"topic":" EU "})", " EU "},
  };
  for (const auto& c : cases) {
    DecodedFrame f = decode_feed_frame(fire_frame("vaskRequestData", R"("DOC:x")", true, c.properties), kDecoder);
    auto* p = std::get_if<DecodedFrame::Published>(&f.outcome);
    ASSERT_NE(p, nullptr) << c.properties;
    EXPECT_EQ(p->address.topic, c.topic) << c.properties;
  }
}

// A failed publication still carries its channel, topic and fire id, so the failure can be tied to
// its feed. The success flag is consulted before the result: with false, even a text the decoder
// would accept is reported as the run's failure. With true, a refused text is described by its
// length and not quoted.
TEST(DecodeFeedFrame, FailedPublicationsKeepAddressAndFireId) {
  // Wrapped below in a tab and blanks, which are trimmed before the cut; otherwise the two leading
  // ones would use up two of the 200 places.
  const std::string long_result(500, 'x');
  const struct {
    std::string result_json;
    bool success;
    std::string want;
  } cases[] = {
      {R"("twelve bytes")", true,
       "the published result is not a data document (12 bytes; the run reported success)"},
      {R"("")", true, "the published result is not a data document (0 bytes; the run reported success)"},
      {R"("  tool crashed\n")", false, "the publisher's run failed: tool crashed"},
      {R"("DOC:looks fine")", false, "the publisher's run failed: DOC:looks fine"},  // success decides
      {"\"\\t " + long_result + " \"", false,
       "the publisher's run failed: " + std::string(200, 'x') + "\u2026"},
  };
  for (const auto& c : cases) {
    DecodedFrame f = decode_feed_frame(
        fire_frame("Keld:dataview:requestData", c.result_json, c.success, R"({"topic":"t"})", "Ch", "f-9"), kDecoder);
    auto* failed = std::get_if<DecodedFrame::Failed>(&f.outcome);
    ASSERT_NE(failed, nullptr) << c.result_json;
    EXPECT_EQ(failed->address, (wire::FeedAddress{"Ch", "t"}));
    EXPECT_EQ(failed->fire_id, "f-9");
    EXPECT_EQ(failed->message, c.want);
  }
}

// The 5 in the initializer is the fire time; the 5 in the message comes from the text, 2+1+2
// bytes.
TEST(DecodePublication, MultiByteLengthIsInBytes) {
  tavrin_wire::FireNotice fire{"c", "t", "id", "\u00e9t\u00e9", 5, true};  // 3 characters, 5 bytes
  auto r = tavrin_wire::decode_publication(std::move(fire), kDecoder);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the published result is not a data document (5 bytes; the run reported success)");
}

// The limit counts characters and not bytes: 200 two-byte letters pass uncut at 400 bytes. The
// ellipsis comes on top of the 200 kept. In the last row 199 letters and the emoji fill the limit,
// so just the "b" is replaced.
TEST(Shorten, CutsAtTwoHundredScalarValues) {
  const std::string e = "\u00e9";         // 2 bytes
  const std::string emoji = "\U0001F600";  // 4 bytes
  auto rep = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const struct {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {rep("a", 200), rep("a", 200)},
      {rep("a", 201), rep("a", 200) + "\u2026"},
      {rep(e, 200), rep(e, 200)},
      {rep(e, 201), rep(e, 200) + "\u2026"},
      {rep("a", 199) + emoji + "b", rep("a", 199) + emoji + "\u2026"},  // never inside a character
  };
  for (const auto& c : cases) EXPECT_EQ(tavrin_wire::shorten(c.in), c.want) << c.in.size();
}

}  // namespace
