/*
 * Tests the path from a query page to what the grid shows, with pages built by hand. A page
 * becomes a grid with cells, row keys and a tree model, and later pages are joined to an earlier
 * snapshot. A snapshot can then be sorted and filtered into a projection without changing its own
 * rows. The tests mostly compare row keys in order, so one expected list covers both which rows
 * are present and how they are arranged. The last tests cover migration comparison, prepared work
 * items and the statement cache.
 */
#include <gtest/gtest.h>

#include "agentdata-pane/contract.hpp"
#include "agentdata-pane/snapshot.hpp"
#include "table/header.hpp"

namespace agentdata_pane {
namespace {

using agentdata::ColumnType;
using K = ColumnType::Kind;

// Rows are taken as given, with no check against the column count, so a test can pass a row
// shorter than the header. `more` becomes the page's truncated flag.
QueryPage page(std::vector<std::pair<std::string, K>> cols, std::vector<std::vector<Value>> rows, bool more = false) {
  QueryPage p;
  for (auto& [n, k] : cols) p.columns.emplace_back(n, ColumnType::of(k));
  p.rows = std::move(rows);
  p.truncated = more;
  p.executed_as = "tester";
  return p;
}

Value I(std::int64_t v) { return Value::integer(v); }
Value T(std::string s) { return Value::text(std::move(s)); }

std::vector<std::string> keys_of(const RowModel& m) {
  std::vector<std::string> out;
  for (const auto& r : *m.rows) out.push_back(r.key);
  return out;
}

// Two snapshots show the same thing: grid, keys, model rows and the tree's
// cells, leaf by leaf.
void expect_same(const RowsSnapshot& a, const RowsSnapshot& b) {
  EXPECT_EQ(a.grid.columns, b.grid.columns);
  EXPECT_EQ(a.grid.rows, b.grid.rows);
  EXPECT_EQ(a.grid.truncated, b.grid.truncated);
  EXPECT_EQ(a.keys, b.keys);
  EXPECT_EQ(a.model.columns, b.model.columns);
  EXPECT_EQ(*a.model.rows, *b.model.rows);
  // This has to be an ASSERT: the loop below uses node ids from `a` to read `b`, so a smaller tree
  // in `b` must end the comparison here. Node 0 is the root, so the leaves start at 1.
  ASSERT_EQ(a.model.tree->node_count(), b.model.tree->node_count());
  for (table::NodeId n = 1; n < a.model.tree->node_count(); ++n) {
    for (std::size_t c = 0; c < a.model.columns.size(); ++c) {
      EXPECT_EQ(a.model.tree->cell_value(n, c), b.model.tree->cell_value(n, c)) << n << "," << c;
    }
  }
}

// The limit is 2048 characters, and a cut text gets an ellipsis as character 2049. A text of
// exactly 2048 is left whole. The 1500 three-byte characters take 4500 bytes and must still pass
// uncut, which a limit counted in bytes would fail.
TEST(CellText, CountsCharactersNotBytes) {
  const std::string three_byte = "\u20ac";  // 3 bytes, one character
  struct Case {
    std::string in;
    std::size_t chars_out;
    bool cut;
  } cases[] = {
      {std::string(2048, 'a'), 2048, false},
      {std::string(2049, 'a'), 2049, true},
      {[&] { std::string s; for (int i = 0; i < 1500; ++i) s += three_byte; return s; }(), 1500, false},
      {[&] { std::string s; for (int i = 0; i < 2100; ++i) s += three_byte; return s; }(), 2049, true},
      {"", 0, false},
  };
  for (const auto& c : cases) {
    const std::string out = snapshot::cell_text(c.in);
    std::size_t chars = 0;
    // UTF-8 continuation bytes have 10 as their top bits, so counting the other bytes counts
    // characters: the three bytes E2 82 AC add one.
    for (unsigned char b : out) chars += (b & 0xC0) != 0x80;
    EXPECT_EQ(chars, c.chars_out);
    EXPECT_EQ(out.ends_with("\u2026"), c.cut);
    if (!c.cut) {
      EXPECT_EQ(out, c.in);
    }
  }
}

TEST(Cells, ValueKinds) {
  EXPECT_TRUE(snapshot::cell(Value::null()).is_empty());
  EXPECT_EQ(snapshot::cell(I(7)), table::CellValue::integer(7));
  // A numeric stays text so that its written scale survives; as a floating value, 1.50 would lose
  // its last zero.
  EXPECT_EQ(snapshot::cell(Value::numeric("1.50")), table::CellValue::text("1.50"));
  EXPECT_EQ(snapshot::cell(Value::real(2.5)), table::CellValue::floating(2.5));
  EXPECT_EQ(snapshot::cell(Value::boolean(true)), table::CellValue::boolean(true));
  // The 2048 kept characters are one byte each, and the ellipsis takes three bytes in UTF-8, so
  // the size in bytes is 2051.
  EXPECT_EQ(snapshot::cell(T(std::string(3000, 'x'))).as_text()->size(), 2048u + 3u);
}

TEST(Keys, UsableKeysAndRowKeys) {
  const auto g = GridPage::from_page(page({{"id", K::Int}, {"name", K::Text}}, {{I(1), T("a")}, {I(2), T("b")}}));
  using Keys = std::optional<std::vector<std::string>>;
  EXPECT_EQ(snapshot::usable_keys(g, Keys{{"id"}}), Keys({"id"}));
  EXPECT_EQ(snapshot::usable_keys(g, std::nullopt), std::nullopt);
  EXPECT_EQ(snapshot::usable_keys(g, Keys{{"missing"}}), std::nullopt);
  EXPECT_EQ(snapshot::row_key(g, 1, Keys{{"id"}}), "2");
  // One key column gives the bare text, several give a JSON array of texts. The integer 2 is
  // therefore written as a quoted string.
  EXPECT_EQ(snapshot::row_key(g, 1, Keys{{"id", "name"}}), "[\"2\",\"b\"]");
  // Without a usable key the row is named by its position, counted from 1: index 1 gives #2.
  EXPECT_EQ(snapshot::row_key(g, 1, Keys{{"missing"}}), "#2");
  EXPECT_EQ(snapshot::row_key(g, 0, std::nullopt), "#1");

  const auto dup = GridPage::from_page(page({{"id", K::Int}}, {{I(1)}, {I(1)}}));
  // Both rows have id 1, so the column cannot tell them apart and the whole key is refused.
  EXPECT_EQ(snapshot::usable_keys(dup, Keys{{"id"}}), std::nullopt);
  // A row shorter than the key column's position falls back to its position.
  const auto shortrow = GridPage::from_page(page({{"a", K::Int}, {"id", K::Int}}, {{I(1), I(5)}, {I(2)}}));
  EXPECT_EQ(snapshot::row_key(shortrow, 1, Keys{{"id"}}), "#2");
}

TEST(Model, ColumnsOrderAndSkippedPositions) {
  const auto g = GridPage::from_page(page({{"id", K::Int}, {"name", K::Text}}, {{I(1), T("a")}, {I(2), T("b")}}));
  // The last argument lists grid rows in display order. The grid has two rows, so 7 is skipped,
  // and the model shows grid row 1 and then grid row 0.
  const RowModel m = snapshot::build(g, std::nullopt, {1, 7, 0});
  ASSERT_EQ(m.columns.size(), 3u);
  // The model puts a "#" column before the grid's own, which shifts id to index 1 and name to
  // index 2. The integer column is the right-aligned one.
  EXPECT_EQ(m.columns[0].title, "#");
  EXPECT_TRUE(m.columns[1].right_aligned);
  EXPECT_FALSE(m.columns[2].right_aligned);
  EXPECT_EQ(keys_of(m), (std::vector<std::string>{"#2", "#1"}));
  // `position` is the row's index in the grid, not its place in the model: the first row shown is
  // grid row 1.
  EXPECT_EQ((*m.rows)[0].position, 1u);
  // The tree reads the key, then the values; a root and two leaves.
  EXPECT_EQ(m.tree->node_count(), 3u);
  EXPECT_EQ(m.tree->cell_value(1, 0), table::CellValue::text("#2"));
  EXPECT_EQ(m.tree->cell_value(1, 2), table::CellValue::text("b"));
  const RowModel none = snapshot::build(g, std::nullopt, {});
  // An empty order still produces the columns, so a result with no visible rows keeps its header.
  EXPECT_EQ(none.columns.size(), 3u);
  EXPECT_EQ(none.row_count(), 0u);
}

std::vector<std::vector<Value>> id_rows(std::int64_t from, std::int64_t n) {
  std::vector<std::vector<Value>> out;
  // Ids run from `from` to `from + n - 1`. Names repeat every seven ids, so ids 0 and 7 both get
  // r0.
  for (std::int64_t i = from; i < from + n; ++i) out.push_back({I(i), T("r" + std::to_string(i % 7))});
  return out;
}

// Joining a page incrementally must give the same snapshot as rebuilding everything. The awkward
// cases are a second page with ids 3 to 6 after a first with 0 to 4, so 3 and 4 come twice, and a
// row with an id but no name cell while the key needs both.
TEST(NextPage, IncrementalEqualsRebuilt) {
  const std::vector<std::pair<std::string, K>> cols{{"id", K::Int}, {"name", K::Text}};
  struct Case {
    const char* what;
    std::optional<std::vector<std::string>> keys;
    std::vector<std::vector<std::vector<Value>>> pages;
  } cases[] = {
      {"keyed pages", std::vector<std::string>{"id"}, {id_rows(0, 5), id_rows(5, 5), id_rows(10, 3)}},
      {"no keys", std::nullopt, {id_rows(0, 5), id_rows(5, 5)}},
      {"a later page repeats a key", std::vector<std::string>{"id"}, {id_rows(0, 5), id_rows(3, 4), id_rows(20, 2)}},
      {"a later row lacks its key", std::vector<std::string>{"name", "id"}, {id_rows(0, 3), {{I(9)}}}},
  };
  for (const auto& c : cases) {
    SharedRows inc = rows::first_page(page(cols, c.pages[0], true), c.keys);
    // Both chains start from one snapshot and then each continues from its own result, so a
    // difference made by one page would also carry into the next.
    SharedRows full = inc;
    for (std::size_t p = 1; p < c.pages.size(); ++p) {
      // Every page but the last is marked as having more to come.
      const QueryPage next = page(cols, c.pages[p], p + 1 < c.pages.size());
      auto a = rows::next_page(*inc, next);
      auto b = rows::next_page_rebuilt(*full, next);
      ASSERT_TRUE(a && b) << c.what;
      inc = *a;
      full = *b;
      SCOPED_TRACE(c.what);
      expect_same(*inc, *full);
    }
  }
}

TEST(NextPage, RefusesOtherColumnsAndKeepsTheBase) {
  SharedRows base = rows::first_page(page({{"id", K::Int}, {"name", K::Text}}, id_rows(0, 2), true), std::nullopt);
  // The column names match here but the second type differs, and that is enough to refuse the
  // page. The next call adds a column and is refused even though it brings no rows.
  EXPECT_FALSE(rows::next_page(*base, page({{"id", K::Int}, {"name", K::Int}}, id_rows(2, 2))));
  EXPECT_FALSE(rows::next_page(*base, page({{"id", K::Int}, {"name", K::Text}, {"x", K::Int}}, {})));
  EXPECT_EQ(base->row_count(), 2u);
  auto joined = rows::next_page(*base, page({{"id", K::Int}, {"name", K::Text}}, id_rows(2, 2), false));
  ASSERT_TRUE(joined);
  EXPECT_EQ((*joined)->row_count(), 4u);
  EXPECT_FALSE((*joined)->grid.truncated);
  // Joining returns a new snapshot: the base still has its two rows and its truncated flag after
  // the joined one has four rows and no flag.
  EXPECT_TRUE(base->grid.truncated);
}

TEST(Projection, SortStableNullLastAndFilter) {
  const auto p = page({{"id", K::Int}, {"v", K::Int}, {"t", K::Text}},
                      {{I(1), I(3), T("pear")},
                       {I(2), Value::null(), T("apple")},
                       {I(3), I(1), T("plum")},
                       {I(4), I(3), T("apple")},
                       {I(5)}});
  SharedRows snap = rows::first_page(p, std::vector<std::string>{"id"});
  auto order = [](const SharedProjection& pr) { return keys_of(pr->model); };
  const table::FilterSet none;
  // The v values are 3, null, 1, 3 and a missing cell. Ascending puts id 3 first, then ids 1 and
  // 4, which tie and keep their page order, then the null and the missing cell.
  EXPECT_EQ(order(rows::project(*snap, ResultSort{"v", ResultSort::Direction::Ascending}, none)),
            (std::vector<std::string>{"3", "1", "4", "2", "5"}));
  // Descending does not simply reverse the ascending order: the tied ids 1 and 4 stay in page
  // order, and the empty cells stay last.
  EXPECT_EQ(order(rows::project(*snap, ResultSort{"v", ResultSort::Direction::Descending}, none)),
            (std::vector<std::string>{"1", "4", "3", "2", "5"}));
  // A sort on a column the page does not have leaves the page order as it was.
  EXPECT_EQ(order(rows::project(*snap, ResultSort{"nope", ResultSort::Direction::Descending}, none)),
            (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // A column filter on "t" (header leaves: the tree column, "#", id, v, t) and the grid's global filter (on the key column).
  table::FilterSet apples;
  apples.columns[table::flat_header(*snap->model.tree).path_key(table::flat_header(*snap->model.tree).leaves()[4])] =
      "apple";
  const auto filtered = rows::project(*snap, ResultSort{"id", ResultSort::Direction::Descending}, apples);
  // Ids 2 and 4 hold apple, and the descending sort on id then puts 4 first. The tree shrinks with
  // them to a root and two leaves.
  EXPECT_EQ(order(filtered), (std::vector<std::string>{"4", "2"}));
  EXPECT_EQ(filtered->model.tree->node_count(), 3u);
  table::FilterSet by_key;
  // The bar separates alternatives, so a row stays when its key matches either 1 or 3.
  by_key.text = "1|3";
  EXPECT_EQ(order(rows::project(*snap, std::nullopt, by_key)), (std::vector<std::string>{"1", "3"}));
}

TEST(KeyValues, OnlyWithUsableKeys) {
  const auto p = page({{"id", K::Int}, {"name", K::Text}}, {{I(1), T("a")}, {I(2), T("b")}});
  SharedRows keyed = rows::first_page(p, std::vector<std::string>{"id"});
  EXPECT_EQ(rows::key_values(*keyed, 1), (std::vector<Value>{I(2)}));
  // Index 2 is one past the last of the two rows and gives nullopt, the same answer as for a
  // snapshot without keys.
  EXPECT_EQ(rows::key_values(*keyed, 2), std::nullopt);
  SharedRows plain = rows::first_page(p, std::nullopt);
  EXPECT_EQ(rows::key_values(*plain, 0), std::nullopt);
}

TEST(Versions, EveryFieldCounts) {
  agentdata::Migration m{1, "note", "ann", 5, "ALTER", {agentdata::MigrationState::Kind::RehearsalFailed, "boom"}};
  auto other = m;
  // Only the message inside the state differs, so a comparison that stopped at the state's kind
  // would miss it.
  other.state.message = "bang";
  EXPECT_TRUE(snapshot::same_versions({m}, {m}));
  EXPECT_FALSE(snapshot::same_versions({m}, {other}));
  EXPECT_FALSE(snapshot::same_versions({m}, {m, m}));
}

TEST(Prepare, ItemsProduceTheirResults) {
  auto pg = std::make_shared<const QueryPage>(page({{"id", K::Int}}, {{I(1)}, {I(2)}}, true));
  // Generation 7 and tab 3 come back unchanged in the result. The null last field means there is
  // no base snapshot, so the page is prepared as a first page.
  PrepItem first{prep::Rows{pg, std::vector<std::string>{"id"}, 7, 3, nullptr}};
  auto r = std::get<prepared::RowsReady>(first.prepare());
  EXPECT_EQ(r.generation, 7u);
  EXPECT_EQ(r.tab, 3u);
  ASSERT_TRUE(r.rows && *r.rows);
  EXPECT_EQ((*r.rows)->keys, std::vector<std::string>{"id"});
  auto other = std::make_shared<const QueryPage>(page({{"id", K::Text}}, {{T("x")}}));
  PrepItem mismatch{prep::Rows{other, std::nullopt, 8, 3, *r.rows}};
  // The id column is Text here but Int in the base, so the pages cannot be joined. That is
  // reported through an empty `rows` in an ordinary RowsReady.
  EXPECT_FALSE(std::get<prepared::RowsReady>(mismatch.prepare()).rows);
  PrepItem project{prep::Project{{}, ResultSort{"id", ResultSort::Direction::Descending}, *r.rows, 2, 3}};
  auto pr = std::get<prepared::ProjectionReady>(project.prepare());
  EXPECT_EQ(keys_of(pr.projection->model), (std::vector<std::string>{"2", "1"}));
  // The failure result matches the kind of item, so a failed projection is reported as
  // ProjectionFailed.
  EXPECT_TRUE(std::holds_alternative<prepared::ProjectionFailed>(project.failure("x")));
}

TEST(ClassifyCache, TokenisesOncePerVersion) {
  ClassifyCache cache;
  EXPECT_EQ(cache.classify(1, "SELECT 1"), agentdata::StatementKind::Read);
  EXPECT_EQ(cache.classify(1, "SELECT 1"), agentdata::StatementKind::Read);
  // The second call with version 1 is answered from the cache, so there is one miss for two calls;
  // version 2 then adds the second.
  EXPECT_EQ(cache.misses(), 1u);
  EXPECT_EQ(cache.classify(2, "DELETE FROM x"), agentdata::StatementKind::Write);
  EXPECT_EQ(cache.misses(), 2u);
}

}  // namespace
}  // namespace agentdata_pane
