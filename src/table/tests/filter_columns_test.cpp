// The filter pass's column-wise forms against their plain definitions: the
// first-byte group matcher against `filter::matches`, the number texts
// written into a buffer against the display text, and the keep mask
// against the node-by-node visit it replaces (global test per node, leaf
// rules, partial list), on tables of cases and generated trees.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "table/filter.hpp"
#include "table/filter_apply.hpp"
#include "table/header.hpp"
#include "table/tree.hpp"

namespace table {
namespace {

// Callers keep the returned vector in a named variable that outlives the matcher built on it, so
// the pairing holds whether the matcher copies the groups or refers to them.
std::vector<CompiledGroup> fc_groups(const std::string& text) { return filter::compile_groups(filter::parse(text)); }

TEST(GroupMatcher, AnswersAsMatches) {
  // The filters mix anchored, unanchored, negated and combined terms, since only a leading anchor
  // lets a first byte decide. The escaped two-byte letters start with the same byte in upper and
  // lower case, so that byte alone cannot settle them.
  const char* filters[] = {
      "",          "^5|^6|^7|^8|^9", "^a",        "^A|b",      "!^a",         "^ab$",     "^ab&c",
      "x$|^y",     "^5&!^55",        "^\xc3\x89", "^k|^\xc3\x89t\xc3\xa9", "^-|^1", "a|^z&q", "^.",
  };
  // The empty text has no first byte to look at. With 14 filters and 28 texts the loops below make
  // 392 comparisons.
  const char* texts[] = {"",      "5",    "50.00", "6.1",   "49.99", "a",     "A",  "ab",   "AB",   "abc",
                         "Abc",   "b",    "cab",   "zq",    "Zq",    "q",     "x",  "yx",   "Y",    "55.5",
                         "-5.00", "1.50", "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", "kilo", "K", ".5", "ok"};
  for (const char* f : filters) {
    const std::vector<CompiledGroup> g = fc_groups(f);
    // One matcher answers all the texts of its filter, so an answer that depended on an earlier
    // text would show as a mismatch.
    const filter::GroupMatcher match(g);
    for (const char* t : texts) EXPECT_EQ(match(t), filter::matches(g, t)) << "filter '" << f << "' text '" << t << "'";
  }
}

// The display text by the general formatter (std::to_chars, fixed, two
// decimals): what the buffer forms must reproduce.
std::string reference_float_text(double x) {
  // Must come before to_chars, which spells NaN in lower case and may add a sign.
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // The longest finite result is a sign, 309 integer digits, the point and two decimals, 313
  // characters, so the conversion cannot run out of room. No terminator is written; r.ptr marks
  // the end.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

TEST(NumberText, BufferFormsEqualTheDisplayText) {
  const double specials[] = {0.0,
                             -0.0,
                             0.005,  // below the tie: 0.005 is 0.00500000000000000010408...
                             0.015,
                             0.125,  // exact tie, rounds to even: 0.12
                             0.375,  // exact tie: 0.38
                             -0.001,  // rounds to zero, keeps its sign
                             999.995,
                             1e-300,
                             4.9e-324,  // the smallest subnormal
                             std::ldexp(1.0, -11),
                             std::ldexp(1.0, -12),  // the scaled mantissa's shift passes 63 around here
                             std::ldexp(3.0, -13),
                             std::ldexp(1.0, 52),
                             9007199254740993.0,
                             1e20,
                             1e30,  // past the fast path: the general formatter
                             -1.7e308,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  char buf[kNumberTextMax];
  for (double x : specials) {
    // All calls share one buffer, so a result is compared before the next call may overwrite it.
    EXPECT_EQ(float_display_text(x, buf), reference_float_text(x)) << x;
    EXPECT_EQ(float_display_text(x, buf), CellValue::floating(x).to_text()) << x;
  }
  std::mt19937_64 rng(3);
  for (int i = 0; i < 200000; ++i) {
    // Random values of every magnitude from 2^-70 to 2^70, and cents.
    const double x = i % 2 ? std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 141) - 123)
                           : static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 200.0;
    // ASSERT ends the test at the first mismatch instead of printing up to 200000 of them.
    ASSERT_EQ(float_display_text(x, buf), reference_float_text(x)) << x;
  }
  // The minimum has no positive counterpart in 64 bits, so a writer that simply negates would
  // overflow on it. Its text is also the longest, 20 characters with the sign.
  const std::int64_t ints[] = {0, -1, 7, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t v : ints) EXPECT_EQ(int_display_text(v, buf), CellValue::integer(v).to_text()) << v;
}

// A row of the generated trees: a level key and a first column of some kind.
struct FRow {
  CellValue key;
  CellValue first;
  CellValue second;
};

// The member pointer is captured by value, so the column stays usable after this function returns.
TreeColumn<FRow> fc_column(const char* title, CellValue FRow::*member) {
  TreeColumn<FRow> c;
  c.title = title;
  c.aggregate = static_cast<std::uint8_t>(Aggregate::Sum);
  c.value_of = [member](const FRow& r) { return r.*member; };
  return c;
}

// The node-by-node visit the keep mask is defined by (recursive: the trees
// here are shallow).
struct ReferenceVisit {
  // The visit writes the mask by node id, so the mask must already have one entry per node. Both
  // references must outlive the visit, and the tree must not be compacted before it ends.
  const TreeBase& tree;
  const CompiledFilter& filters;
  std::vector<std::uint8_t> mask;
  std::vector<NodeId> partial;

