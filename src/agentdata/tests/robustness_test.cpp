// Untrusted text through every door: token soup built from the dialect's
// own words and punctuation must give an answer or an error, never a crash
// (run under the sanitizers in CI).
#include <gtest/gtest.h>

#include <random>

#include "agentdata/mock_store.hpp"
#include "agentdata/page.hpp"
#include "text/highlight.hpp"

namespace agentdata {
namespace {

TEST(Robustness, TokenSoupThroughEveryDoor) {
  static const char* kPieces[] = {
      "SELECT", "FROM",  "WHERE", "ORDER", "BY",     "LIMIT", "OFFSET", "AND",    "OR",    "NOT",   "IN",
      "IS",     "NULL",  "LIKE",  "ILIKE", "DESC",   "AS",    "INSERT", "INTO",   "VALUES", "UPDATE", "SET",
      "DELETE", "WITH",  "EXPLAIN", "ANALYZE", "person", "entry", "report_month", "_audit", "id", "name", "hours",
      "q",      "(",     ")",     ",",     ";",      "=",     "<",      ">",      "!",     "-",     ".",
      "*",      "'a'",   "'it''s'", "1",   "2.5",    "1e400", "$1",     "::int",  "\"id\"", "--c\n", "/*",
      "*/",     "$$",    "'",     "\"",    "\n",     "\xC3\xA9", "%",    "_",      "TRUE",  "timelog",
  };
  std::mt19937 rng(12345);
  MockDataStore store(seed::build());
  store.set_level(AccessLevel::Owner);
  const MockSchema schema = store.mock_schema();
  std::size_t answered = 0;
  for (int i = 0; i < 3000; ++i) {
    // Half the texts start as a valid read so that the soup reaches the
    // clauses after FROM.
    std::string sql = i % 2 ? "SELECT * FROM person " : "";
    const int n = 1 + static_cast<int>(rng() % 14);
    for (int k = 0; k < n; ++k) {
      sql += kPieces[rng() % std::size(kPieces)];
      if (rng() % 3) sql += ' ';
    }
    (void)statement::classify(sql);
    (void)statement::from_target(sql);
    (void)statement::write_target(sql);
    (void)page_sql(sql, 3, 10);
    answered += std::holds_alternative<QueryResult>(sqlish::query(schema, sql));
    (void)sqlish::explain(schema, sql);
    (void)sqlish::parse_write(schema, sql);
    std::vector<text::HighlightSpan> spans;
    (void)text::highlight::json().highlight_line(sql, 0, spans);
    (void)text::highlight::yaml().highlight_line(sql, 0, spans);
  }
  EXPECT_GT(answered, 0u);
  // The store applies whatever plans came out; its tables stay consistent.
  for (int i = 0; i < 300; ++i) {
    std::string sql = i % 2 ? "DELETE FROM entry WHERE id = " : "UPDATE person SET name = 'x' WHERE id = ";
    sql += std::to_string(rng() % 20);
    store.execute(ExecutePayload{"timelog", sql, {}, std::nullopt});
  }
  store.poll(0);
  for (const auto& r : store.take_replies()) EXPECT_FALSE(std::holds_alternative<reply::Failed>(r));
}

}  // namespace
}  // namespace agentdata
