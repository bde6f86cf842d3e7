// The real program booted in mock mode under the display: a scripted run
// captures the main window once the mock corpus has landed and settled
// (golden docs/mock-start.png), and the runs' exit codes: 0 with the
// capture written, 2 for a scene that does not exist (before anything
// connects), 3 when the capture cannot be written or an act cannot be
// performed; the first dashboard opened flat with the data of its tabs
// (golden docs/mock-tab-data.png); DASH_PERF's frame-thread period line
// after 120 frames, and its memory line once the boot has settled (none
// without DASH_PERF); the render core's settings by their effects (DASH_AB's
// skips change the ring's picture, DASH_REBUILD_CAP defers rebuilds or not
// in the viewer's direct line, which quotes the render side's figures,
// DASH_PERF times the GPU, a scripted run's main window steps by the fixed
// frame); and every other scene of the scripted run, one program
// run each, against its picture (under docs/, such as
// docs/control-overlay.png for the path display of "flat-path", or
// tests/data/scene-*.png) or, for a scene this build cannot show, its
// failed end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/testing/png.hpp"
#include "program_run.hpp"
#include "tavrin-client/boot.hpp"
#include "ui-paint/testing/golden.hpp"


namespace {

namespace fs = std::filesystem;

using ProgramRun = tavrin_client::program_run::ProgramRun;

// A scene of the scripted run and what its run must end with: a picture
// (`picture` under the repository) or a failed end (exit code 3 and the
// failure's text in the log, no capture written).
struct SceneCase {
  const char* scene;
  const char* picture;  // "docs/..." or "src/..."; null for a failed end
  const char* failure;  // the log's "[golden] FAILED: ..." text of a failed end
  // The captured window's size: the main window's, or the browser's,
  // the event inspector's or the editor's for the scenes that capture them.
  std::uint32_t width = 1600, height = 900;
  // Parts of the picture that differ from run to run: the wall clock's
  // time of day (the Show changes header's time is the ask's), an editor's
  // caret (its blink runs with the frames its window drew, and their number
  // before the capture varies), a text field's caret that follows the wall
  // clock or a window's title strip (its shade follows
  // whether the window manager gave it the focus). Painted over in both the
  // capture and the picture before they are compared. Empty: none.
  using Area = tavrin_client::program_run::UnsteadyArea;
  Area unsteady[3] = {};
  // Levels a channel may differ by; only a capture in mid-flight needs more
  // than the usual 3 (see the segue's entry).
  int tolerance = 3;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.scene; }

// One fixture for the plain tests and the scene table, so every program run
// is a MockBoot test and runs alone.
class MockBoot : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "mock-boot-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in the test's folder (its log folder lands there)
  // with the display of this test, a private home and data folder, a
  // 1600 x 900 window and `extra` on top.
  ProgramRun run(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> env{{"TAVRIN_LIVE", "0"}};
    for (const auto& [k, v] : extra) env[k] = v;
    return tavrin_client::program_run::run_program(dir_, env);
  }

  // The log the program wrote in the test's folder (empty when none).
  std::string log_text() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "logs", ec)) {
      std::ifstream f(e.path());
      std::stringstream ss;
      ss << f.rdbuf();
      all += ss.str();
    }
    return all;
  }

  fs::path dir_;
};

