// The agent monitor's panel painting: backgrounds, titles and banner, the
// overview column, the state panel's header and caption, the details panel
// and its tab contents, scrollbars, dividers and the notice strip. Reads
// the pane only; nothing here lays text out.
//
//   1. Colours and helpers
//   2. paint_panels
//   3. Scrollbars, icon buttons, placeholders
#include <algorithm>
#include <cmath>

#include "agent-pane/pane.hpp"
#include "ui-core/segmented.hpp"

namespace agent_pane {

// ---------------------------------------------------------------------------
// 1. Colours and helpers

namespace {

using ui_paint::Rgba;

Rgba word(std::uint32_t c) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), float(c >> 24) / 255.0f};
}
Rgba linear(const ui_paint::Linear& c) {
  Rgba r = Rgba::from_linear(c);
  r.a = c[3];
  return r;
}
Rgba with_alpha(Rgba c, float a) {
  c.a = a;
  return c;
}
float smooth(float f) { return (3 - 2 * f) * f * f; }

Rect inset_by(Rect r, float d) {
  return {r.x + d, r.y + d, std::max(r.width - 2 * d, 0.0f), std::max(r.height - 2 * d, 0.0f)};
}

void draw_label(ui_paint::Paint& p, const std::optional<Label>& l, float x, float y, Rect clip, Rgba c) {
  if (l) p.text(l->buffer, x, y, clip, c);
}

void draw_block(ui_paint::Paint& p, const TextBlock& b, float x, float y, Rect clip, Rgba c) {
  if (b.buffer) p.text(*b.buffer, x - b.scroll_x, y - b.scroll_y, clip, c);
}

ScrollRecord record_of(const ScrollView& v) {
  return {v.bar.dragging != 0, true, v.visibility, v.scroll.offset, v.scroll.viewport, v.scroll.content, v.track};
}

}  // namespace

void paint_scrollbar(const AgentPaneMetrics& m, ui_paint::Paint& painter, const AgentLook& look,
                     const ScrollRecord& r) {
  if (r.content - r.viewport <= 0.5f) return;
  const float track = r.vertical ? r.bar.height : r.bar.width;
  const float ratio = std::min(r.viewport / r.content, 1.0f);
  const float length = std::max(ratio * track, 18.0f);
  const float pos = r.offset / (r.content - r.viewport) * (track - length);
  const float t = m.thumb_thickness;
  Rgba colour;
  if (r.dragging) {
    colour = linear(look.palette.thumb_active);
  } else {
    const float e = smooth(r.fade);
    if (e <= 0.01f) return;
    colour = linear(look.palette.thumb);
    colour.a *= e;
  }
  const Rect thumb = r.vertical ? Rect{r.bar.right() - m.thumb_inset - t, r.bar.y + pos, t, length}
                                : Rect{r.bar.x + pos, r.bar.bottom() - m.thumb_inset - t, length, t};
  const float rad = std::min(look.palette.radius, t / 2);
  painter.fill_rounded_rect(thumb, {rad, rad, rad, rad}, colour);
}

void paint_icon_button(ui_paint::Paint& painter, const AgentLook& look, const ui_paint::IconButton& b,
                       std::uint32_t background) {
  if (b.rect.width <= 0) return;
  const auto lin = [](std::uint8_t v) { return std::pow(float(v) / 255.0f, 2.2f); };
  const bool dark = 0.2126f * lin(std::uint8_t(background >> 16)) + 0.7152f * lin(std::uint8_t(background >> 8)) +
                        0.0722f * lin(std::uint8_t(background)) <
                    0.5f;
  const bool strong = b.active || (b.pressed && b.hover);
  std::optional<Rgba> overlay;
  if (strong)
    overlay = dark ? Rgba{255, 255, 255, 0.12f} : Rgba{0x00, 0x00, 0x2D, 0.09f};
  else if (b.hover && !b.pressed)
    overlay = dark ? Rgba{255, 255, 255, 0.08f * 0.6f} : Rgba{0x00, 0x00, 0x33, 0.06f * 0.6f};
  if (overlay) {
    const float rad = std::min(look.palette.radius, 0.3f * b.rect.height);
    painter.fill_rounded_rect(b.rect, {rad, rad, rad, rad}, *overlay);
  }
  Rgba icon = strong ? linear(look.palette.accent)
                     : dark ? with_alpha(word(look.palette.text), 0.75f) : Rgba{0x60, 0x64, 0x6C, 1.0f};
  if (b.enabled == 0) icon.a *= 0.4f;
  const float in = 0.2f * b.rect.width;
  const Rect r = inset_by(b.rect, in);
  painter.icon(b.icon, r, b.rect, icon);
}

