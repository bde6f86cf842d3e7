#include "table-ui/pane_labels.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

namespace table {
namespace {

const text_engine::Metrics kLabelText{13, 18};

TEST(ButtonEntries, OneLaidOutEntryPerItemInOrder) {
  FontSystem& fonts = test_fonts();
  const std::vector<std::pair<std::string, bool>> items = {
      {"Daily close", true}, {"A subscription with a rather long name that cannot fit", false}, {"", true}};
  const auto entries = button_entries(items, kLabelText, 120, fonts);
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    const ButtonEntry& e = entries[i];
    EXPECT_EQ(e.label.text, items[i].first);
    EXPECT_EQ(e.flag, items[i].second);
    EXPECT_EQ(e.label.font_size, 13.f);
    EXPECT_EQ(e.label.line_height, 18.f);
    EXPECT_EQ(e.label.max_width, 120.f);
    EXPECT_LE(e.label.shown_width, 120.f);
    EXPECT_EQ(e.button.icon, "x");
    EXPECT_EQ(e.button.icon_size, 16.f);
    EXPECT_EQ(e.button.radius, 6.f);
    EXPECT_FALSE(e.button.hover || e.button.pressed || e.button.active);
    EXPECT_EQ(e.button.enabled, 1);
    EXPECT_EQ(e.button.rect, ui_paint::Rect{});
  }
  EXPECT_EQ(entries[0].label.shown, "Daily close");  // fits: uncut
  EXPECT_TRUE(entries[1].label.shown.ends_with(ui_core::kEllipsis));
  EXPECT_LT(entries[1].label.shown.size(), items[1].first.size() + ui_core::kEllipsis.size());
}

TEST(DetailLines, EachLineLaidOutWithinTheWidth) {
  FontSystem& fonts = test_fonts();
  const std::vector<std::string> lines = {"Channel: #desk", "", "Schedule: every weekday at 07:30 Europe/London"};
  const auto labels = detail_lines(lines, kLabelText, 90, fonts);
  ASSERT_EQ(labels.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[i].text, lines[i]);
    EXPECT_EQ(labels[i].max_width, 90.f);
    EXPECT_LE(labels[i].shown_width, 90.f);
    EXPECT_EQ(labels[i].layout_version, labels[i].version);  // laid out, not just built
  }
  EXPECT_EQ(labels[1].shown, "");
  EXPECT_TRUE(labels[2].shown.ends_with(ui_core::kEllipsis));
}

TEST(PaneLabels, EmptyInputAllocatesNothing) {
  FontSystem& fonts = test_fonts();
  EXPECT_EQ(button_entries({}, kLabelText, 100, fonts).capacity(), 0u);
  EXPECT_EQ(detail_lines({}, kLabelText, 100, fonts).capacity(), 0u);
}

}  // namespace
}  // namespace table
