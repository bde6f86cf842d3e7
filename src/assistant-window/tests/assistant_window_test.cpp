// The assistant windows as a user drives them: the header per size preset
// and a size change, the look adapter, opening and "New" on the mock
// orchestrator, closing that only hides (close button and Escape), input
// ignored while closed, the composer before a conversation exists (it
// keeps what is typed and sends nothing), the review hand-off
// to the Agent Creator on the live arm (same agent reopens, another starts
// afresh with its own request and opening line), and a resize that stops
// at the minimum size.
#include <gtest/gtest.h>

#include <memory>

#include "assistant-window/assistant_window.hpp"
#include "auth/rest.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/mock.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin-hub/specialist.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/button.hpp"

namespace assistant_window {
namespace {

using tavrin_hub::Assistant;

constexpr Rect kScreen{0, 0, 1600, 900};

struct Fixture {
  std::shared_ptr<WindowLook> look = std::make_shared<WindowLook>();
  std::shared_ptr<hub_slot::ShellCell> shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
  std::shared_ptr<hub_slot::DirectoryCell> directory = hub_slot::make_directory_cell();
  std::shared_ptr<hub_slot::TextSettingsCell> settings = hub_slot::make_text_settings();

  Inputs inputs() {
    auto l = look;
    return {[l] { return *l; }, shell, directory, settings};
  }
  std::unique_ptr<AssistantWindow> window(Assistant kind) {
    auto w = std::make_unique<AssistantWindow>(inputs(), kind, test_fonts());
    frame(*w);
    return w;
  }
  void frame(AssistantWindow& w, int n = 1) {
    for (int i = 0; i < n; ++i) {
      w.layout(kScreen);
      w.tick(1.0f / 60);
      w.prepare(test_fonts(), 1);
    }
  }
  std::size_t counterpart_items() {
    auto s = shell->hold();
    return s->mock()->counterpart ? s->mock()->counterpart->items.size() : 0;
  }
};

ui_core::FontSystem& fonts() { return test_fonts(); }

// ---- Header per size preset -------------------------------------------------------------

TEST(AssistantHeader, EachPresetPlacesTheNewButtonAndThePaneUnderItsHeader) {
  struct Case {
    std::uint8_t size;
    float d, c, new_line;
  };
  for (const Case& k : {Case{0, 7, 5, 16}, Case{1, 8, 6, 18}, Case{2, 9, 7, 21}}) {
    SCOPED_TRACE(int(k.size));
    Fixture fx;
    fx.look->size = k.size;
    auto w = fx.window(Assistant::Orchestrator);
    const float label = ui_paint::buffer_width(w->new_label()->buffer);
    const auto m = header_metrics(k.size);
    EXPECT_FLOAT_EQ(w->new_width(), (m[0] + m[4]) * 2 + label);
    EXPECT_FLOAT_EQ(w->header_height(), k.d * 2 + std::round(k.new_line + 12));
    const Rect f = w->frame_rect();
    const Rect close = w->frame().rect(kScreen).close;
    EXPECT_FLOAT_EQ(w->new_rect().y, f.y + k.d);
    EXPECT_FLOAT_EQ(w->new_rect().height, std::round(k.new_line + 12));
    EXPECT_FLOAT_EQ(w->new_rect().x + w->new_rect().width, close.x - k.c);
    // The close button is the header-high square at the top-right corner.
    EXPECT_FLOAT_EQ(close.height, w->header_height());
    EXPECT_FLOAT_EQ(close.x + close.width, f.x + f.width);
    const Rect pane = w->slot().pane().rect();
    EXPECT_FLOAT_EQ(pane.y, f.y + w->header_height());
    EXPECT_FLOAT_EQ(pane.height, f.height - w->header_height());
    EXPECT_FLOAT_EQ(pane.width, f.width);
  }
}

TEST(AssistantHeader, TheMediumPresetMatchesItsWorkedFigures) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  // 1000 x 800 centred on the screen.
  EXPECT_EQ(w->frame_rect(), (Rect{300, 50, 1000, 800}));
  EXPECT_FLOAT_EQ(w->header_height(), 46);
  const float label = ui_paint::buffer_width(w->new_label()->buffer);
  EXPECT_FLOAT_EQ(w->new_width(), 28 + label);
  EXPECT_FLOAT_EQ(w->new_rect().y, 58);
  EXPECT_FLOAT_EQ(w->new_rect().x + w->new_rect().width, 1300 - 46 - 6);
}

TEST(AssistantHeader, ASizeChangeRebuildsTheLabelsAndMovesThePaneDown) {
  Fixture fx;
  fx.look->size = 0;
  auto w = fx.window(Assistant::Orchestrator);
  const std::uint64_t builds = w->label_builds();
  const float small_header = w->header_height();
  const float small_pane = w->slot().pane().rect().y;
  const float small_new = w->new_label()->font_size;
  fx.frame(*w);
  EXPECT_EQ(w->label_builds(), builds);  // an unchanged look builds nothing
  fx.look->size = 2;
  fx.look->version = 7;
  fx.frame(*w);
  EXPECT_EQ(w->label_builds(), builds + 1);
  EXPECT_GT(w->new_label()->font_size, small_new);
  EXPECT_EQ(w->status_label()->font_size, 16);  // the status label was rebuilt too
  EXPECT_FLOAT_EQ(w->header_height() - small_header, 9 * 2 + 33 - (7 * 2 + 28));
  EXPECT_FLOAT_EQ(w->slot().pane().rect().y - small_pane, w->header_height() - small_header);
}

TEST(AssistantLook, TheAdapterTakesWhiteOnLightAndTheRaisedColourOnDark) {
  EXPECT_EQ(LookAdapter::of(ui_paint::Theme::light()).extra, 0xFFFFFFFFu);
  const LookAdapter dark = LookAdapter::of(ui_paint::Theme::dark());
  EXPECT_EQ(dark.extra, ui_paint::Rgba::from_linear(dark.palette.raised).to_packed());
  EXPECT_NE(dark.extra, 0xFFFFFFFFu);
  // The hub hosting's window colour is that colour.
  EXPECT_EQ(LookAdapter::hub_theme(ui_paint::Theme::light()).window(), (ui_paint::Rgba{255, 255, 255, 1.0f}));
  const ui_paint::Rgba raised = ui_paint::Rgba::from_linear(dark.palette.raised);
  const ui_paint::Rgba window = LookAdapter::hub_theme(ui_paint::Theme::dark()).window();
  EXPECT_EQ((std::array{window.r, window.g, window.b}), (std::array{raised.r, raised.g, raised.b}));
}

// ---- Sessions on the mock orchestrator --------------------------------------------------

TEST(AssistantSessions, OpeningTwiceResumesAndNewStartsAnotherWithoutClosing) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  EXPECT_FALSE(w->is_open());
  EXPECT_EQ(w->status_text(), "Not started");
  EXPECT_EQ(w->shown(), (Conversation{1, 0}));

