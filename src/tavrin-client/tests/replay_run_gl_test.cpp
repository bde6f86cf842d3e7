// Capture and replay as a user meets them, the real client started the way
// the README starts it:
//
//  - DASH_REPLAY=DIR with TAVRIN_LIVE unset refuses the start and says what
//    to set (TAVRIN_LIVE=0); DIR:0 replays with one dashboard on the ring
//    and says that 0 counts as 1 and how many dashboards stay off the ring;
//    a folder whose store does not read is refused in a sentence.
//  - A replay of a capture folder: the Dashboards window (B), its first row
//    (Down), Rename, a new name typed into "Rename '…'" and Enter; the next
//    replay of the same folder opens the dashboard under its new name.
//  - A capture run live against the fake back-end's worlds whose folder
//    stops being writable mid-run: a rename made then cannot be recorded,
//    and the main window's stage says that recording stopped (golden
//    docs/live-program-recording-stopped.png).
//
// The scripted runs send pointer and key events through the application's
// own input routing, into the window they are aimed at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dashboard-persist/mock.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/persist_host.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::replay_run_test {
namespace {

namespace fs = std::filesystem;
using namespace scripted_client;
using served_run::announced;
using served_run::prompt_titled;
using ui_shell::ShellInputEvent;

constexpr const char* kNewName = "Desk renamed";

dashboard::Viewer* viewer(ui_shell::App& app) {
  RootDashboards* d = main_dashboards(app);
  return d ? &d->viewer() : nullptr;
}

bool on_ring(ui_shell::App& app, std::string_view name) {
  dashboard::Viewer* v = viewer(app);
  if (v == nullptr) return false;
  for (const dashboard::DashboardEntry& e : v->dashboards)
    if (e.name == name) return true;
  return false;
}

// The Dashboards window lists a dashboard of that name.
bool listed(ui_shell::App& app, std::string_view name) {
  dashboard::Viewer* v = viewer(app);
  if (v == nullptr) return false;
  for (const dashboard::BrowserRow& row : v->browser.rows())
    if (row.name == name) return true;
  return false;
}

std::string text_of(const fs::path& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The browser's window rectangle in its logical pixels.
ui_paint::Rect browser_window_rect(ui_shell::App& app) {
  const window_loop::PhysicalSize size = app.browser->window->inner_size();
  const double scale = app.browser->window->scale_factor() > 0 ? app.browser->window->scale_factor() : 1.0;
  return {0, 0, float(size.width / scale), float(size.height / scale)};
}

// The steps of a rename in the Dashboards window: B on the main window,
// "Just mine" and Down in the Dashboards window (the first of the user's own
// dashboards selected), its Rename button, the new name typed into the
// question "Rename '…'" (over the name it proposes) and Enter. `renamed` receives the dashboard's old name.
std::vector<Step> rename_first_dashboard(std::shared_ptr<std::string> renamed) {
  const auto into_browser = [](ui_shell::App& app) { return app.browser->window_id; };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("b"); }, true,
                   announced("the dashboards on the ring", {})});
  // "Just mine": only the user's own dashboards, which they may rename.
  Step mine{[](ui_shell::App& app) {
              const ui_paint::Rect r = viewer(app)->browser.layout(browser_window_rect(app)).mine_row;
              return served_run::click({r.x + r.width / 2, r.y + r.height / 2});
            },
            true, announced("the Dashboards window listing the dashboards", [](ui_shell::App& app) {
              dashboard::Viewer* v = viewer(app);
              return app.browser && app.browser->visible && v != nullptr && !v->browser.rows().empty();
            }),
            60};
  mine.target = into_browser;
  steps.push_back(std::move(mine));
  Step down{[](ui_shell::App&) { return named_key(window_loop::key::kArrowDown); }, true,
            announced("the Dashboards window showing only the user's own dashboards",
                      [](ui_shell::App& app) { return viewer(app)->browser.just_mine(); }),
            20};
  down.target = into_browser;
  steps.push_back(std::move(down));
  Step rename{[renamed](ui_shell::App& app) {
                const dashboard::Browser& b = viewer(app)->browser;
                if (const dashboard::BrowserRow* row = b.row_by_id(*b.selected())) *renamed = row->name;
                const dashboard::BrowserLayout layout = b.layout(browser_window_rect(app));
                for (const auto& [action, r] : b.footer_buttons(layout)) {
                  if (action != 1) continue;  // Open, Rename, Describe, Share…, Delete
                  std::fprintf(stderr, "[test] Rename on \"%s\"\n", renamed->c_str());
                  return served_run::click({r.x + r.width / 2, r.y + r.height / 2});
                }
                std::fprintf(stderr, "[test] the Dashboards window shows no Rename\n");
                return std::vector<ShellInputEvent>{};
              },
              true, announced("a dashboard of the user's own selected in the Dashboards window", [](ui_shell::App& app) {
                const dashboard::Browser& b = viewer(app)->browser;
                const dashboard::BrowserRow* row = b.selected() ? b.row_by_id(*b.selected()) : nullptr;
                return row != nullptr && row->mine;
              }),
              30};
  rename.target = into_browser;
  steps.push_back(std::move(rename));
  steps.push_back({[](ui_shell::App&) { return served_run::type_and_enter(kNewName); }, true,
                   announced("the question \"Rename '…'\"", [renamed](ui_shell::App& app) {
                     return prompt_titled(app, "Rename '" + *renamed + "'");
                   }),
                   30});
  return steps;
}

