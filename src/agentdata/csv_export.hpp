#pragma once
// Writing a CSV export to disk: "agentdata-export.csv" in a private per-user
// folder (0700, owned by the user, never a symlink), through a sibling file
// created exclusively with mode 0600 and renamed over the target, so no
// other user can plant a link the export follows or read what it wrote.
// Runs on the worker that made the text (or inline on the frame thread).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "os/env.hpp"

namespace agentdata {

inline constexpr std::string_view kCsvExportName = "agentdata-export.csv";

// $XDG_RUNTIME_DIR/tavrin-client when that is an absolute path, else
// $XDG_CACHE_HOME (absolute) or ~/.cache, then "tavrin-client/exports".
// Created when missing; refused when it exists but is not a private
// directory of this user. The error is a sentence for the notice line.
std::expected<std::filesystem::path, std::string> private_export_dir(const os::Env& env);

// Writes `text` to `dir`/agentdata-export.csv and returns that path.
std::expected<std::filesystem::path, std::string> write_csv_export(const std::filesystem::path& dir,
                                                                   std::string_view text);

}  // namespace agentdata
