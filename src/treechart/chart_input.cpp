// Tree chart: per-frame animation and pointer input in view coordinates.
//
//   tick / card_display     the layout transition and the highlights
//   pointer and wheel       hit test, click, pan, double click, zoom
#include <algorithm>
#include <cmath>

#include "treechart/chart.hpp"

namespace treechart {
namespace {

// Moves the layout transition and highlights forward in time, and turns presses, moves and wheel
// steps into selection, panning and zoom. View and chart coordinates are tied by view = chart *
// scale + origin, so panning writes only the origin while the wheel writes both. A press stores a
// state that later moves and the release read back; the release returns it to idle.
constexpr float kTransitionSeconds = 0.36f;
constexpr float kHighlightSeconds = 0.3f;
constexpr double kDoubleClickSeconds = 0.4;
constexpr double kDoubleClickSlop = 4;
constexpr float kWheelStep = 1.1f;

}  // namespace

bool TreeChart::tick(float dt) {
    // Taken before stepping, so the tick that reaches the end still asks for a frame that shows
    // the end state.
    bool wants = progress != 1.0f;
    if (progress != 1.0f) {
        const float step = dt / kTransitionSeconds / progress_rate;
        // The clamp lands on exactly 1.0, which the equality tests here and in card_display rely
        // on. At rate 1 a dt of 0.09 adds 0.25.
        progress = progress < 1.0f ? std::min(progress + step, 1.0f) : std::max(progress - step, 1.0f);
        if (progress == 1.0f) {
            old_positions.clear();
            ghosts.clear();
            ghost_fades.clear();
            old_links.clear();
        }
    }
    for (TreeCard& card : cards) {
        const float target = card.highlighted ? 1.0f : 0.0f;
        if (card.highlight == target) continue;
        wants = true;
        const float card_step = dt / kHighlightSeconds / card.highlight_rate;
        card.highlight = card.highlight < target ? std::min(card.highlight + card_step, target)
                                                 : std::max(card.highlight - card_step, target);
    }
    return wants;
}

CardDisplay TreeChart::card_display(const TreeCard& card, float e) const {
    CardDisplay d;
    d.size = card.size;
    d.selected = selected && *selected == card.key;
    d.position = card.position;
    if (progress == 1.0f) return d;
    // A card known from the previous layout glides: from x 100 to 200 at e 0.25 it shows at 125.
    // One without an old place stands at its new place and fades in.
    if (const auto it = old_positions.find(card.key); it != old_positions.end()) {
        d.position = {it->second.x + e * (card.position.x - it->second.x),
                      it->second.y + e * (card.position.y - it->second.y)};
    } else {
        d.alpha = e;
    }
    return d;
}

std::optional<std::size_t> TreeChart::card_at(Point p) const {
    // Runs backwards because later cards are painted over earlier ones; testing before the
    // decrement keeps the unsigned index valid, even with no cards.
    for (std::size_t i = cards.size(); i-- > 0;) {
        const TreeCard& c = cards[i];
        if (p.x >= c.position.x && p.x <= c.position.x + c.size.x && p.y >= c.position.y &&
            p.y <= c.position.y + c.size.y)
            return i;
    }
    return std::nullopt;
}

namespace {
Point to_chart(double x, double y, Point origin, float scale) {
    return {static_cast<float>((x - origin.x) / scale), static_cast<float>((y - origin.y) / scale)};
}
}  // namespace

void TreeChart::pointer_down(double x, double y) { pointer_down_at(x, y, std::chrono::steady_clock::now()); }

void TreeChart::pointer_down_at(double x, double y, std::chrono::steady_clock::time_point now) {
    if (const auto hit = card_at(to_chart(x, y, origin, scale))) {
        press = PressOnCard{cards[*hit].key};
        return;
    }
    if (last_press) {
        const double since = std::chrono::duration<double>(now - last_press->at).count();
        if (since <= kDoubleClickSeconds && std::abs(x - last_press->x) <= kDoubleClickSlop &&
            std::abs(y - last_press->y) <= kDoubleClickSlop) {
            // Stored again, so a third quick background press also counts as a double click.
            last_press = BackgroundPress{now, x, y};
            fit();
            press = PressIdle{};
            return;
        }
    }
    last_press = BackgroundPress{now, x, y};
    press = PressPanning{origin, x, y};
}

void TreeChart::pointer_move(double x, double y) {
    if (const auto* pan = std::get_if<PressPanning>(&press)) {
        // Measured from the origin at the press, so rounding does not build up over many moves.
        origin = {static_cast<float>(pan->origin.x + (x - pan->press_x)),
                  static_cast<float>(pan->origin.y + (y - pan->press_y))};
    }
}

void TreeChart::pointer_up(double x, double y) {
    if (const auto* on = std::get_if<PressOnCard>(&press)) {
        const auto hit = card_at(to_chart(x, y, origin, scale));
        if (hit && cards[*hit].key == on->key) {
            selected = on->key;
            clicked = on->key;
        }
    }
    press = PressIdle{};
}

void TreeChart::wheel(double x, double y, float delta) {
    const float factor = delta < 0 ? kWheelStep : 1.0f / kWheelStep;
    const float old_scale = scale;
    const float new_scale = std::clamp(scale * factor, kMinScale, kMaxScale);
    // Keeps the chart point under the pointer fixed. With x 100, origin 0 and scale 0.5 going to
    // 0.55, the origin becomes -10, and both scales map the pointer to 200. At a zoom limit the
    // scales are equal and nothing shifts.
    origin = {static_cast<float>(x - new_scale * (x - origin.x) / old_scale),
              static_cast<float>(y - new_scale * (y - origin.y) / old_scale)};
    scale = new_scale;
}

}  // namespace treechart
