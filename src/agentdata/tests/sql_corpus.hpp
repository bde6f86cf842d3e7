/*
 * Holds SQL reads and writes as text, and an in-memory SQLite database to run them in. A caller
 * loads a schema's description and rows into a Sqlite once, passes each statement through
 * for_sqlite and gives the result to query, which returns the rows as Value cells; after a write,
 * changes tells how many rows it touched. read_statements and write_statements return the text
 * before any rewriting, so the same string can go to the mock as it stands. scaled_seed builds
 * larger data in the seed's shape.
 */
#pragma once
// A corpus of statements inside the mock dialect, and the means to run them
// through SQLite on the same data: the agreement test and the benchmark both
// use it. SQLite is set up to behave like the mock where the mock follows
// PostgreSQL on purpose: case-sensitive LIKE, NULLs last in ascending order
// (rewritten into each ORDER BY key), no affinity on text columns.
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "agentdata/seed.hpp"
#include "agentdata/statement.hpp"

namespace agentdata::corpus {

inline std::vector<std::string> read_statements() {
  std::vector<std::string> out = {
      "SELECT * FROM person",
      "SELECT * FROM project",
      "SELECT * FROM task",
      "SELECT * FROM entry",
      "SELECT * FROM _audit",
      "SELECT id, name FROM person WHERE team = 'Quant'",
      "SELECT name, email FROM person WHERE active = false",
      "SELECT name FROM person WHERE active = true ORDER BY name DESC",
      "SELECT name AS who, team AS squad FROM person ORDER BY team, name",
      "SELECT * FROM person p WHERE p.id = 7",
      "SELECT * FROM person WHERE id IN (2, 4, 99) ORDER BY id DESC",
      "SELECT * FROM person WHERE name LIKE '%a%' ORDER BY id",
      "SELECT * FROM person WHERE name LIKE 'A%'",
      "SELECT * FROM person WHERE name LIKE '_v%'",
      "SELECT * FROM person WHERE email LIKE '%@example.com' AND team <> 'Risk' ORDER BY email",
      "SELECT id FROM person WHERE team = 'Platform' OR team = 'Risk' AND active = true ORDER BY id",
      "SELECT id FROM person WHERE (team = 'Platform' OR team = 'Risk') AND id > 4 ORDER BY id",
      "SELECT id, team FROM person ORDER BY team DESC, id LIMIT 5",
      "SELECT id, team FROM person ORDER BY team, id DESC LIMIT 4 OFFSET 3",
      "SELECT * FROM person ORDER BY id LIMIT 0",
      "SELECT * FROM person WHERE team IS NULL",
      "SELECT * FROM person WHERE name > 'M' ORDER BY name",
      "SELECT * FROM person WHERE name > 5 ORDER BY id",
      "SELECT \"name\", \"team\" FROM \"person\" WHERE \"id\" <= 3",
      "SELECT name, id FROM person WHERE id < 3",
      "SELECT * FROM project WHERE client IS NULL",
      "SELECT * FROM project WHERE client IS NOT NULL ORDER BY client",
      "SELECT code, client FROM project ORDER BY client, code",
      "SELECT code, client FROM project ORDER BY client DESC, code",
      "SELECT code FROM project WHERE code LIKE '%ETA' ORDER BY code",
      "SELECT code FROM project WHERE code LIKE 'eta'",
      "SELECT * FROM project WHERE active = true AND client <> 'ACME' ORDER BY id DESC",
      "SELECT name FROM project WHERE id >= 3 AND id <= 6",
      "SELECT name FROM project WHERE id != 3",
      "SELECT * FROM task WHERE project_id = 1",
      "SELECT id, title FROM task WHERE title LIKE 'Design%' ORDER BY id",
      "SELECT id, title FROM task WHERE default_unit = 'days' ORDER BY project_id, id",
      "SELECT id, created_at FROM task WHERE created_at >= '2026-06-15' ORDER BY created_at, id",
      "SELECT * FROM task WHERE (project_id, default_unit) IN ((1, 'days'), (2, 'hours')) ORDER BY id",
      "SELECT title FROM task ORDER BY title LIMIT 7",
      "SELECT title FROM task ORDER BY title DESC LIMIT 7 OFFSET 20",
      "SELECT * FROM task WHERE id = 31",
      "SELECT * FROM entry WHERE id = 1",
      "SELECT * FROM entry WHERE hours = 2",
      "SELECT * FROM entry WHERE hours = 2.0",
      "SELECT * FROM entry WHERE hours < 1 ORDER BY id",
      "SELECT id, note FROM entry WHERE note LIKE '%comments' ORDER BY id DESC LIMIT 10",
      "SELECT id FROM entry WHERE note = 'it''s'",
      "SELECT * FROM entry WHERE day LIKE '2026-08-%' ORDER BY day, id LIMIT 30",
      "SELECT * FROM entry WHERE person_id = 1 AND task_id = 1",
      "SELECT * FROM entry WHERE hours > -1 ORDER BY hours DESC, id LIMIT 12",
      "SELECT * FROM entry WHERE hours >= 1.5e0 AND hours <= 3 ORDER BY id LIMIT 40",
      "SELECT * FROM report_month ORDER BY person, project, month",
      "SELECT person, hours FROM report_month WHERE month = '2026-08' ORDER BY hours DESC, person, project",
      "SELECT * FROM report_month WHERE project = 'ALPHA' AND hours > 5 ORDER BY person, month",
      "SELECT project, month FROM report_month WHERE person LIKE '%n' ORDER BY project, month, person",
      "SELECT * FROM (SELECT name FROM person ORDER BY name DESC) q LIMIT 2 OFFSET 1",
      "SELECT * FROM (SELECT id, hours FROM entry WHERE hours > 6) x ORDER BY id DESC LIMIT 3",
      "SELECT id FROM (SELECT * FROM person WHERE team = 'Quant') q WHERE id > 1 ORDER BY id",
      "SELECT n FROM (SELECT name AS n, id FROM person) q ORDER BY n LIMIT 5",
      "SELECT * FROM (SELECT * FROM (SELECT * FROM project WHERE active = true) a) b ORDER BY code",
      "SELECT * FROM (SELECT code, client FROM project ORDER BY client) q ORDER BY client DESC, code",
      "SELECT * FROM entry ORDER BY person_id, day DESC, id LIMIT 50",
      "SELECT * FROM entry ORDER BY note DESC, id LIMIT 50",
      "SELECT * FROM entry ORDER BY note, id LIMIT 50 OFFSET 100",
      "SELECT * FROM _audit WHERE row_id = '4'",
      "SELECT op, table_name FROM _audit ORDER BY id DESC",
  };
  // Each condition is placed directly between WHERE and ORDER BY, with nothing joined to it by
  // AND, so a bare OR needs no parentheses. Several test note, which can be NULL: such rows pass
  // IS NULL but fail both note = 'spike' and a LIKE.
  const std::vector<std::string> conditions = {
      "hours > 3",
      "hours <= 1.5",
      "note IS NULL",
      "note IS NOT NULL",
      "note LIKE '%review%'",
      "person_id IN (1, 5, 9)",
      "task_id = 8 OR task_id = 15",
      "day >= '2026-08-01' AND hours < 4",
      "id <> 7 AND (hours = 2 OR hours = 7.5)",
      "day LIKE '2026-07-0_'",
      "note = 'spike'",
      "person_id != 3 AND note LIKE 'b%'",
  };
  // Every order includes id, so with unique ids no ties remain. Without that, two engines could
  // break a tie on hours or note differently, and LIMIT and OFFSET would then cut out different
  // rows.
  const std::vector<std::string> orders = {
      "ORDER BY id",
      "ORDER BY hours DESC, id",
      "ORDER BY note, id DESC",
      "ORDER BY day DESC, person_id, id LIMIT 25",
      "ORDER BY person_id, task_id DESC, id LIMIT 10 OFFSET 5",
  };
  // Pairs every condition with every order: 12 conditions and 5 orders add 60 statements to the
  // fixed list.
  for (const auto& c : conditions) {
    for (const auto& o : orders) out.push_back("SELECT id, person_id, day, hours, note FROM entry WHERE " + c + " " + o);
  }
  return out;
}

// The statements build on each other and are meant to run in this order on one set of tables. Task
// 100 is inserted and the next statement updates it; person 50 is inserted with its own id before
// one that leaves the id to be numbered; and the last insert goes into an entry table that has
// just been emptied. Moving or removing one can change what later ones match.
inline std::vector<std::string> write_statements() {
  return {
      "UPDATE entry SET note = 'edited' WHERE id = 5",
      "UPDATE entry SET hours = 2.5, note = NULL WHERE person_id = 3 AND day < '2026-07-15'",
      "DELETE FROM entry WHERE id IN (1, 2, 3)",
      "INSERT INTO entry (person_id, task_id, day, hours, note) VALUES (2, 3, '2026-09-01', 1.5, 'new')",
      "INSERT INTO entry (id, person_id, task_id, day, hours) VALUES (1000, 1, 1, '2026-09-02', 7.5)",
      "INSERT INTO entry (person_id, task_id, day, hours) VALUES (4, 4, '2026-09-03', 0.5), (5, 5, '2026-09-04', 1.0)",
      "UPDATE person SET team = 'Ops' WHERE team = 'Platform'",
      "UPDATE person SET active = false WHERE id IN (2, 4)",
      "INSERT INTO person (name, email, team, active) VALUES ('New One', 'new@example.com', NULL, true)",
      "DELETE FROM person WHERE active = false AND team IS NULL",
      "UPDATE project SET client = NULL WHERE code LIKE '%ETA'",
      "DELETE FROM project WHERE client IS NULL AND active = false",
      "INSERT INTO project VALUES (20, 'IOTA', 'Iota', 'Initech', true)",
      "UPDATE task SET default_unit = 'weeks' WHERE project_id = 2 OR title LIKE 'Test%'",
      "DELETE FROM task WHERE id > 25",
      "INSERT INTO task (project_id, title, default_unit, created_at) VALUES (1, 'Plan ALPHA', 'days', '2026-06-29 09:00:00')",
      "UPDATE entry SET task_id = 31 WHERE task_id = 30",
      "DELETE FROM entry WHERE hours >= 6 AND note IS NULL",
      "UPDATE entry SET note = 'it''s done' WHERE (person_id, task_id) IN ((1, 1), (2, 8))",
      "DELETE FROM entry WHERE note <> 'pairing' AND id < 50",
      "UPDATE entry SET hours = 0.25 WHERE id >= 390",
      "UPDATE entry SET day = '2026-10-01' WHERE day LIKE '2026-08-1_'",
      "DELETE FROM entry WHERE person_id = 12;",
      "INSERT INTO person (id, name, email, team, active) VALUES (50, 'Fifty', 'fifty@example.com', 'Risk', true)",
      "INSERT INTO person (name, email, active) VALUES ('After Fifty', 'a51@example.com', false)",
      "UPDATE person SET name = 'Renamed' WHERE name = 'Ada Brenner'",
      "DELETE FROM person WHERE id = 999",
      "UPDATE project SET active = true",
      "DELETE FROM task WHERE default_unit = 'weeks' AND project_id = 2",
      "INSERT INTO task VALUES (100, 3, 'Extra GAMMA', NULL, '2026-06-30 09:00:00')",
      "UPDATE task SET title = 'X', default_unit = 'hours' WHERE id = 100;",
      "UPDATE entry SET hours = -1.5 WHERE note LIKE '%call' AND hours > 2",
      "DELETE FROM entry",
      "INSERT INTO entry (person_id, task_id, day, hours) VALUES (1, 1, '2026-11-01', 3.0)",
  };
}

// The statement in SQLite's words: NULLs placed as the mock places them,
// tuple lists as VALUES, the schema qualifier dropped.
inline std::string for_sqlite(std::string_view sql) {
  const auto toks = statement::tokens(sql);
  // Additions are collected as byte offsets into the original text and applied after the scan,
  // because inserting at once would make the offsets of later tokens wrong.
  std::vector<std::pair<std::size_t, std::string>> inserts;
  bool in_order = false;
  bool desc = false;
  int depth = 0;
  int order_depth = 0;
  // Ends one sort key by noting where its NULLS clause goes, then clears desc so that the next key
  // starts as ascending. For "client DESC, code" the result is "client DESC NULLS FIRST , code
  // NULLS LAST ".
  auto close_key = [&](std::size_t at) {
    inserts.emplace_back(at, desc ? " NULLS FIRST " : " NULLS LAST ");
    desc = false;
  };
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    // An opening parenthesis is counted before the checks and a closing one after them. In
    // "(SELECT name FROM person ORDER BY name DESC) q" the ORDER is therefore seen at depth 1, and
    // so is the ")" that ends it.
    if (t.text == "(") ++depth;
    if (in_order) {
      // A key list ends at its own closing parenthesis, a semicolon, or a LIMIT or OFFSET at its
      // own depth. The depth test keeps parentheses and commas within a key expression from ending
      // the key.
      const bool ends = (t.text == ")" && depth == order_depth) || t.text == ";" ||
                        (depth == order_depth && (statement::is_word(t.text, "LIMIT") || statement::is_word(t.text, "OFFSET")));
      if (ends) {
        close_key(t.offset);
        in_order = false;
      } else if (t.text == "," && depth == order_depth) {
        close_key(t.offset);
      } else if (statement::is_word(t.text, "DESC")) {
        desc = true;
      }
    }
    if (t.text == ")") --depth;
    // ORDER counts only when BY follows; the extra step over BY makes the scan go on at the first
    // key.
    if (!in_order && statement::is_word(t.text, "ORDER") && i + 1 < toks.size() && statement::is_word(toks[i + 1].text, "BY")) {
      in_order = true;
      order_depth = depth;
      desc = false;
      ++i;
    }
  }
  // An ORDER BY that runs to the end of the text meets no ending token, so its last key is closed
  // here.
  if (in_order) close_key(sql.size());
  std::string out(sql);
  // Working from the highest offset down keeps the lower offsets valid while the text grows.
  std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [at, text] : inserts) out.insert(at, text);
  // SQLite wants a subquery or VALUES on the right of a row-value IN, so "IN ((1, 'days'), (2,
  // 'hours'))" becomes "IN (VALUES (1, 'days'), (2, 'hours'))". This is a plain text search: tuple
  // lists in the corpus must be spelled with capital IN, one blank and two parentheses, and string
  // literals must not contain that text.
  for (std::size_t p; (p = out.find("IN ((")) != std::string::npos;) out.replace(p, 5, "IN (VALUES (");
  // SQLite would read the qualifier as the name of an attached database. The count 8 is the length
  // of "timelog." with its dot.
  for (std::size_t p; (p = out.find("timelog.")) != std::string::npos;) out.erase(p, 8);
  return out;
}

