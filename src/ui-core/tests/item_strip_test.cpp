// The item strip: toggles, resize drags, collapse below the minimum,
// settling, buttons and the locked divider.
#include <gtest/gtest.h>

#include "ui-core/item_strip.hpp"

using namespace ui_core;

namespace {

// With both sections open at the versions size of 220, the content above gets the other 380 of
// those 600 px.
constexpr Rect kStripBounds{0, 0, 400, 607};  // 600 px to share after the 7-px divider

// The strip is laid out before it is returned, because the tests read the header and caret rects
// at once. The empty braces stand for default metrics.
ItemStrip versions() {
  ItemStrip s = ItemStrip::make(ItemStripConfig::versions(), "Versions");
  s.layout(kStripBounds, 1, {});
  return s;
}

float section_height(const ItemStrip& s) { return s.section_rect().height; }

}  // namespace

TEST(ItemStrip, HeaderClickTogglesWithoutResizing) {
  ItemStrip s = versions();
  EXPECT_FLOAT_EQ(section_height(s), 220);
  EXPECT_EQ(s.caret.icon, "caret-down");
  const Rect h = s.header_rect();
  EXPECT_TRUE(s.on_press(h.x + 100, h.y + 10, 1000));
  // The pointer moves only 2 px each way, so the press still counts as a click and the release
  // toggles the strip.
  s.on_drag(h.x + 102, h.y + 12);  // under 3 px
  EXPECT_EQ(s.on_release(h.x + 102, h.y + 12), (StripRelease{true, std::nullopt}));
  EXPECT_TRUE(s.collapsed());
  EXPECT_EQ(s.caret.icon, "caret-up");
  // tick returns true while the animation still has time to run, so the loop leaves the section at
  // its final height.
  while (s.tick(0.05f)) {
  }
  EXPECT_FLOAT_EQ(section_height(s), 28);
  // Only the shown height falls to the 28 px header. The stored size stays 220, which is what a
  // later expand goes back to.
  EXPECT_FLOAT_EQ(s.size, 220);
}

TEST(ItemStrip, DraggingBelowTheMinimumCollapsesAndRemembersTheSize) {
  ItemStrip s = versions();
  const Rect h = s.header_rect();
  s.on_press(h.x + 100, h.y + 5, 1000);
  // Dragging the header down shrinks the section: 220 - 170 = 50.
  s.on_drag(h.x + 100, h.y + 5 + 170);  // section 50 px
  EXPECT_FLOAT_EQ(s.drag_size, 50);
  // The strip counts as collapsed while the drag is still going on, yet the section keeps
  // following the pointer at 50 px until the release.
  EXPECT_TRUE(s.collapsed());
  EXPECT_FLOAT_EQ(section_height(s), 50);
  s.on_release(h.x + 100, h.y + 175);
  ASSERT_TRUE(s.settle);
  // Half of the settling time: the height is midway between 50 and 28, about 39. The second equal
  // tick ends the animation and clears settle.
  s.tick(0.14f);
  EXPECT_NEAR(section_height(s), 50 + (28 - 50) * 0.5f, 0.6f);
  s.tick(0.14f);
  EXPECT_FALSE(s.settle);
  EXPECT_FLOAT_EQ(section_height(s), 28);
  // Expanding again returns to 220.
  s.on_press(s.caret.rect.x + 2, s.caret.rect.y + 2, 5000);
  s.on_release(s.caret.rect.x + 2, s.caret.rect.y + 2);
  while (s.tick(0.05f)) {
  }
  EXPECT_FLOAT_EQ(section_height(s), 220);
}

TEST(ItemStrip, UpwardDragsKeepTheContentMinimum) {
  ItemStrip s = versions();
  const Rect h = s.header_rect();
  s.on_press(h.x + 100, h.y + 5, 1000);
  // The pointer goes far above the strip. The section stops where the content still has its 120
  // px, so 600 - 120 = 480.
  s.on_drag(h.x + 100, -500);
  EXPECT_FLOAT_EQ(s.drag_size, 600 - 120);
  EXPECT_FLOAT_EQ(s.content_rect().height, 120);
  s.on_release(h.x + 100, -500);
  EXPECT_FLOAT_EQ(s.size, 480);
  EXPECT_FALSE(s.collapsed());
}

