// The panel kit: colour conversion and the contrast rule, the control
// painters and the clipping painter.
#include <gtest/gtest.h>

#include "dataview-config/kit.hpp"
#include "ui-core/tests/recorder.hpp"

namespace dataview_config {
namespace {

using ui_core_test::Recorder;

Palette palette(float radius = 8) {
  Palette p{};
  p.radius = radius;
  p.panel = {0.6f, 0.6f, 0.6f, 1};  // light: body white
  p.raised = {0.9f, 0.9f, 0.9f, 1};
  p.control = {0.95f, 0.95f, 0.95f, 1};
  p.border = {0.5f, 0.5f, 0.5f, 1};
  p.border_strong = {0.3f, 0.3f, 0.3f, 0.8f};
  p.divider = {0.98f, 0.98f, 0.98f, 1};  // within 1.1 of white
  p.accent = {0.0f, 0.2f, 0.8f, 1};
  p.accent_low = {0.0f, 0.2f, 0.8f, 0.2f};
  p.accent_soft = {0.7f, 0.8f, 1.0f, 1};
  p.selection = {0.8f, 0.85f, 1.0f, 1};
  p.clear = {0.02, 0.02, 0.02, 1};
  p.text = 0xFF101010;
  p.text_muted = 0xFF707070;
  p.on_accent = 0xFFFFFFFF;
  return p;
}

TEST(KitColours, ConversionAndContrastRule) {
  EXPECT_EQ(paint_colour({1, 0, -1, 0.5f}, 0.5f), (Rgba{255, 0, 0, 0.25f}));
  EXPECT_EQ(paint_colour({0.5f, 0.5f, 0.5f, 1}).r, 186);  // 0.5^(1/2.2) × 255
  EXPECT_EQ(paint_colour({0, 0, 0, 0.5f}, -1).a, 0.0f);
  const Palette p = palette();
  // Light body: the divider is too close to white, so the border stands in.
  EXPECT_EQ(rule_colour(false, p), paint_colour(p.border));
  // On the dark window the divider has contrast enough.
  EXPECT_EQ(rule_colour(true, p), paint_colour(p.divider));
  // rule_strong (the border) against white passes 1.15 and keeps its alpha.
  EXPECT_EQ(rule_colour_strong(false, p), paint_colour(p.border));
  Palette dark = p;
  dark.panel = {0.01f, 0.01f, 0.01f, 1};
  dark.raised = {0.5f, 0.5f, 0.5f, 1};  // body = surface
  EXPECT_EQ(body_colour(dark), dark.raised);
  EXPECT_EQ(rule_colour_strong(false, dark), paint_colour(dark.border_strong));
}

TEST(KitControls, CheckBoxGeometryAndRadii) {
  struct Case {
    float radius, height;
    bool hovered;
    float box_y, hover_radius, box_radius;
  };
  const Case cases[] = {{8, 10, false, -2, 0, 4.2f}, {8, 20, true, 3, 8, 4.2f}, {12, 20, true, 3, 10, 4.2f},
                        {3, 20, false, 3, 0, 3}};
  for (const Case& c : cases) {
    Recorder r;
    ui_core::ToggleButton item;
    item.rect = {0, 0, 100, c.height};
    item.hover = c.hovered;
    const Rect box = paint_check_box(r, item, palette(c.radius), 1);
    EXPECT_EQ(box, (Rect{2, c.box_y, 14, 14}));
    const auto rounds = r.of("round");
    ASSERT_EQ(rounds.size(), c.hovered ? 1u : 0u);
    if (c.hovered) {
      EXPECT_EQ(rounds[0].radii[0], c.hover_radius);
    }
    const auto bordered = r.of("bordered");
    ASSERT_EQ(bordered.size(), 1u);
    EXPECT_EQ(bordered[0].rect, (Rect{1, c.box_y - 1, 16, 16}));
    EXPECT_FLOAT_EQ(bordered[0].radii[0], c.box_radius);
  }
  Recorder r;
  ui_core::ToggleButton checked;
  checked.rect = {0, 0, 100, 20};
  checked.toggled = true;
  paint_check_box(r, checked, palette(), 0.5f);
  ASSERT_EQ(r.of("icon").size(), 1u);
  EXPECT_EQ(r.of("icon")[0].name, "check");
  EXPECT_EQ(r.of("icon")[0].rect, (Rect{4, 5, 10, 10}));
  EXPECT_FLOAT_EQ(r.of("icon")[0].colour.a, 0.5f);
}

TEST(KitControls, FrameFieldFaceAndComboList) {
  const Palette p = palette();
  Recorder r;
  paint_frame(r, {10, 10, 100, 30}, false, p, 1);
  paint_frame(r, {10, 10, 100, 30}, true, p, 1);
  EXPECT_EQ(r.ops[0].rect, (Rect{10, 10, 100, 30}));
  EXPECT_EQ(r.ops[1].rect, (Rect{9, 9, 102, 32}));
  EXPECT_EQ(r.ops[1].border, paint_colour(p.accent));

  // A field narrower than 24 px clips its label to nothing; the caret shows.
  struct ClipRec final : ui_paint::Paint {
    std::vector<Rect> clips;
    void fill_rect(Rect, Rgba) override {}
    void fill_rounded_rect(Rect, Radii, Rgba) override {}
    void stroke_rect(Rect, float, Rgba) override {}
    void bordered_rounded_rect(Rect, float, Radii, Rgba, Rgba) override {}
    std::pair<Rect, float> inset_rect(Rect rr, float w) override { return {rr, w}; }
    void text(const text_engine::Buffer&, float, float, Rect clip, Rgba) override { clips.push_back(clip); }
    void icon(std::string_view, Rect, Rect, Rgba) override {}
    void embed(std::uint32_t, Rect, void*) override {}
    void placeholder(ui_paint::PlaceholderTag, Rect, Rect) override {}
    void image(std::uint64_t, Rect, Rect, float, float) override {}
    void layer_fill_rounded_rect(Rect, Radii, Rgba) override {}
    void layer_bordered_rounded_rect(Rect, float, Radii, Rgba, Rgba) override {}
    void hairline(Rect, Rgba) override {}
    void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, Rgba) override {}
    void fill_triangle(std::array<ui_paint::Point, 3>, std::array<Rgba, 3>, Rect) override {}
  } clips;
  ui_core::Label label;
  paint_field_button(clips, {0, 0, 20, 30}, false, &label, {}, &label, 18, 18, p, 1);
  ASSERT_EQ(clips.clips.size(), 2u);
  EXPECT_EQ(clips.clips[0].width, 0);
  EXPECT_EQ(clips.clips[1], (Rect{0, 0, 20, 30}));

