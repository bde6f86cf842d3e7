// Window input dispatch and root window pointer input.
#include <gtest/gtest.h>

#include "app-loop/input.hpp"
#include "input_fakes.hpp"

namespace {

using namespace input_fakes;
using app_loop::handle_input;
using D = window_loop::ResizeDirection;
using K = ShellInputEvent::Kind;

// The margins are strict: in an 800 by 600 window x = 8 and x = 792 are inside, while 7.9 and
// 792.1 are edges. A corner needs both axes in their margins, so (3, 597) is SouthWest because 3 <
// 8 and 597 > 592.
TEST(EdgeZone, EightPixelMarginsByTable) {
  struct Case {
    float x, y;
    std::optional<D> zone;
  } cases[] = {
      {8, 300, std::nullopt},   {7.9f, 300, D::West},      {792, 300, std::nullopt}, {792.1f, 300, D::East},
      {400, 7, D::North},       {400, 593, D::South},      {3, 3, D::NorthWest},     {3, 597, D::SouthWest},
      {797, 2, D::NorthEast},   {797, 597, D::SouthEast},  {400, 300, std::nullopt},
  };
  // The size is passed in, so the right and bottom margins move with it: 800 - 8 = 792 and 600 - 8
  // = 592.
  for (const Case& c : cases) EXPECT_EQ(app_loop::edge_zone(c.x, c.y, 800, 600), c.zone) << c.x << "," << c.y;
}

// The fields follow the order in which the shapes are tried, and several are often set together so
// that the result shows which one wins. In the first row everything is set and the window edge
// still gives 24. For the dividers 0 gives 29 and 1 gives 30, so with deck divider 1 and viewer
// divider 0 the answer 29 proves that the viewer's was used.
TEST(RootPointer, CursorShapeFirstMatchWins) {
  struct Case {
    const char* name;
    float x;
    // Either flag switches the edge test off: a maximised window has no edge to pull, and a held
    // press must keep the shape of what it is doing. At x = 2 the search then goes on to the next
    // match.
    bool maximized, held;
    std::optional<std::uint32_t> zone;
    CursorHit hit;
    std::optional<std::uint32_t> deck_div, viewer_div, pane_div;
    std::uint32_t cursor;
  } cases[] = {
      {"edge", 2, false, false, 0, {true, true, true}, 0, 0, 0, 24},
      {"edge while maximised falls through", 2, true, false, 1, {}, {}, {}, {}, 26},
      {"edge while a press is held falls through", 2, false, true, std::nullopt, {false, false, true}, {}, {}, {}, 3},
      {"viewer resize zone NWSE", 400, false, false, 2, {}, {}, {}, {}, 28},
      {"viewer resize zone NESW", 400, false, false, 3, {}, {}, {}, {}, 27},
      {"row edge before column edge", 400, false, false, std::nullopt, {true, true, true}, {}, {}, {}, 30},
      {"column edge", 400, false, false, std::nullopt, {true, false, true}, {}, {}, {}, 29},
      {"clickable", 400, false, false, std::nullopt, {false, false, true}, {}, {}, {}, 3},
      {"deck divider", 400, false, false, std::nullopt, {}, 1, {}, {}, 30},
      {"viewer divider replaces the deck's", 400, false, false, std::nullopt, {}, 1, 0, {}, 29},
      {"pane divider last", 400, false, false, std::nullopt, {}, {}, {}, 1, 30},
      {"nothing", 400, false, false, std::nullopt, {}, {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    World w;
    w.main.deck = true;
    w.hooks->maximized[100] = c.maximized;
    w.main.held = c.held;
    w.main.zone = c.zone;
    w.main.hit = c.hit;
    w.main.deck_divider = c.deck_div;
    w.main.divider = c.viewer_div;
    w.main.pane_divider = c.pane_div;
    // y stays at 300, away from the top and bottom margins, so x alone decides whether the edge
    // applies.
    handle_input(w.app, 100, moved(c.x, 300));
    EXPECT_EQ(w.hooks->cursors[100], c.cursor) << c.name;
  }
}

// Storing the position and asking for a redraw are separate. The position is kept even when
// nothing visible changed, because later presses and wheel turns carry no position of their own in
// these events and have to use the stored one.
TEST(RootPointer, MovesStorePointerAndPushOnlyOnChange) {
  World w;
  handle_input(w.app, 100, moved(50, 60));
  EXPECT_EQ(w.app.roots[0].pointer_x, 50);
  EXPECT_EQ(w.app.roots[0].pointer_y, 60);
  EXPECT_TRUE(w.reasons(100).empty());
  EXPECT_TRUE(w.hooks->log.has("on drag 0"));  // the drag feature always hears the move
  // Now the viewer reports a change on the move, and that is what brings the redraw reason.
  w.main.hover = true;
  handle_input(w.app, 100, moved(51, 60));
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));

  // During a panel drag the move only continues the drag.
  w.clear();
  w.app.panel_drag = PanelDrag{100, std::nullopt};
  handle_input(w.app, 100, moved(70, 80));
  // The position is still stored during a drag, so it is up to date when the drag ends, but the
  // viewer must not hear the move.
  EXPECT_EQ(w.app.roots[0].pointer_x, 70);
  EXPECT_TRUE(w.main.log.calls.empty());
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"on drag 0"}));
}

