// Tree chart: painting in chart coordinates. The host's painter applies the
// view transform; nothing here allocates once the stroke scratch is grown.
//
//   colours        palette and style colours to the paint layer's form
//   paint          halos, old links, new links, ghosts, cards
//   paint_card     selection ring, outline, body, icon, title, properties
#include <algorithm>
#include <cmath>

#include "treechart/chart.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace treechart {
namespace {

// Draws the chart back to front, so order alone decides what covers what: halos lie under links,
// links under ghosts, and ghosts under the current cards. One eased progress value drives each
// fade and glide in a frame, while a card's own highlight value scales its halo and the accent on
// its links. Alphas are multiplied together on the way down and floored at zero just before they
// reach the painter.
constexpr ui_paint::Rect kNoClip{-1'000'000, -1'000'000, 2'000'000, 2'000'000};
// Grown by, extra radius and alpha share of the four halo rings.
constexpr float kHalo[4][2] = {{2, 0.95f}, {5, 0.3f}, {8, 0.16f}, {12, 0.07f}};
// Share of the eased progress given to each link fade: old links go during the first 0.3, new ones
// come during the last 0.3, and none are drawn between, while the cards are moving.
constexpr float kLinkFade = 0.3f;
constexpr float kPropertyAlpha = 0.85f;

// Starts and ends with zero slope and maps 0 to 0 and 1 to 1; 0.25 gives about 0.156.
float ease(float t) { return t * t * (3 - 2 * t); }
// Written as a greater-than test so that a NaN also becomes 0.
float floor0(float a) { return a > 0 ? a : 0; }

// Replaces the colour's own alpha instead of scaling it, so callers multiply that alpha in
// themselves.
ui_paint::Rgba with_alpha(const ui_paint::Linear& c, float alpha) {
    ui_paint::Rgba out = ui_paint::Rgba::from_linear(c);
    out.a = floor0(alpha);
    return out;
}

ui_paint::Rgba with_alpha(const Rgba& c, float alpha) { return ui_paint::Rgba{c.r, c.g, c.b, floor0(alpha)}; }

ui_paint::Rect grown(const ui_paint::Rect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

ui_paint::Radii radii(float r) { return {r, r, r, r}; }

}  // namespace

void TreeChart::stroke(ui_paint::Paint& painter, const std::vector<Point>& points, float width, float a,
                       std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Clearing keeps the capacity, so a link no longer than an earlier one needs no allocation.
    stroke_scratch_.clear();
    for (const Point& p : points) stroke_scratch_.push_back({p.x, p.y});
    painter.stroke_polyline(stroke_scratch_, width, kNoClip, ui_paint::Rgba{r, g, b, floor0(a)});
}

void TreeChart::paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, std::uint8_t dark) {
    const float e = ease(progress);
    const float radius = palette.radius;

    for (const TreeCard& card : cards) {
        const CardDisplay s = card_display(card, e);
        const float m = ease(card.highlight) * s.alpha;
        // The negated test skips NaN as well as zero.
        if (!(m > 0)) continue;
        const ui_paint::Rect rect{s.position.x, s.position.y, s.size.x, s.size.y};
        // Each step fills a whole rounded rectangle, not a ring, so the fills overlap and the glow
        // is strongest next to the card, thinning out to 12 units.
        for (const auto& [by, share] : kHalo)
            painter.fill_rounded_rect(grown(rect, by), radii(radius + by),
                                      with_alpha(palette.accent, m * share * palette.accent[3]));
    }

    const ui_paint::Rgba link = ui_paint::Rgba::from_linear(palette.border_strong);
    const float link_alpha = palette.border_strong[3];
    const float f = std::clamp(1 - e / kLinkFade, 0.0f, 1.0f);
    if (f > 0)
        for (const std::vector<Point>& line : old_links)
            stroke(painter, line, metrics.link_width, link_alpha * f, link.r, link.g, link.b);
    // At e 0.85 this is 0.5, the mirror of the old links at e 0.15.
    const float g = std::clamp((e - (1 - kLinkFade)) / kLinkFade, 0.0f, 1.0f);
    if (g > 0) {
        const std::uint32_t accent = palette.accent_argb;
        // Alpha is the top byte: 0x80FF4000 gives about 0.5, and the narrowing casts below pick
        // red 255, green 64 and blue 0.
        const float accent_alpha = static_cast<float>(accent >> 24) / 255.0f;
        for (std::size_t i = 0; i < links.size(); ++i) {
            stroke(painter, links[i], metrics.link_width, link_alpha * g, link.r, link.g, link.b);
            // A link without a valid pair of ends keeps its plain stroke and only misses the
            // accent.
            if (i >= link_ends.size()) continue;
            const auto [from, to] = link_ends[i];
            if (from >= cards.size() || to >= cards.size()) continue;
            // The minimum means both ends must be highlighted before the accent shows over the
            // plain stroke.
            const float h = std::min(ease(cards[from].highlight), ease(cards[to].highlight));
            if (h > 0)
                stroke(painter, links[i], metrics.link_width, h * g * accent_alpha,
                       static_cast<std::uint8_t>(accent >> 16), static_cast<std::uint8_t>(accent >> 8),
                       static_cast<std::uint8_t>(accent));
        }
    }

    for (const GhostFade& fade : ghost_fades) {
        // Starts from the alpha stored for the ghost, not from 1: a stored 0.6 at e 0.25 gives
        // 0.45.
        const float o = fade.alpha * (1 - e);
        if (!(o > 0)) continue;
        const TreeCard& ghost = ghosts.at(fade.ghost);  // fades only name existing ghosts
        paint_card(painter, ghost, CardDisplay{ghost.position, ghost.size, o, false}, dark, palette);
    }
    for (const TreeCard& card : cards) paint_card(painter, card, card_display(card, e), dark, palette);
}

