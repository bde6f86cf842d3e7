// The header bar: titles, tiles and the agent pill, its layout and hit
// rectangles.
#include <gtest/gtest.h>

#include "hub/header.hpp"
#include "hub/tests/widgets_fixture.hpp"

namespace {

using hub::HeaderBar;
using hub_test::agent;
using hub_test::person;

std::vector<hub::Member> people(int n) {
  std::vector<hub::Member> m;
  for (int i = 0; i < n; ++i)
    m.push_back(person("p" + std::to_string(i) + "@x.test", "Person " + std::to_string(i), "p" + std::to_string(i)));
  return m;
}

const hub::HeaderMetrics kMetrics;
// The rail and the middle share the edge at x = 240. The widths passed to layout should match the
// rectangles passed to paint, or positions and shortened texts would disagree.
const ui_paint::Rect kRail{0, 0, 240, 44}, kMiddle{240, 0, 900, 44};

TEST(HeaderTitle, TextsByKind) {
  EXPECT_EQ(HeaderBar::title_text_of(0, "general"), "#  general");
  EXPECT_EQ(HeaderBar::title_text_of(1, "careers"), "@  careers");
  EXPECT_EQ(HeaderBar::title_text_of(2, "Pat"), "Pat");
  EXPECT_EQ(HeaderBar::title_text_of(3, "Mailbox Agent"), "Mailbox Agent");
  // An unknown kind gives no title at all, not the bare name.
  EXPECT_EQ(HeaderBar::title_text_of(255, "x"), std::nullopt);
}

TEST(HeaderTitle, SameTextDoesNotRelayout) {
  HeaderBar h;
  h.set_title(0, "general");
  EXPECT_TRUE(h.title_dirty);
  h.layout(table::TableStyle::fallback(), kMetrics, 240, 900, 0, test_fonts());
  EXPECT_FALSE(h.title_dirty);
  h.set_title(0, "general");
  EXPECT_FALSE(h.title_dirty);
  // The name is unchanged but the kind is not, and kind 0 puts "#" before the name, so the shown
  // text differs and needs a new layout.
  h.set_title(3, "general");
  EXPECT_TRUE(h.title_dirty);
}

TEST(HeaderMembers, TenPeopleGiveNineTilesAndPlusOne) {
  HeaderBar h;
  auto m = people(10);
  m.push_back(agent("bot-1", "Bot one"));
  m.push_back(agent("bot-2", "Bot two"));
  h.set_members(m);
  EXPECT_EQ(h.agent_count, 2u);
  // The sources keep all ten people; the cut to nine tiles shows up only after layout.
  EXPECT_EQ(h.tile_sources.size(), 10u) << "agents never get tiles";
  h.set_title(0, "general");
  h.layout(table::TableStyle::fallback(), kMetrics, 240, 900, 0, test_fonts());
  EXPECT_EQ(h.tiles.size(), 9u);
  ASSERT_TRUE(h.more_label);
  EXPECT_EQ(h.more_label->text, "+1");
  ASSERT_TRUE(h.agents_label);
  EXPECT_EQ(h.agents_label->text, "2");
  // Neighbouring slots overlap by a quarter, so each advances 0.75 * 24 = 18. Nine such steps plus
  // one full slot for "+1" give 162 + 24 = 186.
  EXPECT_FLOAT_EQ(h.strip_width(), 9 * 0.75f * 24 + 24);
  hub_test::Recorder rec;
  h.paint(rec, kRail, kMiddle, std::nullopt);
  EXPECT_NE(rec.find_text("+1"), nullptr);
  EXPECT_NE(rec.find_text("Channels"), nullptr);
  EXPECT_NE(rec.find_text("#  general"), nullptr);
  // Two agents share one pill with a count, so exactly one robot icon is expected.
  int robots = 0;
  for (const auto& o : rec.of("icon")) robots += o.text == "robot";
  EXPECT_EQ(robots, 1);
  // Same members again: nothing to rebuild.
  h.set_members(m);
  EXPECT_FALSE(h.members_dirty);
}

TEST(HeaderMembers, NoAgentsNoPillAndTheStripEndsAtTheInset) {
  HeaderBar h;
  h.set_members(people(2));
  h.layout(table::TableStyle::fallback(), kMetrics, 240, 900, 0, test_fonts());
  EXPECT_FALSE(h.agents_label);
  EXPECT_EQ(h.pill_width(), 0);
  const auto r = h.members_rect(kMiddle);
  ASSERT_TRUE(r);
  // Two tiles take one step of 18 and one full tile of 24, 42 in all. The strip then starts at
  // 1140 - 14 - 42 = 1084.
  const float strip = 0.75f * 24 + 24;
  EXPECT_FLOAT_EQ(r->x, 240 + 900 - 14 - strip);
  // The rectangle also covers the inset, so it reaches the right edge of the middle: 1084 + 56 =
  // 1140.
  EXPECT_FLOAT_EQ(r->width, strip + 14);
  hub_test::Recorder rec;
  h.paint(rec, kRail, kMiddle, std::nullopt);
  // The last tile's right edge sits at the inset.
  float right = 0;
  // Taking the maximum makes the check independent of the order in which the tiles are painted.
  for (const auto& o : rec.of("round")) right = std::max(right, o.rect.x + o.rect.width);
  EXPECT_FLOAT_EQ(right, 240 + 900 - 14);
}

TEST(HeaderMembers, NarrowMiddleHidesTheAvatarsButKeepsThePill) {
  HeaderBar h;
  auto m = people(9);
  m.push_back(agent("bot", "Bot"));
  h.set_members(m);
  h.set_title(2, "A rather long conversation title");
  // Only the middle shrinks, from 900 to 160; layout and paint both get the smaller width.
  const ui_paint::Rect narrow{240, 0, 160, 44};
  h.layout(table::TableStyle::fallback(), kMetrics, 240, 160, 0, test_fonts());
  hub_test::Recorder rec;
  h.paint(rec, kRail, narrow, std::nullopt);
  EXPECT_EQ(rec.find_text("P0"), nullptr) << "no tile initials";
  EXPECT_NE(rec.find_text("1"), nullptr) << "the agent count";
  const auto r = h.members_rect(narrow);
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->width, h.pill_width() + 14) << "the strip counts as 0";
}

