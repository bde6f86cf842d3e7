// Mip contents on llvmpipe: each level the bilinear down-sample of the one
// above, odd sizes included.
#include <gtest/gtest.h>

#include <cstring>

#include "dashboard-gfx/mips.hpp"
#include "gpu/testing/gl_device_test.hpp"

namespace dashboard_gfx {
namespace {

// Runs the mip generator on a real GL device and checks texel values read back from the levels it
// wrote. Each test uploads level 0, records the down-sample passes, submits them, then calls
// read_level, which copies one level into a mappable buffer and returns its rows without padding.
// The submit has to come before read_level, because that helper records and submits an encoder of
// its own. One test takes the one-shot generate call, the other prepare_chain followed by
// encode_chain.
class MipGenGl : public gpu_testing::GlDeviceTest {
 protected:
  gpu::Device& dev() { return *device_; }
  std::vector<std::uint8_t> read_level(gpu::Texture t, std::uint32_t level, std::uint32_t w, std::uint32_t h) {
    // Texture-to-buffer copies in the WebGPU style need a row pitch that is a multiple of 256
    // bytes. One such row holds up to 64 RGBA8 texels, so a wider level would need a larger pitch.
    const std::uint32_t pitch = 256;
    auto b = dev().create_buffer({.label = "readback", .size = std::uint64_t(pitch) * h,
                                  .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    auto enc = dev().create_command_encoder("read");
    enc.copy_texture_to_buffer(t, level, w, h, b, 0, pitch);
    dev().submit(std::move(enc));
    gpu::MapStatus status = gpu::MapStatus::Unknown;
    dev().map_async(b, 0, std::uint64_t(pitch) * h, [&](gpu::MapStatus s) { status = s; });
    // The map callback writes to the local status, so it has to have run by the time poll returns;
    // the mapped range is read straight after.
    dev().poll(true);
    EXPECT_EQ(status, gpu::MapStatus::Success);
    auto bytes = dev().mapped_range(b, 0, std::uint64_t(pitch) * h);
    std::vector<std::uint8_t> out;
    // Keeps w * 4 bytes of each 256-byte row. For a 2x2 level that is bytes 0 to 7 and 256 to 263,
    // so texel (x, y) lands at (y * w + x) * 4 in the result.
    for (std::uint32_t y = 0; y < h; ++y) out.insert(out.end(), bytes->begin() + y * pitch, bytes->begin() + y * pitch + w * 4);
    // The mapped bytes must already be copied into out, since the range is no longer valid after
    // the unmap.
    dev().unmap(b);
    dev().destroy(b);
    return out;
  }
};

TEST_F(MipGenGl, LevelsAreDownSamplesOfTheLevelAbove) {
  const auto fmt = gpu::TextureFormat::Rgba8Unorm;
  MipGen gen(dev(), fmt);
  // 4x4: left half red, right half blue; level 1 keeps the halves, level 2
  // is their average.
  const gpu::Texture t = dev().create_texture({.label = "mip test", .width = 4, .height = 4, .mip_level_count = 3,
                                               .format = fmt,
                                               .usage = gpu::TextureUsage::TextureBinding |
                                                        gpu::TextureUsage::RenderAttachment |
                                                        gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc});
  std::vector<std::uint8_t> px(4 * 4 * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = &px[(y * 4 + x) * 4];
      p[0] = x < 2 ? 255 : 0;
      p[2] = x < 2 ? 0 : 255;
      p[3] = 255;
    }
  }
  dev().write_texture(t, 0, 0, 0, 4, 4, px.data(), 16);
  auto enc = dev().create_command_encoder("mips");
  gen.generate(enc, t, 3);
  dev().submit(std::move(enc));
  const auto l1 = read_level(t, 1, 2, 2);
  // Each level 1 texel averages a 2x2 block of one colour, so the values are exact. Indices 0 and
  // 2 are red and blue of the left texel, 4 and 6 those of the right one.
  EXPECT_EQ(l1[0], 255);
  EXPECT_EQ(l1[2], 0);
  EXPECT_EQ(l1[4], 0);
  EXPECT_EQ(l1[6], 255);
  const auto l2 = read_level(t, 2, 1, 1);
  // The average of 255 and 0 is 127.5, which may round either way, hence the tolerance of 1.
  EXPECT_NEAR(l2[0], 128, 1);
  EXPECT_NEAR(l2[2], 128, 1);
  EXPECT_EQ(l2[3], 255);
  EXPECT_EQ(dev().error_count(), 0u);
}

TEST_F(MipGenGl, OddSizesCoverEveryTexel) {
  const auto fmt = gpu::TextureFormat::Rgba8Unorm;
  MipGen gen(dev(), fmt);
  const gpu::Texture t = dev().create_texture({.label = "odd", .width = 5, .height = 3,
                                               .mip_level_count = full_mip_levels(5, 3), .format = fmt,
                                               .usage = gpu::TextureUsage::TextureBinding |
                                                        gpu::TextureUsage::RenderAttachment |
                                                        gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc});
  std::vector<std::uint8_t> px(5 * 3 * 4);
  // With one colour throughout, any weighting of the source texels must give that same colour
  // back, so a different value means a texel was not written or was mixed with something else.
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = 40;
    px[i + 1] = 200;
    px[i + 2] = 90;
    px[i + 3] = 255;
  }
  dev().write_texture(t, 0, 0, 0, 5, 3, px.data(), 20);
  auto enc = dev().create_command_encoder("mips");
  const auto chain = gen.prepare_chain(t, 3);
  gen.encode_chain(enc, chain);
  dev().submit(std::move(enc));
  // Sizes halve and round down, but not below 1: 5x3 gives 2x1, then 1x1.
  for (const auto& [level, w, h] : {std::tuple{1u, 2u, 1u}, std::tuple{2u, 1u, 1u}}) {
    const auto l = read_level(t, level, w, h);
    for (std::size_t i = 0; i < l.size(); i += 4) {
      EXPECT_EQ(l[i], 40) << "level " << level;
      EXPECT_EQ(l[i + 1], 200) << "level " << level;
      EXPECT_EQ(l[i + 3], 255) << "level " << level << ": nothing left at the clear colour";
    }
  }
}

}  // namespace
}  // namespace dashboard_gfx
