// The Configure view dialog's frame: layout, painting and pointer routing.
//
// Sections: layout; painting; pointer input.
#include <cmath>

#include "dataview-config/footer.hpp"
#include "dataview-config/kit.hpp"
#include "dataview-tab/config_dialog.hpp"
#include "ui-paint/rect.hpp"

namespace dataview_tab {

namespace {

using dataview_config::contains_point;
using dataview_config::packed_colour;
using dataview_config::paint_colour;
using ui_core::Rect;

// Distances within the frame's content area. The 126 of the tab column is a margin of 16, a tab of
// 94 and a gap of 16, so a wider tab needs a wider column too.
constexpr float kTabColumn = 126, kTop = 16, kRightMargin = 32, kBottom = 60;
constexpr float kTabW = 94, kTabH = 28, kTabPitch = 32, kActionW = 84, kActionH = 28;
// The position in this list is the button index, and pointer_up casts that index straight to Tab,
// so the order must follow the enum's values.
constexpr std::array<const char*, 4> kTabNames{"Data", "Fields", "Charts", "Table"};
// Submit, Revert and Cancel are buttons 4, 5 and 6; paint finds a label at button index minus 4.
constexpr std::array<const char*, 3> kActionNames{"Submit", "Revert", "Cancel"};

// Eases a fade of 0 to 1 so that it starts and ends slowly: 0.25 gives 2.5 * 0.0625 = 0.156, and
// 0.5 stays 0.5. The input isn't clamped, so it must already lie within 0 to 1.
float smooth(float a) { return (3 - 2 * a) * a * a; }

// Builds a label ready to paint. Weight and maximum width are set before layout runs, so that the
// one layout pass takes both into account.
ui_core::Label laid_out(std::string text, float size, float line, float max_w, text_engine::FontSystem& fonts,
                        std::uint16_t weight = 400) {
  ui_core::Label l = ui_core::Label::make(std::move(text), size, line, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = max_w;
  l.layout(fonts);
  return l;
}

}  // namespace

// ---- layout ------------------------------------------------------------------

void ConfigDialog::prepare(Rect window, const ui_paint::Palette& palette) {
  // Stored even while the dialog is hidden. The paint and pointer methods take no window of their
  // own and work from this rectangle.
  window_rect = window;
  if (frame.hidden()) return;
  text_engine::FontSystem& fonts = *fonts_;
  // One icon for each button, in button order: the four tabs first, then Submit, Revert and
  // Cancel. The loop runs over buttons.size(), so a further button needs a further entry here.
  static constexpr std::array<std::string_view, 7> kIcons{"database", "columns", "chart-bar", "table",
                                                          "check",    "arrow-counter-clockwise", "x"};
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i].icon = kIcons[i];
  const Rect c = frame.rect(window).content;
  // The 158 is kTabColumn plus kRightMargin, 126 + 32, and has to change with them. A content area
  // of 800 by 600 leaves a panel of 642 by 524; a very small frame gives zero rather than a
  // negative size.
  const Rect p{c.x + kTabColumn, c.y + kTop, std::max(0.f, c.width - 158), std::max(0.f, c.height - kBottom - kTop)};
  panel_rect = p;

  source.rect = p;
  source.frame = window;
  source.prepare(fonts);
  // The source has to be prepared before its height is read. Only the part above 30 pushes the
  // data editor down: a source height of 78 moves it by 48, and one of 30 or less leaves it at the
  // panel's top.
  const float e = std::max(0.f, source.height() - 30);
  data.bounds = {p.x, p.y + e, p.width, std::max(1.f, p.height - e)};
  data.viewport = window;
  data.prepare(fonts);
  charts.bounds = p;
  charts.viewport = window;
  charts.prepare(fonts, palette, 1);
  table.bounds = p;
  table.viewport = window;
  table.prepare(fonts);

  // The strip spans the whole panel above both columns of the Fields tab. It is prepared first
  // because its height decides where the picker and the inspector begin.
  strip.x = p.x;
  strip.y = p.y;
  strip.width = p.width;
  strip.prepare(fonts);
  const float h = strip.height() + 16;
  // The inspector keeps a fixed 250 at the right edge and the picker takes the rest, less a gap of
  // 16. In a panel 642 wide the inspector starts at 392 and the picker is 376 wide.
  const float ins_x = p.x + p.width - 250;
  picker.bounds = {p.x, p.y + h, std::max(0.f, p.width - 250 - 16), std::max(0.f, p.height - h)};
  picker.rule_end = ins_x - 10;
  picker.prepare(fonts, dataview_config::panel_grid_style(palette), 1);
  inspector.rect = {ins_x, p.y + h, 250, picker.bounds.height};
  inspector.clip = window;  // where its filter popup and combo lists may open
  inspector.prepare(fonts);

