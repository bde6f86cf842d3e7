// The Hub and the assistants in a LIVE run as a user meets them: the real
// program against the fake back-end's default worlds (served by this test's
// process), on an X server of its own, clicks and keys by xdotool where the
// windows draw their controls, the screen read back from the server.
//
//  - A channel made with the rail's ⋯ > Add Channel is opened once the
//    service made it: it is selected and shown, "No messages here yet.", not
//    general (docs/live-hub-add-channel.png).
//  - The Vezevuru RA's conversation, once a question was asked and answered
//    in its window, is listed among the Hub's Agents under "Vezevuru RA
//    (2)", told apart from the back-end's own Vezevuru RA above it, and its
//    greeting and answer are signed "Vezevuru RA", with the agent's own tile
//    (docs/live-assistant-named.png); not the session's made-up key, which
//    starts with the user's address and read as the user's own.
//  - Studio › Run, an agent's menu, Review with AI: the Agent Creator greets
//    as "Agent Creator" (docs/live-agent-creator-review.png).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "live_user_run.hpp"
#include "program_run.hpp"
#include "screen_colours.hpp"
#include "user_run.hpp"

namespace hub_live_user_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;
using tavrin_client::program_run::UnsteadyArea;

// Where a 1600 x 900 main window draws them (logical pixels, scale 1).
// The rail's entries:
constexpr int kRailX = 42, kAiY = 280, kHubY = 461, kStudioY = 531;
// The Hub slide's rail: its header's ⋯ and that menu's Add Channel, the
// name dialog's Cancel, and the rows' middles (general the first channel;
// a third channel, or under Agents the second conversation, at `kRowThird`
// and `kRowSecondAgent`); a selected row's fill, left of its text.
constexpr int kRailMenuX = 367, kRailMenuY = 70;
constexpr int kAddChannelX = 258, kAddChannelY = 130;
constexpr int kNameCancelX = 301, kNameCancelY = 199;
constexpr int kRowGeneral = 140, kRowThird = 204, kRowSecondAgent = 268;
constexpr int kRowTextX = 124;
// A blank point of the transcript, where the pointer rests for a picture.
constexpr int kRestX = 900, kRestY = 520;
// The Studio's Run tab, the Run section's first agent (Invoice Triage) and
// its menu's "Review with AI".
constexpr int kTabRunX = 661, kTabY = 24;
constexpr int kFirstAgentX = 181, kFirstAgentY = 136;
constexpr int kReviewX = 253, kReviewY = 209;
// In an assistant window (1000 x 800): its greeting's line, its composer,
// its answer's line, its close button; in the Agent Creator's, its
// greeting's card (the author's row).
constexpr int kGreetingY = 75, kAnswerY = 191;
constexpr int kComposerX = 500, kComposerY = 735;
constexpr int kCloseX = 977, kCloseY = 23;

// The Hub rail's row at `y` shown selected: the selection's fill right of
// its text.
bool row_selected(const Shot& s, int y) { return pixels_of(s, 300, y - 8, 40, 16, 217, 231, 248) > 500; }
// A row's text drawn at `y`.
bool row_drawn(const Shot& s, int y) { return dark_pixels(s, kRowTextX, y - 7, 60, 14) > 20; }
// A modal dialog over the main window: its scrim greys the transcript.
bool scrim(const Shot& s) { return pixels_of(s, kRestX, kRestY + 80, 4, 4, 196, 196, 196) == 16; }
// The dark pixels of a line of text starting at x = 20 in a window.
std::size_t line_at(const Shot& s, int y, int width = 300) { return dark_pixels(s, 20, y - 7, width, 14); }

class HubLiveUserRun : public LiveUserRunTest {
 protected:
  // The service stamps what it takes with the wall clock, as the client
  // stamps an assistant's greeting: a conversation reads in the order it
  // was had (the pictures paint the times over).
  HubLiveUserRun() : LiveUserRunTest("hub-live-user-run") {}
  // The live program's main window once its first frame is out and the
  // hub's world came (its channels followed).
  std::optional<Geometry> start(ProgramOnDisplay& run) {
    EXPECT_TRUE(run.started());
    if (!run.started()) return std::nullopt;
    EXPECT_TRUE(run.wait_log("[app] first frame presented", 60s)) << run.log();
    EXPECT_TRUE(run.wait_log("[hub] following ch-desk", 30s)) << run.log();
    main_ = run.wait_window("^dashboard", 10s);
    EXPECT_FALSE(main_.empty()) << "no main window";
    return run.geometry(main_);
  }
  // The Hub's slide by its rail entry, at rest on general (selected).
  bool open_hub(ProgramOnDisplay& run, const Geometry& g) {
    run.click(g, kRailX, kHubY);
    return main_shows(
               run, [](const Shot& s) { return row_selected(s, kRowGeneral); },
               "the main window never showed the Hub on general", "no-hub.png")
        .has_value();
  }
  // The whole of window `g` against docs/`name` once steady.
  void expect_picture(ProgramOnDisplay& run, const Geometry& g, const std::string& name,
                      std::span<const UnsteadyArea> unsteady = {}) {
    expect_steady_picture(run, g, {0, 0, g.width, g.height}, name, name, unsteady);
  }
};