// A second press counts as a double click when it comes less than 400 ms after the first and less
// than 4 pixels away on each axis. The axes are judged separately: (3.9, 3.9) passes although the
// straight distance is about 5.5. Exactly 4 fails in either direction.
TEST(RootPointer, TitleStripDoubleClickByTable) {
  struct Case {
    int gap_ms;
    float dx, dy;
    bool toggles;
  } cases[] = {{399, 3.9f, 3.9f, true}, {400, 0, 0, false}, {100, 4, 0, false}, {100, 0, -4, false}, {0, -3.9f, 0, true}};
  for (const Case& c : cases) {
    World w;
    w.main.title_strip = true;
    // y = 20 is below the 8-pixel edge margin, so the press lands on the title strip and does not
    // start a resize.
    handle_input(w.app, 100, moved(200, 20));
    handle_input(w.app, 100, button(K::PointerDown));
    EXPECT_TRUE(w.hooks->log.has("os move 100"));
    // The first press has already logged an OS move, which would otherwise hide whether the second
    // one did.
    w.hooks->log.calls.clear();
    // The extra 999 microseconds put the gap just under the next millisecond: 399.999 ms must
    // still toggle, and 400.999 ms must not.
    w.now += std::chrono::milliseconds(c.gap_ms) + std::chrono::microseconds(999);
    handle_input(w.app, 100, moved(200 + c.dx, 20 + c.dy));
    handle_input(w.app, 100, button(K::PointerDown));
    const std::string tag = std::to_string(c.gap_ms) + " ms";
    EXPECT_EQ(w.hooks->log.has("maximise 100 true"), c.toggles) << tag;
    EXPECT_EQ(w.hooks->log.has("os move 100"), !c.toggles) << tag;
    // A double click consumes the stored press; a move becomes the new one.
    EXPECT_EQ(w.app.roots[0].title_click.has_value(), !c.toggles) << tag;
    EXPECT_TRUE(w.hooks->log.has("after input 0")) << tag;
  }
}

// The takers are tried from the outside in, and the test removes them one at a time. The edge, and
// then a chrome control, end the routing without an after-input step, while a press that reaches
// the viewer has one.
TEST(RootPointer, LeftPressRoutesEdgeChromeDeckThenViewer) {
  World w;
  w.app.modifiers = window_loop::kModCtrl | window_loop::kModShift;
  // At an edge of a normal window: an OS resize, nothing else.
  handle_input(w.app, 100, moved(2, 300));
  handle_input(w.app, 100, button(K::PointerDown));
  // Only the last entry is compared, because the move before the press logs hook calls too.
  EXPECT_EQ(w.hooks->log.calls.back(), "os resize 100 7");
  EXPECT_TRUE(w.reasons(100).empty());
  // Maximised, the same press reaches the viewer with its modifier word.
  w.clear();
  w.hooks->maximized[100] = true;
  handle_input(w.app, 100, button(K::PointerDown));
  // No new move was sent: the press uses the position stored at (2, 300), and Ctrl with Shift is
  // packed as 0x101.
  EXPECT_EQ(w.main.log.calls.back(), "down 2 300 1 0x101");
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  EXPECT_EQ(w.hooks->log.calls.back(), "after input 0");
  // A chrome control takes the press: no after-input step.
  w.clear();
  w.main.chrome = true;
  handle_input(w.app, 100, button(K::PointerDown));
  EXPECT_TRUE(w.main.log.calls.empty());
  EXPECT_FALSE(w.hooks->log.has("after input 0"));
  // Inside the deck, the deck takes it first.
  w.clear();
  w.main.chrome = false;
  w.main.deck = w.main.deck_in = w.main.deck_takes = true;
  handle_input(w.app, 100, moved(400, 300));
  // The move may have logged calls of its own, and the next check compares the whole log.
  w.main.log.calls.clear();
  handle_input(w.app, 100, button(K::PointerDown));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"deck press"}));
  // Alt held without Control: the word carries Alt, not Ctrl-only.
  w.clear();
  w.main.deck = false;
  w.app.modifiers = window_loop::kModAlt | window_loop::kModCtrl;
  handle_input(w.app, 100, button(K::PointerDown));
  // With Ctrl and Alt down together the word is 0x10000, which shares no bit with the 0x101 of
  // Ctrl+Shift. Ctrl is therefore not passed to the viewer as Ctrl while Alt is held.
  EXPECT_EQ(w.main.log.calls.back(), "down 400 300 1 0x10000");
}

