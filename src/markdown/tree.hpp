#pragma once
// The block structure of one markdown document, built line by line while
// text streams in. The block parser (parser.cpp) creates, fills and closes
// nodes; the markdown body keeps one laid-out block per node and learns what
// changed from the `TreeEvent`s every push appends.
//
// Nodes are never removed or moved: an index is stable for the tree's life,
// and a node changes kind only when a paragraph becomes a setext heading or
// a table. A plain value of the frame thread. Walks over the tree are
// iterative (deep nesting from outside text costs no stack).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

enum class NodeKind : std::uint8_t {
  Document = 0,
  Paragraph = 1,
  Heading = 2,
  SetextHeading = 3,
  CodeBlock = 4,
  Rule = 5,
  Quote = 6,
  BulletList = 7,
  OrderedList = 8,
  ListItem = 9,
  Table = 10,
  TableRow = 11,
  TableCell = 12,
};

// Kinds new blocks are placed into.
bool is_container(NodeKind kind);

struct MarkdownNode {
  std::vector<std::uint32_t> children;
  std::string text;
  std::string info;                      // a code block's language
  std::vector<std::uint8_t> alignments;  // a table's: 0 none, 1 left, 2 center, 3 right
  std::uint64_t fence_indent = 0;
  std::uint64_t content_indent = 0;      // a list item's continuation indent
  char32_t fence_char = U'`';
  char32_t delimiter = U'.';
  std::uint32_t parent = 0;
  std::uint32_t start_number = 1;
  bool closed = false;
  std::uint8_t task = 0;  // 0 none, 1 unchecked, 2 checked
  NodeKind kind = NodeKind::Document;
  std::uint8_t level = 0;
};

struct TreeEvent {
  enum class Kind : std::uint8_t { Opened, Closed, TextAppended, Retyped };
  Kind kind = Kind::Opened;
  std::uint32_t node = 0;
  std::uint64_t start = 0, end = 0;       // TextAppended: the appended byte range
  NodeKind old_kind = NodeKind::Document;  // Retyped
  friend bool operator==(const TreeEvent&, const TreeEvent&) = default;
};
using TreeEvents = std::vector<TreeEvent>;

class MarkdownTree {
 public:
  std::vector<MarkdownNode> nodes;   // index 0 is the Document
  std::vector<std::uint32_t> open;   // innermost last; the Document at the bottom
  std::string pending;               // the partial last line

  MarkdownTree();

  std::uint32_t push_child(NodeKind kind, std::uint32_t parent);
  // Inserted just before `before` among the parent's children; at the end
  // when `before` is not one of them.
  std::uint32_t insert_child(NodeKind kind, std::uint32_t parent, std::uint32_t before);
  // Closes the node and, first, every open node above it (innermost first).
  void close(std::uint32_t node, TreeEvents& events);

  // Feeds a chunk: every complete line is parsed; a partial one waits.
  void push(std::string_view text, TreeEvents& events);
  // Parses what is pending as a last line and closes all but the Document.
  void finish(TreeEvents& events);
  // Parses one complete line (a trailing LF, then CR, is dropped).
  void push_line(std::string_view line, TreeEvents& events);

  // The cell lists of the TableRow children, in order.
  std::vector<std::vector<std::uint32_t>> table_rows(const std::vector<std::uint32_t>& children) const;

 private:
  std::uint32_t innermost_container() const;
  std::uint32_t create(NodeKind kind, TreeEvents& events);
  void append_text(std::uint32_t node, std::string_view text, TreeEvents& events);
  void close_top_paragraph(TreeEvents& events);
  void block_starts(std::string_view rest, TreeEvents& events);
  void add_row(std::uint32_t table, std::string_view line, TreeEvents& events);
  void to_table(std::uint32_t paragraph, std::string_view delimiter_row, TreeEvents& events);
};

// Whitespace of the block rules: TAB, VT, FF, CR, space (not LF).
bool is_md_space(char c);
std::string_view md_trim(std::string_view s);
// The cells of a pipe row: trimmed, one leading and one trailing '|'
// removed, split at every '|', each piece trimmed.
std::vector<std::string_view> split_cells(std::string_view line);

// A fence opener: the run character and its length, after at most three
// spaces, when the line opens (or closes) a fence. Shared with the pane's
// chunker so it splits blocks exactly where the parser does.
struct Fence {
  char ch = '`';
  std::size_t length = 0;
  std::size_t indent = 0;
  std::string_view info;  // the rest after the run, trimmed
};
// A line that opens a fence: three or more backticks or tildes, and no
// backtick in the rest.
bool opens_fence(std::string_view line, Fence& out);
// A line that closes a fence of `ch`: at most three spaces, three or more
// `ch`, then only whitespace.
bool closes_fence(std::string_view line, char ch);

}  // namespace markdown
