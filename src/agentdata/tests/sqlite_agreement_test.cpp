// The mock dialect against SQLite on the seed: the same typed rows for a
// corpus of reads (also through the paging wrapper), the same affected
// counts and whole tables for a corpus of writes, and the places where the
// mock differs on purpose.
#include <gtest/gtest.h>

#include <sstream>

#include "agentdata/mock_store.hpp"
#include "agentdata/page.hpp"
#include "sql_corpus.hpp"

namespace agentdata {
namespace {

// SQLite has no booleans: the mock's Bool compares as 0 or 1.
Value normalised(const Value& v) {
  if (v.kind() == Value::Kind::Bool) return Value::integer(v.bool_value() ? 1 : 0);
  return v;
}

std::vector<std::vector<Value>> normalised(const std::vector<std::vector<Value>>& rows) {
  std::vector<std::vector<Value>> out;
  for (const auto& r : rows) {
    std::vector<Value> n;
    for (const auto& v : r) n.push_back(normalised(v));
    out.push_back(std::move(n));
  }
  return out;
}

std::string show(const std::vector<std::vector<Value>>& rows, std::size_t max = 6) {
  std::ostringstream os;
  for (std::size_t i = 0; i < rows.size() && i < max; ++i) {
    os << "  [";
    for (const auto& v : rows[i]) os << v << " ";
    os << "]\n";
  }
  if (rows.size() > max) os << "  ... " << rows.size() << " rows\n";
  return os.str();
}

class Agreement : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.set_level(AccessLevel::Owner);
    store_.set_confirm_threshold(UINT64_MAX);
    lite_.load(store_.schema(), store_.tables());
  }

  // Compares one read; `ordered` when the statement fixes a total order.
  void expect_same_read(const std::string& sql) {
    SCOPED_TRACE(sql);
    auto mine = sqlish::query(store_.mock_schema(), sql);
    ASSERT_TRUE(std::holds_alternative<QueryResult>(mine)) << std::get<SqlError>(mine).message;
    const auto& r = std::get<QueryResult>(mine);
    corpus::Sqlite::Result theirs;
    ASSERT_NO_THROW(theirs = lite_.query(corpus::for_sqlite(sql))) << corpus::for_sqlite(sql);
    std::vector<std::string> names;
    for (const auto& c : r.columns) names.push_back(c.first);
    EXPECT_EQ(names, theirs.names);
    auto a = normalised(r.rows);
    auto b = theirs.rows;
    if (sql.find("ORDER BY") == std::string::npos) {
      // No order asked for: compare as multisets.
      auto by_text = [](const std::vector<Value>& x, const std::vector<Value>& y) {
        for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
          auto o = Value::compare(x[i], y[i]);
          if (o != 0) return o < 0;
        }
        return x.size() < y.size();
      };
      std::stable_sort(a.begin(), a.end(), by_text);
      std::stable_sort(b.begin(), b.end(), by_text);
    }
    EXPECT_EQ(a, b) << "mock:\n" << show(a) << "sqlite:\n" << show(b);
  }

  std::vector<std::vector<Value>> mock_table(const std::string& name) {
    auto r = sqlish::query(store_.mock_schema(), "SELECT * FROM " + name + " ORDER BY id");
    EXPECT_TRUE(std::holds_alternative<QueryResult>(r));
    return std::holds_alternative<QueryResult>(r) ? normalised(std::get<QueryResult>(r).rows)
                                                  : std::vector<std::vector<Value>>{};
  }

  MockDataStore store_{seed::build()};
  corpus::Sqlite lite_;
};

TEST_F(Agreement, ReadCorpus) {
  const auto reads = corpus::read_statements();
  ASSERT_GE(reads.size(), 100u);
  for (const auto& sql : reads) expect_same_read(sql);
}

TEST_F(Agreement, ReadCorpusThroughThePagingWrapper) {
  std::size_t wrapped = 0;
  for (const auto& sql : corpus::read_statements()) {
    for (std::uint64_t offset : {0u, 7u}) {
      const std::string paged = page_sql(sql, offset, 10);
      if (paged == sql) continue;
      ++wrapped;
      expect_same_read(paged);
    }
  }
  EXPECT_GE(wrapped, 40u);
}