  w->start_session(1000, false, true);
  fx.frame(*w);
  EXPECT_TRUE(w->is_open());
  EXPECT_EQ(w->shown(), (Conversation{2, hub::kCounterpartConversation}));
  EXPECT_EQ(w->status_text(), std::nullopt);
  {
    auto s = fx.shell->hold();
    s->mock()->counterpart->on_message("hello", 2000);
    s->mock()->counterpart->advance(60000);
  }
  const std::size_t talked = fx.counterpart_items();
  ASSERT_GT(talked, 1u);
  w->start_session(3000, false, true);  // reopening resumes
  EXPECT_EQ(fx.counterpart_items(), talked);

  // "New": press and release on the button starts a fresh conversation.
  fx.frame(*w);
  const Rect n = w->new_rect();
  EXPECT_TRUE(w->pointer_down(n.x + 4, n.y + 4, fonts()).handled);
  EXPECT_TRUE(w->new_pressed());
  w->pointer_up(n.x + 4, n.y + 4, 4000);
  EXPECT_FALSE(w->new_pressed());
  EXPECT_LT(fx.counterpart_items(), talked);
  EXPECT_TRUE(w->is_open());
  EXPECT_EQ(w->shown(), (Conversation{2, hub::kCounterpartConversation}));
}

TEST(AssistantSessions, ANewPressReleasedOffTheButtonStartsNothing) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  w->start_session(1000, false, true);
  fx.frame(*w);
  {
    auto s = fx.shell->hold();
    s->mock()->counterpart->on_message("hello", 2000);
  }
  const std::size_t talked = fx.counterpart_items();
  const Rect n = w->new_rect();
  w->pointer_down(n.x + 4, n.y + 4, fonts());
  w->pointer_up(n.x - 40, n.y + 4, 3000);
  EXPECT_EQ(fx.counterpart_items(), talked);
}

