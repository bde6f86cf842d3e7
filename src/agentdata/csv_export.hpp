#pragma once
// Writing a CSV export to disk: "agentdata-export.csv" in the private
// per-user export folder (os::private_export_dir), through a file created
// exclusively with mode 0600 and renamed over the target (os/files.hpp).
// Runs on the worker that made the text (or inline on the frame thread).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace agentdata {

inline constexpr std::string_view kCsvExportName = "agentdata-export.csv";

// Writes `text` to `dir`/agentdata-export.csv and returns that path.
std::expected<std::filesystem::path, std::string> write_csv_export(const std::filesystem::path& dir,
                                                                   std::string_view text);

}  // namespace agentdata
