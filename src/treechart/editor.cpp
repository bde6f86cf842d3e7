// The tree chart preview editor.
#include "treechart/editor.hpp"

#include "text/highlight.hpp"

namespace treechart {

namespace {

// Couples a text editor to a chart: changed text is parsed and laid out, and a clicked card leads
// back to its line in the text. The toggle decides which panes exist, and pane sizes are pushed to
// the editor and chart after it changes through a setter, drag or press. Pointer input is shifted
// into the preview pane before the chart sees it.
bool inside(const ui_paint::Rect& r, double x, double y) {
    return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

}  // namespace

TreeChartPreview::TreeChartPreview(std::vector<NodeStyle> styles, const text::EditorConfig& config,
                                   text_engine::FontSystem& fonts)
    : editor(config, fonts), chart(std::move(styles)), toggle(ui_core::ViewToggle::make()) {
    editor.set_highlighter(&text::highlight::yaml(), fonts);
}

void TreeChartPreview::refresh(TextMeasure& ui) {
    // The stored revision starts empty, so the first call always parses.
    if (seen_revision && *seen_revision == editor.revision()) return;
    // Recorded before parsing, so text that fails is not parsed again until it is edited.
    seen_revision = editor.revision();
    auto doc = TreeDoc::parse_yaml(editor.text());
    if (doc) {
        error.reset();
        has_parsed = true;
        chart.set_document(std::move(*doc), ui);
        return;
    }
    error = std::move(doc.error());
    // Until a first parse succeeds there is no good chart to keep, so the document is cleared and
    // laid out as empty. After that, a failure changes only the error.
    if (!has_parsed) {
        chart.document.reset();
        chart.layout(true, ui);
    }
}

void TreeChartPreview::apply_regions(text_engine::FontSystem& fonts) {
    const ui_core::ViewPanes panes = toggle.panes();
    if (panes.editor) editor.set_width(panes.editor->width, fonts);
    // The corner is 0, 0 because pointer positions arrive already relative to the pane. A hidden
    // pane keeps its last size.
    if (panes.preview) chart.view = {0, 0, panes.preview->width, panes.preview->height};
}

void TreeChartPreview::set_toggle_metrics(float strip_height, float button_size, float gap,
                                          text_engine::FontSystem& fonts) {
    toggle.set_metrics(strip_height, button_size, gap);
    apply_regions(fonts);
}

void TreeChartPreview::set_rect(ui_paint::Rect rect, text_engine::FontSystem& fonts) {
    toggle.set_rect(rect);
    apply_regions(fonts);
}

void TreeChartPreview::set_editing(bool editing, text_engine::FontSystem& fonts) {
    toggle.set_bar_hidden(editing);
    apply_regions(fonts);
}

void TreeChartPreview::set_mode(std::uint8_t mode, text_engine::FontSystem& fonts) {
    toggle.set_mode(mode);
    apply_regions(fonts);
}

void TreeChartPreview::drag(float x, float y, text_engine::FontSystem& fonts) {
    toggle.on_drag(x, y);
    apply_regions(fonts);
}

std::uint8_t TreeChartPreview::press(float x, float y, text_engine::FontSystem& fonts) {
    const std::uint8_t hit = toggle.on_press(x, y);
    // A press may have switched the mode, so the sizes are refreshed before the host gets the
    // result.
    apply_regions(fonts);
    return hit;
}

bool TreeChartPreview::hover(float x, float y) {
    bool changed = false;
    const bool shown = !toggle.bar_hidden;
    for (ui_paint::IconButton* b : {&toggle.edit_button, &toggle.split_button, &toggle.preview_button}) {
        // With the bar hidden this is false for every button, which clears a hover left from
        // before.
        const bool over = shown && inside(b->rect, x, y);
        if (b->hover != over) {
            b->hover = over;
            changed = true;
        }
    }
    return changed;
}

std::pair<float, float> TreeChartPreview::place_toggle(ui_paint::Rect strip) {
    const float b = toggle.button_size;
    const float g = toggle.button_gap;
    const float y = strip.y + (strip.height - b) / 2;
    // Places buttons from the right edge leftwards, so the list runs preview, split, edit. A strip
    // at x 0, 200 wide, with size 20 and gap 4 puts them at 176, 152 and 128, and returns 20 and
    // 24.
    float x = strip.x + strip.width - g - b;
    for (ui_paint::IconButton* button : {&toggle.preview_button, &toggle.split_button, &toggle.edit_button}) {
        button->rect = {x, y, b, b};
        x -= b + g;
    }
    return {b, b + g};
}

void TreeChartPreview::pointer_down(double x, double y) {
    if (const auto preview = toggle.panes().preview) chart.pointer_down(x - preview->x, y - preview->y);
}

void TreeChartPreview::wheel(double x, double y, float delta) {
    if (const auto preview = toggle.panes().preview) chart.wheel(x - preview->x, y - preview->y, delta);
}

bool TreeChartPreview::pointer_up(double x, double y, text_engine::FontSystem& fonts) {
    if (const auto preview = toggle.panes().preview) chart.pointer_up(x - preview->x, y - preview->y);
    // Taking the key also clears it, so one click moves the cursor once.
    const std::optional<std::string> key = chart.take_clicked();
    if (!key) return false;
    for (const TreeCard& card : chart.cards) {
        if (card.key == *key) {
            editor.goto_line(card.line, fonts);
            break;
        }
    }
    return true;
}

bool TreeChartPreview::tick(float dt) {
    // Both ticks run before the results are combined; calling them inside the || would stall the
    // chart while the toggle is animating.
    const bool toggle_wants = toggle.tick(dt);
    const bool chart_wants = chart.tick(dt);
    return toggle_wants || chart_wants;
}

}  // namespace treechart