// One SQLite database holding a store's tables.
class Sqlite {
 public:
  Sqlite() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    // SQLite's LIKE ignores ASCII case by default, and name LIKE 'A%' would then also take names
    // starting with a small a. The setting belongs to the connection, so each new database has to
    // make it.
    exec("PRAGMA case_sensitive_like = ON");
  }
  ~Sqlite() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // statements.
    for (auto& entry : cache_) sqlite3_finalize(entry.second);
    sqlite3_close(db_);
  }
  // The object owns the raw connection and the cached statements; a copy would finalize and close
  // them a second time.
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      // The message is copied before it is freed, since SQLite allocated it and sqlite3_free must
      // release it.
      std::string msg = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(sql + ": " + msg);
    }
  }

  // Integer keys and ids take INTEGER affinity (so that a NULL key numbers
  // itself as the mock numbers it), numbers REAL; every other column has no
  // affinity, so that values keep the kinds the mock keeps.
  static const char* affinity(const Column& c, bool key) {
    if (key) return " INTEGER PRIMARY KEY";
    switch (c.type.kind) {
      case ColumnType::Kind::Int: return " INTEGER";
      case ColumnType::Kind::Numeric:
      case ColumnType::Kind::Float: return " REAL";
      default: return "";
    }
  }

  // Creates and fills every described table, then adds the report view. Call it once per database,
  // before any query: a second call would fail on CREATE TABLE because the names already exist.
  void load(const SchemaDescription& d, const TableMap& tables) {
    // One transaction covers the whole load; otherwise each inserted row would be a transaction of
    // its own, which adds up at the sizes scaled_seed can give.
    exec("BEGIN");
    for (const auto& t : d.tables) {
      std::string ddl = "CREATE TABLE \"" + t.name + "\" (";
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (i) ddl += ", ";
        // Only a primary key of one column becomes INTEGER PRIMARY KEY, which SQLite numbers by
        // itself when given NULL. The parts of a longer key, and the id of _audit, get the plain
        // affinity of their type.
        const bool key = t.primary_key.size() == 1 && t.primary_key[0] == t.columns[i].name;
        ddl += "\"" + t.columns[i].name + "\"" + affinity(t.columns[i], key && t.name != "_audit");
      }
      exec(ddl + ")");
      auto it = tables.find(t.name);
      // A table that is described but has no entry in the map still exists, only empty, so
      // statements naming it can run.
      if (it == tables.end()) continue;
      std::string ins = "INSERT INTO \"" + t.name + "\" VALUES (";
      for (std::size_t i = 0; i < t.columns.size(); ++i) ins += i ? ", ?" : "?";
      ins += ")";
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db_, ins.c_str(), -1, &st, nullptr);
      for (const auto& row : it->second) {
        // A statement that has been stepped must be reset before new values can be bound. Reset
        // keeps the old bindings, but the loop below overwrites all of them.
        sqlite3_reset(st);
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
          // Values are looked up by column name in the description's order, so the order of fields
          // inside a row does not matter. SQLite numbers parameters from 1, hence the added one.
          bind(st, static_cast<int>(i) + 1, record_value(row, t.columns[i].name));
        }
        if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
      }
      // This statement never enters cache_, so the destructor would not finalize it.
      sqlite3_finalize(st);
    }
    // report_month is computed from the loaded tables, so it follows later writes to them, and
    // d.tables must not list it because the name would clash. The month is the first seven
    // characters of the day: '2026-08-14' gives '2026-08'. GROUP BY 1, 2, 3 means the first three
    // output columns. The inner joins leave out an entry whose person, task or project has been
    // deleted.
    exec(
        "CREATE VIEW report_month AS SELECT p.name AS person, pr.code AS project, substr(e.day, 1, 7) AS month, "
        "sum(e.hours) AS hours FROM entry e JOIN person p ON p.id = e.person_id JOIN task t ON t.id = e.task_id "
        "JOIN project pr ON pr.id = t.project_id GROUP BY 1, 2, 3");
    exec("COMMIT");
  }

  struct Result {
    std::vector<std::string> names;
    std::vector<std::vector<Value>> rows;
  };

  // Prepares once per text; the prepared statement is kept for reuse.
  Result query(const std::string& sql) {
    sqlite3_stmt* st = prepared(sql);
    Result r;
    // A write has no result columns, so it steps straight to SQLITE_DONE and returns an empty
    // Result; this is how query can run updates and deletes as well as reads.
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) r.names.emplace_back(sqlite3_column_name(st, i));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::vector<Value> row;
      row.reserve(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) row.push_back(column(st, i));
      r.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    // Leaves the cached statement ready to start from its first row when the same text comes
    // again.
    sqlite3_reset(st);
    return r;
  }

  // SQLite keeps the count of the last INSERT, UPDATE or DELETE, and a SELECT does not change it.
  // Read it before the next write; a DELETE that matches nothing gives 0.
  std::uint64_t changes() const { return static_cast<std::uint64_t>(sqlite3_changes64(db_)); }

 private:
  // Looks the text up exactly, so a single extra blank prepares a new statement. The search is
  // linear and entries stay until the destructor, which suits a limited set of texts. The cache
  // owns the returned statement, and callers must not finalize it. Only the first statement in the
  // text is compiled, whereas exec runs them all.
  sqlite3_stmt* prepared(const std::string& sql) {
    for (auto& [text, st] : cache_) {
      if (text == sql) return st;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    cache_.emplace_back(sql, st);
    return st;
  }

  static void bind(sqlite3_stmt* st, int i, const Value& v) {
    switch (v.kind()) {
      case Value::Kind::Null: sqlite3_bind_null(st, i); break;
      case Value::Kind::Text:
      // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; load steps only after the
      // bound value may have gone. A Numeric is sent as text, and the REAL affinity of its column
      // turns it into a number.
      case Value::Kind::Numeric: sqlite3_bind_text(st, i, v.str().data(), static_cast<int>(v.str().size()), SQLITE_TRANSIENT); break;
      case Value::Kind::Int: sqlite3_bind_int64(st, i, v.int_value()); break;
      case Value::Kind::Float: sqlite3_bind_double(st, i, v.float_value()); break;
      // SQLite stores booleans as integers and its TRUE is 1, so active = true still matches.
      // column reads the cell back as an integer, and a comparison with the mock has to treat 1
      // and true as equal.
      case Value::Kind::Bool: sqlite3_bind_int64(st, i, v.bool_value() ? 1 : 0); break;
    }
  }

  // The kind comes from how the single cell is stored, not from the declared column type, so two
  // rows may give different kinds in one column.
  static Value column(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(st, i));
      case SQLITE_FLOAT: return Value::real(sqlite3_column_double(st, i));
      case SQLITE_NULL: return Value::null();
      default: {
        // The text is fetched before its byte count, the order SQLite asks for, since fetching may
        // convert the value. The explicit length keeps any zero byte inside the text.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return Value::text(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
      }
    }
  }

  sqlite3* db_ = nullptr;
  std::vector<std::pair<std::string, sqlite3_stmt*>> cache_;
};