// A release that belongs to a title button is finished there. The action runs on release, over the
// button under the pointer, so sliding off before letting go cancels it and only the pressed look
// needs redrawing.
TEST(RootPointer, ReleaseOnATitleButtonRunsIt) {
  World w;
  w.main.title_pressed = true;
  w.main.title_button = 2;
  handle_input(w.app, 100, button(K::PointerUp));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"title button 0 2"}));
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  EXPECT_TRUE(w.main.log.calls.empty());  // not the viewer's release
  // Released off every button: a redraw, no button, no after-input step.
  w.extra.title_pressed = true;
  handle_input(w.app, 200, button(K::PointerUp));
  EXPECT_EQ(w.reasons(200), (std::vector<Reason>{"input"}));
  // The one entry is still the title button call from window 100, so the release in window 200
  // added nothing.
  EXPECT_EQ(w.hooks->log.calls.size(), 1u);
  EXPECT_TRUE(w.extra.log.calls.empty());
}

// The drop is handled first and the drag cleared, and then the same release still goes to the
// viewer of the window where it arrived. Without that second step the viewer would go on believing
// the button is down.
TEST(RootPointer, ReleaseEndsAPanelDragFirst) {
  World w;
  w.app.panel_drag = PanelDrag{100, WindowId{200}};
  w.hooks->scale = 2;
  handle_input(w.app, 100, button(K::PointerUp));
  EXPECT_EQ(w.hooks->log.calls.front(), "drag over");
  EXPECT_FALSE(w.app.panel_drag.has_value());
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"up 2"}));
}

TEST(RootPointer, RightMiddleAndOtherButtons) {
  World w;
  // A right press over a covered spot is dropped even though the viewer would accept it, since
  // context is true at the same time. Lifting only the cover lets the identical press through.
  w.main.covers = true;
  w.main.context = true;
  handle_input(w.app, 100, button(K::PointerDown, window_loop::button::kRight));
  EXPECT_TRUE(w.main.log.calls.empty());  // covered: nothing, no reason
  EXPECT_TRUE(w.reasons(100).empty());
  w.main.covers = false;
  handle_input(w.app, 100, button(K::PointerDown, window_loop::button::kRight));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"context 0 0 1"}));
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  w.clear();
  // Both halves of a click are sent for the two buttons that have no action, and none of the four
  // events may cause a redraw.
  for (auto kind : {K::PointerDown, K::PointerUp}) {
    handle_input(w.app, 100, button(kind, window_loop::button::kMiddle));
    handle_input(w.app, 100, button(kind, window_loop::button::kBack));
  }
  EXPECT_TRUE(w.main.log.calls.empty());
  EXPECT_TRUE(w.hooks->log.calls.empty());
  EXPECT_TRUE(w.reasons(100).empty());
}

// Pixel turns become lines at 40 logical pixels per line: 120 / 40 = 3 and -60 / 40 = -1.5, the
// same at any of the scales in the table. The flag after the amount is Ctrl without Alt in the
// viewer, but Shift when a modal is open, so Ctrl over a modal gives false.
TEST(RootPointer, WheelLinesAndPixelsByTable) {
  struct Case {
    ShellInputEvent event;
    float scale;
    std::uint32_t modifiers;
    bool modal;
    std::string call;
  } cases[] = {
      {wheel_lines_event(3), 1, 0, false, "wheel 3 false"},
      {wheel_pixels_event(120, 1), 1, 0, false, "wheel 3 false"},
      {wheel_pixels_event(120, 2), 2, 0, false, "wheel 3 false"},
      {wheel_pixels_event(-60, 1.5f), 1.5f, 0, false, "wheel -1.5 false"},
      {wheel_lines_event(1), 1, window_loop::kModCtrl, false, "wheel 1 true"},
      {wheel_lines_event(1), 1, window_loop::kModCtrl | window_loop::kModAlt, false, "wheel 1 false"},
      {wheel_lines_event(1), 1, window_loop::kModShift, true, "wheel 1 true"},
      {wheel_lines_event(1), 1, window_loop::kModCtrl, true, "wheel 1 false"},
  };
  for (const Case& c : cases) {
    World w;
    w.hooks->scale = c.scale;
    w.app.modifiers = c.modifiers;
    w.main.modal = c.modal;
    handle_input(w.app, 100, c.event);
    // Comparing the whole log also proves that one turn makes just one call.
    EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{c.call})) << c.call;
    EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  }
}