TEST_F(Agreement, WriteCorpus) {
  const auto writes = corpus::write_statements();
  ASSERT_GE(writes.size(), 30u);
  std::int64_t now = 1780304400000;
  std::size_t audit_rows = store_.tables().at("_audit").size();
  for (const auto& sql : writes) {
    SCOPED_TRACE(sql);
    store_.execute(ExecutePayload{"timelog", sql, {}, std::nullopt});
    store_.poll(now += 1000);
    auto replies = store_.take_replies();
    const reply::Executed* done = nullptr;
    for (const auto& r : replies) {
      if (auto* f = std::get_if<reply::Failed>(&r)) ADD_FAILURE() << f->error.message;
      if (auto* e = std::get_if<reply::Executed>(&r)) done = e;
    }
    ASSERT_NE(done, nullptr);
    ASSERT_NO_THROW(lite_.exec(corpus::for_sqlite(sql)));
    EXPECT_EQ(done->affected, lite_.changes());
    audit_rows += done->affected;
    EXPECT_EQ(store_.tables().at("_audit").size(), audit_rows);
    for (const char* table : {"person", "project", "task", "entry"}) {
      SCOPED_TRACE(table);
      auto a = mock_table(table);
      auto b = lite_.query(std::string("SELECT * FROM ") + table + " ORDER BY id").rows;
      EXPECT_EQ(a, b) << "mock:\n" << show(a) << "sqlite:\n" << show(b);
    }
  }
  // The reads still agree on the changed data.
  for (const auto& sql : corpus::read_statements()) {
    // The audit table differs by design (SQLite has no audit trigger here).
    if (sql.find("_audit") == std::string::npos) expect_same_read(sql);
  }
}

// Where the mock differs from SQLite on purpose, as the dialect states it.
TEST_F(Agreement, DeliberateDifferences) {
  auto mock_count = [&](const std::string& sql) {
    auto r = sqlish::query(store_.mock_schema(), sql);
    return std::get<QueryResult>(r).rows.size();
  };
  // NULL renders as the empty text, which LIKE '%' matches; SQL says NULL.
  EXPECT_EQ(mock_count("SELECT * FROM project WHERE client LIKE '%'"), 8u);
  EXPECT_EQ(lite_.query("SELECT * FROM project WHERE client LIKE '%'").rows.size(), 6u);
  // A text literal never equals a number: no conversion by column type.
  EXPECT_EQ(mock_count("SELECT * FROM person WHERE id = '3'"), 0u);
  EXPECT_EQ(lite_.query("SELECT * FROM person WHERE id = '3'").rows.size(), 1u);
  // NULL is the greatest value: last in ascending order without NULLS LAST.
  auto mine = std::get<QueryResult>(sqlish::query(store_.mock_schema(), "SELECT client FROM project ORDER BY client"));
  EXPECT_EQ(mine.rows.back()[0], Value::null());
  EXPECT_EQ(lite_.query("SELECT client FROM project ORDER BY client").rows.front()[0], Value::null());
  // A derived table is named q whatever its alias.
  auto plan = std::get<std::string>(sqlish::explain(store_.mock_schema(), "SELECT * FROM (SELECT * FROM person) x"));
  EXPECT_EQ(plan.rfind("Seq Scan on q ", 0), 0u);
  // Text written into an integer column is read as a number and truncated.
  store_.execute(ExecutePayload{"timelog", "UPDATE task SET project_id = '3.7' WHERE id = 1", {}, std::nullopt});
  store_.poll(1);
  store_.take_replies();
  lite_.exec("UPDATE task SET project_id = '3.7' WHERE id = 1");
  EXPECT_EQ(record_value(store_.tables().at("task")[0], "project_id"), Value::integer(3));
  EXPECT_EQ(lite_.query("SELECT project_id FROM task WHERE id = 1").rows[0][0], Value::real(3.7));
  // Too few values: the mock keeps one message for both directions.
  auto w = sqlish::parse_write(store_.mock_schema(), "INSERT INTO project (id, code) VALUES (1)");
  EXPECT_EQ(std::get<SqlError>(w).message, "INSERT has more expressions than target columns");
  // A column listed twice keeps its name through a derived table.
  auto twice = std::get<QueryResult>(
      sqlish::query(store_.mock_schema(), "SELECT * FROM (SELECT id, id FROM person) q LIMIT 1"));
  EXPECT_EQ(twice.columns[1].first, "id");
  EXPECT_EQ(lite_.query("SELECT * FROM (SELECT id, id FROM person) q LIMIT 1").names[1], "id:1");
  // Joins, grouping and functions are refused rather than evaluated.
  for (const char* sql : {"SELECT * FROM person p JOIN entry e ON e.person_id = p.id",
                          "SELECT team FROM person GROUP BY team", "SELECT count(*) FROM person"}) {
    auto r = sqlish::query(store_.mock_schema(), sql);
    ASSERT_TRUE(std::holds_alternative<SqlError>(r)) << sql;
    EXPECT_EQ(std::get<SqlError>(r).kind, ErrorKind::NotEvaluated) << sql;
    EXPECT_NO_THROW(lite_.query(sql)) << sql;
  }
}

}  // namespace
}  // namespace agentdata
