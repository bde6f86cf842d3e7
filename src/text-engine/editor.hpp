#pragma once
// Text engine: the editor buffer.
//
// An `Editor` owns a `Buffer` and a cursor with an optional selection anchor,
// and edits and moves over it grapheme by grapheme (a combining sequence or
// an emoji sequence is one step and one deletion). Motions that need the
// layout (visual left and right in right-to-left runs, line start and end of
// wrapped lines, up and down keeping x, hit tests) shape first, and lay out
// the lines they read even when the buffer shapes lazily. Plain value,
// one thread; every call that needs shaping takes the `FontSystem`.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text-engine/buffer.hpp"

namespace text_engine {

// Which side of a wrap point a cursor belongs to: the end of the upper
// piece (Before) or the start of the lower one (After).
enum class Affinity : std::uint8_t { Before = 0, After = 1 };

// A position: a buffer line and a byte offset on a grapheme boundary in it.
struct Cursor {
  std::size_t line = 0;
  std::size_t index = 0;
  Affinity affinity = Affinity::Before;
  friend bool operator==(const Cursor&, const Cursor&) = default;
  friend auto operator<=>(const Cursor&, const Cursor&) = default;
};

// One step of an edit, re-appliable: `text` was inserted between `start`
// and `end` (insert) or the text between them was deleted (!insert). `end`
// is where the inserted text ends, or where the deleted text ended.
struct ChangeItem {
  std::string text;
  Cursor start;
  Cursor end;
  bool insert = true;
  friend bool operator==(const ChangeItem&, const ChangeItem&) = default;
};

// The items of one edit in the order they happened.
struct Change {
  std::vector<ChangeItem> items;
};

// Cursor motions. The numeric codes are published (other code stores them),
// so they never change: 3 left, 4 right, 7 line start, 9 line end.
enum class Motion : std::uint8_t {
  Previous = 0,      // one grapheme back in logical order
  Next = 1,          // one grapheme forward in logical order
  PreviousWord = 2,  // to the start of the word before
  Left = 3,          // one grapheme to the left (visual)
  Right = 4,         // one grapheme to the right (visual)
  Up = 5,            // the laid-out line above, keeping x
  Down = 6,          // the laid-out line below, keeping x
  Home = 7,          // start of the laid-out line
  NextWord = 8,      // to the end of the next word
  End = 9,           // end of the laid-out line
  LeftWord = 10,
  RightWord = 11,
  BufferStart = 12,
  BufferEnd = 13,
};

class Editor {
 public:
  explicit Editor(Buffer buffer);

  Buffer& buffer() { return buffer_; }
  const Buffer& buffer() const { return buffer_; }

  Cursor cursor() const { return cursor_; }
  void set_cursor(Cursor c);
  std::optional<Cursor> selection_anchor() const { return anchor_; }
  void set_selection_anchor(std::optional<Cursor> anchor) { anchor_ = anchor; }
  // Ordered (start, end) of a non-empty selection.
  std::optional<std::pair<Cursor, Cursor>> selection_bounds() const;
  std::optional<std::string> selected_text() const;

  // Change records: between `start_change` and `finish_change` every edit
  // below appends its items to the open record. Without an open record
  // nothing is recorded.
  void start_change();
  std::optional<Change> finish_change();
  // Replays items (as recorded, or inverted for an undo) without recording;
  // the cursor ends where the last item left it.
  void apply_change(const Change& change);

  // Replaces the selection (if any) with the text; line feeds split lines.
  void insert(std::string_view text);
  void enter();
  // Deletes the selection, else the grapheme before (after) the cursor,
  // joining lines at a line start (end).
  void backspace();
  void delete_forward();
  bool delete_selection();
  // Indents every line the selection touches (the cursor's line without
  // one) to the next multiple of `tab_width` columns with spaces; unindent
  // removes up to `tab_width` leading spaces from each.
  void indent(std::size_t tab_width);
  void unindent(std::size_t tab_width);

  void motion(FontSystem& fonts, Motion motion);
  // The cursor at a point of the laid-out text (x, y in buffer pixels);
  // `click` drops the selection, `drag` extends it from the cursor.
  void click(FontSystem& fonts, int x, int y);
  void drag(FontSystem& fonts, int x, int y);
  Cursor hit(FontSystem& fonts, float x, float y);
  // Selects the word (or the run of spaces or punctuation) at a point, or
  // the whole buffer line at it.
  void select_word(FontSystem& fonts, int x, int y);
  void select_line(FontSystem& fonts, int x, int y);

  // The cursor's position (x, line top), if laid out.
  std::optional<std::pair<float, float>> cursor_position(FontSystem& fonts);
  // Highlight rectangles of the selection on every laid-out line.
  std::vector<LineSpan> selection_spans(FontSystem& fonts);
  // The same from the current layout, without shaping (nothing, or no spans,
  // while the buffer is not laid out).
  std::optional<std::pair<float, float>> cursor_position() const;
  std::vector<LineSpan> selection_spans() const;

 private:
  Buffer buffer_;
  Cursor cursor_;
  std::optional<Cursor> anchor_;
  std::optional<float> wanted_x_;  // kept across Up/Down
  std::optional<Change> change_;

  void record(std::string text, Cursor start, Cursor end, bool insert);
  // The raw edits every public edit is made of; they record, and leave the
  // cursor after an insertion or at the start of a deletion.
  void insert_at(Cursor at, std::string_view text);
  void delete_range(Cursor start, Cursor end);
  std::string range_text(Cursor start, Cursor end) const;
  // Shapes the buffer and lays out `line` even outside its shape window.
  void shape_at(FontSystem& fonts, std::size_t line);
};

// x of a byte offset on one laid-out run (its caret position).
float caret_x(const LayoutRun& run, std::size_t index);
// The byte offset on a run nearest to x.
std::size_t run_hit(const LayoutRun& run, float x);

}  // namespace text_engine
