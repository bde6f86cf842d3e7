// The block parser: one complete line at a time into the tree. Index:
// feeding and finishing; continuation of open nodes; underlines and
// delimiter rows; block starts; tables.
#include <algorithm>

#include "markdown/tree.hpp"

namespace markdown {

namespace {

// Counts spaces only; a tab ends the run.
std::size_t spaces_at_most(std::string_view s, std::size_t max) {
  std::size_t n = 0;
  while (n < s.size() && n < max && s[n] == ' ') ++n;
  return n;
}

bool is_blank(std::string_view s) { return md_trim(s).empty(); }

// An empty string gives false, so a blank line never passes for an underline.
bool all_of_char(std::string_view s, char c) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [c](char x) { return x == c; });
}

// A bullet or ordered item marker at the start of `s` (after the up to
// three spaces): its end offset, the kind and, for ordered items, the
// number and delimiter.
struct Marker {
  bool ordered = false;
  std::size_t end = 0;  // just after the marker character(s)
  std::uint32_t number = 0;
  char delimiter = '.';
};

// Writes `m` only on success. "12) x" gives number 12, delimiter ')' and end 3. A marker needs
// white space after it, so "-" alone or "-x" is no item.
bool item_marker(std::string_view s, Marker& m) {
  if (s.empty()) return false;
  if (s[0] == '-' || s[0] == '*' || s[0] == '+') {
    if (s.size() < 2 || !is_md_space(s[1])) return false;
    m = Marker{false, 1, 0, '.'};
    return true;
  }
  std::size_t digits = 0;
  std::uint32_t number = 0;
  // Reads up to ten digits so that a tenth is seen and refused below. The nine digits that remain
  // allowed reach 999999999, which fits the 32-bit number.
  while (digits < s.size() && digits < 10 && s[digits] >= '0' && s[digits] <= '9') {
    number = number * 10 + static_cast<std::uint32_t>(s[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits > 9 || digits + 1 >= s.size()) return false;
  if (s[digits] != '.' && s[digits] != ')') return false;
  if (!is_md_space(s[digits + 1])) return false;
  m = Marker{true, digits + 1, number, s[digits]};
  return true;
}

// Takes off one colon at each end, then wants three or more dashes: ":---:" passes, ":--:" does
// not.
bool is_delimiter_cell(std::string_view cell) {
  if (cell.starts_with(':')) cell.remove_prefix(1);
  if (cell.ends_with(':')) cell.remove_suffix(1);
  return cell.size() >= 3 && all_of_char(cell, '-');
}

}  // namespace

// ---- feeding and finishing --------------------------------------------------------

void MarkdownTree::push(std::string_view text, TreeEvents& events) {
  // Each pass takes the text up to and including one line feed. Given "a\nb", the line "a" is
  // parsed now and "b" waits in `pending` for a later push or for `finish`.
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::size_t cut = lf == std::string_view::npos ? text.size() : lf + 1;
    pending.append(text.substr(0, cut));
    text.remove_prefix(cut);
    if (lf != std::string_view::npos) {
      // The line moves into a local because `push_line` works on views of it while `pending` is
      // emptied for the next line.
      const std::string line = std::move(pending);
      pending.clear();
      push_line(line, events);
    }
  }
}

// A last line without a line feed is parsed like any other. The open nodes are then closed from
// the innermost outward, down to the root at `open[0]`, which stays.
void MarkdownTree::finish(TreeEvents& events) {
  if (!pending.empty()) {
    const std::string line = std::move(pending);
    pending.clear();
    push_line(line, events);
  }
  while (open.size() > 1) close(open.back(), events);
}

// ---- helpers ----------------------------------------------------------------------

std::uint32_t MarkdownTree::innermost_container() const {
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (is_container(nodes[*it].kind)) return *it;
  }
  return 0;
}

// The parent is the innermost container at the time of the call, so nodes that should not hold the
// new one must be closed first.
std::uint32_t MarkdownTree::create(NodeKind kind, TreeEvents& events) {
  const std::uint32_t node = push_child(kind, innermost_container());
  open.push_back(node);
  events.push_back({TreeEvent::Kind::Opened, node});
  return node;
}

