// The rail's popups: more menu, name dialog, context menu, confirmation.
//
// Sections:
//   opening       more menu, name dialog, context menu, closing
//   pointer       presses, releases, moves
//   keyboard      Enter, Escape
//   prepare       the pending confirmation, colours, layouts
//   paint         the popups and the more button
//   look          apply_look, apply_metrics
#include "hub/rail_popups.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "fmt/format.h"

namespace hub {

namespace {

// The context menu's geometry: the box's inset around its rows, the gap
// between a row's edges and its label, and the narrowest row.
constexpr float kContextPad = 12;
constexpr float kContextGap = 12;
constexpr float kContextRow = 146;

// These keys identify the picked row when `pointer_up` gets it back from the menu. Host keys carry
// the prefix, so a host item keyed "delete-channel" arrives as "extra:delete-channel" and cannot
// be mistaken for the hub's own row.
constexpr std::string_view kAccessKey = "channel-access";
constexpr std::string_view kDeleteKey = "delete-channel";
constexpr std::string_view kExtraPrefix = "extra:";

// Lays the label out at once, because the callers read `shown_width` for sizing and centring
// straight afterwards.
ui_core::Label label_of(const std::string& text, float size, float line, ui_core::FontSystem& fonts) {
  ui_core::Label l = ui_core::Label::make(text, size, line, fonts);
  l.layout(fonts);
  return l;
}

ui_paint::Radii all(float r) { return {r, r, r, r}; }

// Multiplies the alpha alone, on a copy; used for disabled rows and for fading a whole popup.
ui_paint::Rgba scaled(ui_paint::Rgba c, float k) {
  c.a *= k;
  return c;
}

// The casts to 8 bits drop the higher channels: 0x80336699 gives red 0x33, green 0x66 and blue
// 0x99, with the alpha taken from the top byte and multiplied by `k`.
ui_paint::Rgba from_argb(std::uint32_t argb, float k = 1) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), ui_paint::argb_alpha(argb) * k};
}

// Smoothstep: flat at both ends, so a fade starts and stops gently. 0.25 gives 2.5 * 0.0625 =
// 0.156 and 0.5 stays 0.5; the clamp keeps input outside 0..1 from overshooting.
float ease(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return (3 - 2 * t) * t * t;
}

}  // namespace

RailPopups::RailPopups(const PopupMetrics& metrics, ui_core::FontSystem& fonts)
    : metrics_(metrics),
      dialog_(ui_core::InputBox::make(metrics.text_size, metrics.text_line, 6, text_engine::Family::sans_serif(),
                                      fonts)) {
  dialog_.width = 340;
  // The row width here is a starting value; `open_context_menu` works it out again from the labels
  // of each menu.
  context_metrics_ = ui_core::MenuMetrics{metrics.row_height, kContextPad, 5, kContextRow};
  colours_.corner_radius = 8;
}

// A pending deletion counts as open although nothing is on screen for it yet: between the release
// on the delete row and the next `prepare` it already holds the input.
bool RailPopups::any_open() const {
  return more_menu_.has_value() || dialog_.open || context_.open || confirm_.open || pending_delete_.has_value();
}

// ---------------------------------------------------------------------------
// opening

void RailPopups::open_more_menu(std::span<const std::pair<std::string, std::string>> folders,
                                ui_core::FontSystem& fonts) {
  // Row order matters from here on: `paint` and `pointer_down` both find a row by its index in
  // this list.
  const float s = metrics_.text_size, l = s + 6;
  std::vector<std::pair<ui_core::Label, RailMenuAction>> items;
  items.emplace_back(label_of("Add Section", s, l, fonts), RailMenuAction{RailMenuAction::Kind::NewSection, {}});
  items.emplace_back(label_of("Add Channel", s, l, fonts), RailMenuAction{RailMenuAction::Kind::NewChannel, {}});
  // The row shows the label but carries the path, which is what the removal action reports; two
  // folders with the same label therefore stay distinct.
  for (const auto& [path, label] : folders)
    items.emplace_back(label_of(fmt::format("Remove '{}'", label), s, l, fonts),
                       RailMenuAction{RailMenuAction::Kind::Remove, path});
  items.emplace_back(label_of("Hide channels", s, l, fonts), RailMenuAction{RailMenuAction::Kind::HideRail, {}});
  more_menu_ = std::move(items);
}