  // Labels and footer text are rebuilt only when this flag is set, so a change to the title, the
  // draft or the feed choice must set it to be seen. The hidden check above returns before this
  // point, so a change made while hidden stays pending until the dialog shows.
  if (dirty) {
    dirty = false;
    title_label = laid_out(frame.title, frame.title_font_size, frame.title_line_height, 1060, fonts, 600);
    close_label = laid_out("\xe2\x9c\x95", 13, 18, 20, fonts);
    tab_labels.clear();
    for (const char* n : kTabNames) tab_labels.push_back(laid_out(n, 13, 18, kTabW - 34, fonts));
    button_labels.clear();
    for (const char* n : kActionNames) button_labels.push_back(laid_out(n, 13, 18, kActionW - 8, fonts));
    std::vector<dataview_config::DropMark> marks;
    for (const auto& chip : draft.shaping_chips()) marks.push_back({chip.group, chip.placement, chip.index});
    dataview_config::FooterSource src;
    using K = dataview_config::FooterSource::Kind;
    // The footer cases are tried in order and the first match wins. This one is a card that
    // followed a feed when it started and has now been switched to its own data, so the channel
    // and topic named are those being left.
    if (feed_choice.kind == FeedChoice::Kind::ThisCard && initial_feed.is_feed()) {
      src = {K::Detaches, initial_feed.feed.channel, initial_feed.feed.topic};
    } else if (feed_choice.is_feed() && feed_choice != initial_feed) {
      // A feed other than the initial one is chosen. This is tested before feed_notice, so a fresh
      // choice is announced even while a notice is set.
      src = {K::Adopts, feed_choice.feed.channel, feed_choice.feed.topic};
    } else if (feed_choice.is_feed() && feed_notice) {
      src = {K::Ended, {}, {}};
    } else if (feed_choice.is_feed()) {
      // The feed is unchanged. It counts as followed once feed_spec finds something for it or the
      // baseline already has a data type; otherwise the footer says it is still awaited. If no
      // case matches, src keeps its defaults.
      src = {feed_spec(feed_choice.feed) || !baseline.data_spec.type.empty() ? K::Follows : K::Awaiting, {}, {}};
    }
    const auto line = dataview_config::footer::prepare(marks, src);
    footer_warning = line.warning;
    footer_notice = line.notice;
    // 426 is the tab column of 126, the 284 from Cancel's left edge to the right side, and a gap
    // of 16, which keeps the text clear of the buttons. The width never falls below 10.
    footer_label = laid_out(line.text, 11, 14, std::max(10.f, c.width - 426), fonts, 600);
  }

