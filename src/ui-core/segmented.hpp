#pragma once
// Painting of segmented controls (a `SegmentStrip` inside one rounded
// track, with text or icon captions) and of tips (a small bordered panel
// with one line of text).
//
// Pure painting through the paint interface in the palette's colours, on
// the frame thread; the strip's state belongs to its pane.
#include <optional>
#include <span>
#include <string_view>

#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"
#include "ui-core/rowlist.hpp"

namespace ui_core {

namespace segmented {

// The per-segment cells: quiet-button colours by state, rects clipped to
// the inner track, the inner radius on the outer corners only.
std::vector<SegmentStyle> segment_styles(const SegmentStrip& strip, Rect inner, float inner_radius,
                                         const ui_paint::Palette& palette);
// Track, segment fills and dividers; answers the style for the captions.
SegmentedStyle paint_background(ui_paint::Paint& painter, const SegmentStrip& strip,
                                const ui_paint::Palette& palette, float opacity);
// Background, then each segment's label centred (segments beyond `labels`
// show none).
void paint(ui_paint::Paint& painter, const SegmentStrip& strip, std::span<Label> labels,
           const ui_paint::Palette& palette, float opacity, FontSystem& fonts);
// Background at opacity 1, then one icon per segment inset by `inset` × the
// segment height; an empty name draws nothing.
void paint_icons(ui_paint::Paint& painter, const SegmentStrip& strip, std::span<const std::string_view> icon_names,
                 float inset, const ui_paint::Palette& palette);

}  // namespace segmented

namespace tip {
void paint(ui_paint::Paint& painter, Rect rect, const Label& label, float x, float y,
           const ui_paint::Palette& palette, float opacity);
}  // namespace tip

}  // namespace ui_core