void RailPopups::open_name_dialog(bool channel, ui_core::FontSystem& fonts) {
  const float s = metrics_.text_size;
  // Remembered because the input box hands back just the text; `pointer_down` and `enter` read
  // this flag to choose between adding a channel and adding a section.
  dialog_channel_ = channel;
  const std::string title = channel ? "New channel" : "New section";
  const std::string caption = channel ? "Channel name" : "Section name";
  const std::string ok = channel ? "Create" : "Add";
  // `paint` is const and has no font system, so every text it draws is shaped beforehand into
  // these labels.
  dialog_title_ = label_of(title, metrics_.title_size + 0.5f, metrics_.title_line, fonts);
  dialog_caption_ = label_of(caption, s, s + 3, fonts);
  dialog_ok_ = label_of(ok, s, s + 6, fonts);
  dialog_cancel_ = label_of("Cancel", s, s + 6, fonts);
  dialog_.confirm_label = ok;
  dialog_.label = caption;
  dialog_.width = 340;
  dialog_.open_with(title, "", fonts);
}

bool RailPopups::open_context_menu(float x, float y, std::uint64_t id, const std::string& name, bool deletable,
                                   std::span<const HostMenuItem> host_items, ui_paint::Rect pane,
                                   ui_core::FontSystem& fonts) {
  x = std::round(x);
  y = std::round(y);
  pointer_ = {x, y};
  // Runs before the check for an empty menu, so a request on a row with nothing to offer still
  // dismisses whatever was open. It also clears `target_`, hence the new target is set further
  // down.
  close_all();
  if (!deletable && host_items.empty()) return false;
  std::vector<ui_core::MenuItem> host, own;
  for (const HostMenuItem& h : host_items)
    host.push_back(ui_core::MenuItem{std::string(kExtraPrefix) + h.key, h.label, {}, h.enabled});
  if (deletable) {
    own.push_back(ui_core::MenuItem{std::string(kAccessKey), "Who has access\u2026", {}, true});
    own.push_back(ui_core::MenuItem{std::string(kDeleteKey), "Delete Channel", {}, true});
  }
  const float s = metrics_.text_size;
  // Labels are stored flat, host rows first and own rows after them, the same order in which the
  // groups go to `Menu::make`. `context_label_rect` uses one index for both lists, so the two
  // orders must stay equal.
  context_labels_.clear();
  float widest = 0;
  for (const auto* group : {&host, &own})
    for (const ui_core::MenuItem& item : *group) {
      context_labels_.push_back(label_of(item.label, s, s + 6, fonts));
      widest = std::max(widest, context_labels_.back().shown_width);
    }
  // The rows are as wide as the widest label with its gap on both sides, so
  // a long item (a disabled "Show changes" with its reason) ends inside the
  // menu like the others; as wide as the pane holds at most (the box, with
  // its inset, 16 pixels inside each edge), never narrower than the
  // narrowest row. A label wider than its room is cut with the ellipsis.
  const float widest_row = std::max(pane.width - 32 - 2 * kContextPad, kContextRow);
  // In a pane 300 wide a row may take 300 - 32 - 24 = 244, leaving 220 for the text: a 260 label
  // is cut to 220. A 90 label stays 90 and its row becomes max(114, 146) = 146. In a pane 100 wide
  // the row limit is 146 rather than 44, so the text room never goes negative.
  const float d = std::min(widest, widest_row - 2 * kContextGap);
  for (ui_core::Label& l : context_labels_) {
    // The second layout applies the width limit; the first one, in `label_of`, was needed to learn
    // the natural widths.
    l.max_width = d;
    l.layout(fonts);
  }
  context_metrics_ =
      ui_core::MenuMetrics{metrics_.row_height, kContextPad, 5, std::max(d + 2 * kContextGap, kContextRow)};
  // The id and name are kept by value until a row is picked, so the menu does not depend on the
  // rail's entry staying where it was.
  target_ = std::pair{id, name};
  context_ = ui_core::Menu::make(x, y, {std::move(host), std::move(own)});
  return true;
}