  // Rectangles and the active mark are refreshed on every visible prepare, whether or not dirty
  // was set. Pointer hit tests use the rectangles from the latest one.
  for (std::size_t k = 0; k < 4; ++k) {
    buttons[k].rect = {c.x + 16, c.y + 16 + kTabPitch * static_cast<float>(k), kTabW, kTabH};
    buttons[k].active = k == tab;
  }
  // The button row starts 44 above the content's bottom, while the panel stops at kBottom, 60,
  // which leaves 16 between them. The buttons step left by 92, a width of 84 and a gap of 8.
  const float by = c.y + c.height - 44;
  buttons[4].rect = {c.x + c.width - 100, by, kActionW, kActionH};  // Submit
  buttons[5].rect = {c.x + c.width - 192, by, kActionW, kActionH};  // Revert
  buttons[6].rect = {c.x + c.width - 284, by, kActionW, kActionH};  // Cancel
  // Checked on each visible prepare, so Submit follows the draft without waiting for a label
  // rebuild.
  buttons[4].enabled = can_submit() ? 1 : 0;
}

// Advances every part and tells whether any is still moving. The animate call stands left of || on
// purpose: with moving first, short-circuiting would freeze all parts after the first one in
// motion.
bool ConfigDialog::animate(float dt) {
  bool moving = frame.tick(dt);
  moving = picker.animate(dt) || moving;
  moving = inspector.animate(dt) || moving;
  moving = strip.animate(dt) || moving;
  moving = data.animate(dt) || moving;
  moving = charts.animate(dt) || moving;
  moving = table.animate(dt) || moving;
  moving = source.animate(dt) || moving;
  return moving;
}

// ---- painting ------------------------------------------------------------------

void ConfigDialog::paint(ui_paint::Paint& painter, const ui_paint::Palette& pal) const {
  if (frame.hidden()) return;
  // This one eased value scales the alpha of the shade, shadow, frame and text, so they fade
  // together.
  const float t = smooth(frame.fade);
  painter.fill_rect(window_rect, paint_colour(pal.shade, 0.45f * t));
  const auto rects = frame.rect(window_rect);
  const Rect f = rects.frame;
  // The soft shadow is four stacked rounded rectangles that grow by 2, 4, 6 and 8 on each side and
  // sit 2 lower than the frame. Their alphas add up where they overlap, so it is darkest at the
  // edge. The frame is drawn afterwards and covers the middle.
  const float alphas[4] = {0.1f, 0.07f, 0.045f, 0.025f};
  for (int i = 0; i < 4; ++i) {
    const float grow = 2.0f * static_cast<float>(i + 1);
    painter.fill_rounded_rect({f.x - grow, f.y - grow + 2, f.width + 2 * grow, f.height + 2 * grow},
                              dataview_config::uniform_radii(8 + grow), ui_paint::Rgba{0, 0, 0, alphas[i] * t});
  }
  painter.bordered_rounded_rect(f, 1, dataview_config::uniform_radii(8), paint_colour(pal.border, t),
                                paint_colour(dataview_config::body_colour(pal), t));
  const auto text = packed_colour(pal.text, t), strong = packed_colour(pal.text_strong, t),
             muted = packed_colour(pal.text_muted, t);
  // The labels don't exist until a visible prepare has built them, so each is tested before use.
  if (title_label)
    painter.text(title_label->buffer, f.x + 16, f.y + (frame.title_height - frame.title_line_height) / 2, f, strong);
  if (close_label) {
    const Rect cl = rects.close;
    painter.text(close_label->buffer, cl.x + (cl.width - ui_paint::buffer_width(close_label->buffer)) / 2,
                 cl.y + (cl.height - 18) / 2, f, frame.close_hot ? strong : muted);
  }
  // Tab buttons: icon and label, the current tab raised.
  const bool follows = feed_choice.is_feed();
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& b = buttons[k];
    // A background is drawn for the current tab or for a button whose state is not plain; the
    // current tab's selection colour wins over hover.
    const auto state = ui_paint::Caption::state_of(b);
    if (state != 0 || b.active) {
      painter.fill_rounded_rect(b.rect, dataview_config::uniform_radii(6),
                                paint_colour(b.active ? pal.selection : pal.hover, t));
    }
    painter.icon(b.icon, {b.rect.x + 8, b.rect.y + 6, 16, 16}, f, b.active ? strong : text);
    if (k < tab_labels.size())
      painter.text(tab_labels[k].buffer, b.rect.x + 30, b.rect.y + (b.rect.height - 18) / 2, f,
                   b.active ? strong : text);
    // While a feed is followed, a small accent dot marks the Fields, Charts and Table tabs. Data,
    // index 0, gets none.
    if (follows && k > 0)
      painter.fill_rounded_rect({b.rect.x + b.rect.width - 13, b.rect.y + b.rect.height / 2 - 3, 6, 6},
                                dataview_config::uniform_radii(3), paint_colour(pal.accent, t));
  }
  switch (tab) {
    case kData:
      source.paint(painter, pal, t);
      // The card's own data editor shows only when the card supplies its data. The input methods
      // repeat the ThisCard test so that a hidden editor gets no events.
      if (!follows && feed_choice.kind == FeedChoice::Kind::ThisCard) data.paint(painter, pal, t);
      break;
    case kFields:
      strip.paint(painter, pal, t);
      picker.paint(painter, pal, t);
      inspector.paint(painter, pal, t);
      break;
    case kCharts:
      charts.paint(painter, pal);
      break;
    case kTable:
      table.paint(painter, pal, t);
      break;
  }
  const Rect c = rects.content;
  if (footer_label) {
    // A notice outranks a warning when both are set.
    const std::uint32_t colour = footer_notice ? pal.warning_text : footer_warning ? pal.accent_text : pal.text_muted;
    painter.text(footer_label->buffer, c.x + kTabColumn, c.y + c.height - 44 + (kActionH - 14) / 2, f,
                 packed_colour(colour, t));
  }
  for (std::size_t k = 4; k < 7; ++k) {
    const auto& b = buttons[k];
    // Only Submit gets the primary look. A disabled button is drawn at 0.4 strength, and one whose
    // label isn't built yet is drawn without text.
    const auto kind = k == 4 ? ui_paint::ButtonKind::Primary : ui_paint::ButtonKind::Default;
    const auto* label = k - 4 < button_labels.size() ? &button_labels[k - 4].buffer : nullptr;
    ui_paint::Caption::paint_with(painter, b.rect, kind, ui_paint::Caption::state_of(b), t, b.enabled ? 1.0f : 0.4f,
                                  label, 18, pal);
  }
}

