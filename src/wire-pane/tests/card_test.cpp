// The detail card: its row texts and tones for each kind of row, the
// section block, the picker only for subscriptions with a readable view,
// busy buttons, clicks that need a press and a release inside, and a card
// too short for its content, which scrolls it under a button bar that stays.
#include "wire-pane/card.hpp"

#include <gtest/gtest.h>

#include "identity-core/directory.hpp"
#include "text-engine/testing/fonts.hpp"
#include "wire/describe.hpp"
#include "wire/mock.hpp"

namespace wire_pane {
namespace {

text_engine::FontSystem& card_fonts() { return test_fonts(); }

struct CardText {
  std::string key, value;
  RowTone tone;
};

std::vector<CardText> rows_of(const DetailCard& c) {
  std::vector<CardText> out;
  for (const CardRow& r : c.rows) out.push_back({r.key.text, r.value.text, r.tone});
  return out;
}

identity_core::Directory directory() {
  identity_core::Directory d;
  identity_core::User u;
  u.principal = identity_core::Principal::user("ann@example.com");
  u.id = identity_core::UserId{21};
  u.display = "Ann Lee";
  d.apply(identity_core::directory_event::Users{{u}});
  return d;
}

DetailCard card() {
  DetailCard c = DetailCard::make(card_fonts());
  c.layout({0, 0, 700, 800});
  return c;
}

TEST(DetailCard, RowsAndTonesByKindOfRow) {
  const auto dir = directory();
  const std::vector<ChannelChoice> names = {{"Holdings Watch", "Holdings"}};
  auto seed = wire::MockWire::seed();
  wire::WireSchedule blank = seed[1];
  blank.feed = {"unknown-id", ""};
  blank.owner = 99;
  blank.status = wire::ScheduleStatus{wire::ScheduleStatus::Error{""}};
  wire::WireSchedule unreadable = seed[2];
  unreadable.spec.reset();
  struct Case {
    const char* name;
    wire::WireSchedule row;
    std::optional<std::string> next;
    std::vector<CardText> want;
    bool picker;
  };
  const std::string dash = "\u2014";
  const std::vector<Case> cases = {
      {"live subscription",
       seed[0],
       std::nullopt,
       {{"Topic", "positions", RowTone::Normal},
        {"Channel", "Holdings", RowTone::Normal},
        {"Publishes", "live", RowTone::Normal},
        {"Next fire", dash, RowTone::Faint},
        {"Owner", "Ann Lee", RowTone::Normal},
        {"Status", "OK", RowTone::Normal},
        {"Shape", wire::describe::shape_text(*seed[0].spec), RowTone::Normal}},
       true},
      {"empty topic, unknown channel and owner, error without text",
       blank,
       std::string(""),
       {{"Topic", dash, RowTone::Normal},
        {"Channel", "unknown-id", RowTone::Normal},
        {"Publishes", wire::describe::trigger_text(blank.trigger), RowTone::Normal},
        {"Next fire", dash, RowTone::Faint},
        {"Owner", dash, RowTone::Faint},
        {"Status", "Error", RowTone::Danger},
        {"Shape", wire::describe::shape_text(*blank.spec), RowTone::Normal}},
       true},
      {"subscription without a readable spec",
       unreadable,
       std::string("Mon 09:00"),
       {{"Topic", "pnl", RowTone::Normal},
        {"Channel", "Holdings", RowTone::Normal},
        {"Publishes", wire::describe::trigger_text(unreadable.trigger), RowTone::Normal},
        {"Next fire", "Mon 09:00", RowTone::Normal},
        {"Owner", dash, RowTone::Faint},
        {"Status", "Pending", RowTone::Normal},
        {"Request", "spec unreadable", RowTone::Faint}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailCard d = card();
    d.set(&c.row, c.next, &dir, names, false, card_fonts());
    const auto got = rows_of(d);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].key, c.want[i].key);
      EXPECT_EQ(got[i].value, c.want[i].value) << got[i].key;
      EXPECT_EQ(got[i].tone, c.want[i].tone) << got[i].key;
    }
    EXPECT_EQ(d.picker_shown, c.picker);
    EXPECT_FALSE(d.section_heading);  // no description, no error text
  }
}

TEST(DetailCard, SectionShowsASignalsDescriptionOrTheLastError) {
  auto seed = wire::MockWire::seed();
  DetailCard d = card();
  d.set(&seed[3], std::nullopt, nullptr, {}, false, card_fonts());
  ASSERT_TRUE(d.section_heading);
  EXPECT_EQ(d.section_heading->text, "Description");
  EXPECT_EQ(d.subtitle->text, "Signal \u00b7 Holdings Watch");
  EXPECT_FALSE(d.picker_shown);
  seed[3].description = " \u00a0 ";  // Unicode blanks only
  d.set(&seed[3], std::nullopt, nullptr, {}, false, card_fonts());
  EXPECT_FALSE(d.section_heading);
  seed[0].status = wire::ScheduleStatus{wire::ScheduleStatus::Error{"the run failed: no data"}};
  d.set(&seed[0], std::nullopt, nullptr, {}, false, card_fonts());
  ASSERT_TRUE(d.section_heading);
  EXPECT_EQ(d.section_heading->text, "Last error");
  EXPECT_EQ(d.section_tone, RowTone::Danger);
  d.set(nullptr, std::nullopt, nullptr, {}, false, card_fonts());
  EXPECT_FALSE(d.selected_id);
  EXPECT_TRUE(d.rows.empty());
}

// The section's lines: the text wrapped at the card's width (at least 160),
// each line laid out within that width, so that a word wider than the card
// is cut with an ellipsis instead of running past its edge.
TEST(DetailCard, SectionLinesStayWithinTheWrapWidth) {
  const std::string long_word(160, 'w');
  struct Case {
    const char* name;
    float card_width;
    std::string text;
    float wrap;  // max(160, card width - 2 x space6)
    std::vector<std::string> first_lines;  // the texts the lines start with
  };
  const std::vector<Case> cases = {
      {"line feeds start new lines", 700, "first\nsecond line", 700 - 32, {"first", "second line"}},
      {"a word wider than the card", 300, "failed: " + long_word + " then", 300 - 32, {"failed:", long_word, "then"}},
      {"a narrow card keeps 160", 100, "short words only", 160, {"short words only"}},
  };
  auto seed = wire::MockWire::seed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailCard d = DetailCard::make(card_fonts());
    d.layout({0, 0, c.card_width, 800});
    seed[0].status = wire::ScheduleStatus{wire::ScheduleStatus::Error{c.text}};
    d.set(&seed[0], std::nullopt, nullptr, {}, false, card_fonts());
    ASSERT_EQ(d.section_lines.size(), c.first_lines.size());
    for (std::size_t i = 0; i < d.section_lines.size(); ++i) {
      const ui_core::Label& line = d.section_lines[i];
      EXPECT_EQ(line.text, c.first_lines[i]);
      EXPECT_EQ(line.max_width, c.wrap);
      EXPECT_LE(line.shown_width, c.wrap) << line.text;
      EXPECT_EQ(line.shown.ends_with(ui_core::kEllipsis), line.text == long_word) << line.text;
    }
  }
}

