// The settings dialog. Sections:
//   1. rows and the window's state
//   2. geometry and pointer handling
//   3. painting
#include "modal-host/settings_window.hpp"

#include <algorithm>
#include <cmath>

#include "ui-core/caption.hpp"
#include "ui-core/segmented.hpp"

namespace modal_host {

using ui_paint::Rect;
using ui_paint::Rgba;

// ---------------------------------------------------------------------------
// 1. rows and the window's state

namespace {

ChoiceRow make_row(std::string_view title, std::vector<std::string_view> choices) {
  ChoiceRow row;
  row.title = title;
  row.strip = ui_core::SegmentStrip::with_len(choices.size());
  row.choices = std::move(choices);
  return row;
}

bool inside(Rect r, float x, float y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }

}  // namespace

void ChoiceRow::set_current(std::size_t choice) {
  if (choice < choices.size()) strip.selected = choice;
}

SettingsWindow SettingsWindow::make() {
  SettingsWindow w;
  w.frame = ui_core::FloatingFrame::new_sized("Settings", kSettingsWidth, kSettingsHeight);
  w.frame.min_size = {kSettingsWidth, kSettingsHeight};
  w.rows = {make_row("Theme", {"Light", "Dark", "Terminal"}), make_row("Size", {"S", "M", "L"}),
            make_row("Font", {"IBM Plex Sans", "Geist", "System default"}), make_row("Motion", {"Full", "Reduced"})};
  for (ChoiceRow& r : w.rows) {
    r.strip.selected.reset();
    // Each item is at least 64 wide; its label widens it once shaped.
    r.strip.set_widths(std::vector<float>(r.choices.size(), 64.f));
  }
  w.restyle = true;
  return w;
}

void SettingsWindow::close() {
  open = false;
  frame.close();
  teams_button.hover = teams_button.pressed = false;
  done_button.hover = done_button.pressed = false;
}

std::optional<std::size_t> SettingsWindow::take_pending(std::size_t row) {
  if (row >= rows.size()) return std::nullopt;
  return std::exchange(rows[row].pending, std::nullopt);
}

// ---------------------------------------------------------------------------
// 2. geometry and pointer handling

namespace {

// The window's measures at M, each scaled by the size's factor (and
// rounded, the text sizes apart): rows at y0, y0 + 38, y0 + 76, y0 + 114.
struct Measures {
  float row_step, strip_height, caption_width, inset, button_height, done_width, text_size, line_height, title_size,
      title_line, title_height, min_item, item_pad, min_teams, width, height;
};

Measures measures(float s) {
  const auto r = [s](float v) { return std::round(v * s); };
  return {r(38), r(28), r(72), r(16), r(28), r(76), 13 * s, r(18), 15 * s, r(20), r(34), r(64), r(28), r(76),
          r(kSettingsWidth), r(kSettingsHeight)};
}

// The frame's rect below its header: the rows and buttons are placed from
// its left and top edges.
Rect body_of(const ui_core::FrameRects& f, float header) {
  return {f.frame.x, f.frame.y + header, f.frame.width, std::max(f.frame.height - header, 0.f)};
}

float strip_width(const ui_core::SegmentStrip& strip) {
  float w = 0;
  for (float x : strip.widths) w += x;
  return w;
}

}  // namespace

SettingsLayout SettingsWindow::layout(Rect window) const {
  const Measures m = measures(scale);
  SettingsLayout L;
  L.frame = frame.rect(window);
  const Rect c = body_of(L.frame, frame.title_height);
  const float x0 = c.x + m.inset, y0 = c.y + m.inset;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float y = y0 + m.row_step * static_cast<float>(i);
    L.titles[i] = {x0, y, m.caption_width, m.strip_height};
    L.strips[i] = {x0 + m.caption_width, y, strip_width(rows[i].strip), m.strip_height};
  }
  L.people_title = {x0, y0 + 4 * m.row_step, m.caption_width, m.button_height};
  L.teams = {x0 + m.caption_width, y0 + 4 * m.row_step, teams_width, m.button_height};
  L.done = {L.frame.frame.right() - m.inset - m.done_width, L.frame.frame.bottom() - m.inset - m.button_height,
            m.done_width, m.button_height};
  return L;
}