// Before a conversation exists the pane shows none, only its composer: a
// press there gives it the keys, what is typed stays in it, and Enter
// sends nothing anywhere (there is no channel of the user's choosing) and
// says why under the status line.
TEST(AssistantSessions, BeforeAConversationTheComposerKeepsWhatIsTypedAndEnterSendsNothing) {
  Fixture fx;
  auto w = fx.window(Assistant::AgentCreator);
  w->start_session(1000, false, true);  // refused on the mock feed
  fx.frame(*w);
  EXPECT_TRUE(w->is_open());
  EXPECT_EQ(w->shown(), (Conversation{1, 0}));
  EXPECT_EQ(w->status_text(), "Not available on the mock feed \u2014 run with TAVRIN_LIVE=1");
  EXPECT_FALSE(w->retry_shown()) << "nothing to try again on the mock feed";
  const Rect box = w->slot().pane().composer_box();
  ASSERT_GT(box.width, 0);
  ASSERT_TRUE(w->pane_rect().contains(box.x + 5, box.y + 5)) << "the composer lies in the window's body";
  w->pointer_down(box.x + 5, box.y + 5, fonts());
  EXPECT_TRUE(w->pane_pressed());
  w->pointer_up(box.x + 5, box.y + 5, 2000);
  EXPECT_TRUE(w->slot().pane().keyboard_focused);
  for (const char* c : {"h", "i"}) w->key({document_host::EditKey::Kind::Text, c});
  const std::size_t records = w->slot().fixtures().records.size();
  w->key({document_host::EditKey::Kind::Enter, ""});
  fx.frame(*w);
  EXPECT_EQ(w->slot().pane().composer_text(), "hi") << "the text stays in the composer";
  EXPECT_EQ(w->slot().fixtures().records.size(), records) << "nothing was sent";
  EXPECT_FALSE(w->slot().pane().selected_channel().has_value()) << "no channel was taken";
  EXPECT_EQ(w->note_text(), held_note("Agent Creator", false));
  // Emptied, the composer holds nothing back and the note goes.
  w->key({document_host::EditKey::Kind::SelectAll, ""});
  w->key({document_host::EditKey::Kind::Backspace, ""});
  fx.frame(*w);
  EXPECT_EQ(w->note_text(), std::nullopt);
}

// ---- Closing only hides -------------------------------------------------------------------

TEST(AssistantClosing, TheCloseButtonHidesAndReopeningResumes) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  w->start_session(1000, false, true);
  fx.frame(*w, 20);
  EXPECT_FLOAT_EQ(w->frame().fade, 1);
  const Rect c = w->frame().rect(kScreen).close;
  w->pointer_down(c.x + c.width / 2, c.y + c.height / 2, fonts());
  w->pointer_up(c.x + c.width / 2, c.y + c.height / 2, 2000);
  EXPECT_FALSE(w->is_open());
  EXPECT_TRUE(w->take_closing());
  EXPECT_FALSE(w->take_closing());
  EXPECT_EQ(w->frame().fade_target, 0);
  EXPECT_TRUE(w->visible());  // fading out
  fx.frame(*w, 20);
  EXPECT_FALSE(w->visible());
  // The conversation lives on in the hub.
  EXPECT_TRUE(fx.shell->hold()->mock()->counterpart.has_value());
  const std::size_t items = fx.counterpart_items();

  // Closed: presses, wheel and keys are not handled.
  const Rect p = w->pane_rect();
  EXPECT_FALSE(w->pointer_down(p.x + 50, p.y + 50, fonts()).handled);
  EXPECT_FALSE(w->wheel(p.x + 50, p.y + 50, 1));
  EXPECT_FALSE(w->key({document_host::EditKey::Kind::Text, "x", false, 0}));
  EXPECT_EQ(w->cursor_at(p.x + 50, p.y + 50), std::nullopt);

  w->start_session(3000, false, true);
  EXPECT_TRUE(w->is_open());
  EXPECT_EQ(fx.counterpart_items(), items);
}

TEST(AssistantClosing, AReleaseOffThePressedCloseButtonKeepsTheWindowOpen) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  w->start_session(1000, false, true);
  fx.frame(*w);
  const Rect c = w->frame().rect(kScreen).close;
  w->pointer_down(c.x + 4, c.y + 4, fonts());
  w->pointer_up(c.x - 200, c.y + 4, 2000);
  EXPECT_TRUE(w->is_open());
  EXPECT_FALSE(w->take_closing());
}

