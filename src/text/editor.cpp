// TextEditor sections: construction and content; the editing pipeline;
// cursor, selection and pointer; layout, colouring and the view.
#include "text/editor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/log.hpp"
#include "base/num.hpp"
#include "base/utf8.hpp"

namespace text {
namespace {

using text_engine::Cursor;
using text_engine::FontSystem;

// A zero (or negative, or NaN) size would make every line empty and every
// hit test divide by nothing: such a value becomes 1, with one line in the log.
float positive_or_one(float v, const char* what) {
  if (v > 0) return v;
  base::log::record(base::log::Level::Warn, "text::editor", "{} {} is not positive; using 1", what, v);
  return 1.0f;
}

// The buffer's lines as the highlighter reads them.
class BufferLines final : public LineSource {
 public:
  explicit BufferLines(const text_engine::Buffer& b) : b_(b) {}
  std::uint64_t line_count() const override { return b_.line_count(); }
  std::string_view line(std::uint64_t i) const override { return b_.line_view(i); }

 private:
  const text_engine::Buffer& b_;
};

// Drops control characters other than TAB and LF (CR among them, so pasted
// CRLF text arrives with LF breaks) and the C1 range.
std::string filter_insert(std::string_view text, std::size_t& code_points) {
  std::string out;
  out.reserve(text.size());
  code_points = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t from = at;
    const char32_t c = base::utf8::decode(text, at);
    if ((c < 0x20 && c != 0x09 && c != 0x0A) || (c >= 0x7F && c <= 0x9F)) continue;
    if (c == 0xFFFD && at - from == 1) {
      base::utf8::append(out, c);  // an ill-formed byte becomes U+FFFD, never a broken line
    } else {
      out.append(text.substr(from, at - from));
    }
    ++code_points;
  }
  return out;
}

text_engine::Buffer make_buffer(const EditorConfig& c, float font_size, float line_height) {
  text_engine::Buffer b(text_engine::Metrics{font_size, line_height});
  b.set_wrap(c.no_wrap ? text_engine::Wrap::None : text_engine::Wrap::Word);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and content

TextEditor::TextEditor(const EditorConfig& config, FontSystem& fonts)
    : editor_(make_buffer(config, positive_or_one(config.font_size, "font size"),
                          positive_or_one(config.line_height, "line height"))),
      font_size_(editor_.buffer().metrics().font_size),
      line_height_(editor_.buffer().metrics().line_height),
      padding_(config.padding),
      no_wrap_(config.no_wrap),
      tab_width_(std::max<std::size_t>(config.tab_width, 1)) {
  attrs_.family = config.family;
  // A big text keeps runs only for the lines laid out near the view.
  editor_.buffer().set_estimated_runs(false);
  editor_.buffer().set_shape_window(shape_band(0, 0));
  editor_.buffer().set_text("", attrs_);
  editor_.buffer().shape(fonts);
}

void TextEditor::set_text(std::string_view text, FontSystem& fonts) {
  set_text(std::make_shared<const std::string>(text), fonts);
}

void TextEditor::set_text(std::shared_ptr<const std::string> text, FontSystem& fonts) {
  editor_.set_selection_anchor(std::nullopt);
  text_engine::Buffer& b = editor_.buffer();
  // Lines the buffer keeps (same text) keep their colours; only a line with
  // highlight spans has any, so without spans there is nothing to drop.
  const bool coloured = std::any_of(line_spans_.begin(), line_spans_.end(), [](const auto& s) { return !s.empty(); });
  b.set_text(std::move(text), attrs_);
  if (coloured) {
    for (std::size_t i = 0; i < b.line_count(); ++i) b.set_line_colors(i, {});
  }
  editor_.set_cursor(Cursor{0, 0});
  history_.clear();
  ++revision_;
  line_spans_.clear();
  if (highlighter_) line_spans_.reserve(b.line_count());
  if (highlighter_) highlighter_->reset(b.line_count());
  scroll_y_.offset = 0;
  scroll_x_.offset = 0;
  reveal_cursor_ = true;
  b.set_shape_window(shape_band(0, scroll_y_.viewport));
  b.shape(fonts);
}

std::string TextEditor::text() const { return editor_.buffer().text(); }

std::optional<std::string> TextEditor::selected_text() const { return editor_.selected_text(); }

// ---------------------------------------------------------------------------
// The editing pipeline

template <class Step>
void TextEditor::edit(EditKind kind, FontSystem&, Step&& step) {
  const Cursor before = editor_.cursor();
  const std::size_t old_lines = editor_.buffer().line_count();
  editor_.start_change();
  step();
  auto change = editor_.finish_change();
  if (!change || change->items.empty()) return;
  const Cursor after = editor_.cursor();
  // Shaping waits for the frame's refresh or measure: a paste of many
  // lines is shaped once, not per edit.
  apply_edit(change->items, old_lines, after.line);
  history_.record(std::move(change->items), kind, before, after);
}

void TextEditor::apply_edit(const std::vector<text_engine::ChangeItem>& items, std::size_t old_lines,
                            std::size_t cursor_line) {
  const std::size_t count = editor_.buffer().line_count();
  std::size_t first = cursor_line, last = cursor_line;
  for (const auto& item : items) {
    first = std::min(first, item.start.line);
    last = std::max(last, item.insert ? item.end.line : item.start.line);
  }
  const std::size_t top = std::min(last, std::max<std::size_t>(count, 1) - 1);
  const std::size_t span = top > first ? top - first : 0;
  const std::size_t new_count = span + 1;
  const std::size_t old_count = span + 1 + old_lines > count ? span + 1 + old_lines - count : 0;
  ++revision_;
  // Lines past the stored spans have none: an edit there changes nothing.
  if (first < line_spans_.size()) {
    const std::size_t to = std::min(first + old_count, line_spans_.size());
    line_spans_.erase(line_spans_.begin() + static_cast<std::ptrdiff_t>(first),
                      line_spans_.begin() + static_cast<std::ptrdiff_t>(to));
    line_spans_.insert(line_spans_.begin() + static_cast<std::ptrdiff_t>(first), new_count, {});
  }
  if (highlighter_) highlighter_->lines_changed(first, old_count, new_count);
  reveal_cursor_ = true;
}

void TextEditor::insert_text(std::string_view text, FontSystem& fonts) {
  std::size_t code_points = 0;
  const std::string filtered = filter_insert(text, code_points);
  if (filtered.empty()) return;
  const EditKind kind = code_points == 1 && filtered != "\n" ? EditKind::Typing : EditKind::Other;
  edit(kind, fonts, [&] { editor_.insert(filtered); });
}

void TextEditor::newline(FontSystem& fonts) {
  edit(EditKind::Other, fonts, [&] { editor_.enter(); });
}

void TextEditor::backspace(FontSystem& fonts) {
  edit(EditKind::Delete, fonts, [&] { editor_.backspace(); });
}

void TextEditor::delete_forward(FontSystem& fonts) {
  edit(EditKind::Other, fonts, [&] { editor_.delete_forward(); });
}

void TextEditor::indent(FontSystem& fonts) {
  edit(EditKind::Other, fonts, [&] { editor_.indent(tab_width_); });
}

void TextEditor::unindent(FontSystem& fonts) {
  edit(EditKind::Other, fonts, [&] { editor_.unindent(tab_width_); });
}

std::optional<std::string> TextEditor::cut(FontSystem& fonts) {
  auto selected = editor_.selected_text();
  if (!selected) return std::nullopt;
  edit(EditKind::Other, fonts, [&] { editor_.delete_selection(); });
  return selected;
}

bool TextEditor::replay(std::optional<HistoryStep> step, FontSystem& fonts) {
  if (!step) return false;
  const std::size_t old_lines = editor_.buffer().line_count();
  editor_.set_selection_anchor(std::nullopt);
  editor_.apply_change(step->change);
  editor_.set_cursor(step->cursor);
  editor_.buffer().shape(fonts);
  apply_edit(step->change.items, old_lines, step->cursor.line);
  return true;
}

bool TextEditor::undo(FontSystem& fonts) { return replay(history_.undo(), fonts); }

bool TextEditor::redo(FontSystem& fonts) { return replay(history_.redo(), fonts); }

// ---------------------------------------------------------------------------
// Cursor, selection and pointer

void TextEditor::moved() {
  history_.reset_last_kind();
  reveal_cursor_ = true;
}

std::pair<int, int> TextEditor::to_buffer(float x, float y) const {
  // NaN stays NaN through std::max (it is the first argument) and
  // saturates to 0; huge values saturate to the largest integer.
  const float bx = std::max(x - padding_ + scroll_x_.offset, 0.0f);
  const float by = std::max(y - padding_ + scroll_y_.offset, 0.0f);
  return {base::saturating_cast<int>(bx), base::saturating_cast<int>(by)};
}

void TextEditor::select_all(FontSystem& fonts) {
  editor_.set_selection_anchor(Cursor{0, 0});
  editor_.motion(fonts, text_engine::Motion::BufferEnd);
  moved();
}

void TextEditor::motion(EditorMotion m, bool extend, FontSystem& fonts) {
  using text_engine::Motion;
  if (!extend) {
    editor_.set_selection_anchor(std::nullopt);
  } else if (!editor_.selection_anchor()) {
    editor_.set_selection_anchor(editor_.cursor());
  }
  const Cursor c = editor_.cursor();
  const std::string& line = editor_.buffer().line_text(c.line);
  switch (m) {
    case EditorMotion::Previous: editor_.motion(fonts, Motion::Previous); break;
    case EditorMotion::Next: editor_.motion(fonts, Motion::Next); break;
    case EditorMotion::Left: editor_.motion(fonts, Motion::Left); break;
    case EditorMotion::Right: editor_.motion(fonts, Motion::Right); break;
    case EditorMotion::Up: editor_.motion(fonts, Motion::Up); break;
    case EditorMotion::Down: editor_.motion(fonts, Motion::Down); break;
    case EditorMotion::Home: editor_.motion(fonts, Motion::Home); break;
    case EditorMotion::End: editor_.motion(fonts, Motion::End); break;
    case EditorMotion::LeftWord: editor_.motion(fonts, Motion::LeftWord); break;
    case EditorMotion::RightWord: editor_.motion(fonts, Motion::RightWord); break;
    case EditorMotion::BufferStart: editor_.motion(fonts, Motion::BufferStart); break;
    case EditorMotion::BufferEnd: editor_.motion(fonts, Motion::BufferEnd); break;
    case EditorMotion::SoftHome: {
      std::size_t blank = 0;
      while (blank < line.size() && (line[blank] == ' ' || line[blank] == '\t')) ++blank;
      editor_.set_cursor(Cursor{c.line, c.index == blank ? 0 : blank});
      break;
    }
    case EditorMotion::ParagraphStart: editor_.set_cursor(Cursor{c.line, 0}); break;
    case EditorMotion::ParagraphEnd: editor_.set_cursor(Cursor{c.line, line.size()}); break;
    case EditorMotion::PageUp:
    case EditorMotion::PageDown: {
      // One view height of laid-out lines, at least one.
      const float lines = std::floor(scroll_y_.viewport / line_height_);
      const int n = std::max(1, base::saturating_cast<int>(lines));
      for (int i = 0; i < n; ++i) editor_.motion(fonts, m == EditorMotion::PageUp ? Motion::Up : Motion::Down);
      break;
    }
  }
  moved();
}

void TextEditor::click(float x, float y, bool extend, FontSystem& fonts) {
  const auto [bx, by] = to_buffer(x, y);
  if (extend) {
    if (!editor_.selection_anchor()) editor_.set_selection_anchor(editor_.cursor());
    editor_.drag(fonts, bx, by);
  } else {
    editor_.set_selection_anchor(std::nullopt);
    editor_.click(fonts, bx, by);
  }
  moved();
}

void TextEditor::drag_to(float x, float y, FontSystem& fonts) {
  const auto [bx, by] = to_buffer(x, y);
  editor_.drag(fonts, bx, by);
  reveal_cursor_ = true;
}

void TextEditor::double_click(float x, float y, FontSystem& fonts) {
  const auto [bx, by] = to_buffer(x, y);
  editor_.select_word(fonts, bx, by);
  moved();
}

void TextEditor::triple_click(float x, float y, FontSystem& fonts) {
  const auto [bx, by] = to_buffer(x, y);
  editor_.select_line(fonts, bx, by);
  moved();
}

void TextEditor::goto_line(std::uint64_t line, FontSystem&) {
  line = std::max<std::uint64_t>(line, 1);
  editor_.set_selection_anchor(std::nullopt);
  const std::uint64_t last = editor_.buffer().line_count() - 1;
  editor_.set_cursor(Cursor{static_cast<std::size_t>(std::min(line - 1, last)), 0});
  moved();
}

std::pair<std::uint64_t, std::uint64_t> TextEditor::cursor_line_col() const {
  const Cursor c = editor_.cursor();
  const std::string& line = editor_.buffer().line_text(c.line);
  std::uint64_t col = 1;
  std::size_t at = 0;
  while (at < std::min(c.index, line.size())) {
    base::utf8::decode(line, at);
    ++col;
  }
  return {c.line + 1, col};
}

void TextEditor::scroll_by(float dy) { scroll_y_.scroll_by(dy); }

void TextEditor::scroll_x_by(float dx) { scroll_x_.scroll_by(dx); }

// ---------------------------------------------------------------------------
// Layout, colouring and the view

void TextEditor::set_width(float width, FontSystem& fonts) {
  if (width == applied_width_) return;
  applied_width_ = width;
  if (no_wrap_) {
    editor_.buffer().set_width(std::nullopt);
  } else {
    editor_.buffer().set_width(std::max(width - 2 * padding_ - 6.0f, 1.0f));
  }
  editor_.buffer().shape(fonts);
}

void TextEditor::set_metrics(float font_size, float line_height, float padding, FontSystem& fonts) {
  font_size_ = positive_or_one(font_size, "font size");
  line_height_ = positive_or_one(line_height, "line height");
  padding_ = padding;
  applied_width_ = std::numeric_limits<float>::lowest();
  editor_.buffer().set_metrics(text_engine::Metrics{font_size_, line_height_});
  editor_.buffer().shape(fonts);
}

void TextEditor::color_line(std::size_t line) {
  if (!palette_) return;
  std::vector<text_engine::ColorSpan> colours;
  const auto& spans = line_spans()[line];
  colours.reserve(spans.size());
  for (const HighlightSpan& s : spans) {
    colours.push_back(text_engine::ColorSpan{static_cast<std::size_t>(s.start), static_cast<std::size_t>(s.end),
                                             (*palette_)[static_cast<std::size_t>(s.kind) & 7]});
  }
  editor_.buffer().set_line_colors(line, std::move(colours));
}

// A line takes its colours once it is laid out: highlighting runs far ahead
// of the view (2,000 lines a frame), and colours given to a line nobody has
// shown would only make it a state to hold them. A line that already has
// colours is always recoloured, so none stays stale.
bool TextEditor::colour_now(std::size_t line) const {
  const text_engine::Buffer& b = editor_.buffer();
  if (!b.line_colors(line).empty()) return true;
  const auto runs = b.line_runs(line);
  return !runs.empty() && !runs.front().estimated;
}

// After a shape: the lines in the shape window that have spans but no
// colours yet (laid out since their spans came) take them.
void TextEditor::colour_shown_lines() {
  if (!palette_ || line_spans_.empty()) return;
  text_engine::Buffer& b = editor_.buffer();
  const auto runs = b.layout_runs();
  const auto window = b.shape_window();
  auto it = runs.begin();
  if (window) {
    it = std::partition_point(runs.begin(), runs.end(),
                              [&](const text_engine::LayoutRun& r) { return r.line_top + r.line_height <= window->first; });
  }
  for (; it != runs.end() && (!window || it->line_top < window->second); ++it) {
    const std::size_t line = it->line_index;
    if (it->estimated || line >= line_spans_.size() || line_spans_[line].empty()) continue;
    if (b.line_colors(line).empty()) color_line(line);
  }
}

void TextEditor::set_palette(const std::array<std::uint32_t, 8>& colours, FontSystem& fonts) {
  if (palette_ && *palette_ == colours) return;
  palette_ = colours;
  const std::size_t n = std::min(editor_.buffer().line_count(), line_spans_.size());
  // A line without spans has no colours to change.
  for (std::size_t i = 0; i < n; ++i) {
    if (!line_spans_[i].empty() && colour_now(i)) color_line(i);
  }
  editor_.buffer().shape(fonts);
  colour_shown_lines();
}

void TextEditor::set_highlighter(const LineHighlighter* language, FontSystem& fonts) {
  text_engine::Buffer& b = editor_.buffer();
  line_spans_.clear();
  if (language != nullptr) {
    line_spans_.reserve(b.line_count());
    highlighter_.emplace(*language, b.line_count());
    return;
  }
  highlighter_.reset();
  for (std::size_t i = 0; i < b.line_count(); ++i) b.set_line_colors(i, {});
  b.shape(fonts);
}

void TextEditor::sync_line_spans(std::vector<LineSpans>& results) {
  const std::size_t count = editor_.buffer().line_count();
  if (line_spans_.size() > count) line_spans_.resize(count);
  for (auto& [line, spans] : results) {
    if (line >= count) continue;
    if (line >= line_spans_.size()) line_spans_.resize(line + 1);
    line_spans_[line] = std::move(spans);
    if (colour_now(line)) color_line(line);
  }
}

bool TextEditor::refresh(FontSystem& fonts, bool limited, std::uint64_t budget) {
  if (!highlighter_) return false;
  std::vector<LineSpans> results;
  const bool more = highlighter_->refresh_lines(BufferLines(editor_.buffer()), limited, budget, results);
  sync_line_spans(results);
  editor_.buffer().shape(fonts);
  colour_shown_lines();
  return more;
}

void TextEditor::restyle(FontSystem& fonts) {
  text_engine::Buffer& b = editor_.buffer();
  const Cursor c = editor_.cursor();
  b.set_text(b.text(), attrs_);
  for (std::size_t i = 0; i < b.line_count(); ++i) b.set_line_colors(i, {});
  editor_.set_cursor(c);
  b.shape(fonts);
  colour_shown_lines();
}

void TextEditor::measure(FontSystem& fonts) {
  text_engine::Buffer& b = editor_.buffer();
  // The caret's line first: when the view is about to reveal it, the band
  // shaped is the one the revealed view will show, not the one it leaves.
  ui_core::Scroll ahead = scroll_y_;
  if (reveal_cursor_) {
    // Revealed within the text's height as last laid out (the stored one
    // may be older): lines not laid out have no run to show them.
    if (b.is_laid_out()) ahead.content = std::max(b.content_height(), line_height_);
    if (const auto pos = editor_.cursor_position(fonts)) ahead.reveal(pos->second, pos->second + line_height_);
  }
  b.set_shape_window(shape_band(ahead.offset, ahead.viewport));
  b.shape(fonts);
  b.shape_line(fonts, editor_.cursor().line);
  colour_shown_lines();
  scroll_y_.content = std::max(b.content_height(), line_height_);
  scroll_x_.content = no_wrap_ ? b.widest_run() + 2.0f : 0.0f;
}

std::pair<float, float> TextEditor::shape_band(float offset, float viewport) {
  const float margin = std::max(viewport, kShapeMargin);
  return {offset - margin, offset + viewport + margin};
}

void TextEditor::layout_view(float view_height, float width) {
  scroll_y_.viewport = view_height;
  scroll_y_.clamp();
  scroll_x_.viewport = std::max(width - 2 * padding_ - 6.0f, 1.0f);
  scroll_x_.clamp();

  const auto pos = editor_.cursor_position();
  if (reveal_cursor_ && pos) {
    scroll_y_.reveal(pos->second, pos->second + line_height_);
    if (no_wrap_) scroll_x_.reveal(pos->first, pos->first + 2.0f);
  }
  reveal_cursor_ = false;

  selection_rects_.clear();
  for (const text_engine::LineSpan& s : editor_.selection_spans()) {
    const float top = s.y - scroll_y_.offset;
    const float y0 = std::max(top, 0.0f);
    const float y1 = std::min(top + line_height_, scroll_y_.viewport);
    if (!(y1 > y0)) continue;
    const float x0 = std::max(s.x - scroll_x_.offset, 0.0f);
    const float x1 = std::min(s.x + s.w - scroll_x_.offset, scroll_x_.viewport);
    if (x0 < x1) selection_rects_.push_back(ViewRect{x0, y0, x1 - x0, y1 - y0});
  }

  line_starts_.clear();
  // Tops grow down the run list: start at the first run that can be shown
  // (a big buffer has many more runs than the view).
  const auto runs = editor_.buffer().layout_runs();
  auto first = std::lower_bound(runs.begin(), runs.end(), scroll_y_.offset, [&](const auto& r, float offset) {
    return r.line_top + line_height_ < offset;
  });
  std::optional<std::size_t> previous;
  if (first != runs.begin()) previous = std::prev(first)->line_index;
  for (auto it = first; it != runs.end(); ++it) {
    const float y = it->line_top - scroll_y_.offset;
    if (y > scroll_y_.viewport) break;
    const bool visible = !(y + line_height_ < 0);
    if ((!previous || *previous != it->line_index) && visible) line_starts_.push_back(LineStart{it->line_index, y});
    previous = it->line_index;
  }

  caret_visible_ = pos.has_value();
  if (pos) caret_ = {pos->first - scroll_x_.offset, pos->second - scroll_y_.offset};
}

}  // namespace text