void ConfigDialog::paint_chart_preview(ui_paint::Paint& painter, const ui_paint::Palette& pal) const {
  // The preview draws at full strength, so it waits for the dialog's fade
  // to end (and leaves at once when the dialog starts to close).
  if (frame.fade < 1.0f || frame.fade_target < 1.0f || tab != kCharts) return;
  charts.paint_preview(painter, pal);
}

void ConfigDialog::paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& pal) const {
  // Popups have a pass of their own, so that they can be painted over panels and the chart preview
  // instead of being covered by them.
  if (frame.hidden()) return;
  const float t = smooth(frame.fade);
  switch (tab) {
    case kFields:
      inspector.paint_overlay(painter, pal, t);
      picker.paint_overlay(painter, pal, t);
      break;
    case kCharts:
      charts.paint_overlay(painter, pal);
      break;
    case kTable:
      table.paint_overlay(painter, pal);
      break;
    case kData:
      // The source's list is painted after the data editor's popup and so lies on top, matching
      // popup_owner, which asks the source first.
      if (feed_choice.kind == FeedChoice::Kind::ThisCard) data.paint_overlay(painter, pal, t);
      source.paint_overlay(painter, pal);
      break;
  }
  // Drawn last and on any tab, because popup_owner also puts this menu before every tab's popups.
  if (defaults_menu.open)
    ui_core::Menu::paint(painter, pal, defaults_menu, menu_metrics, window_rect, defaults_labels, 0, 0, 1);
}

// ---- pointer input ---------------------------------------------------------------

ConfigDialog::PopupOwner ConfigDialog::popup_owner() const {
  // Decides who gets pointer and wheel input alone. The defaults menu comes first on every tab;
  // after it only the current tab's popups count, so one left open on another tab can't take
  // input.
  if (defaults_menu.open) return PopupOwner::DefaultsMenu;
  switch (tab) {
    case kData:
      if (source.channel_combo.is_open()) return PopupOwner::Source;
      if (feed_choice.kind == FeedChoice::Kind::ThisCard && data.has_popup()) return PopupOwner::Data;
      break;
    case kCharts:
      if (charts.has_open_combo()) return PopupOwner::Charts;
      break;
    case kFields:
      if (inspector.has_popup()) return PopupOwner::Inspector;
      break;
    case kTable:
      if (table.freeze_combo.is_open() || table.expand_combo.is_open()) return PopupOwner::Table;
      break;
  }
  return PopupOwner::None;
}

void ConfigDialog::blur_chart_title() {
  charts.title_focused = false;
  charts.title_press = false;
}

// Takes typing focus from the search field and both inspector inputs. A term being edited in the
// filter popup is separate and is not touched here.
void ConfigDialog::blur_field_inputs() {
  picker.blur_search();
  inspector.name_focused = false;
  inspector.limit_focused = false;
}

