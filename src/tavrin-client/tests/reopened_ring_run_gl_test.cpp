// A restart that reopens an empty dashboard, as a user meets it live
// against the fake back-end. The first start sets Reduced motion in
// Settings, makes a dashboard on the rail ("+"), saves it under a name
// (Ctrl+S, the name, Enter; Escape leaves "Who can see this?" at "Just
// me") and quits with the main window's close button, the dashboard still
// open. The second start reopens it flat; with the pointer resting over the
// middle of the stage, Escape goes back to the cylinder and Right, Right
// choose a card on each time, the ring turning under the pointer.
//
// What the screen must show after each: the chosen card facing the camera,
// no name lit on a card turned away from it and no name drawn over
// another's. (A hover kept on the card that was under the resting pointer
// stayed lit while the ring took that card aside and to the back, where its
// name was drawn over the front card's.)
//
// And a first start that makes a dashboard the same way under a long name
// and is quit in the grid (G), the dashboard open: the second start comes
// back in the grid with it open flat; Escape and G go back to the
// cylinder, and the view toggles Auto-rotate and Curve, enabled again
// there, switch at a click. (The toggles kept the state the grid gave
// them at the start, drawn disabled and deaf to clicks, while Space and C
// still switched the same things.)
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dashboard-scene/clock.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/persist_host.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "settings_steps.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/look.hpp"

namespace tavrin_client::reopened_ring_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using ui_shell::ShellInputEvent;
namespace key = window_loop::key;

constexpr const char* kName = "Desk notes";
constexpr const char* kLongName = "Quarterly Risk Review For The Whole Trading Desk";

dashboard::Viewer& viewer(ui_shell::App& app) { return main_dashboards(app)->viewer(); }

bool open_flat_named(ui_shell::App& app, std::string_view name) {
  const dashboard::Viewer& v = viewer(app);
  return v.flat_focus() && v.selected && *v.selected < v.dashboards.size() && v.dashboards[*v.selected].name == name;
}

bool picker_shown(ui_shell::App& app) { return client_root(app.roots[0])->modal.picker_visible(); }

// No dashboard open and nothing on the cylinder moving.
bool cards_at_rest(ui_shell::App& app) {
  const dashboard::Viewer& v = viewer(app);
  const double t = dashboard_scene::process_clock_ms();
  return !v.selected && !(v.transition && v.transition->tween.runs(t)) && !v.spin.active(t) &&
         v.label_boxes.size() == v.dashboards.size();
}

// A new dashboard from the rail's "+" saved under `name` (Ctrl+S, the name
// typed, Enter; Escape leaves "Who can see this?" at "Just me"), once
// `ready` holds.
void make_and_name(std::vector<Step>& steps, const char* name, std::function<bool(ui_shell::App&)> ready) {
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "New dashboard"); }, true,
                   std::move(ready), 30});
  steps.push_back({[](ui_shell::App& app) { return served_run::ctrl_key(app, "s"); }, true,
                   announced("the new dashboard open flat",
                             [](ui_shell::App& app) { return open_flat_named(app, "Dashboard 1"); }),
                   30});
  // The prompt opens with the proposed name selected: the typed name
  // replaces it (Ctrl let go first).
  steps.push_back({[name](ui_shell::App& app) {
                     app.modifiers = 0;
                     return served_run::type_and_enter(name);
                   },
                   true, announced("the prompt \"Name this dashboard\"", [](ui_shell::App& app) {
                     const ui_core::Prompt& p = client_root(app.roots[0])->prompt;
                     return p.open && p.spec && p.spec->title == "Name this dashboard";
                   }),
                   30});
  // Created, the service asks who may see it: Escape keeps "Just me".
  steps.push_back({[](ui_shell::App&) { return scripted_client::named_key(key::kEscape); }, true,
                   announced("the new dashboard stored and \"Who can see this?\"", [name](ui_shell::App& app) {
                     for (const auto& [k, doc] : client(app, "test").host->docs())
                       if (doc.name == name && doc.doc_id) return picker_shown(app);
                     return false;
                   }),
                   30});
}

// The main window's close button once "Who can see this?" has closed; the
// program exits at the quit's end, and the script waits on nothing else.
void quit(std::vector<Step>& steps, std::function<bool(ui_shell::App&)> ready) {
  steps.push_back({served_run::click_close_button, true, std::move(ready), 60});
  steps.push_back({nullptr, true, announced("the quit's end", [](ui_shell::App&) { return false; }), 1});
}

