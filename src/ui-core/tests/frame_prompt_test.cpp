// Floating frames, frame chrome, badges and prompts.
#include <gtest/gtest.h>

#include <cmath>

#include "recorder.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/prompt.hpp"
#include "ui-paint/palette.hpp"

using namespace ui_core;
using ui_core_test::Recorder;

namespace {

const Rect kFrameWindow{0, 0, 1000, 700};

FrameHit hit(int kind, int hx = 0, int vy = 0) { return {std::uint8_t(kind), std::int8_t(hx), std::int8_t(vy)}; }

}  // namespace

TEST(FloatingFrame, HitZonesByTable) {
  FloatingFrame floating = FloatingFrame::new_sized("F", 400, 300);
  FloatingFrame drawer = FloatingFrame::make(FrameMode::Drawer, 400, 0, "D");
  FloatingFrame whole = FloatingFrame::new_whole("W");
  const Rect r{100, 100, 400, 300};
  struct Case {
    const FloatingFrame* frame;
    float x, y;
    FrameHit want;
    std::uint8_t cursor;
  } cases[] = {
      {&floating, 106.9f, 250, hit(2, -1, 0), kCursorHorizontal},  // 6.9 px from the left edge
      {&floating, 107.0f, 250, hit(3), kCursorNone},               // exactly 7 px: not a zone
      {&floating, 101, 101, hit(2, -1, -1), kCursorDiagonalDown},
      {&floating, 499, 399, hit(2, 1, 1), kCursorDiagonalDown},
      {&floating, 101, 399, hit(2, -1, 1), kCursorDiagonalUp},
      {&floating, 300, 102, hit(2, 0, -1), kCursorVertical},       // the top zone beats the title bar
      {&floating, 300, 120, hit(1), kCursorNone},
      {&floating, 499, 101, hit(0), kCursorNone},                  // the close button beats the corner
      {&floating, 300, 450, hit(4), kCursorNone},
      {&drawer, 101, 101, hit(2, -1, 0), kCursorHorizontal},       // a drawer resizes its left edge only
      {&drawer, 300, 102, hit(3), kCursorNone},                    // and has no title drag
      {&drawer, 499, 398, hit(3), kCursorNone},
      {&whole, 101, 101, hit(3), kCursorNone},
      {&whole, 499, 101, hit(3), kCursorNone},                     // no close button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(c.frame->hit_test(r, c.x, c.y), c.want);
    EXPECT_EQ(c.frame->resize_cursor(r, c.x, c.y), c.cursor);
  }
}

TEST(FloatingFrame, RectanglesClampToTheWindow) {
  // A drawer never covers more than 85 % of the window, however wide it was dragged.
  FloatingFrame drawer = FloatingFrame::make(FrameMode::Drawer, 400, 0, "D");
  drawer.custom_size = std::pair{5000.f, 0.f};
  EXPECT_EQ(drawer.rect(kFrameWindow).frame, (Rect{150, 0, 850, 700}));
  // A narrow window: the minimum yields and the margin goes.
  FloatingFrame f = FloatingFrame::new_sized("F", 400, 300);
  const Rect narrow{10, 0, 200, 700};
  const Rect fr = f.rect(narrow).frame;
  EXPECT_FLOAT_EQ(fr.width, 168);
  EXPECT_FLOAT_EQ(fr.x, 10 + 16);  // 168 fits into 200 − 32: centred, margin kept
  const Rect tiny{10, 0, 20, 700};
  EXPECT_EQ(f.rect(tiny).frame.width, 1);
  const Rect mid{0, 0, 340, 700};
  const Rect m = f.rect(mid).frame;  // 320 minimum > 340 − 32 ⇒ 308 wide, fits 340 − 32 exactly
  EXPECT_FLOAT_EQ(m.width, 308);
  EXPECT_FLOAT_EQ(m.x, 16);
  // A moved frame is clamped with the margin.
  f.position = std::pair{-500.f, 10000.f};
  const Rect moved = f.rect(kFrameWindow).frame;
  EXPECT_FLOAT_EQ(moved.x, 16);
  EXPECT_FLOAT_EQ(moved.y, 700 - 16 - 300);
  const FrameRects rr = f.rect(kFrameWindow);
  EXPECT_EQ(rr.close, (Rect{moved.x + 400 - 34, moved.y, 34, 34}));
  EXPECT_EQ(rr.content, (Rect{moved.x + 10, moved.y + 34, 380, 256}));
}

