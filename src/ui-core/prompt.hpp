#pragma once
// The modal question box: confirmations, name prompts and notices.
//
// A pane (or the window, for the shared root prompt) owns one `Prompt` for
// its whole life. To ask, it fills a `PromptSpec` and calls `open`; while
// the prompt is open it routes pointer, keyboard and ticks to it, paints it
// above everything else and asks `take_result` each frame. The answer is the
// chosen button's index and, with a field, the field's trimmed text.
//
// The shared root prompt is asked by several owners: each ask carries an
// owner token, only the owner takes its answer, and a close by anyone else
// answers the owner's ask as cancelled instead of dropping it silently.
//
// Plain value on the frame thread; it keeps no font system and no clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui-core/editor.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"

namespace ui_core {

struct PromptButton {
  std::string label;
  std::uint8_t style = 0;  // 0 Default, 1 Primary, 2 Danger

  static PromptButton plain(std::string text) { return {std::move(text), 0}; }
  static PromptButton primary(std::string text) { return {std::move(text), 1}; }
  static PromptButton danger(std::string text) { return {std::move(text), 2}; }
};

struct PromptSpec {
  std::string title;
  std::string message;  // "\n" separates lines
  std::vector<PromptButton> buttons;
  std::optional<std::string> initial_text;  // present: a text field pre-filled with it
  std::size_t submit_index = 0;             // Enter
  std::size_t cancel_index = 0;             // Escape and presses outside
  // A name prompt: the submit button is enabled only while the field's
  // trimmed text is not empty (Enter does nothing then either), so an empty
  // name is never taken without a word.
  bool needs_text = false;

  // "Are you sure you want to delete '{name}'?", an empty line and "This
  // action cannot be undone.", with [Cancel, Delete]; Enter cancels. The
  // name goes inside a bidi isolate.
  static PromptSpec confirm_delete(std::string title, std::string_view name);
};

struct PromptLayout {
  std::vector<Rect> buttons;
  Rect frame;
  Rect title;
  Rect message;
  bool has_field = false;
  Rect field;
};

using PromptResult = std::pair<std::size_t, std::optional<std::string>>;

// Owner token of asks that name no owner.
inline constexpr std::uint64_t kNoOwner = 0;

struct Prompt {
  std::optional<std::size_t> pressed;
  std::optional<TextBox> input;
  std::vector<ui_paint::IconButton> buttons;
  std::vector<float> label_widths;
  FloatingFrame frame;
  std::optional<PromptSpec> spec;
  std::optional<PromptResult> result;
  float pixel_scale = 1;
  float caret_phase = 0;
  // The clock reading (seconds) the caret's blink counts from, with
  // `tick(dt, now_s)`: none until the first such tick after the caret was
  // put back at the start of its blink (opening, typing, an edit).
  std::optional<double> caret_from_s;
  float preferred_width = 440;
  float inset = 16;
  float title_font_size = 15, title_line_height = 20;
  float font_size = 13, line_height = 18;
  float button_height = 28;
  float button_inset = 14;
  float button_gap = 8;
  float gap = 12;
  float input_height = 30;
  bool open = false;
  bool text_drag = false;
  bool animate = true;
  std::uint64_t owner = kNoOwner;

  static Prompt make();

  // Opens `spec` on behalf of `owner` (the token a later close is checked against).
  void open_with(PromptSpec spec, FontSystem& fonts, std::uint64_t owner = kNoOwner);
  PromptLayout layout(Rect bounds) const;
  bool tick(float dt);
  // The same, the caret's blink read off a clock (`now_s`, seconds) rather
  // than summed from the frames' steps: a window at rest is woken only at
  // the blink's flips, and each such frame steps its animations by one
  // short step, not by the time that passed.
  bool tick(float dt, double now_s);
  bool on_press(Rect bounds, float x, float y, FontSystem& fonts);
  bool on_move(Rect bounds, float x, float y, FontSystem& fonts);
  bool on_hover(Rect bounds, float x, float y);
  void on_release(Rect bounds, float x, float y);
  void insert_text(std::string_view text, FontSystem& fonts);
  // One editing key for the field (ui-core/field_keys.hpp); nothing
  // without an open field.
  FieldEdit edit(const FieldKey& key, FontSystem& fonts, Clipboard& clipboard = system_clipboard());
  // With `needs_text`, the submit button follows the field: enabled while
  // its trimmed text is not empty. Opening, typing and `edit` call it; an
  // owner that edits `input` itself calls it after.
  void refresh_submit();
  bool submit();
  bool cancel();
  std::optional<PromptResult> take_result();
  // The answer only for the ask's owner; another token takes nothing.
  std::optional<PromptResult> take_result_for(std::uint64_t token);
  void close();
  // A close asked by `token`: the owner closes its own ask; anyone else
  // answers the owner's ask with `cancel_index` (kept for the owner to take)
  // and the prompt fades out.
  void close_by(std::uint64_t token);
  // An ask is open or answered and not yet taken.
  bool ask_pending() const { return open || result.has_value(); }
  std::uint8_t cursor_at(Rect bounds, float x, float y) const;
  // The caret shown, at the start of its blink.
  void restart_caret();
  // Paint with the eased fade: open, or closing until the fade reaches 0.
  bool visible() const { return open || frame.fade > 0; }

  void choose(std::size_t index);
  // 0 disabled or normal, 1 hovered, 2 pressed or active.
  static std::uint8_t button_state(const ui_paint::IconButton& button);
};

// The prompt's painting. `window_chrome`: the main window's hosts draw the
// frame as a floating frame's surface with shadow, in `text_faint` message
// lines; panes draw one bordered box and `text`. Labels are cached here, so
// an unchanged prompt shapes nothing. A title or message line wider than
// the frame ends in "…" at its edge; a disabled button is a plain one with
// a faded label (an accent plate would still read as the way on).
struct PromptPainter {
  Label title;
  std::vector<Label> lines;
  std::vector<Label> button_labels;
  std::string message_source;

  void paint(ui_paint::Paint& painter, Prompt& prompt, Rect bounds, const ui_paint::Palette& palette,
             bool window_chrome, FontSystem& fonts);
};

}  // namespace ui_core
