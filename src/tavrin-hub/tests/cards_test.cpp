/*
 * Checks how transcript events become cards: the texts they show, their heights, their answers to
 * the pointer and the kind each is registered under. Most tests put one event into a HubModel,
 * take the TranscriptItem it produces and build a card from that. Others make an item with no
 * event behind it, to pin the fallback texts. Card sizes follow the style's base size, and a
 * restyle drops the layouts until the next measure.
 */
#include "tavrin-hub/cards.hpp"

#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "hub/rail_paint.hpp"
#include "json/reader.hpp"
#include "markdown/style.hpp"
#include "tavrin-hub/kinds.hpp"
#include "tavrin-hub/tests/fixture.hpp"
#include "text-engine/testing/fonts.hpp"

namespace tavrin_hub {
namespace {

using namespace testing;

TEST(PayloadSummary, OneLinePerValueKind) {
  // Two brackets bring these to exactly 1280 and 1792 bytes, which are 1.25 and 1.75 KB. Both are
  // ties when rounded to one decimal and go to the even digit: 1.2 and 1.8.
  const std::string k1280(1280 - 2, ' '), k1792(1792 - 2, ' ');
  // Sizes count the bytes of the text as given, so " true " is 6 B though the value is trimmed.
  // Numbers keep their spelling, as 1.50 shows. An array names its element kind only when all its
  // elements share it; null beside 1 gives plain items. A string is shown decoded and without a
  // size.
  const struct {
    std::string text, summary;
  } cases[] = {
      {"", "(empty)"},
      {" \n\t\u3000", "(empty)"},
      {"{nope", "(invalid JSON, 5 chars)"},
      {"1 2", "(invalid JSON, 3 chars)"},
      {"[]", "[0 items] 2 B"},
      {"[null, 1]", "[2 items] 9 B"},
      {"[1,2,3]", "[3 numbers] 7 B"},
      {"[[1]]", "[1 arrays] 5 B"},
      {"{\"a\":1,\"b\":2,\"c\":3,\"d\":4}", "{a, b, c, ...} 4 keys, 25 B"},
      {"{\"only\":1}", "{only} 1 keys, 10 B"},
      {"1.50", "1.50, 4 B"},
      {" true ", "true, 6 B"},
      {"null", "null, 4 B"},
      {"\"a\\nb\"", "a\nb"},
      {"[" + k1280 + "]", "[0 items] 1.2 KB"},
      {"[" + k1792 + "]", "[0 items] 1.8 KB"},
  };
  for (const auto& c : cases) EXPECT_EQ(payload_summary(c.text), c.summary) << c.text.substr(0, 40);
  // The brackets balance, so it is the nesting depth of 129 that the reader refuses. The summary
  // then gives the length, 129 + 129 = 258.
  EXPECT_EQ(payload_summary(std::string(129, '[') + std::string(129, ']')), "(invalid JSON, 258 chars)");
}

// A name that is not a string does not end the search. It goes on inside the same object, so "In"
// is found before "Later", and B inside the second array element comes before C in the third.
TEST(DataViewName, FirstStringNameDepthFirstInPayloadOrder) {
  auto name = [](std::string_view t) { return data_view_name_of(*json::parse(t)); };
  EXPECT_EQ(name("{\"dataViewSpecDTO\":{\"name\":\"Desk\"}}"), "Desk");
  EXPECT_EQ(name("{\"dataViewSpecDTO\":{\"name\":3}}"), std::nullopt);
  EXPECT_EQ(name("{\"dataViewSpecDTO\":{\"name\":3,\"x\":{\"dataViewSpecDTO\":{\"name\":\"In\"}}},"
                 "\"later\":{\"dataViewSpecDTO\":{\"name\":\"Later\"}}}"),
            "In");
  EXPECT_EQ(name("[1,{\"b\":{\"dataViewSpecDTO\":{\"name\":\"B\"}}},{\"dataViewSpecDTO\":{\"name\":\"C\"}}]"), "B");
}

// The id is copied before the event is moved away. Each call replaces all the model's events with
// this one, and the item is returned by value, so it outlives the next call. The event must yield
// an item, since both lookups are dereferenced unchecked.
hub::TranscriptItem rendered(HubModel& m, TranscriptEvent e) {
  const std::string id = e.event_id;
  m.set_events(std::vector{std::move(e)});
  return *m.items.get(*m.item_ids.lookup(id));
}

// 14 is the size at which the expected heights hold unscaled: a card of 54 becomes 81 at 21.
hub::CardStyleHandle style(float size = 14) {
  auto s = std::make_shared<hub::CardStyle>();
  s->base_size = size;
  return s;
}

TEST(EventCard, FieldsFromTheScheduledEvent) {
  HubModel m("me@x.com");
  tavrin::ScheduledWire w;
  w.result = "{\"x\":{\"dataViewSpecDTO\":{\"name\":\"Prices\"}}}";
  // 60000 * 61 is 61 minutes in milliseconds, shown as 01:01.
  auto e = event("ev-7", "c1", w, 60000 * 61);
  e.topic = "42";
  const auto theme = std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  EventCard card(rendered(m, e), theme, style());
  EXPECT_EQ(card.title(), "42");
  EXPECT_EQ(card.body(), "Prices");
  EXPECT_EQ(card.id_link(), "ID:ev-7");
  EXPECT_EQ(card.time(), "01:01");
  e.topic.clear();
  w.result = "  \n";
  // The event holds its own copy of the wire, so a changed result has to be assigned again before
  // it is rendered.
  e.payload = w;
  EventCard blank(rendered(m, e), theme, style());
  EXPECT_EQ(blank.title(), "Event");
  EXPECT_EQ(blank.body(), "(empty)");
  // With no name to show, the avatar colour is taken from the body text that stands in for it.
  EXPECT_EQ(blank.avatar_slot(), std::uint32_t(hub::rows::avatar_colour_index("(empty)")));
  // No event stands behind this item, so the card shows the item's own text and has no id to link.
  hub::TranscriptItem bare = hub::TranscriptItem::make(1, 1, 0, "scheduled", "text");
  EventCard none(bare, theme, style());
  EXPECT_EQ(none.title(), "Event");
  EXPECT_EQ(none.body(), "text");
  EXPECT_FALSE(none.id_link());
}

TEST(EventCard, MeasureRestyleAndPointer) {
  HubModel m("me@x.com");
  tavrin::ScheduledWire w;
  w.result = "[]";
  const auto theme = std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  EventCard card(rendered(m, event("ev", "c1", w)), theme, style(21));
  // 21 / 14 = 1.5, so the height scales by the same factor.
  EXPECT_FLOAT_EQ(card.measure(test_fonts()), 54 * 1.5f);
  EXPECT_TRUE(card.has_layouts());
  card.restyle(style(14), theme);
  // Layouts made for the old size must go, or the next measure could return the old height.
  EXPECT_FALSE(card.has_layouts());
  EXPECT_FLOAT_EQ(card.measure(test_fonts()), 54);

  const float w400 = 400;
  // Moving into the link answers repaint once, then nothing until it leaves.
  EXPECT_EQ(card.pointer(1, w400 - 10, 10, w400), CardResponse::repaint());
  EXPECT_EQ(card.pointer(1, w400 - 12, 12, w400), CardResponse::none());
  EXPECT_EQ(card.pointer(1, 50, 40, w400), CardResponse::repaint());
  // The first argument is the pointer action: 1 moves, 0 presses and 2 releases. A press on the
  // link activates at once, and the card stays pressed until the release, wherever that happens.
  EXPECT_EQ(card.pointer(0, w400 - 10, 10, w400), CardResponse::activate(0));
  EXPECT_TRUE(card.pressed());
  EXPECT_EQ(card.pointer(2, 0, 0, w400), CardResponse::none());
  EXPECT_FALSE(card.pressed());
  EXPECT_EQ(card.pointer(0, 200, 45, w400), CardResponse::none());  // below the header

  // Without an event only a press on the time label activates.
  EventCard bare(hub::TranscriptItem::make(1, 1, 0, "scheduled", "b"), theme, style());
  bare.measure(test_fonts());
  // The spot that held the link above does nothing here, as an item without an event has no link.
  EXPECT_EQ(bare.pointer(1, 390, 10, w400), CardResponse::none());
  EXPECT_EQ(bare.pointer(0, 390, 10, w400), CardResponse::none());
  EXPECT_EQ(bare.pointer(0, 43, 10, w400), CardResponse::none());  // on the title, not the time
  EXPECT_GT(bare.time_left(), 42);
  EXPECT_EQ(bare.pointer(0, bare.time_left() + 1, 10, w400), CardResponse::activate(0));
  // The time label takes presses slightly left of its edge too, here by 1.5.
  EXPECT_EQ(bare.pointer(0, bare.time_left() - 1.5f, 10, w400), CardResponse::activate(0));
  EXPECT_EQ(bare.pointer(0, bare.time_left() + 1, 40, w400), CardResponse::none());  // below the header
}

TEST(StatusCard, TextsByEventKind) {
  HubModel m("me@x.com");
  tavrin::ProcessingEvent done, busy;
  // Remove marks the processing as over; busy keeps its default verb and so reads as still
  // working.
  done.verb = tavrin::Verb::Remove;
  tavrin::LlmCompleteWire call;
  // An engaged but empty call still gives the arrow, with nothing after it.
  call.mcp_call = tavrin::McpCall{};
  tavrin::McpCompleteWire result;
  result.text = "rows";
  const struct {
    tavrin::InboundPayload payload;
    std::string text;
  } cases[] = {{done, "Done."}, {busy, "Working on it."}, {call, "\u2192 "}, {result, "\u2190 rows"}};
  for (const auto& c : cases) {
    StatusCard card(rendered(m, event("e", "c1", c.payload)), style());
    EXPECT_EQ(card.text(), c.text);
    EXPECT_FLOAT_EQ(card.measure(test_fonts()), 20);
    card.restyle(style(28));
    // The height goes from 20 to 40 as the size doubles from 14 to 28, and only after a new
    // measure.
    EXPECT_FALSE(card.has_layouts());
    EXPECT_FLOAT_EQ(card.measure(test_fonts()), 40);
  }
  StatusCard plain(hub::TranscriptItem::make(1, 1, 0, "processing", "raw"), style());
  EXPECT_EQ(plain.text(), "raw");
}

TEST(MessageCard, SpecFromTheAuthorAndEvent) {
  HubModel m("me@x.com");
  // The session has to be known to the model, or the agent message from s1 could not be given the
  // author name Helper.
  m.set_sessions({session("s1", "Helper", "in1")});
  tavrin::EmailWire mail;
  mail.sender_email_address = "out@y.com";
  tavrin::FileUploadedWire file;
  file.filename = "f.csv";
  auto [email, email_body] = message_spec_of(rendered(m, event("a", "c1", mail)));
  EXPECT_EQ(email.slot, 32u);
  EXPECT_TRUE(email.outside);
  EXPECT_EQ(email.author, "out@y.com");
  auto [agent, agent_body] = message_spec_of(rendered(m, event("b", "c1", input("hi"), 1, "s1", false)));
  EXPECT_EQ(agent.slot, 40u);
  EXPECT_EQ(agent.author, "Helper");
  EXPECT_EQ(agent_body, "hi");
  auto [f, f_body] = message_spec_of(rendered(m, event("c", "c1", file)));
  EXPECT_EQ(f.footer, "f.csv");
  EXPECT_TRUE(f_body.empty());
  auto [nobody, nobody_body] = message_spec_of(hub::TranscriptItem::make(1, 1, 0, "message", "x"));
  EXPECT_EQ(nobody.author, "?");
  // The hash modulo 6 keeps the slot within 16 to 21, the same range the user below gets from the
  // principal's bucket.
  EXPECT_EQ(nobody.slot, std::uint32_t(16 + base::fnv1a64("?") % 6));
  auto [user, user_body] = message_spec_of(rendered(m, event("d", "c1", input("x"))));
  EXPECT_EQ(user.slot,
            std::uint32_t(16 + identity_core::AvatarKey::bucket(identity_core::Principal::user("ann@x.com"), 6)));
}

TEST(KindTable, RegistersEightFactoriesAndReplacesThemOnASecondCall) {
  hub::ItemRenderers registry;
  // The second call passes a different value, so the card built for "message" shows which
  // registration is in force.
  transcript::kind_table(registry, 0, style());
  transcript::kind_table(registry, 1, style());
  for (auto k : {"scheduled", "tool-call", "tool-result", "processing", "message", "email", "file", "question"})
    EXPECT_TRUE(registry.has_renderer(k)) << k;
  EXPECT_FALSE(registry.has_renderer("event"));
  const auto theme = std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  auto block = registry.render(hub::TranscriptItem::make(1, 1, 0, "message", "hi"), theme);
  EXPECT_NE(dynamic_cast<hub::HeaderCard*>(block.get()), nullptr);  // the second registration's
  // The rendered block is a temporary that lives to the end of the full expression, long enough
  // for the cast to inspect it.
  EXPECT_NE(dynamic_cast<EventCard*>(registry.render(hub::TranscriptItem::make(2, 1, 0, "scheduled", ""), theme).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<StatusCard*>(registry.render(hub::TranscriptItem::make(3, 1, 0, "tool-call", ""), theme).get()),
            nullptr);
}

}  // namespace
}  // namespace tavrin_hub
