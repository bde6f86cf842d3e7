#include "dataview-tab/capture_dir.hpp"

#include <algorithm>
#include <climits>
#include <system_error>

#include "base/debug.hpp"
#include "fmt/format.h"
#include "os/env.hpp"

namespace dataview_tab {
namespace fs = std::filesystem;
namespace {

// A file-system error while looking counts as no entry.
bool holds_git_entry(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(dir / ".git", ec);
  return !ec && fs::exists(st);
}

std::string staging_names_text() { return fmt::format("{} or {}", kStagingFolders[0], kStagingFolders[1]); }

}  // namespace

std::optional<fs::path> resolve_through_ancestors(const fs::path& path) {
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  // Each existing component is looked up once against the physical path
  // resolved so far (a symlink resolved where it stands, ".." taken
  // physically); the walk stops at the first component that does not exist.
  fs::path resolved = abs.root_path();
  const fs::path relative = abs.relative_path();
  auto part = relative.begin();
  const auto end = relative.end();
  for (; part != end; ++part) {
    if (part->empty() || *part == ".") continue;
    if (*part == "..") {
      resolved = resolved.parent_path();  // physical, so is its parent
      continue;
    }
    fs::path next = resolved / *part;
    const fs::file_status st = fs::symlink_status(next, ec);
    if (ec || !fs::exists(st)) break;
    if (fs::is_symlink(st)) {
      next = fs::canonical(next, ec);
      if (ec) break;  // a dangling link: nothing exists from here on
    }
    resolved = std::move(next);
  }
  // No symlink can hide in the part that does not exist: its ".." fold
  // lexically, possibly back into the resolved prefix.
  for (; part != end; ++part) resolved /= *part;
  return resolved.lexically_normal();
}

CaptureDirVerdict check_capture_dir(const fs::path& dir, const fs::path& build_root) {
  CaptureDirVerdict verdict;
  // A path the system cannot take whole (with its terminating NUL) is never
  // a usable directory; refusing it first also bounds the work below.
  std::error_code ec;
  const fs::path abs = fs::absolute(dir, ec);
  const std::size_t length = std::max(dir.native().size(), ec ? 0 : abs.native().size());
  if (length >= static_cast<std::size_t>(PATH_MAX)) {
    verdict.refusal = fmt::format(
        "{} is {} bytes long -- a directory path must be shorter than the system's limit ({} bytes)",
        base::log_safe(dir.native(), 200), length, PATH_MAX);
    return verdict;
  }
  const std::optional<fs::path> resolved = resolve_through_ancestors(dir);
  if (!resolved) {
    verdict.lines.push_back(
        fmt::format("[app] {} cannot be resolved against any existing directory -- not judged for the repository rule",
                    base::log_safe(dir.string())));
    return verdict;
  }

  // The roots, without duplicates (compared component by component): the
  // build root, then the repositories around the directory, innermost first.
  std::vector<fs::path> roots;
  auto add_root = [&](const fs::path& root) {
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  };
  if (fs::exists(build_root, ec)) {
    if (auto root = resolve_through_ancestors(build_root)) add_root(*root);
  }
  // Only existing folders can hold a ".git": the walk goes down from below
  // the file-system root and stops at the first folder that does not exist.
  std::vector<fs::path> repositories;
  fs::path prefix = resolved->root_path();
  for (const auto& part : resolved->relative_path()) {
    prefix /= part;
    if (!fs::is_directory(prefix, ec)) break;
    if (holds_git_entry(prefix)) repositories.push_back(prefix);
  }
  for (auto it = repositories.rbegin(); it != repositories.rend(); ++it) add_root(*it);

  for (const fs::path& root : roots) {
    const auto [root_end, dir_it] = std::mismatch(root.begin(), root.end(), resolved->begin(), resolved->end());
    if (root_end != root.end()) continue;  // not under this root
    bool allowed = false;
    if (dir_it != resolved->end()) {
      const std::string first = dir_it->string();
      allowed = os::is_valid_utf8(first) && (first == kStagingFolders[0] || first == kStagingFolders[1]);
    }
    if (allowed) continue;
    verdict.refusal = fmt::format(
        "{} is inside the repository ({}) -- a capture is production data; use {} or a directory outside the tree",
        base::log_safe(resolved->string()), base::log_safe(root.string()), staging_names_text());
    return verdict;
  }
  return verdict;
}

}  // namespace dataview_tab
