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
  for (const auto& r : t.rows) out.emplace_back(r.depth, r.label);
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
  EXPECT_EQ(inspect::build_tree(*make_payload("{\"k\":\"abc\"}").second).rows[1].label, "k: \"abc\"");
  EXPECT_EQ(inspect::build_tree(*make_payload("[]").second).columns, std::vector<std::string>{"node"});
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
  EXPECT_EQ(inspect::raw_markdown("a\r\n````"), "`````\na\r\n````\n`````");
  // An indented fence line counts too: it could close the block otherwise.
  EXPECT_TRUE(inspect::raw_markdown("{\n  ````\n}").starts_with("`````\n"));
  EXPECT_TRUE(inspect::raw_markdown("{\n   ````\n}").starts_with("`````\n"));
  EXPECT_TRUE(inspect::raw_markdown("{\n    ````\n}").starts_with("```\n"));  // four spaces: code, not a fence
}

// The markdown reader closes a fence on any run of three or more, whatever
// the opening fence's length, so a payload line "  ````" still ends the raw
// block early there. Enabled once the reader compares the lengths.
TEST(InspectForms, DISABLED_RawPayloadRendersAsOneVerbatimBlock) {
  const std::string payload = "{\n  ````\n  \"a\": 1\n}";
  const std::string raw = inspect::raw_markdown(payload);
  markdown::MarkdownBody body(std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light()));
  body.set_text(raw);
  body.finish();
  int code_blocks = 0;
  for (const auto& n : body.tree().nodes)
    if (n.kind == markdown::NodeKind::CodeBlock) {
      ++code_blocks;
      EXPECT_EQ(n.text, payload + "\n");
    }
  EXPECT_EQ(code_blocks, 1);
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
  r.disclosure = std::make_shared<inspect::Disclosure>();
  r.disclosure->closed.insert(std::string("$\x1f" "a"));
  r.disclosure_setting = ~0ull;
  auto tree = inspect::prepare(r, test_fonts());
  ASSERT_TRUE(tree.tree);
  EXPECT_FALSE(tree.document);
  EXPECT_EQ(tree.serial, 9u);
  EXPECT_FALSE(tree.tree->rows[1].open);  // the user's closed row stays closed
  EXPECT_EQ(tree.tree->visible().size(), 2u);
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
  EXPECT_EQ(pane.tree().rows.size(), 3u);
  EXPECT_EQ(pane.tree().serial, r->serial);
}

}  // namespace
}  // namespace hub
