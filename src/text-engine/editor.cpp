/*
 * Edits a text buffer through one cursor and an optional anchor, and turns key motions and points
 * into text positions. Every text change comes down to `insert_at` or `delete_range`, which
 * rewrite the buffer's lines, place the cursor and log the edit while a change is open. Positions
 * are a line and a byte offset in it; the selection is whatever lies between anchor and cursor.
 * Anything that depends on what is seen (left and right, up and down, hits, caret place) needs the
 * buffer laid out first, so those methods take the fonts and shape before they read runs. Up and
 * Down share a remembered x, which edits, clicks and other motions drop.
 */
#include "text-engine/editor.hpp"

#include <algorithm>
#include <cmath>

#include "text-engine/unicode.hpp"

namespace text_engine {
namespace {

// Gives the last boundary strictly before `index`, so an offset inside a grapheme goes back to
// that grapheme's start; 0 when there is none.
std::size_t prev_grapheme(const std::string& s, std::size_t index) {
  const auto b = grapheme_boundaries(s);
  std::size_t out = 0;
  for (std::size_t at : b) {
    if (at >= index) break;
    out = at;
  }
  return out;
}

std::size_t next_grapheme(const std::string& s, std::size_t index) {
  for (std::size_t at : grapheme_boundaries(s)) {
    if (at > index) return at;
  }
  return s.size();
}

// The laid-out piece of a line holding an offset: the first whose end lies
// past it, else the last.
std::optional<LayoutRun> run_at(const Buffer& buffer, Cursor c) {
  // An offset at a wrap point belongs to the later piece, since the earlier one's end is not past
  // it. The end is the maximum over all glyphs because they are in visual order, so the last one
  // need not hold the highest offset.
  auto runs = buffer.line_runs(c.line);
  if (runs.empty()) return std::nullopt;
  for (const LayoutRun& r : runs) {
    std::size_t end = 0;
    for (const LayoutGlyph& g : r.glyphs) end = std::max(end, g.end);
    if (c.index < end) return r;
  }
  return runs.back();
}

// Where directions meet, the glyph starting at the offset decides before the one ending there. The
// paragraph direction is left for empty runs and offsets that touch no glyph edge.
bool rtl_at(const LayoutRun& run, std::size_t index) {
  for (const LayoutGlyph& g : run.glyphs) {
    if (g.start == index) return g.rtl();
  }
  for (const LayoutGlyph& g : run.glyphs) {
    if (g.end == index) return g.rtl();
  }
  return run.rtl;
}

}  // namespace

// The x of the caret for a byte offset: the leading edge of the cluster starting there, else the
// trailing edge of the one ending there, else a point inside a cluster.
float caret_x(const LayoutRun& run, std::size_t index) {
  if (run.glyphs.empty()) return 0;
  std::optional<float> best;
  // Several glyphs may share one cluster, so the outermost edge is kept: for a leading edge the
  // leftmost in left-to-right text and the rightmost in right-to-left text, the other way round
  // for a trailing edge.
  auto take = [&](float x, bool prefer_max) {
    if (!best || (prefer_max ? x > *best : x < *best)) best = x;
  };
  for (const LayoutGlyph& g : run.glyphs) {
    if (g.start == index) take(g.rtl() ? g.x + g.w : g.x, g.rtl());
  }
  if (best) return *best;
  for (const LayoutGlyph& g : run.glyphs) {
    if (g.end == index) take(g.rtl() ? g.x : g.x + g.w, !g.rtl());
  }
  if (best) return *best;
  for (const LayoutGlyph& g : run.glyphs) {
    if (g.start < index && index < g.end) {
      // Inside a cluster, such as a ligature, the advance is divided by bytes. With bytes 2 to 5,
      // x 10 and width 12, offset 3 gives 14 left to right and 18 right to left.
      const float f = static_cast<float>(index - g.start) / static_cast<float>(g.end - g.start);
      return g.rtl() ? g.x + g.w * (1 - f) : g.x + g.w * f;
    }
  }
  // Past every glyph of this piece: its visual end in the paragraph direction.
  return run.rtl ? 0.f : run.glyphs.back().x + run.glyphs.back().w;
}

// The reverse of `caret_x`: glyphs go left to right, so the first whose right edge lies past x is
// the one hit, and a point left of the run takes the first glyph.
std::size_t run_hit(const LayoutRun& run, float x) {
  if (run.glyphs.empty()) return 0;
  for (const LayoutGlyph& g : run.glyphs) {
    if (x < g.x + g.w) {
      // The nearer edge wins, and direction says which offset that edge is. For x 10 and width 8
      // the middle is 14: a point at 13 gives the start of a left-to-right glyph but the end of a
      // right-to-left one.
      const bool left_half = x < g.x + g.w * 0.5f;
      return left_half != g.rtl() ? g.start : g.end;
    }
  }
  const LayoutGlyph& last = run.glyphs.back();
  return last.rtl() ? last.start : last.end;
}

Editor::Editor(Buffer buffer) : buffer_(std::move(buffer)) {}

void Editor::set_cursor(Cursor c) {
  // The line is clamped first because the offset's limit depends on it. The subtraction needs a
  // buffer with at least one line. The anchor stays, so an existing selection now reaches to the
  // new cursor.
  c.line = std::min(c.line, buffer_.line_count() - 1);
  c.index = std::min(c.index, buffer_.line_text(c.line).size());
  cursor_ = c;
}

std::optional<std::pair<Cursor, Cursor>> Editor::selection_bounds() const {
  // An anchor equal to the cursor counts as no selection, so callers never get an empty range.
  if (!anchor_ || *anchor_ == cursor_) return std::nullopt;
  return std::minmax(*anchor_, cursor_);
}

std::optional<std::string> Editor::selected_text() const {
  auto b = selection_bounds();
  if (!b) return std::nullopt;
  auto [s, e] = *b;
  std::string out;
  for (std::size_t line = s.line; line <= e.line; ++line) {
    const std::string_view t = buffer_.line_view(line);
    const std::size_t a = line == s.line ? std::min(s.index, t.size()) : 0;
    const std::size_t z = line == e.line ? std::min(e.index, t.size()) : t.size();
    if (line > s.line) out.push_back('\n');
    out.append(t, a, z - a);
  }
  return out;
}

void Editor::start_change() {
  // A change already open is kept, so nested starts gather into one record.
  if (!change_) change_ = Change{};
}

std::optional<Change> Editor::finish_change() {
  auto out = std::move(change_);
  // A moved-from optional still holds a value, so without the reset later edits would go on being
  // recorded.
  change_.reset();
  return out;
}

void Editor::record(std::string text, Cursor start, Cursor end, bool insert) {
  if (change_) change_->items.push_back(ChangeItem{std::move(text), start, end, insert});
}

std::string Editor::range_text(Cursor s, Cursor e) const {
  std::string out;
  for (std::size_t line = s.line; line <= e.line; ++line) {
    const std::string_view t = buffer_.line_view(line);
    const std::size_t a = line == s.line ? std::min(s.index, t.size()) : 0;
    const std::size_t z = line == e.line ? std::min(e.index, t.size()) : t.size();
    if (line > s.line) out.push_back('\n');
    if (z > a) out.append(t, a, z - a);
  }
  return out;
}

// Removes the text between two positions given in either order, joining what is left of the first
// and last lines. With lines "abc" and "def", deleting from (0,1) to (1,2) records "bc\nde" and
// leaves "af".
void Editor::delete_range(Cursor s, Cursor e) {
  s.line = std::min(s.line, buffer_.line_count() - 1);
  e.line = std::min(e.line, buffer_.line_count() - 1);
  if (e < s) std::swap(s, e);
  // Offsets are clamped only after the swap, so each is measured against the line it ends up with.
  s.index = std::min(s.index, buffer_.line_text(s.line).size());
  e.index = std::min(e.index, buffer_.line_text(e.line).size());
  if (s.line == e.line && s.index == e.index) {
    cursor_ = s;
    return;
  }
  // The removed text, head and tail must all be copied before any line is erased or rewritten.
  record(range_text(s, e), s, e, false);
  std::string head = buffer_.line_text(s.line).substr(0, s.index);
  std::string tail = buffer_.line_text(e.line).substr(e.index);
  // Erasing from the bottom up keeps the numbers of the lines still to be erased valid.
  for (std::size_t line = e.line; line > s.line; --line) buffer_.erase_line(line);
  buffer_.set_line_text(s.line, head + tail);
  cursor_ = s;
  wanted_x_.reset();
}

// Inserts text that may hold line feeds: the first piece joins the text before the position, the
// last piece the text after it. Putting "1\n2" at offset 1 of "xy" gives "x1" and "2y", with the
// cursor at (1,1).
void Editor::insert_at(Cursor at, std::string_view text) {
  at.line = std::min(at.line, buffer_.line_count() - 1);
  at.index = std::min(at.index, buffer_.line_text(at.line).size());
  wanted_x_.reset();
  if (text.empty()) {
    cursor_ = at;
    return;
  }
  // A copy, because `line_text` hands out a reference that is valid only until the line changes,
  // and the loop changes it.
  const std::string line = buffer_.line_text(at.line);
  const std::string head = line.substr(0, at.index);
  const std::string tail = line.substr(at.index);
  Cursor end = at;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view piece =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (first) {
      if (nl == std::string_view::npos) {
        buffer_.set_line_text(at.line, head + std::string(piece) + tail);
        end.index = at.index + piece.size();
        break;
      }
      buffer_.set_line_text(at.line, head + std::string(piece));
      first = false;
    } else if (nl == std::string_view::npos) {
      // `end.line` was already advanced past the previous piece, so it is the slot for this one.
      // The old tail goes after it, but the end offset counts the piece alone.
      buffer_.insert_line(end.line, std::string(piece) + tail);
      end.index = piece.size();
      break;
    } else {
      buffer_.insert_line(end.line, std::string(piece));
    }
    ++end.line;
    start = nl + 1;
  }
  // The end is the position right after the new text, so deleting from start to end takes out
  // exactly what was inserted.
  record(std::string(text), at, Cursor{end.line, end.index}, true);
  cursor_ = Cursor{end.line, end.index};
}

