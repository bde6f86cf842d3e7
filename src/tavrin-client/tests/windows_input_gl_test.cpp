// The real client in mock mode, in a child process of this test (the
// display, the environment and the exit code stay the child's), driven by
// a script of steps on the frame tick: closing the main window runs the
// close flow through the document host, which has nothing unsaved, and the
// program exits 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tavrin-client/boot.hpp"
#include "tavrin-client/ctl_pool.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/startup.hpp"
#include "ui-shell/close_requests.hpp"
#include "ui-shell/wrapper.hpp"

namespace tavrin_client {
namespace {

namespace fs = std::filesystem;
using ui_shell::ShellInputEvent;

// One scripted step: it waits a while after the corpus landed (or after the
// last step), then sends its events (one per tick, so motion has time
// between its moves).
struct Step {
  std::function<std::vector<ShellInputEvent>(ui_shell::App&)> events;
};

// Drives the script ahead of the scripted run (when there is one): the
// run's ticks are held back until the last step's events are sent.
class InputScript final : public ui_shell::GoldenRun {
 public:
  InputScript(std::unique_ptr<ui_shell::GoldenRun> inner, std::vector<Step> steps)
      : inner_(std::move(inner)), steps_(std::move(steps)) {}
  bool done() const override { return inner_ && scripted() && inner_->done(); }
  std::optional<std::string> result_text() const override { return inner_ ? inner_->result_text() : std::nullopt; }
  // While scripting, one tick every 16 ms (a fixed instant: the tick is
  // due once the clock passes it).
  std::optional<ui_shell::Instant> next_step() const override {
    if (!scripted() || !inner_) return due_;
    return inner_->next_step();
  }
  int scene_index() const override { return inner_ ? inner_->scene_index() : 0; }
  void tick(ui_shell::App& app, const ui_shell::SettleProbe& probe, ui_shell::Instant now) override {
    due_ = now + std::chrono::milliseconds(16);
    if (scripted()) {
      if (inner_) inner_->tick(app, probe, now);
      return;
    }
    RootDashboards* d = main_dashboards(app);
    if (!pending_.empty()) {
      app.hook().handle_input(app, app.roots[0].window_id, pending_.front());
      pending_.erase(pending_.begin());
      quiet_ = 0;
      return;
    }
    // The corpus landed; each step waits 90 ticks (1.5 s of the fixed
    // clock) after the last event, long enough for the viewer's motions.
    const bool ready = d != nullptr && d->viewer().dashboards.size() >= 4;
    quiet_ = ready ? quiet_ + 1 : 0;
    if (quiet_ < 90) return;
    pending_ = steps_[next_].events(app);
    ++next_;
  }

 private:
  bool scripted() const { return next_ >= steps_.size() && pending_.empty(); }
  std::unique_ptr<ui_shell::GoldenRun> inner_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::vector<ShellInputEvent> pending_;
  int quiet_ = 0;
  std::optional<ui_shell::Instant> due_;
};

// Runs the client with `steps` and exits with its exit code (the child of
// a death test; nothing returns).
[[noreturn]] void run_client(const fs::path& dir, const char* scene, std::vector<Step> steps) {
  ::setenv("HOME", dir.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  ::setenv("TAVRIN_LIVE", "0", 1);
  ::setenv("DASH_TODAY", "20260805", 1);
  ::setenv("DASH_GOLDEN_DIR", dir.c_str(), 1);
  if (scene != nullptr) {
    ::setenv("DASH_GOLDEN", scene, 1);
  } else {
    ::unsetenv("DASH_GOLDEN");
  }
  ui_shell::shell::RunArgs args;
  args.root_attributes = window_attributes(kMainWindowTitle, 1600, 900);
  args.perf_record = nullptr;
  args.boot = [steps = std::move(steps)](ui_shell::App& app, const ui_shell::shell::BootContext& context) mutable {
    ui_shell::shell::BootResult r = boot_app(app, context);
    app.init->golden = std::make_unique<InputScript>(std::move(app.init->golden), std::move(steps));
    return r;
  };
  args.ctl_pool = ctl_pool_threads;
  ui_shell::shell::run(std::move(args));
  std::fflush(stderr);
  std::_Exit(golden_exit_code());
}

class WindowsInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string tmpl = (fs::temp_directory_path() / "windows-input-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(WindowsInput, ClosingTheMainWindowRunsTheCloseFlowAndExitsZero) {
  const Step close{[](ui_shell::App& app) {
    ui_shell::on_close_requested(app, app.roots[0].window_id);
    return std::vector<ShellInputEvent>{};
  }};
  EXPECT_EXIT(run_client(dir_, nullptr, {close}), ::testing::ExitedWithCode(0),
              "flow begins: 0 prompt\\(s\\) queued.*close flow complete -- exiting");
}

}  // namespace
}  // namespace tavrin_client
