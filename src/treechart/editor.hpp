#pragma once
// The tree chart preview editor: a YAML source editor and its live chart
// side by side under an edit / split / preview toggle. Each editor revision
// is read once; a good read animates the chart to the new document, a bad
// one keeps the error for the host to show while the chart stays on the
// last good document. A click on a card moves the cursor to that node's
// source line. Owned by its host on the frame thread; never shows the error
// itself.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "text/editor.hpp"
#include "treechart/chart.hpp"
#include "ui-core/view_toggle.hpp"

namespace treechart {

class TreeChartPreview {
public:
    TreeChartPreview(std::vector<NodeStyle> styles, const text::EditorConfig& config, text_engine::FontSystem& fonts);

    // Re-reads the source when the editor's revision moved.
    void refresh(TextMeasure& ui);
    ui_core::ViewPanes regions() const { return toggle.panes(); }

    void set_toggle_metrics(float strip_height, float button_size, float gap, text_engine::FontSystem& fonts);
    void set_rect(ui_paint::Rect rect, text_engine::FontSystem& fonts);
    // While editing the three mode buttons are not shown and the body takes
    // the whole rectangle; the mode stays as it was.
    void set_editing(bool editing, text_engine::FontSystem& fonts);
    void set_mode(std::uint8_t mode, text_engine::FontSystem& fonts);
    void drag(float x, float y, text_engine::FontSystem& fonts);
    // 0, 1, 2: a mode button (the mode is switched); 3 the splitter; 4 nothing.
    std::uint8_t press(float x, float y, text_engine::FontSystem& fonts);
    // Hovers the shown buttons under (x, y); whether any hover changed.
    bool hover(float x, float y);
    // Right-aligned square buttons in the strip; (button size, size + gap).
    std::pair<float, float> place_toggle(ui_paint::Rect strip);

    // Pointer input in the host's coordinates; the chart gets it relative
    // to the preview rectangle, and only while the preview is shown.
    void pointer_down(double x, double y);
    void wheel(double x, double y, float delta);
    // Whether a card click was taken (the cursor then moved to its line).
    bool pointer_up(double x, double y, text_engine::FontSystem& fonts);
    bool tick(float dt);

    std::optional<std::uint64_t> seen_revision;
    text::TextEditor editor;
    TreeChart chart;
    std::optional<YamlError> error;
    ui_core::ViewToggle toggle;
    bool has_parsed = false;

private:
    void apply_regions(text_engine::FontSystem& fonts);
};

}  // namespace treechart
