// The UI painter's operations as they land in the mesh and the draw lists,
// and the paint list's records and their replay through `Paint`.
#include <gtest/gtest.h>

#include <cmath>

#include "text-engine/buffer.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/paint_list.hpp"

namespace ui_paint {
namespace {

// Sends paint calls to a UiPainter and reads back what they leave behind: shapes as runs of mesh
// vertices, six to a quad, text as entries in the text run list, and images and layer rects as
// layer shapes. Tests set the painter's scale, translation, opacity and snapping fields before a
// call, then compare positions, radii and colours in target units. Output accumulates across
// calls, so a test clears the mesh before it indexes from zero again. The PaintList tests check
// recorded operations by kind and order, and the last one drains such a list back into the
// painter.
const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

constexpr Rgba kRed{255, 0, 0, 1};
constexpr Rgba kBlue{0, 0, 255, 1};

// gtest builds a new fixture for each test, so every test starts with an empty mesh, empty lists
// and an unscaled painter. Members are initialised in declaration order, so mesh and lists must
// stay above the painter that is built from them.
struct PainterTest : ::testing::Test {
  Mesh mesh;
  DrawLists lists;
  // The 0..100 square is the clip that the expected numbers below depend on; all_inside_clip
  // repeats the same limits by hand, so the two must change together.
  UiPainter painter{mesh, lists, icons(), {0, 0, 100, 100}, {9, 9, 9, 1}, 0};

