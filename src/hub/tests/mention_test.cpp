// Mentions: the active query, the candidate filter, the list's lifecycle,
// its layout (labels fitted to the list), its placement beside the
// composer, painting and presses.
#include <gtest/gtest.h>

#include "hub/mention.hpp"
#include "hub/tests/widgets_fixture.hpp"

namespace {

using hub::MentionState;
using hub::mention::active_query;
using hub_test::person;

std::vector<hub::Member> seven() {
  std::vector<hub::Member> m;
  for (const char* n : {"Ann Lee", "Anton Berg", "Anika Roy", "Andrea Moss", "Anwar Said", "Anja Kurz", "Antoine Py"})
    m.push_back(person(std::string(n) + "@x.test", n, n));
  return m;
}

TEST(MentionQuery, TableOfTexts) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"@", ""},                        // at-sign at the very end: the empty query
      {"hello @", ""},                  // after a space
      {"hello @an", "an"},
      {"mail@an", std::nullopt},        // right after a letter
      {"@a b @c", "c"},                 // the last at-sign counts
      {"@ann and", std::nullopt},       // a space after the last word
      {"x @ann @bo b", std::nullopt},   // an earlier valid at-sign is not tried
      {"hi\t@j.d-e_f", "j.d-e_f"},      // tab before, punctuation allowed
      {"hi @jo!", std::nullopt},
      {"x\u00a0@\u00e9l\u00e8ne", "\u00e9l\u00e8ne"},  // no-break space before, letters beyond ASCII
      {"x\u00e9@a", std::nullopt},      // a letter beyond ASCII before the at-sign
      {"no at-sign", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(active_query(c.text), c.want) << c.text;
}

TEST(MentionMatch, DisplayNameWordsAndKey) {
  const hub::Member m = person("jdoe@x.test", "Jane van Doe", "jane");
  EXPECT_TRUE(hub::mention::matches(m, ""));
  EXPECT_TRUE(hub::mention::matches(m, "ja"));   // display name
  EXPECT_TRUE(hub::mention::matches(m, "van"));  // a later word of the name
  EXPECT_TRUE(hub::mention::matches(m, "do"));   // the last word
  EXPECT_FALSE(hub::mention::matches(m, "oe"));  // inside a word
  EXPECT_TRUE(hub::mention::matches(m, "jdoe"));  // the key
  // Case is folded for the member's texts; the query comes in folded.
  EXPECT_TRUE(hub::mention::matches(person("K@x", "\u00C4rni \u00D6sterberg", "A"), "\u00f6st"));
}

TEST(MentionList, OpensWithAtMostSixInMemberOrder) {
  MentionState s;
  const auto members = seven();
  hub::mention::update(s, "hi @", members);
  ASSERT_EQ(s.rows.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s.rows[i].member.name, members[i].name);
  hub::mention::update(s, "hi @anw", members);
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.rows[0].member.name, "Anwar Said");
  hub::mention::update(s, "hi @zz", members);
  EXPECT_TRUE(s.rows.empty());
  hub::mention::update(s, "", members);  // composer not focused
  EXPECT_FALSE(s.open());
}

TEST(MentionList, SelectionFollowsTheQueryText) {
  MentionState s;
  const auto members = seven();
  hub::mention::update(s, "x @an", members);
  s.selected = 3;
  hub::mention::update(s, "xy @an", members);  // typed before the at-sign: same query
  EXPECT_EQ(s.selected, 3u);
  hub::mention::update(s, "xy @ant", members);  // another query: first row again
  EXPECT_EQ(s.selected, 0u);
  // A selection beyond the rows is clamped.
  s.selected = 1;
  hub::mention::update(s, "xy @anton", members);
  EXPECT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.selected, 0u);
}

TEST(MentionList, UnchangedCandidatesKeepTheirLabels) {
  MentionState s;
  const auto members = seven();
  hub::mention::update(s, "@an", members);
  hub::mention::layout(s, table::TableStyle::fallback(), {}, test_fonts());
  ASSERT_TRUE(s.rows[0].primary);
  EXPECT_EQ(s.rows[0].primary->text, "@Ann Lee");
  EXPECT_EQ(s.rows[0].secondary->text, "Ann Lee");
  hub::mention::update(s, "@a", members);  // same six members
  EXPECT_TRUE(s.rows[0].primary.has_value());
  hub::mention::update(s, "@ant", members);  // other members: labels go
  EXPECT_FALSE(s.rows[0].primary.has_value());
  EXPECT_FALSE(s.label_texts.has_value());
}

