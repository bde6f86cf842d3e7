// AssistantWindow: construction, the look adapter and metrics, sessions and
// reviews, the conversation sync, and the frame's layout, tick, prepare and
// paint.
//
// Sections: metrics and the look | conversations | construction |
// sessions | layout and frame | paint
#include "assistant-window/assistant_window.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "hub-slot/assistant_status.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/counterpart.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin-hub/specialist.hpp"
#include "ui-core/caption.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/colour.hpp"

namespace assistant_window {

// ---- Metrics and the look ----------------------------------------------------------------

std::string_view title_of(Assistant kind) {
  // A kind other than AgentCreator falls through to the second title, so a new kind would take
  // that name until it has a branch here.
  return kind == Assistant::AgentCreator ? "Agent Creator" : "Vezevuru RA";
}

LookAdapter LookAdapter::of(const ui_paint::Theme& theme) {
  LookAdapter out;
  out.palette = ui_paint::Palette::from_theme(theme);
  const ui_paint::Linear ground{float(out.palette.clear[0]), float(out.palette.clear[1]),
                                float(out.palette.clear[2]), float(out.palette.clear[3])};
  if (ui_paint::luminance(ground) >= 0.5f) {
    out.extra = ui_paint::Rgba{255, 255, 255, 1.0f}.to_packed();
  } else {
    // The palette holds linear components, so the colour is converted to 8-bit sRGB before it is
    // packed.
    out.extra = ui_paint::Rgba::from_linear(out.palette.raised).to_packed();
  }
  return out;
}

// Works on a copy and replaces just the window slot; the caller's theme stays as it was.
ui_paint::Theme LookAdapter::hub_theme(const ui_paint::Theme& theme) {
  const std::uint32_t packed = of(theme).extra;  // A<<24 | b<<16 | g<<8 | r
  ui_paint::Theme out = theme;
  // Each narrowing cast keeps the low byte, so the shifts need no masks. 0xFFFFFFFF unpacks to
  // 255, 255, 255 and alpha 255 / 255 = 1.0.
  out.colours[ui_paint::slot::kWindow] = ui_paint::Rgba{std::uint8_t(packed), std::uint8_t(packed >> 8),
                                                        std::uint8_t(packed >> 16), float(packed >> 24) / 255.0f};
  return out;
}

// Indexes 0 and 4 pad a button's label sideways, 2 is the gap between "New" and the close button,
// 3 the space above and below "New", and 5 extra space between the header and the status line.
std::array<float, 6> header_metrics(std::uint8_t size) {
  static constexpr std::array<std::array<float, 6>, 3> kRows{{
      {2, 3, 5, 7, 11, 14},
      {2, 4, 6, 8, 12, 16},
      {2, 5, 7, 9, 14, 18},
  }};
  return kRows[std::min<std::uint8_t>(size, 2)];
}

// Buttons are round(line height + 12) tall, so the presets give heights of 28, 30 and 33.
std::pair<float, float> new_style(std::uint8_t size) {
  static constexpr std::array<std::pair<float, float>, 3> kRows{{{11.5f, 16}, {13, 18}, {15, 21}}};
  return kRows[std::min<std::uint8_t>(size, 2)];
}

std::pair<float, float> status_style(std::uint8_t size) {
  static constexpr std::array<std::pair<float, float>, 3> kRows{{{12.5f, 18}, {14, 20}, {16, 23}}};
  return kRows[std::min<std::uint8_t>(size, 2)];
}

std::string held_note(std::string_view title, bool available) {
  if (!available) return fmt::format("Not sent: {} has no conversation here. Your message stays in the box.", title);
  return fmt::format("Not sent yet: your message waits here and goes to {} once it has started.", title);
}

hub_slot::HubHostOptions host_options(Assistant kind) {
  // Word 1 (no pane header: the window has its own); compact cards for the
  // orchestrator only; never the rail or the members panel.
  return {1, kind != Assistant::AgentCreator, false, true, false};
}

// ---- Conversations ------------------------------------------------------------------------

Conversation conversation_of(hub_slot::ShellCell& cell, Assistant kind) {
  // The hold lasts until the function returns, so the hub and the counterpart are read under it;
  // the result is plain numbers that outlive it.
  auto shell = cell.hold();
  if (hub_slot::LiveArm* live = shell->live()) {
    // The live arm answers for itself: without a handle it returns code 1 and never looks at the
    // mock.
    if (const auto handle = tavrin_hub::live::assistant_handle(live->hub, kind)) return {2, *handle};
    return {1, 0};
  }
  const hub_slot::MockHub* mock = shell->mock();
  if (kind == Assistant::Orchestrator && mock != nullptr && mock->counterpart)
    return {2, mock->counterpart->conversation_id};
  return {1, 0};
}

// ---- Construction -------------------------------------------------------------------------

AssistantWindow::AssistantWindow(const Inputs& inputs, Assistant kind, FontSystem& fonts)
    : look_(inputs.look), kind_(kind), title_(title_of(kind)) {
  // The slot's callback captures a copy of the look source instead of `this`, so it doesn't depend
  // on the window's members. An empty source falls back to a default look.
  LookSource look = look_;
  hub_slot::LookSource slot_look = [look] {
    const WindowLook l = look ? look() : WindowLook{};
    return hub_slot::WindowLook{LookAdapter::hub_theme(l.theme), l.font};
  };
  slot_ = std::make_unique<hub_slot::HubSlot>(std::move(slot_look), inputs.directory, inputs.shell,
                                              host_options(kind), fonts);
  if (inputs.text_settings) slot_->share_text_settings(inputs.text_settings);
  slot_->sync_look();
  frame_ = ui_core::FloatingFrame::new_sized(title_, kWidth, kHeight);
  frame_.min_size = {kMinWidth, kMinHeight};
}

std::uint8_t AssistantWindow::size() const {
  const WindowLook l = look_ ? look_() : WindowLook{};
  // Reads the current look on each call, so it can be ahead of metrics_, which change only in
  // prepare; the second layout made there brings the two back into step.
  return std::min<std::uint8_t>(l.size, 2);
}

// Builds a new frame, so a position or size the user dragged to is not kept: a window made
// unmovable again starts from 1000 x 800.
void AssistantWindow::set_movable(bool movable) {
  movable_ = movable;
  // A window of its own: the frame fills it, keeping its chrome.
  const ui_core::FloatingFrame old = frame_;
  frame_ = movable ? ui_core::FloatingFrame::new_whole_with_chrome(title_)
                   : ui_core::FloatingFrame::new_sized(title_, kWidth, kHeight);
  frame_.min_size = {kMinWidth, kMinHeight};
  // The title height must be carried over by hand: prepare sets it only when the look version
  // changes, so the new frame would otherwise keep its default height.
  frame_.title_height = old.title_height;
  // The fade goes along too, so switching modes neither hides an open window nor restarts its
  // fade.
  frame_.copy_fade(old);
  layout(bounds_);
}

Rect AssistantWindow::pane_rect() const {
  const Rect f = frame_rect();
  // A medium frame 800 high leaves 800 - 46 = 754 for the pane. The clamp keeps the height from
  // going negative when the frame is shorter than its header.
  return {f.x, f.y + header_height_, f.width, std::max(f.height - header_height_, 0.0f)};
}

Conversation AssistantWindow::shown() const {
  const hub::HubPane& pane = slot_->pane();
  if (pane.conversation_kind() == 2) return {2, pane.selected_channel().value_or(0)};
  return {1, 0};
}

std::optional<std::string> AssistantWindow::status_text() const {
  if (!status_label_) return std::nullopt;
  return status_label_->text;
}

std::optional<std::string> AssistantWindow::note_text() const {
  if (!note_label_) return std::nullopt;
  return note_label_->text;
}

// Runs on each prepare and after each start, so the pane follows the shell without being told. It
// returns early when nothing changed, which avoids a refresh per frame.
void AssistantWindow::sync_conversation() {
  const Conversation want = conversation_of(slot_->shell(), kind_);
  hub::HubPane& pane = slot_->pane();
  // The id counts only for code 2. Comparing optionals makes a pane with no selected channel
  // differ from every id, 0 included.
  const bool differs = want.code != pane.conversation_kind() ||
                       (want.code == 2 && pane.selected_channel() != std::optional<std::uint64_t>(want.id));
  if (!differs) return;
  pane.select_conversation(want.code, want.id);
  slot_->refresh();
  needs_paint_ = true;
}

// ---- Sessions -----------------------------------------------------------------------------

void AssistantWindow::start_session(std::uint64_t now_ms, bool restart, bool open) {
  // With `open` false the window is left as it is, neither shown nor hidden; retry relies on this.
  if (open) open_ = true;
  const bool creator = kind_ == Assistant::AgentCreator;
  const tavrin_hub::AssistantProfile& profile =
      creator ? tavrin_hub::profiles::agent_creator() : tavrin_hub::profiles::orchestrator();
  // The orchestrator starts with this empty text message; the Agent Creator replaces it below.
  tavrin_hub::AssistantLaunch launch = tavrin_hub::live::text_message("");
  std::optional<std::string> opening;
  if (creator) {
    // Without a stored review the target stays empty and no opening line is made, but the launch
    // is still a REVIEW request.
    std::optional<std::string> target;
    if (review_) target = review_->agent;
    launch = tavrin_hub::AssistantRequest("agent-creator", "REVIEW", std::move(target));
    if (review_) opening = tavrin_hub::live::review_opening(std::string_view(review_->context));
  }
  hub_slot::start_assistant(slot_->shell(), kind_, profile, std::move(launch), std::move(opening), now_ms, restart);
  // Done at once, so the pane already shows the conversation the start produced, if there is one,
  // before the next prepare.
  sync_conversation();
  if (open) frame_.open();
  needs_paint_ = true;
}

void AssistantWindow::review(std::string agent, std::string context, std::uint64_t now_ms) {
  // Must be decided before the next line overwrites the stored review. For the same agent the new
  // context is stored, but a launch already running keeps its first opening line.
  const bool restart = !(review_ && review_->agent == agent);
  review_ = Review{std::move(agent), std::move(context)};
  start_session(now_ms, restart, true);
}

// ---- Layout and frame ---------------------------------------------------------------------

void AssistantWindow::layout(Rect window) {
  // Stored first because pane_rect and place_status work out the frame from bounds_.
  bounds_ = window;
  const ui_core::FrameRects rects = frame_.rect(bounds_);
  const Rect pane = pane_rect();
  const Rect held = slot_->pane().rect();
  // The pane is laid out again only when its rectangle really changed, so calling layout every
  // frame costs no repaint.
  if (pane.x != held.x || pane.y != held.y || pane.width != held.width || pane.height != held.height) {
    slot_->pane().relayout(pane);
    needs_paint_ = true;
  }
  const float d = metrics_[3], c = metrics_[2];
  const float h = std::round(new_style(size()).second + 12);
  // Placed from the right: with a medium frame ending at x 1300, the close button starts at 1254
  // and "New" ends 6 before it, at 1248.
  new_rect_ = {rects.close.x - c - new_width_, rects.frame.y + d, new_width_, h};
  place_status();
}

bool AssistantWindow::tick(float dt) {
  // Time is added before the early return below, so the slot loses none while the frame itself is
  // animating.
  slot_->pending_dt += dt;
  if (frame_.tick(dt)) {
    needs_paint_ = true;
    return true;
  }
  // A stale slot asks for one repaint but does not make tick return true; only a running animation
  // does.
  if (slot_->stale()) needs_paint_ = true;
  needs_paint_ |= slot_->animating;
  return slot_->animating;
}

std::optional<std::uint64_t> AssistantWindow::caret_input() const {
  // The composer is the pane's one text input here.
  constexpr std::uint64_t kComposer = 1;
  if (!open_ || !slot_->pane().keyboard_focused) return std::nullopt;
  return kComposer;
}

void AssistantWindow::set_caret(bool shown) {
  hub::HubPane& pane = slot_->pane();
  // The same state again is no flip and must not cause a repaint.
  if (pane.caret_visible == shown) return;
  pane.caret_visible = shown;
  slot_->dirty = true;
  needs_paint_ = true;
}

void AssistantWindow::prepare(FontSystem& fonts, float scale) {
  sync_conversation();
  // Zero, negative and NaN scales fail the comparison and become 1.
  scale_ = scale > 0 ? scale : 1.0f;
  const WindowLook look = look_ ? look_() : WindowLook{};
  // labels_look_ starts empty, so the first prepare builds the labels even for version 0. After
  // that only a new version does: a changed size with the same version is not picked up here.
  if (labels_look_ != look.version) {
    const std::uint8_t preset = std::min<std::uint8_t>(look.size, 2);
    metrics_ = header_metrics(preset);
    const auto [new_size, new_line] = new_style(preset);
    title_label_ = ui_core::Label::make(title_, frame_.title_font_size, frame_.title_line_height, fonts);
    new_label_ = ui_core::Label::make("New", new_size, new_line, fonts);
    new_label_->layout(fonts);
    title_label_->layout(fonts);
    new_width_ = (metrics_[0] + metrics_[4]) * 2 + ui_paint::buffer_width(new_label_->buffer);
    // Medium gives 8 * 2 + round(18 + 12) = 46; small gives 42 and large 51.
    header_height_ = metrics_[3] * 2 + std::round(new_line + 12);
    // The close button is the header-high square at the top-right corner,
    // and the header is the frame's title area.
    frame_.title_height = header_height_;
    // set_label below rebuilds only when the text differs, so the label is dropped here to have
    // the same text made again in the new font size.
    status_label_.reset();
    ++label_builds_;
    // The host's layout for this frame ran with the old header height and button width, so it is
    // repeated with the new ones.
    layout(bounds_);
    labels_look_ = look.version;
  }
  slot_->prepare(scale_);
  // A send held for the conversation goes out in the pane's step once the
  // conversation has opened: carried to the hub at once.
  const bool sent = !slot_->pane().intents().empty();
  // `sent` is taken before the intents are drained, as it is needed again at the end.
  if (sent) slot_->drain_intents();
  const float max_width = std::max(frame_rect().width - 2 * metrics_[4], 0.0f);
  const auto [size_px, line] = status_style(size());
  // Makes the label anew only when its text changes, but sets the width and lays it out every
  // time, because the frame may have been resized. No text removes the label.
  const auto set_label = [&](std::optional<ui_core::Label>& label, const std::optional<std::string>& text) {
    if (!text) {
      label.reset();
      return;
    }
    if (!label || label->text != *text) label = ui_core::Label::make(*text, size_px, line, fonts);
    label->max_width = max_width;
    label->layout(fonts);
  };
  set_label(status_label_, hub_slot::assistant_status_line(slot_->shell(), kind_));
  // A failed start: its own message goes to the log once, the window offers
  // Retry.
  const std::optional<std::string> failure = hub_slot::assistant_failure(slot_->shell(), kind_);
  // Also true when a failure goes away, which clears the stored one; the same failure coming back
  // later is then logged again.
  if (failure != logged_failure_) {
    if (failure)
      base::log::warn("assistant_window", "[assistant] {} could not start: {}", title_, base::log_safe(*failure, 300));
    logged_failure_ = failure;
  }
  retry_shown_ = failure.has_value() && status_label_.has_value();
  if (retry_shown_ && !retry_label_) {
    const auto [retry_size, retry_line] = new_style(size());
    retry_label_ = ui_core::Label::make("Retry", retry_size, retry_line, fonts);
    retry_label_->layout(fonts);
  }
  std::optional<std::string> note;
  if (slot_->pane().held_send()) note = held_note(title_, hub_slot::assistant_available(slot_->shell(), kind_));
  set_label(note_label_, note);
  place_status();
  // Drops repaint requests raised earlier, by tick or within this call, so the host has to read
  // needs_paint before prepare. After a send it stays set for one more frame.
  needs_paint_ = sent;
}

void AssistantWindow::place_status() {
  const Rect f = frame_rect();
  const float d = metrics_[3];
  // Stacks downwards. With a medium frame at y 50 the status line sits at 50 + 46 + 16 + 8 = 120,
  // Retry below its 20-high line at 148, and the note at 148 + 30 + 8 = 186.
  float y = f.y + header_height_ + metrics_[5] + d;
  if (status_label_) y += status_label_->line_height + d;
  if (retry_shown_ && retry_label_) {
    const float w = (metrics_[0] + metrics_[4]) * 2 + ui_paint::buffer_width(retry_label_->buffer);
    const float h = std::round(retry_label_->line_height + 12);
    retry_rect_ = {std::round(f.x + (f.width - w) / 2), y, w, h};
    y += h + d;
  } else {
    retry_rect_ = {0, 0, 0, 0};
    // Cleared so that an old hover or press does not carry over to the next time Retry is shown.
    retry_hover_ = retry_pressed_ = false;
  }
  note_y_ = y;
}

// ---- Paint --------------------------------------------------------------------------------

namespace {

// Red is in bits 16 to 23 here, unlike the packed look colour above, which has red lowest; the two
// formats can't be swapped.
ui_paint::Rgba argb_colour(std::uint32_t argb, float opacity) {
  ui_paint::Rgba c{std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), ui_paint::argb_alpha(argb)};
  c.a *= opacity;
  return c;
}

}  // namespace