// An unmoved floating frame stands where its stored placement kind puts it,
// with the frame margin; an unknown kind centres it.
TEST(FloatingFrame, UnmovedFramesFollowTheirPlacementKind) {
  const struct {
    std::uint32_t kind;
    float x, y;
  } cases[] = {{0, 300, 200}, {1, 16, 200}, {2, 1000 - 16 - 400, 200}, {7, 300, 200}};
  for (const auto& c : cases) {
    FloatingFrame f = FloatingFrame::new_sized("F", 400, 300);
    f.placement = c.kind;
    EXPECT_EQ(f.rect(kFrameWindow).frame, (Rect{c.x, c.y, 400, 300})) << "kind " << c.kind;
    EXPECT_EQ(f.placed_rect(kFrameWindow, 400, 300), (Rect{c.x, c.y, 400, 300})) << "kind " << c.kind;
  }
}

TEST(FloatingFrame, DragsMoveResizeAndTrackTheCloseButton) {
  FloatingFrame f = FloatingFrame::new_sized("F", 400, 300);
  const Rect r = f.rect(kFrameWindow).frame;  // centred: (300, 200)
  // Left edge dragged past the window's left edge: stops there, right edge stays.
  EXPECT_EQ(f.on_press(r, r.x + 2, r.y + 150), kPressDrag);
  EXPECT_TRUE(f.drag_to(0, 0, -80, 300));
  EXPECT_EQ(f.custom_size, (std::pair{700.f, 300.f}));
  EXPECT_EQ(f.position, (std::pair{0.f, 200.f}));
  f.end_drag();
  EXPECT_FALSE(f.drag_to(0, 0, 10, 10));
  // Title move keeps the grab offset.
  const Rect r2 = f.rect(kFrameWindow).frame;
  EXPECT_EQ(f.on_press(r2, r2.x + 50, r2.y + 20), kPressDrag);
  f.drag_to(0, 0, 150, 120);
  EXPECT_EQ(f.position, (std::pair{100.f, 100.f}));
  // Close press: hot only while on the button.
  const Rect r3 = f.rect(kFrameWindow).frame;
  EXPECT_EQ(f.on_press(r3, r3.right() - 5, r3.y + 5), kPressClose);
  EXPECT_TRUE(f.close_armed && f.close_hot);
  f.drag_to(0, 0, r3.x + 5, r3.y + 100);
  EXPECT_FALSE(f.close_hot);
  EXPECT_EQ(f.resize_cursor(r3, r3.x + 1, r3.y + 100), kCursorNone);
  f.close();
  EXPECT_EQ(f.drag, FrameDrag::None);
  EXPECT_FALSE(f.close_armed);
}

TEST(FloatingFrame, FadesAndJumpsWithoutAnimation) {
  FloatingFrame f = FloatingFrame::new_sized("F", 400, 300);
  f.open();
  EXPECT_TRUE(f.tick(0.075f));
  EXPECT_NEAR(f.fade, 0.5f, 1e-5);
  EXPECT_NEAR(f.opacity(), 0.5f, 1e-5);
  // The step that ends the fade says it moved (its frame is painted at
  // full opacity); the next one finds it at rest.
  EXPECT_TRUE(f.tick(1));
  EXPECT_EQ(f.opacity(), 1.0f);
  EXPECT_FALSE(f.tick(1.f / 60));
  f.close();
  EXPECT_TRUE(f.tick(0.05f));
  EXPECT_NEAR(f.fade, 0.5f, 1e-5);
  FloatingFrame g = FloatingFrame::new_sized("G", 400, 300);
  g.animate = false;
  g.open();
  EXPECT_EQ(g.fade, 1);
  g.close();
  EXPECT_EQ(g.fade, 0);
  EXPECT_TRUE(g.hidden());
  g.copy_fade(f);
  EXPECT_NEAR(g.fade, 0.5f, 1e-5);
  EXPECT_EQ(g.fade_duration, 0.15f);
}