void TreeChart::paint_card(ui_paint::Paint& painter, const TreeCard& card, const CardDisplay& s, std::uint8_t dark,
                           const ui_paint::Palette& palette) const {
    const Rgba& fill = dark == 1 ? card.style.dark_fill : card.style.light_fill;
    const Rgba& ink = dark == 1 ? card.style.dark_ink : card.style.light_ink;
    const float radius = palette.radius;
    const ui_paint::Rect rect{s.position.x, s.position.y, s.size.x, s.size.y};
    if (s.selected)
        painter.fill_rounded_rect(grown(rect, 2), radii(radius + 2),
                                  with_alpha(palette.selection, palette.selection[3] * s.alpha));
    const ui_paint::Rgba ink_colour = with_alpha(ink, ink.a * s.alpha);
    // The outline is an ink rectangle one unit larger on each side, with the fill painted over it,
    // so this order must stay.
    painter.fill_rounded_rect(grown(rect, 1), radii(radius + 1), ink_colour);
    painter.fill_rounded_rect(rect, radii(radius), with_alpha(fill, fill.a * s.alpha));
    const ChartMetrics& m = metrics;
    const float x0 = rect.x + m.card_padding;
    const float y0 = rect.y + m.card_padding;
    float title_x = x0;
    if (card.style.icon) {
        painter.icon(*card.style.icon, {x0, y0 + (m.title_line - m.icon_size) / 2, m.icon_size, m.icon_size}, rect,
                     ink_colour);
        // With the default metrics the title starts 8 + 14 + 4 = 26 units from the card's left
        // edge, or 8 without an icon.
        title_x = x0 + m.icon_size + m.card_padding / 2;
    }
    if (card.title.layout) painter.text(*card.title.layout, title_x, y0, rect, ink_colour);
    if (show_properties == 1) {
        const ui_paint::Rgba prop = with_alpha(ink, ink.a * s.alpha * kPropertyAlpha);
        for (std::size_t i = 0; i < card.properties.size(); ++i) {
            // Skipping keeps the index, so the row stays blank and later ones hold their place. By
            // default the rows start 30 units below the card's top and are 15 apart.
            if (!card.properties[i].layout) continue;
            painter.text(*card.properties[i].layout, x0,
                         y0 + m.title_line + m.card_padding / 2 + static_cast<float>(i) * m.small_line, rect, prop);
        }
    }
}

}  // namespace treechart
