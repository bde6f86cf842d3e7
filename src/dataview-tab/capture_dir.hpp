#pragma once
// The capture directory's repository rule. Captured service replies are
// production data: before the client records captures into a directory
// (`DASH_CAPTURE`) or replays them from one (`DASH_REPLAY`), the start-up
// asks whether that directory lies inside a source repository. Inside one,
// only the two staging folders directly below the repository's root are
// allowed.
//
// A pure function of the file system and two paths: it writes nothing
// itself; the line it cannot judge with and its refusal text come back to
// the caller. Safe on any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataview_tab {

// The staging folders a capture may use inside a repository, in the order
// the refusal names them.
inline constexpr std::string_view kStagingFolders[2] = {"_pallix_stage", "fixtures-local"};

struct CaptureDirVerdict {
  std::optional<std::string> refusal;  // absent: allowed
  std::vector<std::string> lines;      // the "cannot be resolved" line, when the rule could not judge
};

// `dir` judged against the repository roots: `build_root` (the parent of
// the client's source directory when the program was built; not a root
// when it does not exist here) and every folder from `dir` upwards that
// holds a ".git" entry, innermost first. The path is resolved physically
// as far as it exists (symlinks and ".." as the file system sees them), the
// rest folded lexically, so ".." never slips out of a staging folder. A
// path too long for the system is refused before anything else is read.
CaptureDirVerdict check_capture_dir(const std::filesystem::path& dir, const std::filesystem::path& build_root);

// The path made absolute, its longest existing prefix resolved physically
// and the rest appended with ".." folded lexically; none when no prefix
// exists. One walk from the root: the work grows linearly with the path.
std::optional<std::filesystem::path> resolve_through_ancestors(const std::filesystem::path& path);

}  // namespace dataview_tab
