// Someone else signed in under a live session, as a user meets it: the
// real program against the fake back-end's default worlds (served by the
// test's own process, tests/live_user_run.hpp), on an X server of its own.
//
//  - The service answers for another person once the session comes back
//    (the connection dropped, the sign-in answered for them): the client
//    switches the workspace to that person, as the user switcher does,
//    instead of only saying so in its log: the main window's title names
//    them, and the first person's workspace is not written under the new
//    session.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "live_user_run.hpp"

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

constexpr char kNewEmail[] = "bob.stone@example.com";

class PrincipalSwitchLiveRun : public LiveUserRunTest {
 protected:
  PrincipalSwitchLiveRun() : LiveUserRunTest("principal-switch-run") {}
  // Waits until window `id`'s title holds `part`; the last title read.
  std::string wait_title_with(const ProgramOnDisplay& run, const std::string& id, const std::string& part,
                              std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string t = run.title(id);
    while (t.find(part) == std::string::npos && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      t = run.title(id);
    }
    return t;
  }
};

TEST_F(PrincipalSwitchLiveRun, AnotherPersonSignedInUnderTheSessionGetsTheirOwnWorkspace) {
  ProgramOnDisplay run(dir_, false, live());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_log("[app] first frame presented", 60s)) << run.log();
  const std::string first = worlds_->user_email();
  ASSERT_TRUE(run.wait_log("[persist] signed in as " + first, 30s)) << run.log();
  main_ = run.wait_window("^dashboard", 10s);
  ASSERT_FALSE(main_.empty()) << "no main window";
  EXPECT_NE(wait_title_with(run, main_, first).find(first), std::string::npos) << run.title(main_);
  // The service now knows the session as someone else, and the session
  // comes back after its connection dropped.
  backend_->route("GET", "/api/auth/user/id/0",
                  fake_backend::Route{.body = std::string(R"({"id":4242,"email":")") + kNewEmail +
                                              R"(","name":"Bob Stone","displayName":"Bob Stone"})"});
  fake_backend::RegistrationAnswer answer;
  answer.user_email = kNewEmail;
  answer.secure_id = "tok-principal-switch-run";  // the run's token
  backend_->set_registration(fake_backend::RegistrationMode::Answer, answer);
  backend_->drop_connections();
  ASSERT_TRUE(run.wait_log(std::string("to ") + kNewEmail + " -- switching users", 30s)) << run.log();
  // The switch itself: the flow runs (nothing unsaved to ask about) and the
  // new person's workspace is read; the window says whose it is.
  EXPECT_TRUE(run.wait_log(std::string("[persist] now acting as ") + kNewEmail + " -- restoring their workspace", 30s))
      << run.log();
  const std::string title = wait_title_with(run, main_, kNewEmail);
  EXPECT_NE(title.find(kNewEmail), std::string::npos) << "the main window still says " << title;
}

}  // namespace
}  // namespace tavrin_client::user_run
