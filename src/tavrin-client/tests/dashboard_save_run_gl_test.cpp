// The dashboards' writes and their service's failed starts as a user meets
// them, the real client driven by pointer and keys on its windows:
//
//  - A new dashboard from the rail's "+" ("Dashboard 1", "drag new panel
//    here"), Ctrl+S, a name typed into "Name this dashboard" and Enter: it
//    is created, and the next start lists it and opens it again without
//    panes. In mock mode, and live against the fake back-end's worlds
//    (kept by the test's process across both starts).
//  - Live, the front card opened flat, a divider dragged, A and Ctrl+S: the
//    service keeps its next version, and the client's copy moves to it.
//  - Live, the same change, then the main window's close button: Save As on
//    the question the quit asks, a name and Enter; the copy is created and
//    the program exits.
//  - Live, behind the fault proxy: a dashboard listing of which nothing
//    reads is a failed fetch, said by the stage's line and fetched again
//    until the dashboards arrive; when the first fetches fail three times
//    in a row, the question "Could not list dashboards" leaves by itself
//    once the dashboards arrive, and they fill the cylinder without Retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dashboard/viewer.hpp"
#include "document-host/persist_host.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "program_worlds.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"

namespace tavrin_client::dashboard_save_run_test {
namespace {

using namespace scripted_client;
using namespace std::chrono_literals;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

constexpr const char* kName = "Desk notes";

using served_run::announced;
using served_run::click_prompt_button;
using served_run::click_rail;
using served_run::ctrl_key;

dashboard::Viewer* viewer(ui_shell::App& app) {
  RootDashboards* d = main_dashboards(app);
  return d ? &d->viewer() : nullptr;
}

const dashboard::DashboardEntry* named(ui_shell::App& app, std::string_view name) {
  dashboard::Viewer* v = viewer(app);
  if (v == nullptr) return nullptr;
  for (const dashboard::DashboardEntry& e : v->dashboards)
    if (e.name == name) return &e;
  return nullptr;
}

ClientRoot* main_root(ui_shell::App& app) { return app.roots.empty() ? nullptr : client_root(app.roots[0]); }

bool prompt_titled(ui_shell::App& app, std::string_view title) {
  ClientRoot* root = main_root(app);
  return root != nullptr && root->prompt.open && root->prompt.spec && root->prompt.spec->title == title;
}

document_host::PersistHost& host(ui_shell::App& app) { return *client(app, "test").host; }

// The first start's script: "+" on the rail, Ctrl+S, the name typed over
// the proposed one, Enter; then it waits until the store holds it and the
// workspace record has been handed to its writer. `saved_line` starts the
// line said once it is stored.
std::vector<Step> create_from_rail(std::string saved_line) {
  std::vector<Step> steps;
  // The front card opened flat: the rail offers "+" there.
  steps.push_back({[](ui_shell::App&) { return served_run::click({840, 390}); }, true,
                   announced("the dashboards on the ring", {})});
  steps.push_back({[](ui_shell::App& app) { return click_rail(app, "New dashboard"); }, true,
                   announced("a dashboard open flat", [](ui_shell::App& app) {
                     dashboard::Viewer* v = viewer(app);
                     return v != nullptr && v->flat_focus();
                   }), 30});
  steps.push_back({[](ui_shell::App& app) { return ctrl_key(app, "s"); }, true,
                   announced("the new dashboard open flat", [](ui_shell::App& app) {
                     const dashboard::DashboardEntry* e = named(app, "Dashboard 1");
                     dashboard::Viewer* v = viewer(app);
                     return e != nullptr && e->content && e->content->panel_ids().empty() && v->selected &&
                            v->dashboards[*v->selected].name == "Dashboard 1";
                   }), 30});
  // The prompt opens with the proposed name selected: the typed name
  // replaces it (Ctrl let go first).
  steps.push_back({[](ui_shell::App& app) {
                     app.modifiers = 0;
                     return served_run::type_and_enter(kName);
                   },
                   true, announced("the prompt \"Name this dashboard\"", [](ui_shell::App& app) {
                     return prompt_titled(app, "Name this dashboard");
                   }), 30});
  steps.push_back({nullptr, true,
                   announced("the new dashboard stored by the service", [saved_line](ui_shell::App& app) {
                     for (const auto& [key, doc] : host(app).docs()) {
                       if (doc.name == kName && doc.doc_id) {
                         std::fprintf(stderr, "%s: %s\n", saved_line.c_str(), doc.name.c_str());
                         return !prompt_titled(app, "Name this dashboard");
                       }
                     }
                     return false;
                   }), 30});
  // The record goes to its writer once a second: a few more seconds.
  steps.push_back({nullptr, true, announced("the record written", {}), 240});
  return steps;
}

// The next start's script: the dashboard is back on the cylinder without
// panes, and the Dashboards window (B) lists it.
std::vector<Step> find_again() {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("b"); }, true,
                   announced("the saved dashboard on the cylinder", [](ui_shell::App& app) {
                     const dashboard::DashboardEntry* e = named(app, kName);
                     if (e == nullptr || !e->content) return false;
                     std::fprintf(stderr, "[test] reopened: %s, %zu pane(s)\n", e->name.c_str(),
                                  e->content->panel_ids().size());
                     return true;
                   }), 60});
  steps.push_back({nullptr, true, announced("the Dashboards window's list", [](ui_shell::App& app) {
                     for (const auto& row : host(app).listing()) {
                       if (row.name == kName) {
                         std::fprintf(stderr, "[test] listed: %s\n", row.name.c_str());
                         return true;
                       }
                     }
                     return false;
                   }), 30});
  return steps;
}

