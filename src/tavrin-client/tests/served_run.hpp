// A program run of the client live against the fake back-end's default
// worlds, served by the test's own process (the parent) while the client
// runs in its death-test child. The parent serves the worlds, answers the
// sign-in with a token of the run's and hands the child the addresses in
// two variables of the run's own (REST_URL may be a proxy's, in front of
// the back-end); the credential is stored where the client reads it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "auth/credential.hpp"
#include "dashboard-scene/clock.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "os/env.hpp"
#include "program_worlds.hpp"
#include "scripted_client.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-client/modal_hook.hpp"

namespace tavrin_client::served_run {

// The service's clock in every served run: 2026-08-05 09:30 UTC, after
// general's morning lines.
inline constexpr std::int64_t kServiceNow = 1785922200000;

// A point of the main window (1600 x 900), in its pixels.
struct At {
  float x, y;
};

// Where a 1600 x 900 main window draws the ring's front card.
inline constexpr At kFrontCard{840, 390};

// A dashboard is open flat in the main window, its flight there over.
inline bool open_flat(ui_shell::App& app) {
  const dashboard::Viewer& v = main_dashboards(app)->viewer();
  const double t = dashboard_scene::process_clock_ms();
  return v.selected.has_value() && v.flat_focus() && !(v.transition && v.transition->tween.runs(t));
}

// The pointer moved to `at`, pressed and released there.
inline std::vector<ui_shell::ShellInputEvent> click(At at) {
  using K = ui_shell::ShellInputEvent::Kind;
  return {scripted_client::pointer(K::PointerMoved, at.x, at.y), scripted_client::pointer(K::PointerDown, at.x, at.y),
          scripted_client::pointer(K::PointerUp, at.x, at.y)};
}

// A click on the main window's close button (the last of the caption
// buttons at the right of its top bar, where the viewer now draws it),
// said on standard error.
inline std::vector<ui_shell::ShellInputEvent> click_close_button(ui_shell::App& app) {
  const dashboard::Viewer& viewer = main_dashboards(app)->viewer();
  const ui_paint::Rect r = viewer.caption.layout(viewer.top_bar_rect()).back();
  std::fprintf(stderr, "[test] closing with the title bar's close button\n");
  return click({r.x + r.width / 2, r.y + r.height / 2});
}

// The root prompt is open over the main window with the title `title`.
inline bool prompt_titled(ui_shell::App& app, std::string_view title) {
  ClientRoot* root = app.roots.empty() ? nullptr : client_root(app.roots[0]);
  return root != nullptr && root->prompt.open && root->prompt.spec && root->prompt.spec->title == title;
}

// A click on the root prompt's button labelled `label`, where the prompt
// now draws it over the main window, said on standard error.
inline std::vector<ui_shell::ShellInputEvent> click_prompt_button(ui_shell::App& app, std::string_view label) {
  ClientRoot* root = app.roots.empty() ? nullptr : client_root(app.roots[0]);
  RootDashboards* main = main_dashboards(app);
  if (root == nullptr || main == nullptr || !root->prompt.spec) return {};
  const dashboard::Viewer& v = main->viewer();
  const ui_core::PromptLayout layout = root->prompt.layout({v.viewport.x, v.viewport.y, v.viewport.w, v.viewport.h});
  const std::vector<ui_core::PromptButton>& buttons = root->prompt.spec->buttons;
  for (std::size_t i = 0; i < buttons.size() && i < layout.buttons.size(); ++i) {
    if (buttons[i].label != label) continue;
    const ui_paint::Rect r = layout.buttons[i];
    std::fprintf(stderr, "[test] pressing \"%s\"\n", buttons[i].label.c_str());
    return click({r.x + r.width / 2, r.y + r.height / 2});
  }
  std::fprintf(stderr, "[test] no button \"%.*s\" on the prompt\n", int(label.size()), label.data());
  return {};
}

// A click where the rail draws its entry labelled `label`, said on
// standard error (with whether the entry is enabled).
inline std::vector<ui_shell::ShellInputEvent> click_rail(ui_shell::App& app, std::string_view label) {
  RootDashboards* main = main_dashboards(app);
  if (main == nullptr) return {};
  const dashboard::Viewer& v = main->viewer();
  const dashboard::RailLayout layout = v.rail_layout();
  for (std::size_t i = 0; i < v.rail_items.size() && i < layout.rects.size(); ++i) {
    if (v.rail_items[i].label != label) continue;
    const ui_paint::Rect r = layout.rects[i];
    std::fprintf(stderr, "[test] rail entry \"%.*s\" at %.0f,%.0f (%s)\n", int(label.size()), label.data(),
                 r.x + r.width / 2, r.y + r.height / 2, v.rail_item_enabled(v.rail_items[i].kind, i) ? "on" : "off");
    return click({r.x + r.width / 2, r.y + r.height / 2});
  }
  std::fprintf(stderr, "[test] no rail entry \"%.*s\"\n", int(label.size()), label.data());
  return {};
}

// Ctrl held (as the window library reports the modifiers) with `key`.
inline std::vector<ui_shell::ShellInputEvent> ctrl_key(ui_shell::App& app, const char* key) {
  app.modifiers = window_loop::kModCtrl;
  return {scripted_client::key(key, true), scripted_client::key(key, false)};
}

// Each character pressed and released.
inline std::vector<ui_shell::ShellInputEvent> type_text(std::string_view text) {
  std::vector<ui_shell::ShellInputEvent> out;
  for (char c : text) {
    const std::string one(1, c);
    out.push_back(scripted_client::key(one.c_str(), true));
    out.push_back(scripted_client::key(one.c_str(), false));
  }
  return out;
}

// Each character pressed and released, then Enter.
inline std::vector<ui_shell::ShellInputEvent> type_and_enter(std::string_view text) {
  std::vector<ui_shell::ShellInputEvent> out = type_text(text);
  for (ui_shell::ShellInputEvent& e : scripted_client::named_key(window_loop::key::kEnter)) out.push_back(e);
  return out;
}

// Says on standard error, once, that the script now waits for `what` (a
// run that stops names where), then asks `ready` (none: ready at once).
inline std::function<bool(ui_shell::App&)> announced(std::string what, std::function<bool(ui_shell::App&)> ready) {
  auto said = std::make_shared<bool>(false);
  return [what = std::move(what), ready = std::move(ready), said](ui_shell::App& app) {
    if (!*said) {
      *said = true;
      std::fprintf(stderr, "[test] waiting for %s\n", what.c_str());
    }
    return !ready || ready(app);
  };
}

// The parent: waits until the file `mark` appears in `dir` (the child
// leaves it once it has seen what the spoilt answers show); false when the
// thread is stopped first.
inline bool wait_seen(const std::filesystem::path& file, const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The parent: `heal` runs once, when the file `mark` appears in `dir`;
// never when the thread is stopped first (joined with the returned value).
inline std::jthread heal_when_seen(std::filesystem::path dir, std::string mark, std::function<void()> heal) {
  return std::jthread([file = std::move(dir) / std::move(mark), heal = std::move(heal)](std::stop_token stop) {
    if (wait_seen(file, stop)) heal();
  });
}

// The fault proxy in front of the back-end at `upstream`, spoiling answers
// by its rules until a file named `mark` appears in `folder`: then each
// rule goes once it has struck (test_support::FaultProxy::heal: a request
// a rule is meant for may come only after the mark, on a busy machine), and
// once none is left `heal` runs (when given), so what `heal` tells the
// child (a file of its own) means the proxy answers well already.
class HealingProxy {
 public:
  HealingProxy(const std::string& upstream, std::filesystem::path folder, std::string mark,
               std::function<void()> heal = {})
      : proxy_(upstream) {
    healer_ = std::jthread([this, file = std::move(folder) / std::move(mark), heal = std::move(heal)](
                               std::stop_token stop) {
      if (!wait_seen(file, stop)) return;
      proxy_.heal();
      const auto asked = std::chrono::steady_clock::now();
      bool said = false;
      while (!proxy_.healed()) {
        if (stop.stop_requested()) return;
        if (!said && std::chrono::steady_clock::now() - asked > std::chrono::seconds(5)) {
          said = true;
          for (const std::string& rule : proxy_.unstruck())
            std::fprintf(stderr, "[test] the heal still waits for a %s rule to strike\n", rule.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (heal) heal();
    });
  }
  HealingProxy(const std::string& upstream, test_support::FaultRule rule, std::filesystem::path folder,
               std::string mark)
      : HealingProxy(upstream, std::move(folder), std::move(mark)) {
    proxy_.add_rule(std::move(rule));
  }
  ~HealingProxy() {
    healer_ = {};  // stopped and joined before the proxy goes
    proxy_.stop();
  }
  void add_rule(test_support::FaultRule rule) { proxy_.add_rule(std::move(rule)); }
  std::string url() const { return proxy_.url(); }
  std::size_t spoilt(test_support::Fault f) const { return proxy_.spoilt(f); }

 private:
  test_support::FaultProxy proxy_;
  std::jthread healer_;
};

class ServedRun : public scripted_client::RunFolder {
 protected:
  // `folder`, `prefix`: the run folder's variable and name (RunFolder);
  // `rest`, `chat`: the variables that carry the addresses to the child.
  ServedRun(const char* folder, const char* prefix, const char* rest, const char* chat)
      : RunFolder(folder, prefix), rest_variable_(rest), chat_variable_(chat) {}

  // The parent's part: the worlds served, the sign-in answered with `token`,
  // on `port` (0: a free one); `prepare` is done to the back-end as soon as
  // it listens, before the worlds are served.
  void serve(const std::string& token, std::uint16_t port = 0,
             const std::function<void(fake_backend::FakeBackend&)>& prepare = {}) {
    backend_ = std::make_unique<fake_backend::FakeBackend>(std::nullopt, port);
    if (prepare) prepare(*backend_);
    fake_backend::ProgramWorldOptions options;
    options.clock = [] { return kServiceNow; };
    worlds_ = fake_backend::serve_program_worlds(*backend_, options);
    fake_backend::RegistrationAnswer answer;
    answer.user_email = worlds_->user_email();
    answer.secure_id = token;
    backend_->set_registration(fake_backend::RegistrationMode::Answer, answer);
    worlds_->start_pushing();
    token_ = token;
  }
  // The child is to reach the service's REST side at `rest` (the back-end's
  // own address or a proxy's) and its chat at the back-end's; the token is
  // its stored credential.
  void hand_over(const std::string& rest) {
    ASSERT_EQ(::setenv(rest_variable_, rest.c_str(), 1), 0);
    ASSERT_EQ(::setenv(chat_variable_, backend_->chat_url().c_str(), 1), 0);
    const os::Env env = os::Env::from_map({{"XDG_DATA_HOME", (dir_ / "data").string()}});
    auto path = auth::session::secret_path("PROD", env);
    ASSERT_TRUE(path) << "no credential path";
    std::ofstream(*path) << token_ << "\n";
  }
  // The parent's part, after `serve`: what the back-end answers `method`
  // and `path` with goes through `spoil` from now on (given each request and
  // the service's own answer, it answers as the test's fault has it, or
  // passes the answer on); returns the service's own answerer.
  fake_backend::FakeBackend::Answerer spoil_answers(
      const std::string& method, const std::string& path,
      std::function<fake_backend::Route(const fake_backend::Recorded&, fake_backend::Route)> spoil) {
    std::optional<fake_backend::FakeBackend::Answerer> own = backend_->take_answer(method, path);
    if (!own) {
      ADD_FAILURE() << "nothing answers " << method << " " << path;
      own = [](const fake_backend::Recorded&) { return fake_backend::Route{.status = 404, .body = "no such route"}; };
    }
    backend_->answer(method, path, [own = *own, spoil = std::move(spoil)](const fake_backend::Recorded& r) {
      return spoil(r, own(r));
    });
    return *own;
  }
  // The addresses the child was handed ("" when none).
  std::string rest_url() const { return variable_text(rest_variable_); }
  std::string chat_url() const { return variable_text(chat_variable_); }
  // The child's part: the client live against the addresses it was handed,
  // its log in the run's folder, through `steps` (which start once the
  // main window holds `corpus` dashboards); a script that has not finished
  // in two minutes ends the child with its line.
  [[noreturn]] void run_live_client(std::vector<scripted_client::Step> steps, std::size_t corpus = 3) {
    const std::string rest = rest_url(), chat = chat_url();
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    static LogSetup log = setup_logging();
    scripted_client::give_up_after(120);
    scripted_client::run_client(dir_, "ring", std::move(steps), {},
                                {{"TAVRIN_LIVE", "1"}, {"REST_URL", rest}, {"CHAT_URL", chat}}, corpus);
  }
  // The parent's part, undone: the variables, the worlds, the back-end.
  void stop_serving() {
    if (!owner_) return;
    ::unsetenv(rest_variable_);
    ::unsetenv(chat_variable_);
    worlds_.reset();
    if (backend_) backend_->stop();
  }

  std::unique_ptr<fake_backend::FakeBackend> backend_;
  std::unique_ptr<fake_backend::ProgramWorlds> worlds_;

 private:
  static std::string variable_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
  }
  const char* rest_variable_;
  const char* chat_variable_;
  std::string token_;
};

// A served run with nothing more to it: the worlds served with the sign-in
// answered by `token`, the child handed the back-end's own address, and all
// of it undone at the end.
class PlainServedRun : public ServedRun {
 protected:
  PlainServedRun(const char* folder, const char* prefix, const char* rest, const char* chat, std::string token)
      : ServedRun(folder, prefix, rest, chat), plain_token_(std::move(token)) {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve(plain_token_);
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    stop_serving();
    RunFolder::TearDown();
  }

 private:
  std::string plain_token_;
};

}  // namespace tavrin_client::served_run
