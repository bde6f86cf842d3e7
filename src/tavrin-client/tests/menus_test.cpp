// Menu row labels and window geometry.
#include "tavrin-client/menus.hpp"
#include "tavrin-client/tab_verbs.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

namespace {

using namespace tavrin_client;

TEST(DashboardPicker, RowLabelsAreLaidOutToTheMenuStyle) {
  ModalHost host(base::CivilDate{2026, 8, 5});
  // Sixty wide letters make the second name overflow the row, while "Sales" fits uncut.
  const std::vector<DashboardName> ds{{7, "Sales"}, {9, std::string(60, 'W')}};
  ASSERT_TRUE(open_dashboard_menu(host, "c1", "px", ds, 0, 0));
  const auto& items = host.menu.items;
  ui_core::MenuMetrics style;
  style.row_height = 31;
  style.content_width = 180;
  auto labels = menu_row_labels(items, style, test_fonts());
  // Two dashboards plus the closing "New dashboard…" row.
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "Sales");
  EXPECT_EQ(labels[2].text, "New dashboard\xE2\x80\xA6");
  for (const ui_core::Label& l : labels) {
    EXPECT_EQ(l.font_size, 13);
    EXPECT_EQ(l.line_height, 31);
    // The text may take 160 of the 180 units of content width, while its line height is the full
    // row height of 31.
    EXPECT_EQ(l.max_width, 160);
  }
  // A name wider than the row is cut with an ellipsis inside the width.
  EXPECT_TRUE(labels[1].cut.has_value());
  EXPECT_TRUE(labels[1].shown.ends_with("\xE2\x80\xA6"));
  EXPECT_LE(labels[1].shown_width, 160.0f);
  EXPECT_FALSE(labels[0].cut.has_value());
}

TEST(WindowGeometry, LogicalUnitsAndUnreadablePositions) {
  // Physical pixels are divided by the scale: 300 / 1.5 = 200 and 1500 / 1.5 = 1000.
  const WindowGeometry g = geometry_from(1, std::pair<int, int>{300, 150}, 1500, 900, 1.5);
  EXPECT_FLOAT_EQ(g.x, 200);
  EXPECT_FLOAT_EQ(g.y, 100);
  EXPECT_FLOAT_EQ(g.width, 1000);
  EXPECT_FLOAT_EQ(g.height, 600);
  // A position that could not be read becomes 0, 0 instead of failing.
  const WindowGeometry none = geometry_from(0, std::nullopt, 800, 600, 1.0);
  EXPECT_FLOAT_EQ(none.x, 0);
  EXPECT_FLOAT_EQ(none.y, 0);
}

}  // namespace
