/*
 * Pins down how a read becomes one page of rows, and how those rows are held, sorted, appended and
 * written as CSV. The PageSql tests compare whole output strings, so one changed blank or newline
 * in the wrapper fails them. The GridPage and Csv tests build their pages by hand; sample_page
 * supplies uneven rows that show how missing cells are treated.
 */
#include <gtest/gtest.h>

#include "agentdata/page.hpp"

namespace agentdata {
namespace {

TEST(PageSql, WrapsPageableStatements) {
  // The arguments are the offset, then the page size. The wrapper asks for one row beyond the
  // page, so 50 becomes LIMIT 51, and a size of 0 below still gives LIMIT 1.
  EXPECT_EQ(page_sql("SELECT * FROM entry;", 100, 50), "SELECT * FROM (\nSELECT * FROM entry\n) q LIMIT 51 OFFSET 100");
  EXPECT_EQ(page_sql("SELECT 1;  ", 0, 0), "SELECT * FROM (\nSELECT 1\n) q LIMIT 1 OFFSET 0");
  EXPECT_EQ(page_sql("  with x as (select 1) select * from x", 0, 10),
            "SELECT * FROM (\n  with x as (select 1) select * from x\n) q LIMIT 11 OFFSET 0");
  EXPECT_EQ(page_sql("(SELECT 1)", 0, 10), "SELECT * FROM (\n(SELECT 1)\n) q LIMIT 11 OFFSET 0");
  // A LIMIT inside a subquery does not stop the wrapper; one at the top does.
  EXPECT_EQ(page_sql("SELECT * FROM (SELECT * FROM t LIMIT 3) q", 0, 10),
            "SELECT * FROM (\nSELECT * FROM (SELECT * FROM t LIMIT 3) q\n) q LIMIT 11 OFFSET 0");
  EXPECT_EQ(page_sql("SELECT * FROM t limit 3", 0, 10), "SELECT * FROM t limit 3");
  EXPECT_EQ(page_sql("EXPLAIN SELECT 1", 0, 10), "EXPLAIN SELECT 1");
  EXPECT_EQ(page_sql("TABLE person", 0, 10), "TABLE person");
  EXPECT_EQ(page_sql("SHOW x", 0, 10), "SHOW x");
  // A comment holding a semicolon stays; the wrapper's newline ends it.
  EXPECT_EQ(page_sql("SELECT 1 -- a;", 0, 10), "SELECT * FROM (\nSELECT 1 -- a;\n) q LIMIT 11 OFFSET 0");
}

TEST(PageSql, NeverWrapsTextWhoseDepthGoesNegative) {
  // A surplus ")" would close the wrapper's parenthesis early.
  EXPECT_EQ(page_sql("SELECT 1) q; DELETE FROM entry; SELECT * FROM (SELECT 1", 0, 10),
            "SELECT 1) q; DELETE FROM entry; SELECT * FROM (SELECT 1");
  // The word limit stands at depth -1, so it does not count as a top-level LIMIT; the negative
  // depth alone keeps this text unwrapped.
  EXPECT_EQ(page_sql("SELECT 1) limit", 0, 10), "SELECT 1) limit");
  EXPECT_TRUE(depth_goes_negative("a ) ("));
  // The second closing parenthesis is inside a string literal and is not counted.
  EXPECT_FALSE(depth_goes_negative("(a) ')'"));
}

TEST(PageSql, StatementTests) {
  EXPECT_EQ(strip_statement_end("SELECT 1 ;\n"), "SELECT 1");
  EXPECT_EQ(strip_statement_end("SELECT ';'"), "SELECT ';'");
  EXPECT_EQ(strip_statement_end("SELECT 1;;"), "SELECT 1;");
  EXPECT_TRUE(has_top_level_limit("select * from t LiMiT 5"));
  EXPECT_FALSE(has_top_level_limit("select * from (select 1 limit 1) q"));
  EXPECT_FALSE(has_top_level_limit("select 1) limit 2"));  // the word stands at depth -1
  EXPECT_FALSE(has_top_level_limit("select 'limit'"));
  EXPECT_FALSE(is_pageable(""));
  EXPECT_TRUE(is_pageable("VALUES (1)"));
}

ResultPage sample_page() {
  ResultPage p;
  p.columns = {{"n", ColumnType::of(ColumnType::Kind::Int)}, {"t", ColumnType::from_sql_name("weird")}};
  // Row 2 lacks its second cell and row 3 has no cells at all, so sorting and appending meet short
  // rows.
  p.rows = {{Value::integer(3), Value::text("a")}, {Value::null(), Value::text("b")}, {Value::integer(1)},
            {}};
  p.truncated = true;
  return p;
}

TEST(GridPage, FromPageAppendAndOrder) {
  GridPage g = GridPage::from_page(sample_page());
  EXPECT_EQ(g.columns[0].cell_class, CellClass::Number);
  EXPECT_EQ(g.columns[1].cell_class, CellClass::Text);
  EXPECT_EQ(g.columns[1].type.other, "weird");
  EXPECT_TRUE(g.truncated);
  // Column 0 holds 3, null, 1 and no cell. Ascending gives rows 2 and 0, then the null and the
  // missing cell in stored order; descending swaps the first two but leaves rows 1 and 3 last.
  EXPECT_EQ(g.sorted_rows(0, true), (std::vector<std::size_t>{2, 0, 1, 3}));
  EXPECT_EQ(g.sorted_rows(0, false), (std::vector<std::size_t>{0, 2, 1, 3}));
  EXPECT_EQ(g.sorted_rows(5, true), (std::vector<std::size_t>{0, 1, 2, 3}));

  ResultPage other = sample_page();
  other.columns[1].first = "u";
  EXPECT_FALSE(g.append(other));
  other = sample_page();
  // The column names match here and only the SQL type name differs, which is enough to refuse the
  // page.
  other.columns[1].second = ColumnType::from_sql_name("odd");
  EXPECT_FALSE(g.append(other));
  EXPECT_EQ(g.rows.size(), 4u);
  other = sample_page();
  other.truncated = false;
  EXPECT_TRUE(g.append(other));
  EXPECT_EQ(g.rows.size(), 8u);
  // The flag is taken from the appended page, so a final page clears it.
  EXPECT_FALSE(g.truncated);

  GridPage empty;
  EXPECT_TRUE(empty.sorted_rows(0, true).empty());
}

TEST(GridPage, MixedColumnsSortNumbersBeforeTexts) {
  GridPage g;
  g.columns = {grid::column_kind("x", ColumnType::of(ColumnType::Kind::Text))};
  g.rows = {{Value::text("b")}, {Value::integer(10)}, {Value::text("a")}, {Value::real(2.5)}};
  // Integers and reals compare by value, 2.5 before 10, and the texts follow in their own order.
  EXPECT_EQ(g.sorted_rows(0, true), (std::vector<std::size_t>{3, 1, 2, 0}));
}

TEST(GridPage, RowTexts) {
  GridPage g;
  g.rows = {{Value::null(), Value::integer(7), Value::boolean(true)}};
  EXPECT_EQ(g.row_texts(0), (std::vector<std::string>{"", "7", "true"}));
  EXPECT_TRUE(g.row_texts(1).empty());
}

TEST(Csv, Fields) {
  EXPECT_EQ(csv_field("plain"), "plain");
  EXPECT_EQ(csv_field(" a "), " a ");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("\""), "\"\"\"\"");
  EXPECT_EQ(csv_field("a\nb"), "\"a\nb\"");
  EXPECT_EQ(csv_field("a\rb"), "\"a\rb\"");
}

TEST(Csv, Page) {
  GridPage g;
  g.columns = {grid::column_kind("a", ColumnType::of(ColumnType::Kind::Int)),
               grid::column_kind("b,c", ColumnType::of(ColumnType::Kind::Float))};
  EXPECT_EQ(grid::to_csv(g), "a,\"b,c\"\n");
  // The last row is shorter than the header and gets no padding comma; null becomes an empty field
  // and the real 3 prints as 3.0.
  g.rows = {{Value::integer(1), Value::real(3)}, {Value::null(), Value::text("x")}, {Value::boolean(false)}};
  EXPECT_EQ(grid::to_csv(g), "a,\"b,c\"\n1,3.0\n,x\nfalse\n");
  GridPage none;
  none.rows = {{Value::integer(1)}};
  EXPECT_EQ(grid::to_csv(none), "\n1\n");
}

}  // namespace
}  // namespace agentdata
