/*
 * Drives the adapter against a scripted service and checks what it sends, what it adopts and which
 * notices it leaves. One reply_cycle sends the requests waiting in the outbox and takes the
 * replies a test has queued, so a request must go out in one cycle before its id can be answered,
 * and whatever an answer sets off is sent by the cycle after. A page of rows needs one more step,
 * prep_inline or adopt_prep, before the tab's state shows it. Tests that skip a cycle or a
 * preparation do so to look at the state in between.
 */
#include <gtest/gtest.h>

#include "agentdata-pane/adapter.hpp"
#include "fake_service.hpp"

namespace agentdata_pane {
namespace {

using agentdata::AccessLevel;
using agentdata::ColumnType;
using agentdata::StoreError;
namespace reply = agentdata::reply;
namespace request = agentdata::request;

// The order of the names matters, since the first table is the one the adapter opens. Passing {}
// replaces the default pair with no tables at all, which leaves the adapter nothing to open by
// itself.
agentdata::Catalogue catalogue_of(AccessLevel level, std::vector<std::string> tables = {"t", "u"},
                                  std::string schema = "s") {
  agentdata::SchemaEntry e;
  e.name = std::move(schema);
  for (auto& t : tables) e.relations.push_back(agentdata::Relation{t, agentdata::RelationKind::Table, 1});
  e.my_level = level;
  return agentdata::Catalogue{{e}};
}

// Describes "t" alone, although the default catalogue also lists "u". The primary key given here
// is what ends up as the keys of the rows of "t".
agentdata::SchemaDescription description_of(std::string schema) {
  agentdata::SchemaDescription d;
  d.name = std::move(schema);
  agentdata::TableDescription t;
  t.name = "t";
  t.columns.push_back(agentdata::Column{"id", ColumnType::of(ColumnType::Kind::Int)});
  t.primary_key = {"id"};
  d.tables.push_back(t);
  return d;
}

// Ids run from first to first + n - 1: page_of(4, 2, false) holds 4 and 5, and so continues
// page_of(1, 3, true), which holds 1 to 3. The more flag becomes truncated, which decides whether
// load_more has anything to ask for.
QueryPage page_of(std::int64_t first, std::int64_t n, bool more) {
  QueryPage p;
  p.columns.emplace_back("id", ColumnType::of(ColumnType::Kind::Int));
  p.columns.emplace_back("name", ColumnType::of(ColumnType::Kind::Text));
  for (std::int64_t i = first; i < first + n; ++i) p.rows.push_back({Value::integer(i), Value::text("n")});
  p.truncated = more;
  p.executed_as = "role_x";
  p.elapsed_ms = 12;
  return p;
}

struct Adapter : ::testing::Test {
  DataAdapter a;
  testing::FakeService svc;