TEST(Chrome, CaptionStatesByTable) {
  struct Case {
    bool pressed, hover, active;
    ui_paint::ButtonState caption;
    ui_paint::caption::Overlay overlay;
    bool icon_active;
  } cases[] = {
      {false, false, false, 0, ui_paint::caption::Overlay::None, false},
      {false, true, false, 1, ui_paint::caption::Overlay::Hover, false},
      {false, false, true, 2, ui_paint::caption::Overlay::Pressed, true},
      {true, true, false, 2, ui_paint::caption::Overlay::Pressed, true},
      {true, false, false, 0, ui_paint::caption::Overlay::None, false},  // dragged off: normal
      {true, false, true, 2, ui_paint::caption::Overlay::Pressed, true},
  };
  for (const Case& c : cases) {
    ui_paint::IconButton b;
    b.pressed = c.pressed;
    b.hover = c.hover;
    b.active = c.active;
    EXPECT_EQ(ui_paint::Caption::state_of(b), c.caption);
    EXPECT_EQ(ui_paint::caption::overlay_for(c.pressed, c.hover, c.active),
              (ui_paint::caption::OverlayChoice{c.overlay, c.icon_active}));
  }
}

TEST(Chrome, DisabledCaptionsFadeLabelsOrBorderlessFills) {
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  text_engine::Buffer label(text_engine::Metrics{13, 18});
  label.set_text("Delete", {});
  label.shape(test_fonts());
  ui_paint::IconButton b;
  b.rect = {0, 0, 80, 10};
  b.enabled = 0;
  Recorder def;
  ui_paint::Caption::paint(def, b, ui_paint::ButtonKind::Default, &label, 18, pal);
  ASSERT_EQ(def.of("bordered").size(), 1u);
  EXPECT_FLOAT_EQ(def.of("bordered")[0].colour.a, 1);  // fill at full alpha
  EXPECT_FLOAT_EQ(def.of("bordered")[0].radii[0], 5);  // 10 px high: radius 5
  ASSERT_EQ(def.of("text").size(), 1u);
  EXPECT_NEAR(def.of("text")[0].colour.a, 0.4f, 1e-6);
  Recorder pri;
  ui_paint::Caption::paint(pri, b, ui_paint::ButtonKind::Primary, nullptr, 18, pal);
  ASSERT_EQ(pri.of("round").size(), 1u);
  EXPECT_NEAR(pri.of("round")[0].colour.a, 0.4f, 1e-6);
  // A disabled hovered button never shows the hover overlay.
  b.hover = true;
  Recorder hov;
  ui_paint::Caption::paint(hov, b, ui_paint::ButtonKind::Default, nullptr, 18, pal);
  EXPECT_TRUE(hov.of("round").empty());
}

