#pragma once
// Small geometric and state helpers many widgets share: popup placement
// against the window and an anchor, keeping a rect inside the window, the
// panes' toggle buttons, a border inset snapped to device pixels, a
// wrapping row of chips, a two-stage show/hide animation, a capped row list
// and the trimmed text of a search field.
//
// Plain functions and plain values owned by the calling widget on the frame
// thread; nothing here keeps global state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui-paint/button.hpp"
#include "ui-paint/rect.hpp"

namespace ui_core {

using ui_paint::Rect;

// Where a popup goes. The gap between an anchor and its popup is 6 px.
struct Placement {
  enum class Kind : std::uint8_t { Centre = 0, InsideLeft = 1, InsideRight = 2, AtPoint = 3, Below = 4, Above = 5 };
  Kind kind = Kind::Centre;
  float px = 0, py = 0;  // AtPoint
  Rect anchor;           // Below, Above

  static Placement centre() { return {}; }
  // A placement kept as its kind number (a frame's `placement`): an
  // unknown number centres; the anchored kinds get no anchor.
  static Placement of_kind(std::uint32_t kind) {
    return {kind <= 5 ? static_cast<Kind>(kind) : Kind::Centre, 0, 0, {}};
  }
  static Placement at_point(float x, float y) { return {Kind::AtPoint, x, y, {}}; }
  static Placement below(Rect a) { return {Kind::Below, 0, 0, a}; }
  static Placement above(Rect a) { return {Kind::Above, 0, 0, a}; }
};

namespace popup {
inline constexpr float kAnchorGap = 6;
Rect place(Rect bounds, float width, float height, const Placement& placement, float margin);
// Per axis: a popup wider than the room keeps no margin and sticks out on
// the right (bottom); the size never changes.
Rect clamp_into(Rect rect, Rect bounds, float margin);
}  // namespace popup

// The panes' clickable buttons: an icon button with an optional second hit
// rect and a state flipped by every click.
struct ToggleButton : ui_paint::IconButton {
  std::optional<Rect> extra_hit;
  bool toggled = false;

  bool on_press(float x, float y);
  // (changed, hover)
  std::pair<bool, bool> on_move(float x, float y);
  // The new `toggled` after a click; none otherwise.
  std::optional<bool> on_release(float x, float y);

 private:
  bool hit(float x, float y) const;
};

namespace geom {
// The inner rect of a border at least one device pixel wide landing on
// whole device pixels, and the snapped border width.
std::pair<Rect, float> snap_inset(Rect rect, float width, float scale);
// The non-empty intersections of a short list of rects with a clip, in order.
std::vector<Rect> clip_rects(std::span<const Rect> rects, Rect clip);
}  // namespace geom

struct FlowStyle {
  float row_height = 0;
  float gap = 0;
  float inset = 0;
};
struct FlowResult {
  std::vector<Rect> rects;
  float height = 0;
  float min_width = 0;
};
// A wrapping row of chips; the first item of a line never wraps.
FlowResult flow_wrap(float x, float y, float max_width, std::span<const float> widths, const FlowStyle& style);

// A show that grows, then fades in; a hide that fades out, then shrinks.
struct Reveal {
  float first = 0;
  float second = 0;
  float first_duration = 0;   // seconds
  float second_duration = 0;  // seconds
  bool shown = false;

  // True while still moving.
  bool tick(float dt);
};

struct RowCap {
  std::uint64_t shown = 0;
  bool capped = false;
  float row_height = 0;
  float a = 0, b = 0, c = 0;  // spacing values, stored unchanged

  static RowCap make(std::uint64_t total, std::uint64_t cap, float row_height, float a, float b, float c);
};

namespace query {
enum class QueryPresence : std::uint8_t { Empty, Absent, NonEmpty };
// The text trimmed of Unicode white space; an empty result is "" when
// `keep_empty`, else none.
std::optional<std::string> trimmed(bool keep_empty, std::string_view text);
QueryPresence presence(bool keep_empty, std::string_view text);
}  // namespace query

}  // namespace ui_core
