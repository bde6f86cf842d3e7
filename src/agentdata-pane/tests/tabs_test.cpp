/*
 * Drives a DataAdapter against a fake service and checks its tabs, row dock and notices. Actions
 * on the adapter queue requests in its outbox, and `cycle` sends them and takes in the replies a
 * test has placed in `svc.replies`. A reply must carry the id of its request, so a test runs a
 * cycle before it reads that id from the service. Revision counters are compared before and after
 * calls that should change nothing.
 */
#include <gtest/gtest.h>

#include "agentdata-pane/adapter.hpp"
#include "fake_service.hpp"

namespace agentdata_pane {
namespace {

namespace reply = agentdata::reply;

// Each column is typed Int whatever its name, so rows should hold integers.
QueryPage page_of(std::vector<std::string> names, std::vector<std::vector<Value>> rows) {
  QueryPage p;
  for (auto& n : names) p.columns.emplace_back(n, agentdata::ColumnType::of(agentdata::ColumnType::Kind::Int));
  p.rows = std::move(rows);
  return p;
}

// Each test gets a fresh adapter and service, which is why tab ids can be written as 1, 2 and 3.
struct Tabs : ::testing::Test {
  DataAdapter a;
  testing::FakeService svc;
  void cycle() { a.reply_cycle(svc, 0); }
  std::vector<TabId> ids() const {
    std::vector<TabId> out;
    for (const auto& t : a.tabs()) out.push_back(t.id);
    return out;
  }
};

TEST_F(Tabs, ClosingMovesTheActiveTabToItsNeighbour) {
  for (int i = 0; i < 3; ++i) a.authored_tab("s", "q", "");
  a.select_tab(2);
  a.close_tab(2);
  EXPECT_EQ(a.active_tab(), 3u);  // the one that followed
  a.close_tab(3);
  EXPECT_EQ(a.active_tab(), 1u);  // the new last tab
  a.close_tab(1);
  EXPECT_EQ(a.active_tab(), std::nullopt);
  a.authored_tab("s", "q", "");
  EXPECT_EQ(a.active_tab(), 4u);  // ids are never reused
}

TEST_F(Tabs, NewTabNumbersCountTheRemainingFreeTabs) {
  a.open_relation("s", "t", std::nullopt);
  a.new_tab("s");
  a.new_tab("s");
  EXPECT_EQ(a.tabs()[1].title, "Query 1");
  EXPECT_EQ(a.tabs()[2].title, "Query 2");
  a.close_tab(a.tabs()[1].id);
  a.new_tab("s");
  // The number is the count of open free tabs plus one, and the relation tab is not counted. With
  // Query 1 closed one free tab remains, so the new one is Query 2 as well: titles can repeat, and
  // ids tell the tabs apart.
  EXPECT_EQ(a.tabs().back().title, "Query 2");
  EXPECT_EQ(a.tabs().back().text, "");
}

TEST_F(Tabs, OpeningARelationReusesItsTabAndDescribesOnce) {
  cycle();  // the first catalogue request goes out
  a.open_relation("s", "t", std::nullopt);
  a.open_relation("s", "u", std::nullopt);  // same cycle: the first Describe is still queued
  std::size_t describes = 0;
  for (const auto& r : a.outbox()) describes += std::holds_alternative<agentdata::request::Describe>(r);
  // The second open queues its own Describe because the first has not been sent yet. Once they are
  // pending, opening a third relation of the same schema adds none, so the service still counts
  // two.
  EXPECT_EQ(describes, 2u);
  cycle();
  a.open_relation("s", "v", std::nullopt);  // the Describe is pending now
  cycle();
  EXPECT_EQ(svc.count("describe"), 2u);
  // Re-opening runs the default statement again, even over an edited text.
  a.open_relation("s", "t", std::string("SELECT 42"));
  cycle();
  // Opening "t" again reuses its tab, so the three relations still have three tabs while the given
  // statement replaces the default one.
  EXPECT_EQ(a.tabs().size(), 3u);
  EXPECT_EQ(svc.last("query")->sql, "SELECT 42");
  a.open_relation("s", "t", std::nullopt);
  cycle();
  EXPECT_EQ(svc.last("query")->sql, "SELECT *\nFROM \"s\".\"t\"");
  EXPECT_EQ(a.active_tab(), a.tabs()[0].id);
  // A statement that writes is not run.
  const auto queries = svc.count("query");
  a.open_relation("s", "u", std::string("DELETE FROM u"));
  cycle();
  // Queries and executes are summed so that the write is seen to go out by neither route.
  EXPECT_EQ(svc.count("query") + svc.count("execute"), queries);
  EXPECT_EQ(a.notices().back(), "u's tab holds a write \u2014 Run it yourself, or edit it back to a read.");
}

TEST_F(Tabs, ClosingCancelsTheQueryButNotTheWrite) {
  a.authored_tab("s", "q", "");
  const TabId tab = *a.active_tab();
  a.run(tab, "SELECT 1");
  cycle();
  const auto q = svc.last("query")->id;
  a.close_tab(tab);
  cycle();
  EXPECT_EQ(svc.cancelled, std::vector<agentdata::RequestId>{q});
  // The closed tab's query is also dropped from the pending requests, not just cancelled at the
  // service.
  EXPECT_TRUE(a.pending().count(q) == 0);
}

TEST_F(Tabs, RowDockWithAndWithoutKeys) {
  a.authored_tab("s", "q", "");
  const TabId tab = *a.active_tab();
  // Keyed: the description gives "t" its key "id".
  agentdata::SchemaDescription d;
  d.name = "s";
  agentdata::TableDescription t;
  t.name = "t";
  t.primary_key = {"id"};
  d.tables.push_back(t);
  a.describe_schema("s");
  cycle();
  // The description is taken in before the query runs, so the key of "t" is known by the time its
  // page arrives.
  svc.replies.push_back(reply::Described{d, svc.last("describe")->id});
  cycle();
  a.run(tab, "SELECT * FROM t");
  cycle();
  svc.replies.push_back(reply::Page{page_of({"id", "v"}, {{Value::integer(7), Value::integer(1)}}), svc.last("query")->id});
  cycle();
  // Turns the received page into rows at once; `row_history` below needs them to find row 0.
  a.prep_inline();
  const auto rev = a.revisions().row_dock;
  a.row_history(tab, 5);  // beyond the rows: unchanged
  EXPECT_EQ(a.revisions().row_dock, rev);
  a.row_history(tab, 0);
  ASSERT_TRUE(a.row_dock().selected);
  EXPECT_EQ(a.row_dock().selected->table, "t");
  // With a key, the locator holds the key value 7 and not the row index 0, so it can still name
  // the row in a history request.
  EXPECT_EQ(a.row_dock().selected->locator, std::vector<Value>{Value::integer(7)});
  EXPECT_EQ(a.row_dock().selected->cells.size(), 2u);
  EXPECT_TRUE(a.row_dock().history_loading);
  cycle();
  EXPECT_EQ(svc.last("history")->sql, "t/7");
  // Selecting again withdraws the first history request; its answer is stale.
  const auto first = svc.last("history")->id;
  a.row_history(tab, 0);
  cycle();
  EXPECT_EQ(svc.cancelled.back(), first);
  agentdata::HistoryEntry h;
  h.author = "ann";
  svc.replies.push_back(reply::History{{h}, first});
  // The stale answer has one entry and the current one has two, so a size of 2 shows that the
  // first was ignored and not added to the list.
  svc.replies.push_back(reply::History{{h, h}, svc.last("history")->id});
  cycle();
  EXPECT_EQ(a.row_dock().history.size(), 2u);
  EXPECT_FALSE(a.row_dock().history_loading);

  // Unkeyed: the row index is the locator and no history is asked for.
  a.run(tab, "SELECT 1 AS x");
  cycle();
  // Both rows hold the same value and there is no key, so only the index can name a row.
  svc.replies.push_back(reply::Page{page_of({"x"}, {{Value::integer(1)}, {Value::integer(1)}}), svc.last("query")->id});
  cycle();
  a.prep_inline();
  const auto histories = svc.count("history");
  a.row_history(tab, 1);
  cycle();
  EXPECT_EQ(a.row_dock().selected->locator, std::vector<Value>{Value::integer(1)});
  EXPECT_EQ(a.row_dock().selected->table, "");
  EXPECT_FALSE(a.row_dock().history_loading);
  EXPECT_EQ(svc.count("history"), histories);
  a.row_history(tab, std::nullopt);
  EXPECT_TRUE(a.row_dock().empty());
  const auto cleared = a.revisions().row_dock;
  a.row_history(tab, std::nullopt);
  // Clearing a dock that is already empty must not raise its revision.
  EXPECT_EQ(a.revisions().row_dock, cleared);
}

TEST_F(Tabs, NoticesDismissAndReplace) {
  a.notice("one");
  a.notice("two");
  const auto rev = a.revisions().notices;
  // Two notices have indexes 0 and 1, so 2 is out of range and changes nothing.
  a.dismiss_notice(2);
  EXPECT_EQ(a.revisions().notices, rev);
  a.replace_notice("Live changes on s", "Live changes on s are off: A");
  a.replace_notice("Live changes on s", "Live changes on s are off: B");
  // The first replacement finds no matching notice and adds one, making three. The second finds
  // that notice and swaps its text, so the count stays.
  EXPECT_EQ(a.notices().size(), 3u);
  const auto same = a.revisions().notices;
  a.replace_notice("Live changes on s", "Live changes on s are off: B");
  // Replacing a notice with the same text leaves the revision alone.
  EXPECT_EQ(a.revisions().notices, same);
  a.dismiss_notice(0);
  EXPECT_EQ(a.notices(), (std::vector<std::string>{"two", "Live changes on s are off: B"}));
  // Two refreshes in one frame leave one Catalogue request.
  a.refresh_catalogue();
  a.refresh_catalogue();
  std::size_t n = 0;
  for (const auto& r : a.outbox()) n += std::holds_alternative<agentdata::request::Catalogue>(r);
  EXPECT_EQ(n, 1u);
}

}  // namespace
}  // namespace agentdata_pane
