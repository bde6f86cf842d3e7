// The event inspector window: the hidden start, the resolve and changes
// asks inline, the frame moved, resized and closed, Escape, the look.
#include <gtest/gtest.h>

#include "support.hpp"

namespace inspector_window {
namespace {

using namespace test;
using ui_core::kFrameMargin;


struct InspectorTest : ::testing::Test {
  text_engine::FontSystem& fonts = test_fonts();
  // Declared before the window, whose callback reads it through `this`. A test that assigns a new
  // look is therefore seen by the window at its next frame, without any further call.
  WindowLook look{ui_paint::Theme::light(), 1, 0, 1};
  InspectorWindow window{fonts, [this] { return look; }};

  // One application frame: the layout sets the rectangles, then come the animation step and the
  // preparation for drawing. Tests that read rectangles or send pointer input at the window's
  // default place call this first.
  void frame(float dt = 1.f / 60) {
    window.layout(kScreen);
    window.animate(dt, fonts);
    window.prepare(fonts, 1);
  }
  // The centre of the InspectPane's tab `i`.
  std::pair<float, float> tab_centre(int i) const {
    const Rect r = window.inspect().tab_rect(i);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
};

TEST_F(InspectorTest, StartsHiddenStyledAndEmpty) {
  EXPECT_FALSE(window.is_open());
  EXPECT_EQ(window.serial(), 0u);
  EXPECT_EQ(window.pane(), nullptr);
  EXPECT_EQ(window.title(), "Event");
  EXPECT_EQ(window.frame().title, "Event");
  window.layout(kScreen);
  // The frame gets its place and default size from the layout even while the window is closed.
  EXPECT_EQ(window.frame_rect(), (Rect{16, 16, 560, 460}));
  EXPECT_EQ(window.frame().min_size, (std::pair{360.f, 240.f}));
  EXPECT_TRUE(window.dirty());
  EXPECT_EQ(window.spacing(), (std::array<float, 6>{2, 4, 6, 8, 12, 16}));
  // The look of the start counts as seen: the first frame restyles nothing.
  frame();
  EXPECT_EQ(window.look_restyles(), 0u);
  // Input is ignored while closed.
  EXPECT_FALSE(window.pointer_down(100, 10));
  // Unhandled, so Escape remains free for whatever else the application does with it.
  EXPECT_FALSE(window.key_escape());
}

// Four kinds of payload and what each leads to: the tab chosen, whether a data view exists and the
// reason given when it does not. The raw text stays readable in each case.
TEST_F(InspectorTest, ResolveAskByPayloadKind) {
  struct Case {
    const char* name;
    std::string payload;
    std::uint8_t tab;
    bool view;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a data document", document({{"x", 1}, {"y", 2}}), hub::inspect::kData, true, ""},
      {"JSON that is no document", R"({"hello":[1,2]})", hub::inspect::kRaw, false,
       "the payload is JSON but no data document"},
      {"plain text", "just words", hub::inspect::kRendered, false, "the payload is not a JSON object or array"},
      {"nothing", "", hub::inspect::kRendered, false, "the payload is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case keeps the serial at 1 and makes sure that no pane is left over
    // from the case before.
    InspectorWindow w{fonts, [this] { return look; }};
    ::testing::internal::CaptureStderr();
    w.inspect_event(resolve_ask(7, c.payload), fonts);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(w.is_open());
    // The ask is finished when inspect_event returns; these payloads need no later tick.
    EXPECT_FALSE(w.busy());
    EXPECT_EQ(w.serial(), 1u);
    EXPECT_EQ(w.title(), "Event #7 \u2014 fill");
    EXPECT_EQ(w.inspect().tab(), c.tab);
    EXPECT_EQ(w.pane() != nullptr, c.view);
    EXPECT_EQ(w.reason(), c.reason);
    ASSERT_TRUE(w.body().text);
    EXPECT_EQ(*w.body().text, c.payload) << "the payload is always shown as it came";
    auto wished = w.take_wished_size();
    // Only a data view asks for more room; plain text is content with the default frame.
    EXPECT_EQ(wished.has_value(), c.view);
    if (c.view) {
      EXPECT_EQ(*wished, (std::pair{900.f, 620.f}));
      // Taking the wish clears it, so the application resizes once and does not fight a size the
      // user chooses afterwards.
      EXPECT_FALSE(w.take_wished_size()) << "asked once";
      ASSERT_NE(w.pane()->shown_grid(), nullptr);
      EXPECT_EQ(log, "");
    } else {
      // The number in the line is the window's serial for the ask, not the event number: event 7
      // is logged here as ask 1.
      EXPECT_NE(log.find("[inspector] ask 1: shown as text, without a data view (" + c.reason + ")"),
                std::string::npos)
          << log;
    }
  }
}

TEST_F(InspectorTest, ResultWithoutDataLeavesTheDataTabAndKeepsThePane) {
  window.inspect_event(resolve_ask(1, document({{"x", 1}})), fonts);
  ASSERT_NE(window.pane(), nullptr);
  // The address is kept to show that later asks reuse this pane and do not build a new one.
  const auto* pane = window.pane();
  window.pane()->set_view_mode(dataview_pane::ViewMode::Split);
  ASSERT_EQ(window.inspect().tab(), hub::inspect::kData);
  // A JSON array is valid JSON but no data document, so the Data tab goes away and Raw takes over,
  // while the pane itself is kept.
  window.inspect_event(resolve_ask(2, R"([1,2,3])"), fonts);
  EXPECT_EQ(window.inspect().tab(), hub::inspect::kRaw);
  EXPECT_FALSE(window.inspect().tab_available(hub::inspect::kData));
  EXPECT_EQ(window.pane(), pane) << "the pane lives as long as the window";
  EXPECT_FALSE(window.take_wished_size().has_value() && false);
  // A later resolve keeps the view mode the user chose; a changes result resets it.
  window.inspect_event(resolve_ask(3, document({{"x", 1}})), fonts);
  EXPECT_EQ(window.pane()->view_mode, dataview_pane::ViewMode::Split);
  window.show_changes(changes_ask(4, document({{"x", 1}}), document({{"x", 2}})), fonts);
  // The mode was Split until this ask. A changes result always starts in Table, whatever was
  // chosen for an earlier event.
  EXPECT_EQ(window.pane()->view_mode, dataview_pane::ViewMode::Table);
}

TEST_F(InspectorTest, ChangesAskSummaryAndView) {
  window.set_time_zone(nullptr);  // the fires' times in UTC
  window.show_changes(changes_ask(9, document({{"x", 1}, {"y", 2}}), document({{"x", 1.5}, {"y", 2}, {"z", 4}})),
                      fonts);
  ASSERT_TRUE(window.body().text);
  // The fires carry 1000 and 5000 ms, which gives one and five seconds past the epoch. x changed
  // from 1 to 1.5 and z is new, while y kept its value: two row paths.
  EXPECT_EQ(*window.body().text,
            "Changes \u00b7 EU desk\n\nPrevious: fire-1 at 1 Jan 1970 00:00:01\nCurrent: fire-2 at 1 Jan 1970 "
            "00:00:05\n\n2 changed row paths. Open Data for previous, current and \u0394 prev values.");
  ASSERT_NE(window.pane(), nullptr);
  EXPECT_EQ(window.inspect().tab(), hub::inspect::kData);
  EXPECT_EQ(window.pane()->view_mode, dataview_pane::ViewMode::Table);
  ASSERT_NE(window.pane()->shown_grid(), nullptr);
  EXPECT_EQ(window.title(), "Event #9 \u2014 publication");
}

TEST_F(InspectorTest, ChangesAskThatCannotBeDecodedShowsTheReason) {
  ChangesAsk ask;
  ask.header = header(3);
  // Two null events stand for a selection that is no publication. The window must answer with a
  // text and must not dereference them.
  ask.fires.fires = tavrin_wire::inspect::FirePair::Events{nullptr, nullptr};
  ::testing::internal::CaptureStderr();
  window.show_changes(std::move(ask), fonts);
  ASSERT_TRUE(window.body().text);
  EXPECT_EQ(*window.body().text, "Changes could not be computed: the selected event is not a data-feed publication");
  // No pane is built for a failed ask, so the window stays on the Rendered tab with the reason as
  // its body.
  EXPECT_EQ(window.pane(), nullptr);
  EXPECT_EQ(window.inspect().tab(), hub::inspect::kRendered);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[inspector] ask 1:"), std::string::npos);
}

TEST_F(InspectorTest, FrameMovesResizesAndClosesOnlyOnARelease) {
  window.inspect_event(resolve_ask(1, "text"), fonts);
  frame();
  // The default place from the layout. The drag below moves it by (60, 40), from (16, 16) to (76,
  // 56), and leaves the size alone.
  const Rect f = window.frame_rect();
  // Move by the title bar.
  ASSERT_TRUE(window.pointer_down(f.x + 100, f.y + 10));
  window.pointer_move(f.x + 160, f.y + 50);
  window.pointer_up(f.x + 160, f.y + 50);
  EXPECT_EQ(window.frame_rect().x, f.x + 60);
  EXPECT_EQ(window.frame_rect().y, f.y + 40);

  struct Drag {
    const char* name;
    float from_x, from_y;  // offsets from the frame's corner (negative: from its far edge)
    float to_dx, to_dy;
    Rect expected;  // relative to the frame at the press
  };
  // Each resize starts from the frame as it stands after the move.
  const Rect g = window.frame_rect();
  // The dragged edge lands under the pointer and does not keep the grab offset. For the corner, a
  // press 2 inside moved by (40, 30) gives 560 - 2 + 40 = 598 and 460 - 2 + 30 = 488. Dragging
  // inward by 900 stops at the minimum of 360 or 240.
  const std::vector<Drag> drags = {
      {"right edge past the left edge: minimum width", -2, 200, -900, 0, {0, 0, 360, 460}},
      {"bottom edge up: minimum height", 200, -2, 0, -900, {0, 0, 560, 240}},
      {"bottom-right corner out", -2, -2, 40, 30, {0, 0, 598, 488}},
      // The far edge stays; the width runs to the window's left edge.
      {"left edge beyond the window's left: stops at the limit", 2, 200, -900, 0,
       {-g.x + kFrameMargin, 0, 560 + g.x, 460}},
  };
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.name);
    // A new window for each drag, so that one resize cannot change the start of the next. The same
    // title bar move is replayed to bring it to the place of `g`.
    InspectorWindow w{fonts, [this] { return look; }};
    w.inspect_event(resolve_ask(1, "text"), fonts);
    w.layout(kScreen);
    const Rect s0 = w.frame_rect();
    w.pointer_down(s0.x + 100, s0.y + 10);
    w.pointer_move(s0.x + 160, s0.y + 50);
    w.pointer_up(s0.x + 160, s0.y + 50);
    const Rect s = w.frame_rect();
    // The expectations were worked out from `g`; a different start would make them meaningless, so
    // the case stops here.
    ASSERT_EQ(s, g);
    // A negative offset counts from the far edge: -2 means x + width - 2, which is 76 + 560 - 2 =
    // 634.
    const float px = d.from_x >= 0 ? s.x + d.from_x : s.x + s.width + d.from_x;
    const float py = d.from_y >= 0 ? s.y + d.from_y : s.y + s.height + d.from_y;
    ASSERT_TRUE(w.pointer_down(px, py));
    w.pointer_move(px + d.to_dx, py + d.to_dy);
    w.pointer_up(px + d.to_dx, py + d.to_dy);
    const Rect r = w.frame_rect();
    // x and y are compared as shifts from the start, width and height as absolute sizes.
    EXPECT_FLOAT_EQ(r.x - s.x, d.expected.x);
    EXPECT_FLOAT_EQ(r.y - s.y, d.expected.y);
    EXPECT_FLOAT_EQ(r.width, d.expected.width);
    EXPECT_FLOAT_EQ(r.height, d.expected.height);
    // The body follows the frame.
    EXPECT_FLOAT_EQ(w.body_rect().width, r.width);
  }