TEST_F(HubLiveUserRun, AChannelMadeWithAddChannelIsOpened) {
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_hub(run, *g));
  // The rail's ⋯ (shown under the pointer), then Add Channel.
  run.click(*g, kRailMenuX, kRailMenuY);
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return dark_pixels(s, kAddChannelX - 38, kAddChannelY - 7, 80, 14) > 15; },
      "the main window never showed the rail's menu", "no-rail-menu.png"));
  run.click(*g, kAddChannelX, kAddChannelY);
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return dark_pixels(s, kNameCancelX - 22, kNameCancelY - 7, 45, 14) > 10; },
      "the main window never showed the name dialog", "no-name-dialog.png"));
  type_text(run, "rates desk");
  run.key("Return");
  // The service made it: listed, and the access dialog asks who may see it.
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return scrim(s) && row_drawn(s, kRowThird); }, "the main window never showed the new channel with its access dialog",
      "no-new-channel.png", 30s));
  run.key("Escape");
  run.move(g->x + kRestX, g->y + kRestY);
  const auto opened = main_when(run, [](const Shot& s) { return !scrim(s) && row_selected(s, kRowThird); });
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(row_selected(*opened, kRowThird) && !row_selected(*opened, kRowGeneral))
      << "the channel made is not the one opened; " << keep(*opened, "not-opened.png");
  expect_picture(run, *g, "live-hub-add-channel.png");
}

// The assistant's window is a window of its own that takes the keys typed:
// with and without a window manager.
class HubLiveAssistantRun : public HubLiveUserRun, public ::testing::WithParamInterface<bool> {};

TEST_P(HubLiveAssistantRun, TheAssistantsConversationGoesByItsNameInTheHub) {
  ProgramOnDisplay run(dir_, /*window_manager=*/GetParam(), live());
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  run.click(*g, kRailX, kAiY);
  const std::string ra = run.wait_window("^Vezevuru RA$", 20s);
  ASSERT_FALSE(ra.empty()) << "the AI entry opened no Vezevuru RA window\n" << run.log();
  const auto rg = run.geometry(ra);
  ASSERT_TRUE(rg.has_value());
  const auto greeted = capture_when(run, ra, [](const Shot& s) { return line_at(s, kGreetingY) > 30; }, 30s);
  ASSERT_TRUE(greeted && line_at(*greeted, kGreetingY) > 30)
      << "the Vezevuru RA shows no greeting; " << (greeted ? keep(*greeted, "no-greeting.png") : std::string());
  run.click(*rg, kComposerX, kComposerY);
  std::this_thread::sleep_for(500ms);
  type_text(run, "hello there");
  run.key("Return");
  const auto answered = capture_when(run, ra, [](const Shot& s) { return line_at(s, kAnswerY, 800) > 200; }, 30s);
  ASSERT_TRUE(answered && line_at(*answered, kAnswerY, 800) > 200)
      << "the session's answer never showed; " << (answered ? keep(*answered, "no-answer.png") : std::string());
  run.click(*rg, kCloseX, kCloseY);
  // Under Agents: the world's own conversation, then the one just had.
  ASSERT_TRUE(open_hub(run, *g));
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return row_drawn(s, kRowSecondAgent); }, "the main window never showed the assistant's conversation under Agents",
      "no-agent-row.png"));
  run.click(*g, kRowTextX + 60, kRowSecondAgent);
  run.move(g->x + kRestX, g->y + kRestY);
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return row_selected(s, kRowSecondAgent) && dark_pixels(s, 400, 100, 400, 240) > 400; },
      "the main window never showed the assistant's conversation", "no-conversation.png"));
  // Listed by the assistant's name, which ends well before the made-up
  // key's address and time would.
  const auto listed = main_when(run, [](const Shot& s) { return row_drawn(s, kRowSecondAgent); });
  ASSERT_TRUE(listed.has_value());
  EXPECT_LT(dark_pixels(*listed, 215, kRowSecondAgent - 7, 80, 14), 5u)
      << "the conversation is listed under a name longer than the assistant's; " << keep(*listed, "long-name.png");
  // The times of the greeting, the question and the answer (the clocks').
  const UnsteadyArea times[] = {{495, 108, 105, 22}, {495, 200, 105, 22}, {495, 292, 105, 22}};
  expect_picture(run, *g, "live-assistant-named.png", times);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, HubLiveAssistantRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "Bare"; });

TEST_F(HubLiveUserRun, TheAgentCreatorGreetsAReviewUnderItsName) {
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_studio_tab(run, *g, kRailX, kStudioY, kTabRunX));
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return dark_pixels(s, kFirstAgentX - 40, kFirstAgentY - 7, 80, 14) > 30; },
      "the main window never showed the Run section's agents", "no-agents.png", 30s));
  right_click(run, *g, kFirstAgentX, kFirstAgentY);
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return dark_pixels(s, kReviewX - 36, kReviewY - 7, 74, 14) > 20; },
      "the main window never showed the agent's menu", "no-agent-menu.png"));
  run.click(*g, kReviewX, kReviewY);
  const std::string creator = run.wait_window("^Agent Creator$", 20s);
  ASSERT_FALSE(creator.empty()) << "Review with AI opened no Agent Creator window\n" << run.log();
  const auto cg = run.geometry(creator);
  ASSERT_TRUE(cg.has_value());
  const auto greeted = capture_when(run, creator, [](const Shot& s) { return line_at(s, 109, 800) > 200; }, 30s);
  ASSERT_TRUE(greeted && line_at(*greeted, 109, 800) > 200)
      << "the Agent Creator shows no review greeting; " << (greeted ? keep(*greeted, "no-review.png") : std::string());
  // Signed "Agent Creator", its time after it: nothing drawn further along
  // the author's row (the made-up key, the user's address and a time, ran
  // on to x 325).
  EXPECT_LT(dark_pixels(*greeted, 190, 64, 200, 16), 5u)
      << "the greeting is signed with a name longer than the assistant's; " << keep(*greeted, "long-name.png");
  run.move(cg->x + 500, cg->y + 500);
  const UnsteadyArea greeting_time[] = {{144, 60, 80, 24}};
  expect_picture(run, *cg, "live-agent-creator-review.png", greeting_time);
}

}  // namespace hub_live_user_run_test
