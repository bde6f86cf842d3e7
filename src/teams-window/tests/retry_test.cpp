// The Teams & people window while the access service fails the first
// answers of its team lists: the window's status line names what is missing
// and says it retries, and it goes once the retried lists arrive, with the
// lists filled in. The live team feed runs the access machine against the
// loopback back-end's access world behind the fault proxy.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "access-mock/mock_access.hpp"
#include "access_world.hpp"
#include "auth/rest.hpp"
#include "fault_proxy.hpp"
#include "machine-shell/ports.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "teams-window/teams_window.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/retry_line.hpp"

namespace teams_window {
namespace {

using namespace std::chrono_literals;

TEST(TeamsWindowRetry, TheStatusLineNamesWhatIsMissingUntilTheRetryFillsItIn) {
  // The lists' answers are spoilt until the window has shown the line: a
  // fixed number of spoilt answers could all be retried (a second after
  // each) before a loaded machine's first whole answer, and the line would
  // never be due.
  const test_support::Fault faults[] = {test_support::Fault::Cut, test_support::Fault::Retyped,
                                        test_support::Fault::Dropped};
  for (const auto fault : faults) {
    SCOPED_TRACE(std::string(test_support::fault_name(fault)));
    fake_backend::FakeBackend backend;
    fake_backend::serve_access_world(backend);
    test_support::FaultProxy proxy(backend.rest_url());
    // The first answers of the teams' member and grant lists.
    proxy.add_rule({fault, 1'000'000, 0, "/api/auth/role/", 1000ms});
    auth::RestConfig config;
    config.base_url = proxy.url();
    config.timeout = 400ms;
    config.stop_wait = 3000ms;
    auto client = std::make_shared<auth::RestClient>(config);
    auto pool = std::make_shared<machine_shell::testing::ManualPool>();
    testing::internal::CaptureStderr();
    auto feed = team_slot::TeamFeed::go_live(nullptr, machine_shell::rest_port(client), pool);
    feed->ingest(auth::event::Authenticated{"ann@example.test", "1"});
    identity_core::Directory directory;
    const auto people = access_mock::seed_people();
    directory.apply(identity_core::directory_event::Me{people[0]});
    directory.apply(identity_core::directory_event::Users{people});
    text_engine::FontSystem& fonts = test_fonts();
    TeamsWindow window{feed, &directory, fonts};
    window.open();

    std::vector<std::string> lines;  // each status line shown, in order
    auto frame = [&] {
      {
        auto f = feed->borrow();
        auto& shell = f->live()->shell();
        const auto now = machine_shell::now_ms(std::chrono::system_clock::now());
        if (const auto due = shell.next_due(); due && *due <= now) shell.schedule_pump();
        pool->run_all();
        f->model.pump(*f->backend, now);
      }
      window.sync(fonts);
      window.set_bounds({0, 0, 1000, 640}, fonts);
      window.apply_look(1.f / 60, {ui_paint::Theme::light(), 1, 1}, fonts);
      window.prepare(fonts, 1);
      const std::string s = window.pane().status_text();
      if (lines.empty() || lines.back() != s) lines.push_back(s);
      if (!s.empty()) proxy.clear_rules();  // the retries are answered from now on
    };
    auto whole = [&] {
      auto f = feed->borrow();
      if (f->model.teams.empty() || !f->model.missing.empty()) return false;
      for (const auto& t : f->model.teams)
        if (!t.admins && t.members.empty()) return false;
      return true;
    };
    bool done = false;
    for (int i = 0; i < 2000 && !done; ++i) {
      frame();
      done = whole() && window.pane().status_text().empty() && lines.size() >= 3;
      std::this_thread::sleep_for(10ms);
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done) << "lines seen: " << lines.size();
    EXPECT_GE(proxy.spoilt(fault), 1u);
    // Nothing, then the line while the lists are retried, then nothing again.
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(lines.back(), "");
    bool named = false;
    for (const std::string& l : lines) {
      if (l.empty()) continue;
      EXPECT_EQ(l.rfind("The ", 0), 0u) << l;
      EXPECT_TRUE(l.ends_with(" could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6")) << l;
      named = named || l.find("the members of") != std::string::npos || l.find("The members of") != std::string::npos ||
              l.find("the access of") != std::string::npos || l.find("The access of") != std::string::npos;
    }
    EXPECT_TRUE(named);
    // The band is gone with the line: the lists reach the body's foot again.
    EXPECT_EQ(window.pane().status_rect().height, 0.f);
    pool->discard();
  }
}

TEST(TeamsWindowRetry, MissingPartsReadAsOneLine) {
  using ui_core::missing_line;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"the team list"}, "The team list could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6"},
      {{"the members of Quant", "your own access"},
       "The members of Quant and your own access could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6"},
      {{"the members of Quant", "the access of Quant", "your own access"},
       "The members of Quant, the access of Quant and your own access could not be loaded \xE2\x80\x94 "
       "retrying\xE2\x80\xA6"},
  };
  for (const auto& [parts, want] : cases) EXPECT_EQ(missing_line(parts), want);
}

}  // namespace
}  // namespace teams_window
