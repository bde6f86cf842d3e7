// The settings dialog's press and release rules, its size from its labels,
// its "Teams & people…" opening the Teams & people window, and that
// window's resize directions.
#include <gtest/gtest.h>

#include <cmath>

#include "mock_client_run.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/team_host.hpp"
#include "tavrin-client/teams_window_host.hpp"
#include "text-engine/testing/fonts.hpp"

namespace {

using namespace tavrin_client;

const ui_paint::Rect kScreen{0, 0, 1000, 700};

struct SettingsDialog : ::testing::Test {
  ModalHost host{base::CivilDate{2026, 8, 5}};
  SettingsWindow& w = host.settings;
  void SetUp() override {
    ASSERT_TRUE(settings_window::open(host, 1, 1, 0, false));  // Dark, M
    w.prepare(test_fonts());
  }
  std::pair<float, float> item(std::size_t row, std::size_t i) {
    const ui_paint::Rect s = w.layout(kScreen).strips[row];
    w.rows[row].strip.rect = s;
    const ui_paint::Rect r = w.rows[row].strip.segment_rect(i);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void click(std::pair<float, float> at) { click(at, at); }
  void click(std::pair<float, float> down, std::pair<float, float> up) {
    w.pointer_down(kScreen, down.first, down.second);
    w.pointer_up(kScreen, up.first, up.second);
  }
};

TEST_F(SettingsDialog, OnlyAReleaseOnTheSameOtherItemRaisesAnEvent) {
  click(item(kThemeRow, 1));  // "Dark", already chosen
  EXPECT_FALSE(w.take_pending(kThemeRow));
  click(item(kThemeRow, 0), item(kThemeRow, 2));  // pressed "Light", released on "Terminal"
  EXPECT_FALSE(w.take_pending(kThemeRow));
  click(item(kThemeRow, 0));  // "Light"
  EXPECT_EQ(w.take_pending(kThemeRow), 0u);
  EXPECT_FALSE(w.take_pending(kThemeRow));
  EXPECT_TRUE(w.open);
}

TEST_F(SettingsDialog, DoneAndTeamsCloseOnlyOnTheirOwnRelease) {
  const SettingsLayout L = w.layout(kScreen);
  click({L.done.x + 5, L.done.y + 5}, {L.done.x - 40, L.done.y - 40});
  EXPECT_TRUE(w.open);
  // The frame's title: a move, never a click of anything under it.
  const ui_paint::Rect f = L.frame.frame;
  w.pointer_down(kScreen, f.x + 60, f.y + 10);
  w.pointer_move(kScreen, f.x + 90, f.y + 30);
  w.pointer_up(kScreen, f.x + 90, f.y + 30);
  EXPECT_TRUE(w.open);
  const SettingsLayout moved = w.layout(kScreen);
  EXPECT_EQ(moved.frame.frame.x, f.x + 30);
  // "Teams & people…": the request is set and the dialog closes in one click.
  click({moved.teams.x + 5, moved.teams.y + 5});
  EXPECT_TRUE(w.teams_requested);
  EXPECT_FALSE(w.open);
}

TEST_F(SettingsDialog, LongLabelsWidenTheDialogNeverBelow380AndTheHeightStays290) {
  // Short labels never make it narrower than 380.
  for (ChoiceRow& row : w.rows)
    for (auto& c : row.choices) c = "A";
  w.restyle = true;
  w.prepare(test_fonts());
  EXPECT_EQ(w.frame.rect(kScreen).frame.width, kSettingsWidth);
  host.settings = SettingsWindow::make();
  ASSERT_TRUE(settings_window::open(host, 1, 1, 0, false));
  w.prepare(test_fonts());
  const float before = w.frame.rect(kScreen).frame.width;
  EXPECT_GE(before, kSettingsWidth);
  EXPECT_EQ(w.frame.rect(kScreen).frame.height, kSettingsHeight);
  w.rows[kFontRow].choices = {"A very long font family name indeed", "Geist", "System default font of this machine"};
  w.restyle = true;
  w.prepare(test_fonts());
  const ui_paint::Rect f = w.frame.rect(kScreen).frame;
  EXPECT_GT(f.width, before);
  EXPECT_EQ(f.height, kSettingsHeight);
  EXPECT_EQ(w.frame.min_size.first, f.width);
  // Placement: the rows 38 apart, 28 high, 72 in from the captions.
  const SettingsLayout L = w.layout(kScreen);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(L.strips[i].y - L.strips[i - 1].y, 38);
  EXPECT_EQ(L.strips[0].x - L.titles[0].x, 72);
  EXPECT_EQ(L.strips[0].height, 28);
  EXPECT_EQ(L.teams.y - L.strips[0].y, 152);
  EXPECT_EQ(f.right() - L.done.right(), 16);
  EXPECT_EQ(f.bottom() - L.done.bottom(), 16);
  EXPECT_GE(L.strips[kFontRow].right(), L.strips[kSizeRow].right());
}

// The size setting reaches the dialog: at L its text, rows and frame are
// M's scaled by 15/13 (and back at M), the labels shaped again; the
// main window's question box takes the same factor.
TEST_F(SettingsDialog, TheSizeScalesTheDialogAndTheQuestionBox) {
  const SettingsLayout at_m = w.layout(kScreen);
  const float m_width = at_m.frame.frame.width, m_label = w.rows[kFontRow].title_label->font_size;
  w.set_scale(size_scale(2));
  w.prepare(test_fonts());
  const SettingsLayout at_l = w.layout(kScreen);
  EXPECT_EQ(at_l.frame.frame.height, std::round(kSettingsHeight * 15 / 13));
  EXPECT_GT(at_l.frame.frame.width, m_width);
  EXPECT_EQ(w.frame.min_size.second, at_l.frame.frame.height);
  EXPECT_EQ(at_l.strips[1].y - at_l.strips[0].y, std::round(38.f * 15 / 13));
  EXPECT_EQ(w.rows[kFontRow].title_label->font_size, 15);
  // Every choice keeps its whole label inside its item.
  for (const ChoiceRow& row : w.rows)
    for (std::size_t i = 0; i < row.choices.size(); ++i)
      EXPECT_LT(row.choice_labels[i].shown_width, row.strip.widths[i]) << row.choices[i];
  w.set_scale(size_scale(1));
  w.prepare(test_fonts());
  EXPECT_EQ(w.layout(kScreen).frame.frame.width, m_width);
  EXPECT_EQ(w.rows[kFontRow].title_label->font_size, m_label);

  ui_core::Prompt prompt = ui_core::Prompt::make();
  const ui_core::Prompt m = ui_core::Prompt::make();
  size_prompt(prompt, 2);
  EXPECT_EQ(prompt.font_size, 15);
  EXPECT_EQ(prompt.preferred_width, std::round(m.preferred_width * 15 / 13));
  EXPECT_GT(prompt.button_height, m.button_height);
  size_prompt(prompt, 1);
  EXPECT_EQ(prompt.font_size, m.font_size);
  EXPECT_EQ(prompt.preferred_width, m.preferred_width);
}

// The Dashboards window opens at 900 x 560 (least 560 x 340), which S and M
// fill; L takes a larger one.
TEST(BrowserWindowSize, GrowsOnlyAtL) {
  EXPECT_EQ(browser_window_size(0), browser_window_size(1));
  EXPECT_EQ(browser_window_size(1).width, 900);
  EXPECT_EQ(browser_window_size(1).min_height, 340);
  EXPECT_GT(browser_window_size(2).width, 900);
  EXPECT_GT(browser_window_size(2).height, 560);
  EXPECT_GT(browser_window_size(2).min_width, 560);
}

TEST(TeamsWindowHost, ResizeDirections) {
  using D = window_loop::ResizeDirection;
  EXPECT_EQ(teams_resize_direction(1, 0), D::East);
  EXPECT_EQ(teams_resize_direction(-1, 0), D::West);
  EXPECT_EQ(teams_resize_direction(0, -1), D::North);
  EXPECT_EQ(teams_resize_direction(-1, -1), D::NorthWest);
  EXPECT_EQ(teams_resize_direction(1, 1), D::SouthEast);
  EXPECT_EQ(teams_resize_direction(-1, 1), D::SouthWest);
}

// "Teams & people…" in a booted client: one click closes the settings dialog
// and the follow-up opens the Teams & people window (shown, brought forward);
// its close button closes the body and the next sync hides the window.
struct TeamsFromSettings : testing_support::MockClientRun {
  TeamsFromSettings() : MockClientRun(true) {}
};

TEST_F(TeamsFromSettings, OneClickClosesTheDialogAndOpensTheWindow) {
  state->teams = make_team_host(nullptr);
  ASSERT_TRUE(boot_teams_window(app));
  ui_shell::SecondaryWindow teams;
  teams.window_id = 9;
  app.teams = std::move(teams);
  TeamsHost* host = teams_host(app);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(hooks->secondary_body(app, ui_shell::window_kinds::kTeams, 0), host);
  EXPECT_FALSE(host->window().is_open());

  ModalHost& modal = root->modal;
  ASSERT_TRUE(settings_window::open(modal, 0, 1, 0, false));
  modal.settings.prepare(test_fonts());
  const ui_paint::Rect screen{0, 0, 1600, 900};
  const SettingsLayout L = modal.settings.layout(screen);
  modal.settings.pointer_down(screen, L.teams.x + 5, L.teams.y + 5);
  modal.settings.pointer_up(screen, L.teams.x + 5, L.teams.y + 5);
  EXPECT_FALSE(modal.settings.open);
  app.shell_commands.clear();
  EXPECT_TRUE(teams_follow_up(app, modal));
  EXPECT_TRUE(host->window().is_open());
  EXPECT_TRUE(app.teams->visible);
  ASSERT_FALSE(app.shell_commands.empty());
  EXPECT_EQ(app.shell_commands.back().kind, ui_shell::ShellCommand::Kind::Focus);
  EXPECT_EQ(printed.find("no Teams window"), std::string::npos);

  // A frame of the shown window, after the slot pump's model steps (the
  // mock answers one pump later), records its picture.
  for (int i = 0; i < 2; ++i) state->teams->feed->borrow()->pump(0);
  host->frame(1.f / 60, teams_window::kWidth, teams_window::kHeight);
  ASSERT_TRUE(host->recorder().picture());
  EXPECT_EQ(host->window().pane().list_rows().size(), 3u);

  // The close button: closed, then hidden by the sync.
  host->close_by_user();
  EXPECT_TRUE(host->take_close());
  hooks->sync_teams_window(app);
  EXPECT_FALSE(app.teams->visible);
}

}  // namespace