// Both the turn and its redraw move to window 200, and Ctrl is dropped on the way: it is held, yet
// the call says false.
TEST(RootPointer, WheelDuringACrossWindowDragGoesToTheWindowUnderIt) {
  World w;
  w.app.modifiers = window_loop::kModCtrl;
  w.app.panel_drag = PanelDrag{100, WindowId{200}};
  handle_input(w.app, 100, wheel_lines_event(2));
  EXPECT_TRUE(w.main.log.calls.empty());
  EXPECT_EQ(w.extra.log.calls, (std::vector<std::string>{"wheel 2 false"}));
  EXPECT_EQ(w.reasons(200), (std::vector<Reason>{"input"}));
  EXPECT_TRUE(w.reasons(100).empty());
  // Inside the deck the deck takes the turn.
  w.clear();
  w.app.panel_drag.reset();
  w.main.deck = w.main.deck_in = w.main.deck_takes = true;
  handle_input(w.app, 100, wheel_lines_event(1));
  // With the drag gone the same held Ctrl is passed on again, so the deck is told true.
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"deck wheel 1 true"}));
}

// The result is a root index, while the drag holds window ids: 100 is index 0 and 200 is index 1.
// When there is no drag, no other window under it, or an id that matches no root, the caller's
// index comes back unchanged, so the result can still be used to index the roots.
TEST(RootPointer, ACrossWindowDragNamesTheWindowHoldingThePane) {
  World w;
  struct Case {
    std::optional<PanelDrag> drag;
    std::size_t index, want;
  } cases[] = {
      {std::nullopt, 1, 1},                        // no drag: the argument
      {PanelDrag{100, std::nullopt}, 0, 0},        // a drag over no other window
      {PanelDrag{100, WindowId{200}}, 0, 1},       // over the second root window
      {PanelDrag{200, WindowId{100}}, 1, 0},       // and back over the main one
      {PanelDrag{100, WindowId{999}}, 1, 1},       // a window gone since: the argument
  };
  for (const Case& c : cases) {
    w.app.panel_drag = c.drag;
    EXPECT_EQ(app_loop::drag_target_root(w.app, c.index), c.want) << c.index << " -> " << c.want;
  }
}

// The overlay is switched off first, because the release of its key may go to another window and
// would never turn it off here. The deck is told last, after the viewer has dismissed what it had
// open.
TEST(RootPointer, FocusLossAndLeave) {
  World w;
  w.main.deck = true;
  w.main.ids = true;
  handle_input(w.app, 100, simple(K::FocusLost));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"ids false", "focus lost", "dismiss", "deck focus lost"}));
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  w.clear();
  handle_input(w.app, 100, simple(K::PointerLeft));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"leave", "deck left"}));
  // A drag that started here ends on focus loss, and nothing else happens.
  w.clear();
  w.app.panel_drag = PanelDrag{100, std::nullopt};
  handle_input(w.app, 100, simple(K::FocusLost));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"end drag"}));
  // Ending the drag is the whole response: the viewer and the deck do not hear of this focus loss.
  EXPECT_TRUE(w.main.log.calls.empty());
}