// The reported range starts at the old end and therefore takes in the joining line feed: adding
// "c" to "ab" gives "ab\nc" and the range 2 to 4.
void MarkdownTree::append_text(std::uint32_t node, std::string_view text, TreeEvents& events) {
  std::string& t = nodes[node].text;
  const std::uint64_t start = t.size();
  if (!t.empty()) t += '\n';
  t += text;
  events.push_back({TreeEvent::Kind::TextAppended, node, start, t.size()});
}

void MarkdownTree::close_top_paragraph(TreeEvents& events) {
  if (open.size() > 1 && nodes[open.back()].kind == NodeKind::Paragraph) close(open.back(), events);
}

// ---- one line -----------------------------------------------------------------------

void MarkdownTree::push_line(std::string_view line, TreeEvents& events) {
  // The line feed goes first, then the carriage return before it, so both line endings leave the
  // same text.
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);

  // Continuation: outermost inward; the first refusal stops the walk.
  std::string_view rest = line;
  // The value `open.size()` means that no node refused the line. The walk starts at 1 because the
  // root accepts everything.
  std::size_t refused = open.size();
  for (std::size_t i = 1; i < open.size(); ++i) {
    const std::uint32_t n = open[i];
    MarkdownNode& node = nodes[n];
    bool ok = true;
    switch (node.kind) {
      // Takes up to three spaces, the '>' and one space after it, and leaves the remainder to the
      // nodes inside: "  > a" becomes "a".
      case NodeKind::Quote: {
        const std::size_t sp = spaces_at_most(rest, 3);
        if (sp < rest.size() && rest[sp] == '>') {
          rest.remove_prefix(sp + 1);
          if (rest.starts_with(' ')) rest.remove_prefix(1);
        } else {
          ok = false;
        }
        break;
      }
      case NodeKind::ListItem:
        // A blank line keeps the item open but reaches the inner nodes as empty text, which ends a
        // paragraph there. Other lines must be indented to the item's content and lose that
        // indent: with an indent of 2, "  more" becomes "more".
        if (is_blank(rest)) {
          rest = {};
        } else if (spaces_at_most(rest, node.content_indent) >= node.content_indent) {
          rest.remove_prefix(node.content_indent);
        } else {
          ok = false;
        }
        break;
      case NodeKind::Paragraph:
        ok = !is_blank(rest);
        break;
      case NodeKind::Table:
        ok = !is_blank(rest) && rest.find('|') != std::string_view::npos;
        break;
      // An open code block takes the line whole, so no markdown in it is read. The closing fence
      // is dropped; other lines lose at most the opening fence's indent, so with 2 a line of four
      // spaces and "x" keeps two spaces.
      case NodeKind::CodeBlock: {
        if (closes_fence(rest, static_cast<char>(node.fence_char))) {
          close(n, events);
          return;
        }
        rest.remove_prefix(spaces_at_most(rest, node.fence_indent));
        append_text(n, rest, events);
        return;
      }
      // Lists accept each line here; whether one ends is settled after the walk, once its item has
      // been closed.
      default:
        break;
    }
    if (!ok) {
      refused = i;
      break;
    }
  }

  // Underline and delimiter row of the paragraph on top.
  if (refused == open.size() && open.size() > 1) {
    // Tested before the block starts: "---" directly under paragraph text makes a level 2 heading,
    // and elsewhere it can be a rule. One '=' or '-' is enough.
    const std::uint32_t top = open.back();
    MarkdownNode& p = nodes[top];
    if (p.kind == NodeKind::Paragraph && !p.text.empty()) {
      const std::string_view t = md_trim(rest);
      if (all_of_char(t, '=') || all_of_char(t, '-')) {
        p.kind = NodeKind::SetextHeading;
        p.level = t[0] == '=' ? 1 : 2;
        // The node keeps its index and the event carries the former kind, so a reader of events
        // can convert what it holds for that node.
        events.push_back({TreeEvent::Kind::Retyped, top, 0, 0, NodeKind::Paragraph});
        close(top, events);
        return;
      }
      if (rest.find('|') != std::string_view::npos) {
        const auto cells = split_cells(rest);
        const std::size_t lf = p.text.rfind('\n');
        const std::string_view last = lf == std::string::npos ? std::string_view(p.text)
                                                               : std::string_view(p.text).substr(lf + 1);
        // Each cell must be a delimiter and the paragraph's last line must contain a '|', since
        // that line becomes the header row.
        if (!cells.empty() && std::all_of(cells.begin(), cells.end(), is_delimiter_cell) &&
            last.find('|') != std::string_view::npos) {
          to_table(top, rest, events);
          return;
        }
      }
    }
  }

  // Close what did not continue.
  if (refused < open.size()) close(open[refused], events);

  // A list whose item just ended ends unless this line is another item.
  const std::uint32_t container = innermost_container();
  // While an item continues, the innermost container is the item and not the list, so this does
  // nothing. A blank line leaves the list open, which lets items with blank lines between them
  // share one list.
  const NodeKind ck = nodes[container].kind;
  if (ck == NodeKind::BulletList || ck == NodeKind::OrderedList) {
    const std::string_view s = rest.substr(spaces_at_most(rest, 3));
    Marker m;
    if (!is_blank(s) && !item_marker(s, m)) close(container, events);
  }

  block_starts(rest, events);
}

