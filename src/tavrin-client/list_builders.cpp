/*
 * Turns kind specs, an asset listing and asset versions into plain records for display. The kind
 * and version builders give one output per input, in input order, so positions still match.
 * prepare_define instead keys its tables by node id, takes each node's label and category from the
 * kind table, and leaves out entries that fail its checks, recording why.
 */
#include "tavrin-client/list_builders.hpp"

#include <fmt/format.h>

#include "base/date.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "ui-core/layout.hpp"

namespace tavrin_client {

std::vector<KindRow> asset_kind_rows(std::span<const explorer_core::KindSpec> kinds) {
  std::vector<KindRow> rows;
  rows.reserve(kinds.size());
  for (const auto& k : kinds) rows.push_back({k.key, k.display, k.icon ? *k.icon : std::string("cube")});
  return rows;
}

// The match is exact and case-sensitive, so "role" gives 0 like an unknown key; 2 is never
// returned.
std::uint8_t kind_category(std::string_view key) {
  if (key == "ROLE" || key == "SKILL" || key == "PROMPT") return 1;
  if (key == "TEMPLATE") return 3;
  if (key == "RECORD_SPEC") return 4;
  return 0;
}

std::vector<std::uint8_t> kind_categories(std::span<const explorer_core::KindSpec> kinds) {
  std::vector<std::uint8_t> out;
  out.reserve(kinds.size());
  for (const auto& k : kinds) out.push_back(kind_category(k.key));
  return out;
}

DefinePrepared prepare_define(const AssetListing& listing, std::span<const explorer_core::KindSpec> kinds,
                              bool derive_graph, bool check_index) {
  DefinePrepared out;
  out.kind_index.reserve(listing.nodes.size());
  out.info.reserve(listing.nodes.size());
  // Logs before moving, since the move leaves the string unspecified.
  auto drop = [&](std::string reason) {
    base::log::warn("tavrin_client", "[studio] {}; dropped", reason);
    out.dropped.push_back(std::move(reason));
  };
  for (const ListingNode& n : listing.nodes) {
    if (check_index && !listing.id_index.contains(n.id)) {
      drop(fmt::format("asset {} is not in the listing's id index", base::log_safe(n.id)));
      continue;
    }
    out.kind_index[n.id] = n.kind;  // a later node with the same id replaces it
    // A kind past the table keeps the node, with an empty label and category 0.
    NodeInfo info{n.title, {}, 0};
    if (n.kind < kinds.size()) {
      info.kind_label = kinds[n.kind].display;
      info.category = kind_category(kinds[n.kind].key);
    }
    out.info[n.id] = std::move(info);
    if (derive_graph) {
      // The listing is const, so the reset is made on a copy. Unlike the maps, this list keeps
      // both nodes when an id repeats.
      ListingNode copy = n;
      copy.extra = 0;
      out.node_copies.push_back(std::move(copy));
    }
  }
  if (derive_graph) {
    out.edges.reserve(listing.edges.size());
    for (const ListingEdge& e : listing.edges) {
      // Must precede the unchecked indexing below: with 3 interned ids, position 2 passes and 3
      // drops the edge.
      if (e.from >= listing.interned.size() || e.to >= listing.interned.size()) {
        drop(fmt::format("edge {} -> {} lies outside the {} interned ids", e.from, e.to, listing.interned.size()));
        continue;
      }
      out.edges.push_back({listing.interned[e.from], listing.interned[e.to], e.value});
    }
  }
  return out;
}

std::vector<VersionChoice> version_choices(std::span<const AssetVersion> versions) {
  std::vector<VersionChoice> out;
  out.reserve(versions.size());
  for (const AssetVersion& v : versions) {
    // Floor division: an instant before 1970 falls on the day it lies in.
    const std::int64_t ms = v.created_ms;
    // For example, -1 ms gives -(86'400'000 / 86'400'000) = -1, the last day of 1969, where plain
    // division would give day 0.
    const std::int64_t days = ms >= 0 ? ms / 86'400'000 : -((-ms + 86'399'999) / 86'400'000);
    // Without a date the label shows "?", so the version can still be chosen.
    const auto date = base::civil_from_days(days);
    std::string when = date ? ui_core::date::short_label(ui_core::Date{date->year,
                                                                     static_cast<std::uint8_t>(date->month),
                                                                     static_cast<std::uint8_t>(date->day)})
                            : std::string("?");
    out.push_back({fmt::format("v{} \xC2\xB7 {}", v.version, when), v.version});
  }
  return out;
}

}  // namespace tavrin_client
