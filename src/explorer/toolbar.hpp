#pragma once
// The strip above the card canvas: the selected asset's title, caption and
// summary, "arrow-left" / "arrow-right" through the focus history and
// "caret-right" / "caret-down" for the layout direction. The explorer view
// places it, feeds it texts and pointer events and acts on the codes it
// answers. Labels are rebuilt only from pending texts; paint measures
// nothing. Frame thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "explorer/metrics.hpp"
#include "explorer/paint_util.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"

namespace explorer {

struct ToolbarColours {
  ui_paint::Rgba title, subtitle, detail, icon, hover;
  float radius = 6;
};

class CanvasToolbar {
 public:
  static constexpr std::uint8_t kNoButton = 255;
  // Record order; the codes 0 and 1 equal the layout option they choose.
  static constexpr std::size_t kCaretRight = 0, kCaretDown = 1, kBack = 2, kForward = 3;
  static constexpr std::array<std::uint8_t, 4> kCodes{1, 0, 2, 3};

  CanvasToolbar();

  void set_texts(std::string title, std::string subtitle, std::string detail);
  void clear_texts();
  void request_relabel();
  void relabel(ui_core::FontSystem& fonts, const ExplorerMetrics& m);
  // The placement the explorer view's layout gives it.
  void place(ui_paint::Rect rect, const ExplorerMetrics& m);
  void paint(ui_paint::Paint& painter, const ExplorerMetrics& m, const ToolbarColours& c) const;
  bool hover(double x, double y);
  void press(double x, double y);
  std::uint8_t take_hit(double x, double y);

  std::optional<ui_core::Label> title_label, subtitle_label, detail_label;
  std::string title, subtitle, detail;
  std::optional<std::array<std::string, 3>> pending_texts;
  std::array<ui_paint::IconButton, 4> buttons;
  ui_paint::Rect rect;
  std::uint64_t relabels = 0;  // label sets built so far

  // The labels' width limit on a toolbar `width` wide.
  static float label_width(float width, const ExplorerMetrics& m);
};

// Shared by the toolbar and the navigator's header buttons: the hover fill
// (opacity 1 when active or pressed under the pointer, else 0.6) and the
// icon inset by 0.2 of the width.
void paint_header_button(ui_paint::Paint& painter, const ui_paint::IconButton& b, ui_paint::Rgba hover,
                         ui_paint::Rgba icon, float radius);

}  // namespace explorer
