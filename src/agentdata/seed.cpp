/*
 * Builds a small sample database, description and rows, from fixed lists and arithmetic, and
 * evaluates its view over whatever rows the tables hold. build assembles the description, then
 * fills the tables from generators whose ids start at 1 and refer to each other through
 * remainders, so list lengths and moduli have to change together. The view has no stored rows:
 * seed::report_month_rows joins entries to people, tasks and projects by id, sums the hours into
 * an ordered map and passes that map to the overload that turns totals into rows.
 */
#include "agentdata/seed.hpp"

#include <unordered_map>

#include <fmt/format.h>

#include "agentdata/sqlish.hpp"
#include "agentdata/unicode.hpp"
#include "base/utf8.hpp"

namespace agentdata {

std::vector<Row> report_month_rows(const MonthTotals& totals) {
  std::vector<Row> out;
  out.reserve(totals.size());
  for (const auto& [key, hours] : totals) {
    const auto& [person, project, month] = key;
    out.push_back(Row{{"person", Value::text(person)},
                      {"project", Value::text(project)},
                      {"month", Value::text(month)},
                      {"hours", Value::real(hours)}});
  }
  return out;
}

namespace seed {
namespace {

Column col(std::string name, ColumnType::Kind kind, bool nullable, std::optional<std::string> def = std::nullopt,
           std::optional<std::string> comment = std::nullopt) {
  return Column{std::move(name), ColumnType::of(kind), nullable, std::move(def), std::move(comment)};
}

const std::string kNextval = "nextval";
using K = ColumnType::Kind;

// Describes the tables whose rows the generators below produce. Column names here and cell names
// there are matched by hand, so a renamed or added column needs the same change in the generator.
std::vector<TableDescription> tables() {
  std::vector<TableDescription> out;
  out.push_back(TableDescription{
      "person",
      {col("id", K::Int, false, kNextval), col("name", K::Text, false), col("email", K::Text, false),
       col("team", K::Text, true), col("active", K::Bool, false)},
      {"id"},
      {},
      {Index{"person_email", {"email"}, true}},
      "People who log time."});
  out.push_back(TableDescription{
      "project",
      {col("id", K::Int, false, kNextval), col("code", K::Text, false), col("name", K::Text, false),
       col("client", K::Text, true), col("active", K::Bool, false)},
      {"id"},
      {},
      {Index{"project_code", {"code"}, true}},
      "Billable and internal projects."});
  out.push_back(TableDescription{
      "task",
      {col("id", K::Int, false, kNextval), col("project_id", K::Int, false), col("title", K::Text, false),
       col("default_unit", K::Text, true, std::nullopt,
           "hours | days \u2014 the unit a bare number means (v2)"),
       col("created_at", K::Timestamp, false)},
      {"id"},
      {ForeignKey{{"project_id"}, "project", {"id"}}},
      {Index{"task_project", {"project_id"}, false}},
      std::nullopt});
  out.push_back(TableDescription{
      "entry",
      {col("id", K::Int, false, kNextval), col("person_id", K::Int, false), col("task_id", K::Int, false),
       col("day", K::Date, false), col("hours", K::Numeric, false), col("note", K::Text, true)},
      {"id"},
      {ForeignKey{{"person_id"}, "person", {"id"}}, ForeignKey{{"task_id"}, "task", {"id"}}},
      {Index{"entry_person_day", {"person_id", "day"}, false}, Index{"entry_task", {"task_id"}, false}},
      "One line of logged time."});
  out.push_back(TableDescription{
      "_audit",
      {col("id", K::BigInt, false, kNextval), col("at", K::Timestamp, false), col("author", K::Text, false),
       col("op", K::Text, false), col("table_name", K::Text, false), col("row_id", K::Text, false),
       col("before", K::Json, true), col("after", K::Json, true)},
      {"id"},
      {},
      {Index{"_audit_row", {"table_name", "row_id"}, false}},
      "Platform-made by trigger; one row per audited write."});
  return out;
}

// The SQL text is descriptive: nothing here runs it. seed::report_month_rows does the same join
// and sum in code, so a change to the query or to the columns has to be made there as well.
ViewDescription report_month_view() {
  return ViewDescription{
      "report_month",
      {col("person", K::Text, false), col("project", K::Text, false), col("month", K::Text, false),
       col("hours", K::Numeric, false)},
      "SELECT p.name AS person, pr.code AS project, substr(e.day, 1, 7) AS month, sum(e.hours) AS hours\n"
      "FROM entry e\n"
      "JOIN person p ON p.id = e.person_id\n"
      "JOIN task t ON t.id = e.task_id\n"
      "JOIN project pr ON pr.id = t.project_id\n"
      "GROUP BY 1, 2, 3",
      "Hours per person, project and month."};
}

// The first two migrations are marked Applied and their result shows in tables(), such as
// task.default_unit from the second script. The third is only Rehearsed, so its index entry_day is
// absent from the description of entry.
std::vector<Migration> migrations() {
  const std::string script1 =
      "CREATE TABLE person (id serial PRIMARY KEY, name text NOT NULL, email text NOT NULL, team text, active "
      "boolean NOT NULL DEFAULT true);\n"
      "CREATE UNIQUE INDEX person_email ON person (email);\n"
      "CREATE TABLE project (id serial PRIMARY KEY, code text NOT NULL, name text NOT NULL, client text, active "
      "boolean NOT NULL DEFAULT true);\n"
      "CREATE UNIQUE INDEX project_code ON project (code);\n"
      "CREATE TABLE task (id serial PRIMARY KEY, project_id integer NOT NULL REFERENCES project (id), title text "
      "NOT NULL, created_at timestamp NOT NULL DEFAULT now());\n"
      "CREATE INDEX task_project ON task (project_id);\n"
      "CREATE TABLE entry (id serial PRIMARY KEY, person_id integer NOT NULL REFERENCES person (id), task_id "
      "integer NOT NULL REFERENCES task (id), day date NOT NULL, hours numeric NOT NULL, note text);\n"
      "CREATE INDEX entry_person_day ON entry (person_id, day);\n"
      "CREATE INDEX entry_task ON entry (task_id);\n"
      "CREATE VIEW report_month AS SELECT p.name AS person, pr.code AS project, substr(e.day, 1, 7) AS month, "
      "sum(e.hours) AS hours FROM entry e JOIN person p ON p.id = e.person_id JOIN task t ON t.id = e.task_id "
      "JOIN project pr ON pr.id = t.project_id GROUP BY 1, 2, 3;";
  const std::string script2 =
      "ALTER TABLE task ADD COLUMN default_unit text;\n"
      "COMMENT ON COLUMN task.default_unit IS 'hours | days \u2014 the unit a bare number means (v2)';";
  using S = MigrationState::Kind;
  return {
      Migration{1, "Initial schema: person, project, task, entry, report_month.", "timelog-agent", 1756684800000,
                script1, MigrationState{S::Applied, {}}},
      Migration{2, "defaultPath \u2192 default_unit: the unit a bare number means.", "ivor", 1756857600000,
                script2, MigrationState{S::Applied, {}}},
      Migration{3, "Index entry.day for the monthly report.", "timelog-agent", 1757203200000,
                "CREATE INDEX entry_day ON entry (day);", MigrationState{S::Rehearsed, {}}},
  };
}

// The position in this list fixes the person's id, starting at 1. entry_rows counts on twelve
// people through its remainder by 12, so a shorter list would leave entries pointing at nobody.
const std::vector<PersonSeed>& people() {
  static const std::vector<PersonSeed> list = {
      {"Ada Brenner", "ada.brenner@example.com", "Quant"},
      {"Ivor Castell", "ivor.castell@example.com", "Platform"},
      {"Mira Dostal", "mira.dostal@example.com", "Quant"},
      {"Tomas Eklund", "tomas.eklund@example.com", "Risk"},
      {"Lena Farrow", "lena.farrow@example.com", "Platform"},
      {"Owen Galvez", "owen.galvez@example.com", "Platform"},
      {"Nadia Holm", "nadia.holm@example.com", "Research"},
      {"Pavel Ibsen", "pavel.ibsen@example.com", "Risk"},
      {"Rhea Janssen", "rhea.janssen@example.com", "Research"},
      {"Silas Kovac", "silas.kovac@example.com", "Quant"},
      {"Uma Lindqvist", "uma.lindqvist@example.com", "Platform"},
      {"Wes Moreau", "wes.moreau@example.com", "Research"},
  };
  return list;
}

// task_rows indexes this list with a remainder by 8, so it needs at least eight projects; with
// fewer, that index would run past the end.
const std::vector<ProjectSeed>& projects() {
  static const std::vector<ProjectSeed> list = {
      {"ALPHA", "Alpha rebuild", "ACME"},      {"BETA", "Beta pipeline", "Globex"},
      {"GAMMA", "Gamma risk model", "Initech"}, {"DELTA", "Delta dashboards", std::nullopt},
      {"EPS", "Epsilon migration", "Umbrella"}, {"ZETA", "Zeta research", std::nullopt},
      {"ETA", "Eta onboarding", "Hooli"},      {"THETA", "Theta archive", "Vandelay"},
  };
  return list;
}

}  // namespace

std::vector<Row> person_rows(const std::vector<PersonSeed>& list) {
  std::vector<Row> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Ids are positions plus one, which is what the "+ 1" on person_id in entry_rows relies on.
    // The twelfth person, index 11, is the inactive one.
    out.push_back(Row{{"id", Value::integer(static_cast<std::int64_t>(i) + 1)},
                      {"name", Value::text(list[i].name)},
                      {"email", Value::text(list[i].email)},
                      {"team", Value::text(list[i].team)},
                      {"active", Value::boolean(i != 11)}});
  }
  return out;
}

std::vector<Row> project_rows(const std::vector<ProjectSeed>& list) {
  std::vector<Row> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Numbered like the people, from 1. The eighth project, index 7, is inactive, and a project
    // without a client gets a Null cell, not an empty text.
    out.push_back(Row{{"id", Value::integer(static_cast<std::int64_t>(i) + 1)},
                      {"code", Value::text(list[i].code)},
                      {"name", Value::text(list[i].name)},
                      {"client", list[i].client ? Value::text(*list[i].client) : Value::null()},
                      {"active", Value::boolean(i != 7)}});
  }
  return out;
}

