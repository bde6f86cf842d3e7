#pragma once
// The inspector: the column at the right of the Fields tab that shows the
// settings of the selected field (name, placement, aggregation, format,
// sort, limit, filter, hidden) and hands every change back as an
// `InspectorEdit`. When the draft follows a feed, placement, aggregation,
// limit and filter are locked and a note says why.
//
// The inspector never edits the draft; the dialog applies the edit and
// re-binds it. A bind with an equal subject rebuilds nothing, and a focused
// input is never overwritten under the user's typing. Frame thread; labels
// laid out only in `prepare`.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "dataview-config/filterpop.hpp"
#include "dataview-config/kit.hpp"
#include "dataview/draft.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"

namespace dataview_config {

// The field's inspection (choices and hints) with the field as stored.
using InspectedField = dataview::InspectorModel;

struct InspectorSubject {
  InspectedField field;
  dataview::FieldSpec spec;                 // as the draft stores it
  std::vector<std::uint8_t> placements;     // 0, 2 or 0, 1, 3, 2
};

namespace inspector {
// The subject of the field at (placement, index): the inspection is made
// over a copy whose missing `type` and `returnType` come from the catalogue
// definition, while the draft's view spec stays the stored one. None past the end.
std::optional<InspectorSubject> inspect_field(const dataview::Draft& draft, std::uint8_t placement, std::size_t index,
                                              const std::optional<dataview::FieldSpec>& definition);
}  // namespace inspector

// Member by member; an absent filter equals only an absent one.
bool field_eq(const dataview::FieldSpec& a, const dataview::FieldSpec& b);
bool filter_eq(const dataview::WireFilter& a, const dataview::WireFilter& b);

struct InspectorEdit {
  struct ReplaceField {
    dataview::FieldSpec field;
    friend bool operator==(const ReplaceField& a, const ReplaceField& b) { return field_eq(a.field, b.field); }
  };
  struct MoveField {
    std::string id;
    std::uint8_t placement = 0;
    friend bool operator==(const MoveField&, const MoveField&) = default;
  };
  struct FilterOpened {
    std::string id;
    friend bool operator==(const FilterOpened&, const FilterOpened&) = default;
  };
  struct LoadAllValues {
    std::string id;
    friend bool operator==(const LoadAllValues&, const LoadAllValues&) = default;
  };
  struct EditSubscription {
    friend bool operator==(const EditSubscription&, const EditSubscription&) = default;
  };
  std::variant<ReplaceField, MoveField, FilterOpened, LoadAllValues, EditSubscription> v;
  friend bool operator==(const InspectorEdit&, const InspectorEdit&) = default;
};

class Inspector {
 public:
  static constexpr float kHeaderTop = 30, kGap = 4, kInner = 6, kHeader = 98, kPitch = 58, kControl = 30;

  std::array<ui_core::ComboBox<std::size_t>, 4> combos;  // Placement, Aggregation, Format, Sort
  FilterPopup popup = FilterPopup::make();
  std::optional<InspectedField> field;
  std::optional<dataview::FieldSpec> spec;
  std::optional<ui_core::TextField> name_input, limit_input;
  std::vector<std::uint8_t> placements;
  std::optional<std::string> feed_note, link_text;
  // The Hidden check: `toggled` is the bound field's hidden flag.
  ui_core::ToggleButton hidden_box;
  struct Link {
    Rect rect;
    bool hovered = false, pressed = false;
  } link;
  Rect rect{0, 0, 100, 100};
  Rect clip{0, 0, 1280, 800};
  float scroll = 0;
  bool name_focused = false, limit_focused = false, dirty = true, feed_owned = false;
  // The press that placed the Name input's caret is held: moves drag its
  // selection until the release.
  bool name_press = false;

  static Inspector make();  // `new`
  void bind(std::optional<InspectorSubject> subject, FontSystem& fonts);
  void set_feed_owned(bool flag);
  void set_feed_note(std::optional<std::string> text);
  void set_link_text(std::optional<std::string> text);
  void apply_look(FontSystem& fonts);
  void prepare(FontSystem& fonts);
  std::optional<InspectorEdit> pointer_down(float x, float y, FontSystem& fonts);
  std::optional<InspectorEdit> pointer_up(float x, float y, FontSystem& fonts);
  bool pointer_move(float x, float y, FontSystem& fonts);
  bool pointer_leave();
  bool wheel(float x, float y, float delta);
  std::optional<InspectorEdit> insert_text(std::string_view text, FontSystem& fonts);
  std::optional<InspectorEdit> backspace(FontSystem& fonts);
  bool close_popups();
  bool has_popup() const;
  bool animate(float dt);
  void paint(Paint& painter, const Palette& p, float opacity) const;
  void paint_overlay(Paint& painter, const Palette& p, float opacity) const;
  void set_values_b(std::string_view id, std::vector<std::string> values);
  void set_values(std::string_view id, std::vector<std::string> values);
  void adopt_preview(std::string_view id, std::optional<std::string> status);

  // Geometry (rows 0 Name … 6 Filter).
  Rect control_rect(std::size_t row) const;
  float caption_top(std::size_t row) const;
  Rect hidden_rect() const;
  float note_top() const { return rect.y + 504 - scroll + 18; }
  float content_height() const;

 private:
  std::optional<InspectorEdit> replace(dataview::FieldSpec f) const;
  std::optional<InspectorEdit> limit_edit() const;
  std::optional<InspectorEdit> popup_answer(const FilterPopupOutcome& out) const;
  void open_filter(FontSystem& fonts);
  void rebuild_combos();

  std::optional<ui_core::Label> title_, display_, subtitle_, caret_, limit_caption_, empty_, filter_caption_,
      hidden_text_, badge_, link_label_, code_caption_, name_copy_, limit_copy_, summary_;
  std::array<std::optional<ui_core::Label>, 5> captions_;
  std::array<std::optional<ui_core::Label>, 4> values_;
  std::array<std::vector<ui_core::Label>, 4> items_;
  std::vector<ui_core::Label> code_lines_, note_lines_;
  std::string name_text_, limit_text_, summary_text_;
  float badge_width_ = 0;
  std::array<float, 4> badge_after_{};  // caption widths of Placement, Aggregation, limit caption, Filter
};

}  // namespace dataview_config
