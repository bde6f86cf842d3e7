// The arrow keys over the cards and Ctrl+S, as a user meets them in a mock
// run of the real client: the four dashboards of the mock corpus on the
// cylinder, keys through the application's own routing.
//
//  - Right chooses the card after the front one, from the start state,
//    after a dashboard opened flat was left with Escape and in the grid
//    (G); on the cylinder the ring turns until the chosen card faces the
//    camera, and the card is outlined as a hovered one is (golden
//    docs/cylinder-chosen-card.png). Left goes back past it.
//  - Ctrl+Right and Ctrl+Left move the card under the pointer one place
//    along the grid's row and back.
//  - Ctrl+S with nothing chosen, and Ctrl+S on a chosen dashboard without
//    changes, say so over the stage for a moment, not only in the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "dashboard-scene/clock.hpp"
#include "dashboard/viewer.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/dashboards.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::card_keys_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using ui_shell::ShellInputEvent;
namespace key = window_loop::key;

dashboard::Viewer& viewer(ui_shell::App& app) { return main_dashboards(app)->viewer(); }

// The cards at rest: no dashboard open or on its way, no layout blend, the
// ring not turning.
bool cards_at_rest(ui_shell::App& app) {
  const dashboard::Viewer& v = viewer(app);
  return !v.selected && !v.transition && !v.spin.active(dashboard_scene::process_clock_ms());
}

std::string name_at(const dashboard::Viewer& v, std::optional<std::size_t> i) {
  return i ? v.dashboards[*i].name : std::string("none");
}

// The chosen card, and on the cylinder whether it is the one facing the
// camera, said once the cards rest.
Step say_choice(const char* after) {
  return {[after](ui_shell::App& app) {
            const dashboard::Viewer& v = viewer(app);
            const std::optional<std::size_t> chosen = v.picked_index();
            std::string facing;
            if (!v.layout->is_flat())
              facing = std::string(", facing the camera: ") + (chosen && v.front_card() == chosen ? "yes" : "no");
            std::fprintf(stderr, "[test] after %s: chosen %s%s\n", after, name_at(v, chosen).c_str(), facing.c_str());
            return std::vector<ShellInputEvent>{};
          },
          true, announced("the cards at rest", cards_at_rest), 30};
}

Step press(std::uint32_t named, std::function<bool(ui_shell::App&)> ready = {}) {
  return {[named](ui_shell::App&) { return named_key(named); }, true, std::move(ready), 30};
}

// How a user gets the cards into each start state.
struct Start {
  const char* name;
  std::vector<Step> (*steps)();
  bool grid;
};

std::vector<Step> from_boot() { return {}; }

// The front card opened flat, then Escape.
std::vector<Step> after_escape() {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::click({840, 390}); }, true, {}, 90});
  steps.push_back(press(key::kEscape, announced("the front dashboard open flat",
                                                [](ui_shell::App& app) { return viewer(app).flat_focus(); })));
  return steps;
}

std::vector<Step> in_the_grid() {
  return {{[](ui_shell::App&) { return served_run::type_text("g"); }, true, {}, 90}};
}

// Runs are named by their case.
void PrintTo(const Start& c, std::ostream* os) { *os << c.name; }

const Start kStarts[] = {
    {"FromTheStart", from_boot, false},
    {"AfterEscape", after_escape, false},
    {"InTheGrid", in_the_grid, true},
};

class CardKeysRun : public RunFolder, public ::testing::WithParamInterface<Start> {
 protected:
  CardKeysRun() : RunFolder("TAVRIN_CARD_KEYS_RUN_DIR", "card-keys-run") {}
};

TEST_P(CardKeysRun, RightChoosesTheCardAfterTheFrontOneAndLeftGoesBack) {
  std::vector<Step> steps = GetParam().steps();
  steps.push_back(press(key::kArrowRight, announced("the cards at rest", cards_at_rest)));
  steps.push_back(say_choice("Right"));
  // The golden shows the start state's choice; the Lefts after it are
  // checked by their lines, and that run ends with them.
  const bool golden = std::string(GetParam().name) == "FromTheStart";
  if (!golden) {
    steps.push_back(press(key::kArrowLeft));
    steps.push_back(press(key::kArrowLeft, announced("the cards at rest", cards_at_rest)));
    steps.push_back(say_choice("two Lefts"));
    steps.push_back(end_run());
  }
  const std::string facing = GetParam().grid ? "" : ", facing the camera: yes";
  std::string expected = "\\[test\\] after Right: chosen FX Desk" + facing;
  if (!golden) expected += "\n(.|\n)*\\[test\\] after two Lefts: chosen Flow Monitor" + facing;
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0), expected);
  // The cards' text is sampled from glyph atlases minified; where each
  // glyph lands in its atlas follows the order its raster came back in,
  // which a busy machine changes, and the filter's weights move a level or
  // four on an edge with it.
  if (owner_ && golden)
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("cylinder-chosen-card.png"), 1600, 900, 8);
}