void Editor::apply_change(const Change& change) {
  // Replays must not land in an open record.
  std::optional<Change> open;
  // With the open change set aside, `record` finds none and logs nothing; it is put back after the
  // replay. Items run in order because each position assumes the earlier ones are applied, and an
  // insert uses its start only.
  open.swap(change_);
  anchor_.reset();
  for (const ChangeItem& item : change.items) {
    if (item.insert) {
      insert_at(item.start, item.text);
    } else {
      delete_range(item.start, item.end);
    }
  }
  change_.swap(open);
}

bool Editor::delete_selection() {
  auto b = selection_bounds();
  // The bounds are read before the anchor is dropped. The anchor goes even when nothing is
  // selected, so later cursor moves do not bring a selection back.
  anchor_.reset();
  if (!b) return false;
  delete_range(b->first, b->second);
  return true;
}

void Editor::insert(std::string_view text) {
  // The deletion leaves the cursor at the start of the selection, which is where the new text
  // goes. In an open change this is two items, a deletion and then an insertion.
  delete_selection();
  insert_at(cursor_, text);
}

void Editor::enter() { insert("\n"); }

void Editor::backspace() {
  if (delete_selection()) return;
  if (cursor_.index == 0) {
    if (cursor_.line == 0) return;
    // At the start of a line the range holds only the line feed, so deleting it joins this line to
    // the end of the previous one.
    delete_range(Cursor{cursor_.line - 1, buffer_.line_text(cursor_.line - 1).size()}, cursor_);
    return;
  }
  const std::size_t from = prev_grapheme(buffer_.line_text(cursor_.line), cursor_.index);
  delete_range(Cursor{cursor_.line, from}, cursor_);
}

