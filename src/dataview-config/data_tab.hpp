#pragma once
// The Data tab of the Configure view dialog: the VIEW block (name, data
// type, "Load Defaults" with its note, "Show leaf rows", "Show total row")
// and up to three columns of property rows (pinned, PROPERTIES, LISTS), one
// editor per property the data service lists for the type: check box,
// combo, text input, value check list, date or date range with its picker.
//
// The tab never edits the draft: each accepted action yields a `DataEdit`,
// returned or queued in `edits`, and the dialog re-syncs the tab after
// applying it. A sync never overwrites the text of the focused input. A
// typed date is written only when committed, and a refused one is replaced
// by the editor's own text on every commit path. Frame thread; texts are
// laid out only in `prepare`.
//
// Sections (sources):
//   data_tab.cpp        model: types, properties, sync, edits, commits, layout
//   data_tab_view.cpp   painting and input
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dataview-config/calendar.hpp"
#include "dataview-config/checklist.hpp"
#include "dataview-config/kit.hpp"
#include "dataview/catalogue.hpp"
#include "dataview/data_tab.hpp"
#include "dataview/spec.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/editor.hpp"

namespace dataview_config {

struct PropertyListing {
  enum class State : std::uint8_t { Pending, Failed, Listed };
  State state = State::Pending;
  std::string error;                               // Failed
  std::vector<dataview::PropertySpecDto> specs;    // Listed
};

struct DataFocus {
  enum class Kind : std::uint8_t { None, Name, Row };
  Kind kind = Kind::None;
  std::size_t row = 0;
  bool is_row(std::size_t i) const { return kind == Kind::Row && row == i; }
};

struct DataEdit {
  struct SetName {
    std::string name;
    friend bool operator==(const SetName&, const SetName&) = default;
  };
  struct SetType {
    std::string type;
    friend bool operator==(const SetType&, const SetType&) = default;
  };
  struct SetIncludeLeaves {
    bool on = false;
    friend bool operator==(const SetIncludeLeaves&, const SetIncludeLeaves&) = default;
  };
  struct SetShowTotals {
    bool on = false;
    friend bool operator==(const SetShowTotals&, const SetShowTotals&) = default;
  };
  struct LoadDefaults {
    friend bool operator==(const LoadDefaults&, const LoadDefaults&) = default;
  };
  struct SetProperty {
    std::string id;
    std::optional<dataview::PropertyValue> value;  // none: remove
    friend bool operator==(const SetProperty&, const SetProperty&) = default;
  };
  std::variant<SetName, SetType, SetIncludeLeaves, SetShowTotals, LoadDefaults, SetProperty> v;
  friend bool operator==(const DataEdit&, const DataEdit&) = default;
};

using PropertyKindCode = dataview::PropertyKind::Kind;

struct PropertyEditor {
  PropertyKindCode kind = PropertyKindCode::Unsupported;
  ui_core::ToggleButton toggle;                          // Check: the row's line is its second hit rect
  ui_core::ComboBox<std::size_t> combo;                  // Choice
  std::vector<std::string> choices;
  std::optional<std::string> choice_text;                // the draft's value
  std::optional<ui_core::Label> value_label;
  std::vector<ui_core::Label> item_labels;               // the open list's rows
  ui_core::TextField input;                              // Text and dates
  std::optional<ui_core::Label> input_label;
  std::uint8_t numeric = 0;
  std::optional<CheckList> checklist;                    // List
  ui_core::DatePicker date;                              // Date
  ui_core::RangePicker range = ui_core::RangePicker::make(Date{});  // DateRange
  std::optional<ui_core::Label> resolved;
  std::string unknown_type;                              // Unsupported

  DateEditorRef date_ref() {
    if (kind == PropertyKindCode::DateRange) return {&range, nullptr};
    if (kind == PropertyKindCode::Date) return {nullptr, &date};
    return {};
  }
};

struct RowSlot {
  std::size_t row = 0;
  float top = 0, x = 0, editor_top = 0, width = 0, editor_height = 0;
};

// A text wrapped whole at a width: lines break between words, and a word
// wider than a line (a path) between its characters, so none of it is cut.
// Laid out again only when its text or width changes.
struct WrappedText {
  std::string text;
  std::optional<text_engine::Buffer> lines;
  float width = -1;

  void set(std::string t);
  void layout(float size, float line_height, float w, FontSystem& fonts);
  // The laid-out lines' height (0 without a text).
  float height() const;
  std::vector<std::string> line_texts() const;
};

class DataPanel {
 public:
  // ---- model ----
  ui_core::ComboBox<std::size_t> type_combo;
  std::optional<std::size_t> popup;  // row of the open date picker
  PropertyListing properties;
  DataFocus focus;
  std::optional<CalendarPopup> picker;
  ui_core::TextField name_input;
  std::vector<ui_core::RangePreset> range_presets;
  std::vector<ui_core::DatePreset> date_presets;
  std::vector<std::string> type_ids;
  std::string draft_type;
  std::size_t pinned_count = 0, property_count = 0;
  std::vector<dataview::PropertyRow> rows;
  std::vector<PropertyEditor> editors;
  std::vector<DataEdit> edits;
  std::optional<std::vector<dataview::DataTypeDto>> types;
  std::optional<std::string> note;
  // The VIEW checks: box and label are one button, `toggled` the draft's flag.
  ui_core::ToggleButton leaf_check, total_check;
  ui_paint::IconButton defaults_button;
  // ---- view ----
  Rect bounds{0, 0, 900, 600};
  Rect viewport{0, 0, 1280, 800};
  PanelMetrics metrics = PanelMetrics::standard();
  Date today;
  float leaf_label_width = 0, total_label_width = 0;
  std::array<float, 3> scroll_offsets{0, 0, 0};
  std::array<float, 3> fades{0, 0, 0};
  std::array<bool, 3> column_hovered{false, false, false};
  bool swallow_release = false;
  // A press that placed the caret in the focused input is held: moves drag
  // its selection until the release.
  bool text_press = false;
  // A column scrollbar drag: the column and the grab offset inside its thumb.
  std::optional<std::pair<std::size_t, float>> column_drag;
  bool dirty = true;

