// The real client in mock mode, in a child process of this test: the
// Studio's Define section as a user filters its navigator from the
// keyboard. Keys typed over the section reach the navigator's filter, a
// filter no asset matches leaves no asset row, Backspace takes its last
// character off, and Escape empties it so that the rows come back.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "explorer/nav.hpp"
#include "studio/studio.hpp"
#include "ui-shell/app.hpp"
#include "window-loop/window_loop.hpp"

#include "deck_slides.hpp"
#include "editor_steps.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"

namespace tavrin_client {
namespace {
namespace define_filter {

using namespace scripted_client;
using served_run::announced;
using Events = std::vector<ui_shell::ShellInputEvent>;

class DefineFilterRun : public RunFolder {
 protected:
  DefineFilterRun() : RunFolder("TAVRIN_DEFINE_FILTER_DIR", "define-filter") {}
};

// The navigator's filter text, none while the Define section is not shown.
std::optional<std::string> filter_text(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Define || !deck_rests_on_studio(app))
    return std::nullopt;
  return body->define().explorer.navigator.search_text();
}

// The navigator holds `text` as its filter and shows an asset row or not.
std::function<bool(ui_shell::App&)> filtered(std::string text, bool rows) {
  return [text = std::move(text), rows](ui_shell::App& app) {
    const std::optional<std::string> shown = filter_text(app);
    return shown && *shown == text && editor_steps::first_asset_row(app).has_value() == rows;
  };
}

TEST_F(DefineFilterRun, TypedKeysFilterTheNavigatorAndEscapeBringsItsRowsBack) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Studio"); }, true,
                   announced("the dashboards on the ring", {}), 30});
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("zzqx"); }, true,
                   announced("the Define section's assets", filtered("", true)), 30});
  steps.push_back({[](ui_shell::App&) { return named_key(window_loop::key::kBackspace); }, true,
                   announced("no asset row under the filter \"zzqx\"", filtered("zzqx", false)), 30});
  steps.push_back({[](ui_shell::App&) { return named_key(window_loop::key::kEscape); }, true,
                   announced("the filter \"zzq\"", filtered("zzq", false)), 30});
  steps.push_back({[](ui_shell::App&) -> Events {
                     std::fprintf(stderr, "[test] the emptied filter shows the assets again\n");
                     return {};
                   },
                   true, announced("the rows again under an empty filter", filtered("", true)), 30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(150, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "the emptied filter shows the assets again");
}

}  // namespace define_filter
}  // namespace
}  // namespace tavrin_client
