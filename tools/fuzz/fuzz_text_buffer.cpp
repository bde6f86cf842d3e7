// libFuzzer target: the text buffer's edits of typed and pasted text
// (`text_engine::Editor` over `text_engine::Buffer`), by random edit scripts
// checked against a plain-string model.
//
// The model is the text as lines, the cursor and the selection anchor. Each
// edit (typing, pasting over the selection, line feeds, backspace and delete
// by grapheme, indent and unindent, whole-text and line replacement, rich
// text) is made on both; after every step the buffer's text, its lines (as
// strings and as views, which may read a shared text) and the editor's
// cursor and anchor must be the model's. Motions, clicks and drags, which
// read the layout, are checked to leave a cursor inside the text, and the
// model follows them. A change record is undone (its items reversed, insert
// and delete swapped, as the history does) and redone: the text must come
// back exactly, both ways. Invalid UTF-8 is typed as well: it is text the
// buffer must keep byte for byte.
//
// The input is cut into steps at each 0x1e byte; a step's first byte picks
// the edit, the next two its numbers, the rest its text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sanitizer/lsan_interface.h>

#include "text-engine/buffer.hpp"
#include "text-engine/editor.hpp"
#include "text-engine/testing/fonts.hpp"
#include "text-engine/unicode.hpp"

namespace {

namespace te = text_engine;

[[noreturn]] void wrong() { std::abort(); }

// The model: the text's lines (never none), the cursor and the anchor.
struct Model {
  std::vector<std::string> lines{std::string()};
  te::Cursor cursor;
  std::optional<te::Cursor> anchor;

  std::string text() const {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out.push_back('\n');
      out += lines[i];
    }
    return out;
  }
  void set_text(std::string_view t) {
    lines.clear();
    std::size_t start = 0;
    while (true) {
      const std::size_t nl = t.find('\n', start);
      lines.emplace_back(t.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
  te::Cursor clamp(te::Cursor c) const {
    c.line = std::min(c.line, lines.size() - 1);
    c.index = std::min(c.index, lines[c.line].size());
    return c;
  }
  std::size_t offset(te::Cursor c) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.line; ++i) at += lines[i].size() + 1;
    return at + c.index;
  }
  // The raw edits, as the editor makes them: the cursor ends after an
  // insertion and at the start of a deletion.
  void insert_at(te::Cursor at, std::string_view t) {
    at = clamp(at);
    std::string all = text();
    all.insert(offset(at), t);
    set_text(all);
    const std::size_t feeds = static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
    const std::size_t last_feed = t.rfind('\n');
    cursor = te::Cursor{at.line + feeds, feeds == 0 ? at.index + t.size() : t.size() - last_feed - 1};
  }
  void delete_range(te::Cursor s, te::Cursor e) {
    s = clamp(s);
    e = clamp(e);
    if (e < s) std::swap(s, e);
    if (s.line != e.line || s.index != e.index) {
      std::string all = text();
      all.erase(offset(s), offset(e) - offset(s));
      set_text(all);
    }
    cursor = s;
  }
  std::optional<std::pair<te::Cursor, te::Cursor>> selection() const {
    if (!anchor || *anchor == cursor) return std::nullopt;
    return std::minmax(*anchor, cursor);
  }
  bool delete_selection() {
    const auto b = selection();
    anchor.reset();
    if (!b) return false;
    delete_range(b->first, b->second);
    return true;
  }
};

std::size_t prev_grapheme(const std::string& s, std::size_t index) {
  std::size_t out = 0;
  for (std::size_t at : te::grapheme_boundaries(s)) {
    if (at >= index) break;
    out = at;
  }
  return out;
}

std::size_t next_grapheme(const std::string& s, std::size_t index) {
  for (std::size_t at : te::grapheme_boundaries(s))
    if (at > index) return at;
  return s.size();
}

std::size_t leading_spaces(const std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == ' ') ++n;
  return n;
}

