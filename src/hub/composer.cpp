// HubPane: the composer (sizing, labels, Send, submission, drafts,
// mentions, the status strip and its painting) and the pending-question
// card's layout, hover and label preparation.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "hub/pane.hpp"
#include "text-engine/unicode.hpp"
#include "ui-core/label_list.hpp"

namespace hub {
namespace {

// Runs the message box from sizing to paint, along with the question card placed next to it. Text
// goes to draft_owner_ when set, else to shown_, and while question_.key is set submitting answers
// the question instead of sending a message. Changes leave as queued intents: a sent or answered
// text blanks its stored draft first, and run_drafts swaps the text when the conversation changes.
// prepare_composer shapes the labels and lays out the card with a font system; paint_composer is
// const, has none, and draws only what was prepared.
constexpr std::string_view kSendText = "Send";
constexpr std::string_view kPlaceholder = "Message…  (Enter sends, Shift+Enter newline)";
constexpr std::string_view kReplyPlaceholder = "Reply…  (Enter answers)";
constexpr std::string_view kProcessingText = "processing";
constexpr std::string_view kWaitingText = "Waiting for you…";
constexpr std::string_view kReplyHint = "…or type a reply below";

// Laid out before it is returned, since painting reads shown_width and line_height and has no font
// system to work them out with.
ui_core::Label composer_label(std::string_view text, float size, float line, ui_core::FontSystem& fonts) {
  ui_core::Label l = ui_core::Label::make(std::string(text), size, line, fonts);
  l.layout(fonts);
  return l;
}

// Multiplies the alpha instead of replacing it, so a colour that is already half clear (0.5) faded
// by 0.25 ends at 0.125.
ui_paint::Rgba faded(ui_paint::Rgba c, float f) {
  c.a *= f;
  return c;
}

// Linear luminance of sRGB bytes (each byte / 255 raised to 2.2).
float byte_luminance(const ui_paint::Rgba& c) {
  // The three weights add up to 1, so white gives 1 and black 0. Middle grey (128) gives only
  // about 0.22, because the power is taken before the weighting.
  auto lin = [](std::uint8_t b) { return std::pow(float(b) / 255.0f, 2.2f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

}  // namespace

// --- Sizing ------------------------------------------------------------------

void HubPane::fit_composer(float limit, ui_core::FontSystem& fonts) {
  const float before = composer_current_;
  // Must come before content_height is read below, or the box would be sized for the text as it
  // was before the last edit.
  composer_.refresh_height(fonts);
  const float p = look_.composer_padding;
  if (composer_manual_) {
    // A height set by hand may grow up to the limit passed in, not composer_max_. The inner max
    // keeps the upper bound from falling under the lower one, which std::clamp does not allow:
    // with a limit of 30 and a minimum of 40 the result is 40.
    composer_current_ = std::clamp(*composer_manual_, composer_min_, std::max(limit, composer_min_));
  } else {
    composer_current_ = std::clamp(composer_.content_height + 2 * p, composer_min_, std::max(composer_max_, composer_min_));
  }
  composer_.layout_and_scroll(nullptr, composer_current_ - 2 * p);
  // The transcript view shares the pane's height with the composer, so it is placed again, but
  // only when the height really changed.
  if (composer_current_ != before) place_shown_view();
}

Rect HubPane::composer_box() const {
  const Rect c = transcript_layout().composer;
  // A pane narrower than both insets gives a width of 0, not a negative one: 10 wide with insets
  // of 8 would otherwise be -6.
  return {c.x + look_.side_inset, c.y, std::max(c.width - 2 * look_.side_inset, 0.0f), c.height};
}

void HubPane::composer_click(float x, float y, ui_core::FontSystem& fonts) {
  const Rect b = composer_box();
  const float p = look_.composer_padding;
  // The composer gets a box at the origin and a point measured from where its text starts. With
  // the box at x 100 and a padding of 10, a click at 115 arrives as 5. Drags must use the same
  // shift, or a selection would not start where the press landed.
  composer_.press_at({0, 0, b.width, b.height}, x - b.x - p, y - b.y - p, fonts);
}

void HubPane::composer_drag(float x, float y, ui_core::FontSystem& fonts) {
  const Rect b = composer_box();
  const float p = look_.composer_padding;
  composer_.drag_select({0, 0, b.width, b.height}, x - b.x - p, y - b.y - p, fonts);
}

void HubPane::restyle_composer(ui_core::FontSystem& fonts) {
  composer_.set_metrics(look_.body().size, look_.body().line, look_.composer_padding, fonts);
  // The minimum is one line of text with padding above and below. composer_current_ is left as it
  // is; the next fit_composer brings it within the new bounds.
  composer_min_ = 2 * look_.composer_padding + look_.body().line;
  composer_max_ = look_.composer_maximum;
}

// --- Send and submission ---------------------------------------------------------

bool HubPane::send_enabled() const {
  const bool target = draft_owner_.has_value() || shown_.has_value();
  const bool empty = composer_.text().empty();
  const bool pending = question_.key.has_value();
  // An empty box can still send while a question is pending: the selected option is then the
  // answer. The index test also covers a question without choices, as 0 < 0 fails. The same
  // conditions stand in submit and must change together with these.
  if (pending && empty) {
    return target && question_.keyboard && question_.options.selected < question_.choices.size() &&
           !question_.choices[question_.options.selected].key.empty();
  }
  if (!target || empty) return false;
  if (!pending) return true;
  // With text and a question pending, sending depends on whether the question takes a free reply.
  return question_.free_reply;
}

Rect HubPane::send_button_rect(Rect f) const {
  const float inset = look_.side_inset;
  if (!no_header_) {
    const float w = look_.send_size[0], h = look_.send_size[1];
    // With a header the button has a fixed size and is centred in the footer: a height of 28 in a
    // footer of 48 leaves 10 above it.
    return {f.x + f.width - inset - w, f.y + (f.height - h) / 2, w, h};
  }
  // Without a header the width follows the laid-out label. Before the labels exist the button is
  // just its two paddings wide.
  const float label_w = send_label_ ? send_label_->shown_width : 0.0f;
  const float w = label_w + 2 * look_.button_padding;
  return {f.x + f.width - inset - w, f.y + look_.footer_padding, w, look_.footer_row_height};
}

void HubPane::submit(ui_core::FontSystem& fonts) {
  if (!draft_owner_ && !shown_) {
    // Nowhere to send: the text stays, held for the conversation the host
    // opens next; never for a channel picked meanwhile.
    if (!composer_.text().empty() && !held_send_) {
      // Set once: further presses while the send is held change nothing and leave the revision
      // alone. run_drafts later sends the text or drops the hold.
      held_send_ = true;
      ++edit_revision_;
    }
    return;
  }
  const std::uint64_t target = draft_owner_ ? *draft_owner_ : *shown_;
  const bool pending = question_.key.has_value();
  const bool empty = composer_.text().empty();
  if (!pending) {
    // Taken before the clear below empties the composer. Text of blanks alone trims to nothing, so
    // the box is emptied and no intent is queued.
    const std::string trimmed(text_engine::trim(composer_.text()));
    composer_.clear(fonts);
    ++edit_revision_;
    if (!trimmed.empty()) {
      // Without this the stored draft could put the sent text back into the box when the
      // conversation is shown again.
      queue(intent::Apply{change::SetDraft{std::string(), target}});
      queue(intent::Send{trimmed, target});
    }
    refresh_mentions();
    return;
  }
  if (empty) {
    if (question_.keyboard && question_.options.selected < question_.choices.size()) {
      const std::string& key = question_.choices[question_.options.selected].key;
      if (!key.empty()) answer(key, std::nullopt);
    }
    return;
  }
  // A question that accepts only its choices does not use the text up, so the user can still send
  // it once the question is gone.
  if (!question_.free_reply) return;  // the text stays
  const std::string trimmed(text_engine::trim(composer_.text()));
  composer_.clear(fonts);
  ++edit_revision_;
  if (!trimmed.empty()) {
    queue(intent::Apply{change::SetDraft{std::string(), target}});
    answer(std::nullopt, trimmed);
  }
  refresh_mentions();
}

// submit passes either a choice or a reply and leaves the other null. The question's own key says
// what is being answered; no conversation id goes along.
void HubPane::answer(std::optional<std::string> choice, std::optional<std::string> reply) {
  if (!question_.key) return;
  queue(intent::Answer{*question_.key, std::move(choice), std::move(reply)});
}

// --- Drafts ---------------------------------------------------------------------------

bool HubPane::run_drafts(ui_core::FontSystem& fonts) {
  // The result is true when the composer's text was replaced, false when nothing had to move.
  if (conversation_switched_) {
    // The text the composer held is dropped, not saved, as the host chose;
    // unless the pane showed no conversation before: then it was typed for
    // the one now opened, and a send held for it goes there now.
    conversation_switched_ = false;
    // The flag is read and cleared in one step, so it holds for this one switch. If it was not
    // set, kept stays empty and the old text is gone after the clear.
    const std::string kept = std::exchange(keep_unowned_, false) ? composer_.text() : std::string();
    composer_.clear(fonts);
    if (stored_draft_) composer_.insert_text(*stored_draft_);
    if (!kept.empty()) composer_.insert_text(kept);
    // The exchange stands first so that the hold ends here even when there is no text or no
    // target. Submitting comes after both inserts, so a stored draft "a" and a typed "b" go out
    // together as "ab".
    if (std::exchange(held_send_, false) && !kept.empty() && (draft_owner_ || shown_)) submit(fonts);
    refresh_mentions();
    return true;
  }
  if (draft_owner_ && draft_owner_ == shown_) return false;
  if (draft_owner_) {
    // Saved under the old owner before the composer is cleared and draft_owner_ moves on; later
    // the text would be lost or filed under the wrong conversation.
    queue(intent::Apply{change::SetDraft{composer_.text(), *draft_owner_}});
  } else if (!shown_) {
    return false;
  }
  // A conversation the pane took by itself (the rail's first row) is not
  // the one a held send waited for: the text stays, unsent.
  held_send_ = false;
  // Text typed while no conversation held the composer (a view that showed
  // none for a moment, as while an assistant's session is being made) is
  // the user's all the same: it follows the stored draft of the
  // conversation now shown instead of being dropped.
  const std::string unowned = draft_owner_ ? std::string() : composer_.text();
  composer_.clear(fonts);
  // shown_ may be null here. The composer then has no owner, and the next call returns false above
  // until a conversation is shown.
  draft_owner_ = shown_;
  if (stored_draft_) composer_.insert_text(*stored_draft_);
  if (!unowned.empty()) composer_.insert_text(unowned);
  refresh_mentions();
  return true;
}

// --- Mentions -------------------------------------------------------------------------

void HubPane::refresh_mentions() {
  // submit has already raised the revision by the time it calls this, so one action may count
  // twice. Compare revisions for a difference, not for a number of edits.
  ++edit_revision_;
  const bool selecting = !composer_.selection_rects.empty() || composer_.copy().has_value();
  // With a selection, or without a composer, the mention state is updated from an empty string
  // instead of the text before the cursor.
  const std::string text = has_composer_ && !selecting ? composer_.text_before_cursor() : std::string();
  mention::update(mention_, text, mention_candidates_);
}

void HubPane::accept_mention(ui_core::FontSystem&) {
  if (!mention_.query || mention_.selected >= mention_.rows.size()) return;
  const std::string name = mention_.rows[mention_.selected].member.display_name;
  if (composer_.copy()) composer_.delete_forward();  // clears the selection
  // Counts code points by skipping UTF-8 continuation bytes, because the composer deletes
  // characters, not bytes. The query "Zoë" has 4 bytes but counts 3; counting bytes would eat one
  // character too many.
  std::size_t chars = 0;
  for (char ch : *mention_.query) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++chars;
  }
  composer_.backspace_n(chars);
  composer_.insert_text(name + " ");
  refresh_mentions();
}

// --- Labels and per-frame preparation ------------------------------------------------

void HubPane::prepare_composer(ui_core::FontSystem& fonts, const HubPalette& palette) {
  const float small = look_.small().size;
  const float line = look_.label_line_height;
  // send_label_ stands for all five labels. Resetting it has them all made again; resetting one of
  // the others alone leaves that one empty.
  if (!send_label_) {
    send_label_ = composer_label(kSendText, small, line, fonts);
    placeholder_ = composer_label(kPlaceholder, small, line, fonts);
    reply_placeholder_ = composer_label(kReplyPlaceholder, small, line, fonts);
    processing_label_ = composer_label(kProcessingText, small, small + 6, fonts);
    waiting_label_ = composer_label(kWaitingText, small, small + 6, fonts);
  }
  const Rect box = composer_box();
  const float p = look_.composer_padding;
  // The text's own width, but no more than the fixed button width. It is laid out again at once,
  // as send_button_rect reads the resulting shown_width.
  send_label_->max_width = std::min(send_label_->width(fonts), look_.send_size[0]);
  send_label_->layout(fonts);
  for (auto* l : {&placeholder_, &reply_placeholder_}) {
    (*l)->max_width = std::max(box.width - 2 * p, 0.0f);
    (*l)->layout(fonts);
  }
  // The question card.
  if (!question_.key) {
    question_.prepared = false;
    // Forgetting the key makes the same question count as new if it comes back.
    question_prepared_id_.reset();
  } else {
    const float s = small;
    // The blocks and option labels are rebuilt only when the key changes, so a question with new
    // wording needs a new key to show it.
    if (question_prepared_id_ != question_.key) {
      question_.question_block = QuestionCard::text_block(question_.text, s, line, fonts);
      question_.description_block.reset();
      if (question_.description) {
        question_.description_block = QuestionCard::text_block(*question_.description, s, s + 5, fonts);
      }
      question_.option_labels = ui_core::labels_for_choices(
          std::span<const QuestionChoice>(question_.choices),
          [](const QuestionChoice& c) -> const std::string& { return c.label; }, {s, s + 6}, fonts);
      question_.footer.reset();
      if (question_.free_reply) question_.footer = composer_label(kReplyHint, s, s + 6, fonts);
      question_.prepared = true;
      question_prepared_id_ = question_.key;
      // No real wrap width is negative, so this forces the wrapping below to run: wrap is at least
      // 40, which makes the difference at least 41.
      question_.question_block.wrap_width = -1;
    }
    // Takes off the card's two margins of 10, the close button's 22 and a gap of 4. A box 400 wide
    // wraps the question at 354; the description sits below the button and gets the 26 back, so
    // 380.
    const float wrap = std::max(box.width - 20 - 22 - 4, 40.0f);
    // Changes under half a unit are ignored, which spares shaping the text again on every frame.
    if (std::fabs(wrap - question_.question_block.wrap_width) >= 0.5f) {
      question_.question_block.wrap_width = wrap;
      question_.question_block.buffer.set_width(wrap);
      question_.question_block.buffer.shape(fonts);
      if (question_.description_block) {
        question_.description_block->wrap_width = wrap + 22 + 4;
        question_.description_block->buffer.set_width(wrap + 22 + 4);
        question_.description_block->buffer.shape(fonts);
      }
    }
    const table::TableStyle& t = palette.table;
    question_.frame_colour = table::to_paint(t.line);
    question_.surface = table::to_paint(t.surface);
    question_.text_colour = table::to_paint(t.text);
    question_.secondary_text = table::to_paint(t.muted_text);
    for (std::size_t i = 0; i < 3; ++i) {
      const ui_paint::ButtonColours& b = palette.buttons[i];
      question_.row_styles[i] = OptionRowStyle{b.fill, b.border, b.overlay, b.text};
    }
    // On a grey surface the switch falls between 186 (about 0.4995, dark) and 187 (about 0.505,
    // light). Dark surfaces get white laid over them at rising alpha, light ones a near-black
    // blue.
    const bool dark = byte_luminance(table::to_paint(t.surface)) < 0.5f;
    const ui_paint::Rgba text = table::to_paint(t.text);
    auto& cc = question_.close.colours;
    if (dark) {
      cc[0] = {{255, 255, 255, 0}, faded(text, 0.75f)};
      cc[1] = {{255, 255, 255, 0.08f}, faded(text, 0.75f)};
      cc[2] = {{255, 255, 255, 0.12f}, text};
    } else {
      cc[0] = {{0, 0, 51, 0}, {96, 100, 108, 1}};
      cc[1] = {{0, 0, 51, 0.06f}, {96, 100, 108, 1}};
      cc[2] = {{0, 0, 45, 0.09f}, {28, 32, 36, 1}};
    }
    // Comes after the wrapping, since the card's height is worked out from the line counts of the
    // wrapped blocks.
    if (has_composer_) layout_question(content_rect(), box);
  }
  composer_.set_width(std::max(box.width, 1.0f), fonts);
}

void HubPane::layout_question(Rect c, Rect b) {
  const float r = look_.list_row_height;
  const float l = look_.label_line_height;
  float t = l;
  if (question_.prepared) {
    // Counts at least one line, so an empty text still keeps its row.
    t = float(std::max<std::size_t>(question_.question_block.lines(), 1)) * question_.question_block.line_height;
    if (question_.description_block) {
      t += float(std::max<std::size_t>(question_.description_block->lines(), 1)) *
               question_.description_block->line_height +
           4;
    }
  }
  const float hint = question_.free_reply ? l + 4 : 0.0f;
  const float n = float(question_.choices.size());
  // The card is at least 120 wide, but fitting into the content area comes first: a box of 100 in
  // an area of 110 gives 102.
  const float w = std::min(std::max(b.width, 120.0f), std::max(c.width - 8, 1.0f));
  // Three rows of 28, a text of 20 and a hint of 24 make 84 + 20 + 10 + 6 + 24 + 10 = 154. The
  // floor leaves room for one row between the margins, and the area's height less 8 caps it all.
  const float h = std::min(std::max(n * r + t + 10 + 6 + hint + 10, 20 + r), std::max(c.height - 8, 1.0f));
  float x = b.x;
  // Above the box by preference, with a gap of 6. With the box at y 100 and a height of 154 that
  // would be -60, so the card goes below instead; the clamp that follows may still push it over
  // the box.
  float y = b.y - 6 - h;
  if (y < c.y + 4) y = b.y + b.height + 6;
  // Kept inside C with a margin of 4.
  x = std::clamp(x, c.x + 4, std::max(c.x + c.width - 4 - w, c.x + 4));
  y = std::clamp(y, c.y + 4, std::max(c.y + c.height - 4 - h, c.y + 4));
  question_.rect = {x, y, w, h};
  // The height is what the margins, text and hint leave: 154 - 26 - 20 - 24 = 84, just the three
  // rows. When the card's height was capped this is smaller than the rows need, down to 0.
  const Rect list{x + 10, y + 10 + t + 6, w - 20, std::max(h - 26 - t - hint, 0.0f)};
  question_.options.set_viewport(list, {list.x + list.width - 6, list.y, 6, list.height}, r);
  std::vector<std::uint64_t> keys(question_.choices.size());
  // The keys are the row indices, so they differ from the current ones only when the number of
  // choices does, and a plain relayout does not set the items again.
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = i;
  if (question_.options.keys != keys) question_.options.set_items(std::move(keys));
  question_.close.rect = {x + w - 30, y + 6, 22, 22};
}

bool HubPane::question_pointer_move(float x, float y) {
  if (!question_.key) return false;
  question_.pointer = {x, y};
  // A drag of the scroll thumb takes the whole move: the hover states stay as they were until it
  // ends.
  if (question_.options.scrollbar.dragging != 0) {
    question_.options.drag_thumb(y);
    return true;
  }
  const bool before_hover = question_.close.hovered;
  const auto before_row = question_.options.hovered;
  question_.close.hovered = question_.close.shown && question_.close.rect.contains(x, y);
  question_.options.hover_row(x, y);
  // True only when a hover state differs from before, so a move within the same row reports no
  // change.
  return before_hover != question_.close.hovered || before_row != question_.options.hovered;
}

// --- Painting -------------------------------------------------------------------------

void HubPane::paint_composer(ui_paint::Paint& painter) const {
  const TranscriptLayout t = transcript_layout();
  const float p = look_.composer_padding;
  // The status strip.
  const ui_core::Label* status = mode_ == kProcessing ? (processing_label_ ? &*processing_label_ : nullptr)
                                 : mode_ == kWaiting  ? (waiting_label_ ? &*waiting_label_ : nullptr)
                                                      : nullptr;
  if (status != nullptr) {
    const float x = t.status.x + look_.side_inset + p;
    const float y = t.status.y + (t.status.height - status->line_height) / 2;
    painter.text(status->buffer, x, y, t.status, colours_.muted);
    if (processing_) {
      const float start = x + status->shown_width + 8;
      for (int i = 0; i < 3; ++i) {
        // Each dot trails the one before by 0.18 of a cycle, and the alpha swings between 0.25 and
        // 1. At clock 0 the three dots stand at 1, about 0.78 and about 0.39.
        const float phase = 0.18f * float(i);
        const float c = std::cos(2 * std::numbers::pi_v<float> * (1.2f * processing_clock_ - phase));
        const float alpha = ((c / 2 + 0.5f) * 0.75f + 0.25f);
        painter.fill_rounded_rect_uniform({start + 11 * float(i), t.status.y + (t.status.height - 6) / 2, 6, 6}, 1.5f,
                                          faded(colours_.accent, alpha));
      }
    }
  }
  // The box and its ring.
  const Rect b = composer_box();
  // The ring is the full box in one colour with a ground one unit smaller on each side painted
  // over it. Swapping the two fills would hide the ground.
  painter.fill_rounded_rect_uniform(b, 8, keyboard_focused ? colours_.accent : colours_.composer_border);
  painter.fill_rounded_rect_uniform({b.x + 1, b.y + 1, std::max(b.width - 2, 0.0f), std::max(b.height - 2, 0.0f)}, 7,
                                    colours_.composer_ground);
  // Painted before the text, so the tint lies under the glyphs.
  for (const Rect& r : composer_.selection_rects) {
    painter.fill_rect({b.x + p + r.x, b.y + p + r.y, r.width, r.height}, faded(colours_.accent, 0.25f));
  }
  if (composer_.caret && window_focused && caret_visible && keyboard_focused) {
    painter.fill_rect({b.x + p + composer_.caret->first, b.y + p + composer_.caret->second + 1, 1.5f,
                       look_.body().line - 2},
                      colours_.text);
  }
  const Rect clip{b.x + 1, b.y + 1, std::max(b.width - 2, 0.0f), std::max(b.height - 2, 0.0f)};
  if (composer_.text().empty()) {
    const bool reply = question_.key && question_.free_reply;
    const auto& ph = reply ? reply_placeholder_ : placeholder_;
    if (ph) painter.text(ph->buffer, b.x + p, b.y + p, clip, colours_.muted);
  } else {
    painter.text(composer_.editor.buffer(), b.x + p, b.y + p - composer_.scroll, clip, colours_.text);
  }
  // Send.
  const Rect send = send_button_rect(t.footer);
  // The same test decides both colours of the button, so its look follows the state submit would
  // act on.
  const bool enabled = send_enabled();
  painter.fill_rounded_rect_uniform(send, 6, enabled ? colours_.accent : colours_.disabled_button);
  if (send_label_) {
    const float lx = send.x + (send.width - send_label_->shown_width) / 2;
    const float ly = send.y + (send.height - send_label_->line_height) / 2;
    painter.text(send_label_->buffer, lx, ly, send, enabled ? colours_.on_accent : colours_.muted);
  }
}

}  // namespace hub