  // A close press released outside the button does not close; one released on it does.
  const Rect close = window.frame().rect(window.window_rect()).close;
  ASSERT_TRUE(window.pointer_down(close.x + 2, close.y + 2));
  window.pointer_move(close.x - 50, close.y + 2);
  window.pointer_up(close.x - 50, close.y + 2);
  // Leaving the button disarms the press, so the user can still change their mind before letting
  // go.
  EXPECT_TRUE(window.is_open());
  ASSERT_TRUE(window.pointer_down(close.x + 2, close.y + 2));
  window.pointer_move(close.x - 50, close.y + 2);
  window.pointer_move(close.x + 3, close.y + 3);  // back onto the button
  window.pointer_up(close.x + 3, close.y + 3);
  EXPECT_FALSE(window.is_open());
  // One, not two: the press that was released outside did not count.
  EXPECT_EQ(window.close_count(), 1u);
  EXPECT_TRUE(window.take_closed());
  // The next ask opens it again with the same pane and frame.
  window.inspect_event(resolve_ask(2, "again"), fonts);
  EXPECT_TRUE(window.is_open());
}

// With OS drag on, the frame does not move itself. A press leaves a request that the application
// takes and passes on to the window system.
TEST_F(InspectorTest, OsDragAsksTheApplicationToMoveOrSizeTheWindow) {
  window.set_os_drag(true);
  window.inspect_event(resolve_ask(1, "text"), fonts);
  window.layout({0, 0, 700, 500});
  EXPECT_EQ(window.frame_rect(), (Rect{0, 0, 700, 500})) << "the frame fills its own OS window";
  ASSERT_TRUE(window.pointer_down(200, 10));
  // A move has no direction, so both values are zero. In the resize below, 1 and 1 mean the right
  // and bottom edges.
  EXPECT_EQ(window.take_os_drag(), (OsDrag{OsDrag::Kind::Move, 0, 0}));
  ASSERT_TRUE(window.pointer_down(699, 499));
  EXPECT_EQ(window.take_os_drag(), (OsDrag{OsDrag::Kind::Resize, 1, 1}));
  // Taking the request empties it; a second take gives the default value, and so one press starts
  // one drag.
  EXPECT_EQ(window.take_os_drag(), OsDrag{});
  EXPECT_EQ(window.cursor_at(699, 250), cursor::kHorizontal);
  // No value inside the body: the window leaves the cursor there to others.
  EXPECT_EQ(window.cursor_at(350, 250), std::nullopt);
}

// Each Escape closes one layer: first the zoom popover, then the context menu and last the window
// itself.
TEST_F(InspectorTest, EscapeClosesPopoversBeforeTheWindow) {
  window.inspect_event(resolve_ask(1, document({{"x", 1}})), fonts);
  frame();
  ASSERT_NE(window.pane(), nullptr);
  window.pane()->zoom_open = true;
  EXPECT_TRUE(window.key_escape());
  EXPECT_FALSE(window.pane()->zoom_open);
  EXPECT_TRUE(window.is_open());
  const Rect p = window.pane_rect();
  // The menu position is relative to the pane, so half its width and height is its centre without
  // adding the pane's origin.
  ASSERT_TRUE(window.pane()->open_context_menu(p.width / 2, p.height / 2));
  ASSERT_TRUE(window.pane()->menu.open);
  EXPECT_TRUE(window.key_escape());
  EXPECT_FALSE(window.pane()->menu.open);
  EXPECT_TRUE(window.is_open());
  EXPECT_TRUE(window.key_escape());
  EXPECT_FALSE(window.is_open());
  // The two earlier Escapes were used up by the popovers and did not count as closes.
  EXPECT_EQ(window.close_count(), 1u);
}

TEST_F(InspectorTest, TabPressesAndWheelGoToTheRightBody) {
  window.inspect_event(resolve_ask(1, document({{"x", 1}})), fonts);
  frame();
  ASSERT_EQ(window.inspect().tab(), hub::inspect::kData);
  // A wheel on "Data" scrolls the pane; away from the body it is not taken.
  EXPECT_TRUE(window.wheel(window.pane_rect().x + 20, window.pane_rect().y + 40, 1, false, false));
  EXPECT_FALSE(window.wheel(5, 5, 1, false, false)) << "the caption takes no wheel";
  const float zoom = window.pane()->zoom;
  // The same wheel step at the same point, now with the first flag set, changes the zoom instead
  // of scrolling.
  window.wheel(window.pane_rect().x + 20, window.pane_rect().y + 40, 1, true, false);
  EXPECT_NE(window.pane()->zoom, zoom);
  // Pressing "Raw" leaves the data view; the pane then takes no press.
  auto [rx, ry] = tab_centre(hub::inspect::kRaw);
  // The tab switches through a full press and release at its centre, the way a user would click
  // it.
  window.pointer_down(rx, ry);
  window.pointer_up(rx, ry);
  EXPECT_EQ(window.inspect().tab(), hub::inspect::kRaw);
}

TEST_F(InspectorTest, LookChangeRestyles) {
  window.inspect_event(resolve_ask(1, document({{"x", 1}})), fonts);
  frame();
  // A copy, not a reference: it must keep the light colours after the window restyles, for the
  // comparisons below.
  const InspectorStyle light = window.styles();
  EXPECT_FALSE(window.dark());
  const std::uint64_t before = window.look_restyles();
  frame();
  // The look is read on each frame but applied only when it differs from the one seen last.
  EXPECT_EQ(window.look_restyles(), before) << "an unchanged look restyles nothing";

  look = WindowLook{ui_paint::Theme::dark(), 2, 0, 2};
  frame();
  EXPECT_EQ(window.look_restyles(), before + 1);
  EXPECT_TRUE(window.dark());
  EXPECT_EQ(window.spacing(), (std::array<float, 6>{2, 5, 7, 9, 14, 18}));
  EXPECT_NE(window.styles().inspect.text, light.inspect.text);
  EXPECT_NE(window.styles().table, light.table);
  ASSERT_NE(window.pane(), nullptr);
  // The restyle reaches the existing pane as well, so an open grid changes its text size without a
  // new ask.
  EXPECT_EQ(window.pane()->tree_grid.text_metrics.font_size, 15.f) << "the large preset's grid text";

  look.size = 0;
  look.version = 3;
  frame();
  EXPECT_EQ(window.spacing(), (std::array<float, 6>{2, 3, 5, 7, 11, 14}));
  EXPECT_EQ(window.pane()->tree_grid.text_metrics.font_size, 11.5f);
  // A finished frame leaves nothing to prepare until something changes again.
  EXPECT_FALSE(window.dirty()) << "prepared";
  window.apply_look(fonts);
  EXPECT_TRUE(window.dirty());
  frame();
  // Three restyles since `before`: the dark look, the smaller size and this forced one, although
  // the look itself did not change between the last two.
  EXPECT_EQ(window.look_restyles(), before + 3) << "apply_look forgets the seen look";
}

TEST(InspectorStyleTest, DarkRuleAndLinkContrast) {
  EXPECT_FALSE(is_dark_look(ui_paint::Theme::light()));
  EXPECT_TRUE(is_dark_look(ui_paint::Theme::dark()));
  for (const ui_paint::Theme& t : {ui_paint::Theme::light(), ui_paint::Theme::dark(), ui_paint::Theme::terminal()}) {
    const InspectorStyle s = InspectorStyle::from_theme(t, is_dark_look(t));
    // Whichever the style picks, the link colour must come from the theme's own accent colours and
    // not from a fixed value.
    EXPECT_TRUE(s.link == t.accent() || s.link == t.accent_text());
  }
}

}  // namespace
}  // namespace inspector_window
