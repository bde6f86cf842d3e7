// The Teams & people window: its frame, the native move and resize requests
// and their fallback without a window manager, closing, cursor codes, the
// hidden start, the look, and the window's sync with the team feed.
#include <gtest/gtest.h>

#include "access-mock/mock_access.hpp"
#include "teams-window/teams_window.hpp"
#include "text-engine/testing/fonts.hpp"

namespace teams_window {
namespace {

using access_pane::TeamsKey;
using K = TeamsKey::Kind;

identity_core::Directory window_directory() {
  identity_core::Directory d;
  const auto people = access_mock::seed_people();
  d.apply(identity_core::directory_event::Me{people[0]});
  d.apply(identity_core::directory_event::Users{people});
  return d;
}

struct TeamsWindowTest : ::testing::Test {
  text_engine::FontSystem& fonts = test_fonts();
  std::shared_ptr<team_slot::TeamFeed> feed = team_slot::TeamFeed::seeded_mock();
  identity_core::Directory directory = window_directory();
  TeamsWindow window{feed, &directory, fonts};
  std::uint64_t look_version = 1;
  std::uint8_t size = 1;

  // One frame as the application runs it: the slot's model pump, then the
  // window's sync, bounds, look and prepare.
  void frame(Rect bounds = {0, 0, kWidth, kHeight}) {
    {
      auto f = feed->borrow();
      f->model.pump(*f->backend, 0);
    }
    window.sync(fonts);
    window.set_bounds(bounds, fonts);
    window.apply_look(1.f / 60, {ui_paint::Theme::light(), size, look_version}, fonts);
    window.prepare(fonts, 1);
  }
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }
  access_core::TeamId team(std::string_view name) {
    auto f = feed->borrow();
    for (const auto& t : f->model.teams)
      if (t.name == name) return t.id;
    return 0;
  }
};

TEST_F(TeamsWindowTest, StartsHiddenAndTakesNoInputUntilOpened) {
  settle();
  EXPECT_FALSE(window.is_open());
  EXPECT_FALSE(window.visible());
  EXPECT_FALSE(window.pointer_down(100, 100, fonts));
  EXPECT_FALSE(window.key(TeamsKey::named(K::Escape), fonts));
  EXPECT_EQ(window.cursor_at(0, 300), cursor::kDefault);
  window.set_native(true);
  window.open();
  settle();
  EXPECT_TRUE(window.is_open());
  EXPECT_EQ(window.body().y, window.frame().title_height);
  EXPECT_EQ(window.body().width, kWidth);
  EXPECT_EQ(window.pane().list_rows().size(), 3u);
}

TEST_F(TeamsWindowTest, SyncDrainsIntentsAndChangesTakeEffectOnePumpLater) {
  window.open();
  settle();
  const auto rebuilds = window.rebuilds();
  frame();
  EXPECT_EQ(window.rebuilds(), rebuilds);  // nothing moved: no rebuild
  window.pane().outbox.push_back(access_pane::intent::CreateTeam{"desk"});
  window.sync(fonts);
  {
    auto f = feed->borrow();
    EXPECT_FALSE(f->model.pending.empty());
  }
  frame();  // sent
  frame();  // answered
  EXPECT_NE(team("desk"), 0u);
  EXPECT_EQ(window.pane().list_rows().size(), 4u);
  // ShowTeam selects that team in the teams list.
  window.pane().show_people(true);
  window.pane().outbox.push_back(access_pane::intent::ShowTeam{team("quant")});
  frame();
  EXPECT_FALSE(window.pane().showing_people());
  EXPECT_EQ(window.pane().heading_text(), "quant");
}

TEST_F(TeamsWindowTest, ShowTeamWhileClosedOpensWithThatTeam) {
  settle();
  window.show_team(team("research"));
  settle();
  EXPECT_TRUE(window.is_open());
  EXPECT_EQ(window.pane().heading_text(), "research");
  testing::internal::CaptureStderr();
  window.close();
  window.show_team(999);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[teams] show team 999 -- not listed"), std::string::npos);
  EXPECT_TRUE(window.is_open());
}

TEST_F(TeamsWindowTest, CloseButtonEscapeAndAPressReleasedElsewhere) {
  window.open();
  settle();
  const ui_core::FrameRects r = window.frame().rect(window.window_rect());
  const float cx = r.close.x + r.close.width / 2, cy = r.close.y + r.close.height / 2;
  window.pointer_down(cx, cy, fonts);
  window.pointer_move(cx - 300, cy + 200, fonts);
  window.pointer_up(cx - 300, cy + 200, fonts);
  EXPECT_TRUE(window.is_open());
  EXPECT_FALSE(window.take_closed());
  window.pointer_down(cx, cy, fonts);
  window.pointer_up(cx, cy, fonts);
  EXPECT_FALSE(window.is_open());
  EXPECT_TRUE(window.take_closed());
  EXPECT_FALSE(window.take_closed());
  // Escape closes only when the pane does not use it.
  window.open();
  settle();
  window.pane().select(team("quant"));
  settle();
  EXPECT_TRUE(window.key(TeamsKey::named(K::Escape), fonts));  // clears the selection
  EXPECT_TRUE(window.is_open());
  EXPECT_TRUE(window.key(TeamsKey::named(K::Escape), fonts));
  EXPECT_FALSE(window.is_open());
  EXPECT_TRUE(window.take_closed());
  // A closed window drops keys; reopening shows the last state.
  EXPECT_FALSE(window.key(TeamsKey::typed("x"), fonts));
}

TEST_F(TeamsWindowTest, NativeFrameAsksTheOsToMoveAndResize) {
  window.set_native(true);
  window.open();
  settle();
  EXPECT_EQ(window.frame().rect(window.window_rect()).frame, window.window_rect());
  window.pointer_down(300, 10, fonts);  // the title
  EXPECT_EQ(window.take_window_drag(), (WindowDrag{WindowDrag::Kind::Move, 0, 0}));
  EXPECT_EQ(window.take_window_drag(), WindowDrag{});
  window.pointer_down(kWidth - 2, 300, fonts);  // the right edge
  EXPECT_EQ(window.take_window_drag(), (WindowDrag{WindowDrag::Kind::Resize, 1, 0}));
  window.pointer_down(1, 1, fonts);  // the top-left corner
  EXPECT_EQ(window.take_window_drag(), (WindowDrag{WindowDrag::Kind::Resize, -1, -1}));
  // With the New team prompt open the title's press goes to the prompt.
  window.pane().open_new_team(fonts);
  window.pointer_down(300, 10, fonts);
  EXPECT_EQ(window.take_window_drag(), WindowDrag{});
  EXPECT_TRUE(window.pane().prompt_open());
}

TEST_F(TeamsWindowTest, CursorCodesByZone) {
  window.set_native(true);
  window.open();
  settle();
  const float split = window.pane().splitter.divider_rect().x;
  struct Case {
    float x, y;
    std::uint8_t code;
  };
  for (const Case& c : {Case{1, 300, cursor::kHorizontal}, Case{kWidth - 1, 300, cursor::kHorizontal},
                        Case{400, kHeight - 1, cursor::kVertical}, Case{1, 1, cursor::kDiagonalDown},
                        Case{kWidth - 1, kHeight - 1, cursor::kDiagonalDown}, Case{1, kHeight - 1, cursor::kDiagonalUp}, Case{split + 0.5f, 300, cursor::kHorizontal},
                        Case{600, 300, cursor::kDefault}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(window.cursor_at(c.x, c.y), c.code);
  }
}

TEST_F(TeamsWindowTest, FallbackMoverFollowsThePointerWithinTheMinimum) {
  using S = WindowMover::ScreenRect;
  WindowMover m;
  EXPECT_FALSE(m.follow(5, 5));
  m.begin({WindowDrag::Kind::Move, 0, 0}, 100, 100, {240, 140, 900, 620});
  EXPECT_EQ(m.follow(130, 90), (S{270, 130, 900, 620}));
  EXPECT_TRUE(m.end());
  EXPECT_FALSE(m.end());
  EXPECT_FALSE(m.active());
  struct Case {
    std::int8_t hx, vy;
    int dx, dy;
    S want;
  };
  for (const Case& c : {Case{1, 0, 50, 0, {240, 140, 950, 620}}, Case{1, 1, -900, -900, {240, 140, 560, 380}},
                        Case{-1, 0, 100, 0, {340, 140, 800, 620}}, Case{-1, -1, 600, 600, {580, 380, 560, 380}},
                        Case{0, -1, 0, -40, {240, 100, 900, 660}}}) {
    m.begin({WindowDrag::Kind::Resize, c.hx, c.vy}, 500, 500, {240, 140, 900, 620});
    EXPECT_EQ(m.follow(500 + c.dx, 500 + c.dy), c.want);
    m.end();
  }
}

TEST_F(TeamsWindowTest, OwnFrameResizeKeepsTheMinimumAndTheLeftEdge) {
  window.open();
  settle();
  const Rect wide{0, 0, 1600, 900};
  frame(wide);
  Rect f = window.frame().rect(wide).frame;
  // From the left edge, dragged far left: never past the window's edge.
  window.pointer_down(f.x + 2, f.y + 200, fonts);
  window.pointer_move(-500, f.y + 200, fonts);
  window.pointer_up(-500, f.y + 200, fonts);
  f = window.frame().rect(wide).frame;
  EXPECT_GE(f.x, 0);
  // From the right edge, dragged far left: never below 560 by 380.
  window.pointer_down(f.right() - 2, f.bottom() - 2, fonts);
  window.pointer_move(f.x + 10, f.y + 10, fonts);
  window.pointer_up(f.x + 10, f.y + 10, fonts);
  f = window.frame().rect(wide).frame;
  EXPECT_GE(f.width, kMinWidth);
  EXPECT_GE(f.height, kMinHeight);
  EXPECT_EQ(window.body().width, f.width);
}

TEST_F(TeamsWindowTest, SizeSettingRestylesOncePerChange) {
  window.open();
  settle();
  const auto restyles = window.restyles();
  size = 2;
  ++look_version;
  frame();
  EXPECT_EQ(window.restyles(), restyles + 1);
  EXPECT_EQ(window.pane().metrics().row_height, 46);
  frame();
  frame();
  EXPECT_EQ(window.restyles(), restyles + 1);
  ++look_version;  // a version bump with the same size: no restyle
  frame();
  EXPECT_EQ(window.restyles(), restyles + 1);
}

TEST_F(TeamsWindowTest, AnIdleFramePreparesNothingAndANewThemeRepaints) {
  window.open();
  for (int i = 0; i < 30; ++i) frame();  // the fade in settles
  ASSERT_FALSE(window.wants_frames());
  const WindowLook light{ui_paint::Theme::light(), 1, look_version};
  EXPECT_FALSE(window.frame(1.f / 60, {0, 0, kWidth, kHeight}, light, 1, fonts));
  EXPECT_TRUE(window.frame(1.f / 60, {0, 0, kWidth, kHeight}, {ui_paint::Theme::dark(), 1, look_version}, 1, fonts));
  EXPECT_FALSE(window.frame(1.f / 60, {0, 0, kWidth, kHeight}, {ui_paint::Theme::dark(), 1, look_version}, 1, fonts));
  EXPECT_TRUE(window.frame(1.f / 60, {0, 0, kWidth + 10, kHeight}, {ui_paint::Theme::dark(), 1, look_version}, 1, fonts));
}

// The fade in as the host runs it: a frame is painted only when `frame`
// says so, and frames stop once the window wants none. The last painted
// frame is at full opacity, whatever the frame steps (the step that ends
// the fade is painted too; the window once stayed a shade faded).
TEST_F(TeamsWindowTest, TheFadeInsLastStepIsPaintedAtFullOpacity) {
  for (const float dt : {1.f / 60, 1.f / 25, 0.05f, 0.2f}) {
    TeamsWindow w{feed, &directory, fonts};
    const WindowLook look{ui_paint::Theme::light(), 1, look_version};
    w.frame(dt, {0, 0, kWidth, kHeight}, look, 1, fonts);
    w.open();
    float painted = -1;
    for (int i = 0; i < 5000 && (i == 0 || w.wants_frames()); ++i)
      if (w.frame(dt, {0, 0, kWidth, kHeight}, look, 1, fonts)) painted = w.frame().opacity();
    EXPECT_FALSE(w.wants_frames()) << dt;
    EXPECT_EQ(painted, 1.0f) << "steps of " << dt << " s";
  }
}

TEST_F(TeamsWindowTest, LeavingClearsFrameMarksAndThePanesHover) {
  window.open();
  settle();
  const ui_core::FrameRects r = window.frame().rect(window.window_rect());
  window.pointer_move(r.close.x + 3, r.close.y + 3, fonts);
  EXPECT_TRUE(window.frame().close_hover);
  window.pointer_down(r.close.x + 3, r.close.y + 3, fonts);
  window.pointer_leave();
  EXPECT_FALSE(window.frame().close_hover || window.frame().close_armed);
  EXPECT_EQ(window.frame().drag, ui_core::FrameDrag::None);
  window.pointer_up(r.close.x + 3, r.close.y + 3, fonts);
  EXPECT_TRUE(window.is_open());
}

// The caret of a focused search field blinks on the window's own frames:
// 0.53 s shown, 0.53 s hidden, for six seconds after the field took the
// focus, then it stays shown; the window wants frames only while it blinks.
TEST_F(TeamsWindowTest, AFocusedSearchFieldsCaretBlinksForSixSecondsThenStays) {
  window.open();
  for (int i = 0; i < 30; ++i) frame();  // the fade in settles
  ASSERT_FALSE(window.wants_frames());
  ASSERT_FALSE(window.caret_input());
  ASSERT_TRUE(window.key(TeamsKey::named(K::Tab), fonts));  // the list search takes the focus
  const WindowLook look{ui_paint::Theme::light(), 1, look_version};
  const Rect bounds{0, 0, kWidth, kHeight};
  const auto step = [&](float dt) { return window.frame(dt, bounds, look, 1, fonts); };
  step(0);  // prepare notes the wanted caret
  ASSERT_EQ(window.caret_input(), std::optional<std::uint8_t>(1));
  struct Case {
    float dt;
    bool shown, painted;
  };
  // From the frame that saw the focus: 0.5 s shown, 0.55 hidden (a repaint),
  // 1.1 shown again, ...
  const Case cases[] = {{0, true, false},  {0.5f, true, false}, {0.05f, false, true}, {0.5f, false, false},
                        {0.1f, true, true}, {4.9f, true, false}, {0.2f, true, false}};
  float t = 0;
  for (const Case& c : cases) {
    t += c.dt;
    SCOPED_TRACE(t);
    EXPECT_EQ(step(c.dt), c.painted);
    EXPECT_EQ(window.caret_shown(), c.shown);
  }
  EXPECT_FALSE(window.wants_frames()) << "six seconds on, the caret stays and no frames are wanted";
  // The member search taking the focus starts it over; a blur shows it.
  window.pane().select(team("quant"));
  for (int i = 0; i < 3; ++i) step(0);
  const Rect field = window.pane().member_search.field.rect;
  window.pointer_down(field.x + 5, field.y + 5, fonts);
  window.pointer_up(field.x + 5, field.y + 5, fonts);
  step(0);
  step(0);
  ASSERT_EQ(window.caret_input(), std::optional<std::uint8_t>(2));
  step(0.6f);
  EXPECT_FALSE(window.caret_shown());
  EXPECT_TRUE(window.wants_frames());
  window.key(TeamsKey::named(K::Escape), fonts);
  window.key(TeamsKey::named(K::Escape), fonts);
  step(0);
  step(0.1f);
  EXPECT_FALSE(window.caret_input());
  EXPECT_TRUE(window.caret_shown());
}

// In a window of its own the application's frame tick keeps the blink: the
// window runs no clock of its own and wants no frames for a focused field,
// and each flip it is handed repaints it once.
TEST_F(TeamsWindowTest, ANativeWindowsCaretFollowsTheFlipsItIsHandedAndWantsNoFrames) {
  window.set_native(true);
  window.open();
  for (int i = 0; i < 30; ++i) frame();
  ASSERT_TRUE(window.key(TeamsKey::named(K::Tab), fonts));
  const WindowLook look{ui_paint::Theme::light(), 1, look_version};
  const Rect bounds{0, 0, kWidth, kHeight};
  const auto step = [&](float dt) { return window.frame(dt, bounds, look, 1, fonts); };
  step(0);
  ASSERT_EQ(window.caret_input(), std::optional<std::uint8_t>(1));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(step(0.3f)) << "no flip handed, nothing to paint";
    EXPECT_TRUE(window.caret_shown());
    EXPECT_FALSE(window.wants_frames());
  }
  window.set_caret(false);
  EXPECT_TRUE(step(0.01f)) << "a flip repaints";
  EXPECT_FALSE(window.caret_shown());
  EXPECT_FALSE(step(0.01f));
  window.set_caret(false);
  EXPECT_FALSE(step(0.01f)) << "the same state again is no flip";
  window.set_caret(true);
  EXPECT_TRUE(step(0.01f));
  EXPECT_TRUE(window.caret_shown());
  EXPECT_FALSE(window.wants_frames());
}

}  // namespace
}  // namespace teams_window