TEST(ItemStrip, ButtonsDisabledEntriesAndLocks) {
  ItemStrip s = versions();
  s.right.push_back({{7, 0}, {}});
  s.left.push_back({{9, 1}, {}});
  s.left.back().button.enabled = 0;
  // Entries pushed after the first layout have no place yet. This second layout gives them their
  // button rects.
  s.layout(kStripBounds, 1, {});
  const Rect r = s.right[0].button.rect;
  EXPECT_FLOAT_EQ(r.x, s.caret.rect.x - 25);
  EXPECT_TRUE(s.on_press(r.x + 2, r.y + 2, 1000));
  EXPECT_EQ(s.on_release(r.x + 2, r.y + 2), (StripRelease{true, StripKey{7, 0}}));
  // A press on a disabled entry is a resize press instead.
  const Rect l = s.left[0].button.rect;
  EXPECT_TRUE(s.on_press(l.x + 2, l.y + 2, 2000));
  EXPECT_EQ(s.drag, ItemStrip::kPressed);
  // The press on the disabled entry left a possible resize pending. Ending it returns the strip to
  // idle before the next layout.
  s.end_drag();
  EXPECT_EQ(s.drag, ItemStrip::kIdle);
  // A header of 1 px or less has no buttons.
  ItemStripMetrics tiny;
  tiny.header_height = 1;
  s.layout(kStripBounds, 1, tiny);
  EXPECT_EQ(s.caret.rect.width, 0);
  // Locked: no drag and no header toggle, but the caret still toggles.
  ItemStripConfig c = ItemStripConfig::versions();
  c.locked = 1;
  ItemStrip k = ItemStrip::make(c, "Versions");
  k.layout(kStripBounds, 1, {});
  const Rect h = k.header_rect();
  k.on_press(h.x + 100, h.y + 5, 1000);
  EXPECT_EQ(k.drag, ItemStrip::kIdle);
  EXPECT_FALSE(k.on_release(h.x + 100, h.y + 5).clicked);
  // The caret press comes at the same place as on an unlocked strip and completes a click, while
  // the header press above did not even leave idle.
  k.on_press(k.caret.rect.x + 2, k.caret.rect.y + 2, 1500);
  EXPECT_TRUE(k.on_release(k.caret.rect.x + 2, k.caret.rect.y + 2).clicked);
  EXPECT_TRUE(k.collapsed());
}

TEST(ItemStrip, DoublePressTogglesWhenAsked) {
  ItemStripConfig c = ItemStripConfig::messages();
  c.double_click_toggles = true;
  ItemStrip s = ItemStrip::make(c, "Messages");
  s.layout(kStripBounds, 1, {});
  const Rect h = s.header_rect();
  s.on_press(h.x + 50, h.y + 5, 1000);
  s.on_release(h.x + 50, h.y + 5);
  // With this configuration a single header click leaves the strip open, unlike the versions strip
  // in the first test.
  EXPECT_FALSE(s.collapsed());
  // The second press comes 399 after the first on the same clock, and it toggles on the press
  // itself, without waiting for a release.
  s.on_press(h.x + 50, h.y + 5, 1399);
  EXPECT_TRUE(s.collapsed());
  // set_collapsed jumps straight to the end state: the blend is 0 with no tick in between.
  s.set_collapsed(false);
  EXPECT_EQ(s.splitter.blend, 0);
}

// ---- label lists ---------------------------------------------------------------

#include "text-engine/testing/fonts.hpp"
#include "ui-core/label_list.hpp"

TEST(LabelLists, OneWholeLabelPerTextInOrder) {
  const std::vector<std::string> texts{"No people or teams have been added \u2014 access is set by General access below.",
                                       "", "Open team"};
  const auto labels = labels_for_texts(texts, {13, 18}, test_fonts());
  ASSERT_EQ(labels.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(labels[i].shown, texts[i]);
    EXPECT_FALSE(labels[i].cut);
  }
  // An empty text still gets a label, of zero width, so label indexes keep matching text indexes.
  EXPECT_EQ(labels[1].shown_width, 0);
  struct Choice {
    std::string display;
  };
  const std::vector<Choice> choices{{"Yes"}, {"No"}};
  // The callback picks the display text out of any choice type, so the list code needs no
  // knowledge of Choice.
  const auto c = labels_for_choices(std::span<const Choice>(choices), [](const Choice& x) { return x.display; },
                                    {14, 20}, test_fonts());
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].text, "No");
  EXPECT_TRUE(labels_for_texts({}, {13, 18}, test_fonts()).empty());
}
