// The primary-key paths (key equality and ranges, ORDER BY key with a
// LIMIT, LIMIT 0, early stops) answer exactly what the plain scan answers.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>

#include "agentdata/sqlish.hpp"
#include "column_fixture.hpp"

namespace agentdata {
namespace {

using agentdata::fixture::column;

// One table "t" (id, grp, note) with primary key id. `shape` picks the key
// column's contents: 0 unique ints in shuffled order, 1 ints with
// duplicates and NULLs, 2 unique texts, 3 mixed ints and texts, 4 ints
// stored in key order with ties.
struct World {
  SchemaDescription description;
  TableMap tables;
  KeyIndexes keys;

  World(int shape, std::size_t rows, std::uint32_t seed) {
    description.name = "s";
    TableDescription t;
    t.name = "t";
    t.columns = {column("id", shape == 2 ? "text" : "bigint"), column("grp", "integer"), column("note", "text")};
    t.primary_key = {"id"};
    description.tables.push_back(t);
    std::mt19937 rng(seed);
    std::vector<Row>& out = tables["t"];
    std::vector<std::int64_t> ids(rows);
    for (std::size_t i = 0; i < rows; ++i) ids[i] = static_cast<std::int64_t>(i) * 3 - 40;
    std::shuffle(ids.begin(), ids.end(), rng);
    for (std::size_t i = 0; i < rows; ++i) {
      Value id = Value::integer(ids[i]);
      if (shape == 1) id = rng() % 7 == 0 ? Value{} : Value::integer(static_cast<std::int64_t>(rng() % 40));
      if (shape == 2) id = Value::text(fmt::format("k{:03}", ids[i] + 40));
      if (shape == 3 && i % 5 == 0) id = Value::text(fmt::format("x{}", i));
      if (shape == 4) id = Value::integer(static_cast<std::int64_t>(i / 3) - 5);
      out.push_back(Row{{"id", id},
                        {"grp", Value::integer(static_cast<std::int64_t>(rng() % 4))},
                        {"note", rng() % 3 ? Value::text("n") : Value{}}});
    }
  }
  MockSchema schema(bool indexed) { return MockSchema{&description, &tables, nullptr, indexed ? &keys : nullptr}; }
};

std::string answer(const MockSchema& schema, const std::string& sql) {
  auto r = sqlish::query(schema, sql);
  if (auto* e = std::get_if<SqlError>(&r)) return "error: " + e->message;
  std::string out;
  for (const auto& row : std::get<QueryResult>(r).rows) {
    for (const Value& v : row) out += v.to_sql_literal() + ",";
    out += "\n";
  }
  return out;
}

std::vector<std::string> statements(int shape, std::mt19937& rng) {
  auto lit = [&] {
    const auto n = static_cast<std::int64_t>(rng() % 120) - 50;
    return shape == 2 ? fmt::format("'k{:03}'", n + 40) : std::to_string(n);
  };
  const char* ops[] = {"=", "<", "<=", ">", ">=", "<>"};
  std::vector<std::string> out;
  for (int i = 0; i < 40; ++i) {
    const std::string op = ops[rng() % 6];
    const std::string limit = fmt::format(" LIMIT {}", rng() % 6);
    const std::string offset = rng() % 2 ? fmt::format(" OFFSET {}", rng() % 4) : "";
    out.push_back(fmt::format("SELECT * FROM t WHERE id {} {}", op, lit()));
    out.push_back(fmt::format("SELECT id, grp FROM t WHERE grp = {} AND id {} {}{}", rng() % 4, op, lit(), limit));
    out.push_back(fmt::format("SELECT * FROM t WHERE id >= {} AND id < {} OR grp = 1", lit(), lit()));
    out.push_back(fmt::format("SELECT * FROM t ORDER BY id{}{}{}", rng() % 2 ? " DESC" : "", limit, offset));
    out.push_back(fmt::format("SELECT * FROM t WHERE note IS NULL ORDER BY id DESC{}", limit));
    out.push_back(fmt::format("SELECT id, grp FROM t WHERE grp <> {} ORDER BY id{}", rng() % 4, offset));
    out.push_back(fmt::format("SELECT * FROM t WHERE id >= {} ORDER BY id{}", lit(), rng() % 2 ? limit : ""));
    out.push_back(fmt::format("SELECT * FROM t WHERE id > {}{}{}", lit(), limit, offset));
    out.push_back(fmt::format("SELECT * FROM t ORDER BY grp, id{}", limit));
    out.push_back(fmt::format("SELECT * FROM t WHERE id IN ({}, {}, NULL, {}) ORDER BY id DESC", lit(), lit(), lit()));
    out.push_back(fmt::format("SELECT * FROM t WHERE id > {} AND id IN ({}, {}) AND id <= {}", lit(), lit(), lit(), lit()));
  }
  // Key comparisons ANDed together, an inequality among them or not: their
  // runs meet in one run or in none.
  for (int i = 0; i < 30; ++i) {
    const std::string a = ops[rng() % 6], x = lit(), b = ops[rng() % 6], y = lit();
    out.push_back(fmt::format("SELECT id FROM t WHERE id {} {} AND id {} {}", a, x, b, y));
    out.push_back(fmt::format("SELECT id FROM t WHERE id {} {} AND grp < 3 AND id {} {}", a, x, b, y));
  }
  out.push_back("SELECT * FROM t WHERE id = NULL");
  out.push_back("SELECT * FROM t ORDER BY id LIMIT 0");
  out.push_back("SELECT nope FROM t LIMIT 0");  // errors stay errors
  return out;
}

TEST(KeyIndexPaths, AgreeWithThePlainScanOnGeneratedTables) {
  for (int shape = 0; shape < 5; ++shape) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      World w(shape, 60, seed);
      std::mt19937 rng(seed * 31 + static_cast<std::uint32_t>(shape));
      for (const std::string& sql : statements(shape, rng)) {
        ASSERT_EQ(answer(w.schema(true), sql), answer(w.schema(false), sql)) << "shape " << shape << ": " << sql;
      }
    }
  }
}

