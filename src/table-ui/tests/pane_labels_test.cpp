/*
 * Checks how detail lines become laid-out labels: one per input line, in order, cut to the given
 * width.
 */
#include "table-ui/pane_labels.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

namespace table {
namespace {

const text_engine::Metrics kLabelText{13, 18};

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
  // An empty line still yields a label, so label indexes keep matching line indexes.
  EXPECT_EQ(labels[1].shown, "");
  // Only the drawn string is shortened; `text` still holds the full line, as the loop checked.
  EXPECT_TRUE(labels[2].shown.ends_with(ui_core::kEllipsis));
}

// Checks capacity, since a size of zero would also pass after a needless reserve.
TEST(PaneLabels, EmptyInputAllocatesNothing) {
  FontSystem& fonts = test_fonts();
  EXPECT_EQ(detail_lines({}, kLabelText, 100, fonts).capacity(), 0u);
}

}  // namespace
}  // namespace table
