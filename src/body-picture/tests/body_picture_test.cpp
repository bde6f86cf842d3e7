// Recording a body: a picture is published only when something in it
// differs from the picture already shared, and a published picture never
// changes afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "body-picture/body_picture.hpp"
#include "sample_body.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"

namespace body_picture {
namespace {

using body_picture_testing::SampleBody;

// Built on the first call and then shared by the tests in this file, so the icon set is made once;
// the returned reference stays valid until the program exits.
const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

// Also covers the state before any recording: the picture is null until the first call publishes
// version 1.
TEST(RecordBody, AnUnchangedFramePublishesNothing) {
  BodyRecorder rec;
  SampleBody body;
  EXPECT_EQ(rec.picture(), nullptr);
  EXPECT_TRUE(record_body(rec, 640, 420, 1.0f, icons(), ::test_fonts(), body));
  const SharedPicture first = rec.picture();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->version, 1u);
  EXPECT_FALSE(first->first.rects.empty());
  EXPECT_FALSE(first->first.quads.empty()) << "the role chips are layer shapes";
  EXPECT_FALSE(first->first.glyphs.empty());
  EXPECT_FALSE(first->second.rects.empty()) << "the tooltip is in the floating layer";
  EXPECT_FALSE(first->second.glyphs.empty());

