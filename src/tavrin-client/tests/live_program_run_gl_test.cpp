// The real client in a LIVE run against the fake-backend program's default
// worlds (the same worlds the program serves, not seeded by the test), in a
// child process of this test, driven the way a user drives it: pointer
// clicks on the rail, the Studio's tabs and the composer, keys typed into
// the Hub's composer and the assistant window. The Hub shows general's
// history and a message sent lands after it with the service's time
// (golden docs/live-program-hub.png); the Vezevuru RA answers what was typed
// into it; each of the Studio's four sections shows the service's content
// (goldens docs/live-program-studio-{define,wire,run,data}.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auth/credential.hpp"
#include "fake_backend.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/shell.hpp"
#include "os/env.hpp"
#include "program_run.hpp"
#include "program_worlds.hpp"
#include "scripted_client.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-hub/live.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client {
namespace {

using namespace scripted_client;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

constexpr const char* kRestVariable = "TAVRIN_LIVE_PROGRAM_REST";
constexpr const char* kChatVariable = "TAVRIN_LIVE_PROGRAM_CHAT";
// The service's clock: 2026-08-05 09:30 UTC, after general's morning lines.
constexpr std::int64_t kServiceNow = 1785922200000;

// The rail's entries and the Studio's tabs where a 1600 x 900 main window
// puts them (logical pixels).
struct At {
  float x, y;
};
constexpr At kRailAi{42, 280}, kRailHub{42, 461}, kRailStudio{42, 531};
constexpr At kTabWire{738, 24}, kTabRun{832, 24}, kTabData{925, 24};
constexpr At kHubComposer{989, 846};

std::vector<ShellInputEvent> click(At at) {
  return {pointer(K::PointerMoved, at.x, at.y), pointer(K::PointerDown, at.x, at.y), pointer(K::PointerUp, at.x, at.y)};
}

// Each character pressed and released, then Enter.
std::vector<ShellInputEvent> type_and_enter(std::string_view text) {
  std::vector<ShellInputEvent> out;
  for (char c : text) {
    const std::string one(1, c);
    out.push_back(key(one.c_str(), true));
    out.push_back(key(one.c_str(), false));
  }
  for (const bool pressed : {true, false}) {
    ShellInputEvent e;
    e.kind = K::Key;
    e.key.named = window_loop::key::kEnter;
    e.key.pressed = pressed;
    out.push_back(e);
  }
  return out;
}

// The live hub's transcript item whose body starts with `text`, if any.
const hub::TranscriptItem* live_item(ui_shell::App& app, std::string_view text) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  if (live == nullptr || !live->hub.model) return nullptr;
  for (const auto& [id, item] : live->hub.model->items)
    if (std::string_view(item.body).starts_with(text)) return &item;
  return nullptr;
}

class LiveProgramRun : public RunFolder {
 protected:
  LiveProgramRun() : RunFolder("TAVRIN_LIVE_PROGRAM_DIR", "live-program") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    // The parent serves the program's default worlds for the child.
    backend_ = std::make_unique<fake_backend::FakeBackend>();
    fake_backend::ProgramWorldOptions options;
    options.clock = [] { return kServiceNow; };
    worlds_ = fake_backend::serve_program_worlds(*backend_, options);
    fake_backend::RegistrationAnswer answer;
    answer.user_email = worlds_->user_email();
    answer.secure_id = "tok-program-run";
    backend_->set_registration(fake_backend::RegistrationMode::Answer, answer);
    worlds_->start_pushing();
    ASSERT_EQ(::setenv(kRestVariable, backend_->rest_url().c_str(), 1), 0);
    ASSERT_EQ(::setenv(kChatVariable, backend_->chat_url().c_str(), 1), 0);
    const os::Env env = os::Env::from_map({{"XDG_DATA_HOME", (dir_ / "data").string()}});
    auto path = auth::session::secret_path("PROD", env);
    ASSERT_TRUE(path) << "no credential path";
    std::ofstream(*path) << answer.secure_id << "\n";
  }
  void TearDown() override {
    if (owner_) {
      ::unsetenv(kRestVariable);
      ::unsetenv(kChatVariable);
    }
    worlds_.reset();
    if (backend_) backend_->stop();
    RunFolder::TearDown();
  }
  // The child's run: live against the parent's back-end, the script
  // starting once the service's three dashboards are on the ring.
  [[noreturn]] void run_live(std::vector<Step> steps) {
    const char* rest = std::getenv(kRestVariable);
    const char* chat = std::getenv(kChatVariable);
    // A live run logs from its first reply on, as the program does: the log
    // goes to the run's own folder.
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    static LogSetup log = setup_logging();
    run_client(dir_, "ring", std::move(steps), {},
               {{"TAVRIN_LIVE", "1"}, {"REST_URL", rest ? rest : ""}, {"CHAT_URL", chat ? chat : ""}}, 3);
  }
  void expect_picture(const char* golden) {
    program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture(golden));
  }

  std::unique_ptr<fake_backend::FakeBackend> backend_;
  std::unique_ptr<fake_backend::ProgramWorlds> worlds_;
};