TEST(DerivedTables, AnOuterLimitBoundsTheInnerRunWithoutChangingTheAnswer) {
  // The same statement with an always-true outer condition is run whole.
  const char* always = " WHERE grp IS NULL OR grp IS NOT NULL";
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    World w(seed % 2 ? 0 : 1, 50, seed);
    std::mt19937 rng(seed);
    for (int i = 0; i < 30; ++i) {
      const std::string inner_order = rng() % 2 ? fmt::format(" ORDER BY grp{}", rng() % 2 ? " DESC" : "") : "";
      const std::string inner = fmt::format("SELECT id AS k, grp, note FROM t WHERE id > {}{}",
                                            static_cast<int>(rng() % 60) - 45, inner_order);
      const char* outer_orders[] = {"", " ORDER BY k", " ORDER BY k DESC", " ORDER BY note, k", " ORDER BY grp"};
      const std::string order = outer_orders[rng() % 5];
      const std::string page = fmt::format(" LIMIT {} OFFSET {}", rng() % 5, rng() % 3);
      const std::string bounded = "SELECT k, grp FROM (" + inner + ") q" + order + page;
      const std::string whole = "SELECT k, grp FROM (" + inner + ") q" + always + order + page;
      ASSERT_EQ(answer(w.schema(true), bounded), answer(w.schema(false), whole)) << bounded;
    }
  }
  // Errors inside a derived table come before the outer query's.
  World w(0, 5, 1);
  EXPECT_EQ(answer(w.schema(true), "SELECT * FROM (SELECT nope FROM t) q WHERE zip = 1"),
            "error: column \"nope\" does not exist");
}

// Column names and types, then the rows: what a reader of the result sees.
std::string shown(const MockSchema& schema, const std::string& sql) {
  auto r = sqlish::query(schema, sql);
  if (auto* e = std::get_if<SqlError>(&r)) return "error: " + e->message;
  const QueryResult& q = std::get<QueryResult>(r);
  std::string out;
  for (const auto& [name, type] : q.columns) out += fmt::format("{}:{} ", name, static_cast<int>(type.kind));
  out += "\n" + answer(schema, sql);
  return out;
}

// One level of a generated nest: a SELECT over `names` (the relation below
// it), with "{}" standing for its FROM source.
std::string level_over(const std::vector<std::string>& names, bool outermost, std::mt19937& rng) {
  const char* aliases[] = {"k", "grp", "note", "id", "x"};
  auto name = [&] { return names[rng() % names.size()]; };
  std::string sql = "SELECT ";
  if (rng() % 3 == 0) {
    sql += "*";
  } else {
    const std::size_t n = 1 + rng() % 3;
    for (std::size_t i = 0; i < n; ++i) {
      if (i) sql += ", ";
      sql += name();
      if (rng() % 3 == 0) sql += std::string(" AS ") + aliases[rng() % 5];
    }
  }
  sql += " FROM {}";
  auto atom = [&]() -> std::string {
    const std::string n = name();
    switch (rng() % 6) {
      case 0: return n + " IS NULL";
      case 1: return n + " IS NOT NULL";
      case 2: return fmt::format("{} > {}", n, static_cast<int>(rng() % 60) - 45);
      case 3: return fmt::format("{} = {}", n, rng() % 4);
      case 4: return n + " IN (1, 2, 'n')";
      default: return n + " LIKE 'n%'";
    }
  };
  if (rng() % 2) {
    sql += " WHERE " + atom();
    if (rng() % 2) sql += (rng() % 2 ? " AND " : " OR ") + atom();
  }
  if (rng() % 2) {
    sql += " ORDER BY " + name() + (rng() % 2 ? " DESC" : "");
    if (rng() % 2) sql += ", " + name() + (rng() % 2 ? " DESC" : "");
  }
  if (outermost && rng() % 2) sql += fmt::format(" LIMIT {}", rng() % 8);
  if (outermost && rng() % 3 == 0) sql += fmt::format(" OFFSET {}", rng() % 5);
  return sql;
}

