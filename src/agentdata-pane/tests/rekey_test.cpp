// A tab's rows are labelled by the keys of their relation once its schema's
// description is in, whichever of the description and the first page lands
// first, and again when a later description changes the key. The shown
// rows are keyed afresh from the snapshot (nothing is fetched again), and
// the pane keeps the selected row, its scroll and its row report.
#include <gtest/gtest.h>

#include "agentdata-pane/adapter.hpp"
#include "agentdata-pane/pane.hpp"
#include "fake_service.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/theme.hpp"

namespace agentdata_pane {
namespace rekey_test {

using agentdata::ColumnType;
namespace reply = agentdata::reply;

agentdata::Catalogue catalogue_of_s() {
  agentdata::SchemaEntry e;
  e.name = "s";
  for (const char* t : {"t", "u"}) e.relations.push_back(agentdata::Relation{t, agentdata::RelationKind::Table, 1});
  e.my_level = agentdata::AccessLevel::Editor;
  return agentdata::Catalogue{{e}};
}

// Schema "s": table "t" (id, name) with the given primary key, table "u".
agentdata::SchemaDescription description_keyed(std::vector<std::string> key) {
  agentdata::SchemaDescription d;
  d.name = "s";
  agentdata::TableDescription t;
  t.name = "t";
  t.columns.push_back(agentdata::Column{"id", ColumnType::of(ColumnType::Kind::Int)});
  t.columns.push_back(agentdata::Column{"name", ColumnType::of(ColumnType::Kind::Text)});
  t.primary_key = std::move(key);
  d.tables.push_back(t);
  agentdata::TableDescription u = t;
  u.name = "u";
  d.tables.push_back(u);
  return d;
}

// Rows id = first.., name = "n{id}".
QueryPage page_of(std::int64_t first, std::int64_t n, bool more) {
  QueryPage p;
  p.columns.emplace_back("id", ColumnType::of(ColumnType::Kind::Int));
  p.columns.emplace_back("name", ColumnType::of(ColumnType::Kind::Text));
  for (std::int64_t i = first; i < first + n; ++i) p.rows.push_back({Value::integer(i), Value::text("n" + std::to_string(i))});
  p.truncated = more;
  p.executed_as = "role_x";
  p.elapsed_ms = 4;
  return p;
}

std::vector<std::string> keys_of(const RowModel& m) {
  std::vector<std::string> out;
  if (m.rows) {
    for (const ResultRow& r : *m.rows) out.push_back(r.key);
  }
  return out;
}

std::vector<std::string> numbered(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i <= n; ++i) out.push_back("#" + std::to_string(i));
  return out;
}

std::vector<std::string> ids(std::int64_t first, std::int64_t n) {
  std::vector<std::string> out;
  for (std::int64_t i = first; i < first + n; ++i) out.push_back(std::to_string(i));
  return out;
}

// An adapter over a scripted service.
struct World {
  DataAdapter a;
  testing::FakeService svc;

