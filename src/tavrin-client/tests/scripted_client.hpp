// Drives the real client in mock mode from a test: the program runs in a
// child process of the test (a death test: the display, the environment
// and the exit code stay the child's), and scripted window input goes
// through the application's own input routing before the scripted run
// captures its picture.
//
// The child of a death test runs the test binary again, set-up included:
// the parent makes the run's folder once and hands it down in the
// environment, so both read and write the same folder. The parent also
// starts a display of the run's own (program_run.hpp says why) and hands
// it down the same way.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/env.hpp"
#include "program_run.hpp"
#include "tavrin-client/boot.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/ctl_pool.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/startup.hpp"
#include "dashboard/viewer.hpp"
#include "ui-shell/wrapper.hpp"

namespace tavrin_client::scripted_client {

namespace fs = std::filesystem;
using ui_shell::ShellInputEvent;

// One scripted step: it waits a while after the corpus landed (or after the
// last step), then sends its events (one per tick, so motion has time
// between its moves).
struct Step {
  std::function<std::vector<ShellInputEvent>(ui_shell::App&)> events;
  // While waiting after this step, the main window draws every tick, so
  // a scripted run's clock (which moves on main-window frames) runs on for
  // the other windows' motions too.
  bool clock_runs = false;
  // What else the step waits for (none: only the quiet ticks).
  std::function<bool(ui_shell::App&)> ready;
  // Ticks of the fixed clock (16 ms each) the client stays quiet before
  // the step: long enough for the viewer's motions.
  int quiet_ticks = 90;
  // The window the events go to (none: the main window), as a user's
  // pointer and keys reach the window they are on.
  std::function<ui_shell::WindowId(ui_shell::App&)> target;
};

// The run's end, as soon as the steps before it have said what the test
// reads: the client exits 0 at once. For a run whose picture no test
// compares and whose ending writes nothing the test reads: its scene would
// otherwise draw on until it settles, and a notice's seconds of fade on the
// fixed clock cost a small machine a frame each (over 20 s on two cores).
inline Step end_run() {
  return {[](ui_shell::App&) -> std::vector<ShellInputEvent> {
            std::fprintf(stderr, "[test] the steps are done: the run ends here\n");
            std::fflush(stderr);
            std::_Exit(0);
          },
          false, {}, 0};
}

inline ShellInputEvent pointer(ShellInputEvent::Kind kind, float x, float y) {
  ShellInputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = window_loop::button::kLeft;
  return e;
}

inline ShellInputEvent key(const char* c, bool pressed) {
  ShellInputEvent e;
  e.kind = ShellInputEvent::Kind::Key;
  e.key.character = c;
  if (pressed) e.key.text = c;
  e.key.pressed = pressed;
  return e;
}

// A named key (Enter, Escape, an arrow) pressed and released.
inline std::vector<ShellInputEvent> named_key(std::uint32_t named) {
  std::vector<ShellInputEvent> out;
  for (const bool pressed : {true, false}) {
    ShellInputEvent e;
    e.kind = ShellInputEvent::Kind::Key;
    e.key.named = named;
    e.key.pressed = pressed;
    out.push_back(e);
  }
  return out;
}

// A click on the first card the viewer shows, wherever the layout put it.
inline std::vector<ShellInputEvent> click_card(ui_shell::App& app) {
  using K = ShellInputEvent::Kind;
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  for (float y = 120; y < 860; y += 8) {
    for (float x = 120; x < 1560; x += 8) {
      if (v.pick_card(x, y) == std::optional<std::size_t>(0)) {
        return {pointer(K::PointerMoved, x + 24, y + 24), pointer(K::PointerDown, x + 24, y + 24),
                pointer(K::PointerUp, x + 24, y + 24)};
      }
    }
  }
  ADD_FAILURE() << "no card under any point";
  return {};
}

// Ends the child with a line when its script has not finished within
// `seconds` (a run whose frames stopped is caught too).
inline void give_up_after(int seconds) {
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::fprintf(stderr, "[test] gave up: the script did not finish in %d s\n", seconds);
    std::fflush(stderr);
    std::_Exit(3);
  }).detach();
}

