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
//  - Live, the same change, Settings on the rail, then the main window's
//    close button: Settings closes and the quit asks its question; the
//    close button pressed again while it is open says why the window stays;
//    Discard, and the program exits.
//  - Live, behind the fault proxy: a dashboard listing of which nothing
//    reads is a failed fetch, said by the stage's line and fetched again
//    until the dashboards arrive; when the first fetches fail three times
//    in a row, the question "Could not list dashboards" leaves by itself
//    once the dashboards arrive, and they fill the cylinder without Retry.
//    When the first run's listing alone fails (dropped, retyped, or a list
//    none of whose entries reads) just after the dashboards arrived, it is
//    asked again on its backoff: unanswered, the question leaves once one
//    lands; dismissed, the stage says the dashboards are retried until they
//    arrive.
//  - Mock, Risk renamed in the Dashboards window (B, Rename…, the prompt):
//    its header and the main window's title show the new name; a new
//    dashboard created from the rail shows the name it was given.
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

#include "browser_steps.hpp"
#include "dashboard-scene/clock.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/persist_host.hpp"
#include "modal-host/modal_host.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "program_run.hpp"
#include "program_worlds.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/drain.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::dashboard_save_run_test {
namespace {

using namespace scripted_client;
using namespace std::chrono_literals;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

constexpr const char* kName = "Desk notes";

using served_run::announced;
using served_run::prompt_titled;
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

document_host::PersistHost& host(ui_shell::App& app) { return *client(app, "test").host; }

// The main window's title as the program last gave it ("" before any).
std::string main_title(ui_shell::App& app) {
  for (const auto& [id, title] : client(app, "test").drain.titles)
    if (id == app.roots[0].window_id) return title;
  return {};
}

// Waits until the open dashboard's header (the name the viewer shows for
// the flat dashboard) and the main window's title end with `name`, then
// says both; after 300 ticks without them it says what they show instead.
Step shown_name(std::string name) {
  auto looks = std::make_shared<int>(0);
  return {nullptr, true, announced("the name " + name + " shown", [name, looks](ui_shell::App& app) {
            dashboard::Viewer* v = viewer(app);
            if (v == nullptr || !v->flat_focus() || !v->selected) return false;
            const std::string& header = v->dashboards[*v->selected].name;
            const std::string title = main_title(app);
            if ((header != name || !title.ends_with(name)) && ++*looks < 300) return false;
            std::fprintf(stderr, "[test] header: %s; title: %s\n", header.c_str(), title.c_str());
            return true;
          }),
          1};
}

// The first start's script: "+" on the rail, Ctrl+S, the name typed over
// the proposed one, Enter; then it waits until the store holds it and the
// workspace record has been handed to its writer. `saved_line` starts the
// line said once it is stored.
std::vector<Step> create_from_rail(std::string saved_line, std::string name = kName) {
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
  steps.push_back({[name](ui_shell::App& app) {
                     app.modifiers = 0;
                     return served_run::type_and_enter(name);
                   },
                   true, announced("the prompt \"Name this dashboard\"", [](ui_shell::App& app) {
                     return prompt_titled(app, "Name this dashboard");
                   }), 30});
  steps.push_back({nullptr, true,
                   announced("the new dashboard stored by the service", [saved_line, name](ui_shell::App& app) {
                     for (const auto& [key, doc] : host(app).docs()) {
                       if (doc.name == name && doc.doc_id) {
                         std::fprintf(stderr, "%s: %s\n", saved_line.c_str(), doc.name.c_str());
                         return !prompt_titled(app, "Name this dashboard");
                       }
                     }
                     return false;
                   }), 30});
  // The open dashboard shows the name it was created under.
  steps.push_back(shown_name(name));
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
              "\\[test\\] created: Desk notes\n(.|\n)*\\[test\\] header: Desk notes; title: dashboard \u2014 "
              "ana.ruiz@example.com \u2014 Desk notes\n");
  EXPECT_EXIT(run(find_again(), 4), ::testing::ExitedWithCode(0),
              "\\[test\\] reopened: Desk notes, 0 pane\\(s\\)(.|\n)*\\[test\\] listed: Desk notes");
}

// A name too long for the pill under its card, on the cylinder after the
// dashboard made on the rail was left with Escape and its card chosen with
// Left, and in the grid (G) at the next start: the pill shows the name up to "…", not cut off inside a
// letter (goldens docs/card-long-name.png and docs/card-long-name-grid.png).
constexpr const char* kLongName = "Quarterly Risk Review For The Whole Trading Desk";

bool picker_shown(ui_shell::App& app) { return main_root(app)->modal.picker_visible(); }