  void cycle() { a.reply_cycle(svc, 1000); }
  agentdata::RequestId last_id(const std::string& op) { return svc.last(op)->id; }
  // The catalogue answered: "s"."t" opens in a tab, its Describe and Query sent.
  TabId opened() {
    cycle();
    svc.replies.push_back(reply::Catalogue{catalogue_of_s(), last_id("catalogue")});
    cycle();
    cycle();
    return *a.active_tab();
  }
  void describe(std::vector<std::string> key) {
    svc.replies.push_back(reply::Described{description_keyed(std::move(key)), last_id("describe")});
    cycle();
  }
  void page(QueryPage p) {
    svc.replies.push_back(reply::Page{std::move(p), last_id("query")});
    cycle();
  }
  const RowModel& shown(TabId tab) { return a.state(tab)->rows->model; }
};

struct Rekey : ::testing::Test, World {};

// ---- the adapter ---------------------------------------------------------------

TEST(RekeyOrder, EveryOrderOfPageAndDescriptionEndsKeyed) {
  enum class Order { DescriptionFirst, PageShownFirst, PageQueuedFirst, PageWithAWorkerFirst, AppendedPageFirst };
  const struct Case {
    const char* what;
    Order order;
    std::size_t rows;
  } cases[] = {
      {"description, then page", Order::DescriptionFirst, 3},
      {"page prepared and shown, then description", Order::PageShownFirst, 3},
      {"page waiting in the queue, then description", Order::PageQueuedFirst, 3},
      {"page built by a worker, adopted after the description", Order::PageWithAWorkerFirst, 3},
      {"an appended page out when the description lands", Order::AppendedPageFirst, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    DataAdapter& a = w.a;
    const TabId tab = w.opened();
    switch (c.order) {
      case Order::DescriptionFirst:
        w.describe({"id"});
        w.page(page_of(1, 3, false));
        a.prep_inline();
        break;
      case Order::PageShownFirst:
        w.page(page_of(1, 3, false));
        a.prep_inline();
        EXPECT_EQ(keys_of(w.shown(tab)), numbered(3));
        w.describe({"id"});
        a.prep_inline();
        break;
      case Order::PageQueuedFirst:
        w.page(page_of(1, 3, false));
        w.describe({"id"});
        EXPECT_EQ(a.prep_queue().size(), 1u);  // the page itself takes the keys
        a.prep_inline();
        break;
      case Order::PageWithAWorkerFirst: {
        w.page(page_of(1, 3, false));
        const std::vector<PrepItem> taken = a.take_prep_queue();
        ASSERT_EQ(taken.size(), 1u);
        const PrepResult built = taken[0].prepare();  // built without keys
        w.describe({"id"});
        EXPECT_TRUE(a.prep_queue().empty());  // nothing to key before the rows are in
        EXPECT_TRUE(a.adopt_prep(built));
        EXPECT_EQ(keys_of(w.shown(tab)), numbered(3));
        a.prep_inline();
        break;
      }
      case Order::AppendedPageFirst:
        w.page(page_of(1, 3, true));
        a.prep_inline();
        a.load_more(tab);
        w.cycle();
        w.page(page_of(4, 2, false));  // queued on the unkeyed rows
        w.describe({"id"});
        a.prep_inline();  // joins the pages, then keys the joined rows
        EXPECT_EQ(keys_of(w.shown(tab)), numbered(5));
        a.prep_inline();
        break;
    }
    const TabQueryState* st = a.state(tab);
    ASSERT_TRUE(st && st->rows);
    EXPECT_EQ(st->key_columns, std::vector<std::string>{"id"});
    EXPECT_EQ(st->rows->keys, std::vector<std::string>{"id"});
    EXPECT_EQ(keys_of(w.shown(tab)), ids(1, static_cast<std::int64_t>(c.rows)));
    EXPECT_EQ(st->rows->row_count(), c.rows);
    EXPECT_TRUE(a.prep_queue().empty());
    EXPECT_TRUE(a.rows_prep_in_flight().empty());
    EXPECT_EQ(a.tab_phase(tab), TabPhase::Fresh);
    // Nothing was asked of the service again.
    EXPECT_EQ(w.svc.count("query"), c.order == Order::AppendedPageFirst ? 2u : 1u);
    EXPECT_EQ(w.svc.count("describe"), 1u);
  }
}

TEST_F(Rekey, ADescriptionThatChangesTheKeyLabelsTheRowsAgain) {
  const struct Case {
    const char* what;
    std::vector<std::string> key;
    std::vector<std::string> labels;
    bool keyed_again;
  } cases[] = {
      {"another column", {"name"}, {"n1", "n2", "n3"}, true},
      {"two columns", {"id", "name"}, {R"(["1","n1"])", R"(["2","n2"])", R"(["3","n3"])"}, true},
      {"no key any more", {}, {"#1", "#2", "#3"}, true},
      {"the same key", {"id"}, {"1", "2", "3"}, false},
  };
  const TabId tab = opened();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    describe({"id"});
    if (a.state(tab) == nullptr || !a.state(tab)->rows) page(page_of(1, 3, false));
    a.prep_inline();
    ASSERT_EQ(keys_of(shown(tab)), ids(1, 3));
    const SharedRows before = a.state(tab)->rows;
    a.describe_schema("s");
    cycle();
    describe(c.key);
    EXPECT_EQ(a.prep_queue().size(), c.keyed_again ? 1u : 0u);
    a.prep_inline();
    EXPECT_EQ(keys_of(shown(tab)), c.labels);
    EXPECT_EQ(a.state(tab)->rows == before, !c.keyed_again);
    EXPECT_EQ(svc.count("query"), 1u);
    a.describe_schema("s");
    cycle();
  }
}

TEST_F(Rekey, ATabNotShownIsKeyedAndAFreeQueryIsLeftAlone) {
  const TabId t = opened();
  page(page_of(1, 3, false));
  a.prep_inline();
  a.authored_tab("s", "free", "SELECT 1 AS id");
  const TabId free = *a.active_tab();
  ASSERT_NE(free, t);
  a.run(free, "SELECT 1 AS id");
  cycle();
  page(page_of(7, 2, false));
  a.prep_inline();
  const SharedRows free_rows = a.state(free)->rows;
  describe({"id"});
  a.prep_inline();
  EXPECT_EQ(a.active_tab(), free);
  EXPECT_EQ(keys_of(shown(t)), ids(1, 3));
  // The free query reads no relation: it keeps its rows and their labels.
  EXPECT_EQ(a.state(free)->rows, free_rows);
  EXPECT_EQ(keys_of(shown(free)), numbered(2));
}

TEST_F(Rekey, ANewerQueryWinsOverTheKeying) {
  const TabId tab = opened();
  page(page_of(1, 3, false));
  a.prep_inline();
  // The keying is queued, then the user runs another statement on "t".
  describe({"id"});
  ASSERT_EQ(a.prep_queue().size(), 1u);
  const PrepItem keying = a.prep_queue().front();
  a.run(tab, "SELECT * FROM t WHERE id > 10");
  EXPECT_TRUE(a.prep_queue().empty());
  const auto stale = a.stale_results();
  EXPECT_FALSE(a.adopt_prep(keying.prepare()));  // a worker's late result
  EXPECT_EQ(a.stale_results(), stale + 1);
  EXPECT_EQ(keys_of(shown(tab)), numbered(3));
  cycle();
  page(page_of(11, 2, false));
  a.prep_inline();
  EXPECT_EQ(keys_of(shown(tab)), ids(11, 2));

  // A description that lands while a query of another relation is out
  // leaves the old rows as they are: the new page is keyed when it lands.
  a.run(tab, "SELECT * FROM u");
  cycle();
  const SharedRows old_rows = a.state(tab)->rows;
  a.describe_schema("s");
  cycle();
  describe({"name"});
  EXPECT_TRUE(a.prep_queue().empty());
  EXPECT_EQ(a.state(tab)->rows, old_rows);
  page(page_of(1, 2, false));
  a.prep_inline();
  EXPECT_EQ(keys_of(shown(tab)), (std::vector<std::string>{"n1", "n2"}));
  EXPECT_TRUE(a.prep_queue().empty());
}

TEST(RekeyPrep, TheKeyingMatchesAFirstPageAndTheSnapshotStays) {
  const QueryPage p = page_of(1, 4, false);
  const SharedRows plain = rows::first_page(p, std::nullopt);
  const std::vector<std::string> key{"name"};
  const SharedRows keyed = rows::keyed_again(*plain, key);
  const SharedRows reference = rows::first_page(p, key);
  EXPECT_EQ(*keyed->model.rows, *reference->model.rows);
  EXPECT_EQ(keyed->keys, reference->keys);
  EXPECT_EQ(*keyed->key_set, *reference->key_set);
  EXPECT_EQ(keyed->asked_keys, key);
  EXPECT_EQ(keys_of(plain->model), numbered(4));  // never changed
  EXPECT_FALSE(plain->asked_keys);
  // Keys that cannot label the rows (a repeated value) fall back to numbers,
  // and the snapshot still records what it was asked for.
  QueryPage twice = p;
  twice.rows[1][1] = Value::text("n1");
  const SharedRows dup = rows::keyed_again(*rows::first_page(twice, std::nullopt), key);
  EXPECT_EQ(keys_of(dup->model), numbered(4));
  EXPECT_EQ(dup->asked_keys, key);
  // As a preparation item it answers the tab and generation it carries.
  const PrepItem item{prep::Rekey{plain, key, prep::kRekeyGeneration | 1, 9}};
  EXPECT_TRUE(item.is_rows());
  const PrepResult r = item.prepare();
  EXPECT_EQ(result_tab(r), 9u);
  EXPECT_EQ(result_generation(r), prep::kRekeyGeneration | 1);
  EXPECT_TRUE(result_is_rows(r));
  EXPECT_TRUE(std::holds_alternative<prepared::RowsFailed>(item.failure("x")));
}

// ---- the pane ------------------------------------------------------------------

// The pane over the adapter, one Data section frame at a time; the row
// reports it sends go to the adapter.
struct PaneWorld : World {
  text_engine::FontSystem& fonts = test_fonts();
  DataPane pane = DataPane::make(test_fonts());
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  std::vector<ask::RowHistory> reports;