// Drops every popup together with the state that could still act later: the armed flag, the
// pending deletion and the menu's target. The more button's hover and fade are left alone.
void RailPopups::close_all() {
  more_menu_.reset();
  dialog_.open = false;
  dialog_.field.selecting = false;
  context_.open = false;
  context_.pressed.reset();
  if (confirm_.open) confirm_.close();
  // With the flag down, `confirmation_result` treats a late answer from the prompt as a plain
  // handled event and deletes nothing.
  confirm_armed_ = false;
  pending_delete_.reset();
  target_.reset();
}

// Right-aligned to the button and 4 below it, then pushed back into the pane; when the menu is
// larger than the pane, the left and top edges win. Button right edge 224, pane 0 to 240, width
// 170: x = min(54, 66) = 54. Button bottom 32, pane height 120, menu height 160: y = min(36,
// max(-44, 4)) = 4.
ui_paint::Rect RailPopups::more_menu_rect(ui_paint::Rect b, ui_paint::Rect p) const {
  const std::size_t m = more_menu_ ? more_menu_->size() : 0;
  float widest = 0;
  if (more_menu_)
    for (const auto& item : *more_menu_) widest = std::max(widest, item.first.shown_width);
  const float r = metrics_.row_height;
  // 24 is the 12 pixel text inset of `paint` on both sides.
  const float wm = m == 0 ? 170 : std::max(widest + 24, 170.0f);
  // 10 is 5 pixels above the first row and 5 below the last; `paint` and `pointer_down` use the
  // same 5.
  const float hm = float(m) * r + 10;
  const float x = std::max(std::min(b.x + b.width - wm, p.x + p.width - wm - 4), p.x + 4);
  const float y = std::min(b.y + b.height + 4, std::max(p.y + p.height - hm - 4, p.y + 4));
  return {x, y, wm, hm};
}

// ---------------------------------------------------------------------------
// pointer

RailOverlayAction RailPopups::confirmation_result() {
  // No result means the prompt is still waiting; the event is reported as handled all the same, so
  // nothing beneath the prompt receives it.
  const std::optional<ui_core::PromptResult> res = confirm_.take_result();
  if (!res) return RailOverlayAction::handled();
  // The exchange makes an armed confirmation good for one answer, whichever button gave it.
  const bool armed = std::exchange(confirm_armed_, false);
  // Index 1 is the Delete button in the list that `prepare` builds. Reordering those buttons
  // requires changing this test too.
  if (armed && res->first == 1) return RailOverlayAction{RailOverlayAction::kDeleteChannel, {}, confirm_id_};
  return RailOverlayAction::handled();
}

RailOverlayAction RailPopups::pointer_down(float x, float y, ui_paint::Rect button, ui_paint::Rect pane,
                                           const Rail& rail, ui_core::FontSystem& fonts) {
  pointer_ = {x, y};
  // Popups are asked from the topmost down, the reverse of the order in `paint`. A deletion whose
  // prompt is not built yet swallows the press, so it cannot reach the widgets below.
  if (confirm_.open || pending_delete_) {
    if (confirm_.open) confirm_.on_press(pane, x, y, fonts);
    return confirmation_result();
  }
  if (context_.open) {
    context_.on_press(x, y, context_metrics_, pane);
    return RailOverlayAction::handled();
  }
  if (dialog_.open) {
    const ui_core::InputBoxPress r = dialog_.press(button, pane, x, y, fonts);
    if (r.kind == ui_core::InputBoxPress::Kind::Submitted)
      return RailOverlayAction{dialog_channel_ ? RailOverlayAction::kAddChannel : RailOverlayAction::kAddSection,
                               r.text, 0};
    return RailOverlayAction::handled();
  }
  // With nothing open, the button is the one place that takes a press; any other press goes back
  // to the caller as not handled.
  if (!more_menu_) {
    if (!button.contains(x, y)) return RailOverlayAction::not_handled();
    open_more_menu(rail.folder_list(), fonts);
    return RailOverlayAction::handled();
  }
  // Must come before the list is moved out, since the rectangle's size is computed from
  // `more_menu_`.
  const ui_paint::Rect rect = more_menu_rect(button, pane);
  auto items = std::move(*more_menu_);
  // Moving from the optional's value leaves the optional engaged, so the reset is what closes the
  // menu. Every press closes it, inside or outside, and `items` keeps the chosen action alive
  // meanwhile.
  more_menu_.reset();
  // The negated comparison rejects a NaN row height as well as zero and negative ones, before the
  // division below.
  if (!rect.contains(x, y) || !(metrics_.row_height > 0)) return RailOverlayAction::handled();
  // With rows 28 high and the menu at y 40, a press at 105 gives 60 / 28 = 2.14, row 2. A press at
  // 42, in the top padding, gives -1, and one in the bottom padding gives the row count; both are
  // refused by the next line.
  const float row = std::floor((y - rect.y - 5) / metrics_.row_height);
  if (!(row >= 0) || row >= float(items.size())) return RailOverlayAction::handled();
  const RailMenuAction& act = items[base::saturating_cast<std::size_t>(row)].second;
  switch (act.kind) {
    case RailMenuAction::Kind::NewSection: open_name_dialog(false, fonts); break;
    case RailMenuAction::Kind::NewChannel: open_name_dialog(true, fonts); break;
    case RailMenuAction::Kind::Remove: return RailOverlayAction{RailOverlayAction::kRemoveFolder, act.path, 0};
    case RailMenuAction::Kind::HideRail: return RailOverlayAction{RailOverlayAction::kHideRail, {}, 0};
  }
  return RailOverlayAction::handled();
}

