/*
 * Checks the rule that decides whether a directory may receive a capture, and the path resolution
 * beneath it. A fixture lays out a plain repository and an outer one with a second repository
 * nested in its staging folder. The tests then compare verdicts and exact refusal texts for
 * staging folders, build roots, symlinks, unresolvable paths and very long ones.
 */
#include "dataview-tab/capture_dir.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "fmt/format.h"

namespace dataview_tab {
namespace {

namespace fs = std::filesystem;

// A private directory under the system's temporary folder, removed after.
class CaptureDirRule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "capture-dir-XXXXXX").string();
    // `mkdtemp` replaces the X's in place, so it needs the string's writable buffer, and `pattern`
    // then holds the real name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Refusals quote resolved paths. If the temporary folder is itself reached through a symlink,
    // an unresolved `tmp` would not match them.
    tmp = fs::canonical(pattern);
    fs::create_directories(repo() / ".git");
    fs::create_directories(repo() / "fixtures-local");
    fs::create_directories(repo() / "data");
    // The inner repository sits inside the outer one's staging folder, so a test can tell which of
    // the two roots judges a path.
    fs::create_directories(outer() / "fixtures-local" / "inner" / ".git");
    std::ofstream(outer() / ".git") << "gitdir: elsewhere\n";  // a work tree's ".git" may be a file
  }
  void TearDown() override {
    std::error_code ec;
    // The `error_code` overload reports a failed removal without throwing out of the teardown.
    fs::remove_all(tmp, ec);
  }
  fs::path repo() const { return tmp / "repo"; }
  fs::path outer() const { return tmp / "outer"; }
  fs::path inner() const { return outer() / "fixtures-local" / "inner"; }
  // Never created, so passing it as the build root leaves only the repositories to judge.
  fs::path no_build_root() const { return tmp / "missing-build-root"; }
  std::string refused_text(const fs::path& dir, const fs::path& root) const {
    return dir.string() + " is inside the repository (" + root.string() +
           ") -- a capture is production data; use _pallix_stage or fixtures-local or a directory outside the tree";
  }
  fs::path tmp;
};

