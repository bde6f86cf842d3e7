#pragma once
// The drag box: a row (or column) of items selected by pressing and
// reordered by dragging.
//
// It keeps each item's id, desired width and visual offset, lays the items
// out along one axis inside a strip, moves a dragged item with the pointer,
// swaps it with a neighbour when it passes that neighbour's middle, and
// lets every displaced item slide to its new place (the owner decays the
// offsets each tick). No drawing: the owner paints at the rectangles it
// computes. A plain value owned by one widget on the frame thread; lookups
// are linear scans by id (boxes hold few items).
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "ui-core/proportional.hpp"
#include "ui-paint/rect.hpp"

namespace ui_core {

template <class T>
struct DragItem {
  T value;
  std::uint64_t id = 0;
  float width = 0;   // desired extent along the axis
  float offset = 0;  // visual displacement from the laid-out position, decaying to 0
};

struct DragRecord {
  enum State : std::uint8_t { kPending = 0, kDragging = 1, kNone = 2 };
  std::uint64_t id = 0;
  std::pair<float, float> grab{0, 0};   // press point − the item's rect origin
  std::pair<float, float> press{0, 0};
  std::pair<float, float> pointer{0, 0};
  State state = kPending;
};

// Offsets smaller than this are never started (and snap to 0 when decaying).
inline constexpr float kMinSlide = 0.5f;

template <class T>
struct DragBox {
  std::optional<std::uint64_t> selected;
  std::vector<DragItem<T>> items;
  std::optional<DragRecord> drag;
  ui_paint::Rect strip;
  std::uint64_t next_id = 0;
  float min_width = 0;
  float threshold = 3.0f;
  float settle_rate = 9.75f;
  float scale = 1.0f;
  bool vertical = false;

  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }

