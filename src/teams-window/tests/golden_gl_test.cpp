// Golden pictures of the Teams & people window as a user sees it at its
// opening size on a 1600 by 900 screen: in a mock run the teams list with
// "quant" selected (docs/teams-window.png) and the people list
// (docs/teams-window-people.png), and the status line while a list is
// fetched again (docs/teams-window-retrying.png; wrapped in the smallest
// window, docs/teams-window-retrying-wrapped.png), two long team names cut
// with "…" (docs/teams-window-long-names.png); in a live run against the loopback
// back-end's worlds as the fake-backend program serves them, the service's
// teams over the service's directory (docs/live-teams-window.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <variant>

#include "access-mock/mock_access.hpp"
#include "access_world.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "fake_backend.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-user/tavrin_user.hpp"
#include "teams-window/teams_window.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace teams_window {
namespace {

using namespace std::chrono_literals;

identity_core::Directory seeded_directory() {
  identity_core::Directory d;
  const auto people = access_mock::seed_people();
  d.apply(identity_core::directory_event::Me{people[0]});
  d.apply(identity_core::directory_event::Users{people});
  return d;
}

// The window where the boot places it on a 1600 by 900 screen.
constexpr Rect kWindow{350, 140, kWidth, kHeight};

class TeamsWindowGolden : public gpu_testing::GlDeviceTest {
 protected:
  void run_frames(TeamsWindow& w, team_slot::TeamFeed& feed, int n, Rect window = kWindow) {
    auto& fonts = test_fonts();
    for (int i = 0; i < n; ++i) {
      {
        auto f = feed.borrow();
        f->model.pump(*f->backend, i);
      }
      w.sync(fonts);
      w.set_bounds(window, fonts);
      w.apply_look(1.f, {ui_paint::Theme::light(), 1, 1}, fonts);
      w.prepare(fonts, 1);
    }
  }
  void expect(TeamsWindow& w, const std::string& picture) {
    auto& fonts = test_fonts();
    const ui_paint::Palette desk = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
    ui_paint_testing::RenderOptions options;
    options.clear = desk.clear;
    // The body, then the floating layer over it, as the window's picture has them.
    const auto frame = ui_paint_testing::render_ui(
        *device_, options,
        {[&](ui_paint::UiPainter& p) { w.paint(p, fonts); }, [&](ui_paint::UiPainter& p) { w.paint_floating(p, fonts); }});
    ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture(picture));
  }
  access_core::TeamId team(team_slot::TeamFeed& feed, std::string_view name) {
    auto f = feed.borrow();
    for (const auto& t : f->model.teams)
      if (t.name == name) return t.id;
    return 0;
  }
  // The mock's window, native, with the "quant" team shown.
  std::unique_ptr<TeamsWindow> quant_window(const std::shared_ptr<team_slot::TeamFeed>& feed,
                                            const identity_core::Directory& directory) {
    auto w = std::make_unique<TeamsWindow>(feed, &directory, test_fonts());
    w->set_native(true);
    run_frames(*w, *feed, 3);
    w->show_team(team(*feed, "quant"));
    run_frames(*w, *feed, 2);
    return w;
  }
  void select_member(TeamsWindow& w, const std::string& email) {
    auto& fonts = test_fonts();
    for (const auto& r : w.pane().page_rows())
      if (r.person.text == email) {
        const auto rect = w.pane().member_grid.row_rect(r.key);
        ASSERT_TRUE(rect);
        w.pointer_down(rect->x + 60, rect->y + 6, fonts);
        w.pointer_up(rect->x + 60, rect->y + 6, fonts);
      }
  }
};

TEST_F(TeamsWindowGolden, MockTeamsListWithQuantSelected) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = seeded_directory();
  const auto window = quant_window(feed, directory);
  TeamsWindow& w = *window;
  select_member(w, "piet.de.vries@tavrin.example");
  run_frames(w, *feed, 20);
  ASSERT_EQ(w.pane().heading_text(), "quant");
  ASSERT_TRUE(w.pane().manager_button.shown);
  expect(w, "teams-window.png");
}

// The teams as the live machine publishes them while the member lists of
// `unread` are fetched again: empty, and marked as not read.
void members_unread(team_slot::TeamFeed& feed, std::vector<std::string> missing,
                    std::initializer_list<std::string_view> unread) {
  auto f = feed.borrow();
  access_core::event::Teams partial{f->model.teams, f->model.is_admin, std::move(missing)};
  for (auto& t : partial.teams)
    if (std::find(unread.begin(), unread.end(), t.name) != unread.end()) {
      t.members.clear();
      t.managers.clear();
      t.members_known = false;
    }
  f->model.apply_event(std::move(partial));
}