void indent(Model& m, std::size_t tab) {
  tab = std::max<std::size_t>(tab, 1);
  const auto b = m.selection();
  const std::size_t first = b ? b->first.line : m.cursor.line;
  const std::size_t last = b ? b->second.line : m.cursor.line;
  te::Cursor cursor = m.cursor;
  std::optional<te::Cursor> anchor = m.anchor;
  for (std::size_t line = first; line <= last; ++line) {
    const std::size_t add = tab - leading_spaces(m.lines[line]) % tab;
    m.lines[line].insert(0, add, ' ');
    if (cursor.line == line) cursor.index += add;
    if (anchor && anchor->line == line) anchor->index += add;
  }
  m.cursor = cursor;
  m.anchor = anchor;
}

void unindent(Model& m, std::size_t tab) {
  tab = std::max<std::size_t>(tab, 1);
  const auto b = m.selection();
  const std::size_t first = b ? b->first.line : m.cursor.line;
  const std::size_t last = b ? b->second.line : m.cursor.line;
  te::Cursor cursor = m.cursor;
  std::optional<te::Cursor> anchor = m.anchor;
  auto shift = [](te::Cursor& c, std::size_t by) { c.index = c.index > by ? c.index - by : 0; };
  for (std::size_t line = first; line <= last; ++line) {
    const std::size_t lead = leading_spaces(m.lines[line]);
    if (lead == 0) continue;
    const std::size_t cut = lead % tab == 0 ? std::min(lead, tab) : lead % tab;
    m.lines[line].erase(0, cut);
    if (cursor.line == line) shift(cursor, cut);
    if (anchor && anchor->line == line) shift(*anchor, cut);
  }
  m.cursor = cursor;
  m.anchor = anchor;
}

// A line's text for the line-wise edits, which never hold a line feed.
std::string one_line(std::string_view t) {
  std::string s(t);
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

void check(const te::Editor& ed, const Model& m) {
  const te::Buffer& b = ed.buffer();
  if (b.line_count() != m.lines.size()) wrong();
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    if (b.line_view(i) != m.lines[i]) wrong();
    if (b.line_text(i) != m.lines[i]) wrong();
  }
  if (b.text() != m.text()) wrong();
  if (!(ed.cursor() == m.cursor) || ed.selection_anchor() != m.anchor) wrong();
}

// A cursor the editor reached by itself (a motion, a hit) must lie in the
// text; the model takes it.
void follow(const te::Editor& ed, Model& m) {
  const te::Cursor c = ed.cursor();
  if (c.line >= m.lines.size() || c.index > m.lines[c.line].size()) wrong();
  if (const auto a = ed.selection_anchor()) {
    if (a->line >= m.lines.size() || a->index > m.lines[a->line].size()) wrong();
  }
  m.cursor = c;
  m.anchor = ed.selection_anchor();
}

// The layout must stay inside the text: every glyph's cluster within its
// line, every run on a line that exists.
void check_layout(const te::Buffer& b) {
  for (const te::LayoutRun& run : b.layout_runs()) {
    if (run.line_index >= b.line_count()) wrong();
    const std::string_view line = b.line_view(run.line_index);
    if (run.text != line) wrong();
    for (const te::LayoutGlyph& g : run.glyphs)
      if (g.start > g.end || g.end > line.size()) wrong();
  }
}

}  // namespace

