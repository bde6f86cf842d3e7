/*
 * Checks, by exact strings and values, how row keys become SQL text and how stored audit rows
 * become records again. The quoting and IN predicate forms tested first reappear inside the
 * expected DELETE and UPDATE statements, so a change to either shows up in both places. JSON
 * reading and time parsing are tested alone and again through the history entries, which depend on
 * both. Each test builds its own input and shares no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "agentdata/key.hpp"
#include "agentdata/timestamp.hpp"

namespace agentdata {
namespace {

// In these calls the last argument of `in_predicate` equals the number of keys passed.
TEST(Keys, QuotingAndPredicates) {
  EXPECT_EQ(quote_ident("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(quote_ident("Upper"), "\"Upper\"");
  EXPECT_EQ(quote_ident(""), "\"\"");
  EXPECT_EQ(quote_qualified("s", "Order"), "\"s\".\"Order\"");
  EXPECT_EQ(key::in_predicate({"id"}, {{Value::integer(3)}, {Value::integer(7)}}, 2), "\"id\" IN (3, 7)");
  EXPECT_EQ(key::in_predicate({"id"}, {{Value::text("O'x")}}, 1), "\"id\" IN ('O''x')");
  // A NULL key still gives well-formed SQL, but `IN (NULL)` is never true, so such a predicate
  // selects no row.
  EXPECT_EQ(key::in_predicate({"id"}, {{Value::null()}}, 1), "\"id\" IN (NULL)");
  // Several key columns switch to row values: the column list gains parentheses and each key
  // becomes a tuple in the same column order.
  EXPECT_EQ(key::in_predicate({"a", "b"}, {{Value::integer(1), Value::text("x")}, {Value::integer(2), Value::null()}}, 2),
            "(\"a\", \"b\") IN ((1, 'x'), (2, NULL))");
}

TEST(Keys, RestoreAssignmentsAndLabels) {
  const Row row = {{"id", Value::integer(1)}, {"name", Value::text("n")}, {"team", Value::null()}};
  // Key columns are left out, since they identify the row and are not restored. The four leading
  // spaces belong to each entry, and `restore_row` output shows the same lines joined by a comma
  // and a newline.
  EXPECT_EQ(restore_assignments(row, {"id"}),
            (std::vector<std::string>{"    \"name\" = 'n'", "    \"team\" = NULL"}));
  EXPECT_EQ(restore_assignments(row, {"Id"}).size(), 3u);  // names are case-sensitive
  // One value is shown bare, while several become a JSON array of strings, so 1 turns into "1" and
  // NULL into an empty string. The array form keeps the parts apart even when a value holds quotes
  // or commas.
  EXPECT_EQ(row_label({Value::integer(7)}), "7");
  EXPECT_EQ(row_label({Value::real(2)}), "2.0");
  EXPECT_EQ(row_label({Value::integer(1), Value::text("a\"b"), Value::null()}), "[\"1\",\"a\\\"b\",\"\"]");
  EXPECT_EQ(row_label({}), "[]");
}

TEST(Authored, Statements) {
  EXPECT_EQ(authored::delete_rows("timelog", "task", {"id"},
                                  {{Value::integer(1)}, {Value::integer(4)}, {Value::integer(7)}}, 3),
            "-- Authored by the Data panel: delete 3 rows in timelog.task \u2014 review, then Run.\n"
            "DELETE FROM \"timelog\".\"task\"\nWHERE \"id\" IN (1, 4, 7);\n");
  // The first 47 characters end just after "row in ", which pins the singular form used for a
  // count of 1.
  EXPECT_EQ(authored::delete_rows("s", "t", {"id"}, {{Value::integer(1)}}, 1).substr(0, 47),
            "-- Authored by the Data panel: delete 1 row in ");
  // The header shows the table name raw, as t"q, because it is only comment text; the UPDATE line
  // must double the quote to stay one identifier.
  EXPECT_EQ(authored::edit_cell("s", "t\"q", {"id"}, {Value::integer(5)}, "name", Value::text("it's")),
            "-- Authored by the Data panel: edit \"name\" of row 5 in s.t\"q \u2014 review, then Run.\n"
            "UPDATE \"s\".\"t\"\"q\"\nSET \"name\" = 'it''s'\nWHERE \"id\" IN (5);\n");
  EXPECT_NE(authored::edit_cell("s", "t", {"id"}, {Value::integer(5)}, "x", Value::null()).find("SET \"x\" = NULL\n"),
            std::string::npos);
  EXPECT_NE(authored::edit_cell("s", "t", {"a", "b"}, {Value::integer(5), Value::text("k")}, "x", Value::real(3))
                .find("of row [\"5\",\"k\"] in s.t"),
            std::string::npos);
  // The id cell is in the record but not in SET, and the numeric 1.50 is written unquoted with its
  // trailing zero kept.
  EXPECT_EQ(authored::restore_row("s", "t", {"id"}, {Value::integer(2)},
                                  {{"id", Value::integer(2)}, {"name", Value::text("a")}, {"n", Value::numeric("1.50")}}),
            "-- Authored by the Data panel: restore row 2 to its previous values in s.t \u2014 review, then Run.\n"
            "UPDATE \"s\".\"t\"\nSET\n    \"name\" = 'a',\n    \"n\" = 1.50\nWHERE \"id\" IN (2);\n");
  EXPECT_EQ(authored::restore_row("s", "t", {"id"}, {Value::integer(2)}, {{"id", Value::integer(2)}}),
            "-- Authored by the Data panel: restore row 2 to its previous values in s.t \u2014 review, then Run.\n"
            "UPDATE \"s\".\"t\"\nSET\n\nWHERE \"id\" IN (2);\n");
}

TEST(Authored, HeaderCannotBeEndedByData) {
  // A line break in a name or key must not end the comment and turn the rest
  // of the header into live SQL.
  const std::string sql = authored::edit_cell("s\nDROP TABLE x; --", "t\r\nDELETE FROM t;", {"id"},
                                              {Value::text("1\nDELETE FROM person;")}, "c\u2028x", Value::integer(1));
  const std::string first_line = sql.substr(0, sql.find('\n'));
  // These texts stand after line breaks in the schema, table and key. Finding them before the
  // first newline shows the breaks were replaced; one left in place would have cut `first_line`
  // short.
  EXPECT_NE(first_line.find("DROP TABLE x"), std::string::npos);
  EXPECT_NE(first_line.find("DELETE FROM t;"), std::string::npos);
  EXPECT_NE(first_line.find("DELETE FROM person;"), std::string::npos);
  // U+2028 is a Unicode line separator, which some readers treat as a line end, so it must not
  // survive in the header either.
  EXPECT_EQ(first_line.find("\u2028"), std::string::npos);
  // The body keeps the data, quoted.
  EXPECT_NE(sql.find("UPDATE \"s\nDROP TABLE x; --\".\"t\r\nDELETE FROM t;\""), std::string::npos);
  const std::string del = authored::delete_rows("s", "t\nx", {"id"}, {{Value::integer(1)}}, 1);
  // A break kept in the header as well as in the quoted name would make this 5.
  EXPECT_EQ(std::count(del.begin(), del.end(), '\n'), 4);  // header, DELETE, WHERE (+ the name's own)
}

TEST(RecordJson, ToJson) {
  // Keys come out sorted by name, not in cell order.
  EXPECT_EQ(record_to_json({{"b", Value::text("x")}, {"a", Value::integer(1)}}), "{\"a\":1,\"b\":\"x\"}");
  // JSON has no NaN, so it is written as null, while a numeric keeps its digits as an unquoted
  // number.
  EXPECT_EQ(record_to_json({{"f", Value::real(std::nan(""))}, {"g", Value::real(2.5)}, {"n", Value::numeric("1.50")},
                            {"t", Value::boolean(true)}, {"z", Value::null()}}),
            "{\"f\":null,\"g\":2.5,\"n\":1.50,\"t\":true,\"z\":null}");
  // With a repeated name the last cell wins.
  EXPECT_EQ(record_to_json({{"a", Value::integer(1)}, {"a", Value::integer(2)}}), "{\"a\":2}");
  EXPECT_EQ(record_to_json({}), "{}");
  EXPECT_EQ(record_to_json({{"q\"\n", Value::text("\x01")}}), "{\"q\\\"\\n\":\"\\u0001\"}");
}

TEST(RecordJson, FromJson) {
  auto rec = record_from_json(Value::text(R"({"z": 1, "id": 7, "a": null})"), {"id", "name"});
  ASSERT_TRUE(rec);
  // The listed columns come first in their given order, then the remaining keys by name: id, then
  // a, z. The listed "name" is absent from the JSON and gets no cell.
  EXPECT_EQ(*rec, (Row{{"id", Value::integer(7)}, {"a", Value::null()}, {"z", Value::integer(1)}}));
  EXPECT_FALSE(record_from_json(Value::text("[1]"), {}));
  EXPECT_FALSE(record_from_json(Value::text("not json"), {}));
  EXPECT_FALSE(record_from_json(Value::integer(1), {}));
  EXPECT_FALSE(record_from_json(Value::null(), {}));
  // The value of n is 2 to the power 64, one past the largest unsigned 64-bit integer, so it must
  // come back as a numeric with its digits intact.
  rec = record_from_json(Value::text(" {\"n\": 18446744073709551616, \"d\": 1.50, \"k\": 1, \"k\": 2}\n"), {});
  ASSERT_TRUE(rec);
  EXPECT_EQ(*rec, (Row{{"d", Value::numeric("1.50")}, {"k", Value::integer(2)},
                       {"n", Value::numeric("18446744073709551616")}}));
  // 127 open levels read; the 128th gives up.
  auto nested = [](int arrays) {
    // The object itself is one level, so 126 arrays make 127 levels and 127 arrays make 128.
    return "{\"a\":" + std::string(static_cast<std::size_t>(arrays), '[') +
           std::string(static_cast<std::size_t>(arrays), ']') + "}";
  };
  EXPECT_TRUE(record_from_json(Value::text(nested(126)), {}));
  EXPECT_FALSE(record_from_json(Value::text(nested(127)), {}));
}

TEST(History, EntriesFromAuditRows) {
  // The id and author are the same in every row, so entries can be told apart only by the
  // arguments.
  auto audit = [](const char* table, const char* row_id, const char* op, Value before, Value after, const char* at) {
    return Row{{"id", Value::integer(1)}, {"at", Value::text(at)}, {"author", Value::text("me")},
               {"op", Value::text(op)}, {"table_name", Value::text(table)}, {"row_id", Value::text(row_id)},
               {"before", std::move(before)}, {"after", std::move(after)}};
  };
  const std::vector<Row> rows = {
      audit("task", "1", "insert", Value::null(), Value::text(R"({"id":1})"), "2026-06-01 09:00:00"),
      audit("other", "1", "update", Value::null(), Value::null(), "2026-06-01 09:00:00"),
      audit("task", "2", "update", Value::null(), Value::null(), "2026-06-01 09:00:00"),
      audit("task", "1", "INSERT", Value::text(R"({"z":1,"id":1,"a":2})"), Value::text("oops"), "2026-06-01T09:00:01"),
      audit("task", "1", "delete", Value::text(R"({"id":1})"), Value::null(), "bad"),
  };
  auto entries = history_entries(rows, "task", "1", {"id", "name"});
  // Rows 0, 3 and 4 match both table and row id, and they keep their input order.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].op, ChangeOp::Insert);
  EXPECT_FALSE(entries[0].before);
  EXPECT_EQ(entries[0].after, (Row{{"id", Value::integer(1)}}));
  EXPECT_EQ(entries[0].at, 1780304400000);
  EXPECT_EQ(entries[1].op, ChangeOp::Update);  // op texts are case-sensitive
  EXPECT_EQ(entries[1].before, (Row{{"id", Value::integer(1)}, {"a", Value::integer(2)}, {"z", Value::integer(1)}}));
  // Text that is not JSON leaves the record empty but does not drop the entry.
  EXPECT_FALSE(entries[1].after);
  EXPECT_EQ(entries[1].at, 1780304401000);
  EXPECT_EQ(entries[2].op, ChangeOp::Delete);
  EXPECT_EQ(entries[2].author, "me");
  // An unreadable time does not drop the entry either; it takes whatever `parse_time` returns for
  // that text.
  EXPECT_EQ(entries[2].at, parse_time("bad"));
  EXPECT_TRUE(history_entries(rows, "task", "9", {}).empty());
  // Without columns every key comes sorted by name.
  EXPECT_EQ(history_entries(rows, "task", "1", {})[1].before,
            (Row{{"a", Value::integer(2)}, {"id", Value::integer(1)}, {"z", Value::integer(1)}}));
}

TEST(Timestamp, FormatAndParse) {
  EXPECT_EQ(format_time(0), "1970-01-01 00:00:00");
  // Times before 1970 round down, so -1 ms falls in the last second of 1969 rather than in second
  // 0.
  EXPECT_EQ(format_time(-1), "1969-12-31 23:59:59");
  EXPECT_EQ(format_time(1780304400999), "2026-06-01 09:00:00");
  EXPECT_EQ(parse_time("2026-06-01 09:00:00"), 1780304400000);
  EXPECT_EQ(parse_time("2026-06-01T09:00:00"), 1780304400000);
  EXPECT_EQ(parse_time("2026-06-01"), 1780272000000);
  EXPECT_EQ(parse_time("1970-01-01"), 0);
  EXPECT_EQ(parse_time("2026-06-01 09:00"), 1780304400000);
  // A piece that is not a number reads as zero instead of failing the parse.
  EXPECT_EQ(parse_time("2026-xx-01"), parse_time("2026-00-01"));
  EXPECT_EQ(parse_time("1969-12-31 23:59:59"), -1000);
  for (std::int64_t t : {0LL, 1756684800000LL, 1780304400123LL, -86400001LL}) {
    // The double modulo gives a remainder from 0 to 999 for negative times too: -86400001 leaves
    // 999, so the round trip yields -86401000.
    EXPECT_EQ(parse_time(format_time(t)), t - ((t % 1000) + 1000) % 1000);
  }
  // Absurd pieces saturate instead of overflowing.
  (void)parse_time("99999999999999999-99999999999-9999999999 9999999999999:99999999999:9999999999999");
  (void)parse_time("-9223372036854775808--9223372036854775808");
}

}  // namespace
}  // namespace agentdata