// While the service's members of "quant" are fetched again, the status line
// along the window's foot says so, and quant's row and page say its count is
// not known yet where they once read "0 members"
// (docs/teams-window-retrying.png).
TEST_F(TeamsWindowGolden, TheStatusLineWhileAListIsRetried) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = seeded_directory();
  const auto window = quant_window(feed, directory);
  TeamsWindow& w = *window;
  members_unread(*feed, {"the members of quant"}, {"quant"});
  run_frames(w, *feed, 20);
  ASSERT_EQ(w.pane().status_text(), "The members of quant could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6");
  ASSERT_EQ(w.pane().summary_text(), "Team \xC2\xB7 members not known yet \xC2\xB7 you manage this team");
  expect(w, "teams-window-retrying.png");
}

// Every team's members, two access lists and the people directory missing
// in the window at its smallest: the line takes as many lines as it needs,
// and its end (that it is tried again) is on the screen
// (docs/teams-window-retrying-wrapped.png).
TEST_F(TeamsWindowGolden, TheStatusLineWrapsInTheSmallestWindow) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  identity_core::Directory directory = seeded_directory();
  directory.apply(identity_core::directory_event::ListingMissing{});
  const Rect small{350, 140, kMinWidth, kMinHeight};
  auto w = std::make_unique<TeamsWindow>(feed, &directory, test_fonts());
  w->set_native(true);
  run_frames(*w, *feed, 3, small);
  w->show_team(team(*feed, "quant"));
  members_unread(*feed,
                 {"the members of Admins", "the members of quant", "the members of research", "the access of quant",
                  "the access of research", "your own access"},
                 {"Admins", "quant", "research"});
  run_frames(*w, *feed, 20, small);
  const std::vector<std::string> lines = w->pane().status_lines();
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (const std::string& l : lines) joined += (joined.empty() ? "" : " ") + l;
  EXPECT_EQ(joined, w->pane().status_text());
  EXPECT_TRUE(lines.back().ends_with("could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6")) << lines.back();
  EXPECT_NE(w->pane().status_text().find("and the people directory"), std::string::npos);
  // The band holds every line, and the lists end above it.
  const auto& m = w->pane().metrics();
  EXPECT_EQ(w->pane().status_rect().height, float(lines.size()) * m.text.small_line + 2 * m.gap());
  EXPECT_LE(w->pane().splitter.rect.bottom(), w->pane().status_rect().y);
  for (const auto& r : w->pane().list_rows()) EXPECT_TRUE(r.second.starts_with("members not known yet")) << r.second;
  expect(*w, "teams-window-retrying-wrapped.png");
}

TEST_F(TeamsWindowGolden, MockPeopleList) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = seeded_directory();
  TeamsWindow w(feed, &directory, test_fonts());
  w.set_native(true);
  w.open();
  run_frames(w, *feed, 3);
  w.pane().show_people(true);
  run_frames(w, *feed, 2);
  for (const auto& r : w.pane().list_rows())
    if (r.principal.text == "lea.moreau@tavrin.example") {
      const auto rect = w.pane().list_grid.row_rect(r.key);
      ASSERT_TRUE(rect);
      w.pointer_down(rect->x + 60, rect->y + 6, test_fonts());
      w.pointer_up(rect->x + 60, rect->y + 6, test_fonts());
    }
  run_frames(w, *feed, 20);
  ASSERT_EQ(w.pane().list_rows().size(), 7u);
  ASSERT_EQ(w.pane().page_rows().size(), 2u);
  expect(w, "teams-window-people.png");
}

// The quant team's member search with "a" typed: the drop-down's rows show
// each person's name over their e-mail beside the avatar, the Add button at
// the row's end; the pointer rests on the splitter, whose handle is
// highlighted (docs/teams-window-suggestions.png).
TEST_F(TeamsWindowGolden, MemberSearchSuggestionsAndTheHoveredSplitter) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = seeded_directory();
  const auto window = quant_window(feed, directory);
  TeamsWindow& w = *window;
  const Rect field = w.pane().member_search.field.rect;
  ASSERT_GT(field.width, 0);
  w.pointer_down(field.x + 10, field.y + field.height / 2, test_fonts());
  w.pointer_up(field.x + 10, field.y + field.height / 2, test_fonts());
  ASSERT_TRUE(w.key(access_pane::TeamsKey::typed("a"), test_fonts()));
  run_frames(w, *feed, 2);
  const Rect d = w.pane().splitter.divider_rect();
  w.pointer_move(d.x + d.width / 2, d.y + 200, test_fonts());
  run_frames(w, *feed, 20);
  ASSERT_GE(w.pane().suggestion_rows().size(), 2u);
  ASSERT_EQ(w.pane().handle_fade(), 1);
  expect(w, "teams-window-suggestions.png");
}