// The font system is built once, and the fallback lookup's one-time
// fontconfig set-up (its configuration, kept for the process) made here with
// the leak check off: it is left for the process's end on purpose.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __lsan_disable();
  te::Buffer b(te::Metrics{14.f, 18.f});
  b.set_text("fallback \u6f22\u5b57 \U0001F600 \u05e9\u05dc\u05d5\u05dd \u0627\u0644", te::Attrs{});
  b.shape(test_fonts());
  __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  te::FontSystem& fonts = test_fonts();
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  te::Editor ed(te::Buffer(te::Metrics{14.f, 18.f}));
  Model m;
  std::optional<std::string> before_change;  // the text when a change record opened
  std::size_t from = 0;
  for (int steps = 0; from <= all.size() && steps < 48; ++steps) {
    const std::size_t cut = all.find('\x1e', from);
    const std::string_view step = all.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
    from = cut == std::string_view::npos ? all.size() + 1 : cut + 1;
    const std::uint8_t op = step.empty() ? 0 : static_cast<std::uint8_t>(step[0]);
    const std::uint8_t n1 = step.size() > 1 ? static_cast<std::uint8_t>(step[1]) : 0;
    const std::uint8_t n2 = step.size() > 2 ? static_cast<std::uint8_t>(step[2]) : 0;
    const std::string_view text = step.size() > 3 ? step.substr(3) : std::string_view{};
    const auto some_cursor = [&] { return m.clamp(te::Cursor{n1 % (m.lines.size() + 1), std::size_t{n2} * 3 % 97}); };
    switch (op % 20) {
      case 0:  // typed or pasted text, over the selection
      case 1:
        ed.insert(text);
        m.delete_selection();
        m.insert_at(m.cursor, text);
        break;
      case 2:
        ed.enter();
        m.delete_selection();
        m.insert_at(m.cursor, "\n");
        break;
      case 3: {
        ed.backspace();
        if (m.delete_selection()) break;
        if (m.cursor.index == 0) {
          if (m.cursor.line > 0) m.delete_range(te::Cursor{m.cursor.line - 1, m.lines[m.cursor.line - 1].size()}, m.cursor);
          break;
        }
        m.delete_range(te::Cursor{m.cursor.line, prev_grapheme(m.lines[m.cursor.line], m.cursor.index)}, m.cursor);
        break;
      }
      case 4: {
        ed.delete_forward();
        if (m.delete_selection()) break;
        const std::string& line = m.lines[m.cursor.line];
        if (m.cursor.index >= line.size()) {
          if (m.cursor.line + 1 < m.lines.size()) m.delete_range(m.cursor, te::Cursor{m.cursor.line + 1, 0});
          break;
        }
        m.delete_range(m.cursor, te::Cursor{m.cursor.line, next_grapheme(line, m.cursor.index)});
        break;
      }
      case 5:
        ed.set_cursor(te::Cursor{n1 % (m.lines.size() + 1), std::size_t{n2} * 3 % 97});
        m.cursor = some_cursor();
        break;
      case 6:
        if (n1 == 255) {
          ed.set_selection_anchor(std::nullopt);
          m.anchor.reset();
        } else {
          ed.set_selection_anchor(some_cursor());
          m.anchor = some_cursor();
        }
        break;
      case 7:
        ed.indent(n1 % 9);
        indent(m, n1 % 9);
        break;
      case 8:
        ed.unindent(n1 % 9);
        unindent(m, n1 % 9);
        break;
      case 9:
        ed.motion(fonts, static_cast<te::Motion>(n1 % 14));
        follow(ed, m);
        check_layout(ed.buffer());
        break;
      case 10:
        ed.start_change();
        if (!before_change) before_change = m.text();
        break;
      case 11: {
        std::optional<te::Change> change = ed.finish_change();
        if (!before_change) {
          if (change) wrong();
          break;
        }
        if (!change) wrong();
        const std::string after = m.text();
        te::Change undo;
        for (auto it = change->items.rbegin(); it != change->items.rend(); ++it) {
          te::ChangeItem inverse = *it;
          inverse.insert = !inverse.insert;
          undo.items.push_back(std::move(inverse));
        }
        ed.apply_change(undo);
        if (ed.buffer().text() != *before_change) wrong();
        ed.apply_change(*change);
        if (ed.buffer().text() != after) wrong();
        before_change.reset();
        if (ed.selection_anchor()) wrong();
        follow(ed, m);
        break;
      }
      case 12:
        switch (n1 % 4) {
          case 0: ed.click(fonts, n2 * 4 - 40, static_cast<int>(text.size()) * 5 - 20); break;
          case 1: ed.drag(fonts, n2 * 4 - 40, static_cast<int>(text.size()) * 5 - 20); break;
          case 2: ed.select_word(fonts, n2 * 4, static_cast<int>(text.size()) * 5); break;
          default: ed.select_line(fonts, n2 * 4, static_cast<int>(text.size()) * 5); break;
        }
        follow(ed, m);
        check_layout(ed.buffer());
        break;
      case 13:
        ed.buffer().set_width(n1 == 0 ? std::nullopt : std::optional<float>(float(n1) * 3.f));
        ed.buffer().set_wrap(n2 & 1 ? te::Wrap::Word : te::Wrap::None);
        ed.buffer().set_align(static_cast<te::Align>(n2 / 2 % 3));
        if (n2 & 8) ed.buffer().set_shape_window(std::make_pair(float(n1) * 4.f, float(n1) * 4.f + 60.f));
        else ed.buffer().set_shape_window(std::nullopt);
        ed.buffer().set_estimated_runs((n2 & 16) == 0);
        ed.buffer().shape(fonts);
        check_layout(ed.buffer());
        break;
      case 14: {
        const bool had = ed.delete_selection();
        if (had != m.delete_selection()) wrong();
        break;
      }
      case 15: {
        const auto sel = m.selection();
        std::optional<std::string> want;
        if (sel) {
          const std::string t = m.text();
          want = t.substr(m.offset(sel->first), m.offset(sel->second) - m.offset(sel->first));
        }
        if (ed.selected_text() != want) wrong();
        (void)ed.selection_spans(fonts);
        (void)ed.cursor_position(fonts);
        break;
      }
      // Whole-text and line-wise replacement, as a caller that loads a text
      // or rewrites lines does: the cursor is placed again and the
      // selection dropped (the old ones may lie past the new text), and no
      // change record is open.
      case 16:
      case 17:
      case 18:
      case 19: {
        if (before_change) break;
        te::Buffer& b = ed.buffer();
        if (op % 20 == 16) {
          if (n1 & 1) b.set_text(std::make_shared<const std::string>(text), te::Attrs{});
          else b.set_text(text, te::Attrs{});
          m.set_text(text);
        } else if (op % 20 == 17) {
          const std::size_t line = n1 % m.lines.size();
          b.set_line_text(line, one_line(text));
          m.lines[line] = one_line(text);
          if (n2 & 1) {
            b.set_line_colors(line, {te::ColorSpan{0, std::min<std::size_t>(n2, m.lines[line].size()), 0xFF00FF00u}});
          }
        } else if (op % 20 == 18) {
          const std::size_t at = n1 % (m.lines.size() + 1);
          if (n2 & 1) {
            b.erase_line(at);
            if (m.lines.size() > 1 && at < m.lines.size()) m.lines.erase(m.lines.begin() + static_cast<std::ptrdiff_t>(at));
          } else {
            b.insert_line(at, one_line(text));
            m.lines.insert(m.lines.begin() + static_cast<std::ptrdiff_t>(at), one_line(text));
          }
        } else {
          // Rich text: the pieces cut from the step's text, each with its
          // own attributes; their spans must cover their bytes in order.
          std::vector<te::RichPiece> pieces;
          const std::size_t width = std::max<std::size_t>(1, n2 % 7);
          for (std::size_t at = 0; at < text.size(); at += width) {
            te::RichPiece p{text.substr(at, width), te::RichAttrs{}};
            p.attrs.attrs.weight = static_cast<std::uint16_t>(at % 2 ? 700 : 400);
            p.attrs.metadata = static_cast<std::uint32_t>(at);
            if (at % 3 == 0) p.attrs.font_size = 10.f + float(at % 5);
            pieces.push_back(p);
          }
          b.set_rich_text(pieces, te::Attrs{});
          m.set_text(text);
          for (std::size_t i = 0; i < b.line_count(); ++i) {
            std::size_t end = 0;
            for (const te::RichSpan& s : b.line_spans(i)) {
              if (s.start < end || s.end <= s.start || s.end > b.line_view(i).size()) wrong();
              end = s.end;
            }
          }
        }
        ed.set_selection_anchor(std::nullopt);
        ed.set_cursor(ed.cursor());
        m.anchor.reset();
        m.cursor = m.clamp(m.cursor);
        break;
      }
    }
    check(ed, m);
  }
  ed.buffer().shape(fonts);
  check_layout(ed.buffer());
  return 0;
}
