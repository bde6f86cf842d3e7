// The real client in mock mode, in a child process of this test: the
// carets over the Define section's cards as a user clicks them. Each caret
// gives the canvas its layout direction, and the cards are laid out again
// in it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "explorer/nav.hpp"
#include "explorer/toolbar.hpp"
#include "studio/studio.hpp"
#include "ui-shell/app.hpp"

#include "deck_slides.hpp"
#include "editor_steps.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"

namespace tavrin_client {
namespace {
namespace define_canvas {

using namespace scripted_client;
using served_run::announced;
using Events = std::vector<ui_shell::ShellInputEvent>;

class DefineCanvasRun : public RunFolder {
 protected:
  DefineCanvasRun() : RunFolder("TAVRIN_DEFINE_CANVAS_DIR", "define-canvas") {}
};

explorer::Explorer* define_explorer(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Define || !deck_rests_on_studio(app))
    return nullptr;
  return &body->define().explorer;
}

// The middle of a toolbar button, in the main window.
std::optional<served_run::At> toolbar_button(ui_shell::App& app, std::size_t which) {
  explorer::Explorer* ex = define_explorer(app);
  if (ex == nullptr) return std::nullopt;
  const ui_paint::Rect r = ex->toolbar.buttons[which].rect;
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  const ui_paint::Rect deck = main_deck(app)->rect();
  return served_run::At{deck.x + r.x + r.width / 2, deck.y + studio_body(app)->strip() + r.y + r.height / 2};
}

// Cards are shown and laid out: nothing waits and no layout runs.
bool cards_settled(explorer::Explorer& ex) {
  return ex.canvas.current() != nullptr && !ex.canvas.current()->places.empty() && !ex.canvas.has_pending() &&
         !ex.canvas.job_running();
}

// The generation of the canvas when the caret was clicked.
using Seen = std::shared_ptr<std::uint64_t>;

Step click_caret(std::size_t which, Seen seen, std::string what, std::function<bool(ui_shell::App&)> ready) {
  return {[which, seen](ui_shell::App& app) -> Events {
            *seen = define_explorer(app)->canvas.generation();
            return served_run::click(*toolbar_button(app, which));
          },
          true, announced(std::move(what), std::move(ready)), 30};
}

// The canvas took `option` after the click and laid its cards out again.
std::function<bool(ui_shell::App&)> laid_out_in(std::uint8_t option, Seen seen) {
  return [option, seen](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    return ex != nullptr && ex->canvas.layout_option() == option && ex->canvas.generation() > *seen &&
           cards_settled(*ex);
  };
}

TEST_F(DefineCanvasRun, EachCaretLaysTheCardsOutAgainInItsDirection) {
  const Seen seen = std::make_shared<std::uint64_t>(0);
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Studio"); }, true,
                   announced("the dashboards on the ring", {}), 30});
  steps.push_back({[](ui_shell::App& app) { return served_run::click(*editor_steps::first_asset_row(app)); }, true,
                   announced("the Define section's assets",
                             [](ui_shell::App& app) { return editor_steps::first_asset_row(app).has_value(); }),
                   30});
  // The cards start left to right: "caret-down" turns them top to bottom.
  steps.push_back(click_caret(explorer::CanvasToolbar::kCaretDown, seen, "the asset's cards, left to right",
                              [](ui_shell::App& app) {
                                explorer::Explorer* ex = define_explorer(app);
                                return ex != nullptr && ex->focused && ex->canvas.layout_option() == 1 &&
                                       cards_settled(*ex) && toolbar_button(app, 0).has_value();
                              }));
  steps.push_back(click_caret(explorer::CanvasToolbar::kCaretRight, seen, "the cards laid out top to bottom",
                              laid_out_in(0, seen)));
  steps.push_back({[](ui_shell::App&) -> Events {
                     std::fprintf(stderr, "[test] the cards are left to right again\n");
                     return {};
                   },
                   true, announced("the cards laid out left to right again", laid_out_in(1, seen)), 30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(150, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "the cards are left to right again");
}

}  // namespace define_canvas
}  // namespace
}  // namespace tavrin_client