RailOverlayAction RailPopups::pointer_up(ui_paint::Rect pane) {
  // Done before any early return, so a text selection being dragged ends with the release whatever
  // else is open.
  dialog_.field.selecting = false;
  // A release brings no coordinates of its own; the last press or move supplies them.
  const auto [x, y] = pointer_;
  if (confirm_.open) {
    confirm_.on_release(pane, x, y);
    return confirmation_result();
  }
  if (pending_delete_) return RailOverlayAction::handled();
  // A release that belongs to neither the prompt nor the context menu is left to the caller, even
  // while the name dialog or the more menu is open.
  if (!context_.open && !context_.pressed) return RailOverlayAction::not_handled();
  RailOverlayAction out = RailOverlayAction::handled();
  if (context_.open) {
    const std::optional<std::string> key = context_.on_release(x, y, context_metrics_, pane);
    if (key && *key == kDeleteKey) {
      // The prompt cannot be built here, as there is no font system at hand; the target is parked
      // and the next `prepare` opens the confirmation.
      if (target_) pending_delete_ = std::move(target_);
      // Needed after the move too: a moved-from optional still reports a value.
      target_.reset();
    } else if (key && *key == kAccessKey) {
      if (target_) out = RailOverlayAction{RailOverlayAction::kChannelAccess, target_->second, target_->first};
      target_.reset();
    } else if (key && key->starts_with(kExtraPrefix)) {
      // The host gets its own key back: "extra:mute" becomes "mute".
      if (target_) out = RailOverlayAction{RailOverlayAction::kHostItem, key->substr(kExtraPrefix.size()), target_->first};
      target_.reset();
    }
  }
  context_.pressed.reset();
  // If the menu is still open after this release, the target stays for the next pick.
  if (!context_.open) target_.reset();
  return out;
}

bool RailPopups::pointer_move(float x, float y, bool button_target, ui_paint::Rect button, ui_paint::Rect pane) {
  pointer_ = {x, y};
  const float target = button_target ? 1.0f : 0.0f;
  // True when the wanted fade end changes and the fade is not already there. This method sets just
  // the goal; `fade` itself is not advanced here.
  const bool target_moved = target != fade_target && fade != target;
  fade_target = target;
  const bool hovered = button.contains(x, y);
  const bool hover_changed = hovered != button_hovered;
  button_hovered = hovered;
  bool widget = false;
  // The hover calls update the widgets' own state, so they run before the return expression, where
  // short-circuiting could skip them.
  if (context_.open) widget |= context_.on_hover(x, y, context_metrics_, pane);
  if (confirm_.open) widget |= confirm_.on_hover(pane, x, y);
  // The result asks for a repaint. Any open popup asks for one on every move, because `paint`
  // compares rows and the Cancel button with `pointer_` directly.
  return hover_changed || target_moved || any_open() || widget;
}

// ---------------------------------------------------------------------------
// keyboard

