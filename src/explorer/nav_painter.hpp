#pragma once
// The navigator's cell painter: kind icon, status dot and title for an asset
// row; caret, folder icon and key for a group row. A click anywhere on a
// group row toggles it; asset rows leave the click to the row selection.
// Runs on the frame thread during the grid's paint.
#include <optional>
#include <string>
#include <vector>

#include "explorer-core/config.hpp"
#include "explorer/metrics.hpp"
#include "table-ui/grid.hpp"

namespace explorer {

class NavPainter final : public table::CellPainter {
 public:
  struct KindIcon {
    std::string_view name;  // static text; empty: no icon
    ui_paint::Rgba colour;
  };
  std::vector<KindIcon> icons;  // per configured kind, in kind order
  ui_paint::Rgba error_colour;
  ui_paint::Rgba warning_colour;
  float icon_size = 16;
  float indent = 14;
  float left_pad = 6;
  float dot_radius = 3.5f;

  // Icons and ink of each kind in the look's triple; sizes from metrics 10,
  // 19 and 20.
  static NavPainter make(const explorer_core::ExplorerConfig& config, const ExplorerMetrics& metrics, bool dark,
                         ui_paint::Rgba error_colour, ui_paint::Rgba warning_colour);

  void paint(const table::CellContext& cell, table::Rect rect, table::PaintList& list) override;
  std::optional<table::CellAction> hit_test(const table::CellContext& cell, table::Rect rect, double x,
                                            double y) override;
};

}  // namespace explorer