// ---- replay ------------------------------------------------------------------------------------

class ReplayRun : public RunFolder {
 protected:
  ReplayRun() : RunFolder("TAVRIN_REPLAY_RUN_DIR", "replay-run") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    // A capture folder as a capture run leaves it: the dashboards' store.
    ASSERT_TRUE(dashboard_persist::MockStore::write(dashboard_persist::mock::seed_corpus().to_store(),
                                                   capture() / "mock-store.json"));
  }
  fs::path capture() const { return dir_ / "capture"; }
  static std::size_t corpus() { return dashboard_persist::mock::seed_corpus().to_store().docs.size(); }
  [[noreturn]] void replay(std::vector<Step> steps) {
    give_up_after(120);
    run_client(dir_, "ring", std::move(steps), {}, {{"DASH_REPLAY", capture().string()}}, corpus());
  }
};

// As the README starts a replay: the refusal says to set TAVRIN_LIVE=0.
// With it, DIR:0 opens one dashboard and says so, and a store that does not
// read is refused in words, not as the error record's dump.
TEST_F(ReplayRun, TheStartSaysWhatAReplayNeedsWhatItsCountDoesAndWhyAStoreDoesNotRead) {
  if (!owner_) return;
  const program_run::ProgramRun refused = program_run::run_program(dir_, {{"DASH_REPLAY", capture().string()}});
  EXPECT_EQ(refused.exit_code, 1) << refused.err;
  EXPECT_NE(refused.err.find("[app] DASH_REPLAY needs TAVRIN_LIVE=0: TAVRIN_LIVE is unset, so this run would be LIVE "
                             "-- set TAVRIN_LIVE=0 to replay (or unset DASH_REPLAY)"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find("two truths"), std::string::npos) << refused.err;

  const program_run::ProgramRun one = program_run::run_program(
      dir_, {{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", capture().string() + ":0"}, {"DASH_GOLDEN", "ring"}});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_NE(one.err.find("[app] DASH_REPLAY: the count :0 counts as :1, so one dashboard opens on the ring -- leave "
                         ":N off to open every captured dashboard\n"),
            std::string::npos)
      << one.err;
  const std::size_t n = corpus();
  EXPECT_NE(one.err.find("[persist] replay: 1 of the " + std::to_string(n) + " dashboard(s) from " +
                         capture().string() + " open on the ring as "),
            std::string::npos)
      << one.err;
  EXPECT_NE(one.err.find("(DASH_REPLAY :1; the other " + std::to_string(n - 1) + " are in the Dashboards window)"),
            std::string::npos)
      << one.err;

  const fs::path broken = dir_ / "broken";
  fs::create_directories(broken);
  std::ofstream(broken / "mock-store.json") << "{ \"docs\": [ {";
  const program_run::ProgramRun unread =
      program_run::run_program(dir_, {{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", broken.string()}});
  EXPECT_EQ(unread.exit_code, 1) << unread.err;
  EXPECT_NE(unread.err.find("[app] DASH_REPLAY: the captured corpus " + (broken / "mock-store.json").string() +
                            " is unreadable: it does not read as a dashboard store ("),
            std::string::npos)
      << unread.err;
  EXPECT_NE(unread.err.find(") -- refusing to start the MOCK in its place\n"), std::string::npos) << unread.err;
  EXPECT_EQ(unread.err.find("Io {"), std::string::npos) << unread.err;
  EXPECT_EQ(unread.err.find("InvalidData"), std::string::npos) << unread.err;
}

TEST_F(ReplayRun, ARenameMadeInAReplayIsThereAtTheNextReplayOfTheFolder) {
  auto renamed = std::make_shared<std::string>();
  std::vector<Step> first = rename_first_dashboard(renamed);
  // The rename answered by the replay's store and written where the start
  // line says saves are kept.
  const fs::path saved = document_host::replay_state_dir(capture()) / "mock-store.json";
  first.push_back({nullptr, true, announced("the rename saved under replay-state", [renamed, saved](ui_shell::App& app) {
                     if (!listed(app, kNewName) || text_of(saved).find(kNewName) == std::string::npos) return false;
                     std::fprintf(stderr, "[test] renamed \"%s\" to \"%s\"\n", renamed->c_str(), kNewName);
                     return true;
                   }),
                   30});
  EXPECT_EXIT(replay(std::move(first)), ::testing::ExitedWithCode(0),
              "what you save is kept under [^\n]*replay-state and the next replay of [^\n]* opens it"
              "(.|\n)*\\[test\\] renamed \"[^\"]+\" to \"Desk renamed\"");

  std::vector<Step> second;
  second.push_back({nullptr, true, announced("the renamed dashboard on the ring", [](ui_shell::App& app) {
                      if (!on_ring(app, kNewName)) return false;
                      std::fprintf(stderr, "[test] reopened: %s\n", kNewName);
                      return true;
                    }),
                    30});
  EXPECT_EXIT(replay(std::move(second)), ::testing::ExitedWithCode(0),
              "\\[app\\] replay: opening what an earlier replay saved in [^\n]*replay-state(.|\n)*"
              "\\[test\\] reopened: Desk renamed");
}

// ---- capture -----------------------------------------------------------------------------------

class CaptureStoppedRun : public served_run::PlainServedRun {
 protected:
  CaptureStoppedRun()
      : PlainServedRun("TAVRIN_CAPTURE_STOPPED_DIR", "capture-stopped", "TAVRIN_CAPTURE_STOPPED_REST",
                       "TAVRIN_CAPTURE_STOPPED_CHAT", "tok-capture-stopped") {}
  fs::path capture() const { return dir_ / "capture"; }
};

TEST_F(CaptureStoppedRun, AFolderThatStopsBeingWritableMidRunSaysRecordingStopped) {
  const fs::path folder = capture();
  auto renamed = std::make_shared<std::string>();
  std::vector<Step> steps;
  // Once the capture has recorded the dashboards, its folder goes (as a
  // drive taken away would) and a plain file stands in its place: nothing
  // can be written there any more.
  steps.push_back({[folder](ui_shell::App&) {
                     std::error_code ec;
                     fs::rename(folder, fs::path(folder) += "-taken", ec);
                     std::ofstream(folder) << "not a folder\n";
                     std::fprintf(stderr, "[test] the capture folder is gone (%s)\n", ec ? ec.message().c_str() : "moved");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, announced("the dashboards recorded into the capture", [folder](ui_shell::App&) {
                     return text_of(folder / "mock-store.json").find("Risk Overview") != std::string::npos;
                   })});
  for (Step& s : rename_first_dashboard(renamed)) steps.push_back(std::move(s));
  // The rename cannot be recorded: the stage says so, on the ring.
  steps.push_back({nullptr, true, announced("the stage's line that recording stopped", [](ui_shell::App& app) {
                     dashboard::Viewer* v = viewer(app);
                     if (v == nullptr || v->run_notice().empty() || !v->missing_rect() || !listed(app, kNewName))
                       return false;
                     std::fprintf(stderr, "[test] the stage says: %s\n", v->run_notice().c_str());
                     return true;
                   }),
                   30});
  // The question closed and the pointer off the cards before the picture.
  steps.push_back({[](ui_shell::App&) {
                     return std::vector<ShellInputEvent>{
                         scripted_client::pointer(ShellInputEvent::Kind::PointerMoved, 1590, 450)};
                   },
                   true, {}, 60});
  ::setenv("DASH_CAPTURE", folder.c_str(), 1);
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[app\\] DASH_CAPTURE: recording the dashboards' world to (.|\n)*"
              "\\[test\\] the stage says: Recording stopped \u2014 the capture folder cannot be written");
  ::unsetenv("DASH_CAPTURE");
  if (owner_) {
    const std::string path = (dir_ / "ring@1.00.png").string();
    // The right-hand card's edge takes one of two shades from run to run
    // (as in the live start's picture), down to its bottom corner (a pixel
    // there differed by 4 levels in a 2-core run).
    constexpr program_run::UnsteadyArea kCardEdge[] = {{1212, 310, 18, 320}};
    program_run::expect_steady_capture(path, ui_paint_testing::docs_picture("live-program-recording-stopped.png"), 1600,
                                       900, kCardEdge);
  }
}

}  // namespace
}  // namespace tavrin_client::replay_run_test
