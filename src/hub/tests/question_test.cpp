// The pending question card: which state a new question keeps, and its
// painting.
#include <gtest/gtest.h>

#include "hub/question.hpp"
#include "hub/tests/widgets_fixture.hpp"

namespace {

// Choices are numbered from k0 / "Option 0" upwards, so two calls with the same id and count give
// equal questions. The tests vary just these two to make the card see the same question or another
// one.
hub::Question question(std::string id, int options, std::optional<std::string> description = std::nullopt) {
  hub::Question q;
  q.id = std::move(id);
  q.prompt = "Publish the commentary?";
  for (int i = 0; i < options; ++i) q.choices.push_back({"k" + std::to_string(i), "Option " + std::to_string(i)});
  q.description = std::move(description);
  return q;
}

TEST(QuestionCard, StartsEmptyWithTheCloseColours) {
  const hub::QuestionCard c = hub::QuestionCard::make();
  EXPECT_FALSE(c.key);
  EXPECT_TRUE(c.close.shown);
  // A point far outside the rectangles used here, so nothing counts as hovered before the first
  // pointer move.
  EXPECT_EQ(c.pointer, (std::pair<float, float>{-10000, -10000}));
  EXPECT_EQ(c.close.colours[1].first, (ui_paint::Rgba{0, 0, 51, 0.06f}));
  EXPECT_EQ(c.close.colours[2].second, (ui_paint::Rgba{28, 32, 36, 1}));
}

TEST(QuestionCard, SameQuestionKeepsInteractionState) {
  hub::QuestionCard c = hub::QuestionCard::make();
  c.set_question(question("q1", 3));
  c.options.hovered = 1;
  c.options.pressed = 1;
  c.options.selected = 2;
  c.options.scroll.offset = 4;
  c.keyboard = true;
  c.pending_reply = "typed";
  // Built anew but equal in content, so the card has to compare values. If it reset here, a
  // repeated question would throw away a reply being typed.
  c.set_question(question("q1", 3));
  EXPECT_EQ(c.options.hovered, 1u);
  EXPECT_EQ(c.options.selected, 2u);
  EXPECT_EQ(c.options.scroll.offset, 4);
  EXPECT_EQ(c.pending_reply, "typed");
  // One option more: the list is reset and the reply dropped, the selection
  // and keyboard flag stay.
  c.set_question(question("q1", 4));
  EXPECT_EQ(c.options.rows(), 4u);
  EXPECT_EQ(c.options.selected, 2u);
  EXPECT_TRUE(c.keyboard);
  EXPECT_EQ(c.pending_reply, std::nullopt);
  // Fewer options than the selected row: clamped to the last one.
  c.set_question(question("q1", 2));
  // Row 2 does not exist among rows 0 and 1, so the selection becomes 1 and still names a real
  // option.
  EXPECT_EQ(c.options.selected, 1u);
}

TEST(QuestionCard, AnotherQuestionResetsAndNoneEmpties) {
  hub::QuestionCard c = hub::QuestionCard::make();
  c.set_question(question("q1", 3));
  c.options.selected = 2;
  c.options.hovered = 1;
  c.options.scroll.offset = 9;
  c.keyboard = true;
  // The option count stays at 3, so the new id alone causes the reset. Unlike a changed count
  // under the same id, it also clears the selection and the keyboard flag.
  c.set_question(question("q2", 3));
  EXPECT_EQ(c.options.selected, 0u);
  EXPECT_EQ(c.options.scroll.offset, 0);
  EXPECT_FALSE(c.options.hovered);
  EXPECT_FALSE(c.keyboard);
  c.set_question(std::nullopt);
  EXPECT_FALSE(c.key);
  EXPECT_TRUE(c.choices.empty());
  hub_test::Recorder rec;
  c.paint(rec);
  EXPECT_TRUE(rec.ops.empty());
}

TEST(QuestionCard, PaintsFrameTextsRowsAndClose) {
  hub::QuestionCard c = hub::QuestionCard::make();
  c.set_question(question("q1", 3, "Three lines\nof question\nabove this"));
  c.rect = {10, 20, 400, 220};
  auto& fonts = test_fonts();
  c.question_block = hub::QuestionCard::text_block("one\ntwo\nthree", 14, 20, fonts);
  c.description_block = hub::QuestionCard::text_block("The description", 13, 18, fonts);
  // Labels follow the order of the choices, because label i is painted in row i.
  for (const auto& ch : c.choices) c.option_labels.push_back(ui_core::Label::make(ch.label, 13, 18, fonts));
  for (auto& l : c.option_labels) l.layout(fonts);
  // 3 * 26 = 78 px holds all three rows, so none is scrolled out of the painting.
  c.options.set_viewport({20, 120, 380, 3 * 26}, {400, 120, 0, 0}, 26);
  c.options.hovered = 1;
  c.row_styles[1].outline = ui_paint::Linear{0.5f, 0.5f, 0.5f, 1};
  c.close.rect = {380, 26, 24, 24};
  c.prepared = true;
  hub_test::Recorder rec;
  c.paint(rec);
  ASSERT_GE(rec.ops.size(), 2u);
  EXPECT_EQ(rec.ops[0].radius, 8);
  EXPECT_EQ(rec.ops[1].radius, 7);
  const auto* q = rec.find_text("one\ntwo\nthree");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->rect.x, 20);
  // The card's top 20 plus 10 of padding; x is 10 + 10 in the same way.
  EXPECT_EQ(q->rect.y, 30);
  const auto* d = rec.find_text("The description");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->rect.y, 20 + 10 + 3 * 20 + 4) << "below three lines of question";
  EXPECT_EQ(rec.find_text("Option 0")->rect.x, 28);
  EXPECT_EQ(rec.of("bordered").size(), 1u) << "the hovered row has the outline";
  // The close icon is the last icon painted, hence back().
  EXPECT_EQ(rec.of("icon").back().text, "x");
}

}  // namespace
