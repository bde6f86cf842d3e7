// The grid's filter strip.
//
// Sections:
//   1. style and construction
//   2. typing and keys
//   3. pointer
//   4. filters and events
//   5. per-frame sync with the grid's columns
//   6. painting
#include "table-ui/filter_strip.hpp"

#include <algorithm>
#include <utility>

#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "table/panes.hpp"
#include "ui-paint/paint.hpp"

namespace table {
namespace {

// A key this recent holds the focus where it is while the pointer passes
// over other chips, so typing is not redirected mid-word.
constexpr std::uint64_t kFocusHoldMs = 300;
// Pointer slack on each side of a chip, and the band's margin above and
// below the chips.
constexpr double kHitSlack = 2;
constexpr float kBandMargin = 4;
// Chips stand this much narrower than their column, centred under it, so
// that neighbouring chips keep a gap.
constexpr float kChipGap = 4;

ui_paint::Rgba paint_colour(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

bool is_blank(std::string_view text) { return base::trim_white_space(text).empty(); }

// Without copying the text out: painting asks this of every chip each frame.
bool has_no_text(const ui_core::TextInput& input) {
  const text_engine::Buffer& b = input.editor.buffer();
  for (std::size_t i = 0; i < b.line_count(); ++i)
    if (!b.line_text(i).empty()) return false;
  return true;
}


}  // namespace

// ---------------------------------------------------------------------------
// 1. style and construction

ui_core::FieldStyle InputStyle::field_style() const {
  return {family, font_size, line_height, height, inset,
          {input_metrics[0], input_metrics[1], placeholder_size, placeholder_line_height}};
}

bool InputStyle::same_metrics(const InputStyle& o) const {
  return font_size == o.font_size && line_height == o.line_height && height == o.height && inset == o.inset &&
         input_metrics == o.input_metrics && placeholder_size == o.placeholder_size &&
         placeholder_line_height == o.placeholder_line_height;
}

FilterStrip FilterStrip::make(const InputStyle& style, FontSystem& fonts) {
  FilterStrip s;
  s.caption = ui_core::Label::make("", style.placeholder_size, style.placeholder_line_height, fonts);
  s.style = style;
  return s;
}

void FilterStrip::set_style(const InputStyle& new_style, FontSystem& fonts) {
  if (new_style.same_metrics(style)) return;
  style = new_style;
  caption.set_size(style.placeholder_size, style.placeholder_line_height, fonts);
  const ui_core::FieldStyle field = style.field_style();
  for (FilterChip& chip : chips) chip.input.apply_style(field, fonts);
}

void FilterStrip::relayout(FontSystem& fonts) {
  caption.refresh_ellipsis(fonts);
  for (FilterChip& chip : chips) {
    chip.input.input.reapply_family(fonts);
    chip.input.input.refresh_height(fonts);
  }
}

// ---------------------------------------------------------------------------
// 2. typing and keys

bool FilterStrip::key_recent(std::uint64_t now_ms) const {
  if (!last_key_at) return false;
  const std::uint64_t since = now_ms >= *last_key_at ? now_ms - *last_key_at : 0;
  return since < kFocusHoldMs;
}

void FilterStrip::type_char(char32_t c, std::uint64_t now_ms, FontSystem& fonts) {
  (void)fonts;  // inserting defers shaping to the next layout
  if (c < 32 || (c >= 127 && c <= 159)) return;
  if (chips.empty()) return;
  if (!editing) {
    editing = true;
    focus.reset();
    std::erase_if(events, [](const StripEvent& e) { return e.kind == StripEvent::Kind::Closed; });
  }
  std::size_t target = 0;
  if (hover) {
    if (!focus || *focus == *hover || !(key_recent(now_ms) || engaged)) {
      target = *hover;
    } else {
      target = *focus;
    }
  } else if (focus) {
    target = *focus;
  }
  target = std::min(target, chips.size() - 1);
  focus = target;
  last_key_at = now_ms;
  std::string utf8;
  base::utf8::append(utf8, c);
  chips[target].input.insert_text(utf8);
  collect();
}

bool FilterStrip::handle_key(StripKey key, std::uint64_t now_ms, FontSystem& fonts) {
  using K = StripKey::Kind;
  if (!editing) return false;
  // Escape closes whatever the focus: a strip that cannot be closed from
  // the keyboard would trap the user in filtering.
  if (key.kind == K::Escape) return clear(fonts);
  if (!focus) {
    if (key.kind == K::Tab && !chips.empty()) {
      focus = 0;
      return true;
    }
    return false;
  }
  if (*focus >= chips.size()) return false;
  ui_core::TextInput& input = chips[*focus].input.input;
  switch (key.kind) {
    case K::Backspace:
      input.backspace();
      collect();
      break;
    case K::Delete:
      input.delete_forward();
      collect();
      break;
    case K::Left:
      input.motion(text_engine::Motion::Left, false, fonts);
      break;
    case K::Right:
      input.motion(text_engine::Motion::Right, false, fonts);
      break;
    case K::Home:
      input.motion(text_engine::Motion::BufferStart, false, fonts);
      break;
    case K::End:
      input.motion(text_engine::Motion::BufferEnd, false, fonts);
      break;
    case K::SelectAll:
      input.select_all();
      break;
    case K::Tab: {
      const std::size_t n = chips.size();
      focus = key.backwards ? (*focus + n - 1) % n : (*focus + 1) % n;
      return true;  // moving between chips is not typing: no focus hold
    }
    case K::Escape:
      break;  // handled above
  }
  last_key_at = now_ms;
  return true;
}

bool FilterStrip::clear(FontSystem& fonts) {
  if (!editing) return false;
  for (FilterChip& chip : chips) chip.input.input.clear(fonts);
  editing = false;
  engaged = false;
  focus.reset();
  press.reset();
  collect();
  events.push_back({StripEvent::Kind::Closed, {}});
  return true;
}

// ---------------------------------------------------------------------------
// 3. pointer

bool FilterStrip::in_band(double y) const {
  if (chips.empty()) return false;
  const ui_paint::Rect& r = chips.front().input.rect;
  return y >= double(r.y) - kBandMargin && y < double(r.y) + double(r.height) + kBandMargin;
}

std::optional<std::size_t> FilterStrip::chip_under(double x) const {
  if (clip_right && x >= double(*clip_right)) return std::nullopt;
  // Left of the frozen edge the scrolled chips lie under the frozen columns:
  // only the frozen chips can be hit there.
  const std::size_t candidates =
      x >= double(frozen_edge) ? chips.size() : std::size_t(std::min<std::uint64_t>(frozen_count, chips.size()));
  for (std::size_t i = 0; i < candidates; ++i) {
    const ui_paint::Rect& r = chips[i].input.rect;
    if (double(r.x) - kHitSlack <= x && x < double(r.x) + double(r.width) + kHitSlack) return i;
  }
  return std::nullopt;
}

bool FilterStrip::pointer_down(double x, double y) {
  press.reset();
  if (chips.empty() || !editing || !in_band(y)) return false;
  if (clip_right && x >= double(*clip_right)) return false;
  if (const auto hit = chip_under(x)) {
    focus = *hit;
    engaged = true;
    press = *hit;
    pending_pointer = {*hit, x, PendingPointer::Kind::Click};
  }
  return true;
}

bool FilterStrip::pointer_move(double x, double y, std::uint64_t now_ms) {
  if (press) {
    pending_pointer = {*press, x, PendingPointer::Kind::Drag};
    return true;
  }
  hover = chips.empty() ? std::nullopt : chip_under(x);
  if (!editing || chips.empty() || !in_band(y)) engaged = false;
  if (hover && editing) {
    if (focus == hover) return false;
    if (focus && (key_recent(now_ms) || engaged)) return false;
    focus = hover;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// 4. filters and events

FilterSet FilterStrip::filters() const {
  FilterSet set;
  for (const FilterChip& chip : chips) {
    std::string text = chip.input.input.text();
    if (chip.is_global) {
      set.text = std::move(text);  // untrimmed: spaces may be what the user filters on
    } else if (!is_blank(text)) {
      set.columns.insert_or_assign(chip.column_key, std::move(text));
    }
  }
  return set;
}

void FilterStrip::collect() {
  FilterSet set = filters();
  // At most one Changed waits, always with the latest filters: the pane
  // applies only the state it finds, never each keystroke.
  for (StripEvent& e : events) {
    if (e.kind == StripEvent::Kind::Changed) {
      e.filters = std::move(set);
      return;
    }
  }
  events.push_back({StripEvent::Kind::Changed, std::move(set)});
}

std::optional<StripEvent> FilterStrip::pop_event() {
  if (events.empty()) return std::nullopt;
  StripEvent e = std::move(events.front());
  events.pop_front();
  return e;
}

// ---------------------------------------------------------------------------
// 5. per-frame sync with the grid's columns

void FilterStrip::sync(StripGrid& grid, FontSystem& fonts) {
  // Space.
  grid.header_band = strip_band_height(open, style.height);

  // Column geometry.
  frozen_count = grid.frozen_count;
  frozen_edge = grid.frozen_count > 0 ? grid.frozen_edge : -std::numeric_limits<float>::infinity();
  if (grid.right_gutter) {
    clip_right = grid.x + std::max(0.0f, grid.width - std::max(0.0f, grid.gutter_width));
  } else {
    clip_right.reset();
  }

  // Caption.
  if (grid.grouping_title != caption_source) {
    caption_source = grid.grouping_title;
    caption.set_text(caption_source);
  }

  // Reconcile: chips follow their columns by name and kind, keeping texts
  // and the focus; a dropped chip's filter must leave the filters too.
  // The common frame changes nothing: compare in place before building the
  // column list the reconciliation needs.
  const auto tree_flag = [&](std::size_t i) { return i == 0 && grid.first_leaf_is_tree; };
  bool same = chips.size() == grid.columns.size();
  for (std::size_t i = 0; same && i < chips.size(); ++i)
    same = chips[i].column_key == grid.columns[i].name && chips[i].is_global == tree_flag(i);
  if (!same) {
    std::vector<StripColumn> wanted;
    wanted.reserve(grid.columns.size());
    for (std::size_t i = 0; i < grid.columns.size(); ++i) wanted.push_back({grid.columns[i].name, tree_flag(i)});
    const ui_core::FieldStyle field = style.field_style();
    const bool dropped_text = reconcile_chips(
        chips, focus, std::span<const StripColumn>(wanted),
        [&](const StripColumn& c) {
          return FilterChip{ui_core::TextField::make("", "", nullptr, field, fonts), c.name, c.tree_column};
        },
        [](const FilterChip& chip) { return chip.input.input.text(); }, is_blank);
    if (dropped_text) collect();
  }
  // A focus set from outside may name no chip; keys would then be refused.
  if (focus && *focus >= chips.size()) focus.reset();

  // Geometry.
  const std::size_t placed = std::min(grid.columns.size(), chips.size());
  for (std::size_t i = 0; i < placed; ++i) {
    const StripGrid::Column& c = grid.columns[i];
    chips[i].input.rect = {c.x + kChipGap * 0.5f, grid.band_top + kBandMargin, std::max(0.0f, c.width - kChipGap),
                           style.height};
  }

  // The pointer action waits for this frame's geometry, then is spent.
  const PendingPointer p = std::exchange(pending_pointer, PendingPointer{});
  if (p.kind != PendingPointer::Kind::None && p.chip < chips.size()) {
    ui_core::TextField& f = chips[p.chip].input;
    if (p.kind == PendingPointer::Kind::Drag) {
      f.drag_to(float(p.x), f.rect.y, fonts);
    } else {
      f.click_at(float(p.x), f.rect.y, fonts);
    }
  }

  // Layout only while the band shows.
  if (open > 0) {
    for (FilterChip& chip : chips) chip.input.layout(fonts);
    caption.layout(fonts);
  }
}

// ---------------------------------------------------------------------------
// 6. painting

void FilterStrip::paint(ui_paint::Paint& painter, const TableStyle& colours, ui_paint::Rect r) const {
  if (!(r.height > 0) || !(r.width > 0)) return;
  painter.fill_rect(r, paint_colour(colours.zebra));
  const float radius = std::min(std::max(colours.corner_radius, 0.0f), style.height * 0.5f);
  const ui_paint::Radii radii{radius, radius, radius, radius};
  for (std::size_t i = 0; i < chips.size(); ++i) {
    const FilterChip& chip = chips[i];
    const ui_core::TextField& field = chip.input;
    const ui_paint::Rect& c = field.rect;

    // Scrolled chips never draw over the frozen ones.
    ui_paint::Rect region = r;
    if (i >= frozen_count && frozen_edge > r.x) {
      region.x = frozen_edge;
      region.width = std::max(0.0f, r.x + r.width - frozen_edge);
    }
    const ui_paint::Rect visible = ui_paint::intersect(c, {region.x, r.y, region.width, r.height});
    if (!ui_paint::non_empty(visible)) continue;
    const bool focused = focus == i;
    painter.bordered_rounded_rect(visible, 1, radii, paint_colour(focused ? colours.focus : colours.rule),
                                  paint_colour(colours.surface));

    const float inset = style.inset;
    const ui_paint::Rect text_box = ui_paint::intersect({c.x + inset, c.y, std::max(0.0f, c.width - 2 * inset), c.height}, visible);
    if (!ui_paint::non_empty(text_box)) continue;
    const float ty = c.y + (c.height - style.line_height) * 0.5f;

    if (focused && field.selection_span) {
      const auto [sx, sw] = *field.selection_span;
      const ui_paint::Rect sel = ui_paint::intersect({c.x + inset + sx, ty, sw, style.line_height}, text_box);
      if (ui_paint::non_empty(sel)) painter.fill_rect(sel, paint_colour(colours.selection));
    }
    if (chip.is_global && has_no_text(field.input)) {
      painter.text(caption.buffer, text_box.x, c.y + (c.height - style.placeholder_line_height) * 0.5f, text_box,
                   paint_colour(colours.muted_text));
    } else {
      painter.text(field.input.editor.buffer(), c.x + field.input.inset - field.hscroll, ty, text_box,
                   paint_colour(colours.text));
    }
    if (focused) {
      const ui_paint::Rect caret = ui_paint::intersect({c.x + inset + field.caret_x, ty, 1, style.line_height}, text_box);
      if (ui_paint::non_empty(caret)) painter.fill_rect(caret, paint_colour(colours.text));
    }
  }
}

}  // namespace table