TEST(Chrome, SurfaceAndTitleColoursFollowTheLook) {
  const auto dark = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const auto light = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  FloatingFrame floating = FloatingFrame::new_sized("F", 400, 300);
  FloatingFrame drawer = FloatingFrame::make(FrameMode::Drawer, 400, 0, "D");
  const Rect r{10, 10, 100, 100};
  Recorder a;
  caption::paint_surface(a, floating, r, dark, 1);
  ASSERT_EQ(a.of("round").size(), 6u);  // 4 shadows, border, fill
  EXPECT_EQ(a.ops[5].colour, ui_paint::Rgba::from_linear(dark.raised));
  EXPECT_EQ(a.ops[0].rect, (Rect{8, 9, 104, 104}));
  Recorder b;
  caption::paint_surface(b, drawer, r, dark, 1);
  ASSERT_EQ(b.ops.size(), 1u);
  EXPECT_EQ(b.ops[0].kind, "fill");
  EXPECT_EQ(b.ops[0].colour, ui_paint::Rgba::from_linear(dark.panel));
  for (const FloatingFrame* f : {&floating, &drawer}) {
    Recorder c;
    caption::paint_surface(c, *f, r, light, 1);
    EXPECT_EQ(c.ops.back().colour, (ui_paint::Rgba{255, 255, 255, 1}));
  }
  const auto [primary, secondary] = caption::frame_text_colours(floating, light, 0.5f);
  EXPECT_NEAR(primary.a, 0.5f, 1e-6);
  EXPECT_TRUE(secondary.argb() == (light.text_faint | 0xFF000000u) || secondary.argb() == (light.text_muted | 0xFF000000u));
  // Resting on the close button: pressed overlay and an active icon.
  floating.close_hover = true;
  Recorder d;
  caption::paint_close(d, floating, {0, 0, 34, 34}, {}, dark, 1);
  ASSERT_EQ(d.of("round").size(), 1u);
  EXPECT_NEAR(d.of("round")[0].colour.a, 0.12f, 1e-6);
  EXPECT_EQ(d.of("icon")[0].rect, (Rect{10, 10, 14, 14}));
  EXPECT_NEAR(d.of("icon")[0].colour.a, 1, 1e-6);
}

TEST(Chrome, BadgeTextsAndGeometry) {
  struct Case {
    std::int64_t value, cap;
    const char* text;
  } cases[] = {{150, 99, "99+"}, {7, 99, "7"}, {-3, 99, "0"}, {99, 99, "99"}, {5, -1, "0+"}};
  for (const Case& c : cases) EXPECT_EQ((Badge{c.value, c.cap, 16, 10}.text()), c.text);
  const Badge b{150, 99, 16, 10};
  EXPECT_FLOAT_EQ(b.width(), 16 + 0.6f * 10 * 2);
  EXPECT_EQ(b.rect(100, {0, 10, 50, 30}), (Rect{100 - 28, 17, 28, 16}));
}

// ---- Prompt ----------------------------------------------------------------

namespace {

Prompt open_prompt(PromptSpec spec, std::uint64_t owner = kNoOwner) {
  Prompt p = Prompt::make();
  p.animate = false;
  p.open_with(std::move(spec), test_fonts(), owner);
  return p;
}

PromptSpec name_spec() {
  PromptSpec s;
  s.title = "Rename";
  s.message = "Name";
  s.buttons = {PromptButton::plain("Cancel"), PromptButton::primary("Save")};
  s.initial_text = "Sales";
  s.submit_index = 1;
  s.cancel_index = 0;
  return s;
}

const Rect kPromptBounds{0, 0, 800, 600};

}  // namespace

TEST(Prompt, NameFieldStartsSelectedAndTypingReplacesIt) {
  Prompt p = open_prompt(name_spec());
  p.insert_text("x", test_fonts());
  EXPECT_EQ(p.input->text(), "x");
  p.insert_text("a\r\nb", test_fonts());  // a paste keeps no line breaks
  EXPECT_EQ(p.input->text(), "xab");
  EXPECT_TRUE(p.submit());
  EXPECT_EQ(p.take_result(), (PromptResult{1, "xab"}));
  EXPECT_FALSE(p.open);
}

TEST(Prompt, BlankFieldBlocksEnterButNotTheButton) {
  PromptSpec s = name_spec();
  s.initial_text = "   ";
  Prompt p = open_prompt(s);
  EXPECT_TRUE(p.submit());
  EXPECT_FALSE(p.result);
  const PromptLayout L = p.layout(kPromptBounds);
  const Rect save = L.buttons[1];
  p.on_press(kPromptBounds, save.x + 2, save.y + 2, test_fonts());
  p.on_release(kPromptBounds, save.x + 2, save.y + 2);
  EXPECT_EQ(p.take_result(), (PromptResult{1, ""}));
}