void SettingsWindow::set_scale(float s) {
  if (!(s > 0) || s == scale) return;
  scale = s;
  restyle = true;
}

namespace {

void shape(std::optional<ui_core::Label>& label, std::string_view text, float size, float line, float max_width,
           text_engine::FontSystem& fonts) {
  label = ui_core::Label::make(std::string(text), size, line, fonts);
  label->max_width = max_width;
  label->layout(fonts);
}

void place(SettingsWindow& w, Rect window) {
  const SettingsLayout L = w.layout(window);
  for (std::size_t i = 0; i < w.rows.size(); ++i) w.rows[i].strip.rect = L.strips[i];
  w.teams_button.rect = L.teams;
  w.done_button.rect = L.done;
}

}  // namespace

void SettingsWindow::prepare(text_engine::FontSystem& fonts) {
  if (!std::exchange(restyle, false)) return;
  const Measures m = measures(scale);
  frame.title_font_size = m.title_size;
  frame.title_line_height = m.title_line;
  frame.title_height = m.title_height;
  shape(title_label, frame.title, frame.title_font_size, frame.title_line_height, m.width, fonts);
  shape(done_label, "Done", m.text_size, m.line_height, m.done_width, fonts);
  shape(people_label, "People", m.text_size, m.line_height, m.caption_width, fonts);
  shape(teams_label, "Teams & people\xE2\x80\xA6", m.text_size, m.line_height, 300 * scale, fonts);
  const auto item_width = [&](float label) { return std::max(m.min_item, std::ceil(label + m.item_pad)); };
  teams_width = std::max(m.min_teams, std::ceil(teams_label->shown_width + m.item_pad));
  float widest = teams_width;
  for (ChoiceRow& row : rows) {
    shape(row.title_label, row.title, m.text_size, m.line_height, m.caption_width, fonts);
    row.choice_labels.clear();
    std::vector<float> widths;
    for (std::string_view c : row.choices) {
      row.choice_labels.push_back(ui_core::Label::make(std::string(c), m.text_size, m.line_height, fonts));
      row.choice_labels.back().layout(fonts);
      widths.push_back(item_width(row.choice_labels.back().shown_width));
    }
    row.strip.set_widths(widths);
    widest = std::max(widest, strip_width(row.strip));
  }
  const float width = std::max(m.width, std::ceil(m.caption_width + 2 * m.inset + widest));
  frame.default_size = {width, m.height};
  frame.custom_size = std::pair{width, m.height};
  frame.min_size = {width, m.height};
}

bool SettingsWindow::pointer_move(Rect window, float x, float y) {
  if (!open) return false;
  if (frame.drag == ui_core::FrameDrag::Move || frame.drag == ui_core::FrameDrag::Resize)
    return frame.drag_to(window.x, window.y, x, y);
  place(*this, window);
  const SettingsLayout L = layout(window);
  bool changed = false;
  for (ChoiceRow& row : rows) changed |= row.strip.hover(x, y);
  const bool t = inside(L.teams, x, y), d = inside(L.done, x, y), cl = inside(L.frame.close, x, y);
  changed |= t != teams_button.hover || d != done_button.hover || cl != frame.close_hover;
  teams_button.hover = t;
  done_button.hover = d;
  frame.close_hover = cl;
  if (frame.drag == ui_core::FrameDrag::Close) frame.close_hot = cl;
  return changed;
}

bool SettingsWindow::pointer_down(Rect window, float x, float y) {
  if (!open) return false;
  place(*this, window);
  const SettingsLayout L = layout(window);
  // The frame first: its close button, title and edges.
  if (frame.on_press(L.frame.frame, x, y) != ui_core::kPressInside) return true;
  for (ChoiceRow& row : rows)
    if (row.strip.press(x, y)) return true;
  if (inside(L.done, x, y)) return done_button.pressed = true;
  if (inside(L.teams, x, y)) return teams_button.pressed = true;
  return true;
}

