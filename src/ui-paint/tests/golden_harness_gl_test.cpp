// The golden-picture harness: layers cover earlier layers' text as well as
// their shapes, text lands at its pen position in its colour, and the
// comparison passes an identical picture and fails a changed one.
#include <gtest/gtest.h>

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "gpu/testing/gl_device_test.hpp"
#include "ui-paint/testing/golden.hpp"

namespace ui_paint {
namespace {

using ui_paint_testing::Frame;
using ui_paint_testing::render_ui;

class GoldenHarness : public gpu_testing::GlDeviceTest {};

// Bright pixels (any channel above 128) inside a rect.
int bright_pixels(const Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = f.at(std::uint32_t(x), std::uint32_t(y));
      if (p[0] > 128 || p[1] > 128 || p[2] > 128) ++n;
    }
  return n;
}

TEST_F(GoldenHarness, LaterLayerCoversEarlierText) {
  text_engine::Buffer word(text_engine::Metrics{20, 24});
  word.set_text("WWWW", text_engine::Attrs{});
  word.shape(test_fonts());

  ui_paint_testing::RenderOptions options;
  options.width = 200;
  options.height = 80;
  auto base = [&](UiPainter& p) {
    p.fill_rect({0, 0, 200, 80}, {0, 0, 0, 1});
    p.text(word, 10, 10, {0, 0, 200, 80}, {255, 255, 255, 1});
    p.text(word, 110, 10, {0, 0, 200, 80}, {255, 255, 255, 1});
  };
  const Frame one = render_ui(*device_, options, {base});
  EXPECT_GT(bright_pixels(one, 10, 10, 90, 40), 40) << "white text drawn at its pen";
  EXPECT_GT(bright_pixels(one, 110, 10, 190, 40), 40);

  // A dark panel over the right half in a second layer hides that text.
  const Frame two = render_ui(*device_, options, {base, [](UiPainter& p) { p.fill_rect({100, 0, 100, 80}, {0, 0, 0, 1}); }});
  EXPECT_GT(bright_pixels(two, 10, 10, 90, 40), 40);
  EXPECT_EQ(bright_pixels(two, 100, 0, 200, 80), 0);
  EXPECT_EQ(device_->error_count(), 0u);
}

// The ink box of bright pixels: (x0, y0, x1, y1), x1 and y1 exclusive.
std::array<int, 4> ink_box(const Frame& f) {
  std::array<int, 4> b{int(f.width), int(f.height), 0, 0};
  for (int y = 0; y < int(f.height); ++y)
    for (int x = 0; x < int(f.width); ++x)
      if (bright_pixels(f, x, y, x + 1, y + 1) == 1) {
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x + 1);
        b[3] = std::max(b[3], y + 1);
      }
  return b;
}

TEST_F(GoldenHarness, AScaledRunGrowsAsAWholeAboutItsOrigin) {
  text_engine::Buffer word(text_engine::Metrics{12, 16});
  word.set_text("WWWW", text_engine::Attrs{});
  word.shape(test_fonts());
  ui_paint_testing::RenderOptions options;
  options.width = 240;
  options.height = 100;
  auto at_scale = [&](float s) {
    return ink_box(render_ui(*device_, options, {[&](UiPainter& p) {
      p.fill_rect({0, 0, 240, 100}, {0, 0, 0, 1});
      p.scale = s;
      p.text(word, 10, 10, {0, 0, 240 / s, 100 / s}, {255, 255, 255, 1});
    }}));
  };
  const auto one = at_scale(1), two = at_scale(2);
  ASSERT_LT(one[0], one[2]);
  // Glyphs, their advances and the baseline all double: the word is twice
  // as wide and starts and ends twice as far from the origin.
  EXPECT_NEAR(two[2] - two[0], 2 * (one[2] - one[0]), 3);
  EXPECT_NEAR(two[0], 2 * one[0], 2);
  EXPECT_NEAR(two[3], 2 * one[3], 2);
  EXPECT_EQ(device_->error_count(), 0u);
}

TEST_F(GoldenHarness, ComparisonHoldsTheTolerance) {
  ui_paint_testing::RenderOptions options;
  options.width = 64;
  options.height = 32;
  const Frame frame = render_ui(*device_, options, {[](UiPainter& p) {
    p.fill_rounded_rect({4, 4, 56, 24}, {8, 8, 8, 8}, {0x1F, 0x5F, 0xBF, 1});
  }});
  const std::string path = ::testing::TempDir() + "harness_golden.png";
  ASSERT_TRUE(gpu_testing::write_png(path, frame.rgba, frame.width, frame.height));
  ui_paint_testing::expect_golden(frame, path);

  Frame changed = frame;
  changed.rgba[(16 * 64 + 32) * 4] ^= 0x40;
  EXPECT_NONFATAL_FAILURE(ui_paint_testing::expect_golden(changed, path), "1 pixels differ");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ui_paint