// ---------------------------------------------------------------------------
// 2. paint_panels

void AgentPane::paint_panels(ui_paint::Paint& painter, const AgentLook& look) {
  const AgentPaneMetrics& m = metrics;
  const ui_paint::Palette& pal = look.palette;
  const Rgba title = word(pal.text_strong), text = word(pal.text), secondary = word(pal.text_muted),
             muted = word(pal.text_faint);
  const float radius = pal.radius;
  const ui_paint::Radii radii{radius, radius, radius, radius};

  // Background and the agents panel.
  painter.fill_rect(bounds, linear(ui_paint::Linear{float(pal.clear[0]), float(pal.clear[1]), float(pal.clear[2]), 1}));
  const Rect a = agents_panel;
  painter.fill_rect(a, linear(pal.panel));
  draw_label(painter, agents_title, a.x + m.header_inset(), a.y + (m.header_height() - m.title_line()) / 2, a, title);
  draw_label(painter, banner_label, a.x + m.header_inset(), a.y + m.header_height(), a, secondary);
  agents_table.draw(painter);

  // Overview column.
  const Rect v = overview_scroll.viewport;
  float t = v.y - overview_scroll.scroll.offset;
  const OverviewDoc* doc = nullptr;
  bool placeholder = false;
  if (!preparer) {
    doc = inline_overview.get();
  } else if (!preparer->adopted || preparer->adopted->key.overview_revision != overview_revision ||
             preparer->adopted->key.look_generation != look_generation || !preparer->adopted->overview) {
    placeholder = true;
  } else {
    doc = preparer->adopted->overview.get();
  }
  if (placeholder) paint_text_placeholder(painter, look, v);
  if (doc) {
    if (doc->name) {
      painter.text(doc->name->buffer, v.x, t, v, title);
      t += m.small_gap() + m.body_line();
    }
    if (doc->description) {
      if (t <= v.bottom() && t + doc->description_height >= v.y) draw_block(painter, *doc->description, v.x, t, v, muted);
      t += m.filter_gap() + doc->description_height;
    }
    // The first section whose bottom reaches the viewport, one earlier.
    const auto& off = doc->offsets;
    std::size_t i = std::size_t(std::lower_bound(off.begin(), off.end(), v.y - t) - off.begin());
    if (i > 0) --i;
    for (; i < doc->sections.size(); ++i) {
      const float top = t + off[i];
      if (top > v.bottom()) break;
      const OverviewSectionDoc& s = doc->sections[i];
      if (top < v.y - s.height) continue;
      painter.text(s.title.buffer, v.x, top, v, secondary);
      if (s.line) painter.text(s.line->buffer, v.x, top + m.small_line(), v, text);
      if (s.block) draw_block(painter, *s.block, v.x, top + m.small_line(), v, text);
    }
    if (!doc->name) draw_label(painter, select_hint, v.x, v.y, v, muted);
  }
  if (preparer && preparer->failed_key) {
    const TextPrepKey key = current_key(look);
    if (*preparer->failed_key == key)
      paint_text_placeholder(painter, look, {v.x, v.bottom() - m.small_line(), v.width, m.small_line()});
  }
  paint_scrollbar(m, painter, look, record_of(overview_scroll));

  // State panel and chart area.
  const Rect sp = inset_by(state_panel, m.panel_padding());
  draw_label(painter, state_title, sp.x + m.header_inset(), sp.y + (m.header_height() - m.title_line()) / 2, sp,
             title);
  const std::uint32_t panel_word = ui_paint::Rgba::from_linear(pal.panel).argb();
  for (const ui_paint::IconButton* b : {&properties_button, &horizontal_button, &vertical_button})
    paint_icon_button(painter, look, *b, panel_word);
  const Rect c = chart_content;
  painter.fill_rounded_rect(c, radii, linear(pal.sunken));
  draw_label(painter, caption_label, c.x + m.panel_extra(), c.y + (c.height - m.body_line()) / 2, c, muted);

  // Details panel.
  const Rect dp = inset_by(details_panel, m.panel_padding());
  draw_label(painter, tab_title, dp.x + m.header_inset(), dp.y + (m.header_height() - m.title_line()) / 2, dp, title);
  const std::string_view icons[] = {"list-bullets", "brain", "sliders-horizontal"};
  ui_core::segmented::paint_icons(painter, tab_strip, icons, 0.2f, pal);
  const float top = dp.y + std::min(m.header_height(), dp.height);
  painter.fill_rounded_rect({dp.x, top, dp.width, std::max(dp.bottom() - top, 0.0f)}, radii, linear(pal.sunken));

  switch (tab) {
    case 2: {
      const Rect p = properties_scroll.viewport;
      if (parameters.empty()) {
        draw_label(painter, empty_label, p.x + m.content_inset(), p.y + m.content_inset(), p, muted);
      } else {
        const float row_h = m.body_line() + m.small_gap();
        const float name_w = std::max(0.4f * p.width, 40.0f);
        for (const auto& [i, row] : property_rows) {
          const float y = p.y + float(i) * row_h - properties_scroll.scroll.offset;
          if (y > p.bottom() || y + row_h < p.y) continue;
          painter.text(row.name.buffer, p.x + m.content_inset(), y, p, secondary);
          painter.text(row.value.buffer, p.x + m.content_inset() + name_w + m.filter_gap(), y, p, text);
        }
      }
      paint_scrollbar(m, painter, look, record_of(properties_scroll));
      break;
    }
    case 1: {
      memory_table.draw(painter);
      const Rect mv = memory_scroll.viewport;
      const TextBlock* block = nullptr;
      if (!preparer) {
        if (inline_memory) block = &*inline_memory;
        if (block) {
          TextBlock shown = *block;
          shown.scroll_y = memory_scroll.scroll.offset;
          draw_block(painter, shown, mv.x, mv.y, mv, text);
        }
      } else {
        const auto& ad = preparer->adopted;
        const bool usable = ad && ad->key.memory_wanted && ad->key.memory_revision == memory_revision &&
                            ad->key.memory_selection == selected_memory_entry &&
                            ad->key.memory_look_generation == look_generation &&
                            ad->key.colour_hash == colour_hash(look.tokens) && ad->memory_state == MemoryText::Ready;
        if (usable)
          draw_block(painter, *ad->memory, mv.x, mv.y, mv, text);
        else if (selected_memory_entry)
          paint_text_placeholder(painter, look, mv);
      }
      paint_scrollbar(m, painter, look, record_of(memory_scroll));
      if (memory_band && status_label) {
        const Rect s = memory_split.rect;
        const float y = s.bottom() + m.small_gap();
        painter.text(status_label->buffer, s.x + m.content_inset(), y, {s.x, y, s.width, m.small_line()}, muted);
      }
      break;
    }
    default: {
      const Rect f = filter_input.rect;
      painter.fill_rounded_rect(f, radii, linear(pal.field));
      const float ty = f.y + (f.height - m.small_line()) / 2;
      if (filter_input.input.text().empty()) {
        draw_label(painter, filter_placeholder, f.x + m.content_inset(), ty, f, muted);
      } else {
        painter.text(filter_input.input.editor.buffer(), f.x + filter_input.style.inset - filter_input.hscroll,
                     f.y + (f.height - filter_input.style.line_height) / 2, f, text);
      }
      const Rect box = system_events_box.rect;
      if (system_events_box.hover || system_events_box.pressed) {
        const Rect g = system_events_group;
        const float r = std::min(g.height / 2, radius);
        painter.fill_rounded_rect(g, {r, r, r, r}, linear(pal.selection));
      }
      const float br = std::min(0.3f * box.height, radius);
      painter.bordered_rounded_rect(box, 1, {br, br, br, br}, linear(pal.border_strong), linear(pal.field));
      if (system_events_box.toggled) {
        const float q = box.width / 4;
        painter.icon("check", inset_by(box, q), box, word(pal.accent_text));
      }
      draw_label(painter, system_events_label, box.right() + m.content_inset(),
                 box.y + (box.height - m.small_line()) / 2, tab_content, muted);
      const Rect list = events_list.rect;
      if (visible_events.empty()) {
        draw_label(painter, empty_label, list.x + m.content_inset(), list.y + m.content_inset(), list, muted);
      } else {
        for (const EventRowLabels& row : event_rows) {
          const float y = list.y + float(row.row) * m.event_row_height - events_list.scroll.offset;
          if (selected_event_row && *selected_event_row == row.row) {
            const float y0 = std::max(y, list.y), y1 = std::min(y + m.event_row_height, list.bottom());
            const float r = std::min(m.event_row_height / 2, radius);
            if (y1 > y0) painter.fill_rounded_rect({list.x, y0, list.width, y1 - y0}, {r, r, r, r}, linear(pal.selection));
          }
          const float x0 = list.x + m.content_inset(), y0 = y + 1;
          painter.text(row.title.buffer, x0, y0, list, muted);
          painter.text(row.time.buffer, x0 + std::max(row.title.natural_width, 56.0f) + m.filter_gap(), y0, list,
                       title);
          painter.text(row.detail.buffer, x0, y0 + m.small_line(), list, text);
        }
        const ui_core::Scroll& s = events_list.scroll;
        if (s.content > s.viewport) {
          const Rect tr = events_list.track;
          const float track = tr.height;
          const float length = std::max(std::min(s.viewport / s.content, 1.0f) * track, 18.0f);
          const float pos = s.offset / (s.content - s.viewport) * (track - length);
          const float th = m.thumb_thickness;
          const float e = smooth(events_list.hover_fade);
          Rgba colour = linear(events_list.scrollbar.dragging ? pal.thumb_active : pal.thumb);
          colour.a *= e;
          if (events_list.scrollbar.dragging || e > 0.01f) {
            const float r = std::min(th / 2, radius);
            painter.fill_rounded_rect({tr.right() - m.thumb_inset - th, tr.y + pos, th, length}, {r, r, r, r}, colour);
          }
        }
      }
      break;
    }
  }

  // Dividers.
  const Rgba divider = linear(pal.divider);
  painter.fill_rect(agents_split.divider_rect(), divider);
  painter.fill_rect(detail_split.divider_rect(), divider);
  painter.fill_rect(state_split.divider_rect(), divider);
  if (tab == 1) painter.fill_rect(memory_split.divider_rect(), divider);

  // Notice strip.
  if (notice_strip.height > 0.5f) {
    const Rect n = notice_strip;
    painter.fill_rect(n, linear(pal.warning_soft));
    draw_label(painter, notice_label, n.x + m.panel_padding(), n.y + (n.height - m.small_line()) / 2, n,
               word(pal.warning_text));
    paint_icon_button(painter, look, notice_close, ui_paint::Rgba::from_linear(pal.warning_soft).argb());
  }
}

// ---------------------------------------------------------------------------
// 3. Placeholders

void AgentPane::paint_text_placeholder(ui_paint::Paint& painter, const AgentLook& look, Rect r) const {
  if (!preparer) return;
  const bool failed = preparer->failed_key && *preparer->failed_key == current_key(look);
  const std::optional<Label>& l = failed ? failed_label : preparing_label;
  if (!l) return;
  painter.text(l->buffer, r.x, r.y, r, word(look.palette.text_faint));
}

}  // namespace agent_pane
