// The look applied to windows, viewers, bodies and the workspace, over fakes.
#include "tavrin-client/look.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/panic.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "dataview-tab/factory.hpp"
#include "ui-core/label.hpp"
#include "text-engine/font_system.hpp"

namespace {

using namespace tavrin_client;

// Holds what a fake viewer was told, outside the viewer itself, since the viewer is moved into a
// window's content. The vectors gain one entry per call, so their sizes count the calls, while
// theme keeps just the last value.
struct ViewerLog {
  std::vector<ViewerMetrics> metrics;
  std::vector<BrowserMetrics> browser;
  int restyled = 0, deck_restyled = 0;
  std::uint32_t theme = 0;
};

// Records the setters into its log and answers the queries with fixed values. Of those answers
// only has_deck can differ between windows, which lets a test tell the main window from the
// others.
class FakeViewer final : public ViewerPort {
 public:
  explicit FakeViewer(ViewerLog& log, bool deck) : log_(log), deck_(deck) {}
  void set_metrics(const ViewerMetrics& m) override { log_.metrics.push_back(m); }
  void set_browser_metrics(const BrowserMetrics& m) override { log_.browser.push_back(m); }
  void restyle_text() override { ++log_.restyled; }
  // Returns the value it kept, not the one it was asked for: 4 is stored and returned as 1.
  std::uint32_t set_theme(std::uint32_t t) override { return log_.theme = t % 3; }
  bool has_deck() const override { return deck_; }
  void restyle_deck(const Look&) override { ++log_.deck_restyled; }
  bool focus_state() const override { return false; }
  std::size_t insert_dashboard(std::string, const Look&) override { return 0; }
  void activate(std::size_t) override {}
  void select(std::size_t) override {}
  std::uint64_t cut_backlog() const override { return 0; }
  bool preview_pending() const override { return false; }
  std::vector<std::optional<std::uint64_t>> dashboard_revisions() const override { return {}; }

 private:
  ViewerLog& log_;
  bool deck_;
};

struct BodyLog {
  int restyled = 0;
};
class FakeBody final : public WindowBody {
 public:
  explicit FakeBody(BodyLog& log) : log_(log) {}
  // Counts font changes only, so a look applied without one leaves the count at 0 even though the
  // body was called.
  void apply_look(const Look&, bool font_changed) override { log_.restyled += font_changed ? 1 : 0; }

 private:
  BodyLog& log_;
};

struct WorkspaceLog {
  std::vector<std::string> writes;
};
// Writes both kinds of change into one list of texts. A look becomes three parts joined by slashes
// and a theme gets the prefix "theme ", so one comparison checks the kind, the values and the
// number of writes.
class FakeWorkspace final : public WorkspaceLook {
 public:
  explicit FakeWorkspace(WorkspaceLog& log) : log_(log) {}
  void set_look(std::string_view s, std::string_view f, std::string_view m) override {
    log_.writes.push_back(std::string(s) + "/" + std::string(f) + "/" + std::string(m));
  }
  void set_theme(std::string_view t) override { log_.writes.push_back("theme " + std::string(t)); }

 private:
  WorkspaceLog& log_;
};

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto hooks = std::make_unique<ClientHooks>(nullptr, nullptr);
    // The raw pointer is taken before the hooks move into the app. Moving a unique_ptr leaves the
    // object where it is, so the pointer stays valid.
    state = &hooks->state;
    app.hooks = std::move(hooks);
    app.init = std::make_unique<ui_shell::AppInit>();
    state->fonts = &fonts;
    // Stands in for the restyle work and counts how often it is asked for.
    state->restyle_executor = [this] { ++pokes; };
    state->workspace = std::make_unique<FakeWorkspace>(workspace);
    state->bodies.assistants[0] = std::make_unique<FakeBody>(body);
    // Two windows are needed to tell work done per window from work done once. Only the first
    // one's viewer reports a deck.
    for (int i = 0; i < 2; ++i) {
      ui_shell::RootWindow root;
      auto content = std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5});
      content->viewer = std::make_unique<FakeViewer>(viewers[i], i == 0);
      root.content = std::move(content);
      app.roots.push_back(std::move(root));
    }
    // A shown and a hidden assistant window, and the browser window.
    app.assistants[0].emplace().visible = true;
    app.assistants[1].emplace().visible = false;
    // The browser is visible on purpose: when it gets no redraw reason, being hidden cannot be the
    // cause.
    app.browser.emplace().visible = true;
  }
  // Dereferences without a check, so i must name one of the two windows built in SetUp.
  ClientRoot& root(std::size_t i) { return *client_root(app.roots[i]); }

  ui_shell::App app;
  ClientApp* state = nullptr;
  text_engine::FontSystem fonts;
  ViewerLog viewers[2];
  BodyLog body;
  WorkspaceLog workspace;
  int pokes = 0;
};

