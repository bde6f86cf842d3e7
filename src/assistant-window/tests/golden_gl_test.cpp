// Golden pictures of the assistant windows at their opening size over the
// main window's Hub slide on a 1600 by 900 screen, in mock mode: "Vezevuru
// RA" with the scripted counterpart's greeting, the user's first message,
// the reply and the counterpart's question (docs/assistant-window.png); and
// "Agent Creator" opened by a review of a mock agent, which the mock feed
// answers with its status line (docs/assistant-review.png); and on the
// live arm a start that failed, with Retry and a prompt kept
// (docs/assistant-could-not-start.png).
#include <gtest/gtest.h>

#include <memory>

#include "assistant-window/assistant_window.hpp"
#include "auth/rest.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "tavrin-hub/live.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "hub-slot/hub_window.hpp"
#include "hub/mock.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace assistant_window {
namespace {

// A fixed instant (2026-03-02 09:30 UTC) so the transcript's times hold.
constexpr std::uint64_t kNow = 1772443800000;

class AssistantGolden : public gpu_testing::GlDeviceTest {
 protected:
  ui_core::FontSystem& fonts = test_fonts();
  std::shared_ptr<hub_slot::ShellCell> shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
  std::shared_ptr<hub_slot::DirectoryCell> directory = hub_slot::make_directory_cell();
  std::shared_ptr<hub_slot::TextSettingsCell> settings = hub_slot::make_text_settings();
  const ui_paint::Theme theme = ui_paint::Theme::light();

  Inputs inputs() {
    const ui_paint::Theme t = theme;
    return {[t] { return WindowLook{t, 0, 1, 1}; }, shell, directory, settings};
  }

  void frames(AssistantWindow& w, int n) {
    for (int i = 0; i < n; ++i) {
      w.layout({0, 0, 1600, 900});
      w.tick(1.0f / 60);
      w.prepare(fonts, 1);
    }
  }

  // The main window's Hub slide under the assistant window.
  void expect(AssistantWindow& w, const std::string& picture) {
    const ui_paint::Theme t = theme;
    auto slot = std::make_unique<hub_slot::HubSlot>([t] { return hub_slot::WindowLook{t, 0}; }, directory, shell,
                                                    hub_slot::HubHostOptions::hub_window(), fonts);
    slot->sync_look();
    hub_slot::HubWindow main(std::move(slot), fonts);
    main.set_bounds(1600, 900, document_host::HeaderMetrics{48, 28, 16, 22, 120}, fonts);
    for (int i = 0; i < 30; ++i) {
      main.tick(1.0f / 60);
      main.slot().prepare(1);
    }
    ui_paint_testing::RenderOptions options;
    options.clear = ui_paint::Palette::from_theme(theme).clear;
    const ui_paint::Rect screen{0, 0, 1600, 900};
    const auto frame = ui_paint_testing::render_ui(
        *device_, options,
        {[&](ui_paint::UiPainter& p) { main.paint(p, screen, 1, fonts); },
         [&](ui_paint::UiPainter& p) { w.paint(p, screen); }, [&](ui_paint::UiPainter& p) { w.paint_overlay(p, screen); }});
    ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture(picture));
  }
};

TEST_F(AssistantGolden, VezevuruRaWithTheGreetingAndTheCounterpartsQuestion) {
  AssistantWindow w(inputs(), Assistant::Orchestrator, fonts);
  frames(w, 1);
  w.start_session(kNow, false, true);
  {
    auto s = shell->hold();
    ASSERT_TRUE(s->mock()->counterpart.has_value());
    hub::Counterpart& cp = *s->mock()->counterpart;
    cp.on_message("Which of my desks breached a limit this morning?", std::int64_t(kNow) + 20000);
    cp.advance(std::int64_t(kNow) + 120000);
    ASSERT_TRUE(cp.question.has_value());
    ++s->version;
  }
  frames(w, 40);
  ASSERT_EQ(w.shown(), (Conversation{2, hub::kCounterpartConversation}));
  ASSERT_EQ(w.status_text(), std::nullopt);
  ASSERT_FLOAT_EQ(w.frame().fade, 1);
  expect(w, "assistant-window.png");
}

TEST_F(AssistantGolden, AgentCreatorOpenedForTheReviewOfAMockAgent) {
  AssistantWindow w(inputs(), Assistant::AgentCreator, fonts);
  frames(w, 1);
  w.review("agent-1", "ops/mail/Invoice Triage", kNow);
  frames(w, 40);
  ASSERT_TRUE(w.is_open());
  ASSERT_EQ(w.shown(), (Conversation{1, 0}));
  ASSERT_EQ(w.status_text(), "Not available on the mock feed — run with TAVRIN_LIVE=1");
  expect(w, "assistant-review.png");
}

// "Vezevuru RA" on the live arm when its start failed (the service did not
// send its settings): what failed in a user's words, Retry under it, and a
// prompt entered meanwhile kept in the composer with the note that says
// where it goes (docs/assistant-could-not-start.png).
TEST_F(AssistantGolden, VezevuruRaThatCouldNotStartOffersRetryAndKeepsThePrompt) {
  auth::RestConfig rc;
  rc.base_url = "http://127.0.0.1:9";
  rc.workers = 1;
  shell = hub_slot::live_shell(nullptr, std::make_shared<auth::RestClient>(rc), hub::mock::seed_accounts().front(),
                               [](std::string_view) {});
  {
    auto s = shell->hold();
    s->live()->hub.offer_session_event(auth::event::Authenticated{"p0@fx.com", "v"});
    s->live()->hub.follow(1000, {});
  }
  AssistantWindow w(inputs(), Assistant::Orchestrator, fonts);
  frames(w, 1);
  w.start_session(kNow, false, true);
  {
    auto s = shell->hold();
    ASSERT_TRUE(s->live()->hub.listing_failed(Assistant::Orchestrator, "HTTP 500"));
    ++s->version;
  }
  for (const char* c : {"W", "h", "i", "c", "h", " ", "d", "e", "s", "k", "s", "?"})
    w.key({document_host::EditKey::Kind::Text, c});
  w.key({document_host::EditKey::Kind::Enter, ""});
  frames(w, 40);
  ASSERT_EQ(w.shown(), (Conversation{1, 0}));
  ASSERT_EQ(w.status_text(), "Could not start: the service did not send this assistant's settings.");
  ASSERT_TRUE(w.retry_shown());
  ASSERT_EQ(w.note_text(), held_note("Vezevuru RA", true));
  expect(w, "assistant-could-not-start.png");
}

}  // namespace
}  // namespace assistant_window
