// The shared field and avatar painters: what a field paints by its state,
// its corner radius, and the avatar's initials size and colour.
#include "wire-pane/common.hpp"

#include <gtest/gtest.h>

#include "wire-pane/model.hpp"
#include "wire-pane/testing/world.hpp"

namespace wire_pane {
namespace {

using testing::light;
using testing::RecordingPaint;

// Runs the shared painters against two recorders: a RecordingPaint, counted by operation name,
// shows what a field or a pictured avatar paints, and a PaintList, read back by index, shows the
// order and size of an avatar's initials. The fields and the placeholder label take their fonts
// from this one font system.
text_engine::FontSystem& common_fonts() { return test_fonts(); }

ui_core::TextField field(std::string_view text, Rect r) {
  ui_core::TextField f = ui_core::TextField::make("", text, common::printable, {}, common_fonts());
  f.rect = r;
  // The call is given only the fonts, so the rect has to be set before it.
  f.layout(common_fonts());
  return f;
}

TEST(PaintField, WhatEachStatePaints) {
  const auto look = common::FieldLook::of(light());
  const ui_core::Label placeholder = common::label("Filter", 13, 18, common_fonts());
  struct Case {
    const char* name;
    std::string_view text;
    float width;
    bool focused, with_placeholder;
    std::size_t bordered, texts, fills;  // fills: the caret
  };
  // Zero width paints nothing, even with text and focus. The caret needs focus but no text, so an
  // empty focused field still paints its border and one fill.
  const Case cases[] = {
      {"zero width", "abc", 0, true, true, 0, 0, 0},
      {"empty, focused, no placeholder", "", 200, true, false, 1, 0, 1},
      {"blanks show the placeholder", "   ", 200, false, true, 1, 1, 0},
      {"text, unfocused", "abc", 200, false, true, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPaint rec;
    const ui_core::TextField f = field(c.text, {10, 10, c.width, 28});
    common::paint_field(rec, f, c.with_placeholder ? &placeholder : nullptr, c.focused, true, look, {0, 0, 0, 1}, 1);
    EXPECT_EQ(rec.count("bordered"), c.bordered);
    EXPECT_EQ(rec.count("text"), c.texts);
    EXPECT_EQ(rec.count("fill"), c.fills);
  }
}

TEST(Avatars, InitialsSizeAndStableColour) {
  ui_paint::PaintList list;
  const OwnerCell ann{identity_core::AvatarKey::of(identity_core::Principal::user("ann@example.com")), "Ann Lee", false};
  common::push_avatar(list, ann, {0, 0, 20, 20}, light(), 1);
  // Each call appends a square and then its initials to the same list: ops 0 and 1 are the small
  // avatar, 2 and 3 the large one.
  common::push_avatar(list, ann, {0, 0, 40, 40}, light(), 1);
  ASSERT_EQ(list.ops.size(), 4u);  // two squares, two initials
  // The initials take 0.42 of the side, rounded: 20 gives 8, 40 gives 17.
  EXPECT_FLOAT_EQ(std::get<ui_paint::op::CentredText>(list.ops[1]).font_size, 8);   // round(8.4)
  EXPECT_FLOAT_EQ(std::get<ui_paint::op::CentredText>(list.ops[3]).font_size, 17);  // round(16.8)
  EXPECT_EQ(std::get<ui_paint::op::CentredText>(list.ops[1]).text, "AL");
  EXPECT_EQ(common::avatar_colour(light(), ann.key, 1), common::avatar_colour(light(), ann.key, 1));
  RecordingPaint rec;
  OwnerCell pictured = ann;
  pictured.has_image = true;
  common::paint_avatar(rec, pictured, {0, 0, 36, 36}, nullptr, light(), 1);
  EXPECT_EQ(rec.count("image"), 1u);
  EXPECT_EQ(rec.count("text"), 0u);
}

}  // namespace
}  // namespace wire_pane