  // A combo list whose current value is hovered shows the hover colour.
  ui_core::ComboPopup popup{.dropdown = {}};
  popup.dropdown.list = ui_core::ListBox::make(20);
  popup.dropdown.list.set_viewport({0, 100, 200, 60}, {200, 100, 6, 60}, 20);
  popup.dropdown.list.set_items({0, 1, 2});
  popup.hovered_row = 1;
  Recorder combo;
  paint_combo_list(combo, popup, 1, {}, 3, 18, p);
  const auto fills = combo.of("round");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].colour, paint_colour(p.accent_soft));
  EXPECT_EQ(fills[0].rect, (Rect{0, 120, 200, 20}));
  Recorder current;
  popup.hovered_row.reset();
  paint_combo_list(current, popup, 2, {}, 3, 18, p);
  ASSERT_EQ(current.of("round").size(), 1u);
  EXPECT_EQ(current.of("round")[0].colour, paint_colour(p.selection));
}

// The open list's scroll thumb follows the pointer presence the owner steps:
// hidden until the pointer comes over the list, eased in over 0.24 s, out
// over 0.6 s, whole while dragged; a list whose rows all fit has none.
TEST(KitControls, ComboListThumbFadesWithThePointerOverTheList) {
  Palette p = palette();
  p.thumb = {0.2f, 0.2f, 0.2f, 0.5f};
  auto open_box = [](std::size_t rows) {
    ui_core::ComboBox<std::size_t> box;
    box.popup = ui_core::ComboPopup{.dropdown = {}};
    ui_core::ListBox& list = box.popup->dropdown.list;
    list = ui_core::ListBox::make(20);
    list.set_viewport({0, 100, 200, 60}, {188, 100, 12, 60}, 20);
    std::vector<std::uint64_t> keys(rows);
    for (std::size_t i = 0; i < rows; ++i) keys[i] = i;
    list.set_items(std::move(keys));
    return box;
  };
  auto thumbs = [&](const ui_core::ComboBox<std::size_t>& box) {
    Recorder r;
    paint_combo_list(r, *box.popup, std::nullopt, {}, box.popup->dropdown.list.rows(), 18, p);
    std::vector<ui_core_test::Op> out;
    for (const auto& op : r.of("round"))
      if (op.rect.width == 3) out.push_back(op);
    return out;
  };

  auto box = open_box(10);  // 200 px of rows in a 60 px list
  EXPECT_TRUE(thumbs(box).empty()) << "no thumb before the pointer came over the list";
  track_combo_pointer(box, 50, 120);
  EXPECT_TRUE(step_combo(box, 0.12f));
  auto half = thumbs(box);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_NEAR(half[0].colour.a, 0.5f * 0.5f, 1e-4f);  // smoothstep(0.5) of the thumb's own alpha
  EXPECT_FALSE(step_combo(box, 0.12f));
  auto full = thumbs(box);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_NEAR(full[0].colour.a, 0.5f, 1e-4f);
  // In the track, 2 px from its right edge; 60 / 200 of 60 px is under the
  // 18 px floor; at the top while unscrolled.
  EXPECT_EQ(full[0].rect, (Rect{195, 100, 3, 18}));
  EXPECT_EQ(full[0].radii, (Radii{1.5f, 1.5f, 1.5f, 1.5f}));
  box.popup->dropdown.list.scroll_by(1000);
  EXPECT_EQ(thumbs(box).at(0).rect.y, 100 + 60 - 18);  // at the bottom once scrolled to the end

  // Out: 0.6 s after the pointer left, and nothing then, unless dragged.
  track_combo_pointer(box, 50, 300);
  EXPECT_TRUE(step_combo(box, 0.3f));
  EXPECT_NEAR(thumbs(box).at(0).colour.a, 0.5f * 0.5f, 1e-4f);
  EXPECT_FALSE(step_combo(box, 0.3f));
  EXPECT_TRUE(thumbs(box).empty());
  box.popup->thumb_drag = true;
  ASSERT_EQ(thumbs(box).size(), 1u);
  EXPECT_NEAR(thumbs(box)[0].colour.a, 0.5f, 1e-4f);

  // Rows that fit leave no thumb, whatever the presence.
  auto short_box = open_box(3);
  track_combo_pointer(short_box, 50, 120);
  step_combo(short_box, 1.0f);
  EXPECT_TRUE(thumbs(short_box).empty());
  // A closed combo paints nothing at all.
  ui_core::ComboBox<std::size_t> closed;
  Recorder none;
  paint_combo_list(none, closed, {}, 0, 18, p);
  EXPECT_TRUE(none.ops.empty());
}

