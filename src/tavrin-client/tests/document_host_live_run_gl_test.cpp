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
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "live_user_run.hpp"

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

constexpr char kNewEmail[] = "bob.stone@example.com";

class DocumentHostLiveRun : public LiveUserRunTest {
 protected:
  DocumentHostLiveRun() : LiveUserRunTest("document-host-live-run") {}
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

TEST_F(DocumentHostLiveRun, AnotherPersonSignedInUnderTheSessionGetsTheirOwnWorkspace) {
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
  answer.secure_id = "tok-document-host-live-run";  // the run's token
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

// Risk Overview, the front card of the service's dashboards, opened flat;
// its left pane's "+" (a tab added: it is changed); the question's card in
// the main window.
constexpr int kRiskAddX = 214, kRiskAddY = 79;
constexpr Geometry kQuestion{580, 379, 440, 142};
constexpr std::int64_t kRiskOverview = 101;

// The question's card drawn over the dimmed window.
bool question_shown(const Shot& s) {
  const Shot::Px card = s.at(kQuestion.x + 20, kQuestion.y + 10), dim = s.at(kQuestion.x + 20, kQuestion.y - 80);
  return card.r > 245 && card.g > 245 && card.b > 245 && dim.r < 225 && dim.g < 225 && dim.b < 225;
}

TEST_F(DocumentHostLiveRun, TheChangedUpstreamQuestionIsDrawnAtOnceWithThePointerAtRest) {
  ProgramOnDisplay run(dir_, false, live());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_log("[app] first frame presented", 60s)) << run.log();
  ASSERT_TRUE(run.wait_log("opening 3 readable dashboards", 30s)) << run.log();
  main_ = run.wait_window("^dashboard", 10s);
  const auto g = run.geometry(main_);
  ASSERT_TRUE(g.has_value());
  capture_area_steady(run, *g, same_pixels);
  run.click(*g, kCardX, kCardY);
  EXPECT_NE(wait_title_with(run, main_, "\u2014 Risk Overview").find("Risk Overview"), std::string::npos)
      << run.title(main_);
  capture_area_steady(run, *g, same_pixels);
  run.click(*g, kRiskAddX, kRiskAddY);
  ASSERT_NE(wait_title_with(run, main_, "Risk Overview*").find("Risk Overview*"), std::string::npos)
      << "the + changed nothing: " << run.title(main_);
  // Meanwhile someone else saves Risk Overview's next version.
  auth::RestConfig config;
  config.base_url = backend_->rest_url();
  config.workers = 1;
  auth::RestClient other(config);
  auth::RestRequest save;
  save.method = auth::RestMethod::Post;
  save.path = "/api/asset/" + std::to_string(kRiskOverview) + "/save-version";
  const std::optional<std::string> v1 = worlds_->dashboards()->payload(kRiskOverview, 1);
  ASSERT_TRUE(v1.has_value()) << "Risk Overview has no first version";
  save.body = R"({"baseVersion":1,"payload":)" + *v1 + "}";
  other.submit(std::move(save));
  std::vector<auth::RestReply> replies;
  for (int i = 0; i < 400 && replies.empty(); ++i) {
    replies = other.take_replies();
    if (replies.empty()) std::this_thread::sleep_for(25ms);
  }
  ASSERT_EQ(replies.size(), 1u) << "the other save got no answer";
  const auto* saved = std::get_if<auth::outcome::Reply>(&replies[0].outcome);
  ASSERT_TRUE(saved != nullptr && saved->status == 200) << auth::debug_text(replies[0].outcome);
  // Ctrl+S, the pointer left where it is: the conflict's question is on
  // the screen in the next frames, not at the next move of the pointer.
  ASSERT_TRUE(run.key_in(main_, "ctrl+s")) << "the main window never took the keys (focus " << run.focus() << ")";
  ASSERT_TRUE(run.wait_log("[persist] CONFLICT saving 'Risk Overview': based on v1, latest is v2 -- asking", 20s))
      << run.log();
  const auto asked = capture_when(run, main_, question_shown, 5s);
  ASSERT_TRUE(asked.has_value());
  EXPECT_TRUE(question_shown(*asked)) << "the question waits for the pointer; " << keep(*asked, "no-question.png");
}

}  // namespace
}  // namespace tavrin_client::user_run
