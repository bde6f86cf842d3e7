/*
 * Exercises the file writers on a real file system and the name escaping on plain strings. Each
 * fixture test works in a fresh temporary folder that plays the runtime or home directory through
 * a map-built Env. The tests then look at modes, contents and leftover entries, and put links,
 * files or folders in the way to see that a write is refused or leaves other data alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "os/files.hpp"

namespace os {
namespace {

namespace fs = std::filesystem;

class PrivateExport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "os-files-XXXXXX").string();
    // mkdtemp replaces the X characters inside `tmpl` itself, so root_ can only be taken from it
    // afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }
  // Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
  // type bits and leaves the permissions.
  static unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 0777;
  }
  // A file that can't be opened reads as "", so a missing file fails a comparison with real
  // content.
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path root_;
};

TEST_F(PrivateExport, WritesPrivatelyUnderTheRuntimeDir) {
  // HOME leads nowhere, so the expected path can only come from the runtime directory.
  auto env = Env::from_map({{"XDG_RUNTIME_DIR", root_.string()}, {"HOME", "/nonexistent"}});
  auto dir = private_export_dir(env);
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, root_ / "tavrin-client");
  EXPECT_EQ(mode_of(*dir), 0700u);
  auto path = write_private_file(*dir, "agentdata-export.csv", "a,b\n1,2\n");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->filename(), "agentdata-export.csv");
  EXPECT_EQ(mode_of(*path), 0600u);
  EXPECT_EQ(read(*path), "a,b\n1,2\n");
  // A second export replaces the first; no temporary file is left behind.
  ASSERT_TRUE(write_private_file(*dir, "agentdata-export.csv", "x\n"));
  EXPECT_EQ(read(*path), "x\n");
  // Counts the folder's entries: a leftover temporary would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(*dir), fs::directory_iterator()), 1);
}

TEST_F(PrivateExport, FallsBackToTheCacheFolderAndTightensIt) {
  fs::create_directories(root_ / ".cache" / "tavrin-client" / "exports");
  fs::permissions(root_ / ".cache" / "tavrin-client" / "exports", fs::perms(0755));
  // A relative runtime directory is passed over, and without $XDG_CACHE_HOME the choice falls to
  // ~/.cache. The folder made above has mode 0755, so the 0700 below shows that an existing one is
  // tightened.
  auto env = Env::from_map({{"HOME", root_.string()}, {"XDG_RUNTIME_DIR", "relative/dir"}});
  auto dir = private_export_dir(env);
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, root_ / ".cache" / "tavrin-client" / "exports");
  EXPECT_EQ(mode_of(*dir), 0700u);
  // With none of the variables set there is no base folder to build on.
  EXPECT_FALSE(private_export_dir(Env::from_map({})));
}

// The link sits at the export's own name. Opening that name for writing would overwrite
// victim.txt, while a rename replaces the link entry itself.
TEST_F(PrivateExport, APlantedLinkIsReplacedNotFollowed) {
  const fs::path victim = root_ / "victim.txt";
  std::ofstream(victim) << "keep";
  const fs::path dir = root_ / "exports";
  fs::create_directory(dir);
  // Set explicitly because the mode from create_directory depends on the umask.
  fs::permissions(dir, fs::perms(0700));
  fs::create_symlink(victim, dir / "agentdata-export.csv");
  ASSERT_TRUE(write_private_file(dir, "agentdata-export.csv", "data\n"));
  EXPECT_EQ(read(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(dir / "agentdata-export.csv"));
  EXPECT_EQ(read(dir / "agentdata-export.csv"), "data\n");
}

// The link leads to an ordinary directory of the same user, so being a link is the only ground for
// refusal. The writer is tested on its own as well, since it can be handed a folder that didn't
// come from private_export_dir.
TEST_F(PrivateExport, RefusesADirectoryThatIsALinkOrAFile) {
  fs::create_directory(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "tavrin-client");
  auto env = Env::from_map({{"XDG_RUNTIME_DIR", root_.string()}});
  EXPECT_FALSE(private_export_dir(env));
  EXPECT_FALSE(write_private_file(root_ / "tavrin-client", "agentdata-export.csv", "x"));
  fs::remove(root_ / "tavrin-client");
  std::ofstream(root_ / "tavrin-client") << "file";
  EXPECT_FALSE(private_export_dir(env));
}

TEST_F(PrivateExport, WriteGoesThroughTheJsonTmpSiblingAndRenames) {
  auto target = root_ / "workspace.json";
  { std::ofstream(target) << "old"; }
  ASSERT_TRUE(write_through_tmp(target, "{\"v\":2}"));
  EXPECT_EQ(read(target), "{\"v\":2}");
  EXPECT_FALSE(fs::exists(root_ / "workspace.json.tmp"));
  // The sibling is where the bytes go first: when it cannot be made, the
  // target keeps its old content.
  fs::create_directory(root_ / "workspace.json.tmp");
  // A directory at the sibling's name stops the write even for root, which permission bits would
  // not.
  auto failed = write_through_tmp(target, "{\"v\":3}");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("workspace.json.tmp"), std::string::npos);
  EXPECT_EQ(read(target), "{\"v\":2}");
}

// '%' must be escaped too, or "/" and "%2F" would share a name: they become "%2F" and "%252F". The
// bare "%" for empty text can't clash either, as a real percent sign gives "%25". The case with a
// NUL passes its length of 4, because a plain literal would end at "a".
TEST(SafePathSegment, StaysOneLevelAndKeepsTextsApart) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  for (const Case& c : {Case{"alice", "alice"}, Case{"", "%"}, Case{".", "%2E"}, Case{"..", "%2E%2E"},
                        Case{"../../x", "..%2F..%2Fx"}, Case{"a\\b:c", "a%5Cb%3Ac"}, Case{"50%", "50%25"},
                        Case{"%2F", "%252F"}, Case{std::string_view("a\0b\n", 4), "a%00b%0A"},
                        Case{"\xe2\x80\x94", "\xe2\x80\x94"}, Case{"...", "..."}}) {
    EXPECT_EQ(safe_path_segment(c.in), c.out) << c.in;
    // A separator left in the segment would move the parent below /app.
    const fs::path joined = fs::path("/app") / safe_path_segment(c.in);
    EXPECT_EQ(joined.parent_path(), fs::path("/app")) << c.in;
  }
}

}  // namespace
}  // namespace os
