// Text input: TextInput (editing core), TextBox, TextField, InputBox.
#include "ui-core/editor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text-engine/unicode.hpp"

namespace ui_core {
namespace {

// Whole pixels for the engine's hit test: truncation, saturating (NaN is 0).
int to_px(float v) {
  // NaN has to go first: it fails both range tests below, and casting it to int is undefined.
  if (std::isnan(v)) return 0;
  // The int maximum rounds up to 2147483648 as a float. Testing with >= catches that value too, so
  // the largest float that reaches the cast is 2147483520, which fits.
  if (v >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

std::string without_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is fine for UTF-8, since no byte of a multi-byte character equals a line
  // break. "a\r\nb" gives "ab".
  for (char c : text) {
    if (c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

text_engine::Attrs attrs_of(const text_engine::Family& family) {
  text_engine::Attrs a;
  a.family = family;
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------
// TextInput

TextInput TextInput::make(float size, float line_h, float in, text_engine::Family fam, FontSystem& fonts) {
  TextInput t;
  t.family = std::move(fam);
  t.font_size = size;
  t.line_height = line_h;
  t.inset = in;
  auto& b = t.editor.buffer();
  b.set_metrics({size, line_h});
  b.set_wrap(text_engine::Wrap::Word);
  // wrap_width() reads inset, so the fields are set before this. Width is still 0 here, which
  // makes the wrap width 1 until the owner calls set_width.
  b.set_width(t.wrap_width());
  b.set_text("", attrs_of(t.family));
  b.shape(fonts);
  return t;
}

// With width 280 and inset 6 this is 280 - 12 - 6 = 262. The floor of 1 covers a width of 0 and
// the -1 that set_metrics stores.
float TextInput::wrap_width() const { return std::max(width - 2 * inset - 6, 1.f); }

void TextInput::set_metrics(float size, float line_h, float in, FontSystem& fonts) {
  font_size = size;
  line_height = line_h;
  inset = in;
  editor.buffer().set_metrics({size, line_h});
  width = -1;  // no real width: the next set_width applies
  text_changed = true;
}

void TextInput::set_width(float w, FontSystem& fonts) {
  if (w == width) return;
  width = w;
  editor.buffer().set_width(wrap_width());
}

// A new family and a new font set behind the same family come to the same
// step: the text shaped again from scratch.
void TextInput::reapply_family(FontSystem& fonts) {
  (void)fonts;  // shaping waits for the next layout
  const auto cursor = editor.cursor();
  // Cursor and text are both copied out before the buffer is emptied. The same text goes back in,
  // so the saved line and index still fit it.
  const std::string kept = text();
  // The buffer keeps the shaping of a line whose text and attributes are
  // unchanged, and a generic family ("the sans-serif one") is unchanged
  // when the font set behind it changes: emptied first, every line is
  // shaped again.
  editor.buffer().set_text("", attrs_of(family));
  editor.buffer().set_text(kept, attrs_of(family));
  editor.set_cursor(cursor);
  text_changed = true;
}

void TextInput::insert_str(std::string_view s) {
  // Printable characters gather here and go to the editor as one run. "ab\ncd" becomes insert
  // "ab", enter, insert "cd"; flushing before enter() keeps that order.
  std::string pending;
  auto flush = [&] {
    if (!pending.empty()) editor.insert(pending);
    pending.clear();
  };
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t from = at;
    // The decoder moves `at` past the character, which is what advances the loop. The bytes from
    // `from` to `at` are then that character's own encoding.
    const char32_t cp = text_engine::decode_utf8(s, at);
    if (cp == U'\n') {
      flush();
      editor.enter();
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      // Control codes are dropped, tab and carriage return among them, so "\r\n" makes one line
      // break.
      continue;
    } else {
      pending.append(s.substr(from, at - from));
    }
  }
  flush();
  // Both flags are requests to the next layout_and_scroll: bring the caret into view, and check
  // the spelling again.
  reveal_pending = true;
  text_changed = true;
}

// Line breaks are removed before insert_str sees them, since it would turn "\n" into enter(). The
// words on both sides join: "a\nb" is inserted as "ab".
void TextInput::insert_text(std::string_view s) { insert_str(without_line_breaks(s)); }

void TextInput::newline() {
  editor.enter();
  reveal_pending = true;
  text_changed = true;
}

void TextInput::backspace() {
  editor.backspace();
  reveal_pending = true;
  text_changed = true;
}

void TextInput::delete_forward() {
  editor.delete_forward();
  reveal_pending = true;
  text_changed = true;
}

void TextInput::backspace_n(std::size_t n) {
  // Without an anchor there is no selection, so all n steps delete backwards from the caret.
  editor.set_selection_anchor(std::nullopt);
  for (std::size_t i = 0; i < n; ++i) editor.backspace();
  reveal_pending = true;
  text_changed = true;
}

void TextInput::motion(Motion m, bool extend, FontSystem& fonts) {
  if (!extend) {
    editor.set_selection_anchor(std::nullopt);
  } else if (!editor.selection_anchor()) {
    // The anchor is placed before the caret moves, so it marks where the selection began. An
    // existing anchor is kept, and repeated extending motions grow from the same fixed end.
    editor.set_selection_anchor(editor.cursor());
  }
  editor.motion(fonts, m);
  reveal_pending = true;
}

void TextInput::select_all() {
  editor.set_selection_anchor(text_engine::Cursor{0, 0});
  const auto& b = editor.buffer();
  // Relies on the buffer holding at least one line. The caret ends up after the last character, so
  // the next layout scrolls to the end of the text.
  editor.set_cursor({b.line_count() - 1, b.line_text(b.line_count() - 1).size()});
  reveal_pending = true;
}

void TextInput::engine_click(float x, float y, FontSystem& fonts) {
  editor.set_selection_anchor(std::nullopt);
  editor.click(fonts, to_px(x), to_px(y));
  reveal_pending = true;
}

void TextInput::engine_drag(float x, float y, FontSystem& fonts) {
  editor.drag(fonts, to_px(x), to_px(y));
  reveal_pending = true;
}

void TextInput::click(float x, float y, FontSystem& fonts) {
  // Turns a point relative to the input's outer corner into text coordinates. With inset 6 and
  // scroll 36, y = 10 becomes 40; points in the top or left margin are held at 0.
  engine_click(std::max(x - inset + hscroll, 0.f), std::max(y - inset + scroll, 0.f), fonts);
}

void TextInput::drag_at(float x, float y, FontSystem& fonts) {
  engine_drag(std::max(x - inset + hscroll, 0.f), std::max(y - inset + scroll, 0.f), fonts);
}

void TextInput::scroll_by(float dy) {
  // Leaves reveal_pending alone, so the view can move away from the caret. The limit uses the
  // sizes of the last layout: content 200 in a viewport of 80 allows a scroll of 0 to 120.
  scroll = std::clamp(scroll + dy, 0.f, std::max(content_height - viewport, 0.f));
}

std::optional<std::string> TextInput::copy() const { return editor.selected_text(); }

std::optional<std::string> TextInput::cut() {
  auto out = editor.selected_text();
  // With nothing selected the text and both flags stay as they were.
  if (out) {
    editor.delete_selection();
    reveal_pending = true;
    text_changed = true;
  }
  return out;
}

std::string TextInput::text() const { return editor.buffer().text(); }

std::string TextInput::text_before_cursor() const {
  const auto c = editor.cursor();
  const auto& b = editor.buffer();
  if (c.line >= b.line_count()) return {};
  const std::string& line = b.line_text(c.line);
  return line.substr(0, std::min(c.index, line.size()));
}

bool TextInput::is_blank() const {
  const auto& b = editor.buffer();
  for (std::size_t i = 0; i < b.line_count(); ++i) {
    if (text_engine::has_non_white_space(b.line_text(i))) return false;
  }
  return true;
}

void TextInput::clear(FontSystem& fonts) {
  editor.buffer().set_text("", attrs_of(family));
  editor.set_selection_anchor(std::nullopt);
  editor.set_cursor({0, 0});
  // The painter's rectangles go at once, not at the next layout. Misspellings must be emptied here
  // because a layout without a spell checker does not rebuild them.
  selection_rects.clear();
  underline_rects.clear();
  misspellings.clear();
  reveal_pending = true;
  text_changed = true;
}

std::optional<std::string> TextInput::take_trimmed(FontSystem& fonts) {
  // The trimmed view points into this copy, so the copy must live until `out` is filled. The input
  // is cleared even when only white space was found and nothing is returned.
  const std::string all = text();
  const std::string_view t = text_engine::trim(all);
  std::optional<std::string> out;
  if (!t.empty()) out = std::string(t);
  clear(fonts);
  return out;
}

std::optional<std::string> TextInput::take_line(FontSystem& fonts) {
  auto out = take_trimmed(fonts);
  // Line breaks inside the text become spaces and keep the words apart, unlike insert_text, which
  // drops them.
  if (out) std::replace_if(out->begin(), out->end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return out;
}

void TextInput::set_text_selected(std::string_view s, FontSystem& fonts) {
  clear(fonts);
  insert_text(s);
  select_all();
}

void TextInput::refresh_height(FontSystem& fonts) {
  auto& b = editor.buffer();
  b.shape(fonts);
  const float h = b.content_height();
  // Empty content still counts as one line. The scroll limits are computed from this height, so
  // this method runs before layout_and_scroll.
  content_height = h > 0 ? h : line_height;
}

void TextInput::layout_and_scroll(const SpellCheck* spelling, float viewport_height) {
  viewport = viewport_height;
  // The text may have become shorter since the last layout: content 100, viewport 40 and scroll 80
  // give 60.
  scroll = std::clamp(scroll, 0.f, std::max(content_height - viewport, 0.f));
  const auto pos = editor.cursor_position();
  // Moves the scroll by the least amount that shows the caret's line. With line height 18,
  // viewport 40, scroll 0 and the caret at y = 54, it becomes 54 + 18 - 40 = 32. The request is
  // dropped even if the engine reports no caret position.
  if (reveal_pending) {
    if (pos) {
      const float y = pos->second;
      if (y < scroll) {
        scroll = y;
      } else if (y + line_height > scroll + viewport) {
        scroll = y + line_height - viewport;
      }
      scroll = std::clamp(scroll, 0.f, std::max(content_height - viewport, 0.f));
    }
    reveal_pending = false;
  }

  selection_rects.clear();
  for (const auto& s : editor.selection_spans()) {
    // Spans partly in view are kept whole, so y can be negative or reach past the viewport; the
    // painter has to clip. Only y is shifted here, while sideways scroll is left to the callers.
    if (s.y + s.h > scroll && s.y < scroll + viewport) selection_rects.push_back({s.x, s.y - scroll, s.w, s.h});
  }

  const auto& b = editor.buffer();
  // Caret moves and scrolling reuse the stored list; words are checked again only after the text
  // changed.
  if (text_changed) {
    if (spelling != nullptr) {
      misspellings.clear();
      for (std::size_t line = 0; line < b.line_count(); ++line) {
        const std::string& t = b.line_text(line);
        for (const SpellWord& w : spell::words(t)) {
          if (!spelling->accepts(std::string_view(t).substr(w.start, w.end - w.start))) {
            misspellings.push_back({line, w.start, w.end});
          }
        }
      }
    }
    text_changed = false;
  }

  underline_rects.clear();
  const auto cursor = editor.cursor();
  for (const Misspelling& m : misspellings) {
    // The word being typed is never marked.
    if (m.line == cursor.line && m.start <= cursor.index && cursor.index <= m.end) continue;
    // After a layout without a checker the list can be older than the text, so places beyond the
    // present lines are skipped before the engine is asked for their spans.
    if (m.line >= b.line_count() || m.end > b.line_text(m.line).size()) continue;
    for (const auto& s : b.range_spans(m.line, m.start, m.end)) {
      // The line is 2 high and ends half a pixel above the bottom of the text line. With line
      // height 18, a span at y = 36 and scroll 20 it lies at 31.5.
      const float y = s.y + line_height - 2.5f - scroll;
      if (y >= 0 && y <= viewport && s.w > 0) underline_rects.push_back({s.x, y, s.w, 2});
    }
  }

  if (pos) {
    caret = std::make_pair(std::min(std::max(pos->first, 0.f), wrap_width()), pos->second - scroll);
  } else {
    caret.reset();
  }
}

void TextInput::layout_in_rect(const Rect& rect, FontSystem& fonts) {
  // The huge width keeps word wrap from breaking the line. The height and the rectangles depend on
  // it, so it is set first.
  set_width(kFieldOuterWidth, fonts);
  refresh_height(fonts);
  layout_and_scroll(nullptr, line_height);
  const float view = std::max(rect.width, 0.f);
  // Uses the caret while it is still in text coordinates; the next step shifts it into the view.
  // With no caret, position 0 is used and the view returns to the start.
  hscroll = scroll_to_caret(caret ? caret->first : 0.f, hscroll, view);
  if (caret) caret->first = std::clamp(caret->first - hscroll, 0.f, view);
  std::vector<Rect> shown;
  for (const Rect& s : selection_rects) {
    // Shifts the span, then cuts it to the view. With x = 40, width 100, hscroll 60 and view 50,
    // it runs from 0 to 50. Spans wholly outside are dropped.
    const float x0 = std::max(s.x - hscroll, 0.f);
    const float x1 = std::min(s.x + s.width - hscroll, view);
    if (x1 > x0) shown.push_back({x0, s.y, x1 - x0, s.height});
  }
  selection_rects = std::move(shown);
}

float scroll_to_caret(float caret, float scroll, float view) {
  // In a view of 200 at scroll 0, a caret at 250 moves the scroll to 50. A caret at 30 with scroll
  // 50 moves it back to 30 through the min below. A caret already in view changes nothing.
  if (caret - scroll > view) scroll = caret - view;
  return std::min(caret, scroll);
}

// ---------------------------------------------------------------------------
// TextBox

TextBox TextBox::make(float size, float line_h, float in, text_engine::Family fam, FontSystem& fonts) {
  TextBox t;
  // Fills just the TextInput part; `selecting` keeps its default of false.
  static_cast<TextInput&>(t) = TextInput::make(size, line_h, in, std::move(fam), fonts);
  return t;
}

bool TextBox::press_at(const Rect& rect, float px, float py, FontSystem& fonts) {
  // A press outside leaves the selection and `selecting` untouched, so the caller can offer it
  // elsewhere.
  if (!rect.contains(px, py)) return false;
  engine_click(std::max(px - rect.x - inset + hscroll, 0.f), std::max(py - rect.y - inset + scroll, 0.f), fonts);
  selecting = true;
  return true;
}

void TextBox::drag_select(const Rect& rect, float px, float py, FontSystem& fonts) {
  // Only a press inside the box starts a selection drag. After that the pointer may leave the
  // rectangle and still extend the selection, as no hit test is made here.
  if (!selecting) return;
  engine_drag(std::max(px - rect.x - inset + hscroll, 0.f), std::max(py - rect.y - inset + scroll, 0.f), fonts);
}

void TextBox::clear(FontSystem& fonts) {
  // This clear hides the one in TextInput and is not virtual: a call through a TextInput reference
  // leaves `selecting` as it is. take_trimmed calls the base version, so there is no recursion.
  take_trimmed(fonts);
  selecting = false;
}

// ---------------------------------------------------------------------------
// TextField

TextField TextField::make(std::string placeholder_text, std::string_view initial,
                          std::function<bool(char32_t)> accept, const FieldStyle& s, FontSystem& fonts) {
  TextField f;
  f.input = TextInput::make(s.font_size, s.line_height, s.inset, s.family, fonts);
  f.input.set_width(kFieldOuterWidth, fonts);
  f.input.insert_text(initial);  // the filter is for typing, not for the owner's text
  f.style = s;
  f.placeholder = std::move(placeholder_text);
  f.filter = std::move(accept);
  f.rect = Rect{0, 0, 0, s.height};
  return f;
}

void TextField::apply_style(const FieldStyle& s, FontSystem& fonts) {
  if (s == style) return;
  // Compared before `style` is overwritten, or the change would go unnoticed.
  const bool family_changed = !(s.family == style.family);
  style = s;
  rect.height = s.height;
  // This resets the input's width to -1, which makes the next layout() set the one-line width
  // again.
  input.set_metrics(s.font_size, s.line_height, s.inset, fonts);
  if (family_changed) {
    input.family = s.family;
    input.reapply_family(fonts);
  }
}

void TextField::insert_text(std::string_view s) {
  std::string kept;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t from = at;
    const char32_t cp = text_engine::decode_utf8(s, at);
    // Breaks are skipped before the filter is asked, so no filter can let them in. Other control
    // codes that a filter accepts are still dropped by insert_str.
    if (cp == U'\n' || cp == U'\r') continue;
    if (filter && !filter(cp)) continue;
    kept.append(s.substr(from, at - from));
  }
  input.insert_str(kept);
}

FieldEdit TextField::edit(const FieldKey& key, FontSystem& fonts, Clipboard& clipboard) {
  return edit_field(input, key, fonts, clipboard, filter);
}

float TextField::field_y() const {
  // Aims at the middle of the line whatever the pointer's height, so a drag above or below the
  // field stays on its text. With line height 18, equal insets and scroll 0 this is 9.
  return std::max(style.line_height * 0.5f + style.inset - input.inset + input.scroll, 0.f);
}

void TextField::click_at(float px, float py, FontSystem& fonts) {
  // Uses the field's own hscroll, which layout() maintains, not the one in `input`. A pointer 50
  // into the field with hscroll 30 and inset 6 lands at 74 in the text.
  input.engine_click(std::max(std::max(px - rect.x + hscroll, 0.f) - input.inset, 0.f), field_y(), fonts);
}

void TextField::drag_to(float px, float py, FontSystem& fonts) {
  input.engine_drag(std::max(std::max(px - rect.x + hscroll, 0.f) - input.inset, 0.f), field_y(), fonts);
}

bool TextField::layout(FontSystem& fonts) {
  if (input.width != kFieldOuterWidth) input.set_width(kFieldOuterWidth, fonts);
  input.refresh_height(fonts);
  input.layout_and_scroll(nullptr, style.line_height);
  const float c = input.caret ? input.caret->first : 0.f;
  const float v = std::max(rect.width - 2 * style.inset, 0.f);
  hscroll = scroll_to_caret(c, hscroll, v);
  caret_x = std::min(v, std::max(c - hscroll, 0.f));
  if (!input.selection_rects.empty()) {
    const Rect& r = input.selection_rects.front();
    // The first rectangle is shifted and cut to the visible width. With x = 20, width 100, hscroll
    // 50 and v = 60, the span is (0, 60). A selection scrolled out of view gives width 0 but still
    // counts as present, so the method returns true.
    const float sx = std::max(r.x - hscroll, 0.f);
    const float sw = std::max(std::min(r.x + r.width - hscroll, v) - sx, 0.f);
    selection_span = std::make_pair(sx, sw);
  } else {
    selection_span.reset();
  }
  return selection_span.has_value();
}

// ---------------------------------------------------------------------------
// InputBox

InputBox InputBox::make(float size, float line_h, float in, text_engine::Family fam, FontSystem& fonts) {
  InputBox b;
  b.field = TextBox::make(size, line_h, in, std::move(fam), fonts);
  return b;
}

void InputBox::open_with(std::string title_text, std::string_view initial, FontSystem& fonts) {
  title = std::move(title_text);
  field.set_text_selected(initial, fonts);
  open = true;
  // A selection drag left over from an earlier opening must not carry on in the new text.
  field.selecting = false;
}

InputBoxGeometry InputBox::geometry(const Rect& anchor, const Rect& window) const {
  const float lh = field.line_height;
  const float bw = std::min(width, window.width);
  const float extra = label ? 22.f : 0.f;
  // From the top: 40 to the entry, the entry's lh + 10, a gap of 10, buttons of 26 and a margin of
  // 12, which makes lh + 98. A label pushes the entry down by 22.
  const float bh = lh + 98 + extra;
  InputBoxGeometry g;
  // Lines up the right edges of box and anchor, then keeps the box in the window. An anchor ending
  // at 400 and a box 280 wide in a window from 0 to 360 give min(120, 80) = 80. The outer max
  // comes last, so in a window too small for the box the top left corner stays visible.
  g.box.x = std::max(std::min(anchor.x + anchor.width - bw, window.x + window.width - bw), window.x);
  g.box.y = std::max(std::min(anchor.y + anchor.height + 4, window.y + window.height - bh), window.y);
  g.box.width = bw;
  g.box.height = bh;
  g.title = Rect{g.box.x + 12, g.box.y + 12, bw - 24, 20};
  if (label) g.label = Rect{g.box.x + 12, g.box.y + 40, bw - 24, 22};
  g.entry = Rect{g.box.x + 12, g.box.y + 40 + extra, bw - 24, lh + 10};
  const float by = g.entry.bottom() + 10;
  // The buttons are placed from the right edge: a box ending at 360 has confirm at 280 and cancel
  // at 204.
  g.confirm = Rect{g.box.right() - 12 - 68, by, 68, 26};
  g.cancel = Rect{g.confirm.x - 8 - 68, by, 68, 26};
  return g;
}

InputBoxPress InputBox::submit(FontSystem& fonts) {
  using K = InputBoxPress::Kind;
  if (!open) return {K::NotOpen, {}};
  // A blank entry leaves the box as it is: confirm is drawn disabled then.
  if (!confirm_enabled()) return {K::Consumed, {}};
  // Taking the line also empties the field, so the box closes only when there is text to hand
  // over.
  if (auto t = field.take_line(fonts)) {
    open = false;
    field.selecting = false;
    return {K::Submitted, std::move(*t)};
  }
  return {K::Consumed, {}};
}

InputBoxPress InputBox::press(const Rect& anchor, const Rect& window, float px, float py, FontSystem& fonts) {
  using K = InputBoxPress::Kind;
  if (!open) return {K::NotOpen, {}};
  // The hit areas are computed anew from the arguments, so the owner must pass the same anchor and
  // window it painted with.
  const InputBoxGeometry g = geometry(anchor, window);
  if (g.confirm.contains(px, py)) return submit(fonts);
  if (g.cancel.contains(px, py)) {
    open = false;
    field.selecting = false;
    return {K::Dismissed, {}};
  }
  if (g.entry.contains(px, py)) {
    field.engine_click(std::max(px - g.entry.x - field.inset + field.hscroll, 0.f),
                       std::max(py - g.entry.y - field.inset + field.scroll, 0.f), fonts);
    field.selecting = true;
    return {K::Consumed, {}};
  }
  // Tested after the buttons and the entry, which lie inside the box. Only a press outside all of
  // them reaches the dismissal below, which leaves the typed text in the field.
  if (g.box.contains(px, py)) return {K::Consumed, {}};
  open = false;
  field.selecting = false;
  return {K::Dismissed, {}};
}

void InputBox::drag(const Rect& anchor, const Rect& window, float px, float py, FontSystem& fonts) {
  if (!open || !field.selecting) return;
  const InputBoxGeometry g = geometry(anchor, window);
  // The entry is not hit-tested, so a drag that began in it goes on when the pointer leaves;
  // positions left of or above the text are held at 0.
  field.engine_drag(std::max(px - g.entry.x - field.inset + field.hscroll, 0.f),
                    std::max(py - g.entry.y - field.inset + field.scroll, 0.f), fonts);
}

}  // namespace ui_core
