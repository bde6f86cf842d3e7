#pragma once
// UI toolkit: search field.
//
// `SearchField<Item>` is a one-line entry with a suggestion list that opens
// below it. The field turns edits and focus changes into a query, the owner
// answers the query by filling `suggestions`, and a press on a row (or the
// release of a press on the row's action button) or Enter on the keyboard
// cursor removes that item from the list and hands it back. The field owns
// the query rules, the list geometry and the pointer and keyboard rules; the
// owner owns the items, how they are found and how rows are painted.
//
// A plain value owned by its pane and used on the frame thread with the
// shared font system passed in. It never keeps the font system, never reads
// a clock and never calls back into its owner except through `source`, the
// owner's row height.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "ui-core/editor.hpp"
#include "ui-core/popup.hpp"
#include "ui-paint/rect.hpp"

namespace ui_core {

// Explicit text and control sizes of a search field, eight floats in this
// order. The grid's density presets convert to it field for field.
struct SearchMetrics {
  float text_size = 0;
  float line_height = 0;
  float control_height = 0;  // the entry's height, also the default row height
  float inset = 0;
  float secondary_text_size = 0;
  float secondary_line_height = 0;
  float small_text_size = 0;
  float small_line_height = 0;
  friend bool operator==(const SearchMetrics&, const SearchMetrics&) = default;
};

// The size setting a search field is built with: a whole field style, or
// explicit metrics in the default sans-serif family.
using SearchSize = std::variant<FieldStyle, SearchMetrics>;

// The entry style of a size setting. Explicit metrics give the text size,
// line height, height and inset; their four secondary and small sizes ride
// in the style's owner floats, so a restyle notices them too.
FieldStyle search_field_style(const SearchSize& size);

// Where the suggestion list lies for one state of the field. Every length
// here is already multiplied by the field's scale except `padding`, which
// the list never scales.
struct SearchListGeometry {
  Rect box;                 // the list box, under the entry
  float row_height = 0;     // r
  float padding = 0;        // p
  std::size_t shown = 0;    // rows shown
  bool more = false;        // more suggestions than rows shown
  float action_width = 0;   // a row's action zone
  float action_inset = 0;
  float action_height = 0;  // min(r, entry style height)

  float rows_top() const { return box.y + padding; }
  // Row i, for i below `shown`.
  std::optional<Rect> row(std::size_t i) const;
  // The action button of row i (no check against `shown`).
  Rect action(std::size_t i) const;
  // The shown row at height py: ⌊(py − top − p) / r⌋ when py is at or below
  // the first row's top and the index is below `shown`.
  std::optional<std::size_t> row_at(float py) const;
  // The first shown row whose action button holds the point.
  std::optional<std::size_t> action_at(float px, float py) const;
};

struct SearchListSpec {
  Rect entry;
  float row_height = 0;  // source × scale
  float gap = 0;
  float padding = 0;
  float more_height = 0;   // scaled
  float empty_height = 0;  // scaled
  float action_width = 0;  // scaled
  float action_inset = 0;  // scaled
  float entry_height = 0;  // the entry style's height
  std::size_t count = 0;   // suggestions
  std::uint32_t max_rows = 0;
};
SearchListGeometry search_list_geometry(const SearchListSpec& spec);

enum class SearchPressKind : std::uint8_t { Field, Picked, Consumed, Outside };

// What a press (or an armed release) did; `item` only for `Picked`.
template <class Item>
struct SearchPress {
  SearchPressKind kind = SearchPressKind::Outside;
  std::optional<Item> item;
};

template <class Item>
struct SearchField {
  std::optional<std::size_t> hovered;
  std::optional<std::size_t> action_row;
  std::optional<std::size_t> cursor_row;
  TextField field;
  std::string last_text;
  std::optional<std::vector<Item>> suggestions;  // absent: the list is closed
  std::optional<std::string> query;              // absent: nothing to search
  Rect action_rect;
  bool action_hot = false;
  bool action_armed = false;
  // The item whose button the press armed: the release picks it only while
  // it is still the one at that row (the list may change in between).
  std::optional<Item> action_item;
  bool actions_enabled = false;
  std::function<float()> source;  // the owner's row height, before scaling
  std::uint32_t max_rows = std::numeric_limits<std::uint32_t>::max();
  float gap = 0;
  float list_padding = 0;
  float more_height = 0;
  float empty_height = 0;
  float action_width = 0;
  float action_inset = 0;
  float scale = 1;
  bool focused = false;

  // A field holding `initial` (line breaks removed; `filter` applies to later
  // typing only), laid out as one unwrapped line. The text is kept as the
  // last seen one, so building posts no query. Rows default to the entry's
  // height until the owner sets `source`; the list settings start neutral
  // (no cap, no gaps, no actions, scale 1) for the owner to set.
  static SearchField with_text(std::string placeholder, std::string_view initial,
                               std::function<bool(char32_t)> filter, const SearchSize& size, FontSystem& fonts) {
    SearchField s;
    const FieldStyle style = search_field_style(size);
    s.field = TextField::make(std::move(placeholder), initial, std::move(filter), style, fonts);
    s.field.layout(fonts);
    s.last_text = s.field.input.text();
    s.source = [h = style.height] { return h; };
    return s;
  }

  bool is_open() const { return suggestions.has_value(); }
  std::size_t count() const { return suggestions ? suggestions->size() : 0; }

