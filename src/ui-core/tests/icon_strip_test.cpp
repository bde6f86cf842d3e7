// The icon strip: layout, pointer handling and the looks it paints.
#include "ui-core/icon_strip.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui-icons/icon_set.hpp"

namespace ui_core {
namespace {

using ui_icons::IconSet;

const IconSet& icons() {
  static const IconSet set = IconSet::build();
  return set;
}

IconStrip three_icons() {
  return IconStrip({{.icon = "plus"}, {.icon = "minus", .alt_icon = "x"}, {.icon = "gear", .radius = 6}});
}

constexpr Rect kBounds{0, 0, 600, 40};

TEST(IconStripLayout, HugsTheRightEdgeAndCentresVertically) {
  const IconStrip strip = three_icons();
  const auto r = strip.layout(kBounds);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_FLOAT_EQ(r[2].x + r[2].width, 600 - 8);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(r[i].width, 34);
    EXPECT_FLOAT_EQ(r[i].height, 26);
    EXPECT_FLOAT_EQ(r[i].y, 7);
    if (i > 0) {
      EXPECT_FLOAT_EQ(r[i].x - (r[i - 1].x + r[i - 1].width), 4);
    }
  }
  const auto low = strip.layout({10, 100, 600, 20});
  EXPECT_FLOAT_EQ(low[0].height, 20);
  EXPECT_FLOAT_EQ(low[0].y, 100);
  // Snapping: at scale 2 an edge at 0.3 lands on 0.5.
  IconStrip snapped = three_icons();
  snapped.scale = 2;
  const auto s = snapped.layout({0.3f, 0, 600, 26});
  EXPECT_FLOAT_EQ(s[2].x + s[2].width, 592.5f);
  EXPECT_TRUE(IconStrip({}).layout(kBounds).empty());
}

TEST(IconStripPointer, PressMoveRelease) {
  IconStrip strip = three_icons();
  const auto r = strip.layout(kBounds);
  auto centre = [&](std::size_t i) { return std::pair{r[i].x + r[i].width / 2, r[i].y + r[i].height / 2}; };
  EXPECT_EQ(strip.item_at(kBounds, r[1].x, r[1].y), 1u);  // edges inclusive
  EXPECT_FALSE(strip.item_at(kBounds, 5, 5));

  // Press and release on the same item: a click.
  auto [x0, y0] = centre(0);
  EXPECT_TRUE(strip.on_press(kBounds, x0, y0));
  EXPECT_TRUE(strip.items[0].pressed);
  EXPECT_EQ(strip.on_release(kBounds, x0, y0), std::pair(true, std::size_t{0}));
  EXPECT_FALSE(strip.items[0].pressed);
  EXPECT_FALSE(strip.pressed_item);

  // Press on item 2, move to item 1, release there: no click, item 2 cleared.
  auto [x2, y2] = centre(2);
  auto [x1, y1] = centre(1);
  strip.on_press(kBounds, x2, y2);
  EXPECT_TRUE(strip.on_move(kBounds, x1, y1));
  EXPECT_FALSE(strip.on_move(kBounds, x1 + 1, y1));
  EXPECT_TRUE(strip.items[1].hover);
  const auto [clicked, index] = strip.on_release(kBounds, x1, y1);
  EXPECT_FALSE(clicked);
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(strip.items[2].pressed);

  // A press beside every item hits nothing; its release clicks nothing.
  EXPECT_FALSE(strip.on_press(kBounds, 5, 5));
  EXPECT_FALSE(strip.on_release(kBounds, 5, 5).first);
  EXPECT_FALSE(IconStrip({}).on_move(kBounds, 1, 1));
}

class IconStripPaint : public ::testing::Test {
 protected:
  // Distinct colours per look; the normal fill is transparent.
  const IconStripColours colours{{10, 10, 10, 0.0f}, {0, 255, 0, 0.5f}, {255, 0, 0, 1.0f},
                                 {0, 0, 255, 1.0f},   {255, 255, 255, 1.0f}, {255, 0, 255, 0.25f}};
  render_core::Mesh mesh;

  // The fill quads painted: six vertices each, the only ones with a size.
  static int quads(const render_core::Mesh& m) {
    int n = 0;
    for (const auto& v : m.vertices) n += v.size[0] > 0;
    return n / 6;
  }
};

TEST_F(IconStripPaint, LooksFollowPressHoverAndActive) {
  struct Case {
    bool pressed, hover, active;
    int fills;          // fill quads painted for the item
    float icon_red;     // linear red of the icon colour
  } cases[] = {
      {false, false, false, 0, 0},  // normal: transparent fill, blue icon
      {false, true, false, 1, 1},   // hover: green fill, white icon
      {false, false, true, 1, 1},   // active: red fill, magenta icon
      {true, true, false, 1, 1},    // pressed on the item: active look
      {true, false, true, 1, 1},    // an active item dragged off keeps the active look
      {true, false, false, 0, 0},   // an inactive one dragged off falls back to normal
  };
  for (const auto& c : cases) {
    IconStrip strip({{.icon = "plus", .radius = 5, .hover = c.hover, .pressed = c.pressed, .active = c.active}});
    mesh.clear();
    strip.paint(mesh, icons(), kBounds, colours);
    EXPECT_EQ(quads(mesh), c.fills);
    ASSERT_FALSE(mesh.vertices.empty());
    const auto& icon_vertex = mesh.vertices.back();
    EXPECT_EQ(icon_vertex.size[0], 0);
    EXPECT_FLOAT_EQ(icon_vertex.colour[0], c.icon_red);
    if (c.fills) {
      EXPECT_EQ(mesh.vertices[0].radii[2], 5);
      EXPECT_FLOAT_EQ(mesh.vertices[0].colour[3], c.hover && !c.pressed ? 0.5f : 1.0f);
    }
  }
  // Colours go to linear light with the power 2.2, alpha unchanged.
  IconStrip strip({{.icon = "plus", .hover = true}});
  const IconStripColours grey{{}, {128, 128, 128, 0.5f}, {}, {}, {}, {}};
  mesh.clear();
  strip.paint(mesh, icons(), kBounds, grey);
  EXPECT_NEAR(mesh.vertices[0].colour[0], std::pow(128 / 255.0, 2.2), 1e-6);
  EXPECT_FLOAT_EQ(mesh.vertices[0].colour[3], 0.5f);
}

TEST_F(IconStripPaint, IconsSitCentredAtIconSizeAndUseAltIconsWhenAsked) {
  IconStrip strip = three_icons();
  strip.use_alt = true;
  strip.paint(mesh, icons(), kBounds, colours);
  // Rects are stored; with use_alt, item 1 shows "x", the others their icon.
  const auto r = strip.layout(kBounds);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(strip.items[i].rect.x, r[i].x);
  const std::size_t expected = icons().lookup("plus").points.size() + icons().lookup("x").points.size() +
                               icons().lookup("gear").points.size();
  ASSERT_EQ(mesh.vertices.size(), expected);
  // Item 0's icon lies in the 16 px square centred in its rect.
  const std::size_t n0 = icons().lookup("plus").points.size();
  for (std::size_t k = 0; k < n0; ++k) {
    const auto& v = mesh.vertices[k];
    EXPECT_GE(v.position[0], r[0].x + 9 - 1e-3f);
    EXPECT_LE(v.position[0], r[0].x + 25 + 1e-3f);
    EXPECT_GE(v.position[1], r[0].y + 5 - 1e-3f);
    EXPECT_LE(v.position[1], r[0].y + 21 + 1e-3f);
  }
}

}  // namespace
}  // namespace ui_core
