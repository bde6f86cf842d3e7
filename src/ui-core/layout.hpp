#pragma once
// Layout and small helpers shared by panes and widgets: the linear box
// layout of buttons and header items, easing, pixel snapping, avatar
// stacks, a person's initials, calendar dates with their labels, a cyclic
// stepper with back and forward buttons, and tree depth labels.
//
// Pure functions and plain values used on the frame thread. Widgets never
// read the clock here: dates come in from the caller.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ease.hpp"
#include "base/pixel.hpp"
#include "ui-paint/rect.hpp"

namespace ui_core {

using ui_paint::Rect;

struct LinearItem {
  std::uint32_t kind = 0;  // 0 fixed, 1 flexible
  float size = 0;          // fixed: main-axis size; flexible: weight
  bool has_max_cross = false;
  float max_cross = 0;
  float margin_top = 0, margin_right = 0, margin_bottom = 0, margin_left = 0;
};
static_assert(sizeof(LinearItem) == 32);

struct LinearLayout {
  float pad_top = 0, pad_right = 0, pad_bottom = 0, pad_left = 0;
  float gap = 0;
  float scale = 0;          // 0 or less: no snapping
  std::uint8_t align = 0;   // cross axis: 0 start, 1 centre, 2 end, 3 stretch
  std::uint8_t justify = 0; // main axis with no flexible item: 0 start, 1 centre, other end
  bool vertical = false;

  static std::vector<Rect> layout(const LinearLayout& style, Rect container, std::span<const LinearItem> items);
};

namespace ease {
using base::clamp01;  // NaN gives 0
// (s, x³) with x clamped to [0, 1] and s = x³ (x (6x − 15) + 10).
std::pair<float, float> smootherstep(float x);
// The s of a stored progress value.
float smootherstep_value(float progress);
}  // namespace ease

namespace geom {
using base::scaled_px;
// The largest square centred in the rect, a whole number of device pixels
// (at least one) when scale > 0, its origin snapped.
Rect centered_square(Rect rect, float scale);
}  // namespace geom

struct AvatarSlot {
  std::uint8_t kind = 0;    // 0 a person, 1 the overflow chip
  std::uint64_t hidden = 0; // overflow chip: how many were not shown
  Rect rect;
  friend bool operator==(const AvatarSlot&, const AvatarSlot&) = default;
};

namespace avatar {
// Each avatar overlaps the previous one by a quarter.
std::vector<AvatarSlot> stack_layout(std::uint64_t total, std::uint64_t max_shown, float size);
float stack_width(std::uint64_t total, std::uint64_t max_shown, float size);
}  // namespace avatar

// The upper-cased first characters of the first and last words; "?" for
// none.
std::string initials(std::string_view name);

struct Date {
  std::int32_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;

  // Valid between 0001-01-01 and 9999-12-31.
  static std::optional<Date> from_ymd(std::int32_t year, std::uint32_t month, std::uint32_t day);
  // Saturating; clamped to the valid range.
  Date add_days(std::int64_t days) const;
  // The day is kept where the new month allows, else its last day.
  Date add_months(std::int64_t months) const;
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

namespace date {
std::string short_label(const Date& d);  // "7 Mar 05"
std::string month_label(const Date& d);  // "March 2024"
}  // namespace date

struct Stepper {
  bool has_index = false;
  std::uint32_t index = 0;
  Rect prev_rect;
  Rect next_rect;
  bool prev_hovered = false, prev_pressed = false, prev_enabled = false;
  bool next_hovered = false, next_pressed = false, next_enabled = false;
  std::uint32_t count = 0;

  enum Step : std::uint8_t { kBack = 0, kForward = 1, kNone = 2 };

  void set_count(std::uint32_t n);
  bool hover(float px, float py);
  bool press(float px, float py);
  // (step, index)
  std::pair<Step, std::uint32_t> release(float px, float py);
};

// "Collapsed", "1 level", "3 levels".
std::string depth_label(std::uint64_t n);

}  // namespace ui_core
