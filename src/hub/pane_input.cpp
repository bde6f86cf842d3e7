// HubPane: input routing. Every pointer and key event of the host reaches
// exactly one child, in a fixed order: the mention popup, the rail popups,
// the two split dividers, the header bar, the rail, the composer, the
// question card, the notice, the members panel and the transcript.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include <fmt/format.h>

#include "hub/pane.hpp"

namespace hub {
namespace {

// Stands in for a pointer that is nowhere near the pane. Children given this position as a pointer
// move drop their hover without needing a separate "leave" call. The header initialises `pointer_`
// to the same value.
constexpr float kGone = -10000;

// An absent rectangle contains nothing, so a part that is not on show can be tested without
// checking first whether it exists.
bool inside(const std::optional<Rect>& r, float x, float y) { return r && r->contains(x, y); }

// "{prefix}{id}" names a transcript item: "event:" one to inspect,
// "resend:" a message to send again; other links are not acted on.
std::optional<std::uint64_t> item_link(std::string_view target, std::string_view prefix) {
  if (!target.starts_with(prefix)) return std::nullopt;
  target.remove_prefix(prefix.size());
  std::uint64_t id = 0;
  const auto [end, ec] = std::from_chars(target.data(), target.data() + target.size(), id);
  if (ec != std::errc{} || end != target.data() + target.size()) return std::nullopt;
  return id;
}

}  // namespace

Rect HubPane::question_box() const { return question_.rect; }

bool HubPane::queue_inspect(std::uint64_t event) { return queue_for_shown(event, intent::Inspect{event}, "inspect of event"); }

bool HubPane::queue_resend(std::uint64_t item) { return queue_for_shown(item, intent::Resend{item}, "send-again of item"); }

// Common gate for `queue_inspect` and `queue_resend`. Link targets come out of transcript content,
// so an id is checked against `shown_items_` before an intent carrying it is queued.
bool HubPane::queue_for_shown(std::uint64_t item, HubIntent intent, std::string_view what) {
  // Only an item of the conversation on show may reach the host.
  if (std::find(shown_items_.begin(), shown_items_.end(), item) != shown_items_.end()) {
    queue(std::move(intent));
    return true;
  }
  // For an inspect of item 42 this reads "[hub] inspect of event #42 refused: ...". The intent is
  // discarded and nothing is retried.
  const std::string line =
      fmt::format("[hub] {} #{} refused: it is not an item of the conversation on show; dropped\n", what, item);
  std::fwrite(line.data(), 1, line.size(), stderr);
  return false;
}

bool HubPane::busy() const {
  return popups_open() || mention_.open() || resizing_ || composer_dragging_ || rail_split_.dragging != 0 ||
         members_split_.dragging != 0;
}

// --- Hover ---------------------------------------------------------------------------

bool HubPane::pointer_move(double xd, double yd) {
  const float x = float(xd), y = float(yd);
  bool changed = false;
  // Compared before `pointer_` is overwritten, since afterwards the two would always match.
  const bool moved = pointer_.first != xd || pointer_.second != yd;
  pointer_ = {xd, yd};
  if (mention_.open() && moved) changed = true;
  const bool in_rail = inside(rail_rect(), x, y);
  changed |= popups_.pointer_move(x, y, in_rail, more_button_rect(), rect_);
  // An open popup takes the hover from everything beneath it: the rail, the members grid and the
  // transcript are told that the pointer has gone. The popups were given the real position above,
  // so they still follow it.
  if (popups_open()) {
    notice_.hovered = false;
    changed |= rail_.pointer_move(kGone, kGone);
    changed |= members_.grid.pointer_move(kGone, kGone);
    if (TranscriptEntry* e = shown_entry_mut()) changed |= e->view.pointer_move(kGone, kGone);
    members_close_hovered_ = false;
    return changed;
  }
  const Rect middle = members_split_.first_rect();
  // The header strip never exceeds the column: a 44 high header over a column 30 high gives a 30
  // high strip. Without a header the height is 0.
  const Rect strip{middle.x, middle.y, middle.width, std::min(header_h(), middle.height)};
  if (has_rail_ && !mention_.open()) {
    // The members rectangle is cut out of the title's hover area. `pointer_down` tests in the same
    // order, members before title, so the title does not light up where a press would toggle the
    // members panel.
    const bool on_title = inside(header_.title_rect(strip, rail_visible()), x, y) &&
                          !inside(header_.members_rect(strip), x, y);
    if (on_title != header_.title_hovered) {
      header_.title_hovered = on_title;
      changed = true;
    }
  }
  bool close_hover = false;
  if (members_visible()) {
    const Rect region = members_split_.second_rect();
    close_hover = inside(header_.close_rect({region.x, region.y, region.width, std::min(header_h(), region.height)}),
                         x, y);
  }
  if (close_hover != members_close_hovered_) {
    members_close_hovered_ = close_hover;
    header_.close_hovered = close_hover;
    changed = true;
  }
  // Only a notice that is meant to be shown can be hovered. Once a press has set its target to 0
  // it stops reacting to the pointer, even while its label still exists.
  const bool notice_hover = notice_.label && notice_.target == 1 && inside(notice_rect(), x, y);
  if (notice_hover != notice_.hovered) {
    notice_.hovered = notice_hover;
    changed = true;
  }
  changed |= question_pointer_move(x, y);
  changed |= rail_.pointer_move(x, y);
  changed |= members_.grid.pointer_move(x, y);
  if (TranscriptEntry* e = shown_entry_mut()) {
    // The question card and the notice lie over the transcript, so the transcript must not hover
    // what is beneath them. This reads `notice_.hovered`, which is why the notice is updated
    // earlier in this method.
    const bool covered = (question_.key && question_.rect.contains(x, y)) || notice_.hovered;
    changed |= covered ? e->view.pointer_move(kGone, kGone) : e->view.pointer_move(x, y);
  }
  return changed;
}

// --- Press ---------------------------------------------------------------------------

void HubPane::pointer_down(double xd, double yd, ui_core::FontSystem& fonts) {
  const float x = float(xd), y = float(yd);
  pointer_ = {xd, yd};
  // An open mention popup takes every press, wherever it lands. A press on a row accepts that
  // mention; any other press only advances the edit revision and does not reach the widget under
  // it.
  if (mention_.open()) {
    if (mention::pick_at(mention_, x, y, mention_rect(), MentionMetrics{look_.body().size, look_.list_row_height})) {
      accept_mention(fonts);
    } else {
      ++edit_revision_;
    }
    return;
  }
  // 1. The rail popups.
  const RailOverlayAction overlay = popups_.pointer_down(x, y, more_button_rect(), rect_, rail_, fonts);
  if (overlay.is_handled()) {
    apply_rail_overlay_action(overlay);
    return;
  }
  // 2, 3. The dividers.
  if (rail_visible() && rail_split_.hit(x, y)) {
    // A drag starts only when the split is not collapsed and its blend is at one end, not between
    // 0 and 1. The press is used up in either case, so it cannot reach the rail or the transcript
    // beside the divider.
    if (!rail_split_.collapsed && (rail_split_.blend == 0 || rail_split_.blend == 1)) rail_split_.press(x, y);
    return;
  }
  if (members_visible() && members_split_.hit(x, y)) {
    if (!members_split_.collapsed && (members_split_.blend == 0 || members_split_.blend == 1))
      members_split_.press(x, y);
    return;
  }
  const float h = header_h();
  const Rect middle = members_split_.first_rect();
  const Rect strip{middle.x, middle.y, middle.width, std::min(h, middle.height)};
  // 4. The member stack.
  if (!no_header_ && inside(header_.members_rect(strip), x, y)) {
    toggle_members();
    return;
  }
  // 5. The members panel's header strip.
  if (members_visible()) {
    const Rect region = members_split_.second_rect();
    // The entire strip toggles the panel, not just the close glyph that `pointer_move` highlights.
    // The right and bottom edges are exclusive, so with a header height of 0 no point matches.
    if (x >= region.x && x < region.x + region.width && y >= region.y && y < region.y + std::min(h, region.height)) {
      if (has_members_panel_) toggle_members();
      return;
    }
  }
  // 6. The title toggles the rail.
  if (has_rail_ && !no_header_ && inside(header_.title_rect(strip, rail_visible()), x, y)) {
    toggle_rail();
    return;
  }
  // 7. The rail body.
  if (rail_visible() && rail_.rect().contains(x, y)) {
    if (auto action = rail_.pointer_down(x, y)) apply_rail_row_action(*action);
    return;
  }
  // 8. The transcript column.
  const TranscriptLayout t = transcript_layout();
  if (has_composer_) {
    if (t.handle.contains(x, y)) {
      // The start position and height are kept so that `pointer_drag` can work from the total
      // distance moved, not add up small steps.
      resizing_ = true;
      resize_start_y_ = y;
      resize_start_height_ = t.composer.height;
      return;
    }
    if (send_button_rect(t.footer).contains(x, y)) {
      // A press on a disabled Send button is still consumed and does nothing.
      if (send_enabled()) submit(fonts);
      return;
    }
    const Rect box = composer_box();
    if (box.contains(x, y)) {
      composer_click(x, y, fonts);
      composer_dragging_ = true;
      keyboard_focused = true;
      refresh_mentions();
      return;
    }
  }
  if (question_.key && question_.rect.contains(x, y)) {
    // A press on the card only arms something: the close button, the scrollbar or a row. The
    // answer is given in `pointer_up`, so sliding off the close button before letting go leaves
    // the question open.
    question_press_ = std::pair{x, y};
    if (question_.close.shown && question_.close.rect.contains(x, y)) {
      question_.close.armed = true;
      question_.close.held = true;
    } else if (!question_.options.scrollbar_press(x, y)) {
      question_.options.press_row(x, y);
    }
    return;
  }
  if (notice_.label && inside(notice_rect(), x, y)) {
    notice_.target = 0;
    notice_.hovered = false;
    return;
  }
  if (members_visible() && members_.grid.rect.contains(x, y)) {
    if (auto member = members_.pointer_down(x, y)) queue(intent::MemberPick{member->first, member->second});
    return;
  }
  if (TranscriptEntry* e = shown_entry_mut()) {
    e->view.pointer_press(x, y);
    sync_disclosure();
  }
}

// --- Release, drag, cancel -----------------------------------------------------------

void HubPane::pointer_up() {
  const RailOverlayAction overlay = popups_.pointer_up(rect_);
  if (overlay.is_handled()) apply_rail_overlay_action(overlay);
  finish_drags();
  if (question_.key) {
    question_.options.scrollbar.dragging = 0;
    const float x = float(pointer_.first), y = float(pointer_.second);
    if (question_.close.armed) {
      question_.close.armed = false;
      question_.close.held = false;
      // Neither a choice nor a reply is passed: this is the close button's answer. The button is
      // disarmed first, so one press cannot answer twice.
      if (question_.close.shown && question_.close.rect.contains(x, y)) answer(std::nullopt, std::nullopt);
    }
    const auto [hit, row] = question_.options.release(x, y);
    // The row is an index into the option list, so it is checked against `choices` before it is
    // used there.
    if (hit && row < question_.choices.size()) answer(question_.choices[row].key, std::nullopt);
    question_press_.reset();
  }
  if (auto ev = members_.grid.pointer_up()) (void)ev;
  for (const RailAction& a : rail_.pointer_up()) apply_rail_row_action(a);
  if (TranscriptEntry* e = shown_entry_mut()) {
    // Links act on release, not on press. A target that matches neither prefix, or whose id does
    // not parse, is ignored.
    const markdown::BlockOutcome out = e->view.pointer_release();
    if (out.kind == markdown::BlockOutcome::Kind::Link) {
      if (auto id = item_link(out.target, "event:")) queue_inspect(*id);
      else if (auto item = item_link(out.target, "resend:")) queue_resend(*item);
    }
  }
  sync_disclosure();
}

void HubPane::pointer_drag(double xd, double yd, ui_core::FontSystem& fonts) {
  const float x = float(xd), y = float(yd);
  pointer_ = {xd, yd};
  // While one of these popups is open it alone gets the drag. In the name dialog the drag extends
  // the text selection, provided a selection was already under way.
  if (popups_.confirmation_open() || popups_.more_menu_open() || popups_.context_menu_open() ||
      popups_.name_dialog_open()) {
    popups_.pointer_move(x, y, inside(rail_rect(), x, y), more_button_rect(), rect_);
    if (popups_.name_dialog_open()) {
      ui_core::InputBox& d = popups_.name_dialog();
      if (d.field.selecting) d.drag(more_button_rect(), rect_, x, y, fonts);
    }
    return;
  }
  if (rail_split_.dragging != 0) {
    rail_split_.drag_to(x, y);
    // Moving a divider changes the rectangles of the columns, so the layout is redone at once with
    // the pane's own rectangle unchanged.
    relayout(rect_);
    return;
  }
  if (members_split_.dragging != 0) {
    members_split_.drag_to(x, y);
    relayout(rect_);
    return;
  }
  if (resizing_) {
    // The handle is above the composer, so dragging up makes it taller. A composer 60 high,
    // grabbed at y 500 and dragged to y 470, asks for 60 + (500 - 470) = 90. No limit is applied
    // at this point.
    composer_manual_ = resize_start_height_ + (resize_start_y_ - y);
    return;
  }
  if (question_.key && question_.options.scrollbar.dragging != 0) {
    question_pointer_move(x, y);
    return;
  }
  if (composer_dragging_) {
    composer_drag(x, y, fonts);
    refresh_mentions();
    return;
  }
  // No flag of the pane says which of these three received the press, so each is given the
  // position.
  rail_.pointer_move(x, y);
  members_.grid.pointer_move(x, y);
  if (TranscriptEntry* e = shown_entry_mut()) e->view.pointer_drag(x, y);
}

// Ends the gesture without its effects: no answer is given, no link is followed and no rail action
// is applied. The card's close button and pressed row are cleared, so a later `pointer_up` finds
// nothing armed.
void HubPane::pointer_cancel() {
  if (popups_.name_dialog_open()) popups_.name_dialog().field.selecting = false;
  question_.close.armed = false;
  question_.close.held = false;
  question_.options.scrollbar.dragging = 0;
  question_.options.pressed.reset();
  question_press_.reset();
  rail_.table.pointer_move(kGone, kGone);
  // The result is thrown away, so a lifted row leads to no rail action here.
  if (rail_.table.row_drag) (void)rail_.table.finish_row_drag(true);
  members_.grid.pointer_move(kGone, kGone);
  if (TranscriptEntry* e = shown_entry_mut()) e->view.pointer_cancel();
  finish_drags();
}

// --- Wheel and context click -------------------------------------------------------

void HubPane::wheel(double xd, double yd, float amount) {
  if (popups_open()) return;
  const float x = float(xd), y = float(yd);
  if (rail_visible() && rail_.rect().contains(x, y)) {
    rail_.table.scroll_y.scroll_by(amount);
    // The offset is clamped before the row drag is tracked, so the gap is placed from where the
    // rows really end up.
    rail_.table.scroll_y.clamp();
    // A lifted channel stays under the pointer: its gap follows the rows
    // that scrolled beneath it.
    rail_.table.track_row_drag();
    return;
  }
  if (members_visible() && members_.grid.rect.contains(x, y)) {
    members_.wheel(amount);
    return;
  }
  if (has_composer_ && composer_box().contains(x, y)) {
    composer_.scroll_by(amount);
    return;
  }
  if (question_.key && question_.rect.contains(x, y)) {
    question_.options.scroll_by(amount);
    return;
  }
  if (TranscriptEntry* e = shown_entry_mut()) e->view.scroll_by(amount);
}

bool HubPane::context_click(double xd, double yd, ui_core::FontSystem& fonts) {
  // With a popup open, a context click only closes it. It counts as handled but opens no new menu,
  // so another click is needed for that.
  if (popups_open()) {
    popups_.close_all();
    ++edit_revision_;
    return true;
  }
  const float x = float(xd), y = float(yd);
  if (!rail_visible() || !rail_.rect().contains(x, y)) return false;
  const auto hit = rail_.entry_at(x, y);
  if (!hit) return false;
  // A shared empty list lets `items` be a reference in both cases, with no vector copied for a
  // channel that has host rows.
  static const std::vector<HostMenuItem> kNone;
  const auto it = host_items_.find(hit->id);
  const std::vector<HostMenuItem>& items = it == host_items_.end() ? kNone : it->second;
  popups_.open_context_menu(x, y, hit->id, hit->name, hit->deletable, items, rect_, fonts);
  return true;
}

// --- Keys -------------------------------------------------------------------------------

void HubPane::insert_text(std::string_view text, ui_core::FontSystem& fonts) {
  if (!has_composer_) return;
  if (popups_open()) {
    if (popups_.name_dialog_open()) {
      popups_.name_dialog().field.insert_text(text);
      ++edit_revision_;
    }
    return;
  }
  // Only a text that is exactly one tab accepts the mention. Longer text that contains a tab is
  // inserted as it stands.
  if (text == "\t" && mention_.open()) {
    accept_mention(fonts);
    return;
  }
  composer_.insert_text(text);
  refresh_mentions();
}

void HubPane::enter(bool shift, ui_core::FontSystem& fonts) {
  if (!has_composer_) return;
  // The popups get Enter first. Only if they do not handle it does it accept a mention, then with
  // shift add a line, and otherwise submit.
  const RailOverlayAction overlay = popups_.enter(fonts);
  if (overlay.is_handled()) {
    apply_rail_overlay_action(overlay);
    return;
  }
  if (mention_.open()) {
    accept_mention(fonts);
  } else if (shift) {
    composer_.newline();
    refresh_mentions();
  } else {
    submit(fonts);
  }
}

void HubPane::backspace(ui_core::FontSystem&) {
  if (!has_composer_) return;
  if (popups_open()) {
    if (popups_.name_dialog_open()) {
      popups_.name_dialog().field.backspace();
      ++edit_revision_;
    }
    return;
  }
  composer_.backspace();
  refresh_mentions();
}

void HubPane::delete_forward(ui_core::FontSystem&) {
  if (!has_composer_) return;
  if (popups_open()) {
    if (popups_.name_dialog_open()) {
      popups_.name_dialog().field.delete_forward();
      ++edit_revision_;
    }
    return;
  }
  composer_.delete_forward();
  refresh_mentions();
}

void HubPane::select_all(ui_core::FontSystem&) {
  if (popups_open()) {
    if (popups_.name_dialog_open()) {
      popups_.name_dialog().field.select_all();
      ++edit_revision_;
    }
    return;
  }
  composer_.select_all();
  refresh_mentions();
}

void HubPane::move_cursor(text_engine::Motion motion, bool shift, ui_core::FontSystem& fonts) {
  if (popups_open()) {
    if (popups_.name_dialog_open()) {
      popups_.name_dialog().field.motion(motion, shift, fonts);
      ++edit_revision_;
    }
    return;
  }
  const bool vertical = motion == text_engine::Motion::Up || motion == text_engine::Motion::Down;
  if (mention_.open()) {
    const std::size_t n = mention_.rows.size();
    if (shift) {
      composer_.motion(motion, shift, fonts);
      refresh_mentions();
      return;
    }
    if (motion == text_engine::Motion::Up) {
      // Adding `n` before subtracting 1 keeps the unsigned value from wrapping below zero. With 3
      // rows, Up from row 0 gives (0 + 3 - 1) % 3 = 2, and Down from row 2 gives 0. Both need at
      // least one row.
      mention_.selected = (mention_.selected + n - 1) % n;
      return;
    }
    if (motion == text_engine::Motion::Down) {
      mention_.selected = (mention_.selected + 1) % n;
      return;
    }
  }
  // The arrows move through the question's choices only while a question is on show, the composer
  // is empty, the motion is Up or Down and shift is not held. In every other case the key belongs
  // to the composer.
  if (!question_.key || !composer_.text().empty() || !vertical || shift) {
    composer_.motion(motion, shift, fonts);
    refresh_mentions();
    return;
  }
  const std::size_t n = question_.choices.size();
  if (n == 0) return;
  if (!question_.keyboard) {
    // The first arrow enters keyboard mode and picks an end: with 4 choices, Down selects 0 and Up
    // selects 3. Later arrows move by one from there.
    question_.options.selected = motion == text_engine::Motion::Down ? 0 : n - 1;
    question_.keyboard = true;
  } else {
    question_.options.move_selection(motion == text_engine::Motion::Down ? 1 : -1);
  }
}

std::optional<std::string> HubPane::copy_selection() const {
  if (!has_composer_) return std::nullopt;
  if (popups_open()) {
    if (popups_.name_dialog_open()) return popups_.name_dialog().field.copy();
    return std::nullopt;
  }
  return composer_.copy();
}

std::optional<std::string> HubPane::cut_selection(ui_core::FontSystem&) {
  if (!has_composer_) return std::nullopt;
  if (popups_open()) {
    ++edit_revision_;
    if (popups_.name_dialog_open()) return popups_.name_dialog().field.cut();
    return std::nullopt;
  }
  auto out = composer_.cut();
  // Mentions are worked out again only if something was really cut, since otherwise the text has
  // not changed.
  if (out) refresh_mentions();
  return out;
}

bool HubPane::has_popup() const {
  // A card counts only in keyboard mode and with a choice selected whose key is not empty. The
  // range test comes before the lookup, so a selection beyond the list is never used as an index.
  const bool card = question_.keyboard && question_.key && question_.options.selected < question_.choices.size() &&
                    !question_.choices[question_.options.selected].key.empty();
  return card || mention_.open() || popups_open();
}

// Each call takes away one layer: first the card's keyboard mode, then the mention popup, then
// whatever the rail popups close on escape. The dismissed mention query is remembered as the rows
// are cleared.
void HubPane::dismiss_popups() {
  if (question_.keyboard) {
    question_.keyboard = false;
    return;
  }
  if (mention_.open()) {
    mention_.dismissed_query = mention_.query;
    mention_.rows.clear();
    return;
  }
  const RailOverlayAction overlay = popups_.escape();
  if (overlay.is_handled()) apply_rail_overlay_action(overlay);
  ++edit_revision_;
}

}  // namespace hub
