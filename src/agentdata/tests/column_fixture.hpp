// A stored table's column as the tests declare them: a name and an SQL
// type name.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "agentdata/sqlish.hpp"

namespace agentdata::fixture {

inline Column column(std::string name, std::string_view type) {
  Column c;
  c.name = std::move(name);
  c.type = ColumnType::from_sql_name(type);
  return c;
}

}  // namespace agentdata::fixture