  static DataPanel make(const Date& today, FontSystem& fonts);  // `new`
  void adopt_types(std::optional<std::vector<dataview::DataTypeDto>> listing);
  void adopt_properties(PropertyListing listing);
  void set_note(std::optional<std::string> text);
  void sync(const dataview::DataViewSpec& draft, FontSystem& fonts);
  void prepare(FontSystem& fonts);
  bool has_popup() const;
  std::optional<DataEdit> pointer_down(double x, double y, FontSystem& fonts);
  bool pointer_move(double x, double y, FontSystem& fonts);
  std::optional<DataEdit> pointer_up(double x, double y, FontSystem& fonts);
  bool pointer_leave();
  bool wheel(double x, double y, float delta);
  std::optional<DataEdit> insert_text(std::string_view text, FontSystem& fonts);
  std::optional<DataEdit> backspace(FontSystem& fonts);
  std::optional<DataEdit> enter(FontSystem& fonts);
  bool commit_focus();
  void dismiss_popups();
  bool close_popups(FontSystem& fonts);
  std::optional<DataEdit> apply_picker(std::size_t row, FontSystem& fonts);
  void open_date_picker(std::size_t row, Rect anchor, FontSystem& fonts);
  Rect defaults_anchor() const { return defaults_button.rect; }
  void paint(Paint& painter, const Palette& p, float opacity) const;
  void paint_overlay(Paint& painter, const Palette& p, float opacity) const;
  void apply_look(FontSystem& fonts);
  bool animate(float dt);
  std::vector<DataEdit> take_edits() { return std::exchange(edits, {}); }

  // ---- geometry ----
  float control_height() const { return metrics.control_height(); }
  Rect name_rect() const;
  float type_row_top() const;
  Rect type_rect() const;
  float heading_line() const;
  float content_top() const;
  float content_bottom() const;
  float viewport_height() const;
  bool column_shown(std::size_t c) const;
  float column_x(std::size_t c) const;
  float column_width(std::size_t c) const;
  std::pair<std::size_t, std::size_t> column_range(std::size_t c) const;
  float editor_height(std::size_t row) const;
  float total_height(std::size_t row) const;
  float column_content_height(std::size_t c) const;
  bool single_pinned_list() const;
  float clamped_scroll(std::size_t c) const;
  std::vector<RowSlot> column_rows(std::size_t c) const;
  // The gutter of a shown column; none otherwise.
  std::optional<Rect> scroll_track(std::size_t c) const;
  // The thumb's top and length in a column's gutter.
  std::pair<float, float> thumb(std::size_t c) const;
  // The note's and the status's lines as laid out by the last `prepare`
  // (none without one), and the widths they wrap at: from the note's left to
  // the panel's right, from column 1 to the panel's right.
  std::vector<std::string> note_lines() const { return note_text_.line_texts(); }
  std::vector<std::string> status_lines() const { return status_text_.line_texts(); }
  float note_x() const;
  float status_width() const;

 private:
  PropertyEditor build_editor(const dataview::PropertyRow& row, FontSystem& fonts);
  void refresh_editor(PropertyEditor& e, const dataview::PropertyRow& row, std::size_t index, FontSystem& fonts);
  std::optional<DataEdit> commit_date(std::size_t row, FontSystem* fonts);
  std::optional<DataEdit> date_edit(std::size_t row);
  std::string date_text(std::size_t row) const;
  void reshow_date(std::size_t row);
  void place_rows(FontSystem& fonts);
  std::optional<DataEdit> checklist_edit(std::size_t row) const;

  // Labels built by prepare.
  std::vector<ui_core::Label> headings_, row_names_, unknown_texts_, type_item_labels_;
  std::vector<std::optional<ui_core::Label>> row_hints_;
  std::optional<ui_core::Label> name_caption_, type_caption_, leaf_label_, total_label_, defaults_label_,
      type_value_label_, chevron_, name_label_, filter_text_, select_all_, select_matches_, no_matches_, no_items_;
  // The note (right of the check boxes, down to the headings, which make
  // room for more lines) and the status ("Loading properties…", a failure,
  // "This type has no properties.", shown only while there are no rows,
  // across the columns' free width), both wrapped whole: a failure names
  // what is missing and where, and cut at an edge it said neither.
  WrappedText note_text_, status_text_;
  float note_overflow_ = 0;  // how far the note's lines reach below the type row
  std::string name_text_;
  float defaults_width_ = 60;
};

}  // namespace dataview_config
