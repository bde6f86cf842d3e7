// The golden picture docs/treechart.png: a mock agent's behaviour tree (the
// "demo agent" template) drawn by the tree chart with the agent monitor's
// node styles, its running node highlighted: top to bottom on the left,
// left to right on the right, the light look above the dark one.
#include <gtest/gtest.h>

#include "agent-pane/node_styles.hpp"
#include "agent/mock.hpp"
#include "agent/rows.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/testing/fonts.hpp"
#include "treechart/editor.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace agent_pane {
namespace {

// The base fixture supplies device_, the GL device that the pictures are rendered on.
class TreeChartGolden : public gpu_testing::GlDeviceTest {};

// Shapes every card label with the embedded sans face.
struct FontMeasure final : treechart::TextMeasure {
    // The width is that of the widest laid-out line, and 0 when the layout has no runs.
    float text_width(std::string_view text, float size, float line) override {
        auto b = layout_line(text, size, line);
        float w = 0;
        for (const auto& run : b->layout_runs()) w = std::max(w, run.line_w);
        return w;
    }
    // The text must be set before shaping, since shaping works on the buffer's content. The buffer
    // is returned as shared and const, so the chart can keep it for painting after this call.
    std::shared_ptr<const text_engine::Buffer> layout_line(std::string_view text, float size, float line) override {
        auto b = std::make_shared<text_engine::Buffer>(text_engine::Metrics{size, line});
        b->set_text(text, text_engine::Attrs{});
        b->shape(test_fonts());
        return b;
    }
};

// The host's painter for a chart shown at scale 1: chart points moved by
// the view's corner and the chart's origin.
class Offset final : public ui_paint::Paint {
public:
    // Only shifts and never scales, so a caller has to make sure the chart's scale is 1. The
    // painter is held by reference and must outlive this object.
    Offset(ui_paint::Paint& p, float dx, float dy) : p_(p), dx_(dx), dy_(dy) {}
    // Moves the corner and keeps the size. With dx 800, a rectangle at x 10 and 50 wide lands at x
    // 810 and is still 50 wide.
    ui_paint::Rect m(ui_paint::Rect r) const { return {r.x + dx_, r.y + dy_, r.width, r.height}; }
    void fill_rect(ui_paint::Rect r, ui_paint::Rgba c) override { p_.fill_rect(m(r), c); }
    void fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii radii, ui_paint::Rgba c) override {
        p_.fill_rounded_rect(m(r), radii, c);
    }
    void stroke_rect(ui_paint::Rect r, float w, ui_paint::Rgba c) override { p_.stroke_rect(m(r), w, c); }
    void bordered_rounded_rect(ui_paint::Rect r, float w, ui_paint::Radii radii, ui_paint::Rgba b,
                               ui_paint::Rgba f) override {
        p_.bordered_rounded_rect(m(r), w, radii, b, f);
    }
    // Not shifted, because the result goes back to the caller in chart points and is shifted when
    // it is drawn. Shifting here too would add the offset twice.
    std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return p_.inset_rect(r, w); }
    // The clip has to move together with the text, or a label would be cut against a rectangle at
    // its old place.
    void text(const text_engine::Buffer& b, float x, float y, ui_paint::Rect clip, ui_paint::Rgba c) override {
        p_.text(b, x + dx_, y + dy_, m(clip), c);
    }
    void icon(std::string_view n, ui_paint::Rect r, ui_paint::Rect clip, ui_paint::Rgba c) override {
        p_.icon(n, m(r), m(clip), c);
    }
    // The empty overrides forward nothing, so a call to one of them leaves no trace in the
    // picture.
    void embed(std::uint32_t, ui_paint::Rect, void*) override {}
    void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect, ui_paint::Rect) override {}
    void image(std::uint64_t, ui_paint::Rect, ui_paint::Rect, float, float) override {}
    void layer_fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override {}
    void layer_bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
    void hairline(ui_paint::Rect r, ui_paint::Rgba c) override { p_.hairline(m(r), c); }
    void stroke_polyline(std::span<const ui_paint::Point> pts, float w, ui_paint::Rect clip,
                         ui_paint::Rgba c) override {
        // The span's points are const and belong to the caller, so the shift is applied to a copy.
        std::vector<ui_paint::Point> moved(pts.begin(), pts.end());
        for (auto& q : moved) q = {q.x + dx_, q.y + dy_};
        p_.stroke_polyline(moved, w, clip, c);
    }
    void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}

private:
    ui_paint::Paint& p_;
    float dx_, dy_;
};

