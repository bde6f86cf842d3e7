// The create form's view: restyling, geometry, painting, the open lists and
// pointer input.
//
// Sections: styles and labels; layout; paint; pointer.
#include <algorithm>
#include <cmath>
#include <optional>

#include "dataview-config/kit.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/segmented.hpp"
#include "ui-paint/uncovered.hpp"
#include "wire-pane/common.hpp"
#include "wire-pane/form.hpp"

namespace wire_pane {

namespace {

using common::argb;
using common::colour;
using ui_paint::ButtonKind;
using ui_paint::Palette;
using ui_paint::Rgba;

ui_core::Label label(std::string_view text, float size, float line, FontSystem& fonts) {
  return common::label(text, size, line, fonts);
}

// A zero width marks a row that is not laid out; painting and hit tests check for it.
Rect empty_rect() { return {0, 0, 0, 0}; }

// 2 pressed under the pointer, 0 pressed elsewhere, 1 hovered, else 0.
ui_paint::ButtonState state_of(bool pressed, bool hovered) {
  // The pressed flag lasts until `pointer_up` while `pointer_move` keeps the hover flag current,
  // so a press dragged off its control looks normal and looks pressed again when dragged back.
  if (pressed) return hovered ? ui_paint::kButtonPressed : ui_paint::kButtonNormal;
  return hovered ? ui_paint::kButtonHover : ui_paint::kButtonNormal;
}

// Eases the fade at both ends: 0.25 gives 0.0625 * 2.5 = 0.156, 0.5 stays 0.5. The clamp keeps a
// fade outside 0..1 from giving an alpha outside that range.
float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace

// ---------------------------------------------------------------------------
// Styles and labels

ui_core::FieldStyle FeedForm::field_style(bool mono) const {
  // Built from the current metrics on each call, so a field keeps its old sizes until
  // `set_metrics` applies a new style to it.
  ui_core::FieldStyle s;
  s.family = mono ? text_engine::Family::monospace() : text_engine::Family::sans_serif();
  s.font_size = metrics.type_scale.size(6);
  s.line_height = metrics.type_scale.line(6);
  s.height = metrics.body_line + 10;
  s.inset = metrics.spacing.space3;
  s.extra = {metrics.type_scale.size(7), metrics.type_scale.line(7), metrics.type_scale.size(8),
             metrics.type_scale.line(8)};
  return s;
}

// Refills both combos with the indices 0..n-1 of the copied lists and closes any open list. The
// item labels that the painter looks up by the same index are made in `restyle`, so that has to
// follow whenever the lists change.
void FeedForm::rebuild_combos(FontSystem& fonts) {
  for (auto* box : {&channel, &view}) {
    const auto keep = box->selected;
    box->close();
    box->items.clear();
    const std::size_t n = box == &channel ? channels.size() : views.size();
    for (std::size_t i = 0; i < n; ++i) box->items.push_back(i);
    // A selection survives by position, not by name: with three items index 2 is kept, with two it
    // is dropped. It is read before the items are cleared.
    box->selected = keep && *keep < n ? keep : std::nullopt;
    const float h = row_height();
    // The height is captured by value, so a change of metrics reaches the open list's rows only
    // through another rebuild.
    box->measure = [h](FontSystem&) { return h; };
    box->style.max_height = 220;
    box->style.searchable = false;
    box->scale = 1;
  }
  // These callbacks hold this form's address and look names up at call time. They serve only while
  // the form stays at that address; after a move they have to be set again. An index past the end
  // gives an empty text.
  channel.text_of = [this](const std::size_t& i) { return i < channels.size() ? channels[i].name : std::string(); };
  view.text_of = [this](const std::size_t& i) { return i < views.size() ? views[i].label() : std::string(); };
  (void)fonts;
}

// Shapes the fixed and list labels again at the current metrics and derives the strips' widths
// from them. `layout` reads those widths and the button labels, so it has to run after this.
void FeedForm::restyle(FontSystem& fonts) {
  const float bs = metrics.body_size, bl = metrics.body_line, ss = metrics.small_size, sl = metrics.small_line;
  // The order has to match `kLabelView` to `kLabelSchedule`, which index the same array when
  // painting.
  const char* names[] = {"Data view", "Channel", "Topic", "Description", "Publish", "Schedule"};
  for (std::size_t i = 0; i < labels.rows.size(); ++i) labels.rows[i] = label(names[i], bs, bl, fonts);
  labels.topic_placeholder = label(topic.placeholder, bs, bl, fonts);
  labels.description_placeholder = label(description.placeholder, bs, bl, fonts);
  labels.pick = label("Pick\u2026", bs, bl, fonts);
  labels.create = label("Create", bs, bl, fonts);
  labels.cancel = label("Cancel", bs, bl, fonts);
  labels.hint_live = label("Publishes whenever the data changes", ss, sl, fonts);
  labels.hint_no_views = label("Open a dashboard with a data view to publish it", ss, sl, fonts);
  std::array<float, 2> pw{};
  const char* publish_names[] = {"Live", "On a schedule"};
  for (std::size_t i = 0; i < 2; ++i) {
    labels.publish[i] = label(publish_names[i], bs, bl, fonts);
    // A segment is its text plus padding on both sides: a text 60 wide with a `space5` of 12 gives
    // 84.
    pw[i] = labels.publish[i].width(fonts) + 2 * metrics.spacing.space5;
  }
  publish.set_widths(pw);
  std::array<float, kCronPresets.size()> prw{};
  for (std::size_t i = 0; i < kCronPresets.size(); ++i) {
    labels.presets[i] = label(kCronPresets[i].label, ss, sl, fonts);
    prw[i] = labels.presets[i].width(fonts) + 2 * metrics.spacing.space3;
  }
  presets.set_widths(prw);
  labels.channel_items.clear();
  // One label per entry in list order, since a combo item is an index into both the list and these
  // labels.
  for (const ChannelChoice& c : channels) labels.channel_items.push_back(label(c.name, bs, bl, fonts));
  labels.view_items.clear();
  for (const ViewChoice& v : views) labels.view_items.push_back(label(v.label(), bs, bl, fonts));
  // The title takes its size from the frame, not from the pane's metrics. A closed form has no
  // title to choose and is never painted, so the old label may stay.
  if (mode != FormMode::Closed) {
    labels.title = common::label(mode == FormMode::Signal ? "New signal" : "New subscription", frame.title_font_size,
                                 frame.title_line_height, fonts, 600);
  }
  validate(fonts);
}

void FeedForm::set_metrics(const PaneMetrics& m, FontSystem& fonts) {
  // Equal metrics return early, which spares the reshaping and leaves an open list open; the
  // rebuild below would close it.
  if (m == metrics) return;
  // Stored first, because the field styles, the combo row height and the labels below are all
  // computed from the member.
  metrics = m;
  topic.apply_style(field_style(false), fonts);
  description.apply_style(field_style(false), fonts);
  schedule.apply_style(field_style(true), fonts);
  rebuild_combos(fonts);
  restyle(fonts);
  needs_paint = true;
}

// ---------------------------------------------------------------------------
// Layout

void FeedForm::layout(Rect pane, FontSystem& fonts) {
  // Only a moved or resized pane asks for a repaint here. Other causes of a new layout, such as a
  // change of mode or metrics, have to set the flag themselves.
  if (!(pane.x == pane_rect.x && pane.y == pane_rect.y && pane.width == pane_rect.width &&
        pane.height == pane_rect.height)) {
    needs_paint = true;
  }
  pane_rect = pane;
  // Everything is emptied first and only the rows of the current mode are filled in again, so a
  // row that has gone, such as the schedule after switching to Live, keeps no old rectangle that
  // could be painted or hit.
  for (Rect* r : {&content, &view_field_rect, &channel_field_rect, &topic_rect, &description_rect, &publish_rect,
                  &presets_rect, &schedule_rect, &hint_rect, &warning_rect}) {
    *r = empty_rect();
  }
  create_button.rect = cancel_button.rect = empty_rect();
  if (mode == FormMode::Closed) {
    // The controls' own rectangles are normally copied from the row rectangles at the end, which
    // this early return skips, so they are emptied here.
    topic.rect = description.rect = schedule.rect = empty_rect();
    view_field.rect = channel_field.rect = empty_rect();
    return;
  }
  // `u` is the step from one row's top to the next: the control height plus the gap below it.
  const float P = metrics.spacing.space4, H = metrics.control_height, u = P + H;
  const float s2 = metrics.spacing.space2, sl = metrics.small_line, s6 = metrics.spacing.space6;
  const bool sched = schedule_shown();
  // Channel, topic and either description or publish make three rows; a subscription adds the
  // view, a schedule adds the presets and the expression. A signal thus has 5 rows, a live
  // subscription 4 and a scheduled one 6.
  const int r = 3 + (mode == FormMode::Subscription ? 1 : 0) + (sched ? 2 : 0);
  const float n = float(warning.size());
  // Adds up the same parts that the positions below step through, so a change to one needs the
  // same change to the other. With P 12, H 28, `s2` 4, `sl` 16, `s6` 24, a signal with a two-line
  // warning needs 200 + 20 + 44 + 24 + 28 = 316 plus title and inset.
  const float height = float(r) * u + (s2 + sl) + (n > 0 ? n * sl + P : 0.0f) + s6 + H + frame.title_height +
                       frame.content_inset;
  // Set before the frame is asked for its rectangles, so that they follow the current number of
  // rows and warning lines.
  frame.default_size = {metrics.form_width, height};
  const ui_core::FrameRects fr = frame.rect(pane);
  content = fr.content;
  const float cx = content.x, cw = content.width;
  // `B` and `G` are the left edge and width of the field column, `F` the right edge that the
  // buttons align to. In a very narrow frame the width stops at 0 rather than turning negative.
  const float B = cx + metrics.label_column + P, G = std::max(cx + cw - B, 0.0f), F = cx + cw;
  float y = content.y;
  if (mode == FormMode::Subscription) {
    view_field_rect = {B, y, G, H};
    y += u;
  }
  channel_field_rect = {B, y, G, H};
  topic_rect = {B, y + u, G, H};
  const float y3 = y + 2 * u;
  if (mode == FormMode::Subscription) {
    // A strip is only as wide as its segments, and is cut to the column when that is narrower.
    publish_rect = {B, y3, std::min(publish.total_width(), G), H};
  } else {
    description_rect = {B, y3, G, H};
  }
  const float y4 = y3 + u;
  // `e` ends up one step below the last row's top, so the gap under that row is already included
  // and the hint can start right there.
  float e = y4;
  if (sched) {
    presets_rect = {B, y4, std::min(presets.total_width(), G), H};
    schedule_rect = {B, y4 + u, G, H};
    e = y4 + 2 * u;
  }
  hint_rect = {B, e, G, s2 + sl};
  // The warning uses the full content width, label column included, unlike the hint. Its height
  // counts the lines present now, so a changed warning needs a new layout before painting.
  if (n > 0) warning_rect = {cx, e + s2 + sl + P, cw, n * sl};
  // Mirrors the terms of the height above: in that example 200 + 20 + 44 + 24 = 288, and the 28 of
  // the button ends at 316.
  const float by = e + s2 + sl + (n > 0 ? P + n * sl : 0.0f) + s6;
  const float pad = 2 * (metrics.spacing.space5 + 2);
  const float create_w = labels.create.width(fonts) + pad, cancel_w = labels.cancel.width(fonts) + pad;
  // Placed from the right: with `F` 500, widths 90 and 80 and a gap of 12, Create starts at 410
  // and Cancel at 318.
  create_button.rect = {F - create_w, by, create_w, H};
  cancel_button.rect = {F - create_w - P - cancel_w, by, cancel_w, H};
  // The controls hit-test and paint with their own rectangles, so each one gets a copy of its
  // row's.
  view_field.rect = view_field_rect;
  channel_field.rect = channel_field_rect;
  view.field = view_field_rect;
  channel.field = channel_field_rect;
  publish.rect = publish_rect;
  presets.rect = presets_rect;
  const std::pair<ui_core::TextField*, Rect> fields[] = {
      {&topic, topic_rect}, {&description, description_rect}, {&schedule, schedule_rect}};
  for (const auto& [f, r] : fields) {
    // A field laid out narrower scrolled its caret into that width; a new
    // width starts from the text's beginning again.
    if (f->rect.width != r.width) f->hscroll = 0;
    // The field's layout call is given no size, so the rectangle has to be stored before it.
    // Hidden fields pass through here too, with an empty one.
    f->rect = r;
    f->layout(fonts);
  }
}

// ---------------------------------------------------------------------------
// Paint

void FeedForm::paint_choice_field(ui_paint::Paint& painter, const Palette& p, const ChoiceField& field,
                                  const ui_core::Label* chosen) {
  const Rect r = field.rect;
  if (!(r.width > 0)) return;
  const float a = smooth(frame.fade);
  const auto state = state_of(field.pressed, field.hovered);
  // The button is painted without a caption, because the text here is left-aligned and has to stop
  // short of the caret icon.
  ui_paint::Caption::paint_with(painter, r, ButtonKind::Default, state, a, 1.0f, nullptr, metrics.body_line, p);
  const std::uint32_t ink = Palette::button_colours(p, ButtonKind::Default, state).text;
  const float s3 = metrics.spacing.space3, icon = metrics.icon_size;
  // A field 200 wide with `space3` 8, an icon of 16 and `space2` 4 leaves 164 for the text, so a
  // long name is cut before the caret.
  const Rect clip{r.x + s3, r.y, std::max(r.width - 2 * s3 - icon - metrics.spacing.space2, 0.0f), r.height};
  const float ty = r.y + (r.height - metrics.body_line) / 2;
  if (chosen != nullptr) {
    painter.text(chosen->buffer, r.x + s3, ty, clip, argb(ink, a));
  } else {
    painter.text(labels.pick.buffer, r.x + s3, ty, clip,
                 ui_core::caption::frame_text_colours(frame, p, a).second);
  }
  painter.icon("caret-down", {r.x + r.width - s3 - icon, r.y + (r.height - icon) / 2, icon, icon}, r, argb(ink, a));
}

void FeedForm::paint(ui_paint::Paint& target, const Palette& p, FontSystem& fonts) {
  if (!visible()) return;
  // An open list is painted after the form, by the same painter, whose texts
  // are drawn over all of its fills: the form's texts leave the list's
  // rectangle, so the list shows whole above them.
  std::optional<ui_paint::UncoveredPaint> under;
  // One cut-out is enough because `pointer_up` closes the other list before it opens one.
  for (auto* box : {&channel, &view})
    if (box->is_open()) under.emplace(target, box->popup->dropdown.popup_rect);
  ui_paint::Paint& painter = under ? static_cast<ui_paint::Paint&>(*under) : target;
  const float a = smooth(frame.fade);
  // Dims the whole pane behind the frame. The dimming follows the fade: halfway through it is 0.45
  // * 0.5 = 0.225.
  painter.fill_rect(pane_rect, Rgba{0, 0, 0, 0.45f * a});
  const ui_core::FrameRects fr = frame.rect(pane_rect);
  ui_core::caption::paint_surface(painter, frame, fr.frame, p, a);
  const auto [title_ink, text_ink] = ui_core::caption::frame_text_colours(frame, p, a);
  const float P = metrics.spacing.space4;
  const float title_x = fr.frame.x + frame.content_inset;
  painter.text(labels.title.buffer, title_x, fr.frame.y + (frame.title_height - labels.title.line_height) / 2,
               {title_x, fr.frame.y, std::max(fr.close.x - P - title_x, 0.0f), frame.title_height}, title_ink);
  ui_core::caption::paint_close(painter, frame, fr.close, {}, p, a);
  const ui_paint::Linear base = ui_paint::Rgba(ui_core::caption::frame_base(frame, p)).linear();
  const ui_paint::Linear line = common::divider_colour(p, base);
  const float px = 1.0f;
  // Rounded to a whole position so the one-unit line stays crisp when the frame sits at a
  // fraction: y 100.4 with a title of 36 gives 135.4, drawn at 135.
  painter.fill_rect({fr.frame.x, std::round(fr.frame.y + frame.title_height - px), fr.frame.width, px},
                    colour(line, a));

  const Rgba label_ink = argb(p.text_muted, a);
  const common::FieldLook look = common::FieldLook::of(p);
  const auto row_label = [&](std::size_t i, Rect row) {
    // A row that is not laid out has neither width nor height. A row squeezed to zero width still
    // has its height and keeps its label.
    if (!(row.width > 0 || row.height > 0)) return;
    const ui_core::Label& l = labels.rows[i];
    painter.text(l.buffer, content.x, row.y + (row.height - l.line_height) / 2,
                 {content.x, row.y, metrics.label_column, row.height}, label_ink);
  };
  // Gives null when nothing is selected or the labels do not reach the index, which makes the
  // field show the "Pick…" text.
  const auto item_label = [](const std::vector<ui_core::Label>& items, const std::optional<std::size_t>& i) {
    return i && *i < items.size() ? &items[*i] : nullptr;
  };
  if (mode == FormMode::Subscription) {
    row_label(kLabelView, view_field_rect);
    paint_choice_field(painter, p, view_field, item_label(labels.view_items, view.selected));
  }
  row_label(kLabelChannel, channel_field_rect);
  paint_choice_field(painter, p, channel_field, item_label(labels.channel_items, channel.selected));
  row_label(kLabelTopic, topic_rect);
  common::paint_field(painter, topic, &labels.topic_placeholder, focus == FormFocus::Topic, caret_on, look, text_ink, a);
  if (mode == FormMode::Subscription) {
    row_label(kLabelPublish, publish_rect);
    ui_core::segmented::paint(painter, publish, labels.publish, p, a, fonts);
  } else {
    row_label(kLabelDescription, description_rect);
    common::paint_field(painter, description, &labels.description_placeholder, focus == FormFocus::Description, caret_on,
                        look, text_ink, a);
  }
  if (schedule_shown()) {
    row_label(kLabelSchedule, presets_rect);
    ui_core::segmented::paint(painter, presets, labels.presets, p, a, fonts);
    common::paint_field(painter, schedule, nullptr, focus == FormFocus::Schedule, caret_on, look, text_ink, a);
  }
  const float hy = hint_rect.y + metrics.spacing.space2;
  // A live subscription has no schedule to describe, so the hint tells when it publishes, or that
  // there is no view to publish. Otherwise the line belongs to the schedule, and an error wins
  // over a description.
  if (mode == FormMode::Subscription && publish.selected == kPublishLive) {
    if (!views.empty()) {
      painter.text(labels.hint_live.buffer, hint_rect.x, hy, hint_rect, text_ink);
    } else {
      painter.text(labels.hint_no_views.buffer, hint_rect.x, hy, hint_rect, argb(p.warning_text, a));
    }
  } else if (cron_error) {
    // The same label carries either the reason or the description; only the colour tells them
    // apart.
    painter.text(labels.cron.buffer, hint_rect.x, hy, hint_rect, argb(p.danger, a));
  } else if (cron_description) {
    painter.text(labels.cron.buffer, hint_rect.x, hy, hint_rect, text_ink);
  }
  for (std::size_t i = 0; i < warning.size(); ++i) {
    painter.text(warning[i].buffer, content.x, warning_rect.y + float(i) * metrics.small_line, warning_rect,
                 argb(p.warning_text, a));
  }
  ui_paint::Caption::paint_with(painter, cancel_button.rect, ButtonKind::Default,
                                state_of(cancel_button.pressed, cancel_button.hover), a, 1.0f, &labels.cancel.buffer,
                                metrics.body_line, p);
  // A disabled Create ignores hover and press and is drawn at 0.4 of the form's alpha, so it still
  // fades along with the rest.
  ui_paint::Caption::paint_with(painter, create_button.rect, ButtonKind::Primary,
                                create_enabled ? state_of(create_button.pressed, create_button.hover)
                                               : ui_paint::kButtonNormal,
                                (create_enabled ? 1.0f : 0.4f) * a, 1.0f, &labels.create.buffer, metrics.body_line, p);
}

// Call this after `paint` with the same painter, so the list lies over the form whose texts were
// kept out of its rectangle.
void FeedForm::paint_lists(ui_paint::Paint& painter, const Palette& p) {
  if (!visible()) return;
  const float a = smooth(frame.fade);
  for (auto* box : {&channel, &view}) {
    if (!box->is_open()) continue;
    const ui_core::ComboPopup& pop = *box->popup;
    const Rect outer = pop.dropdown.popup_rect;
    const float rad = p.radius;
    painter.bordered_rounded_rect(outer, 1, {rad, rad, rad, rad}, colour(p.border, a), colour(p.raised, a));
    const ui_core::ListBox& list = pop.dropdown.list;
    const auto& items = box == &channel ? labels.channel_items : labels.view_items;
    const auto [first, last] = list.visible_range();
    const float rh = list.row_height;
    // The range is half-open and also capped by the number of keys, so a range that reaches past
    // the list reads nothing outside it.
    for (std::size_t i = first; i < last && i < list.keys.size(); ++i) {
      // Rows are placed from the top of the whole list less the scroll: with rows 30 high and an
      // offset of 45, row 2 starts 15 below the list's top.
      const Rect row{list.rect.x, list.rect.y + float(i) * rh - list.scroll.offset, list.rect.width, rh};
      // The row under the pointer takes the highlight; the list's own selected row has it only
      // while no row is hovered.
      const bool highlighted = pop.hovered_row ? *pop.hovered_row == i : list.selected == i;
      if (highlighted) {
        const float hr = std::min(rad, rh / 2);
        painter.fill_rounded_rect(row, {hr, hr, hr, hr}, colour(p.hover, a));
      }
      // The key is the item's index in the copied list, and the labels and the check mark go by it
      // rather than by the row's place on screen.
      const std::size_t index = std::size_t(list.keys[i]);
      if (index < items.size()) {
        // Clipped to the part of the row inside the list, so a half-scrolled row does not spill
        // over the popup's edge.
        painter.text(items[index].buffer, row.x + metrics.spacing.space5, row.y + (rh - metrics.body_line) / 2,
                     intersect(row, list.rect), argb(p.text, a));
      }
      if (box->selected == index) {
        const float s = metrics.icon_size;
        painter.icon("check", {row.x + row.width - metrics.spacing.space5 - s, row.y + (rh - s) / 2, s, s},
                     intersect(row, list.rect), argb(p.accent_argb, a));
      }
    }
    // Painted after the rows so that a highlight does not cover the thumb.
    dataview_config::paint_combo_thumb(painter, pop, p, a);
  }
}

// ---------------------------------------------------------------------------
// Pointer

void FeedForm::open_list(ui_core::ComboBox<std::size_t>& box, Rect field, FontSystem& fonts) {
  // The field's rectangle is refreshed before opening, and the pane rectangle of the last layout
  // goes along with the call.
  box.field = field;
  box.open(fonts, pane_rect);
}

void FeedForm::pointer_down(float x, float y, FontSystem& fonts) {
  // A form that is fading out is still painted but no longer takes input.
  if (!open) return;
  needs_paint = true;
  ++revision;
  for (auto* box : {&channel, &view}) {
    if (!box->is_open()) continue;
    // A press inside an open list goes to that list alone. A press elsewhere closes it and then
    // carries on to whatever lies there, so one press can dismiss a list and start on another
    // control.
    if (box->popup->dropdown.popup_rect.contains(x, y)) {
      const auto [chosen, item] = box->pointer_down(x, y, fonts);
      if (chosen && item) {
        if (box == &channel) {
          choose_channel(*item, fonts);
        } else {
          choose_view(*item, fonts);
        }
      }
      return;
    }
    box->close();
  }
  // Drops what an earlier press may have left behind, so at most one control is armed by this one.
  create_button.hover = create_button.pressed = cancel_button.hover = cancel_button.pressed = false;
  view_field.hovered = view_field.pressed = channel_field.hovered = channel_field.pressed = false;
  publish.pressed.reset();
  presets.pressed.reset();
  const ui_core::FrameRects fr = frame.rect(pane_rect);
  // Presses that the frame takes for itself, or that miss it, end here and leave the keyboard
  // focus as it was.
  if (frame.on_press(fr.frame, x, y) != ui_core::kPressInside) return;
  const auto hit = [x, y](Rect r) { return r.width > 0 && r.contains(x, y); };
  // Without views there is nothing to pick, so the field does not react.
  if (mode == FormMode::Subscription && !views.empty() && hit(view_field.rect)) {
    view_field.pressed = true;
  } else if (hit(channel_field.rect)) {
    channel_field.pressed = true;
  } else if (hit(topic.rect)) {
    // Text fields act on the press itself and return, which skips the loss of focus at the end.
    // The other controls are only armed here and act in `pointer_up`.
    focus = FormFocus::Topic;
    topic.click_at(x, y, fonts);
    return;
  } else if (mode == FormMode::Signal && hit(description.rect)) {
    focus = FormFocus::Description;
    description.click_at(x, y, fonts);
    return;
  } else if (schedule_shown() && hit(schedule.rect)) {
    focus = FormFocus::Schedule;
    schedule.click_at(x, y, fonts);
    return;
  } else if (mode == FormMode::Subscription && hit(publish.rect)) {
    publish.press(x, y);
  } else if (schedule_shown() && hit(presets.rect)) {
    presets.press(x, y);
  } else if (create_enabled && hit(create_button.rect)) {
    create_button.pressed = true;
  } else if (hit(cancel_button.rect)) {
    cancel_button.pressed = true;
  }
  // A press inside the frame that lands on no text field takes the focus away from the one that
  // had it.
  focus = FormFocus::None;
}

void FeedForm::pointer_move(float x, float y, FontSystem& fonts) {
  if (!open) return;
  bool changed = false;
  if (frame.drag != ui_core::FrameDrag::None) {
    // The call stands to the left of `||` so that it runs even when something has already changed;
    // the strips' hover calls below do the same.
    changed = frame.drag_to(pane_rect.x, pane_rect.y, x, y) || changed;
  } else {
    const bool over = frame.rect(pane_rect).close.contains(x, y);
    changed = changed || over != frame.close_hover;
    frame.close_hover = over;
  }
  for (auto* box : {&channel, &view}) {
    if (!box->is_open()) continue;
    // Copied before the move is handed on, since the call may change it and the comparison needs
    // the old value.
    const auto before = box->popup->hovered_row;
    // A thumb press holds the button until `pointer_up` clears the drag, so
    // a move while dragging drags the thumb.
    const bool dragging = box->popup->thumb_drag;
    box->pointer_move(x, y, dragging, fonts);
    changed = changed || dragging;
    changed = changed || before != box->popup->hovered_row;
    // The list's pointer presence, which the pane's tick eases (its thumb).
    dataview_config::track_combo_pointer(*box, x, y);
  }
  changed = publish.hover(x, y) || changed;
  changed = presets.hover(x, y) || changed;
  const auto track = [&](bool& flag, Rect r) {
    // The width test keeps a control that is not laid out from counting as hovered.
    const bool over = r.width > 0 && r.contains(x, y);
    changed = changed || over != flag;
    flag = over;
  };
  track(create_button.hover, create_button.rect);
  track(cancel_button.hover, cancel_button.rect);
  track(channel_field.hovered, channel_field.rect);
  if (mode == FormMode::Subscription && !views.empty()) track(view_field.hovered, view_field.rect);
  // Moves come often, so a repaint is asked for only when something visible changed.
  if (changed) needs_paint = true;
}

void FeedForm::pointer_up(float x, float y, FontSystem& fonts) {
  if (!open) return;
  needs_paint = true;
  ++revision;
  for (auto* box : {&channel, &view}) {
    // Cleared in both lists wherever the button is let go, so a thumb does not keep following the
    // pointer.
    if (box->is_open()) box->popup->thumb_drag = false;
  }
  if (frame.drag == ui_core::FrameDrag::Close) {
    // The form closes only if the release is still over the close button; sliding off it cancels.
    // The test comes before the drag is ended, and the drag ends in both cases.
    const bool on = frame.rect(pane_rect).close.contains(x, y);
    frame.end_drag();
    if (on) {
      close();
      return;
    }
  }
  frame.end_drag();
  const auto inside = [x, y](Rect r) { return r.width > 0 && r.contains(x, y); };
  if (channel_field.pressed) {
    // The flag is cleared before the position is checked, so letting go outside cancels the press
    // instead of leaving it armed. The other controls follow the same pattern.
    channel_field.pressed = false;
    if (inside(channel_field.rect)) {
      // The other list is closed first, so that two are not open together; `paint` cuts out the
      // rectangle of one only.
      view.close();
      open_list(channel, channel_field.rect, fonts);
    }
  }
  if (view_field.pressed) {
    view_field.pressed = false;
    if (inside(view_field.rect)) {
      channel.close();
      open_list(view, view_field.rect, fonts);
    }
  }
  if (publish.pressed) {
    const auto [clicked, index] = publish.release(x, y);
    // The choice is made only when the strip reports a click; a release that does not count as one
    // leaves the selection alone.
    if (clicked) choose_publish(index, fonts);
  }
  if (presets.pressed) {
    const auto [clicked, index] = presets.release(x, y);
    if (clicked) choose_preset(index, fonts);
  }
  if (create_button.pressed) {
    create_button.pressed = false;
    // Checked again although the press needed it too, because input handled between press and
    // release can change whether the form is valid.
    if (create_enabled && inside(create_button.rect)) {
      submit();
      return;
    }
  }
  if (cancel_button.pressed) {
    cancel_button.pressed = false;
    if (inside(cancel_button.rect)) close();
  }
}

}  // namespace wire_pane
