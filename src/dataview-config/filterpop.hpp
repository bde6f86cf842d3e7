#pragma once
// The field filter popup of the inspector: text terms with a match mode each,
// how the terms combine ("any" / "all"), a list of checked values included or
// excluded, how the two tests combine ("both" / "either"), and Reset, Cancel
// and Apply.
//
// The popup edits a private working copy of one field's `WireFilter`;
// nothing reaches the view until Apply, which is only ever answered from
// `pointer_up`. Term texts can never hold the five characters the filter's
// wire text reserves ("^ $ | & !"): they are refused on every path. Frame
// thread; the host routes events here while `is_open`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataview-config/kit.hpp"
#include "dataview/spec.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/rowlist.hpp"

namespace dataview_config {

struct PopupButton {
  Rect rect;
  bool hovered = false;
  bool pressed = false;
  bool shown = true;
};

struct TermRow {
  ui_core::SegmentStrip modes;  // "contains", "starts", "ends", "is": the cell index is the mode
  ui_core::TextField input;
  PopupButton negate;
  bool negated = false;
  PopupButton remove;
  ui_core::Label label;  // the input's text, for painting
  bool label_built = false;
};

struct FilterPopupOutcome {
  enum class Kind : std::uint8_t { None, LoadAllValues, Applied };
  Kind kind = Kind::None;
  dataview::WireFilter filter;  // Applied only
};

// A shown value row.
struct ShownValue {
  std::string text;
  bool checked = false;
  bool kept = false;  // checked in the filter but absent from the source list
};

class FilterPopup {
 public:
  bool open = false;
  bool dirty = true;
  bool warning = false;
  bool loading = false;
  bool caret_visible = true;
  std::string field_id;
  std::string display_name;
  dataview::WireFilter opened_filter;
  dataview::WireFilter working_filter;
  std::optional<std::string> verbatim;
  std::vector<TermRow> term_rows;
  std::optional<std::size_t> editing;
  std::vector<std::string> scope_values;
  std::optional<std::vector<std::string>> all_values;
  std::optional<std::string> load_error;
  ui_core::SegmentStrip terms_match;  // "any", "all"
  ui_core::SegmentStrip tests_match;  // "both", "either"
  ui_core::SegmentStrip boundary;     // "Include", "Exclude"
  PopupButton discard_verbatim, add_term, load_all, reset, cancel, apply;
  std::optional<std::size_t> value_hover;
  float scroll_offset = 0;
  bool dragging = false;
  bool hot = false;
  float fade = 0;
  float fade_scale = 1;
  float drag_grab = 0;
  bool input_press = false;  // a press in the edited input is held
  Rect anchor, bounds{0, 0, 1280, 800}, rect{0, 0, 372, 200};

  // ---- layout written by prepare ----
  float values_top = 0;
  Rect list_rect;
  std::vector<ShownValue> shown;

  static FilterPopup make();  // `new`
  void open_for(Rect anchor_rect, Rect bounds_rect, std::string id, std::string name, dataview::WireFilter filter,
                std::vector<std::string> initial_scope, FontSystem& fonts);  // `open`
  void prepare(FontSystem& fonts);
  void paint(Paint& painter, const Palette& p) const;
  void pointer_down(float x, float y, FontSystem& fonts);
  bool pointer_move(float x, float y, FontSystem& fonts);
  FilterPopupOutcome pointer_up(float x, float y, FontSystem& fonts);
  bool pointer_leave();
  bool wheel(float x, float y, float delta);
  void insert_text(std::string_view text, FontSystem& fonts);
  void backspace(FontSystem& fonts);
  bool dismiss();
  bool animate(float dt);
  void set_scope_values(std::string_view id, std::vector<std::string> values);
  void set_all_values(std::string_view id, std::vector<std::string> values);
  void fail_all_values(std::string_view id, std::string message);
  bool is_open() const { return open; }

  // The working filter as Apply hands it back (closes nothing).
  dataview::WireFilter built_filter();
  std::string status_text() const;
  std::vector<ShownValue> shown_values() const;
  void toggle_value(const std::string& text);

 private:
  void load_rows(FontSystem& fonts);
  void add_term_row(const dataview::WildcardTerm* term, FontSystem& fonts);
  void commit_terms();
  void close();
  void clear_pressed();
  float thumb_length() const;
  float content_height() const { return 24.0f * float(shown.size()); }

  // Labels built by a dirty prepare.
  ui_core::Label title_, status_, warning_label_, verbatim_label_;
  std::vector<ui_core::Label> captions_, mode_labels_, terms_labels_, tests_labels_, boundary_labels_, button_labels_,
      mark_labels_, value_labels_;
  std::vector<float> mode_widths_;
};

// True for '^', '$', '|', '&', '!'.
bool reserved_filter_char(char32_t c);

}  // namespace dataview_config