  // Bounding box of vertices [first, last).
  Rect bounds(std::size_t first = 0, std::size_t last = SIZE_MAX) const {
    // Clamping lets the SIZE_MAX default mean "to the end". An empty range leaves the infinities
    // in place and gives a width of minus infinity, which equals no finite expected rect.
    last = std::min(last, mesh.vertices.size());
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::size_t i = first; i < last; ++i) {
      x0 = std::min(x0, mesh.vertices[i].position[0]);
      y0 = std::min(y0, mesh.vertices[i].position[1]);
      x1 = std::max(x1, mesh.vertices[i].position[0]);
      y1 = std::max(y1, mesh.vertices[i].position[1]);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // Allows 1e-4 of rounding at the cut edges. An empty mesh also returns true, so callers first
  // expect that vertices exist.
  bool all_inside_clip() const {
    for (const auto& v : mesh.vertices) {
      if (v.position[0] < -1e-4f || v.position[0] > 100.0001f || v.position[1] < -1e-4f || v.position[1] > 100.0001f)
        return false;
    }
    return true;
  }
};

// A rect starting at x = 120 lies past the clip and adds nothing. The next spans 90..110, is cut
// to 90..100 and still comes out as one quad, with zero radii because it is a plain rect.
TEST_F(PainterTest, FillRectClipsAndDropsWhatIsOutside) {
  painter.fill_rect({120, 10, 10, 10}, kRed);
  EXPECT_TRUE(mesh.vertices.empty());
  painter.fill_rect({90, 10, 20, 10}, kRed);
  ASSERT_EQ(mesh.vertices.size(), 6u);
  EXPECT_EQ(bounds(), (Rect{90, 10, 10, 10}));
  EXPECT_EQ(mesh.vertices[0].colour[0], 1.0f);
  EXPECT_EQ(mesh.vertices[0].radii[0], 0.0f);
}

// With pixel_scale 2 the device grid has a step of 0.5. The edges are rounded, not the size: x
// 10.2 goes to 10 and the right edge 15.3 to 15.5, giving width 5.5, while y 10.3 goes to 10.5 and
// the bottom 15.4 to 15.5, giving height 5.
TEST_F(PainterTest, FillRectSnapsAfterClipping) {
  painter.pixel_scale = 2;
  painter.snap_capable = true;
  painter.snapping = true;
  painter.fill_rect({10.2f, 10.3f, 5.1f, 5.1f}, kRed);
  EXPECT_EQ(bounds(), (Rect{10, 10.5f, 5.5f, 5}));
}

// Local coordinates map to target as translation + scale × value, while the clip stays in target
// units. Radii scale too, so 3 becomes 6, but a rect that the clip cuts loses all its rounding.
TEST_F(PainterTest, RoundedRectCrossingTheClipIsSquare) {
  painter.translation_x = 10;
  painter.scale = 2;
  painter.fill_rounded_rect({1, 1, 20, 20}, {3, 3, 3, 3}, kRed);  // target 12..52: inside
  ASSERT_EQ(mesh.vertices.size(), 6u);
  EXPECT_EQ(mesh.vertices[0].radii[2], 6.0f);
  // Without this the index 0 below would still read the previous rect's vertices.
  mesh.clear();
  painter.fill_rounded_rect({25, 1, 20, 20}, {3, 3, 3, 3}, kRed);  // target 60..100, ends at the edge: inside
  EXPECT_EQ(mesh.vertices[0].radii[0], 6.0f);
  mesh.clear();
  // Target x is 10 + 2 × 25.5 = 61 and the right edge 101, so one unit is cut off and the width
  // falls from 40 to 39.
  painter.fill_rounded_rect({25.5f, 1, 20, 20}, {3, 3, 3, 3}, kRed);  // one unit past the edge
  ASSERT_EQ(mesh.vertices.size(), 6u);
  EXPECT_EQ(mesh.vertices[0].radii[0], 0.0f);
  EXPECT_EQ(bounds(), (Rect{61, 2, 39, 40}));
}

// A 0.2 wide stroke at 1.5 pixels per unit is 0.3 of a device pixel, so it is raised to one whole
// pixel, 1 / 1.5 units.
TEST_F(PainterTest, StrokeBandsAreAtLeastOneDevicePixel) {
  painter.pixel_scale = 1.5f;
  painter.snap_capable = true;  // snapping not requested: strokes snap anyway
  painter.stroke_rect({10, 10, 20, 20}, 0.2f, kRed);
  // Four bands of six vertices each. Their order matters here: the first quad is read as the top
  // band and the third as the left one.
  ASSERT_EQ(mesh.vertices.size(), 24u);
  const Rect top = bounds(0, 6), left = bounds(12, 18);
  EXPECT_NEAR(top.height, 1 / 1.5f, 1e-5f);
  EXPECT_NEAR(left.width, 1 / 1.5f, 1e-5f);
  EXPECT_NEAR(top.x, 10.0f, 1e-5f);
}

// The thin side, 0.3 × 2 = 0.6 of a pixel, becomes one pixel, or 0.5 units, whichever way the line
// runs; the long side keeps its 100 units. As with strokes, snapping is not switched on.
TEST_F(PainterTest, HairlinesNeverThinnerThanADevicePixel) {
  painter.pixel_scale = 2;
  painter.snap_capable = true;
  painter.hairline({0, 10, 100, 0.3f}, kRed);
  EXPECT_EQ(bounds(), (Rect{0, 10, 100, 0.5f}));
  mesh.clear();
  painter.hairline({10, 0, 0.3f, 100}, kRed);
  EXPECT_EQ(bounds(), (Rect{10, 0, 0.5f, 100}));
}

// The full rect is drawn first in the border colour and the fill is laid over it, inset by the
// width, so swapping the two quads would hide the fill. Inner radii shrink by the border width, 6
// − 2 = 4, and stop at zero.
TEST_F(PainterTest, BorderedRectIsBorderThenInsetFill) {
  painter.bordered_rounded_rect({10, 10, 40, 20}, 2, {6, 6, 1, 0}, kRed, kBlue);
  ASSERT_EQ(mesh.vertices.size(), 12u);
  EXPECT_EQ(bounds(0, 6), (Rect{10, 10, 40, 20}));
  EXPECT_EQ(bounds(6, 12), (Rect{12, 12, 36, 16}));
  EXPECT_EQ(mesh.vertices[6].radii[0], 4.0f);
  EXPECT_EQ(mesh.vertices[6].radii[2], 0.0f);  // max(1 − 2, 0)
  EXPECT_EQ(mesh.vertices[6].colour[2], 1.0f);
}

// Outer edges round first: 10.2 goes to 10 and 30.2 to 30. The 0.2 border is 0.4 of a pixel and is
// raised to one pixel, 0.5 units, so the inner rect starts at 10.5 and is 20 − 1 = 19 wide. Radius
// 3 becomes 2.5, and 0.25 − 0.5 is held at 0.
TEST_F(PainterTest, SnappedBorderedRectLandsOnDevicePixels) {
  painter.pixel_scale = 2;
  painter.snap_capable = true;
  painter.snapping = true;
  painter.bordered_rounded_rect({10.2f, 10.2f, 20, 10}, 0.2f, {3, 0.25f, 3, 3}, kRed, kBlue);
  ASSERT_EQ(mesh.vertices.size(), 12u);
  EXPECT_EQ(bounds(0, 6), (Rect{10, 10, 20, 10}));
  EXPECT_EQ(bounds(6, 12), (Rect{10.5f, 10.5f, 19, 9}));  // a one-device-pixel border
  EXPECT_EQ(mesh.vertices[0].radii[0], 3.0f);
  EXPECT_EQ(mesh.vertices[6].radii[0], 2.5f);
  EXPECT_EQ(mesh.vertices[6].radii[1], 0.0f);
  // The inset a widget asks for agrees with it to the device pixel.
  const auto [inner, w] = painter.inset_rect({10.2f, 10.2f, 20, 10}, 0.2f);
  EXPECT_EQ(inner, (Rect{10.5f, 10.5f, 19, 9}));
  EXPECT_EQ(w, 0.5f);
}

TEST_F(PainterTest, InsetRectAgreesWithTheSnappedBorder) {
  // Insetting a 10 unit side by 6 from both ends would give −2; the size is held at zero while the
  // origin still moves in by the full 6.
  auto [inner, w] = painter.inset_rect({0, 0, 10, 10}, 6);
  EXPECT_EQ(inner, (Rect{6, 6, 0, 0}));
  EXPECT_EQ(w, 6.0f);
  painter.pixel_scale = 2;
  painter.snap_capable = true;
  painter.snapping = true;
  painter.translation_x = 4;
  painter.scale = 2;
  auto [in2, w2] = painter.inset_rect({1.1f, 1, 10, 10}, 0.1f);
  // Target (6.2, 2, 20, 20) snaps to 6 .. 26.0; the border is one device pixel.
  EXPECT_FLOAT_EQ(w2, 0.25f);
  // The result comes back in local units, so the transform is undone: the inner target x of 6 +
  // 0.5 gives (6.5 − 4) / 2 = 1.25, and the inner target width of 20 − 1 is halved to 9.5. One
  // device pixel is 0.5 target units, hence 0.25 local.
  EXPECT_FLOAT_EQ(in2.x, (6.5f - 4) / 2);
  EXPECT_FLOAT_EQ(in2.width, 19.0f / 2);
}

TEST_F(PainterTest, TextRunsCarryClipOriginAndPackedColour) {
  text_engine::Buffer buffer(text_engine::Metrics{14, 18});
  // This clip starts at 200, outside the painter's own, so no run is recorded at all.
  painter.text(buffer, 5, 5, {200, 200, 10, 10}, kRed);
  EXPECT_TRUE(lists.text_runs.empty());
  painter.translation_x = 10;
  painter.scale = 2;
  painter.set_opacity(0.5f);
  // Origin and clip both go through the transform: x is 10 + 2 × 5 = 20, and the 30 unit clip
  // becomes 60 wide starting at 10. Opacity 0.5 gives alpha 127.5, rounded to 0x80 in the top
  // byte, followed by red, green and blue.
  painter.text(buffer, 5, 6, {0, 0, 30, 30}, {1, 2, 3, 1});
  ASSERT_EQ(lists.text_runs.size(), 1u);
  const TextRun& run = lists.text_runs[0];
  // The run points at the caller's buffer and does not copy it, so the buffer must outlive the
  // lists.
  EXPECT_EQ(run.layout, &buffer);
  EXPECT_EQ(run.origin_x, 20.0f);
  EXPECT_EQ(run.origin_y, 12.0f);
  EXPECT_EQ(run.clip, (Rect{10, 0, 60, 60}));
  EXPECT_EQ(run.colour, 0x80010203u);
  EXPECT_EQ(run.scale, 2.0f);
  EXPECT_TRUE(mesh.vertices.empty());
}

TEST_F(PainterTest, EmbedDrawsThroughTheHostOrAnUnclippedOutline) {
  // With no host the embed is drawn as a four-band outline. It lies entirely outside the 100 unit
  // clip and still appears at full size.
  painter.embed(7, {150, 150, 10, 10}, nullptr);
  ASSERT_EQ(mesh.vertices.size(), 24u);
  EXPECT_EQ(bounds(), (Rect{150, 150, 10, 10}));
  // Records what the painter passes on and draws through the Paint it is given, so the six
  // vertices expected below show that the host's drawing reaches the same mesh.
  struct Host : EmbedHost {
    std::uint32_t id = 0;
    void* extra = nullptr;
    void draw(Paint& p, std::uint32_t i, Rect r, void* e) override {
      id = i;
      extra = e;
      p.fill_rect(r, kBlue);
    }
  } host;
  mesh.clear();
  painter.embed_host = &host;
  int tag = 0;
  painter.embed(9, {0, 0, 4, 4}, &tag);
  EXPECT_EQ(host.id, 9u);
  EXPECT_EQ(host.extra, &tag);
  EXPECT_EQ(mesh.vertices.size(), 6u);
}

// Layer shapes go to their own list rather than the mesh. Scale 2 doubles rects, clips and radii,
// and opacity 0.5 multiplies alpha: 0.8 becomes 0.4 and 0.6 becomes 0.3, with the colour bytes
// untouched.
TEST_F(PainterTest, LayerShapesScaleAndFade) {
  painter.scale = 2;
  painter.set_opacity(0.5f);
  painter.image(42, {10, 10, 20, 20}, {0, 0, 30, 30}, 3, 0.8f);
  painter.layer_fill_rounded_rect({0, 0, 10, 10}, {1, 2, 3, 4}, {1, 2, 3, 0.6f});
  // At scale 2 this rect starts at 120, past the clip, so it leaves no entry and the list holds
  // two shapes, not three.
  painter.layer_bordered_rounded_rect({60, 60, 10, 10}, 1, {1, 1, 1, 1}, kRed, kBlue);  // outside
  ASSERT_EQ(lists.layer_shapes.size(), 2u);
  const auto& img = std::get<LayerImage>(lists.layer_shapes[0]);
  EXPECT_EQ(layer_kind(lists.layer_shapes[0]), 0u);
  EXPECT_EQ(img.image, 42u);
  EXPECT_EQ(img.radius, 6.0f);
  EXPECT_FLOAT_EQ(img.alpha, 0.4f);
  EXPECT_EQ(img.rect, (Rect{20, 20, 40, 40}));
  EXPECT_EQ(img.visible, (Rect{20, 20, 40, 40}));
  const auto& fill = std::get<LayerRoundedRect>(lists.layer_shapes[1]);
  EXPECT_EQ(layer_kind(lists.layer_shapes[1]), 1u);
  EXPECT_EQ(fill.radii, (Radii{2, 4, 6, 8}));
  EXPECT_FLOAT_EQ(fill.colour.a, 0.3f);
  EXPECT_EQ(fill.colour.r, 1);
}

TEST_F(PainterTest, PolylineSegmentsAndClipping) {
  // A single point has no segment to draw, and the two-segment path after it has zero width, so
  // neither adds vertices.
  const Point one[] = {{1, 1}};
  painter.stroke_polyline(one, 2, {0, 0, 100, 100}, kRed);
  const Point two[] = {{10, 10}, {10, 10}, {30, 10}};
  painter.stroke_polyline(two, 0, {0, 0, 100, 100}, kRed);
  EXPECT_TRUE(mesh.vertices.empty());
  painter.stroke_polyline(two, 2, {0, 0, 100, 100}, kRed);
  ASSERT_EQ(mesh.vertices.size(), 6u);  // the repeated point adds nothing
  // The stroke is centred on the path, y 10 ± 1, and its ends are not extended past x 10 and 30.
  EXPECT_EQ(bounds(), (Rect{10, 9, 20, 2}));
  mesh.clear();
  const Point across[] = {{50, 50}, {150, 50}};
  painter.stroke_polyline(across, 4, {0, 0, 100, 100}, kRed);
  EXPECT_FALSE(mesh.vertices.empty());
  EXPECT_TRUE(all_inside_clip());
  // The path runs from 50 to 150 and is cut at the clip's edge, leaving 50 units. The vertex count
  // is left open because it depends on how the clipped piece is split into triangles.
  EXPECT_NEAR(bounds().width, 50.0f, 1e-4f);
}

// A one-coloured triangle is cut to the clip, whereas one with mixed corner colours is pushed
// whole, so its second corner stays at x = 110 with its own colour.
TEST_F(PainterTest, TrianglesClipOnlyWhenOneColoured) {
  painter.fill_triangle({Point{150, 0}, Point{160, 0}, Point{150, 10}}, {kRed, kRed, kRed}, {0, 0, 100, 100});
  EXPECT_TRUE(mesh.vertices.empty());
  painter.fill_triangle({Point{90, 10}, Point{110, 10}, Point{90, 30}}, {kRed, kRed, kRed}, {0, 0, 100, 100});
  EXPECT_FALSE(mesh.vertices.empty());
  EXPECT_TRUE(all_inside_clip());
  mesh.clear();
  painter.fill_triangle({Point{90, 10}, Point{110, 10}, Point{90, 30}}, {kRed, kBlue, kRed}, {0, 0, 100, 100});
  ASSERT_EQ(mesh.vertices.size(), 3u);
  EXPECT_EQ(mesh.vertices[1].position[0], 110.0f);
  EXPECT_EQ(mesh.vertices[1].colour[2], 1.0f);
}

TEST_F(PainterTest, IconsAreClippedToTheCallersClip) {
  painter.icon("plus", {10, 10, 20, 20}, {0, 0, 100, 100}, kRed);
  const std::size_t whole = mesh.vertices.size();
  EXPECT_GT(whole, 0u);
  mesh.clear();
  // The clip's right edge at 20 runs through the middle of the icon's box, which spans 10..30, so
  // geometry beyond it has to be cut.
  painter.icon("plus", {10, 10, 20, 20}, {0, 0, 20, 100}, kRed);
  for (const auto& v : mesh.vertices) EXPECT_LE(v.position[0], 20.0001f);
  mesh.clear();
  painter.icon("plus", {10, 10, 20, 20}, {50, 50, 10, 10}, kRed);
  EXPECT_TRUE(mesh.vertices.empty());
}

// A rect equal to the clip counts as inside. One that only shares the edge x = 10 has no area in
// common and counts as outside, not as an empty clipped rect.
TEST(ClipRect, Classification) {
  EXPECT_EQ(clip_rect({0, 0, 10, 10}, {0, 0, 10, 10}).kind, ClipKind::Inside);
  const ClipResult c = clip_rect({5, 5, 10, 10}, {0, 0, 10, 10});
  EXPECT_EQ(c.kind, ClipKind::Clipped);
  EXPECT_EQ(c.rect, (Rect{5, 5, 5, 5}));
  EXPECT_EQ(clip_rect({10, 0, 10, 10}, {0, 0, 10, 10}).kind, ClipKind::Outside);
  EXPECT_EQ(intersect({0, 0, 10, 10}, {std::nanf(""), 2, 5, 5}), (Rect{0, 2, 10, 5}));  // NaN keeps the rect's edges
}

// The underline is one unit high along the bottom of the button: 20 + 18 − 1 = 37. Hover stays set
// for the second call, so the missing second underline shows that disabled wins over hover.
TEST_F(PainterTest, CaptionTextFadesWhenDisabledAndUnderlinesOnHover) {
  const Palette p = Palette::from_theme(Theme::light());
  text_engine::Buffer label(text_engine::Metrics{14, 18});
  IconButton b;
  b.rect = {10, 20, 50, 18};
  b.hover = true;
  painter::caption_text(painter, b, label, p, 1.0f, {0, 0, 100, 100});
  ASSERT_EQ(lists.text_runs.size(), 1u);
  EXPECT_EQ(lists.text_runs[0].colour, p.accent_argb);
  EXPECT_EQ(bounds(), (Rect{10, 37, 50, 1}));
  b.enabled = 0;
  painter::caption_text(painter, b, label, p, 0.5f, {0, 0, 100, 100});
  EXPECT_EQ(lists.text_runs[1].colour >> 24, 51u);  // 0.4 × 0.5 × 255 = 51
  EXPECT_EQ(mesh.vertices.size(), 6u);               // disabled: no underline
}

// ------------------------------------------------------------ paint list

TEST(PaintList, TextRecordsDifferOnlyInTheirFlags) {
  // All four calls store the same op::Text record. The strong and medium flags tell the first
  // three apart, and only text_sized fills the optional size.
  PaintList list;
  list.text(1, "abc", {0, 0, 10, 10}, 2, kRed);
  list.text_strong(1, "abc", {0, 0, 10, 10}, 2, kRed);
  list.text_medium(1, "abc", {0, 0, 10, 10}, 2, kRed);
  list.text_sized(0, "x", {0, 0, 10, 10}, 1, kRed, 12, 16);
  ASSERT_EQ(list.size(), 4u);
  const auto& a = std::get<op::Text>(list.ops[0]);
  const auto& b = std::get<op::Text>(list.ops[1]);
  const auto& c = std::get<op::Text>(list.ops[2]);
  EXPECT_FALSE(a.strong);
  EXPECT_TRUE(b.strong);
  EXPECT_FALSE(b.medium);
  EXPECT_TRUE(c.medium);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.align, b.align);
  EXPECT_FALSE(a.size.has_value());
  EXPECT_EQ(std::get<op::Text>(list.ops[3]).size, (op::TextSize{12, 16}));
}

TEST(PaintList, EveryPushMakesItsKind) {
  // The pushes follow the order of the kind numbers, from 0 for fill_rect to 12 for rich text,
  // because the loop below compares each record's kind with its index. Moving a push breaks the
  // test.
  PaintList list;
  list.fill_rect({}, kRed);
  list.fill_rounded_rect({}, {}, kRed);
  list.bordered_rounded_rect({}, 1, {}, kRed, kBlue);
  list.text(0, "t", {}, 1, kRed);
  list.text_centred(0, "c", {}, kRed, 12, 16);
  list.row_text(0, "r", {}, 1, kRed, 1);
  list.hairline({}, kRed);
  list.icon("caret-down", {}, kRed);
  list.push(op::LabelText{"l", {}, kRed, {1, 2}});
  list.image(5, {}, 4);
  list.push(op::LayerFillRoundedRect{{}, {}, kRed});
  list.layer_bordered_rounded_rect({}, 1, {}, kRed, kBlue);
  list.push_rich_text(17, "rich", 3, 4, {}, 3, kRed, kBlue);
  ASSERT_EQ(list.size(), 13u);
  for (std::size_t k = 0; k < 13; ++k) EXPECT_EQ(kind_of(list.ops[k]), k);
  const auto& rich = std::get<op::RichText>(list.ops[12]);
  EXPECT_EQ(rich.word_a, 3u);
  EXPECT_EQ(rich.word_b, 4u);
  EXPECT_EQ(rich.secondary, kBlue);
  EXPECT_EQ(std::get<op::BorderedRoundedRect>(list.ops[2]).width, 1.0f);
}

TEST(PaintList, DrainKeepsOrderAndStorage) {
  PaintList list;
  list.drain([](PaintOp&&) { ADD_FAILURE() << "an empty list drains to nothing"; });
  for (int i = 0; i < 10; ++i) list.fill_rect({float(i), 0, 1, 1}, kRed);
  // Read after the last push, when growth is over, so the check at the end shows that draining
  // empties the list without giving up its storage.
  const std::size_t capacity = list.ops.capacity();
  std::vector<float> xs;
  list.drain([&](PaintOp&& op) { xs.push_back(std::get<op::FillRect>(op).rect.x); });
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.ops.capacity(), capacity);
}

// A consumer replaying the geometric kinds through `Paint`, as the grid does
// after clipping them to its cell: records keep their painting order.
TEST_F(PainterTest, ReplayThroughPaintKeepsOrder) {
  PaintList list;
  list.fill_rect({0, 0, 10, 10}, kRed);
  list.hairline({0, 12, 10, 1}, kBlue);
  list.image(3, {20, 0, 10, 10}, 2);
  list.icon("x", {40, 0, 10, 10}, kRed);
  list.drain([&](PaintOp&& op) {
    // Each record type has different fields, so if constexpr is needed to compile each branch only
    // for its own type. Kinds without a branch are passed over.
    std::visit(
        [&](auto&& o) {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, op::FillRect>) painter.fill_rect(o.rect, o.colour);
          else if constexpr (std::is_same_v<T, op::Hairline>) painter.hairline(o.rect, o.colour);
          else if constexpr (std::is_same_v<T, op::Image>) painter.image(o.image, o.rect, painter.clip, o.radius, 1);
          else if constexpr (std::is_same_v<T, op::Icon>) painter.icon(o.name, o.rect, painter.clip, o.colour);
        },
        op);
  });
  // The fill and the hairline take the first twelve vertices, the icon the rest, and the image
  // goes to the layer shapes. The icon's own vertex count is not fixed here, hence the open bound.
  ASSERT_GT(mesh.vertices.size(), 12u);
  EXPECT_EQ(bounds(0, 6), (Rect{0, 0, 10, 10}));
  EXPECT_EQ(bounds(6, 12), (Rect{0, 12, 10, 1}));
  EXPECT_GE(bounds(12).x, 40.0f);
  ASSERT_EQ(lists.layer_shapes.size(), 1u);
  EXPECT_EQ(std::get<LayerImage>(lists.layer_shapes[0]).radius, 2.0f);
}

}  // namespace
}  // namespace ui_paint
