/*
 * Turns a member list and a title into cached text labels and tile records, then draws them and
 * reports where the pointer can hit them. The setters compare their input with the stored values
 * and merely raise dirty flags. The layout step consumes those flags, shapes the labels and copies
 * metrics and colours into the bar. Painting and the rectangle queries are const and work from
 * these stored values, so they describe the last layout, and a change made by a setter shows after
 * the next one.
 */
#include "hub/header.hpp"

#include <algorithm>
#include <cmath>

#include "fmt/format.h"
#include "hub/rail_paint.hpp"
#include "ui-core/layout.hpp"

namespace hub {

namespace {

// A missing label counts as zero width, so callers can add widths without testing for it.
float label_width(const std::optional<ui_core::Label>& l) { return l ? l->shown_width : 0; }

float centred(ui_paint::Rect r, const ui_core::Label& l) { return r.y + (r.height - l.line_height) / 2; }

// Rounded to whole pixels: at an avatar size of 24, 14.88 becomes 15.
float robot_size(float c) { return std::round(0.62f * c); }

}  // namespace

std::optional<std::string> HeaderBar::title_text_of(std::uint8_t kind, std::string_view name) {
  switch (kind) {
    case kNoTitle: return std::nullopt;
    case kChannel: return fmt::format("#  {}", name);
    case kMailbox: return fmt::format("@  {}", name);
    default: return std::string(name);
  }
}

// Agents add to the count and get no tile; the other members become avatar sources in member
// order. An unchanged list returns before the dirty flag is raised, so feeding the same view again
// costs no label shaping.
void HeaderBar::set_members(std::span<const Member> members) {
  std::vector<AvatarSource> sources;
  std::uint64_t agents = 0;
  for (const Member& m : members) {
    agents += m.is_agent ? 1 : 0;
    if (m.is_agent) continue;
    sources.push_back(AvatarSource{identity_core::AvatarKey::of(principal_of(m.kind, m.key)), m.name, m.avatar});
  }
  if (sources == tile_sources && agents == agent_count) return;
  tile_sources = std::move(sources);
  agent_count = agents;
  members_dirty = true;
}

// Compares the decorated text and not the raw name, so a change of kind alone, such as channel to
// mailbox, also rebuilds the label.
void HeaderBar::set_title(std::uint8_t kind, std::string_view name) {
  std::optional<std::string> text = title_text_of(kind, name);
  if (text == title_text) return;
  title_text = std::move(text);
  title_dirty = true;
}

float HeaderBar::strip_width() const {
  return ui_core::avatar::stack_width(tile_sources.size(), kHeaderTiles, font_size);
}

// Icon, the 4 between icon and count, and 6 of padding at each end. With size 24 and a count 8
// wide this gives 15 + 4 + 6 + 8 + 6 = 39. The painter adds up the same parts itself, so change
// both together or the hit area drifts from the drawing.
float HeaderBar::pill_width() const {
  if (!agents_label) return 0;
  return robot_size(font_size) + 4 + 6 + agents_label->shown_width + 6;
}

void HeaderBar::layout(const table::TableStyle& style, const HeaderMetrics& m, float rail_width, float middle_width,
                       float panel_width, ui_core::FontSystem& fonts) {
  const float c = m.avatar_size;
  // 1. Captions, rebuilt with new metrics.
  if (!metrics_cached || cached_size != m.caption_size || cached_line != m.caption_line) {
    // Dropping the captions makes the two checks below build them again. The title and member
    // labels go through their dirty flags instead, because their text has to be formatted anew
    // from the stored sources.
    rail_caption.reset();
    panel_caption.reset();
    if (title_text) title_dirty = true;
    members_dirty = true;
    metrics_cached = true;
    cached_size = m.caption_size;
    cached_line = m.caption_line;
  }
  if (!rail_caption) rail_caption = ui_core::Label::make("Channels", m.caption_size, m.caption_line, fonts);
  if (!panel_caption) panel_caption = ui_core::Label::make("Members", m.caption_size, m.caption_line, fonts);
  // 2. Title.
  if (title_dirty) {
    title_dirty = false;
    if (title_text)
      title_label = ui_core::Label::make(*title_text, m.caption_size, m.caption_line, fonts);
    else
      title_label.reset();
  }
  // 3.
  font_size = c;
  // The avatar size is stored before the widths are taken further down, because both width methods
  // read it from the bar and not from the metrics argument.
  pill_radius = c / 3;
  gap = m.gap;
  // 4. Tiles.
  if (members_dirty) {
    members_dirty = false;
    tiles.clear();
    // Initials are 5/12 of the tile: a 24 pixel tile gets 10 pixel text on a 12 pixel line.
    const float s = c * 5 / 12;
    const std::size_t n = std::min(tile_sources.size(), kHeaderTiles);
    for (std::size_t i = 0; i < n; ++i) {
      const AvatarSource& src = tile_sources[i];
      AvatarTile t{ui_core::Label::make(ui_core::initials(src.name), s, s * 1.2f, fonts),
                   std::size_t(identity_core::AvatarKey::bucket(src.key.principal(), 6)), src.picture};
      t.initials.layout(fonts);
      tiles.push_back(std::move(t));
    }
    if (tile_sources.size() > kHeaderTiles) {
      // Counts the people beyond the nine tiles: twelve sources give "+3".
      more_label = ui_core::Label::make(fmt::format("+{}", tile_sources.size() - kHeaderTiles), s, s * 1.2f, fonts);
      more_label->layout(fonts);
    } else {
      more_label.reset();
    }
    if (agent_count != 0) {
      agents_label = ui_core::Label::make(fmt::format("{}", agent_count), m.small_size, m.small_line, fonts);
      agents_label->layout(fonts);
    } else {
      agents_label.reset();
    }
    laid_out_count = tile_sources.size();
  }
  // 5.
  inset = m.inset;
  // 6, 7. Widths.
  const float strip = strip_width();
  const float pill = pill_width();
  // The gap counts only when both parts are present, so a lone pill or a lone stack takes just its
  // own width.
  const float right = pill + strip + (pill > 0 && strip > 0 ? gap : 0);
  // With the rail collapsed the caption moves into the middle column, so it is limited to a third
  // of that column but never below 60.
  rail_caption->max_width = rail_width > 0.5f ? std::max(rail_width - 2 * inset, 0.0f) : std::max(middle_width / 3, 60.0f);
  rail_caption->layout(fonts);
  panel_caption->max_width = std::max(panel_width - 2 * inset, 0.0f);
  panel_caption->layout(fonts);
  if (title_label) {
    // The title gives way to the members at the right. For a middle of 600, inset 14, gap 6 and a
    // right part of 100, it gets 600 - 28 - 106 = 466; a negative result becomes 0.
    title_label->max_width = std::max(middle_width - 2 * inset - (right > 0 ? gap + right : 0), 0.0f);
    title_label->layout(fonts);
  }
  // 8. Colours and look values.
  const RowColours rc = RowColours::of(style);
  colours = HeaderColours{rc.surface, rc.surface, rc.border, rc.hover, rc.border, rc.text, rc.hover,
                          rc.secondary_text, rc.folder_badge, rc.initials_text, rc.avatars};
  close_size = m.close_size;
  close_margin = m.close_margin;
  icon_size = m.icon_size;
}

std::optional<ui_paint::Rect> HeaderBar::close_rect(ui_paint::Rect panel) const {
  // With the default margin 8 and size 24, a panel narrower than 32 has no button. A panel 300
  // wide puts it at 268 from the panel's left edge.
  if (panel.width < close_margin + close_size) return std::nullopt;
  return ui_paint::Rect{panel.x + panel.width - close_margin - close_size, panel.y + (panel.height - close_size) / 2,
                        close_size, close_size};
}

void HeaderBar::paint(ui_paint::Paint& painter, ui_paint::Rect rail, ui_paint::Rect middle,
                      std::optional<ui_paint::Rect> panel) const {
  // Draws from left to right and back to front: grounds first, then the hover fill beneath the
  // title, then text. Two cursors share the middle column: one moves right past the rail caption,
  // the other moves left from the far edge past the pill and decides whether the stack still fits.
  const float p = inset, c = font_size;
  const bool rail_shown = rail.width > 0.5f;
  // 1. Grounds.
  if (rail_shown) painter.fill_rect(rail, colours.rail_header);
  painter.fill_rect(middle, colours.header);
  painter.fill_rect({middle.x, middle.y + middle.height - 1, middle.width, 1}, colours.rule);
  if (panel) painter.fill_rect(*panel, colours.header);
  // 2. Rail caption.
  if (rail_shown && rail_caption)
    painter.text(rail_caption->buffer, rail.x + p, centred(rail, *rail_caption), rail, colours.text);
  // 3. Title hover.
  if (title_hovered) {
    if (const auto r = title_rect(middle, rail_shown))
      painter.fill_rounded_rect_uniform({r->x, r->y + 6, r->width, std::max(r->height - 12, 0.0f)}, 6, colours.hover);
  }
  // 4. Title.
  float start = middle.x + p;
  if (!rail_shown && rail_caption && rail_toggle) {
    painter.text(rail_caption->buffer, start, centred(middle, *rail_caption), middle, colours.text);
    start += rail_caption->shown_width + 10;
  }
  if (title_label) painter.text(title_label->buffer, start, centred(middle, *title_label), middle, colours.text);
  // 5, 6. Panel caption and close button.
  if (panel) {
    if (panel_caption)
      painter.text(panel_caption->buffer, panel->x + p, centred(*panel, *panel_caption), *panel, colours.text);
    if (const auto b = close_rect(*panel)) {
      if (close_hovered) painter.fill_rounded_rect_uniform(*b, 6, colours.hover);
      painter.icon("x", {b->x + (b->width - icon_size) / 2, b->y + (b->height - icon_size) / 2, icon_size, icon_size},
                   *b, colours.icon);
    }
  }
  // 7. Members: the agent pill, then the avatar stack.
  if (!members_shown) return;
  float r = middle.x + middle.width - p;
  const float ty = middle.y + (middle.height - c) / 2;
  if (agents_label) {
    const float w = robot_size(c);
    const float a = w + 6 + 4 + agents_label->shown_width + 6;
    r -= a;
    painter.bordered_rounded_rect({r, ty, a, c}, 1, {c / 3, c / 3, c / 3, c / 3}, colours.pill_outline,
                                  colours.pill_fill);
    painter.icon("robot", {r + 6, middle.y + (middle.height - w) / 2, w, w}, middle, colours.icon);
    painter.text(agents_label->buffer, r + 6 + w + 4, centred(middle, *agents_label), middle, colours.text);
    r -= gap;
  }
  const float strip = strip_width();
  // The stack is left out as a whole when it would reach back over the title's starting point.
  // This tests where the title starts, not where its text ends.
  if (tile_sources.empty() || start > r - strip) return;
  const std::vector<ui_core::AvatarSlot> slots = ui_core::avatar::stack_layout(tile_sources.size(), kHeaderTiles, c);
  const float radius = c / 3;
  // Pictures are layer shapes, drawn after the solid geometry: once one is
  // in the strip, the later slots' separators and fills are layer shapes
  // too, so each slot still overlaps the one before it.
  bool pictured = false;
  auto fill = [&](ui_paint::Rect rect, ui_paint::Rgba colour) {
    if (pictured)
      painter.layer_fill_rounded_rect(rect, {radius, radius, radius, radius}, colour);
    else
      painter.fill_rounded_rect_uniform(rect, radius, colour);
  };
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Slot positions are relative to the stack, whose right edge sits at the cursor left by the
    // pill.
    const float x = r - strip + slots[i].rect.x;
    const ui_paint::Rect slot{x, ty + slots[i].rect.y, slots[i].rect.width, slots[i].rect.height};
    // A backing in the header colour, 2 pixels wider on the left, cuts a visible edge between this
    // tile and the one it overlaps.
    if (i > 0) fill({x - 2, slot.y, slot.width + 2, slot.height}, colours.header);
    // Kind 1 is the "+n" slot. The index test also keeps a slot without a prepared tile from
    // reading past the vector.
    if (slots[i].kind == 1 || i >= tiles.size()) {
      fill(slot, colours.default_avatar);
      if (more_label)
        painter.text(more_label->buffer, x + (c - more_label->shown_width) / 2, ty + (c - more_label->line_height) / 2,
                     slot, colours.initials);
      continue;
    }
    const AvatarTile& t = tiles[i];
    fill(slot, t.slot < 6 ? colours.avatars[t.slot] : colours.default_avatar);
    if (t.picture) {
      painter.image(t.picture->hash(), slot, slot, radius, 1);
      // Set after the image is drawn, so this tile's own fill still used the earlier mode and the
      // switch starts with the next slot.
      pictured = true;
    } else {
      painter.text(t.initials.buffer, x + (c - t.initials.shown_width) / 2, ty + (c - t.initials.line_height) / 2,
                   slot, colours.initials);
    }
  }
}

