#pragma once
// Tree chart: one tree chart document drawn as cards joined by links.
//
// Each node becomes a card (title, optional type icon, optionally one line
// per property) placed by the layered diagram layout; parent-to-child
// relations become links. The chart keeps enough of the previous layout to
// animate from it: cards glide to new places, new ones fade in, vanished
// ones fade out as ghosts.
//
// Ownership and threads: the host (agent monitor, explorer and editor
// previews) owns the chart and calls it on the frame thread only; the
// layout runs synchronously inside the call. The chart never lays out on
// highlight changes or per-frame animation, only when the document, mode,
// orientation, metrics or look change. Links are built from the nodes'
// places in the document; node keys only match cards across layouts (two
// nodes may share a key).
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "diagram/layered.hpp"
#include "render-core/mesh.hpp"
#include "treechart/model.hpp"

namespace text_engine {
class Buffer;
}  // namespace text_engine
namespace ui_paint {
class Paint;
struct Palette;
}  // namespace ui_paint

namespace treechart {

using diagram::Point;

// The zoom that fitting and the wheel keep to.
inline constexpr float kMinScale = 0.1f;
inline constexpr float kMaxScale = 1.0f;

// A colour of a float alpha and byte red, green and blue, alpha first.
// The chart's palettes keep this form; painting turns it into the paint
// layer's colour (chart_paint.cpp).
struct Rgba {
    float a = 1.0f;
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Text measuring of the UI context: the shaped width of one line of text.
// The chart's only use of the text engine; hosts pass their font system.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual float text_width(std::string_view text, float font_size, float line_height) = 0;
    // The shaped line that painting draws; hosts that paint return one,
    // measuring-only hosts (tests, benchmarks) none, and the text is skipped.
    virtual std::shared_ptr<const text_engine::Buffer> layout_line(std::string_view, float, float) { return nullptr; }
};

// A single-line text laid out at a size, with its measured width; line breaks
// in the text it is made from become blanks.
struct CardLabel {
    std::string text;
    float font_size = 0;
    float line_height = 0;
    float width = 0;
    std::shared_ptr<const text_engine::Buffer> layout;  // built with the label; painted as is

    static CardLabel make(std::string text, float font_size, float line_height, TextMeasure& ui);
};

// The look of one node type.
struct NodeStyle {
    std::string node_type;  // compared byte for byte with a node's type
    std::string label;      // the type's display name
    std::optional<std::string_view> icon;  // a name of the icon set
    Rgba light_fill, light_ink;
    Rgba dark_fill, dark_ink;

    // The style of a type without an entry: named by the type itself.
    static NodeStyle fallback(std::string_view node_type);
};

struct ChartMetrics {
    float title_size = 13;
    float title_line = 18;
    float small_size = 11;
    float small_line = 15;
    float card_padding = 8;
    float icon_size = 14;
    float link_width = 1.2f;

