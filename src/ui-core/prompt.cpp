// The prompt dialog: opening, layout, pointer and keyboard rules, answers
// and painting.
//
// Sections: spec helpers · open and layout · pointer · keys and answers ·
// painting.
#include "ui-core/prompt.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "base/ease.hpp"
#include "base/num.hpp"
#include "text-engine/unicode.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/layout.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/popup.hpp"

namespace ui_core {

// ---- spec helpers --------------------------------------------------------

PromptSpec PromptSpec::confirm_delete(std::string title, std::string_view name) {
  PromptSpec s;
  s.title = std::move(title);
  // The name is isolated so that right-to-left text in it cannot reorder the quotes and the
  // sentence around it.
  s.message = "Are you sure you want to delete '" + isolate(name) + "'?\n\nThis action cannot be undone.";
  s.buttons = {PromptButton::plain("Cancel"), PromptButton::danger("Delete")};
  // Enter and cancelling both answer with button 0, Cancel, so deleting takes a click on the
  // Delete button.
  s.submit_index = 0;
  s.cancel_index = 0;
  return s;
}

// ---- open and layout -----------------------------------------------------

Prompt Prompt::make() {
  Prompt p;
  // `open_with` builds a new frame and repeats these settings, so a change here has to be made
  // there too.
  p.frame = FloatingFrame::make(FrameMode::Floating, 0, 0, "");
  p.frame.has_close = false;
  p.frame.resize = ResizeMode::None;
  return p;
}

// Replaces whatever the prompt was showing, including an answer nobody has taken yet. The token
// identifies the asker for `take_result_for` and `close_by`.
void Prompt::open_with(PromptSpec s, FontSystem& fonts, std::uint64_t token) {
  // The assert vanishes in builds with NDEBUG, which is why `refresh_submit` and `submit` test the
  // index again.
  assert(s.submit_index < s.buttons.size() && "the submit index names a button");
  buttons.assign(s.buttons.size(), ui_paint::IconButton{});
  label_widths.clear();
  // Widths are measured once here because `layout` has no access to the fonts. The painter uses
  // the same widths to centre the labels.
  for (const PromptButton& b : s.buttons) label_widths.push_back(text::measure_width(b.label, font_size, line_height, fonts));
  if (s.initial_text) {
    input = TextBox::make(font_size, line_height, 6, text_engine::Family::sans_serif(), fonts);
    input->set_text_selected(*s.initial_text, fonts);
  } else {
    input.reset();
  }
  text_drag = false;
  pressed.reset();
  result.reset();
  // The move has to come after the buttons and the initial text have been read from `s`.
  spec = std::move(s);
  owner = token;
  FloatingFrame f = FloatingFrame::make(FrameMode::Floating, 0, 0, "");
  f.has_close = false;
  f.resize = ResizeMode::None;
  // Matches `layout`, where the title starts one inset below the frame's top and is one title line
  // high.
  f.title_height = inset + title_line_height;
  f.animate = animate;
  f.fade_target = 1;
  f.fade_duration = 0.15f;
  // Reads the fade of the old frame before that frame is replaced, so a prompt reopened while
  // fading out continues from its current opacity instead of jumping.
  f.fade = animate ? base::clamp01(frame.fade) : 1.0f;
  frame = std::move(f);
  open = true;
  restart_caret();
  // Has to run after the buttons, the input and the spec are in place, since it reads all three.
  refresh_submit();
}

void Prompt::refresh_submit() {
  // Without `needs_text` the button keeps its state; with it, text of nothing but white space
  // disables the submit button.
  if (!spec || !spec->needs_text || !input || spec->submit_index >= buttons.size()) return;
  buttons[spec->submit_index].enabled = text_engine::has_non_white_space(input->text()) ? 1 : 0;
}

namespace {

// Counts lines without starting a new one after a final line feed: "a\n\nb" gives 3, "a\n" gives
// 1, and an empty message still takes 1. The painter splits the message by the same rule, and the
// two must agree or the field and buttons no longer follow the text.
std::size_t message_lines(std::string_view m) {
  std::size_t n = 0;
  std::size_t at = 0;
  while (at < m.size()) {
    const auto nl = m.find('\n', at);
    ++n;
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return std::max<std::size_t>(n, 1);
}

}  // namespace

// Computes all rects afresh from the bounds, so painting and pointer handling agree as long as
// they pass the same bounds. Long message lines are not wrapped, so the height depends on line
// feeds alone.
PromptLayout Prompt::layout(Rect bounds) const {
  const float P = inset, G = gap;
  const bool has_field = spec && spec->initial_text;
  const float M = float(message_lines(spec ? std::string_view(spec->message) : std::string_view{})) * line_height;
  float H = P + title_line_height + G + M + G + button_height + P;
  if (has_field) H += G + input_height;
  // The minimum of 120 wins over the bounds: in bounds 100 wide the frame is still 120 wide.
  const float W = std::max(std::min(preferred_width, bounds.width - 2 * P), 120.0f);
  // In low bounds the frame is shortened. The button band is measured from the bottom edge, so the
  // space above it shrinks and not the buttons.
  const float h = std::min(H, bounds.height);
  Rect F;
  if (frame.position) {
    // A dragged position is clamped in the result while the stored one stays as it is.
    F = popup::clamp_into({frame.position->first, frame.position->second, W, h}, bounds, kFrameMargin);
  } else {
    F = popup::place(bounds, W, h, Placement::of_kind(frame.placement), kFrameMargin);
  }
  PromptLayout L;
  L.frame = F;
  L.title = {F.x + P, F.y + P, F.width - 2 * P, title_line_height};
  L.message = {F.x + P, L.title.y + L.title.height + G, F.width - 2 * P, M};
  L.has_field = has_field;
  L.field = {F.x + P, L.message.y + M + G, F.width - 2 * P, input_height};
  const Rect band{F.x + P, F.y + F.height - P - button_height, F.width - 2 * P, button_height};
  LinearLayout row;
  row.gap = 0;
  row.scale = pixel_scale;
  // Buttons are centred vertically and packed at the right end of the band.
  row.align = 1;
  row.justify = 2;
  std::vector<LinearItem> items;
  for (std::size_t i = 0; i < label_widths.size(); ++i) {
    LinearItem it{.kind = 0, .size = label_widths[i] + 2 * button_inset, .has_max_cross = true, .max_cross = button_height};
    // The space between buttons is a right margin on every button but the last, so the last one
    // ends flush with the band.
    if (i + 1 < label_widths.size()) it.margin_right = button_gap;
    items.push_back(it);
  }
  L.buttons = LinearLayout::layout(row, band, items);
  return L;
}

bool Prompt::tick(float dt) {
  // One blink lasts 1.06 s, and the painter shows the caret for the first 0.53 s of it.
  if (open) caret_phase = std::fmod(caret_phase + dt, 1.06f);
  return frame.tick(dt);
}

bool Prompt::tick(float dt, double now_s) {
  if (open) {
    // The first tick after a restart counts its own step, as `tick(dt)` does.
    if (!caret_from_s) caret_from_s = now_s - double(dt);
    // Works from the time since the restart instead of adding up steps, so rounding errors do not
    // build up. The remainder is taken in double before narrowing, which keeps it exact enough
    // after a long time; a clock that steps back gives phase 0.
    caret_phase = static_cast<float>(std::fmod(std::max(now_s - *caret_from_s, 0.0), 1.06));
  }
  return frame.tick(dt);
}

void Prompt::restart_caret() {
  // Phase 0 shows the caret at once, so it stays visible during typing. Clearing the start time
  // lets the next timed tick pick a new one.
  caret_phase = 0;
  caret_from_s.reset();
}

// ---- pointer -------------------------------------------------------------

bool Prompt::on_press(Rect bounds, float x, float y, FontSystem& fonts) {
  if (!open) return false;
  const PromptLayout L = layout(bounds);
  // The order of the tests matters: title first, then outside the frame, then the field, then the
  // buttons. While the prompt is open the press counts as handled even where it hits nothing, so
  // it does not reach what lies behind.
  frame.drag = FrameDrag::None;
  if (frame.hit_test(L.frame, x, y).kind == FrameHit::kTitle) {
    frame.drag = FrameDrag::Move;
    // Keeps the pointer's offset inside the frame, so the frame need not jump to the pointer when
    // the drag starts.
    frame.drag_data = {x - L.frame.x, y - L.frame.y, 0, 0};
    return true;
  }
  if (!L.frame.contains(x, y)) {
    // A press outside answers like cancelling. The answer is merely stored; the prompt stays open
    // until it is taken.
    choose(spec ? spec->cancel_index : 0);
    return true;
  }
  if (input && L.has_field && input->press_at(L.field, x, y, fonts)) {
    text_drag = true;
    return true;
  }
  for (std::size_t i = 0; i < L.buttons.size() && i < buttons.size(); ++i) {
    if (!L.buttons[i].contains(x, y)) continue;
    // A disabled button absorbs the press without being armed.
    if (buttons[i].enabled != 0) {
      buttons[i].pressed = true;
      pressed = i;
    }
    break;
  }
  return true;
}

bool Prompt::on_move(Rect bounds, float x, float y, FontSystem& fonts) {
  if (!open) return false;
  // A frame drag comes before text selection and hover, so buttons do not light up while the
  // dialog moves under the pointer.
  if (frame.drag != FrameDrag::None) return frame.drag_to(bounds.x, bounds.y, x, y);
  if (text_drag && input) {
    if (input->selecting) {
      const PromptLayout L = layout(bounds);
      const float m = input->inset;
      // Converts the pointer to text coordinates by removing the field's origin and inset and
      // adding the scroll. With the field at 100, an inset of 6 and a scroll of 20, a pointer at
      // 150 gives 64. Positions before the start count as 0, and huge ones saturate instead of
      // overflowing the integer.
      const auto xi = base::saturating_cast<std::int32_t>(std::max(x - L.field.x - m + input->hscroll, 0.0f));
      const auto yi = base::saturating_cast<std::int32_t>(std::max(y - L.field.y - m + input->scroll, 0.0f));
      input->engine_drag(float(xi), float(yi), fonts);
      input->text_changed = true;
    }
    return true;
  }
  return on_hover(bounds, x, y);
}

bool Prompt::on_hover(Rect bounds, float x, float y) {
  if (!open) return false;
  if (frame.drag != FrameDrag::None) return frame.drag_to(bounds.x, bounds.y, x, y);
  const PromptLayout L = layout(bounds);
  bool changed = false;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // A button without a rect counts as not hovered, which clears an old flag. Disabled buttons
    // get the flag too, but `button_state` ignores it.
    const bool h = i < L.buttons.size() && L.buttons[i].contains(x, y);
    changed |= buttons[i].hover != h;
    buttons[i].hover = h;
  }
  return changed;
}

void Prompt::on_release(Rect bounds, float x, float y) {
  if (!open) return;
  // Frame and text drags end before the button test, so they stop even if no button was pressed.
  frame.end_drag();
  frame.close_hot = frame.close_armed = false;
  if (input) input->selecting = false;
  text_drag = false;
  const auto p = std::exchange(pressed, std::nullopt);
  if (!p || *p >= buttons.size()) return;
  buttons[*p].pressed = false;
  const PromptLayout L = layout(bounds);
  // The layout is computed again, because the click counts where the button is at release. Sliding
  // off the button before releasing gives no answer.
  if (buttons[*p].enabled != 0 && *p < L.buttons.size() && L.buttons[*p].contains(x, y)) choose(*p);
}

std::uint8_t Prompt::cursor_at(Rect, float, float) const { return kCursorNone; }

// ---- keys and answers ----------------------------------------------------

void Prompt::insert_text(std::string_view text, FontSystem&) {
  if (!open || !input) return;
  restart_caret();
  input->insert_text(text);  // drops carriage returns and line feeds
  // The submit button depends on the text, so it is updated after the insertion and not before.
  refresh_submit();
}

FieldEdit Prompt::edit(const FieldKey& key, FontSystem& fonts, Clipboard& clipboard) {
  if (!open || !input) return {};
  restart_caret();
  const FieldEdit done = edit_field(*input, key, fonts, clipboard);
  refresh_submit();
  return done;
}

// Stores the answer without closing; a later choice replaces one not yet taken. The text is
// trimmed, and it is absent when the prompt has no field.
void Prompt::choose(std::size_t index) {
  std::optional<std::string> text;
  if (input) text = std::string(text_engine::trim(input->text()));
  result = PromptResult{index, std::move(text)};
}

// The result says whether the key was used up, not whether an answer was given. A field holding
// nothing but white space uses up the key without answering, whatever `needs_text` says.
bool Prompt::submit() {
  if (!spec || !open) return false;
  if (input && !text_engine::has_non_white_space(input->text())) return true;
  const std::size_t i = spec->submit_index;
  // Enter answers only through an existing, enabled button.
  if (i < buttons.size() && buttons[i].enabled != 0) choose(i);
  return true;
}

bool Prompt::cancel() {
  if (!spec || !open) return false;
  choose(spec->cancel_index);
  return true;
}

std::optional<PromptResult> Prompt::take_result() {
  // The answer is moved out first, because `close` clears `result`. `pressed` is saved around the
  // call for the same reason; `on_release` ignores it while the prompt is closed, and `open_with`
  // clears it.
  auto r = std::exchange(result, std::nullopt);
  if (r) {
    const auto keep = pressed;
    close();
    pressed = keep;
  }
  return r;
}

std::optional<PromptResult> Prompt::take_result_for(std::uint64_t token) {
  // A wrong token leaves the answer in place for its owner.
  if (token != owner) return std::nullopt;
  return take_result();
}

// Starts the fade-out from the current opacity, or hides at once without animation. The spec
// stays, since the painter needs it to draw the fading dialog. An answer not yet taken is dropped.
void Prompt::close() {
  open = false;
  text_drag = false;
  frame.end_drag();
  frame.close_hot = frame.close_armed = false;
  frame.fade_target = 0;
  frame.fade_duration = 0.1f;
  frame.fade = animate ? base::clamp01(frame.fade) : 0.0f;
  pressed.reset();
  result.reset();
}

void Prompt::close_by(std::uint64_t token) {
  // The owner closes its own prompt without an answer. A different caller closes it only if it is
  // open, and leaves a cancel answer for the owner to collect; on a closed prompt it changes
  // nothing.
  if (token == owner || !open) {
    if (token == owner) close();
    return;
  }
  const std::size_t cancel_index = spec ? spec->cancel_index : 0;
  close();
  // Set after `close`, which would otherwise erase it.
  result = PromptResult{cancel_index, std::nullopt};
}

// Gives 0 for a disabled or idle button, 1 for hover and 2 for active. A pressed button gives 2
// while hovered or active; dragging the pointer off an inactive one drops it back to 0, showing
// that a release there will not click.
std::uint8_t Prompt::button_state(const ui_paint::IconButton& b) {
  if (b.enabled == 0) return 0;
  if (b.pressed) return (b.hover || b.active) ? 2 : 0;
  return (b.hover || b.active) ? std::uint8_t(std::uint8_t(b.active) + 1) : 0;
}

// ---- painting ------------------------------------------------------------

namespace {

// A negative alpha means that the colour's own alpha is used.
ui_paint::Rgba argb(std::uint32_t c, float alpha = -1) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c),
          alpha < 0 ? ui_paint::argb_alpha(c) : alpha};
}

