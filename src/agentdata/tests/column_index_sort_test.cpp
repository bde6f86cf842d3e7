// Column indexes (an equality or range on a non-key column among a
// condition's AND terms) and the full sort over word-keyed items answer
// exactly what the plain scan and a plain stable sort answer.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "agentdata/sqlish.hpp"
#include "column_fixture.hpp"

namespace agentdata::column_index_sort {
namespace {

using agentdata::fixture::column;

// One table "t" (id, grp, tag, word, num) with primary key id, stored in
// key order. grp: small ints with NULLs; tag: short texts with NULLs;
// word: texts sharing long prefixes, some longer than the sort's words,
// some with a zero byte, some equal; num: ints and floats mixed (NaN
// among them when `nan`) or floats alone.
struct World {
  SchemaDescription description;
  TableMap tables;
  KeyIndexes keys;

  World(std::size_t rows, std::uint32_t seed, bool mixed_numbers, bool nan) {
    description.name = "s";
    TableDescription t;
    t.name = "t";
    t.columns = {column("id", "bigint"), column("grp", "integer"), column("tag", "text"), column("word", "text"),
                 column("num", "double precision")};
    t.primary_key = {"id"};
    description.tables.push_back(t);
    std::mt19937 rng(seed);
    const char* heads[] = {"", "2026-06-", "2026-06-1", "a very long shared prefix of texts/"};
    std::vector<Row>& out = tables["t"];
    for (std::size_t i = 0; i < rows; ++i) {
      Value grp = rng() % 6 == 0 ? Value{} : Value::integer(static_cast<std::int64_t>(rng() % 5));
      Value tag = rng() % 5 == 0 ? Value{} : Value::text(std::string(1, static_cast<char>('a' + rng() % 4)));
      std::string w = heads[seed % 4];
      const std::size_t tail = rng() % 30;
      for (std::size_t k = 0; k < tail; ++k) w += static_cast<char>('0' + rng() % 3);
      if (rng() % 17 == 0) w += std::string(1, '\0');
      Value num = Value::real(static_cast<double>(rng() % 7) / 2);
      if (mixed_numbers && rng() % 3 == 0) num = Value::integer(static_cast<std::int64_t>(rng() % 4));
      if (nan && rng() % 11 == 0) num = Value::real(std::numeric_limits<double>::quiet_NaN());
      out.push_back(Row{{"id", Value::integer(static_cast<std::int64_t>(i))},
                        {"grp", grp},
                        {"tag", tag},
                        {"word", Value::text(w)},
                        {"num", num}});
    }
  }
  MockSchema schema(bool indexed) { return MockSchema{&description, &tables, nullptr, indexed ? &keys : nullptr}; }
};

std::string show(const std::vector<std::vector<Value>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (const Value& v : row) out += v.to_sql_literal() + ",";
    out += "\n";
  }
  return out;
}

std::string answer(const MockSchema& schema, const std::string& sql) {
  auto r = sqlish::query(schema, sql);
  if (auto* e = std::get_if<SqlError>(&r)) return "error: " + e->message;
  return show(std::get<QueryResult>(r).rows);
}

// SELECT * FROM t ORDER BY the keys, as a stable sort of the stored rows by
// the store's compare, key after key.
std::string sorted_by_compare(const World& w, const std::vector<std::pair<std::string, bool>>& keys) {
  std::vector<const Row*> rows;
  for (const Row& r : w.tables.at("t")) rows.push_back(&r);
  std::stable_sort(rows.begin(), rows.end(), [&](const Row* a, const Row* b) {
    for (const auto& [name, ascending] : keys) {
      const auto o = Value::compare(record_value(*a, name), record_value(*b, name));
      if (o != 0) return ascending ? o < 0 : o > 0;
    }
    return false;
  });
  std::vector<std::vector<Value>> out;
  for (const Row* r : rows) {
    std::vector<Value> values;
    for (const auto& cell : *r) values.push_back(cell.second);
    out.push_back(std::move(values));
  }
  return show(out);
}

TEST(ColumnIndexPaths, AgreeWithThePlainScan) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    World w(300, seed, seed % 2 == 0, false);
    std::mt19937 rng(seed * 7);
    for (int i = 0; i < 30; ++i) {
      const int g = static_cast<int>(rng() % 7) - 1;
      const char t = static_cast<char>('a' + rng() % 5);
      const std::string limit = rng() % 2 ? fmt::format(" LIMIT {}", rng() % 20) : "";
      const std::vector<std::string> statements = {
          fmt::format("SELECT * FROM t WHERE grp = {}", g),
          fmt::format("SELECT * FROM t WHERE grp = {} AND tag = '{}'", g, t),
          fmt::format("SELECT id, tag FROM t WHERE tag = '{}' AND grp >= {} ORDER BY id DESC{}", t, g, limit),
          fmt::format("SELECT * FROM t WHERE grp IN ({}, NULL, {}) AND id > {}{}", g, g + 2, rng() % 200, limit),
          fmt::format("SELECT * FROM t WHERE tag >= '{}' AND tag < 'd' ORDER BY tag, id DESC", t),
          fmt::format("SELECT * FROM t WHERE grp = {}.0 AND tag <> '{}'", g, t),
          fmt::format("SELECT * FROM t WHERE grp = '{}'", g),
          fmt::format("SELECT * FROM t WHERE grp = NULL OR tag = '{}'", t),
          fmt::format("SELECT * FROM t WHERE grp < {} AND grp > {} AND tag IS NOT NULL", g, g - 3),
          fmt::format("SELECT * FROM (SELECT id, grp, tag FROM t WHERE tag = '{}') q WHERE grp = {} ORDER BY grp{}",
                      t, g, limit),
      };
      for (const std::string& sql : statements) {
        ASSERT_EQ(answer(w.schema(true), sql), answer(w.schema(false), sql)) << "seed " << seed << ": " << sql;
      }
    }
  }
}