// The cards at rest: nothing open, no layout blend or turn running.
bool cards_at_rest(ui_shell::App& app) {
  const dashboard::Viewer* v = viewer(app);
  const double t = dashboard_scene::process_clock_ms();
  return v != nullptr && !v->selected && !(v->transition && v->transition->tween.runs(t)) && !v->spin.active(t) &&
         v->label_boxes.size() == v->dashboards.size();
}

// The long name's pill as it reads once the cards rest.
Step say_long_label(const char* where) {
  return {[where](ui_shell::App& app) {
            const dashboard::Viewer& v = *viewer(app);
            for (std::size_t i = 0; i < v.dashboards.size(); ++i)
              if (v.dashboards[i].name == kLongName)
                std::fprintf(stderr, "[test] %s, its pill reads: %s\n", where, v.labels[i].label.shown.c_str());
            return std::vector<ShellInputEvent>{};
          },
          true, announced("the cards at rest", cards_at_rest), 60};
}

TEST_F(NewDashboardRun, ALongNameEndsInAnEllipsisInThePillUnderItsCard) {
  std::vector<Step> first = create_from_rail("[test] created", kLongName);
  first.push_back({[](ui_shell::App&) { return named_key(window_loop::key::kEscape); }, true,
                   announced("\"Who can see this?\"", picker_shown), 30});
  first.push_back({[](ui_shell::App&) { return named_key(window_loop::key::kEscape); }, true,
                   announced("\"Who can see this?\" closed", [](ui_shell::App& app) { return !picker_shown(app); }),
                   30});
  // Left chooses the card before the front one, the new dashboard's, and
  // the ring turns it to the front; the pointer rests off the cards.
  first.push_back({[](ui_shell::App&) {
                     std::vector<ShellInputEvent> out{pointer(ShellInputEvent::Kind::PointerMoved, 1500, 300)};
                     for (const ShellInputEvent& e : named_key(window_loop::key::kArrowLeft)) out.push_back(e);
                     return out;
                   },
                   true, announced("the cards at rest", cards_at_rest), 30});
  first.push_back(say_long_label("on the cylinder"));
  EXPECT_EXIT(run(std::move(first), 4), ::testing::ExitedWithCode(0),
              "\\[test\\] on the cylinder, its pill reads: Quarterly Risk Review[^\n]*\u2026\n");
  if (owner_)
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("card-long-name.png"), 1600, 900, 8);
  std::vector<Step> second;
  second.push_back({[](ui_shell::App&) { return served_run::type_text("g"); }, true,
                    announced("the cards at rest", cards_at_rest), 30});
  second.push_back(say_long_label("in the grid"));
  EXPECT_EXIT(run(std::move(second), 5), ::testing::ExitedWithCode(0),
              "\\[test\\] in the grid, its pill reads: Quarterly Risk Review[^\n]*\u2026\n");
  if (owner_)
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("card-long-name-grid.png"), 1600, 900, 8);
}

// Risk opened flat from the front card; in the Dashboards window (B) Risk
// selected and Rename…; the new name typed over the old one in the prompt
// and Enter: the open dashboard's header and the main window's title show
// the service's new name (docs/dashboard-renamed.png, the main window).
TEST_F(NewDashboardRun, ADashboardRenamedInTheBrowserShowsItsNewNameInItsHeaderAndTitle) {
  constexpr const char* kRenamed = "Risk desk";
  const auto browser_lists = [](ui_shell::App& app) { return browser_steps::lists(app, 4); };
  const auto click_rename = [](ui_shell::App& app) {
    return browser_steps::click_footer(app, browser_steps::kRename, "Rename\u2026");
  };
  const auto risk_selected = [](ui_shell::App& app) {
    const auto& sel = host(app).selection();
    if (!sel) return false;
    for (const auto& row : host(app).listing())
      if (row.id == sel->id) return row.name == "Risk";
    return false;
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::click({840, 390}); }, true,
                   announced("the dashboards on the ring", {})});
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("b"); }, true,
                   announced("Risk open flat", [](ui_shell::App& app) {
                     dashboard::Viewer* v = viewer(app);
                     return v != nullptr && v->flat_focus() && v->selected && v->dashboards[*v->selected].name == "Risk";
                   }), 30});
  const auto click_risk = [](ui_shell::App& app) { return browser_steps::click_row(app, "Risk"); };
  Step row{click_risk, true,
           announced("the Dashboards window listing the dashboards", browser_lists), 60};
  row.target = browser_steps::window;
  steps.push_back(std::move(row));
  Step rename{click_rename, true, announced("Risk selected in the Dashboards window", risk_selected), 30};
  rename.target = browser_steps::window;
  steps.push_back(std::move(rename));
  // The prompt opens over the main window with the name selected: the typed
  // name replaces it.
  steps.push_back({[kRenamed](ui_shell::App&) { return served_run::type_and_enter(kRenamed); }, true,
                   announced("the prompt \"Rename 'Risk'\"",
                             [](ui_shell::App& app) { return prompt_titled(app, "Rename 'Risk'"); }),
                   30});
  steps.push_back({nullptr, true, announced("the service's new name", [kRenamed](ui_shell::App& app) {
                     for (const auto& row : host(app).listing())
                       if (row.name == kRenamed) return !prompt_titled(app, "Rename 'Risk'");
                     return false;
                   }), 1});
  steps.push_back(shown_name(kRenamed));
  EXPECT_EXIT(run(std::move(steps), 4), ::testing::ExitedWithCode(0),
              "\\[test\\] header: Risk desk; title: dashboard \u2014 ana.ruiz@example.com \u2014 Risk desk\n");
  if (owner_) {
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("dashboard-renamed.png"));
  }
}

