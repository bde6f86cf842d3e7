/*
 * Flattens the schemas into one list of rows, a heading row followed by its matching relations,
 * and leaves out a schema in which nothing matches.
 */
#include "agentdata/rail.hpp"

#include <algorithm>

#include "agentdata/unicode.hpp"
#include "base/white_space.hpp"

namespace agentdata {

std::vector<RailRow> rail_rows(const std::vector<SchemaEntry>& schemas, std::string_view filter) {
  const std::string needle = lower_unicode(base::trim_white_space(filter));
  std::vector<RailRow> out;
  for (const auto& s : schemas) {
    std::vector<const Relation*> passing;
    for (const auto& r : s.relations) {
      if (needle.empty() || lower_unicode(r.name).find(needle) != std::string::npos) passing.push_back(&r);
    }
    if (passing.empty()) continue;
    // The partition is stable, so relations keep their incoming order within both groups. It moves
    // pointers into schemas, never the caller's relations.
    std::stable_partition(passing.begin(), passing.end(),
                          [](const Relation* r) { return r->kind != RelationKind::System; });
    out.push_back(RailRow{s.name, std::nullopt, RelationKind::Table, s.my_level});
    for (const Relation* r : passing) out.push_back(RailRow{s.name, r->name, r->kind, s.my_level});
  }
  return out;
}

}  // namespace agentdata
