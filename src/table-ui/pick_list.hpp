#pragma once
// The value pick list of the configuration panels, and the bridge from the
// grid's density presets to the toolkit's search-field metrics.
//
// A `PickList` is the state of a list of selectable values with a filter
// field above it: the Data tab builds one for a list-valued property, fills
// the values and one selection flag per value right away, and lays it out
// itself. Plain value owned by its panel on the frame thread; building it
// shapes the empty filter field with the font system passed in, which it
// never keeps.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "table/panes.hpp"
#include "table/style.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/search_field.hpp"
#include "ui-paint/rect.hpp"

namespace table {

using text_engine::FontSystem;

// A density preset as the search field's explicit metrics, field for field.
ui_core::SearchMetrics search_metrics(const GridDensity& density);

struct PickList {
  // Told about a change of the selection; the list is passed so the owner
  // reads the values and flags it needs.
  using Change = std::function<void(const PickList&)>;

  std::vector<std::string> values;
  std::vector<bool> selected;  // one per value once filled
  std::string label;
  ui_core::SearchField<std::size_t> filter;  // suggestions are value indices
  Change on_change;
  TableStyle style;
  // The list's layout, owned by the panel that places it.
  ui_paint::Rect rect;
  float scroll = 0;
  float content_height = 0;
  float row_height = 28.0f;
  float font_scale = 1.0f;
  float scale = 1.0f;

  // `new` is a keyword. The filter field starts empty, sized by `metrics`.
  static PickList make(std::string label, Change on_change, const TableStyle& style, const GridDensity& metrics,
                       FontSystem& fonts);
};

}  // namespace table
