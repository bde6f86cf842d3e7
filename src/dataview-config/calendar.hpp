#pragma once
// The date picker of the Data tab's date rows: one month for a single date,
// two side by side for a range, with navigation arrows, the named relative
// choices under a "Relative" check box, and Reset / Cancel / Apply.
//
// `Calendar` holds only layout and visual state; the value lives in the
// row's date editor (the toolkit's `RangePicker` or `DatePicker`), which
// keeps a committed and a working value. `CalendarPopup` is the open picker
// of one row with the pointer handling the Data tab routes to it first; it
// answers what the tab must do (repaint, close, commit a property text).
// Frame thread; today is handed in, never read from a clock.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataview-config/kit.hpp"
#include "ui-core/date_picker.hpp"
#include "ui-core/daterange.hpp"
#include "ui-core/label.hpp"

namespace dataview_config {

using ui_core::Date;

// The size table row of a panel's size step (past 2: the large row).
struct CalendarSizes {
  float cell, gap, pad, month_gap, list_width, footer_height, button_height, arrow;
  static CalendarSizes for_step(std::uint32_t step);
};

// A toolkit button record: rectangle, icon name or identifier, two sizes and
// the pointer flags.
struct CalendarButton {
  Rect rect;
  std::string_view name;
  float size_a = 0, size_b = 0;
  bool hovered = false;
  bool pressed = false;
  bool enabled = true;
};

struct Calendar {
  ui_core::Label relative_label;
  std::vector<Rect> preset_rows;
  std::vector<std::pair<float, float>> month_origins;
  Rect popup_rect;
  std::pair<float, float> content_origin{0, 0};
  std::pair<float, float> box_size{0, 0};
  float list_right = 0;
  float footer_top = 0;
  std::vector<ui_core::Label> day_labels;      // "1" … "31"
  std::vector<ui_core::Label> weekday_labels;  // "Su" … "Sa"
  std::vector<ui_core::Label> title_labels;
  std::vector<ui_core::Label> preset_labels;
  std::vector<ui_core::Label> button_labels;  // Reset, Cancel, Apply
  // The Relative check: its row is its second hit rect, `toggled` whether
  // the edited value is relative.
  ui_core::ToggleButton relative_box;
  CalendarButton prev_button, next_button;
  CalendarButton reset_button, cancel_button, apply_button;
  CalendarSizes sizes{};

  // Requires months ≥ 1 (a range shows 2).
  static Calendar prepare(Rect anchor, Rect viewport, std::size_t months, std::span<const std::string> preset_names,
                          const PanelMetrics& m, FontSystem& fonts);
  void set_titles(std::span<const std::string> titles, const PanelMetrics& m, FontSystem& fonts);
  void paint(Paint& painter, const Palette& p, const PanelMetrics& m, std::span<const ui_core::MonthCells> cells,
             std::size_t months, std::optional<std::size_t> selected_choice, std::optional<std::size_t> hovered_choice,
             std::optional<Date> hovered_day) const;
  // (month index, cell 0–41) of the day cell under the point.
  std::optional<std::pair<std::size_t, std::size_t>> pointer_down(float x, float y, const PanelMetrics& m) const;

  // The top of a month's day grid.
  float grid_top(std::size_t month, const PanelMetrics& m) const;
  // The Relative row's hover band.
  Rect relative_row(const PanelMetrics& m) const;
};

// "January 2026": the shown month's title.
std::string month_title(std::int32_t year, std::uint8_t month);

// The row's date editor: a range (`dateFrom` … `dateTo`) or a single date.
struct DateEditorRef {
  ui_core::RangePicker* range = nullptr;
  ui_core::DatePicker* single = nullptr;
};

// What a calendar event asks of the Data tab.
struct CalendarOutcome {
  bool repaint = false;
  bool close = false;           // drop the popup
  bool ignore_release = false;  // a press outside closed it: swallow its release
  // Committed texts: the single date, or the range's start and end.
  std::optional<std::pair<std::string, std::optional<std::string>>> commit;
};

struct CalendarPopup {
  Calendar calendar;
  std::size_t row = 0;
  bool range_press = false;
  std::optional<std::size_t> hovered_choice;
  std::optional<Date> hovered_day;

  // Begins editing and lays the picker out below (or above) the anchor;
  // none when the editor's working value names an impossible date.
  static std::optional<CalendarPopup> open(std::size_t row, DateEditorRef editor, Rect anchor, Rect viewport,
                                           const Date& today, const std::vector<ui_core::RangePreset>& range_presets,
                                           const std::vector<ui_core::DatePreset>& date_presets, const PanelMetrics& m,
                                           FontSystem& fonts);
  void refresh_titles(DateEditorRef editor, const PanelMetrics& m, FontSystem& fonts);
  std::vector<ui_core::MonthCells> cells(DateEditorRef editor, const Date& today) const;
  std::optional<std::size_t> selected_choice(DateEditorRef editor, const Date& today,
                                              const std::vector<ui_core::RangePreset>& range_presets,
                                              const std::vector<ui_core::DatePreset>& date_presets) const;

  CalendarOutcome pointer_move(DateEditorRef editor, float x, float y, const Date& today, const PanelMetrics& m);
  // The pointer left the dialog: the hovered day and choice, the range's
  // preview end and every control's hover mark are cleared; true when any
  // was set.
  bool pointer_leave(DateEditorRef editor);
  CalendarOutcome pointer_down(DateEditorRef editor, float x, float y, const Date& today,
                               const std::vector<ui_core::RangePreset>& range_presets,
                               const std::vector<ui_core::DatePreset>& date_presets, const PanelMetrics& m,
                               FontSystem& fonts);
  CalendarOutcome pointer_up(DateEditorRef editor, float x, float y, const Date& today,
                             const std::vector<ui_core::RangePreset>& range_presets,
                             const std::vector<ui_core::DatePreset>& date_presets, const PanelMetrics& m,
                             FontSystem& fonts);
  // Enter and "Apply": commit when the working value is complete and differs.
  CalendarOutcome apply(DateEditorRef editor);
  // Escape, a press outside, and the tab's close paths: the working value is
  // dropped.
  static CalendarOutcome cancel(DateEditorRef editor);

  void paint(Paint& painter, const Palette& p, const PanelMetrics& m, DateEditorRef editor, const Date& today,
             const std::vector<ui_core::RangePreset>& range_presets,
             const std::vector<ui_core::DatePreset>& date_presets) const;
};

}  // namespace dataview_config
