// Open enumerations, the chart kind and the filter wildcard text.

#include <gtest/gtest.h>

#include "dataview/dataview.hpp"

namespace {

using namespace dataview;

TEST(OpenEnums, NamedTextsMapExactlyAndAnythingElseIsHeld) {
  EXPECT_EQ(AggregationType::from_wire("SUM_ABS"), AggregationType::SumAbs);
  EXPECT_EQ(AggregationType::from_wire("SUM_ABS").kind(), 2);
  EXPECT_EQ(AggregationType::from_wire("CALCULATE").kind(), 12);
  EXPECT_EQ(SortOrder::from_wire("DESCENDING").kind(), 2);
  EXPECT_EQ(ValueType::from_wire("BOOLEAN").kind(), 3);
  EXPECT_EQ(ChartSource::from_wire("COLUMN").kind(), 2);
  EXPECT_EQ(ChartSource::from_wire("COLUMN_GROUPING").kind(), 1);
  EXPECT_EQ(ColorBy::from_wire("CATEGORY"), ColorBy::Category);
  EXPECT_EQ(Orientation::from_wire("VERTICAL"), Orientation::Vertical);
  EXPECT_EQ(BarStyle::from_wire("GROUPED"), BarStyle::Grouped);

  // Other keeps the text byte for byte, the empty text and other cases
  // included, and writes it back.
  for (const std::string_view text : {"sum", "", " SUM", "SUM ", "Sum_Abs"}) {
    const AggregationType v = AggregationType::from_wire(text);
    EXPECT_TRUE(v.is_other()) << text;
    EXPECT_EQ(v.other_text(), text);
    EXPECT_EQ(v.wire(), text);
  }
  EXPECT_EQ(AggregationType::from_wire("SUM").wire(), "SUM");
  // Two values are equal when the same name, or Other with equal texts.
  EXPECT_EQ(AggregationType::from_wire("x"), AggregationType::other("x"));
  EXPECT_NE(AggregationType::from_wire("x"), AggregationType::other("y"));
  EXPECT_NE(AggregationType::other("SUM"), AggregationType::Sum);
}

TEST(ChartTypeNames, FiveExactNamesAnythingElseIsUnknown) {
  EXPECT_EQ(ChartType::from_wire("BAR"), 0);
  EXPECT_EQ(ChartType::from_wire("LINE"), 1);
  EXPECT_EQ(ChartType::from_wire("AREA"), 2);
  EXPECT_EQ(ChartType::from_wire("PIE"), 3);
  EXPECT_EQ(ChartType::from_wire("HEATMAP"), 4);
  for (const char* text : {"bar", "", "DONUT", "Pie"}) EXPECT_EQ(ChartType::from_wire(text), 255) << text;
  EXPECT_EQ(ChartType(ChartType::Heatmap).wire(), "HEATMAP");
  EXPECT_FALSE(ChartType::from_number(ChartType::kUnknown));
}

Wildcards terms(std::vector<WildcardTerm> t, bool any) { return Wildcards{Wildcards::Terms{std::move(t), any}}; }
Wildcards raw(std::string text) { return Wildcards{Wildcards::Raw{std::move(text)}}; }
WildcardTerm term(MatchMode mode, std::string text, bool exclude = false) { return {mode, std::move(text), exclude}; }

TEST(Wildcards, ParseSplitsTermsOrKeepsTheWholeTextRaw) {
  struct Case {
    const char* text;
    Wildcards want;
  };
  const Case cases[] = {
      {"a|b", terms({term(MatchMode::Contains, "a"), term(MatchMode::Contains, "b")}, true)},
      {"a&b", terms({term(MatchMode::Contains, "a"), term(MatchMode::Contains, "b")}, false)},
      {"abc", terms({term(MatchMode::Contains, "abc")}, true)},
      {"!^abc$", terms({term(MatchMode::Exact, "abc", true)}, true)},
      {"^ab|cd$", terms({term(MatchMode::StartsWith, "ab"), term(MatchMode::EndsWith, "cd")}, true)},
      {" a | b ", terms({term(MatchMode::Contains, " a "), term(MatchMode::Contains, " b ")}, true)},
      // Raw: both separators, an empty piece, markers only, a reserved
      // character inside a term, markers in the wrong order.
      {"a|b&c", raw("a|b&c")},
      {"a||b", raw("a||b")},
      {"|a", raw("|a")},
      {"a|", raw("a|")},
      {"", raw("")},
      {"^", raw("^")},
      {"$", raw("$")},
      {"^$", raw("^$")},
      {"!", raw("!")},
      {"a^b", raw("a^b")},
      {"x!y", raw("x!y")},
      {"^!a", raw("^!a")},
      {"a$b|c", raw("a$b|c")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Wildcards got = WireFilter::parse_wildcards(c.text);
    EXPECT_EQ(got, c.want);
    // Every text, raw or not, is written back as it was read.
    EXPECT_EQ(WireFilter::wildcards_text(got), c.text);
  }
}

TEST(Wildcards, ModeBitsAndWritingTerms) {
  EXPECT_TRUE(term(MatchMode::StartsWith, "a").anchored_start());
  EXPECT_FALSE(term(MatchMode::StartsWith, "a").anchored_end());
  EXPECT_TRUE(term(MatchMode::Exact, "a").anchored_end());
  EXPECT_EQ(WireFilter::wildcards_text(terms({term(MatchMode::EndsWith, "x", true), term(MatchMode::Exact, "y")}, false)),
            "!x$&^y$");
  // A single term is written without a separator, so it reads back with
  // `any` set whatever it held.
  const Wildcards one = terms({term(MatchMode::Contains, "a")}, false);
  EXPECT_EQ(WireFilter::wildcards_text(one), "a");
  EXPECT_TRUE(WireFilter::parse_wildcards("a").terms()->any);
}

TEST(SortDeviations, PutKeepsOneEntryPerIdAtTheEnd) {
  SortDeviations list;
  list.entries = {{"a", SortOrder::Ascending, 1}, {"b", SortOrder::Descending, 2}, {"a", SortOrder::None, {}},
                  {"c", SortOrder::Ascending, 3}};
  list.put({"a", SortOrder::Descending, 4});
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].id, "b");
  EXPECT_EQ(list.entries[1].id, "c");
  EXPECT_EQ(list.entries[2], (SortDeviation{"a", SortOrder::Descending, 4}));
  list.clear();
  EXPECT_TRUE(list.entries.empty());
}

}  // namespace