void AssistantWindow::paint(ui_paint::UiPainter& painter, Rect clip) {
  // A closed window still paints until its fade has run out.
  if (!visible()) return;
  const WindowLook look = look_ ? look_() : WindowLook{};
  const LookAdapter adapter = LookAdapter::of(look.theme);
  const ui_paint::Palette& palette = adapter.palette;
  const float a = frame_.opacity();
  const ui_core::FrameRects rects = frame_.rect(bounds_);
  const Rect f = rects.frame;
  const float d = metrics_[3];

  ui_core::caption::paint_surface(painter, frame_, f, palette, a);
  const ui_paint::Rgba text = ui_core::caption::frame_text_colours(frame_, palette, a).first;

  const float left = f.x + frame_.content_inset;
  painter.icon("sparkle", {left, f.y + (header_height_ - kIconSize) / 2, kIconSize, kIconSize}, clip, text);
  if (title_label_)
    painter.text(title_label_->buffer, left + kIconSize + d, f.y + (header_height_ - title_label_->line_height) / 2,
                 ui_paint::intersect(f, clip), text);

  if (new_shown_ && new_label_) {
    // The pressed look needs the pointer still over the button; dragging off while pressed shows
    // it as normal.
    const ui_paint::ButtonState state = new_pressed_ && new_hover_ ? ui_paint::kButtonPressed
                                        : new_hover_               ? ui_paint::kButtonHover
                                                                   : ui_paint::kButtonNormal;
    ui_paint::Caption::paint_with(painter, new_rect_, ui_paint::ButtonKind::Default, state, a, 1.0f,
                                  &new_label_->buffer, new_label_->line_height, palette);
  }
  if (frame_.has_close) ui_core::caption::paint_close(painter, frame_, rects.close, {}, palette, a);

  // The pane in its rectangle, clipped to the frame and the given clip, at
  // the window's opacity; before a conversation exists it shows none, only
  // its composer.
  const Rect saved_clip = painter.clip;
  const float saved_opacity = painter.opacity;
  // The painter's clip is in target coordinates, so the logical rectangle is converted first;
  // saved_clip is already in them.
  const Rect frame_clip = ui_paint::intersect(painter.to_target(ui_paint::intersect(f, clip)), saved_clip);
  if (frame_clip.width > 0 && frame_clip.height > 0) {
    painter.clip = frame_clip;
    painter.set_opacity(saved_opacity * a);
    hub::HubPane& pane = slot_->pane();
    pane.paint(painter);
    const Rect content = pane.content_rect();
    const Rect cut = ui_paint::intersect(painter.to_target(content), frame_clip);
    if (!pane_blank() && cut.width > 0 && cut.height > 0) {
      painter.clip = cut;
      pane.paint_markdown(painter, content);
    }
    // Restored before the labels are drawn: they carry the window's opacity in their colour and
    // would otherwise fade twice.
    painter.clip = saved_clip;
    painter.set_opacity(saved_opacity);
  }

  // Where the session stands, over the pane's empty conversation.
  const Rect text_clip = ui_paint::intersect(f, clip);
  const auto centred = [&](const ui_core::Label& label, float y) {
    const float width = std::min(label.shown_width, label.max_width);
    painter.text(label.buffer, f.x + (f.width - width) / 2, y, text_clip, argb_colour(palette.text_muted, a));
  };
  // This height must match the start of the stack in place_status, or the line would overlap Retry
  // and the note.
  if (status_label_) centred(*status_label_, f.y + header_height_ + metrics_[5] + d);
  if (retry_shown_ && retry_label_) {
    const ui_paint::ButtonState state = retry_pressed_ && retry_hover_ ? ui_paint::kButtonPressed
                                        : retry_hover_                 ? ui_paint::kButtonHover
                                                                       : ui_paint::kButtonNormal;
    ui_paint::Caption::paint_with(painter, retry_rect_, ui_paint::ButtonKind::Default, state, a, 1.0f,
                                  &retry_label_->buffer, retry_label_->line_height, palette);
  }
  if (note_label_) centred(*note_label_, note_y_);
}

void AssistantWindow::paint_overlay(ui_paint::UiPainter& painter, Rect clip) {
  if (!visible()) return;
  const Rect saved_clip = painter.clip;
  const float saved_opacity = painter.opacity;
  // Clipped to the given area and not to the frame, so a menu or popup may reach past the window's
  // edge.
  painter.clip = ui_paint::intersect(painter.to_target(clip), saved_clip);
  painter.set_opacity(saved_opacity * frame_.opacity());
  slot_->paint_overlay(painter);
  painter.clip = saved_clip;
  painter.set_opacity(saved_opacity);
}

}  // namespace assistant_window