  // Carries down whether a node on the path was tested and whether one matched; returns whether n
  // is kept and whether a kept n lost something below it. If one of two rows of a group is
  // dropped, the group returns {true, true} and its parent becomes partial too.
  std::pair<bool, bool> visit(NodeId n, bool matched_above, bool tested_above) {
    bool matched = false, tested = false;
    // The root is never tested. Without a level the test applies at all depths below it.
    if (n != 0 && filters.global && (!filters.level || *filters.level == tree.depth(n))) {
      tested = true;
      if (tree.is_group(n)) {
        matched = filter::matches_cell(*filters.global, tree.group_value(n));
      } else {
        matched = filter::matches(*filters.global, tree.node_label(n));
      }
    }
    const bool m = matched_above || matched, t = tested_above || tested;
    // Leaves are where nodes are really judged, and a childless group counts as one. A childless
    // root skips this branch and is kept.
    if (n != 0 && tree.children(n).empty()) {
      // The global filter drops a leaf only if something on its path was tested and nothing there
      // matched. A leaf above the tested level, with no tested node on its path, passes.
      bool kept = !(filters.global && t && !m);
      for (const ColumnFilter& c : filters.columns)
        if (kept && !filter::matches_cell(c.groups, tree.cell_value(n, static_cast<std::size_t>(c.column.a)))) kept = false;
      mask[n] = kept;
      // A leaf has nothing below it to lose; the parent learns of a dropped leaf from the first
      // value.
      return {kept, false};
    }
    bool any = false, lost = false;
    // No early exit once a child is kept: the mask needs an answer for the remaining children as
    // well.
    for (NodeId c : tree.children(n)) {
      auto [k, l] = visit(c, m, t);
      any = any || k;
      lost = lost || !k || l;
    }
    // A group stands or falls with its children. Even one that matched goes when the column
    // filters drop all its rows.
    const bool kept = n == 0 || any;
    mask[n] = kept;
    // Appended after the children were visited, so inner groups precede outer ones and the root
    // comes last. The test compares this order too.
    if (kept && lost) partial.push_back(n);
    return {kept, kept && lost};
  }
};

// A row takes three draws whatever the kind and column count, so one seed gives the same keys and
// second values in all cases.
Tree<FRow> fc_tree(std::uint64_t seed, int first_kind, std::size_t columns, bool moves) {
  std::mt19937_64 rng(seed);
  Tree<FRow> t;
  TreeColumn<FRow> level;
  level.value_of = [](const FRow& r) { return r.key; };
  t.level_columns = {level};
  // With no columns the rows still hold their values, but the tree has no column to show them.
  if (columns > 0) t.value_columns.push_back(fc_column("first", &FRow::first));
  if (columns > 1) t.value_columns.push_back(fc_column("second", &FRow::second));
  for (int i = 0; i < 3000; ++i) {
    FRow r;
    r.key = CellValue::text(std::string(1, static_cast<char>('a' + rng() % 6)));
    const std::uint64_t v = rng();
    switch (first_kind) {
      case 0: r.first = CellValue::floating(static_cast<double>(v % 200000) / 100.0 - 500.0); break;
      case 1: r.first = CellValue::integer(static_cast<std::int64_t>(v % 3000) - 1000); break;
      default:  // anything: texts, numbers, Empty
        r.first = v % 3 == 0 ? CellValue::text("T" + std::to_string(v % 70)) : v % 3 == 1 ? CellValue::integer(5) : CellValue{};
    }
    r.second = CellValue::integer(static_cast<std::int64_t>(rng() % 100));
    t.insert_row(std::move(r));
  }
  // A group without children, judged like a row.
  t.group_child(0, CellValue::text("5 empty"));
  if (moves) {
    // Nodes before their parents: the compaction's walks, not its passes.
    std::vector<NodeId> groups;
    // groups[0] is the root, so groups[1] is the first real group. The last one is "5 empty",
    // which gains a child by the first move and is then no longer childless.
    for (NodeId n = 0; n < t.node_count(); ++n)
      if (t.is_group(n)) groups.push_back(n);
    // The first group under the last one, then rows into groups at random.
    t.move_node(groups[1], groups.back(), 0);
    // Adding 1 keeps the root from being picked as the node to move.
    for (int m = 0; m < 30; ++m) t.move_node(1 + rng() % (t.node_count() - 1), groups[rng() % groups.size()], rng() % 5);
  }
  return t;
}

TEST(KeepMaskColumns, SameAsTheNodeByNodeVisit) {
  struct Case {
    const char* name;
    int first_kind;  // 0 floats, 1 integers, 2 mixed cells
    std::size_t columns;
    const char* global;
    std::optional<std::uint16_t> level;
    const char* column_filter;  // on the second column
  };
  const Case cases[] = {
      {"floats, anchored digits", 0, 2, "^5|^6|^7|^8|^9", std::nullopt, ""},
      {"floats, signs and tails", 0, 2, "^-|.50$|!^1&^2", std::nullopt, ""},
      {"integers", 1, 2, "^-1|7", std::nullopt, ""},
      {"mixed cells", 2, 2, "^t1|5", std::nullopt, ""},
      {"group keys", 0, 2, "^b|^e", std::nullopt, ""},
      {"at depth 1", 0, 2, "^c|^5", std::uint16_t{1}, ""},
      {"at depth 2", 0, 2, "^c|^5", std::uint16_t{2}, ""},
      {"no columns: row positions", 0, 0, "^1|7$", std::nullopt, ""},
      {"global and a column filter", 0, 2, "^2|^3", std::nullopt, "^4|^5"},
      {"column filter alone", 1, 2, "", std::nullopt, "1$"},
  };
  for (const Case& c : cases) {
    for (bool moves : {false, true}) {
      const std::string where = std::string(c.name) + (moves ? ", after moves" : "");
      Tree<FRow> t = fc_tree(7, c.first_kind, c.columns, moves);
      t.refresh_aggregates();
      // Checks the premise of the two runs: without it, moves that failed to put a child before
      // its parent would leave one order untested.
      bool parent_after_child = false;
      for (NodeId n = 1; n < t.node_count(); ++n) parent_after_child = parent_after_child || t.parent(n) > n;
      ASSERT_EQ(parent_after_child, moves) << where << ": both orders of the compaction are covered";
      FilterSet f;
      f.text = c.global;
      f.level = c.level;
      const HeaderTree header = flat_header(t);
      if (*c.column_filter) {
        // Column filters are keyed by header path, so the leaf showing column 1, the second, has
        // to be found first.
        for (NodeId leaf : header.leaves())
          if (header.at(leaf).value.kind == HeaderValue::Kind::Column && header.at(leaf).value.a == 1)
            f.columns[header.path_key(leaf)] = c.column_filter;
      }
      const CompiledFilter compiled = filter::compile(f, header);
      ASSERT_FALSE(compiled.empty()) << where;
      ReferenceVisit ref{t, compiled, std::vector<std::uint8_t>(t.node_count(), 0), {}};
      ref.visit(0, false, false);
      const filter::KeepMask got = filter::keep_mask(t, nullptr, compiled);
      EXPECT_EQ(got.mask, ref.mask) << where;
      EXPECT_EQ(got.partial, ref.partial) << where;
      // The root is always in the mask, so more than 1 means that something below it survived.
      const auto kept = std::count(ref.mask.begin(), ref.mask.end(), std::uint8_t{1});
      EXPECT_GT(kept, 1) << where << ": the case should keep something";
      EXPECT_LT(static_cast<std::size_t>(kept), t.node_count()) << where << ": and drop something";

      // The compaction that follows keeps exactly the kept nodes, in order,
      // under their own parents.
      const auto describe = [&](NodeId n) {
        // The prefix keeps a group and a row with equal texts apart. The tree is captured by
        // reference, so the same lambda describes nodes before and after the compaction.
        return t.is_group(n) ? "g:" + t.group_value(n).to_text()
                             : "r:" + t.row(n).first.to_text() + "/" + t.row(n).second.to_text();
      };
      // Recorded before retain, which changes the tree in place. Parents are stored as old ids and
      // translated through the map afterwards.
      std::vector<std::string> kept_nodes;
      std::vector<NodeId> old_parent;
      for (NodeId n = 0; n < t.node_count(); ++n) {
        if (!ref.mask[n]) continue;
        kept_nodes.push_back(describe(n));
        old_parent.push_back(t.parent(n));
      }
      const RetainMap map = t.retain(got.mask);
      ASSERT_FALSE(map.identity) << where;
      ASSERT_EQ(t.node_count(), kept_nodes.size()) << where;
      std::uint64_t next = 0;
      for (NodeId old = 0; old < map.map.size(); ++old) {
        if (!ref.mask[old]) {
          EXPECT_FALSE(map.map[old].has_value()) << where << " node " << old;
          continue;
        }
        // New ids count up over the kept nodes: a mask of 1, 0, 1, 1 maps to 0, none, 1, 2.
        ASSERT_EQ(map.map[old], next) << where << " node " << old;
        EXPECT_EQ(describe(next), kept_nodes[next]) << where << " node " << old;
        if (next != 0) { EXPECT_EQ(t.parent(next), map.map[old_parent[next]]) << where << " node " << old; }
        // A node counts itself plus its children's stored sizes. Those are checked in the same way
        // on their own turn, so a wrong size shows at the lowest node that has it.
        std::uint64_t size = 1;
        for (NodeId ch : t.children(next)) {
          EXPECT_EQ(t.parent(ch), next) << where;
          size += t.subtree_size(ch);
        }
        EXPECT_EQ(t.subtree_size(next), size) << where << " node " << next;
        ++next;
      }
      EXPECT_EQ(t.subtree_size(0), t.node_count()) << where;
    }
  }
}

TEST(KeepMaskColumns, ReaggregatedGroupsHoldTheirKeptRows) {
  // A flat tree (the root's children all rows) and a grouped one: after the
  // filter every group that lost rows holds the folds of the rows left.
  for (bool flat : {true, false}) {
    Tree<FRow> t = fc_tree(11, 0, 2, false);
    if (flat) {
      // No level columns are set, so the rows go straight under the root. They are copied out of t
      // before t is replaced.
      Tree<FRow> f;
      f.value_columns = t.value_columns;
      std::vector<NodeId> rows;
      t.rows_under(0, rows);
      for (NodeId r : rows) f.insert_row(t.row(r));
      t = std::move(f);
    }
    // Changed before the refresh, so both the first folds and those after the filter use Count
    // here.
    t.value_columns[1].aggregate = static_cast<std::uint8_t>(Aggregate::Count);
    t.refresh_aggregates();
    FilterSet fs;
    fs.text = "^1|^2";
    // The group keys are a to f and "5 empty", none of which starts with 1 or 2, so no group can
    // carry its rows through and each row stands on its own text.
    const FilterOutcome out = filter::apply(t, filter::compile(fs, flat_header(t)));
    EXPECT_GT(out.dropped, 0u);
    EXPECT_TRUE(out.na_columns.empty());
    std::vector<NodeId> rows;
    for (NodeId g = 0; g < t.node_count(); ++g) {
      if (!t.is_group(g)) continue;
      rows.clear();
      t.rows_under(g, rows);
      // A group emptied by the filter must be gone, and so must "5 empty", which had no rows to
      // begin with.
      ASSERT_FALSE(rows.empty());
      // Floating sums depend on the order of addition, and the check below is for equality, so the
      // rows are added in the order rows_under lists them.
      double sum = 0;
      for (NodeId r : rows) {
        const std::string text = t.row(r).first.to_text();
        EXPECT_TRUE(text[0] == '1' || text[0] == '2') << text;
        sum += *t.row(r).first.as_float();
      }
      ASSERT_EQ(t.aggregates(g).size(), 2u);
      EXPECT_EQ(t.aggregates(g)[0], CellValue::floating(sum)) << (flat ? "flat" : "grouped") << " group " << g;
      EXPECT_EQ(t.aggregates(g)[1], CellValue::integer(static_cast<std::int64_t>(rows.size())));
    }
  }
}

}  // namespace
}  // namespace table
