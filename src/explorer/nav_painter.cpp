/*
 * Turns configured kinds and metrics into a cell painter, then draws and hit-tests navigator cells
 * from the values it holds. `make` keeps one icon entry per kind in configuration order, and
 * `paint` uses a row's kind value as an index into that list. Colours and sizes are copies, so a
 * change of look or metrics needs a newly made painter.
 */
#include "explorer/nav_painter.hpp"

#include <algorithm>

#include <mutex>
#include <set>

#include "explorer/nav.hpp"

namespace explorer {

namespace {

// Paint records name icons by static text; configured icon names are a
// small fixed set, kept for the life of the process.
std::string_view interned_icon(const std::string& name) {
  static std::mutex mu;
  static std::set<std::string, std::less<>> names;
  std::lock_guard lock(mu);
  // A set never moves its elements, so the view stays valid while other names are added; a
  // repeated name yields the stored one.
  return *names.insert(name).first;
}

}  // namespace

NavPainter NavPainter::make(const explorer_core::ExplorerConfig& config, const ExplorerMetrics& metrics, bool dark,
                            ui_paint::Rgba error_colour, ui_paint::Rgba warning_colour) {
  NavPainter p;
  for (const auto& k : config.kinds) {
    const explorer_core::Rgba& c = dark ? k.ink.dark.ink : k.ink.light.ink;
    // A kind without an icon still takes a slot, or later kinds would shift to the wrong index.
    p.icons.push_back(
        KindIcon{k.icon ? interned_icon(*k.icon) : std::string_view(), ui_paint::Rgba{c.r, c.g, c.b, c.a}});
  }
  p.error_colour = error_colour;
  p.warning_colour = warning_colour;
  p.icon_size = metrics[10];
  p.indent = 1.4f * metrics[19];
  p.left_pad = 0.6f * metrics[19];
  p.dot_radius = metrics[20];
  return p;
}

void NavPainter::paint(const table::CellContext& cell, table::Rect r, table::PaintList& list) {
  if (!cell.tree || cell.depth == 0) return;  // the root is never painted
  const table::TableStyle& s = cell.style ? *cell.style : table::TableStyle::fallback();
  // Depth 1 gets no indent. With the default sizes, depth 3 starts at 6 + 2 * 14 = 34 from the
  // cell's left edge.
  const float x = r.x + left_pad + indent * static_cast<float>(cell.depth - 1);
  const auto centred = [&](float left, float side) { return table::Rect{left, r.y + (r.height - side) / 2, side, side}; };
  const float right = r.x + r.width;
  if (cell.tree->is_group(cell.node)) {
    const float c = 0.75f * icon_size;
    // Without children the caret is left out but its room stays, so folder icons line up. At icon
    // size 16 the caret takes 12, the folder starts at 16 and the text at 38.
    if (cell.has_children) {
      list.icon(cell.expanded ? "caret-down" : "caret-right", centred(x, c), table::to_paint(s.icon));
    }
    list.icon("folder", centred(x + c + 4, icon_size), table::to_paint(s.icon));
    const float left = x + c + 4 + icon_size + 6;
    list.text_strong(1, cell.tree->group_value(cell.node).to_text(),
                     table::Rect{left, r.y, std::max(right - left, 0.0f), r.height}, 1, table::to_paint(s.group_text));
    return;
  }
  const auto* tree = dynamic_cast<const NavTree*>(cell.tree);
  if (!tree) return;
  const NavRow& row = tree->row(cell.node);
  const table::Rect icon_box = centred(x, icon_size);
  // A kind value past the configured ones draws no icon; the title keeps its place.
  if (row.kind.value < icons.size()) {
    const KindIcon& k = icons[static_cast<std::size_t>(row.kind.value)];
    if (!k.name.empty()) list.icon(k.name, icon_box, k.colour);
  }
  if (row.status) {
    // The dot is centred on the icon's right edge. Any severity other than `Error` takes the
    // warning colour.
    const float d = 2 * dot_radius;
    list.fill_rounded_rect(table::Rect{x + icon_size - dot_radius, icon_box.y - dot_radius / 2, d, d},
                           ui_paint::Radii{dot_radius, dot_radius, dot_radius, dot_radius},
                           *row.status == explorer_core::Severity::Error ? error_colour : warning_colour);
  }
  const float left = x + icon_size + 6;
  list.text(1, row.title, table::Rect{left, r.y, std::max(right - left, 0.0f), r.height}, 1, table::to_paint(s.text));
}

std::optional<table::CellAction> NavPainter::hit_test(const table::CellContext& cell, table::Rect, double, double) {
  if (cell.tree && cell.tree->is_group(cell.node)) return table::CellAction::toggle();
  return std::nullopt;
}

}  // namespace explorer