// Routes a press in order: open popup, frame, tab buttons, current panel, footer buttons. While
// the dialog is open every press returns true, even one that hits nothing, so none falls through
// to what lies behind.
bool ConfigDialog::pointer_down(float x, float y) {
  if (!open) return false;
  text_engine::FontSystem& fonts = *fonts_;
  // An open popup takes the press alone and its result is applied at once.
  switch (popup_owner()) {
    case PopupOwner::DefaultsMenu:
      defaults_menu.on_press(x, y, menu_metrics, window_rect);
      return true;
    case PopupOwner::Source:
      source.pointer_down(x, y, fonts);
      // A press for the source ends editing in the data editor. Draining right after the commit
      // applies the resulting edits during this same press.
      data.commit_focus();
      drain_data_edits();
      return true;
    case PopupOwner::Data:
      if (auto e = data.pointer_down(x, y, fonts)) apply_data_edit(std::move(*e));
      drain_data_edits();
      return true;
    case PopupOwner::Charts:
      apply_chart_edit(charts.pointer_down(x, y, fonts));
      return true;
    case PopupOwner::Inspector:
      if (auto e = inspector.pointer_down(x, y, fonts)) edit_field(std::move(*e));
      return true;
    case PopupOwner::Table: {
      auto [took, edit] = table.pointer_down(x, y, fonts);
      // A press the table didn't take carries no edit to apply, so the flag is checked first.
      if (took) apply_table_edit(edit);
      return true;
    }
    case PopupOwner::None: break;
  }
  const auto rects = frame.rect(window_rect);
  const auto press = frame.on_press(rects.frame, x, y);
  // Closing doesn't happen on the press; pointer_up closes if the pointer is still on the close
  // button at release.
  if (press == ui_core::kPressClose || press == ui_core::kPressDrag) return true;
  for (std::size_t k = 0; k < 4; ++k) {
    if (buttons[k].enabled && contains_point(buttons[k].rect, x, y)) {
      // The press only arms the tab; pointer_up switches to it. Text being typed is committed now,
      // before the tab can change.
      buttons[k].pressed = true;
      data.commit_focus();
      drain_data_edits();
      blur_chart_title();
      return true;
    }
  }
  const bool own = feed_choice.kind == FeedChoice::Kind::ThisCard;
  switch (tab) {
    case kData:
      // The data editor's bounds start 30 short of the source's full height, so the two can
      // overlap. Asking the source first settles who gets a press there.
      if (source.pointer_down(x, y, fonts)) {
        data.commit_focus();
        drain_data_edits();
      } else if (own && contains_point(data.bounds, x, y)) {
        if (auto e = data.pointer_down(x, y, fonts)) apply_data_edit(std::move(*e));
        drain_data_edits();
      } else {
        // A press on neither part still ends editing, so clicking a footer button such as Submit
        // first applies what was typed.
        data.commit_focus();
        drain_data_edits();
      }
      break;
    case kFields:
      // Focus is cleared before the press is passed on, so that the widget pressed can take it
      // again. The other way round, a click into the search field would lose its focus at once.
      blur_field_inputs();
      // A press outside the strip folds its audit list away.
      if (!strip.contains(x, y)) {
        strip.expanded = false;
      } else if (strip.pointer_down(x, y)) {
        // The strip took the press, so inspector and picker are skipped. This leaves only the
        // switch; the footer buttons below are still tested.
        break;
      }
      if (contains_point(inspector.rect, x, y)) {
        if (auto e = inspector.pointer_down(x, y, fonts)) edit_field(std::move(*e));
      } else if (contains_point(picker.bounds, x, y)) {
        if (auto e = picker.pointer_down(x, y, fonts)) apply_picker_edit(std::move(*e));
        // Runs after the edit is applied, so the inspector shows the selection as it is after the
        // press.
        inspect_selected();
      }
      break;
    case kCharts:
      if (contains_point(charts.bounds, x, y)) {
        apply_chart_edit(charts.pointer_down(x, y, fonts));
      } else {
        blur_chart_title();
      }
      break;
    case kTable:
      if (contains_point(table.bounds, x, y)) {
        auto [took, edit] = table.pointer_down(x, y, fonts);
        if (took) apply_table_edit(edit);
      }
      break;
  }
  // Footer buttons are only armed here. They act in pointer_up, so dragging off a button before
  // release cancels it.
  for (std::size_t k = 4; k < 7; ++k)
    if (buttons[k].enabled && contains_point(buttons[k].rect, x, y)) buttons[k].pressed = true;
  return true;
}

// Returns whether anything changed. An open popup gets the move alone, so the buttons beneath it
// don't light up.
bool ConfigDialog::pointer_move(float x, float y) {
  if (!open) return false;
  text_engine::FontSystem& fonts = *fonts_;
  switch (popup_owner()) {
    case PopupOwner::DefaultsMenu: return defaults_menu.on_hover(x, y, menu_metrics, window_rect);
    case PopupOwner::Source: return source.pointer_move(x, y, fonts);
    case PopupOwner::Data: return data.pointer_move(x, y, fonts);
    case PopupOwner::Charts: return charts.pointer_move(x, y, fonts);
    case PopupOwner::Inspector: return inspector.pointer_move(x, y, fonts);
    case PopupOwner::Table: return table.pointer_move(x, y, fonts);
    case PopupOwner::None: break;
  }
  // While the frame is being moved or resized, neither the panels nor the buttons see the pointer.
  if (frame.drag_to(window_rect.x, window_rect.y, x, y)) return true;
  bool changed = false;
  switch (tab) {
    case kData:
      changed = source.pointer_move(x, y, fonts) || changed;
      if (feed_choice.kind == FeedChoice::Kind::ThisCard) changed = data.pointer_move(x, y, fonts) || changed;
      break;
    case kFields:
      changed = strip.pointer_move(x, y) || changed;
      changed = picker.pointer_move(x, y) || changed;
      changed = inspector.pointer_move(x, y, fonts) || changed;
      break;
    case kCharts:
      changed = charts.pointer_move(x, y, fonts) || changed;
      break;
    case kTable:
      changed = table.pointer_move(x, y, fonts) || changed;
      break;
  }
  for (auto& b : buttons) {
    const bool hover = b.enabled && contains_point(b.rect, x, y);
    // The old hover state is compared before it is overwritten. A button that has become disabled
    // loses its hover on the next move.
    changed = changed || hover != b.hover;
    b.hover = hover;
  }
  return changed;
}