// ---- live against the fake back-end -------------------------------------------------------------

class NewDashboardLiveRun : public served_run::PlainServedRun {
 protected:
  NewDashboardLiveRun()
      : PlainServedRun("TAVRIN_NEW_DASHBOARD_LIVE_DIR", "new-dashboard-live", "TAVRIN_NEW_DASHBOARD_LIVE_REST",
                       "TAVRIN_NEW_DASHBOARD_LIVE_CHAT", "tok-new-dashboard") {}
};

TEST_F(NewDashboardLiveRun, ADashboardMadeOnTheRailIsCreatedByTheServiceAndOpensAgainAtTheNextStart) {
  EXPECT_EXIT(run_live_client(create_from_rail("[test] created")), ::testing::ExitedWithCode(0),
              "\\[test\\] created: Desk notes\n(.|\n)*\\[test\\] header: Desk notes; title: dashboard \u2014 "
              "[^ ]+ \u2014 Desk notes\n");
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

// The close button while the settings dialog is open: the dialog closes
// (its choices are applied as they are made) and the quit goes on to its
// question; while that question is open the button says why the window
// stays, and Discard ends the quit.
TEST_F(NewDashboardLiveRun, TheCloseButtonWhileSettingsIsOpenClosesItAndGoesOnWithTheQuit) {
  auto changed = std::make_shared<Changed::element_type>();
  std::vector<Step> steps =
      change_front_dashboard(changed, [](ui_shell::App& app) { return click_rail(app, "Settings"); });
  const auto settings_open = [](ui_shell::App& app) {
    ClientRoot* root = main_root(app);
    return root != nullptr && root->modal.settings.open;
  };
  steps.push_back({served_run::click_close_button, true, announced("the settings dialog", settings_open), 30});
  const auto asked = [changed, settings_open](ui_shell::App& app) {
    return !settings_open(app) && prompt_titled(app, "Save changes to '" + changed->first + "'?");
  };
  steps.push_back({served_run::click_close_button, true, announced("the question on the changes", asked), 30});
  steps.push_back({[](ui_shell::App& app) { return click_prompt_button(app, "Discard"); }, true,
                   announced("the question still open", asked), 30});
  steps.push_back({nullptr, true, announced("the quit's end", [](ui_shell::App&) { return false; }), 1});
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "waiting for the question on the changes(.|\n)*the window stays open: a question is open(.|\n)*"
              "pressing \"Discard\"(.|\n)*close flow complete -- exiting");
  if (owner_) {
    for (const auto& d : worlds_->dashboards()->dashboards())
      EXPECT_EQ(d.versions, 1u) << d.name << ": the discarded change was saved";
  }
}

// ---- live behind the fault proxy --------------------------------------------------------------

