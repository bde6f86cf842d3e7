#pragma once
// Test support: both stages of a shader module (vertex "vs_main", fragment
// "fs_main") must pass glslangValidator. Tests only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "gpu/gpu.hpp"

namespace gpu_testing {

// `name` names the scratch folder and the stage files ("quads.vert").
inline void expect_stages_pass_glslang(std::string_view name, std::string_view source) {
  namespace fs = std::filesystem;
  const std::string base(name);
  auto dir = fs::temp_directory_path() / (base + "-shader-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (bool vertex : {true, false}) {
    auto path = dir / (base + (vertex ? ".vert" : ".frag"));
    std::ofstream(path) << gpu::glsl_stage_source(source, vertex, vertex ? "vs_main" : "fs_main");
    std::string cmd = "glslangValidator " + path.string() + " > " + (dir / "log.txt").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream log(dir / "log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(rc, 0) << path.filename().string() << ": " << text;
  }
  fs::remove_all(dir);
}

}  // namespace gpu_testing