// ---- mock mode --------------------------------------------------------------------------------

class NewDashboardRun : public RunFolder {
 protected:
  NewDashboardRun() : RunFolder("TAVRIN_NEW_DASHBOARD_RUN_DIR", "new-dashboard-run") {}
  [[noreturn]] void run(std::vector<Step> steps, std::size_t corpus) {
    give_up_after(120);
    run_client(dir_, "ring", std::move(steps), {}, {}, corpus);
  }
};

TEST_F(NewDashboardRun, ADashboardMadeOnTheRailIsSavedAndOpensAgainAtTheNextStart) {
  EXPECT_EXIT(run(create_from_rail("[test] created"), 4), ::testing::ExitedWithCode(0),
              "\\[test\\] created: Desk notes");
  EXPECT_EXIT(run(find_again(), 4), ::testing::ExitedWithCode(0),
              "\\[test\\] reopened: Desk notes, 0 pane\\(s\\)(.|\n)*\\[test\\] listed: Desk notes");
}

// ---- live against the fake back-end -------------------------------------------------------------

class NewDashboardLiveRun : public served_run::ServedRun {
 protected:
  NewDashboardLiveRun()
      : ServedRun("TAVRIN_NEW_DASHBOARD_LIVE_DIR", "new-dashboard-live", "TAVRIN_NEW_DASHBOARD_LIVE_REST",
                  "TAVRIN_NEW_DASHBOARD_LIVE_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-new-dashboard");
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    stop_serving();
    RunFolder::TearDown();
  }
};

TEST_F(NewDashboardLiveRun, ADashboardMadeOnTheRailIsCreatedByTheServiceAndOpensAgainAtTheNextStart) {
  EXPECT_EXIT(run_live_client(create_from_rail("[test] created")), ::testing::ExitedWithCode(0),
              "\\[test\\] created: Desk notes");
  if (owner_) {
    std::vector<std::string> held;
    for (const auto& d : worlds_->dashboards()->dashboards()) held.push_back(d.name + " v" + std::to_string(d.versions));
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<std::string>{"Desk notes v1", "FX Desk v1", "Flow Monitor v1", "Risk Overview v1"}));
  }
  EXPECT_EXIT(run_live_client(find_again()), ::testing::ExitedWithCode(0),
              "\\[test\\] reopened: Desk notes, 0 pane\\(s\\)(.|\n)*\\[test\\] listed: Desk notes");
}

// The first divider under a line across the open dashboard (its middle
// row, then its middle column), as a user finds it by the cursor.
std::optional<served_run::At> find_divider(dashboard::Viewer& v) {
  for (float x = 120; x < 1560; x += 2)
    if (v.splitter_cursor(x, 450) != dashboard::kCursorNone) return served_run::At{x, 450};
  for (float y = 80; y < 860; y += 2)
    if (v.splitter_cursor(840, y) != dashboard::kCursorNone) return served_run::At{840, y};
  return std::nullopt;
}

// A press on `from`, a drag of 80 px along the divider's normal (right for
// a column's divider, down for a row's), and the release.
std::vector<ShellInputEvent> drag_divider(served_run::At from, bool across) {
  std::vector<ShellInputEvent> out{pointer(K::PointerMoved, from.x, from.y), pointer(K::PointerDown, from.x, from.y)};
  for (int i = 1; i <= 8; ++i)
    out.push_back(pointer(K::PointerMoved, from.x + (across ? 0 : 10.0f * i), from.y + (across ? 10.0f * i : 0)));
  const float x = from.x + (across ? 0 : 80.0f), y = from.y + (across ? 80.0f : 0);
  out.push_back(pointer(K::PointerUp, x, y));
  return out;
}

