#pragma once
// UI toolkit: text input.
//
// Every editable text of the panes is one of four values:
// - `TextInput`, the editing core over the text engine's editor: filters what
//   is typed, scrolls itself vertically with the caret in view and computes
//   the rectangles painters need (selection, caret, misspelling underlines);
// - `TextBox`, a `TextInput` that tracks a selection drag;
// - `TextField`, a single line with a style, placeholder, character filter
//   and horizontal scroll;
// - `InputBox`, a small anchored popup with a title, a field and two buttons.
// All are plain values owned by a pane and used on the frame thread with the
// shared font system passed in; none keeps the font system or reads a clock.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text-engine/editor.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/field_keys.hpp"
#include "ui-core/spell.hpp"
#include "ui-paint/rect.hpp"

namespace ui_core {

using text_engine::FontSystem;
using text_engine::Motion;
using ui_paint::Rect;

struct Misspelling {
  std::size_t line = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Misspelling&, const Misspelling&) = default;
};

struct TextInput {
  text_engine::Editor editor{text_engine::Buffer{text_engine::Metrics{}}};
  text_engine::Family family = text_engine::Family::sans_serif();
  std::vector<Misspelling> misspellings;
  std::vector<Rect> selection_rects;
  std::vector<Rect> underline_rects;
  std::optional<std::pair<float, float>> caret;
  float scroll = 0;
  // Sideways scroll of the one-line layout (`layout_in_rect`); stays 0 for
  // a wrapped input. Clicks and drags add it, painters draw the text
  // shifted left by it (the selection and caret already are).
  float hscroll = 0;
  float viewport = 0;
  float content_height = 0;
  float font_size = 0;
  float line_height = 0;
  float inset = 0;
  float width = 0;
  bool reveal_pending = true;
  bool text_changed = true;

  static TextInput make(float font_size, float line_height, float inset, text_engine::Family family,
                        FontSystem& fonts);

  void set_metrics(float size, float line_h, float new_inset, FontSystem& fonts);
  void set_width(float w, FontSystem& fonts);
  // After a change of the family or of the font set behind it: every line
  // shaped again in the fonts the family names now (the buffer alone keeps
  // the shaping of a line whose text and attributes did not change, and a
  // generic family is unchanged when the set behind it changes).
  void reapply_family(FontSystem& fonts);
  void insert_str(std::string_view text);
  void insert_text(std::string_view text);
  void newline();
  void backspace();
  void delete_forward();  // the Delete key: the selection, else what follows the caret
  void backspace_n(std::size_t n);
  void motion(Motion motion, bool extend, FontSystem& fonts);
  void select_all();
  void click(float x, float y, FontSystem& fonts);
  void drag_at(float x, float y, FontSystem& fonts);
  void scroll_by(float dy);
  std::optional<std::string> copy() const;
  std::optional<std::string> cut();
  std::string text() const;
  std::string text_before_cursor() const;
  bool is_blank() const;
  std::optional<std::string> take_trimmed(FontSystem& fonts);
  std::optional<std::string> take_line(FontSystem& fonts);
  void set_text_selected(std::string_view text, FontSystem& fonts);
  void refresh_height(FontSystem& fonts);
  void layout_and_scroll(const SpellCheck* spelling, float viewport_height);
  // One line in `rect`, the text's own area (inside the field's margins):
  // the text never wraps, `hscroll` keeps the caret inside the rect's
  // width, and the selection rectangles and caret come in the rect's
  // coordinates, the selection clipped to its width. A one-line field that
  // wrapped showed a line cut in half.
  void layout_in_rect(const Rect& rect, FontSystem& fonts);

  // The engine wraps at this width.
  float wrap_width() const;

  // The engine's click (selection cleared first) and drag at text
  // coordinates, for the owners that compute them (field, box, popup).
  void engine_click(float x, float y, FontSystem& fonts);
  void engine_drag(float x, float y, FontSystem& fonts);
  void clear(FontSystem& fonts);
};

struct TextBox : TextInput {
  bool selecting = false;

  static TextBox make(float font_size, float line_height, float inset, text_engine::Family family,
                      FontSystem& fonts);
  bool press_at(const Rect& rect, float px, float py, FontSystem& fonts);
  void drag_select(const Rect& rect, float px, float py, FontSystem& fonts);
  void clear(FontSystem& fonts);
};

struct FieldStyle {
  text_engine::Family family = text_engine::Family::sans_serif();
  float font_size = 13;
  float line_height = 18;
  float height = 28;
  float inset = 6;
  std::array<float, 4> extra{};  // carried for the owner's painting
  friend bool operator==(const FieldStyle&, const FieldStyle&) = default;
};

inline constexpr float kFieldOuterWidth = 1000000.f;

// The sideways scroll that keeps a caret at `caret` inside a view `view`
// wide, from the scroll `scroll`: the least move that brings it in.
float scroll_to_caret(float caret, float scroll, float view);

struct TextField {
  TextInput input;
  FieldStyle style;
  std::string placeholder;
  std::function<bool(char32_t)> filter;
  Rect rect;
  std::optional<std::pair<float, float>> selection_span;  // (x, w)
  float hscroll = 0;
  float caret_x = 0;

  static TextField make(std::string placeholder, std::string_view initial, std::function<bool(char32_t)> filter,
                        const FieldStyle& style, FontSystem& fonts);
  void apply_style(const FieldStyle& s, FontSystem& fonts);
  void insert_text(std::string_view text);
  // One editing key (ui-core/field_keys.hpp), typed text through `filter`.
  FieldEdit edit(const FieldKey& key, FontSystem& fonts, Clipboard& clipboard = system_clipboard());
  void click_at(float px, float py, FontSystem& fonts);
  void drag_to(float px, float py, FontSystem& fonts);
  bool layout(FontSystem& fonts);

 private:
  float field_y() const;
};

struct InputBoxPress {
  enum class Kind : std::uint8_t { NotOpen, Submitted, Consumed, Dismissed };
  Kind kind = Kind::NotOpen;
  std::string text;  // for Submitted
  friend bool operator==(const InputBoxPress&, const InputBoxPress&) = default;
};

struct InputBoxGeometry {
  Rect box;
  Rect title;
  std::optional<Rect> label;
  Rect entry;
  Rect confirm;
  Rect cancel;
};

struct InputBox {
  TextBox field;
  std::string title;
  std::string confirm_label = "OK";
  std::optional<std::string> label;
  float width = 280;
  bool open = false;

  static InputBox make(float font_size, float line_height, float inset, text_engine::Family family,
                       FontSystem& fonts);
  // Opens the box titled `title_text`, its field holding `initial`, all selected.
  void open_with(std::string title_text, std::string_view initial, FontSystem& fonts);
  InputBoxGeometry geometry(const Rect& anchor, const Rect& window) const;
  InputBoxPress press(const Rect& anchor, const Rect& window, float px, float py, FontSystem& fonts);
  void drag(const Rect& anchor, const Rect& window, float px, float py, FontSystem& fonts);
  InputBoxPress submit(FontSystem& fonts);
  // Confirm takes the entry only while it holds more than white space; the
  // owner draws the button disabled otherwise.
  bool confirm_enabled() const { return !field.is_blank(); }
};

}  // namespace ui_core
