// The Dashboards window's list as a user meets it in a mock run of the real
// client: B opens the window, and a double click on the right edge of the
// Owner column's title fits the column to what it shows (its width moves).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/viewer.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/dashboards.hpp"

namespace tavrin_client::browser_columns_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using ui_shell::ShellInputEvent;

dashboard::Browser& browser(ui_shell::App& app) { return main_dashboards(app)->viewer().browser; }

// The Owner column (the list's third) as the list lays it out now.
table::LayoutSpan owner_column(ui_shell::App& app) { return browser(app).list.column_layout().at(2); }

bool list_shown(ui_shell::App& app) {
  return app.browser && app.browser->visible && browser(app).list.rect.width > 0 &&
         browser(app).list.column_layout().size() > 2;
}

// A press and a release on the right edge of the Owner column's title.
Step click_owner_edge(std::shared_ptr<float> width, std::function<bool(ui_shell::App&)> ready, int quiet) {
  Step s{[width](ui_shell::App& app) {
           const table::LayoutSpan c = owner_column(app);
           *width = c.width;
           return served_run::click({c.x + c.width - 2, browser(app).list.rect.y + 5});
         },
         true, std::move(ready), quiet};
  s.target = [](ui_shell::App& app) { return app.browser->window_id; };
  return s;
}

class BrowserColumnsRun : public RunFolder {
 protected:
  BrowserColumnsRun() : RunFolder("TAVRIN_BROWSER_COLUMNS_RUN_DIR", "browser-columns-run") {}
};

TEST_F(BrowserColumnsRun, ADoubleClickOnAColumnsEdgeFitsTheColumn) {
  auto width = std::make_shared<float>(0);
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("b"); }, true, {}, 60});
  // Two clicks a few frames apart: a double click.
  steps.push_back(click_owner_edge(width, announced("the Dashboards window's list", list_shown), 30));
  steps.push_back(click_owner_edge(width, {}, 2));
  steps.push_back({[](ui_shell::App&) {
                     std::fprintf(stderr, "[test] the Owner column after a double click on its edge: fitted\n");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, announced("the Owner column's width to move", [width](ui_shell::App& app) {
                     return owner_column(app).width != *width;
                   }),
                   1});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the Owner column after a double click on its edge: fitted\n");
}

}  // namespace
}  // namespace tavrin_client::browser_columns_run_test
