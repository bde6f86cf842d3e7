#include <gtest/gtest.h>

#include "browser_scene.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard {
namespace {

using Kind = BrowserAction::Kind;
}
constexpr ui_paint::Rect kWindow{0, 0, 1600, 900};
namespace {

std::vector<BrowserAction> drain(Browser& b) {
  std::vector<BrowserAction> out;
  while (auto a = b.take_action()) out.push_back(*a);
  return out;
}


struct Drawer : ::testing::Test {
  Browser b{test_fonts()};
  void SetUp() override {
    b.set_listing(testing::seeded_rows());
    b.set_open(true);
    b.tick(1);
  }
};

TEST_F(Drawer, PreviewPaneFromNineHundredAndItsClamp) {
  const auto wide = b.layout(kWindow);
  EXPECT_EQ(wide.frame.width, 1200.0f);
  ASSERT_TRUE(wide.preview && wide.divider);
  EXPECT_EQ(wide.frame.right() - wide.divider->x - 11, 300.0f);

}

TEST(DrawerGeometry, NarrowFramesHaveNoPreview) {
  auto narrow = std::make_unique<Browser>(test_fonts());
  narrow->set_open(true);
  const auto small = narrow->layout(ui_paint::Rect{0, 0, 899 + 2 * ui_core::kFrameMargin, 700});
  ASSERT_LT(small.frame.width, 900.0f);
  EXPECT_FALSE(small.preview);
  EXPECT_FALSE(small.divider);
  EXPECT_EQ(small.list.width, small.frame.width - 7);
}

TEST(DrawerGeometry, PreviewWidthIsClampedNotStored) {
  // A frame 900 wide: the preview between 240 and 569.
  auto held = std::make_unique<Browser>(test_fonts());
  Browser& mid = *held;
  mid.set_open(true);
  const ui_paint::Rect win{0, 0, 900 + 2 * ui_core::kFrameMargin, 900};
  const auto first = mid.layout(win);
  ASSERT_EQ(first.frame.width, 900.0f);
  for (auto [wanted, drawn] : {std::pair{100.0f, 240.0f}, std::pair{400.0f, 400.0f}, std::pair{800.0f, 569.0f}}) {
    mid.preview_width = wanted;
    const auto l = mid.layout(win);
    ASSERT_TRUE(l.divider);
    EXPECT_NEAR(l.frame.right() - l.divider->x - 11, drawn, 0.5f) << wanted;
    EXPECT_GE(l.list.width, 320.0f);
    EXPECT_EQ(mid.preview_width, wanted);  // the wanted value is kept
  }
}

TEST_F(Drawer, FooterButtonsAndTheirActions) {
  b.paint_measure_for_tests();
  b.select_by_id("d-3");  // another user's: Open only
  auto l = b.layout(kWindow);
  auto buttons = b.footer_buttons(l);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].first, 0u);

  b.select_by_id("d-1");
  buttons = b.footer_buttons(l);
  ASSERT_EQ(buttons.size(), 5u);
  std::vector<std::pair<float, std::size_t>> by_x;
  for (const auto& [i, r] : buttons) by_x.emplace_back(r.x, i);
  std::sort(by_x.begin(), by_x.end());
  std::vector<std::size_t> order;
  for (const auto& [x, i] : by_x) order.push_back(i);
  EXPECT_EQ(order, (std::vector<std::size_t>{4, 1, 2, 3, 0}));  // Delete | Rename Describe Share… Open
  drain(b);

  const auto del = std::find_if(buttons.begin(), buttons.end(), [](const auto& e) { return e.first == 4; })->second;
  b.on_press(kWindow, del.x + 5, del.y + 5);
  b.on_release(kWindow, del.x - 40, del.y + 5);  // moved off: nothing
  EXPECT_TRUE(drain(b).empty());
  b.on_press(kWindow, del.x + 5, del.y + 5);
  b.on_release(kWindow, del.x + 6, del.y + 5);
  EXPECT_EQ(drain(b), (std::vector<BrowserAction>{{Kind::Delete, "d-1", 0}}));

  b.set_open(false);  // closed: input ignored, selection kept
  EXPECT_FALSE(b.on_press(kWindow, del.x + 5, del.y + 5));
  EXPECT_EQ(b.selected(), "d-1");
}

TEST_F(Drawer, RestoreOnlyForOlderVersionsOfOwnDashboards) {
  b.select_by_id("d-1");
  drain(b);
  b.set_versions("d-1", {VersionRow{std::nullopt, "Ana Ruiz", "2024-03-05 14:07", 1, false}});
  EXPECT_FALSE(b.restore_enabled());  // nothing selected
  b.versions.apply_event(table::TableEvent{table::TableEvent::RowPressed{"1"}});
  EXPECT_FALSE(b.restore_enabled());  // the latest cannot be restored

  b.select_by_id("d-3");
  drain(b);
  b.set_versions("d-3", {VersionRow{std::nullopt, "Ben", "a", 1, false}, VersionRow{std::nullopt, "Ben", "b", 2, false}});
  b.versions.apply_event(table::TableEvent{table::TableEvent::RowPressed{"1"}});
  EXPECT_FALSE(b.restore_enabled());  // not the user's

  auto held = std::make_unique<Browser>(test_fonts());
  Browser& own = *held;
  auto rows = testing::seeded_rows();
  rows[0].latest = 3;
  own.set_listing(rows);
  own.set_open(true);
  own.tick(1);
  own.select_by_id("d-1");
  own.set_versions("d-1", {VersionRow{std::nullopt, "A", "a", 1, false}, VersionRow{std::nullopt, "A", "b", 3, false}});
  own.versions.apply_event(table::TableEvent{table::TableEvent::RowPressed{"1"}});
  EXPECT_TRUE(own.restore_enabled());
  own.paint_measure_for_tests();
  const auto r = *own.restore_rect(own.layout(kWindow));
  drain(own);
  own.on_press(kWindow, r.x + 4, r.y + 4);
  own.on_release(kWindow, r.x + 4, r.y + 4);
  EXPECT_EQ(drain(own), (std::vector<BrowserAction>{{Kind::Restore, "d-1", 1}}));
}

TEST_F(Drawer, EscapeCollapsesTheStripFirstAndJustMineRowToggles) {
  EXPECT_TRUE(b.collapse_strip());
  EXPECT_FALSE(b.collapse_strip());  // the application closes the browser now
  const auto l = b.layout(kWindow);
  b.on_press(kWindow, l.mine_row.right() - 3, l.mine_row.y + 5);  // the label counts as the box
  b.on_release(kWindow, l.mine_row.right() - 3, l.mine_row.y + 5);
  EXPECT_TRUE(b.just_mine());
}

}  // namespace
}  // namespace dashboard