  bool cycle() { return a.reply_cycle(svc, 1000); }
  // Dereferences the result of last(), which is null until such a call is recorded, so a cycle
  // must have sent the request first.
  agentdata::RequestId last_id(const std::string& op) { return svc.last(op)->id; }
  // Catalogue answered (opening "t" and running its default statement), the
  // description answered and the first page prepared inline.
  TabId ready(AccessLevel level = AccessLevel::Editor) {
    // The adapter asks for the catalogue without being told to; this cycle sends that request, and
    // its id is needed on the next line.
    cycle();
    svc.replies.push_back(reply::Catalogue{catalogue_of(level), last_id("catalogue")});
    cycle();  // adopts the catalogue; the open queues Describe and Query
    cycle();  // sends them
    svc.replies.push_back(reply::Described{description_of("s"), last_id("describe")});
    // Rows 1 to 3 with more to come, so a test that starts from here can load a next page. Queued
    // after the description, which must be known when the rows are prepared for them to be keyed
    // by "id".
    svc.replies.push_back(reply::Page{page_of(1, 3, true), last_id("query")});
    cycle();
    a.prep_inline();
    return *a.active_tab();
  }
  // Counts waiting requests by their position among the request alternatives; the tests use 0 for
  // a catalogue, 1 for a description and 2 for a query. Changing the order of those alternatives
  // would still compile but would make these counts mean something else.
  std::size_t outbox_count(std::size_t kind) const {
    std::size_t n = 0;
    for (const auto& r : a.outbox()) n += r.index() == kind;
    return n;
  }
};

TEST_F(Adapter, FirstCatalogueOpensTheFirstTableAndItsPageIsPrepared) {
  const TabId tab = ready();
  EXPECT_EQ(a.tabs().size(), 1u);
  EXPECT_EQ(a.tabs()[0].title, "t");
  EXPECT_EQ(a.tabs()[0].text, "SELECT *\nFROM \"s\".\"t\"");
  EXPECT_EQ(svc.last("query")->sql, "SELECT *\nFROM \"s\".\"t\"");
  const TabQueryState* st = a.state(tab);
  ASSERT_TRUE(st && st->rows);
  EXPECT_EQ(st->rows->row_count(), 3u);
  EXPECT_EQ(st->executed_as, "role_x");
  EXPECT_EQ(st->elapsed_ms, 12u);
  // The description arrived before the page: its key column keys the rows.
  EXPECT_EQ(st->rows->keys, std::vector<std::string>{"id"});
  EXPECT_EQ(a.tab_phase(tab), TabPhase::Fresh);
  // A later catalogue never opens a table again.
  a.close_tab(tab);
  // The tab list is empty by now, so a table opened by the second catalogue would show in it. This
  // call only queues the request; the cycle sends it.
  a.refresh_catalogue();
  cycle();
  svc.replies.push_back(reply::Catalogue{catalogue_of(AccessLevel::Editor), last_id("catalogue")});
  cycle();
  EXPECT_TRUE(a.tabs().empty());
}

// Each case builds its own adapter, brings it to a state in which run must refuse, and compares
// the outbox before and after. Until a catalogue arrives the access level is unknown, and a write
// then gets the same refusal as a Viewer's.
TEST_F(Adapter, RunRefusalsAreNoticesAndQueueNothing) {
  struct Case {
    const char* what;
    std::optional<AccessLevel> level;  // none: the catalogue has not arrived
    std::string text;
    bool write_queued_first;
    std::string notice;
  } cases[] = {
      {"empty", AccessLevel::Editor, "  -- only a comment\n", false, "Nothing to run: the editor is empty."},
      {"no catalogue", std::nullopt, "DELETE FROM t", false, "You are a Viewer on s \u2014 writes are not allowed."},
      {"viewer", AccessLevel::Viewer, "DELETE FROM t", false, "You are a Viewer on s \u2014 writes are not allowed."},
      {"write queued", AccessLevel::Editor, "DELETE FROM t", true,
       "A write is already running on this tab \u2014 wait for it to finish."},
  };
  for (const auto& c : cases) {
    DataAdapter fresh;
    testing::FakeService s;
    fresh.reply_cycle(s, 0);
    if (c.level) {
      // With no tables listed no tab opens by itself, so the authored tab below is the only one.
      s.replies.push_back(reply::Catalogue{catalogue_of(*c.level, {}), s.last("catalogue")->id});
      fresh.reply_cycle(s, 0);
    }
    fresh.authored_tab("s", "q", "");
    const TabId tab = *fresh.active_tab();
    // Queued but not sent, as no cycle follows: a write still in the outbox already blocks the
    // next one.
    if (c.write_queued_first) fresh.run(tab, "UPDATE t SET a = 1");
    // Taken after the first write, so that the write is part of the baseline and only the refused
    // run could change the size.
    const auto outbox = fresh.outbox().size();
    fresh.run(tab, c.text);
    EXPECT_EQ(fresh.outbox().size(), outbox) << c.what;
    // An assertion and not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(fresh.notices().empty()) << c.what;
    EXPECT_EQ(fresh.notices().back(), c.notice) << c.what;
  }
}

TEST_F(Adapter, AWriteInFlightRefusesASecond) {
  const TabId tab = ready();
  a.run(tab, "DELETE FROM t WHERE id = 1");
  cycle();
  ASSERT_EQ(svc.count("execute"), 1u);
  a.run(tab, "DELETE FROM t WHERE id = 2");
  EXPECT_EQ(a.notices().back(), "A write is already running on this tab \u2014 wait for it to finish.");
  // A further cycle would send the second write if it had been put off instead of refused.
  cycle();
  EXPECT_EQ(svc.count("execute"), 1u);
}

// The keyword is found in any letter case and after leading comments and white space. White space
// between it and the statement is dropped, while the end is kept: "explain   SELECT 1  " sends
// "SELECT 1  " with both trailing spaces.
TEST_F(Adapter, ExplainShortcut) {
  const TabId tab = ready();
  struct Case {
    std::string text, sent;
  } cases[] = {{"explain   SELECT 1  ", "SELECT 1  "}, {"-- why\nExPlAiN\n\tSELECT 2", "SELECT 2"}};
  for (const auto& c : cases) {
    a.run(tab, c.text);
    cycle();
    EXPECT_EQ(svc.last("explain")->sql, c.sent);
  }
  // An explain keeps the tab's recorded query.
  EXPECT_EQ(a.state(tab)->statement, "SELECT *\nFROM \"s\".\"t\"");
  // Only the second explain is answered. The tab still stops running, so the first one, which the
  // second replaced, leaves nothing to wait for.
  svc.replies.push_back(reply::Plan{"Seq Scan", last_id("explain")});
  cycle();
  EXPECT_EQ(a.state(tab)->plan, "Seq Scan");
  EXPECT_FALSE(a.state(tab)->running);
}

// A query can be withdrawn at two points. While it waits in the outbox it is simply replaced, and
// the service never hears of it; once sent, it is cancelled by its id. The list of cancelled ids
// therefore holds one entry, for SELECT 2, and none for SELECT 1.
TEST_F(Adapter, ARerunWithdrawsTheOlderQuery) {
  const TabId tab = ready();
  a.run(tab, "SELECT 1");
  a.run(tab, "SELECT 2");
  EXPECT_EQ(outbox_count(2), 1u);
  cycle();
  // Saved now, because last_id gives the id of SELECT 3 once that has been sent.
  const auto first = last_id("query");
  a.run(tab, "SELECT 3");
  cycle();
  EXPECT_EQ(svc.cancelled, std::vector<agentdata::RequestId>{first});
  EXPECT_EQ(svc.last("query")->sql, "SELECT 3");
  // The withdrawn query's page is stale.
  const auto stale = a.stale_results();
  // An answer can still arrive for a cancelled id. It is counted as stale and must not end the run
  // of SELECT 3, whose id stays the one in flight.
  svc.replies.push_back(reply::Page{page_of(1, 1, false), first});
  cycle();
  EXPECT_EQ(a.stale_results(), stale + 1);
  EXPECT_TRUE(a.state(tab)->running);
  EXPECT_EQ(a.query_in_flight().at(tab), last_id("query"));
}

// A write is first sent without a token. When the service answers NeedsConfirm, the adapter holds
// the token, the row count, the statement and the tab, and sends the same statement again with the
// token only after confirm_write is called for that tab.
TEST_F(Adapter, ConfirmedWriteRunsWithItsTokenAndRefreshes) {
  const TabId tab = ready();
  const std::string del = "DELETE FROM t WHERE id > 0";
  a.run(tab, del);
  cycle();
  EXPECT_FALSE(svc.last("execute")->token);
  svc.replies.push_back(reply::NeedsConfirm{"tok-1", 73, last_id("execute")});
  cycle();
  ASSERT_TRUE(a.pending_confirm());
  EXPECT_EQ(*a.pending_confirm(), (PendingConfirm{"tok-1", 73, del, tab}));
  // Waiting for the user is not running: the tab goes back to Fresh with its old rows.
  EXPECT_EQ(a.tab_phase(tab), TabPhase::Fresh);
  // The confirmation's own text keeps it; another tab's confirm does nothing.
  a.text_changed(tab, del);
  a.confirm_write(tab + 1);
  EXPECT_TRUE(a.pending_confirm());
  a.confirm_write(tab);
  EXPECT_FALSE(a.pending_confirm());
  // Asks for the history of a row while the write is on its way; the write's answer is expected to
  // leave the dock empty.
  a.row_history(tab, 0);
  cycle();
  EXPECT_EQ(svc.last("execute")->token, "tok-1");
  // Counted before the answer, so that the one extra catalogue request can be put down to the
  // write.
  const auto catalogues = svc.count("catalogue");
  svc.replies.push_back(reply::Executed{std::nullopt, 3, last_id("execute")});
  cycle();
  EXPECT_EQ(a.state(tab)->affected, 3u);
  EXPECT_EQ(a.state(tab)->last_write, del);
  EXPECT_TRUE(a.row_dock().empty());
  // The answer has only queued the follow-up requests; this cycle sends them.
  cycle();
  // The tab opened on the written relation is re-queried, the catalogue refreshed.
  EXPECT_EQ(svc.last("query")->sql, "SELECT *\nFROM \"s\".\"t\"");
  EXPECT_EQ(svc.count("catalogue"), catalogues + 1);
}

TEST_F(Adapter, TextChangedOrCancelDropsTheConfirmation) {
  const TabId tab = ready();
  a.run(tab, "DELETE FROM t");
  cycle();
  svc.replies.push_back(reply::NeedsConfirm{"tok", 9, last_id("execute")});
  cycle();
  // Differs from the statement the token was given for, so the confirmation no longer fits the
  // text and is dropped.
  a.text_changed(tab, "DELETE FROM t WHERE id = 1");
  EXPECT_FALSE(a.pending_confirm());
  // The same text on another tab carries no token.
  a.run(tab, "DELETE FROM t");
  cycle();
  svc.replies.push_back(reply::NeedsConfirm{"tok2", 9, last_id("execute")});
  cycle();
  a.authored_tab("s", "other", "");
  const TabId other = *a.active_tab();
  // The first tab's confirmation is still waiting here. The same SQL from another tab is a new
  // write: it goes out without the token and leaves that confirmation in place, until cancel_write
  // is called for the tab that owns it.
  a.run(other, "DELETE FROM t");
  cycle();
  EXPECT_FALSE(svc.last("execute")->token);
  EXPECT_TRUE(a.pending_confirm());
  a.cancel_write(tab);
  EXPECT_FALSE(a.pending_confirm());
}

// Closing a tab does not undo a write already sent, so its answer must still refresh the catalogue
// and the tabs that show the written relation, even though the tab that ran it has no state left
// to update.
TEST_F(Adapter, ClosingATabKeepsItsWriteInFlight) {
  const TabId t = ready();
  a.authored_tab("s", "w", "");
  const TabId w = *a.active_tab();
  a.run(w, "UPDATE t SET name = 'x'");
  a.run(t, "SELECT * FROM t");
  cycle();
  // Both ids are saved while these calls are the latest of their kind, as the answers are queued
  // only after the tab is closed.
  const auto exec = last_id("execute");
  const auto query = last_id("query");
  a.close_tab(w);
  cycle();
  EXPECT_TRUE(svc.cancelled.empty());  // the write is not cancelled
  // Finish t's query so that the write's re-query is seen.
  svc.replies.push_back(reply::Page{page_of(1, 2, false), query});
  cycle();
  a.prep_inline();
  // Baselines taken once the other tab is idle, so each count's rise by one comes from the write's
  // answer.
  const auto catalogues = svc.count("catalogue");
  const auto queries = svc.count("query");
  svc.replies.push_back(reply::Executed{std::nullopt, 5, exec});
  cycle();
  // Sends the catalogue request and the query that the answer queued in the cycle before.
  cycle();
  EXPECT_EQ(svc.count("catalogue"), catalogues + 1);
  EXPECT_EQ(svc.count("query"), queries + 1);  // "t" shows the written relation
  EXPECT_EQ(a.state(w), nullptr);             // nothing is kept for the closed tab
}

// Which tabs a write's answer reads again: the first tab opened on the
// written relation (with the statement its rows are of) and every tab whose
// shown rows read that relation, in the tab's own schema; no other.
TEST_F(Adapter, AWriteReadsAgainEveryTabShowingTheWrittenRelation) {
  struct Shown {
    const char* title;  // "t": the tab opened on (s, t); others are free tabs
    const char* statement;
  };
  struct Case {
    const char* what;
    std::vector<Shown> tabs;
    std::size_t writer;  // the index of the tab that runs the write
    const char* write;
    std::vector<std::pair<std::string, std::string>> read_again;  // (tab title, statement), in tab order
  };
  // Names without a schema are resolved in the tab's schema, "s": u and "s"."u" are the same
  // relation, while other.u is not. In the fourth case the write on t reads both tabs again: "t"
  // because it was opened on that table, with SELECT * FROM u since its rows come from there, and
  // "q" because its rows read t.
  const std::vector<Case> cases = {
      {"the writing tab shows a SELECT on another table it then updates",
       {{"t", "SELECT * FROM u"}},
       0,
       "UPDATE \"s\".\"u\" SET name = 'x' WHERE id = 1",
       {{"t", "SELECT * FROM u"}}},
      {"a second tab shows the written table, the writing tab another",
       {{"t", "SELECT * FROM t"}, {"q", "SELECT * FROM \"s\".\"u\" WHERE id > 1"}},
       0,
       "DELETE FROM u WHERE id = 2",
       {{"q", "SELECT * FROM \"s\".\"u\" WHERE id > 1"}}},
      {"the tab opened on the written table, written from a tab showing another",
       {{"t", "SELECT * FROM t"}, {"q", "SELECT * FROM u"}},
       1,
       "UPDATE t SET name = 'y'",
       {{"t", "SELECT * FROM t"}}},
      {"the tab opened on the written table reads another now: its rows' statement runs",
       {{"t", "SELECT * FROM u"}, {"q", "SELECT * FROM t"}},
       1,
       "UPDATE t SET name = 'y'",
       {{"t", "SELECT * FROM u"}, {"q", "SELECT * FROM t"}}},
      {"a write on a table no tab shows reads nothing again",
       {{"t", "SELECT * FROM t"}, {"q", "SELECT * FROM u"}},
       0,
       "INSERT INTO v (id) VALUES (1)",
       {}},
      {"a table of the same name in another schema is another table",
       {{"t", "SELECT * FROM t"}, {"q", "SELECT * FROM other.u"}},
       0,
       "UPDATE u SET name = 'z'",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataAdapter fresh;
    // ready() and cycle() work on the fixture's own adapter, so the new one is swapped in. The
    // used one dies with this iteration.
    std::swap(a, fresh);
    // Clears the recorded calls and starts the ids again, to match an adapter that has sent
    // nothing yet.
    svc = {};
    // ready() opens "t", which is why each case lists that tab first and the loop below starts at
    // 1.
    std::vector<TabId> ids{ready()};
    for (std::size_t i = 1; i < c.tabs.size(); ++i) {
      a.authored_tab("s", c.tabs[i].title, "");
      ids.push_back(*a.active_tab());
    }
    // Each tab shows its statement's rows.
    for (std::size_t i = 0; i < c.tabs.size(); ++i) {
      // One tab is taken from run to rows before the next starts, so last_id("query") is sure to
      // be this tab's query.
      a.run(ids[i], c.tabs[i].statement);
      cycle();
      svc.replies.push_back(reply::Page{page_of(1, 2, false), last_id("query")});
      cycle();
      a.prep_inline();
      ASSERT_TRUE(a.state(ids[i]) && a.state(ids[i])->rows);
    }
    a.run(ids[c.writer], c.write);
    cycle();
    // The execute is already recorded, so calls from this index on are those that its answer
    // caused.
    const std::size_t before = svc.calls.size();
    svc.replies.push_back(reply::Executed{std::nullopt, 1, last_id("execute")});
    cycle();
    cycle();
    std::vector<std::pair<std::string, std::string>> asked;
    // A recorded call does not say which tab it is for. The adapter's map of queries in flight
    // gives that, by matching ids; contains() comes first because at() throws for a tab with no
    // query running. The order of the calls is compared too.
    for (std::size_t k = before; k < svc.calls.size(); ++k) {
      const testing::FakeService::Call& call = svc.calls[k];
      if (call.op != "query") continue;
      for (std::size_t i = 0; i < ids.size(); ++i)
        if (a.query_in_flight().contains(ids[i]) && a.query_in_flight().at(ids[i]) == call.id) {
          asked.emplace_back(c.tabs[i].title, call.sql);
          EXPECT_EQ(call.schema, "s");
        }
    }
    EXPECT_EQ(asked, c.read_again);
    EXPECT_EQ(a.state(ids[c.writer])->affected, 1u);
  }
}

// Preparation is detached from the adapter: an item is taken from the queue, prepared, and its
// result offered back. In between the tab may have moved on, so adopt_prep accepts a result only
// if it still belongs to the current generation, and otherwise returns false and counts it as
// stale.
TEST_F(Adapter, AdoptionByGeneration) {
  const TabId tab = ready();
  a.set_result_view(tab, ResultSort{"id", ResultSort::Direction::Descending}, {});
  ASSERT_EQ(a.prep_queue().size(), 1u);
  // Kept outside the queue, so it can be prepared after the view has changed.
  auto item = a.take_prep_queue().front();
  // Clearing the sort withdraws the projection: its result is stale.
  a.set_result_view(tab, std::nullopt, {});
  // A copy, to show that a refused result does not raise the master revision and so announces no
  // change.
  const Revisions before = a.revisions();
  EXPECT_FALSE(a.adopt_prep(item.prepare()));
  EXPECT_EQ(a.stale_results(), 1u);
  EXPECT_EQ(a.revisions().master, before.master);
  // A rows result for an older generation is stale and changes nothing.
  const SharedRows shown = a.state(tab)->rows;
  EXPECT_FALSE(a.adopt_prep(prepared::RowsReady{1, tab, rows::first_page(page_of(9, 1, false), std::nullopt)}));
  EXPECT_EQ(a.state(tab)->rows, shown);
  // The current one is adopted; the replaced snapshot is retired.
  a.set_result_view(tab, ResultSort{"id", ResultSort::Direction::Descending}, {});
  EXPECT_TRUE(a.adopt_prep(a.take_prep_queue().front().prepare()));
  ASSERT_TRUE(a.state(tab)->projection);
  // Rows 1 to 3 in descending order of id put 3 first, and the row's key is that id as text.
  EXPECT_EQ(a.state(tab)->projection->model.rows->front().key, "3");
  a.set_result_view(tab, std::nullopt, {});
  EXPECT_FALSE(a.state(tab)->projection);
  const auto retired = a.take_retired();  // the cleared projection
  ASSERT_EQ(retired.size(), 1u);
  EXPECT_EQ(retired[0].tag, 1u);
}

TEST_F(Adapter, LoadMoreJoinsTheNextPage) {
  const TabId tab = ready();
  a.load_more(tab);
  cycle();
  // The offset is 500 although the first page held three rows, so it does not follow the number of
  // rows received.
  EXPECT_EQ(svc.last("query")->offset, 500u);
  EXPECT_EQ(a.tab_phase(tab), TabPhase::Refreshing);
  a.load_more(tab);  // running: nothing
  EXPECT_TRUE(a.outbox().empty());
  svc.replies.push_back(reply::Page{page_of(4, 2, false), last_id("query")});
  cycle();
  a.prep_inline();
  // Rows 1 to 3 and then 4 and 5. The joined page was not truncated, so the next load_more queues
  // nothing.
  EXPECT_EQ(a.state(tab)->rows->row_count(), 5u);
  a.load_more(tab);  // no more rows
  EXPECT_TRUE(a.outbox().empty());
  // A next page with other columns keeps the rows and says so.
  a.run(tab, "SELECT * FROM t");
  cycle();
  // Running the statement again starts from a first page; its two rows replace the five, and more
  // = true lets load_more ask again.
  svc.replies.push_back(reply::Page{page_of(1, 2, true), last_id("query")});
  cycle();
  a.prep_inline();
  a.load_more(tab);
  cycle();
  // Three columns against the two already shown, so the pages cannot be joined.
  QueryPage other = page_of(3, 1, false);
  other.columns.emplace_back("extra", ColumnType::of(ColumnType::Kind::Int));
  svc.replies.push_back(reply::Page{other, last_id("query")});
  cycle();
  a.prep_inline();
  EXPECT_EQ(a.state(tab)->rows->row_count(), 2u);
  EXPECT_EQ(a.state(tab)->message->text, "the next page's columns differ from the first \u2014 re-run the query");
  // Failed although two rows are still shown: the phase tells of the last request, not of whether
  // there are rows.
  EXPECT_EQ(a.tab_phase(tab), TabPhase::Failed);
}

// Two kinds of bad answer are told apart. An id that was never handed out is counted as stale
// without more ado; a known id with the wrong kind of reply gives a notice instead, which is why
// the stale count rises by one and not by two.
TEST_F(Adapter, AnswersOfTheWrongKindAndUnknownIds) {
  ready();
  a.describe_schema("other");
  cycle();
  const auto stale = a.stale_results();
  svc.replies.push_back(reply::Plan{"x", 99999});
  svc.replies.push_back(reply::Catalogue{catalogue_of(AccessLevel::Editor), last_id("describe")});
  cycle();
  EXPECT_EQ(a.stale_results(), stale + 1);
  EXPECT_EQ(a.notices().back(), "The service answered a request with the wrong reply kind.");
}

TEST_F(Adapter, CatalogueFailuresCollapseAndDroppedSchemasAreNoticed) {
  cycle();
  for (const char* m : {"down", "down", "down", "still down"}) {
    svc.replies.push_back(reply::Failed{StoreError{agentdata::ErrorKind::Unavailable, m}, last_id("catalogue")});
    cycle();
    // Asks again after each failure, so that the next pass has a new catalogue id to answer. After
    // four failures a single notice is left, with the latest message.
    a.refresh_catalogue();
    cycle();
  }
  EXPECT_EQ(a.notices(), std::vector<std::string>{"Catalogue failed: still down"});
  auto two = catalogue_of(AccessLevel::Editor, {}, "a");
  two.schemas.push_back(catalogue_of(AccessLevel::Editor, {}, "b").schemas[0]);
  svc.replies.push_back(reply::Catalogue{two, last_id("catalogue")});
  cycle();
  a.refresh_catalogue();
  cycle();
  // Lists neither a nor b, so each gets its own notice, after the one the failures left: three in
  // all.
  svc.replies.push_back(reply::Catalogue{catalogue_of(AccessLevel::Editor, {}, "z"), last_id("catalogue")});
  cycle();
  EXPECT_EQ(a.notices().size(), 3u);
  EXPECT_EQ(a.notices()[1], "schema a was dropped -- it is no longer listed");
  EXPECT_EQ(a.notices()[2], "schema b was dropped -- it is no longer listed");
}

// Opening the section asks again for what the section asked for by itself
// and lost to a failure that may pass: its first relation's query and the
// schema's description. A refusal stays, and a statement the user ran is
// never run again behind the user's back.
TEST(AdapterReask, OpeningTheSectionAsksAgainWhatAPassingFailureLost) {
  using agentdata::ErrorKind;
  const std::string first = "SELECT *\nFROM \"s\".\"t\"";
  struct Case {
    const char* what;
    std::optional<StoreError> query_failure;     // none: the first page lands
    std::optional<StoreError> describe_failure;  // none: the description lands
    std::optional<std::string> user_statement;   // run by the user, then failing as `query_failure`
    bool query_again;
    bool describe_again;
  } cases[] = {
      {"first query unreachable", StoreError{ErrorKind::Unavailable, "Empty reply from server"}, std::nullopt,
       std::nullopt, true, false},
      {"first query timed out", StoreError{ErrorKind::Timeout, "the server gave up waiting for the tool"},
       std::nullopt, std::nullopt, true, false},
      {"first query refused", StoreError{ErrorKind::PermissionDenied, "no grant on s"}, std::nullopt, std::nullopt,
       false, false},
      {"the user's statement unreachable", StoreError{ErrorKind::Unavailable, "Empty reply from server"},
       std::nullopt, "SELECT id FROM t", false, false},
      {"description unreadable", std::nullopt,
       StoreError{ErrorKind::Unavailable, "unreadable server reply: expected ',' at line 1 column 40"}, std::nullopt,
       false, true},
      {"description refused", std::nullopt, StoreError{ErrorKind::NotFound, "no schema s"}, std::nullopt, false,
       false},
  };
  // Unavailable and Timeout count as failures that may pass and are asked again; PermissionDenied
  // and NotFound are refusals and are not. Each case loses at most one of the two requests, so the
  // other shows that only what was lost is repeated.
  for (const auto& c : cases) {
    DataAdapter a;
    testing::FakeService svc;
    a.reply_cycle(svc, 0);
    svc.replies.push_back(reply::Catalogue{catalogue_of(AccessLevel::Editor), svc.last("catalogue")->id});
    a.reply_cycle(svc, 0);  // adopts; the first relation queues Describe and Query
    a.reply_cycle(svc, 0);  // sends them
    const TabId tab = *a.active_tab();
    const auto describe = svc.last("describe")->id;
    if (c.describe_failure) {
      svc.replies.push_back(reply::Failed{*c.describe_failure, describe});
    } else {
      svc.replies.push_back(reply::Described{description_of("s"), describe});
    }
    if (c.user_statement) {
      // The section's own query has to succeed first; otherwise it would be the lost request, and
      // not the user's statement.
      svc.replies.push_back(reply::Page{page_of(1, 3, false), svc.last("query")->id});
      a.reply_cycle(svc, 0);
      a.prep_inline();
      a.run(tab, *c.user_statement);
      a.reply_cycle(svc, 0);
    }
    if (c.query_failure) {
      svc.replies.push_back(reply::Failed{*c.query_failure, svc.last("query")->id});
    } else {
      svc.replies.push_back(reply::Page{page_of(1, 3, false), svc.last("query")->id});
    }
    a.reply_cycle(svc, 0);
    a.prep_inline();
    const std::string shown = a.state(tab)->statement;
    // Counts and notices are copied before the section is opened, so that the checks below see
    // only what reask_on_open changes.
    const std::size_t queries = svc.count("query"), describes = svc.count("describe");
    const std::vector<std::string> notices = a.notices();

    // Returns whether anything was asked again; the requests themselves leave with the next cycle.
    EXPECT_EQ(a.reask_on_open(), c.query_again || c.describe_again) << c.what;
    a.reply_cycle(svc, 0);
    EXPECT_EQ(svc.count("query"), queries + (c.query_again ? 1 : 0)) << c.what;
    EXPECT_EQ(svc.count("describe"), describes + (c.describe_again ? 1 : 0)) << c.what;
    if (c.query_again) {
      EXPECT_EQ(svc.last("query")->sql, first) << c.what;
      EXPECT_FALSE(a.state(tab)->message) << c.what;
      // Running and not Refreshing, because the first query failed and there are no rows to
      // refresh.
      EXPECT_EQ(a.tab_phase(tab), TabPhase::Running) << c.what;
    } else if (c.query_failure) {
      // The refusal, or the user's own failure, is what the tab still says.
      ASSERT_TRUE(a.state(tab)->message) << c.what;
      EXPECT_EQ(a.state(tab)->message->text, c.query_failure->message) << c.what;
      EXPECT_EQ(a.state(tab)->statement, shown) << c.what;
    }
    if (c.describe_again) {
      // The failed description's notice goes with the new request.
      EXPECT_EQ(notices.size(), 1u) << c.what;
      EXPECT_TRUE(a.notices().empty()) << c.what;
      EXPECT_EQ(svc.last("describe")->schema, "s") << c.what;
    } else {
      EXPECT_EQ(a.notices(), notices) << c.what;
    }
    // Once answered, nothing is asked again on the next opening.
    if (c.query_again) svc.replies.push_back(reply::Page{page_of(1, 3, false), svc.last("query")->id});
    if (c.describe_again) svc.replies.push_back(reply::Described{description_of("s"), svc.last("describe")->id});
    a.reply_cycle(svc, 0);
    a.prep_inline();
    if (c.query_again) {
      EXPECT_EQ(a.tab_phase(tab), TabPhase::Fresh) << c.what;
    }
    // False in the refused cases too: opening the section a second time does not revive them.
    EXPECT_EQ(a.reask_on_open(), false) << c.what;
  }
}

// A description that failed and then arrived by another request (a change
// on the schema asks for it again) takes its stale notice with it.
TEST_F(Adapter, ADescriptionThatArrivesLaterTakesItsFailureNoticeWithIt) {
  cycle();
  svc.replies.push_back(reply::Catalogue{catalogue_of(AccessLevel::Editor), last_id("catalogue")});
  cycle();
  cycle();
  svc.replies.push_back(
      reply::Failed{StoreError{agentdata::ErrorKind::Unavailable, "Empty reply from server"}, last_id("describe")});
  cycle();
  ASSERT_EQ(a.notices(), std::vector<std::string>{"Describe failed: Empty reply from server"});
  // An unrelated notice, to show that only the failed description's own is removed later.
  a.notice("another notice");
  // Names no table, so the change concerns the whole schema. The first cycle takes it and queues a
  // new description; the second sends that request.
  svc.replies.push_back(reply::DataChanged{"s", std::nullopt});
  cycle();
  cycle();
  svc.replies.push_back(reply::Described{description_of("s"), last_id("describe")});
  cycle();
  EXPECT_EQ(a.notices(), std::vector<std::string>{"another notice"});
  EXPECT_TRUE(a.described().contains("s"));
  EXPECT_FALSE(a.reask_on_open());
}

// Changes that arrive while a catalogue request is out do not each start another. They are
// remembered, and once the answer is in, one more request covers them all: two changes here, one
// extra catalogue.
TEST_F(Adapter, ChangeNotificationsDuringACatalogueRequestAskOnceMore) {
  const TabId tab = ready();
  a.refresh_catalogue();
  cycle();
  const auto before = svc.count("catalogue");
  svc.replies.push_back(reply::DataChanged{"s", std::string("t")});
  svc.replies.push_back(reply::DataChanged{"s", std::nullopt});
  cycle();
  EXPECT_EQ(a.tab_phase(tab), TabPhase::Stale);
  EXPECT_EQ(outbox_count(0), 0u);  // waits for the answer
  EXPECT_EQ(outbox_count(1), 1u);  // re-describes the schema
  svc.replies.push_back(reply::Catalogue{catalogue_of(AccessLevel::Editor), last_id("catalogue")});
  cycle();
  cycle();
  EXPECT_EQ(svc.count("catalogue"), before + 1);
  // Re-running the source relation clears its change mark.
  a.run(tab, "SELECT * FROM t");
  // Already Refreshing before a cycle has sent the query, since run drops the mark of the relation
  // it is about to read.
  EXPECT_EQ(a.tab_phase(tab), TabPhase::Refreshing);
  EXPECT_FALSE(a.changed_relations().contains(RelationName{"s", "t"}));
}

TEST_F(Adapter, TabPhases) {
  // Sends the catalogue request, which is left unanswered, so no table opens and the authored tabs
  // are the only ones. Reading needs no known access level: SELECT 1 runs all the same.
  cycle();
  a.authored_tab("s", "q", "");
  const TabId tab = *a.active_tab();
  a.close_tab(tab);
  EXPECT_EQ(a.tab_phase(tab), TabPhase::Idle);
  a.authored_tab("s", "q", "");
  const TabId t2 = *a.active_tab();
  EXPECT_EQ(a.tab_phase(t2), TabPhase::Idle);
  a.run(t2, "SELECT 1");
  EXPECT_EQ(a.tab_phase(t2), TabPhase::Running);
  cycle();
  svc.replies.push_back(reply::Page{page_of(1, 1, false), last_id("query")});
  cycle();
  EXPECT_EQ(a.tab_phase(t2), TabPhase::Running);  // preparing, no rows yet
  a.prep_inline();
  EXPECT_EQ(a.tab_phase(t2), TabPhase::Fresh);
  a.run(t2, "SELECT 1");
  cycle();
  svc.replies.push_back(reply::Failed{StoreError{agentdata::ErrorKind::Syntax, "bad"}, last_id("query")});
  cycle();
  // The rows of the earlier run do not hide the failure.
  EXPECT_EQ(a.tab_phase(t2), TabPhase::Failed);
  EXPECT_EQ(a.state(t2)->message, (TabMessage{"bad", 1}));
}

}  // namespace
}  // namespace agentdata_pane