// A left press on the content holds the pointer until the button comes
// up: a drag out of the window survives leaving it, and only the loss of
// the hold (focus taken away) or a leave with no button down cancels it.
TEST(PointerCapture, APressHoldsThePointerAndOnlyLossOrAButtonlessLeaveEndsADrag) {
  using C = std::vector<std::pair<WindowId, bool>>;
  // (300, 300) is away from the edge margins, and no strip or chrome is set, so the press counts
  // as one on the content.
  World w;
  handle_input(w.app, 100, moved(300, 300));
  handle_input(w.app, 100, button(K::PointerDown));
  EXPECT_EQ(w.hooks->captures, (C{{100, true}}));
  EXPECT_EQ(w.app.pointer_capture, std::optional<WindowId>(100));
  // Carried out of the window: the leave neither ends the drag nor reaches
  // the viewer (a viewer that hears it drops the pane it carries).
  w.app.panel_drag = PanelDrag{100, WindowId{200}};
  // This empties the call logs only; the list of captures keeps its first entry, as the comparison
  // after the release shows.
  w.clear();
  handle_input(w.app, 100, simple(K::PointerLeft));
  EXPECT_TRUE(w.app.panel_drag.has_value());
  EXPECT_TRUE(w.main.log.calls.empty());
  EXPECT_TRUE(w.hooks->log.calls.empty());
  // The release lets go of the hold before the drop.
  handle_input(w.app, 100, button(K::PointerUp));
  EXPECT_EQ(w.hooks->captures, (C{{100, true}, {100, false}}));
  EXPECT_FALSE(w.app.pointer_capture.has_value());
  EXPECT_EQ(w.hooks->log.calls.front(), "drag over");

  // Three things decide the outcome: whether the button is down, which event comes, and whether it
  // comes from the window where the drag began. A leave cancels only with no button down, a focus
  // loss cancels even with one, and window 200 can do neither.
  struct Case {
    const char* name;
    bool held;
    K event;
    WindowId in;
    bool ends;
  } cases[] = {
      {"a leave of the source with the button down goes on", true, K::PointerLeft, 100, false},
      {"a leave of the source with no button down cancels", false, K::PointerLeft, 100, true},
      {"a leave of another window changes nothing", false, K::PointerLeft, 200, false},
      {"the hold lost with the focus cancels", true, K::FocusLost, 100, true},
      {"focus lost by another window changes nothing", true, K::FocusLost, 200, false},
  };
  for (const Case& c : cases) {
    World v;
    // The hold is made by a real press instead of being set directly, so the app and the hooks
    // agree on it as they would in use.
    if (c.held) {
      handle_input(v.app, 100, moved(300, 300));
      handle_input(v.app, 100, button(K::PointerDown));
    }
    v.app.panel_drag = PanelDrag{100, std::nullopt};
    v.clear();
    handle_input(v.app, c.in, simple(c.event));
    // The state and the hook call are both checked: clearing the drag without "end drag" would
    // leave the hook side still dragging.
    EXPECT_EQ(!v.app.panel_drag.has_value(), c.ends) << c.name;
    EXPECT_EQ(v.hooks->log.has("end drag"), c.ends) << c.name;
    // When the window that holds the pointer loses the focus, the app must forget the hold as
    // well, or later leaves would be taken for ones with the button down.
    if (c.event == K::FocusLost && c.in == 100) {
      EXPECT_FALSE(v.app.pointer_capture.has_value()) << c.name;
    }
  }
}

TEST(PointerCapture, ThePressesThatMoveOrResizeTheWindowTakeNoHold) {
  World w;
  // The strip stays set for the edge press too, and is cleared only so that the last press can
  // reach the chrome.
  w.main.title_strip = true;
  handle_input(w.app, 100, moved(300, 20));
  handle_input(w.app, 100, button(K::PointerDown));  // the title strip: the window system moves it
  handle_input(w.app, 100, moved(2, 300));
  handle_input(w.app, 100, button(K::PointerDown));  // the edge: the window system resizes it
  w.main.title_strip = false;
  w.main.chrome = true;
  handle_input(w.app, 100, moved(300, 300));
  handle_input(w.app, 100, button(K::PointerDown));  // the chrome's own buttons
  EXPECT_TRUE(w.hooks->captures.empty());
  EXPECT_FALSE(w.app.pointer_capture.has_value());
}

// Events that have nowhere to go are ignored quietly. An id that matches no window is one case; a
// reset init is another, and it stops both a root window and the secondary window 340.
TEST(Dispatch, UnknownWindowsAndEventsBeforeInitAreDropped) {
  World w;
  handle_input(w.app, 999, moved(1, 1));
  w.app.init.reset();
  handle_input(w.app, 100, moved(1, 1));
  handle_input(w.app, 340, moved(1, 1));
  EXPECT_TRUE(w.main.log.calls.empty());
  EXPECT_TRUE(w.teams.log.calls.empty());
  // A secondary window whose body is absent drops its events.
  World v;
  // Here the window is known but has no body to take the press, so it must not be given a redraw
  // reason either.
  v.hooks->bodies.erase(window_kinds::kTeams);
  handle_input(v.app, 340, button(K::PointerDown));
  EXPECT_TRUE(v.reasons(340).empty());
}

// The resize event carries no state itself; the app asks the hooks about the window that sent it
// and stores the answer in that root alone.
TEST(Dispatch, ResizedMirrorsTheMaximisedState) {
  World w;
  w.hooks->maximized[200] = true;
  handle_input(w.app, 200, simple(K::Resized));
  EXPECT_TRUE(w.app.roots[1].maximized);
  EXPECT_FALSE(w.app.roots[0].maximized);
}

}  // namespace
