// Tree chart: card sizing, layout and the start of transitions.
#include "treechart/chart.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/debug.hpp"

namespace treechart {
namespace {

constexpr float kMinCardWidth = 60;
constexpr float kMaxCardWidth = 360;
constexpr float kFitMargin = 24;            // on each side when fitting
constexpr float kLinksShownFrom = 0.7f;     // eased progress at which new links appear
constexpr float kGhostVisible = 0.02f;      // fainter ghosts are dropped

// Splits 0xF1EFE8 into the bytes 0xF1, 0xEF and 0xE8, with full opacity in front.
constexpr Rgba hex(std::uint32_t rgb) {
    return Rgba{1.0f, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb)};
}

// Eases in and out: 0, 0.5 and 1 map to themselves, while 0.25 gives 0.0625 * 2.5 = 0.156.
float smoothstep(float t) { return t * t * (3 - 2 * t); }

// One node of the document in pre-order with its card's parts.
struct Placed {
    // Points into the chart's document, which must not change while layout uses it.
    const TreeNode* node;
    CardLabel title;
    std::vector<CardLabel> properties;
    NodeStyle style;
    Point size;
};

}  // namespace

// A card label is one line: the card is sized for one line per label, so a
// line break in a value (a template's text, say) would paint its further
// lines over the next label and past the card's bottom. Line breaks and
// other control characters become blanks.
CardLabel CardLabel::make(std::string text, float font_size, float line_height, TextMeasure& ui) {
    CardLabel label{base::one_line(text), font_size, line_height, 0};
    // Both calls take the cleaned text, so the width that sizes the card belongs to the line that
    // is drawn.
    label.width = ui.text_width(label.text, font_size, line_height);
    label.layout = ui.layout_line(label.text, font_size, line_height);
    return label;
}

// The type name doubles as the label shown in the title, and without an icon layout reserves no
// width for one.
NodeStyle NodeStyle::fallback(std::string_view node_type) {
    return NodeStyle{std::string(node_type), std::string(node_type), std::nullopt,
                     hex(0xF1EFE8), hex(0x444441), hex(0x28282A), hex(0xC7C7C2)};
}

// A metric left out of this comparison could change without set_metrics noticing, and the cards
// would keep their old sizes.
bool ChartMetrics::same_as(const ChartMetrics& o) const {
    return title_size == o.title_size && title_line == o.title_line && small_size == o.small_size &&
           small_line == o.small_line && card_padding == o.card_padding && icon_size == o.icon_size &&
           link_width == o.link_width;
}

TreeChart::TreeChart(std::vector<NodeStyle> styles_in) : styles(std::move(styles_in)) {}

// The first match wins when a type is listed twice.
NodeStyle TreeChart::style_for(std::string_view node_type) const {
    for (const NodeStyle& s : styles)
        if (s.node_type == node_type) return s;
    return NodeStyle::fallback(node_type);
}

void TreeChart::set_document(TreeDoc doc, TextMeasure& ui) {
    document = std::move(doc);
    layout(true, ui);
}

void TreeChart::set_mode(std::uint8_t value, TextMeasure& ui) {
    if (value == show_properties) return;
    show_properties = value;
    layout(true, ui);
}

void TreeChart::set_orientation(std::uint8_t value, TextMeasure& ui) {
    if (value == orientation) return;
    orientation = value;
    layout(true, ui);
}

void TreeChart::relayout(TextMeasure& ui) { layout(false, ui); }

// Unlike a new document, mode or orientation, new metrics take effect at once without a
// transition.
void TreeChart::set_metrics(const ChartMetrics& m, TextMeasure& ui) {
    if (m.same_as(metrics)) return;
    metrics = m;
    layout(false, ui);
}

void TreeChart::set_highlighted(std::span<const std::string> keys) {
    // Copied first: `keys` may view `highlight_keys` itself.
    std::vector<std::string> copy(keys.begin(), keys.end());
    highlight_keys = std::move(copy);
    mark_highlighted();
}

// Runs after every rebuild of the cards too, because new cards start without the flag. Cards that
// share a key are all marked.
void TreeChart::mark_highlighted() {
    const std::unordered_set<std::string_view> wanted(highlight_keys.begin(), highlight_keys.end());
    for (TreeCard& card : cards) card.highlighted = wanted.contains(card.key);
}