  void frame() {
    pane.sync(a, fonts);
    pane.layout({0, 0, 1600, 900}, fonts);
    pane.prepare(fonts, palette, 1.0f);
    for (DataAsk& ask : std::exchange(pane.outbox, {})) {
      if (auto* h = std::get_if<ask::RowHistory>(&ask)) {
        reports.push_back(*h);
        a.row_history(h->tab, h->row);
      }
    }
    pane.retired.clear();
  }
  // Selects the shown row at the page position, as a click does.
  void select(std::size_t position) {
    const RowModel* m = pane.shown_model();
    ASSERT_TRUE(m && m->rows);
    for (const ResultRow& r : *m->rows) {
      if (r.position == position) pane.results_grid.view.select_row(r.key);
    }
    pane.sync_selection();
    pane.request_row_history();
    frame();
  }
};

TEST(RekeyPane, TheSelectedRowItsScrollAndItsReportFollowTheKeys) {
  const struct Case {
    const char* what;
    std::optional<ResultSort> sort;
  } cases[] = {{"page order", std::nullopt},
               {"sorted by id, descending", ResultSort{"id", ResultSort::Direction::Descending}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaneWorld w;
    const TabId tab = w.opened();
    w.page(page_of(1, 80, false));
    w.a.prep_inline();
    if (c.sort) {
      w.a.set_result_view(tab, c.sort, {});
      w.a.prep_inline();
    }
    w.frame();
    w.frame();
    ASSERT_TRUE(w.pane.shown_model());
    w.pane.results_grid.scroll_y.offset = 300;
    w.select(41);
    ASSERT_EQ(w.pane.results_grid.view.selected(), "#42");
    ASSERT_EQ(w.pane.inspected_row, 41u);
    ASSERT_EQ(w.pane.results_grid.scroll_y.offset, 300.0f);
    ASSERT_TRUE(w.a.row_dock().selected);
    EXPECT_EQ(w.a.row_dock().selected->locator, std::vector<Value>{Value::integer(41)});  // by place: no keys yet
    EXPECT_EQ(w.svc.count("history"), 0u);
    const std::size_t reported = w.reports.size();

    w.describe({"id"});
    w.a.prep_inline();  // the keying; with a sort, the projection follows
    w.frame();
    w.a.prep_inline();
    w.frame();
    w.frame();
    EXPECT_EQ(keys_of(*w.pane.shown_model()).front(), c.sort ? "80" : "1");
    EXPECT_EQ(w.pane.results_grid.view.selected(), "42");
    EXPECT_EQ(w.pane.selected_rows, std::vector<std::size_t>{41});
    EXPECT_EQ(w.pane.inspected_row, 41u);
    EXPECT_EQ(w.pane.results_grid.scroll_y.offset, 300.0f);
    // The row is reported once more and its history, now that it has a key,
    // is asked for.
    ASSERT_EQ(w.reports.size(), reported + 1);
    EXPECT_EQ(w.reports.back().row, 41u);
    EXPECT_EQ(w.a.row_dock().selected->locator, std::vector<Value>{Value::integer(42)});
    w.cycle();
    ASSERT_EQ(w.svc.count("history"), 1u);
    EXPECT_EQ(w.svc.last("history")->sql, "t/42");
  }
}

TEST(RekeyPane, ASelectionIsNotCarriedOntoAnotherResult) {
  PaneWorld w;
  const TabId tab = w.opened();
  w.page(page_of(1, 5, false));
  w.a.prep_inline();
  w.frame();
  w.select(2);
  ASSERT_EQ(w.pane.results_grid.view.selected(), "#3");
  // Another result whose row at that place differs: the selection goes.
  w.a.run(tab, "SELECT * FROM t WHERE id > 100");
  w.cycle();
  w.describe({"id"});
  w.page(page_of(101, 5, false));
  w.a.prep_inline();
  w.frame();
  w.frame();
  EXPECT_EQ(keys_of(*w.pane.shown_model()), ids(101, 5));
  EXPECT_FALSE(w.pane.inspected_row);
  EXPECT_TRUE(w.pane.selected_rows.empty());
}

}  // namespace rekey_test
}  // namespace agentdata_pane
