// Mip generation: one pass per level in order, the shader, level counts.
#include "dashboard-gfx/mips.hpp"

#include <gtest/gtest.h>

#include "gpu/testing/glsl_check.hpp"
#include "gpu/testing/noop_device_test.hpp"

namespace dashboard_gfx {
namespace {

using MipGenNoop = gpu_testing::NoopDeviceTest;

// Checks mip generation without looking at pixels: the level count arithmetic, the shader source
// through glslang, and the passes recorded on a no-op device. The last test reads the device's
// call log, so it clears the log before the steps it counts. It encodes a prepared chain twice and
// then uses the one-shot call, expecting the same three passes from the latter.
TEST(MipLevels, FullChainCounts) {
  struct Case {
    std::uint32_t w, h, levels;
  };
  // The larger side decides: 1600 lies between 1024 and 2048, so it halves ten times to reach 1
  // and has 11 levels. An empty 0x0 size still counts as one level.
  for (const Case c : {Case{256, 256, 9}, Case{1, 1, 1}, Case{0, 0, 1}, Case{5, 3, 3}, Case{1600, 960, 11},
                       Case{1, 4096, 13}}) {
    EXPECT_EQ(full_mip_levels(c.w, c.h), c.levels) << c.w << "x" << c.h;
  }
}

TEST(MipShader, PassesGlslang) { gpu_testing::expect_stages_pass_glslang("mipgen", mipgen_shader_source()); }

TEST_F(MipGenNoop, OnePassPerLevelInIncreasingOrder) {
  MipGen gen(device, gpu::TextureFormat::Rgba8UnormSrgb);
  const gpu::Texture one = device.create_texture({.label = "one", .width = 8, .height = 8, .mip_level_count = 1,
                                                  .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                                  .usage = gpu::TextureUsage::TextureBinding |
                                                           gpu::TextureUsage::RenderAttachment});
  // A single level has nothing below it to fill, so the chain is empty.
  EXPECT_TRUE(gen.prepare_chain(one, 1).empty());

  const gpu::Texture four = device.create_texture({.label = "four", .width = 8, .height = 8, .mip_level_count = 4,
                                                   .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                                   .usage = gpu::TextureUsage::TextureBinding |
                                                            gpu::TextureUsage::RenderAttachment});
  const auto chain = gen.prepare_chain(four, 4);
  // Level 0 is only a source, so four levels take three passes.
  ASSERT_EQ(chain.size(), 3u);
  hooks->log.clear();
  auto enc = device.create_command_encoder("mips");
  gen.encode_chain(enc, chain);
  device.submit(std::move(enc));
  ASSERT_EQ(hooks->count("pass \"mipgen\""), 3u);
  EXPECT_EQ(hooks->count("draw 3 x1"), 3u);
  // Sizes of the destinations: 4x4, 2x2, 1x1, in that order.
  std::vector<std::string> sizes;
  for (const auto& l : hooks->log) {
    // The prefix up to and including the space after the label is 14 characters long, so the text
    // from there to the next space is the target's size, such as 4x4.
    if (l.starts_with("pass \"mipgen\" ")) sizes.push_back(l.substr(14, l.find_first_of(" ", 14) - 14));
  }
  EXPECT_EQ(sizes, (std::vector<std::string>{"4x4", "2x2", "1x1"}));
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");

  // A re-mip of a prepared chain creates no GPU objects.
  const auto views_before = hooks->count("create_");
  auto enc2 = device.create_command_encoder("again");
  gen.encode_chain(enc2, chain);
  device.submit(std::move(enc2));
  // The chain already holds what its passes need, so encoding it again must leave the number of
  // creation lines unchanged.
  EXPECT_EQ(hooks->count("create_"), views_before);

  // The one-shot form records the same passes.
  hooks->log.clear();
  auto enc3 = device.create_command_encoder("once");
  gen.generate(enc3, four, 4);
  device.submit(std::move(enc3));
  // The log was cleared after the two earlier encodings, so these three passes come from generate
  // alone.
  EXPECT_EQ(hooks->count("pass \"mipgen\""), 3u);
  EXPECT_EQ(device.error_count(), 0u);
}

}  // namespace
}  // namespace dashboard_gfx
