#pragma once
// The field picker: the "Fields" tab's two lists, AVAILABLE FIELDS (the
// fields the data source offers, by category, narrowed by a search) and
// SELECTED FIELDS (the draft's fields by placement), with drag and drop
// between them, a double click that adds a field, remove buttons, group tags
// that reveal a marked field, and the Pivot / Tree choice.
//
// The picker never edits the draft: every gesture answers a `PickerAction`
// that the host applies before it calls `sync` with the new draft. Both
// lists are grids (`table::Table`) whose rows the picker builds; every width
// a cell painter needs is measured when the rows are built, and texts are
// laid out only in `prepare`. Frame thread only; it keeps no font system and
// starts nothing.
//
// Sections (sources):
//   picker_model.cpp  rows, groups, headers, sync, fades, model operations
//   picker_view.cpp   construction, restyling, geometry, paint, animation
//   picker_input.cpp  pointer, wheel, dragging, search keys
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dataview-config/cells.hpp"
#include "dataview-config/kit.hpp"
#include "dataview/draft.hpp"
#include "table-ui/grid.hpp"
#include "ui-core/label.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-core/search_field.hpp"
#include "ui-paint/button.hpp"

namespace dataview_config {

// A density preset (0 compact, 1 standard, 2 large; higher reads as 2) as
// the explicit metrics of the toolkit's search field, field for field.
ui_core::SearchMetrics search_metrics(std::uint32_t density);

enum class PickerMode : std::uint8_t { Editable = 0, FeedOwned = 1, ReadOnly = 2 };

// What a gesture asks the host to do to its draft.
struct PickerAction {
  struct AddToColumns {
    std::string id;
    friend bool operator==(const AddToColumns&, const AddToColumns&) = default;
  };
  struct Place {
    std::string id;
    std::uint8_t placement = 0;
    std::uint64_t index = 0;
    friend bool operator==(const Place&, const Place&) = default;
  };
  struct Remove {
    std::string id;
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  struct SetPivot {
    bool pivot = false;
    friend bool operator==(const SetPivot&, const SetPivot&) = default;
  };
  std::variant<AddToColumns, Place, Remove, SetPivot> v;
  friend bool operator==(const PickerAction&, const PickerAction&) = default;
};

// Group rows fading because placements appeared or disappeared; a fade-out
// keeps its own copy of the draft, applied when the fade ends.
struct PlacementFade {
  enum class Kind : std::uint8_t { None, FadeIn, FadeOut };
  Kind kind = Kind::None;
  std::vector<std::uint8_t> placements;
  std::optional<dataview::Draft> next;
  float t = 0;
};

struct PickerLift {
  Rect source;
  float inset = 0;
  double start_x = 0, start_y = 0;
};

struct PickerDrag {
  std::optional<PickerLift> lift;
  std::string id;
  std::string ghost_text;
  std::string key;
  double press_x = 0, press_y = 0;
  double current_x = 0, current_y = 0;
  float grab_x = 0, grab_y = 0;
  float ghost_width = 0;
  float lift_t = 1;
  bool from_selected = false;
  bool started = false;
};

struct PickerSettle {
  std::string key;
  Rect from, to;
  float t = 0;
  float from_inset = 0, to_inset = 0;
  float card_alpha = 1;
};

struct PickerDropFade {
  Rect rect;
  float t = 0;
  float inset = 0;
  float card_alpha = 1;
};

inline constexpr std::uint8_t kNoChip = 255;

class FieldPicker {
 public:
  // ---- state, in record order ----
  table::Table selected_grid;
  table::Table available_grid;
  ui_core::SearchField<std::size_t> search;
  ui_core::SegmentStrip shape_choice;
  std::optional<std::pair<double, double>> last_pointer;
  std::optional<PickerDrag> drag;
  std::optional<ui_core::Label> ghost_label;
  std::optional<ui_core::Label> available_title;
  std::optional<ui_core::Label> selected_title;
  std::optional<ui_core::Label> loading_label;
  std::optional<ui_core::Label> query_label;
  std::optional<ui_core::Label> placeholder_label;
  std::optional<ui_core::Label> remove_glyph;
  std::optional<ui_core::Label> drop_label;
  std::optional<ui_core::Label> settle_label;
  std::vector<dataview::SelectedFieldGroup> groups;
  std::vector<dataview::ShapingChip> markers;
  std::vector<dataview::FieldSpec> available;
  std::vector<std::string> viewer_sorts;
  std::vector<ui_core::Label> note_lines;
  std::string query;
  std::vector<ui_core::Label> shape_labels;
  std::string query_text_cache;
  std::optional<std::string> selected_id;
  std::optional<std::pair<std::string, double>> last_click;  // (field id, seconds)
  std::optional<std::string> flash_key;
  float flash_left = 0;
  std::optional<std::string> hover_key;
  std::optional<std::string> pressed_remove_key;
  std::optional<std::string> landing_key;
  std::pair<float, float> landing_point{0, 0};
  std::optional<PickerSettle> settle;
  PlacementFade fade;
  std::optional<float> rule_end;
  std::optional<PickerDropFade> drop_fade;
  ui_paint::IconButton remove_button;
  Rect bounds{0, 0, 100, 100};
  PanelMetrics metrics = PanelMetrics::standard();
  std::optional<Rect> flash_rect;
  std::optional<Rect> lift_hole;
  float scale = 1;
  std::uint8_t pressed_chip_placement = kNoChip;
  std::uint8_t pressed_chip_kind = kNoChip;
  bool caret_shown = true;
  bool pivot = false;
  bool on_window_background = false;
  bool available_ready = false;
  bool headers_dirty = false;
  bool texts_dirty = true;
  PickerMode mode = PickerMode::Editable;
  // The process clock in seconds (double clicks); tests inject a fake.
  std::function<double()> clock;

