#include "hub/inspect.hpp"

#include <gtest/gtest.h>

#include "markdown/style.hpp"
#include "markdown/tree.hpp"
#include "text-engine/testing/fonts.hpp"

namespace hub {
namespace {

using inspect::make_payload;

std::vector<std::pair<int, std::string>> rows_of(const inspect::TreeModel& t) {
  std::vector<std::pair<int, std::string>> out;
  for (const auto& r : t.rows()) out.emplace_back(r.depth, r.label);
  return out;
}

TEST(InspectForms, TreeRowsSortObjectKeysAndKeepScalarsAsJson) {
  auto v = make_payload("{\"b\":[1,true],\"a\":{\"x\":null}}").second;
  ASSERT_TRUE(v);
  EXPECT_EQ(rows_of(inspect::build_tree(*v)),
            (std::vector<std::pair<int, std::string>>{
                {0, "$ {2}"}, {1, "a {1}"}, {2, "x: null"}, {1, "b [2]"}, {2, "0: 1"}, {2, "1: true"}}));
  EXPECT_EQ(rows_of(inspect::build_tree(*make_payload("[1,2,3]").second)),
            (std::vector<std::pair<int, std::string>>{{0, "$ [3]"}, {1, "0: 1"}, {1, "1: 2"}, {1, "2: 3"}}));
  EXPECT_EQ(inspect::build_tree(*make_payload("{\"k\":\"abc\"}").second).rows()[1].label, "k: \"abc\"");
  EXPECT_EQ(inspect::build_tree(*make_payload("[]").second).tree->level_title(), "node");
  // Scalars and containers keep the key order among siblings (the grid's
  // tree would otherwise put every container before every scalar), and
  // siblings whose labels could read alike never merge.
  EXPECT_EQ(rows_of(inspect::build_tree(*make_payload("{\"c\":[],\"a\":1,\"b\":{}}").second)),
            (std::vector<std::pair<int, std::string>>{{0, "$ {3}"}, {1, "a: 1"}, {1, "b {0}"}, {1, "c [0]"}}));
  EXPECT_EQ(inspect::build_tree(*make_payload("[1,1,1]").second).rows().size(), 4u);
  // The grid names each row by its labels from "$" down.
  EXPECT_EQ(inspect::build_tree(*make_payload("{\"a\":{\"x\":2}}").second).rows()[2].path,
            std::string("$ {1}\x1f" "a {1}\x1f" "x: 2"));
}

TEST(InspectForms, OnlyObjectsAndArraysHaveAStructuredValue) {
  for (auto text : {"not json", "\"s\"", "12", "null", "{", "[1] x"}) EXPECT_FALSE(make_payload(text).second) << text;
  EXPECT_TRUE(make_payload(" {} ").second);
  EXPECT_EQ(*make_payload("abc").first, "abc");
  // Nested past the reader's limit: no value, no crash.
  EXPECT_FALSE(make_payload(std::string(129, '[') + std::string(129, ']')).second);
  EXPECT_TRUE(make_payload(std::string(127, '[') + std::string(127, ']')).second);
}

TEST(InspectForms, RawFenceOutgrowsEveryBacktickRunOfThePayload) {
  EXPECT_EQ(inspect::raw_markdown(""), "```\n\n```");
  EXPECT_EQ(inspect::raw_markdown("````x"), "`````\n````x\n`````");
  EXPECT_EQ(inspect::raw_markdown("``a\n`b"), "```\n``a\n`b\n```");
  EXPECT_EQ(inspect::raw_markdown("a\r\n````x"), "`````\na\r\n````x\n`````");
  // An indented run counts too: it could close the block otherwise.
  EXPECT_TRUE(inspect::raw_markdown("{\n  ````json\n}").starts_with("`````\n"));
  EXPECT_TRUE(inspect::raw_markdown("{\n   ````json\n}").starts_with("`````\n"));
  EXPECT_TRUE(inspect::raw_markdown("{\n    ````\n}").starts_with("```\n"));  // four spaces: code, not a fence
  // A bare run (nothing but white space after it, up to three spaces before)
  // ends any backtick block in our reader, however long its fence: tildes.
  EXPECT_EQ(inspect::raw_markdown("a\r\n````"), "~~~\na\r\n````\n~~~");
  EXPECT_TRUE(inspect::raw_markdown("{\n  ````\n}").starts_with("~~~\n"));
  EXPECT_TRUE(inspect::raw_markdown("{\n   ```` \n}").starts_with("~~~\n"));
  // Bare runs of both kinds: no fence holds; the backtick one stays.
  EXPECT_TRUE(inspect::raw_markdown("```\n~~~").starts_with("````\n"));
}

// Raw must show the payload verbatim as one code block of our markdown
// reader, which ends a block at any bare run of three fence characters
// whatever the opening fence's length: a payload with such a backtick line
// goes inside tildes.
TEST(InspectForms, RawPayloadRendersAsOneVerbatimBlock) {
  const std::string payloads[] = {
      "{\n  ````\n  \"a\": 1\n}",  // an indented bare run, longer than three
      "```",                         // the whole payload is a closing line
      "a\n\n```` \t\nb",             // trailing blanks after the run, and an empty line
      "````x\n```` y",                // runs followed by text close nothing
      "~~~\n``",                      // a bare tilde line in a backtick fence
      "",
  };
  for (const std::string& payload : payloads) {
    markdown::MarkdownBody body(std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light()));
    body.set_text(inspect::raw_markdown(payload));
    body.finish();
    int code_blocks = 0, others = 0;
    for (const auto& n : body.tree().nodes) {
      if (n.kind == markdown::NodeKind::CodeBlock) {
        ++code_blocks;
        EXPECT_EQ(n.text, payload) << payload;
      } else if (n.kind != markdown::NodeKind::Document) {
        ++others;
      }
    }
    EXPECT_EQ(code_blocks, 1) << payload;
    EXPECT_EQ(others, 0) << payload;
  }
  // Only where no backtick fence could hold does the fence change.
  EXPECT_EQ(inspect::raw_markdown("```"), "~~~\n```\n~~~");
  EXPECT_EQ(inspect::raw_markdown("~~~\n``"), "```\n~~~\n``\n```");
}

TEST(InspectForms, HeaderLine) {
  EventHeader h{3, "ann", "fill", 7, -60000};
  EXPECT_EQ(inspect::header_line(h), "#7 \u00b7 ann \u00b7 fill \u00b7 23:59 \u00b7 resolves #3");
  h.resolves.reset();
  h.time = 3599999;  // 00:59:59.999
  EXPECT_EQ(inspect::header_line(h), "#7 \u00b7 ann \u00b7 fill \u00b7 00:59");
  h.time = -1;
  EXPECT_EQ(inspect::header_line(h), "#7 \u00b7 ann \u00b7 fill \u00b7 23:59");
}

TEST(InspectForms, PrepareBuildsTheFormOfTheTab) {
  auto [payload, value] = make_payload("{\"a\":{\"b\":1}}");
  inspect::PrepareRequest r;
  r.payload = payload;
  r.tree_value = value;
  r.theme = std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  r.serial = 9;
  r.tab = inspect::kTree;
  r.disclosure = std::make_shared<const inspect::Disclosure>(inspect::Disclosure{std::string("$ {1}\x1f" "a {1}")});
  r.disclosure_setting = 5;
  auto tree = inspect::prepare(r, test_fonts());
  ASSERT_TRUE(tree.tree);
  EXPECT_FALSE(tree.document);
  EXPECT_EQ(tree.serial, 9u);
  // The user's closed row stays closed in the fresh tree's row index, which
  // is tagged with the expansion it was built for.
  ASSERT_TRUE(tree.tree->rank);
  EXPECT_EQ(tree.tree->generation, 5u);
  EXPECT_EQ(tree.tree->visible(), (std::vector<std::string>{"$ {1}", "a {1}"}));
  r.tab = inspect::kRaw;
  r.wrap_width = 300;
  auto raw = inspect::prepare(r, test_fonts());
  ASSERT_TRUE(raw.document);
  EXPECT_EQ(raw.document->laid_out_width(), 300);
  EXPECT_EQ(raw.wrap_width, 300);
  EXPECT_FALSE(raw.failed);
  r.tab = inspect::kData;
  auto data = inspect::prepare(r, test_fonts());
  EXPECT_FALSE(data.document || data.tree);
}

struct PaneFixture : ::testing::Test {
  std::shared_ptr<const markdown::MarkdownStyle> theme =
      std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  InspectPane pane{theme};
  void open(std::string_view payload, bool data = false) {
    pane.open_event(EventHeader{std::nullopt, "ann", "message", 42, 0});
    auto [p, v] = make_payload(payload);
    pane.set_payload(p, v, data);
  }
};

TEST_F(PaneFixture, TitleAndTheOpeningTab) {
  EXPECT_EQ(pane.title(), "Event");
  pane.layout({0, 0, 600, 400});
  open("{\"a\":1}");
  EXPECT_EQ(pane.title(), "Event #42 \u2014 message");
  EXPECT_EQ(pane.tab(), inspect::kRaw);
  open("plain *text*");
  EXPECT_EQ(pane.tab(), inspect::kRendered);
  EXPECT_TRUE(pane.has_markdown());
  open("[1]", true);
  EXPECT_EQ(pane.tab(), inspect::kData);
  pane.open_event(EventHeader{std::nullopt, "ann", "next", 43, 0});
  EXPECT_EQ(pane.tab(), inspect::kRendered);
}

TEST_F(PaneFixture, UnavailableTabsCannotBeChosen) {
  pane.layout({0, 0, 600, 400});
  open("no json");
  const auto tree = pane.tab_rect(inspect::kTree);
  EXPECT_FALSE(pane.pointer_down(tree.x + 2, tree.y + 2));
  EXPECT_EQ(pane.tab(), inspect::kRendered);
  const auto raw = pane.tab_rect(inspect::kRaw);
  EXPECT_TRUE(pane.pointer_down(raw.x + 2, raw.y + 2));
  EXPECT_EQ(pane.tab(), inspect::kRaw);
}

TEST_F(PaneFixture, TabGeometry) {
  pane.layout({0, 0, 200, 300});
  EXPECT_NEAR(pane.tab_rect(0).width, 47.62f, 0.01f);
  EXPECT_NEAR(pane.tab_rect(1).x - pane.tab_rect(0).x, 47.62f + 6, 0.01f);
  pane.layout({0, 0, 320, 300});
  EXPECT_FLOAT_EQ(pane.tab_rect(0).width, 76);
  EXPECT_FLOAT_EQ(pane.content_rect().y, 44 + 34 + 8);
  EXPECT_FLOAT_EQ(pane.wrap_width(), 320 - 20 - 12);
}

TEST_F(PaneFixture, AsyncResultsAreAdoptedOnlyForTheCurrentSerialAndWidth) {
  pane.set_async(true);
  pane.layout({0, 0, 600, 400});
  open("hello");
  auto request = pane.take_request();
  ASSERT_TRUE(request);
  EXPECT_FALSE(pane.take_request());  // asked already
  EXPECT_EQ(request->tab, inspect::kRendered);
  EXPECT_FALSE(request->disclosure);
  EXPECT_FALSE(pane.has_markdown());  // nothing laid out on the frame thread

  // The window grew: the old width's result is handed back, a new request
  // goes out.
  pane.layout({0, 0, 800, 400});
  auto stale = pane.adopt(inspect::prepare(*request, test_fonts()));
  EXPECT_TRUE(stale);
  EXPECT_EQ(pane.stale_results(), 1u);
  auto wide = pane.take_request();
  ASSERT_TRUE(wide);
  EXPECT_FLOAT_EQ(wide->wrap_width, 800 - 20 - 12);

  // The user switched tabs meanwhile: the result's serial is old.
  const auto raw = pane.tab_rect(inspect::kRaw);
  pane.pointer_down(raw.x + 2, raw.y + 2);
  EXPECT_TRUE(pane.adopt(inspect::prepare(*wide, test_fonts())));
  EXPECT_EQ(pane.stale_results(), 2u);
  auto current = pane.take_request();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->tab, inspect::kRaw);
  EXPECT_FALSE(pane.adopt(inspect::prepare(*current, test_fonts())));
  EXPECT_TRUE(pane.has_markdown());
  EXPECT_FALSE(pane.take_request());  // adopted: nothing more to ask