// Rows line up with task_rows: number a speaks of task 3a + 1, and tasks 1, 4 and 7 are among
// those whose unit is "days" there, as the "after" text says.
std::vector<Row> audit_rows(int first, int last) {
  std::vector<Row> out;
  for (int a = first; a < last; ++a) {
    const int n = 3 * a + 1;
    out.push_back(Row{{"id", Value::integer(a + 1)},
                      {"at", Value::text(fmt::format("2026-09-03 10:0{}:00", a))},
                      {"author", Value::text(std::string(kAuditAuthor))},
                      {"op", Value::text("update")},
                      {"table_name", Value::text("task")},
                      {"row_id", Value::text(std::to_string(n))},
                      {"before", Value::text(fmt::format(R"({{"id":{},"default_unit":null}})", n))},
                      {"after", Value::text(fmt::format(R"({{"id":{},"default_unit":"days"}})", n))}});
  }
  return out;
}

// Makes 30 tasks by cycling through six verbs and eight projects. For k = 7 that is task 8, "Build
// THETA", in project 8. The pairing repeats after 24 tasks, so tasks 1 and 25 share the title
// "Design ALPHA": titles are not unique.
std::vector<Row> task_rows() {
  static constexpr const char* kVerbs[] = {"Design", "Build", "Review", "Test", "Document", "Deploy"};
  std::vector<Row> out;
  for (int k = 0; k < 30; ++k) {
    const int project = k % 8;
    // The day of the month runs through 1, 8, 15 and 22 and then starts over. It cannot become 0,
    // because 1 + 7k is never a multiple of 7 and so never one of 28.
    out.push_back(Row{{"id", Value::integer(k + 1)},
                      {"project_id", Value::integer(project + 1)},
                      {"title", Value::text(fmt::format("{} {}", kVerbs[k % 6], projects()[project].code))},
                      {"default_unit", Value::text(k % 3 == 0 ? "days" : "hours")},
                      {"created_at", Value::text(fmt::format("2026-06-{:02} 09:00:00", (1 + 7 * k) % 28))}});
  }
  return out;
}