// The first start: Reduced motion, a new dashboard saved under its name,
// the quit with it open.
std::vector<Step> leave_an_empty_dashboard_open() {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Settings"); }, true,
                   announced("the dashboards on the ring", {})});
  steps.push_back(settings_steps::choose(modal_host::kMotionRow, 1));  // Reduced
  steps.push_back({[](ui_shell::App&) { return scripted_client::named_key(key::kEscape); }, true, settings_steps::settings_open, 20});
  make_and_name(steps, kName, announced("the Settings window closed",
                                        [](ui_shell::App& app) { return !settings_steps::settings_open(app); }));
  quit(steps, announced("\"Who can see this?\" closed", [](ui_shell::App& app) { return !picker_shown(app); }));
  return steps;
}

// The names drawn now: their label shown and lit enough to read.
bool name_shown(const dashboard::Viewer& v, std::size_t i) {
  if (i >= v.label_boxes.size() || i >= v.labels.size()) return false;
  const dashboard::LabelBox& b = v.label_boxes[i];
  return b.present && b.opacity > 0.05f && v.labels[i].presence.value_at(v.now()) > 0.05f;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

// What the cylinder shows once it rests, in one line: the names lit on a
// card other than the front one, the names drawn over one another, and
// whether the chosen card is the front one.
Step say_cards(const char* after) {
  return {[after](ui_shell::App& app) {
            const dashboard::Viewer& v = viewer(app);
            const std::optional<std::size_t> front = v.front_card(), chosen = v.picked_index();
            std::vector<std::string> aside, over;
            for (std::size_t i = 0; i < v.dashboards.size(); ++i) {
              if (!name_shown(v, i)) continue;
              if (front != i) aside.push_back(v.dashboards[i].name);
              for (std::size_t j = i + 1; j < v.dashboards.size(); ++j) {
                if (!name_shown(v, j)) continue;
                const dashboard::LabelBox &a = v.label_boxes[i], &b = v.label_boxes[j];
                if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                  over.push_back(v.dashboards[i].name + " and " + v.dashboards[j].name);
              }
            }
            std::fprintf(stderr,
                         "[test] after %s: names lit on a card turned away: %s; names over one another: %s; the "
                         "chosen card faces the camera: %s\n",
                         after, joined(aside).c_str(), joined(over).c_str(),
                         !chosen ? "none chosen" : chosen == front ? "yes" : "no");
            return std::vector<ShellInputEvent>{};
          },
          true, announced("the cards at rest", cards_at_rest), 30};
}

Step press(std::uint32_t named) {
  return {[named](ui_shell::App&) { return scripted_client::named_key(named); }, true, announced("the cards at rest", cards_at_rest),
          30};
}

// The second start: the reopened dashboard said, the pointer rested over
// the middle of the stage, then Escape and Right twice.
std::vector<Step> back_to_the_ring_and_two_cards_on() {
  using K = ShellInputEvent::Kind;
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) {
                     const dashboard::Viewer& v = viewer(app);
                     std::fprintf(stderr, "[test] reopened flat: %s, %zu pane(s), motion %s\n", kName,
                                  v.dashboards[*v.selected].content->panel_ids().size(),
                                  client(app, "test").look->motion ? "reduced" : "full");
                     return std::vector<ShellInputEvent>{pointer(K::PointerMoved, 800, 450)};
                   },
                   true, announced("the saved dashboard reopened flat",
                                   [](ui_shell::App& app) { return open_flat_named(app, kName); }),
                   30});
  steps.push_back({[](ui_shell::App&) { return scripted_client::named_key(key::kEscape); }, true, {}, 30});
  steps.push_back(say_cards("Escape"));
  steps.push_back(press(key::kArrowRight));
  steps.push_back(say_cards("Right"));
  steps.push_back(press(key::kArrowRight));
  steps.push_back(say_cards("Right, Right"));
  return steps;
}

// The first start of the toggles' run: a dashboard made and named with a
// long name, the grid (G) with it open, the quit.
std::vector<Step> leave_a_long_named_dashboard_open_in_the_grid() {
  std::vector<Step> steps;
  make_and_name(steps, kLongName, announced("the dashboards on the ring", {}));
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("g"); }, true,
                   announced("\"Who can see this?\" closed", [](ui_shell::App& app) { return !picker_shown(app); }),
                   30});
  quit(steps, announced("the grid recorded", [](ui_shell::App& app) {
         return app.roots[0].grid && client(app, "test").host->record().grid;
       }));
  return steps;
}

