// Studio and explorer list builders, bad edges included.
#include "tavrin-client/list_builders.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

namespace {

using namespace tavrin_client;

// Feeds small hand-made kinds, nodes, edges and versions to the list builders and compares the
// tables they return. Nodes name their kind by position in the kinds array and edges name their
// ends by position in the interned ids, so positions past the end are among the cases.
explorer_core::KindSpec kind(std::string key, std::string display, std::optional<std::string> icon) {
  explorer_core::KindSpec k;
  k.key = std::move(key);
  k.display = std::move(display);
  k.icon = std::move(icon);
  return k;
}

TEST(KindRows, IconFallsBackToCubeAndCategoriesFollowTheKey) {
  const explorer_core::KindSpec kinds[] = {kind("AGENT", "Agent", "robot"), kind("SKILL", "Skill", std::nullopt),
                                           kind("RECORD_SPEC", "Record", std::nullopt)};
  const auto rows = asset_kind_rows(kinds);
  EXPECT_EQ(rows[0], (KindRow{"AGENT", "Agent", "robot"}));
  EXPECT_EQ(rows[1].icon, "cube");
  // The category comes from the key, not the position: RECORD_SPEC is third here and gets 4.
  EXPECT_EQ(kind_categories(kinds), (std::vector<std::uint8_t>{0, 1, 4}));
  EXPECT_EQ(kind_category("TEMPLATE"), 3);
}

TEST(DefinePrepare, LaterDuplicatesWinAndBadEntriesAreDropped) {
  const explorer_core::KindSpec kinds[] = {kind("AGENT", "Agent", "robot"), kind("ROLE", "Role", std::nullopt)};
  AssetListing l;
  l.nodes = {{"a", "First A", "", "", {}, {}, 0, 77}, {"b", "B", "", "", {}, {}, 9, 0},
             {"a", "Second A", "", "", {}, {}, 1, 5}, {"ghost", "Not indexed", "", "", {}, {}, 0, 0}};
  l.interned = {"a", "b"};
  l.id_index = {{"a", 0}, {"b", 1}};
  // The first edge joins positions 0 and 1, "a" and "b"; the second points at position 7 of two
  // ids and is left out.
  l.edges = {{3, 0, 1}, {4, 1, 7}};
  const DefinePrepared p = prepare_define(l, kinds, true);
  EXPECT_EQ(p.kind_index.at("a"), 1u);
  EXPECT_EQ(p.info.at("a"), (NodeInfo{"Second A", "Role", 1}));
  EXPECT_EQ(p.info.at("b"), (NodeInfo{"B", "", 0}));  // kind past the table
  EXPECT_FALSE(p.info.contains("ghost"));
  // Both "a" nodes and "b" are copied; only the ghost is missing.
  ASSERT_EQ(p.node_copies.size(), 3u);
  EXPECT_EQ(p.node_copies[0].extra, 0u);
  ASSERT_EQ(p.edges.size(), 1u);
  EXPECT_EQ(p.edges[0], (EdgeTriple{"a", "b", 3}));
  EXPECT_EQ(p.dropped.size(), 2u);
  // Without the index check (the asset slot's table) the ghost is kept;
  // without a graph no copies are made.
  const DefinePrepared q = prepare_define(l, kinds, false, false);
  EXPECT_TRUE(q.info.contains("ghost"));
  EXPECT_TRUE(q.node_copies.empty());
  EXPECT_TRUE(q.edges.empty());
}

TEST(VersionChoices, DayMonthAndTwoDigitYearInUtc) {
  const AssetVersion versions[] = {{3, 1'786'233'600'000}, {4, 0}, {5, -1}};  // 2026-08-09 00:00 UTC
  // The first time is exactly midnight, so a zone west of UTC would show 8 Aug.
  const auto c = version_choices(versions);
  EXPECT_EQ(c[0], (VersionChoice{"v3 \xC2\xB7 9 Aug 26", 3}));
  EXPECT_EQ(c[1].label, "v4 \xC2\xB7 1 Jan 70");
  // One millisecond before the epoch must round down to the day before; rounding towards zero
  // would give 1 Jan 70.
  EXPECT_EQ(c[2].label, "v5 \xC2\xB7 31 Dec 69");
}

}  // namespace