namespace teams_window {
namespace {

// A prompt closed by Escape fades out; on a busy machine its frames come
// far apart, so a fade ends within two or three frames. The frame that
// ends it is painted too: the last picture shows no prompt.
TEST_F(TeamsWindowTest, APromptClosedByEscapeIsGoneFromTheLastPaintedFrame) {
  window.set_native(true);
  window.open();
  settle();
  window.pane().open_new_team(fonts);
  settle();
  ASSERT_TRUE(window.pane().prompt_visible());
  ASSERT_TRUE(window.key(TeamsKey::named(K::Escape), fonts));
  ASSERT_FALSE(window.pane().prompt_open());
  const Rect bounds{0, 0, kWidth, kHeight};
  std::optional<float> painted_fade;
  for (const float dt : {0.04f, 0.04f, 0.04f, 0.04f, 0.04f}) {
    if (window.frame(dt, bounds, {ui_paint::Theme::light(), size, look_version}, 1, fonts))
      painted_fade = window.pane().prompt.frame.fade;
  }
  ASSERT_TRUE(painted_fade.has_value());
  EXPECT_EQ(*painted_fade, 0.0f) << "the last picture still shows the closing prompt";
  EXPECT_FALSE(window.pane().prompt_visible());
}

}  // namespace
}  // namespace teams_window
