// The configure-view dialog in the running client: the real program in mock
// mode (in a child process of this test, as the window input tests run it)
// opens a data view tab's menu, picks Configure… with a click, clicks into
// the dialog's name field and types through the window's key routing; the
// scripted run then opens the first dashboard flat and captures the main
// window with the dialog over it (golden docs/dataview-config-client.png).
#include <gtest/gtest.h>

#include <any>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dataview-tab/config_dialog.hpp"
#include "gpu/testing/png.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/boot.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/ctl_pool.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/startup.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-shell/wrapper.hpp"

namespace tavrin_client {
namespace {

namespace fs = std::filesystem;
using ui_shell::ShellInputEvent;
using Events = std::vector<ShellInputEvent>;
using DialogStep = std::function<Events(ui_shell::App&)>;

ShellInputEvent dialog_pointer(ShellInputEvent::Kind kind, float x, float y) {
  ShellInputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = window_loop::button::kLeft;
  return e;
}

Events dialog_click(float x, float y) {
  using K = ShellInputEvent::Kind;
  return {dialog_pointer(K::PointerMoved, x, y), dialog_pointer(K::PointerDown, x, y),
          dialog_pointer(K::PointerUp, x, y)};
}

// Key presses and releases typing `text` (a space is the Space key).
Events dialog_typing(std::string_view text) {
  Events out;
  for (const char c : text) {
    for (const bool pressed : {true, false}) {
      ShellInputEvent e;
      e.kind = ShellInputEvent::Kind::Key;
      if (c == ' ') {
        e.key.named = window_loop::key::kSpace;
      } else {
        e.key.character = std::string(1, c);
        if (pressed) e.key.text = e.key.character;
      }
      e.key.pressed = pressed;
      out.push_back(std::move(e));
    }
  }
  return out;
}

ClientRoot& main_root(ui_shell::App& app) { return *client_root(app.roots[0]); }

// The steps, each after the client has been quiet for a while.
// 1. The first data view tab raises its configure verb; a move of the
// pointer runs the input follow-ups, which open the tab menu there.
Events raise_configure(ui_shell::App& app) {
  for (dashboard::DashboardEntry& e : main_dashboards(app)->viewer().dashboards) {
    for (const docking::PanelId pid : e.content->panel_ids()) {
      std::any any = e.content->content_of_mut(pid)->as_any();
      auto** box = std::any_cast<tabpane::TabBox*>(&any);
      if (box == nullptr) continue;
      for (auto& item : (*box)->state.tabs.items) {
        const auto ids = item.value.content->ids();
        if (!ids || ids->first != "dataview.v1") continue;
        (*box)->event = tabpane::TabEvent{"dataview:configure", ids->second};
        return {dialog_pointer(ShellInputEvent::Kind::PointerMoved, 640, 300)};
      }
    }
  }
  ADD_FAILURE() << "no data view tab in the corpus";
  return {};
}

// 2. A click on the menu's first entry, "Configure…".
Events pick_configure(ui_shell::App& app) {
  const ui_core::Menu& menu = main_root(app).modal.menu;
  if (!menu.open) {
    ADD_FAILURE() << "the tab menu did not open";
    return {};
  }
  const ui_core::Rect window{0, 0, 1600, 900};
  for (float y = menu.anchor.second; y < 900; y += 2) {
    const auto [hit, index] = menu.item_at(menu.anchor.first + 20, y, modal_menu_metrics(), window);
    if (hit && index == 0) return dialog_click(menu.anchor.first + 20, y + 4);
  }
  ADD_FAILURE() << "no point on the menu's first entry";
  return {};
}

// 3. A click into the dialog's name field, where it was last laid out.
Events click_name(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = main_root(app).modal.config_view();
  if (d == nullptr || !d->open) {
    ADD_FAILURE() << "the dialog did not open";
    return {};
  }
  const ui_core::Rect r = d->data.name_input.rect;
  return dialog_click(r.x + r.width - 8, r.y + r.height / 2);
}

// 4. Typing at the end of the name.
Events type_name(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = main_root(app).modal.config_view();
  if (d == nullptr || !d->captures_keys()) ADD_FAILURE() << "the name field has no focus";
  Events out;
  ShellInputEvent end;
  end.kind = ShellInputEvent::Kind::Key;
  end.key.named = window_loop::key::kEnd;
  end.key.pressed = true;
  out.push_back(end);
  for (ShellInputEvent& e : dialog_typing(" by desk")) out.push_back(std::move(e));
  return out;
}

// Sends each step's events (one a tick) once the client has been quiet for
// 60 ticks, then hands the ticks to the scripted run.
class DialogScript final : public ui_shell::GoldenRun {
 public:
  DialogScript(std::unique_ptr<ui_shell::GoldenRun> inner, std::vector<DialogStep> steps)
      : inner_(std::move(inner)), steps_(std::move(steps)) {}
  bool done() const override { return inner_ && scripted() && inner_->done(); }
  std::optional<std::string> result_text() const override { return inner_ ? inner_->result_text() : std::nullopt; }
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
    if (!pending_.empty()) {
      app.hook().handle_input(app, app.roots[0].window_id, pending_.front());
      pending_.erase(pending_.begin());
      quiet_ = 0;
      return;
    }
    RootDashboards* d = main_dashboards(app);
    const bool ready = d != nullptr && d->viewer().dashboards.size() >= 4;
    quiet_ = ready ? quiet_ + 1 : 0;
    if (quiet_ < 60) return;
    pending_ = steps_[next_](app);
    ++next_;
  }