TEST_F(CaptureDirRule, OnlyTheStagingFoldersBelowARootAreAllowed) {
  struct Case {
    const char* name;
    fs::path dir;
    std::optional<fs::path> refused_by;  // none: allowed
    std::optional<fs::path> shown_as = std::nullopt;  // the resolved directory, when it differs
  };
  // `fixtures-local/../x` folds to `repo/x`, so it is refused, and the text shows the folded path.
  // `inner()/x` lies below the outer staging folder but is still refused, because the nearest root
  // decides.
  const Case cases[] = {
      {"outside every repository", tmp / "elsewhere" / "cap", std::nullopt},
      {"fixtures-local", repo() / "fixtures-local" / "cap1", std::nullopt},
      {"_pallix_stage, missing yet", repo() / "_pallix_stage", std::nullopt},
      {"deeper in a missing staging folder", repo() / "_pallix_stage" / "new" / "deeper", std::nullopt},
      {"another folder", repo() / "data" / "cap1", repo()},
      {"the root itself", repo(), repo()},
      {"a longer name is another folder", repo() / "fixtures-local2", repo()},
      {"the old staging name", repo() / "_claude_stage", repo()},
      {"'..' out of a staging folder", repo() / "fixtures-local" / ".." / "x", repo(), repo() / "x"},
      {"'..' out of a missing one", repo() / "_pallix_stage" / "missing" / ".." / ".." / "x", repo(), repo() / "x"},
      {"'..' into a staging folder", repo() / "data" / ".." / "fixtures-local" / "ok", std::nullopt},
      {"inner repository first", inner() / "x", inner()},
      {"staging of the inner repository", inner() / "fixtures-local" / "x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptureDirVerdict v = check_capture_dir(c.dir, no_build_root());
    // `lines` carries the notice about an unresolvable directory, and each of these paths can be
    // resolved.
    EXPECT_TRUE(v.lines.empty());
    if (!c.refused_by) {
      // The streamed text is evaluated only when the check fails, and then `refusal` holds a
      // value.
      EXPECT_EQ(v.refusal, std::nullopt) << *v.refusal;
    } else {
      EXPECT_EQ(v.refusal, refused_text(c.shown_as.value_or(c.dir), *c.refused_by));
    }
  }
}

TEST_F(CaptureDirRule, TheBuildRootIsARootOnlyWhereItExists) {
  const fs::path ws = tmp / "ws";
  fs::create_directories(ws / "src");
  // `ws` has no `.git`, so it is a root here only because it is passed as the existing build root.
  EXPECT_EQ(check_capture_dir(ws / "src" / "cap", ws).refusal, refused_text(ws / "src" / "cap", ws));
  EXPECT_EQ(check_capture_dir(ws / "fixtures-local", ws).refusal, std::nullopt);
  // A build root that does not exist here judges nothing, even below itself.
  EXPECT_EQ(check_capture_dir(no_build_root() / "cap", no_build_root()).refusal, std::nullopt);
  // The build root and a repository that are one folder count once.
  EXPECT_EQ(check_capture_dir(repo() / "data", repo()).refusal, refused_text(repo() / "data", repo()));
}

TEST_F(CaptureDirRule, SymlinksAreResolvedBeforeJudging) {
  fs::create_directory_symlink(repo() / "data", tmp / "link");
  // The link lies outside the repository, but the refusal names the target inside it.
  EXPECT_EQ(check_capture_dir(tmp / "link" / "cap", no_build_root()).refusal,
            refused_text(repo() / "data" / "cap", repo()));
}

TEST_F(CaptureDirRule, AnUnresolvableDirectoryIsNotJudged) {
  // A relative path while the working directory is gone has no existing
  // ancestor: one line, and the directory is allowed.
  const fs::path home = fs::current_path();
  fs::create_directories(tmp / "gone");
  fs::current_path(tmp / "gone");
  // Removing the current directory leaves relative paths with nothing to resolve against.
  fs::remove(tmp / "gone");
  const CaptureDirVerdict v = check_capture_dir("cap", repo());
  const CaptureDirVerdict escaped = check_capture_dir("caps/x\ny", repo());
  // Restored before the expectations, so that the teardown and later tests run from an existing
  // directory whatever the outcome.
  fs::current_path(home);
  EXPECT_EQ(v.refusal, std::nullopt);
  EXPECT_EQ(v.lines, std::vector<std::string>{
                         "[app] cap cannot be resolved against any existing directory -- not judged for the "
                         "repository rule"});
  // Outside text reaches the line escaped.
  EXPECT_EQ(escaped.lines, std::vector<std::string>{
                               "[app] caps/x\\ny cannot be resolved against any existing directory -- not judged "
                               "for the repository rule"});
}

TEST_F(CaptureDirRule, ResolvesThroughTheNearestExistingAncestor) {
  // None of these parts exists yet, so `..` is folded by name: `a/b/../c` becomes `a/c`, and in
  // the next case the second `..` climbs above `tmp`.
  EXPECT_EQ(resolve_through_ancestors(tmp / "a" / "b" / ".." / "c"), tmp / "a" / "c");
  EXPECT_EQ(resolve_through_ancestors(tmp / "a" / ".." / ".." / "z"), tmp.parent_path() / "z");
  EXPECT_EQ(resolve_through_ancestors(tmp), tmp);
  // ".." inside the existing part is physical: through a symlink it leaves
  // the link's target, not the link's folder.
  fs::create_directories(tmp / "real" / "deep");
  fs::create_directory_symlink(tmp / "real" / "deep", tmp / "link");
  EXPECT_EQ(resolve_through_ancestors(tmp / "link" / ".." / "z"), tmp / "real" / "z");
  EXPECT_EQ(resolve_through_ancestors(tmp / "." / "real" / "." / "deep" / "new"), tmp / "real" / "deep" / "new");
  // A dangling link ends the existing part.
  fs::create_directory_symlink(tmp / "nowhere", tmp / "dangling");
  // The target doesn't exist, so the link's own name stays in the result, and `x/..` folds away
  // behind it.
  EXPECT_EQ(resolve_through_ancestors(tmp / "dangling" / "x" / ".." / "y"), tmp / "dangling" / "y");
}

TEST_F(CaptureDirRule, LongPathsAreRefusedFirstOrJudgedInLinearTime) {
  // Repeats `piece` as often as fits without passing `bytes`: the 2-byte "/a" in 10240 bytes gives
  // 5120 copies.
  auto repeated = [](std::string_view piece, std::size_t bytes) {
    std::string out;
    while (out.size() + piece.size() <= bytes) out += piece;
    return out;
  };
  // `PATH_MAX` counts the terminating null, so the longest path allowed has `PATH_MAX - 1` bytes.
  const std::string limit =
      fmt::format("a directory path must be shorter than the system's limit ({} bytes)", PATH_MAX);
  const std::string base = repo().string();
  struct Case {
    const char* name;
    fs::path dir;
    std::string refusal_part;  // empty: allowed
  };
  // The relative path is below the limit by itself and passes it once the working directory is put
  // in front. In the last case each `/x/..` folds to nothing, and the 200 spare bytes leave room
  // for the 19-byte ending.
  const Case cases[] = {
      {"10 kB", repeated("/a", 10 * 1024), limit},
      {"relative, long once absolute", fs::path(repeated("a/", PATH_MAX - 2)), limit},
      {"just inside the limit, in the repository", base + repeated("/a", PATH_MAX - 1 - base.size()),
       "is inside the repository"},
      {"just inside the limit, folded into a staging folder",
       base + repeated("/x/..", PATH_MAX - 200 - base.size()) + "/fixtures-local/cap", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptureDirVerdict v = check_capture_dir(c.dir, no_build_root());
    if (c.refusal_part.empty()) {
      EXPECT_EQ(v.refusal, std::nullopt);
      continue;
    }
    // Must be an ASSERT, since the next lines dereference the refusal.
    ASSERT_TRUE(v.refusal);
    EXPECT_NE(v.refusal->find(c.refusal_part), std::string::npos) << v.refusal->substr(0, 300);
    // A refusal for length must stay short and so can't repeat the 10 kB path. The repository
    // refusal quotes both directory and root, hence the wider bound.
    EXPECT_LT(v.refusal->size(), c.refusal_part == limit ? 400u : 2u * PATH_MAX);
  }
}

}  // namespace
}  // namespace dataview_tab
