// The live user runs' test fixture: the real program against the fake
// back-end's default worlds, served by the test's own process (so a test
// can change what the service answers while the program runs), signed in
// with the credential where the program reads it; the main window's
// pictures waited for, and compared with docs/ once the screen holds still.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "auth/credential.hpp"
#include "fake_backend.hpp"
#include "os/env.hpp"
#include "program_run.hpp"
#include "program_worlds.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace tavrin_client::user_run {

class LiveUserRunTest : public UserRunTest {
 protected:
  // `prefix`: the run folder's name (and the token's); `options`: how the
  // worlds are served (the service's clock).
  explicit LiveUserRunTest(const char* prefix, fake_backend::ProgramWorldOptions options = {})
      : UserRunTest(prefix), token_(std::string("tok-") + prefix), options_(std::move(options)) {}
  void SetUp() override {
    UserRunTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    backend_ = std::make_unique<fake_backend::FakeBackend>(std::nullopt, 0);
    worlds_ = fake_backend::serve_program_worlds(*backend_, options_);
    fake_backend::RegistrationAnswer answer;
    answer.user_email = worlds_->user_email();
    answer.secure_id = token_;
    backend_->set_registration(fake_backend::RegistrationMode::Answer, answer);
    worlds_->start_pushing();
    // The credential of the run's environment (PROD), where the program
    // reads it.
    const os::Env env = os::Env::from_map({{"XDG_DATA_HOME", (dir_ / "data").string()}});
    const auto path = auth::session::secret_path("PROD", env);
    ASSERT_TRUE(path) << "no credential path";
    std::ofstream(*path) << token_ << "\n";
  }
  void TearDown() override {
    worlds_.reset();
    if (backend_) backend_->stop();
    UserRunTest::TearDown();
  }
  // The program's variables for a live run against the back-end; its REST
  // side at `rest` when given (a proxy in front of the back-end).
  std::map<std::string, std::string> live(const std::optional<std::string>& rest = std::nullopt) const {
    return {{"TAVRIN_LIVE", "1"}, {"REST_URL", rest.value_or(backend_->rest_url())}, {"CHAT_URL", backend_->chat_url()}};
  }
  // What the service answers `method` and `path` with goes through `spoil`
  // from now on (given each request and the service's own answerer); false,
  // with the failure said, when nothing answered them.
  bool spoil_answers(const std::string& method, const std::string& path,
                     std::function<fake_backend::Route(const fake_backend::Recorded&,
                                                       const fake_backend::FakeBackend::Answerer&)>
                         spoil) {
    std::optional<fake_backend::FakeBackend::Answerer> own = backend_->take_answer(method, path);
    if (!own) {
      ADD_FAILURE() << "nothing answers " << method << " " << path;
      return false;
    }
    backend_->answer(method, path, [own = std::move(*own), spoil = std::move(spoil)](const fake_backend::Recorded& r) {
      return spoil(r, own);
    });
    return true;
  }

  // The main window's picture once `ready` holds (none when it did not
  // within `limit`).
  std::optional<Shot> main_when(ProgramOnDisplay& run, const std::function<bool(const Shot&)>& ready,
                                std::chrono::milliseconds limit = 20s) {
    return capture_when(run, main_, ready, limit);
  }
  // The same, the failure said as `what` with the picture kept as `kept`
  // when it did not come.
  std::optional<Shot> main_shows(ProgramOnDisplay& run, const std::function<bool(const Shot&)>& ready,
                                 const std::string& what, const std::string& kept,
                                 std::chrono::milliseconds limit = 30s) {
    const auto shot = main_when(run, ready, limit);
    if (shot && ready(*shot)) return shot;
    ADD_FAILURE() << what << (shot ? "; " + keep(*shot, kept) : std::string(" (no picture of the screen)")) << "\n"
                  << run.log();
    return std::nullopt;
  }
  // What the screen shows of `area` (screen coordinates) once `ready`
  // holds; none, with the failure said as `what` and the picture kept as
  // `kept`, when it did not within `limit`.
  std::optional<Shot> area_shows(ProgramOnDisplay& run, const Geometry& area,
                                 const std::function<bool(const Shot&)>& ready, const std::string& what,
                                 const std::string& kept, std::chrono::milliseconds limit = 30s) {
    const auto shot = capture_area_when(run, area, ready, limit);
    if (shot && ready(*shot)) return shot;
    ADD_FAILURE() << what << (shot ? "; " + keep(*shot, kept) : std::string(" (no picture of the screen)")) << "\n"
                  << run.log();
    return std::nullopt;
  }
  // What the screen shows at `area` of window `g` against docs/`picture`,
  // kept as `kept`, once two readings in a row agree (a picture taken while
  // a fade or a late answer still moved it would not be the state to
  // keep). The screen is then read until it matches the picture (it may
  // draw it some frames late: on a busy machine a text whose glyphs are
  // still being rastered leaves two readings alike before it shows) and
  // compared every pixel; with `unsteady`, those parts (a clock's times, a
  // caret) are painted over in both.
  void expect_steady_picture(ProgramOnDisplay& run, const Geometry& g, const Geometry& area, const std::string& picture,
                             const std::string& kept, std::span<const program_run::UnsteadyArea> unsteady = {}) {
    const Geometry at{g.x + area.x, g.y + area.y, area.width, area.height};
    const auto steady = capture_area_steady(run, at, [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; });
    ASSERT_TRUE(steady.has_value()) << "no picture of the screen";
    expect_screen_picture(run, g, area, picture, kept, 20s, unsteady);
  }
  // A right click at (x, y) of window `g`, after the pointer rested there.
  void right_click(ProgramOnDisplay& run, const Geometry& g, int x, int y) {
    run.move(g.x + x, g.y + y);
    std::this_thread::sleep_for(250ms);
    run_tool(run.display(), {"xdotool", "click", "3"});
  }
  // Keys typed at the server as a user types them, `delay_ms` apart.
  void type_text(ProgramOnDisplay& run, const std::string& text, int delay_ms = 40) {
    run_tool(run.display(), {"xdotool", "type", "--delay", std::to_string(delay_ms), text});
  }

  std::unique_ptr<fake_backend::FakeBackend> backend_;
  std::unique_ptr<fake_backend::ProgramWorlds> worlds_;

 private:
  std::string token_;
  fake_backend::ProgramWorldOptions options_;
};

}  // namespace tavrin_client::user_run