// The footer's view toggle `index` clicked, once the cards rest on the
// cylinder.
Step click_toggle(std::size_t index, const char* name) {
  return {[index](ui_shell::App& app) {
            const ui_paint::Rect r = viewer(app).footer.items[index].rect;
            return served_run::click({r.x + r.width / 2, r.y + r.height / 2});
          },
          true, announced(std::string("the cylinder shown before ") + name, [](ui_shell::App& app) {
            // Not `cards_at_rest`: the ring may be turning by itself.
            const dashboard::Viewer& v = viewer(app);
            const double t = dashboard_scene::process_clock_ms();
            return !v.selected && !(v.transition && v.transition->tween.runs(t)) && !app.roots[0].grid &&
                   !v.layout->is_flat();
          }),
          30};
}

// The viewer's auto-rotation and curve and their toggles, said after `after`.
Step say_toggles(const char* after) {
  return {[after](ui_shell::App& app) {
            const dashboard::Viewer& v = viewer(app);
            const auto& items = v.footer.items;
            std::fprintf(stderr,
                         "[test] after %s: auto-rotate %s (toggle %s, %s), curve %s (toggle %s, %s)\n", after,
                         v.auto_rotate ? "on" : "off", items[2].active ? "checked" : "unchecked",
                         items[2].enabled ? "enabled" : "disabled", v.curve ? "on" : "off",
                         items[3].active ? "checked" : "unchecked", items[3].enabled ? "enabled" : "disabled");
            return std::vector<ShellInputEvent>{};
          },
          true, {}, 10};
}

// The second start: back from the open dashboard and the grid to the
// cylinder, then the two toggles clicked.
std::vector<Step> click_the_toggles_on_the_cylinder() {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return scripted_client::named_key(key::kEscape); }, true,
                   announced("the long-named dashboard reopened flat in the grid", [](ui_shell::App& app) {
                     return open_flat_named(app, kLongName) && app.roots[0].grid;
                   }),
                   30});
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("g"); }, true,
                   announced("the cards at rest", cards_at_rest), 30});
  steps.push_back(say_toggles("Escape and G"));
  steps.push_back(click_toggle(2, "Auto-rotate"));
  steps.push_back(say_toggles("the Auto-rotate toggle"));
  steps.push_back(click_toggle(3, "Curve"));
  steps.push_back(say_toggles("the Curve toggle"));
  return steps;
}

class ReopenedRingRun : public served_run::PlainServedRun {
 protected:
  ReopenedRingRun()
      : PlainServedRun("TAVRIN_REOPENED_RING_DIR", "reopened-ring", "TAVRIN_REOPENED_RING_REST",
                       "TAVRIN_REOPENED_RING_CHAT", "tok-reopened-ring") {}
};

TEST_F(ReopenedRingRun, EscapeAndTheArrowsLightOnlyTheNamesOfTheCardsFacingTheCamera) {
  EXPECT_EXIT(run_live_client(leave_an_empty_dashboard_open()), ::testing::ExitedWithCode(0),
              "created 'Desk notes'(.|\n)*closing with the title bar's close button(.|\n)*close flow complete -- "
              "exiting");
  const std::string rest = "names lit on a card turned away: none; names over one another: none; the chosen card "
                           "faces the camera: ";
  EXPECT_EXIT(run_live_client(back_to_the_ring_and_two_cards_on(), 4), ::testing::ExitedWithCode(0),
              "\\[test\\] reopened flat: Desk notes, 0 pane\\(s\\), motion reduced\n(.|\n)*"
              "\\[test\\] after Escape: " + rest + "none chosen\n(.|\n)*"
              "\\[test\\] after Right: " + rest + "yes\n(.|\n)*"
              "\\[test\\] after Right, Right: " + rest + "yes\n");
}

TEST_F(ReopenedRingRun, BackFromTheGridTheCylindersTogglesSwitchAtAClick) {
  EXPECT_EXIT(run_live_client(leave_a_long_named_dashboard_open_in_the_grid()), ::testing::ExitedWithCode(0),
              "created 'Quarterly Risk Review For The Whole Trading Desk'(.|\n)*close flow complete -- exiting");
  EXPECT_EXIT(run_live_client(click_the_toggles_on_the_cylinder(), 4), ::testing::ExitedWithCode(0),
              "\\[test\\] after Escape and G: auto-rotate off \\(toggle unchecked, enabled\\), curve on \\(toggle "
              "checked, enabled\\)\n(.|\n)*"
              "\\[test\\] after the Auto-rotate toggle: auto-rotate on \\(toggle checked, enabled\\), curve on "
              "\\(toggle checked, enabled\\)\n(.|\n)*"
              "\\[test\\] after the Curve toggle: auto-rotate on \\(toggle checked, enabled\\), curve off "
              "\\(toggle unchecked, enabled\\)\n");
}

}  // namespace
}  // namespace tavrin_client::reopened_ring_run_test
