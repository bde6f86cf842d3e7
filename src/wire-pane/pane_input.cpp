// The wire pane's input: what it does with the pointer, the wheel and keys
// its host forwards, the row menu, the two confirmations, the selection rule
// and the results of the create form.
//
// Sections:
//   confirmations  the prompt texts, opening and answering
//   selection      select, select_pending, reveal_feed, Up/Down
//   form           opening and draining the create form
//   pointer        press, move, release, leave, secondary click, cursor
//   wheel and keys
//   tick           animations and the frame-dirty flag
//
// Input goes to what floats on top first: an open prompt takes everything,
// then the form, then the menu, and only then the pane's own widgets. What
// the user asks for leaves as a `WireOutcome`; nothing here reaches the
// model or the service.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "wire-pane/pane.hpp"

namespace wire_pane {

namespace {

// Wraps the text and joins the lines with newlines, without one at the end. The width never goes
// below 40, whatever the caller passes.
std::string wrapped(std::string_view text, float wrap_width, float size, float line, FontSystem& fonts) {
  const auto lines = ui_core::text::wrap_lines(text, size, line, std::max(wrap_width, 40.0f), fonts);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// Milliseconds on the monotonic clock, used to stamp grid presses. Only differences between two
// values mean anything, and a change of the system time does not disturb them.
std::uint64_t steady_ms() {
  return std::uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// An empty rectangle is never hit, so a widget that layout has not placed yet, or has squeezed to
// nothing, takes no press.
bool hit(Rect r, float x, float y) { return r.width > 0 && r.height > 0 && r.contains(x, y); }

}  // namespace

// ---------------------------------------------------------------------------
// Confirmations

ui_core::PromptSpec publish_confirmation(std::string_view name, std::string_view channel, float wrap_width,
                                         float size, float line, FontSystem& fonts) {
  ui_core::PromptSpec spec;
  spec.title = "Publish now?";
  spec.message = wrapped(fmt::format("\u2018{}\u2019 publishes to {} at once, outside its schedule.", name, channel),
                         wrap_width, size, line, fonts);
  // The confirming button has to stay second: answer_prompt treats index 1 as consent and every
  // other result as a refusal. Here Enter submits that same index, so it publishes.
  spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("Publish now")};
  spec.submit_index = 1;
  spec.cancel_index = 0;
  return spec;
}

ui_core::PromptSpec cancel_confirmation(std::string_view name, std::string_view channel, float wrap_width,
                                        float size, float line, FontSystem& fonts) {
  ui_core::PromptSpec spec;
  spec.title = fmt::format("Cancel \u2018{}\u2019?", name);
  spec.message = wrapped(fmt::format("Its readers on {} stop receiving it. This cannot be undone.", channel),
                         wrap_width, size, line, fonts);
  // The order is the same as in the publish question, with the confirming button at index 1.
  spec.buttons = {ui_core::PromptButton::plain("Keep"), ui_core::PromptButton::danger("Cancel schedule")};
  // Enter keeps the schedule: a destructive answer is never the default.
  spec.submit_index = 0;
  spec.cancel_index = 0;
  return spec;
}

// The pointer leads into `rows` and is invalid once sync replaces them, so it must not be kept
// from one frame to the next; keep the id instead.
const wire::WireSchedule* WirePane::listed(std::string_view id) const {
  for (const wire::WireSchedule& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// Names for the confirmation texts. An unknown row gives a dash for both, an empty topic gives a
// dash, and a channel missing from the choices is shown by its id.
std::pair<std::string, std::string> WirePane::row_names(const std::string& id) const {
  const wire::WireSchedule* it = listed(id);
  if (it == nullptr) return {"\u2014", "\u2014"};
  std::string name = it->feed.topic.empty() ? std::string("\u2014") : it->feed.topic;
  std::string channel = it->feed.channel;
  for (const ChannelChoice& c : channels) {
    if (c.id == it->feed.channel) {
      channel = c.name;
      break;
    }
  }
  return {std::move(name), std::move(channel)};
}

void WirePane::open_confirmation(PromptPurpose::Kind kind, const std::string& id, FontSystem& fonts) {
  const auto [name, channel] = row_names(id);
  // The message must fit inside the prompt's insets: a preferred width of 400 with an inset of 20
  // leaves 360 for the text.
  const float width = prompt.preferred_width - 2 * prompt.inset;
  ui_core::PromptSpec spec =
      kind == PromptPurpose::Kind::PublishNow
          ? publish_confirmation(name, channel, width, metrics.body_size, metrics.body_line, fonts)
          : cancel_confirmation(name, channel, width, metrics.body_size, metrics.body_line, fonts);
  // Holds its own copy of the id, so the question still refers to the same row if the selection or
  // the menu's row changes while the prompt is open.
  purpose = PromptPurpose{kind, id};
  // Dropping the painter makes it build its texts anew; otherwise a prompt opened while the last
  // one was still visible could show the old words.
  prompt_painter = {};
  prompt.pixel_scale = scale;
  prompt.open_with(std::move(spec), fonts);
  // The prompt takes all input from now on, so the menu closes and the filter gives up the
  // keyboard.
  menu.open = false;
  filter_focused = false;
  needs_paint = true;
}

// Turns the prompt's result into an outcome. The purpose is taken out before the result is judged,
// so a refusal clears it too and a later answer cannot act on an old question.
void WirePane::answer_prompt() {
  const std::optional<PromptPurpose> asked = std::exchange(purpose, std::nullopt);
  const std::optional<ui_core::PromptResult> result = prompt.take_result();
  needs_paint = true;
  // Only the second button confirms; the first, Escape and a close answer
  // nothing.
  if (!asked || !result || result->first != 1) return;
  if (asked->kind == PromptPurpose::Kind::CancelSchedule) {
    outcomes.push_back({WireOutcome::CancelSchedule{asked->id}});
  } else {
    outcomes.push_back({WireOutcome::PublishNow{asked->id}});
  }
}

// ---------------------------------------------------------------------------
// Selection

bool WirePane::select(const std::optional<std::string>& id, bool report) {
  if (id == selected_id) return false;
  const wire::WireSchedule* row = id ? listed(*id) : nullptr;
  if (id && row == nullptr) return false;
  if (row == nullptr) {
    grid.view.select_row(std::nullopt);
  } else if (std::size_t(row->is_signal ? 1 : 0) == segment) {
    grid.view.select_row(id);
  } else {
    // The row belongs to the other segment, so the list switches to it. The grid still holds the
    // old segment's rows; `rows_dirty` makes the next sync rebuild them and set the highlight
    // then.
    segment = row->is_signal ? 1 : 0;
    segments.selected = segment;
    rows_dirty = true;
  }
  selected_id = id;
  // A selection made now overrides one that was still waiting for its row to be listed.
  pending_selection.reset();
  // Forces the card to be filled again at the next sync, which is the only place where the card
  // gets its row.
  detail_key.reset();
  needs_paint = true;
  if (report) outcomes.push_back({WireOutcome::Selected{id}});
  return true;
}

void WirePane::select_pending(const std::optional<std::string>& id) {
  // The newest request replaces an earlier one that was still waiting. Callers must not pass the
  // member itself, since this line would empty their argument.
  pending_selection.reset();
  if (!id) {
    (void)select(std::nullopt, false);
    return;
  }
  if (listed(*id) != nullptr) {
    (void)select(id, false);
    return;
  }
  // The row is not listed yet: the id waits here, and each sync tries it again after adopting
  // rows. An id that is already selected needs no waiting.
  if (selected_id != id) pending_selection = id;
}

// Searches the rows of both kinds and ignores the filter, so the row found may be in the other
// segment, which select then shows. True means that a row was found, even if it was selected
// already.
bool WirePane::reveal_feed(std::string_view channel, std::string_view topic) {
  for (const wire::WireSchedule& r : rows) {
    if (r.feed.channel == channel && r.feed.topic == topic) {
      (void)select(r.id, false);
      return true;
    }
  }
  return false;
}

bool WirePane::move_selection(int step) {
  if (visible.empty() || menu.open) return false;
  // -1 stands for a position before the first row and is also used when the selected row is hidden
  // by the filter. Without a visible selection, both Down (-1 + 1) and Up (-1 - 1, clamped)
  // therefore land on row 0.
  std::ptrdiff_t index = -1;
  if (selected_id) {
    for (std::size_t i = 0; i < visible.size(); ++i)
      if (visible[i].id == *selected_id) index = std::ptrdiff_t(i);
  }
  const std::ptrdiff_t last = std::ptrdiff_t(visible.size()) - 1;
  // Clamped, not wrapped around: with 5 rows, Down on index 4 stays at 4. The key still counts as
  // handled there, although select then changes and reports nothing.
  const std::ptrdiff_t next = std::clamp<std::ptrdiff_t>(index + step, 0, last);
  (void)select(visible[std::size_t(next)].id, true);
  return true;
}

// ---------------------------------------------------------------------------
// Form

void WirePane::open_form(FormMode mode, FontSystem& fonts) {
  menu.open = false;
  filter_focused = false;
  // The form is handed the pane's own copies of channels, views and rows, so it offers what the
  // last sync adopted. The layout comes after opening, once the form knows its mode.
  form.open_with(mode, channels, views, rows, fonts);
  form.layout(rect, fonts);
  needs_paint = true;
}

void WirePane::open_form_for_view(const ViewChoice& request, FontSystem& fonts) {
  menu.open = false;
  filter_focused = false;
  form.open_for_view(channels, views, rows, request, fonts);
  form.layout(rect, fonts);
  needs_paint = true;
}

// Passes on what the form produced, moving each request out of it. It is called after every event
// that can finish the form, so the outcome leaves with the same event.
void WirePane::drain_form() {
  for (FormOutcome& o : form.take_outcomes()) {
    if (auto* s = std::get_if<FormOutcome::CreateSignal>(&o.v)) {
      outcomes.push_back({WireOutcome::CreateSignal{std::move(s->request)}});
    } else if (auto* u = std::get_if<FormOutcome::CreateSubscription>(&o.v)) {
      outcomes.push_back({WireOutcome::CreateSubscription{std::move(u->request)}});
    } else {
      // Any other outcome means that the form was closed without a request; this is kept as a flag
      // and not reported as an outcome.
      form_dismissed = true;
    }
  }
  // Taking the form's paint request also clears it, so it must be carried over to the pane here or
  // it would be lost.
  if (form.take_needs_paint()) needs_paint = true;
}

bool WirePane::has_text_focus() const {
  return filter_focused || (form.open && form.focus != FormFocus::None);
}

bool WirePane::set_caret_visible(bool visible) {
  // The pane and the form each keep a copy of the caret state; the call ends early only when both
  // already match.
  if (caret_on == visible && form.caret_on == visible) return false;
  caret_on = form.caret_on = visible;
  // The state is stored even without a focused field, so that one focused later starts in step,
  // but a repaint is asked for only when a caret can be seen.
  const bool shown = has_text_focus();
  if (shown) needs_paint = true;
  return shown;
}

// ---------------------------------------------------------------------------
// Pointer

void WirePane::clear_presses() {
  grid.last_click.armed = false;
  split.dragging = 0;
  segments.pressed.reset();
  new_signal.pressed = new_subscription.pressed = false;
  for (NoticeRow& n : notices) n.dismiss.pressed = false;
  card.publish_button.pressed = card.cancel_button.pressed = false;
  // Every press starts from a picker at rest: a drag it still held (its
  // fields cannot move here) is called off.
  if (card.picker_shown) (void)card.picker.abandon_drag();
}

// Offers the press to one layer only, the topmost open one. Buttons are merely armed here and act
// in pointer_up, while a grid row is selected at once.
bool WirePane::pointer_down(float x, float y, FontSystem& fonts) {
  needs_paint = true;
  bool handled = false;
  if (prompt.open) {
    (void)prompt.on_press(rect, x, y, fonts);
    handled = true;
  } else if (form.open) {
    form.pointer_down(x, y, fonts);
    drain_form();
    handled = true;  // the form is modal: a press outside its frame is its own
  } else if (menu.open) {
    (void)menu.on_press(x, y, menu_metrics, rect);
    handled = true;
  } else {
    clear_presses();
    // Asked first because its grab strip lies over the edges of both sides; a widget tested
    // earlier would take presses meant for the divider.
    if (split.press(x, y)) {
      // Set by the press alone, without waiting for a drag. From here on set_metrics leaves the
      // divider where it is.
      split_moved = true;
      handled = true;
    } else if (segments.press(x, y)) {
      handled = true;
    } else if (hit(filter.rect, x, y)) {
      // The only press that gives the filter the keyboard. The buttons, the grid and the detail
      // side take it away, while the divider and the segments leave it as it was.
      filter_focused = true;
      filter.click_at(x, y, fonts);
      handled = true;
    } else if (new_signal.enabled == 1 && hit(new_signal.rect, x, y)) {
      new_signal.pressed = true;
      filter_focused = false;
      handled = true;
    } else if (new_subscription.enabled == 1 && hit(new_subscription.rect, x, y)) {
      new_subscription.pressed = true;
      filter_focused = false;
      handled = true;
    } else if (hit(grid_rect, x, y)) {
      const std::optional<table::TableEvent> e = grid.pointer_down(x, y, steady_ms(), false);
      if (e) {
        // Of the grid's events only a press on a row concerns the pane; the selection is reported
        // to the host.
        if (const auto* row = std::get_if<table::TableEvent::RowPressed>(&e->v)) (void)select(row->key, true);
      }
      filter_focused = false;
      handled = true;
    } else {
      for (NoticeRow& n : notices) {
        if (n.dismiss.enabled == 1 && hit(n.dismiss.rect, x, y)) {
          n.dismiss.pressed = true;
          break;
        }
      }
      const bool took = card.pointer_down(x, y, fonts);
      filter_focused = false;
      // A press on empty space within the pane still counts as handled; only one outside it that
      // the card did not take is left to the host.
      handled = took || rect.contains(x, y);
    }
  }
  if (handled) ++inputs;
  return handled;
}

bool WirePane::pointer_move(float x, float y, FontSystem& fonts) {
  bool changed = false;
  if (prompt.open) {
    changed = prompt.on_move(rect, x, y, fonts);
  } else if (form.open) {
    form.pointer_move(x, y, fonts);
    changed = form.take_needs_paint();
  } else if (menu.open) {
    changed = menu.on_hover(x, y, menu_metrics, rect);
  } else {
    if (split.dragging == 1) {
      const float before = split.fraction;
      split.drag_to(x, y);
      // The fraction is compared before and after, so dragging on against a limit does not lay the
      // pane out again.
      if (split.fraction != before) {
        layout(rect, fonts);
        changed = true;
      }
    }
    // The call stands to the left of `||` here and below, so that each widget sees the move. With
    // `changed` first, the test would stop there and leave the others with a stale hover.
    changed = segments.hover(x, y) || changed;
    changed = grid.pointer_move(x, y) || changed;
    changed = card.pointer_move(x, y).first || changed;
    const auto track = [&](ui_paint::IconButton& b) {
      // A disabled button never counts as hovered, and it loses a hover it had when it is disabled
      // and the pointer moves again.
      const bool over = b.enabled == 1 && hit(b.rect, x, y);
      changed = changed || over != b.hover;
      b.hover = over;
    };
    track(new_signal);
    track(new_subscription);
    for (NoticeRow& n : notices) track(n.dismiss);
  }
  if (changed) needs_paint = true;
  return changed;
}

// Completes what the press began, in the same order of layers. A widget acts only if it was armed
// by the press and the release is still over it.
bool WirePane::pointer_up(float x, float y, FontSystem& fonts) {
  needs_paint = true;
  ++inputs;
  if (prompt.open) {
    prompt.on_release(rect, x, y);
    // The prompt may stay open after a release that hit no button; without a result the purpose is
    // kept for the answer to come.
    if (prompt.result) answer_prompt();
    return true;
  }
  if (form.open) {
    form.pointer_up(x, y, fonts);
    drain_form();
    return true;
  }
  if (menu.open) {
    const std::optional<std::string> chosen = menu.on_release(x, y, menu_metrics, rect);
    // Any release ends the menu, whether or not it chose an item, and `hovered` and `pressed` are
    // cleared along with it.
    menu.open = false;
    menu.hovered.reset();
    menu.pressed.reset();
    if (!chosen) return true;
    // Handled before the test of `menu_row`, because refreshing is offered on empty space too,
    // where there is no row.
    if (*chosen == "refresh") {
      outcomes.push_back({WireOutcome::Refresh{}});
      return true;
    }
    if (!menu_row) return true;
    if (*chosen == "show") {
      // Looked up again by id: a sync may have replaced the rows since the menu opened, and a row
      // that has gone is passed over silently.
      if (const wire::WireSchedule* r = listed(*menu_row)) {
        outcomes.push_back({WireOutcome::ShowOnDashboard{r->feed.channel, r->feed.topic}});
      }
    } else if (*chosen == "cancel") {
      open_confirmation(PromptPurpose::Kind::CancelSchedule, *menu_row, fonts);
    } else if (*chosen == "publish") {
      open_confirmation(PromptPurpose::Kind::PublishNow, *menu_row, fonts);
    }
    return true;
  }
  split.dragging = 0;
  (void)grid.pointer_up();
  if (segments.pressed) {
    const auto [clicked, index] = segments.release(x, y);
    // Releasing on the segment already shown changes nothing. A real switch only marks the rows;
    // the next sync builds the other list.
    if (clicked && index != segment) {
      segment = index;
      segments.selected = index;
      rows_dirty = true;
      ++inputs;
    }
  }
  const auto released = [&](ui_paint::IconButton& b) {
    // The pressed flag is cleared first, whatever the outcome, so moving off a button before
    // letting go cancels the press for good.
    const bool was = std::exchange(b.pressed, false);
    return was && b.enabled == 1 && hit(b.rect, x, y);
  };
  if (released(new_signal)) open_form(FormMode::Signal, fonts);
  if (released(new_subscription)) open_form(FormMode::Subscription, fonts);
  std::optional<std::uint64_t> dismissed;
  for (std::size_t i = 0; i < notices.size(); ++i) {
    // `released` is called before `dismissed` is tested, so every notice's pressed flag is cleared
    // even after one has matched.
    if (released(notices[i].dismiss) && !dismissed) dismissed = i;
  }
  // The outcome names the notice by its position in the list, not by an id.
  if (dismissed) outcomes.push_back({WireOutcome::DismissNotice{*dismissed}});
  // The card's two buttons ask for confirmation just as the menu's items do; neither way sends the
  // request directly.
  if (const std::optional<DetailAction> action = card.pointer_up(x, y)) {
    open_confirmation(action->kind == DetailAction::Kind::Publish ? PromptPurpose::Kind::PublishNow
                                                                  : PromptPurpose::Kind::CancelSchedule,
                      action->id, fonts);
  }
  return true;
}

// Clears hover and press state in every layer, open or not, and returns true if anything was set,
// so a repeated leave asks for no further paint.
bool WirePane::pointer_leave() {
  bool any = false;
  // The exchange stands first so that the flag is cleared even when `any` is already true.
  const auto clear = [&](bool& flag) { any = std::exchange(flag, false) || any; };
  if (menu.hovered || menu.pressed) any = true;
  menu.hovered.reset();
  menu.pressed.reset();
  if (segments.hovered || segments.pressed) any = true;
  segments.hovered.reset();
  segments.pressed.reset();
  // Read before the move to a far-off point below, which takes the pointer off every cell and
  // would hide that there had been a hover.
  if (grid.pointer || grid.header_hover > 0) any = true;
  (void)grid.pointer_move(-10000, -10000);
  grid.pointer.reset();
  for (ui_paint::IconButton* b : {&new_signal, &new_subscription, &card.publish_button, &card.cancel_button}) {
    clear(b->hover);
    clear(b->pressed);
  }
  for (NoticeRow& n : notices) {
    clear(n.dismiss.hover);
    clear(n.dismiss.pressed);
  }
  if (card.picker_shown) any = card.picker.pointer_leave() || any;
  if (form.open) {
    for (ui_paint::IconButton* b : {&form.create_button, &form.cancel_button}) {
      clear(b->hover);
      clear(b->pressed);
    }
    for (ChoiceField* f : {&form.view_field, &form.channel_field}) {
      clear(f->hovered);
      clear(f->pressed);
    }
  }
  if (prompt.open) {
    if (prompt.pressed) any = true;
    prompt.pressed.reset();
    for (ui_paint::IconButton& b : prompt.buttons) {
      clear(b.hover);
      clear(b.pressed);
    }
  }
  // Leaving the pane ends a drag of the divider; coming back does not resume it, and the fraction
  // reached so far stays.
  if (split.dragging != 0) {
    split.dragging = 0;
    any = true;
  }
  if (any) needs_paint = true;
  return any;
}

// Selects the row under the pointer and opens its menu; over the empty part of the grid the menu
// holds only "Refresh". Outside the grid no menu opens, though an open one is closed.
bool WirePane::context_click(float x, float y) {
  needs_paint = true;
  if (prompt.open || form.open) return true;
  menu.open = false;
  if (!hit(grid_rect, x, y)) return false;
  const std::optional<std::string> key = grid.row_at_y(x, y);
  const wire::WireSchedule* row = key ? listed(*key) : nullptr;
  std::vector<ui_core::MenuItem> items;
  if (row == nullptr) {
    menu_row.reset();
  } else {
    (void)select(row->id, true);
    // The in-flight flag is kept on the visible cells and not on the adopted rows, hence this
    // search. While a request for the row is running, publishing and cancelling are shown
    // disabled.
    const bool busy = std::any_of(visible.begin(), visible.end(),
                                  [&](const WireRowCells& c) { return c.id == row->id && c.in_flight; });
    items.push_back({"publish", "Publish now\u2026", "arrow-clockwise", !busy});
    // Offered for subscriptions only, so a subscription's menu has four items and a signal's
    // three.
    if (!row->is_signal) items.push_back({"show", "Show on dashboard\u2026", "squares-four", true});
    items.push_back({"cancel", "Cancel\u2026", "trash", !busy});
    menu_row = row->id;
  }
  items.push_back({"refresh", "Refresh", "arrow-clockwise", true});
  menu = ui_core::Menu::single(x, y, std::move(items));
  // Needed because prepare compares only the counts: going from one signal's menu to another's
  // keeps three items, and labels left over would pass as current.
  menu_labels.clear();
  return true;
}

std::uint8_t WirePane::cursor_at(float x, float y) const {
  if (prompt.open || form.open || menu.open) return 2;
  // A drag keeps the resize cursor even when the pointer strays from the divider's grab strip.
  return split.dragging == 1 || split.hit(x, y) ? 0 : 2;
}

// ---------------------------------------------------------------------------
// Wheel and keys

bool WirePane::wheel(float x, float y, float delta) {
  if (prompt.open) return true;
  // An open menu takes the wheel: three rows a notch when it is taller than
  // the pane.
  if (menu.open) {
    // A positive delta scrolls towards the start: one notch with rows 24 high moves the offset by
    // -72.
    if (menu.scroll_by(delta * -3 * menu_metrics.row_height, menu_metrics, rect)) needs_paint = true;
    return true;
  }
  if (form.open) {
    for (auto* box : {&form.channel, &form.view}) {
      // Only an open drop-down under the pointer scrolls. Elsewhere the wheel is swallowed as
      // well, so nothing beneath the form moves.
      if (box->is_open() && box->popup->dropdown.popup_rect.contains(x, y)) {
        box->popup->dropdown.list.scroll_by(delta * -3 * form.metrics.control_height);
        form.needs_paint = true;
        needs_paint = true;
      }
    }
    return true;
  }
  if (hit(grid_rect, x, y)) {
    grid.scroll_y.scroll_by(delta * -3 * grid.row_height);
    // Brings the offset back into range after the step, so scrolling past either end stops there.
    grid.scroll_y.clamp();
    needs_paint = true;
    return true;
  }
  // Over the card: its field list scrolls first; what the list does not
  // take (it shows all its fields, or is at its end) scrolls the card when
  // the card is too short for its content.
  if (card.selected_id && hit(card.viewport, x, y)) {
    const float step = delta * -3 * grid.row_height;
    bool over_list = false, moved = false;
    if (card.picker_shown && hit(card.picker_visible(), x, y)) {
      over_list = true;
      const float before = card.picker.selected_grid.scroll_y.offset;
      card.picker.wheel(x, y, step, false);
      // Comparing the offset before and after tells whether the list had room left; if it did not,
      // the same step goes on to the card.
      moved = card.picker.selected_grid.scroll_y.offset != before;
    }
    if (!moved) moved = card.scroll_by(step);
    // Over the field list the wheel is taken even when neither it nor the card could move; over
    // the rest of the card a wheel without effect is left to the host.
    if (moved || over_list) {
      card.dirty = true;
      needs_paint = true;
      return true;
    }
  }
  return false;
}

// Routes a key to the prompt, the form, the filter or the list, in that order. The prompt swallows
// every key, while the form decides for itself whether it used one.
bool WirePane::key(const PaneKey& k, FontSystem& fonts) {
  using Kind = PaneKey::Kind;
  bool handled = false;
  if (prompt.open) {
    if (k.kind == Kind::Enter) (void)prompt.submit();
    if (k.kind == Kind::Escape) (void)prompt.cancel();
    // Submitting or cancelling leaves a result in the prompt, and it is answered at once, in the
    // same way as after a click.
    if (prompt.result) answer_prompt();
    handled = true;
  } else if (form.open) {
    handled = form.key(k, fonts);
    drain_form();
  } else if (filter_focused) {
    if (const std::optional<ui_core::FieldKey> edit = k.field_key()) {
      // The edit runs first and is joined with the old flag, so a key that changes no text, such
      // as a caret move, cannot cancel a rebuild that is still due.
      rows_dirty = filter.edit(*edit, fonts).text_changed || rows_dirty;
      handled = true;
    }
    switch (k.kind) {
      case Kind::Tab: filter_focused = false, handled = true; break;
      case Kind::Escape:
        if (menu.open) {
          menu.open = false;
        } else {
          // Escape here only gives up the keyboard and keeps the filter's text. With text in the
          // filter and a row selected, the first Escape leaves the field, the second clears the
          // text and the third drops the selection.
          filter_focused = false;
        }
        handled = true;
        break;
      // Up and Down move the list's selection while the filter keeps the keyboard, so one can type
      // and pick without leaving the field.
      case Kind::Up: handled = move_selection(-1); break;
      case Kind::Down: handled = move_selection(1); break;
      default: break;
    }
  } else {
    switch (k.kind) {
      // Tab moves the keyboard into the filter, and the case above moves it out again.
      case Kind::Tab: filter_focused = handled = true; break;
      case Kind::Escape:
        if (menu.open) {
          menu.open = false;
          handled = true;
        } else if (!filter.input.text().empty()) {
          // Empties the field by selecting everything and deleting it; the rows are marked because
          // the filter text is not part of their key.
          filter.input.select_all();
          filter.input.delete_forward();
          rows_dirty = handled = true;
        } else if (selected_id) {
          handled = select(std::nullopt, true);
        }
        break;
      case Kind::Up: handled = move_selection(-1); break;
      case Kind::Down: handled = move_selection(1); break;
      default: break;
    }
  }
  if (handled) {
    needs_paint = true;
    ++inputs;
  }
  return handled;
}

// ---------------------------------------------------------------------------
// Tick

bool WirePane::tick(float dt) {
  bool moved = grid.tick(dt);
  moved = prompt.tick(dt) || moved;
  if (card.picker_shown) moved = card.picker.animate(dt) || moved;
  if (form.visible()) {
    moved = form.tick(dt) || moved;
    for (auto* box : {&form.channel, &form.view}) {
      if (box->is_open()) moved = box->popup->dropdown.list.tick(dt) || moved;
    }
  }
  moved = form.take_needs_paint() || moved;
  // The paint request is read before it is cleared. Anything that asks for paint after this point
  // is therefore kept for the next tick.
  frame_dirty = moved || needs_paint;
  needs_paint = false;
  // Reports movement and the form's paint request, but not the pane's own; a host that wants to
  // know whether to draw reads `frame_dirty`.
  return moved;
}

}  // namespace wire_pane