TEST(Prompt, PressesOutsideReleasesOffButtonsAndCancel) {
  Prompt p = open_prompt(PromptSpec::confirm_delete("Delete Agent", "bot"));
  const PromptLayout L = p.layout(kPromptBounds);
  // Press Delete, release outside it: nothing, still open.
  const Rect del = L.buttons[1];
  EXPECT_TRUE(p.on_press(kPromptBounds, del.x + 1, del.y + 1, test_fonts()));
  EXPECT_TRUE(p.buttons[1].pressed);
  p.on_release(kPromptBounds, del.x - 50, del.y + 1);
  EXPECT_FALSE(p.result);
  EXPECT_FALSE(p.buttons[1].pressed);
  EXPECT_TRUE(p.open);
  // Enter on a confirmation whose submit index is Cancel answers 0.
  EXPECT_TRUE(p.submit());
  EXPECT_EQ(p.take_result(), (PromptResult{0, std::nullopt}));
  // A press outside the frame answers the cancel index and no text.
  p.open_with(PromptSpec::confirm_delete("Delete", "x"), test_fonts());
  EXPECT_TRUE(p.on_press(kPromptBounds, 2, 2, test_fonts()));
  EXPECT_EQ(p.take_result(), (PromptResult{0, std::nullopt}));
  EXPECT_FALSE(p.on_press(kPromptBounds, 2, 2, test_fonts()));  // closed: not taken
  EXPECT_FALSE(p.cancel());
}

TEST(Prompt, EnterNeverChoosesADisabledButton) {
  PromptSpec s = PromptSpec::confirm_delete("Delete", "x");
  s.submit_index = 1;
  Prompt p = open_prompt(s);
  p.buttons[1].enabled = 0;
  EXPECT_TRUE(p.submit());
  EXPECT_FALSE(p.result);
  // A disabled button takes no press either.
  const Rect del = p.layout(kPromptBounds).buttons[1];
  p.on_press(kPromptBounds, del.x + 1, del.y + 1, test_fonts());
  p.on_release(kPromptBounds, del.x + 1, del.y + 1);
  EXPECT_FALSE(p.result);
}

TEST(Prompt, QuotedNamesAreIsolated) {
  const PromptSpec s = PromptSpec::confirm_delete("Delete", "\u202Eevil");
  EXPECT_EQ(s.message, "Are you sure you want to delete '\u2068\u202Eevil\u2069'?\n\nThis action cannot be undone.");
}

TEST(Prompt, LayoutWidthsLinesAndRecentring) {
  Prompt p = open_prompt(PromptSpec::confirm_delete("Delete", "x"));
  EXPECT_FLOAT_EQ(p.layout({0, 0, 200, 600}).frame.width, 168);
  EXPECT_FLOAT_EQ(p.layout({0, 0, 100, 600}).frame.width, 120);
  // "a\nb\n" has two lines; an empty message still reserves one.
  PromptSpec s;
  s.buttons = {PromptButton::plain("OK")};
  s.message = "a\nb\n";
  p.open_with(s, test_fonts());
  EXPECT_FLOAT_EQ(p.layout(kPromptBounds).message.height, 36);
  s.message = "";
  p.open_with(s, test_fonts());
  EXPECT_FLOAT_EQ(p.layout(kPromptBounds).message.height, 18);
  // Buttons are right-aligned in the band, 8 px apart.
  Prompt q = open_prompt(PromptSpec::confirm_delete("Delete", "x"));
  const PromptLayout L = q.layout(kPromptBounds);
  EXPECT_NEAR(L.buttons[1].right(), L.frame.right() - 16, 0.5);
  EXPECT_NEAR(L.buttons[1].x - L.buttons[0].right(), 8, 0.5);
  // Dragged by its title band, then closed: reopens centred.
  const Rect centred = L.frame;
  q.on_press(kPromptBounds, centred.x + 30, centred.y + 5, test_fonts());
  EXPECT_TRUE(q.on_move(kPromptBounds, centred.x + 130, centred.y + 55, test_fonts()));
  q.on_release(kPromptBounds, 0, 0);
  EXPECT_FLOAT_EQ(q.layout(kPromptBounds).frame.x, centred.x + 100);
  q.close();
  q.open_with(PromptSpec::confirm_delete("Delete", "x"), test_fonts());
  EXPECT_EQ(q.layout(kPromptBounds).frame, centred);
}