void Editor::delete_forward() {
  if (delete_selection()) return;
  const std::string& line = buffer_.line_text(cursor_.line);
  if (cursor_.index >= line.size()) {
    if (cursor_.line + 1 >= buffer_.line_count()) return;
    delete_range(cursor_, Cursor{cursor_.line + 1, 0});
    return;
  }
  delete_range(cursor_, Cursor{cursor_.line, next_grapheme(line, cursor_.index)});
}

namespace {
std::size_t leading_spaces(const std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == ' ') ++n;
  return n;
}
}  // namespace

// Moves every selected line, or the cursor's line, to the next tab stop. With a width of 4, 5
// leading spaces gain 3 and 4 gain 4.
void Editor::indent(std::size_t tab_width) {
  tab_width = std::max<std::size_t>(tab_width, 1);
  auto b = selection_bounds();
  const std::size_t first = b ? b->first.line : cursor_.line;
  const std::size_t last = b ? b->second.line : cursor_.line;
  // `insert_at` moves the cursor on each line, so both ends are tracked in copies, shifted as
  // their line grows, and written back after the loop.
  const Cursor cursor = cursor_;
  const std::optional<Cursor> anchor = anchor_;
  auto shift = [&](Cursor c, std::size_t line, std::size_t by) {
    if (c.line == line) c.index += by;
    return c;
  };
  Cursor new_cursor = cursor;
  std::optional<Cursor> new_anchor = anchor;
  for (std::size_t line = first; line <= last; ++line) {
    const std::size_t lead = leading_spaces(buffer_.line_text(line));
    const std::size_t add = tab_width - lead % tab_width;
    insert_at(Cursor{line, 0}, std::string(add, ' '));
    new_cursor = shift(new_cursor, line, add);
    if (new_anchor) new_anchor = shift(*new_anchor, line, add);
  }
  cursor_ = new_cursor;
  anchor_ = new_anchor;
}