  // A failed result shows the failure until the next change.
  pane.open_event(EventHeader{});
  pane.set_payload(make_payload("x").first, nullptr, false);
  auto again = pane.take_request();
  ASSERT_TRUE(again);
  inspect::PrepareResult failure{nullptr, nullptr, again->serial, again->wrap_width, true};
  EXPECT_FALSE(pane.adopt(failure));
  EXPECT_TRUE(pane.failed());
  EXPECT_GT(pane.retired_count(), 0u);
}

TEST_F(PaneFixture, TreeRequestsCarryTheDisclosure) {
  pane.set_async(true);
  pane.layout({0, 0, 600, 400});
  open("{\"a\":{\"b\":1}}");
  const auto tree = pane.tab_rect(inspect::kTree);
  EXPECT_TRUE(pane.pointer_down(tree.x + 2, tree.y + 2));
  auto r = pane.take_request();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->disclosure);
  EXPECT_EQ(r->wrap_width, 0);
  EXPECT_FALSE(pane.adopt(inspect::prepare(*r, test_fonts())));
  EXPECT_EQ(pane.tree().rows().size(), 3u);
  EXPECT_EQ(pane.tree().serial, r->serial);
}

// The "Tree" tab in the shared grid: rows open and close on the caret, the
// closed rows survive every rebuild of the tree (a tab switch inline, a new
// job in async mode), and a job's row index is taken over only when it was
// built for the grid's present expansion.
struct TreeTabFixture : PaneFixture {
  static constexpr std::string_view kPayload = "{\"a\":{\"b\":1},\"c\":2}";
  const std::string a_key = std::string("$ {2}\x1f" "a {1}");
  InspectLook look;

