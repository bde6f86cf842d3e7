// Service trouble said where it belongs and in its own words, as a user
// meets it: the real program live, on an X server of its own, clicks by
// xdotool, pictures read from the server (tests/user_run.hpp).
//
//  - With the service's REST side unusable (every call answered 404), the
//    dashboards' line "The dashboards could not be loaded — retrying…"
//    stands on the dashboards' stage: the Hub's and the Studio's slides,
//    chosen on the rail, do not show it over their own texts, and back on
//    the dashboards it stands again.
//  - With nothing listening at the service's address from the start, the
//    title bar does not say it reconnects (no connection was ever made): it
//    says the service cannot be reached, and where, and the empty cylinder
//    says so too (docs/live-unreachable.png).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "auth/credential.hpp"
#include "fake_backend.hpp"
#include "os/env.hpp"
#include "program_run.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace service_trouble_run_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// The rail's entries of a 1600 x 900 main window.
constexpr int kRailX = 42, kDashboardY = 358, kHubY = 464, kStudioY = 530;
// The stage's middle band, where the stage's line stands on an empty
// cylinder (right of the rail, under the title bar).
constexpr int kBandX = 200, kBandY = 400, kBandWidth = 1300, kBandHeight = 100;
// A loopback port nothing listens at (the discard service's, never served
// here): every connection to it is refused.
constexpr const char* kClosedAddress = "127.0.0.1:9";

// The warm pale pixels of the stage's line (its soft warning fill) within
// a rectangle of a picture of the main window.
std::size_t warning_pixels(const Shot& shot, int x, int y, int width, int height) {
  std::size_t n = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = shot.at(x + dx, y + dy);
      if (p.r >= 250 && p.g >= 238 && p.r - p.b >= 12) ++n;
    }
  return n;
}

class ServiceTroubleRun : public UserRunTest {
 protected:
  ServiceTroubleRun() : UserRunTest("service-trouble-run") {}
  // The credential of the run's environment (PROD), where the program reads
  // it.
  void store_credential(const std::string& token) {
    const os::Env env = os::Env::from_map({{"XDG_DATA_HOME", (dir_ / "data").string()}});
    auto path = auth::session::secret_path("PROD", env);
    ASSERT_TRUE(path) << "no credential path";
    std::ofstream(*path) << token << "\n";
  }
  // The live program's main window once it presented its first frame.
  std::optional<Geometry> start(ProgramOnDisplay& run) {
    EXPECT_TRUE(run.started());
    if (!run.started()) return std::nullopt;
    EXPECT_TRUE(run.wait_log("[app] first frame presented", 60s)) << run.log();
    main_ = run.wait_window("^dashboard", 10s);
    EXPECT_FALSE(main_.empty()) << "no main window";
    return run.geometry(main_);
  }
  // The main window's picture once `ready` holds (or after `limit`).
  std::optional<Shot> main_when(ProgramOnDisplay& run, const std::function<bool(const Shot&)>& ready,
                                std::chrono::milliseconds limit = 30s) {
    return capture_when(run, main_, ready, limit);
  }
};

TEST_F(ServiceTroubleRun, TheDashboardsLineStandsOnTheDashboardsStageAndNotOverTheSlides) {
  fake_backend::FakeBackend backend;
  fake_backend::RegistrationAnswer answer;
  answer.user_email = "ana.ruiz@tavrin.example";
  answer.secure_id = "tok-trouble-run";
  answer.server_version = "fake-1";
  backend.set_registration(fake_backend::RegistrationMode::Answer, answer);
  store_credential(answer.secure_id);
  // Every REST call goes to a path the service does not serve.
  ProgramOnDisplay run(dir_, false,
                       {{"TAVRIN_LIVE", "1"},
                        {"REST_URL", backend.rest_url() + "/unusable"},
                        {"CHAT_URL", backend.chat_url()}});
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  const auto line_shown = [](const Shot& s) {
    return warning_pixels(s, kBandX, kBandY, kBandWidth, kBandHeight) > 2000u;
  };
  const auto on_stage = main_when(run, line_shown, 60s);
  ASSERT_TRUE(on_stage.has_value());
  ASSERT_TRUE(line_shown(*on_stage)) << "the dashboards' line never came; " << keep(*on_stage, "stage.png") << "\n"
                                     << run.log();
  // The Hub's slide, then the Studio's: their own pictures, without it.
  for (const auto& [name, y] : {std::pair<const char*, int>{"hub", kHubY}, {"studio", kStudioY}}) {
    // The slide read once its push is over and it is drawn at rest.
    ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kRailX, y); }).has_value()) << "the " << name << " slide did not come";
    run.move(g->x + 1500, g->y + 860);
    const auto slide = main_when(run, [&](const Shot& s) { return !line_shown(s); }, 10s);
    ASSERT_TRUE(slide.has_value());
    EXPECT_FALSE(line_shown(*slide)) << "the dashboards' line is drawn over the " << name << " slide; "
                                     << keep(*slide, std::string(name) + ".png");
  }
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kRailX, kDashboardY); }).has_value())
      << "the dashboards' slide did not come back";
  const auto back = main_when(run, line_shown, 10s);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(line_shown(*back)) << "back on the dashboards the line is gone; " << keep(*back, "back.png");
  backend.stop();
}

TEST_F(ServiceTroubleRun, AServiceNeverReachedIsSaidUnreachableWithItsAddress) {
  store_credential("tok-unreachable-run");
  const std::string address = kClosedAddress;
  ProgramOnDisplay run(dir_, false,
                       {{"TAVRIN_LIVE", "1"},
                        {"REST_URL", "http://" + address},
                        {"CHAT_URL", "ws://" + address + "/chat"}});
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  // Two attempts refused: the session retries, never having connected.
  ASSERT_TRUE(run.wait_log("auth: connect failed", 30s, 2)) << run.log();
  run.move(g->x + 1500, g->y + 860);
  const auto shot = main_when(run, [](const Shot& s) {
    return warning_pixels(s, kBandX, kBandY, kBandWidth, kBandHeight) > 2000u;
  });
  ASSERT_TRUE(shot.has_value());
  const std::string path = keep(*shot, "unreachable.png");
  EXPECT_GT(warning_pixels(*shot, kBandX, kBandY, kBandWidth, kBandHeight), 2000u)
      << "the empty cylinder does not say the service cannot be reached; " << path;
  // The title bar's word and the stage's line, as the picture has them;
  // the clock line stands left of the word.
  constexpr tavrin_client::program_run::UnsteadyArea kClocksBesideTheWord{940, 8, 335, 32};
  tavrin_client::program_run::expect_steady_capture(path, ui_paint_testing::docs_picture("live-unreachable.png"),
                                                    1600, 900, {}, 3, kClocksBesideTheWord);
}

}  // namespace service_trouble_run_test
