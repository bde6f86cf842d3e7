// The real client in mock mode, in a child process of this test: the
// Define section's navigator as a user clicks its controls. The tag button
// groups the rows by kind and back; the check box under the rows keeps the
// cards to the composition links and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "explorer/nav.hpp"
#include "studio/studio.hpp"
#include "ui-shell/app.hpp"

#include "deck_slides.hpp"
#include "editor_steps.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"

namespace tavrin_client {
namespace {
namespace define_navigator {

using namespace scripted_client;
using served_run::announced;
using Events = std::vector<ui_shell::ShellInputEvent>;

class DefineNavigatorRun : public RunFolder {
 protected:
  DefineNavigatorRun() : RunFolder("TAVRIN_DEFINE_NAVIGATOR_DIR", "define-navigator") {}
};

explorer::Explorer* define_explorer(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Define || !deck_rests_on_studio(app))
    return nullptr;
  return &body->define().explorer;
}

// The middle of a navigator rectangle, in the main window.
using Part = std::function<ui_paint::Rect(explorer::Navigator&)>;
std::optional<served_run::At> middle_of(ui_shell::App& app, const Part& part) {
  explorer::Explorer* ex = define_explorer(app);
  if (ex == nullptr || !editor_steps::first_asset_row(app)) return std::nullopt;
  const ui_paint::Rect r = part(ex->navigator);
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  const ui_paint::Rect deck = main_deck(app)->rect();
  return served_run::At{deck.x + r.x + r.width / 2, deck.y + studio_body(app)->strip() + r.y + r.height / 2};
}

using State = std::function<bool(explorer::Explorer&)>;
std::function<bool(ui_shell::App&)> shows(State state) {
  return [state = std::move(state)](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    return ex != nullptr && state(*ex) && editor_steps::first_asset_row(app).has_value();
  };
}

// Studio, then a click on `part` twice: the state after none, one and two
// clicks, as `state` (off, on, off) reads it.
void run_two_clicks(const std::filesystem::path& dir, Part part, State state, const char* name) {
  const auto off = [state](explorer::Explorer& ex) { return !state(ex); };
  const auto click = [part](ui_shell::App& app) { return served_run::click(*middle_of(app, part)); };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Studio"); }, true,
                   announced("the dashboards on the ring", {}), 30});
  steps.push_back({click, true,
                   announced(std::string("the navigator with ") + name + " off",
                             [part, off](ui_shell::App& app) {
                               return middle_of(app, part).has_value() && shows(off)(app);
                             }),
                   30});
  steps.push_back({click, true, announced(std::string(name) + " on", shows(state)), 30});
  steps.push_back({[name](ui_shell::App&) -> Events {
                     std::fprintf(stderr, "[test] %s off again\n", name);
                     return {};
                   },
                   true, announced(std::string(name) + " off again", shows(off)), 30});
  steps.push_back(end_run());
  run_client_within(150, dir, "ring", std::move(steps));
}

TEST_F(DefineNavigatorRun, TheTagButtonGroupsTheRowsByKindAndBack) {
  EXPECT_EXIT(run_two_clicks(
                  dir_, [](explorer::Navigator& n) { return n.group_button.rect; },
                  [](explorer::Explorer& ex) {
                    return ex.navigator.group_button.active && ex.navigator.shown_by_kind &&
                           !ex.navigator.rebuild_running();
                  },
                  "rows by kind"),
              ::testing::ExitedWithCode(0), "rows by kind off again");
}

TEST_F(DefineNavigatorRun, TheCheckBoxKeepsTheCardsToTheCompositionAndBack) {
  EXPECT_EXIT(run_two_clicks(
                  dir_, [](explorer::Navigator& n) { return n.spine_square; },
                  [](explorer::Explorer& ex) {
                    return ex.spine_only && ex.navigator.spine_box.toggled && !ex.canvas.has_pending() &&
                           !ex.canvas.job_running();
                  },
                  "composition only"),
              ::testing::ExitedWithCode(0), "composition only off again");
}

}  // namespace define_navigator
}  // namespace
}  // namespace tavrin_client