DialogOutcome ConfigDialog::popup_release(PopupOwner owner, float x, float y) {
  text_engine::FontSystem& fonts = *fonts_;
  // No button may act on a release that belongs to a popup, so all armed presses are dropped
  // first.
  for (auto& button : buttons) button.pressed = false;
  switch (owner) {
    case PopupOwner::DefaultsMenu:
      // A pick closes the menu and queues a LoadDefault event for the draft's current data type;
      // the draft itself isn't changed here. Without a pick nothing is queued.
      if (auto picked = defaults_menu.on_release(x, y, menu_metrics, window_rect)) {
        defaults_menu.open = false;
        outbox.push_back({DialogEvent::LoadDefault{draft.data_spec.type, std::move(*picked), false}});
      }
      return {};
    case PopupOwner::Source:
      if (auto action = source.pointer_up(x, y)) return apply_source_action(std::move(*action));
      return {};
    case PopupOwner::Data:
      if (auto e = data.pointer_up(x, y, fonts)) apply_data_edit(std::move(*e));
      drain_data_edits();
      return {};
    case PopupOwner::Charts:
      apply_chart_edit(charts.pointer_up(x, y));
      return {};
    case PopupOwner::Inspector:
      // Unlike the data, chart and table branches, a field edit or a source action can yield an
      // outcome, which has to reach the caller.
      if (auto e = inspector.pointer_up(x, y, fonts)) return edit_field(std::move(*e));
      return {};
    case PopupOwner::Table: {
      const auto e = table.pointer_up(x, y);
      if (e.kind != dataview_config::TableEdit::kNothing) apply_table_edit(e);
      return {};
    }
    case PopupOwner::None: break;
  }
  return {};
}

DialogOutcome ConfigDialog::pointer_up(float x, float y) {
  if (!open) return {};
  // The owner is worked out before the release is handled, since handling it may close the popup.
  // The release then goes to the popup alone and never to the buttons below.
  if (const PopupOwner owner = popup_owner(); owner != PopupOwner::None) {
    frame.end_drag();
    return popup_release(owner, x, y);
  }
  // Read before end_drag, which finishes the very drag being tested. Closing needs both a press
  // that began on the close button and a pointer still on it.
  const bool close_hit = frame.drag == ui_core::FrameDrag::Close && frame.close_hot;
  frame.end_drag();
  if (close_hit) {
    close();
    return {};
  }
  text_engine::FontSystem& fonts = *fonts_;
  DialogOutcome out;
  // Set once a panel has used the release. The tab and footer buttons are then skipped, so one
  // release can't both finish a drag and click a button.
  bool ended = false;
  switch (tab) {
    case kData:
      if (auto action = source.pointer_up(x, y)) return apply_source_action(std::move(*action));
      if (feed_choice.kind == FeedChoice::Kind::ThisCard) {
        if (auto e = data.pointer_up(x, y, fonts)) apply_data_edit(std::move(*e));
        drain_data_edits();
      }
      break;
    case kCharts:
      if (auto e = charts.pointer_up(x, y)) {
        apply_chart_edit(std::move(e));
        ended = true;
      }
      break;
    case kTable: {
      const auto e = table.pointer_up(x, y);
      if (e.kind != dataview_config::TableEdit::kNothing) {
        apply_table_edit(e);
        ended = true;
      }
      break;
    }
    case kFields: {
      // Each part is asked only if the one before had nothing: strip, picker, then inspector. If
      // none made an edit, the inspector is still brought in line with the selection.
      const auto s = strip.pointer_up(x, y);
      if (!std::holds_alternative<dataview_config::StripOutcome::None>(s.v)) {
        apply_strip_action(s);
        ended = true;
      } else if (auto pe = picker.pointer_up(x, y)) {
        apply_picker_edit(std::move(*pe));
        ended = true;
      } else if (auto ie = inspector.pointer_up(x, y, fonts)) {
        out = edit_field(std::move(*ie));
        // An outcome from the edit goes to the caller at once; an edit without one only ends the
        // release.
        if (!out.none()) return out;
        ended = true;
      } else {
        inspect_selected();
      }
      break;
    }
  }
  if (!ended) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (buttons[k].pressed && contains_point(buttons[k].rect, x, y)) select_tab(static_cast<Tab>(k));
      buttons[k].pressed = false;
    }
    // A click counts when the button was armed, is still enabled and is under the pointer. The
    // flag is cleared either way, so a failed click can't fire on a later release.
    auto released = [&](std::size_t k) {
      const bool hit = buttons[k].pressed && buttons[k].enabled && contains_point(buttons[k].rect, x, y);
      buttons[k].pressed = false;
      return hit;
    };
    if (released(5)) revert();
    if (released(6)) close();
    if (released(4)) out = submit();
  }
  for (auto& b : buttons) b.pressed = false;
  return out;
}

