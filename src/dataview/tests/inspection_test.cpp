// The change inspector's document: rows per cell, labels, the "none" and
// "shape" rows, and value texts under formats.

#include <gtest/gtest.h>

#include <limits>

#include "dataview/inspection.hpp"

namespace {

using namespace dataview;

FieldSpec with_format(std::optional<std::string> format) {
  FieldSpec f("x");
  f.format = std::move(format);
  return f;
}

// A missing value gives the dash whatever the format, and a text value is passed through
// unformatted. PC scales by 100 before rounding, so 0.0123 under PC1 becomes 1.23 and then "1.2%".
// A format that is not understood, such as "DP10", "dp2" or "DP-1", falls back to the plain number
// text, while "DP+3" and "DP03" both read as three decimals.
TEST(Inspection, ValueTexts) {
  const struct {
    std::optional<FieldValue> value;
    std::optional<std::string> format;
    std::string want;
  } cases[] = {
      {std::nullopt, "DP2", "\u2014"},
      {std::string("1.5"), "DP2", "1.5"},
      {1.5, "DP2", "1.50"},
      {0.125, "DP2", "0.12"},      // a tie on the exact value goes to even
      {0.375, "DP2", "0.38"},
      {2.675, "DP2", "2.67"},      // just below the half in binary
      {0.0123, "PC1", "1.2%"},
      {-3.0, "DP0", "-3"},
      {1234567.0, "DP1", "1234567.0"},
      {1.5, "DP10", "1.5"},
      {1.5, "dp2", "1.5"},
      {1.5, "DP", "1.5"},
      {1.5, "DP-1", "1.5"},
      {1.23456, "DP+3", "1.235"},
      {1.5, "DP03", "1.500"},
      {3.0, std::nullopt, "3"},
      {1e21, std::nullopt, "1000000000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "DP2", "NaN"},
  };
  for (const auto& c : cases) {
    const FieldSpec f = with_format(c.format);
    EXPECT_EQ(inspection::value_text(c.value, &f), c.want) << c.want;
  }
  // The field is optional: a null one means no format.
  EXPECT_EQ(inspection::value_text(FieldValue(0.5), nullptr), "0.5");
}

TEST(Inspection, EmptyAndShapeOnly) {
  DataViewSpec view;
  view.name = "P&L";
  const auto doc = inspection::changes(ChangeSet{}, view);
  EXPECT_EQ(doc.spec.name, "Changes \u00b7 P&L");
  ASSERT_EQ(doc.spec.columns.size(), 7u);
  EXPECT_EQ(doc.spec.columns[3].id, "delta");
  EXPECT_EQ(doc.spec.columns[3].name, "\u0394 prev");
  EXPECT_TRUE(doc.spec.include_leaves);
  EXPECT_FALSE(doc.spec.show_totals);
  ASSERT_EQ(doc.rows.size(), 1u);
  EXPECT_EQ(doc.rows[0].key, "none");
  // The row fills just the change cell, although the document has seven columns.
  EXPECT_EQ(doc.rows[0].cells, (ValueMap{{"change", std::string("No changes at the displayed precision")}}));

  // A shape change alone is not a cell change, so the "none" row still follows the "shape" row.
  ChangeSet shape;
  shape.shape_changed = true;
  const auto both = inspection::changes(shape, view);
  ASSERT_EQ(both.rows.size(), 2u);
  EXPECT_EQ(both.rows[0].key, "shape");
  EXPECT_EQ(both.rows[0].cells.at("change"), FieldValue(std::string("Tree / pivot shape changed")));
  EXPECT_EQ(both.rows[1].key, "none");
}

TEST(Inspection, RowsPerCellWithFieldsAndDeltas) {
  DataViewSpec view;
  FieldSpec pnl("pnl");
  pnl.format = "DP2";
  // The same id sits in both placements with different formats, so the texts below show which
  // placement a cell took its format from: DP2 without a pivot key, PC1 with one.
  FieldSpec pct("pnl");
  pct.format = "PC1";
  view.columns = {pnl};
  view.pivot_columns = {pct};

  ChangeSet set;
  set.shape_changed = true;
  // The quote, line break and control character in the path must come out escaped in the path
  // text. A removed row has no cells and still gets one row of its own.
  set.rows[{"EU", "a\"b\n\x01"}] = RowChange{ChangeKind::Removed, {}};
  set.rows[{"US"}] = RowChange{
      ChangeKind::Changed,
      {{CellKey{"pnl", std::nullopt}, CellChange{-1.5, 2.0, 0.5}},
       {CellKey{"pnl", "2024"}, CellChange{0.0123, 0.1, 0.1123}},
       {CellKey{"other", std::nullopt}, CellChange{0.0, 1.0, 1.0}},
       {CellKey{"t", std::nullopt}, CellChange{std::nullopt, std::nullopt, std::string("new")}}}};
  const auto doc = inspection::changes(set, view);
  // One shape row, one for the removed path and four for the cells of "US". The keys count from 0
  // after the shape row, so rows[2] has key "1".
  ASSERT_EQ(doc.rows.size(), 6u);
  EXPECT_EQ(doc.rows[0].key, "shape");
  EXPECT_EQ(doc.rows[1].key, "0");
  EXPECT_EQ(doc.rows[1].cells, inspection::base_cells("Removed", "[\"EU\",\"a\\\"b\\n\\u0001\"]"));
  // Cells in key order: unpivoted first (other, pnl, t), then the pivot cell.
  const auto& other = doc.rows[2].cells;
  EXPECT_EQ(doc.rows[2].key, "1");
  EXPECT_EQ(other.at("column"), FieldValue(std::string("other")));
  EXPECT_EQ(other.at("delta"), FieldValue(std::string("0")));
  EXPECT_EQ(other.at("pivot"), FieldValue(std::string("")));
  const auto& plain = doc.rows[3].cells;
  EXPECT_EQ(plain.at("before"), FieldValue(std::string("2.00")));
  EXPECT_EQ(plain.at("after"), FieldValue(std::string("0.50")));
  // A delta is written with the sign U+2212, unlike a negative value, which keeps the ASCII
  // hyphen.
  EXPECT_EQ(plain.at("delta"), FieldValue(std::string("\u22121.50")));
  EXPECT_EQ(plain.at("path"), FieldValue(std::string("[\"US\"]")));
  EXPECT_EQ(plain.at("change"), FieldValue(std::string("Changed")));
  const auto& added = doc.rows[4].cells;
  EXPECT_EQ(added.at("before"), FieldValue(std::string("\u2014")));
  // A missing delta leaves the cell out altogether, whereas a missing before value is shown as a
  // dash.
  EXPECT_FALSE(added.contains("delta"));
  const auto& pivot = doc.rows[5].cells;
  EXPECT_EQ(pivot.at("pivot"), FieldValue(std::string("2024")));
  EXPECT_EQ(pivot.at("delta"), FieldValue(std::string("+1.2%")));
  EXPECT_EQ(pivot.at("after"), FieldValue(std::string("11.2%")));
}

}  // namespace