TEST(KitClip, CutsClampsAndKeepsBands) {
  Recorder r;
  ClipPainter clip(r, {0, 0, 100, 100});
  clip.fill_rect({100, 10, 20, 20}, {});  // touches the edge only
  EXPECT_TRUE(r.ops.empty());
  clip.fill_rounded_rect({10, 94, 50, 20}, {8, 8, 8, 8}, {});  // cut to 6 high
  ASSERT_EQ(r.ops.size(), 1u);
  EXPECT_EQ(r.ops[0].rect, (Rect{10, 94, 50, 6}));
  EXPECT_EQ(r.ops[0].radii[0], 3);
  r.ops.clear();
  clip.stroke_rect({80, 10, 40, 20}, 2, {});  // the right band falls outside
  const auto bands = r.of("fill");
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].rect, (Rect{80, 10, 20, 2}));
  EXPECT_EQ(bands[2].rect, (Rect{80, 12, 2, 16}));
  r.ops.clear();
  clip.layer_bordered_rounded_rect({99, 99, 40, 40}, 1, {4, 4, 4, 4}, {}, {});  // one pixel inside: whole
  ASSERT_EQ(r.ops.size(), 1u);
  EXPECT_EQ(r.ops[0].rect, (Rect{99, 99, 40, 40}));
  r.ops.clear();
  clip.placeholder({}, {0, 0, 10, 10}, {0, 0, 10, 10});
  EXPECT_TRUE(r.ops.empty());
}

TEST(KitMetrics, PresetsByDensity) {
  EXPECT_EQ(PanelMetrics::preset(0).row_height(), 23);
  EXPECT_EQ(PanelMetrics::preset(1).available_width(), 250);
  EXPECT_EQ(PanelMetrics::preset(2).small_text_size(), 12.5f);
  EXPECT_EQ(PanelMetrics::preset(7).density, 2u);
  EXPECT_EQ(PanelMetrics::preset(0).control_height(), 28);
  EXPECT_EQ(PanelMetrics::preset(2).control_height(), 33);
  EXPECT_EQ(PanelMetrics::preset(2).scrollbar_pair(), (std::pair<float, float>{10, 4}));
  // The values by position, as the signals pane's detail card reads them.
  EXPECT_EQ(PanelMetrics::preset(0).at(7), 11.5f);
  EXPECT_EQ(PanelMetrics::preset(1).at(25), 300);
  const PanelMetrics l = PanelMetrics::preset(5);
  EXPECT_EQ(l.density, 2u);
  EXPECT_EQ(l.at(9), 12.5f);
  EXPECT_EQ(l.at(31), 2);
}

}  // namespace
}  // namespace dataview_config
