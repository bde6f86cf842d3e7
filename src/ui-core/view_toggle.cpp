// The view toggle's layout, presses and panes.
#include "ui-core/view_toggle.hpp"

#include <algorithm>

namespace ui_core {

// Ends with a layout so that the button matching the starting mode is active even before the first
// set_rect.
ViewToggle ViewToggle::make() {
  ViewToggle v;
  v.splitter.axis = 0;
  v.splitter.thickness = 1;
  v.splitter.hit_thickness = 11;
  v.splitter.min_first = v.splitter.min_second = 0;
  v.splitter.collapse_duration = 0.28f;
  v.splitter.blend_duration = 0.28f;
  v.splitter.scale = 1;
  v.splitter.fraction = 0.5f;
  v.edit_button.icon = "pencil-simple";
  v.split_button.icon = "square-split-horizontal";
  v.preview_button.icon = "eye";
  v.layout();
  return v;
}

ui_paint::IconButton* ViewToggle::button(std::uint8_t m) {
  switch (m) {
    case kEdit: return &edit_button;
    case kSplit: return &split_button;
    case kPreview: return &preview_button;
    default: return nullptr;
  }
}

// Derives the button rectangles, the active flags and the splitter's area from bounds, metrics and
// mode. Each method that changes one of those must call it afterwards, or presses and panes work
// with stale rectangles.
void ViewToggle::layout() {
  const bool no_bar = fixed || bar_hidden;
  const float b = no_bar ? 0.0f : bar_height;
  if (no_bar) {
    // Empty rectangles take the buttons out of play: on_press skips a button without width.
    edit_button.rect = split_button.rect = preview_button.rect = Rect{};
  } else {
    const float s = button_size, g = button_gap;
    const float by = bounds.y + (bar_height - s) * 0.5f;
    // Buttons are laid from the right edge inwards: with bounds 400 wide at x 0, gap 8 and size
    // 22, preview lands at 370, split at 340 and edit at 310.
    const float px = bounds.x + bounds.width - g - s;
    preview_button.rect = {px, by, s, s};
    split_button.rect = {px - (g + s), by, s, s};
    edit_button.rect = {px - 2 * (g + s), by, s, s};
  }
  edit_button.active = mode == kEdit;
  split_button.active = mode == kSplit;
  preview_button.active = mode == kPreview;
  // A bar taller than the bounds leaves a height of 0, not a negative one.
  splitter.rect = {bounds.x, bounds.y + b, bounds.width, std::max(bounds.height - b, 0.0f)};
}

std::pair<bool, bool> ViewToggle::set_rect(Rect r) {
  bounds = r;
  layout();
  return {fixed, fixed || bar_hidden};
}

std::pair<bool, bool> ViewToggle::set_metrics(float h, float s, float g) {
  bar_height = h;
  button_size = s;
  button_gap = g;
  layout();
  return {fixed, fixed || bar_hidden};
}

void ViewToggle::set_bar_hidden(bool hidden) {
  bar_hidden = hidden;
  layout();
}

// Sets fixed, which no method here clears again: from then on the bar is gone and select_mode
// refuses every change.
void ViewToggle::set_mode(std::uint8_t m) {
  fixed = true;
  mode = m;
  layout();
}

bool ViewToggle::select_mode(std::uint8_t m) {
  if (fixed || m == mode || m > kPreview) return false;
  mode = m;
  layout();
  return true;
}

// Buttons are tried before the divider. A press on the current mode's button still answers that
// mode, although select_mode changes nothing.
std::uint8_t ViewToggle::on_press(float x, float y) {
  if (!fixed) {
    for (std::uint8_t m : {kEdit, kSplit, kPreview}) {
      const ui_paint::IconButton* b = button(m);
      if (b->enabled != 0 && b->rect.width > 0 && b->rect.contains(x, y)) {
        select_mode(m);
        return m;
      }
    }
  }
  // The splitter is asked in split mode only, since the other modes show no divider to grab.
  if (mode == kSplit && splitter.press(x, y)) return kDivider;
  return kNothing;
}

void ViewToggle::on_drag(float x, float y) {
  if (splitter.dragging != 1) return;
  splitter.drag_to(x, y);
  layout();
}

bool ViewToggle::tick(float dt) { return splitter.tick(dt); }

ViewPanes ViewToggle::panes() const {
  ViewPanes p;
  const float b = fixed || bar_hidden ? 0.0f : bar_height;
  p.bar = {bounds.x, bounds.y, bounds.width, b};
  switch (mode) {
    case kEdit:
      p.editor = splitter.rect;
      break;
    case kPreview:
      p.preview = splitter.rect;
      break;
    default: {
      p.editor = splitter.first_rect();
      p.preview = splitter.second_rect();
      Rect zone = splitter.divider_rect();
      // Widens the divider equally on both sides to the grab width: (11 - 1) / 2 = 5, so a divider
      // at x 200 gives a zone from 195 to 206. The clamp keeps the zone at least as wide as the
      // divider.
      const float e = std::max(splitter.hit_thickness - splitter.thickness, 0.0f) / 2;
      zone.x -= e;
      zone.width += 2 * e;
      p.divider = zone;
      break;
    }
  }
  return p;
}

}  // namespace ui_core
