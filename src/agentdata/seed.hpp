#pragma once
// The mock store's built-in "timelog" schema: a small time-logging database
// (people, projects, tasks, logged hours, an audit table and a monthly report
// view), as a description and as rows. `seed::build` reads nothing and gives
// the same record every time. Pure; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "agentdata-model/model.hpp"

namespace agentdata {

struct SeedSchema {
  SchemaDescription description;
  std::string asset;
  std::string asset_id;
  TableMap tables;
  AccessLevel level = AccessLevel::Editor;
};

// (person, project, month) to summed hours, iterated in key order.
using MonthTotals = std::map<std::tuple<std::string, std::string, std::string>, double>;
// The view's records: person, project, month (Text) and hours (Float).
std::vector<Row> report_month_rows(const MonthTotals& totals);

namespace seed {

inline constexpr std::string_view kAuditAuthor = "timelog-agent";

SeedSchema build();
// The view report_month evaluated over the tables; none for any other name
// or when person, task, project or entry is missing.
std::optional<std::vector<Row>> report_month_rows(std::string_view relation, const TableMap& tables);

struct PersonSeed {
  std::string name, email, team;
};
struct ProjectSeed {
  std::string code, name;
  std::optional<std::string> client;
};
std::vector<Row> person_rows(const std::vector<PersonSeed>& people);
std::vector<Row> project_rows(const std::vector<ProjectSeed>& projects);
// One audit row per number in [first, last); numbers stay below 10.
std::vector<Row> audit_rows(int first, int last);
std::vector<Row> task_rows();
std::vector<Row> entry_rows();

}  // namespace seed
}  // namespace agentdata
