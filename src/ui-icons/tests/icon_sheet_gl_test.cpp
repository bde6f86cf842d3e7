// The contact sheet: every icon drawn at 16, 24 and 48 px through the icon
// set and the rect renderer on the GPU (4x MSAA, as the window target),
// read back, checked box by box, and compared, as dark ink on white, with
// the golden picture docs/icons.png.
#include <gtest/gtest.h>

#include <cstring>

#include "gpu/gpu.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "raster.hpp"
#include "render-core/rects.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/testing/golden.hpp"

namespace ui_icons {
namespace {

constexpr int kColumns = 12;
constexpr int kPad = 8;
constexpr float kSizes[] = {48, 24, 16};
// The cell width spells out the sizes in kSizes again: 8 + 48 + 8 + 24 + 8 + 16 + 8 = 120, so a
// row of twelve is 1440 px. Change the two together, or boxes run into the next cell.
constexpr int kCellW = kPad + 48 + kPad + 24 + kPad + 16 + kPad;
constexpr int kCellH = kPad + 48 + kPad;

struct Box {
  int x, y, side;
};

// The boxes of icon i, largest first, top-aligned in the icon's cell.
std::array<Box, 3> boxes_of(std::size_t i) {
  // Icon 13 falls in column 1, row 1, so its cell starts at (120, 64).
  const int cx = static_cast<int>(i % kColumns) * kCellW, cy = static_cast<int>(i / kColumns) * kCellH;
  std::array<Box, 3> out{};
  int x = cx + kPad;
  for (int k = 0; k < 3; ++k) {
    const int side = static_cast<int>(kSizes[k]);
    // Smaller boxes are centred on the height of the 48 px one: the 24 px box starts 12 px lower,
    // the 16 px box 16 px lower.
    out[k] = {x, cy + kPad + (48 - side) / 2, side};
    x += side + kPad;
  }
  return out;
}

using IconSheet = gpu_testing::GlDeviceTest;

TEST_F(IconSheet, EveryIconCoversPixelsInsideItsBoxAndNoneOutside) {
  gpu::Device& device = *device_;
  const std::uint32_t w = kColumns * kCellW;
  // Rounds the row count up, so a last row that is only partly filled still gets its full height.
  const std::uint32_t h = (kIconCount + kColumns - 1) / kColumns * kCellH;
  const IconSet icons = IconSet::build();
  // The sample count has to match that of the multisampled texture the pass draws into.
  render_core::RectRenderer rects(device, gpu::TextureFormat::Rgba8Unorm, 4);
  for (std::size_t i = 0; i < kIconCount; ++i) {
    for (const Box b : boxes_of(i)) {
      const render_core::Rect r{float(b.x), float(b.y), float(b.side), float(b.side)};
      // The clip is the whole sheet, not the icon's box, so a triangle that leaves its box stays
      // visible to the stray check below. With opaque white ink, the alpha read back is the
      // coverage.
      icons.draw(rects.mesh, kIconNames[i], r, {0, 0, float(w), float(h)}, {1, 1, 1, 1});
    }
  }
  rects.prepare(float(w), float(h), 1.0f);

  auto msaa = device.create_texture({.label = "sheet msaa", .width = w, .height = h, .sample_count = 4,
                                     .format = gpu::TextureFormat::Rgba8Unorm,
                                     .usage = gpu::TextureUsage::RenderAttachment});
  auto target = device.create_texture({.label = "sheet", .width = w, .height = h,
                                       .format = gpu::TextureFormat::Rgba8Unorm,
                                       .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  auto msaa_view = device.create_view(msaa), target_view = device.create_view(target);
  // Clearing to zero alpha makes any other alpha mean that something was drawn there.
  gpu::ColorAttachment ca{.view = msaa_view, .resolve_target = target_view, .clear_value = {0, 0, 0, 0}};
  // Copied rows must start at multiples of 256 bytes: 1440 px need 5760, which rounds up to 5888.
  const std::uint32_t pitch = (w * 4 + 255) / 256 * 256;
  auto buffer = device.create_buffer({.label = "sheet readback", .size = std::uint64_t(pitch) * h,
                                      .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  auto enc = device.create_command_encoder("sheet");
  auto pass = enc.begin_render_pass({.label = "sheet", .color_attachments = {&ca, 1}});
  rects.draw(pass);
  pass.end();
  enc.copy_texture_to_buffer(target, 0, w, h, buffer, 0, pitch);
  device.submit(std::move(enc));
  device.map_async(buffer, 0, std::uint64_t(pitch) * h, [](gpu::MapStatus) {});
  device.poll(true);
  auto bytes = *device.mapped_range(buffer, 0, std::uint64_t(pitch) * h);
  std::vector<std::uint8_t> alpha(std::size_t(w) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    // Drops the row padding: the source steps by pitch, the copy by w. The copy also outlives the
    // mapping, which ends at the unmap.
    for (std::uint32_t x = 0; x < w; ++x) alpha[y * w + x] = bytes[y * pitch + x * 4 + 3];
  }
  device.unmap(buffer);
  EXPECT_EQ(device.error_count(), 0u);

  // Each icon at each size covers pixels inside its box; nothing is drawn
  // outside the boxes.
  std::vector<std::uint8_t> in_box(alpha.size(), 0);
  for (std::size_t i = 0; i < kIconCount; ++i) {
    for (const Box b : boxes_of(i)) {
      int covered = 0;
      for (int y = b.y; y < b.y + b.side; ++y) {
        for (int x = b.x; x < b.x + b.side; ++x) {
          in_box[std::size_t(y) * w + x] = 1;
          covered += alpha[std::size_t(y) * w + x] >= 128;
        }
      }
      // At least 12, 6 and 4 pixels, by size, must be half covered or more.
      EXPECT_GE(covered, b.side / 4) << kIconNames[i] << " at " << b.side << " px";
    }
  }
  std::size_t stray = 0;
  // Even the faintest alpha counts here, unlike the half-coverage threshold above.
  for (std::size_t k = 0; k < alpha.size(); ++k) stray += !in_box[k] && alpha[k] != 0;
  EXPECT_EQ(stray, 0u);

  // Dark ink on white, for a reader.
  ui_paint_testing::Frame sheet{std::uint32_t(w), std::uint32_t(h), std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (std::size_t k = 0; k < alpha.size(); ++k) {
    // Alpha 0 gives 255, 128 gives 139 and 255 gives 24; the 127 rounds the division to nearest.
    const auto v = static_cast<std::uint8_t>(255 - (alpha[k] * (255 - 24) + 127) / 255);
    std::memcpy(&sheet.rgba[k * 4], std::array<std::uint8_t, 4>{v, v, v, 255}.data(), 4);
  }
  ui_paint_testing::expect_golden(sheet, ui_paint_testing::docs_picture("icons.png"));
}

}  // namespace
}  // namespace ui_icons