void TreeChart::fit() {
    // Written as negated comparisons so that NaN is turned away together with zero and negative
    // sizes.
    if (!(content_size.x > 0) || !(view.width > 0)) return;
    const float fit_x = (view.width - 2 * kFitMargin) / content_size.x;
    const float fit_y = (view.height - 2 * kFitMargin) / content_size.y;
    float s = std::fmin(fit_x, fit_y);
    if (std::isnan(s)) s = fit_x;
    s = std::clamp(s, kMinScale, kMaxScale);
    scale = s;
    // Centres the scaled content. With an 800 by 600 view and 1000 by 400 content, the scale is
    // min(752/1000, 552/400) = 0.752 if the clamp allows it, and the origin is (24, 149.6).
    origin = {(view.width - s * content_size.x) / 2, (view.height - s * content_size.y) / 2};
}

// Rebuilds all cards and links from the document, then either starts a transition from what is on
// screen now or jumps to the result. The current positions, highlights and progress have to be
// read first, because the rebuild replaces them.
void TreeChart::layout(bool animate, TextMeasure& ui) {
    const float t = progress;
    const float e = smoothstep(t);
    const bool in_transition = t != 1.0f;

    // Where every card is shown right now, mid-transition included.
    std::unordered_map<std::string, Point> shown;
    std::unordered_map<std::string, float> highlights;
    shown.reserve(cards.size());
    highlights.reserve(cards.size());
    for (const TreeCard& card : cards) {
        Point p = card.position;
        // A card halfway from x = 100 to x = 200 is recorded at 150, so a new transition starts
        // there without a jump. A card with no old position is taken at its final place.
        if (in_transition)
            if (const auto it = old_positions.find(card.key); it != old_positions.end())
                p = {it->second.x + e * (card.position.x - it->second.x),
                     it->second.y + e * (card.position.y - it->second.y)};
        shown[card.key] = p;
        highlights[card.key] = card.highlight;
    }
    std::vector<TreeCard> old_cards = std::move(cards);
    cards.clear();
    // Links of an interrupted transition that had not appeared yet are dropped.
    std::vector<std::vector<Point>> candidate_links;
    // At progress 0.5 the eased value is 0.5, below 0.7, so the links are dropped; at 0.75 it is
    // 0.84 and they are kept for fading out.
    if (!(in_transition && e < kLinksShownFrom)) candidate_links = std::move(links);
    links.clear();
    link_ends.clear();

    if (!document) {
        old_positions.clear();
        ghosts.clear();
        ghost_fades.clear();
        old_links.clear();
        content_size = {0, 0};
        progress = 1;
        progress_rate = 1;
        return;
    }

    // Pre-order walk with an explicit stack (the document's depth is
    // bounded, but the walk needs no recursion at all). Links come from the
    // walk's indices, never from keys, which can repeat.
    std::vector<Placed> placed;
    std::vector<std::pair<std::size_t, std::size_t>> ends;  // (parent, child) as visited
    {
        // SIZE_MAX marks the root, which has no parent and so adds no link.
        std::vector<std::pair<const TreeNode*, std::size_t>> stack{{&document->root, SIZE_MAX}};
        while (!stack.empty()) {
            const auto [node, parent] = stack.back();
            stack.pop_back();
            const std::size_t index = placed.size();
            if (parent != SIZE_MAX) ends.emplace_back(parent, index);
            placed.push_back({node, {}, {}, {}, {}});
            // Pushed in reverse so that the first child is popped first. An index in `placed` is
            // thereby the node's pre-order number, which the layout input and the links rely on.
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.emplace_back(&*it, index);
        }
    }
    // Each parent's links in child order, parents in pre-order.
    std::stable_sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const ChartMetrics& m = metrics;
    diagram::DiagramInput input;
    for (Placed& p : placed) {
        const TreeNode& node = *p.node;
        p.style = style_for(node.node_type);
        std::string title = node.name ? fmt::format("{} — {}", *node.name, p.style.label) : p.style.label;
        p.title = CardLabel::make(std::move(title), m.title_size, m.title_line, ui);
        p.properties.reserve(node.properties.size());
        // Property labels are built even when they are not shown; only the size calculation below
        // depends on show_properties.
        for (const auto& [key, value] : node.properties)
            p.properties.push_back(CardLabel::make(fmt::format("{}: {}", key, value), m.small_size, m.small_line, ui));

        float width = p.title.width + 2 * m.card_padding;
        if (p.style.icon) width += m.icon_size + m.card_padding / 2;
        float height = m.title_line + 2 * m.card_padding;
        if (show_properties == 1 && !p.properties.empty()) {
            for (const CardLabel& prop : p.properties) width = std::max(width, prop.width + 2 * m.card_padding);
            height += m.card_padding / 2 + static_cast<float>(p.properties.size()) * m.small_line;
        }
        // Only the width is limited, so a long label can be wider than its card.
        p.size = {std::clamp(width, kMinCardWidth, kMaxCardWidth), height};
        input.add_node(p.size.x, p.size.y);
    }
    for (const auto& [parent, child] : ends) {
        input.add_edge(parent, child);
        link_ends.emplace_back(parent, child);
    }

    diagram::LayoutConfig config;
    config.horizontal = orientation;
    diagram::DiagramLayout laid = diagram::layered::layout(input, config);

    cards.reserve(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        Placed& p = placed[i];
        TreeCard card;
        card.title = std::move(p.title);
        card.key = p.node->key;
        card.style = std::move(p.style);
        card.properties = std::move(p.properties);
        // Nodes were added in the order of `placed`, so the same index finds the position.
        card.position = laid.nodes[i];
        card.size = p.size;
        const auto h = highlights.find(card.key);
        // The highlight strength carries over by key, so a rebuild does not restart it; new cards
        // begin at 0.
        card.highlight = h != highlights.end() ? std::clamp(h->second, 0.0f, 1.0f) : 0.0f;
        card.line = p.node->line;
        cards.push_back(std::move(card));
    }
    links.reserve(laid.edges.size());
    for (diagram::RoutedEdge& edge : laid.edges) links.push_back(std::move(edge.points));
    content_size = laid.size;
    mark_highlighted();

    if (view.width > 0 && content_size.x > 0) {
        // Pan and zoom are kept as long as the whole content still lies within the view; otherwise
        // the chart is fitted again.
        const bool inside = origin.x >= 0 && origin.y >= 0 && view.width >= origin.x + scale * content_size.x &&
                            view.height >= origin.y + scale * content_size.y;
        if (!inside) fit();
    }

    const bool unchanged =
        cards.size() == old_cards.size() &&
        std::equal(cards.begin(), cards.end(), old_cards.begin(), [](const TreeCard& a, const TreeCard& b) {
            return a.key == b.key && a.position == b.position && a.size == b.size;
        });
    // The new cards and links stay, but progress, old positions and ghosts are left alone, so a
    // running transition continues undisturbed.
    if (unchanged) return;

    // With no cards on screen before, there is nothing to move from and the first document appears
    // at once.
    if (animate && !shown.empty()) {
        // The views borrow keys from `cards`, which must not change while this set is in use.
        const std::unordered_set<std::string_view> new_keys = [&] {
            std::unordered_set<std::string_view> keys;
            for (const TreeCard& c : cards) keys.insert(c.key);
            return keys;
        }();
        std::vector<GhostFade> fades;
        // The index refers to old_cards, which becomes `ghosts` below. All old cards are kept
        // there, but only those whose key is gone get a fade.
        for (std::size_t i = 0; i < old_cards.size(); ++i)
            if (!new_keys.contains(old_cards[i].key)) fades.push_back({i, 1.0f});
        if (in_transition) {
            // Earlier ghosts go on fading from where they are now.
            std::unordered_map<std::size_t, float> start_alpha;
            for (const GhostFade& f : ghost_fades) start_alpha.try_emplace(f.ghost, f.alpha);
            for (std::size_t i = 0; i < ghosts.size(); ++i) {
                const auto fade = start_alpha.find(i);
                // A ghost without a fade belonged to a card that lived on, so it is not carried
                // further.
                if (fade == start_alpha.end()) continue;
                const float alpha = fade->second * (1 - e);
                // A ghost at 0.5 with an eased progress of 0.97 is down to 0.015 and is dropped. A
                // key that has returned is shown by its new card instead.
                if (!(alpha > kGhostVisible) || new_keys.contains(ghosts[i].key)) continue;
                // The fade must be added before the ghost, since the size at this moment is the
                // index the ghost is about to get.
                fades.push_back({old_cards.size(), alpha});
                old_cards.push_back(std::move(ghosts[i]));
            }
        }
        old_positions = std::move(shown);
        ghosts = std::move(old_cards);
        ghost_fades = std::move(fades);
        old_links = std::move(candidate_links);
        progress = 0;
        progress_rate = 1;
        return;
    }
    // Clears whatever an interrupted transition left, so that no ghost or old link outlives the
    // jump to the final state.
    old_positions.clear();
    ghosts.clear();
    ghost_fades.clear();
    old_links.clear();
    progress = 1;
    progress_rate = 1;
}

}  // namespace treechart
