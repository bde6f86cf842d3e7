#pragma once
// The multi-line plain-text editor.
//
// `TextEditor` drives the text engine's editor buffer (lines, cursor,
// selection, word and line selection, indentation, change records) and adds
// one editing pipeline that records undo history, the filtering of inserted
// text, incremental per-kind colouring, a revision counter owners poll, its
// own vertical and horizontal scrolling and the view geometry (selection
// rectangles, visible line starts, caret point) the owning pane paints. It
// lays nothing out on its own and paints nothing. Only the lines near the
// view are shaped (`kShapeMargin`), so a megabyte of text opens at once.
//
// A plain value owned by its pane and used on the frame thread only; every
// call that shapes takes the shared font system, which must be the same one
// throughout. Operations never fail towards the caller.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text-engine/editor.hpp"
#include "text/highlight.hpp"
#include "text/highlighter.hpp"
#include "text/history.hpp"
#include "ui-core/scroll.hpp"

namespace text {

struct EditorConfig {
  text_engine::Family family = text_engine::Family::monospace();
  float font_size = 14;
  float line_height = 20;
  float padding = 8;      // inset of the text area on every side
  std::uint16_t tab_width = 4;  // columns; 0 is taken as 1
  bool no_wrap = false;   // scroll horizontally instead of wrapping
};

// Cursor motions an owner binds to keys.
enum class EditorMotion : std::uint8_t {
  Previous,
  Next,
  Left,
  Right,
  Up,
  Down,
  Home,           // start of the laid-out line
  SoftHome,       // first non-blank of the line, or its start when already there
  End,
  ParagraphStart,
  ParagraphEnd,
  PageUp,
  PageDown,
  LeftWord,
  RightWord,
  BufferStart,
  BufferEnd,
};

struct ViewRect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct LineStart {
  std::uint64_t line = 0;
  float y = 0;
};

class TextEditor {
 public:
  static constexpr std::uint64_t kFrameBudget = 2000;  // lines highlighted per frame
  // Shaping is lazy: `measure` lays out the lines within the view and this
  // much (or one view height, when more) above and below it; the rest of a
  // big text is not laid out (its lines have no runs) until it scrolls near.
  static constexpr float kShapeMargin = 600;

  TextEditor(const EditorConfig& config, text_engine::FontSystem& fonts);

  // Content.
  void set_text(std::string_view text, text_engine::FontSystem& fonts);
  // The same, with the buffer holding `text` itself rather than a copy (it
  // stays shared and unchanged: an owner may keep it as what it opened).
  void set_text(std::shared_ptr<const std::string> text, text_engine::FontSystem& fonts);
  std::string text() const;
  std::optional<std::string> selected_text() const;

  // Editing; each records one history edit when it changed the buffer.
  void insert_text(std::string_view text, text_engine::FontSystem& fonts);
  void newline(text_engine::FontSystem& fonts);
  void backspace(text_engine::FontSystem& fonts);
  void delete_forward(text_engine::FontSystem& fonts);
  void indent(text_engine::FontSystem& fonts);
  void unindent(text_engine::FontSystem& fonts);
  std::optional<std::string> cut(text_engine::FontSystem& fonts);
  // Undoes the last history step (false when there is none).
  bool undo(text_engine::FontSystem& fonts);
  // Redoes the next undone step (false when there is none).
  bool redo(text_engine::FontSystem& fonts);

  // Cursor, selection and pointer. Points are relative to the editor rectangle.
  void select_all(text_engine::FontSystem& fonts);
  void motion(EditorMotion motion, bool extend, text_engine::FontSystem& fonts);
  void click(float x, float y, bool extend, text_engine::FontSystem& fonts);
  void drag_to(float x, float y, text_engine::FontSystem& fonts);
  void double_click(float x, float y, text_engine::FontSystem& fonts);
  void triple_click(float x, float y, text_engine::FontSystem& fonts);
  void goto_line(std::uint64_t line, text_engine::FontSystem& fonts);  // 1-based
  std::pair<std::uint64_t, std::uint64_t> cursor_line_col() const;     // 1-based, columns in code points
  void scroll_by(float dy);
  // Sideways, for an editor that does not wrap (a wrapping one has nothing to scroll).
  void scroll_x_by(float dx);