// ---- block starts ----------------------------------------------------------------------

void MarkdownTree::block_starts(std::string_view rest, TreeEvents& events) {
  // Each pass either ends the line or strips one quote or item marker and goes round again. "> -
  // a" opens a quote, then a list with an item, then a paragraph holding "a".
  for (;;) {
    const std::size_t indent = spaces_at_most(rest, 3);
    const std::string_view s = rest.substr(indent);
    if (is_blank(s)) {
      close_top_paragraph(events);
      return;
    }
    const std::string_view t = md_trim(s);
    // Comes before the item test, as "* * *" would otherwise open a list item. Three or more of
    // one character make a rule, with white space allowed between them.
    if (t[0] == '*' || t[0] == '-' || t[0] == '_') {
      const char c = t[0];
      std::size_t count = 0;
      bool only = true;
      for (char x : t) {
        if (x == c) {
          ++count;
        } else if (!is_md_space(x)) {
          only = false;
          break;
        }
      }
      if (only && count >= 3) {
        close_top_paragraph(events);
        close(create(NodeKind::Rule, events), events);
        return;
      }
    }
    if (s[0] == '#') {
      std::size_t hashes = 0;
      while (hashes < s.size() && s[hashes] == '#') ++hashes;
      // "#" alone is an empty heading. "#x" and seven hashes fall through and can become paragraph
      // text.
      if (hashes <= 6 && (hashes == s.size() || is_md_space(s[hashes]))) {
        close_top_paragraph(events);
        const std::uint32_t h = create(NodeKind::Heading, events);
        nodes[h].level = static_cast<std::uint8_t>(hashes);
        append_text(h, md_trim(s.substr(hashes)), events);
        close(h, events);
        return;
      }
    }
    // Gets `rest` with its leading spaces, since the fence's indent is kept for trimming the code
    // lines.
    if (Fence f; opens_fence(rest, f)) {
      close_top_paragraph(events);
      const std::uint32_t code = create(NodeKind::CodeBlock, events);
      nodes[code].fence_char = static_cast<char32_t>(f.ch);
      nodes[code].info = std::string(f.info);
      nodes[code].fence_indent = f.indent;
      return;
    }
    if (s[0] == '>') {
      if (nodes[innermost_container()].kind != NodeKind::Quote) {
        close_top_paragraph(events);
        create(NodeKind::Quote, events);
      }
      rest = s.substr(1);
      if (rest.starts_with(' ')) rest.remove_prefix(1);
      continue;
    }
    if (Marker m; item_marker(s, m)) {
      const NodeKind want = m.ordered ? NodeKind::OrderedList : NodeKind::BulletList;
      const std::uint32_t c = innermost_container();
      const NodeKind ck = nodes[c].kind;
      // An open list of the same kind takes the new item. A list of the other kind is closed
      // first; in any other container a new list is nested.
      if (ck != want) {
        if (ck == NodeKind::BulletList || ck == NodeKind::OrderedList) {
          close(c, events);
        } else {
          close_top_paragraph(events);
        }
        const std::uint32_t list = create(want, events);
        if (m.ordered) {
          // Only the item that opens the list sets the number and delimiter; the numbers of later
          // items are not stored.
          nodes[list].start_number = m.number;
          nodes[list].delimiter = static_cast<char32_t>(m.delimiter);
        }
      }
      const std::uint32_t item = create(NodeKind::ListItem, events);
      // Finds the offset where the item's text begins, which later lines must be indented to: 2
      // for "- a", 4 for "12. a" and 5 for "   - a".
      std::size_t content = indent + m.end;
      while (content < rest.size() && is_md_space(rest[content])) ++content;
      nodes[item].content_indent = std::max<std::size_t>(content, 2);
      std::string_view after = rest.substr(std::min(content, rest.size()));
      // A task box is read after `content_indent` is set and does not widen it: "- [x] done" keeps
      // an indent of 2. Task is 1 for an empty box and 2 for a ticked one.
      if (after.size() >= 4 && after[0] == '[' && (after[1] == ' ' || after[1] == 'x' || after[1] == 'X') &&
          after[2] == ']' && is_md_space(after[3])) {
        nodes[item].task = after[1] == ' ' ? 1 : 2;
        after.remove_prefix(3);
        while (!after.empty() && is_md_space(after.front())) after.remove_prefix(1);
      }
      // The item's text goes round the loop again and may itself start a heading, a quote or a
      // nested list.
      rest = after;
      continue;
    }
    const std::uint32_t c = innermost_container();
    if (nodes[c].kind == NodeKind::Table && s.find('|') != std::string_view::npos) {
      add_row(c, s, events);
      return;
    }
    if (open.size() <= 1 || nodes[open.back()].kind != NodeKind::Paragraph) create(NodeKind::Paragraph, events);
    // Appends `rest` and not `s`, so leading spaces stay in the paragraph's text.
    append_text(open.back(), rest, events);
    return;
  }
}

