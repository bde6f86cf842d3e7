// The direct pipeline set: shader entry points, labels, the depth ladder,
// the flat uniform and the single-sample refusal.
#include "dashboard-gfx/direct_pipelines.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gpu/testing/noop_device_test.hpp"
#include "render-core/glyph_ladder.hpp"

namespace dashboard_gfx {
namespace {

// Writes one stage's GLSL to a scratch file, runs the external glslangValidator on it and expects
// exit status 0. A missing tool fails the test too, because the shell then returns a nonzero
// status.
void expect_entry_passes(const std::string& source, bool vertex, const char* entry) {
  namespace fs = std::filesystem;
  // The entry name and process id keep test processes that run at the same time out of each
  // other's directories.
  const fs::path dir = fs::temp_directory_path() / (std::string("direct-") + entry + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // glslangValidator picks the shader stage from the extension, so it has to agree with the stage
  // generated below.
  const fs::path path = dir / (std::string("direct") + (vertex ? ".vert" : ".frag"));
  // The temporary stream closes at the end of this statement, so the source is flushed to disk
  // before the validator reads it.
  std::ofstream(path) << gpu::glsl_stage_source(source, vertex, entry);
  const std::string cmd = "glslangValidator " + path.string() + " > " + (dir / "log.txt").string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream log(dir / "log.txt");
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ(rc, 0) << entry << ": " << text;
  fs::remove_all(dir);
}

TEST(DirectShader, EntryPointsPassGlslang) {
  const std::string src(direct_shader_source());
  for (const char* e : {"vs_rect", "vs_quad"}) expect_entry_passes(src, true, e);
  for (const char* e : {"fs_rect", "fs_opaque", "fs_quad"}) expect_entry_passes(src, false, e);
}

TEST(DepthLadder, CutAndLegacy) {
  const auto cut = depth_ladder(false);
  EXPECT_EQ(cut, (std::array<std::int32_t, 4>{-8, -80, -104, -128}));
  for (std::size_t bin = 0; bin < kOpaqueBins; ++bin) {
    EXPECT_EQ(opaque_bin_bias(cut, false, bin), -8 - 8 * static_cast<std::int32_t>(bin));
  }
  // -8 - 8 * 8 = -72, which stays 8 short of the ladder's next rung at -80.
  EXPECT_EQ(opaque_bin_bias(cut, false, 8), -72);
  const auto legacy = depth_ladder(true);
  EXPECT_EQ(legacy, (std::array<std::int32_t, 4>{-8, -8, -24, -48}));
  // The legacy ladder gives every bin the same bias, so the bin index has no effect here.
  for (std::size_t bin = 0; bin < kOpaqueBins; ++bin) EXPECT_EQ(opaque_bin_bias(legacy, true, bin), -8);
}

TEST(DirectUniform, FlatValues) {
  const DirectUniform u = flat_uniform(800, 400, 2);
  // Pixels map to clip space with y flipped: x = 800 gives 800 * 2/800 - 1 = 1, and y = 400 gives
  // 400 * -2/400 + 1 = -1.
  EXPECT_FLOAT_EQ(u.mvp[0], 2.0f / 800);
  EXPECT_FLOAT_EQ(u.mvp[5], -2.0f / 400);
  EXPECT_EQ(u.mvp[10], 1);
  EXPECT_EQ(u.mvp[12], -1);
  EXPECT_EQ(u.mvp[13], 1);
  EXPECT_EQ(u.mvp[15], 1);
  EXPECT_EQ(u.params[0], 800);
  EXPECT_EQ(u.params[2], 1);
  EXPECT_EQ(u.params2[1], 1);
  EXPECT_EQ(u.uv_rect[0], 1);
  EXPECT_EQ(u.uv_rect[2], 1);
  EXPECT_EQ(u.content[2], 2);
  EXPECT_EQ(u.content[3], 1);
  EXPECT_EQ(u.trailing[0], 0);
  const DirectUniform z = flat_uniform(0, 0, 1);
  EXPECT_EQ(z.mvp[0], 2.0f) << "a zero target divides by 1";
}

using DirectPipelinesNoop = gpu_testing::NoopDeviceTest;

TEST_F(DirectPipelinesNoop, BuildsTheSet) {
  render_core::GpuAtlases atlases(device);
  atlases.create(64, 64);
  DirectPipelines p(device, gpu::TextureFormat::Rgba8UnormSrgb, 4, atlases.layout(), false);
  // The closing quote in the pattern ends the label, so a longer label with the same start is not
  // counted.
  EXPECT_EQ(hooks->count("create_pipeline \"direct opaque interiors\""), 9u);
  for (const char* l : {"direct rect ops", "direct quad ops", "direct flat quad ops", "direct raster quad ops",
                        "direct band rect ops", "direct band quad ops", "direct pill rect ops", "direct pill quad ops"}) {
    EXPECT_EQ(hooks->count(std::string("create_pipeline \"") + l + "\""), 1u) << l;
  }
  // -128 is the last rung of the cut ladder, chosen by the false argument; the legacy one ends at
  // -48.
  EXPECT_EQ(p.ladder()[3], -128);
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
}

TEST_F(DirectPipelinesNoop, RefusesASingleSampledTarget) {
  render_core::GpuAtlases atlases(device);
  atlases.create(64, 64);
  try {
    DirectPipelines p(device, gpu::TextureFormat::Rgba8UnormSrgb, 1, atlases.layout(), false);
    // Reached only if the constructor returned without throwing.
    ADD_FAILURE() << "built for one sample";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "the direct pass refuses a single-sampled target (ruling Q14)");
  }
  // Equal counts mean that each logged call naming "direct" concerns the uniform's bind group
  // layout, which may therefore exist before the refusal.
  EXPECT_EQ(hooks->count("direct"), hooks->count("direct uni bgl")) << "no pipeline was made";
}

}  // namespace
}  // namespace dashboard_gfx
