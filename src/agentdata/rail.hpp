#pragma once
// The catalogue rail's rows: each schema with at least one relation that
// passes the filter, followed by those relations, system relations last.
// Pure; run on the frame thread when the catalogue or filter changes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agentdata-model/model.hpp"

namespace agentdata {

struct RailRow {
  std::string schema;
  std::optional<std::string> relation;  // absent on a schema's own row
  RelationKind kind = RelationKind::Table;
  AccessLevel level = AccessLevel::Viewer;
  friend bool operator==(const RailRow&, const RailRow&) = default;
};

// The filter is trimmed (Unicode white space) and lower-cased (Unicode); a
// relation passes when its lower-cased name contains it. Schema names are
// never matched.
std::vector<RailRow> rail_rows(const std::vector<SchemaEntry>& schemas, std::string_view filter);

}  // namespace agentdata