TEST(ColumnIndexPaths, AColumnOfMixedKindsTakesTheScan) {
  World w(50, 1, false, false);
  w.tables["t"][7][1].second = Value::text("7");  // grp now mixes ints and a text
  const TableDescription& table = w.description.tables[0];
  EXPECT_EQ(w.keys.column(table, w.tables["t"], "grp"), nullptr);
  EXPECT_NE(w.keys.column(table, w.tables["t"], "tag"), nullptr);
  EXPECT_EQ(w.keys.column(table, w.tables["t"], "nope"), nullptr);
  const std::string sql = "SELECT * FROM t WHERE grp = 7 OR grp = '7'";
  EXPECT_EQ(answer(w.schema(true), sql), answer(w.schema(false), sql));
  const std::string both = "SELECT * FROM t WHERE grp = '7' AND tag IS NULL";
  EXPECT_EQ(answer(w.schema(true), both), answer(w.schema(false), both));
}

TEST(CopiedCells, AScanOfManyRecordsAnswersAsTheRecordsDo) {
  // Past a few thousand records a scan reads the condition's columns from
  // per-column copies; records without a cell of the name, or with their
  // cells in another order, must answer as they do when read themselves.
  World w(5000, 3, true, true);
  std::vector<Row>& rows = w.tables["t"];
  rows[5].erase(rows[5].begin() + 1);               // no grp cell
  std::swap(rows[9][2], rows[9][3]);                // tag and word swapped
  rows[11].push_back({"tag", Value::text("shadow")});  // a second tag cell, never read
  rows[4000][2].second = Value::integer(3);         // a tag of another kind
  std::mt19937 rng(11);
  for (int i = 0; i < 12; ++i) {
    const int g = static_cast<int>(rng() % 6) - 1;
    const char t = static_cast<char>('a' + rng() % 5);
    const std::vector<std::string> statements = {
        fmt::format("SELECT * FROM t WHERE grp = {} OR tag = '{}'", g, t),
        fmt::format("SELECT id FROM t WHERE grp IS NULL OR word LIKE '%{}1%'", g + 1),
        fmt::format("SELECT * FROM t WHERE num > {}.5 AND tag IS NOT NULL ORDER BY word, id DESC", g),
        fmt::format("SELECT * FROM t WHERE (grp, tag) IN (({}, '{}'), (1, 'b')) ORDER BY num", g, t),
        fmt::format("SELECT id, tag FROM t WHERE tag <> '{}' AND grp <= {} ORDER BY tag DESC LIMIT 30", t, g),
        fmt::format("SELECT * FROM t WHERE tag = '{}' AND num <> {}", t, g),
        "SELECT * FROM t WHERE word ILIKE '2026%' AND id >= 100",
        "SELECT * FROM t WHERE tag = 3 OR tag = 'shadow'",
        // Sorts over many records read their keys from copies too.
        "SELECT * FROM t ORDER BY tag DESC, word, id LIMIT 40",
        "SELECT * FROM t ORDER BY word, grp DESC",
        fmt::format("SELECT id, word FROM t WHERE grp >= {} ORDER BY tag, grp DESC LIMIT 100 OFFSET 7", g),
        "SELECT * FROM t ORDER BY grp, num, id DESC",
    };
    for (const std::string& sql : statements) {
      ASSERT_EQ(answer(w.schema(true), sql), answer(w.schema(false), sql)) << sql;
    }
  }
}