bool SettingsWindow::pointer_up(Rect window, float x, float y) {
  if (!open) return false;
  place(*this, window);
  const SettingsLayout L = layout(window);
  // 1. The close button, released on it.
  if (frame.drag == ui_core::FrameDrag::Close && frame.close_armed && inside(L.frame.close, x, y)) {
    frame.end_drag();
    frame.close_hot = frame.close_armed = false;
    close();
    return true;
  }
  // 2. A frame drag ends here.
  const bool dragged = frame.drag == ui_core::FrameDrag::Move || frame.drag == ui_core::FrameDrag::Resize;
  frame.end_drag();
  frame.close_hot = frame.close_armed = false;
  const bool teams = std::exchange(teams_button.pressed, false) && inside(L.teams, x, y);
  const bool done = std::exchange(done_button.pressed, false) && inside(L.done, x, y);
  if (dragged) {
    for (ChoiceRow& row : rows) row.strip.pressed.reset();
    return true;
  }
  // 3. A row's change: released on the item it pressed, which is enabled
  // and not already chosen.
  bool changed = false;
  for (ChoiceRow& row : rows) {
    const auto [hit, index] = row.strip.release(x, y);
    if (hit && index < row.choices.size() && row.strip.is_enabled(index) && row.strip.selected != index) {
      row.pending = index;
      changed = true;
    }
  }
  // 4, 5.
  if (teams) {
    teams_requested = true;
    close();
    return true;
  }
  if (done) {
    close();
    return true;
  }
  return changed;
}

// ---------------------------------------------------------------------------
// 3. painting

namespace {

Rgba argb(std::uint32_t c, float opacity) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), ui_paint::argb_alpha(c) * opacity};
}

void paint_button(ui_paint::Paint& p, const ui_paint::IconButton& b, ui_paint::ButtonKind kind,
                  const ui_core::Label& label, float line_height, const ui_paint::Palette& palette, float opacity) {
  // Pressed only while the pointer is still on it.
  const auto state = b.pressed && b.hover ? ui_paint::kButtonPressed
                     : b.hover            ? ui_paint::kButtonHover
                                          : ui_paint::kButtonNormal;
  const auto c = ui_paint::Palette::button_colours(palette, kind, state);
  const float R = palette.radius;
  const Rect r = b.rect;
  auto lin = [&](const auto& v) {
    Rgba x = Rgba::from_linear(v);
    x.a *= opacity;
    return x;
  };
  if (c.border) p.fill_rounded_rect({r.x - 1, r.y - 1, r.width + 2, r.height + 2}, {R + 1, R + 1, R + 1, R + 1}, lin(*c.border));
  p.fill_rounded_rect(r, {R, R, R, R}, lin(c.fill));
  if (c.overlay) p.fill_rounded_rect(r, {R, R, R, R}, lin(*c.overlay));
  p.text(label.buffer, r.x + (r.width - label.shown_width) * 0.5f, r.y + (r.height - line_height) * 0.5f, r,
         argb(c.text, opacity));
}

}  // namespace

void SettingsWindow::paint(ui_paint::Paint& p, Rect window, const ui_paint::Palette& palette,
                           text_engine::FontSystem& fonts) {
  if (frame.hidden()) return;
  prepare(fonts);
  place(*this, window);
  const float opacity = frame.opacity();
  const Measures m = measures(scale);
  const SettingsLayout L = layout(window);

  ui_core::caption::paint_surface(p, frame, L.frame.frame, palette, opacity);
  const auto [title_colour, muted] = ui_core::caption::frame_text_colours(frame, palette, opacity);
  p.text(title_label->buffer, L.frame.frame.x + m.inset,
         L.frame.frame.y + (frame.title_height - title_label->line_height) / 2, L.frame.frame, title_colour);
  ui_core::caption::paint_close(p, frame, L.frame.close, ui_core::CloseMetrics{}, palette, opacity);

  const Rect clip = L.frame.frame;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ChoiceRow& row = rows[i];
    p.text(row.title_label->buffer, L.titles[i].x, L.titles[i].y + (m.strip_height - m.line_height) / 2, clip, muted);
    ui_core::segmented::paint(p, row.strip, row.choice_labels, palette, opacity, fonts);
  }
  p.text(people_label->buffer, L.people_title.x, L.people_title.y + (m.button_height - m.line_height) / 2, clip, muted);
  paint_button(p, teams_button, ui_paint::ButtonKind::Default, *teams_label, m.line_height, palette, opacity);
  paint_button(p, done_button, ui_paint::ButtonKind::Primary, *done_label, m.line_height, palette, opacity);
}

}  // namespace modal_host
