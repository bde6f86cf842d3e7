// A presentation laid over a newly published specification and derived
// back; column sort keys; header sort overrides.

#include <gtest/gtest.h>

#include "dataview/feed.hpp"
#include "support.hpp"

namespace {

using namespace dataview;
using dataview_testing::ids;

FieldSpec formatted(std::string id, std::optional<std::string> format = std::nullopt) {
  FieldSpec s(std::move(id));
  s.format = std::move(format);
  return s;
}

DataViewSpec published() {
  DataViewSpec s;
  s.name = "feed";
  s.row_groupings = {formatted("g", "Monthly")};
  s.columns = {formatted("a", "DP2"), formatted("b"), formatted("c"), formatted("b", "DP1")};
  s.columns[2].hidden = true;
  s.columns[1].sort_order = SortOrder::Ascending;
  s.pivot_columns = {formatted("a", "DP4")};
  s.pivot_columns[0].sort_order = SortOrder::Descending;
  s.pivot_columns[0].sort_idx = 4;
  return s;
}

TEST(Feed, EmptyPresentationChangesNothing) {
  EXPECT_EQ(feed::apply_presentation(Presentation{}, published()), published());
  DataViewSpec unique = published();
  unique.columns.pop_back();
  unique.pivot_columns.clear();
  const Presentation derived = feed::derive_presentation(unique, unique);
  EXPECT_FALSE(derived.hidden || derived.order || derived.sort || derived.show_changes || derived.expand_to);
  EXPECT_TRUE(derived.format.empty());
  // With one id twice under two formats, every later copy is compared with
  // the first one, so even an unchanged copy records the difference.
  EXPECT_EQ(feed::derive_presentation(published(), published()).format,
            (std::map<std::string, std::optional<std::string>>{{"a", "DP4"}, {"b", "DP1"}}));
}

TEST(Feed, ApplyHiddenFormatOrderAndSort) {
  Presentation p;
  p.hidden = std::vector<std::string>{"a", "nobody"};
  p.format = {{"a", std::nullopt}, {"g", "Annual"}};
  p.order = std::vector<std::string>{"c", "b", "b", "b", "zz"};
  p.sort = std::vector<SortKey>{{"c", SortOrder::Descending}, {"b", SortOrder::Ascending}, {"c", SortOrder::Ascending}};
  const DataViewSpec s = feed::apply_presentation(p, published());
  EXPECT_EQ(ids(s.columns), (std::vector<std::string>{"c", "b", "b", "a"}));
  EXPECT_TRUE(s.columns[3].hidden);
  EXPECT_FALSE(s.columns[0].hidden);  // hidden as published, not in the list
  EXPECT_TRUE(s.pivot_columns[0].hidden);
  EXPECT_FALSE(s.columns[3].format);  // no text: no format, in every placement
  EXPECT_FALSE(s.pivot_columns[0].format);
  EXPECT_EQ(s.row_groupings[0].format, "Annual");
  EXPECT_EQ(s.columns[1].format, std::nullopt);  // the first b moved first
  EXPECT_EQ(s.columns[2].format, "DP1");
  // The first key of an id decides; columns without a key lose their sort.
  EXPECT_EQ(s.columns[0].sort_order, SortOrder(SortOrder::Descending));
  EXPECT_EQ(s.columns[0].sort_idx, 0);
  EXPECT_EQ(s.columns[1].sort_idx, 1);
  EXPECT_FALSE(s.columns[3].sort_order);
  EXPECT_EQ(s.pivot_columns[0].sort_idx, 4);  // other placements keep theirs

  Presentation clear;
  clear.hidden = std::vector<std::string>{};
  clear.sort = std::vector<SortKey>{};
  clear.order = std::vector<std::string>{"none of them"};
  const DataViewSpec c = feed::apply_presentation(clear, published());
  EXPECT_FALSE(c.columns[2].hidden);
  EXPECT_FALSE(c.columns[1].sort_order);
  EXPECT_EQ(ids(c.columns), ids(published().columns));
  EXPECT_EQ(c.pivot_columns[0].sort_order, SortOrder(SortOrder::Descending));
}

TEST(Feed, DeriveThenApplyGivesTheEditBack) {
  DataViewSpec edited = published();
  std::swap(edited.columns[0], edited.columns[2]);
  Presentation only_order = feed::derive_presentation(published(), edited);
  EXPECT_EQ(only_order.order, (std::vector<std::string>{"c", "b", "a", "b"}));
  EXPECT_FALSE(only_order.sort);  // keys unchanged (b keeps its ascending sort)
  EXPECT_FALSE(only_order.hidden);

  edited.columns[0].hidden = false;
  edited.columns[2].format = "PC1";
  edited.row_groupings[0].format.reset();
  edited.columns[1].sort_order = SortOrder::Descending;
  const Presentation p = feed::derive_presentation(published(), edited);
  EXPECT_EQ(p.hidden, std::vector<std::string>{});
  EXPECT_EQ(p.sort, (std::vector<SortKey>{{"b", SortOrder::Descending}}));
  // "a" is first met in the columns (PC1); its pivot copy (DP4 against the
  // first published "a", DP2) is recorded after it and wins. The second "b"
  // differs from the first published "b".
  EXPECT_EQ(p.format, (std::map<std::string, std::optional<std::string>>{
                          {"a", "DP4"}, {"b", "DP1"}, {"g", std::nullopt}}));
  const DataViewSpec back = feed::apply_presentation(p, published());
  EXPECT_EQ(ids(back.columns), ids(edited.columns));
  EXPECT_EQ(back.row_groupings, edited.row_groupings);
  EXPECT_EQ(back.columns[1].sort_order, SortOrder(SortOrder::Descending));
}

TEST(Feed, ColumnSortKeys) {
  std::vector<FieldSpec> fields{formatted("a"), formatted("b"), formatted("c"), formatted("d"), formatted("e")};
  fields[0].sort_order = SortOrder::Ascending;
  fields[1].sort_order = SortOrder::None;
  fields[1].sort_idx = 0;
  fields[2].sort_order = SortOrder::other("SIDEWAYS");
  fields[2].sort_idx = 1;
  fields[3].sort_order = SortOrder::Descending;
  fields[4].sort_order = SortOrder::Descending;
  fields[4].sort_idx = 1;
  EXPECT_EQ(feed::column_sort_keys(fields),
            (std::vector<SortKey>{{"c", SortOrder::other("SIDEWAYS")},
                                  {"e", SortOrder::Descending},
                                  {"a", SortOrder::Ascending},
                                  {"d", SortOrder::Descending}}));
  // Longer lists give the same order as short ones would.
  std::vector<FieldSpec> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(formatted("f" + std::to_string(i)));
    many.back().sort_order = SortOrder::Ascending;
    if (i % 2) many.back().sort_idx = 40 - i;
  }
  const auto keys = feed::column_sort_keys(many);
  ASSERT_EQ(keys.size(), 40u);
  EXPECT_EQ(keys.front().id, "f39");
  EXPECT_EQ(keys[20].id, "f0");
  EXPECT_EQ(keys.back().id, "f38");
}

TEST(Feed, SortOverrides) {
  const std::vector<SortOverride> overrides{{"b", SortOrder::Descending, 3},
                                            {"zz", SortOrder::Ascending, 1},
                                            {"a", SortOrder::Ascending, std::nullopt},
                                            {"b", SortOrder::Ascending, std::nullopt}};
  DataViewSpec spec = published();
  spec.columns[0].sort_idx = 7;
  auto [out, matched] = with_sort_overrides(spec, overrides);
  EXPECT_EQ(matched, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(out.columns[1].sort_order, SortOrder(SortOrder::Ascending));  // the later override wins
  EXPECT_EQ(out.columns[1].sort_idx, 3);
  EXPECT_EQ(out.columns[3].sort_idx, 3);
  EXPECT_EQ(out.columns[0].sort_idx, 7);  // no index in the override: kept
  EXPECT_EQ(out.pivot_columns[0].sort_order, SortOrder(SortOrder::Ascending));
  EXPECT_EQ(with_sort_overrides(spec, std::vector<SortOverride>{{"zz", SortOrder::Ascending, 1}}).first, spec);
}

}  // namespace