// "New team" on the mock's window: the name prompt before a name is typed,
// its "Create team" button disabled with its label still readable
// (docs/teams-window-new-team.png).
TEST_F(TeamsWindowGolden, TheNewTeamPromptWithCreateTeamDisabled) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = seeded_directory();
  const auto window = quant_window(feed, directory);
  TeamsWindow& w = *window;
  w.pane().open_new_team(test_fonts());
  run_frames(w, *feed, 40);
  ASSERT_TRUE(w.pane().prompt_open());
  ASSERT_EQ(w.pane().prompt.buttons.size(), 2u);
  ASSERT_EQ(w.pane().prompt.buttons[1].enabled, 0);
  expect(w, "teams-window-new-team.png");
}

// Two teams whose long names differ only at their ends: the page's heading
// and the list's rows cut each where it no longer fits, with "…", so
// neither reads as a whole name it is not (docs/teams-window-long-names.png).
TEST_F(TeamsWindowGolden, LongTeamNamesAreCutWithAnEllipsis) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = seeded_directory();
  const auto window = quant_window(feed, directory);
  TeamsWindow& w = *window;
  const std::string stem = "Foreign exchange options, rates and structured products trading desk \xE2\x80\x94 ";
  for (const char* office : {"London office", "Singapore office"}) {
    auto f = feed->borrow();
    f->model.apply_intent(access_pane::intent::CreateTeam{stem + office});
  }
  run_frames(w, *feed, 4);
  w.show_team(team(*feed, stem + "Singapore office"));
  run_frames(w, *feed, 20);
  ASSERT_EQ(w.pane().heading_text(), stem + "Singapore office");
  expect(w, "teams-window-long-names.png");
}

// What a live run shows: the world the fake-backend program serves (the
// dashboard world's directory of three, the access world's teams, signed in
// as Ana Lind), the directory as the live user service reads it, and the
// team she manages, "research", with Kenji Sato selected. Léa Moreau is a
// member the directory does not list, so her row reads as the service names
// her, by e-mail; the mock's directory lists everyone.
TEST_F(TeamsWindowGolden, LiveRunShowsTheServicesTeamsAndPeople) {
  fake_backend::FakeBackend fake;
  fake_backend::serve_dashboard_world(fake, fake_backend::sample_dashboard_world());
  fake_backend::serve_access_world(fake);
  fake_backend::LiveSession live_session(fake, {.folder_prefix = "teams-window-live"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  auto pool = std::make_shared<machine_shell::testing::LaneThread>([] {});
  testing::internal::CaptureStderr();
  {
    // The directory as the live user service reads it.
    identity_core::Directory directory;
    auto users = tavrin_user::UserShell::spawn(machine_shell::rest_port(client));
    ASSERT_TRUE(users.has_value()) << users.error();
    users->start();
    bool me = false;
    for (int i = 0; i < 2000 && (!me || directory.people().empty()); ++i) {
      users->pump();
      for (tavrin_user::UserEvent& e : users->take_events()) {
        if (auto* m = std::get_if<tavrin_user::user_event::Me>(&e)) {
          directory.apply(identity_core::directory_event::Me{std::move(m->user)});
          me = true;
        } else if (auto* d = std::get_if<tavrin_user::user_event::Directory>(&e)) {
          directory.apply(identity_core::directory_event::Users{std::move(d->users)});
        }
      }
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(me);
    ASSERT_EQ(directory.people().size(), fake_backend::sample_dashboard_world().people.size());

    auto feed = team_slot::TeamFeed::go_live(machine_shell::session_port(session.shared()),
                                             machine_shell::rest_port(client), pool);
    TeamsWindow w(feed, &directory, test_fonts());
    w.set_native(true);
    const auto pump_until = [&](auto done) {
      for (int i = 0; i < 2000 && !done(); ++i) {
        for (auto& e : session.take_events()) feed->ingest(std::move(e));
        {
          auto f = feed->borrow();
          f->sync_directory(directory.revision(), directory);
        }
        run_frames(w, *feed, 1);
        std::this_thread::sleep_for(5ms);
      }
      return done();
    };
    ASSERT_TRUE(pump_until([&] {
      auto f = feed->borrow();
      return f->model.teams.size() == 3;
    }));
    w.show_team(team(*feed, "research"));
    run_frames(w, *feed, 2);
    select_member(w, "kenji.sato@tavrin.example");
    run_frames(w, *feed, 20);
    ASSERT_EQ(w.pane().heading_text(), "research");
    expect(w, "live-teams-window.png");
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace teams_window
