#pragma once
// The Table tab of the Configure view dialog: alternate row shading, row and
// column lines, fitting the grouping column, the frozen columns, and how far
// a followed feed's tree is expanded. The panel shows the dialog's working
// values and answers each change as a `TableEdit`; the dialog applies it and
// re-syncs the panel. Frame thread; texts laid out only in `prepare`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataview-config/kit.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/label.hpp"

namespace dataview_config {

// kind 0 as delivered, 1 a level, 2 not shown (the view follows no feed).
struct ExpandSetting {
  std::uint32_t kind = 2;
  std::uint32_t level = 0;
  friend bool operator==(const ExpandSetting&, const ExpandSetting&) = default;
};

struct TableLook {
  std::uint64_t pinned_columns = 0;
  bool zebra = false, row_lines = false, col_lines = false, fit_tree_column = false;
};

struct TableEdit {
  static constexpr std::uint8_t kNothing = 255;
  std::uint8_t kind = kNothing;  // 0 zebra, 1 row lines, 2 column lines, 3 frozen count, 4 fit, 5 expand
  bool checked = false;
  std::uint64_t count = 0;
  ExpandSetting expand;
  friend bool operator==(const TableEdit&, const TableEdit&) = default;
};

class TablePanel {
 public:
  ui_core::ComboBox<std::size_t> freeze_combo, expand_combo;
  std::optional<ui_core::Label> heading_label, freeze_label, caret_label, expand_label, freeze_value_label,
      expand_value_label;
  std::vector<ui_core::Label> check_labels;
  std::vector<std::string> column_names;
  std::vector<ui_core::Label> freeze_item_labels, expand_item_labels;
  // The four look checks: each row is its button, `toggled` the look's flag.
  std::array<ui_core::ToggleButton, 4> checks;
  ExpandSetting expand;
  Rect bounds{0, 0, 900, 600};
  Rect viewport{0, 0, 1280, 800};
  PanelMetrics metrics = PanelMetrics::standard();
  std::uint64_t pinned_columns = 0;
  bool on_window = false;
  bool freeze_dirty = true, expand_dirty = true, texts_dirty = true;

  static TablePanel make(FontSystem& fonts);  // `new`
  void sync(const TableLook& look);
  void set_expand(ExpandSetting setting);
  void set_columns(std::vector<std::string> names);
  void prepare(FontSystem& fonts);
  void paint(Paint& painter, const Palette& p, float opacity) const;
  void paint_overlay(Paint& painter, const Palette& p) const;
  std::pair<bool, TableEdit> pointer_down(float x, float y, FontSystem& fonts);
  TableEdit pointer_up(float x, float y);
  bool pointer_move(float x, float y, FontSystem& fonts);
  void wheel(float delta);
  bool animate(float dt);
  bool close_popups();

  // The level's name: "Collapsed", "1 level", "{} levels".
  static std::string level_name(std::uint32_t level);

 private:
  std::vector<std::string> freeze_items_;
};

}  // namespace dataview_config