class DashboardsFaultRun : public served_run::ServedRun {
 protected:
  DashboardsFaultRun()
      : ServedRun("TAVRIN_DASHBOARDS_FAULT_DIR", "dashboards-fault", "TAVRIN_DASHBOARDS_FAULT_REST",
                  "TAVRIN_DASHBOARDS_FAULT_CHAT") {}
  // The parent's part: the worlds behind the proxy, which spoils every
  // answer under `prefix` (after the first `skip`) until the child says
  // (with a file in the run's folder) that it has seen what the spoilt
  // answers show.
  void spoil(test_support::Fault fault, std::string prefix, std::size_t skip = 0) {
    if (!owner_) return;
    serve("tok-dashboards-fault");
    proxy_ = std::make_unique<served_run::HealingProxy>(
        backend_->rest_url(), test_support::FaultRule{fault, 100000, 0, std::move(prefix), 1000ms, skip}, dir_,
        "seen");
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

// Waits for the service's dashboards with the question gone, no Retry
// pressed.
Step dashboards_without_a_retry() {
  return {nullptr, true, announced("the dashboards without a Retry", [](ui_shell::App& app) {
            return !main_root(app)->prompt.open && dashboards_arrived(app);
          }),
          1};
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
  steps.push_back(dashboards_without_a_retry());
  EXPECT_EXIT(run_live_client(std::move(steps), 0), ::testing::ExitedWithCode(0),
              "\\[test\\] question open; line: The dashboards could not be loaded \u2014 retrying\u2026"
              "(.|\n)*\\[test\\] 3 dashboards, no line; question open: no");
}

// The viewer's own listing lost just after the service's dashboards
// arrived: the world's dashboard listing (the first answer to
// /api/asset?filter=DASHBOARD; the Studio lists other assets) lands, and
// the first run's listing after it is spoilt by the parameter's fault until
// the child has seen what it waits for.
class ListingRetryRun : public DashboardsFaultRun, public ::testing::WithParamInterface<test_support::Fault> {
 protected:
  void SetUp() override {
    DashboardsFaultRun::SetUp();
    if (IsSkipped()) return;
    spoil(GetParam(), "/api/asset?filter=DASHBOARD", 1);
  }
};

// The question "Could not list dashboards", once on screen with the stage
// empty.
bool listing_question_shown(ui_shell::App& app) {
  if (!prompt_titled(app, "Could not list dashboards")) return false;
  std::fprintf(stderr, "[test] question open; dashboards: %zu\n", viewer(app)->dashboards.size());
  return true;
}

// Nobody answers the question: the listing is asked again on its backoff,
// and once one lands the question leaves and the dashboards arrive.
TEST_P(ListingRetryRun, TheQuestionLeavesWhenAListingAskedAgainLands) {
  const fs::path dir = dir_;
  std::vector<Step> steps;
  steps.push_back({nullptr, true, announced("the question \"Could not list dashboards\"", [dir](ui_shell::App& app) {
                     if (!listing_question_shown(app)) return false;
                     seen(dir);
                     return true;
                   }), 1});
  steps.push_back(dashboards_without_a_retry());
  EXPECT_EXIT(run_live_client(std::move(steps), 0), ::testing::ExitedWithCode(0),
              "\\[test\\] question open; dashboards: 0(.|\n)*\\[persist\\] asking for the first run's listing again"
              "(.|\n)*\\[test\\] 3 dashboards, no line; question open: no");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(GetParam()), 1u);
  }
}

// The question dismissed by a click beside it: the stage says the
// dashboards are missing and retried, never an empty cylinder for good.
TEST_P(ListingRetryRun, ADismissedQuestionLeavesTheRetryLineUntilTheDashboardsArrive) {
  const fs::path dir = dir_;
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::click({300, 700}); }, true,
                   announced("the question \"Could not list dashboards\"", listing_question_shown), 1});
  steps.push_back({nullptr, true, announced("the stage's line with the question gone", [dir](ui_shell::App& app) {
                     dashboard::Viewer* v = viewer(app);
                     if (main_root(app)->prompt.open || v->missing_text().empty()) return false;
                     std::fprintf(stderr, "[test] question dismissed; line: %s; dashboards: %zu\n",
                                  v->missing_text().c_str(), v->dashboards.size());
                     seen(dir);
                     return true;
                   }), 1});
  steps.push_back({nullptr, true, announced("the dashboards", dashboards_arrived), 1});
  EXPECT_EXIT(run_live_client(std::move(steps), 0), ::testing::ExitedWithCode(0),
              "\\[test\\] question dismissed; line: The dashboards could not be loaded \u2014 retrying\u2026; "
              "dashboards: 0(.|\n)*\\[test\\] 3 dashboards, no line; question open: no");
}

INSTANTIATE_TEST_SUITE_P(Faults, ListingRetryRun,
                         ::testing::Values(test_support::Fault::Dropped, test_support::Fault::Retyped,
                                           test_support::Fault::EntriesRetyped),
                         [](const ::testing::TestParamInfo<test_support::Fault>& info) {
                           switch (info.param) {
                             case test_support::Fault::Dropped: return "Dropped";
                             case test_support::Fault::Retyped: return "Retyped";
                             default: return "EntriesRetyped";
                           }
                         });

}  // namespace
}  // namespace tavrin_client::dashboard_save_run_test