TEST(FullSort, OrdersAsAStableSortByTheStoresCompare) {
  // Keys that fit the sort's words, that share prefixes, that outrun the
  // words, repeat an earlier key, are NULL or constant, mix integers and
  // floats, or hold NaN (which the words never take).
  const std::vector<std::vector<std::pair<std::string, bool>>> orders = {
      {{"word", true}},
      {{"word", false}, {"id", true}},
      {{"tag", true}, {"word", false}},
      {{"grp", false}, {"tag", true}, {"word", true}},
      {{"tag", false}, {"tag", true}, {"grp", true}},
      {{"num", true}, {"word", true}},
      {{"num", false}, {"id", false}},
      {{"grp", true}, {"num", true}, {"tag", false}, {"word", true}},
  };
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    World w(400, seed, seed % 2 == 1, seed % 3 == 0);
    for (const auto& keys : orders) {
      std::string sql = "SELECT * FROM t ORDER BY ";
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) sql += ", ";
        sql += keys[i].first + (keys[i].second ? "" : " DESC");
      }
      // NaN ties with every number, which is no order to sort by; with NaN
      // about, only agreement with the index-free run is asked for.
      if (seed % 3 == 0 && std::find_if(keys.begin(), keys.end(), [](const auto& k) { return k.first == "num"; }) !=
                               keys.end()) {
        EXPECT_EQ(answer(w.schema(true), sql), answer(w.schema(false), sql)) << sql;
        continue;
      }
      EXPECT_EQ(answer(w.schema(true), sql), sorted_by_compare(w, keys)) << "seed " << seed << ": " << sql;
    }
  }
}

TEST(FullSort, NullOrEqualKeysLeaveTheOrderToTheNextKey) {
  World w(120, 5, false, false);
  for (Row& r : w.tables["t"]) {
    r[2].second = Value{};              // tag NULL throughout
    r[3].second = Value::text("same");  // word equal throughout
  }
  for (const std::string order : {"tag, id DESC", "word DESC, tag, grp, id DESC", "tag DESC, word, grp DESC"}) {
    const std::string sql = "SELECT * FROM t ORDER BY " + order;
    std::vector<std::pair<std::string, bool>> keys;
    if (order == "tag, id DESC") keys = {{"tag", true}, {"id", false}};
    else if (order == "word DESC, tag, grp, id DESC") keys = {{"word", false}, {"tag", true}, {"grp", true}, {"id", false}};
    else keys = {{"tag", false}, {"word", true}, {"grp", false}};
    EXPECT_EQ(answer(w.schema(true), sql), sorted_by_compare(w, keys)) << sql;
  }
}

}  // namespace
}  // namespace agentdata::column_index_sort