// The front card opened flat and one of its dividers dragged, then A (the
// position becomes the dashboard's own, the owner's); `then` is sent once
// the client's copy holds the change. `changed` is the dashboard's name and
// version before the change.
using Changed = std::shared_ptr<std::pair<std::string, std::uint32_t>>;
std::vector<Step> change_front_dashboard(Changed changed,
                                         std::function<std::vector<ShellInputEvent>(ui_shell::App&)> then) {
  auto divider = std::make_shared<std::optional<served_run::At>>();
  const auto open_entry = [](ui_shell::App& app) -> const document_host::DocEntry* {
    dashboard::Viewer* v = viewer(app);
    if (v == nullptr || !v->flat_focus() || !v->selected) return nullptr;
    const std::string& name = v->dashboards[*v->selected].name;
    for (const auto& [key, doc] : host(app).docs())
      if (doc.name == name && doc.doc_id) return &doc;
    return nullptr;
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::click({840, 390}); }, true,
                   announced("the dashboards on the ring", {})});
  steps.push_back({[divider](ui_shell::App&) { return drag_divider(**divider, (**divider).x == 840); }, true,
                   announced("the front dashboard open flat, with a divider", [changed, divider, open_entry](ui_shell::App& app) {
                     const document_host::DocEntry* doc = open_entry(app);
                     if (doc == nullptr || doc->version == 0 || doc->changed()) return false;
                     *divider = find_divider(*viewer(app));
                     if (!*divider) return false;
                     *changed = {doc->name, doc->version};
                     std::fprintf(stderr, "[test] %s at v%u: dragging its divider at %.0f,%.0f\n", doc->name.c_str(),
                                  doc->version, (**divider).x, (**divider).y);
                     return true;
                   }), 30});
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("a"); }, true,
                   announced("the divider dragged", {}), 30});
  steps.push_back({std::move(then), true, announced("the change in the client's copy", [changed](ui_shell::App& app) {
                     for (const auto& [key, doc] : host(app).docs())
                       if (doc.name == changed->first && doc.changed()) return true;
                     return false;
                   }), 30});
  return steps;
}

// The front dashboard changed and Ctrl+S: the service keeps the next
// version, and the client's copy moves to it.
TEST_F(NewDashboardLiveRun, AnOpenDashboardChangedAndSavedWithCtrlSIsTheServicesNextVersion) {
  auto saving = std::make_shared<Changed::element_type>();
  std::vector<Step> steps = change_front_dashboard(saving, [](ui_shell::App& app) { return ctrl_key(app, "s"); });
  steps.push_back({[](ui_shell::App& app) {
                     app.modifiers = 0;
                     return std::vector<ShellInputEvent>{};
                   },
                   true, announced("the service's next version", [saving](ui_shell::App& app) {
                     for (const auto& [key, doc] : host(app).docs()) {
                       if (doc.name != saving->first || doc.version <= saving->second) continue;
                       std::fprintf(stderr, "[test] saved: v%u, nothing left to save: %s\n", doc.version,
                                    doc.changed() ? "no" : "yes");
                       return true;
                     }
                     return false;
                   }), 1});
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] [A-Za-z ]+ at v1: dragging its divider(.|\n)*\\[test\\] saved: v2, nothing left to save: yes");
  if (owner_) {
    std::size_t second = 0, held = 0;
    for (const auto& d : worlds_->dashboards()->dashboards()) {
      ++held;
      second += d.versions == 2;
    }
    EXPECT_EQ(held, 3u);
    EXPECT_EQ(second, 1u) << "one dashboard saved once";
  }
}

// The front dashboard changed, then the main window's close button: the
// quit asks "Save changes to '…'?", answered by Save As, a new name typed
// and Enter. The service creates the copy and the quit goes on to its end;
// the dashboard that was changed keeps its version.
TEST_F(NewDashboardLiveRun, AChangedDashboardSavedAsWhileQuittingIsCreatedAndTheQuitEnds) {
  constexpr const char* kCopy = "Desk copy";
  auto changed = std::make_shared<Changed::element_type>();
  std::vector<Step> steps = change_front_dashboard(changed, served_run::click_close_button);
  steps.push_back({[](ui_shell::App& app) { return click_prompt_button(app, "Save As\u2026"); }, true,
                   announced("the question on the changes", [changed](ui_shell::App& app) {
                     return prompt_titled(app, "Save changes to '" + changed->first + "'?");
                   }), 30});
  // The name prompt opens with the dashboard's name selected: the typed
  // name replaces it.
  steps.push_back({[](ui_shell::App&) { return served_run::type_and_enter(kCopy); }, true,
                   announced("the prompt \"Save As\"", [](ui_shell::App& app) { return prompt_titled(app, "Save As"); }),
                   30});
  // The quit ends the program once the copy is created; the script waits
  // on nothing else (the watchdog ends a quit that never comes).
  steps.push_back({nullptr, true, announced("the quit's end", [](ui_shell::App&) { return false; }), 1});
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "pressing \"Save As(.|\n)*creating 'Desk copy'(.|\n)*close flow complete -- exiting");
  if (owner_) {
    std::vector<std::string> held;
    for (const auto& d : worlds_->dashboards()->dashboards()) held.push_back(d.name + " v" + std::to_string(d.versions));
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<std::string>{"Desk copy v1", "FX Desk v1", "Flow Monitor v1", "Risk Overview v1"}))
        << "the copy created, the changed dashboard at its version";
  }
}

