#include "dashboard/dialog.hpp"

#include <memory>

namespace dashboard::dialog {

DashboardEntry placeholder_content(std::string title, docking::PanelFactory factory) {
  DashboardEntry e = DashboardEntry::make(std::move(title), std::make_unique<docking::DockPane>(std::move(factory)));
  e.dirty = true;
  e.animating = false;
  return e;
}

void paint_shadow(ui_paint::Paint& painter, ui_paint::Rect card, float radius) {
  struct Layer {
    float grow, down, alpha;
  };
  static constexpr Layer kLayers[] = {{2, 1, 0.1f}, {5, 2, 0.07f}, {9, 3, 0.045f}, {14, 4, 0.025f}};
  for (const Layer& l : kLayers) {
    const float r = radius + l.grow;
    painter.fill_rounded_rect(
        ui_paint::Rect{card.x - l.grow, card.y - l.grow + l.down, card.width + 2 * l.grow, card.height + 2 * l.grow},
        {r, r, r, r}, ui_paint::Rgba{0, 0, 0, l.alpha});
  }
}

}  // namespace dashboard::dialog
