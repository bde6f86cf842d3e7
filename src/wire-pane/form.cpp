// The create form's model: opening, validation, choices, submit, close and
// the keyboard.
#include <algorithm>

#include "text-engine/unicode.hpp"
#include "wire-pane/common.hpp"
#include "wire-pane/form.hpp"
#include "wire/cron.hpp"

namespace wire_pane {

namespace {

using Kind = PaneKey::Kind;

// Replaces the whole text and scrolls back to its start: the caret's next
// layout brings itself into view again.
void set_field_text(ui_core::TextField& f, std::string_view text) {
  // Selecting everything first makes the one backspace empty the field, so the new text replaces
  // the old instead of joining it at the caret.
  f.input.select_all();
  f.input.backspace();
  f.insert_text(text);
  f.hscroll = 0;
}

}  // namespace

FeedForm FeedForm::make(FontSystem& fonts) {
  FeedForm f;
  f.topic = ui_core::TextField::make("The topic each event carries", "", common::printable, f.field_style(false), fonts);
  f.description = ui_core::TextField::make("What the triggered agent sees", "", common::printable, f.field_style(false), fonts);
  f.schedule = ui_core::TextField::make("", kCronPresets[kDefaultPreset].expression, common::printable, f.field_style(true),
                                        fonts);
  // Matches the expression just put into the schedule field, so strip and text agree from the
  // start.
  f.presets.selected = kDefaultPreset;
  f.publish.selected = kPublishLive;
  f.frame = ui_core::FloatingFrame::make(ui_core::FrameMode::Floating, f.metrics.form_width, 300, "");
  f.frame.resize = ui_core::ResizeMode::None;
  f.frame.min_size = {1, 1};
  f.rebuild_combos(fonts);
  f.restyle(fonts);
  return f;
}

const ChannelChoice* FeedForm::chosen_channel() const {
  // An index past the end counts as no choice. The pointer leads into `channels`, so it must not
  // be kept across `open_with`, which refills that list.
  return channel.selected && *channel.selected < channels.size() ? &channels[*channel.selected] : nullptr;
}

const ViewChoice* FeedForm::chosen_view() const {
  return view.selected && *view.selected < views.size() ? &views[*view.selected] : nullptr;
}

std::string FeedForm::trimmed(const ui_core::TextField& f) const {
  // Trims a copy and leaves the field's own text alone. `validate` and `submit` both read the
  // topic through here, so the topic that was checked is the topic that is sent.
  return std::string(text_engine::trim(f.input.text()));
}

// ---------------------------------------------------------------------------
// Opening

void FeedForm::open_with(FormMode m, std::span<const ChannelChoice> channel_list,
                         std::span<const ViewChoice> view_list, std::span<const wire::WireSchedule> listed,
                         FontSystem& fonts) {
  // `validate` does nothing in the Closed mode, so an open form must carry one of the other two.
  mode = m == FormMode::Closed ? FormMode::Signal : m;
  open = true;
  // Copies, since `validate` goes through these rows again on each edit, long after the caller's
  // span may have gone.
  rows.assign(listed.begin(), listed.end());
  channels.assign(channel_list.begin(), channel_list.end());
  views.assign(view_list.begin(), view_list.end());
  rebuild_combos(fonts);
  // A sole channel is chosen for the user. With none or several the choice stays empty, which
  // keeps Create disabled until one is picked.
  channel.selected = channels.size() == 1 ? std::optional<std::size_t>(0) : std::nullopt;
  view.selected.reset();
  set_field_text(topic, "");
  set_field_text(description, "");
  set_field_text(schedule, kCronPresets[kDefaultPreset].expression);
  presets.selected = kDefaultPreset;
  // An earlier opening may have left this segment disabled by a view that can only be scheduled.
  publish.enabled[kPublishLive] = true;
  publish.selected = kPublishLive;
  focus = FormFocus::Topic;
  clear_pointer_state();
  frame.open();
  // Must follow the resets above, because its validation reads the texts and choices they set.
  restyle(fonts);  // ends with validate
  ++revision;
  needs_paint = true;
}

void FeedForm::open_for_view(std::span<const ChannelChoice> channel_list, std::span<const ViewChoice> view_list,
                             std::span<const wire::WireSchedule> listed, const ViewChoice& chosen,
                             FontSystem& fonts) {
  std::vector<ViewChoice> list(view_list.begin(), view_list.end());
  std::size_t index = 0;
  // The chosen view may be absent from the list. Found at position 2, it is selected there; if
  // absent, it is put in front and index 0 is right as it stands.
  const auto it = std::find_if(list.begin(), list.end(), [&](const ViewChoice& v) { return v.same_view(chosen); });
  if (it != list.end()) {
    index = std::size_t(it - list.begin());
  } else {
    list.insert(list.begin(), chosen);
  }
  // Opening clears the view choice, so the selection has to come after it. `view_changed` then
  // applies the view's publishing limits and validates a second time with the view in place.
  open_with(FormMode::Subscription, channel_list, list, listed, fonts);
  view.selected = index;
  view_changed(fonts);
}

// ---------------------------------------------------------------------------
// Validation and choices

void FeedForm::validate(FontSystem& fonts) {
  if (mode == FormMode::Closed) return;
  const std::string text = schedule.input.text();
  const auto check = wire::cron::parse(text);
  // One of the error and the description is set and the other cleared, so the line under the field
  // never shows a stale message.
  if (check) {
    cron_error.reset();
    cron_description = wire::cron::describe(text);
  } else {
    cron_description.reset();
    cron_error = check.error();
  }
  const std::string_view cron = text_engine::trim(text);
  // The highlighted preset is worked out from the text, not remembered: typing a preset's
  // expression by hand lights it up, and changing one character puts it out.
  presets.selected.reset();
  for (std::size_t i = 0; i < kCronPresets.size(); ++i) {
    if (cron == kCronPresets[i].expression) {
      presets.selected = i;
      break;
    }
  }
  labels.cron = common::label(cron_error.value_or(cron_description.value_or("")), metrics.small_size,
                                     metrics.small_line, fonts);
  warning.clear();
  const ChannelChoice* ch = chosen_channel();
  const std::string t = trimmed(topic);
  // An overlap only warns and does not enter into `create_enabled`. Inactive rows and the same
  // topic on another channel do not count, and the first match is enough.
  if (ch != nullptr && !t.empty()) {
    for (const wire::WireSchedule& r : rows) {
      if (r.status.is_active() && r.feed.channel == ch->id && r.feed.topic == t) {
        wrap_warning("\u2018" + t + "\u2019 already publishes on " + ch->name +
                         " \u2014 the new feed will overlap it until the old one is cancelled",
                     fonts);
        break;
      }
    }
  }
  const bool cron_ok = check.has_value();
  const ViewChoice* v = chosen_view();
  // A signal needs a channel, a topic and a valid cron. A scheduled subscription needs a view as
  // well. A live one ignores the cron text, even an invalid one, but refuses a view that can only
  // be scheduled.
  if (mode == FormMode::Signal) {
    create_enabled = ch != nullptr && !t.empty() && cron_ok;
  } else if (publish.selected == kPublishScheduled) {
    create_enabled = ch != nullptr && v != nullptr && !t.empty() && cron_ok;
  } else {
    create_enabled = ch != nullptr && v != nullptr && !t.empty() && !v->schedule_only;
  }
}

void FeedForm::wrap_warning(std::string_view text, FontSystem& fonts) {
  // The frame's inset is taken off both sides: a form 400 wide with an inset of 16 wraps at 368.
  // The floor of 80 keeps a very narrow form from wrapping at a zero or negative width.
  const float width = std::max(metrics.form_width - 2 * frame.content_inset, 80.0f);
  for (const std::string& line : ui_core::text::wrap_lines(text, metrics.small_size, metrics.small_line, width, fonts)) {
    warning.push_back(common::label(line, metrics.small_size, metrics.small_line, fonts));
  }
}

void FeedForm::view_changed(FontSystem& fonts) {
  if (const ViewChoice* v = chosen_view()) {
    publish.enabled[kPublishLive] = !v->schedule_only;
    if (v->schedule_only) {
      // The Live segment is being disabled, so a hover or press already on it is dropped rather
      // than left on a segment that no longer answers.
      if (publish.hovered == kPublishLive) publish.hovered.reset();
      if (publish.pressed == kPublishLive) publish.pressed.reset();
      // Moving to Scheduled is one-way: a later view that allows Live enables the segment again
      // but does not select it.
      publish.selected = kPublishScheduled;
    }
  } else {
    publish.enabled[kPublishLive] = true;
  }
  validate(fonts);
}

void FeedForm::choose_channel(std::size_t index, FontSystem& fonts) {
  // An index out of range keeps the earlier choice; the list closes either way.
  if (index < channels.size()) channel.selected = index;
  channel.close();
  validate(fonts);
}

void FeedForm::choose_view(std::size_t index, FontSystem& fonts) {
  if (index < views.size()) view.selected = index;
  view.close();
  view_changed(fonts);
}

void FeedForm::choose_publish(std::size_t index, FontSystem& fonts) {
  // Keeps Live from being selected while the chosen view forbids it.
  if (!publish.is_enabled(index)) return;
  publish.selected = index;
  validate(fonts);
}

void FeedForm::choose_preset(std::size_t index, FontSystem& fonts) {
  if (index >= kCronPresets.size()) return;
  // Only the text is written here; `validate` finds the matching preset and selects it.
  set_field_text(schedule, kCronPresets[index].expression);
  validate(fonts);
}

// ---------------------------------------------------------------------------
// Submit and close

void FeedForm::submit() {
  const ChannelChoice* ch = chosen_channel();
  // Enter calls this directly without going through the button, so the result of the last
  // validation is checked here too.
  if (!create_enabled || ch == nullptr) return;
  const std::string t = trimmed(topic), cron = trimmed(schedule);
  if (mode == FormMode::Signal) {
    outcomes.push_back({FormOutcome::CreateSignal{{ch->id, t, trimmed(description), cron}}});
  } else {
    const ViewChoice* v = chosen_view();
    if (v == nullptr) return;
    wire::NewSubscription r{ch->id, t, v->spec, std::nullopt, v->schedule_only};
    // A live subscription keeps an empty cron, whatever text the schedule field still holds.
    if (publish.selected == kPublishScheduled) r.cron = cron;
    outcomes.push_back({FormOutcome::CreateSubscription{std::move(r)}});
  }
  // Closes without a `Closed` outcome, so the owner receives the create request alone; only
  // `close` reports a cancelled form.
  closing_steps();
}

void FeedForm::close() {
  // A second close reports nothing, which limits each opening to one `Closed`.
  if (!open) return;
  outcomes.push_back({FormOutcome::Closed{}});
  closing_steps();
}

void FeedForm::closing_steps() {
  // The texts and choices stay as they are; the next `open_with` resets them.
  open = false;
  channel.close();
  view.close();
  focus = FormFocus::None;
  clear_pointer_state();
  frame.close();
  ++revision;
  needs_paint = true;
}

void FeedForm::clear_pointer_state() {
  // Called on opening and on closing, so a press begun in one showing of the form cannot carry
  // over into the next.
  for (ui_paint::IconButton* b : {&create_button, &cancel_button}) b->hover = b->pressed = false;
  for (ChoiceField* f : {&view_field, &channel_field}) f->hovered = f->pressed = false;
  for (ui_core::SegmentStrip* s : {&publish, &presets}) s->hovered.reset(), s->pressed.reset();
  frame.close_hover = frame.close_hot = frame.close_armed = false;
}

// ---------------------------------------------------------------------------
// Keyboard

bool FeedForm::key(const PaneKey& k, FontSystem& fonts) {
  if (!open) return false;
  needs_paint = true;
  ++revision;
  // An open list takes the keyboard before the form does, the channel list first. Every key
  // returns inside this block, so Enter picks an entry instead of submitting and typed text does
  // not reach the field beneath.
  ui_core::ComboBox<std::size_t>* list = channel.is_open() ? &channel : view.is_open() ? &view : nullptr;
  if (list != nullptr) {
    ui_core::ListBox& box = list->popup->dropdown.list;
    switch (k.kind) {
      case Kind::Enter: {
        if (box.keys.empty()) {
          list->close();
          return true;
        }
        // The key stored with an entry is its index in `channels` or `views`, which need not equal
        // its position in the box. The clamp covers a selection past the end: selected 5 of 3
        // entries reads the last.
        const std::size_t index = std::size_t(box.keys[std::min(box.selected, box.keys.size() - 1)]);
        if (list == &channel) {
          choose_channel(index, fonts);
        } else {
          choose_view(index, fonts);
        }
        return true;
      }
      case Kind::Escape:
        channel.close();
        view.close();
        return true;
      case Kind::Up: box.move_selection(-1); return true;
      case Kind::Down: box.move_selection(1); return true;
      default: return true;
    }
  }
  switch (k.kind) {
    case Kind::Enter: submit(); return true;
    case Kind::Escape: close(); return true;
    case Kind::Up:
    // Consumed without effect, so the arrows do not pass through the form to whatever lies behind
    // it.
    case Kind::Down: return true;
    case Kind::Tab: {
      // The active fields in the form's order; Tab steps forward through
      // them (round to the first), Shift+Tab back (round to the last).
      std::vector<FormFocus> order{FormFocus::Topic};
      if (mode == FormMode::Signal) order.push_back(FormFocus::Description);
      if (schedule_shown()) order.push_back(FormFocus::Schedule);
      const auto at = std::find(order.begin(), order.end(), focus);
      // Focus may be on nothing, or on a field the present mode does not show; Tab then enters at
      // the first field and Shift+Tab at the last.
      if (at == order.end()) {
        focus = k.shift ? order.back() : order.front();
      } else {
        const std::size_t i = static_cast<std::size_t>(at - order.begin());
        // Adding the size before subtracting keeps the unsigned index from wrapping below zero:
        // with 3 fields, Shift+Tab from 0 gives (0 + 2) % 3 = 2.
        focus = order[k.shift ? (i + order.size() - 1) % order.size() : (i + 1) % order.size()];
      }
      return true;
    }
    default: break;
  }
  // Stays null when the focused field is not shown, so hidden text cannot be edited; the key still
  // counts as handled.
  ui_core::TextField* field = nullptr;
  if (focus == FormFocus::Topic) field = &topic;
  if (focus == FormFocus::Description && mode == FormMode::Signal) field = &description;
  if (focus == FormFocus::Schedule && schedule_shown()) field = &schedule;
  const std::optional<ui_core::FieldKey> edit = k.field_key();
  if (field == nullptr || !edit) return true;
  field->edit(*edit, fonts);
  // Runs after caret moves and copies too, since the edit is not asked whether it changed the
  // text.
  validate(fonts);
  return true;
}

std::optional<ui_core::FieldKey> PaneKey::field_key() const {
  using F = ui_core::FieldKey;
  using M = text_engine::Motion;
  // Shift matters only for the four caret motions. Keys that belong to the form, such as Enter,
  // Escape and Tab, give no edit.
  switch (kind) {
    case Kind::Text: return F::insert(text);
    case Kind::Backspace: return F::of(F::Kind::Backspace);
    case Kind::Delete: return F::of(F::Kind::Delete);
    case Kind::Home: return F::move(M::Home, shift);
    case Kind::End: return F::move(M::End, shift);
    case Kind::Left: return F::move(M::Left, shift);
    case Kind::Right: return F::move(M::Right, shift);
    case Kind::SelectAll: return F::of(F::Kind::SelectAll);
    case Kind::Copy: return F::of(F::Kind::Copy);
    case Kind::Cut: return F::of(F::Kind::Cut);
    default: return std::nullopt;
  }
}

}  // namespace wire_pane
