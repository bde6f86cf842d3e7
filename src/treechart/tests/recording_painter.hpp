/*
 * Rounded fills, text, icons and polylines are appended to one list in the order they arrive,
 * while the other painting calls do nothing. A test paints with this object, then reads the list
 * directly or picks one kind out of it with of. The list is not cleared here, so calls from
 * several paints add up.
 */
#pragma once
// A painter that records the calls the tree chart makes, for tests and
// benchmarks of its painting.
#include <string>
#include <vector>

#include "ui-paint/paint.hpp"

namespace treechart_testing {

// Which fields carry data depends on the kind: radius is set for Rounded, points for Stroke. A
// Stroke has an empty rectangle, and a Text holds just its position, with width and height 0.
struct Call {
    enum Kind { Rounded, Stroke, Icon, Text } kind;
    ui_paint::Rect rect;
    ui_paint::Rgba colour;
    float radius = 0;
    std::size_t points = 0;
};

class RecordingPainter final : public ui_paint::Paint {
public:
    std::vector<Call> calls;
    // When false, calls are still accepted but add nothing; entries recorded earlier stay.
    bool record = true;

    void fill_rect(ui_paint::Rect, ui_paint::Rgba) override {}
    void fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii radii, ui_paint::Rgba c) override {
        // Just the first corner radius is kept, so differing corners do not show in the record.
        if (record) calls.push_back({Call::Rounded, r, c, radii[0], 0});
    }
    void stroke_rect(ui_paint::Rect, float, ui_paint::Rgba) override {}
    void bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
    // Hands both values back unchanged, so no inset is applied.
    std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return {r, w}; }
    void text(const text_engine::Buffer&, float x, float y, ui_paint::Rect, ui_paint::Rgba c) override {
        if (record) calls.push_back({Call::Text, {x, y, 0, 0}, c, 0, 0});
    }
    void icon(std::string_view, ui_paint::Rect r, ui_paint::Rect, ui_paint::Rgba c) override {
        if (record) calls.push_back({Call::Icon, r, c, 0, 0});
    }
    void embed(std::uint32_t, ui_paint::Rect, void*) override {}
    void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect, ui_paint::Rect) override {}
    void image(std::uint64_t, ui_paint::Rect, ui_paint::Rect, float, float) override {}
    void layer_fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override {}
    void layer_bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
    void hairline(ui_paint::Rect, ui_paint::Rgba) override {}
    void stroke_polyline(std::span<const ui_paint::Point> points, float, ui_paint::Rect, ui_paint::Rgba c) override {
        // The span is borrowed, so its length is stored and not the points.
        if (record) calls.push_back({Call::Stroke, {}, c, 0, points.size()});
    }
    void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}

    // Returns copies in call order, which stay valid when more calls are recorded.
    std::vector<Call> of(Call::Kind k) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == k) out.push_back(c);
        return out;
    }
};

}  // namespace treechart_testing