// Drives the script ahead of the scripted run (when there is one): the
// run's ticks are held back until the last step's events are sent.
class InputScript final : public ui_shell::GoldenRun {
 public:
  // The script starts once the main window holds `corpus` dashboards (the
  // mock corpus's four unless said).
  InputScript(std::unique_ptr<ui_shell::GoldenRun> inner, std::vector<Step> steps, std::size_t corpus = 4)
      : inner_(std::move(inner)), steps_(std::move(steps)), corpus_(corpus) {}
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
      const Step& sent = steps_[next_ - 1];
      app.hook().handle_input(app, sent.target ? sent.target(app) : app.roots[0].window_id, pending_.front());
      pending_.erase(pending_.begin());
      quiet_ = 0;
      return;
    }
    if (next_ > 0 && steps_[next_ - 1].clock_runs) app.roots[0].push_reason("deadline");
    // The corpus landed; each step waits its quiet ticks after the last
    // event.
    const bool ready = d != nullptr && d->viewer().dashboards.size() >= corpus_;
    quiet_ = ready ? quiet_ + 1 : 0;
    if (quiet_ < steps_[next_].quiet_ticks) return;
    if (steps_[next_].ready && !steps_[next_].ready(app)) return;
    if (steps_[next_].events) pending_ = steps_[next_].events(app);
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
  std::size_t corpus_ = 4;
};

// Runs the client with `steps` and exits with its exit code (the child of
// a death test; nothing returns).
// `env` is set last (a live run's TAVRIN_LIVE, REST_URL and CHAT_URL);
// `corpus` is the dashboards the script waits for.
[[noreturn]] inline void run_client(const fs::path& dir, const char* scene, std::vector<Step> steps,
                                    std::function<void(ui_shell::App&)> after_boot = {},
                                    const std::map<std::string, std::string>& env = {}, std::size_t corpus = 4) {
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
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  ui_shell::shell::RunArgs args;
  // The main window's size as the program reads it (1600 x 900 unless
  // DASH_WINDOW says otherwise).
  const WindowSize size = window_size_from_env(os::Env::process());
  args.root_attributes = window_attributes(kMainWindowTitle, size.width, size.height);
  args.perf_record = nullptr;
  args.boot = [steps = std::move(steps), after_boot = std::move(after_boot), corpus](
                  ui_shell::App& app, const ui_shell::shell::BootContext& context) mutable {
    ui_shell::shell::BootResult r = boot_app(app, context);
    app.init->golden = std::make_unique<InputScript>(std::move(app.init->golden), std::move(steps), corpus);
    if (after_boot) after_boot(app);
    return r;
  };
  args.ctl_pool = ctl_pool_threads;
  ui_shell::shell::run(std::move(args));
  std::fflush(stderr);
  std::_Exit(golden_exit_code());
}

// `run_client` that ends itself with a line after `seconds`.
[[noreturn]] inline void run_client_within(int seconds, const fs::path& dir, const char* scene,
                                           std::vector<Step> steps) {
  give_up_after(seconds);
  run_client(dir, scene, std::move(steps));
}

// The run's folder, made by the parent and inherited by the death test's
// child through `variable` (one name per test suite).
class RunFolder : public ::testing::Test {
 protected:
  RunFolder(const char* variable, const char* prefix) : variable_(variable), prefix_(prefix) {}
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* inherited = std::getenv(variable_)) {
      dir_ = inherited;  // the child: the parent's folder
      return;
    }
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix_) + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    owner_ = true;
    ASSERT_EQ(::setenv(variable_, dir_.c_str(), 1), 0);
    display_ = std::make_unique<program_run::PrivateDisplay>();
    if (!display_->name().empty()) {
      test_display_ = std::getenv("DISPLAY");
      ASSERT_EQ(::setenv("DISPLAY", display_->name().c_str(), 1), 0);
    }
  }
  void TearDown() override {
    if (!owner_) return;
    ::unsetenv(variable_);
    if (test_display_) ::setenv("DISPLAY", test_display_->c_str(), 1);
    display_.reset();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  bool owner_ = false;
  std::unique_ptr<program_run::PrivateDisplay> display_;
  std::optional<std::string> test_display_;

 private:
  const char* variable_;
  const char* prefix_;
};

}  // namespace tavrin_client::scripted_client
