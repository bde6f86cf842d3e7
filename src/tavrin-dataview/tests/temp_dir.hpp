/*
 * Gives tests a scratch directory tied to an object's scope, and a helper that reads a file back
 * whole as raw bytes.
 */
#pragma once
// A fresh directory under the system's temporary folder, removed at the end.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <fmt/format.h>

namespace tavrin_dataview::testing {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / fmt::format("dvclient-test-{:016x}", (std::uint64_t{rd()} << 32) | rd());
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    // The error_code overload reports failure through ec instead of throwing; an exception leaving
    // a destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tavrin_dataview::testing