RailOverlayAction RailPopups::enter(ui_core::FontSystem& fonts) {
  if (confirm_.open) {
    confirm_.submit();
    return confirmation_result();
  }
  // Enter picks nothing in a context menu and does not answer a prompt that is not on screen yet,
  // but it is consumed so that it does not act on the rail behind.
  if (pending_delete_ || context_.open) return RailOverlayAction::handled();
  if (dialog_.open) {
    const ui_core::InputBoxPress r = dialog_.submit(fonts);
    if (r.kind == ui_core::InputBoxPress::Kind::Submitted)
      return RailOverlayAction{dialog_channel_ ? RailOverlayAction::kAddChannel : RailOverlayAction::kAddSection,
                               r.text, 0};
    return RailOverlayAction::handled();
  }
  if (more_menu_) return RailOverlayAction::handled();
  return RailOverlayAction::not_handled();
}

// Closes one popup per key press, the topmost first, and reports not handled when there is none,
// leaving the key to the caller.
RailOverlayAction RailPopups::escape() {
  if (confirm_.open) {
    // The answer left by the cancel is taken and thrown away at once; otherwise a later
    // `confirmation_result` could pick it up as its own.
    confirm_.cancel();
    (void)confirm_.take_result();
    confirm_armed_ = false;
    return RailOverlayAction::handled();
  }
  if (pending_delete_) {
    pending_delete_.reset();
    return RailOverlayAction::handled();
  }
  if (context_.open) {
    context_.open = false;
    context_.pressed.reset();
    target_.reset();
    return RailOverlayAction::handled();
  }
  if (dialog_.open) {
    dialog_.open = false;
    dialog_.field.selecting = false;
    return RailOverlayAction::handled();
  }
  if (more_menu_) {
    more_menu_.reset();
    return RailOverlayAction::handled();
  }
  return RailOverlayAction::not_handled();
}

// ---------------------------------------------------------------------------
// prepare

void RailPopups::prepare(ui_core::FontSystem& fonts, const HubPalette& palette, ui_paint::Rect button,
                         ui_paint::Rect pane) {
  // Turns a parked deletion into the prompt. This has to run before `paint`, which can shape no
  // text.
  if (pending_delete_) {
    // The id and name are moved into locals first, so clearing the optional does not destroy them.
    auto [id, name] = std::move(*pending_delete_);
    pending_delete_.reset();
    ui_core::PromptSpec spec;
    spec.title = fmt::format("Delete '{}'?", name);
    spec.message = "This cannot be undone.";
    spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::danger("Delete")};
    // Enter and Escape both point at button 0, Cancel, so a hasty key press does not delete the
    // channel.
    spec.submit_index = 0;
    spec.cancel_index = 0;
    confirm_.font_size = metrics_.text_size;
    confirm_.line_height = metrics_.text_line;
    confirm_.title_font_size = metrics_.title_size;
    confirm_.title_line_height = metrics_.title_line;
    confirm_title_ = label_of(spec.title, metrics_.title_size, metrics_.title_line, fonts);
    // The weight changes the glyph widths, so the label needs the second layout after it.
    confirm_title_->set_weight(600, fonts);
    confirm_title_->layout(fonts);
    confirm_lines_.clear();
    std::size_t start = 0;
    const std::string_view msg = spec.message;
    // Splits at newlines, keeping empty lines: "a\n\nb" gives "a", "" and "b". A failed find is
    // capped to the size, which makes the next start size + 1 and ends the loop; `<=` lets an
    // empty message still yield one line.
    while (start <= msg.size()) {
      const std::size_t end = std::min(msg.find('\n', start), msg.size());
      confirm_lines_.push_back(label_of(std::string(msg.substr(start, end - start)), metrics_.text_size,
                                        metrics_.text_line, fonts));
      start = end + 1;
    }
    confirm_buttons_.clear();
    for (const ui_core::PromptButton& b : spec.buttons)
      confirm_buttons_.push_back(label_of(b.label, metrics_.text_size, metrics_.text_line, fonts));
    // Comes last because it moves `spec` away, and `msg` is a view into its text.
    confirm_.open_with(std::move(spec), fonts);
    confirm_armed_ = true;
    confirm_id_ = id;
  }
  // Colours are copied again on every call, so a changed palette shows in popups that are already
  // open.
  const RowColours c = RowColours::of(palette.table);
  colours_.border = c.border;
  colours_.surface = c.surface;
  colours_.hover = c.hover;
  colours_.background = c.background;
  colours_.text = c.text;
  colours_.strong_text = c.strong_text;
  colours_.secondary_text = c.secondary_text;
  colours_.accent = c.accent;
  colours_.accent_text = c.accent_text;
  colours_.separator = c.guide;
  colours_.buttons = palette.buttons;
  colours_.corner_radius = palette.table.corner_radius > 0 ? palette.table.corner_radius : 8;
  // Only the height follows the metrics here; the width belongs to the labels of the open menu and
  // must be kept.
  context_metrics_.row_height = metrics_.row_height;
  if (dialog_.open) {
    const ui_core::InputBoxGeometry g = dialog_.geometry(button, pane);
    // The field is laid out around the origin and `paint` adds the entry's position. The width is
    // at least 1, so an entry narrower than its two insets does not give a zero or negative layout
    // width.
    dialog_.field.layout_in_rect({0, 0, std::max(g.entry.width - 2 * dialog_.field.inset, 1.0f), g.entry.height},
                                 fonts);
  }
  // Repeats the hover test with the last pointer position, so a prompt that has just opened under
  // a resting pointer highlights the right button without waiting for a move.
  if (confirm_.open) confirm_.on_hover(pane, pointer_.first, pointer_.second);
}