// ---- live behind the fault proxy --------------------------------------------------------------

class DashboardsFaultRun : public served_run::ServedRun {
 protected:
  DashboardsFaultRun()
      : ServedRun("TAVRIN_DASHBOARDS_FAULT_DIR", "dashboards-fault", "TAVRIN_DASHBOARDS_FAULT_REST",
                  "TAVRIN_DASHBOARDS_FAULT_CHAT") {}
  // The parent's part: the worlds behind the proxy, which spoils every
  // answer under `prefix` until the child says (with a file in the run's
  // folder) that it has seen what the spoilt answers show.
  void spoil(test_support::Fault fault, std::string prefix) {
    if (!owner_) return;
    serve("tok-dashboards-fault");
    proxy_ = std::make_unique<served_run::HealingProxy>(
        backend_->rest_url(), test_support::FaultRule{fault, 100000, 0, std::move(prefix), 1000ms}, dir_, "seen");
    hand_over(proxy_->url());
  }
  void TearDown() override {
    proxy_.reset();
    stop_serving();
    RunFolder::TearDown();
  }
  // Writes the file the healer waits for.
  static void seen(const fs::path& dir) { std::ofstream(dir / "seen") << "seen\n"; }

  std::unique_ptr<served_run::HealingProxy> proxy_;
};

// The service's dashboards, on the cylinder with no line over the stage.
bool dashboards_arrived(ui_shell::App& app) {
  dashboard::Viewer* v = viewer(app);
  if (v == nullptr || v->dashboards.size() < 3 || !v->missing_text().empty()) return false;
  std::fprintf(stderr, "[test] %zu dashboards, no line; question open: %s\n", v->dashboards.size(),
               main_root(app)->prompt.open ? "yes" : "no");
  return true;
}

TEST_F(DashboardsFaultRun, AListingOfWhichNothingReadsIsFetchedAgainUntilTheDashboardsArrive) {
  spoil(test_support::Fault::Retyped, "/api/asset");
  const fs::path dir = dir_;
  std::vector<Step> steps;
  steps.push_back({nullptr, true, announced("the stage's line", [dir](ui_shell::App& app) {
                     dashboard::Viewer* v = viewer(app);
                     if (v == nullptr || v->missing_text().empty()) return false;
                     std::fprintf(stderr, "[test] line: %s; dashboards: %zu\n", v->missing_text().c_str(),
                                  v->dashboards.size());
                     seen(dir);
                     return true;
                   }), 1});
  steps.push_back({nullptr, true, announced("the dashboards", dashboards_arrived), 1});
  EXPECT_EXIT(run_live_client(std::move(steps), 0), ::testing::ExitedWithCode(0),
              "\\[test\\] line: The dashboards could not be loaded \u2014 retrying\u2026; dashboards: 0"
              "(.|\n)*\\[test\\] 3 dashboards, no line; question open: no");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Retyped), 1u);
  }
}

TEST_F(DashboardsFaultRun, TheListingsQuestionLeavesByItselfOnceTheDashboardsArrive) {
  // The roles, cut: every fetch of the world fails (the signed-in user is
  // known, so the first run's listing is asked) until the question is seen.
  spoil(test_support::Fault::Cut, "/api/auth/role");
  const fs::path dir = dir_;
  std::vector<Step> steps;
  steps.push_back({nullptr, true, announced("the question \"Could not list dashboards\"", [dir](ui_shell::App& app) {
                     if (!prompt_titled(app, "Could not list dashboards")) return false;
                     dashboard::Viewer* v = viewer(app);
                     std::fprintf(stderr, "[test] question open; line: %s\n", v->missing_text().c_str());
                     seen(dir);
                     return true;
                   }), 1});
  steps.push_back({nullptr, true, announced("the dashboards without a Retry", [](ui_shell::App& app) {
                     return !main_root(app)->prompt.open && dashboards_arrived(app);
                   }), 1});
  EXPECT_EXIT(run_live_client(std::move(steps), 0), ::testing::ExitedWithCode(0),
              "\\[test\\] question open; line: The dashboards could not be loaded \u2014 retrying\u2026"
              "(.|\n)*\\[test\\] 3 dashboards, no line; question open: no");
}

}  // namespace
}  // namespace tavrin_client::dashboard_save_run_test
