// History pages as replay frames.

#include <gtest/gtest.h>

#include "tavrin/events.hpp"
#include "tavrin/history.hpp"

namespace {

using namespace tavrin;

TEST(History, ReplayFramesWrapEachEventVerbatim) {
  const std::vector<std::string_view> events{R"({"a": 1})", "\"text\"", "3"};
  std::vector<Frame> frames;
  // The channel id arrives as JSON text with its quotes, and the events are copied in unparsed:
  // {"a": 1} keeps its space, and a text or number passes as well.
  history::replay_frames(R"("ch")", events, frames);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].type, "EventNotificationDTO");
  EXPECT_EQ(frames[0].body, R"({"subscriptionId":"history-replay","channelId":"ch","event":{"a": 1}})");
  EXPECT_EQ(frames[2].body, R"({"subscriptionId":"history-replay","channelId":"ch","event":3})");
}

TEST(History, DecodePage) {
  // A page without an events key is an empty page, but events of another type is an error.
  EXPECT_TRUE(history::decode_page("{}", "c")->empty());
  EXPECT_TRUE(history::decode_page(R"({"events":[],"more":true})", "c")->empty());
  // rfind with position 0 tests for the prefix; the parser's own detail behind it is left open.
  EXPECT_EQ(history::decode_page("nope", "c").error().rfind("bad ChannelHistoryPage: ", 0), 0u);
  EXPECT_EQ(history::decode_page(R"({"events":{}})", "c").error().rfind("bad ChannelHistoryPage: ", 0), 0u);

  // The quote and backslash must be escaped on the way into the frame, or decoding it below would
  // not give the same id back.
  auto frames = history::decode_page(
      R"({"events":[{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e1"}}]})", "a\"b\\c");
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(), 1u);
  auto decoded = decode_event((*frames)[0].type, (*frames)[0].body);
  ASSERT_TRUE(std::holds_alternative<Decoded>(decoded));
  EXPECT_EQ(std::get<Decoded>(decoded).event.channel_id, "a\"b\\c");
}

TEST(History, PagesReplayOldestFirstAndStably) {
  // Stamps in page order are 30, none, 10, 10, none. The timestamp nested in topic must not count:
  // read as 1, it would put no-stamp behind the non-object entry.
  const std::string page =
      R"({"events":[)"
      R"({"routingDetails":{"timestamp":30,"eventId":"c"}},)"
      R"({"eventTypeId":"x","routingDetails":{"eventId":"no-stamp","topic":{"timestamp":1}}},)"
      R"({"routingDetails":{"timestamp":10,"eventId":"a"}},)"
      R"({"routingDetails":{"eventId":"b2","timestamp":10}},)"
      R"("not an object"]})";
  auto frames = history::decode_page(page, "c");
  ASSERT_TRUE(frames.has_value());
  std::vector<std::string> order;
  for (const Frame& f : *frames) {
    // The searched text is 11 characters long, so at + 11 is where the id starts.
    const std::size_t at = f.body.find(R"("eventId":")");
    order.push_back(at == std::string::npos ? "-" : f.body.substr(at + 11, f.body.find('"', at + 11) - at - 11));
  }
  // Unreadable stamps count as 0 and keep their page order.
  EXPECT_EQ(order, (std::vector<std::string>{"no-stamp", "-", "a", "b2", "c"}));
}

}  // namespace
