/*
 * Pins down the behaviour of the data model through its public functions: column type names, cell
 * values with their texts, equality, order and JSON forms, and the lookups and sorting of
 * catalogues and schema descriptions. Most value tests are tables of cases, while the catalogue
 * and schema tests build a small record out of order, sort it and then look things up by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "agentdata-model/model.hpp"
#include "json/json.hpp"

namespace agentdata {
namespace {

using K = ColumnType::Kind;

TEST(ColumnType, FromSqlName) {
  struct Case {
    const char* name;
    K kind;
    const char* other;
  };
  // Matching ignores case and outer white space, including the Unicode spaces around "uuid", but
  // inner text has to match exactly: a doubled space or a length such as "(20)" gives Other, which
  // keeps the trimmed name with its case unchanged.
  const Case cases[] = {
      {"  VARCHAR \t", K::Text, ""},       {"Int8", K::BigInt, ""},
      {"DOUBLE PRECISION", K::Float, ""},   {"double  precision", K::Other, "double  precision"},
      {"varchar(20)", K::Other, "varchar(20)"}, {"MyType", K::Other, "MyType"},
      {"", K::Other, ""},                   {"timestamp with time zone", K::Timestamp, ""},
      {"jsonb", K::Json, ""},               {"money", K::Numeric, ""},
      {"\u3000uuid\u00a0", K::Uuid, ""},    {"serial", K::Int, ""},
  };
  for (const auto& c : cases) {
    auto t = ColumnType::from_sql_name(c.name);
    EXPECT_EQ(t.kind, c.kind) << c.name;
    EXPECT_EQ(t.other, c.other) << c.name;
  }
}

TEST(Value, Texts) {
  struct Case {
    Value v;
    const char* text;
    const char* literal;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Display text and SQL literal differ for null, text and small integral floats: 3 shows as "3.0"
  // but is written as 3. The ".0" stops at 1e15, and large values are spelled out in digits, not
  // with an exponent. Negative zero keeps its sign in both forms.
  const Case cases[] = {
      {Value::null(), "", "NULL"},
      {Value::text("it's"), "it's", "'it''s'"},
      {Value::text("'"), "'", "''''"},
      {Value::text(""), "", "''"},
      {Value::integer(-42), "-42", "-42"},
      {Value::real(3), "3.0", "3"},
      {Value::real(-0.0), "-0.0", "-0"},
      {Value::real(0.5), "0.5", "0.5"},
      {Value::real(1e15), "1000000000000000", "1000000000000000"},
      {Value::real(1e21), "1000000000000000000000", "1000000000000000000000"},
      {Value::real(std::nan("")), "NaN", "NaN"},
      {Value::real(-inf), "-inf", "-inf"},
      {Value::numeric("1.50"), "1.50", "1.50"},
      {Value::boolean(true), "true", "true"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.to_text(), c.text);
    EXPECT_EQ(c.v.to_sql_literal(), c.literal);
  }
}

// Equality looks at the kind first, so numeric 1, float 1 and integer 1 all differ here although
// they stand for the same number. Two nulls are equal, unlike in SQL.
TEST(Value, EqualityIsByMember) {
  EXPECT_EQ(Value::integer(1), Value::integer(1));
  EXPECT_NE(Value::numeric("1"), Value::integer(1));
  EXPECT_NE(Value::real(1), Value::integer(1));
  EXPECT_NE(Value::real(std::nan("")), Value::real(std::nan("")));
  EXPECT_EQ(Value::null(), Value::null());
  EXPECT_EQ(Value::real(0.0), Value::real(-0.0));
}

TEST(Value, CompareTotalOrder) {
  auto cmp = [](const Value& a, const Value& b) {
    auto o = Value::compare(a, b);
    return o < 0 ? -1 : o > 0 ? 1 : 0;
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Value a, b;
    int expected;
  };
  // Kind groups come first, so text "10" sorts after integer 99. The integer 9007199254740993 is
  // 2^53 + 1, which a double cannot hold; converting it would round it to 2^53 and wrongly tie it
  // with the float beside it. Text goes by bytes, so "B" (0x42) precedes "a" (0x61).
  const Case cases[] = {
      {Value::null(), Value::text(""), 1},
      {Value::null(), Value::integer(-1), 1},
      {Value::null(), Value::null(), 0},
      {Value::text("10"), Value::integer(99), 1},
      {Value::integer(10), Value::numeric("9.99"), 1},
      {Value::boolean(false), Value::integer(0), 0},
      {Value::boolean(true), Value::integer(1), 0},
      {Value::real(nan), Value::real(1.0), 0},
      {Value::real(nan), Value::integer(5), 0},
      {Value::integer(2), Value::real(2.5), -1},
      {Value::integer(2), Value::numeric("2.50"), -1},
      {Value::real(2.5), Value::numeric("2.50"), 0},
      {Value::real(inf), Value::numeric("1e400"), 0},  // not finite as a float: equal
      {Value::real(inf), Value::integer(INT64_MAX), 1},
      {Value::integer(INT64_MAX), Value::real(9.3e18), -1},
      {Value::integer(9007199254740993), Value::real(9007199254740992.0), 1},
      {Value::numeric("123456789012345678901234567890"), Value::numeric("123456789012345678901234567891"), -1},
      {Value::text("a"), Value::text("ab"), -1},
      {Value::text("B"), Value::text("a"), -1},
      {Value::boolean(false), Value::boolean(true), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmp(c.a, c.b), c.expected) << c.a.to_text() << " vs " << c.b.to_text();
    EXPECT_EQ(cmp(c.b, c.a), -c.expected) << c.b.to_text() << " vs " << c.a.to_text();
  }
}

TEST(Value, FromJson) {
  // The parse result is dereferenced without a check, so each text passed in must be valid JSON.
  auto from = [](const char* text) { return Value::from_json(*json::parse(text)); };
  EXPECT_EQ(from("42"), Value::integer(42));
  EXPECT_EQ(from("-9223372036854775808"), Value::integer(INT64_MIN));
  // One above the largest signed 64-bit value, so the number is kept as Numeric text instead of
  // wrapping or rounding.
  EXPECT_EQ(from("9223372036854775808"), Value::numeric("9223372036854775808"));
  // The spelling decides, not the value: a fraction or an exponent makes a number Numeric even
  // when it is integral, and its text stays as written.
  EXPECT_EQ(from("1.0"), Value::numeric("1.0"));
  EXPECT_EQ(from("1e3"), Value::numeric("1e3"));
  EXPECT_EQ(from("[\"a\", 1]"), Value::text("[\"a\",1]"));
  EXPECT_EQ(from("{\"k\": {}}"), Value::text("{\"k\":{}}"));
  EXPECT_EQ(from("null"), Value::null());
  EXPECT_EQ(from("true"), Value::boolean(true));
  EXPECT_EQ(from("\"x\""), Value::text("x"));
}

TEST(Value, ToJson) {
  EXPECT_EQ(json::to_text(Value::real(2.5).to_json()), "2.5");
  // Unlike the display text, the JSON form has no ".0", so a float 3 written out and read back
  // becomes an Int.
  EXPECT_EQ(json::to_text(Value::real(3).to_json()), "3");
  EXPECT_EQ(json::to_text(Value::real(std::nan("")).to_json()), "null");
  EXPECT_EQ(json::to_text(Value::numeric("1.50").to_json()), "1.50");
  EXPECT_EQ(json::to_text(Value::integer(-7).to_json()), "-7");
  EXPECT_EQ(json::to_text(Value::text("a\"b").to_json()), "\"a\\\"b\"");
  EXPECT_EQ(json::to_text(Value::null().to_json()), "null");
}

// A Numeric beyond the range of a double, or one that does not parse, yields nothing, while a
// Float is handed over as it is, even when infinite. Text and booleans yield nothing, although
// booleans are ordered among the numbers by compare.
TEST(Value, AsNumber) {
  EXPECT_EQ(Value::integer(3).as_number(), 3.0);
  EXPECT_EQ(Value::numeric("2.5").as_number(), 2.5);
  EXPECT_FALSE(Value::numeric("1e400").as_number());
  EXPECT_FALSE(Value::numeric("abc").as_number());
  EXPECT_FALSE(Value::text("3").as_number());
  EXPECT_FALSE(Value::boolean(true).as_number());
  EXPECT_TRUE(std::isinf(*Value::real(std::numeric_limits<double>::infinity()).as_number()));
}

TEST(Catalogue, LookupsAndOrders) {
  Catalogue cat;
  cat.schemas = {
      SchemaEntry{"zeta", {{"b", RelationKind::View, {}}, {"a", RelationKind::Table, 3}}},
      SchemaEntry{"Alpha", {{"v", RelationKind::View, {}}}},
  };
  // Set before sorting, while "zeta" is still at index 0; the later lookup by name shows that the
  // level moves with its entry.
  cat.schemas[0].my_level = AccessLevel::Owner;
  cat.sort_schemas();
  // Byte order puts "Alpha" before "zeta", and the sort also reaches the relations inside each
  // schema.
  EXPECT_EQ(cat.schemas[0].name, "Alpha");
  EXPECT_EQ(cat.schemas[1].relations[0].name, "a");
  EXPECT_EQ(cat.level_of("zeta"), AccessLevel::Owner);
  // An unknown schema gets the lowest level, so a failed lookup grants no extra rights.
  EXPECT_EQ(cat.level_of("nope"), AccessLevel::Viewer);
  // Has to be fatal, since the next line dereferences the pointer.
  ASSERT_NE(cat.relation("zeta", "a"), nullptr);
  EXPECT_EQ(cat.relation("zeta", "a")->rows, 3u);
  EXPECT_EQ(cat.relation("Alpha", "a"), nullptr);
  // "Alpha" comes first but holds just a view, so the search moves on to the next schema.
  EXPECT_EQ(cat.first_table(), (std::pair<std::string, std::string>{"zeta", "a"}));
  Catalogue views_only;
  views_only.schemas = {SchemaEntry{"s", {{"v", RelationKind::View, {}}, {"_a", RelationKind::System, 1}}}};
  EXPECT_FALSE(views_only.first_table());
  EXPECT_EQ(access_level_from_wire("OWNER"), AccessLevel::Owner);
  // Wire texts are case-sensitive, and one that does not match falls back to the lowest level.
  EXPECT_EQ(access_level_from_wire("owner"), AccessLevel::Viewer);
  EXPECT_EQ(relation_kind_from_wire("SYSTEM"), RelationKind::System);
}

TEST(SchemaDescription, SortAndKeys) {
  SchemaDescription d;
  using S = MigrationState::Kind;
  // The initialisers are positional, so a field added or moved in Migration shifts these values.
  // The numbers 3, 1, 2 are out of order, with 1 not applied.
  d.migrations = {Migration{3, "", "", 0, "", {S::Applied, {}}}, Migration{1, "", "", 0, "", {S::NotRehearsed, {}}},
                  Migration{2, "", "", 0, "", {S::Applied, {}}}};
  d.tables = {TableDescription{"b", {}, {}, {}, {}, {}}, TableDescription{"a", {}, {"id"}, {}, {}, {}}};
  d.sort();
  // Being applied outranks the number: 2 and 3 come first in order, then 1, although it is the
  // lowest.
  EXPECT_EQ(d.migrations[0].n, 2u);
  EXPECT_EQ(d.migrations[1].n, 3u);
  EXPECT_EQ(d.migrations[2].n, 1u);
  EXPECT_EQ(d.tables[0].name, "a");
  EXPECT_EQ(d.key_columns("a"), (std::vector<std::string>{"id"}));
  EXPECT_FALSE(d.key_columns("b"));  // empty key: none, not an empty list
  EXPECT_FALSE(d.key_columns("c"));
}

}  // namespace
}  // namespace agentdata