TEST(AssistantClosing, EscapeClosesUnlessTheSlotUsesIt) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  w->start_session(1000, false, true);
  fx.frame(*w);
  // Type "@" in the composer: the mention popup opens and takes Escape.
  const Rect box = w->slot().pane().composer_box();
  w->pointer_down(box.x + 20, box.y + 10, fonts());
  w->pointer_up(box.x + 20, box.y + 10, 2000);
  EXPECT_TRUE(w->key({document_host::EditKey::Kind::Text, "@", false, 0}));
  fx.frame(*w, 3);
  ASSERT_TRUE(w->slot().pane().has_popup());
  const document_host::EditKey escape{document_host::EditKey::Kind::Escape, "", false, 0};
  EXPECT_TRUE(w->key(escape));
  EXPECT_TRUE(w->is_open());
  EXPECT_TRUE(w->key(escape));  // nothing left for the slot: the window closes
  EXPECT_FALSE(w->is_open());
  EXPECT_TRUE(w->take_closing());
}

// ---- The composer's caret ----------------------------------------------------------------
// The frame tick blinks it: the window names the input while its composer
// holds the keyboard focus, and each flip handed back repaints the window
// with the caret hidden or shown; a closed window holds no caret.
TEST(AssistantCaret, TheComposerHoldsTheCaretWhileFocusedAndEachFlipRepaints) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  EXPECT_FALSE(w->caret_input()) << "closed";
  w->start_session(1000, false, true);
  fx.frame(*w, 2);
  EXPECT_FALSE(w->caret_input()) << "open, the composer not yet clicked";
  const Rect box = w->slot().pane().composer_box();
  w->pointer_down(box.x + 20, box.y + 10, fonts());
  w->pointer_up(box.x + 20, box.y + 10, 2000);
  fx.frame(*w, 2);
  ASSERT_TRUE(w->caret_input());
  EXPECT_FALSE(w->needs_paint());
  w->set_caret(false);
  EXPECT_TRUE(w->needs_paint());
  EXPECT_FALSE(w->slot().pane().caret_visible);
  fx.frame(*w);
  EXPECT_FALSE(w->needs_paint());
  w->set_caret(false);
  EXPECT_FALSE(w->needs_paint()) << "the same state is no flip";
  w->set_caret(true);
  EXPECT_TRUE(w->slot().pane().caret_visible);
  EXPECT_TRUE(w->needs_paint());
  w->close();
  fx.frame(*w);
  EXPECT_FALSE(w->caret_input());
}

// ---- The review hand-off (live arm) -------------------------------------------------------

struct LiveFixture : Fixture {
  LiveFixture() {
    auth::RestConfig rc;
    rc.base_url = "http://127.0.0.1:9";
    rc.workers = 1;
    shell = hub_slot::live_shell(nullptr, std::make_shared<auth::RestClient>(rc), hub::mock::seed_accounts().front(),
                                 [](std::string_view) {});
    auto s = shell->hold();
    s->live()->hub.offer_session_event(auth::event::Authenticated{"p0@fx.com", "v"});
    s->live()->hub.follow(1000, {});
  }
  // The Agent Creator's launch request and opening line as the live hub holds them.
  std::pair<std::optional<tavrin_hub::AssistantRequest>, std::optional<std::string>> creator() {
    auto s = shell->hold();
    const tavrin_hub::AssistantSession* session = s->live()->hub.assistant_session(Assistant::AgentCreator);
    if (session == nullptr) return {};
    std::optional<tavrin_hub::AssistantRequest> request;
    if (const auto* r = std::get_if<tavrin_hub::assistant_state::Resolving>(&session->state))
      if (const auto* q = std::get_if<tavrin_hub::launch::Request>(&r->launch)) request = *q;
    return {request, session->opening};
  }
};