// `max_width`: where the frame's edge cuts the text; it then ends in "…".
void set_label(Label& l, std::string_view text, float size, float line_h, FontSystem& fonts,
               float max_width = std::numeric_limits<float>::infinity()) {
  // Size and text are set only when they differ, but the layout runs on every call because the
  // width limit may have changed with the window.
  if (l.font_size != size || l.line_height != line_h) l.set_size(size, line_h, fonts);
  if (l.text != text) l.set_text(text);
  l.max_width = std::max(max_width, 0.0f);
  l.layout(fonts);
}

}  // namespace

void PromptPainter::paint(ui_paint::Paint& p, Prompt& prompt, Rect bounds, const ui_paint::Palette& palette,
                          bool window_chrome, FontSystem& fonts) {
  if (!prompt.visible() || !prompt.spec) return;
  using ui_paint::Rgba;
  const PromptSpec& spec = *prompt.spec;
  const PromptLayout L = prompt.layout(bounds);
  const float R = palette.radius;
  // Dims everything behind the dialog, so it has to be painted before the frame.
  p.fill_rect(bounds, {0, 0, 0, 0.45f});
  if (window_chrome) {
    caption::paint_surface(p, prompt.frame, L.frame, palette, 1);
  } else {
    p.bordered_rounded_rect(L.frame, 1, {R, R, R, R}, Rgba::from_linear(palette.border),
                            Rgba::from_linear(palette.raised));
  }
  set_label(title, spec.title, prompt.title_font_size, prompt.title_line_height, fonts, L.title.width);
  p.text(title.buffer, L.title.x, L.title.y, L.frame, argb(palette.text_strong));
  // Line labels are kept between frames and rebuilt when the message changes. The test for no
  // lines covers a first message that equals the stored text, such as an empty one.
  if (message_source != spec.message || lines.empty()) {
    message_source = spec.message;
    lines.clear();
    std::string_view m = spec.message;
    while (true) {
      const auto nl = m.find('\n');
      std::string_view line = m.substr(0, nl);
      // Drops the carriage return of a CRLF line end, so it is not passed to the label.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(Label::make(std::string(line), prompt.font_size, prompt.line_height, fonts));
      // Stops at a final line feed without adding an empty line, in step with `message_lines`.
      if (nl == std::string_view::npos || nl + 1 == m.size()) break;
      m.remove_prefix(nl + 1);
    }
  }
  const Rgba message_colour = argb(window_chrome ? palette.text_faint : palette.text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].max_width = std::max(L.message.width, 0.0f);
    lines[i].layout(fonts);
    p.text(lines[i].buffer, L.message.x, L.message.y + float(i) * prompt.line_height, L.frame, message_colour);
  }
  if (L.has_field && prompt.input) {
    TextBox& in = *prompt.input;
    const Rect text_area{L.field.x + 6, L.field.y, std::max(L.field.width - 12, 0.0f), L.field.height};
    // The box is laid out at origin 0, so its selection rects and caret are local and are moved by
    // `ox` and `oy` when painted. This has to happen before they are read.
    in.layout_in_rect({0, 0, text_area.width, L.field.height - 12}, fonts);
    const float ox = text_area.x, oy = L.field.y + 6;
    p.fill_rounded_rect(L.field, {R, R, R, R}, Rgba::from_linear(palette.control));
    const Rgba sel = Rgba::from_linear(palette.accent_high);
    for (const Rect& s : in.selection_rects) p.fill_rect({s.x + ox, s.y + oy, s.width, s.height}, sel);
    p.text(in.editor.buffer(), ox - in.hscroll, oy - in.scroll, text_area, argb(palette.text));
    // The caret is left out while a closed prompt fades away.
    if (prompt.open && in.caret && prompt.caret_phase < 0.53f) {
      p.fill_rect({ox + in.caret->first, oy + in.caret->second, 1, prompt.line_height},
                  Rgba::from_linear(palette.heading));
    }
  }
  // Grows as needed and keeps surplus labels for later prompts; the loop below stops at the spec's
  // own buttons.
  while (button_labels.size() < spec.buttons.size()) {
    button_labels.push_back(Label::make("", prompt.font_size, prompt.line_height, fonts));
  }
  for (std::size_t i = 0; i < spec.buttons.size() && i < L.buttons.size() && i < prompt.buttons.size(); ++i) {
    ui_paint::IconButton& b = prompt.buttons[i];
    b.rect = L.buttons[i];
    Label& l = button_labels[i];
    set_label(l, spec.buttons[i].label, prompt.font_size, prompt.line_height, fonts);
    if (b.enabled == 0) {
      ui_paint::Caption::paint_with(p, b.rect, ui_paint::ButtonKind::Default, ui_paint::kButtonNormal, 1, 0.6f,
                                    &l.buffer, prompt.line_height, palette);
      continue;
    }
    // Style numbers above 2 are limited to 2, so the cast stays within the range used here.
    const auto kind = static_cast<ui_paint::ButtonKind>(std::min<std::uint8_t>(spec.buttons[i].style, 2));
    const auto c = ui_paint::Palette::button_colours(palette, kind, Prompt::button_state(b));
    const Rect r = b.rect;
    if (c.border) {
      // The border is a filled shape one pixel larger on each side, with a radius larger by 1 to
      // stay parallel to the corner. The fill painted next covers its middle, so the order
      // matters.
      p.fill_rounded_rect({r.x - 1, r.y - 1, r.width + 2, r.height + 2}, {R + 1, R + 1, R + 1, R + 1},
                          Rgba::from_linear(*c.border));
    }
    p.fill_rounded_rect(r, {R, R, R, R}, Rgba::from_linear(c.fill));
    if (c.overlay) p.fill_rounded_rect(r, {R, R, R, R}, Rgba::from_linear(*c.overlay));
    // `layout` sized the button from this same width, so centring leaves about `button_inset` on
    // both sides. The label's shown width is the fallback when no measured width exists.
    const float w = i < prompt.label_widths.size() ? prompt.label_widths[i] : l.shown_width;
    p.text(l.buffer, r.x + (r.width - w) * 0.5f, r.y + (r.height - prompt.line_height) * 0.5f, r, argb(c.text));
  }
}

}  // namespace ui_core