void Editor::unindent(std::size_t tab_width) {
  tab_width = std::max<std::size_t>(tab_width, 1);
  auto b = selection_bounds();
  const std::size_t first = b ? b->first.line : cursor_.line;
  const std::size_t last = b ? b->second.line : cursor_.line;
  Cursor new_cursor = cursor_;
  std::optional<Cursor> new_anchor = anchor_;
  auto shift = [](Cursor c, std::size_t line, std::size_t by) {
    // An end inside the removed spaces goes to the line start instead of wrapping below zero.
    if (c.line == line) c.index = c.index > by ? c.index - by : 0;
    return c;
  };
  for (std::size_t line = first; line <= last; ++line) {
    const std::size_t lead = leading_spaces(buffer_.line_text(line));
    if (lead == 0) continue;
    // Goes back to the previous tab stop: with a width of 4, 5 spaces lose 1, 4 lose 4 and 2 lose
    // both.
    const std::size_t cut = lead % tab_width == 0 ? std::min(lead, tab_width) : lead % tab_width;
    delete_range(Cursor{line, 0}, Cursor{line, cut});
    new_cursor = shift(new_cursor, line, cut);
    if (new_anchor) new_anchor = shift(*new_anchor, line, cut);
  }
  cursor_ = new_cursor;
  anchor_ = new_anchor;
}