// Makes 400 entries by remainders alone, so each run gives the same rows. Entry 201 has k = 200:
// person 9, task 21, day 2026-08-13, 0.5 hours and no note. Hours are multiples of one half, which
// a double holds exactly, so their sums carry no rounding error.
std::vector<Row> entry_rows() {
  static constexpr double kHours[] = {0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 7.5};
  static constexpr const char* kNotes[] = {nullptr, "pairing", "review comments", "client call",
                                           nullptr, "spike",   nullptr,           "bug 4412"};
  std::vector<Row> out;
  for (int i = 1; i <= 400; ++i) {
    const int k = i - 1;
    // Seven shares no factor with 30, so any 30 entries in a row touch every task once. Days stay
    // within 1 to 28 and exist in both months. The cell order matters too: the view's evaluation
    // passes positions 1 to 4 for person_id to hours.
    out.push_back(Row{{"id", Value::integer(i)},
                      {"person_id", Value::integer(k % 12 + 1)},
                      {"task_id", Value::integer(7 * k % 30 + 1)},
                      {"day", Value::text(fmt::format("2026-{:02}-{:02}", i <= 200 ? 7 : 8, 3 * k % 28 + 1))},
                      {"hours", Value::real(kHours[k % 8])},
                      {"note", kNotes[k % 8] ? Value::text(kNotes[k % 8]) : Value::null()}});
  }
  return out;
}

