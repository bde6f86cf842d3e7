/*
 * Checks the functions that read SQL text without running it: splitting it into tokens, sorting a
 * statement into empty, read or write, finding the relation it reads from or writes to, and
 * stripping identifier quotes. The classification and target tests walk a table of inputs and
 * expected answers and print the input on a mismatch, so a new rule is usually one more table row.
 * The thread test takes its expected lists from the tokenizer itself, called on one thread first:
 * it proves that calls agree with each other, while the token test pins down what the right tokens
 * are.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "agentdata/statement.hpp"

namespace agentdata {
namespace {

using statement::classify;

TEST(StatementTokens, OffsetsAndClasses) {
  auto toks = statement::tokens("SELECT 1\nFROM t");
  ASSERT_EQ(toks.size(), 4u);
  EXPECT_EQ(toks[2].text, "FROM");
  EXPECT_EQ(toks[2].offset, 9u);
  EXPECT_EQ(toks[2].cls, TokenClass::Keyword);
  EXPECT_EQ(toks[3].offset, 14u);
  EXPECT_EQ(toks[3].cls, TokenClass::Word);

  // Offsets count bytes, not characters: the accented letter takes two bytes and the space one, so
  // x starts at 3.
  auto multi = statement::tokens("\xC3\xA9 x");
  ASSERT_EQ(multi.size(), 2u);
  EXPECT_EQ(multi[1].offset, 3u);

  // A quoted identifier is one token that keeps its outer quotes and the doubled quote inside;
  // unquote takes them off later. Its class is Word, the same as a plain name.
  auto quoted = statement::tokens(R"(select "a""b" from t)");
  ASSERT_EQ(quoted.size(), 4u);
  EXPECT_EQ(quoted[1].text, R"("a""b")");
  EXPECT_EQ(quoted[1].cls, TokenClass::Word);

  // A dollar-quoted string over three lines comes back as three String tokens, one per line, so
  // one token need not hold the whole literal.
  auto dollar = statement::tokens("$fn$ a\nb\nc $fn$");
  ASSERT_EQ(dollar.size(), 3u);
  for (auto& t : dollar) EXPECT_EQ(t.cls, TokenClass::String);

  EXPECT_TRUE(statement::tokens("/* a\nb\nc */").empty());
  auto punct = statement::tokens("a<=b;");
  ASSERT_EQ(punct.size(), 5u);  // every punctuation character is a token of its own
  EXPECT_EQ(punct[0].text, "a");
  EXPECT_EQ(punct[1].text, "<");
}

// Token texts and classes, for comparing whole token lists.
std::vector<std::pair<std::string, TokenClass>> texts(const std::vector<Token>& toks) {
  std::vector<std::pair<std::string, TokenClass>> out;
  for (const auto& t : toks) out.emplace_back(std::string(t.text), t.cls);
  return out;
}

