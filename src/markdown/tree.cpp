/*
 * Grows the markdown node tree and recognises the line shapes its block parser relies on. Nodes
 * live in one vector and refer to each other by index, while a stack of open indices tracks the
 * path from the Document to the innermost open block. Closing a node pops that stack and appends
 * events for whoever mirrors the tree. The line helpers return views into the line they are given,
 * so their results last only as long as that text.
 */
#include "markdown/tree.hpp"

#include <algorithm>

namespace markdown {

bool is_container(NodeKind kind) {
  switch (kind) {
    case NodeKind::Document:
    case NodeKind::Quote:
    case NodeKind::BulletList:
    case NodeKind::OrderedList:
    case NodeKind::ListItem:
    case NodeKind::Table:
    case NodeKind::TableRow:
      return true;
    default:
      return false;
  }
}

MarkdownTree::MarkdownTree() {
  nodes.emplace_back();
  open.push_back(0);
}

std::uint32_t MarkdownTree::push_child(NodeKind kind, std::uint32_t parent) {
  const auto index = static_cast<std::uint32_t>(nodes.size());
  MarkdownNode n;
  n.kind = kind;
  n.parent = parent;
  nodes.push_back(std::move(n));
  // The parent is looked up only after the push, since growing the vector may move every node and
  // leave an earlier reference dangling.
  nodes[parent].children.push_back(index);
  return index;
}

std::uint32_t MarkdownTree::insert_child(NodeKind kind, std::uint32_t parent, std::uint32_t before) {
  const auto index = static_cast<std::uint32_t>(nodes.size());
  MarkdownNode n;
  n.kind = kind;
  n.parent = parent;
  nodes.push_back(std::move(n));
  auto& children = nodes[parent].children;
  children.insert(std::find(children.begin(), children.end(), before), index);
  return index;
}

void MarkdownTree::close(std::uint32_t node, TreeEvents& events) {
  // A second close adds no event, so a node is reported closed at most once.
  if (nodes[node].closed) return;
  nodes[node].closed = true;
  if (const auto it = std::find(open.begin(), open.end(), node); it != open.end()) {
    // With 0, 2, 5 open, closing 2 reports 5 and then 2, and leaves 0. Nodes already marked closed
    // are popped without an event.
    while (open.back() != node) {
      const std::uint32_t top = open.back();
      open.pop_back();
      if (!nodes[top].closed) {
        nodes[top].closed = true;
        events.push_back({TreeEvent::Kind::Closed, top});
      }
    }
    open.pop_back();
  }
  events.push_back({TreeEvent::Kind::Closed, node});
}

std::vector<std::vector<std::uint32_t>> MarkdownTree::table_rows(const std::vector<std::uint32_t>& children) const {
  std::vector<std::vector<std::uint32_t>> out;
  for (std::uint32_t c : children) {
    if (nodes[c].kind == NodeKind::TableRow) out.push_back(nodes[c].children);
  }
  return out;
}

bool is_md_space(char c) { return c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

std::string_view md_trim(std::string_view s) {
  while (!s.empty() && is_md_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_md_space(s.back())) s.remove_suffix(1);
  return s;
}

// "| a | b |" gives "a" and "b"; an empty line gives one empty cell, never an empty list.
std::vector<std::string_view> split_cells(std::string_view line) {
  std::string_view s = md_trim(line);
  if (s.starts_with('|')) s.remove_prefix(1);
  if (s.ends_with('|')) s.remove_suffix(1);
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t bar = s.find('|');
    out.push_back(md_trim(s.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    s.remove_prefix(bar + 1);
  }
  return out;
}

namespace {

std::size_t leading_spaces(std::string_view s, std::size_t max) {
  std::size_t n = 0;
  while (n < s.size() && n < max && s[n] == ' ') ++n;
  return n;
}

}  // namespace

bool opens_fence(std::string_view line, Fence& out) {
  const std::size_t indent = leading_spaces(line, 3);
  // A fourth leading space stays in s, so its first character is no fence character and the line
  // is refused.
  const std::string_view s = line.substr(indent);
  if (s.empty() || (s[0] != '`' && s[0] != '~')) return false;
  std::size_t run = 0;
  while (run < s.size() && s[run] == s[0]) ++run;
  if (run < 3) return false;
  const std::string_view rest = s.substr(run);
  // This refuses a line such as "```a```", whose rest still holds backticks.
  if (rest.find('`') != std::string_view::npos) return false;
  out = Fence{s[0], run, indent, md_trim(rest)};
  return true;
}

bool closes_fence(std::string_view line, char ch) {
  const std::string_view s = line.substr(leading_spaces(line, 3));
  std::size_t run = 0;
  while (run < s.size() && s[run] == ch) ++run;
  if (run < 3) return false;
  return md_trim(s.substr(run)).empty();
}

}  // namespace markdown