  SearchListGeometry list_geometry() const {
    return search_list_geometry({field.rect, (source ? source() : 0.f) * scale, gap, list_padding,
                                 more_height * scale, empty_height * scale, action_width * scale,
                                 action_inset * scale, field.style.height, count(), max_rows});
  }

  // After each edit of the entry.
  void sync_query() {
    std::string text = field.input.text();
    if (text == last_text) return;
    last_text = std::move(text);
    post(ui_core::query::trimmed(focused, last_text));
  }

  void set_focus(bool flag) {
    if (flag == focused) return;
    focused = flag;
    if (!field.input.is_blank()) return;  // a typed query stands
    post(focused ? std::optional<std::string>(std::string()) : std::nullopt);
  }

  void clear([[maybe_unused]] FontSystem& fonts) {
    field.input.select_all();
    field.input.delete_forward();
    sync_query();
    close_list();
    if (focused) query = std::string();  // the owner lists every candidate
  }

  // The query the owner has not answered yet; taking it leaves none.
  std::optional<std::string> take_query() { return std::exchange(query, std::nullopt); }

  std::optional<Rect> row_rect(std::size_t i) const { return list_geometry().row(i); }

  std::optional<std::size_t> action_at(float px, float py) const { return action_in(list_geometry(), px, py); }

  // Returns whether `hovered`, `action_row` or `action_hot` changed.
  bool hover(float px, float py) {
    const auto before = std::make_tuple(hovered, action_row, action_hot);
    hovered.reset();
    const SearchListGeometry g = list_geometry();
    if (is_open() && px >= g.box.x && px <= g.box.right() && py <= g.box.bottom()) hovered = g.row_at(py);
    if (action_armed) {
      if (action_row) action_rect = g.action(*action_row);
      action_hot = actions_enabled && action_row && action_rect.contains(px, py);
    } else {
      action_row = action_in(g, px, py);
      action_rect = action_row ? g.action(*action_row) : Rect{};
      action_hot = action_row.has_value();
    }
    return before != std::make_tuple(hovered, action_row, action_hot);
  }

  SearchPress<Item> press(float px, float py, FontSystem& fonts) {
    reset_action();
    if (field.rect.contains(px, py)) {
      field.click_at(px, py, fonts);
      return {SearchPressKind::Field, std::nullopt};
    }
    const SearchListGeometry g = list_geometry();
    if (!is_open() || !g.box.contains(px, py)) return {SearchPressKind::Outside, std::nullopt};
    if (auto row = action_in(g, px, py)) {
      action_row = row;
      action_rect = g.action(*row);
      action_hot = action_armed = true;
      action_item = (*suggestions)[*row];
      return {SearchPressKind::Consumed, std::nullopt};
    }
    if (auto row = g.row_at(py)) return {SearchPressKind::Picked, take_at(*row)};
    return {SearchPressKind::Consumed, std::nullopt};
  }

  // Nothing without an armed action press; else `Picked` or `Consumed`.
  std::optional<SearchPress<Item>> release(float px, float py) {
    if (!action_armed) return std::nullopt;
    action_armed = false;
    const std::optional<Item> pressed = std::exchange(action_item, std::nullopt);
    if (action_hot && actions_enabled && action_rect.contains(px, py) && action_row && *action_row < count() &&
        pressed && (*suggestions)[*action_row] == *pressed)
      return SearchPress<Item>{SearchPressKind::Picked, take_at(*action_row)};
    return SearchPress<Item>{SearchPressKind::Consumed, std::nullopt};
  }

  void move_up() {
    const std::size_t shown = list_geometry().shown;
    if (!is_open() || shown == 0 || !cursor_row) return;
    cursor_row = std::min(shown - 1, *cursor_row == 0 ? 0 : *cursor_row - 1);
  }

  void move_down() {
    const std::size_t shown = list_geometry().shown;
    if (!is_open() || shown == 0) return;
    cursor_row = cursor_row ? std::min(*cursor_row + 1, shown - 1) : 0;
  }

  // Enter: the item under the keyboard cursor, removed from the list.
  std::optional<Item> take_selected() {
    if (is_open() && cursor_row && *cursor_row < count()) return take_at(*cursor_row);
    cursor_row.reset();
    return std::nullopt;
  }

 private:
  // Rows carry buttons only while actions are enabled and the list is open.
  std::optional<std::size_t> action_in(const SearchListGeometry& g, float px, float py) const {
    if (!actions_enabled || !is_open()) return std::nullopt;
    return g.action_at(px, py);
  }

  // Stores a derived query; no query closes the list.
  void post(std::optional<std::string> q) {
    if (!q) close_list();
    query = std::move(q);
  }

  void close_list() {
    suggestions.reset();
    hovered.reset();
    action_row.reset();
    cursor_row.reset();
    action_hot = false;
    action_armed = false;
    action_item.reset();
  }

  void reset_action() {
    action_row.reset();
    action_hot = false;
    action_armed = false;
    action_item.reset();
  }

  // Removes suggestion i (which exists) and clears the row marks a pick ends.
  Item take_at(std::size_t i) {
    Item item = std::move((*suggestions)[i]);
    suggestions->erase(suggestions->begin() + static_cast<std::ptrdiff_t>(i));
    reset_action();
    cursor_row.reset();
    return item;
  }
};

}  // namespace ui_core