TEST(HeaderPanel, CaptionCloseButtonAndTitleRect) {
  HeaderBar h;
  h.rail_toggle = true;
  h.set_title(0, "general");
  // A rail width of 0 stands for the hidden rail, and 260 is the width of the panel, which begins
  // at 1140 where the middle ends.
  h.layout(table::TableStyle::fallback(), kMetrics, 0, 900, 260, test_fonts());
  const ui_paint::Rect panel{1140, 0, 260, 44};
  h.close_hovered = true;
  hub_test::Recorder rec;
  h.paint(rec, {0, 0, 0, 44}, kMiddle, panel);
  EXPECT_NE(rec.find_text("Members"), nullptr);
  const auto icons = rec.of("icon");
  ASSERT_FALSE(icons.empty());
  EXPECT_EQ(icons[0].text, "x");
  // The button is 24 wide and ends 8 before the panel's right edge; the icon sits 6 inside it, at
  // 1400 - 8 - 24 + 6 = 1374.
  EXPECT_FLOAT_EQ(icons[0].rect.x, 1140 + 260 - 8 - 24 + 6);
  // The rail hidden: the caption is drawn before the title and counts in its rect.
  const auto* caption = rec.find_text("Channels");
  const auto* title = rec.find_text("#  general");
  ASSERT_TRUE(caption && title);
  EXPECT_FLOAT_EQ(caption->rect.x, 240 + 14);
  // The caption's shown width is read from the layout because it depends on the fonts; the 10 is
  // the gap between caption and title.
  EXPECT_FLOAT_EQ(title->rect.x, 240 + 14 + h.rail_caption->shown_width + 10);
  const auto tr = h.title_rect(kMiddle, false);
  ASSERT_TRUE(tr);
  EXPECT_FLOAT_EQ(tr->width, h.title_label->shown_width + 10 + h.rail_caption->shown_width + 12);
  // Without the toggle this title has no rectangle at all, although its label is still laid out.
  h.rail_toggle = false;
  EXPECT_EQ(h.title_rect(kMiddle, false), std::nullopt);
}

// A picture is a layer shape, drawn after the solid geometry: the slots
// after it paint their separators and fills as layer shapes, so each slot
// still overlaps the one before it; a strip without pictures stays solid.
TEST(HeaderMembers, SlotsAfterAPictureArePaintedAsLayerShapes) {
  // Returns the kinds of the shapes painted in the member strip, in paint order. Text is dropped,
  // and the 2 units of slack on the left keep shapes that begin slightly before the strip.
  auto strip_ops = [](std::vector<hub::Member> m) {
    HeaderBar h;
    h.set_members(m);
    h.set_title(2, "Pat");
    h.layout(table::TableStyle::fallback(), kMetrics, 240, 900, 0, test_fonts());
    hub_test::Recorder rec;
    h.paint(rec, kRail, kMiddle, std::nullopt);
    const auto r = h.members_rect(kMiddle);
    std::vector<std::string> kinds;
    for (const auto& o : rec.ops)
      if (r && o.rect.x >= r->x - 2 && o.kind != "text") kinds.push_back(o.kind);
    return kinds;
  };
  auto m = people(3);
  // The first slot paints one fill and each of the two later slots a separator and a fill: 1 + 2 *
  // 2 = 5.
  EXPECT_EQ(strip_ops(m), (std::vector<std::string>{"round", "round", "round", "round", "round"}));
  m[0].avatar = identity_core::AvatarKey{identity_core::Principal::Kind::User, "p0@x.test"};
  // The picture is painted on top of its own slot's solid fill, hence six shapes; the four that
  // follow belong to the other two slots.
  EXPECT_EQ(strip_ops(m), (std::vector<std::string>{"round", "image", "layer", "layer", "layer", "layer"}));
  // Clearing the first picture leaves the last slot as the only one with a picture.
  m[0].avatar.reset();
  m[2].avatar = identity_core::AvatarKey{identity_core::Principal::Kind::User, "p2@x.test"};
  EXPECT_EQ(strip_ops(m), (std::vector<std::string>{"round", "round", "round", "round", "round", "image"}))
      << "a picture in the last slot changes nothing before it";
}

}  // namespace