  void click_tab(std::uint8_t tab) {
    const auto r = pane.tab_rect(tab);
    pane.pointer_down(r.x + 2, r.y + 2);
    pane.pointer_up();
  }
  void frame() { pane.prepare_labels(test_fonts(), look, 0); }
  // A click on the caret of visible row `row` at tree depth `depth` (1 for "$").
  void click_caret(int row, int depth) {
    const auto c = pane.content_rect();
    pane.pointer_down(c.x + 16.0f * float(depth - 1) + 8 + 10, c.y + (float(row) + 0.5f) * look.row_height);
    pane.pointer_up();
  }
  std::uint64_t shown_rows() const { return pane.table().rank() ? pane.table().rank()->total() : 0; }
  std::vector<std::string> shown_labels() const {
    std::vector<std::string> out;
    const table::TreeBase* t = pane.table().tree();
    for (const auto& r : pane.table().rank()->rows_from(*t, 0, shown_rows()))
      out.push_back(t->group_value(r.node).to_text());
    return out;
  }
};

TEST_F(TreeTabFixture, RowsCloseOnTheCaretAndStayClosedThroughARebuild) {
  pane.layout({0, 0, 600, 400});
  open(kPayload);
  click_tab(inspect::kTree);
  frame();
  EXPECT_EQ(shown_rows(), 4u);
  EXPECT_EQ(pane.table().tree(), pane.tree().tree.get());
  click_caret(1, 2);  // "a {1}"
  EXPECT_FALSE(pane.table().view.is_expanded(a_key));
  frame();
  EXPECT_EQ(shown_rows(), 3u);
  // Raw and back: the tree is built again, its rows closed as the user left them.
  click_tab(inspect::kRaw);
  click_tab(inspect::kTree);
  frame();
  EXPECT_EQ(shown_rows(), 3u);
  EXPECT_EQ(shown_labels(), (std::vector<std::string>{"$ {2}", "a {1}", "c: 2"}));
  click_caret(1, 2);
  frame();
  EXPECT_EQ(shown_rows(), 4u);
}

