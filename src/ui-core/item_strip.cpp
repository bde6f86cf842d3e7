// The item strip: sizes, layout, presses, drags and releases, settling.
#include "ui-core/item_strip.hpp"

#include <algorithm>
#include <cmath>

namespace ui_core {

namespace {

constexpr std::int64_t kDoublePressMs = 400;
constexpr float kDragStart = 3;

// Stands in until the first layout, when recompute_sizes works out the target from the real
// length.
float collapse_target_for_zero(bool at_end) { return at_end ? 0.0f : 28.0f; }

}  // namespace

ItemStripConfig ItemStripConfig::messages() { return {}; }

ItemStripConfig ItemStripConfig::issues() {
  ItemStripConfig c;
  c.min_first = 120;
  c.size = 180;
  // This also turns off the double-press path, which on_press takes only when single clicks do not
  // toggle.
  c.click_toggles = true;
  c.has_caret = true;
  return c;
}

ItemStripConfig ItemStripConfig::versions() {
  ItemStripConfig c;
  c.thickness = 7;
  c.hit_thickness = 7;
  c.min_first = 120;
  c.min_second = 96;
  c.size = 220;
  c.click_toggles = true;
  c.has_caret = true;
  c.owner_header = false;
  return c;
}

ItemStrip ItemStrip::make(const ItemStripConfig& c, std::string title) {
  ItemStrip s;
  s.title = std::move(title);
  s.splitter.target_fn = c.target_fn;
  s.splitter.thickness = c.thickness;
  s.splitter.hit_thickness = c.hit_thickness;
  s.splitter.min_first = c.min_first;
  s.splitter.min_second = c.min_second;
  s.splitter.collapse_duration = c.collapse_duration;
  s.splitter.blend_duration = c.collapse_duration;
  s.splitter.locked = c.locked != 0;
  s.splitter.axis = 1;
  s.splitter.fraction = 0.5f;
  s.splitter.scale = 1;
  s.splitter.fixed_target = collapse_target_for_zero(c.at_end);
  s.size = c.size;
  s.at_end = c.at_end;
  s.click_toggles = c.click_toggles;
  s.double_click_toggles = c.double_click_toggles;
  s.owner_header = c.owner_header;
  s.caret.icon_size = 16;
  s.caret.radius = 6;
  // Hits and hover need the value 1, so a caret set to 2 never reacts.
  s.caret.enabled = c.has_caret ? 1 : 2;
  s.apply_caret_rule();
  return s;
}

// The caret points up for a collapsed strip at the end or an open one at the start, and down
// otherwise. Code that changes the collapsed flag must call this afterwards, or the icon goes
// stale.
void ItemStrip::apply_caret_rule() { caret.icon = collapsed() == at_end ? "caret-up" : "caret-down"; }

void ItemStrip::set_collapsed(bool flag) {
  // A settle still running would write `pinned` again on the next tick and override the new state.
  settle.reset();
  splitter.pinned.reset();
  splitter.set_collapsed(flag);
  apply_caret_rule();
}

void ItemStrip::flip_animated() {
  settle.reset();
  // Only the flag flips and `blend` stays where it is, which leaves the change to be animated;
  // on_drag writes both to skip that.
  splitter.collapsed = !splitter.collapsed;
  splitter.blend_duration = splitter.collapse_duration;
  apply_caret_rule();
}

void ItemStrip::recompute_sizes() {
  const float T = available();
  const float hh = metrics.header_height;
  // Target and fraction place the divider from the start of the area, so a strip at the end needs
  // the remainder. With 600 available, a header of 28 and a size of 200, it gets 572 and 400/600;
  // a strip at the start gets 28 and 200/600.
  splitter.fixed_target = at_end ? std::max(T - hh, 0.0f) : hh;
  // An area of no length keeps the earlier fraction and avoids dividing by zero.
  if (T > 0) splitter.fraction = std::clamp(at_end ? (T - size) / T : size / T, 0.0f, 1.0f);
}

float ItemStrip::set_size(float height) {
  // There is no upper limit here: a size beyond the available length is remembered while the
  // fraction is clamped, and takes effect again when the area grows.
  size = std::isnan(height) ? height : std::max(height, metrics.header_height);
  recompute_sizes();
  return splitter.fraction;
}

Rect ItemStrip::section_rect() const { return at_end ? splitter.second_rect() : splitter.first_rect(); }
Rect ItemStrip::content_rect() const { return at_end ? splitter.first_rect() : splitter.second_rect(); }

// A section shorter than the header cuts the header down, which leaves the body a height of 0.
float ItemStrip::header_band() const { return std::min(metrics.header_height, section_rect().height); }

Rect ItemStrip::header_rect() const {
  const Rect S = section_rect();
  return {S.x, S.y, S.width, header_band()};
}

Rect ItemStrip::body_rect() const {
  const Rect S = section_rect();
  const float hb = header_band();
  return {S.x, S.y + hb, S.width, std::max(S.height - hb, 0.0f)};
}

void ItemStrip::layout(Rect bounds, float pixel_scale, const ItemStripMetrics& m) {
  // Only a change of font metrics needs a new label; a change of width is handled by
  // prepare_title.
  if (m.title_font_size != metrics.title_font_size || m.title_line_height != metrics.title_line_height ||
      m.title_weight != metrics.title_weight) {
    title_dirty = true;
  }
  metrics = m;
  splitter.rect = bounds;
  splitter.scale = pixel_scale;
  // Needs the new metrics and bounds set above, and must come before section_rect, which reads the
  // divider placed from these sizes.
  recompute_sizes();
  const Rect S = section_rect();
  const float hb = header_band();
  // With almost no header the buttons shrink to zero width, which on_press refuses to hit.
  const float B = hb > 1 ? m.button_size : 0.0f;
  const float step = B + m.button_gap;
  const float by = S.y + (hb - B) * 0.5f;
  // The right side fills inwards from the edge, the caret outermost. In a section 300 wide with
  // inset 8, button 20 and gap 4, the caret sits at 272 and the next button at 248.
  float next = S.x + S.width - m.inset - B;
  if (caret_present()) {
    caret.icon_size = m.icon_size;
    caret.rect = {next, by, B, B};
    next -= step;
  }
  for (StripEntry& e : right) {
    e.button.rect = {next, by, B, B};
    e.button.icon_size = m.icon_size;
    next -= step;
  }
  float lx = S.x + m.inset;
  for (StripEntry& e : left) {
    e.button.rect = {lx, by, B, B};
    e.button.icon_size = m.icon_size;
    lx += step;
  }
}

void ItemStrip::prepare_title(FontSystem& fonts) {
  if (owner_header) return;
  if (title_dirty || !title_label) {
    Label l = Label::make(title, metrics.title_font_size, metrics.title_line_height, fonts);
    l.set_weight(std::uint16_t(metrics.title_weight), fonts);
    title_label = std::move(l);
    title_dirty = false;
  }
  // Set on every call, because the room left depends on the section's width and the number of
  // buttons.
  title_label->max_width = title_rect()[2];
  title_label->layout(fonts);
}

std::array<float, 3> ItemStrip::title_rect() const {
  const Rect S = section_rect();
  const float hb = header_band();
  const float B = hb > 1 ? metrics.button_size : 0.0f;
  const float step = B + metrics.button_gap;
  const float right_n = float(right.size()) + (caret_present() ? 1.0f : 0.0f);
  // Uses the same button step as layout, so the two must stay in line. In a section 300 wide with
  // inset 8 and step 24, one left button and a caret leave 300 - 16 - 48 = 236. The floor of 10
  // keeps the width positive when buttons fill the header.
  const float limit = std::max(S.width - 2 * metrics.inset - float(left.size()) * step - right_n * step, 10.0f);
  return {S.x + metrics.inset + float(left.size()) * step, S.y + (hb - metrics.title_line_height) * 0.5f, limit};
}

bool ItemStrip::on_press(float x, float y, std::int64_t now_ms) {
  auto hit = [&](ui_paint::IconButton& b) { return b.enabled == 1 && b.rect.width > 0 && b.rect.contains(x, y); };
  // Buttons lie inside the header, so they are tried first; a press on one never starts a drag.
  if (caret_present() && hit(caret)) {
    caret.pressed = true;
    return true;
  }
  for (auto* list : {&left, &right}) {
    for (StripEntry& e : *list) {
      if (hit(e.button)) {
        e.button.pressed = true;
        return true;
      }
    }
  }
  const Rect S = section_rect();
  const float hb = header_band();
  const bool in_header = x >= S.x && x <= S.x + S.width && y >= S.y && y <= S.y + hb;
  if (!in_header && !divider_hit(x, y)) return false;
  if (!click_toggles && double_click_toggles) {
    // A second press counts from 1 to 399 ms after the first; an equal or earlier time does not.
    // Forgetting the time afterwards makes a third press begin a new pair.
    if (last_press && now_ms > *last_press && now_ms - *last_press < kDoublePressMs) {
      last_press.reset();
      flip_animated();
      return true;
    }
    last_press = now_ms;
  }
  // A locked strip still takes the press but starts no drag, so the release does not toggle it
  // through the header either.
  if (!splitter.locked) {
    const float c = content_height();
    if (settle) {
      settle.reset();
      // Grabbing the strip while it settles holds the divider where it is now, so it does not
      // jump.
      splitter.pinned = c;
    }
    drag = kPressed;
    press_point = {x, y};
    // The distance from divider to pointer; on_drag subtracts it so that the divider keeps its
    // place under the pointer.
    grab_offset = (y - splitter.rect.y) - c;
    size_at_press = size;
    moved = false;
    collapsed_at_press = collapsed();
  }
  return true;
}

void ItemStrip::on_drag(float x, float y) {
  if (drag == kIdle) return;
  if (!moved) {
    // Small jitter on either axis stays a click. Past the threshold the press also stops counting
    // as the first half of a double press.
    if (std::max(std::abs(x - press_point.first), std::abs(y - press_point.second)) < kDragStart) return;
    moved = true;
    last_press.reset();
  }
  const float T = available();
  const float hh = metrics.header_height;
  const float rel = y - splitter.rect.y - grab_offset;
  const float h = at_end ? std::max(T - rel, 0.0f) : rel;
  // The other section keeps its minimum, but the strip never gets less than its header. At the end
  // of 600 with min_first 120, a divider asked to go to 50 would give 550, is capped at 480 and
  // lands at 120.
  const float U = std::max(T - (at_end ? splitter.min_first : splitter.min_second), hh);
  drag_size = std::min(std::max(h, hh), U);
  drag = kDragging;
  splitter.pinned = at_end ? std::max(T - drag_size, 0.0f) : drag_size;
  const float m = at_end ? splitter.min_second : splitter.min_first;
  // Dragging below the section's own minimum collapses it at once, and pulling back opens it
  // again. Where the minimum is no larger than the header, a drag never collapses.
  const bool now_collapsed = drag_size < m && hh < m;
  if (now_collapsed != collapsed()) {
    splitter.collapsed = now_collapsed;
    // Written at its end value, because the pinned divider already follows the pointer and needs
    // no animation.
    splitter.blend = now_collapsed ? 1.0f : 0.0f;
    apply_caret_rule();
  }
}

void ItemStrip::end_pending(bool allow_click_toggle, float x, float y, StripRelease& result) {
  if (drag == kIdle) return;
  const bool was_drag = drag == kDragging;
  drag = kIdle;
  // A press that never became a drag is a click. It toggles only when released inside the header,
  // so a press on the part of the divider outside it does nothing.
  if (!moved || !was_drag) {
    splitter.pinned.reset();
    if (allow_click_toggle && click_toggles && header_rect().contains(x, y)) {
      flip_animated();
      result.clicked = true;
    }
    return;
  }
  if (collapsed()) {
    // Dropped while collapsed, the strip keeps its height from before the press for the next
    // opening. A strip of 200 dropped at 60 stores 200 and settles from 60 to the header height;
    // `pinned` stays set until tick finishes.
    size = size_at_press;
    recompute_sizes();
    settle = StripSettle{0, splitter.collapse_duration, drag_size};
  } else {
    size = std::max(drag_size, metrics.header_height);
    splitter.pinned.reset();
    splitter.collapsed = false;
    splitter.blend = 0;
    recompute_sizes();
  }
}

StripRelease ItemStrip::on_release(float x, float y) {
  StripRelease result;
  bool button_clicked = false;
  if (caret_present() && caret.pressed && caret.rect.contains(x, y)) {
    result.clicked = true;
    button_clicked = true;
    flip_animated();
  } else {
    for (auto* list : {&left, &right}) {
      if (button_clicked) break;
      for (StripEntry& e : *list) {
        if (e.button.pressed && e.button.enabled == 1 && e.button.rect.contains(x, y)) {
          result = {true, e.key};
          button_clicked = true;
          break;
        }
      }
    }
  }
  caret.pressed = false;
  for (auto* list : {&left, &right}) {
    for (StripEntry& e : *list) e.button.pressed = false;
  }
  if (!button_clicked) {
    // Only a release that clicked no button may end the press as a click on the header or a
    // resize.
    end_pending(true, x, y, result);
  } else if (drag != kIdle) {
    const bool was_drag = drag == kDragging;
    drag = kIdle;
    // The button click discards the drag: `size` is untouched, since on_drag writes only
    // drag_size.
    splitter.pinned.reset();
    if (was_drag && collapsed() != collapsed_at_press) {
      splitter.collapsed = collapsed_at_press;
      splitter.blend = collapsed_at_press ? 1.0f : 0.0f;
      apply_caret_rule();
    }
  }
  return result;
}

void ItemStrip::end_drag() {
  StripRelease ignored;
  // Ends the press like a release, with a collapsed drag still settling, but never toggles.
  // Clearing the pressed flags keeps a later release from counting as a click.
  end_pending(false, 0, 0, ignored);
  caret.pressed = false;
  for (auto* list : {&left, &right}) {
    for (StripEntry& e : *list) e.button.pressed = false;
  }
}

bool ItemStrip::tick(float dt) {
  bool moving = splitter.tick(dt);
  if (settle) {
    StripSettle& s = *settle;
    // A duration of zero or less finishes the settle in one step.
    s.progress = std::min(s.progress + (s.duration > 0 ? dt / s.duration : 1.0f), 1.0f);
    if (s.progress < 1) {
      const float p = s.progress;
      // Eases in and out: halfway from 60 to a header of 28 the height is 44.
      const float h = s.from + (metrics.header_height - s.from) * p * p * (3 - 2 * p);
      splitter.pinned = at_end ? available() - h : h;
      moving = true;
    } else {
      settle.reset();
      // Dropping the pin causes no jump, as the settle ends at the header height that fixed_target
      // also describes.
      splitter.pinned.reset();
    }
  }
  return moving;
}

bool ItemStrip::on_hover(float x, float y) {
  bool changed = false;
  auto update = [&](ui_paint::IconButton& b) {
    // A button disabled under the pointer loses its hover on the next call.
    const bool h = b.enabled == 1 && b.rect.contains(x, y);
    changed |= b.hover != h;
    b.hover = h;
  };
  if (caret_present()) update(caret);
  for (auto* list : {&left, &right}) {
    for (StripEntry& e : *list) update(e.button);
  }
  return changed;
}

bool ItemStrip::clear_hover() {
  // The caret and disabled buttons are cleared too, so no stale hover remains if one is shown or
  // enabled later.
  bool any = caret.hover;
  caret.hover = false;
  for (auto* list : {&left, &right}) {
    for (StripEntry& e : *list) {
      any |= e.button.hover;
      e.button.hover = false;
    }
  }
  return any;
}

}  // namespace ui_core
