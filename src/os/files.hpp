#pragma once
// Files the client writes: whole-file replacement and private exports.
//
// - `write_through_tmp`: the bytes go to a "json.tmp" sibling of the target
//   (the extension replaced), are flushed, then renamed over the target, so a
//   reader sees the old file or the new one, never a torn one. Used for every
//   stored document and record.
// - `private_export_dir` and `write_private_file`: exports (CSV and the like)
//   land in a per-user folder that only this user can enter (0700, owned by
//   us, never a link), through a temporary created exclusively with mode 0600
//   and renamed over the target, so no other user can plant a link the write
//   follows or read what it wrote.
//
// Errors are sentences naming the path and the system's text. Blocking I/O:
// call from worker threads (the record writer, export jobs), not per frame.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "os/env.hpp"

namespace os {

std::expected<void, std::string> write_through_tmp(const std::filesystem::path& target, std::string_view bytes);

// Outside text (a principal id, say) as exactly one folder or file name:
// '%', '/', '\\', ':' and control bytes become %XX (upper-case hex), and
// "", "." and ".." (which name no new level) become "%", "%2E" and "%2E%2E".
// Distinct texts give distinct names, and the result can never climb out of
// the folder it is joined to. Other bytes (UTF-8 included) stay readable.
std::string safe_path_segment(std::string_view text);

// $XDG_RUNTIME_DIR/tavrin-client when that is an absolute path, else
// $XDG_CACHE_HOME (absolute) or ~/.cache, then "tavrin-client/exports".
// Created when missing; an existing one must be a real directory of this
// user (a group- or world-accessible one is tightened to 0700).
std::expected<std::filesystem::path, std::string> private_export_dir(const Env& env);

// Writes `bytes` to `dir`/`name` (a plain file name) and returns that path.
std::expected<std::filesystem::path, std::string> write_private_file(const std::filesystem::path& dir,
                                                                     std::string_view name, std::string_view bytes);

}  // namespace os