// The key of the node a path names (child positions from the root).
std::string key_of(const treechart::TreeNode& root, const std::vector<std::uint64_t>& positions) {
    const treechart::TreeNode* n = &root;
    // Starts at 1 because the first position stands for the root itself, where n already points.
    // For "Repeat/0:WaitForEvent/0:Sequence/1:LLM" the walk takes child 0, child 0 and then child
    // 1. A position beyond the children makes at() throw, and a path of one step gives the root's
    // key.
    for (std::size_t i = 1; i < positions.size(); ++i) n = &n->children.at(positions[i]);
    return n->key;
}

// One quarter of the picture with its own chart, so that orientation, layout and highlight are
// settled separately. x and y are the quarter's corner in the whole frame.
struct Quadrant {
    ui_paint::Palette palette;
    std::uint8_t dark = 0;
    treechart::TreeChart chart{node_kind_styles()};
    float x = 0, y = 0;
};

// Brings a chart to its final, resting state before anything is painted. A failed ASSERT here
// leaves only this function, not the test that called it, which is also why it returns void.
void prepare(Quadrant& q, std::uint8_t orientation, FontMeasure& measure) {
    q.chart.view = {0, 0, 800, 450};
    q.chart.set_orientation(orientation, measure);
    auto doc = treechart::TreeDoc::parse_yaml(agent::mock_template_b());
    ASSERT_TRUE(doc.has_value());
    const auto running = agent::parse_node_path("Repeat/0:WaitForEvent/0:Sequence/1:LLM");
    ASSERT_TRUE(running.has_value());
    // The key is copied out as a string before the document is moved into the chart; after the
    // move, doc->root may no longer be read.
    const std::string key = key_of(doc->root, *running);
    q.chart.set_document(std::move(*doc), measure);
    // Fitting needs both the view size and the laid-out document, so it comes after both are set.
    q.chart.fit();
    const std::string keys[] = {key};
    q.chart.set_highlighted(keys);
    // Steps the chart until it reports nothing left to animate, so the picture does not depend on
    // timing.
    while (q.chart.tick(0.05f)) {
    }
}

TEST_F(TreeChartGolden, MockAgentTreeBothOrientationsLightAndDark) {
    FontMeasure measure;
    Quadrant quads[4];
    // The low bit of i picks the orientation and the column, the high bit the look and the row.
    // For example, i = 3 is dark with orientation 1 at (800, 450).
    for (int i = 0; i < 4; ++i) {
        const bool dark = i >= 2;
        quads[i].palette = ui_paint::Palette::from_theme(dark ? ui_paint::Theme::dark() : ui_paint::Theme::light());
        quads[i].dark = dark ? 1 : 0;
        quads[i].x = (i % 2) * 800.0f;
        quads[i].y = (i / 2) * 450.0f;
        prepare(quads[i], static_cast<std::uint8_t>(i % 2), measure);
        ASSERT_EQ(quads[i].chart.scale, 1.0f) << "the host painter applies no zoom";
        // One more tick must report no movement, which confirms that the chart is at rest.
        EXPECT_FALSE(quads[i].chart.tick(0.016f));
    }
    ui_paint_testing::RenderOptions options;
    options.clear = quads[0].palette.clear;
    const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
                                                       for (Quadrant& q : quads) {
                                                           // Each quarter paints its own background. Together
                                                           // the four cover 1600 by 900, so the light clear
                                                           // colour does not show behind the dark ones.
                                                           p.fill_rect({q.x, q.y, 800, 450},
                                                                       ui_paint::Rgba::from_linear(q.palette.canvas));
                                                           // The quarter's corner and the chart's origin are
                                                           // added up here, because the chart paints in its own
                                                           // points and knows nothing of its place in the
                                                           // frame.
                                                           Offset view(p, q.x + q.chart.origin.x, q.y + q.chart.origin.y);
                                                           q.chart.paint(view, q.palette, q.dark);
                                                       }
                                                   }});
    ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("treechart.png"));
}