TEST_F(LookTest, SameValuesChangeNothing) {
  // The arguments are size, font, reduced motion and the redraw reason. Size 1, font 0 and full
  // motion are the starting look, so this call must have no effect.
  apply_look(app, 1, 0, false, "input");
  EXPECT_EQ(state->look->version, 0u);
  EXPECT_TRUE(app.roots[0].redraw_reasons.empty());
  EXPECT_TRUE(workspace.writes.empty());
  EXPECT_TRUE(viewers[0].metrics.empty());
}

TEST_F(LookTest, SizeChangeGivesEveryViewerItsPresetAndOnlyTheFirstARail) {
  apply_look(app, 2, 0, false, "input");
  EXPECT_EQ(state->look->version, 1u);
  ASSERT_EQ(viewers[0].metrics.size(), 1u);
  ASSERT_EQ(viewers[1].metrics.size(), 1u);
  EXPECT_EQ(viewers[0].metrics[0][0], 18);
  EXPECT_EQ(viewers[0].metrics[0][kRailWidth], 96);
  EXPECT_EQ(viewers[1].metrics[0][kRailWidth], 0);
  // A viewer without a rail gets a rail width of 0, but its badge entry still comes from the size
  // preset.
  EXPECT_EQ(viewers[1].metrics[0][kRailBadge], 46);
  EXPECT_EQ(viewers[0].browser[0], browser_metrics(2));
  EXPECT_EQ(viewers[0].restyled, 0);  // no font change
  EXPECT_EQ(pokes, 0);
  // Read from the second window, to show that the settings rows are updated beyond the main one.
  EXPECT_EQ(root(1).modal.settings.rows[kSizeRow].current(), 2u);
  EXPECT_EQ(app.roots[0].redraw_reasons, std::vector<ui_shell::Reason>{"input"});
  EXPECT_EQ(app.roots[1].redraw_reasons, std::vector<ui_shell::Reason>{"input"});
  // Shown secondary windows take the reason; hidden ones and the browser do not.
  EXPECT_EQ(app.assistants[0]->redraw_reasons.size(), 1u);
  EXPECT_TRUE(app.assistants[1]->redraw_reasons.empty());
  EXPECT_TRUE(app.browser->redraw_reasons.empty());
  // One write for the whole change, although two windows took it.
  EXPECT_EQ(workspace.writes, std::vector<std::string>{"L/IBM Plex Sans/Full"});
}

TEST_F(LookTest, OutOfRangeFontIsClampedAndInstallsItsFamilies) {
  // Font 7 is past the last one and is kept as 2. Size 1 is the current size, so the font is all
  // that changes.
  apply_look(app, 1, 7, false, "damage");
  EXPECT_EQ(state->look->font, 2u);
  EXPECT_EQ(fonts.sans_serif_family(), "Arial");
  EXPECT_EQ(fonts.monospace_family(), "Courier New");
  EXPECT_EQ(viewers[0].deck_restyled, 1);  // only the main window has a deck
  EXPECT_EQ(viewers[1].deck_restyled, 0);
  EXPECT_EQ(viewers[0].restyled + viewers[1].restyled, 2);
  EXPECT_EQ(pokes, 2);  // one restyle command per window
  EXPECT_EQ(body.restyled, 1);
  EXPECT_TRUE(root(0).modal.settings.restyle);
  // The workspace gets the label "System default", while the font system above gets the families
  // behind it, Arial and Courier New.
  EXPECT_EQ(workspace.writes, std::vector<std::string>{"M/System default/Full"});
}