TEST(Prompt, AnUnmovedPromptFollowsItsFramesPlacementKind) {
  Prompt p = open_prompt(PromptSpec::confirm_delete("Delete", "x"));
  const Rect centred = p.layout(kPromptBounds).frame;
  p.frame.placement = 1;
  const Rect left = p.layout(kPromptBounds).frame;
  EXPECT_FLOAT_EQ(left.x, kPromptBounds.x + 16);
  EXPECT_FLOAT_EQ(left.y, centred.y);
  p.frame.placement = 2;
  EXPECT_FLOAT_EQ(p.layout(kPromptBounds).frame.right(), kPromptBounds.right() - 16);
  p.frame.placement = 42;
  EXPECT_EQ(p.layout(kPromptBounds).frame, centred);
}

TEST(Prompt, OwnerTokenGuardsTheSharedAsk) {
  Prompt p = open_prompt(name_spec(), 7);
  EXPECT_TRUE(p.ask_pending());
  p.close_by(9);  // another owner closes: the owner's ask is cancelled, not lost
  EXPECT_FALSE(p.open);
  EXPECT_TRUE(p.ask_pending());
  EXPECT_FALSE(p.take_result_for(9));
  EXPECT_EQ(p.take_result_for(7), (PromptResult{0, std::nullopt}));
  EXPECT_FALSE(p.ask_pending());
  p.open_with(name_spec(), test_fonts(), 7);
  p.close_by(7);
  EXPECT_FALSE(p.ask_pending());
}

TEST(Prompt, PaintsTitleLinesFieldAndButtons) {
  Prompt p = open_prompt(PromptSpec::confirm_delete("Delete Agent", "bot"));
  PromptPainter painter;
  Recorder r;
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  painter.paint(r, p, kPromptBounds, pal, true, test_fonts());
  const auto texts = r.texts();
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "Delete Agent");
  EXPECT_EQ(texts[2], "");
  EXPECT_EQ(texts[3], "This action cannot be undone.");
  EXPECT_EQ(texts[4], "Cancel");
  EXPECT_EQ(texts[5], "Delete");
  EXPECT_EQ(r.ops[0].colour, (ui_paint::Rgba{0, 0, 0, 0.45f}));
}

// A name prompt (`needs_text`) follows its field: the submit button is
// disabled while the trimmed name is empty, for Enter and the pointer alike.
TEST(Prompt, ANamePromptsSubmitFollowsTheField) {
  PromptSpec s = name_spec();
  s.initial_text = "";
  s.needs_text = true;
  Prompt p = open_prompt(s);
  EXPECT_EQ(p.buttons[1].enabled, 0);
  EXPECT_EQ(p.buttons[0].enabled, 1);
  const Rect save = p.layout(kPromptBounds).buttons[1];
  const auto click_save = [&] {
    p.on_press(kPromptBounds, save.x + 2, save.y + 2, test_fonts());
    p.on_release(kPromptBounds, save.x + 2, save.y + 2);
  };
  EXPECT_TRUE(p.submit());
  click_save();
  EXPECT_FALSE(p.result);
  p.insert_text("  ", test_fonts());  // white space is no name
  EXPECT_EQ(p.buttons[1].enabled, 0);
  p.insert_text("Q", test_fonts());
  EXPECT_EQ(p.buttons[1].enabled, 1);
  // An editing key that empties the field disables it again.
  Clipboard& clipboard = system_clipboard();
  p.edit(FieldKey::of(FieldKey::Kind::SelectAll), test_fonts(), clipboard);
  p.edit(FieldKey::of(FieldKey::Kind::Backspace), test_fonts(), clipboard);
  EXPECT_EQ(p.input->text(), "");
  EXPECT_EQ(p.buttons[1].enabled, 0);
  p.insert_text("Rates", test_fonts());
  click_save();
  EXPECT_EQ(p.take_result(), (PromptResult{1, "Rates"}));
  // Opened with a default name, it starts enabled.
  s.initial_text = "Dashboard 1";
  p.open_with(s, test_fonts());
  EXPECT_EQ(p.buttons[1].enabled, 1);
}

