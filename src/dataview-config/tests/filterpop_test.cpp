// The filter popup: rows from a filter, term typing and its refused
// characters, values, releases, Apply, values from the host and layout.
#include <gtest/gtest.h>

#include "dataview-config/filterpop.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_config {
namespace {

using dataview::FilterLogic;
using dataview::MatchMode;
using dataview::ValuesBoundary;
using dataview::Wildcards;
using dataview::WireFilter;

const Rect kBounds{0, 0, 1060, 680};

WireFilter filter_of(std::string wildcard_text, std::vector<std::string> values = {}) {
  WireFilter f;
  if (!wildcard_text.empty()) f.wildcards = WireFilter::parse_wildcards(wildcard_text);
  f.values = std::move(values);
  return f;
}

FilterPopup opened(WireFilter f, std::vector<std::string> scope = {}, Rect bounds = kBounds) {
  FilterPopup p = FilterPopup::make();
  p.open_for({100, 100, 200, 30}, bounds, "desk", "Desk", std::move(f), {}, test_fonts());
  p.set_scope_values("desk", std::move(scope));
  p.prepare(test_fonts());
  return p;
}

FilterPopupOutcome click(FilterPopup& p, Rect r) {
  const float x = r.x + r.width / 2, y = r.y + r.height / 2;
  p.pointer_down(x, y, test_fonts());
  p.pointer_move(x, y, test_fonts());
  auto out = p.pointer_up(x, y, test_fonts());
  p.prepare(test_fonts());
  return out;
}

WireFilter apply(FilterPopup& p) {
  const auto out = click(p, p.apply.rect);
  EXPECT_EQ(out.kind, FilterPopupOutcome::Kind::Applied);
  EXPECT_FALSE(p.is_open());
  return out.filter;
}

TEST(FilterPopupRows, EmptyFilterAppliesNothingButTheLimit) {
  WireFilter f;
  f.limit = 25;
  FilterPopup p = opened(f);
  EXPECT_TRUE(p.term_rows.empty());
  EXPECT_EQ(p.terms_match.selected, 0u);
  EXPECT_EQ(p.tests_match.selected, 0u);
  EXPECT_EQ(p.boundary.selected, 0u);
  EXPECT_EQ(p.status_text(), "from current data");
  EXPECT_EQ(p.list_rect.height, 60);  // never below 2.5 rows
  const WireFilter out = apply(p);
  EXPECT_FALSE(out.wildcards || out.values_boundary || out.logical);
  EXPECT_TRUE(out.values.empty());
  EXPECT_EQ(out.limit, 25);
}

TEST(FilterPopupRows, TermsJoinersAndVerbatimText) {
  FilterPopup any = opened(filter_of("^ab$|cd"));
  ASSERT_EQ(any.term_rows.size(), 2u);
  EXPECT_EQ(any.term_rows[0].modes.selected, std::size_t(MatchMode::Exact));
  EXPECT_EQ(any.term_rows[0].input.input.text(), "ab");
  EXPECT_EQ(any.term_rows[1].modes.selected, std::size_t(MatchMode::Contains));
  EXPECT_EQ(any.terms_match.selected, 0u);
  EXPECT_GT(any.terms_match.rect.width, 0);
  EXPECT_EQ(opened(filter_of("^ab$&cd")).terms_match.selected, 1u);

  FilterPopup raw = opened(filter_of("a|b&c"));
  ASSERT_TRUE(raw.verbatim.has_value());
  EXPECT_TRUE(raw.term_rows.empty());
  EXPECT_EQ(apply(raw).wildcards, (Wildcards{Wildcards::Raw{"a|b&c"}}));
  FilterPopup discard = opened(filter_of("a|b&c"));
  click(discard, discard.discard_verbatim.rect);
  EXPECT_FALSE(apply(discard).wildcards.has_value());
}

TEST(FilterPopupTerms, ReservedCharactersEmptyRowsAndModes) {
  FilterPopup p = opened({});
  click(p, p.add_term.rect);
  click(p, p.add_term.rect);
  ASSERT_EQ(p.term_rows.size(), 2u);
  // Row 0: typed "a|b" keeps "ab" and warns; "c" next clears the warning.
  click(p, p.term_rows[0].input.rect);
  EXPECT_EQ(p.editing, 0u);
  p.insert_text("a|b", test_fonts());
  EXPECT_EQ(p.term_rows[0].input.input.text(), "ab");
  EXPECT_TRUE(p.warning);
  p.insert_text("c", test_fonts());
  EXPECT_FALSE(p.warning);
  // Row 1 stays empty and yields no term; row 0 becomes a negated Starts.
  const Rect starts = p.term_rows[0].modes.segment_rect(1);
  click(p, starts);
  click(p, p.term_rows[0].negate.rect);
  // A mode press released over another cell changes nothing.
  p.pointer_down(p.term_rows[0].modes.segment_rect(2).x + 2, starts.y + 5, test_fonts());
  p.pointer_up(p.term_rows[0].modes.segment_rect(3).x + 2, starts.y + 5, test_fonts());
  EXPECT_EQ(p.term_rows[0].modes.selected, 1u);
  const WireFilter out = apply(p);
  ASSERT_TRUE(out.wildcards && out.wildcards->terms());
  ASSERT_EQ(out.wildcards->terms()->terms.size(), 1u);
  EXPECT_EQ(out.wildcards->terms()->terms[0], (dataview::WildcardTerm{MatchMode::StartsWith, "abc", true}));
}

TEST(FilterPopupValues, KeptValuesToggleBoundaryAndLogic) {
  FilterPopup p = opened(filter_of("", {"gone", "b"}), {"a", "b", "c"});
  ASSERT_EQ(p.shown.size(), 4u);
  EXPECT_EQ(p.shown[3].text, "gone");
  EXPECT_TRUE(p.shown[3].kept && p.shown[3].checked);
  // Unchecking the kept value removes its row; checking "a" appends it.
  auto row = [&](std::size_t j) { return Rect{p.list_rect.x + 30, p.list_rect.y + 24 * float(j) + 2, 10, 10}; };
  click(p, row(3));
  EXPECT_EQ(p.shown.size(), 3u);
  click(p, row(0));
  EXPECT_EQ(p.working_filter.values, (std::vector<std::string>{"b", "a"}));
  click(p, p.boundary.segment_rect(1));
  WireFilter out = apply(p);
  EXPECT_EQ(out.values_boundary, ValuesBoundary::Exclusive);
  EXPECT_FALSE(out.logical.has_value());  // values without terms

  // Terms and values: the "Tests match" row appears and decides the logic.
  FilterPopup both = opened(filter_of("x", {"b"}), {"a", "b"});
  EXPECT_GT(both.tests_match.rect.width, 0);
  FilterPopup none = opened(filter_of("x"), {"a", "b"});
  EXPECT_EQ(none.tests_match.rect.width, 0);
  click(none, {none.list_rect.x + 30, none.list_rect.y + 2, 10, 10});  // check the first value
  EXPECT_EQ(none.values_top - opened(filter_of("x"), {"a", "b"}).values_top, 30 + 6);
  click(both, both.tests_match.segment_rect(1));
  EXPECT_EQ(apply(both).logical, FilterLogic::Or);
}

TEST(FilterPopupHost, LoadAllValuesResetAndEscape) {
  FilterPopup p = opened(filter_of("x", {"b"}), {"a", "b"});
  ASSERT_TRUE(p.load_all.shown);
  EXPECT_EQ(click(p, p.load_all.rect).kind, FilterPopupOutcome::Kind::LoadAllValues);
  EXPECT_EQ(p.status_text(), "loading all values\u2026");
  p.set_all_values("book", {"z"});  // another field: dropped
  EXPECT_FALSE(p.all_values.has_value());
  p.fail_all_values("desk", "timeout");
  EXPECT_EQ(p.status_text(), "all-values ask failed: timeout");
  p.prepare(test_fonts());
  ASSERT_TRUE(p.load_all.shown);  // may be retried
  click(p, p.load_all.rect);
  p.set_all_values("desk", {"a", "b", "c", "d"});
  p.prepare(test_fonts());
  EXPECT_EQ(p.status_text(), "all values under the current scope");
  EXPECT_EQ(p.shown.size(), 4u);
  // Reset restores the opened filter and keeps the loaded values.
  click(p, {p.list_rect.x + 30, p.list_rect.y + 2, 10, 10});
  click(p, p.reset.rect);
  EXPECT_EQ(p.working_filter.values, (std::vector<std::string>{"b"}));
  EXPECT_TRUE(p.all_values.has_value());
  // Escape while typing ends only the typing; a second Escape closes.
  click(p, p.term_rows[0].input.rect);
  EXPECT_TRUE(p.dismiss());
  EXPECT_TRUE(p.is_open());
  EXPECT_TRUE(p.dismiss());
  EXPECT_FALSE(p.is_open());
  EXPECT_FALSE(p.dismiss());
}

TEST(FilterPopupLayout, PlacementListHeightsWheelAndOutsidePress) {
  FilterPopup small = opened({}, {}, {0, 0, 300, 260});
  EXPECT_EQ(small.rect.width, 268);
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("v" + std::to_string(i));
  FilterPopup p = opened({}, ten);
  EXPECT_EQ(p.list_rect.height, 156);
  EXPECT_EQ(p.rect.y, 136);
  // Wheel: only over the list, stopped at the ends.
  EXPECT_FALSE(p.wheel(p.rect.x + 5, p.rect.y + 5, 30));
  EXPECT_TRUE(p.wheel(p.list_rect.x + 5, p.list_rect.y + 5, 1000));
  EXPECT_EQ(p.scroll_offset, 240 - 156);
  EXPECT_FALSE(p.wheel(p.list_rect.x + 5, p.list_rect.y + 5, 10));
  // The scrollbar shows while the list overflows and the zone is hot.
  p.pointer_move(p.list_rect.x + p.list_rect.width - 3, p.list_rect.y + 20, test_fonts());
  while (p.animate(0.05f)) {
  }
  const ui_paint::Palette pal = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_core_test::Recorder rec;
  p.paint(rec, pal);
  bool thumb = false;
  for (const auto& op : rec.of("round")) thumb = thumb || op.rect.width == 3;
  EXPECT_TRUE(thumb);
  // One term row: no "Terms match"; a second moves the values by 2 (H + 6).
  FilterPopup one = opened(filter_of("a"));
  FilterPopup two = opened(filter_of("a|b"));
  EXPECT_EQ(two.values_top - one.values_top, 2 * 36);
  // A press outside closes like Cancel.
  two.pointer_down(2, 2, test_fonts());
  EXPECT_FALSE(two.is_open());
}

TEST(FilterPopupLayout, ClosedPopupNeitherAnimatesNorKeepsItsMarks) {
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("v" + std::to_string(i));
  FilterPopup p = opened({}, ten);
  p.pointer_move(p.list_rect.x + p.list_rect.width - 3, p.list_rect.y + 20, test_fonts());
  p.animate(0.1f);
  ASSERT_GT(p.fade, 0);
  p.pointer_move(p.boundary.rect.x + 3, p.boundary.rect.y + 3, test_fonts());
  ASSERT_TRUE(p.boundary.hovered.has_value());
  click(p, p.cancel.rect);
  EXPECT_FALSE(p.animate(0.1f));  // closed: a no-op
  EXPECT_FALSE(p.boundary.hovered.has_value());
  // Reopening starts the thumb hidden again.
  p.open_for({100, 100, 200, 30}, kBounds, "desk", "Desk", {}, ten, test_fonts());
  EXPECT_EQ(p.fade, 0);
  EXPECT_FALSE(p.animate(0.1f));
}

}  // namespace
}  // namespace dataview_config