TEST_F(LookTest, MotionAloneStepsTheVersionOnceAndRestylesNothing) {
  apply_look(app, 1, 0, true, "input");
  EXPECT_EQ(state->look->version, 1u);
  EXPECT_TRUE(viewers[0].metrics.empty());
  EXPECT_EQ(viewers[0].restyled, 0);
  EXPECT_EQ(body.restyled, 0);
  EXPECT_EQ(root(0).modal.settings.rows[kMotionRow].current(), 1u);
  EXPECT_EQ(app.roots[0].redraw_reasons.size(), 1u);
  EXPECT_EQ(workspace.writes, std::vector<std::string>{"M/IBM Plex Sans/Reduced"});
  // All three at once: the version steps by two.
  apply_look(app, 0, 1, false, "input");
  // The first call left the version at 1, so 1 + 2 = 3. Changed settings do not each add a step of
  // their own.
  EXPECT_EQ(state->look->version, 3u);
}

TEST_F(LookTest, ThemeIsKeptModuloThreeEverywhere) {
  // 4 modulo 3 is 1, the theme labelled "Dark". The viewers, the shared index, the window root,
  // the settings row and the workspace must agree on that kept value.
  apply_theme(app, 4, "input");
  EXPECT_EQ(viewers[0].theme, 1u);
  EXPECT_EQ(viewers[1].theme, 1u);
  EXPECT_EQ(*state->theme_index, 1u);
  EXPECT_EQ(root(1).theme, 1u);
  EXPECT_EQ(root(0).modal.settings.rows[kThemeRow].current(), 1u);
  EXPECT_EQ(workspace.writes, std::vector<std::string>{"theme Dark"});
  EXPECT_EQ(app.assistants[0]->redraw_reasons.size(), 1u);
}

TEST_F(LookTest, DataViewTabsShareTheLookRecordThatTheLookWrites) {
  // The factory's look record, which every data view tab it made holds.
  state->kit = std::make_shared<DashboardKit>();
  state->kit->dataview = std::make_shared<dataview_tab::DataViewFactory>();
  // The pointer is taken before any change, so seeing the new values through it proves that the
  // record is written in place. Replacing it would leave existing tabs with the old look.
  const std::shared_ptr<dataview_tab::LookCell> cell = state->kit->dataview->look;
  apply_theme(app, 2, "input");
  EXPECT_EQ(cell->theme, 2u);
  apply_look(app, 0, 0, false, "input");
  EXPECT_EQ(cell->density, 0u);
  apply_theme(app, 4, "input");
  EXPECT_EQ(cell->theme, 1u);  // the kept value, not the asked one
  // A motion-only change leaves the density alone.
  apply_look(app, 0, 0, true, "input");
  EXPECT_EQ(cell->density, 0u);
}

TEST_F(LookTest, ThemeProvidersFollowTheThemeWithoutBeingRebuilt) {
  // Both providers are made once, before the theme changes, and the hub's is built on the
  // window's. Each call must therefore look up the current theme instead of returning one captured
  // here.
  const ThemeProvider window = window_theme_provider(state->theme_index);
  const ThemeProvider hub = hub_theme_provider(window);
  EXPECT_EQ(hub().at(ui_paint::slot::kWindow), (ui_paint::Rgba{255, 255, 255, 1.0f}));
  EXPECT_EQ(window().at(ui_paint::slot::kCanvas), ui_paint::Theme::light().at(ui_paint::slot::kCanvas));
  apply_theme(app, 1, "input");
  EXPECT_EQ(window().at(ui_paint::slot::kCanvas), ui_paint::Theme::dark().at(ui_paint::slot::kCanvas));
  // The hub look now sits on the dark canvas: its window colour is the
  // dark theme's raised colour, no longer white.
  const ui_paint::Rgba raised = ui_paint::Theme::dark().at(ui_paint::slot::kRaised);
  const ui_paint::Rgba got = hub().at(ui_paint::slot::kWindow);
  // A colour channel may be one level off the raised colour.
  EXPECT_NEAR(got.r, raised.r, 1);
  EXPECT_NEAR(got.g, raised.g, 1);
  EXPECT_NEAR(got.b, raised.b, 1);
}

TEST_F(LookTest, BeforeInitIsABrokenInvariant) {
  // Without the init record apply_look must panic rather than apply part of a look.
  app.init.reset();
  EXPECT_THROW(apply_look(app, 0, 0, false, "input"), base::Panic);
}