 private:
  bool scripted() const { return next_ >= steps_.size() && pending_.empty(); }
  std::unique_ptr<ui_shell::GoldenRun> inner_;
  std::vector<DialogStep> steps_;
  std::size_t next_ = 0;
  Events pending_;
  int quiet_ = 0;
  std::optional<ui_shell::Instant> due_;
};

[[noreturn]] void run_dialog_client(const fs::path& dir) {
  ::setenv("HOME", dir.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  ::setenv("TAVRIN_LIVE", "0", 1);
  ::setenv("DASH_TODAY", "20260805", 1);
  ::setenv("DASH_GOLDEN_DIR", dir.c_str(), 1);
  ::setenv("DASH_GOLDEN", "flat", 1);
  // The picture path: under the software renderer the direct draw's
  // frames behind the dialog's backdrop take long enough that the run's
  // fixed clock (one step a frame) cannot settle the flight in time.
  ::setenv("DASH_DIRECT_DRAW", "0", 1);
  ui_shell::shell::RunArgs args;
  args.root_attributes = window_attributes(kMainWindowTitle, 1600, 900);
  args.perf_record = nullptr;
  args.boot = [](ui_shell::App& app, const ui_shell::shell::BootContext& context) {
    ui_shell::shell::BootResult r = boot_app(app, context);
    app.init->golden = std::make_unique<DialogScript>(
        std::move(app.init->golden), std::vector<DialogStep>{raise_configure, pick_configure, click_name, type_name});
    return r;
  };
  args.ctl_pool = ctl_pool_threads;
  ui_shell::shell::run(std::move(args));
  std::fflush(stderr);
  std::_Exit(golden_exit_code());
}

constexpr const char* kDialogRunDir = "TAVRIN_DIALOG_CLIENT_DIR";

class DialogInClient : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* inherited = std::getenv(kDialogRunDir)) {
      dir_ = inherited;  // the death test's child: the parent's folder
      return;
    }
    std::string tmpl = (fs::temp_directory_path() / "dialog-client-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    owner_ = true;
    ASSERT_EQ(::setenv(kDialogRunDir, dir_.c_str(), 1), 0);
  }
  void TearDown() override {
    if (!owner_) return;
    ::unsetenv(kDialogRunDir);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  bool owner_ = false;
};

TEST_F(DialogInClient, TheTabMenuOpensTheDialogAndItsNameFieldTakesTyping) {
  // The dialog opened on the tab (the data view host's line) before the
  // capture was written.
  EXPECT_EXIT(run_dialog_client(dir_), ::testing::ExitedWithCode(0), "flat@1\\.00\\.png written: 1600x900");
  const std::string path = (dir_ / "flat@1.00.png").string();
  ui_paint_testing::Frame frame;
  ASSERT_TRUE(gpu_testing::read_png(path, frame.rgba, frame.width, frame.height)) << path;
  EXPECT_EQ(frame.width, 1600u);
  EXPECT_EQ(frame.height, 900u);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-config-client.png"));
}

}  // namespace
}  // namespace tavrin_client
