#pragma once
// Small helpers beside the grid that panes and the configuration panels use:
// density presets, column picks for charts, pivot key labels, the fields
// that lose their sort order, and the filter strip's chip reconciliation.
// Frame thread; pure except where they edit what they are given.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/columns.hpp"
#include "table/pivot.hpp"
#include "table/tree.hpp"

namespace table {

struct GridDensity {
  float text_size, line_height, control_height, inset, secondary_text_size, secondary_line_height, small_text_size,
      small_line_height;
  // Preset min(index, 2); 1 is the standard one.
  static GridDensity preset(std::uint64_t index);
  static GridDensity standard() { return preset(1); }
  friend bool operator==(const GridDensity&, const GridDensity&) = default;
};

template <class T>
std::vector<T> pick(std::span<const std::size_t> indices, std::span<const T> values) {
  std::vector<T> out;
  out.reserve(indices.size());
  for (std::size_t i : indices) {
    if (i >= values.size()) index_error("pick", i, values.size());
    out.push_back(values[i]);
  }
  return out;
}
// Each key's texts joined with ".".
std::vector<std::string> pivot_key_labels(std::span<const PivotKey> keys);
// Ids of the other fields that carry a sort order other than None.
std::vector<std::string> other_sorted_fields(std::span<const FieldSpec> fields, std::string_view clicked_id);

// The grid rows of a list pane: entries (with an `id`) whose kind byte
// (`kind_of`) is the shown kind, in model order, `listed` when the id is in
// `ids` (bytewise), kept when the row passes the pane's filter. Nothing is
// allocated before the first kept row; the list then has room for four.
template <class Entry, class Row, class KindOf, class Cells, class Passes>
std::vector<Row> wire_grid_rows(std::span<const Entry> entries, std::uint8_t kind, KindOf&& kind_of,
                                std::span<const std::string> ids, Cells&& cells, Passes&& passes) {
  std::vector<Row> out;
  for (const Entry& e : entries) {
    if (static_cast<std::uint8_t>(kind_of(e)) != kind) continue;
    const bool listed = std::find(ids.begin(), ids.end(), e.id) != ids.end();
    Row row = cells(e, listed);
    if (!passes(row)) continue;
    if (out.empty()) out.reserve(4);
    out.push_back(std::move(row));
  }
  return out;
}

// --- filter strip ------------------------------------------------------------

// The band the strip takes under the header: smoothstep(open) x (height + 8).
float strip_band_height(float open, float height);

struct StripColumn {
  std::string name;
  bool tree_column = false;
};

// Keeps one chip per visible column, in column order: a chip whose column
// (name and tree-column flag) is still there moves over with its text, the
// others are made new by `make`. The focus follows its chip or is cleared.
// Returns true when a dropped chip held non-blank text (the filters must be
// collected again, once). Chip has `column_key` and `is_global`;
// `text_of(chip)` gives its text.
template <class Chip, class Make, class TextOf>
bool reconcile_chips(std::vector<Chip>& chips, std::optional<std::size_t>& focus,
                     std::span<const StripColumn> columns, Make&& make, TextOf&& text_of,
                     const std::function<bool(std::string_view)>& is_blank) {
  bool same = chips.size() == columns.size();
  for (std::size_t i = 0; same && i < columns.size(); ++i)
    same = chips[i].column_key == columns[i].name && chips[i].is_global == columns[i].tree_column;
  if (same) return false;
  std::optional<std::pair<std::string, bool>> focused;
  if (focus && *focus < chips.size()) focused.emplace(chips[*focus].column_key, chips[*focus].is_global);
  std::vector<Chip> old = std::move(chips);
  std::vector<bool> taken(old.size(), false);
  chips.clear();
  chips.reserve(columns.size());
  for (const StripColumn& c : columns) {
    std::size_t j = 0;
    while (j < old.size() && (taken[j] || old[j].column_key != c.name || old[j].is_global != c.tree_column)) ++j;
    if (j < old.size()) {
      taken[j] = true;
      chips.push_back(std::move(old[j]));
    } else {
      chips.push_back(make(c));
    }
  }
  bool collect = false;
  for (std::size_t j = 0; j < old.size(); ++j)
    if (!taken[j] && !is_blank(text_of(old[j]))) collect = true;
  focus.reset();
  if (focused) {
    for (std::size_t i = 0; i < chips.size() && !focus; ++i)
      if (chips[i].column_key == focused->first && chips[i].is_global == focused->second) focus = i;
  }
  return collect;
}

}  // namespace table