    // All seven equal (a NaN is never equal, so it always lays out).
    bool same_as(const ChartMetrics& o) const;
};

struct TreeCard {
    CardLabel title;
    std::string key;  // matches the card across layouts
    NodeStyle style;
    std::vector<CardLabel> properties;
    Point position;  // top-left corner, chart coordinates
    Point size;      // width (x), height (y)
    float highlight = 0;       // animated, 0..1
    float highlight_rate = 1;  // divides the highlight speed
    std::uint32_t line = 1;    // the node's source line
    bool highlighted = false;  // the highlight target
};

struct GhostFade {
    std::size_t ghost = 0;  // index into `ghosts`
    float alpha = 1;        // alpha when the fade began
};

struct ViewRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Pointer press state (used by the chart's input handling).
struct PressIdle {};
struct PressOnCard {
    std::string key;
};
struct PressPanning {
    Point origin;                   // `origin` at the press
    double press_x = 0, press_y = 0;
};
using PressState = std::variant<PressIdle, PressOnCard, PressPanning>;

// How a card is shown at one moment of a transition; computed, not stored.
struct CardDisplay {
    Point position;
    Point size;
    float alpha = 1;
    bool selected = false;
};

struct BackgroundPress {
    std::chrono::steady_clock::time_point at;
    double x = 0, y = 0;
};

class TreeChart {
public:
    explicit TreeChart(std::vector<NodeStyle> styles);

    // Replaces the document and lays out with animation.
    void set_document(TreeDoc document, TextMeasure& ui);
    // Lays out with animation when the value changes.
    void set_mode(std::uint8_t show_properties, TextMeasure& ui);
    void set_orientation(std::uint8_t orientation, TextMeasure& ui);
    // Paints the halos, old and new links, ghosts and cards in chart
    // coordinates through a painter that applies the view transform; `dark`
    // (0 or 1) picks the styles' dark colours. Allocates nothing once the
    // stroke scratch has grown to the longest link.
    void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, std::uint8_t dark);
    void paint_card(ui_paint::Paint& painter, const TreeCard& card, const CardDisplay& shown, std::uint8_t dark,
                    const ui_paint::Palette& palette) const;

    // Lays out without animation (after a change of look).
    void relayout(TextMeasure& ui);
    // Stores the metrics and lays out without animation when any differs.
    void set_metrics(const ChartMetrics& metrics, TextMeasure& ui);
    // Cards whose key is among `keys` are highlighted (none for an empty
    // list); never lays out.
    void set_highlighted(std::span<const std::string> keys);

    // Cards, links and the transition from the cards shown now.
    void layout(bool animate, TextMeasure& ui);
    // Zooms and centres the drawing in the view, leaving a margin.
    void fit();

    // Advances the layout transition (0.36 s) and the highlights (0.3 s);
    // true while another frame is wanted.
    bool tick(float dt);
    // The shown state of a card at the eased progress `e`.
    CardDisplay card_display(const TreeCard& card, float e) const;

    // Pointer input in view coordinates (relative to the view's top-left
    // corner): a click on a card selects it and sets `clicked`, a drag on
    // the background pans, a background double click refits, the wheel
    // zooms about the pointer.
    void pointer_down(double x, double y);
    void pointer_down_at(double x, double y, std::chrono::steady_clock::time_point now);
    void pointer_move(double x, double y);
    void pointer_up(double x, double y);
    void wheel(double x, double y, float delta);
    // The card clicked since the last call, if any (the host takes it).
    std::optional<std::string> take_clicked() { return std::exchange(clicked, std::nullopt); }
    // The topmost card containing the chart point, edges included.
    std::optional<std::size_t> card_at(Point chart_point) const;

    std::vector<NodeStyle> styles;
    std::vector<std::string> highlight_keys;
    std::vector<TreeCard> cards;  // document pre-order
    std::vector<std::vector<Point>> links;
    std::vector<std::pair<std::size_t, std::size_t>> link_ends;  // (parent card, child card)
    std::vector<TreeCard> ghosts;
    std::vector<GhostFade> ghost_fades;
    std::vector<std::vector<Point>> old_links;
    std::optional<TreeDoc> document;
    std::optional<std::string> selected;
    std::optional<std::string> clicked;
    PressState press = PressIdle{};
    std::optional<BackgroundPress> last_press;
    std::unordered_map<std::string, Point> old_positions;
    Point content_size;
    ViewRect view;  // written by the host; only its size is read
    float progress = 1;
    float progress_rate = 1;
    ChartMetrics metrics;
    float scale = 1;
    Point origin;
    std::uint8_t show_properties = 0;
    std::uint8_t orientation = 0;

private:
    void stroke(ui_paint::Paint& painter, const std::vector<Point>& points, float width, float a, std::uint8_t r,
                std::uint8_t g, std::uint8_t b);

    // Chart points converted for the painter, reused between frames.
    std::vector<render_core::Point> stroke_scratch_;

    // Sets every card's `highlighted` from `highlight_keys`.
    void mark_highlighted();
    // The first style of the type, else the fallback.
    NodeStyle style_for(std::string_view node_type) const;
};

}  // namespace treechart