DialogOutcome ConfigDialog::enter() {
  if (!open) return {};
  // The data editor gets Enter first. If that yields an edit, the edit is applied and the dialog
  // stays open, so confirming a value doesn't submit too.
  if (tab == kData && feed_choice.kind == FeedChoice::Kind::ThisCard) {
    // Noted before data.enter, which may close the popup. Asked afterwards, an Enter that only
    // closed a popup would go on to submit the dialog.
    const bool had_popup = data.has_popup();
    if (auto e = data.enter(*fonts_)) {
      apply_data_edit(std::move(*e));
      drain_data_edits();
      return {};
    }
    drain_data_edits();
    if (had_popup) return {};
  }
  // Enter doesn't submit from behind an open menu, popup or combo list.
  if (defaults_menu.open) return {};
  if ((tab == kFields && inspector.has_popup()) || (tab == kCharts && charts.has_open_combo())) return {};
  if (tab == kTable && (table.freeze_combo.is_open() || table.expand_combo.is_open())) return {};
  return submit();
}

// ---- keys and wheel ----------------------------------------------------------------

void ConfigDialog::wheel(float x, float y, float delta, bool horizontal) {
  if (!open) return;
  switch (popup_owner()) {
    case PopupOwner::DefaultsMenu:
      defaults_menu.scroll_by(delta, menu_metrics, window_rect);
      return;
    case PopupOwner::Source:
      source.wheel(x, y, delta);
      return;
    case PopupOwner::Data:
      data.wheel(x, y, delta);
      return;
    case PopupOwner::Charts:
      charts.wheel(delta);
      return;
    case PopupOwner::Inspector:
      inspector.wheel(x, y, delta);
      return;
    case PopupOwner::Table:
      table.wheel(delta);
      return;
    case PopupOwner::None: break;
  }
  switch (tab) {
    case kFields:
      // The strip is asked first and may use up the wheel. Otherwise the inspector scrolls only
      // with the pointer over it, and the picker gets every other position, even outside its
      // bounds.
      if (strip.wheel(x, y, delta)) return;
      if (inspector.has_popup() || contains_point(inspector.rect, x, y)) {
        inspector.wheel(x, y, delta);
      } else {
        picker.wheel(x, y, delta, horizontal);
      }
      break;
    case kCharts:
      charts.wheel(delta);
      break;
    case kTable:
      table.wheel(delta);
      break;
    case kData:
      if (!source.wheel(x, y, delta) && feed_choice.kind == FeedChoice::Kind::ThisCard) data.wheel(x, y, delta);
      break;
  }
}

bool ConfigDialog::filter_term_editing() const {
  // popup.editing holds the index of the row being typed into and is empty when there is none.
  // focused_field relies on this test before it reads the index.
  return inspector.popup.is_open() && inspector.popup.editing.has_value();
}

bool ConfigDialog::captures_keys() const {
  // Tells whether typed text has somewhere to go on the current tab, and insert_text drops the
  // text if not. A new input needs an entry here as well as in insert_text and focused_field. The
  // Table tab has no text input.
  if (!open) return false;
  switch (tab) {
    case kData:
      return feed_choice.kind == FeedChoice::Kind::ThisCard && data.focus.kind != dataview_config::DataFocus::Kind::None;
    case kFields:
      // A term of the filter popup being typed into takes the typing too.
      return picker.search.focused || inspector.name_focused || inspector.limit_focused || filter_term_editing();
    case kCharts:
      return charts.title_focused;
    case kTable:
      break;
  }
  return false;
}

void ConfigDialog::insert_text(std::string_view text) {
  if (!captures_keys()) return;
  text_engine::FontSystem& fonts = *fonts_;
  switch (tab) {
    case kData:
      if (auto e = data.insert_text(text, fonts)) apply_data_edit(std::move(*e));
      drain_data_edits();
      break;
    case kFields:
      // The search field comes before the inspector, the same order backspace and focused_field
      // use, so that typing and caret moves reach the same field.
      if (picker.search.focused) {
        picker.insert_text(text, fonts);
      } else if (auto e = inspector.insert_text(text, fonts)) {
        edit_field(std::move(*e));
      }
      break;
    case kCharts:
      apply_chart_edit(charts.insert_text(text, fonts));
      break;
    case kTable:
      break;
  }
}

