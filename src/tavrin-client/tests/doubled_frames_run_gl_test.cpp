// The real client in a LIVE run against the fake-backend program's default
// worlds, its WebSocket behind the fault proxy, which sends every message of
// the service twice (the same event, same id, arriving again). Driven as a
// user drives it -- the Hub by its rail entry, a message typed into its
// composer and entered (the service's echo of it comes over the WebSocket,
// as do the channels, the session and the agents' events); the Studio by
// its rail entry and its Run tab -- the Hub's transcript and channel list
// and the Studio's agent monitor show each event once: the window's picture
// is the one the same run draws without the doubling, pixel for pixel
// (docs/live-program-hub.png; docs/live-program-doubled-run.png, Daily
// Digest's page, state and memory, its clock painted over), in both runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "deck_slides.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-hub/live.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::doubled_frames_test {
namespace {

using namespace scripted_client;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

// Where a 1600 x 900 main window puts the Hub and the Studio on the rail,
// and the Studio's Run tab.
using served_run::At;
constexpr At kRailHub{42, 461}, kRailStudio{42, 531}, kTabRun{661, 24};
constexpr At kHubComposer{989, 846};
// The agent monitor's row of Daily Digest (research): its page, its state
// graph and its memory, from the agents' events.
constexpr At kDailyDigest{160, 232};

using served_run::click;
using served_run::type_and_enter;

// How many items of the live hub's transcript start with `text`.
std::size_t live_items(ui_shell::App& app, std::string_view text) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  if (live == nullptr || !live->hub.model) return 0;
  std::size_t n = 0;
  for (const auto& [id, item] : live->hub.model->items) n += std::string_view(item.body).starts_with(text) ? 1 : 0;
  return n;
}

// Whether every message the user sent is in the live hub's transcript as
// the service's own copy (none is shown as being sent).
bool all_delivered(ui_shell::App& app) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  return live != nullptr && live->hub.outgoing().empty();
}

struct RunCase {
  const char* name;
  bool doubled;  // every message of the service sent twice
  bool studio;   // the Studio's Run section, else the Hub
};

class DoubledFramesRun : public served_run::ServedRun, public ::testing::WithParamInterface<RunCase> {
 protected:
  static constexpr const char* kChat = "TAVRIN_DOUBLED_RUN_CHAT";
  DoubledFramesRun() : ServedRun("TAVRIN_DOUBLED_RUN_DIR", "doubled-run", "TAVRIN_DOUBLED_RUN_REST", kChat) {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-doubled-run");
    // REST straight to the back-end; the WebSocket through the proxy.
    proxy_ = std::make_unique<test_support::FaultProxy>(backend_->rest_url());
    if (GetParam().doubled) proxy_->add_rule({test_support::Fault::Doubled, 0, 1, "/chat"});
    hand_over(backend_->rest_url());
    const std::string url = proxy_->url();  // http://127.0.0.1:{port}
    ASSERT_EQ(::setenv(kChat, ("ws" + url.substr(4) + "/chat").c_str(), 1), 0);
  }
  void TearDown() override {
    if (proxy_) proxy_->stop();
    stop_serving();
    RunFolder::TearDown();
  }
  [[noreturn]] void run_live(std::vector<Step> steps) { run_live_client(std::move(steps)); }

  std::unique_ptr<test_support::FaultProxy> proxy_;
};

TEST_P(DoubledFramesRun, EachEventIsShownOnceWhateverTimesItArrives) {
  std::vector<Step> steps;
  if (GetParam().studio) {
    // The tab is clicked once the deck's move to the Studio is over.
    steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true, {}, 90});
    steps.push_back({[](ui_shell::App&) { return click(kTabRun); }, true, deck_rests_on_studio, 240});
    steps.push_back({[](ui_shell::App&) { return click(kDailyDigest); }, true, {}, 120});
    steps.push_back({nullptr, true, {}, 120});
  } else {
    // general's history in the live hub; then the sent message's echo
    // (twice on the wire in the doubled run), once in the transcript.
    const auto history_shown = [](ui_shell::App& app) {
      return deck_rests_on_hub(app) && live_items(app, "Morning from Kenji Sato") > 0;
    };
    const auto sent_shown = [](ui_shell::App& app) {
      if (live_items(app, "Desk is open") == 0 || !all_delivered(app)) return false;
      std::fprintf(stderr, "[test] items: the sent message %zu, Kenji Sato's morning %zu\n",
                   live_items(app, "Desk is open"), live_items(app, "Morning from Kenji Sato"));
      return true;
    };
    steps.push_back({[](ui_shell::App&) { return click(kRailHub); }, true});
    steps.push_back({[](ui_shell::App&) { return click(kHubComposer); }, true, history_shown});
    steps.push_back({[](ui_shell::App&) { return type_and_enter("Desk is open"); }, true, composer_focused});
    steps.push_back({nullptr, true, sent_shown});
  }
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              GetParam().studio ? "" : "\\[test\\] items: the sent message 1, Kenji Sato's morning 1");
  if (!owner_) return;
  // The doubled run had its messages doubled, the other none.
  EXPECT_GT(proxy_->messages(), 0u);
  if (GetParam().doubled) {
    EXPECT_EQ(proxy_->spoilt(test_support::Fault::Doubled), proxy_->messages());
  } else {
    EXPECT_EQ(proxy_->spoilt(test_support::Fault::Doubled), 0u);
  }
  if (GetParam().studio) {
    // The memory panel's foot shows the wall-clock time of the agent's state.
    const program_run::UnsteadyArea clock[] = {{1236, 862, 90, 26}};
    program_run::expect_steady_capture((dir_ / "ring@1.00.png").string(),
                                       ui_paint_testing::docs_picture("live-program-doubled-run.png"), 1600, 900, clock);
  } else {
    program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture("live-program-hub.png"));
  }
}

INSTANTIATE_TEST_SUITE_P(Panes, DoubledFramesRun,
                         ::testing::Values(RunCase{"HubPlain", false, false}, RunCase{"HubDoubled", true, false},
                                           RunCase{"RunPlain", false, true}, RunCase{"RunDoubled", true, true}),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin_client::doubled_frames_test
