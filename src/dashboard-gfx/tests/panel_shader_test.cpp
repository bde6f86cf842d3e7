// The panel shader set: mesh, sources, the AA-cap diagnostic, construction.
#include "dashboard-gfx/panel_shader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gpu/testing/noop_device_test.hpp"

namespace dashboard_gfx {
namespace {

// Each named entry point of a module must pass glslangValidator.
void expect_entry_passes(const std::string& name, const std::string& source, bool vertex, const char* entry) {
  namespace fs = std::filesystem;
  // Entry name and process id are both in the directory name, so neither another entry of the same
  // module nor a test process running in parallel writes to the same files.
  const fs::path dir = fs::temp_directory_path() / (name + "-" + entry + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The validator picks the shader stage from the file extension, so it has to agree with the
  // stage passed to glsl_stage_source.
  const fs::path path = dir / (name + (vertex ? ".vert" : ".frag"));
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // validator opens the file.
  std::ofstream(path) << gpu::glsl_stage_source(source, vertex, entry);
  const std::string cmd = "glslangValidator " + path.string() + " > " + (dir / "log.txt").string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream log(dir / "log.txt");
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  // EXPECT rather than ASSERT, so the directory is still removed after a failure.
  EXPECT_EQ(rc, 0) << name << " " << entry << ": " << text;
  fs::remove_all(dir);
}

TEST(PanelShader, SourcesPassGlslang) {
  for (bool lifted : {false, true}) {
    const std::string src = panel_shader_source(lifted);
    expect_entry_passes("panel", src, true, "vs_main");
    for (const char* e : {"fs_main", "fs_label", "fs_ground"}) expect_entry_passes("panel", src, false, e);
  }
  const std::string vig = vignette_shader_source();
  expect_entry_passes("vignette", vig, true, "vs_main");
  expect_entry_passes("vignette", vig, false, "fs_main");
  // A text search: the constants must appear with four decimals, and an equal value printed as 0.7
  // would fail.
  EXPECT_NE(vig.find("/ 0.7000"), std::string::npos);
  EXPECT_NE(vig.find("0.2500 * t"), std::string::npos);
}

TEST(PanelShader, AaCapDiagnostic) {
  EXPECT_NE(panel_shader_source(false).find("const float AA_CAP_FRAC = 0.25;"), std::string::npos);
  EXPECT_EQ(panel_shader_source(true).find("0.25;"), std::string::npos);
  EXPECT_NE(panel_shader_source(true).find("const float AA_CAP_FRAC = 1e9;"), std::string::npos);

  ::unsetenv("DASH_NO_AA_CLAMP");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(aa_cap_lifted_from_env());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::setenv("DASH_NO_AA_CLAMP", "", 1);  // the empty value counts
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(aa_cap_lifted_from_env());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[viewer] DASH_NO_AA_CLAMP: header AA cap lifted (diagnostic build)\n");
  ::unsetenv("DASH_NO_AA_CLAMP");
}

TEST(PanelQuadMesh, FortyEightStations) {
  // 48 cells need 49 columns of two vertices (98) and two triangles per cell (48 * 6 = 288
  // indices).
  std::array<PanelQuadVertex, 98> v{};
  std::array<std::uint16_t, 288> i{};
  panel_quad_mesh(v, i);
  // Even vertices lie on the top edge and odd ones on the bottom, where the v coordinate is 1.
  // Column c starts at vertex 2c, so column 24 of 48 sits at x = 24 / 48 - 0.5 = 0.
  EXPECT_EQ(v[0].pos[0], -0.5f);
  EXPECT_EQ(v[0].pos[1], 0.5f);
  EXPECT_EQ(v[1].pos[1], -0.5f);
  EXPECT_EQ(v[1].uv[1], 1.0f);
  EXPECT_EQ(v[96].pos[0], 0.5f);
  EXPECT_EQ(v[96].uv[0], 1.0f);
  EXPECT_FLOAT_EQ(v[2 * 24].pos[0], 0.0f);
  // Both triangles share the diagonal 0-3. The last cell starts at vertex 2 * 47 = 94, so the same
  // pattern gives 94, 96, 97, 94, 97, 95 at indices 282 to 287.
  const std::uint16_t first[6] = {0, 2, 3, 0, 3, 1};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(i[k], first[k]);
  EXPECT_EQ(i[287], 95);
  EXPECT_EQ(i[282], 94);
  for (std::uint16_t x : i) EXPECT_LT(x, 98);
}

using PanelPipelinesNoop = gpu_testing::NoopDeviceTest;

TEST_F(PanelPipelinesNoop, BuildsEverythingOnce) {
  ::unsetenv("DASH_NO_AA_CLAMP");
  PanelPipelines p(device, gpu::TextureFormat::Rgba8UnormSrgb, 4);
  for (const char* label : {"panel pipeline", "label pipeline", "direct ground pipeline", "vignette pipeline",
                            "mipgen pipeline"}) {
    EXPECT_EQ(hooks->count(std::string("create_pipeline \"") + label + "\""), 1u) << label;
  }
  EXPECT_EQ(hooks->count("create_pipeline \"band pipeline\""), 2u);
  // 98 vertices of 16 bytes (position and uv, two floats each) make 1568; 288 indices of two bytes
  // make 576.
  EXPECT_EQ(hooks->count("create_buffer \"panel quad vb\" 1568"), 1u);
  EXPECT_EQ(hooks->count("create_buffer \"panel quad ib\" 576"), 1u);
  EXPECT_EQ(hooks->count("create_texture \"blank (never sampled)\" 1x1"), 1u);
  EXPECT_EQ(p.index_count(), 288u);
  EXPECT_FALSE(p.aa_cap_lifted());
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
}

}  // namespace
}  // namespace dashboard_gfx
