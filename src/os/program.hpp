#pragma once
// The running program file: where it is and when it was last written.
//
// Used at start-up for the log folder (a text file beside the program) and
// for the build-age line. Pure queries of the file system; any thread.
#include <chrono>
#include <expected>
#include <filesystem>
#include <system_error>

namespace os {

// Absolute path of the running executable.
std::expected<std::filesystem::path, std::error_code> program_path();

// Last-modification time of a file, on the system clock.
std::expected<std::chrono::system_clock::time_point, std::error_code> file_modified_time(
    const std::filesystem::path& file);

}  // namespace os
