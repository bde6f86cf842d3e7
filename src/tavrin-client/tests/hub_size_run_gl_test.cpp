// The real client in mock mode, in a child process of this test, with the
// Hub slide open by its rail entry and the size changed through the
// Settings dialog as a user changes it (M, then S, then L): the Hub's
// channel list and transcript take each size, as the rest of the program
// does. What the Hub draws is read where it lays it out: the rail's label
// text and the height of general's last message in the transcript, at each
// size; the capture after the dialog closed shows the Hub at L
// (docs/hub-size-large.png).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deck_slides.hpp"
#include "hub-slot/slot.hpp"
#include "hub/pane.hpp"
#include "hub/transcript.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "settings_steps.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_size_run {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using settings_steps::choose;
using settings_steps::close_settings;
using settings_steps::kRailSettings;
using settings_steps::settings_open;

constexpr At kRailHub{42, 461};
constexpr const char* kSizeNames[] = {"S", "M", "L"};

// What the Hub slide draws at one size: the rail's labels' text size, and
// the height its transcript laid general's last message out at.
struct Drawn {
  float rail_text = 0;
  float message_height = 0;
};

// The Hub slide at rest, laid out with the text of size `preset`: the pane
// took the preset's text styles and its transcript has laid every queued
// block out again; what it draws then. None before.
std::optional<Drawn> laid_out_at(ui_shell::App& app, std::size_t preset) {
  hub_slot::HubWindow* window = hub_window(app);
  if (!deck_rests_on_hub(app) || window == nullptr) return std::nullopt;
  const hub::HubPane& pane = window->slot().pane();
  if (pane.look().text != hub_slot::look_preset(preset).text) return std::nullopt;
  const hub::TranscriptEntry* shown = pane.shown_entry();
  if (shown == nullptr || shown->view.blocks().empty() || shown->view.queue_size() != 0) return std::nullopt;
  const markdown::ViewBlock& last = shown->view.blocks().back();
  if (std::isnan(last.height) || std::isnan(last.laid_out_width)) return std::nullopt;
  return Drawn{pane.look().small().size, last.height};
}

// What the Hub drew at each size, as the steps read it.
std::array<std::optional<Drawn>, 3>& drawn() {
  static std::array<std::optional<Drawn>, 3> d;
  return d;
}

// Whether the Hub is laid out at `preset`, asked again and again; after
// half a minute of asking, a Hub that never took the size is read as it
// stands (and the run says so), so the run ends with what it saw.
std::function<bool(ui_shell::App&)> laid_out_or_late(std::size_t preset) {
  auto since = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  return [preset, since](ui_shell::App& app) {
    if (!*since) *since = std::chrono::steady_clock::now();
    if (laid_out_at(app, preset)) return true;
    if (std::chrono::steady_clock::now() - **since < std::chrono::seconds(30)) return false;
    std::fprintf(stderr, "[test] the Hub was never laid out at %s\n", kSizeNames[preset]);
    return true;
  };
}

// A step that waits for the Hub laid out at `preset` and reads what it
// draws.
Step read_at(std::size_t preset) {
  return {[preset](ui_shell::App& app) {
            drawn()[preset] = laid_out_at(app, preset);
            return std::vector<ui_shell::ShellInputEvent>{};
          },
          true, laid_out_or_late(preset)};
}

// The three sizes said on one line, and whether each is larger than the
// one before.
std::vector<ui_shell::ShellInputEvent> say_sizes(ui_shell::App&) {
  const auto& d = drawn();
  bool grows = d[0] && d[1] && d[2];
  for (std::size_t i = 1; grows && i < 3; ++i)
    grows = d[i]->rail_text > d[i - 1]->rail_text && d[i]->message_height > d[i - 1]->message_height;
  const auto rail = [&](std::size_t i) { return d[i] ? d[i]->rail_text : 0.0f; };
  const auto height = [&](std::size_t i) { return d[i] ? d[i]->message_height : 0.0f; };
  std::fprintf(stderr,
               "[test] the Hub at S, M, L: rail text %.1f, %.1f, %.1f; general's last message %.0f, %.0f, %.0f px "
               "high; larger with each size: %s\n",
               rail(0), rail(1), rail(2), height(0), height(1), height(2), grows ? "yes" : "no");
  return {};
}

class HubSizeRun : public RunFolder {
 protected:
  HubSizeRun() : RunFolder("TAVRIN_HUB_SIZE_DIR", "hub-size") {}
};

TEST_F(HubSizeRun, TheSettingsSizeReachesTheHubsChannelListAndTranscript) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailHub); }, true});
  steps.push_back(read_at(1));
  steps.push_back({[](ui_shell::App&) { return click(kRailSettings); }, true});
  steps.push_back(choose(kSizeRow, 0));
  steps.push_back(read_at(0));
  steps.push_back(choose(kSizeRow, 2));
  steps.push_back(read_at(2));
  steps.push_back(close_settings());
  // The picture: the Hub at L with the dialog gone.
  steps.push_back({say_sizes, true, [at_large = laid_out_or_late(2)](ui_shell::App& app) {
                     return !settings_open(app) && at_large(app);
                   }});
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the Hub at S, M, L: .*larger with each size: yes(.|\n)*ring@1\\.00\\.png written");
  if (owner_) program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture("hub-size-large.png"));
}

}  // namespace hub_size_run
}  // namespace tavrin_client
