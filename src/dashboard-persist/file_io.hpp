#pragma once
// Whole-file reads of the stored records, and the error they share.
//
// "Not found" (the file or a folder on its path is missing) is its own kind,
// because every caller treats a missing file as an empty answer; text that
// is not UTF-8 is invalid data. Blocking I/O on the caller's thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace dashboard_persist {

struct IoError {
  enum class Kind : std::uint8_t { NotFound, InvalidData, Other };
  Kind kind = Kind::Other;
  std::string message;

  // "Io { kind: InvalidData, message: \"...\" }"
  std::string debug() const;
  friend bool operator==(const IoError&, const IoError&) = default;
};

// The whole file as checked UTF-8 text.
std::expected<std::string, IoError> read_text_file(const std::filesystem::path& path);

// Creates the parent folder of `path` with every missing ancestor, then
// writes `bytes` through the "json.tmp" sibling and renames it over `path`.
std::expected<void, IoError> write_file_whole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace dashboard_persist
