// The subscription detail card.
//
// Sections: construction and metrics; set (rows, section, picker); layout
// and scrolling; paint; pointer.
#include "wire-pane/card.hpp"

#include <algorithm>
#include <cmath>

#include "dataview-config/kit.hpp"
#include "dataview/draft.hpp"
#include "identity-core/directory.hpp"
#include "table-ui/palette_style.hpp"
#include "table-ui/pane_labels.hpp"
#include "text-engine/unicode.hpp"
#include "ui-core/layout.hpp"
#include "wire-pane/common.hpp"
#include "wire/describe.hpp"

namespace wire_pane {

namespace {

// Stands in for a value the row lacks: an empty topic, no next fire, or an owner that can't be
// resolved.
constexpr std::string_view kDash = "\u2014";

ui_core::Label make_label(std::string_view text, float size, float line, FontSystem& fonts,
                          float max_width = std::numeric_limits<float>::infinity()) {
  return common::label(text, size, line, fonts, 400, max_width);
}

// All four edges count as inside, so an empty Rect at the origin still contains the point (0, 0).
// That is why the button tests also ask for a width above zero.
bool inside(Rect r, float x, float y) { return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and metrics

DetailCard DetailCard::make(FontSystem& fonts) {
  DetailCard c{.picker = dataview_config::FieldPicker::make(fonts)};
  c.picker.place(dataview_config::PanelMetrics::preset(1), fonts);
  c.publish_button.icon = "arrow-clockwise";
  c.cancel_button.icon = "trash";
  c.build_fixed_labels(fonts);
  return c;
}

// Builds the labels whose text doesn't depend on the selected row. They depend on the metrics and
// fonts alone, so set_metrics and apply_look both come back here. layout sizes the two buttons
// from the label widths measured here, so it has to run again after a rebuild.
void DetailCard::build_fixed_labels(FontSystem& fonts) {
  const auto& m = metrics;
  request_heading = common::label("REQUEST", m.bar.heading_size, m.bar.heading_line, fonts, m.bar.heading_weight);
  publish_label = make_label("Publish now", m.body_size, m.body_line, fonts);
  cancel_label = make_label("Cancel schedule", m.body_size, m.body_line, fonts);
  working_label = make_label("working\u2026", m.small_size, m.small_line, fonts);
  empty_label = make_label("Select a subscription or a signal", m.body_size, m.body_line, fonts);
}

// Rebuilds only what hangs on the metrics themselves. The rows, title and section lines keep the
// sizes they were built with until the next set, and the rectangles keep theirs until the next
// layout.
void DetailCard::set_metrics(const pane_metrics::PaneMetrics& m, FontSystem& fonts) {
  if (m == metrics) return;
  metrics = m;
  // The minimum is taken in 64 bits, before the narrowing. A size of 5 gives preset 2, and so does
  // 4294967296, which would wrap to 0 if it were cast first.
  picker.place(dataview_config::PanelMetrics::preset(std::uint32_t(std::min<std::uint64_t>(m.size, 2))), fonts);
  // With the key gone, the next set can't take the picker for already filled, so it loads the
  // fields again even for the same row and spec.
  request_key.reset();
  build_fixed_labels(fonts);
  dirty = true;
}

// Unlike set_metrics this leaves request_key alone, so the picker keeps its loaded fields. The
// row, title and section labels only get their ellipsis refreshed, while the fixed labels are
// built anew.
void DetailCard::apply_look(FontSystem& fonts) {
  picker.apply_look(fonts);
  build_fixed_labels(fonts);
  for (CardRow& r : rows) {
    r.key.refresh_ellipsis(fonts);
    r.value.refresh_ellipsis(fonts);
  }
  for (auto* l : {&title, &subtitle, &section_heading})
    if (*l) (*l)->refresh_ellipsis(fonts);
  for (ui_core::Label& l : section_lines) l.refresh_ellipsis(fonts);
  dirty = true;
}

// ---------------------------------------------------------------------------
// Set

void DetailCard::add_row(std::string_view key, std::string_view value, RowTone tone, float value_width,
                         FontSystem& fonts) {
  // Both width limits are fixed when the row is built, and layout doesn't change them. The order
  // of the add_row calls is the order on screen, since paint places each row by its index.
  rows.push_back({make_label(key, metrics.body_size, metrics.body_line, fonts, metrics.label_column),
                  make_label(value, metrics.body_size, metrics.body_line, fonts, value_width), tone});
}

// Rebuilds everything that depends on the row; a null row empties the card. The widths come from
// the rect of the last layout, so that should be current before the call. layout has to follow,
// because the number of rows, the section and the picker decide where things lie. Neither the row
// nor the directory pointer is kept.
void DetailCard::set(const wire::WireSchedule* row, const std::optional<std::string>& next_fire,
                     const identity_core::Directory* directory, std::span<const ChannelChoice> channel_names,
                     bool is_busy, FontSystem& fonts) {
  dirty = true;
  busy = is_busy;
  publish_button.enabled = cancel_button.enabled = busy ? 0 : 1;
  rows.clear();
  section_lines.clear();
  section_heading.reset();
  // request_key survives an empty selection. Choosing the same subscription again with an equal
  // spec therefore finds the picker still filled and skips the reload.
  if (row == nullptr) {
    selected_id.reset();
    owner.reset();
    initials.reset();
    title.reset();
    subtitle.reset();
    picker_shown = false;
    scroll = {};
    return;
  }
  const auto& m = metrics;
  // Another row starts at its top.
  if (selected_id != row->id) scroll.offset = 0;
  // Assigned only after the comparison above. A refresh of the same row keeps its scroll offset,
  // which layout then clamps to the new content.
  selected_id = row->id;
  // What remains for values beside the label column. With a width of 400, space6 of 16, a label
  // column of 100 and space4 of 8 it is 400 - 32 - 100 - 8 = 260. A width of 200 would leave 60,
  // so the floor of 120 applies and paint cuts the overhang at the rows' block.
  const float value_w = std::max(120.0f, rect.width - 2 * m.spacing.space6 - m.label_column - m.spacing.space4);
  const std::string topic = row->feed.topic.empty() ? std::string(kDash) : row->feed.topic;
  const auto named = std::find_if(channel_names.begin(), channel_names.end(),
                                  [row](const ChannelChoice& c) { return c.id == row->feed.channel; });
  // A channel missing from the choices is shown by its raw id.
  const std::string channel = named != channel_names.end() ? named->name : row->feed.channel;
  owner.reset();
  initials.reset();
  // The owner stays empty when the row names none, when there is no directory, or when the
  // directory doesn't know the id. All three end in the same faint dash, and paint then starts the
  // title at the header's left edge.
  if (row->owner && directory != nullptr) {
    if (auto user = directory->by_id(identity_core::UserId{*row->owner})) {
      owner = OwnerCell{identity_core::AvatarKey::of(user->principal), person_name(*user),
                        user->photo == identity_core::PhotoState::Present};
      if (!owner->has_image) {
        // The size follows the avatar and never drops below 8: a card_header of 40 gives 16.8,
        // rounded to 17, while 16 gives 7 and so 8. The huge width keeps the initials from being
        // wrapped.
        initials = common::layout_text(ui_core::initials(owner->name),
                                       std::max(8.0f, std::round(0.42f * m.card_header)), 1e9f, 600, fonts);
      }
    }
  }
  title = common::label(topic, m.body_size + 2, m.body_line + 2, fonts, 600);
  subtitle = make_label(std::string(row->is_signal ? "Signal" : "Subscription") + " \u00b7 " + channel, m.small_size,
                        m.small_line, fonts);
  add_row("Topic", topic, RowTone::Normal, value_w, fonts);
  add_row("Channel", channel, RowTone::Normal, value_w, fonts);
  add_row("Publishes", wire::describe::trigger_text(row->trigger), RowTone::Normal, value_w, fonts);
  // An empty string counts as no next fire, just like a missing one.
  const bool has_next = next_fire && !next_fire->empty();
  add_row("Next fire", has_next ? *next_fire : std::string(kDash), has_next ? RowTone::Normal : RowTone::Faint,
          value_w, fonts);
  add_row("Owner", owner ? owner->name : std::string(kDash), owner ? RowTone::Normal : RowTone::Faint, value_w, fonts);
  // Null unless the status holds an error. It points into the row, and it decides both the tone of
  // the status row and which section is shown below.
  const auto* error = std::get_if<wire::ScheduleStatus::Error>(&row->status.kind);
  add_row("Status", status_text(row->status), error ? RowTone::Danger : RowTone::Normal, value_w, fonts);
  if (row->spec) add_row("Shape", wire::describe::shape_text(*row->spec), RowTone::Normal, value_w, fonts);
  // A signal without a spec gets neither row. Only a subscription is expected to carry one, so its
  // absence is spelled out here, and the picker stays hidden too.
  if (!row->is_signal && !row->spec) add_row("Request", "spec unreadable", RowTone::Faint, value_w, fonts);

  const float wrap = std::max(160.0f, rect.width - 2 * m.spacing.space6);
  // Each line is laid out within the wrap width too: words are never
  // broken, so one wider than the card is cut instead of running past it.
  const auto wrap_into = [&](std::string_view text) {
    const auto lines = ui_core::text::wrap_lines(text, m.body_size, m.body_line, wrap, fonts);
    section_lines = table::detail_lines(lines, text_engine::Metrics{m.body_size, m.body_line}, wrap, fonts);
  };
  // There is at most one section and the error comes first, so a failing signal shows its error in
  // place of its description. An error text that yields no lines gets no heading either.
  if (error) {
    wrap_into(error->text);
    if (!section_lines.empty()) {
      section_heading = make_label("Last error", m.small_size, m.small_line, fonts);
      section_tone = RowTone::Danger;
    }
  } else if (row->is_signal && text_engine::has_non_white_space(row->description)) {
    wrap_into(row->description);
    section_heading = make_label("Description", m.small_size, m.small_line, fonts);
    section_tone = RowTone::Normal;
  }

  picker_shown = !row->is_signal && row->spec.has_value();
  if (picker_shown) {
    // Both the id and the spec must match. A refresh that changes neither leaves the picker and
    // any drag in it untouched; a changed spec on the same row reloads it.
    const bool same = request_key && request_key->first == row->id && request_key->second == *row->spec;
    if (!same) {
      picker.set_available({});
      picker.set_feed_owned(dataview_config::PickerMode::ReadOnly);
      picker.sync(dataview::Draft::from_spec(*row->spec), fonts);
      // A drag begun over the old fields must not carry over to the new ones.
      (void)picker.abandon_drag();
      request_key = std::pair{row->id, *row->spec};
    }
  } else {
    (void)picker.abandon_drag();
    request_key.reset();
  }
}

// ---------------------------------------------------------------------------
// Layout

// The card's own layout while everything fits. When it does not, the field
// list keeps `picker_min_height` and the content (header, values, section,
// band and list) runs past the viewport, scrolled by `scroll`; the buttons
// and the divider stay where they are.
void DetailCard::layout(Rect r) {
  // Only a changed rectangle marks the card dirty here. Callers that move the content inside the
  // same rectangle, such as scroll_by, have to set the flag themselves.
  if (!(r.x == rect.x && r.y == rect.y && r.width == rect.width && r.height == rect.height)) dirty = true;
  rect = r;
  // Everything is emptied first, so a part that isn't shown keeps no rectangle from an earlier
  // layout that could still be painted or hit.
  header = rows_block = section_block = request_band = picker_rect = viewport = Rect{};
  publish_button.rect = cancel_button.rect = Rect{};
  divider_y = 0;
  if (!selected_id) {
    picker.bounds = Rect{};
    return;
  }
  const auto& m = metrics;
  const float p = m.spacing.space6, g = m.spacing.space4, rg = m.spacing.space2, b = m.body_line, s = m.small_line;
  const float h = m.card_header, k = m.control_height;
  const float cx = r.x + p, cw = std::max(0.0f, r.width - 2 * p);
  // The button bar is placed from the bottom up, and the content gets the rest. For a card at y 0
  // with height 600, p 16, k 32 and g 8, the buttons start at 552, the divider lies at 544 and the
  // viewport ends at 536.
  const float by = r.y + r.height - p - k;
  const float pad = 2 * (m.spacing.space5 + 2);
  // The label widths were measured when the labels were built.
  const float pw = ui_paint::buffer_width(publish_label.buffer) + pad;
  const float cwid = ui_paint::buffer_width(cancel_label.buffer) + pad;
  publish_button.rect = {cx, by, pw, k};
  cancel_button.rect = {cx + pw + g, by, cwid, k};
  divider_y = by - g;
  // On a card too short for the bar the viewport shrinks to zero height instead of going negative.
  const float view_bottom = std::max(r.y, by - 2 * g);
  viewport = {r.x, r.y, r.width, view_bottom - r.y};

  // The content where it lies unscrolled.
  header = {cx, r.y + p, cw, h};
  rows_block = {cx, r.y + 2 * p + h, cw, float(rows.size()) * (rg + b)};
  // One heading line with its gap, then the text lines: with rg 4, s 16, b 20 and three lines, 20
  // + 60 = 80. Paint steps by the same amounts, so the two must change together.
  const float section_h = section_lines.empty() ? 0.0f : (rg + s) + b * float(section_lines.size());
  section_block = {cx, rows_block.y + rows_block.height + g, cw, section_h};
  float bottom = section_h > 0 ? section_block.y + section_h : rows_block.y + rows_block.height;
  float picker_h = 0;
  if (picker_shown) {
    // Without a section the band takes the section's place directly, since section_block.y already
    // includes the gap below the rows.
    const float top = section_block.y + (section_h > 0 ? section_h + g : 0.0f);
    request_band = {cx, top, cw, m.bar.bar_height};
    const float band_bottom = request_band.y + request_band.height;
    // The list fills what is left of the viewport, but not less than its minimum. With view_bottom
    // 536, a band ending at 400 leaves 136; if the minimum is 180, the content ends at 580 and
    // overruns the viewport by 44.
    picker_h = std::max(view_bottom - band_bottom, picker_min_height());
    bottom = band_bottom + picker_h;
  }
  // Measured on unscrolled positions, so the content height doesn't depend on the offset. The
  // clamp must come before the shift below, or content that has become shorter would be drawn at
  // an offset it no longer allows.
  scroll.viewport = viewport.height;
  scroll.content = bottom - r.y;
  scroll.clamp();

  const float dy = -scroll.offset;
  for (Rect* part : {&header, &rows_block, &section_block, &request_band}) part->y += dy;
  if (picker_shown) {
    const float band_bottom = request_band.y + request_band.height;
    // Puts the list's top on a whole physical pixel: at scale 1.5, 100.5 becomes 150.75, then 151,
    // then about 100.67. The height below gives the difference back, so the bottom edge doesn't
    // move.
    const float py = scale > 0 ? std::round(band_bottom * scale) / scale : band_bottom;
    // Unscrolled it ends at the buttons' top less 2g.
    picker_rect = {cx, py, cw, std::max(0.0f, band_bottom + picker_h - py)};
  }
  picker.bounds = picker_rect;
}

// Room for the picker's own heading, the taller of its two header heights and three rows. It reads
// the picker's metrics, so the picker must have been placed with the current preset before layout.
float DetailCard::picker_min_height() const {
  const dataview_config::PanelMetrics& pm = picker.metrics;
  const table::Table& list = picker.selected_grid;
  const float heading = pm.band_height() + pm.small_gap() + pm.small_line_height() + pm.medium_gap();
  return heading + std::max(list.header_height(), list.header_row_height) + 3 * list.row_height;
}

// The part of the list that isn't scrolled away. Pointer tests use this instead of picker_rect, so
// a hidden row under the button bar can't be hit.
Rect DetailCard::picker_visible() const {
  if (!picker_shown || picker_rect.height <= 0) return Rect{};
  return intersect(picker_rect, viewport);
}

// False when the clamped offset didn't move, as at either end of the content. Otherwise the layout
// is redone at once, because painting and hit tests both read the shifted rectangles.
bool DetailCard::scroll_by(float delta) {
  const float before = scroll.offset;
  scroll.scroll_by(delta);
  scroll.clamp();
  if (scroll.offset == before) return false;
  layout(rect);
  dirty = true;
  return true;
}

void DetailCard::prepare(FontSystem& fonts, const ui_paint::Palette& palette, float pixel_scale) {
  // Stored even without a picker, since layout rounds with it and paint derives its hairline from
  // it.
  scale = pixel_scale;
  if (!picker_shown) return;
  const ui_paint::Linear clear = common::clear_of(palette);
  picker.prepare(fonts, table_ui::palette_grid_style(palette, palette.raised, clear), pixel_scale);
}

// ---------------------------------------------------------------------------
// Paint

std::uint32_t DetailCard::tone_colour(RowTone tone, const ui_paint::Palette& p) {
  switch (tone) {
    case RowTone::Normal: return p.text;
    case RowTone::Faint: return common::legible_faint(p, p.clear);
    case RowTone::Danger: return p.danger;
  }
  // Reached only by a value outside the enumerators.
  return p.text;
}

// Draws from the rectangles of the last layout and changes nothing in the card, the dirty flag
// included. Scrolled parts go through the clipping painter; the thumb, divider and buttons go
// straight to the outer one.
void DetailCard::paint(ui_paint::Paint& painter, const ui_paint::Palette& p) const {
  using common::argb;
  const auto& m = metrics;
  const float pad = m.spacing.space6, g = m.spacing.space4, rg = m.spacing.space2, b = m.body_line,
              s = m.small_line;
  const std::uint32_t faint = common::legible_faint(p, p.clear);
  if (!selected_id) {
    painter.text(empty_label.buffer, rect.x + pad, rect.y + pad, rect, argb(faint));
    return;
  }
  // The scrolled content, cut to the viewport: nothing of it reaches the
  // button bar.
  dataview_config::ClipPainter content(painter, intersect(viewport, rect));
  float tx = header.x;
  if (owner) {
    common::paint_avatar(content, *owner, {header.x, header.y, m.card_header, m.card_header},
                         initials ? &*initials : nullptr, p, 1.0f);
    tx += m.card_header + g;
  }
  // Starts after the avatar, so a long title is cut at the header's right edge. The width is held
  // at zero when the avatar alone fills a narrow header.
  const Rect head_clip = intersect({tx, header.y, std::max(header.x + header.width - tx, 0.0f), header.height}, rect);
  const float th = title ? title->line_height : 0, sh = subtitle ? subtitle->line_height : 0;
  // Centres the two lines as one block: a header of 40 with lines of 22 and 16 leaves 2, so the
  // title starts 1 below the header's top.
  const float ty = header.y + (header.height - (th + sh)) / 2;
  if (title) content.text(title->buffer, tx, ty, head_clip, argb(p.text_strong));
  if (subtitle) content.text(subtitle->buffer, tx, ty + th, head_clip, argb(faint));
  const Rect rows_clip = intersect(rows_block, rect);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float y = rows_block.y + float(i) * (rg + b);
    content.text(rows[i].key.buffer, rows_block.x, y, rows_clip, argb(p.text_muted));
    content.text(rows[i].value.buffer, rows_block.x + m.label_column + g, y, rows_clip,
                 argb(tone_colour(rows[i].tone, p)));
  }
  if (!section_lines.empty() && section_heading) {
    const Rect clip = intersect(section_block, rect);
    content.text(section_heading->buffer, section_block.x, section_block.y, clip, argb(p.text_muted));
    const std::uint32_t ink = section_tone == RowTone::Danger ? p.danger : p.text;
    for (std::size_t i = 0; i < section_lines.size(); ++i) {
      content.text(section_lines[i].buffer, section_block.x, section_block.y + rg + s + float(i) * b, clip, argb(ink));
    }
  }
  const ui_paint::Linear divider = common::divider_colour(p, common::clear_of(p));
  if (picker_shown) {
    content.text(request_heading.buffer, request_band.x,
                 request_band.y + (request_band.height - request_heading.line_height) / 2, request_band,
                 argb(p.text_muted));
    // One physical pixel in layout units, 0.5 at scale 2. The floor avoids a division by zero. The
    // line sits just above picker_rect, whose top layout has rounded, so it covers a single pixel
    // row.
    const float px = 1.0f / std::max(scale, 0.01f);
    content.fill_rect({picker_rect.x, picker_rect.y - px, picker_rect.width, px}, common::colour(divider));
    picker.paint(content, p, 1.0f);
  }
  // The scroll thumb, at the card's right edge, while the content runs
  // past the viewport.
  if (scroll.max_offset() > 0 && viewport.height > 8) {
    const ui_core::Scrollbar bar;
    const Rect track{rect.x + rect.width - 7, viewport.y + 2, 4, viewport.height - 4};
    const Rect thumb = bar.thumb(scroll, track).rect;
    painter.fill_rounded_rect(thumb, {2, 2, 2, 2}, common::colour(p.thumb));
  }
  painter.fill_rect({header.x, divider_y, header.width, 1}, common::colour(divider));
  common::paint_icon_caption(painter, publish_button, ui_paint::ButtonKind::Default, publish_label.buffer, b, p, 1);
  common::paint_icon_caption(painter, cancel_button, ui_paint::ButtonKind::Danger, cancel_label.buffer, b, p, 1);
  if (busy) {
    const Rect c = cancel_button.rect;
    painter.text(working_label.buffer, c.x + c.width + g, c.y + (m.control_height - s) / 2, rect, argb(faint));
  }
}

// ---------------------------------------------------------------------------
// Pointer

bool DetailCard::pointer_down(float x, float y, FontSystem& fonts) {
  // True means the card took the press. Without a selection nothing can be hit, and the event is
  // left to the caller.
  if (!selected_id) return false;
  dirty = true;
  for (ui_paint::IconButton* btn : {&publish_button, &cancel_button}) {
    if (btn->rect.width > 0 && inside(btn->rect, x, y)) {
      // A disabled button still swallows the press, but it isn't marked as pressed, so the release
      // can't trigger it.
      if (btn->enabled != 0) btn->pressed = true;
      return true;
    }
  }
  if (picker_shown && inside(picker_visible(), x, y)) {
    picker.pointer_down(x, y, fonts);
    return true;
  }
  return false;
}

// The first answer tells whether a button's hover changed, the second is the picker's own. A
// button that was disabled under the pointer loses its hover at the next move.
std::pair<bool, bool> DetailCard::pointer_move(float x, float y) {
  bool changed = false;
  for (ui_paint::IconButton* btn : {&publish_button, &cancel_button}) {
    const bool over = btn->rect.width > 0 && btn->enabled != 0 && inside(btn->rect, x, y);
    changed = changed || over != btn->hover;
    btn->hover = over;
  }
  bool answered = false;
  // Where the list is scrolled out of view (under the button bar), it has
  // no hover.
  if (picker_shown) {
    const bool over = inside(picker_visible(), x, y);
    // The picker is called even when the pointer is elsewhere, with a point far outside it, so
    // that it can drop a hover it still shows.
    answered = picker.pointer_move(over ? x : -1e4f, over ? y : -1e4f);
  }
  if (changed || answered) dirty = true;
  return {changed, answered};
}

std::optional<DetailAction> DetailCard::pointer_up(float x, float y) {
  dirty = true;
  std::optional<DetailAction> out;
  // A click counts only when press and release fall on the same button and it is still enabled; if
  // the card went busy in between, nothing happens. The pressed mark is cleared in every case, so
  // a release outside doesn't leave a button looking held.
  const auto release = [&](ui_paint::IconButton& btn, DetailAction::Kind kind) {
    const bool was = btn.pressed;
    btn.pressed = false;
    if (was && btn.enabled != 0 && inside(btn.rect, x, y) && selected_id && !out) out = DetailAction{kind, *selected_id};
  };
  release(publish_button, DetailAction::Kind::Publish);
  release(cancel_button, DetailAction::Kind::Cancel);
  if (picker_shown) (void)picker.pointer_up(x, y);  // read-only: its answers change nothing here
  return out;
}

}  // namespace wire_pane