TEST(AssistantReview, TheSameAgentReopensAndAnotherStartsAFreshReview) {
  LiveFixture fx;
  auto w = fx.window(Assistant::AgentCreator);
  w->review("agent-x", "the rebalancer", 1000);
  EXPECT_TRUE(w->is_open());
  auto [request, opening] = fx.creator();
  ASSERT_TRUE(request);
  EXPECT_EQ(*request, (tavrin_hub::AssistantRequest("agent-creator", "REVIEW", std::string("agent-x"))));
  EXPECT_EQ(opening, tavrin_hub::live::review_opening(std::string_view("the rebalancer")));
  fx.frame(*w);
  EXPECT_EQ(w->status_text(), "Starting the conversation…");

  // Closed, then the same agent again: the running launch is reopened, not replaced.
  const Rect c = w->frame().rect(kScreen).close;
  w->pointer_down(c.x + 4, c.y + 4, fonts());
  w->pointer_up(c.x + 4, c.y + 4, 1500);
  ASSERT_FALSE(w->is_open());
  w->review("agent-x", "a newer context", 2000);
  EXPECT_TRUE(w->is_open());
  std::tie(request, opening) = fx.creator();
  EXPECT_EQ(opening, tavrin_hub::live::review_opening(std::string_view("the rebalancer")));
  EXPECT_EQ(w->stored_review(), (Review{"agent-x", "a newer context"}));

  // Another agent: a fresh REVIEW launch naming it, opened with its context.
  w->review("agent-y", "the hedger", 3000);
  std::tie(request, opening) = fx.creator();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->target_session_id, std::optional<std::string>("agent-y"));
  EXPECT_EQ(request->mode, "REVIEW");
  EXPECT_EQ(opening, tavrin_hub::live::review_opening(std::string_view("the hedger")));
}

TEST(AssistantReview, ALiveWindowBeforeSignInSaysConnecting) {
  auth::RestConfig rc;
  rc.base_url = "http://127.0.0.1:9";
  rc.workers = 1;
  Fixture fx;
  fx.shell = hub_slot::live_shell(nullptr, std::make_shared<auth::RestClient>(rc), hub::mock::seed_accounts().front(),
                                  [](std::string_view) {});
  auto w = fx.window(Assistant::Orchestrator);
  EXPECT_EQ(w->status_text(), "Connecting…");
  EXPECT_EQ(w->shown(), (Conversation{1, 0}));
}

// ---- Moving and resizing ------------------------------------------------------------------

TEST(AssistantFrame, AnEdgeDragResizesNoSmallerThanTheMinimum) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  w->start_session(1000, false, true);
  fx.frame(*w);
  const Rect f = w->frame_rect();
  // The bottom-right corner, dragged far up and left.
  const PointerAnswer a = w->pointer_down(f.x + f.width - 2, f.y + f.height - 2, fonts());
  EXPECT_TRUE(a.handled);
  EXPECT_EQ(a.cursor, ui_core::kCursorDiagonalDown);
  w->pointer_move(f.x + 10, f.y + 10, fonts());
  const Rect g = w->frame_rect();
  EXPECT_FLOAT_EQ(g.width, kMinWidth);
  EXPECT_FLOAT_EQ(g.height, kMinHeight);
  EXPECT_FLOAT_EQ(w->slot().pane().rect().height, kMinHeight - w->header_height());
  w->pointer_up(f.x + 10, f.y + 10, 2000);
  EXPECT_TRUE(w->is_open());
}

TEST(AssistantFrame, AMovableWindowAsksItsHostToMoveOrResize) {
  Fixture fx;
  auto w = fx.window(Assistant::Orchestrator);
  w->set_movable(true);
  w->start_session(1000, false, true);
  fx.frame(*w);
  EXPECT_EQ(w->frame_rect(), kScreen);  // the frame fills its own window
  const PointerAnswer title = w->pointer_down(200, 20, fonts());
  EXPECT_TRUE(title.handled);
  EXPECT_EQ(w->take_window_drag(), (WindowDrag{WindowDrag::Mode::Move, 0, 0}));
  EXPECT_EQ(w->take_window_drag(), WindowDrag{});
  w->pointer_up(200, 20, 1100);
  w->pointer_down(3, 400, fonts());
  EXPECT_EQ(w->take_window_drag(), (WindowDrag{WindowDrag::Mode::Resize, -1, 0}));
  w->pointer_up(3, 400, 1200);
  // The close button still closes, and closing drops a pending drag.
  const Rect c = w->frame().rect(kScreen).close;
  w->pointer_down(c.x + 4, c.y + 4, fonts());
  EXPECT_EQ(w->take_window_drag(), WindowDrag{});
  w->pointer_up(c.x + 4, c.y + 4, 1300);
  EXPECT_FALSE(w->is_open());
}

}  // namespace
}  // namespace assistant_window
