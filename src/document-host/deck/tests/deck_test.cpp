// The deck on a fixed clock: navigation and the capture wait, push and
// slide-fade motions, redirects, snaps, input gating with the press
// cancelled when a transition leaves a slide, recording, the caret blink;
// the motion setting and the editor window.
#include <gtest/gtest.h>

#include <chrono>

#include "document-host/deck/deck.hpp"
#include "document-host/deck/editor_window.hpp"
#include "document-host/deck/notice_sink.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"

namespace document_host {
namespace {

using namespace std::chrono_literals;

// A slide that records what the deck told it.
class Body : public HostedPane {
 public:
  // Both slides write to one log under their own names, so a test sees the order of calls across
  // slides as well as within one.
  explicit Body(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void set_bounds(float w, float h, const HeaderMetrics&, Fonts&) override {
    ++layouts;
    width = w;
    height = h;
  }
  void paint(ui_paint::UiPainter& p, ui_paint::Rect rect, float, Fonts&) override {
    ++paints;
    p.fill_rect(rect, ui_paint::Rgba{200, 10, 10, 1});
  }
  void pointer_down(double x, double y, bool, Fonts&) override { say("down", x, y); }
  bool pointer_move(double x, double y, Fonts&) override {
    say("move", x, y);
    return true;
  }
  void pointer_up(double x, double y, Fonts&) override { say("up", x, y); }
  void pointer_cancel(Fonts&) override { log_->push_back(name_ + " cancel"); }
  bool pointer_leave() override {
    log_->push_back(name_ + " leave");
    return true;
  }
  bool key(const EditKey&, Fonts&) override { return takes_keys; }
  void apply_look(Fonts&) override { ++restyles; }
  // Returns the flag without resetting it, so a test that sets wants_paint asks for a paint on
  // each later frame until it clears the flag.
  bool needs_paint() override { return wants_paint; }
  bool wants_frames() override { return owes; }
  std::optional<std::uint64_t> focused_text() override { return focus; }
  // Keeps each value the deck passes, so the vector is the history of visibility calls and not
  // just the last state.
  void set_caret_visible(bool v) override { caret.push_back(v); }

  int layouts = 0, paints = 0, restyles = 0;
  float width = 0, height = 0;
  bool takes_keys = false, wants_paint = false, owes = false;
  std::optional<std::uint64_t> focus;
  std::vector<bool> caret;

 private:
  // Coordinates are cut to whole numbers, so 10.9 is logged as 10; the tests that compare the log
  // pass whole positions.
  void say(const char* what, double x, double y) {
    log_->push_back(name_ + " " + what + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  std::vector<std::string>* log_;
  std::string name_;
};

// Holds a deck with two slides, ids 1 and 2, while id 0 is the surface. The deck reads now_
// through a callback, so time moves only when a test adds to it, and a motion can be looked at in
// the middle without sleeping.
class DeckTest : public ::testing::Test {
 protected:
  void SetUp() override { build(false); }
  // Can be called again inside a test: it replaces the deck and points hub_ and studio_ at the new
  // slides, while now_ and log_ carry on from before.
  void build(bool fade) {
    deck_ = std::make_unique<Deck>(std::make_shared<const ui_paint::Theme>(ui_paint::Theme::light()), fade,
                                   [this] { return now_; });
    auto b1 = std::make_unique<Body>(&log_, "hub");
    auto b2 = std::make_unique<Body>(&log_, "studio");
    // Taken before the move, because the deck owns the slides from push on; the pointers are good
    // only as long as this deck lives.
    hub_ = b1.get();
    studio_ = b2.get();
    EXPECT_EQ(deck_->push(std::move(b1)), 1u);
    EXPECT_EQ(deck_->push(std::move(b2)), 2u);
    deck_->set_rect(ui_paint::Rect{0, 0, 1600, 900}, 1.0f, ctx_);
  }
  // Navigates from the resting surface and lands the capture.
  void go_from_surface(std::uint64_t id) {
    // Returns with the transition just started and not finished. 1600 by 900 is x + width by y +
    // height of the rectangle set in build, the size a capture has to match.
    deck_->navigate(id);
    deck_->capture_landed(1600, 900);
  }
  void finish() {
    // 400 ms is longer than either motion, about 320 for push and 260 for slide-fade, so one tick
    // ends whichever runs.
    now_ += 400;
    deck_->tick(0.016f);
  }
  // Reads the transition without a check, so it may be called only while one exists; an empty
  // result means the slide is out of view at now_.
  std::optional<DeckEntry> pose(std::uint64_t id) { return Deck::sample(*deck_->transition(), id, now_); }

  double now_ = 1000;
  std::vector<std::string> log_;
  ui_icons::IconSet icons_ = ui_icons::IconSet::build();
  // Initialised from icons_, which therefore has to be declared above it.
  DeckCtx ctx_{::test_fonts(), icons_};
  std::unique_ptr<Deck> deck_;
  Body* hub_ = nullptr;
  Body* studio_ = nullptr;
};

TEST_F(DeckTest, LeavingTheSurfaceWaitsForAFreshCapture) {
  // This one lands before any request, so it must not satisfy the navigation that follows.
  deck_->capture_landed(1600, 900);  // an older capture
  deck_->navigate(1);
  EXPECT_FALSE(deck_->transition());
  EXPECT_EQ(deck_->pending(), std::optional<std::uint64_t>(1));
  EXPECT_TRUE(deck_->take_capture_send());
  EXPECT_FALSE(deck_->take_capture_send()) << "one capture command per request";
  EXPECT_TRUE(deck_->tick(0.016f)) << "a pending navigation keeps frames coming";
  deck_->capture_landed(1600, 900);
  ASSERT_TRUE(deck_->transition());
  const DeckTransition& t = *deck_->transition();
  // The exact value is 0.32 held as a float, widened to double and multiplied by 1000; writing 320
  // here would fail the equality.
  EXPECT_EQ(t.tween.duration, 319.9999928474426);
  EXPECT_EQ(t.tween.ease, 1);
  ASSERT_EQ(t.slides.size(), 2u);
  EXPECT_EQ(t.slides[0], (DeckEntry{0, 0.0f, 1.0f}));
  EXPECT_EQ(t.slides[1], (DeckEntry{1, 1600.0f, 1.0f})) << "enters from the right";
  EXPECT_EQ(deck_->current(), 1u);
  // 319 ms is still short of 319.99999, and one more millisecond passes it, so the two ticks
  // bracket the end of the motion.
  now_ += 319;
  deck_->tick(0.016f);
  EXPECT_TRUE(deck_->transition());
  now_ += 1;
  deck_->tick(0.016f);
  EXPECT_FALSE(deck_->transition());
  EXPECT_TRUE(deck_->settled_on_slide());
}

// Runs the same backward move, from slide 2 to slide 1, in both motions. Going to a lower id makes
// the target enter from the left, hence the negative offsets.
TEST_F(DeckTest, PushBackLeftAndSlideFadeByTable) {
  struct Case {
    bool fade;
    double duration;
    DeckEntry entering;
    float leaving_end_offset;
  };
  // Push starts the target a full width away at full alpha; slide-fade starts it 48 px away at
  // alpha 0.
  for (const Case& c : {Case{false, 319.9999928474426, DeckEntry{1, -1600, 1}, 1600},
                        Case{true, 259.99999046325684, DeckEntry{1, -48, 0}, 48}}) {
    SCOPED_TRACE(c.fade);
    build(c.fade);
    go_from_surface(2);
    finish();
    deck_->navigate(1);
    ASSERT_TRUE(deck_->transition());
    EXPECT_EQ(deck_->transition()->tween.duration, c.duration);
    EXPECT_EQ(deck_->transition()->slides.back(), c.entering);
    // Half-way (smootherstep(0.5) = 0.5) the leaving slide is half-way to
    // its end pose: +width (push) or +48 px faded out (slide-fade).
    now_ += c.duration / 2;
    // Push expects 1600 / 2 = 800 px at alpha 1, slide-fade 48 / 2 = 24 px at alpha 0.5.
    auto leaving = pose(2);
    ASSERT_TRUE(leaving);
    EXPECT_NEAR(leaving->offset_x, c.leaving_end_offset / 2, 0.01f);
    EXPECT_NEAR(leaving->alpha, c.fade ? 0.5f : 1.0f, 1e-4f);
    now_ += c.duration / 2;
    // No tick has run since navigate, so the transition object is still there to sample although
    // its time is up.
    EXPECT_FALSE(pose(2)) << "out of view at the end";
    EXPECT_EQ(pose(1), (DeckEntry{1, 0, 1}));
  }
}

TEST_F(DeckTest, RedirectRestartsFromTheCurrentPoses) {
  go_from_surface(1);
  finish();
  deck_->navigate(2);
  now_ += 160;  // half-way, eased
  // Slide 2 came in from 1600 px, so this pose is at about 800 px; the redirect has to start it
  // there and not at 0 or 1600.
  const auto half = pose(2);
  ASSERT_TRUE(half);
  deck_->navigate(1);
  const DeckTransition& t = *deck_->transition();
  EXPECT_EQ(t.tween.start, now_) << "the clock restarts";
  ASSERT_EQ(t.slides.size(), 2u);
  // The list keeps the order 1, 2 of the interrupted motion even though 1 is now the target; in a
  // fresh move from 2 to 1 the target comes last.
  EXPECT_EQ(t.slides[0].key, 1u);
  EXPECT_EQ(t.slides[1].key, 2u);
  EXPECT_FLOAT_EQ(t.slides[1].offset_x, half->offset_x) << "from where the slide is";
  // A slide already out of view is not carried over.
  now_ += 10;
  deck_->navigate(2);
  // No tick follows these 400 ms, so the next navigate meets a transition whose time is over but
  // which no tick has ended.
  now_ += 400;
  deck_->navigate(1);
  for (const DeckEntry& e : deck_->transition()->slides) EXPECT_NE(e.key, 0u);
}

TEST_F(DeckTest, ResizedWindowSnapsBackToTheSurface) {
  go_from_surface(1);
  finish();
  // The capture landed at 1600 by 900, while this rectangle calls for 1200 by 800.
  deck_->set_rect(ui_paint::Rect{0, 0, 1200, 800}, 1.0f, ctx_);
  // With no matching capture there is nothing to slide in, so the change is immediate and current
  // is 0 at once.
  deck_->navigate(0);
  EXPECT_FALSE(deck_->transition()) << "the capture no longer matches (x + w) by (y + h)";
  EXPECT_EQ(deck_->current(), 0u);
}

TEST_F(DeckTest, SameTargetDoesNothingAndTheSurfaceCancelsAPendingNavigation) {
  deck_->navigate(1);
  // Repeating the target of a waiting navigation leaves it waiting.
  deck_->navigate(1);
  EXPECT_EQ(deck_->pending(), std::optional<std::uint64_t>(1));
  // The deck still rests on the surface, so going to 0 starts no motion; it drops the waiting
  // target and its capture request.
  deck_->navigate(0);
  EXPECT_FALSE(deck_->pending());
  EXPECT_FALSE(deck_->capture_requested());
  deck_->navigate(9);  // beyond the slides
  EXPECT_FALSE(deck_->pending());
}

TEST_F(DeckTest, InputReachesOnlyTheSettledSlide) {
  EXPECT_FALSE(deck_->pointer_down(10, 10, false, ctx_)) << "resting on the surface";
  go_from_surface(1);
  // The transition is running here: the deck reports the press as taken, so nothing behind it
  // reacts, but the slide gets no call, as the empty log below shows.
  EXPECT_TRUE(deck_->pointer_down(10, 10, false, ctx_)) << "swallowed while moving";
  EXPECT_TRUE(deck_->wheel(10, 10, 1, 0, ctx_));
  EXPECT_FALSE(deck_->pointer_down(2000, 10, false, ctx_)) << "outside passes on";
  EXPECT_TRUE(log_.empty());
  finish();
  EXPECT_TRUE(deck_->pointer_down(10, 20, false, ctx_));
  EXPECT_TRUE(deck_->pointer_move(2000, 30, ctx_)) << "a held press follows the pointer out";
  // The release carries no position of its own; the slide gets the last one from the move,
  // 2000,30.
  EXPECT_TRUE(deck_->pointer_up(ctx_));
  EXPECT_EQ(log_, (std::vector<std::string>{"hub down 10,20", "hub move 2000,30", "hub up 2000,30"}));
  log_.clear();
  deck_->pointer_move(50, 50, ctx_);
  // Without a held press, a move beyond the right edge at 1600 becomes a leave, and the position
  // 5000,50 is not passed on.
  deck_->pointer_move(5000, 50, ctx_);
  EXPECT_EQ(log_, (std::vector<std::string>{"hub move 50,50", "hub leave"}));
}

TEST_F(DeckTest, LeavingTheWindowAndLosingFocusReachOnlyTheSettledSlide) {
  EXPECT_FALSE(deck_->pointer_leave());
  EXPECT_FALSE(deck_->focus_lost(ctx_));
  go_from_surface(1);
  EXPECT_FALSE(deck_->pointer_leave()) << "a moving slide hears nothing";
  EXPECT_TRUE(log_.empty());
  finish();
  deck_->pointer_down(10, 20, false, ctx_);
  // The slide hears the cancel first and the leave after it, so a press is given up before the
  // hover goes.
  EXPECT_TRUE(deck_->focus_lost(ctx_));
  EXPECT_EQ(log_, (std::vector<std::string>{"hub down 10,20", "hub cancel", "hub leave"}));
  EXPECT_FALSE(deck_->pointer_up(ctx_)) << "the cancelled press has no release";
  log_.clear();
  EXPECT_TRUE(deck_->pointer_leave());
  EXPECT_EQ(log_, (std::vector<std::string>{"hub leave"}));
}

TEST_F(DeckTest, TheAreaTakesPointsOnlyWhileTheDeckCovers) {
  // The area runs from x = 80 to 80 + 1520 = 1600. Both edges count as inside, and half a pixel
  // beyond either is outside.
  deck_->set_rect(ui_paint::Rect{80, 0, 1520, 900}, 1.0f, ctx_);
  struct Case {
    double x, y;
    bool inside;
  } cases[] = {{80, 0, true}, {1600, 900, true}, {79.5, 10, false}, {1600.5, 10, false}, {500, 900.5, false}};
  for (const Case& c : cases) EXPECT_FALSE(deck_->hit(c.x, c.y)) << "resting on the surface: " << c.x;
  deck_->navigate(2);
  EXPECT_FALSE(deck_->hit(500, 500)) << "still on the surface while the capture is awaited";
  // The landed capture starts the motion, and from then on the deck covers its area, even though
  // the slide has not settled yet.
  deck_->capture_landed(1600, 900);
  for (const Case& c : cases) EXPECT_EQ(deck_->hit(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(DeckTest, RestyleLaysTheVisibleSlidesOutAgainAndTheOthersWhenShown) {
  go_from_surface(1);
  finish();
  // Recording a frame first clears the dirty mark and brings the shown slide's layout up to date,
  // so the counts below measure the restyle alone.
  deck_->frame(ctx_);
  const int hub_layouts = hub_->layouts, studio_layouts = studio_->layouts;
  EXPECT_FALSE(deck_->dirty());
  deck_->restyle(ctx_);
  EXPECT_EQ(hub_->restyles, 1);
  EXPECT_EQ(studio_->restyles, 1);
  EXPECT_EQ(hub_->layouts, hub_layouts + 1) << "the shown slide at once";
  EXPECT_EQ(studio_->layouts, studio_layouts) << "the hidden one waits";
  EXPECT_TRUE(deck_->dirty());
  // Between two slides no capture is needed, so the motion starts at once and the next layout
  // includes slide 2.
  deck_->navigate(2);
  deck_->layout(ctx_);
  EXPECT_EQ(studio_->layouts, studio_layouts + 1) << "its cached layout went with the restyle";
}

// The slide that is left gets one cancel and, unlike on loss of focus, no leave.
TEST_F(DeckTest, ATransitionCancelsTheHeldPress) {
  go_from_surface(1);
  finish();
  deck_->pointer_down(10, 20, false, ctx_);
  deck_->navigate(2);
  deck_->layout(ctx_);  // the next frame
  EXPECT_EQ(log_, (std::vector<std::string>{"hub down 10,20", "hub cancel"}));
  EXPECT_FALSE(deck_->pointer_up(ctx_)) << "no release goes to the slide that was left";
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(DeckTest, SlidesAreRecordedOnlyWhenSomethingChanged) {
  go_from_surface(1);
  // Taken during the motion, so it holds both the surface and slide 1; only the slide brings a
  // picture.
  auto moving = deck_->frame(ctx_);
  ASSERT_TRUE(moving);
  ASSERT_EQ(moving->items.size(), 2u);
  EXPECT_EQ(moving->items[0].id, 0u);
  EXPECT_FALSE(moving->items[0].picture) << "the surface draws its capture";
  EXPECT_EQ(moving->items[1].id, 1u);
  ASSERT_TRUE(moving->transition);
  EXPECT_EQ(hub_->paints, 1);
  EXPECT_FALSE(moving->items[1].picture->base_vertices.empty());
  // Moving frames pose on the render side: no repaint.
  now_ += 100;
  deck_->tick(0.016f);
  deck_->frame(ctx_);
  EXPECT_EQ(hub_->paints, 1);
  finish();
  // Settling marks the deck dirty: the settled slide is painted once more.
  auto settled = deck_->frame(ctx_);
  EXPECT_EQ(hub_->paints, 2);
  EXPECT_FALSE(settled->transition);
  deck_->frame(ctx_);
  EXPECT_EQ(hub_->paints, 2);
  hub_->wants_paint = true;
  // The render side still holds the last picture: a new one takes its place.
  dashboard_scene::Body held = settled->items[0].picture;
  // Taking the count here empties it of the earlier paints, so the 1 expected below stands for the
  // next frame alone.
  const std::uint32_t fresh_before = deck_->take_fresh_pictures();
  auto next = deck_->frame(ctx_);
  EXPECT_EQ(hub_->paints, 3);
  EXPECT_NE(next->items[0].picture.identity(), held.identity());
  EXPECT_EQ(deck_->take_fresh_pictures(), 1u);
  (void)fresh_before;
  // Back on the surface the deck hands nothing.
  build(false);
  // The new deck rests on the surface, where frame returns nothing.
  EXPECT_FALSE(deck_->frame(ctx_));
}

TEST_F(DeckTest, CaretBlinksAndRestartsOnANewField) {
  go_from_surface(1);
  finish();
  // The caret's clock is passed in with each call and is separate from now_, which drives the
  // motions.
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  hub_->focus = 7;
  // The result says whether visibility changed, not whether the caret is shown. The first step
  // starts the period with the caret already visible, so it reports no change.
  EXPECT_FALSE(deck_->blink_caret(t0));
  EXPECT_FALSE(deck_->blink_caret(t0 + 520ms));
  // Half a period is 530 ms: 520 is before the first change, 540 after it (hidden), and 1070 after
  // the second at 1060 (shown).
  EXPECT_TRUE(deck_->blink_caret(t0 + 540ms));
  EXPECT_TRUE(deck_->blink_caret(t0 + 1070ms));
  hub_->focus = 8;  // a new field: visible again at once
  // On the old field's clock 1600 ms lies past the third change at 1590 and would hide the caret;
  // the new field starts over, so it stays shown and nothing is reported.
  EXPECT_FALSE(deck_->blink_caret(t0 + 1600ms));
  EXPECT_TRUE(deck_->blink_caret(t0 + 2140ms));
  // 6000 / 530 is 11.3, an odd half period in which the caret would be hidden; the six-second
  // limit shows it instead, which is a change.
  EXPECT_TRUE(deck_->blink_caret(t0 + 1600ms + 6s));  // steady after 6 s
  EXPECT_FALSE(deck_->blink_caret(t0 + 1600ms + 6530ms));
  // The four entries match the four calls that returned true; the calls that returned false sent
  // the slide nothing.
  EXPECT_EQ(hub_->caret, (std::vector<bool>{false, true, false, true}));
}

// The frame loop sleeps until the caret's next change: each half period
// from the field's focus while it blinks, none once it stays shown.
TEST_F(DeckTest, TheCaretsNextChangeIsAnnouncedUntilItStaysShown) {
  go_from_surface(1);
  finish();
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  hub_->focus = 7;
  EXPECT_FALSE(deck_->next_caret_change()) << "no blink before the first step";
  deck_->blink_caret(t0);
  EXPECT_EQ(deck_->next_caret_change(), t0 + 530ms);
  EXPECT_TRUE(deck_->blink_caret(t0 + 530ms)) << "a wake at the announced instant finds the change made";
  EXPECT_EQ(deck_->next_caret_change(), t0 + 1060ms);
  deck_->blink_caret(t0 + 5900ms);
  // 5900 ms is in half period 11, which began at 5830, so the next change is at 12 x 530 = 6360.
  EXPECT_EQ(deck_->next_caret_change(), t0 + 6360ms);
  deck_->blink_caret(t0 + 6s);
  EXPECT_FALSE(deck_->next_caret_change()) << "shown for good after six seconds";
  // With no focused field there is no caret to wake for.
  hub_->focus.reset();
  deck_->blink_caret(t0 + 7s);
  EXPECT_FALSE(deck_->next_caret_change());
}

TEST_F(DeckTest, KeysGoToTheSettledSlideFirst) {
  bool redraw = false;
  int viewer = 0;
  // Stands for the viewer's own handling of the key; the counter shows whether the key got that
  // far.
  const auto to_viewer = [&] {
    ++viewer;
    return true;
  };
  // On the surface no slide can take the key, so the viewer is asked and its answer is returned.
  EXPECT_TRUE(deck::viewer_hook(deck_.get(), EditKey{}, ctx_, redraw, to_viewer));
  EXPECT_EQ(viewer, 1);
  go_from_surface(1);
  finish();
  hub_->takes_keys = true;
  // The slide takes the key, so the viewer's count stays at 1 and a redraw is asked for.
  EXPECT_TRUE(deck::viewer_hook(deck_.get(), EditKey{}, ctx_, redraw, to_viewer));
  EXPECT_EQ(viewer, 1);
  EXPECT_TRUE(redraw);
  hub_->takes_keys = false;
  deck::viewer_hook(deck_.get(), EditKey{}, ctx_, redraw, to_viewer);
  EXPECT_EQ(viewer, 2);
}

TEST_F(DeckTest, MotionSwitchAndLookChanges) {
  ::testing::internal::CaptureStderr();
  // The M key's toggle: slide-fade, then push again; the key's handler
  // says the new motion, the deck itself nothing.
  EXPECT_TRUE(deck_->toggle_fade());
  EXPECT_FALSE(deck_->toggle_fade());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the toggle prints nothing";
  go_from_surface(1);
  finish();
  deck_->frame(ctx_);
  const int paints = hub_->paints;
  // A second frame with nothing changed sets the baseline: the extra paint counted further down
  // can't be a leftover from settling.
  deck_->frame(ctx_);
  EXPECT_EQ(hub_->paints, paints);
  // A new theme repaints the settled slide with the new background.
  deck_->set_theme(std::make_shared<const ui_paint::Theme>(ui_paint::Theme::dark()));
  deck_->set_rect(ui_paint::Rect{0, 0, 1600, 900}, 1.0f, ctx_);
  auto f = deck_->frame(ctx_);
  EXPECT_EQ(hub_->paints, paints + 1);
  EXPECT_EQ(f->background, deck_->background());
}

TEST_F(DeckTest, ContentOwedFollowsTheCurrentSlide) {
  hub_->owes = true;
  EXPECT_FALSE(deck_->content_owed()) << "the surface owes nothing";
  go_from_surface(1);
  // Slide 1 is current as soon as its motion starts, so what it owes counts before it has settled.
  EXPECT_TRUE(deck_->content_owed());
  hub_->owes = false;
  EXPECT_FALSE(deck_->content_owed());
}

TEST(WindowNotices, SentAsLabelCommands) {
  std::vector<dashboard_gfx::HostCommand> sent;
  WindowNoticeSink sink([&](dashboard_gfx::HostCommand c) { sent.push_back(std::move(c)); });
  sink.notice(9, "Saving…", 3);
  sink.clear(9);
  ASSERT_EQ(sent.size(), 2u);
  // std::get throws if the command is of another kind, so a wrong or swapped command fails here.
  const auto& set = std::get<dashboard_gfx::command::SetLabel>(sent[0]);
  EXPECT_EQ(set.key, 9u);
  EXPECT_EQ(set.label->text, "Saving…");
  EXPECT_EQ(set.label->value, 3u);
  EXPECT_EQ(std::get<dashboard_gfx::command::RemoveLabel>(sent[1]).key, 9u);
  EXPECT_TRUE(sink.pending().empty());
}

TEST(DeckMotion, FromTheSettingByTable) {
  EXPECT_TRUE(deck_motion_from_text("fade"));
  // The match is exact: a capital letter or a trailing space is enough to leave it at push, and so
  // is a null pointer.
  for (const char* other : {"Fade", "fade ", "slide-fade", "push", ""}) EXPECT_FALSE(deck_motion_from_text(other));
  EXPECT_FALSE(deck_motion_from_text(nullptr));
}

TEST(EditorWindow, LookRebuildsOnlyOnChangeAndInputNeedsAnAsset) {
  EditorLook look{ui_paint::Theme::light(), 0, 0};
  auto body = std::make_unique<EmptyEditorBody>();
  EmptyEditorBody* b = body.get();
  // The callback captures look by reference, so assigning look.preset below changes what the next
  // sync_look reads.
  EditorWindow w([&] { return look; }, std::move(body));
  w.sync_look(1.0f);
  // Taken after the first sync, which already builds a style, so the later checks compare against
  // this count and not zero.
  const auto builds = w.style_builds();
  EXPECT_EQ(b->metrics(), editor_metrics(0));
  look.preset = 2;
  w.sync_look(1.0f);
  EXPECT_EQ(w.style_builds(), builds + 1);
  EXPECT_EQ(b->metrics()[0], 28.0f);
  EXPECT_EQ(editor_metrics(1)[20], 3.5f);
  w.sync_look(1.0f);
  EXPECT_EQ(w.style_builds(), builds + 1) << "the same look rebuilds nothing";
  EXPECT_FALSE(w.wheel(0, 0, 1, false)) << "no asset open";
  EXPECT_FALSE(w.pointer_down(1, 1, false));
  EXPECT_EQ(w.rect(), (ui_paint::Rect{0, 0, 900, 640}));
  w.apply_event(EditorRequest{EditorRequest::CommitDone{}});
  // The window counts the request even though the empty body ignores it.
  EXPECT_EQ(w.requests(), 1u);
  EXPECT_EQ(b->requests_ignored, 1);
}

TEST(EditorWindow, MidGreyCountsAsLight) {
  ui_paint::Theme grey = ui_paint::Theme::light();
  grey.colours[ui_paint::slot::kWindow] = ui_paint::Rgba{128, 128, 128, 1};
  // The two greys are one step apart, which pins the limit: 128 is light and 127 is dark.
  EXPECT_FALSE(theme_is_dark(grey));
  grey.colours[ui_paint::slot::kWindow] = ui_paint::Rgba{127, 127, 127, 1};
  EXPECT_TRUE(theme_is_dark(grey));
  EXPECT_TRUE(theme_is_dark(ui_paint::Theme::dark()));
}

}  // namespace
}  // namespace document_host