// ---------------------------------------------------------------------------
// paint

void RailPopups::paint(ui_paint::Paint& painter, ui_paint::Rect button, ui_paint::Rect pane) const {
  const RailPopupColours& c = colours_;
  const auto [px, py] = pointer_;
  // Two fills make the outline: the inner one is 1 pixel smaller on each side, with radius 7
  // instead of 8 to keep the ring even at the corners.
  const auto frame = [&](ui_paint::Rect r) {
    painter.fill_rounded_rect_uniform(r, 8, c.border);
    painter.fill_rounded_rect_uniform({r.x + 1, r.y + 1, r.width - 2, r.height - 2}, 7, c.surface);
  };
  // 1. More menu.
  if (more_menu_) {
    const ui_paint::Rect m = more_menu_rect(button, pane);
    frame(m);
    const float r = metrics_.row_height;
    for (std::size_t i = 0; i < more_menu_->size(); ++i) {
      // The same 5 pixel offset and row height as in `pointer_down`; if they differed, the
      // highlighted row would not be the one a press takes.
      const ui_paint::Rect row{m.x + 3, m.y + 5 + float(i) * r, m.width - 6, r};
      if (row.contains(px, py)) painter.fill_rounded_rect_uniform(row, 5, c.hover);
      const ui_core::Label& l = (*more_menu_)[i].first;
      painter.text(l.buffer, m.x + 12, row.y + (r - l.line_height) / 2, m, c.text);
    }
  }
  // 2. Name dialog.
  if (dialog_.open) {
    const ui_core::InputBoxGeometry g = dialog_.geometry(button, pane);
    frame(g.box);
    if (dialog_title_) painter.text(dialog_title_->buffer, g.title.x, g.title.y, g.box, c.strong_text);
    if (dialog_caption_ && g.label)
      painter.text(dialog_caption_->buffer, g.label->x, g.label->y + (18 - dialog_caption_->line_height) / 2, g.box,
                   c.text);
    painter.bordered_rounded_rect(g.entry, 2, all(6), c.accent, c.background);
    const ui_core::TextBox& f = dialog_.field;
    // Moves the field's origin-based layout to its place in the pane, less the vertical scroll.
    const float ox = g.entry.x + f.inset, oy = g.entry.y + f.inset - f.scroll;
    // One line, scrolled sideways with the caret, clipped to the text's area.
    const ui_paint::Rect text_area{ox, g.entry.y, std::max(g.entry.width - 2 * f.inset, 0.0f), g.entry.height};
    for (const ui_paint::Rect& s : f.selection_rects)
      painter.fill_rect({ox + s.x, oy + s.y, s.width, s.height}, scaled(c.accent, 0.25f));
    painter.text(f.editor.buffer(), ox - f.hscroll, oy, text_area, c.text);
    if (f.caret && caret_on)
      painter.fill_rect({ox + f.caret->first, oy + f.caret->second, 1.5f, f.line_height}, c.text);
    // Create takes no blank name: disabled, it is an outlined plate with a
    // faded label, as the menus' disabled rows are faded.
    const bool can_confirm = dialog_.confirm_enabled();
    if (can_confirm) {
      painter.fill_rounded_rect_uniform(g.confirm, 6, c.accent);
    } else {
      painter.bordered_rounded_rect(g.confirm, 1, all(6), c.border, c.surface);
    }
    if (dialog_ok_)
      painter.text(dialog_ok_->buffer, g.confirm.x + (g.confirm.width - dialog_ok_->shown_width) / 2,
                   g.confirm.y + (g.confirm.height - dialog_ok_->line_height) / 2, g.confirm,
                   can_confirm ? c.accent_text : scaled(c.text, 0.4f));
    if (g.cancel.contains(px, py)) painter.fill_rounded_rect_uniform(g.cancel, 6, c.hover);
    if (dialog_cancel_)
      painter.text(dialog_cancel_->buffer, g.cancel.x + (g.cancel.width - dialog_cancel_->shown_width) / 2,
                   g.cancel.y + (g.cancel.height - dialog_cancel_->line_height) / 2, g.cancel, c.secondary_text);
  }
  // 3. Context menu.
  if (context_.open) {
    const ui_paint::Rect m = context_.rect(context_metrics_, pane);
    const float radius = c.corner_radius;
    painter.fill_rounded_rect_uniform(m, radius, c.border);
    // The inner radius shrinks with the inset and stops at 0 for palettes with nearly square
    // corners.
    painter.fill_rounded_rect_uniform({m.x + 1, m.y + 1, m.width - 2, m.height - 2}, std::max(radius - 1, 0.0f),
                                      c.surface);
    // A separator is a 1-pixel line across the middle of its band.
    for (const ui_paint::Rect& s : context_.separator_rects(context_metrics_, pane))
      painter.fill_rect({s.x, std::round(s.y + (s.height - 1) * 0.5f), s.width, 1}, c.separator);
    for (std::size_t i = 0; i < context_.items.size(); ++i) {
      const ui_paint::Rect row = context_.item_rect(i, context_metrics_, pane);
      const bool enabled = context_.items[i].enabled;
      // A disabled row gets no highlight even when the menu reports it as hovered.
      if (enabled && context_.hovered == i)
        painter.fill_rounded_rect_uniform(row, std::max(radius - 3, 0.0f), c.hover);
      if (const std::optional<ui_paint::Rect> at = context_label_rect(i, pane))
        painter.text(context_labels_[i].buffer, at->x, at->y, m, enabled ? c.text : scaled(c.text, 0.4f));
    }
  }
  // 4. Confirmation.
  if (confirm_.visible()) {
    // The eased fade multiplies every colour of the prompt as well as the dimming of the pane: at
    // a fade of 0.5 the dimming is 0.45 * 0.5 = 0.225.
    const float e = ease(confirm_.frame.fade);
    painter.fill_rect(pane, ui_paint::Rgba{0, 0, 0, 0.45f * e});
    const ui_core::PromptLayout L = confirm_.layout(pane);
    const float radius = c.corner_radius;
    painter.bordered_rounded_rect(L.frame, 1, all(radius), scaled(c.border, e), scaled(c.surface, e));
    if (confirm_title_) painter.text(confirm_title_->buffer, L.title.x, L.title.y, L.frame, scaled(c.strong_text, e));
    for (std::size_t i = 0; i < confirm_lines_.size(); ++i)
      painter.text(confirm_lines_[i].buffer, L.message.x, L.message.y + float(i) * confirm_.line_height, L.frame,
                   scaled(c.text, e));
    // Bounded by both lists, since the layout and the prompt's button states are separate arrays.
    for (std::size_t i = 0; i < L.buttons.size() && i < confirm_.buttons.size(); ++i) {
      const ui_paint::IconButton& b = confirm_.buttons[i];
      // Pressed wins over hover, as a held button is usually hovered too.
      const std::size_t state = b.pressed ? 2 : b.hover ? 1 : 0;
      const bool danger = confirm_.spec && i < confirm_.spec->buttons.size() && confirm_.spec->buttons[i].style == 2;
      // The table holds three states for plain buttons and then three for danger ones: a hovered
      // Delete is 3 + 1 = 4, a pressed Cancel is 2.
      const ui_paint::ButtonColours& bc = c.buttons[(danger ? 3 : 0) + state];
      const ui_paint::Rect r = L.buttons[i];
      const ui_paint::Rgba fill = scaled(ui_paint::Rgba::from_linear(bc.fill), e);
      if (bc.border)
        painter.bordered_rounded_rect(r, 1, all(6), scaled(ui_paint::Rgba::from_linear(*bc.border), e), fill);
      else
        painter.fill_rounded_rect_uniform(r, 6, fill);
      // Drawn over the fill and before the label, so it tints the plate without covering the text.
      if (bc.overlay) painter.fill_rounded_rect_uniform(r, 6, scaled(ui_paint::Rgba::from_linear(*bc.overlay), e));
      if (i < confirm_buttons_.size()) {
        const ui_core::Label& l = confirm_buttons_[i];
        painter.text(l.buffer, r.x + (r.width - l.shown_width) / 2, r.y + (r.height - l.line_height) / 2, r,
                     from_argb(bc.text, e));
      }
    }
  }
}