TEST(DerivedTables, AnswerAsTheirRowsRunIntoATableWould) {
  // A nest of derived tables is folded into one query over the stored
  // table; the reference runs each level into a plain table of its result
  // (its columns in order, each row's values named by them) and queries
  // that. Aliases that reuse a column's name, repeated columns, ties on
  // every key and outer conditions on renamed columns all occur.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    World w(seed % 2 ? 0 : 1, 40, seed);
    std::mt19937 rng(seed * 97);
    for (int round = 0; round < 25; ++round) {
      const int depth = 2 + static_cast<int>(rng() % 2);
      std::vector<std::string> names = {"id", "grp", "note"};
      std::string nested = "t";
      // The reference: the level below as a stored table "q".
      SchemaDescription below = w.description;
      TableMap below_rows = w.tables;
      std::string reference_sql;
      for (int level = 0; level < depth; ++level) {
        const bool outermost = level + 1 == depth;
        const std::string text = level_over(names, outermost, rng);
        const std::string here = level == 0 ? "t" : "q";
        reference_sql = fmt::format(fmt::runtime(text), here);
        nested = fmt::format(fmt::runtime(text), level == 0 ? "t" : "(" + nested + ") q");
        if (outermost) break;
        const MockSchema s{&below, &below_rows, nullptr, nullptr};
        auto r = sqlish::query(s, reference_sql);
        if (std::holds_alternative<SqlError>(r)) break;  // the nest fails the same way below
        const QueryResult& q = std::get<QueryResult>(r);
        TableDescription table;
        table.name = "q";
        for (const auto& [n, type] : q.columns) table.columns.push_back(Column{n, type, true, {}, {}});
        std::vector<Row> rows;
        for (const auto& values : q.rows) rows.push_back(named_cells(q.columns, values));
        below.tables = {w.description.tables[0], table};
        below_rows = TableMap{{"t", w.tables["t"]}, {"q", std::move(rows)}};
        names.clear();
        for (const auto& c : q.columns) names.push_back(c.first);
      }
      const MockSchema reference{&below, &below_rows, nullptr, nullptr};
      const std::string want = shown(reference, reference_sql);
      if (want.starts_with("error:")) continue;
      ASSERT_EQ(shown(w.schema(true), nested), want) << nested << "\nreference: " << reference_sql;
      ASSERT_EQ(shown(w.schema(false), nested), want) << nested;
    }
  }
}

TEST(KeyIndexPaths, OnlyOneKindOfKeyGetsAnIndex) {
  struct Case {
    int shape;
    bool indexed, complete;
  };
  for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, true, true}, Case{3, false, false}}) {
    World w(c.shape, 30, 7);
    const KeyIndex* ix = w.keys.find(w.description.tables[0], w.tables["t"]);
    ASSERT_EQ(ix != nullptr, c.indexed) << c.shape;
    if (ix) {
      EXPECT_EQ(ix->complete, c.complete) << c.shape;
    }
  }
}

TEST(KeyIndexPaths, TheStoreDropsItsIndexesWhenRowsChange) {
  World w(0, 20, 5);
  const MockSchema s = w.schema(true);
  EXPECT_EQ(answer(s, "SELECT grp FROM t WHERE id = 2"), answer(w.schema(false), "SELECT grp FROM t WHERE id = 2"));
  // A row whose key moves: a stale index would still find it under 2.
  for (Row& r : w.tables["t"]) {
    if (r[0].second == Value::integer(2)) r[0].second = Value::integer(1000);
  }
  w.keys.invalidate();
  EXPECT_EQ(answer(s, "SELECT grp FROM t WHERE id = 2"), "");
  EXPECT_NE(answer(s, "SELECT grp FROM t WHERE id = 1000"), "");
}

}  // namespace
}  // namespace agentdata