// No rectangle exists unless the title acts as the rail toggle, which also keeps the hover fill in
// the painter from appearing. With the rail hidden, the caption and its 10 pixel gap belong to the
// same hit area.
std::optional<ui_paint::Rect> HeaderBar::title_rect(ui_paint::Rect middle, bool rail_shown) const {
  if (!rail_toggle) return std::nullopt;
  float w = label_width(title_label);
  if (!rail_shown && rail_caption) w += 10 + rail_caption->shown_width;
  if (!(w > 0)) return std::nullopt;
  // Reaches 6 pixels beyond the text on both sides and covers the full height of the bar.
  return ui_paint::Rect{middle.x + inset - 6, middle.y, w + 12, middle.height};
}

std::optional<ui_paint::Rect> HeaderBar::members_rect(ui_paint::Rect middle) const {
  if (!members_shown) return std::nullopt;
  const float p = inset;
  const float pill = pill_width();
  float strip = strip_width();
  const float right = middle.x + middle.width - p;
  // When the stack would cross the left inset it drops out of the hit area, leaving the pill alone
  // to be hit.
  if (right - (pill > 0 ? pill + gap : 0) - strip < middle.x + p) strip = 0;
  const float total = pill + strip + (pill > 0 && strip > 0 ? gap : 0);
  if (!(total > 0)) return std::nullopt;
  // Adding the inset stretches the area to the column's right edge, so the margin beside the last
  // tile reacts too.
  return ui_paint::Rect{right - total, middle.y, total + p, middle.height};
}

}  // namespace hub