  std::optional<std::size_t> index_of(std::uint64_t id) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].id == id) return i;
    }
    return std::nullopt;
  }
  std::optional<std::size_t> selected_index() const { return selected ? index_of(*selected) : std::nullopt; }
  bool dragging() const { return drag && drag->state == DragRecord::kDragging; }
  std::optional<std::uint64_t> dragged_id() const {
    return dragging() ? std::optional(drag->id) : std::nullopt;
  }

  float extent() const { return vertical ? strip.height : strip.width; }

  // (position, width) per item along the axis, relative to the strip origin.
  std::vector<std::pair<float, float>> layout() const {
    std::vector<float> widths;
    widths.reserve(items.size());
    for (const auto& it : items) widths.push_back(it.width);
    return proportional::fit(extent(), widths, min_width, scale > 0 ? scale : 1.0f);
  }

  float item_pos(std::size_t i, const std::vector<std::pair<float, float>>& lay) const {
    const float s = scale > 0 ? scale : 1.0f;
    float p = 0;
    if (drag && drag->state == DragRecord::kDragging && items[i].id == drag->id) {
      const float size = lay[i].second;
      const float pointer = vertical ? drag->pointer.second - strip.y : drag->pointer.first - strip.x;
      const float grab = std::clamp(vertical ? drag->grab.second : drag->grab.first, 0.0f, std::max(size, 0.0f));
      p = std::clamp(pointer - grab, 0.0f, std::max(extent() - size, 0.0f));
    } else {
      p = lay[i].first + items[i].offset;
    }
    return std::round(p * s) / s;
  }

  ui_paint::Rect rect_at(float pos, float width) const {
    if (vertical) return {strip.x, strip.y + pos, strip.width, width};
    return {strip.x + pos, strip.y, width, strip.height};
  }

  std::vector<ui_paint::Rect> item_rects(std::size_t from, std::size_t to) const {
    const auto lay = layout();
    std::vector<ui_paint::Rect> out;
    for (std::size_t i = from; i < to && i < items.size(); ++i) out.push_back(rect_at(item_pos(i, lay), lay[i].second));
    return out;
  }

  std::vector<std::pair<std::uint64_t, float>> visual_positions() const {
    const auto lay = layout();
    std::vector<std::pair<std::uint64_t, float>> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(items[i].id, lay[i].first + items[i].offset);
    return out;
  }

  // (hit, index), the dragged item first (it is drawn on top).
  std::pair<bool, std::size_t> item_at(float x, float y) const {
    const auto lay = layout();
    if (const auto d = dragged_id()) {
      if (const auto i = index_of(*d); i && rect_at(item_pos(*i, lay), lay[*i].second).contains(x, y)) return {true, *i};
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (rect_at(item_pos(i, lay), lay[i].second).contains(x, y)) return {true, i};
    }
    return {false, 0};
  }

  std::pair<bool, std::size_t> press(float x, float y, bool arm) {
    const auto [hit, i] = item_at(x, y);
    if (!hit) return {false, 0};
    selected = items[i].id;
    if (arm) {
      const auto lay = layout();
      const ui_paint::Rect r = rect_at(item_pos(i, lay), lay[i].second);
      drag = DragRecord{items[i].id, {x - r.x, y - r.y}, {x, y}, {x, y}, DragRecord::kPending};
    }
    return {true, i};
  }

  void drag_to(float x, float y) {
    if (!drag) return;
    drag->pointer = {x, y};
    if (drag->state == DragRecord::kPending) {
      const float dx = x - drag->press.first, dy = y - drag->press.second;
      if (std::sqrt(dx * dx + dy * dy) >= threshold) {
        drag->state = DragRecord::kDragging;
      } else {
        return;
      }
    }
    const auto found = index_of(drag->id);
    if (!found) return;
    const std::size_t i = *found;
    const auto lay = layout();
    const float p = item_pos(i, lay);
    if (i > 0 && p < lay[i - 1].first + lay[i - 1].second * 0.5f) {
      slide([&] { std::swap(items[i - 1], items[i]); });
    } else if (i + 1 < items.size() && p + lay[i].second > lay[i + 1].first + lay[i + 1].second * 0.5f) {
      slide([&] { std::swap(items[i], items[i + 1]); });
    }
  }

  void drop() {
    if (drag && drag->state == DragRecord::kDragging) {
      if (const auto i = index_of(drag->id)) {
        const auto lay = layout();
        const float off = item_pos(*i, lay) - lay[*i].first;
        items[*i].offset = std::abs(off) < kMinSlide ? 0.0f : off;
      }
    }
    drag.reset();
  }

  void insert(std::size_t index, T value, std::uint64_t id, float width) {
    assert(index <= items.size() && "insert within the box");
    slide([&] { items.insert(items.begin() + std::ptrdiff_t(index), DragItem<T>{std::move(value), id, width, 0.0f}); });
  }

  DragItem<T> remove(std::size_t index) {
    assert(index < items.size() && "remove an existing item");
    const std::uint64_t id = items[index].id;
    if (selected == id) selected.reset();
    if (drag && drag->id == id) drag.reset();
    std::optional<DragItem<T>> out;
    slide([&] {
      out.emplace(std::move(items[index]));
      items.erase(items.begin() + std::ptrdiff_t(index));
    });
    return std::move(*out);
  }

  // (value, grab, width) of the dragged item, taken out of the box.
  std::optional<std::tuple<T, std::pair<float, float>, float>> take_dragged() {
    if (!dragging()) return std::nullopt;
    const auto i = index_of(drag->id);
    if (!i) {
      drag.reset();
      return std::nullopt;
    }
    const auto grab = drag->grab;
    const auto lay = layout();
    const float width = lay[*i].second;
    if (selected == drag->id) selected.reset();
    drag.reset();
    std::optional<DragItem<T>> taken;
    slide([&] {
      taken.emplace(std::move(items[*i]));
      items.erase(items.begin() + std::ptrdiff_t(*i));
    });
    return std::tuple<T, std::pair<float, float>, float>{std::move(taken->value), grab, width};
  }

  void set_width(std::size_t index, float width) {
    assert(index < items.size() && "set the width of an existing item");
    if (items[index].width == width) return;
    slide([&] { items[index].width = width; });
  }

  std::vector<std::uint64_t> ids_except(std::size_t from, std::size_t to, std::size_t skip) const {
    std::vector<std::uint64_t> out;
    for (std::size_t i = from; i < to && i < items.size(); ++i) {
      if (i != skip) out.push_back(items[i].id);
    }
    return out;
  }

  // Multiplies every offset by exp(−settle_rate·dt), snapping small ones to
  // 0; true while any offset is left.
  bool settle(float dt) {
    const float k = std::exp(-settle_rate * dt);
    bool moving = false;
    for (auto& it : items) {
      it.offset *= k;
      if (std::abs(it.offset) < kMinSlide) it.offset = 0;
      moving |= it.offset != 0;
    }
    return moving;
  }

 private:
  // Applies a change and sets every surviving item's offset so that it
  // keeps its picture and glides to its new place.
  template <class F>
  void slide(F&& change) {
    const auto before = visual_positions();
    change();
    const auto after = layout();
    const auto skip = dragged_id();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (skip == items[i].id) continue;
      const auto it = std::find_if(before.begin(), before.end(), [&](const auto& b) { return b.first == items[i].id; });
      if (it == before.end()) continue;
      const float off = it->second - after[i].first;
      items[i].offset = std::abs(off) < kMinSlide ? 0.0f : off;
    }
  }
};

}  // namespace ui_core