std::optional<ui_paint::Rect> RailPopups::context_label_rect(std::size_t i, ui_paint::Rect pane) const {
  // Both lists are checked, so an index without a label or without an item yields no rectangle and
  // `paint` skips the text.
  if (i >= context_labels_.size() || i >= context_.items.size()) return std::nullopt;
  const ui_paint::Rect row = context_.item_rect(i, context_metrics_, pane);
  const ui_core::Label& l = context_labels_[i];
  // The width is the one after any cut, so the rectangle covers the text actually shown.
  return ui_paint::Rect{row.x + kContextGap, row.y + (row.height - l.line_height) / 2, l.shown_width, l.line_height};
}

void RailPopups::paint_more_button(ui_paint::Paint& painter, ui_paint::Rect r) const {
  // While its menu or dialog is open the button stays fully visible, whatever the hover fade says.
  const bool held = more_menu_.has_value() || dialog_.open;
  const float b = held ? 1.0f : ease(fade);
  if (b <= 0) return;
  if (button_hovered || held) painter.fill_rounded_rect_uniform(r, 6, scaled(colours_.hover, b));
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  const ui_paint::Rgba dot = scaled(colours_.secondary_text, 0.85f * b);
  // Three round dots, 3 pixels across, with centres 5 apart; the 1.5 offsets turn each centre into
  // a top left corner.
  for (const float dx : {-5.0f, 0.0f, 5.0f})
    painter.fill_rounded_rect_uniform({cx + dx - 1.5f, cy - 1.5f, 3, 3}, 1.5f, dot);
}

