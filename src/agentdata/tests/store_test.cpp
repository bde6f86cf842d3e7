/*
 * Runs the mock data store from its seed data to its replies: the seeded rows and the report view
 * built from them, then requests against a MockDataStore, then the rows of the rail. A request is
 * queued by a call such as query or execute, completed by poll and collected by take_replies, so
 * the fixture's helpers do these three steps in that order. Writes also append to the _audit
 * table, which the history request reads back, so many tests check both the changed table and the
 * audit rows. Expected ids, counts and batch numbers follow from the seed, and changing the seed
 * means working them out again.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <set>

#include "agentdata/mock_store.hpp"
#include "agentdata/rail.hpp"
#include "agentdata/seed.hpp"

namespace agentdata {
namespace {

TEST(Seed, Shape) {
  const SeedSchema s = seed::build();
  EXPECT_EQ(s.description.name, "timelog");
  ASSERT_EQ(s.description.tables.size(), 5u);
  // The tables are in byte order of their names, where the underscore comes before the small
  // letters; the checks by index further down rely on it.
  const char* order[] = {"_audit", "entry", "person", "project", "task"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.description.tables[i].name, order[i]);
  EXPECT_EQ(s.tables.size(), 5u);
  EXPECT_EQ(s.tables.at("person").size(), 12u);
  EXPECT_EQ(s.tables.at("project").size(), 8u);
  EXPECT_EQ(s.tables.at("task").size(), 30u);
  EXPECT_EQ(s.tables.at("entry").size(), 400u);
  EXPECT_EQ(s.tables.at("_audit").size(), 3u);
  EXPECT_EQ(s.level, AccessLevel::Editor);
  EXPECT_EQ(s.asset, "Library/Ostrane/Timelog");
  ASSERT_EQ(s.description.views.size(), 1u);
  EXPECT_EQ(std::count(s.description.views[0].definition.begin(), s.description.views[0].definition.end(), '\n'), 5);
  ASSERT_EQ(s.description.migrations.size(), 3u);
  EXPECT_EQ(s.description.migrations[2].state.kind, MigrationState::Kind::Rehearsed);
  EXPECT_EQ(s.description.migrations[1].author.size(), 4u);

  const auto& entry = s.tables.at("entry");
  // The sampled days step by three and wrap after 28: index 9 gives 1 + 27 = 28, and index 10
  // gives 30 mod 28 = 2, hence day 3. Index 200 gives 600 mod 28 = 12, hence day 13, by then in
  // August.
  EXPECT_EQ(record_value(entry[0], "day"), Value::text("2026-07-01"));
  EXPECT_EQ(record_value(entry[0], "note"), Value::null());
  EXPECT_EQ(record_value(entry[1], "task_id"), Value::integer(8));
  EXPECT_EQ(record_value(entry[1], "day"), Value::text("2026-07-04"));
  EXPECT_EQ(record_value(entry[1], "note"), Value::text("pairing"));
  EXPECT_EQ(record_value(entry[9], "day"), Value::text("2026-07-28"));
  EXPECT_EQ(record_value(entry[10], "day"), Value::text("2026-07-03"));
  EXPECT_EQ(record_value(entry[200], "day"), Value::text("2026-08-13"));
  // A whole Float keeps its decimal in to_text, so this also shows that the hours are stored as
  // Float and not as Int.
  EXPECT_EQ(record_value(entry[1], "hours").to_text(), "1.0");
  const auto& task = s.tables.at("task");
  // The second word of a title comes round after eight tasks: index 7 has THETA and index 8 is
  // back at ALPHA.
  EXPECT_EQ(record_value(task[0], "title"), Value::text("Design ALPHA"));
  EXPECT_EQ(record_value(task[7], "title"), Value::text("Build THETA"));
  EXPECT_EQ(record_value(task[8], "title"), Value::text("Review ALPHA"));
  std::set<std::string> days;
  // Characters 8 and 9 of a date written like 2026-07-15 are its day.
  for (const auto& t : task) days.insert(record_value(t, "created_at").to_text().substr(8, 2));
  EXPECT_EQ(days, (std::set<std::string>{"01", "08", "15", "22"}));
  EXPECT_EQ(record_value(s.tables.at("person")[11], "active"), Value::boolean(false));
  EXPECT_EQ(record_value(s.tables.at("project")[3], "client"), Value::null());
  std::set<std::string> emails;
  for (const auto& p : s.tables.at("person")) emails.insert(record_value(p, "email").to_text());
  EXPECT_EQ(emails.size(), 12u);
}

// Reads the seeded audit rows through history_entries, the rows' before and after records being
// turned back into cells. The row id is passed as text, as the audit table stores it.
TEST(Seed, AuditRowsReadBackAsHistory) {
  const SeedSchema s = seed::build();
  for (const char* id : {"1", "4", "7"}) {
    auto h = history_entries(s.tables.at("_audit"), "task", id, {"id", "project_id", "title", "default_unit"});
    ASSERT_EQ(h.size(), 1u) << id;
    EXPECT_EQ(h[0].op, ChangeOp::Update);
    EXPECT_EQ(h[0].author, "timelog-agent");
    EXPECT_EQ(record_value(*h[0].before, "default_unit"), Value::null());
    EXPECT_EQ(record_value(*h[0].after, "default_unit"), Value::text("days"));
  }
}

TEST(Seed, ReportMonth) {
  const SeedSchema s = seed::build();
  auto rows = seed::report_month_rows("report_month", s.tables);
  ASSERT_TRUE(rows);
  std::set<std::tuple<std::string, std::string, std::string>> keys;
  double total = 0;
  for (const auto& r : *rows) {
    keys.insert({record_value(r, "person").to_text(), record_value(r, "project").to_text(),
                 record_value(r, "month").to_text()});
    const std::string month = record_value(r, "month").to_text();
    EXPECT_TRUE(month == "2026-07" || month == "2026-08");
    total += record_value(r, "hours").float_value();
  }
  // The set drops repeats, so equal sizes mean that no person, project and month combination has
  // two rows.
  EXPECT_EQ(keys.size(), rows->size());
  // 400 entries spread evenly over eight hour values make 50 of each; the values add up to 25.5,
  // so the total is 1275. They are all exact in binary, so the order of adding cannot change the
  // sum.
  EXPECT_DOUBLE_EQ(total, 50 * (0.5 + 1 + 1.5 + 2 + 3 + 4 + 6 + 7.5));
  for (std::size_t i = 1; i < rows->size(); ++i) {
    EXPECT_LE(record_value((*rows)[i - 1], "person").to_text(), record_value((*rows)[i], "person").to_text());
  }
  // The view name must match exactly: another case or a trailing space gives no result at all,
  // which differs from a result without rows.
  EXPECT_FALSE(seed::report_month_rows("Report_month", s.tables));
  EXPECT_FALSE(seed::report_month_rows("report_month ", s.tables));

  // An empty person table still gives a report, with the empty text as the person, and hours that
  // are not a number must not make it fail. Cell 4 of an entry is its hours.
  TableMap no_people = s.tables;
  no_people["person"].clear();
  no_people["entry"][0][4].second = Value::text("lots");
  auto grouped = seed::report_month_rows("report_month", no_people);
  ASSERT_TRUE(grouped);
  for (const auto& r : *grouped) EXPECT_EQ(record_value(r, "person"), Value::text(""));
  // A missing table, unlike an empty one, means no report.
  no_people.erase("person");
  EXPECT_FALSE(seed::report_month_rows("report_month", no_people));
}

// The view by its definition: each entry's person and project are the
// first rows whose id equals the entry's reference, by a scan from the top.
std::vector<Row> report_month_by_definition(const TableMap& t) {
  // Returns a pointer into the table, or null when no id matches; it holds as long as the table is
  // not changed. Two NULLs compare equal here, unlike in SQL, so a NULL reference can find a row
  // whose id is NULL.
  auto first = [](const std::vector<Row>& rows, const Value& id) -> const Row* {
    for (const Row& r : rows)
      if (record_value(r, "id") == id) return &r;
    return nullptr;
  };
  MonthTotals totals;
  for (const Row& e : t.at("entry")) {
    const Row* p = first(t.at("person"), record_value(e, "person_id"));
    const Row* k = first(t.at("task"), record_value(e, "task_id"));
    // An entry without a known task looks for a project with a NULL id, which normally finds none
    // and leaves the project text empty.
    const Row* pr = first(t.at("project"), k ? record_value(*k, "project_id") : Value::null());
    const std::string day = record_value(e, "day").to_text();
    const Value h = record_value(e, "hours");
    // A Float is used as it is and an Int widened; other kinds go through as_number and count as 0
    // when it gives nothing.
    const double hours = h.kind() == Value::Kind::Float ? h.float_value()
                         : h.kind() == Value::Kind::Int ? static_cast<double>(h.int_value())
                                                        : h.as_number().value_or(0.0);
    // The key is person, project, month, with the month cut from the day: 2026-07-01 gives
    // 2026-07. Missing names become empty text, so the hours are still counted. Hours are added in
    // entry order, which fixes the last bits of the sum.
    totals[{p ? record_value(*p, "name").to_text() : "", pr ? record_value(*pr, "code").to_text() : "",
            day.substr(0, 7)}] += hours;
  }
  return report_month_rows(totals);
}

TEST(Seed, ReportMonthFindsTheFirstRowOfEachId) {
  // Ids repeated (the first row counts), ids that are texts or NULL, ids no
  // row has, references found only at a table's end or before rows already
  // passed, entries without cells, and sums whose order shows in the last
  // bits of a float.
  SeedSchema s = seed::build();
  auto& person = s.tables["person"];
  person.push_back(Row{{"id", Value::integer(3)}, {"name", Value::text("Second Three")}});
  person.push_back(Row{{"id", Value::text("7")}, {"name", Value::text("Text Seven")}});
  person.push_back(Row{{"id", Value::null()}, {"name", Value::text("Nobody")}});
  // A row at the front moves the others down by one, so a lookup that takes the position from the
  // id would find the wrong person.
  person.insert(person.begin(), Row{{"name", Value::text("No Id")}});
  person.push_back(Row{{"id", Value::integer(90)}, {"name", Value::text("Last")}});
  auto& task = s.tables["task"];
  // Comes before the seeded task 5 and must win over it, with a project reference that is Text and
  // not Int.
  task.insert(task.begin(), Row{{"id", Value::integer(5)}, {"project_id", Value::text("2")}});
  task.push_back(Row{{"id", Value::integer(80)}, {"project_id", Value::integer(99)}});
  auto& entry = s.tables["entry"];
  // Cells 1, 2 and 4 are person_id, task_id and hours. The order of the lines matters where an id
  // has several of the divisors: 143 = 11 * 13 ends up NULL, 187 = 11 * 17 ends up 90, and 299 =
  // 13 * 23 ends up 404.
  for (Row& e : entry) {
    const std::int64_t id = record_value(e, "id").int_value();
    if (id % 11 == 0) e[1].second = Value::text("7");
    if (id % 13 == 0) e[1].second = Value::null();
    if (id % 17 == 0) e[1].second = Value::integer(90);
    if (id % 19 == 0) e[2].second = Value::integer(80);
    if (id % 23 == 0) e[1].second = Value::integer(404);
    // Tenths have no exact binary form, so adding the same hours in another order can give a
    // different total.
    if (id % 29 == 0) e[4].second = Value::real(0.1 * static_cast<double>(id % 7));
  }
  entry.push_back(Row{{"id", Value::integer(1000)}, {"hours", Value::real(1.0 / 3)}});
  // The cells are in another order than in the seeded entries, with task_id last, so columns have
  // to be found by name and not by position.
  entry.push_back(Row{{"id", Value::integer(1001)}, {"person_id", Value::integer(3)}, {"day", Value::text("2026-07-01")},
                      {"hours", Value::integer(2)}, {"task_id", Value::integer(5)}});
  const auto rows = seed::report_month_rows("report_month", s.tables);
  ASSERT_TRUE(rows);
  const std::vector<Row> want = report_month_by_definition(s.tables);
  ASSERT_EQ(rows->size(), want.size());
  // Compares whole rows with exact floats, so the row order and the order of the additions must
  // both match the definition.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ((*rows)[i], want[i]) << i;
}

// Project sorts before month: P0 in February comes ahead of P1 in January, although it was
// inserted second.
TEST(MonthTotals, KeyOrder) {
  MonthTotals t;
  t[{"p", "P1", "2026-01"}] = 1;
  t[{"p", "P0", "2026-02"}] = 2;
  auto rows = report_month_rows(t);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(record_value(rows[0], "project"), Value::text("P0"));
  EXPECT_EQ(rows[0].size(), 4u);
  EXPECT_EQ(record_value(rows[0], "hours"), Value::real(2));
}

TEST(Catalogue, StoredTableEntries) {
  const SeedSchema s = seed::build();
  TableMap stored = s.tables;
  // A table that is described but has no stored rows stays in the catalogue, with a count of 0.
  stored.erase("task");
  auto entries = stored_table_entry(s.description.tables, stored);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].kind, RelationKind::System);
  EXPECT_EQ(entries[4].name, "task");
  EXPECT_EQ(entries[4].rows, 0u);
}

// ---------------------------------------------------------------------------

class Store : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so request ids, tokens, batch numbers and the
  // seeded Editor level start afresh.
  MockDataStore store{seed::build()};

  // Completes what is queued and hands over the replies. The time is in milliseconds since the
  // epoch; the default is 2026-06-01 09:00:00 UTC, which the audit test expects as text.
  std::vector<ServiceReply> tick(std::int64_t now = 1780304400000) {
    store.poll(now);
    return store.take_replies();
  }
  // Leaves out the Link replies, which come with the first poll, and expects exactly one other
  // reply, of kind T. On a mismatch it records a failure and returns an empty T so that the test
  // can go on; the printed -1 means that no reply came.
  template <class T>
  T only(std::vector<ServiceReply> replies) {
    std::vector<ServiceReply> answers;
    for (auto& r : replies) {
      if (!std::holds_alternative<reply::Link>(r)) answers.push_back(std::move(r));
    }
    EXPECT_EQ(answers.size(), 1u);
    if (answers.empty() || !std::holds_alternative<T>(answers[0])) {
      ADD_FAILURE() << "unexpected reply kind " << (answers.empty() ? -1 : static_cast<int>(answers[0].index()));
      return T{};
    }
    return std::get<T>(answers[0]);
  }
  // Sends one write and collects its answer. Take the replies of earlier requests first, as a
  // leftover one would count as a second answer and fail the test.
  reply::Executed exec(const std::string& sql, std::optional<std::string> token = std::nullopt) {
    store.execute(ExecutePayload{"timelog", sql, {}, std::move(token)});
    return only<reply::Executed>(tick());
  }
  // The same path for a write that must be refused: the error arrives as a Failed reply and not
  // from execute itself.
  StoreError fail_exec(const std::string& sql, std::optional<std::string> token = std::nullopt) {
    store.execute(ExecutePayload{"timelog", sql, {}, std::move(token)});
    return only<reply::Failed>(tick()).error;
  }
  ResultPage page(const std::string& sql, std::uint64_t offset, std::uint64_t limit) {
    store.query(QueryPayload{"timelog", sql, {}, offset, limit});
    return only<reply::Page>(tick()).page;
  }
};

TEST_F(Store, QueueReleaseAndCancel) {
  // Request ids count up from 0, so 0 is a real id and cannot stand for "no request".
  EXPECT_EQ(store.catalogue(), 0u);
  EXPECT_TRUE(store.busy());
  EXPECT_TRUE(store.take_replies().empty());
  store.poll(5);
  EXPECT_FALSE(store.busy());
  auto replies = store.take_replies();
  // The Link reply comes ahead of the answer to the request and is sent once; the later poll
  // brings no second one.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(std::get<reply::Link>(replies[0]).state, LinkState::Up);
  EXPECT_EQ(reply_request(replies[1]), 0u);
  EXPECT_TRUE(store.take_replies().empty());

  const RequestId a = store.describe("timelog");
  const RequestId b = store.describe("nope");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  store.poll(6);
  store.cancel(a);  // after the tick, before the take: still removed
  // Cancelling an id that was never handed out changes nothing.
  store.cancel(99);
  replies = store.take_replies();
  ASSERT_EQ(replies.size(), 1u);  // no second Link
  auto failed = std::get<reply::Failed>(replies[0]);
  EXPECT_EQ(failed.request, b);
  EXPECT_EQ(failed.error.kind, ErrorKind::NotFound);
  EXPECT_EQ(failed.error.message, "schema \"nope\" does not exist");
}

TEST_F(Store, CatalogueAndDescribe) {
  store.catalogue();
  auto cat = only<reply::Catalogue>(tick()).catalogue;
  ASSERT_EQ(cat.schemas.size(), 1u);
  const auto& e = cat.schemas[0];
  // Five tables and one view.
  EXPECT_EQ(e.relations.size(), 6u);
  EXPECT_EQ(e.relations[0].name, "_audit");
  EXPECT_EQ(e.relations[0].kind, RelationKind::System);
  EXPECT_EQ(e.relations[0].rows, 3u);
  EXPECT_EQ(e.version, 2u);
  EXPECT_EQ(e.confirm_threshold, 50u);
  EXPECT_FALSE(e.may_approve);
  EXPECT_EQ(e.asset_id, "asset-timelog");
  const Relation* view = cat.relation("timelog", "report_month");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->kind, RelationKind::View);
  // A view is listed without a row count, since no rows are stored for it.
  EXPECT_FALSE(view->rows);

  store.describe("timelog");
  auto d = only<reply::Described>(tick()).schema;
  EXPECT_EQ(d, store.schema());
}

TEST_F(Store, QueryPaging) {
  // 250 rows match, so the first page is full and truncated, while offset 200 leaves 50 rows that
  // start at id 201. The closing semicolon on the second statement must not get in the way of
  // paging.
  auto p = page("SELECT * FROM entry WHERE id <= 250", 0, 100);
  EXPECT_EQ(p.rows.size(), 100u);
  EXPECT_TRUE(p.truncated);
  EXPECT_EQ(p.elapsed_ms, 2u);
  EXPECT_EQ(p.executed_as, "timelog_browser");
  p = page("SELECT * FROM entry WHERE id <= 250;", 200, 100);
  EXPECT_EQ(p.rows.size(), 50u);
  EXPECT_FALSE(p.truncated);
  EXPECT_EQ(p.elapsed_ms, 1u);
  EXPECT_EQ(p.rows[0][0], Value::integer(201));
  // A statement with its own LIMIT runs unchanged; the store still slices the
  // offset so that loading more does not repeat rows.
  p = page("SELECT id FROM entry ORDER BY id LIMIT 30", 0, 20);
  EXPECT_EQ(p.rows.size(), 20u);
  EXPECT_TRUE(p.truncated);
  // Rows 21 to 30 are what the statement's own LIMIT leaves after the first page, so this page is
  // short and not truncated.
  p = page("SELECT id FROM entry ORDER BY id LIMIT 30", 20, 20);
  EXPECT_EQ(p.rows.size(), 10u);
  EXPECT_EQ(p.rows[0][0], Value::integer(21));
  EXPECT_FALSE(p.truncated);

  store.query(QueryPayload{"timelog", "SELECT nope FROM entry", {}, 0, 10});
  EXPECT_EQ(only<reply::Failed>(tick()).error.message, "column \"nope\" does not exist");
}

TEST_F(Store, ExplainIgnoresTheSchemaName) {
  // The row estimate in the plan is the number of seeded persons.
  store.explain(QueryPayload{"anything", "SELECT * FROM person", {}, 0, 10});
  EXPECT_EQ(only<reply::Plan>(tick()).text, "Seq Scan on person  (cost=0.00..1.15 rows=12 width=64)");
}

TEST_F(Store, WriteGuardAndConfirmTokens) {
  // The threshold is 50 and a write of exactly 50 rows still runs at once. That leaves ids from 51
  // on, so the next delete covers 51 rows and has to be confirmed.
  EXPECT_EQ(exec("DELETE FROM entry WHERE id <= 50").affected, 50u);
  store.execute(ExecutePayload{"timelog", "DELETE FROM entry WHERE id <= 101", {}, std::nullopt});
  auto ask = only<reply::NeedsConfirm>(tick());
  EXPECT_EQ(ask.token, "confirm-1");
  EXPECT_EQ(ask.estimate, 51u);
  // A statement that differs only in white space is another statement.
  EXPECT_EQ(fail_exec("DELETE FROM entry WHERE id <=  101", ask.token).message,
            "confirm token is not valid for this statement");
  // The refused attempt with other text has not used up the token. The batch is number 2 because
  // the first delete was number 1; the question and the refusal took no number.
  auto done = exec("DELETE FROM entry WHERE id <= 101", ask.token);
  EXPECT_EQ(done.affected, 51u);
  EXPECT_EQ(done.batch, "batch-2");
  // A token works once. The row count below is 400 - 50 - 51 = 299.
  EXPECT_EQ(fail_exec("DELETE FROM entry WHERE id <= 101", ask.token).kind, ErrorKind::Invalid);
  EXPECT_EQ(store.tables().at("entry").size(), 299u);
}

TEST_F(Store, FirstAppliedWriteIsBatchOne) {
  store.set_confirm_threshold(50);
  store.execute(ExecutePayload{"timelog", "DELETE FROM entry WHERE id <= 51", {}, std::nullopt});
  // Asking for confirmation must not use up a batch number, so the confirmed write is still the
  // first.
  auto ask = only<reply::NeedsConfirm>(tick());
  EXPECT_EQ(exec("DELETE FROM entry WHERE id <= 51", ask.token).batch, "batch-1");
}

TEST_F(Store, ViewerIsRefusedEvenWithAValidToken) {
  // The token is obtained as Editor, before the level drops, so the refusal below comes from the
  // level and not from a bad token.
  store.execute(ExecutePayload{"timelog", "DELETE FROM entry", {}, std::nullopt});
  auto ask = only<reply::NeedsConfirm>(tick());
  store.set_level(AccessLevel::Viewer);
  auto e = fail_exec("DELETE FROM entry", ask.token);
  EXPECT_EQ(e.kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(e.message, "permission denied for table entry");
  // Refused although no row matches, so permission does not depend on the number of rows.
  EXPECT_EQ(fail_exec("DELETE FROM entry WHERE id = -1").message, "permission denied for table entry");
  // The message repeats the target as the statement writes it, with its schema; a statement
  // without a target, such as VACUUM, gets the word relation instead.
  EXPECT_EQ(fail_exec("UPDATE timelog.task SET title = 'x'").message, "permission denied for table timelog.task");
  EXPECT_EQ(fail_exec("VACUUM").message, "permission denied for table relation");
  EXPECT_EQ(store.tables().at("entry").size(), 400u);
}

TEST_F(Store, InsertNumbersKeysAndAudits) {
  tick();  // the write's audit time is the last tick's
  auto r = exec("INSERT INTO person (name, email, active) VALUES ('A', 'a@example.com', true), ('B', 'b@example.com', false)");
  EXPECT_EQ(r.affected, 2u);
  const auto& people = store.tables().at("person");
  ASSERT_EQ(people.size(), 14u);
  // Keys left out of an INSERT go on from the largest one stored: twelve persons give 13 and 14.
  EXPECT_EQ(record_value(people[12], "id"), Value::integer(13));
  EXPECT_EQ(record_value(people[13], "id"), Value::integer(14));
  const auto& audit = store.tables().at("_audit");
  // One audit row per inserted row, after the three seeded ones, with ids 4 and 5.
  ASSERT_EQ(audit.size(), 5u);
  EXPECT_EQ(record_value(audit[3], "id"), Value::integer(4));
  EXPECT_EQ(record_value(audit[4], "id"), Value::integer(5));
  EXPECT_EQ(record_value(audit[3], "op"), Value::text("insert"));
  EXPECT_EQ(record_value(audit[3], "author"), Value::text("you"));
  EXPECT_EQ(record_value(audit[3], "at"), Value::text("2026-06-01 09:00:00"));
  EXPECT_EQ(record_value(audit[3], "row_id"), Value::text("13"));
  EXPECT_EQ(record_value(audit[3], "before"), Value::null());
  // The stored record is JSON with its keys in alphabetical order, and a column that the INSERT
  // leaves out, here team, appears as null.
  EXPECT_EQ(record_value(audit[3], "after"),
            Value::text(R"({"active":true,"email":"a@example.com","id":13,"name":"A","team":null})"));

  // Coercion to declared types; explicit keys raise the next number.
  exec("INSERT INTO entry (id, person_id, task_id, day, hours) VALUES (1000, '3', 1, '2026-09-01', 2)");
  // The explicit 1000 above makes this row 1001. Values take the declared column type: '3' becomes
  // Int 3, 2 becomes Float 2 and '1.25' becomes Float 1.25.
  exec("INSERT INTO entry (person_id, task_id, day, hours) VALUES (1, 1, '2026-09-02', '1.25')");
  const auto& entries = store.tables().at("entry");
  EXPECT_EQ(record_value(entries[400], "person_id"), Value::integer(3));
  EXPECT_EQ(record_value(entries[400], "hours"), Value::real(2));
  EXPECT_EQ(record_value(entries[401], "id"), Value::integer(1001));
  EXPECT_EQ(record_value(entries[401], "hours"), Value::real(1.25));
}

// The id of the audit row an applied write appends: one more than the
// largest numeric id already there (truncated), Text ids and NaN not
// counting; 1 in an empty or missing audit table.
TEST(StoreAudit, NextIdFollowsTheLargestNumericId) {
  enum class Audit { Seeded, Replaced, Missing };
  struct Case {
    const char* name;
    Audit audit;
    std::vector<Value> ids;  // the audit table's ids when replaced
    std::int64_t expected;
  };
  // Worked out: 2.9 is cut to 2 and beats 1, so 3 follows; numeric 7.5 is cut to 7 and the Text
  // "100" does not count, so 8 follows; NaN is passed over and 5 leads to 6.
  const Case cases[] = {
      {"seeded", Audit::Seeded, {}, 4},
      {"text id only", Audit::Replaced, {Value::text("99")}, 1},
      {"empty table", Audit::Replaced, {}, 1},
      {"float truncated", Audit::Replaced, {Value::real(2.9), Value::integer(1)}, 3},
      {"numeric text", Audit::Replaced, {Value::numeric("7.5"), Value::text("100")}, 8},
      {"nan ignored", Audit::Replaced, {Value::real(std::nan("")), Value::integer(5)}, 6},
      {"missing table", Audit::Missing, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = seed::build();
    if (c.audit == Audit::Missing) s.tables.erase("_audit");
    if (c.audit == Audit::Replaced) {
      std::vector<Row> rows;
      for (const Value& id : c.ids) rows.push_back(Row{{"id", id}});
      s.tables["_audit"] = std::move(rows);
    }
    MockDataStore store{std::move(s)};
    // Building the store must not add the missing table; the check after the write then shows that
    // the write itself created it.
    ASSERT_EQ(store.tables().contains("_audit"), c.audit != Audit::Missing);
    store.execute(ExecutePayload{"timelog", "UPDATE task SET title = 'x' WHERE id = 4", {}, std::nullopt});
    store.poll(1780304400000);
    // Looks through all the replies because the first poll also brings a Link.
    bool executed = false;
    for (const auto& r : store.take_replies()) executed = executed || std::holds_alternative<reply::Executed>(r);
    ASSERT_TRUE(executed);
    const auto& audit = store.tables().at("_audit");
    ASSERT_FALSE(audit.empty());
    EXPECT_EQ(record_value(audit.back(), "id"), Value::integer(c.expected));
    EXPECT_EQ(record_value(audit.back(), "op"), Value::text("update"));
    EXPECT_EQ(record_value(audit.back(), "row_id"), Value::text("4"));
  }
}

TEST_F(Store, HistoryNewestFirst) {
  tick(1780304400000);
  exec("UPDATE task SET default_unit = 'weeks' WHERE id = 4");
  // The next update is stamped with this tick's time, as the check on its entry shows, and not
  // with the default time that exec passes to its own tick.
  tick(1780304460000);
  exec("UPDATE task SET title = 'Renamed' WHERE id = 4");
  exec("DELETE FROM task WHERE id = 4");
  store.history("timelog", "task", "4");
  auto h = only<reply::History>(tick()).entries;
  // The seeded change, two updates and the delete. A deleted row keeps its history; its last entry
  // has a before record and no after.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].op, ChangeOp::Delete);
  EXPECT_FALSE(h[0].after);
  EXPECT_EQ(record_value(*h[0].before, "title"), Value::text("Renamed"));
  EXPECT_EQ(h[1].op, ChangeOp::Update);
  EXPECT_EQ(h[1].at, 1780304460000);
  EXPECT_EQ(record_value(*h[2].after, "default_unit"), Value::text("weeks"));
  EXPECT_EQ(h[3].author, "timelog-agent");
  // The relation's columns come first, in their order.
  EXPECT_EQ((*h[2].after)[0].first, "id");
  EXPECT_EQ((*h[2].after)[1].first, "project_id");
  // A row without changes gives an empty history and not an error.
  store.history("timelog", "person", "4");
  EXPECT_TRUE(only<reply::History>(tick()).entries.empty());
}

TEST_F(Store, WritesWithoutStoredRowsChangeNothing) {
  auto s = seed::build();
  s.tables.erase("task");
  MockDataStore bare{std::move(s)};
  bare.execute(ExecutePayload{"timelog", "INSERT INTO task (title) VALUES ('x')", {}, std::nullopt});
  bare.poll(0);
  auto replies = bare.take_replies();
  // The first poll's Link is at index 0, the answer at index 1. The insert counts one affected
  // row, yet neither a task table nor a fourth audit row appears.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(std::get<reply::Executed>(replies[1]).affected, 1u);
  EXPECT_FALSE(bare.tables().contains("task"));
  EXPECT_EQ(bare.tables().at("_audit").size(), 3u);
}

TEST_F(Store, RefusedWritesReportTheEngineError) {
  // The Editor level passes the permission check, so the engine's own reason gets through: a view,
  // a system table, or a schema that does not exist.
  auto e = fail_exec("UPDATE report_month SET hours = 1");
  EXPECT_EQ(e.kind, ErrorKind::NotEvaluated);
  EXPECT_EQ(e.message, "cannot write to view \"report_month\"");
  EXPECT_EQ(fail_exec("DELETE FROM _audit").message, "relation \"_audit\" is a system table and cannot be written");
  store.execute(ExecutePayload{"other", "DELETE FROM entry", {}, std::nullopt});
  EXPECT_EQ(only<reply::Failed>(tick()).error.kind, ErrorKind::NotFound);
}

TEST_F(Store, DropSchema) {
  // drop_schema answers at once through its return value, which tests false on refusal and then
  // holds the error. Success also queues a SchemaDropped reply, and no Link comes with it because
  // nothing has been polled yet.
  auto denied = store.drop_schema("timelog");
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(denied.error().message, "only an Owner may drop schema \"timelog\"");
  store.set_level(AccessLevel::Owner);
  ASSERT_TRUE(store.drop_schema("timelog"));
  auto replies = store.take_replies();  // no tick needed
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(std::get<reply::SchemaDropped>(replies[0]).schema, "timelog");
  auto again = store.drop_schema("timelog");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "schema \"timelog\" does not exist");
  store.catalogue();
  EXPECT_TRUE(only<reply::Catalogue>(tick()).catalogue.schemas.empty());
  // Explain still works after the drop because it does not look at the schema name, while a query
  // on the same name fails.
  store.explain(QueryPayload{"timelog", "SELECT * FROM person", {}, 0, 1});
  EXPECT_FALSE(only<reply::Plan>(tick()).text.empty());
  store.query(QueryPayload{"timelog", "SELECT * FROM person", {}, 0, 1});
  EXPECT_EQ(only<reply::Failed>(tick()).error.message, "schema \"timelog\" does not exist");
}

TEST_F(Store, KeyLookupsSeeEveryAppliedWrite) {
  // Reads past the request queue, directly from the mock schema; the first column must be an Int.
  auto ids = [&](const char* sql) {
    std::vector<std::int64_t> out;
    // The result is kept in a variable because the loop walks a member of it; a temporary could be
    // destroyed before the loop body runs.
    const auto result = sqlish::query(store.mock_schema(), sql);
    for (const auto& row : std::get<QueryResult>(result).rows) out.push_back(row[0].int_value());
    return out;
  };
  const auto before = ids("SELECT id FROM entry WHERE id = 7");  // builds the index
  ASSERT_EQ(before, std::vector<std::int64_t>{7});
  // An index built by the first lookup would still point at the deleted row if writes did not
  // refresh it.
  exec("DELETE FROM entry WHERE id = 7");
  EXPECT_TRUE(ids("SELECT id FROM entry WHERE id = 7").empty());
  exec("INSERT INTO entry (person_id, task_id, day, hours) VALUES (1, 1, '2026-07-01', 2)");
  // Finds the new key by sorting and not by key lookup, so the check below compares two different
  // ways to the same row.
  const auto last = ids("SELECT id FROM entry ORDER BY id DESC LIMIT 1");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(ids(fmt::format("SELECT id FROM entry WHERE id = {}", last[0]).c_str()), last);
}

TEST_F(Store, NaNFromATextSortsWithoutLosingRows) {
  // The text becomes a Float NaN in the hours column. 40 rows stay below the confirm threshold, so
  // the write runs at once.
  exec("UPDATE entry SET hours = 'nan' WHERE id <= 40");
  EXPECT_TRUE(std::isnan(record_value(store.tables().at("entry")[0], "hours").float_value()));
  for (const char* sql : {"SELECT id FROM entry ORDER BY hours", "SELECT id FROM entry ORDER BY hours DESC LIMIT 30"}) {
    auto r = std::get<QueryResult>(sqlish::query(store.mock_schema(), sql));
    // NaN compares false with everything, and a sort whose comparison is not a consistent order
    // may repeat or lose rows. A repeated row would make the set smaller than the result.
    std::set<std::int64_t> ids;
    for (const auto& row : r.rows) ids.insert(row[0].int_value());
    EXPECT_EQ(ids.size(), r.rows.size()) << sql;
  }
}

// A relation with a two-column key: the audit's row_id is the row label, so
// the history request made with the label finds the row's changes.
TEST(StoreCompositeKey, HistoryFindsTheRow) {
  SeedSchema s = seed::build();
  using K = ColumnType::Kind;
  s.description.tables.push_back(TableDescription{
      "rate",
      {Column{"person_id", ColumnType::of(K::Int), false, {}, {}}, Column{"day", ColumnType::of(K::Date), false, {}, {}},
       Column{"factor", ColumnType::of(K::Float), true, {}, {}}},
      {"person_id", "day"},
      {},
      {},
      std::nullopt});
  // Puts the new table in its place by name, the order in which the description keeps its tables.
  s.description.sort();
  // An empty stored table is needed: without one the writes would report affected rows but leave
  // neither data nor audit rows.
  s.tables["rate"] = {};
  MockDataStore store(std::move(s));
  // Takes the Link reply out of the way, so that the history request below gives exactly one
  // reply.
  store.poll(0);
  store.take_replies();
  store.execute(ExecutePayload{"timelog", "INSERT INTO rate VALUES (3, '2026-07-01', 1)", {}, std::nullopt});
  store.execute(ExecutePayload{"timelog", "UPDATE rate SET factor = 2 WHERE person_id = 3", {}, std::nullopt});
  store.poll(1);
  store.take_replies();
  // The label is a JSON array of the key values in key order, all as text: Int 3 becomes "3".
  const std::string label = row_label({Value::integer(3), Value::text("2026-07-01")});
  EXPECT_EQ(label, "[\"3\",\"2026-07-01\"]");
  EXPECT_EQ(record_value(store.tables().at("_audit").back(), "row_id"), Value::text(label));
  store.history("timelog", "rate", label);
  store.poll(2);
  auto replies = store.take_replies();
  ASSERT_EQ(replies.size(), 1u);
  const auto& h = std::get<reply::History>(replies[0]).entries;
  // The insert and the update of the same row, newest first, both found through the label.
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].op, ChangeOp::Update);
  // Stored as Floats; a whole Float's JSON text is its shortest digits, which
  // read back as an Int.
  EXPECT_EQ(record_value(store.tables().at("rate")[0], "factor"), Value::real(2));
  EXPECT_EQ(record_value(*h[0].after, "factor"), Value::integer(2));
  EXPECT_EQ(record_value(*h[1].after, "factor"), Value::integer(1));
}

TEST(Rail, Rows) {
  std::vector<SchemaEntry> cat = {
      SchemaEntry{"a", {{"_audit", RelationKind::System, 1}, {"Zeta", RelationKind::Table, {}},
                        {"alpha", RelationKind::View, {}}}},
      SchemaEntry{"b", {{"client_entries", RelationKind::Table, {}}, {"x", RelationKind::Table, {}}}},
      SchemaEntry{"empty", {}},
  };
  cat[0].my_level = AccessLevel::Owner;
  auto rows = rail_rows(cat, "  ");
  // Schema a gives a header and three relations, b a header and two; the schema without relations
  // gives no row, not even a header. The system relation moves behind the others.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], (RailRow{"a", std::nullopt, RelationKind::Table, AccessLevel::Owner}));
  EXPECT_EQ(rows[1].relation, "Zeta");
  EXPECT_EQ(rows[2].relation, "alpha");
  EXPECT_EQ(rows[3].relation, "_audit");
  EXPECT_EQ(rows[3].kind, RelationKind::System);
  // The filter is trimmed, ignores case and matches inside a name: "ent" is found in
  // client_entries. Schema a has no match and loses its header too.
  rows = rail_rows(cat, " ENT\t");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].relation, "client_entries");
  EXPECT_EQ(rail_rows(cat, "empty").size(), 0u);  // schema names never match
  // Case is also ignored outside ASCII; the two rows are the header and the match.
  EXPECT_EQ(rail_rows({SchemaEntry{"s", {{"\u00c9T\u00c9", RelationKind::Table, {}}}}}, "\u00e9t").size(), 2u);
}

}  // namespace
}  // namespace agentdata