TEST_F(MockBoot, MainWindowShowsTheMockCorpusAsCards) {
  const ProgramRun r = run({{"DASH_GOLDEN", "ring"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("[app] init complete"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[app] inspector window ready (hidden until a Hub channel's \"Show changes\" opens it)\n"),
            std::string::npos)
      << r.err;
  // The start-up lines name what this platform does, not another's calls.
  EXPECT_NE(r.err.find("[shell] timer period of 1 ms asked for: this system's timers already resolve below a "
                       "millisecond, so nothing is changed"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("timeBeginPeriod"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[golden] ring: dumping at tick"), std::string::npos) << r.err;
  const std::string path = (dir_ / "ring@1.00.png").string();
  ASSERT_NE(r.err.find("[golden] done: " + path), std::string::npos) << r.err;
  tavrin_client::program_run::expect_capture(path, ui_paint_testing::docs_picture("mock-start.png"));
}

TEST_F(MockBoot, AnOpenedDashboardShowsTheDataOfItsTabs) {
  // The first dashboard opened flat once its data view tabs have their
  // rows from the mock engine (the corpus reuses tab instance ids across
  // dashboards; every tab still gets its own data).
  const ProgramRun r = run({{"DASH_GOLDEN", "flat"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("is another adapter's"), std::string::npos) << r.err;
  const std::string path = (dir_ / "flat@1.00.png").string();
  ASSERT_NE(r.err.find("[golden] done: " + path), std::string::npos) << r.err;
  tavrin_client::program_run::expect_capture(path, ui_paint_testing::docs_picture("mock-tab-data.png"));
}

TEST_F(MockBoot, DashPerfWritesTheFrameThreadsPeriodLine) {
  // A scripted spin draws well past 120 frames of the main window through
  // the render thread: the frame thread's start line, then its period line
  // over exactly those 120 frames (a small window: the frames are cheap).
  const ProgramRun r = run({{"DASH_GOLDEN", "spin"}, {"DASH_PERF", "1"}, {"DASH_WINDOW", "400x240"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("[perf] DASH_PERF=1: frame-thread CPU every 120 frames; level toggles + 30 frames after; the "
                       "render thread's line every 120 of ITS frames\n"),
            std::string::npos)
      << r.err;
  const std::size_t at = r.err.find("\n[perf] ui 120 turns (");
  ASSERT_NE(at, std::string::npos) << r.err;
  const std::string line = r.err.substr(at + 1, r.err.find('\n', at + 1) - at - 1);
  EXPECT_NE(line.find(" dashboards): cpu/turn mean "), std::string::npos) << line;
  EXPECT_NE(line.find("| targets: root 120, +"), std::string::npos) << line;
  // The spin animates the main window through the period: its clock's
  // steps against the wall time of those frames.
  std::smatch anim;
  ASSERT_TRUE(std::regex_search(line, anim, std::regex(R"(\| anim ([0-9.e+-]+)/([0-9.e+-]+) ms \(advanced/wall\) \|)")))
      << line;
  EXPECT_GT(std::stod(anim[1].str()), 0.0) << line;
  EXPECT_GT(std::stod(anim[2].str()), 0.0) << line;
  // The render thread's recording of the frames it drew meanwhile is the
  // turns' raster figure.
  std::smatch raster;
  ASSERT_TRUE(std::regex_search(line, raster, std::regex(R"(\| raster ([0-9.]+)/([0-9.]+) \(mean/max ms\))"))) << line;
  EXPECT_GT(std::stod(raster[2].str()), 0.0) << line;
}

TEST_F(MockBoot, DashPerfWritesTheMemoryLineAfterBoot) {
  // Left to idle (no scripted run) until the line: the process's resident
  // size and heap, then what the owners hold, each area with its count.
  const ProgramRun r = tavrin_client::program_run::run_program_until(dir_, {{"TAVRIN_LIVE", "0"}, {"DASH_PERF", "1"}},
                                                                      "\n[perf] memory: ", std::chrono::seconds(120));
  const std::size_t boot = r.err.find("[app] init complete");
  const std::size_t at = r.err.find("\n[perf] memory: ");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_LT(boot, at) << r.err;
  const std::string line = r.err.substr(at + 1, r.err.find('\n', at + 1) - at - 1);
  EXPECT_EQ(r.err.find("\n[perf] memory: ", at + 1), std::string::npos) << "written twice:\n" << r.err;
  const std::regex shape(
      R"(\[perf\] memory: rss (\d+\.\d) MiB \| heap (\d+\.\d) MiB in use, (\d+\.\d) MiB free kept \| )"
      R"(textures (\d+\.\d) MiB in (\d+) \(glyph atlases (\d+\.\d) MiB in (\d+)\) \| buffers (\d+\.\d) MiB in (\d+) \| )"
      R"(pipelines (\d+) over (\d+) programs \| card records (\d+\.\d) MiB in (\d+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
  const auto mib = [&](int i) { return std::stod(m[i].str()); };
  const auto count = [&](int i) { return std::stoull(m[i].str()); };
  EXPECT_GT(mib(1), 0) << line;
  EXPECT_GT(mib(2), 0) << line;
  // The main window's 4-sample colour and depth targets alone are 2 x 22 MiB.
  EXPECT_GT(mib(4), 43.9) << line;
  EXPECT_GE(count(5), 4u) << line;
  // The mask atlas, inside the textures; the colour atlas is made with its
  // first colour upload, and the boot draws no colour glyph or image.
  EXPECT_EQ(count(7), 1u) << line;
  EXPECT_GT(mib(6), 0) << line;
  EXPECT_LT(mib(6), mib(4)) << line;
  EXPECT_GT(count(9), 0u) << line;
  EXPECT_GT(count(10), 0u) << line;
  // Pipelines share linked programs: some, never more than the pipelines.
  EXPECT_GT(count(11), 0u) << line;
  EXPECT_LE(count(11), count(10)) << line;
  // The corpus's cards have recorded. What their records keep on the heap
  // is small (their vertices live in the vertex buffers, counted above), so
  // its figure may print as 0.0; the count says they recorded.
  EXPECT_GT(count(13), 0u) << line;
}

TEST_F(MockBoot, WithoutDashPerfNoMemoryLine) {
  // Past the moment the line would have come, in a small window (the
  // frames cost little): nothing.
  const ProgramRun r = tavrin_client::program_run::run_program_until(
      dir_, {{"TAVRIN_LIVE", "0"}, {"DASH_WINDOW", "400x240"}}, "[app] init complete", std::chrono::seconds(120),
      tavrin_client::kMemoryLineDelay + std::chrono::seconds(2));
  ASSERT_NE(r.err.find("[app] init complete"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[perf] memory"), std::string::npos) << r.err;
}

TEST_F(MockBoot, ScriptedRunsEndWithTheirExitCodes) {
  // An unknown scene is refused before anything connects.
  const ProgramRun unknown = run({{"DASH_GOLDEN", "no-such-scene"}});
  EXPECT_EQ(unknown.exit_code, 2) << unknown.err;
  EXPECT_NE(unknown.err.find("is not a scene"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.err.find("[app] init complete"), std::string::npos) << unknown.err;
  // A capture that cannot be written: the run ends without a path (a small
  // window: no picture is compared, and its frames are a fraction of the
  // cost).
  const ProgramRun unwritable = run(
      {{"DASH_GOLDEN", "ring"}, {"DASH_GOLDEN_DIR", (dir_ / "missing").string()}, {"DASH_WINDOW", "400x240"}});
  EXPECT_EQ(unwritable.exit_code, 3) << unwritable.err;
  EXPECT_NE(unwritable.err.find("[golden] FAILED to write"), std::string::npos) << unwritable.err;
  EXPECT_NE(unwritable.err.find("[golden] done\n"), std::string::npos) << unwritable.err;
}

// ---- The render core's settings, each seen by its effect ----

// The ring's capture against docs/mock-start.png, the picture of the same
// run without a skip: how many pixels differ by more than a few levels.
std::size_t pixels_off_the_plain_ring(const std::string& path) {
  std::vector<std::uint8_t> got, want;
  std::uint32_t gw = 0, gh = 0, ww = 0, wh = 0;
  if (!gpu_testing::read_png(path, got, gw, gh)) return 0;
  if (!gpu_testing::read_png(ui_paint_testing::docs_picture("mock-start.png"), want, ww, wh)) return 0;
  if (gw != ww || gh != wh) return std::size_t(gw) * gh;
  std::size_t off = 0;
  for (std::size_t i = 0; i + 3 < got.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(int(got[i + c]) - int(want[i + c])) > 12) {
        ++off;
        break;
      }
  return off;
}

// DASH_AB reaches the render core: each skip leaves its part of the cards'
// drawing out, so the ring's picture is not the plain one (which the first
// test above holds to docs/mock-start.png); the boot says it is a
// measurement run.
TEST_F(MockBoot, EachAbSkipLeavesItsPartOfTheRingOut) {
  struct Case {
    const char* skip;
    std::size_t at_least;  // pixels off the plain ring
  };
  // The front card's name pill alone is small; the others take whole cards.
  for (const Case c : {Case{"nopills", 300}, Case{"norects", 5000}, Case{"noground", 5000}, Case{"notext", 300}}) {
    // Each run in a folder of its own: what a run keeps (its workspace)
    // would restore into the next one.
    const fs::path home = dir_ / c.skip;
    fs::create_directories(home);
    const ProgramRun r = tavrin_client::program_run::run_program(
        home, {{"TAVRIN_LIVE", "0"}, {"DASH_GOLDEN", "ring"}, {"DASH_AB", c.skip}});
    ASSERT_EQ(r.exit_code, 0) << c.skip << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string("[viewer] A/B SKIPS (DASH_AB): [\"") + c.skip + "\"]"), std::string::npos)
        << r.err;
    EXPECT_GE(pixels_off_the_plain_ring((home / "ring@1.00.png").string()), c.at_least)
        << c.skip << ": the picture is the plain ring's";
  }
}

// The viewer's periodic direct line of a ring held past 120 frames.
std::string direct_line(const std::string& err) {
  const std::size_t at = err.find("[viewer] direct: ");
  if (at == std::string::npos) return {};
  return err.substr(at, err.find('\n', at) - at);
}

// DASH_REBUILD_CAP reaches the render core: with a cap of 1 the cards'
// content records that the boot's cuts make due in one frame wait for
// later frames, and the direct line counts them deferred; with a cap of
// 1000 every one is rebuilt in its frame. The line also quotes the glyph
// atlas the render side drew from (its sides, the glyphs it asked for and
// that landed, the cells resident), no longer zeros.
TEST_F(MockBoot, TheRebuildCapDefersOrNotAndTheDirectLineQuotesTheRenderSide) {
  const std::regex figures(
      R"(\| (\d+) rebuild\(s\), (\d+) deferred \| rung\.miss (\d+) landed (\d+) \(([\d.]+) us/glyph on the )"
      R"(worker\) \| atlas (\d+)x(\d+) mask \+ (\d+)x(\d+) color, (\d+) cells, )");
  for (const char* cap : {"1", "1000"}) {
    const fs::path home = dir_ / (std::string("cap-") + cap);
    fs::create_directories(home);
    const ProgramRun r = tavrin_client::program_run::run_program(
        home, {{"TAVRIN_LIVE", "0"}, {"DASH_GOLDEN", "ring"}, {"DASH_GOLDEN_HOLD", "130"}, {"DASH_REBUILD_CAP", cap}});
    ASSERT_EQ(r.exit_code, 0) << cap << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string("[viewer] rebuild cap = ") + cap + " (DASH_REBUILD_CAP)"), std::string::npos)
        << r.err;
    const std::string line = direct_line(r.err);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, figures)) << cap << ": " << line << "\n" << r.err;
    const auto n = [&](int i) { return std::stoull(m[i].str()); };
    EXPECT_GT(n(1), 0u) << line;
    if (std::string_view(cap) == "1")
      EXPECT_GT(n(2), 0u) << "no rebuild waited under a cap of 1: " << line;
    else
      EXPECT_EQ(n(2), 0u) << "rebuilds waited under a cap of 1000: " << line;
    EXPECT_GT(n(3), 0u) << line;
    EXPECT_GT(n(4), 0u) << line;
    EXPECT_GE(n(6), 1024u) << line;
    EXPECT_EQ(n(6), n(7)) << line;
    EXPECT_GT(n(8), 0u) << line;
    EXPECT_GT(n(10), 0u) << line;
  }
}

// DASH_PERF's render-core copy builds the main window's GPU clock (in the
// bracket mode DASH_GPU_BRACKET names), and the frame thread's period line
// of an inline run reads its measurements: the GPU column is filled. The
// browser's own window draws beside the main one, so the line comes every
// 2 s however few frames the main window draws.
TEST_F(MockBoot, DashPerfTimesTheGpuAndTheReportShowsIt) {
  const ProgramRun r = run({{"DASH_GOLDEN", "browser-win"},
                            {"DASH_PERF", "1"},
                            {"DASH_RENDER_INLINE", "1"},
                            {"DASH_GPU_BRACKET", " Scratch "}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("[perf] gpu clock: TIMESTAMP_QUERY on, "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bracket SCRATCH -- two 1x1 passes, the first cut (DASH_GPU_BRACKET=scratch)"),
            std::string::npos)
      << r.err;
  const std::regex period(R"(\n\[perf\] \d+ frames \([^\n]*\| gpu ([^|\n]*) \|)");
  std::size_t lines = 0, measured = 0;
  for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), period); it != std::sregex_iterator(); ++it) {
    ++lines;
    const std::string gpu = (*it)[1].str();
    EXPECT_NE(gpu, "-") << "the GPU column of a run that times the GPU";
    if (std::regex_search(gpu, std::regex(R"(^\d+\.\d\d/\d+\.\d\d ms \(\d+\))"))) ++measured;
  }
  EXPECT_GT(lines, 0u) << r.err;
  EXPECT_GT(measured, 0u) << "no period line read a GPU measurement\n" << r.err;
}

// A scripted golden run's main window steps by the fixed 1/60 s, not the
// wall clock: its animation line says FIXED and its frames advanced the
// animations by exactly that step each.
TEST_F(MockBoot, AScriptedRunsMainWindowStepsByTheFixedFrame) {
  const ProgramRun r = run({{"DASH_GOLDEN", "flat"}, {"DASH_PERF", "1"}, {"DASH_WINDOW", "400x240"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::regex animation(R"(\[perf\] animation:( FIXED \([^)]*\))? (\d+) frames, wall [\d.]+ ms, advanced ([\d.]+) ms)");
  std::size_t lines = 0;
  for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), animation); it != std::sregex_iterator(); ++it) {
    ++lines;
    const auto& m = *it;
    EXPECT_TRUE(m[1].matched) << "the main window followed the wall clock: " << m.str();
    const double frames = std::stod(m[2].str()), advanced = std::stod(m[3].str());
    EXPECT_NEAR(advanced, frames * 1000.0 / 60.0, 0.01 * frames) << m.str();
  }
  EXPECT_GT(lines, 0u) << r.err;
}

// A level specification that cannot be read stops the start, and the one
// line the user sees says so and names the variable to mend; it never
// claims the bad part was ignored.
TEST_F(MockBoot, AnUnreadableLogSpecificationStopsTheStartAndSaysSo) {
  for (const char* spec : {"warn, a b", "x=loud", "warn/x"}) {
    const ProgramRun r = run({{"TAVRIN_LOG", spec}, {"DASH_GOLDEN", "ring"}});
    EXPECT_EQ(r.exit_code, 1) << spec << "\n" << r.err;
    EXPECT_NE(r.err.find("the program does not start until TAVRIN_LOG is corrected or unset"), std::string::npos)
        << spec << "\n" << r.err;
    EXPECT_EQ(r.err.find("ignoring"), std::string::npos) << spec << "\n" << r.err;
    EXPECT_EQ(r.err.find("[app] init complete"), std::string::npos) << spec << "\n" << r.err;
  }
}

TEST_F(MockBoot, EditThenCommitInTheEditorWindowWritesVersionFour) {
  // Edit on the orchestrator role (based on v3), a word typed and Commit
  // pressed in the editor's window: the mock store writes v4 and the
  // written commit closes the editor (no picture: the main window is
  // captured only to end the run).
  const ProgramRun r = run({{"DASH_GOLDEN", "asset-commit"}, {"DASH_WINDOW", "400x240"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("[asset] commit system/role/orchestrator \u2192 v4 by ana.ruiz@example.com"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[asset] commit system/role/orchestrator: no answer"), std::string::npos) << r.err;
}

// Every scene but "ring" and "flat" (above) and "dialog" (the gallery's
// own test). Each settles and is captured (the main window at 1600 x 900,
// the browser's window at 900 x 560), or ends as a failed run when this
// build cannot bring the window into its state.
TEST_P(MockBoot, ScriptedSceneEndsInItsPicture) {
  const SceneCase& c = GetParam();
  // A failed end compares no picture: its window is small, so its frames
  // cost a fraction of the main window's.
  std::map<std::string, std::string> env{{"DASH_GOLDEN", c.scene}};
  if (c.picture == nullptr) env["DASH_WINDOW"] = "400x240";
  const ProgramRun r = run(env);
  const std::string path = (dir_ / (std::string(c.scene) + "@1.00.png")).string();
  if (c.picture == nullptr) {
    // The failing act ends the process at once: its text goes to the log,
    // no capture is asked for and nothing is written.
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_NE(r.err.find("[app] init complete"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("dumping at tick"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path));
    const std::string log = log_text();
    EXPECT_NE(log.find(std::string("[golden] FAILED: ") + c.failure), std::string::npos) << log;
    return;
  }
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find(std::string("[golden] ") + c.scene + ": dumping at tick"), std::string::npos) << r.err;
  ASSERT_NE(r.err.find("[golden] done: " + path), std::string::npos) << r.err;
  const std::string root = std::string(TAVRIN_SOURCE_DIR) + "/";
  if (c.unsteady[0].width != 0) {
    tavrin_client::program_run::expect_steady_capture(path, root + c.picture, c.width, c.height, c.unsteady);
    return;
  }
  tavrin_client::program_run::expect_capture(path, root + c.picture, c.width, c.height, c.tolerance);
  // The run's own account (its settles, a read-back taken while work was
  // still owed) beside a picture that differs.
  if (HasFailure()) std::fprintf(stderr, "[test] the run's stderr:\n%s\n", r.err.c_str());
}

constexpr SceneCase kScenes[] = {
    {"spin", "docs/mock-cylinder.png", nullptr},
    // The card caught in flight, its text drawn scaled through the pose
    // from glyph atlases that the raster worker fills at its own pace: text
    // edges differ from run to run by up to 4 levels under load (221 to 224
    // on one pixel of "Equity" in 28 runs side by side), while the pose and
    // every colour stay.
    {"segue", "src/tavrin-client/tests/data/scene-segue.png", nullptr, 1600, 900, {}, 6},
    // The flip's first frame shows "Majors", whose j no earlier frame drew:
    // the capture waits for its raster, at the frame's own instant.
    {"flip", "src/tavrin-client/tests/data/scene-flip-landed.png", nullptr},
    {"flat-return", "src/tavrin-client/tests/data/scene-flat-return.png", nullptr},
    {"browser", "src/tavrin-client/tests/data/scene-browser.png", nullptr},
    {"browser-row", "docs/mock-browser.png", nullptr},
    {"hub", "docs/deck-hub.png", nullptr},
    {"studio", "docs/deck-studio.png", nullptr},
    {"studio-wire", "docs/studio-wire.png", nullptr},
    {"studio-wire-menu", "docs/studio-wire-menu.png", nullptr},
    {"studio-run", "docs/studio-run.png", nullptr},
    {"studio-data", "docs/studio-data.png", nullptr},
    {"studio-define", "docs/studio-define.png", nullptr},
    // The browser's Share… on a dashboard, the quant team added through its
    // search and expanded; then the suggestions for a typed name.
    {"share", "docs/share-dialog.png", nullptr},
    // The search field's caret blinks with the wall clock (the dialog
    // keeps its top edge, the field under it, whatever the suggestions).
    {"share-search", "docs/share-dialog-search.png", nullptr, 1600, 900, {{578, 104, 10, 30}}},
    // A New card's dashboard saved under the name the prompt proposes asks
    // "Who can see this?".
    {"access-picker", "docs/access-picker.png", nullptr},
    // The path display the P tour turns on, over the first dashboard flat.
    {"flat-path", "docs/control-overlay.png", nullptr},
    {"modal", "src/tavrin-client/tests/data/scene-modal.png", nullptr},
    {"rail-tip", "src/tavrin-client/tests/data/scene-rail-tip.png", nullptr},
    {"browser-win", "docs/browser-window.png", nullptr, 900, 560},
    {"flat-focus", "docs/mock-flat.png", nullptr},
    // The event inspector's own window: the id of the Hub's first shown
    // message pressed (the window at its opening size), and Show changes of
    // the mock's first feed published twice (the size a data view asks
    // for, the header's time of day painted over); the title strips too.
    // The changes grid's horizontal thumb fades in over the frames its
    // window draws once the pointer is over the grid, and how many it drew
    // before the capture varies (under load its shade differed by up to 12
    // levels): painted over as well.
    {"event-inspector", "src/tavrin-client/tests/data/scene-event-inspector.png", nullptr, 560, 460, {{0, 0, 560, 34}}},
    {"event-inspector-changes", "docs/event-inspector-changes.png", nullptr, 900, 620,
     {{0, 0, 900, 34}, {240, 44, 90, 26}, {22, 574, 722, 8}}},
    // The runs channel selected on the Hub, the id of its last event (the
    // positions snapshot, a system-data event whose payload is a line of
    // text) pressed: the window at its opening size.
    {"event-inspector-data", "docs/event-inspector.png", nullptr, 560, 460, {{0, 0, 560, 34}}},
    // The same Show changes on its "Raw" tab: the summary names each fire by
    // its date and time of day, which follow the wall clock (painted over
    // with the header's time of day and the title strip).
    {"event-inspector-summary", "docs/event-inspector-changes-summary.png", nullptr, 900, 620,
     {{0, 0, 900, 34}, {240, 44, 90, 26}, {140, 178, 260, 42}}},
    // The editor's window over the orchestrator role opened in Define:
    // View (read-only, v3) and Edit (based on v3, commits as v4; its caret
    // at the text's start painted over).
    {"editor-view", "docs/editor-window.png", nullptr, 900, 640},
    {"asset-editor", "docs/asset-editor.png", nullptr, 900, 640, {{104, 104, 12, 30}}},
};

INSTANTIATE_TEST_SUITE_P(, MockBoot, ::testing::ValuesIn(kScenes), [](const auto& info) {
  std::string name = info.param.scene;
  std::erase(name, '-');
  return name;
});

}  // namespace