// The preview editor over the "demo agent" source after a click on its LLM
// card: the cursor sits at the start of that node's line.
TEST_F(TreeChartGolden, PreviewEditorAfterACardClick) {
    FontMeasure measure;
    const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
    treechart::TreeChartPreview preview(node_kind_styles(), text::EditorConfig{}, test_fonts());
    preview.set_rect({0, 0, 1600, 900}, test_fonts());
    preview.editor.set_text(agent::mock_template_b(), test_fonts());
    // Builds the chart from the editor's text, so the text has to be set first. A parse failure
    // would show up in preview.error.
    preview.refresh(measure);
    ASSERT_FALSE(preview.error.has_value());
    // The chart has to come to rest before the click position is worked out, since that
    // calculation reads its origin and scale.
    while (preview.tick(0.05f)) {
    }
    const ui_core::ViewPanes panes = preview.regions();
    ASSERT_TRUE(panes.editor && panes.preview);
    // Points into the chart's own card list and is used again after the click, so nothing in
    // between may rebuild that list. If several cards had this type, the last one would be taken.
    const treechart::TreeCard* llm = nullptr;
    for (const auto& c : preview.chart.cards)
        if (c.style.node_type == "LLM") llm = &c;
    ASSERT_NE(llm, nullptr);
    // Converts a point 10 units inside the card's corner from chart points to window points. With
    // the pane at x 800, origin 5, scale 1 and the card at x 100, the click falls at 800 + 5 + 110
    // = 915.
    const double cx = panes.preview->x + preview.chart.origin.x + preview.chart.scale * (llm->position.x + 10);
    const double cy = panes.preview->y + preview.chart.origin.y + preview.chart.scale * (llm->position.y + 10);
    preview.pointer_down(cx, cy);
    // Press and release at the same point make a click rather than a drag; the release reports
    // that it was handled.
    ASSERT_TRUE(preview.pointer_up(cx, cy, test_fonts()));
    EXPECT_EQ(preview.editor.cursor_line_col().first, llm->line);
    const std::string keys[] = {llm->key};
    preview.chart.set_highlighted(keys);
    while (preview.tick(0.05f)) {
    }
    // The click moved the cursor, so the editor is refreshed and laid out to its pane before the
    // paint code reads its buffer, scroll offset and caret.
    preview.editor.refresh(test_fonts(), false, 0);
    preview.editor.layout_view(panes.editor->height, panes.editor->width);
    // Gives the mode buttons the rectangles that the paint code below draws them in.
    preview.place_toggle(panes.bar);
    // Offset only shifts, so the chart would be drawn at the wrong size at another scale.
    ASSERT_EQ(preview.chart.scale, 1.0f);

    ui_paint_testing::RenderOptions options;
    options.clear = palette.clear;
    const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
        const auto rgba = [](const ui_paint::Linear& c) { return ui_paint::Rgba::from_linear(c); };
        // Unpacks a colour with red in bits 16 to 23, green in 8 to 15 and blue in the lowest 8;
        // the casts cut off the higher bits. 0x203040 gives 0x20, 0x30 and 0x40.
        const auto packed = [](std::uint32_t c) {
            return ui_paint::Rgba{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), ui_paint::argb_alpha(c)};
        };
        p.fill_rect(panes.bar, rgba(palette.panel));
        // The mode buttons as the asset editor paints them: the current mode
        // on a pressed plate, each with its icon.
        for (const ui_paint::IconButton* b :
             {&preview.toggle.edit_button, &preview.toggle.split_button, &preview.toggle.preview_button}) {
            ui_paint::Rgba ink = packed(palette.text_muted);
            if (b->active) {
                const ui_paint::ButtonColours c = ui_paint::Palette::button_colours(
                    palette, ui_paint::ButtonKind::Default, ui_paint::kButtonPressed);
                p.fill_rounded_rect_uniform(b->rect, b->radius, rgba(c.fill));
                ink = packed(c.text);
            }
            // The icon is a centred square that never exceeds its button. A 16 point icon in a 30
            // by 24 button is inset by 7 and 4; in a button 12 high it shrinks to 12.
            const float s = std::min({b->icon_size, b->rect.width, b->rect.height});
            const ui_paint::Rect ir{b->rect.x + (b->rect.width - s) / 2, b->rect.y + (b->rect.height - s) / 2, s, s};
            p.icon(b->icon, ir, panes.bar, ink);
        }
        const ui_paint::Rect ed = *panes.editor;
        p.fill_rect(ed, rgba(palette.field));
        const float pad = preview.editor.padding();
        // Subtracting the scroll offset moves the text up as the view scrolls down, and clipping
        // to the pane keeps lines that are scrolled out from covering the bar.
        p.text(preview.editor.buffer(), ed.x + pad, ed.y + pad - preview.editor.scroll_y().offset, ed,
               ui_paint::Rgba{0x20, 0x20, 0x28, 1});
        // The caret position is taken relative to the pane's corner, so unlike the text it gets no
        // padding or scroll added here.
        const auto [caret_x, caret_y] = preview.editor.caret();
        p.fill_rect({ed.x + caret_x, ed.y + caret_y, 2, preview.editor.line_height()}, rgba(palette.accent));
        if (panes.divider) p.fill_rect(*panes.divider, rgba(palette.divider));
        const ui_paint::Rect pv = *panes.preview;
        // The canvas is filled before the chart is painted, since it would cover the cards
        // otherwise.
        p.fill_rect(pv, rgba(palette.canvas));
        Offset view(p, pv.x + preview.chart.origin.x, pv.y + preview.chart.origin.y);
        preview.chart.paint(view, palette, 0);
    }});
    ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("treechart-editor.png"));
}

}  // namespace
}  // namespace agent_pane