TEST(MentionList, PressOutsideDismissesUntilTheQueryChanges) {
  MentionState s;
  const auto members = seven();
  const hub::MentionMetrics m;
  const ui_paint::Rect rect{100, 100, 260, 6 * 26 + 8};
  hub::mention::update(s, "@an", members);
  // Inside: the row under the point; above the first row counts as row 0.
  EXPECT_EQ(hub::mention::pick_at(s, 150, 100 + 4 + 26 * 2 + 3, rect, m), "Anika Roy");
  EXPECT_EQ(s.selected, 2u);
  EXPECT_EQ(hub::mention::pick_at(s, 150, 101, rect, m), "Ann Lee");
  EXPECT_EQ(hub::mention::pick_at(s, 150, 100 + rect.height, rect, m), "Anja Kurz")
      << "the bottom edge is inside, clamped to the last row";
  // Outside: closed and remembered.
  EXPECT_EQ(hub::mention::pick_at(s, 10, 10, rect, m), std::nullopt);
  EXPECT_FALSE(s.open());
  hub::mention::update(s, "@an", members);
  EXPECT_FALSE(s.open()) << "the dismissed query stays closed";
  hub::mention::update(s, "@ant", members);
  EXPECT_TRUE(s.open());
}

TEST(MentionPaint, FrameRowsAndLabelsInOrder) {
  MentionState s;
  const auto members = seven();
  const hub::MentionMetrics m;
  hub::mention::update(s, "@anw", members);
  hub::mention::layout(s, table::TableStyle::fallback(), m, test_fonts());
  hub_test::Recorder rec;
  const ui_paint::Rect rect{100, 100, 260, 26 + 8};
  hub::mention::paint(s, rec, rect, m);
  ASSERT_GE(rec.ops.size(), 5u);
  EXPECT_EQ(rec.ops[0].kind, "round");
  EXPECT_EQ(rec.ops[0].radius, 8);
  EXPECT_EQ(rec.ops[1].radius, 7);
  // The selected row, tinted at 18 % of the selected colour.
  EXPECT_EQ(rec.ops[2].rect.x, 103);
  EXPECT_EQ(rec.ops[2].rect.y, 104);
  EXPECT_NEAR(rec.ops[2].colour.a, s.selected_fill.a * 0.18f, 1e-6);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"@Anwar Said", "Anwar Said"}));
  const auto* primary = rec.find_text("@Anwar Said");
  const auto* secondary = rec.find_text("Anwar Said");
  EXPECT_EQ(primary->rect.x, 111);
  EXPECT_NEAR(secondary->rect.x, 111 + s.rows[0].primary->shown_width + 10, 1e-4);
  // Nothing without a query.
  MentionState closed;
  hub_test::Recorder none;
  hub::mention::paint(closed, none, rect, m);
  EXPECT_TRUE(none.ops.empty());
}

// The list stays over the composer: it never ends past the composer box's
// right edge (nor 8 inside the pane's), and keeps 8 from the pane's left.
TEST(MentionPlace, TheListEndsAtTheComposersRightEdge) {
  const hub::MentionMetrics m;
  const ui_paint::Rect pane{0, 0, 800, 900};
  struct Case {
    const char* what;
    float caret;
    ui_paint::Rect composer, pane;
    ui_paint::Rect want;
  } cases[] = {
      {"room to the right: at the caret", 160, {150, 780, 420, 40}, pane, {160, 780 - 86 - 6, 260, 86}},
      {"near the composer's end: moved left", 320, {150, 780, 420, 40}, pane, {310, 688, 260, 86}},
      {"a composer wider than the pane", 790, {0, 780, 900, 40}, pane, {532, 688, 260, 86}},
      {"a narrow composer: 8 from the pane's left", 60, {20, 780, 200, 40}, pane, {8, 688, 260, 86}},
      {"a narrow pane: its width less 16", 50, {10, 780, 200, 40}, {0, 0, 200, 900}, {8, 688, 184, 86}},
      {"no room above: 4 below the pane's top", 160, {150, 40, 420, 40}, pane, {160, 4, 260, 86}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hub::mention::place(c.caret, c.composer, c.pane, 3, m), c.want) << c.what;
  }
}

// A name that does not fit the list is cut with "…" at the list's edge,
// the display name first keeping its room.
TEST(MentionLayout, LabelsAreFittedToTheListWidth) {
  MentionState s;
  std::vector<hub::Member> members{person("ca@x.test", "Commentary Agent", "Commentary Agent"),
                                   person("al@x.test", "Al", "Al")};
  hub::mention::update(s, "@", members);
  const hub::MentionMetrics m;
  hub::mention::layout(s, table::TableStyle::fallback(), m, test_fonts(), 260);
  const float inner = 260 - 6 - 16;
  const ui_core::Label& p0 = *s.rows[0].primary;
  const ui_core::Label& s0 = *s.rows[0].secondary;
  EXPECT_EQ(p0.shown, "@Commentary Agent");
  EXPECT_TRUE(s0.shown.ends_with("\u2026")) << s0.shown;
  EXPECT_LE(p0.shown_width + 10 + s0.shown_width, inner + 0.5f) << "the pair fits inside the row";
  EXPECT_EQ(s.rows[1].secondary->shown, "Al") << "a short name is whole";
  // A narrower list fits the labels again.
  const float before = s0.shown_width;
  hub::mention::layout(s, table::TableStyle::fallback(), m, test_fonts(), 200);
  EXPECT_LT(s.rows[0].secondary->shown_width, before);
  EXPECT_LE(s.rows[0].primary->shown_width + 10 + s.rows[0].secondary->shown_width, 200 - 22 + 0.5f);
  EXPECT_EQ(s.label_width, 200);
}

}  // namespace