// The Hub by a click on its rail entry: general (the first channel) with
// its history; a message typed into the composer and entered lands after
// the history with the time the service stamped it with.
// Disabled in the suite: run alone it passes in about 16 s, but inside a
// full parallel run its script waits forever for a step (the history or the
// sent message never reaches the live hub's model), and the cause is not
// found yet. Run it with --gtest_also_run_disabled_tests.
TEST_F(LiveProgramRun, DISABLED_TheHubShowsHistoryAndASentMessageInPlaceWithItsTime) {
  const auto history_shown = [](ui_shell::App& app) { return live_item(app, "Morning from Ana Lind") != nullptr; };
  const auto sent_shown = [](ui_shell::App& app) {
    const hub::TranscriptItem* sent = live_item(app, "Desk is open");
    const hub::TranscriptItem* last = live_item(app, "Morning from Kenji Sato");
    if (sent == nullptr || last == nullptr) return false;
    std::fprintf(stderr, "[test] sent at %lld, after the history: %s\n", static_cast<long long>(sent->time_ms),
                 sent->time_ms > last->time_ms ? "yes" : "no");
    return true;
  };
  // A step's `ready` is what it waits for before its events.
  EXPECT_EXIT(run_live({{[](ui_shell::App&) { return click(kRailHub); }, true},
                        {[](ui_shell::App&) { return click(kHubComposer); }, true, history_shown},
                        {[](ui_shell::App&) { return type_and_enter("Desk is open"); }, true},
                        {nullptr, true, sent_shown}}),
              ::testing::ExitedWithCode(0), "\\[test\\] sent at 1785922200000, after the history: yes");
  if (owner_) {
    const std::vector<std::string> sent = {"Desk is open"};
    bool found = false;
    for (const fake_backend::Frame& f : backend_->frames())
      found = found || (f.type == "SendEventRequestDTO" && f.text.find("Desk is open") != std::string::npos);
    EXPECT_TRUE(found) << "the message never reached the service";
    expect_picture("live-program-hub.png");
  }
}

// The rail's AI entry opens the Vezevuru RA on the hub's assistant session;
// what is typed into its window and entered is answered by the session.
TEST_F(LiveProgramRun, TheAssistantAnswersWhatTheUserTyped) {
  const auto live_conversation = [](ui_shell::App& app) {
    AssistantHost* ra = assistant_host(app, 0);
    return ra != nullptr && ra->window().is_open() && ra->window().shown().code == 2 && app.assistants[0];
  };
  const auto into_assistant = [](ui_shell::App& app) { return app.assistants[0]->window_id; };
  const auto answered = [](ui_shell::App& app) {
    const hub::TranscriptItem* answer = live_item(app, "You asked: \u201chello there\u201d");
    if (answer == nullptr) return false;
    std::fprintf(stderr, "[test] the assistant answered: %s\n", answer->body.c_str());
    return true;
  };
  Step type{[](ui_shell::App&) { return type_and_enter("hello there"); }, true, live_conversation};
  type.target = into_assistant;
  EXPECT_EXIT(run_live({{[](ui_shell::App&) { return click(kRailAi); }, true}, std::move(type),
                        {nullptr, true, answered}}),
              ::testing::ExitedWithCode(0), "\\[test\\] the assistant answered: You asked: ");
}

// The Studio by its rail entry opens on Define: the built-in catalogue as
// the service's library.
TEST_F(LiveProgramRun, TheStudiosDefineSectionShowsTheServicesLibrary) {
  EXPECT_EXIT(run_live({{[](ui_shell::App&) { return click(kRailStudio); }, true, {}, 90}}),
              ::testing::ExitedWithCode(0), "");
  if (owner_) expect_picture("live-program-studio-define.png");
}

// Each of the other sections by its tab: the wire's schedules, the agents,
// the data store.
struct SectionCase {
  const char* name;
  At tab;
  const char* golden;
};

class LiveProgramSection : public LiveProgramRun, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(LiveProgramSection, TheStudiosSectionShowsTheServicesContent) {
  const At tab = GetParam().tab;
  // The tab is clicked once the deck's move to the Studio is over.
  EXPECT_EXIT(run_live({{[](ui_shell::App&) { return click(kRailStudio); }, true, {}, 90},
                        {[tab](ui_shell::App&) { return click(tab); }, true, {}, 240},
                        {nullptr, true, {}, 120}}),
              ::testing::ExitedWithCode(0), "");
  if (owner_) expect_picture(GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(Sections, LiveProgramSection,
                         ::testing::Values(SectionCase{"Wire", kTabWire, "live-program-studio-wire.png"},
                                           SectionCase{"Run", kTabRun, "live-program-studio-run.png"},
                                           SectionCase{"Data", kTabData, "live-program-studio-data.png"}),
                         [](const ::testing::TestParamInfo<SectionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin_client