INSTANTIATE_TEST_SUITE_P(Starts, CardKeysRun, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

// Ctrl+Left and Ctrl+Right over the grid: the card under the pointer moves
// one place along the row, and the pointer's card stays the hovered one.
std::string order_of(const dashboard::Viewer& v) {
  std::string out;
  for (const dashboard::DashboardEntry& e : v.dashboards) out += (out.empty() ? "" : ", ") + e.name;
  return out;
}

Step ctrl_arrow(std::uint32_t named, std::function<bool(ui_shell::App&)> ready) {
  return {[named](ui_shell::App& app) {
            app.modifiers = window_loop::kModCtrl;
            return named_key(named);
          },
          true, std::move(ready), 30};
}

Step say_order(const char* after) {
  return {[after](ui_shell::App& app) {
            app.modifiers = 0;
            const dashboard::Viewer& v = viewer(app);
            std::fprintf(stderr, "[test] after %s: %s; hovered %s\n", after, order_of(v).c_str(),
                         name_at(v, v.hovered).c_str());
            return std::vector<ShellInputEvent>{};
          },
          true, announced("the cards at rest", cards_at_rest), 30};
}

class CardReorderRun : public RunFolder {
 protected:
  CardReorderRun() : RunFolder("TAVRIN_CARD_REORDER_RUN_DIR", "card-reorder-run") {}
};

TEST_F(CardReorderRun, CtrlArrowsMoveTheHoveredCardAlongTheRow) {
  std::vector<Step> steps = in_the_grid();
  steps.push_back(say_order("G"));
  // The pointer onto the second card, where the grid shows it.
  steps.push_back({[](ui_shell::App& app) {
                     const dashboard::Viewer& v = viewer(app);
                     const auto at = v.project(v.target_pose(1).position);
                     return std::vector<ShellInputEvent>{
                         pointer(ShellInputEvent::Kind::PointerMoved, at ? (*at)[0] : 0, at ? (*at)[1] : 0)};
                   },
                   true, announced("the cards at rest", cards_at_rest), 30});
  steps.push_back(ctrl_arrow(key::kArrowRight, announced("the second card hovered", [](ui_shell::App& app) {
                               return viewer(app).hovered == std::optional<std::size_t>(1);
                             })));
  steps.push_back(say_order("Ctrl+Right"));
  steps.push_back(ctrl_arrow(key::kArrowLeft, announced("the cards at rest", cards_at_rest)));
  steps.push_back(say_order("Ctrl+Left"));
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] after G: Risk, FX Desk, PM Overview, Flow Monitor; hovered none\n(.|\n)*"
              "\\[test\\] after Ctrl\\+Right: Risk, PM Overview, FX Desk, Flow Monitor; hovered FX Desk\n(.|\n)*"
              "\\[test\\] after Ctrl\\+Left: Risk, FX Desk, PM Overview, Flow Monitor; hovered FX Desk\n");
}

// Ctrl+S.
Step ctrl_s(std::function<bool(ui_shell::App&)> ready = {}) {
  return {[](ui_shell::App& app) { return served_run::ctrl_key(app, "s"); }, true, std::move(ready), 30};
}

// The stage's notice, once it shows, said with the line the log has.
Step say_notice(const char* after) {
  return {[after](ui_shell::App& app) {
            app.modifiers = 0;
            const dashboard::Viewer& v = viewer(app);
            std::fprintf(stderr, "[test] after %s the stage says: %s\n", after, std::string(v.notice_text()).c_str());
            return std::vector<ShellInputEvent>{};
          },
          true, announced("the stage's notice", [](ui_shell::App& app) {
            const dashboard::Viewer& v = viewer(app);
            return !v.notice_text().empty() && v.notice_rect().has_value();
          }),
          1};
}

class SaveNoticeRun : public RunFolder {
 protected:
  SaveNoticeRun() : RunFolder("TAVRIN_SAVE_NOTICE_RUN_DIR", "save-notice-run") {}
};

TEST_F(SaveNoticeRun, CtrlSThatFindsNothingToSaveSaysSoOnTheStage) {
  std::vector<Step> steps;
  steps.push_back(ctrl_s());
  steps.push_back(say_notice("Ctrl+S on the cards"));
  steps.push_back(press(key::kArrowRight));
  steps.push_back(ctrl_s(announced("the cards at rest", cards_at_rest)));
  steps.push_back(say_notice("Right and Ctrl+S"));
  // The notice's fade is not waited out: nothing after this line is read.
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "nothing selected to save\n(.|\n)*\\[test\\] after Ctrl\\+S on the cards the stage says: Nothing "
              "selected to save\n(.|\n)*'FX Desk' is clean -- nothing to save(.|\n)*\\[test\\] after Right and "
              "Ctrl\\+S the stage says: FX Desk has no changes to save\n");
}

}  // namespace
}  // namespace tavrin_client::card_keys_run_test