void Editor::motion(FontSystem& fonts, Motion m) {
  const bool vertical = m == Motion::Up || m == Motion::Down;
  if (!vertical) wanted_x_.reset();
  const std::string& text = buffer_.line_text(cursor_.line);
  // Turns left or right into a logical step by the text direction at the cursor: left goes back in
  // left-to-right text and forward in right-to-left text. The line must be laid out for this, and
  // the nested call gets a logical motion, so it does not come back here.
  auto visual = [&](bool left, Motion back, Motion fwd) {
    shape_at(fonts, cursor_.line);
    bool rtl = false;
    if (auto run = run_at(buffer_, cursor_)) rtl = rtl_at(*run, cursor_.index);
    motion(fonts, left != rtl ? back : fwd);
  };
  switch (m) {
    case Motion::Previous:
      if (cursor_.index > 0) {
        cursor_.index = prev_grapheme(text, cursor_.index);
      } else if (cursor_.line > 0) {
        --cursor_.line;
        cursor_.index = buffer_.line_text(cursor_.line).size();
      }
      break;
    case Motion::Next:
      if (cursor_.index < text.size()) {
        cursor_.index = next_grapheme(text, cursor_.index);
      } else if (cursor_.line + 1 < buffer_.line_count()) {
        ++cursor_.line;
        cursor_.index = 0;
      }
      break;
    case Motion::PreviousWord: {
      if (cursor_.index == 0) {
        motion(fonts, Motion::Previous);
        break;
      }
      std::size_t to = 0;
      for (const WordSegment& w : word_segments(text)) {
        // The last word starting before the cursor wins. In "foo bar", offset 5 goes to 4 and
        // offset 4 goes to 0.
        if (w.is_word && w.start < cursor_.index) to = w.start;
      }
      cursor_.index = to;
      break;
    }
    case Motion::NextWord: {
      if (cursor_.index >= text.size()) {
        motion(fonts, Motion::Next);
        break;
      }
      std::size_t to = text.size();
      for (const WordSegment& w : word_segments(text)) {
        // Stops at the end of the first word reaching past the cursor: in "foo bar", offset 3 goes
        // to 7.
        if (w.is_word && w.end > cursor_.index) {
          to = w.end;
          break;
        }
      }
      cursor_.index = to;
      break;
    }
    case Motion::Left:
      visual(true, Motion::Previous, Motion::Next);
      break;
    case Motion::Right:
      visual(false, Motion::Previous, Motion::Next);
      break;
    case Motion::LeftWord:
      visual(true, Motion::PreviousWord, Motion::NextWord);
      break;
    case Motion::RightWord:
      visual(false, Motion::PreviousWord, Motion::NextWord);
      break;
    case Motion::Home:
    case Motion::End: {
      shape_at(fonts, cursor_.line);
      auto run = run_at(buffer_, cursor_);
      if (!run || run->glyphs.empty()) {
        cursor_.index = m == Motion::Home ? 0 : text.size();
        break;
      }
      std::size_t lo = text.size(), hi = 0, hi_solid = 0;
      for (const LayoutGlyph& g : run->glyphs) {
        lo = std::min(lo, g.start);
        hi = std::max(hi, g.end);
      }
      const bool last_piece = hi >= text.size();
      if (m == Motion::Home) {
        cursor_.index = lo;
      } else if (last_piece) {
        cursor_.index = text.size();
      } else {
        // End of a wrapped piece: before the white space that hangs there.
        for (const LayoutGlyph& g : run->glyphs) {
          std::size_t at = g.start;
          if (!is_white_space(decode_utf8(text, at))) hi_solid = std::max(hi_solid, g.end);
        }
        // The piece's own end offset would be shown at the start of the next piece, as `run_at`
        // gives it to that one. A piece of white space alone has no solid end and falls back to
        // `hi`.
        cursor_.index = hi_solid > lo ? hi_solid : hi;
      }
      break;
    }
    case Motion::Up:
    case Motion::Down: {
      // The line it leaves and the one it may reach need their layout (a
      // lazily shaped buffer may hold only estimates there).
      shape_at(fonts, cursor_.line);
      if (m == Motion::Up && cursor_.line > 0) buffer_.shape_line(fonts, cursor_.line - 1);
      if (m == Motion::Down) buffer_.shape_line(fonts, cursor_.line + 1);
      auto runs = buffer_.layout_runs();
      auto here = run_at(buffer_, cursor_);
      if (!here) break;
      // Set only by the first vertical step, so a run of Up and Down through short lines returns
      // to the original column.
      if (!wanted_x_) wanted_x_ = caret_x(*here, cursor_.index);
      std::size_t k = 0;
      for (; k < runs.size(); ++k) {
        // `run_at` returns a copy, so the piece is found again by its line and top; the top tells
        // apart wrapped pieces of one line.
        if (runs[k].line_index == here->line_index && runs[k].line_top == here->line_top) break;
      }
      // With no piece above, Up goes to the start of the text; likewise Down from the last piece
      // goes to its end.
      if (m == Motion::Up && k == 0) {
        cursor_ = Cursor{0, 0};
      } else if (m == Motion::Down && k + 1 >= runs.size()) {
        cursor_ = Cursor{buffer_.line_count() - 1, buffer_.line_text(buffer_.line_count() - 1).size()};
      } else {
        const LayoutRun& target = runs[m == Motion::Up ? k - 1 : k + 1];
        cursor_ = Cursor{target.line_index, run_hit(target, *wanted_x_)};
      }
      break;
    }
    case Motion::BufferStart:
      cursor_ = Cursor{0, 0};
      break;
    case Motion::BufferEnd:
      cursor_ = Cursor{buffer_.line_count() - 1, buffer_.line_text(buffer_.line_count() - 1).size()};
      break;
  }
}

