// The transcript's message cards: measure and paint of the compact and the
// header card, the time label's hit span, and the labels' lifecycle.
#include <gtest/gtest.h>

#include <memory>

#include "hub/cards.hpp"
#include "markdown/style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace hub {
namespace {

using ui_core_test::Recorder;
using ui_paint::Rect;

// Checks the cards by measuring them, painting them into a Recorder and comparing the recorded
// rectangles, colours and texts with expected numbers. Expected heights come from laying out the
// same text in a separate markdown body with the same theme, so they follow the fonts instead of
// being fixed pixels. Measuring builds the labels that painting and hit testing use, so tests call
// it first unless they check the state without labels.
class CardsTest : public ::testing::Test {
 protected:
  text_engine::FontSystem& fonts = test_fonts();
  markdown::StyleHandle theme = std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  CardStyleHandle style = std::make_shared<CardStyle>();

  MessageCardSpec person(bool with_footer = false) {
    MessageCardSpec spec;
    spec.author = "Avery Stone";
    spec.time = "10:05";
    spec.badge_text = "AS";
    spec.slot = 3;
    if (with_footer) spec.footer = "cv.pdf";
    return spec;
  }
  // The text must stay identical to the one the tests pass to their cards, or the heights compared
  // with this one no longer match. The caller passes the body's width, with gutter and padding
  // already taken off.
  float body_height(float width) {
    markdown::MarkdownBody b(theme);
    b.set_text("Morning — do you have a minute?");
    return b.layout(width, fonts);
  }
};

TEST_F(CardsTest, CompactCardMeasuresWithAGutterOfAFifth) {
  CompactCard card(person(), "Morning — do you have a minute?", theme, style);
  const auto [h, footer] = card.measure(500, fonts);
  // A fifth of 500 is 100. The surface takes the other 400, and 12 px of padding on each side
  // leaves the body 376, starting at x = 100 + 12.
  EXPECT_EQ(card.gutter(), 100);
  EXPECT_EQ(footer, 0);
  EXPECT_EQ(h, body_height(500 - 100 - 24) + 24);
  EXPECT_EQ(card.body_origin(), (std::pair<float, float>{112, 12}));
}

TEST_F(CardsTest, GutterSuppressedForMembersNamedAndOutsideAuthors) {
  struct Case {
    const char* name;
    void (*set)(MessageCardSpec&);
  };
  const Case cases[] = {
      {"member chip", [](MessageCardSpec& s) { s.chip = identity_core::AvatarKey{}; }},
      {"named agent", [](MessageCardSpec& s) { s.named = true; }},
      {"outside sender", [](MessageCardSpec& s) { s.outside = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageCardSpec spec = person();
    c.set(spec);
    CompactCard card(spec, "Morning — do you have a minute?", theme, style);
    const auto [h, footer] = card.measure(500, fonts);
    EXPECT_EQ(card.gutter(), 0);
    // Without a gutter the body gets the full 500, since the 24 px of padding goes together with
    // the surface.
    EXPECT_EQ(h, body_height(500));  // no pad either
    Recorder rec;
    card.paint_card(rec, {0, 0, 500, h}, {0, 0, 1000, 1000});
    EXPECT_TRUE(rec.of("round").empty()) << "no surface without a gutter";
  }
}

TEST_F(CardsTest, CompactCardOfWidthZeroLaysItsBodyOutAtOne) {
  CompactCard card(person(), "x", theme, style);
  card.measure(0, fonts);
  EXPECT_EQ(card.gutter(), 0);
  // Padding would push the body's width below zero here, so it is held at 1.
  EXPECT_EQ(card.body().laid_out_width(), 1);
  card.measure(-40, fonts);
  // A fifth of -40 would be -8; the gutter stops at 0.
  EXPECT_EQ(card.gutter(), 0);
}

TEST_F(CardsTest, CompactCardPaintsSurfaceBodyAndFooterPill) {
  CompactCard card(person(true), "Morning — do you have a minute?", theme, style);
  const auto [h, footer] = card.measure(500, fonts);
  EXPECT_EQ(footer, 30);
  EXPECT_EQ(h, body_height(376) + 24 + 30);
  Recorder rec;
  card.paint_card(rec, {10, 20, 500, h}, {0, 0, 1000, 1000});
  // The order of recording matters: the surface is painted first and the footer pill last, so
  // front() and back() pick them out.
  const auto rounds = rec.of("round");
  ASSERT_GE(rounds.size(), 2u);
  EXPECT_EQ(rounds.front().rect, (Rect{110, 20, 400, h}));
  EXPECT_EQ(rounds.front().colour, style->surface);
  const Rect pill = rounds.back().rect;
  EXPECT_EQ(pill.x, 122);
  // The pill ends 12 px above the card's bottom. With a body of height b, the card is b + 54 high
  // and the pill starts at b + 18, which is 6 px below the end of the body.
  EXPECT_EQ(pill.y, 20 + h - 12 - 24);
  EXPECT_EQ(pill.height, 24);
  EXPECT_EQ(pill.width, 20 + card.footer_label()->width);
  const auto texts = rec.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "cv.pdf");
}

// A footer longer than the pill's room wraps at words: the footer row and
// the pill grow by one line height per extra line, and nothing of the name
// is cut off; a short one stays one line in the 30 / 24 px row and pill.
TEST_F(CardsTest, ALongFooterWrapsAndTheRowAndPillGrowWithItsLines) {
  const std::string long_name = "quarterly risk attribution by desk and strategy including the overnight moves.pdf";
  struct Case {
    const char* name;
    bool header;
  };
  for (const Case c : {Case{"compact", false}, Case{"header", true}}) {
    SCOPED_TRACE(c.name);
    MessageCardSpec spec = person();
    spec.footer = long_name;
    std::unique_ptr<TranscriptCard> card;
    if (c.header) {
      card = std::make_unique<HeaderCard>(spec, "hi", theme, style);
    } else {
      card = std::make_unique<CompactCard>(spec, "hi", theme, style);
    }
    // The cast is valid because c.header also chose the type that was built above. The label is
    // fetched again on each call, so the check after the second measure sees the new layout.
    const auto footer_of = [&]() -> const CardFooter& {
      return c.header ? *static_cast<HeaderCard&>(*card).footer_label()
                      : *static_cast<CompactCard&>(*card).footer_label();
    };
    const float width = 420;
    // At 420 the header card leaves 420 - 42 - 20 = 358. The compact card loses its gutter of 84
    // and its padding too, leaving 292.
    const float room = c.header ? width - 42 - 20 : width - 84 - 24 - 20;  // body width less the pill's 20
    const auto [h, row] = card->measure(width, fonts);
    const CardFooter& f = footer_of();
    ASSERT_GE(f.lines, 2u) << "the name is wider than " << room;
    EXPECT_LE(f.width, room);
    // Three lines, for example, give a row of 30 + 32 = 62 and a pill of 56, so the 6 px between
    // them stays the same.
    EXPECT_EQ(row, 30 + float(f.lines - 1) * 16);
    Recorder rec;
    card->paint_card(rec, {0, 0, width, h}, {0, 0, 1000, 1000});
    const Rect pill = rec.of("round").back().rect;
    EXPECT_EQ(pill.height, 24 + float(f.lines - 1) * 16);
    EXPECT_EQ(pill.width, 20 + f.width);
    EXPECT_EQ(rec.texts().back(), long_name) << "the whole name is drawn, no ellipsis";
    // Wider, it fits on one line again: the plain row and pill.
    const auto [h2, row2] = card->measure(2000, fonts);
    EXPECT_EQ(footer_of().lines, 1u);
    EXPECT_EQ(row2, 30);
    EXPECT_LT(h2, h);
  }
}

TEST_F(CardsTest, ACutSurfaceIsFilledAsItsVisiblePart) {
  CompactCard card(person(), "Morning", theme, style);
  const auto [h, footer] = card.measure(500, fonts);
  Recorder rec;
  card.paint_card(rec, {0, 0, 500, h}, {0, 10, 1000, 1000});
  ASSERT_FALSE(rec.of("fill").empty());
  // The visible area starts 10 px below the card's top, so the surface loses those 10 px and is
  // recorded as a plain fill instead of a rounded one.
  EXPECT_EQ(rec.of("fill").front().rect, (Rect{100, 10, 400, h - 10}));
}

TEST_F(CardsTest, HeaderCardMeasuresAndPaintsTileNameTimeBody) {
  HeaderCard card(person(), "Morning — do you have a minute?", theme, style);
  const auto [h, footer] = card.measure(600, fonts);
  EXPECT_EQ(footer, 0);
  // The body starts at x = 42, which leaves 600 - 42 = 558 for it, and the 34 px above it hold the
  // name and time.
  EXPECT_EQ(h, body_height(558) + 34);
  ASSERT_TRUE(card.name_label() && card.time_label() && card.badge_label());
  EXPECT_EQ(card.name_label()->weight, 600);
  EXPECT_EQ(card.time_label()->font_size, 11);
  Recorder rec;
  card.paint_card(rec, {0, 100, 600, h}, {0, 0, 1000, 1000});
  const auto rounds = rec.of("round");
  ASSERT_FALSE(rounds.empty());
  // The tile sits 2 px below the card's top at y = 100, and its colour is picked by the spec's
  // slot, 3.
  EXPECT_EQ(rounds.front().rect, (Rect{0, 102, 30, 30}));
  EXPECT_EQ(rounds.front().colour, style->avatars[3]);
  const auto text = rec.of("text");
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text[0].name, "AS");
  EXPECT_EQ(text[1].name, "Avery Stone");
  EXPECT_EQ(text[1].rect.x, 42);
  EXPECT_EQ(text[2].name, "10:05");
  EXPECT_EQ(text[2].rect.x, 42 + card.name_label()->shown_width + 8);
  EXPECT_EQ(text[2].rect.y, 102);
  EXPECT_TRUE(rec.of("image").empty()) << "no picture without a member chip and badge";
}

TEST_F(CardsTest, HeaderCardShowsTheMembersPictureOnlyWithBadgeAndChip) {
  MessageCardSpec spec = person();
  spec.badge = true;
  spec.chip = identity_core::AvatarKey{};
  HeaderCard card(spec, "hi", theme, style);
  const auto [h, footer] = card.measure(600, fonts);
  Recorder rec;
  card.paint_card(rec, {0, 0, 600, h}, {0, 0, 1000, 1000});
  EXPECT_EQ(rec.of("image").size(), 1u);
  // A named author gets no picture even though badge and chip are both still set.
  spec.named = true;
  HeaderCard named(spec, "hi", theme, style);
  named.measure(600, fonts);
  Recorder rec2;
  named.paint_card(rec2, {0, 0, 600, h}, {0, 0, 1000, 1000});
  EXPECT_TRUE(rec2.of("image").empty());
}

TEST_F(CardsTest, LargerTextScalesEverySize) {
  auto big = std::make_shared<CardStyle>();
  // Every offset grows by the same factor: 42 becomes 63, 34 becomes 51 and the footer row of 30
  // becomes 45.
  big->base_size = 21;  // s = 1.5
  HeaderCard card(person(true), "hi", theme, big);
  const auto [h, footer] = card.measure(600, fonts);
  EXPECT_EQ(footer, 45);
  EXPECT_EQ(card.body_origin(), (std::pair<float, float>{63, 51}));
  EXPECT_EQ(card.name_label()->font_size, 13.5f * 1.5f);
  // The body's text size comes from the markdown theme, not the card style, so the comparison body
  // uses the unchanged theme and only its width is reduced by the scaled 63.
  markdown::MarkdownBody b(theme);
  b.set_text("hi");
  EXPECT_EQ(h, b.layout(600 - 63, fonts) + 51 + 45);
}

TEST_F(CardsTest, TimeLabelHitSpan) {
  HeaderCard card(person(), "hi", theme, style);
  EXPECT_EQ(card.hit_test({0, 50, 10}), kCardNoHit) << "labels not built yet";
  card.measure(600, fonts);
  // The same x at which the header card paints its time label: the 42 px offset, the shown name,
  // then a gap of 8.
  const float t = 42 + card.name_label()->shown_width + 8;
  const float tw = card.time_label()->shown_width;
  struct Case {
    float x, y;
    std::uint32_t kind;
    CardHit hit;
  };
  // The target reaches 2 px left and 6 px right of the label and from y = 0 to 34, edges included.
  // Each edge is paired with a point half a pixel outside it, and the last two cases show that
  // kinds other than 0 miss even inside the span.
  const Case cases[] = {
      {t - 2, 10, 0, kCardTimeHit},       {t - 2.5f, 10, 0, kCardNoHit},    {t + tw + 6, 10, 0, kCardTimeHit},
      {t + tw + 6.5f, 10, 0, kCardNoHit}, {t + 1, 34, 0, kCardTimeHit},     {t + 1, 34.5f, 0, kCardNoHit},
      {t + 1, -0.5f, 0, kCardNoHit},      {t + 1, 10, 1, kCardNoHit},       {t + 1, 10, 2, kCardNoHit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(card.hit_test({c.kind, c.x, c.y}), c.hit) << c.x << "," << c.y << " kind " << c.kind;
  }
}

TEST_F(CardsTest, NoTimeTextNeverHitsAndCompactNeverHits) {
  MessageCardSpec spec = person();
  spec.time.clear();
  HeaderCard card(spec, "hi", theme, style);
  card.measure(600, fonts);
  const float t = 42 + card.name_label()->shown_width + 8;
  // With an empty label the span would shrink to t - 2 up to t + 6 but still exist, so the scan
  // runs past both ends to prove that no part of it answers.
  for (float x = t - 3; x <= t + 8; x += 0.5f) EXPECT_EQ(card.hit_test({0, x, 10}), kCardNoHit) << x;
  CompactCard compact(person(), "hi", theme, style);
  compact.measure(600, fonts);
  EXPECT_EQ(compact.hit_test({0, 60, 10}), kCardNoHit);
}

TEST_F(CardsTest, FontsAndInvalidateDropTheLabelsUntilTheNextMeasure) {
  HeaderCard card(person(true), "hi", theme, style);
  card.measure(600, fonts);
  ASSERT_TRUE(card.name_label());
  card.set_fonts();
  EXPECT_FALSE(card.name_label());
  EXPECT_FALSE(card.time_label());
  Recorder rec;
  card.paint_card(rec, {0, 0, 600, 80}, {0, 0, 1000, 1000});
  for (const auto& text : rec.texts()) EXPECT_NE(text, "Avery Stone") << "paint builds no label";
  // The width is the same as before, so dropping the labels must be enough to make measure build
  // them again.
  card.measure(600, fonts);
  EXPECT_TRUE(card.name_label());
  card.invalidate(600);
  EXPECT_FALSE(card.name_label());
}

TEST_F(CardsTest, FixedAnswersOfTheCards) {
  CompactCard compact(person(), "hi", theme, style);
  HeaderCard header(person(), "hi", theme, style);
  for (TranscriptCard* c : {static_cast<TranscriptCard*>(&compact), static_cast<TranscriptCard*>(&header)}) {
    EXPECT_FALSE(c->opens());
    EXPECT_TRUE(c->takes_hover());
    EXPECT_EQ(c->row_hint(), 28);
    EXPECT_FALSE(c->pinned());
    // Holds exactly when as_selectable() returns something non-null, since the address of the body
    // is never null.
    EXPECT_EQ(&c->body(), c->as_selectable() ? &c->body() : nullptr);
  }
  EXPECT_EQ(run_card_answers::row_hint(1.5f), 54);
  EXPECT_EQ(run_card_answers::body_origin(1), (std::pair<float, float>{54, 36}));
}

TEST_F(CardsTest, SetSourceReplacesTheBodyText) {
  CompactCard card(person(), "first", theme, style);
  card.set_source("second line");
  card.measure(400, fonts);
  EXPECT_NE(card.body().text().find("second line"), std::string::npos);
  // Finding the new text alone would also pass if it had been appended, so the old text must be
  // gone as well.
  EXPECT_EQ(card.body().text().find("first"), std::string::npos);
}

}  // namespace
}  // namespace hub
