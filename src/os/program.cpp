/*
 * Asks the kernel for both answers, the program path through the /proc/self/exe link and the file
 * time through stat, and returns failures as error codes.
 */
#include "os/program.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace os {

std::expected<std::filesystem::path, std::error_code> program_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec);
  return p;
}

std::expected<std::chrono::system_clock::time_point, std::error_code> file_modified_time(
    const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::unexpected(std::error_code(errno, std::system_category()));
  using namespace std::chrono;
  // Summed in nanoseconds first, then cut to the clock's own tick, which may be coarser.
  auto since_epoch = seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec);
  return system_clock::time_point(duration_cast<system_clock::duration>(since_epoch));
}

}  // namespace os