void ConfigDialog::backspace() {
  // Tests only that the dialog is open, not captures_keys, so the panel is called even when none
  // of its fields has focus.
  if (!open) return;
  text_engine::FontSystem& fonts = *fonts_;
  switch (tab) {
    case kData:
      if (feed_choice.kind != FeedChoice::Kind::ThisCard) return;
      if (auto e = data.backspace(fonts)) apply_data_edit(std::move(*e));
      drain_data_edits();
      break;
    case kFields:
      if (picker.search.focused) {
        picker.backspace(fonts);
      } else if (auto e = inspector.backspace(fonts)) {
        edit_field(std::move(*e));
      }
      break;
    case kCharts:
      apply_chart_edit(charts.backspace(fonts));
      break;
    case kTable:
      break;
  }
}

void ConfigDialog::delete_selected() {
  // Delete removes the selected field only while nothing of the inspector
  // is in front of it: with the filter popup or a combo open it would take
  // the very field being edited away.
  if (!open || tab != kFields || picker.search.focused || inspector.name_focused || inspector.limit_focused ||
      inspector.has_popup())
    return;
  if (auto e = picker.delete_selected()) apply_picker_edit(std::move(*e));
}

namespace {

// The focused text field of the current tab, where its typed text goes
// (the picker's search and the filter popup's term being typed into among
// them).
ui_core::TextField* focused_field(ConfigDialog& d) {
  // The pointer leads into the widget's own storage, so use it at once and don't keep it: rows can
  // be rebuilt or removed. It is null when nothing takes text.
  if (!d.open) return nullptr;
  switch (d.tab) {
    case ConfigDialog::kData:
      if (d.feed_choice.kind != FeedChoice::Kind::ThisCard) return nullptr;
      if (d.data.focus.kind == dataview_config::DataFocus::Kind::Name) return &d.data.name_input;
      // The focused row is checked against the editor count, so an index left over from a longer
      // list gives null, not a read past the end.
      if (d.data.focus.kind == dataview_config::DataFocus::Kind::Row && d.data.focus.row < d.data.editors.size()) {
        auto& e = d.data.editors[d.data.focus.row];
        // A list row takes its keys in its check list's filter field.
        return e.checklist ? &e.checklist->field : &e.input;
      }
      return nullptr;
    case ConfigDialog::kFields:
      if (d.picker.search.focused) return &d.picker.search.field;
      if (d.filter_term_editing()) {
        auto& rows = d.inspector.popup.term_rows;
        return *d.inspector.popup.editing < rows.size() ? &rows[*d.inspector.popup.editing].input : nullptr;
      }
      // The focus flag alone isn't enough: the input is optional and may not be built yet, so both
      // are tested before it is dereferenced.
      if (d.inspector.name_focused && d.inspector.name_input) return &*d.inspector.name_input;
      if (d.inspector.limit_focused && d.inspector.limit_input) return &*d.inspector.limit_input;
      return nullptr;
    case ConfigDialog::kCharts:
      return d.charts.title_focused && d.charts.title_input ? &*d.charts.title_input : nullptr;
    case ConfigDialog::kTable:
      break;
  }
  return nullptr;
}

}  // namespace

void ConfigDialog::move_caret(text_engine::Motion motion, bool extend) {
  // Without a focused field the key does nothing.
  if (auto* f = focused_field(*this)) f->input.motion(motion, extend, *fonts_);
}

void ConfigDialog::select_all() {
  if (auto* f = focused_field(*this)) f->input.select_all();
}

bool ConfigDialog::pointer_leave() {
  // The old state is collected before it is cleared, so the result tells whether anything changed.
  // Pressed flags go too, so a press carried out of the window can't click when the pointer comes
  // back.
  bool any = frame.close_hot || frame.close_hover;
  frame.close_hot = false;
  frame.close_hover = false;
  for (auto& b : buttons) {
    any = any || b.hover || b.pressed;
    b.hover = b.pressed = false;
  }
  // The call comes before || so that each part is cleared even when an earlier one already
  // reported a change.
  any = picker.pointer_leave() || any;
  any = inspector.pointer_leave() || any;
  any = strip.pointer_leave() || any;
  any = data.pointer_leave() || any;
  any = source.pointer_leave() || any;
  return any;
}

std::uint8_t ConfigDialog::cursor_at(float x, float y) const {
  if (!open) return ui_core::kCursorNone;
  // Only the frame's resize cursor is decided here; the panels have no say in it.
  return frame.resize_cursor(frame.rect(window_rect).frame, x, y);
}

void ConfigDialog::apply_look() {
  picker.apply_look(*fonts_);
  inspector.apply_look(*fonts_);
  data.apply_look(*fonts_);
  charts.apply_look(*fonts_);
  // The strip, table and source are only flagged, while the four parts above are updated at once.
  // Setting dirty makes the next visible prepare lay out the title, tab, button and footer labels
  // again.
  strip.rebuild = true;
  table.texts_dirty = true;
  source.texts_dirty = true;
  dirty = true;
}

}  // namespace dataview_tab
