#pragma once
// The combo box: a closed field showing the current choice that opens a
// drop-down list with every item, a search input and a scroll bar; and the
// size-preset metrics of the signals pane's form, which hosts combo boxes.
//
// `ComboBox<T>` is a plain value owned by its pane on the frame thread,
// generic over the item type; it owns its items and keeps no font system.
// The owner paints it from the popup's state.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui-core/rowlist.hpp"

namespace ui_core {

// The open drop-down of a combo box.
struct ComboPopup {
  DropdownList dropdown;               // list box (entries = item indices), search input, scroll track
  std::optional<std::size_t> hovered_row;
  bool thumb_drag = false;
  bool input_enabled = true;
  bool input_focused = false;
  bool field_hovered = false;

  Rect list_rect() const { return dropdown.list.rect; }
  float scrollbar_x() const { return dropdown.list.track.x; }
  float row_height() const { return dropdown.list.row_height; }
  float scroll() const { return dropdown.list.scroll.offset; }
  Rect search_rect() const { return dropdown.filter_field.rect; }
};

struct ComboStyle {
  FieldStyle search;          // the search input's style
  float max_height = 300;     // tallest list
  bool searchable = true;     // shows the search input
};

template <class T>
struct ComboBox {
  std::optional<T> selected;
  std::optional<ComboPopup> popup;
  std::vector<T> items;
  // The row text height for the current fonts.
  std::function<float(FontSystem&)> measure;
  // The text of an item (the item adapter's second operation).
  std::function<std::string(const T&)> text_of;
  float scale = 1;
  Rect field;    // the closed field, set by the owner's layout
  ComboStyle style;

  bool is_open() const { return popup.has_value(); }

  void open(FontSystem& fonts, Rect window) {
    const float row_height = (measure ? measure(fonts) : 20.0f) * scale;
    ComboPopup p{.dropdown = DropdownList::make(field, {style.max_height, style.searchable}, items.size(), row_height,
                                                0, style.search, window, fonts)};
    p.input_enabled = style.searchable;
    std::vector<std::uint64_t> keys(items.size());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = i;
    p.dropdown.list.set_items(std::move(keys));
    if (selected) {
      const auto it = std::find(items.begin(), items.end(), *selected);
      if (it != items.end()) p.dropdown.list.select_key(std::uint64_t(it - items.begin()));
    }
    popup = std::move(p);
  }

  void close() { popup.reset(); }

  std::optional<std::size_t> row_at(float x, float y) const {
    if (!popup) return std::nullopt;
    const ComboPopup& p = *popup;
    if (!p.list_rect().contains(x, y) || !(x < p.scrollbar_x())) return std::nullopt;
    const auto row = rows::index_at(p.scroll(), y, p.list_rect().y, p.row_height());
    if (!row || *row >= p.dropdown.list.keys.size()) return std::nullopt;
    return row;
  }

  void pointer_move(float x, float y, bool button_down, FontSystem& fonts) {
    if (!popup) return;
    ComboPopup& p = *popup;
    const bool over_field = field.contains(x, y);
    if (p.field_hovered != over_field) p.field_hovered = over_field;
    if (p.thumb_drag) {
      if (button_down) {
        p.dropdown.list.drag_thumb(y);
        return;
      }
      p.thumb_drag = false;  // the button came up outside our sight
      p.dropdown.list.scrollbar.dragging = 0;
    }
    if (button_down && p.input_focused) {
      p.dropdown.filter_field.drag_to(x, y, fonts);
      return;
    }
    if (p.list_rect().contains(x, y) && x < p.scrollbar_x()) {
      const auto row = rows::index_at(p.scroll(), y, p.list_rect().y, p.row_height());
      if (row && *row < items.size()) p.hovered_row = row;
    }
  }

  // (chosen, item)
  std::pair<bool, std::optional<T>> pointer_down(float x, float y, FontSystem& fonts) {
    if (!popup) return {false, std::nullopt};
    ComboPopup& p = *popup;
    if (!p.dropdown.popup_rect.contains(x, y)) {
      popup.reset();
      return {false, std::nullopt};
    }
    if (p.dropdown.list.scrollbar_press(x, y)) {
      p.thumb_drag = true;
      return {false, std::nullopt};
    }
    if (p.dropdown.list.track.contains(x, y)) return {false, std::nullopt};
    if (p.input_enabled && p.search_rect().contains(x, y)) {
      p.dropdown.filter_field.click_at(x, y, fonts);
      p.input_focused = true;
      return {false, std::nullopt};
    }
    const auto row = row_at(x, y);
    if (!row) return {false, std::nullopt};
    const std::size_t index = std::size_t(p.dropdown.list.keys[*row]);
    selected = items[index];
    popup.reset();
    return {true, selected};
  }
};

}  // namespace ui_core