TEST(DetailCard, ClicksNeedAnEnabledPressAndReleaseInside) {
  auto seed = wire::MockWire::seed();
  DetailCard d = card();
  d.set(&seed[0], std::nullopt, nullptr, {}, false, card_fonts());
  d.layout({0, 0, 700, 800});
  const Rect pub = d.publish_button.rect, can = d.cancel_button.rect;
  ASSERT_GT(pub.width, 0);
  EXPECT_TRUE(d.pointer_down(pub.x + 2, pub.y + 2, card_fonts()));
  EXPECT_EQ(d.pointer_up(pub.x + 2, pub.y + 2), (DetailAction{DetailAction::Kind::Publish, seed[0].id}));
  EXPECT_TRUE(d.pointer_down(can.x + 2, can.y + 2, card_fonts()));
  EXPECT_FALSE(d.pointer_up(pub.x + 2, pub.y + 2));  // released on the other button
  d.set(&seed[0], std::nullopt, nullptr, {}, true, card_fonts());
  EXPECT_TRUE(d.pointer_down(can.x + 2, can.y + 2, card_fonts()));  // consumed without effect
  EXPECT_FALSE(d.pointer_up(can.x + 2, can.y + 2));
}

// A card tall enough lays out as it always did: no scroll, the field list
// down to the buttons less two gaps. A short one gives the list its room and
// scrolls what lies above the bar; the buttons never move, nothing of the
// list takes the pointer where the bar hides it, and another row starts at
// its top.
TEST(DetailCard, AShortCardScrollsItsContentUnderAButtonBarThatStays) {
  auto seed = wire::MockWire::seed();
  DetailCard d = card();
  d.set(&seed[0], std::nullopt, nullptr, {}, false, card_fonts());
  d.layout({0, 0, 700, 800});
  const float g = d.metrics.spacing.space4, p = d.metrics.spacing.space6;
  ASSERT_TRUE(d.picker_shown);
  EXPECT_EQ(d.scroll.max_offset(), 0.0f);
  EXPECT_EQ(d.header.y, p);
  EXPECT_EQ(d.picker_rect.y + d.picker_rect.height, d.publish_button.rect.y - 2 * g);
  EXPECT_FALSE(d.scroll_by(100));

  const Rect short_card{0, 40, 320, 360};
  d.layout(short_card);
  const Rect buttons = d.publish_button.rect;
  const float view_bottom = d.viewport.y + d.viewport.height;
  EXPECT_EQ(buttons.y, short_card.y + short_card.height - p - d.metrics.control_height);
  EXPECT_EQ(view_bottom, d.divider_y - g);
  EXPECT_GE(d.picker_rect.height, d.picker_min_height());
  ASSERT_GT(d.scroll.max_offset(), 0.0f);
  // At its top the list runs under the bar: its hidden part takes no press.
  EXPECT_GT(d.picker_rect.y + d.picker_rect.height, view_bottom);
  EXPECT_FALSE(d.pointer_down(d.picker_rect.x + 20, view_bottom + 2, card_fonts()));
  EXPECT_EQ(d.picker_visible().y + d.picker_visible().height, view_bottom);

  // Scrolled to its end: the list whole in view, the header moved up by the
  // scroll, the buttons where they were.
  const float header_top = d.header.y;
  EXPECT_TRUE(d.scroll_by(10'000));
  EXPECT_EQ(d.scroll.offset, d.scroll.max_offset());
  EXPECT_EQ(d.header.y, header_top - d.scroll.offset);
  EXPECT_FLOAT_EQ(d.picker_rect.y + d.picker_rect.height, view_bottom);
  EXPECT_EQ(d.publish_button.rect, buttons);
  EXPECT_FALSE(d.scroll_by(50));  // at its end
  // A new layout of the same size keeps the scroll; another row starts at
  // the top.
  d.layout(short_card);
  EXPECT_EQ(d.scroll.offset, d.scroll.max_offset());
  d.set(&seed[1], std::nullopt, nullptr, {}, false, card_fonts());
  d.layout(short_card);
  EXPECT_EQ(d.scroll.offset, 0.0f);
  EXPECT_EQ(d.header.y, header_top);
}

}  // namespace
}  // namespace wire_pane
