/*
 * Feeds Markdown text to MarkdownTree and checks the tree, its events and its stack of open nodes.
 * Most tree checks go through parse, which pushes the text, finishes it and has dump print the
 * nodes as one string. The others push in steps to see what waits for a newline, which events each
 * push adds, and whether the way a text is cut changes the result. The last ones use very long and
 * random input to check that the tree stays consistent.
 */
#include <gtest/gtest.h>

#include <random>

#include "markdown/tree.hpp"

namespace markdown {
namespace {

// Indexed by the enum's value, so the names must keep NodeKind's order, and a new kind needs an
// entry or the read runs past the array.
const char* name(NodeKind k) {
  static const char* kNames[] = {"Doc", "P", "H", "SH", "Code", "Rule", "Quote", "UL", "OL", "LI", "Table", "Row", "Cell"};
  return kNames[static_cast<int>(k)];
}

// A compact rendering of the tree: Kind[attrs]"text"{children}, iterative.
std::string dump(const MarkdownTree& t) {
  std::string out;
  // One node on the way down and the index of its next child to print; the vector of these stands
  // in for recursion.
  struct Frame {
    std::uint32_t node;
    std::size_t next;
  };
  std::vector<Frame> stack{{0, 0}};
  out += "Doc{";
  while (!stack.empty()) {
    // This reference dies when push_back below grows the stack, so f must not be used after it.
    Frame& f = stack.back();
    const MarkdownNode& n = t.nodes[f.node];
    if (f.next == n.children.size()) {
      out += "}";
      stack.pop_back();
      continue;
    }
    const std::uint32_t c = n.children[f.next++];
    const MarkdownNode& m = t.nodes[c];
    // next has already moved on, so a value above 1 means an earlier sibling was printed and a
    // comma is due.
    if (f.next > 1) out += ",";
    out += name(m.kind);
    if (m.level) out += std::to_string(m.level);
    if (m.kind == NodeKind::OrderedList) out += "#" + std::to_string(m.start_number) + static_cast<char>(m.delimiter);
    // 0 is no task, 2 is a checked one, and any other value prints as unchecked.
    if (m.task) out += m.task == 2 ? "[x]" : "[ ]";
    if (!m.info.empty()) out += "<" + m.info + ">";
    if (!m.alignments.empty()) {
      out += "<";
      // One digit a column, as the cases show: 0 for plain dashes, 1 for left, 2 for centred, 3
      // for right.
      for (auto a : m.alignments) out += std::to_string(a);
      out += ">";
    }
    // A code block prints its quotes even when empty, so a lone opening fence shows as Code"".
    if (!m.text.empty() || m.kind == NodeKind::CodeBlock) out += "\"" + m.text + "\"";
    out += "{";
    stack.push_back({c, 0});
  }
  return out;
}

// finish handles a last line without a newline and closes the open nodes; the events are dropped,
// as only the tree is compared.
std::string parse(std::string_view text) {
  MarkdownTree t;
  TreeEvents ev;
  t.push(text, ev);
  t.finish(ev);
  return dump(t);
}

TEST(MarkdownParser, BlockKindsAndDifferencesFromCommonMark) {
  struct Case {
    std::string_view source;
    std::string_view tree;
  };
  // Line breaks inside the raw strings are part of the expected text, so those continuation lines
  // must stay at column 0. Table rows are not fitted to the header: "1|2|3" under two columns
  // keeps three cells.
  const Case cases[] = {
      {"# Title\n", R"(Doc{H1"Title"{}})"},
      {"####### seven\n", R"(Doc{P"####### seven"{}})"},
      {"#nospace\n", R"(Doc{P"#nospace"{}})"},
      {"## closing ##\n", R"(Doc{H2"closing ##"{}})"},
      {"Title\n===\n", R"(Doc{SH1"Title"{}})"},
      {"Title\n-\n", R"(Doc{SH2"Title"{}})"},
      {"Title\n***\n", R"(Doc{P"Title"{},Rule{}})"},
      {"a\nb\n\nc\n", R"(Doc{P"a
b"{},P"c"{}})"},
      {"- a\n- b\n", R"(Doc{UL{LI{P"a"{}},LI{P"b"{}}}})"},
      {"- a\n1. b\n", R"(Doc{UL{LI{P"a"{}}},OL#1.{LI{P"b"{}}}})"},
      {"3) x\n", R"(Doc{OL#3){LI{P"x"{}}}})"},
      {"- a\n  b\n", R"(Doc{UL{LI{P"a
b"{}}}})"},
      {"- a\nb\n", R"(Doc{UL{LI{P"a"{}}},P"b"{}})"},
      {"- [x] done\n- [ ] todo\n- [x]\n", R"(Doc{UL{LI[x]{P"done"{}},LI[ ]{P"todo"{}},LI{P"[x]"{}}}})"},
      {"- a\n  - b\n", R"(Doc{UL{LI{P"a"{},UL{LI{P"b"{}}}}}})"},
      {"````js\nx\n```\ny\n", R"(Doc{Code<js>"x"{},P"y"{}})"},
      {"```a`b\n", R"(Doc{P"```a`b"{}})"},
      {"  ```\n   x\n  y\n```\n", R"(Doc{Code" x
y"{}})"},
      {"```\n", R"(Doc{Code""{}})"},
      {"    indented\n", R"(Doc{P"    indented"{}})"},  // no indented code blocks
      {"> q\nlazy\n", R"(Doc{Quote{P"q"{}},P"lazy"{}})"},  // no lazy continuation
      {"> > nested\n", R"(Doc{Quote{P"nested"{}}})"},      // quote markers collapse
      {"> # h\n> - i\n", R"(Doc{Quote{H1"h"{},UL{LI{P"i"{}}}}})"},
      {"a | b\n---|:---:\n", R"(Doc{Table<02>{Row{Cell"a"{},Cell"b"{}}}})"},
      {"x\na | b\n|:---|---:|\n1|2|3\nafter\n",
       R"(Doc{P"x"{},Table<13>{Row{Cell"a"{},Cell"b"{}},Row{Cell"1"{},Cell"2"{},Cell"3"{}}},P"after"{}})"},
      {"a b\n---|---\n", R"(Doc{P"a b
---|---"{}})"},
      {"a | b\n--|---\n", R"(Doc{P"a | b
--|---"{}})"},
      {"* * *\n_ _ _\n", R"(Doc{Rule{},Rule{}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.source), c.tree) << c.source;
}

TEST(MarkdownParser, PartialLinesWaitAndEventsTellWhatChanged) {
  MarkdownTree t;
  TreeEvents ev;
  t.push("# Ti", ev);
  EXPECT_TRUE(ev.empty());
  // Without a newline the line could still change, so it waits in pending and creates no node.
  EXPECT_EQ(t.pending, "# Ti");
  t.push("tle\n", ev);
  EXPECT_EQ(t.pending, "");
  ASSERT_EQ(t.nodes.size(), 2u);
  EXPECT_EQ(t.nodes[1].text, "Title");
  using K = TreeEvent::Kind;
  EXPECT_EQ(ev, (TreeEvents{{K::Opened, 1}, {K::TextAppended, 1, 0, 5}, {K::Closed, 1}}));

  // push appends to the event list, so it is cleared to leave just what the next push adds.
  ev.clear();
  t.push("a\nb\n", ev);
  // The second range, 1 to 3, covers the joining newline as well as the "b". There is no Closed
  // event yet, because a following "===" can still turn the paragraph into a heading.
  EXPECT_EQ(ev, (TreeEvents{{K::Opened, 2}, {K::TextAppended, 2, 0, 1}, {K::TextAppended, 2, 1, 3}}));
  ev.clear();
  t.push("===\n", ev);
  // The node keeps its index 2, and the event carries the kind it had before.
  EXPECT_EQ(ev, (TreeEvents{{K::Retyped, 2, 0, 0, NodeKind::Paragraph}, {K::Closed, 2}}));
}

TEST(MarkdownTree, CloseOrderAndInsertChild) {
  MarkdownTree t;
  TreeEvents ev;
  t.push("> - item\n", ev);
  // Quote(1) > UL(2) > LI(3) > P(4), all open.
  ASSERT_EQ(t.open.size(), 5u);
  ev.clear();
  t.close(1, ev);
  using K = TreeEvent::Kind;
  // Children close before their parents, and the Document stays open, which is why the same call
  // afterwards yields no events.
  EXPECT_EQ(ev, (TreeEvents{{K::Closed, 4}, {K::Closed, 3}, {K::Closed, 2}, {K::Closed, 1}}));
  ev.clear();
  t.close(1, ev);
  EXPECT_TRUE(ev.empty());
  const auto i = t.insert_child(NodeKind::Paragraph, 0, 99);
  EXPECT_EQ(t.nodes[0].children.back(), i);
  // The last argument is not a zero-based position: 1 puts the node in front of the quote, which
  // is node 1, while 99 above put one at the end.
  const auto j = t.insert_child(NodeKind::Paragraph, 0, 1);
  EXPECT_EQ(t.nodes[0].children.front(), j);
}

TEST(MarkdownParser, PiecesOfAnySizeGiveTheSameTree) {
  const std::string doc =
      "# Heading\r\nSome *text* with | bars\nmore\n\n- [ ] task one\n- [x] task two\n  continued\n1. one\n2. two\n"
      "> quoted\n> > again\n\n```cpp\nint x;\n```js\n```\nname | value\n:--|--:\na | 1\nb | 2\n\nTitle\n---\n* * *\n"
      "tail without newline";
  MarkdownTree whole;
  TreeEvents whole_events;
  whole.push(doc, whole_events);
  whole.finish(whole_events);
  // A fixed seed repeats the same cuts on each run, so a failing round can be reproduced.
  std::mt19937 rng(20261217);
  for (int round = 0; round < 200; ++round) {
    MarkdownTree t;
    TreeEvents ev;
    std::size_t at = 0;
    while (at < doc.size()) {
      // A length of 0 is wanted too: an empty push must change nothing. Cuts can also fall between
      // "\r" and "\n" or inside a fence marker.
      const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 17)(rng);
      t.push(std::string_view(doc).substr(at, n), ev);
      // This may step past the end on the last piece; substr has already shortened that piece, and
      // the loop then stops.
      at += n;
    }
    t.finish(ev);
    ASSERT_EQ(dump(t), dump(whole)) << round;
    // Events must match as well, so a cut inside a line may not split its TextAppended in two.
    ASSERT_EQ(ev, whole_events) << round;
  }
  // The fence stays one block through the "```js" line inside it.
  EXPECT_NE(dump(whole).find(R"(Code<cpp>"int x;
```js"{})"), std::string::npos) << dump(whole);
}

TEST(MarkdownParser, DeepNestingCostsNoStack) {
  std::string deep;
  // The indent climbs from 0 to 78 spaces in steps of two and then drops back, so lists nest up to
  // 40 items deep and close again, 500 times over.
  for (int i = 0; i < 20000; ++i) deep += std::string(static_cast<std::size_t>(i % 40) * 2, ' ') + "- x\n";
  MarkdownTree t;
  TreeEvents ev;
  t.push(deep, ev);
  t.finish(ev);
  EXPECT_EQ(t.open.size(), 1u);
  const std::string d = dump(t);  // iterative
  EXPECT_GT(d.size(), 20000u);
}

}  // namespace
}  // namespace markdown

namespace markdown {
namespace {

// Random lines over the syntax's own characters: the parser must never fail
// or break its invariants (the Document open at the bottom, only open nodes
// on the stack, children pointing back at their parent).
TEST(MarkdownParser, RandomSyntaxKeepsTheTreeConsistent) {
  // The newline appears twice to make it likelier, which keeps lines short and starts more blocks.
  const std::string alphabet = "-*+_#>`~|: x[]X1.)=\t\r\n\n ab";
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    std::string doc;
    const int n = std::uniform_int_distribution<int>(0, 300)(rng);
    for (int i = 0; i < n; ++i) doc += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    MarkdownTree t;
    TreeEvents ev;
    t.push(doc, ev);
    // Checked before finish, while nodes may still be open; afterwards just the Document is left
    // on the stack.
    ASSERT_EQ(t.open.front(), 0u);
    for (std::uint32_t o : t.open) ASSERT_FALSE(t.nodes[o].closed) << doc;
    t.finish(ev);
    ASSERT_EQ(t.open, (std::vector<std::uint32_t>{0}));
    for (std::uint32_t i = 0; i < t.nodes.size(); ++i) {
      // Checks the links from both ends: a child listed by node i must name i as its parent.
      for (std::uint32_t c : t.nodes[i].children) ASSERT_EQ(t.nodes[c].parent, i) << doc;
      // Node 0 is the Document, which stays on the open stack even after finish, so it is left
      // out.
      if (i > 0) {
        ASSERT_TRUE(t.nodes[i].closed) << doc;
      }
    }
  }
}

}  // namespace
}  // namespace markdown