// The seed's shapes at `n` rows per table (people, projects, tasks, entries
// and audit rows), for measuring the engines on large relations.
inline SeedSchema scaled_seed(std::size_t n) {
  static constexpr const char* kTeams[] = {"Quant", "Platform", "Quant", "Risk", "Platform", "Platform",
                                           "Research", "Risk", "Research", "Quant", "Platform", "Research"};
  static constexpr const char* kVerbs[] = {"Design", "Build", "Review", "Test", "Document", "Deploy"};
  static constexpr double kHours[] = {0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 7.5};
  // nullptr marks a NULL note and is tested before a text is built from it. Three of the eight
  // places are null.
  static constexpr const char* kNotes[] = {nullptr, "pairing", "review comments", "client call",
                                           nullptr, "spike",   nullptr,           "bug 4412"};
  // Starting from the real seed keeps everything but the rows, so the description given to load
  // still fits; the five tables are then emptied and refilled.
  SeedSchema s = seed::build();
  auto& person = s.tables["person"];
  auto& project = s.tables["project"];
  auto& task = s.tables["task"];
  auto& entry = s.tables["entry"];
  auto& audit = s.tables["_audit"];
  person.clear();
  project.clear();
  task.clear();
  entry.clear();
  audit.clear();
  const auto ni = static_cast<std::int64_t>(n);
  // Ids run from 1 to n, while k counts from 0 and drives every cycle below. For n = 0 the body
  // never runs, so the remainders by ni cannot divide by zero.
  for (std::int64_t i = 1; i <= ni; ++i) {
    const std::int64_t k = i - 1;
    // Multiplying by 7919 scatters the numbers so that name order differs from id order: with n =
    // 1000, id 2 is "Build 000919". The team is NULL for every 13th person, and every 12th is
    // inactive.
    person.push_back(Row{{"id", Value::integer(i)},
                         {"name", Value::text(fmt::format("{} {:06}", kVerbs[k % 6], (k * 7919) % ni))},
                         {"email", Value::text(fmt::format("p{}@example.com", i))},
                         {"team", k % 13 == 12 ? Value::null() : Value::text(kTeams[k % 12])},
                         {"active", Value::boolean(k % 12 != 11)}});
    // Every code ends in ETA, so LIKE '%ETA' matches the whole table here. Two clients in each run
    // of eight are NULL, first for ids 4 and 6.
    project.push_back(Row{{"id", Value::integer(i)},
                          {"code", Value::text(fmt::format("P{}ETA", (k * 31) % ni))},
                          {"name", Value::text(fmt::format("Project {}", i))},
                          {"client", k % 8 == 3 || k % 8 == 5 ? Value::null() : Value::text(fmt::format("C{}", k % 97))},
                          {"active", Value::boolean(k % 8 != 7)}});
    // Only projects 1 to 8 are referenced, however large n is. The day of created_at cycles
    // through 1, 8, 15 and 22, so it is never 0.
    task.push_back(Row{{"id", Value::integer(i)},
                       {"project_id", Value::integer(k % 8 + 1)},
                       {"title", Value::text(fmt::format("{} P{}", kVerbs[k % 6], k % 8))},
                       {"default_unit", Value::text(k % 3 == 0 ? "days" : "hours")},
                       {"created_at", Value::text(fmt::format("2026-06-{:02} 09:00:00", (1 + 7 * k) % 28))}});
    // Entries refer to persons 1 to 12 and tasks 1 to 30, and n must be at least 30 for all those
    // tasks to exist. Days stay within 1 to 28 of July or August, so report_month has at most 12 *
    // 8 * 2 = 192 rows at any n. Hours and notes share the same cycle of eight: 1.0 always comes
    // with "pairing".
    entry.push_back(Row{{"id", Value::integer(i)},
                        {"person_id", Value::integer(k % 12 + 1)},
                        {"task_id", Value::integer(7 * k % 30 + 1)},
                        {"day", Value::text(fmt::format("2026-{:02}-{:02}", 7 + (k % 2), 3 * k % 28 + 1))},
                        {"hours", Value::real(kHours[k % 8])},
                        {"note", kNotes[k % 8] ? Value::text(kNotes[k % 8]) : Value::null()}});
    // row_id is stored as text, in line with the corpus condition row_id = '4', which matches one
    // audit row in every 30.
    audit.push_back(Row{{"id", Value::integer(i)},
                        {"at", Value::text("2026-09-03 10:00:00")},
                        {"author", Value::text("timelog-agent")},
                        {"op", Value::text("update")},
                        {"table_name", Value::text("task")},
                        {"row_id", Value::text(std::to_string(k % 30 + 1))},
                        {"before", Value::null()},
                        {"after", Value::null()}});
  }
  return s;
}

}  // namespace agentdata::corpus
