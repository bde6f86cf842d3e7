/*
 * Checks the toy SQL dialect by feeding it short statement texts and comparing exact results, from
 * single literals and conditions up to whole reads, writes and explain plans. Two free helpers
 * turn text into tokens, run one parser over a cursor and fold the outcome into strings or a small
 * struct, so most tests are plain tables of input and expected output. Tests that need tables use
 * a fixture which owns a built seed and hands the dialect pointers into it, so rows replaced by a
 * test are what its next query sees. Sorting tests compute the expected order themselves with a
 * stable sort over the store's own compare, then ask the dialect for the same order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "agentdata/seed.hpp"
#include "agentdata/sqlish.hpp"

namespace agentdata {
namespace {

// A condition parsed from text, or its error message.
struct Parsed {
  std::vector<Token> toks;
  std::unique_ptr<Cond> cond;
  std::string error;
  std::size_t stop = 0;
};

// Fills exactly one of cond and error, so callers test cond for null before using it. Tokens left
// over after the condition are not treated as an error here; only what parse_condition itself
// rejects ends up in error.
Parsed parse_cond(std::string_view text) {
  Parsed p;
  p.toks = statement::tokens(text);
  // The cursor points at the token vector inside p, so p.toks must not be changed or moved while
  // parsing runs. It is read again after the call for the place where parsing ended.
  Cursor c{&p.toks, 0, 0};
  auto r = sqlish::parse_condition(c);
  if (auto* e = std::get_if<SqlError>(&r)) p.error = e->message;
  else p.cond = std::move(std::get<std::unique_ptr<Cond>>(r));
  p.stop = c.index;
  return p;
}

// Folds both outcomes into one string so a table can compare them directly. A success carries the
// prefix "ok: " and the value rendered as SQL, which keeps the text literal 'x' apart from an
// error that mentions x.
std::string literal_error(std::string_view text) {
  auto toks = statement::tokens(text);
  Cursor c{&toks, 0, 0};
  auto r = sqlish::parse_literal(c);
  if (auto* e = std::get_if<SqlError>(&r)) return e->message;
  return "ok: " + std::get<Value>(r).to_sql_literal();
}

TEST(SqlishLiteral, Forms) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Minus signs cancel in pairs: "- -5" gives 5, and three of them before 2.5 give -2.5. A sign
  // before a text is refused, and the error names the sign rather than the text. The integer one
  // past INT64_MAX is an error instead of turning into a float, and so is 1e400, which lies beyond
  // the range of a double.
  const Case cases[] = {
      {"'O''Hara'", "ok: 'O''Hara'"},
      {"-5", "ok: -5"},
      {"- -5", "ok: 5"},
      {"- - - 2.5", "ok: -2.5"},
      {"-'a'", "syntax error at or near \"-\""},
      {"- - 'a'", "syntax error at or near \"-\""},
      {"9223372036854775808", "syntax error at or near \"9223372036854775808\""},
      {"9223372036854775807", "ok: 9223372036854775807"},
      {"1.5e3", "ok: 1500"},
      {"1e400", "syntax error at or near \"1e400\""},
      {"TRUE", "ok: true"},
      {"null", "ok: NULL"},
      {"+5", "syntax error at or near \"+\""},
      {"$1", "syntax error at or near \"$1\""},
      {"x", "syntax error at or near \"x\""},
      {"", "syntax error at end of input"},
      {"-", "syntax error at end of input"},
  };
  for (const auto& c : cases) EXPECT_EQ(literal_error(c.text), c.result) << c.text;
  // A long run of minus signs is read without recursion.
  std::string many;
  // The count is even, so the signs cancel and the result is plain 1. Adding one more sign here
  // would change the expected value to -1.
  for (int i = 0; i < 100000; ++i) many += "- ";
  EXPECT_EQ(literal_error(many + "1"), "ok: 1");
}

TEST(SqlishCondition, ParseAndDisplay) {
  struct Case {
    const char* text;
    const char* display_or_error;
  };
  // Display puts parentheses around each comparison and each AND or OR, which makes the grouping
  // visible: "a = 1 OR b = 2 AND c = 3" shows the AND pair grouped first. A qualifier is dropped,
  // so p.id becomes id. Several errors name the token after the bad part, because the value is
  // read before the operator is rejected: "n ! 3" fails at the end of input, while "n ! 3 AND x =
  // 1" fails at AND. A bare key is refused but the quoted "key" is a column.
  const Case cases[] = {
      {"name = 'O''Hara'", "(name = 'O''Hara')"},
      {"n < = 3", "(n <= 3)"},
      {"n <> 3", "(n <> 3)"},
      {"n != 3", "(n != 3)"},
      {"n >= -1.5", "(n >= -1.5)"},
      {"p.id = 1", "(id = 1)"},
      {"a = 1 OR b = 2 AND c = 3", "((a = 1) OR ((b = 2) AND (c = 3)))"},
      {"(a = 1 OR b = 2) AND c = 3", "(((a = 1) OR (b = 2)) AND (c = 3))"},
      {"(a, b) IN ((1, 2), (3, 4))", "((a, b) = ANY (2 rows))"},
      {"(a) IN (1, 2)", "((a) = ANY (2 rows))"},
      {"a in (1)", "((a) = ANY (1 rows))"},
      {"x IS NOT NULL", "(x IS NOT NULL)"},
      {"x is null", "(x IS NULL)"},
      {"name LIKE 'a%'", "(name ~~ 'a%')"},
      {"name ILIKE 'it''s'", "(name ~~* 'it's')"},
      {"\"key\" = 1", "(key = 1)"},
      {"n ! 3", "syntax error at end of input"},
      {"n ! 3 AND x = 1", "syntax error at or near \"AND\""},
      {"n >> 3", "syntax error at end of input"},
      {"n !> 3", "syntax error at end of input"},
      {"n = = 3", "syntax error at or near \"=\""},
      {"(a, b) IN ((1), (3, 4))", "syntax error at or near \",\""},
      {"(a) = 1", "syntax error at or near \")\""},
      {"a IN ()", "syntax error at or near \")\""},
      {"name LIKE 5", "syntax error at end of input"},
      {"name LIKE 5 OR x = 1", "syntax error at or near \"OR\""},
      {"n = $1", "syntax error at or near \"$1\""},
      {"1 = id", "syntax error at or near \"1\""},
      {"a = b", "syntax error at or near \"b\""},
      {"NOT a = 1", "syntax error at or near \"NOT\""},
      {"a NOT LIKE 'x'", "syntax error at or near \"NOT\""},
      {"a NOT IN (1)", "syntax error at or near \"NOT\""},
      {"a BETWEEN 1 AND 2", "syntax error at or near \"BETWEEN\""},
      {"key = 1", "syntax error at or near \"key\""},
      {"comment IS NULL", "syntax error at or near \"comment\""},
      {"a", "syntax error at end of input"},
      {"(a = 1", "syntax error at end of input"},
  };
  for (const auto& c : cases) {
    auto p = parse_cond(c.text);
    // Compares the display text when there is a condition and the error otherwise, so one column
    // of the table serves both outcomes. A case that parses when it should fail shows up as a
    // mismatch between the two strings.
    EXPECT_EQ(p.cond ? p.cond->display() : p.error, c.display_or_error) << c.text;
  }
}

TEST(SqlishCondition, NestingIsBounded) {
  // The limit must stop the parser with an ordinary error well before 5000 levels. The message is
  // matched by a fragment, so the bound quoted in it can change without touching this test.
  std::string deep(5000, '(');
  deep += "a = 1";
  deep += std::string(5000, ')');
  auto p = parse_cond(deep);
  EXPECT_FALSE(p.cond);
  EXPECT_NE(p.error.find("does not evaluate conditions or derived tables nested"), std::string::npos);
  // A flat chain is deep too: terms group to the left, as in ((x OR y) OR z), so each further AND
  // adds a level to the tree even though the text has no parentheses. 3000 of them must therefore
  // be refused like nested parentheses.
  std::string chain = "a = 1";
  for (int i = 0; i < 3000; ++i) chain += " AND a = 1";
  p = parse_cond(chain);
  EXPECT_FALSE(p.cond);
  // The lower side of the bound: 500 levels must still parse, so a tighter limit would break this
  // expectation.
  std::string ok(500, '(');
  ok += "a = 1" + std::string(500, ')');
  EXPECT_TRUE(parse_cond(ok).cond);
}

TEST(SqlishCondition, Evaluation) {
  // One cell for each kind the cases need. The column col is present but NULL, while missing is
  // deliberately absent, because the two differ under LIKE.
  const Row rec = {{"a", Value::integer(3)}, {"b", Value::integer(4)}, {"name", Value::text("ABC")},
                   {"col", Value::null()}, {"f", Value::real(2.5)}, {"flag", Value::boolean(true)}};
  struct Case {
    const char* cond;
    bool holds;
  };
  // The result is a plain bool, so a comparison with NULL counts as false both ways: col = 1 and
  // col <> 1 are both false. An absent column passes IS NULL as a NULL cell does, yet col LIKE '%'
  // holds and missing LIKE '%' does not. Different kinds still compare: flag = 1 holds for a true
  // boolean, and name <> 3 holds because a text is not equal to a number.
  const Case cases[] = {
      {"(a, b) IN ((1, 2), (3, 4))", true},
      {"(a, b) IN ((3, 5))", false},
      {"col = 1", false},
      {"col <> 1", false},
      {"col IN (1)", false},
      {"col IS NULL", true},
      {"col IS NOT NULL", false},
      {"col LIKE '%'", true},
      {"missing IS NULL", true},
      {"missing = 1", false},
      {"missing LIKE '%'", false},
      {"a = NULL", false},
      {"name ILIKE 'ab%'", true},
      {"name LIKE 'ab%'", false},
      {"f > 2", true},
      {"f = 2.5", true},
      {"a < 3.5", true},
      {"flag = 1", true},
      {"flag = true", true},
      {"name > 5", true},  // texts sort after numbers
      {"name = 'ABC'", true},
      {"name = 'AB'", false},
      {"name = 'ABCD'", false},
      {"name = 'abc'", false},
      {"name <> 'ABC'", false},
      {"name != 'ABD'", true},
      {"name <> 'AB'", true},
      {"name = 3", false},
      {"name <> 3", true},
      {"a = 3 OR missing = 1", true},
      {"a = 4 AND b = 4", false},
  };
  for (const auto& c : cases) {
    auto p = parse_cond(c.cond);
    // A fatal check, because the next line dereferences cond. It ends the test at the first
    // condition that does not parse and prints that condition with its error.
    ASSERT_TRUE(p.cond) << c.cond << ": " << p.error;
    EXPECT_EQ(p.cond->eval(rec), c.holds) << c.cond;
  }
}

// A tuple IN looks each column's cell up once per record; tuples wider
// than the few cells kept on the stack take the same path with a buffer.
TEST(SqlishCondition, TupleInOfAnyWidth) {
  for (const int width : {1, 2, 8, 9, 12}) {
    Row rec;
    std::string cols, same, other, with_null;
    // Builds the column list and three value lists side by side. For width 2 the record is c0 = 0,
    // c1 = 10, and the lists become "c0, c1", "0, 10", "0, -1" and "0, NULL".
    for (int i = 0; i < width; ++i) {
      rec.emplace_back(fmt::format("c{}", i), Value::integer(i * 10));
      const char* sep = i ? ", " : "";
      cols += fmt::format("{}c{}", sep, i);
      same += fmt::format("{}{}", sep, i * 10);
      // Only the last cell differs, so a match that stopped comparing early would wrongly accept
      // this tuple. The value -1 occurs nowhere in the record, whose cells are multiples of ten
      // from zero.
      other += fmt::format("{}{}", sep, i == width - 1 ? -1 : i * 10);
      with_null += fmt::format("{}{}", sep, i == width / 2 ? "NULL" : std::to_string(i * 10));
    }
    // A single column is written without tuple parentheses, as c0 IN (0), while wider ones become
    // (c0, c1) IN ((0, 10)). The wrap helper below makes the same choice for each row, and the two
    // must agree for the text to parse.
    const auto tuple_in = [&](const std::string& rows) {
      return width == 1 ? cols + " IN (" + rows + ")" : "(" + cols + ") IN (" + rows + ")";
    };
    const auto wrap = [&](const std::string& t) { return width == 1 ? t : "(" + t + ")"; };
    // The third case puts a failing tuple before the matching one, so the search has to go on
    // after a mismatch. The fourth matches the record everywhere except at its NULL, and that
    // alone makes it false.
    const struct {
      std::string cond;
      bool holds;
    } cases[] = {
        {tuple_in(wrap(same)), true},
        {tuple_in(wrap(other)), false},
        {tuple_in(wrap(other) + ", " + wrap(same)), true},
        {tuple_in(wrap(with_null)), false},
    };
    for (const auto& c : cases) {
      auto p = parse_cond(c.cond);
      ASSERT_TRUE(p.cond) << c.cond << ": " << p.error;
      EXPECT_EQ(p.cond->eval(rec), c.holds) << c.cond;
    }
    // A record whose middle cell is NULL matches no tuple.
    Row holed = rec;
    holed[static_cast<std::size_t>(width / 2)].second = Value::null();
    // The result of parse_cond is dereferenced without a check, because the same text already
    // passed the ASSERT as the first case of the loop above.
    EXPECT_FALSE(parse_cond(tuple_in(wrap(same))).cond->eval(holed)) << width;
  }
}

// Conditions compare through a shortcut for the common kinds; every pair of
// kinds, both zeros, infinities, NaN, integers at and past 2^53 and floats
// past it must order exactly as the store's compare does.
TEST(SqlishCondition, ValueComparisonAgreesWithTheStoresCompare) {
  const double big = 9007199254740992.0;  // 2^53
  // 9007199254740993 is 2^53 + 1, which a double cannot hold: comparing it through a double would
  // make it equal to 2^53. The text "ab\0" is built with an explicit length of 3, since a plain
  // literal would end at the zero byte and equal "ab".
  const std::vector<Value> values = {
      Value::integer(0),           Value::integer(-1),          Value::integer(2),
      Value::integer(INT64_MAX),   Value::integer(INT64_MIN),   Value::integer(9007199254740993),
      Value::integer(9007199254740992), Value::integer(-9007199254740991),
      Value::real(0.0),            Value::real(-0.0),           Value::real(2.0),
      Value::real(1.5),            Value::real(-1.0),           Value::real(big),
      Value::real(big * 4),        Value::real(-big * 2),       Value::real(HUGE_VAL),
      Value::real(-HUGE_VAL),      Value::real(std::nan("")),   Value::real(9007199254740991.0),
      Value::numeric("2.0"),       Value::numeric("1.50"),      Value::boolean(true),
      Value::boolean(false),       Value::text(""),             Value::text("2"),
      Value::text("abc"),          Value::text("ab"),           Value::text(std::string("ab\0", 3)),
      Value::null()};
  // Covers both orders of each pair and each value against itself, so an asymmetric shortcut fails
  // here as well.
  for (const Value& a : values) {
    for (const Value& b : values) {
      const auto o = Value::compare(a, b);
      // Reduces the store's ordering to -1, 0 or 1, the form compare_values returns. A result that
      // is neither below nor above zero becomes 0.
      const int want = o < 0 ? -1 : o > 0 ? 1 : 0;
      EXPECT_EQ(sqlish::compare_values(a, b), want) << a << " vs " << b;
    }
  }
}

TEST(SqlishCondition, CheckColumns) {
  // AND binds tighter, so this is (a = 1 AND the tuple test) OR yy IS NULL. Two columns, zz and
  // yy, will be absent from the first column list, and they sit in different branches.
  auto p = parse_cond("a = 1 AND (b, zz) IN ((1, 2)) OR yy IS NULL");
  ASSERT_TRUE(p.cond);
  const auto columns = [](std::initializer_list<const char*> names) {
    RelationColumns::List list;
    for (const char* n : names) list.emplace_back(n, ColumnType::of(ColumnType::Kind::Int));
    return RelationColumns(std::move(list));
  };
  // A filled result is the error and an empty one means that each column was found. With both zz
  // and yy absent, the one that comes first in the text is reported.
  auto e = sqlish::check_columns_in(*p.cond, columns({"a", "b"}));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message, "column \"zz\" does not exist");
  EXPECT_EQ(e->kind, ErrorKind::Undefined);
  EXPECT_FALSE(sqlish::check_columns_in(*p.cond, columns({"a", "b", "zz", "yy"})));
  EXPECT_TRUE(sqlish::check_columns_in(*p.cond, columns({})));
  // Exact text: a differing case is another column.
  EXPECT_TRUE(sqlish::check_columns_in(*p.cond, columns({"A", "b", "zz", "yy"})));
}

TEST(SqlishLike, Matching) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  // A pattern has to cover the whole text, so "ab" does not match "abc". An underscore stands for
  // one character: the accented sample is five bytes but three characters, and "_t_" matches it.
  // In "mississippi" the second percent sign takes "issip", which leaves "pi" for the end.
  const Case cases[] = {
      {"aba", "a_a", true},      {"abba", "a_a", false},     {"Abc", "a%", false},
      {"abc", "%", true},        {"", "%", true},            {"", "_", false},
      {"abc", "a%c", true},      {"abc", "%b%", true},       {"abc", "%d%", false},
      {"a%c", "a%c", true},      {"\u00e9t\u00e9", "_t_", true},  // characters, not bytes
      {"mississippi", "m%iss%pi", true}, {"mississippi", "m%iss%ppix", false},
      {"abc", "abc%%", true},    {"ab", "abc", false},       {"abc", "ab", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlish::like_match(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(SqlishLike, PathologicalPatternStaysLinearInPractice) {
  // Exponential for a suffix-trying matcher; the iterative one answers at
  // once. Not a timing test: the suite would simply not finish otherwise.
  const std::string text(2000, 'a');
  // The text has no b, so the match can only fail after the possible splits among the percent
  // signs are ruled out. The second pattern differs only in its ending and must succeed.
  EXPECT_FALSE(sqlish::like_match(text, "%a%a%a%a%a%a%a%a%a%a%a%a%b"));
  EXPECT_TRUE(sqlish::like_match(text, "%a%a%a%a%a%a%a%a%a%a%a%a%"));
}

TEST(SqlishRows, ListOperations) {
  std::vector<Row> rows = {{{"a", Value::integer(1)}}, {{"a", Value::integer(2)}}, {{"a", Value::integer(3)}}};
  auto p = parse_cond("a >= 2");
  // The result holds positions in the row list, not rows: values 1, 2 and 3 with a >= 2 give
  // positions 1 and 2. A null condition, used below, selects each row.
  EXPECT_EQ(sqlish::matching_indices(rows, p.cond.get()), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(sqlish::matching_indices({}, nullptr).size(), 0u);
  EXPECT_EQ(sqlish::matching_indices(rows, nullptr), (std::vector<std::size_t>{0, 1, 2}));
  // The parsed condition is a temporary that lives until the end of this full expression, so the
  // raw pointer taken from it stays valid during the call.
  EXPECT_TRUE(sqlish::matching_indices(rows, parse_cond("a > 9").cond.get()).empty());

  std::vector<std::pair<std::string, ColumnType>> cols = {
      {"x", ColumnType::of(ColumnType::Kind::Int)}, {"y", ColumnType::of(ColumnType::Kind::Int)},
      {"z", ColumnType::of(ColumnType::Kind::Int)}};
  // Names and values are paired up to the shorter list. Three columns with two values give two
  // cells, and after the pop_back two columns with three values give two as well.
  EXPECT_EQ(named_cells(cols, {Value::integer(1), Value::integer(2)}).size(), 2u);
  cols.pop_back();
  EXPECT_EQ(named_cells(cols, {Value::integer(1), Value::integer(2), Value::integer(3)}).size(), 2u);

  const Row r = {{"id", Value::integer(7)}, {"id", Value::integer(8)}};
  // A column the row lacks reads as NULL, and when a name occurs twice the first cell counts, here
  // 7 and not 8.
  EXPECT_EQ(values_of_columns(r, {"nope", "id"}), (std::vector<Value>{Value::null(), Value::integer(7)}));
  EXPECT_EQ(record_value(r, "nope"), Value::null());
  EXPECT_EQ(order_by_text({{"name", false}, {"team", true}}), (std::vector<std::string>{"name DESC", "team"}));
  // The record follows the table's column order, not the order of the insert's column list: b = 2
  // and a = 1 come out as a, b, then c as NULL because it was not given.
  EXPECT_EQ(insert_record({"a", "b", "c"}, {"b", "a"}, {Value::integer(2), Value::integer(1)}),
            (Row{{"a", Value::integer(1)}, {"b", Value::integer(2)}, {"c", Value::null()}}));
  // When the insert names a column twice, the first value is kept and no second cell is added.
  EXPECT_EQ(insert_record({"a"}, {"a", "a"}, {Value::integer(1), Value::integer(2)}),
            (Row{{"a", Value::integer(1)}}));
}

// The seed as the dialect reads it.
class SqlishSeed : public ::testing::Test {
 protected:
  // Built anew for each test, because gtest creates a fresh fixture object per test. A test may
  // therefore clear or refill tables without affecting the others.
  SeedSchema seed = seed::build();
  // The schema carries pointers into this fixture's seed, so it is cheap to build per call, sees
  // the current table contents and must not outlive the fixture.
  MockSchema schema() const { return MockSchema{&seed.description, &seed.tables, &seed::report_month_rows}; }

  // An error is recorded as a test failure without stopping the test, and an empty result is
  // returned in its place. The statement is printed with the message so the failing call can be
  // found.
  QueryResult ok(std::string_view sql) {
    auto r = sqlish::query(schema(), sql);
    if (auto* e = std::get_if<SqlError>(&r)) {
      ADD_FAILURE() << sql << ": " << e->message;
      return {};
    }
    return std::move(std::get<QueryResult>(r));
  }
  // The mirror of ok: success is the failure here, and it returns a default error so the caller's
  // comparisons still run.
  SqlError err(std::string_view sql) {
    auto r = sqlish::query(schema(), sql);
    if (auto* e = std::get_if<SqlError>(&r)) return *e;
    ADD_FAILURE() << sql << " succeeded";
    return {};
  }
  // Takes the position in the select list, not a name, and gives the cells as text in row order,
  // so expected values are written as strings even for integer columns.
  static std::vector<std::string> column(const QueryResult& r, std::size_t i) {
    std::vector<std::string> out;
    for (const auto& row : r.rows) out.push_back(row[i].to_text());
    return out;
  }
};

TEST_F(SqlishSeed, SelectForms) {
  // The inner order applies before the outer paging: names are sorted descending, the first is
  // skipped and the next two are kept.
  auto r = ok("SELECT * FROM (SELECT name FROM person ORDER BY name DESC) q LIMIT 2 OFFSET 1");
  ASSERT_EQ(r.columns.size(), 1u);
  EXPECT_EQ(r.columns[0].first, "name");
  EXPECT_EQ(column(r, 0), (std::vector<std::string>{"Uma Lindqvist", "Tomas Eklund"}));

  r = ok("SELECT name AS n FROM person WHERE id = 1");
  EXPECT_EQ(r.columns[0].first, "n");
  EXPECT_EQ(column(r, 0), (std::vector<std::string>{"Ada Brenner"}));

  r = ok("SELECT * FROM person p WHERE p.id = 2");
  EXPECT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.columns.size(), 5u);

  // Selecting a column twice yields two result columns with the same name and equal cells;
  // duplicates are not merged.
  r = ok("SELECT id, id FROM person LIMIT 1");
  EXPECT_EQ(r.columns[0].first, "id");
  EXPECT_EQ(r.columns[1].first, "id");
  EXPECT_EQ(r.rows[0][0], r.rows[0][1]);

  r = ok("SELECT * FROM person ORDER BY team LIMIT 2");
  EXPECT_EQ(column(r, 3), (std::vector<std::string>{"Platform", "Platform"}));

  // No rows come back, but the column list is still filled, so a reader can learn the shape of a
  // result without its data.
  r = ok("SELECT id FROM person LIMIT 0");
  EXPECT_EQ(r.columns.size(), 1u);
  EXPECT_TRUE(r.rows.empty());

  r = ok("select code from project where client is null order by code desc;");
  EXPECT_EQ(column(r, 0), (std::vector<std::string>{"ZETA", "DELTA"}));

  // The ids are ordered as integers even though the helper shows them as text. The type of hours
  // also has to pass through the derived table unchanged.
  r = ok("SELECT * FROM (SELECT id, hours FROM entry WHERE hours > 6) x ORDER BY id DESC LIMIT 3");
  EXPECT_EQ(column(r, 0), (std::vector<std::string>{"400", "392", "384"}));
  EXPECT_EQ(r.columns[1].second.kind, ColumnType::Kind::Numeric);

  r = ok("SELECT person, hours FROM report_month WHERE month = '2026-08' ORDER BY hours DESC LIMIT 1");
  EXPECT_EQ(r.rows.size(), 1u);

  r = ok("SELECT \"name\" FROM \"person\" WHERE \"team\" = 'Risk' ORDER BY \"id\"");
  EXPECT_EQ(column(r, 0), (std::vector<std::string>{"Tomas Eklund", "Pavel Ibsen"}));
}

TEST_F(SqlishSeed, OrderByNullsAndStability) {
  // Projects 4 and 6 have no client. NULL sorts above each other value, so they come last
  // ascending and first descending. They stay 4 before 6 both ways, which means DESC is not the
  // ascending result reversed.
  auto r = ok("SELECT id, client FROM project ORDER BY client");
  EXPECT_EQ(column(r, 0), (std::vector<std::string>{"1", "2", "7", "3", "5", "8", "4", "6"}));
  r = ok("SELECT id, client FROM project ORDER BY client DESC");
  EXPECT_EQ(column(r, 0), (std::vector<std::string>{"4", "6", "8", "5", "3", "7", "2", "1"}));
  // Each key has its own direction: teams rise while ids fall within a team.
  r = ok("SELECT id FROM person ORDER BY team, id DESC");
  EXPECT_EQ(column(r, 0), (std::vector<std::string>{"11", "6", "5", "2", "10", "3", "1", "12", "9", "7", "8", "4"}));
}

// Sorting compares prepared keys (integer and float words, texts' leading
// bytes); the order must stay the store's own for every kind of column:
// texts that share their first 16 or 24 bytes or differ only by trailing
// zero bytes, integers at both ends of their range, floats with both
// zeros and infinities beside integers, NULLs, and a column of mixed
// kinds.
TEST_F(SqlishSeed, OrderByFollowsTheStoresOrderForEveryKindOfKey) {
  const std::vector<Value> texts = {
      Value::text("abcdefghijklmnopq"), Value::text("abcdefghijklmnop"), Value::text("abcdefghijklmnopr"),
      Value::text("a"), Value::text(std::string("a\0", 2)), Value::text(""), Value::null(),
      Value::text("\xc3\xa9t\xc3\xa9"), Value::text("Z"), Value::text("abcdefghijklmnopq"),
      Value::text("2026-06-15 09:00:00"), Value::text("2026-06-15 09:00:01"), Value::text("2026-06-15 09:00"),
      Value::text("abcdefghijklmnopqrstuvwx"), Value::text("abcdefghijklmnopqrstuvw"),
      Value::text(std::string("abcdefghijklmnopqrstuvw\0", 24)), Value::text("abcdefghijklmnopqrstuvwxy"),
      Value::text("abcdefghijklmnopqrstuvwxa"), Value::text("2026-06-15 09:00:00")};
  const std::vector<Value> ints = {Value::integer(INT64_MIN), Value::integer(-1), Value::integer(0), Value::null(),
                                   Value::integer(INT64_MAX), Value::integer(1), Value::integer(-1)};
  const std::vector<Value> floats = {Value::real(1.5),  Value::real(-0.0), Value::real(0.0),   Value::real(2.0),
                                     Value::integer(2), Value::real(-HUGE_VAL), Value::real(HUGE_VAL), Value::null(),
                                     Value::real(-3.25), Value::real(1.5), Value::integer(-4), Value::real(0.0)};
  const std::vector<Value> mixed = {Value::integer(2), Value::real(1.5), Value::numeric("2.0"), Value::text("2"),
                                    Value::null(), Value::boolean(true), Value::real(-0.5), Value::integer(-3)};
  auto& rows = seed.tables["task"];
  rows.clear();
  // The steps 3, 7 and 5 share no factor with the list lengths 7, 19 and 12, so 40 rows visit each
  // value and repeat some, which produces ties. For i = 0, 1, 2 the project_id cells come from
  // positions 0, 3 and 6. Changing a list's length can break this coverage.
  for (std::int64_t i = 0; i < 40; ++i) {
    rows.push_back(Row{{"id", Value::integer(i + 1)},
                       {"project_id", ints[static_cast<std::size_t>(i * 3) % ints.size()]},
                       {"title", texts[static_cast<std::size_t>(i * 7) % texts.size()]},
                       {"default_unit", mixed[static_cast<std::size_t>(i) % mixed.size()]},
                       {"created_at", floats[static_cast<std::size_t>(i * 5) % floats.size()]}});
  }
  struct Key {
    const char* name;
    bool ascending;
  };
  const std::vector<std::vector<Key>> orders = {{{"title", true}},
                                                {{"title", false}, {"id", true}},
                                                {{"project_id", true}, {"title", false}},
                                                {{"default_unit", true}},
                                                {{"default_unit", false}, {"project_id", false}},
                                                {{"created_at", true}},
                                                {{"created_at", false}, {"title", true}}};
  for (const auto& keys : orders) {
    std::string text;
    // Produces the ORDER BY text from the same keys the comparator uses, for example "title DESC,
    // id", so the query and the expected order cannot drift apart.
    for (const Key& k : keys) text += (text.empty() ? "" : ", ") + std::string(k.name) + (k.ascending ? "" : " DESC");
    // The expected order: a stable sort of the rows by the store's compare.
    std::vector<const Row*> sorted;
    for (const Row& r : rows) sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Row* a, const Row* b) {
      for (const Key& k : keys) {
        const auto o = Value::compare(record_value(*a, k.name), record_value(*b, k.name));
        // The first key that differs decides, and later keys are not looked at. DESC flips the
        // test rather than reversing the sorted list, so equal rows keep their scan order in both
        // directions.
        if (o != 0) return k.ascending ? o < 0 : o > 0;
      }
      return false;
    });
    std::vector<std::string> want;
    for (const Row* r : sorted) want.push_back(record_value(*r, "id").to_text());
    EXPECT_EQ(column(ok("SELECT id FROM task ORDER BY " + text), 0), want) << text;
    // Repeats the query with a limit, including 39, one short of the 40 rows. The limited answer
    // must be the head of the full one, ties included.
    for (std::size_t limit : {1u, 7u, 39u}) {
      const std::vector<std::string> head(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(limit));
      EXPECT_EQ(column(ok(fmt::format("SELECT id FROM task ORDER BY {} LIMIT {}", text, limit)), 0), head)
          << text << " LIMIT " << limit;
    }
  }
}

TEST_F(SqlishSeed, LimitKeepsTheStableOrder) {
  // The head of a limited sort equals the same slice of the full stable sort,
  // ties and NULLs included.
  for (const char* keys : {"team", "team DESC", "active, team DESC", "client"}) {
    const std::string table = std::string(keys) == "client" ? "project" : "person";
    const auto full = column(ok("SELECT id FROM " + table + " ORDER BY " + keys), 0);
    // Runs up to and including the row count where the step of 3 lands on it. For the 12 persons
    // the last offset is 12, which must give an empty page and not an error.
    for (std::size_t offset = 0; offset <= full.size(); offset += 3) {
      for (std::size_t limit : {0u, 1u, 4u, 20u}) {
        auto part = column(ok(fmt::format("SELECT id FROM {} ORDER BY {} LIMIT {} OFFSET {}", table, keys, limit, offset)), 0);
        // The end is clamped to the number of rows: offset 9 with limit 4 over 12 persons expects
        // the three rows from position 9 on.
        std::vector<std::string> want(full.begin() + static_cast<std::ptrdiff_t>(offset),
                                      full.begin() + static_cast<std::ptrdiff_t>(std::min(full.size(), offset + limit)));
        EXPECT_EQ(part, want) << keys << " " << limit << " " << offset;
      }
    }
  }
}

// Records that already come in key order, rising or falling, skip the
// sort; the answer is still the stable sort's (ties in scan order).
TEST_F(SqlishSeed, RecordsInKeyOrderKeepTheStableOrder) {
  struct Case {
    std::vector<int> keys;  // project_id of task 1, 2, ...; -1 for NULL
    const char* order;
    std::vector<std::string> want;  // task ids
  };
  // Falling keys cannot simply be read backwards. For keys 2, 1, 1, 0 a plain reversal would give
  // tasks 4, 3, 2, 1, but the tied tasks 2 and 3 must stay in scan order, hence 4, 2, 3, 1. The
  // last case falls on project_id but not on id within a tie, so tasks 1 and 2 still have to
  // change places.
  const std::vector<Case> cases = {
      {{0, 0, 1, 1}, "project_id", {"1", "2", "3", "4"}},
      {{0, 0, 1, 1}, "project_id DESC", {"3", "4", "1", "2"}},
      {{3, 2, 1}, "project_id", {"3", "2", "1"}},
      {{1, 1, 0, 0}, "project_id", {"3", "4", "1", "2"}},
      {{2, 1, 1, 0}, "project_id", {"4", "2", "3", "1"}},
      {{5, 5, 5}, "project_id DESC", {"1", "2", "3"}},
      {{-1, 0, -1}, "project_id", {"2", "1", "3"}},
      {{-1, 1, 0}, "project_id DESC", {"1", "2", "3"}},
      {{1, 1, 0, 0}, "project_id DESC, id DESC", {"2", "1", "4", "3"}},
  };
  for (const Case& c : cases) {
    auto& rows = seed.tables["task"];
    rows.clear();
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      rows.push_back(Row{{"id", Value::integer(static_cast<std::int64_t>(i) + 1)},
                         {"project_id", c.keys[i] < 0 ? Value::null() : Value::integer(c.keys[i])},
                         {"title", Value::text("t")},
                         {"default_unit", Value::text("days")},
                         {"created_at", Value::text("x")}});
    }
    EXPECT_EQ(column(ok(std::string("SELECT id FROM task ORDER BY ") + c.order), 0), c.want) << c.order;
  }
  // NaN ties with every number, so neighbours can all look in order while
  // the records are not: such a column is sorted as before, never taken as
  // sorted.
  auto& rows = seed.tables["task"];
  rows.clear();
  for (std::int64_t i = 0; i < 40; ++i) {
    // Odd positions hold NaN and even ones fall from 40 to 2, so each number has only NaN beside
    // it and a check of neighbours sees nothing but ties.
    const double f = i % 2 ? std::nan("") : static_cast<double>(40 - i);
    rows.push_back(Row{{"id", Value::integer(i + 1)},
                       {"project_id", Value::real(f)},
                       {"title", Value::text("t")},
                       {"default_unit", Value::text("days")},
                       {"created_at", Value::text("x")}});
  }
  std::vector<const Row*> sorted;
  for (const Row& r : rows) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Row* a, const Row* b) {
    return Value::compare(record_value(*a, "project_id"), record_value(*b, "project_id")) < 0;
  });
  std::vector<std::string> want;
  for (const Row* r : sorted) want.push_back(record_value(*r, "id").to_text());
  EXPECT_EQ(column(ok("SELECT id FROM task ORDER BY project_id"), 0), want);
}

TEST_F(SqlishSeed, ErrorsByTable) {
  const std::string clause = "; " + std::string(kNoEngineClause);
  struct Case {
    const char* sql;
    ErrorKind kind;
    std::string message;
  };
  // The cases also fix the order of checks: with both nope in the select list and zz in WHERE, zz
  // is reported. ORDER BY knows the table's columns but not an alias, so n is undefined even after
  // "name AS n". A function's name is echoed as typed, count or COUNT. A single closing semicolon
  // is accepted elsewhere in these tests, and a second one is an error.
  const Case cases[] = {
      {"", ErrorKind::Syntax, "empty statement"},
      {"  -- nothing\n", ErrorKind::Syntax, "empty statement"},
      {"EXPLAIN SELECT 1", ErrorKind::NotEvaluated,
       "the mock's toy dialect does not evaluate EXPLAIN as a read \u2014 use the Explain door" + clause},
      {"SELECT count(*) FROM person", ErrorKind::NotEvaluated,
       "the mock's toy dialect does not evaluate functions and aggregates (count(\u2026))" + clause},
      {"SELECT COUNT(*) FROM person", ErrorKind::NotEvaluated,
       "the mock's toy dialect does not evaluate functions and aggregates (COUNT(\u2026))" + clause},
      {"SELECT * FROM person p JOIN project x ON p.id = x.id", ErrorKind::NotEvaluated,
       "the mock's toy dialect does not evaluate joins" + clause},
      {"SELECT * FROM person, project", ErrorKind::NotEvaluated,
       "the mock's toy dialect does not evaluate joins" + clause},
      {"SELECT * FROM person GROUP BY team", ErrorKind::NotEvaluated,
       "the mock's toy dialect does not evaluate GROUP BY" + clause},
      {"SELECT * FROM other.person", ErrorKind::Undefined, "relation \"other.person\" does not exist"},
      {"SELECT * FROM Person", ErrorKind::Undefined, "relation \"Person\" does not exist"},
      {"SELECT nope FROM person", ErrorKind::Undefined, "column \"nope\" does not exist"},
      {"SELECT nope FROM person WHERE zz = 1", ErrorKind::Undefined, "column \"zz\" does not exist"},
      {"SELECT * FROM person ORDER BY n", ErrorKind::Undefined, "column \"n\" does not exist"},
      {"SELECT name AS n FROM person ORDER BY n", ErrorKind::Undefined, "column \"n\" does not exist"},
      {"SELECT * FROM person ORDER BY 1", ErrorKind::Syntax, "syntax error at or near \"1\""},
      {"SELECT name n FROM person", ErrorKind::Syntax, "syntax error at or near \"n\""},
      {"SELECT * FROM (SELECT * FROM person) AS x", ErrorKind::Syntax, "syntax error at or near \"AS\""},
      {"SELECT * FROM person LIMIT -1", ErrorKind::Syntax, "syntax error at end of input"},
      {"SELECT * FROM person LIMIT 1.5 OFFSET 1", ErrorKind::Syntax, "syntax error at or near \"OFFSET\""},
      {"SELECT * FROM person LIMIT 'a'", ErrorKind::Syntax, "syntax error at end of input"},
      {"SELECT * FROM person;;", ErrorKind::Syntax, "syntax error at or near \";\""},
      {"SELECT DISTINCT name FROM person", ErrorKind::Syntax, "syntax error at or near \"DISTINCT\""},
      {"SELECT * FROM person HAVING id = 1", ErrorKind::Syntax, "syntax error at or near \"HAVING\""},
      {"SELECT * FROM person UNION SELECT * FROM person", ErrorKind::Syntax, "syntax error at or near \"UNION\""},
      {"WITH x AS (SELECT 1) SELECT * FROM x", ErrorKind::NotEvaluated,
       "the mock's toy dialect does not evaluate WITH queries (common table expressions)" + clause},
      // As the mock store pages it.
      {"SELECT * FROM (\nWITH x AS (SELECT 1) SELECT * FROM x\n) q LIMIT 500 OFFSET 0", ErrorKind::NotEvaluated,
       "the mock's toy dialect does not evaluate WITH queries (common table expressions)" + clause},
      {"VALUES (1)", ErrorKind::Syntax, "syntax error at or near \"VALUES\""},
      {"SELECT * FROM (SELECT * FROM person LIMIT 2) q", ErrorKind::Syntax, "syntax error at or near \"LIMIT\""},
      {"SELECT * FROM person WHERE", ErrorKind::Syntax, "syntax error at end of input"},
      {"SELECT * FROM", ErrorKind::Syntax, "syntax error at end of input"},
  };
  for (const auto& c : cases) {
    auto e = err(c.sql);
    EXPECT_EQ(e.message, c.message) << c.sql;
    EXPECT_EQ(e.kind, c.kind) << c.sql;
  }
}

TEST_F(SqlishSeed, ViewThatCannotBeComputed) {
  MockSchema s = schema();
  // Changes only this local copy of the schema. With no function to produce a view's rows, reading
  // the view has to end in an error instead of an empty result.
  s.view_rows = nullptr;
  auto r = sqlish::query(s, "SELECT * FROM report_month");
  ASSERT_TRUE(std::holds_alternative<SqlError>(r));
  // rfind with start position 0 can only match at the beginning, so a result of 0 means the
  // message starts with this text. The rest of the message is left open.
  EXPECT_EQ(std::get<SqlError>(r).message.rfind("the mock's toy dialect does not evaluate the view \"report_month\"", 0), 0u);
}

TEST_F(SqlishSeed, DerivedTablesNestWithinBounds) {
  std::string sql = "SELECT * FROM ";
  for (int i = 0; i < 50; ++i) sql += "(SELECT * FROM ";
  sql += "person";
  for (int i = 0; i < 50; ++i) sql += ") q";
  sql += " WHERE id = 3";
  EXPECT_EQ(ok(sql).rows.size(), 1u);
  std::string deep = "SELECT * FROM ";
  // The parentheses are left open and no table is named, so the text is also incomplete. Getting
  // NotEvaluated shows that the depth limit is hit on the way in, before the end of input is
  // reached.
  for (int i = 0; i < 1200; ++i) deep += "(SELECT * FROM ";
  EXPECT_EQ(err(deep).kind, ErrorKind::NotEvaluated);
}

// Returns the fixed word "plan" on success, so a statement that is accepted by mistake fails the
// comparison with its expected message.
std::string write_error(const MockSchema& s, std::string_view sql) {
  auto r = sqlish::parse_write(s, sql);
  if (auto* e = std::get_if<SqlError>(&r)) return e->message;
  return "plan";
}

TEST_F(SqlishSeed, WritePlans) {
  auto plan = sqlish::parse_write(schema(), "UPDATE person SET name = 'x', team = NULL, name = 'y'");
  ASSERT_TRUE(std::holds_alternative<WritePlan>(plan));
  // A reference into plan, valid only until plan is assigned again below. The same holds for del
  // and ins.
  auto& upd = std::get<WriteUpdate>(std::get<WritePlan>(plan));
  EXPECT_EQ(upd.name, "person");
  // Without WHERE the plan lists each of the 12 persons by row position, 0 to 11. The assignments
  // keep their written order, and name appears twice, with 'y' as the third entry.
  EXPECT_EQ(upd.indexes.size(), 12u);
  EXPECT_EQ(upd.indexes.back(), 11u);
  ASSERT_EQ(upd.sets.size(), 3u);
  EXPECT_EQ(upd.sets[2].second, Value::text("y"));

  plan = sqlish::parse_write(schema(), "DELETE FROM timelog.person WHERE id = 99;");
  auto& del = std::get<WriteDelete>(std::get<WritePlan>(plan));
  // A condition that matches nothing is still a valid plan with an empty list, not an error. The
  // statement also shows that the timelog qualifier and a closing semicolon are accepted.
  EXPECT_TRUE(del.indexes.empty());

  plan = sqlish::parse_write(schema(), "delete from entry where hours >= 7.5 and note like 'bug%'");
  EXPECT_EQ(std::get<WriteDelete>(std::get<WritePlan>(plan)).indexes.size(), 50u);

  plan = sqlish::parse_write(schema(), "INSERT INTO person (name) VALUES ('x'), ('y')");
  auto& ins = std::get<WriteInsert>(std::get<WritePlan>(plan));
  ASSERT_EQ(ins.records.size(), 2u);
  // The record has a cell for each of the table's columns, in table order, with NULL where the
  // insert gave none. That includes id, so this step assigns no key.
  EXPECT_EQ(ins.records[0], (Row{{"id", Value::null()}, {"name", Value::text("x")}, {"email", Value::null()},
                                 {"team", Value::null()}, {"active", Value::null()}}));

  plan = sqlish::parse_write(schema(), "INSERT INTO person (name, name) VALUES ('a', 'b')");
  EXPECT_EQ(record_value(std::get<WriteInsert>(std::get<WritePlan>(plan)).records[0], "name"), Value::text("a"));
}

TEST_F(SqlishSeed, WriteErrorsByTable) {
  const std::string clause = "; " + std::string(kNoEngineClause);
  struct Case {
    const char* sql;
    std::string message;
  };
  // Where two things are wrong, the expected message fixes which check comes first: the system
  // table is reported before the unknown qualifier in other._audit, and the SET column before the
  // WHERE column. With no column list, one value and six values for the five columns of person
  // give the same message. In "SET p.name" the p is taken as the column name.
  const Case cases[] = {
      {"", "empty statement"},
      {"create table x (a int)", "the mock's toy dialect does not evaluate `create` statements" + clause},
      {"select * from person", "the mock's toy dialect does not evaluate `select` statements" + clause},
      {"INSERT INTO person VALUES (1)", "INSERT has more expressions than target columns"},
      {"INSERT INTO person VALUES (1, 'a', 'b', 'c', true, 6)", "INSERT has more expressions than target columns"},
      {"INSERT INTO person (nope) VALUES (1)", "column \"nope\" does not exist"},
      {"INSERT INTO report_month VALUES (1)", "cannot write to view \"report_month\""},
      {"UPDATE other.person SET name = 'x'", "relation \"other.person\" does not exist"},
      {"UPDATE other._audit SET op = 'x'", "relation \"_audit\" is a system table and cannot be written"},
      {"DELETE FROM _audit", "relation \"_audit\" is a system table and cannot be written"},
      {"UPDATE person SET name = upper(name)", "syntax error at or near \"upper\""},
      {"UPDATE person SET nope = 1 WHERE zz = 1", "column \"nope\" does not exist"},
      {"UPDATE person SET name = 'a' WHERE zz = 1", "column \"zz\" does not exist"},
      {"UPDATE person SET p.name = 'a'", "column \"p\" does not exist"},
      {"UPDATE person SET name = DEFAULT", "syntax error at or near \"DEFAULT\""},
      {"DELETE FROM person WHERE id = 1; DELETE FROM person", "syntax error at or near \"DELETE\""},
      {"DELETE FROM nope", "relation \"nope\" does not exist"},
      {"INSERT INTO person (name) VALUES ($1)", "syntax error at or near \"$1\""},
      {"INSERT person VALUES (1)", "syntax error at or near \"person\""},
  };
  for (const auto& c : cases) EXPECT_EQ(write_error(schema(), c.sql), c.message) << c.sql;
}

TEST(SqlishCoerce, ByTable) {
  using K = ColumnType::Kind;
  struct Case {
    Value in;
    K type;
    Value out;
  };
  // A text is converted only if the whole of it reads as a number, so "12abc", " 5" and "+5" stay
  // as they are. For integer columns the fraction is cut toward zero (-3.7 gives -3), 1e300 is
  // held at INT64_MAX and "nan" becomes 0. An integer becomes a float for Numeric and Float
  // columns, but a float bound for an Int column is left alone.
  const Case cases[] = {
      {Value::text("12"), K::Int, Value::integer(12)},
      {Value::text("1e3"), K::BigInt, Value::integer(1000)},
      {Value::text("3.7"), K::Int, Value::integer(3)},
      {Value::text("-3.7"), K::Int, Value::integer(-3)},
      {Value::text("1e300"), K::Int, Value::integer(INT64_MAX)},
      {Value::text("nan"), K::Int, Value::integer(0)},
      {Value::text("12abc"), K::Int, Value::text("12abc")},
      {Value::text(" 5"), K::Float, Value::text(" 5")},
      {Value::text("+5"), K::Float, Value::text("+5")},
      {Value::text("2.5"), K::Numeric, Value::real(2.5)},
      {Value::integer(5), K::Numeric, Value::real(5)},
      {Value::integer(5), K::Float, Value::real(5)},
      {Value::real(2.5), K::Int, Value::real(2.5)},
      {Value::text("abc"), K::Text, Value::text("abc")},
      {Value::integer(1), K::Bool, Value::integer(1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sqlish::coerce(c.in, ColumnType::of(c.type)), c.out) << c.in.to_text();
  }
}

TEST_F(SqlishSeed, ExplainTexts) {
  // Puts "error: " before a message so that plans and errors can be compared as strings through
  // the same helper.
  auto plan = [&](std::string_view sql) {
    auto r = sqlish::explain(schema(), sql);
    if (auto* e = std::get_if<SqlError>(&r)) return "error: " + e->message;
    return std::get<std::string>(r);
  };
  // The upper cost in these plans fits 1 + rows / 80: 8 projects give 1.10, 12 persons give 1.15
  // and 400 entries give 6.00. A change in the number of seed rows therefore changes these texts.
  EXPECT_EQ(plan("EXPLAIN SELECT * FROM project"), "Seq Scan on project  (cost=0.00..1.10 rows=8 width=64)");
  // The index scan appears only when the whole condition is an equality on id. The cases below
  // show it lost when a second term is added, when the name is spelled Id, and when the operator
  // is >=.
  EXPECT_EQ(plan("SELECT * FROM project WHERE id = 1"),
            "Index Scan using project_pkey on project  (cost=0.15..8.17 rows=1 width=64)\n  Filter: (id = 1)");
  EXPECT_EQ(plan("SELECT * FROM project WHERE id = 1 AND active = true"),
            "Seq Scan on project  (cost=0.00..1.10 rows=8 width=64)\n  Filter: ((id = 1) AND (active = true))");
  EXPECT_EQ(plan("SELECT * FROM project WHERE Id = 1").rfind("Seq Scan", 0), 0u);
  EXPECT_EQ(plan("SELECT * FROM project WHERE id >= 1").rfind("Seq Scan", 0), 0u);
  // The limit's cost follows the number asked for, 20 / 80 = 0.25, while its row count is capped
  // by the table, here 8. With LIMIT 5 over 12 persons further down, these become 0.06 and 5.
  EXPECT_EQ(plan("SELECT * FROM project WHERE code LIKE 'a%' LIMIT 20"),
            "Limit  (cost=0.00..0.25 rows=8 width=64)\n  ->  Seq Scan on project  (cost=0.00..1.10 rows=8 "
            "width=64)\n        Filter: (code ~~ 'a%')");
  EXPECT_EQ(plan("SELECT * FROM project WHERE code ILIKE 'a%' ORDER BY name DESC, client LIMIT 20"),
            "Sort  (cost=..)\n  Sort Key: name DESC, client\n  ->  Limit  (cost=0.00..0.25 rows=8 width=64)\n"
            "    ->  Seq Scan on project  (cost=0.00..1.10 rows=8 width=64)\n          Filter: (code ~~* 'a%')");
  // Columns are not checked when explaining, so a, b and x can stand in the filter. The output
  // also shows that a chain of ORs groups from the left.
  EXPECT_EQ(plan("SELECT * FROM entry WHERE (a, b) IN ((1, 2), (3, 4)) OR x IS NOT NULL OR n = 'it''s'"),
            "Seq Scan on entry  (cost=0.00..6.00 rows=400 width=64)\n  Filter: ((((a, b) = ANY (2 rows)) OR (x IS "
            "NOT NULL)) OR (n = 'it''s'))");
  EXPECT_EQ(plan("EXPLAIN SELECT nope FROM person").rfind("Seq Scan on person", 0), 0u);
  // Reading stops at the semicolon, so the text after it does not matter here, whereas a query or
  // a write reports it as a syntax error.
  EXPECT_EQ(plan("EXPLAIN SELECT * FROM person ; junk"), "Seq Scan on person  (cost=0.00..1.15 rows=12 width=64)");
  // The scan over a derived table is printed as q although its alias here is x, and it takes its
  // row count from the inner table. The OFFSET leaves no trace in the plan.
  EXPECT_EQ(plan("SELECT * FROM (SELECT id FROM person) x LIMIT 5 OFFSET 2"),
            "Limit  (cost=0.00..0.06 rows=5 width=64)\n  ->  Seq Scan on q  (cost=0.00..1.15 rows=12 width=64)");
  EXPECT_EQ(plan("EXPLAIN SELECT * FROM nope"), "error: relation \"nope\" does not exist");
  EXPECT_EQ(plan("EXPLAIN SELECT count(*) FROM person").rfind("error: the mock's toy dialect does not evaluate "
                                                              "functions and aggregates (count(",
                                                              0),
            0u);
  // An empty text is reported as an unexpected end of input here, while the read and write paths
  // answer "empty statement" for the same text.
  EXPECT_EQ(plan(""), "error: syntax error at end of input");
  EXPECT_EQ(plan("EXPLAIN"), "error: syntax error at end of input");
}

}  // namespace
}  // namespace agentdata
