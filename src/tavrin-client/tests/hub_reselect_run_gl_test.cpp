// The real client in a live run against the fake back-end's default worlds:
// Hub › general, then "fx desk" and general again by clicks on the Hub's
// rail, as a user switches channels. Selecting general again reads its
// history again: the service is asked for general's page once more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "deck_slides.hpp"
#include "fake_backend.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "hub/pane.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-hub/live.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_reselect_run {

using namespace scripted_client;
using namespace std::chrono_literals;
using served_run::At;
using served_run::click;

constexpr At kRailHub{42, 461};
constexpr std::string_view kGeneralPage = "/api/channel/ch-general/event";
// The child's word to the parent, a file in the run's folder: general is
// about to be selected again.
constexpr const char* kAgainMark = "general-again";
// The parent's answer: it has counted general's pages.
constexpr const char* kCountedMark = "general-counted";

// The Hub slide's live arm, held for the call.
template <class F>
bool with_arm(ui_shell::App& app, F f) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  return live != nullptr && live->hub.model && f(*live);
}

// Where the main window shows the Hub slide's rail row of the channel
// `key`, found as a user's eye finds it: down the rail's rows.
std::optional<At> rail_row(ui_shell::App& app, std::string_view key) {
  hub_slot::HubWindow* window = hub_window(app);
  if (window == nullptr) return std::nullopt;
  hub::HubPane& pane = window->slot().pane();
  const ui_paint::Rect r = pane.rail().rect();
  std::optional<std::uint64_t> id;
  with_arm(app, [&](hub_slot::LiveArm& arm) {
    id = arm.hub.model->channel_ids.lookup(key);
    return true;
  });
  if (!id) return std::nullopt;
  for (float y = r.y + 2; y < r.y + r.height; y += 4) {
    const std::optional<hub::RailEntryHit> hit = pane.rail().entry_at(r.x + 60, y);
    // The pane lays out in the slide's own coordinates, which the deck
    // places in the window.
    const ui_paint::Rect deck = main_deck(app)->rect();
    if (hit && hit->id == *id) return At{deck.x + r.x + 60, deck.y + y};
  }
  return std::nullopt;
}

// The Hub rests with `key` selected and no history page on its way.
bool settled_on(ui_shell::App& app, std::string_view key) {
  if (!deck_rests_on_hub(app)) return false;
  return with_arm(app, [&](hub_slot::LiveArm& arm) {
    const std::optional<std::uint64_t> id = arm.hub.model->channel_ids.lookup(key);
    return id && hub_window(app)->slot().pane().selected_channel() == *id && arm.pending_history.empty();
  });
}

std::vector<ui_shell::ShellInputEvent> click_row(ui_shell::App& app, std::string_view key) {
  if (const std::optional<At> at = rail_row(app, key)) return click(*at);
  std::fprintf(stderr, "[test] no rail row for %.*s\n", int(key.size()), key.data());
  return {};
}

class HubReselectRun : public served_run::PlainServedRun {
 protected:
  HubReselectRun()
      : PlainServedRun("TAVRIN_HUB_RESELECT_DIR", "hub-reselect", "TAVRIN_HUB_RESELECT_REST",
                       "TAVRIN_HUB_RESELECT_CHAT", "tok-reselect-run") {}
  void TearDown() override {
    done_ = true;
    if (watcher_.joinable()) watcher_.join();
    PlainServedRun::TearDown();
  }
  std::size_t general_pages() const {
    std::size_t n = 0;
    for (const fake_backend::Recorded& r : backend_->requests()) n += r.target.starts_with(kGeneralPage);
    return n;
  }
  // Counts general's pages when the child says it selects general again.
  void watch_mark() {
    watcher_ = std::thread([this] {
      while (!done_ && !before_) {
        if (std::filesystem::exists(dir_ / kAgainMark)) {
          before_ = general_pages();
          std::ofstream(dir_ / kCountedMark) << "1\n";
        }
        std::this_thread::sleep_for(10ms);
      }
    });
  }

  std::thread watcher_;
  std::atomic<bool> done_{false};
  std::optional<std::size_t> before_;
};

TEST_F(HubReselectRun, SelectingAChannelAgainReadsItsHistoryAgain) {
  const auto mark_and_click_general = [this](ui_shell::App& app) {
    std::ofstream(dir_ / kAgainMark) << "1\n";
    // The parent counts before the click (however late a busy machine lets
    // its watcher see the mark).
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(dir_ / kCountedMark) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    return click_row(app, "ch-general");
  };
  if (owner_) watch_mark();
  EXPECT_EXIT(run_live_client({{[](ui_shell::App&) { return click(kRailHub); }, true},
                               {[](ui_shell::App& app) { return click_row(app, "ch-desk"); }, true,
                                [](ui_shell::App& app) { return settled_on(app, "ch-general"); }},
                               {mark_and_click_general, true, [](ui_shell::App& app) { return settled_on(app, "ch-desk"); }},
                               {nullptr, true,
                                [](ui_shell::App& app) {
                                  if (!settled_on(app, "ch-general")) return false;
                                  std::fprintf(stderr, "[test] general selected again\n");
                                  return true;
                                }}}),
              ::testing::ExitedWithCode(0), "\\[test\\] general selected again");
  if (!owner_) return;
  done_ = true;
  watcher_.join();
  ASSERT_TRUE(before_.has_value()) << "the child never said it selects general again";
  EXPECT_EQ(general_pages(), *before_ + 1) << "general selected again did not read its history again";
}

}  // namespace hub_reselect_run
}  // namespace tavrin_client