// ---- tables -------------------------------------------------------------------------------

void MarkdownTree::add_row(std::uint32_t table, std::string_view line, TreeEvents& events) {
  const std::uint32_t row = push_child(NodeKind::TableRow, table);
  // Only the row enters `open`, for `close` to take off again. The cells never do, so the loop
  // sets their closed flag and sends their events itself.
  open.push_back(row);
  events.push_back({TreeEvent::Kind::Opened, row});
  for (std::string_view cell : split_cells(line)) {
    const std::uint32_t c = push_child(NodeKind::TableCell, row);
    events.push_back({TreeEvent::Kind::Opened, c});
    nodes[c].text = std::string(cell);
    events.push_back({TreeEvent::Kind::TextAppended, c, 0, cell.size()});
    nodes[c].closed = true;
    events.push_back({TreeEvent::Kind::Closed, c});
  }
  close(row, events);
}

// The paragraph node turns into the table and keeps its index and its place in `open`, so
// following lines continue it. From "intro\n| a | b |", "intro" moves to a new closed paragraph
// inserted before the table and the last line becomes the header.
void MarkdownTree::to_table(std::uint32_t p, std::string_view delimiter_row, TreeEvents& events) {
  // `header` and `before` are views into this local string, so they stay valid while nodes are
  // inserted and changed.
  std::string text = std::move(nodes[p].text);
  nodes[p].text.clear();
  std::string_view header = text;
  if (const std::size_t lf = text.rfind('\n'); lf != std::string::npos) {
    const std::string_view before = std::string_view(text).substr(0, lf);
    header = std::string_view(text).substr(lf + 1);
    if (!before.empty()) {
      const std::uint32_t q = insert_child(NodeKind::Paragraph, nodes[p].parent, p);
      events.push_back({TreeEvent::Kind::Opened, q});
      nodes[q].text = std::string(before);
      events.push_back({TreeEvent::Kind::TextAppended, q, 0, before.size()});
      nodes[q].closed = true;
      events.push_back({TreeEvent::Kind::Closed, q});
    }
  }
  nodes[p].kind = NodeKind::Table;
  events.push_back({TreeEvent::Kind::Retyped, p, 0, 0, NodeKind::Paragraph});
  for (std::string_view cell : split_cells(delimiter_row)) {
    const bool left = cell.starts_with(':');
    const bool right = cell.size() > 0 && cell.ends_with(':') && !(cell.size() == 1 && left);
    // Alignment codes: 0 for "---", 1 for ":---", 2 for ":---:" and 3 for "---:".
    nodes[p].alignments.push_back(left && right ? 2 : left ? 1 : right ? 3 : 0);
  }
  // The header row is added last, so its events come after the one that turns its parent into a
  // table.
  add_row(p, header, events);
}

}  // namespace markdown