// The prompt's field is one line: a name wider than the field stays on it,
// scrolled so the caret is in view, and a click lands where the text shows.
TEST(Prompt, ALongNameStaysOnOneLineScrolledToTheCaret) {
  PromptSpec s = name_spec();
  s.initial_text = "";
  Prompt p = open_prompt(s);
  const std::string name = "Quarterly Risk Review for the Global Macro Rates Desk Including Emerging Markets";
  p.insert_text(name, test_fonts());
  PromptPainter painter;
  Recorder r;
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  painter.paint(r, p, kPromptBounds, pal, true, test_fonts());
  const TextBox& in = *p.input;
  EXPECT_EQ(in.editor.buffer().layout_runs().size(), 1u) << "the name wrapped";
  const PromptLayout L = p.layout(kPromptBounds);
  const float view = L.field.width - 12;
  EXPECT_GT(in.hscroll, 0.f);
  ASSERT_TRUE(in.caret.has_value());
  EXPECT_NEAR(in.caret->first, view, 0.5);
  // The text is painted shifted left by the scroll, clipped to the field.
  bool painted = false;
  for (const auto& op : r.of("text"))
    if (op.name == name) {
      painted = true;
      EXPECT_NEAR(op.rect.x, L.field.x + 6 - in.hscroll, 0.01);
    }
  EXPECT_TRUE(painted);
  // Home scrolls back; a click near the field's right end then lands inside
  // the text's shown part, not at its end.
  Clipboard& clipboard = system_clipboard();
  p.edit(FieldKey::move(text_engine::Motion::Home, false), test_fonts(), clipboard);
  painter.paint(r, p, kPromptBounds, pal, true, test_fonts());
  EXPECT_FLOAT_EQ(p.input->hscroll, 0.f);
  p.edit(FieldKey::move(text_engine::Motion::End, false), test_fonts(), clipboard);
  painter.paint(r, p, kPromptBounds, pal, true, test_fonts());
  p.on_press(kPromptBounds, L.field.x + 20, L.field.y + 10, test_fonts());
  p.on_release(kPromptBounds, L.field.x + 20, L.field.y + 10);
  const std::string before = p.input->text_before_cursor();
  EXPECT_GT(before.size(), 10u) << "the click landed at the text's start, not where it shows";
  EXPECT_LT(before.size(), name.size());
}

// A title or message line wider than the frame ends in "…" at its edge.
TEST(Prompt, TextsWiderThanTheFrameEndInAnEllipsis) {
  const std::string name = "Quarterly Risk Review for the Global Macro Rates Desk Including Emerging Markets";
  PromptSpec s = PromptSpec::confirm_delete("Delete " + name, name);
  Prompt p = open_prompt(s);
  PromptPainter painter;
  Recorder r;
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  painter.paint(r, p, kPromptBounds, pal, true, test_fonts());
  const PromptLayout L = p.layout(kPromptBounds);
  EXPECT_TRUE(painter.title.shown.ends_with(kEllipsis)) << painter.title.shown;
  EXPECT_LE(painter.title.shown_width, L.title.width);
  ASSERT_FALSE(painter.lines.empty());
  EXPECT_TRUE(painter.lines[0].shown.ends_with(kEllipsis)) << painter.lines[0].shown;
  EXPECT_LE(painter.lines[0].shown_width, L.message.width);
  EXPECT_EQ(painter.lines.back().shown, "This action cannot be undone.");
}