// Finds the text position at a point, laying out lines as needed. Points above the runs take the
// first and points below take the last; with no runs at all the result is a default cursor.
Cursor Editor::hit(FontSystem& fonts, float x, float y) {
  buffer_.shape(fonts);
  auto pick_at = [&]() -> const LayoutRun* {
    auto runs = buffer_.layout_runs();
    if (runs.empty()) return nullptr;
    for (const LayoutRun& r : runs) {
      if (y < r.line_top + r.line_height) return &r;
    }
    return &runs.back();
  };
  // A line not laid out at y (an estimated run, or in a buffer that keeps
  // none, a line between the runs) is laid out and the point looked up
  // again: its real pieces may move what lies at y. Each round lays out one
  // more line.
  auto unlaid_at = [&](const LayoutRun* pick) -> std::optional<std::size_t> {
    if (pick != nullptr && pick->estimated) return pick->line_index;
    if (pick != nullptr && y >= pick->line_top && y < pick->line_top + pick->line_height) return std::nullopt;
    const std::size_t line = buffer_.line_at(y);
    // Here y lies outside the picked run. If the line the buffer places there already has runs,
    // more shaping would change nothing and the pick stands.
    if (!buffer_.line_runs(line).empty()) return std::nullopt;
    return line;
  };
  const LayoutRun* pick = pick_at();
  // Rounds are capped so one hit cannot shape a large stretch of text. The run is picked again
  // each time because shaping a line ends the validity of the earlier run pointer.
  for (int round = 0; round < 8; ++round) {
    const auto line = unlaid_at(pick);
    if (!line) break;
    buffer_.shape_line(fonts, *line);
    pick = pick_at();
  }
  if (pick == nullptr) return Cursor{};
  return Cursor{pick->line_index, run_hit(*pick, x)};
}

void Editor::click(FontSystem& fonts, int x, int y) {
  anchor_.reset();
  wanted_x_.reset();
  cursor_ = hit(fonts, static_cast<float>(x), static_cast<float>(y));
}

void Editor::select_word(FontSystem& fonts, int x, int y) {
  wanted_x_.reset();
  const Cursor at = hit(fonts, static_cast<float>(x), static_cast<float>(y));
  const std::string& text = buffer_.line_text(at.line);
  std::size_t a = at.index, z = at.index;
  for (const WordSegment& w : word_segments(text)) {
    // The segment holding the point; at a boundary, the one after it.
    if (w.start <= at.index && at.index < w.end) {
      a = w.start;
      z = w.end;
      break;
    }
    // Kept only if no later segment holds the point, which makes a point at the end of the line
    // select its last segment. An empty line has no segments, so both ends stay at the hit.
    if (w.end == at.index) {
      a = w.start;
      z = w.end;
    }
  }
  anchor_ = Cursor{at.line, a};
  cursor_ = Cursor{at.line, z};
}

void Editor::select_line(FontSystem& fonts, int x, int y) {
  wanted_x_.reset();
  const Cursor at = hit(fonts, static_cast<float>(x), static_cast<float>(y));
  anchor_ = Cursor{at.line, 0};
  // Ends at the line's last byte, so the line feed is not part of the selection.
  cursor_ = Cursor{at.line, buffer_.line_text(at.line).size()};
}

void Editor::drag(FontSystem& fonts, int x, int y) {
  // The first drag fixes the anchor where the cursor was, for example after a click; later ones
  // move only the cursor.
  if (!anchor_) anchor_ = cursor_;
  wanted_x_.reset();
  cursor_ = hit(fonts, static_cast<float>(x), static_cast<float>(y));
}

void Editor::shape_at(FontSystem& fonts, std::size_t line) {
  buffer_.shape(fonts);
  // `shape` may skip this line when a shape window is set, so it is laid out explicitly.
  buffer_.shape_line(fonts, line);
}

std::optional<std::pair<float, float>> Editor::cursor_position(FontSystem& fonts) {
  shape_at(fonts, cursor_.line);
  return cursor_position();
}

// Reads the last layout without shaping, and gives nothing when the cursor's line has no run. The
// y is the top of the piece, not its baseline.
std::optional<std::pair<float, float>> Editor::cursor_position() const {
  auto run = run_at(buffer_, cursor_);
  if (!run) return std::nullopt;
  return std::make_pair(caret_x(*run, cursor_.index), run->line_top);
}

std::vector<LineSpan> Editor::selection_spans(FontSystem& fonts) {
  buffer_.shape(fonts);
  return selection_spans();
}

std::vector<LineSpan> Editor::selection_spans() const {
  std::vector<LineSpan> out;
  auto b = selection_bounds();
  if (!b) return out;
  auto [s, e] = *b;
  for (std::size_t line = s.line; line <= e.line; ++line) {
    // `line_view` gives the length without making a string for each line of a long selection.
    const std::size_t size = buffer_.line_view(line).size();
    const std::size_t a = line == s.line ? s.index : 0;
    const std::size_t z = line == e.line ? e.index : size;
    auto spans = buffer_.range_spans(line, a, z);
    out.insert(out.end(), spans.begin(), spans.end());
  }
  return out;
}

}  // namespace text_engine