TEST_F(TreeTabFixture, TheWheelAndThePointerReachTheGrid) {
  pane.layout({0, 0, 600, 400});
  std::string many = "[";
  for (int i = 0; i < 40; ++i) many += (i ? ",0" : "0");
  open(many + "]");
  click_tab(inspect::kTree);
  frame();
  ASSERT_EQ(shown_rows(), 41u);
  pane.wheel(100);
  EXPECT_FLOAT_EQ(pane.table().scroll_y.offset, 100);
  pane.wheel(1e6f);  // clamped to the rows below the view
  EXPECT_FLOAT_EQ(pane.table().scroll_y.offset, 41 * look.row_height - pane.content_rect().height);
  // A row under the pointer is the grid's hover: the move asks for a frame.
  const auto c = pane.content_rect();
  EXPECT_TRUE(pane.pointer_move(c.x + 40, c.y + 10));
  EXPECT_FALSE(pane.pointer_move(c.x + 40, c.y + 10));
}

TEST_F(TreeTabFixture, AsyncTreeJobsCarryTheClosedRowsAndHandTheirIndexOver) {
  pane.set_async(true);
  pane.layout({0, 0, 600, 400});
  open(kPayload);
  click_tab(inspect::kTree);
  auto first = pane.take_request();
  ASSERT_TRUE(first);
  EXPECT_FALSE(pane.adopt(inspect::prepare(*first, test_fonts())));
  frame();
  click_caret(1, 2);
  frame();
  ASSERT_EQ(shown_rows(), 3u);

  click_tab(inspect::kRaw);
  click_tab(inspect::kTree);
  auto again = pane.take_request();
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->disclosure);
  EXPECT_TRUE(again->disclosure->contains(a_key));
  EXPECT_EQ(again->disclosure_setting, pane.table().view.expansion_generation());
  auto result = inspect::prepare(*again, test_fonts());
  const auto builds = pane.table().rank_builds();
  EXPECT_FALSE(pane.adopt(std::move(result)));
  frame();
  EXPECT_EQ(shown_rows(), 3u);
  EXPECT_EQ(pane.table().rank_builds(), builds);  // the job's index, not one built here

  // An index built for another expansion (here: everything closed) is not
  // taken; the grid indexes the rows of its own expansion.
  click_tab(inspect::kRaw);
  click_tab(inspect::kTree);
  auto stale = pane.take_request();
  ASSERT_TRUE(stale);
  stale->disclosure = std::make_shared<const inspect::Disclosure>(inspect::Disclosure{std::string("$ {2}")});
  stale->disclosure_setting += 1;
  EXPECT_FALSE(pane.adopt(inspect::prepare(*stale, test_fonts())));
  frame();
  EXPECT_EQ(shown_rows(), 3u);
  // Old trees and indexes leave through `retired`, never freed here.
  EXPECT_GT(pane.retired_count(), 0u);
}

}  // namespace
}  // namespace hub