// The tokenizer reuses one buffer of line spans per thread: a line with
// thousands of spans before a short statement, and several threads
// tokenizing different statements at once, must each get the tokens a
// fresh tokenizer gives.
TEST(StatementTokens, ReusedSpanBufferKeepsCallsApart) {
  std::string wide;
  for (int i = 0; i < 6000; ++i) wide += "a=1 ";
  const auto wide_toks = statement::tokens(wide);
  // "a=1 " gives three tokens (a, = and 1), so 6000 repeats on one line must give 18000.
  EXPECT_EQ(wide_toks.size(), 18000u);
  const auto short_toks = statement::tokens("SELECT 'x' -- c");
  ASSERT_EQ(short_toks.size(), 2u);
  EXPECT_EQ(short_toks[1].text, "'x'");

  const std::vector<std::string> statements = {
      "SELECT a, b FROM t WHERE x = 'it''s' -- note\nORDER BY a",
      "/* one\ntwo */ UPDATE t SET a = $1::int WHERE b <> 2.5e3",
      "$fn$ body\nmore $fn$; DELETE FROM \"q\"\"t\"",
      wide.substr(0, 4000) + "\nLIMIT 3",
  };
  // Filled before the threads start and only read by them, so it needs no lock.
  std::vector<std::vector<std::pair<std::string, TokenClass>>> want;
  for (const auto& s : statements) want.push_back(texts(statement::tokens(s)));
  // One counter per thread: a thread writes just its own slot and the counters are read after the
  // joins, so plain ints are enough and a failure names the thread.
  std::vector<int> mismatches(statements.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < statements.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 300; ++round) {
        // Each thread also runs the others' statements, so buffers of
        // every size are in use at once.
        for (std::size_t k = 0; k < statements.size(); ++k) {
          // Starts the threads at different statements: thread 0 runs 0, 1, 2, 3 while thread 1
          // runs 1, 2, 3, 0.
          const std::size_t i = (t + k) % statements.size();
          if (texts(statement::tokens(statements[i])) != want[i]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t t = 0; t < statements.size(); ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

TEST(StatementClassify, ByTable) {
  struct Case {
    const char* text;
    StatementKind kind;
  };
  using S = StatementKind;
  // Text that does not begin like a known read counts as Write, even a lone "(" or ";". One
  // opening parenthesis before SELECT is accepted, two are not. One closing semicolon is accepted,
  // but a second one or a further statement makes a Write; a semicolon inside a string or
  // parentheses does not end the statement. A changing keyword inside WITH counts, the same word
  // in a string does not, and EXPLAIN turns into a Write as soon as ANALYZE is present.
  const Case cases[] = {
      {"", S::Empty},
      {"   \n\t", S::Empty},
      {"-- only a comment\n/* and a block */", S::Empty},
      {"-- note\nSELECT 1", S::Read},
      {"/* x */ select 1", S::Read},
      {"(SELECT 1)", S::Read},
      {"((SELECT 1))", S::Write},
      {"(", S::Write},
      {";", S::Write},
      {"Select 1", S::Read},
      {"sElEcT 1", S::Read},
      {"with x as (select 1) select * from x", S::Read},
      {"'select' 1", S::Write},
      {"\"select\" 1", S::Write},
      {"EXPLAIN SELECT 1", S::Read},
      {"SHOW search_path", S::Read},
      {"TABLE person", S::Read},
      {"VALUES (1)", S::Read},
      {"DELETE FROM entry", S::Write},
      {"INSERT INTO t VALUES (1)", S::Write},
      {"SELECT 1;", S::Read},
      {"SELECT 1;  -- trailing", S::Read},
      {"SELECT ';' FROM t", S::Read},
      {"SELECT (1;2)", S::Read},
      // Text that could change data while looking like a read.
      {"SELECT 1; DELETE FROM entry", S::Write},
      {"SELECT 1;;", S::Write},
      {"SELECT 1) ; DELETE FROM entry; SELECT (1", S::Write},
      {"WITH d AS (DELETE FROM entry RETURNING *) SELECT * FROM d", S::Write},
      {"with u as (update t set a = 1 returning *) select 1", S::Write},
      {"WITH i AS (INSERT INTO t VALUES (1)) SELECT 1", S::Write},
      {"WITH x AS (SELECT 1) SELECT 1; TRUNCATE t", S::Write},
      {"with d as (select 'delete') select * from d", S::Read},
      {"EXPLAIN ANALYZE DELETE FROM entry", S::Write},
      {"explain analyze select 1", S::Write},
      {"EXPLAIN (ANALYZE) DELETE FROM entry", S::Write},
      {"EXPLAIN DELETE FROM entry", S::Read},
  };
  for (const auto& c : cases) EXPECT_EQ(classify(c.text), c.kind) << c.text;
}

TEST(StatementTargets, FromTarget) {
  struct Case {
    const char* text;
    std::optional<RelationRef> ref;
  };
  // FROM counts outside parentheses only, so the subquery's b is passed over for a, and a derived
  // table gives no target. Of a three-part name the first and last parts are kept. An unquoted
  // keyword cannot be a name part: s.table stops at s, while s."table" keeps both parts.
  const Case cases[] = {
      {"SELECT * FROM person p", RelationRef{std::nullopt, "person"}},
      {"SELECT * FROM s.person", RelationRef{"s", "person"}},
      {R"(SELECT * FROM "my schema"."A ""b""")", RelationRef{"my schema", "A \"b\""}},
      {"SELECT * FROM a.b.c", RelationRef{"a", "c"}},
      {"SELECT (SELECT max(x) FROM b) FROM a", RelationRef{std::nullopt, "a"}},
      {"SELECT * FROM (SELECT * FROM a) q", std::nullopt},
      {"SELECT * FROM s.table", RelationRef{std::nullopt, "s"}},
      {"SELECT * FROM key", std::nullopt},
      {R"(SELECT * FROM "key")", RelationRef{std::nullopt, "key"}},
      {R"(SELECT * FROM s."table")", RelationRef{"s", "table"}},
      {"SELECT 1", std::nullopt},
      {"", std::nullopt},
      {"-- FROM t", std::nullopt},
      {"SELECT 1) FROM a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(statement::from_target(c.text), c.ref) << c.text;
}

TEST(StatementTargets, WriteTarget) {
  struct Case {
    const char* text;
    std::optional<RelationRef> ref;
  };
  // INSERT needs its INTO before a target is found, and a quoted name loses its quotes but keeps
  // its case.
  const Case cases[] = {
      {"INSERT INTO s.t (a) VALUES (1)", RelationRef{"s", "t"}},
      {"insert into t values (1)", RelationRef{std::nullopt, "t"}},
      {"INSERT t VALUES (1)", std::nullopt},
      {"UPDATE t SET x = 1", RelationRef{std::nullopt, "t"}},
      {"update \"T\" set x = 1", RelationRef{std::nullopt, "T"}},
      {"DELETE FROM t WHERE id = 1", RelationRef{std::nullopt, "t"}},
      {"", std::nullopt},
      {"/* x */", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(statement::write_target(c.text), c.ref) << c.text;
}

// Quotes come off only when there is both an opening and a closing one; an unfinished name or a
// single quote character is returned as it came, and case is not folded.
TEST(StatementUnquote, Rules) {
  EXPECT_EQ(statement::unquote(R"("a""b")"), R"(a"b)");
  EXPECT_EQ(statement::unquote(R"("")"), "");
  EXPECT_EQ(statement::unquote(R"("abc)"), R"("abc)");
  EXPECT_EQ(statement::unquote("MiXed"), "MiXed");
  EXPECT_EQ(statement::unquote(R"(")"), R"(")");
}

}  // namespace
}  // namespace agentdata