  // Body, viewport and scale are those of the first call, so nothing differs and the recorder must
  // answer false. Comparing the pointers afterwards shows that the very same object stays shared,
  // not an equal copy of it.
  EXPECT_FALSE(record_body(rec, 640, 420, 1.0f, icons(), ::test_fonts(), body));
  EXPECT_EQ(rec.picture(), first) << "the same picture stays shared";
  EXPECT_EQ(rec.version(), 1u);
}

// Every kind of difference publishes a new picture one version up; the
// previous picture, still held by the render side, keeps what it had.
TEST(RecordBody, AnyDifferencePublishesTheNextVersion) {
  // One difference between two recordings: `change` edits the body, and the other fields are
  // arguments of the second call. Their defaults repeat the first call's 640 by 420 at scale 1, so
  // a case that leaves them alone differs only through `change`.
  struct Case {
    const char* what;
    std::function<void(SampleBody&)> change;
    float width = 640, height = 420, scale = 1.0f;
    std::vector<BodyQuad> extra;
  };
  // The entries fill the fields in order, so a case that sets a later field has to spell out the
  // earlier ones: the scale case repeats 640 and 420 before its 2.0f.
  const std::vector<Case> cases = {
      {"one colour of one layer shape", [](SampleBody& b) { b.accent.g += 1; }},
      {"a text", [](SampleBody& b) { b.names[2] = body_picture_testing::shaped("Chen Marà", 14, 20); }},
      {"the floating layer", [](SampleBody& b) { b.tip = false; }},
      {"an image", [](SampleBody& b) { b.avatar = 7; }},
      {"the viewport", [](SampleBody&) {}, 641},
      {"the scale", [](SampleBody&) {}, 640, 420, 2.0f},
      {"an extra quad", [](SampleBody&) {}, 640, 420, 1.0f, {BodyQuad::coloured({1, 2, 3, 4}, {}, {1, 0, 0, 1})}},
      {"the body hidden", [](SampleBody& b) { b.visible = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodyRecorder rec;
    SampleBody body;
    ASSERT_TRUE(record_body(rec, 640, 420, 1.0f, icons(), ::test_fonts(), body));
    const SharedPicture held = rec.picture();
    // A deep copy, since the layers hold their lists by value. `held` still points at the
    // published object, so comparing the two after the second recording would reveal a recorder
    // that reused or edited the published lists.
    const BodyPicture before = *held;
    c.change(body);
    EXPECT_TRUE(record_body(rec, c.width, c.height, c.scale, icons(), ::test_fonts(), body, c.extra));
    EXPECT_EQ(rec.version(), 2u);
    EXPECT_NE(rec.picture(), held);
    EXPECT_TRUE(same_layer(held->first, before.first) && same_layer(held->second, before.second))
        << "a published picture never changes";
    // Recording the changed body again changes nothing more.
    EXPECT_FALSE(record_body(rec, c.width, c.height, c.scale, icons(), ::test_fonts(), body, c.extra));
    EXPECT_EQ(rec.version(), 2u);
  }
}

// Covers both a zero and a negative side: 0 and -5 are each raised to 1.
TEST(RecordBody, TheViewportIsAtLeastOnePixel) {
  BodyRecorder rec;
  SampleBody body;
  record_body(rec, 0, -5, 1.0f, icons(), ::test_fonts(), body);
  EXPECT_EQ(rec.picture()->width, 1.0f);
  EXPECT_EQ(rec.picture()->height, 1.0f);
  // A zero and a one pixel wide viewport are the same picture.
  EXPECT_FALSE(record_body(rec, 1, 1, 1.0f, icons(), ::test_fonts(), body));
}

// The sample would fill its whole background if it were painted, so empty rects show that a hidden
// body adds nothing of its own, while the overlay quad passed by the caller still arrives.
TEST(RecordBody, AHiddenBodyRecordsOnlyTheExtraQuads) {
  BodyRecorder rec;
  SampleBody body;
  body.visible = false;
  const std::vector<BodyQuad> overlay{BodyQuad::coloured({10, 10, 40, 20}, {4, 4, 4, 4}, {0, 0, 0, 0.5f})};
  record_body(rec, 300, 200, 1.0f, icons(), ::test_fonts(), body, overlay);
  const BodyPicture& p = *rec.picture();
  EXPECT_TRUE(p.first.rects.empty());
  EXPECT_TRUE(p.first.glyphs.empty());
  EXPECT_TRUE(p.second.rects.empty());
  ASSERT_EQ(p.first.quads.size(), 1u);
  // Index 2 of `rect` is the width, 40 in the overlay quad above.
  EXPECT_EQ(p.first.quads[0].rect[2], 40.0f);
}

TEST(RecordBody, OverlayGlyphsCloseTheBodyLayerAndCountAsChange) {
  BodyRecorder rec;
  SampleBody body;
  record_body(rec, 640, 420, 1.0f, icons(), ::test_fonts(), body);
  const std::size_t own = rec.picture()->first.glyphs.size();
  // Copies two real records out of the picture, so they stay usable once the recorder publishes
  // another one. The body layer needs at least two glyphs for this range, which the sample's title
  // supplies.
  std::vector<ui_paint::GlyphInstance> overlay(rec.picture()->first.glyphs.begin(),
                                               rec.picture()->first.glyphs.begin() + 2);
  // A colour the sample does not use for its own text, so the check on the last record can tell an
  // overlay glyph from the body's.
  for (auto& g : overlay) g.colour = 0xFF102030;
  ASSERT_TRUE(record_body(rec, 640, 420, 1.0f, icons(), ::test_fonts(), body, {}, overlay));
  const auto& glyphs = rec.picture()->first.glyphs;
  ASSERT_EQ(glyphs.size(), own + 2);
  EXPECT_EQ(glyphs.back().colour, 0xFF102030u);
  EXPECT_FALSE(record_body(rec, 640, 420, 1.0f, icons(), ::test_fonts(), body, {}, overlay));
  // Leaving the overlay out is a change as well: version 1 is the body alone, 2 adds the overlay,
  // 3 is the body alone again.
  EXPECT_TRUE(record_body(rec, 640, 420, 1.0f, icons(), ::test_fonts(), body)) << "the overlay went";
  EXPECT_EQ(rec.version(), 3u);
}

// A rect holding a NaN never equals itself, so such a body is published
// every frame rather than mistaken for unchanged.
TEST(RecordBody, ANaNRectIsNeverEqual) {
  struct NaNBody final : BodySource {
    void paint_body(BodyCanvas& c) override {
      c.body.fill_rect({0, 0, 10, 10}, {0, 0, 0, 1});
      // Edits the mesh directly after painting; `back()` relies on the fill having just appended
      // its vertices there.
      c.body.mesh.vertices.back().local[0] = std::numeric_limits<float>::quiet_NaN();
    }
  } body;
  BodyRecorder rec;
  EXPECT_TRUE(record_body(rec, 100, 100, 1.0f, icons(), ::test_fonts(), body));
  // The same body gives the same NaN again, yet the float comparison fails, so the second call
  // publishes version 2.
  EXPECT_TRUE(record_body(rec, 100, 100, 1.0f, icons(), ::test_fonts(), body));
  EXPECT_EQ(rec.version(), 2u);
}

// The fill is inset by the border width of 2 on each side: x is 10 + 2 = 12, the width 100 - 2 * 2
// = 96 and the radius 8 - 2 = 6. The border quad comes first, so the fill covers its middle.
TEST(RecordBody, ABorderedShapeIsItsBorderWithTheFillInside) {
  struct Bordered final : BodySource {
    void paint_body(BodyCanvas& c) override {
      c.body.layer_bordered_rounded_rect({10, 20, 100, 50}, 2, {8, 8, 8, 8}, {255, 0, 0, 1}, {0, 0, 255, 1});
    }
  } body;
  BodyRecorder rec;
  record_body(rec, 200, 100, 1.0f, icons(), ::test_fonts(), body);
  const auto& q = rec.picture()->first.quads;
  ASSERT_EQ(q.size(), 2u);
  // Exact equality works here because a full 255 channel becomes exactly 1 in linear colour.
  EXPECT_EQ(q[0].colour[0], 1.0f);
  EXPECT_EQ(q[1].colour[2], 1.0f);
  EXPECT_EQ(q[1].rect[0], 12.0f);
  EXPECT_EQ(q[1].rect[2], 96.0f);
  EXPECT_EQ(q[1].radii[0], 6.0f);
}

}  // namespace
}  // namespace body_picture
