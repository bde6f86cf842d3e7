#pragma once
// The field picker's row values and its two cell painters.
//
// The SELECTED FIELDS grid shows placement group rows (title, count, tags,
// the feed note with a lock) and field rows (placement glyph, name, detail,
// sort mark, chips); the AVAILABLE FIELDS grid shows categories and field
// names. The painters run for every visible row in every frame during the
// grid's frame preparation: they measure nothing (every width is stored in
// the row values when the rows are built) and only push operations into the
// frame's paint list. Frame thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "table-ui/grid.hpp"
#include "ui-paint/paint_list.hpp"

namespace dataview_config {

// Chip kinds: 0 filter, 1 limit, 2 hidden.
inline constexpr std::uint8_t kChipFilter = 0;
inline constexpr std::uint8_t kChipLimit = 1;
inline constexpr std::uint8_t kChipHidden = 2;

struct RowChip {
  std::string text;
  float width = 0;  // measured text width (ceil + 1)
  std::uint8_t kind = 0;
  bool emphasised = true;  // filter and limit chips; false for "hidden"
  friend bool operator==(const RowChip&, const RowChip&) = default;
};

// The value of a SELECTED field row.
struct SelectedCell {
  std::string id;
  std::string name;
  std::string detail;
  std::string sort_mark;
  std::vector<RowChip> chips;
  std::string glyph;
  float name_width = 0;
  float detail_width = 0;
  bool hidden = false;
};

// The value of an AVAILABLE field row.
struct AvailableCell {
  std::string id;
  std::string name;
};

// The decorations of one SELECTED group row. The title is the group name,
// upper-cased when painted.
struct GroupHeader {
  std::string count_text;
  std::vector<RowChip> tags;
  std::optional<std::string> note;
  float note_width = 0;
  float count_width = 0;
  float title_width = 0;
  friend bool operator==(const GroupHeader&, const GroupHeader&) = default;
};

// The picker's colours beside the grid style's: the fixed grey of
// secondary texts, the fixed blue of sort marks, and the note, tint and chip
// colours drawn from the style (dark looks have a dark `surface`).
struct PickerCellColours {
  ui_paint::Rgba text, secondary, sort_mark, note, rule, background, tint, chip_fill, chip_border, chip_text;
  float chip_radius = 4;

  static PickerCellColours from_style(const table::TableStyle& style);
};

// The chip rectangles of a row, right to left from 36 px in from the cell's
// right edge (the first chip ends up leftmost).
struct ChipMetrics {
  float chip_height = 18;
  float chip_padding = 7;
  float chip_text_size = 11;
  float chip_width_cap = 180;
  float chip_gap = 4;
};
void layout_chips(const ChipMetrics& m, const std::vector<RowChip>& chips, ui_paint::Rect cell,
                  std::vector<ui_paint::Rect>& out);
void paint_chip(const ChipMetrics& m, const RowChip& chip, ui_paint::Rect r, const PickerCellColours& c,
                std::uint8_t slot, ui_paint::PaintList& list);

class HeaderCellPainter final : public table::CellPainter, public ChipMetrics {
 public:
  std::map<std::string, GroupHeader, std::less<>> headers;
  float text_size = 11;
  float row_height = 26;

  void paint(const table::CellContext& cell, ui_paint::Rect rect, ui_paint::PaintList& list) override;
  // A group row's tag under x (y is not tested): `custom(kind)`.
  std::optional<table::CellAction> hit_test(const table::CellContext& cell, ui_paint::Rect rect, double x,
                                            double y) override;

 private:
  std::vector<ui_paint::Rect> rects_;  // reused chip rectangles
};

class FieldCellPainter final : public table::CellPainter {
 public:
  float text_size = 11;
  float row_height = 26;
  bool dimmed = false;

  void paint(const table::CellContext& cell, ui_paint::Rect rect, ui_paint::PaintList& list) override;
  std::optional<table::CellAction> hit_test(const table::CellContext&, ui_paint::Rect, double, double) override {
    return std::nullopt;
  }
};

}  // namespace dataview_config