  // Layout and appearance.
  void set_width(float width, text_engine::FontSystem& fonts);
  void set_metrics(float font_size, float line_height, float padding, text_engine::FontSystem& fonts);
  void set_palette(const std::array<std::uint32_t, 8>& colours, text_engine::FontSystem& fonts);
  void set_highlighter(const LineHighlighter* language, text_engine::FontSystem& fonts);
  // Re-highlights dirty lines (at most `budget` when limited); true when
  // dirty lines remain.
  bool refresh(text_engine::FontSystem& fonts, bool limited, std::uint64_t budget);
  void restyle(text_engine::FontSystem& fonts);
  void measure(text_engine::FontSystem& fonts);
  void layout_view(float view_height, float width);

  // What owners paint and poll.
  const text_engine::Buffer& buffer() const { return editor_.buffer(); }
  const text_engine::Editor& engine() const { return editor_; }
  std::uint64_t revision() const { return revision_; }
  bool caret_visible() const { return caret_visible_; }
  std::pair<float, float> caret() const { return caret_; }
  const ui_core::Scroll& scroll_y() const { return scroll_y_; }
  const ui_core::Scroll& scroll_x() const { return scroll_x_; }
  const std::vector<ViewRect>& selection_rects() const { return selection_rects_; }
  const std::vector<LineStart>& line_starts() const { return line_starts_; }
  float font_size() const { return font_size_; }
  float line_height() const { return line_height_; }
  float padding() const { return padding_; }
  float applied_width() const { return applied_width_; }
  bool no_wrap() const { return no_wrap_; }
  bool reveal_cursor() const { return reveal_cursor_; }
  const History& history() const { return history_; }
  const std::optional<Highlighter>& highlighter() const { return highlighter_; }
  // Every line's highlight spans (`size()` is the line count).
  class LineSpansView {
   public:
    LineSpansView(const std::vector<std::vector<HighlightSpan>>& stored, std::size_t lines)
        : stored_(stored), lines_(lines) {}
    std::size_t size() const { return lines_; }
    const std::vector<HighlightSpan>& operator[](std::size_t line) const {
      return line < stored_.size() ? stored_[line] : kNoSpans;
    }

   private:
    static inline const std::vector<HighlightSpan> kNoSpans{};
    const std::vector<std::vector<HighlightSpan>>& stored_;
    std::size_t lines_;
  };
  LineSpansView line_spans() const { return {line_spans_, editor_.buffer().line_count()}; }
  const std::optional<std::array<std::uint32_t, 8>>& palette() const { return palette_; }

 private:
  text_engine::Editor editor_;
  text_engine::Attrs attrs_;  // the default family, every line
  std::optional<Highlighter> highlighter_;
  History history_;
  // Spans of lines [0, size()); the lines past it have none. It grows as
  // the highlighter reaches lines, so a big text opens without writing a
  // list per line (its capacity is reserved, which touches no memory).
  std::vector<std::vector<HighlightSpan>> line_spans_;
  std::uint64_t revision_ = 0;
  std::optional<std::array<std::uint32_t, 8>> palette_;
  bool caret_visible_ = false;
  std::pair<float, float> caret_{0, 0};
  ui_core::Scroll scroll_y_, scroll_x_;
  float font_size_, line_height_, padding_;
  float applied_width_ = 0;
  bool no_wrap_;
  std::size_t tab_width_;
  bool reveal_cursor_ = true;
  std::vector<ViewRect> selection_rects_;
  std::vector<LineStart> line_starts_;

  template <class Step>
  void edit(EditKind kind, text_engine::FontSystem& fonts, Step&& step);
  void apply_edit(const std::vector<text_engine::ChangeItem>& items, std::size_t old_lines, std::size_t cursor_line);
  bool replay(std::optional<HistoryStep> step, text_engine::FontSystem& fonts);
  void sync_line_spans(std::vector<LineSpans>& results);
  void color_line(std::size_t line);
  bool colour_now(std::size_t line) const;
  void colour_shown_lines();
  void moved();  // a cursor or pointer operation: new undo step next, reveal the caret
  std::pair<int, int> to_buffer(float x, float y) const;
  static std::pair<float, float> shape_band(float offset, float viewport);
};

}  // namespace text