// ---------------------------------------------------------------------------
// look

void RailPopups::apply_look(ui_core::FontSystem& fonts) {
  // Every popup is dropped because its labels were shaped for the old look. An open more menu, a
  // half-typed name and an unanswered confirmation are all lost.
  more_menu_.reset();
  const bool channel = dialog_channel_;
  dialog_ = ui_core::InputBox::make(metrics_.text_size, metrics_.text_line, 6, text_engine::Family::sans_serif(),
                                    fonts);
  dialog_.width = 340;
  dialog_channel_ = channel;
  dialog_title_.reset();
  dialog_caption_.reset();
  dialog_ok_.reset();
  dialog_cancel_.reset();
  context_ = ui_core::Menu{};
  context_labels_.clear();
  if (confirm_.open) confirm_.close();
  confirm_armed_ = false;
  confirm_title_.reset();
  confirm_lines_.clear();
  confirm_buttons_.clear();
  pending_delete_.reset();
  target_.reset();
  // The row width is left as it was; the next `open_context_menu` replaces it before the menu is
  // shown.
  context_metrics_.row_height = metrics_.row_height;
}

void RailPopups::apply_metrics(const PopupMetrics& metrics, ui_core::FontSystem& fonts) {
  // Without this return, a call with unchanged metrics would close whatever popup the user has
  // open.
  if (metrics == metrics_) return;
  // Stored first, since `apply_look` builds the new input box from `metrics_`.
  metrics_ = metrics;
  apply_look(fonts);
}

}  // namespace hub