TEST(DerivedHubLook, WhiteOnALightCanvasElseTheRaisedColour) {
  const ui_paint::Theme light = derived_hub_theme(ui_paint::Theme::light());
  EXPECT_EQ(light.at(ui_paint::slot::kWindow), (ui_paint::Rgba{255, 255, 255, 1.0f}));
  for (const ui_paint::Theme& t : {ui_paint::Theme::dark(), ui_paint::Theme::terminal()}) {
    const ui_paint::Theme d = derived_hub_theme(t);
    const ui_paint::Rgba want = t.at(ui_paint::slot::kRaised);
    const ui_paint::Rgba got = d.at(ui_paint::slot::kWindow);
    EXPECT_NEAR(got.r, want.r, 1);
    EXPECT_NEAR(got.g, want.g, 1);
    EXPECT_NEAR(got.b, want.b, 1);
    // Alpha must match exactly, unlike the colour channels, and the panel colour passes through
    // unchanged.
    EXPECT_EQ(got.a, want.a);
    EXPECT_EQ(d.at(ui_paint::slot::kPanel), t.at(ui_paint::slot::kPanel));
  }
}

TEST(LookTables, LabelsFontPairsAndPresetColumns) {
  // Out-of-range indexes are treated differently by table. Theme wraps, so 5 becomes 2,
  // "Terminal"; size is clamped, so 9 gives "L", where wrapping would give index 0.
  EXPECT_EQ(theme_label(5), "Terminal");
  EXPECT_EQ(size_label(9), "L");
  EXPECT_EQ(font_label(1), "Geist");
  EXPECT_EQ(motion_label(true), "Reduced");
  EXPECT_EQ(font_set(0), (ui_core::FontSet{"IBM Plex Sans", "JetBrains Mono"}));
  EXPECT_EQ(font_set(1), (ui_core::FontSet{"Geist", "Geist Mono"}));
  EXPECT_EQ(font_set(2), (ui_core::FontSet{"Arial", "Courier New"}));
  EXPECT_EQ(font_set(9), font_set(2));
  EXPECT_EQ(viewer_metrics(0, true)[0], 14.5f);
  // Size 7 gives 16, neither the 14.5 of size 0 nor the 18 of size 2, so this table does not clamp
  // to the largest preset as size_label does.
  EXPECT_EQ(viewer_metrics(7, true)[0], 16.0f);
  EXPECT_EQ(viewer_metrics(1, true)[41], 12.0f);
  EXPECT_EQ(browser_metrics(0).text[0], (std::pair<float, float>{20.5f, 26}));
  EXPECT_EQ(browser_metrics(2).spacing[5], 18);
}

}  // namespace

namespace tavrin_client {
namespace {

// The workspace record's look texts by table: exact texts only.
TEST(RestoredLookTest, RecordTextsMapByTable) {
  // An absent text is nullopt, distinct from an empty one. A want_theme of nullopt means that the
  // record gives no theme to apply.
  struct Case {
    std::optional<std::string> theme, size, font, motion;
    std::optional<std::uint32_t> want_theme;
    std::uint32_t want_size, want_font;
    bool want_reduced;
  };
  // Matching is by label and case: "reduced" leaves full motion, and "Arial", a family name rather
  // than the label "System default", falls back to font 0.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, 0, false},
      {"Dark", "S", "Geist", "Reduced", 1u, 0, 1, true},
      {"Terminal", "L", "System default", "Full", 2u, 2, 2, false},
      {"Light", "M", "IBM Plex Sans", "reduced", 0u, 1, 0, false},
      // Lower case, longer or unknown texts: theme unchanged, size medium,
      // font the first.
      {"dark", "SS", "geist", std::nullopt, std::nullopt, 1, 0, false},
      {"", "", "Arial", "", std::nullopt, 1, 0, false},
  };
  for (const Case& c : cases) {
    const RestoredLook got = restored_look(true, c.theme, c.size, c.font, c.motion);
    EXPECT_TRUE(got.grid);
    // The streamed text names the failing case, with "-" for an absent one so that it differs from
    // an empty text.
    EXPECT_EQ(got.theme, c.want_theme) << c.theme.value_or("-");
    EXPECT_EQ(got.size, c.want_size) << c.size.value_or("-");
    EXPECT_EQ(got.font, c.want_font) << c.font.value_or("-");
    EXPECT_EQ(got.reduced_motion, c.want_reduced) << c.motion.value_or("-");
  }
}

}  // namespace
}  // namespace tavrin_client