  // ---- construction and look (picker_view.cpp) ----
  static FieldPicker make(FontSystem& fonts);  // `new`
  void place(const PanelMetrics& m, FontSystem& fonts);
  void apply_look(FontSystem& fonts);

  // ---- model (picker_model.cpp) ----
  void sync(const dataview::Draft& draft, FontSystem& fonts);
  void prepare(FontSystem& fonts, const table::TableStyle& style, float pixel_scale);
  void set_available(std::vector<dataview::FieldSpec> fields);
  void set_viewer_sorts(std::vector<std::string> ids);
  void set_feed_owned(PickerMode m);
  std::optional<dataview::FieldSpec> available_field(std::string_view id) const;
  std::optional<std::string> select_row(std::uint8_t placement, std::size_t index);
  std::optional<PickerAction> delete_selected() const;

  // ---- view (picker_view.cpp) ----
  void paint(Paint& painter, const Palette& p, float opacity) const;
  void paint_overlay(Paint& painter, const Palette& p, float opacity) const;
  bool animate(float dt);

  // ---- input (picker_input.cpp) ----
  std::optional<PickerAction> pointer_down(double x, double y, FontSystem& fonts);
  bool pointer_move(double x, double y);
  std::optional<PickerAction> pointer_up(double x, double y);
  bool pointer_leave();
  void wheel(double x, double y, float delta, bool horizontal);
  void insert_text(std::string_view text, FontSystem& fonts);
  void backspace(FontSystem& fonts);
  bool blur_search();
  bool abandon_drag();
  bool cancel_drag();

  // ---- geometry (picker_view.cpp) ----
  float effective_available_width() const;  // Aₑ
  float list_top() const;                   // T
  float note_height() const;                // N
  Rect search_rect() const;
  Rect selected_rect() const;
  Rect available_rect() const;
  // The remove button's square on a row.
  static Rect remove_square(Rect row);
  // The live ghost's rect, text inset and card alpha at the current point.
  struct GhostPose {
    Rect rect;
    float inset = 18;
    float card_alpha = 1;
  };
  GhostPose ghost_pose() const;
  bool selected_rows_moving() const;
  // The row of a selected group and id; "" when no such group.
  std::string group_name_of(std::uint8_t placement) const;

 private:
  void apply_groups(std::vector<dataview::SelectedFieldGroup> new_groups, const dataview::Draft& draft,
                    FontSystem& fonts);
  void rebuild_selected_grid(FontSystem& fonts);
  void build_group_headers(FontSystem& fonts);
  void install_header_painter();
  void rebuild_available_grid();
  void install_row_painter();
  void rebuild_texts(FontSystem& fonts);
  void prepare_view(FontSystem& fonts, const table::TableStyle& style);
  void style_grids();
  void paint_card(Paint& painter, const Palette& p, float opacity, Rect r, float inset, float card_alpha,
                  float text_alpha, const ui_core::Label* label) const;
  Rect clipped_to_body(const table::Table& grid, Rect r) const;
  double now() const;

  // Last built header map; installed into the selected grid's painter.
  std::map<std::string, GroupHeader, std::less<>> headers_;
  // The available fields' folded names, ids and categories, built once per
  // `set_available` so that a search keystroke only compares bytes.
  struct FoldedField {
    std::string name, id, category;
  };
  std::vector<FoldedField> folded_;
  std::vector<float> last_segment_widths_;
};

// The text after the last U+001F of a row key; the whole key without one.
std::string_view key_leaf(std::string_view key);
// The picker's field id of a row key: only keys holding U+001F name a field.
std::optional<std::string> field_id_of_key(std::string_view key);
// Placement of a group name: 0..3, or 255.
std::uint8_t placement_of_group(std::string_view name);
std::string_view placement_glyph(std::uint8_t placement);

}  // namespace dataview_config
