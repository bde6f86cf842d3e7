// Root window lookup and new dashboards.
#include "tavrin-client/root_lookup.hpp"

#include <gtest/gtest.h>

#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"

namespace {

using namespace tavrin_client;

TEST(RootWindowAt, LaterWindowsLieAboveEarlierOnes) {
  const std::pair<double, double> origin{100, 100};
  // Covers x from 100 up to 900 and y from 100 up to 700, with the far edges excluded.
  RootProbe a{true, false, origin, 800, 600};
  // Covers 400 to 1200 by 300 to 900, so it shares 400 to 900 by 300 to 700 with the first probe;
  // the point 500,400 lies in that overlap.
  RootProbe b{true, false, std::pair<double, double>{400, 300}, 800, 600};
  struct Case {
    std::vector<RootProbe> roots;
    double x, y;
    std::optional<std::size_t> want;
  };
  // Each variant changes one field of the second probe and keeps its rectangle, so falling back to
  // index 0 at 500,400 can only come from that field.
  RootProbe b_overview = b;
  b_overview.flat = false;
  RootProbe b_dialog = b;
  b_dialog.dialog_open = true;
  RootProbe b_unreadable = b;
  b_unreadable.position.reset();
  const Case cases[] = {
      {{a, b}, 500, 400, 1},             // both contain it: the later one
      {{a, b}, 150, 150, 0},             // only the first
      {{a, b_overview}, 500, 400, 0},    // the overview never matches
      {{a, b_dialog}, 500, 400, 0},      // a dialog skips the window
      {{a, b_unreadable}, 500, 400, 0},  // no position: skipped
      {{a}, 900, 400, std::nullopt},     // the right edge is outside
      {{a}, 899.5, 699.5, 0},
      {{a}, 500, 700, std::nullopt},     // the bottom edge is outside
      {{}, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(root_window_at(c.roots, c.x, c.y), c.want) << c.x << "," << c.y;
}

// Kept outside the viewer because the viewer is moved into the root window, while the test still
// has to read the calls and switch the view between them.
struct DashLog {
  std::vector<std::string> titles;
  std::vector<std::string> calls;
  bool flat = false;
};

class DashViewer final : public ViewerPort {
 public:
  explicit DashViewer(DashLog& log) : log_(log) {}
  void set_metrics(const ViewerMetrics&) override {}
  void set_browser_metrics(const BrowserMetrics&) override {}
  void restyle_text() override {}
  std::uint32_t set_theme(std::uint32_t t) override { return t % 3; }
  bool has_deck() const override { return false; }
  void restyle_deck(const Look&) override {}
  // Read from the log at call time, so a change to the flag takes effect on the next added
  // dashboard.
  bool focus_state() const override { return log_.flat; }
  // Returns the index of the title just stored, starting at 0; the look is ignored.
  std::size_t insert_dashboard(std::string title, const Look&) override {
    log_.titles.push_back(std::move(title));
    return log_.titles.size() - 1;
  }
  void activate(std::size_t i) override { log_.calls.push_back("activate " + std::to_string(i)); }
  void select(std::size_t i) override { log_.calls.push_back("select " + std::to_string(i)); }
  std::uint64_t cut_backlog() const override { return 0; }
  bool preview_pending() const override { return false; }
  std::vector<std::optional<std::uint64_t>> dashboard_revisions() const override { return {}; }

 private:
  DashLog& log_;
};

TEST(AddDashboard, NumbersNeverGoBackAndActivationFollowsTheFlatView) {
  ui_shell::App app;
  app.hooks = std::make_unique<ClientHooks>(nullptr, nullptr);
  app.init = std::make_unique<ui_shell::AppInit>();
  DashLog log;
  ui_shell::RootWindow root;
  auto content = std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5});
  content->viewer = std::make_unique<DashViewer>(log);
  root.content = std::move(content);
  app.roots.push_back(std::move(root));

  EXPECT_EQ(add_dashboard(app, 0, false), 0u);
  EXPECT_TRUE(log.calls.empty());  // no activation: the selection stays
  EXPECT_EQ(add_dashboard(app, 0, true), 1u);
  // From here the viewer reports the flat view, so the next activation should arrive as activate
  // instead of select.
  log.flat = true;
  EXPECT_EQ(add_dashboard(app, 0, true), 2u);
  // Titles count from 1 while the returned indexes count from 0, so index 2 carries number 3.
  EXPECT_EQ(log.titles, (std::vector<std::string>{"Dashboard 1", "Dashboard 2", "Dashboard 3"}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"select 1", "activate 2"}));
  EXPECT_EQ(app.roots[0].redraw_reasons.size(), 3u);
  // The counter holds the last number given out, not the next one.
  EXPECT_EQ(client(app).dashboard_counter, 3u);
}

}  // namespace