// Description and rows are filled separately under the same table names. report_month gets no
// entry in tables, because its rows are worked out from the others when asked for. The three audit
// rows carry ids 1 to 3.
SeedSchema build() {
  SeedSchema s;
  s.description.name = "timelog";
  s.description.tables = tables();
  s.description.views = {report_month_view()};
  s.description.migrations = migrations();
  s.description.sort();
  s.tables["person"] = person_rows(people());
  s.tables["project"] = project_rows(projects());
  s.tables["task"] = task_rows();
  s.tables["entry"] = entry_rows();
  s.tables["_audit"] = audit_rows(0, 3);
  s.asset = "Library/Ostrane/Timelog";
  s.asset_id = "asset-timelog";
  s.level = AccessLevel::Editor;
  return s;
}

// Goes through the entries once, finds the person and project text for each and adds its hours to
// the total of that person, project and month. Integer ids take a shortcut past the text lookups
// once their combination has been seen. Tables that exist but hold no entries give an empty list,
// not nullopt.
std::optional<std::vector<Row>> report_month_rows(std::string_view relation, const TableMap& tables) {
  if (relation != "report_month") return std::nullopt;
  auto person = tables.find("person");
  auto task = tables.find("task");
  auto project = tables.find("project");
  auto entry = tables.find("entry");
  if (person == tables.end() || task == tables.end() || project == tables.end() || entry == tables.end()) {
    return std::nullopt;
  }
  // "The first row whose id equals". Integer ids are found by a scan that
  // goes only as far as the id asked for, remembering the first row of
  // every integer id it passes (an Int equals only an Int), so a view over
  // a few referenced ids reads the head of each table once; any other id
  // by a scan from the start.
  struct ById {
    // Points into the caller's tables, as do the rows remembered in ints, so a ById must not
    // outlive them. Asking for id 5 and then 3 in a table numbered from 1 reads five rows in
    // total: the second answer comes from ints.
    const std::vector<Row>* rows;
    std::size_t scanned = 0;
    std::unordered_map<std::int64_t, const Row*> ints;
    explicit ById(const std::vector<Row>& r) : rows(&r) {}
    const Row* find(const Value& id) {
      if (id.kind() == Value::Kind::Int) {
        if (auto it = ints.find(id.int_value()); it != ints.end()) return it->second;
        // The position is kept between calls, so a row is read at most once on this path. An id
        // that does not exist drives the scan to the end; later misses cost one map lookup.
        while (scanned < rows->size()) {
          const Row& row = (*rows)[scanned++];
          const Value* v = record_cell(row, "id");
          // A row without an integer id cannot match an integer, so it is passed over here. The
          // scan for other kinds of id still sees it.
          if (v == nullptr || v->kind() != Value::Kind::Int) continue;
          // A row whose id was seen before is not the first of it.
          if (ints.emplace(v->int_value(), &row).second && v->int_value() == id.int_value()) return &row;
        }
        return nullptr;
      }
      for (const auto& row : *rows) {
        if (record_value(row, "id") == id) return &row;
      }
      return nullptr;
    }
  };
  ById people_by_id(person->second), tasks_by_id(task->second), projects_by_id(project->second);
  // The texts an integer id leads to, each worked out once.
  std::unordered_map<std::int64_t, std::string> person_texts, project_texts;
  // An id that finds no row gives an empty text, so the entry's hours still count, under an empty
  // name.
  auto person_text_of = [&](const Value& person_id) {
    const Row* p = people_by_id.find(person_id);
    return p ? record_value(*p, "name").to_text() : std::string();
  };
  // Takes a task id and goes through the task to its project, so the texts cached for it are keyed
  // by task, not by project. Tasks 1 and 9 hold the text "ALPHA" separately.
  auto project_text_of = [&](const Value& task_id) {
    const Row* t = tasks_by_id.find(task_id);
    const Value project_id = t ? record_value(*t, "project_id") : Value::null();
    const Row* pr = projects_by_id.find(project_id);
    return pr ? record_value(*pr, "code").to_text() : std::string();
  };
  // Returns a copy of the text, so the caller can move from it without emptying the cache. Ids
  // that are not integers have no key here and are worked out again each time.
  auto cached = [](std::unordered_map<std::int64_t, std::string>& cache, const Value& id, auto&& work) {
    if (id.kind() != Value::Kind::Int) return work(id);
    auto it = cache.find(id.int_value());
    if (it == cache.end()) it = cache.emplace(id.int_value(), work(id)).first;
    return it->second;
  };
  // The total an entry adds to, by integer person and task ids and month:
  // the same key always reaches the same total, and each total still sums
  // its entries in entry order.
  struct Slot {
    // Ids stand in for the texts so that a repeated combination needs no text lookup. Different
    // slots may lead to one total: tasks 1 and 9 both belong to ALPHA, so for the same person and
    // month they add to the same sum.
    std::int64_t person, task;
    std::string month;
    bool operator==(const Slot&) const = default;
  };
  struct SlotHash {
    std::size_t operator()(const Slot& s) const {
      const std::size_t h = std::hash<std::int64_t>{}(s.person) * 31 + std::hash<std::int64_t>{}(s.task);
      return h * 131 + std::hash<std::string>{}(s.month);
    }
  };
  // The pointers lead into totals. That works because std::map never moves its elements on
  // insertion; a container that relocates them, such as a sorted vector, would leave these
  // dangling.
  std::unordered_map<Slot, double*, SlotHash> slots;
  const Value null{};
  MonthTotals totals;
  const std::vector<Row>& entries = entry->second;
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Each entry's cells sit in a block of their own: those read below are
    // asked for a few entries ahead.
    if (i + kAhead < entries.size()) {
      const Row& ahead = entries[i + kAhead];
      // Starts at 1 and stops before 5 to cover person_id, task_id, day and hours, leaving out id
      // and note. This is a hint to the processor and has no effect on the result; the size check
      // keeps short rows in range.
      for (std::size_t c = 1; c < ahead.size() && c < 5; ++c) __builtin_prefetch(&ahead[c]);
    }
    const Row& e = entries[i];
    const Value* person_id = record_cell(e, "person_id", 1);
    const Value* task_id = record_cell(e, "task_id", 2);
    const Value* day_cell = record_cell(e, "day", 3);
    // A missing day gives an empty month, and such entries are summed together under it.
    const std::string day = day_cell ? day_cell->to_text() : std::string();
    // The first seven characters, not bytes.
    std::string month = day.substr(0, base::utf8::prefix_size(day, 7));
    const Value* h = record_cell(e, "hours", 4);
    // Stays 0 for a missing cell, for kinds not listed below, such as Text, and for a Numeric that
    // yields no number. The entry still creates its group, with nothing added.
    double hours = 0;
    if (h == nullptr) hours = 0;
    else if (h->kind() == Value::Kind::Float) hours = h->float_value();
    else if (h->kind() == Value::Kind::Int) hours = static_cast<double>(h->int_value());
    else if (h->kind() == Value::Kind::Numeric) hours = h->as_number().value_or(0.0);
    const bool int_ids = person_id != nullptr && person_id->kind() == Value::Kind::Int && task_id != nullptr &&
                         task_id->kind() == Value::Kind::Int;
    Slot slot;
    if (int_ids) {
      // The month is copied here, not moved, because a miss still needs it for the key of totals
      // further down.
      slot = Slot{person_id->int_value(), task_id->int_value(), month};
      if (auto it = slots.find(slot); it != slots.end()) {
        *it->second += hours;
        // The total is already known, so the text lookups are skipped. From the second entry with
        // the same ids and month onwards, this is the whole cost.
        continue;
      }
    }
    std::string person_text = cached(person_texts, person_id ? *person_id : null, person_text_of);
    std::string project_text = cached(project_texts, task_id ? *task_id : null, project_text_of);
    // The first use of a key creates its total at 0.0. Grouping is by text, so two people with the
    // same name share one total.
    double& total = totals[{std::move(person_text), std::move(project_text), std::move(month)}];
    total += hours;
    // Reached only when the slot was not found above, so this never competes with an existing
    // pointer. Entries with other kinds of id are left out and take the text route every time.
    if (int_ids) slots.emplace(std::move(slot), &total);
  }
  // The namespace has to be spelled out: inside seed the plain name finds this function, which
  // hides the overload that takes the totals.
  return agentdata::report_month_rows(totals);
}

}  // namespace seed
}  // namespace agentdata
