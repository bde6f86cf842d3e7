#pragma once
// A private scratch folder for the targets that read files: one per
// process, made on the first call (which names it) (in memory under /dev/shm when the machine has it: every input
// rewrites its files, and on a disk file system each rewrite's truncation
// flushes the old pages first, most of a run's time) and removed at exit.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz_scratch {

inline std::filesystem::path parent() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// The folder, "<parent>/fuzz-<name>-XXXXXX". The path is never destroyed:
// the clean-up at exit is registered while it is made, so a static path
// would be destroyed before the clean-up ran (and the folder left behind).
inline const std::filesystem::path& folder(std::string_view name) {
  static const std::filesystem::path* dir = [name] {
    std::string tmpl = (parent() / ("fuzz-" + std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    });
    return new std::filesystem::path(tmpl);
  }();
  return *dir;
}

// `path` holding exactly `bytes`; a write that fails ends the run.
inline void put(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

}  // namespace fuzz_scratch
