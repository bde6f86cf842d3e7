/*
 * Turns a recorded JSON reply into the row types built from replies: load_json parses the file,
 * then tree_reply or pivot_reply walks its nodes, with reply_node recursing into children.
 * Optional members may be missing, but "nodes", and "pivot_columns" for a pivot, must be there.
 */
#pragma once
// Reads recorded reply fixtures (tests/data/*.json) into the result row types.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "table/reply_build.hpp"

namespace table::testing {

inline json::Value load_json(const std::string& name) {
  // A file that cannot be opened reads as empty text, which is not valid JSON, so it ends in the
  // same exception.
  std::ifstream in(std::string(TAVRIN_TEST_DATA_DIR) + "/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  auto v = json::parse(ss.str());
  if (!v) throw std::runtime_error("bad fixture " + name);
  return std::move(*v);
}

// Takes null, so a lookup result can be passed straight in. Numbers become doubles; members that
// are neither number nor string are skipped.
inline CellMap agg_map(const json::Value* v) {
  CellMap m;
  if (!v || !v->is_object()) return m;
  for (const auto& member : v->as_object()) {
    if (member.value.is_number()) {
      m[member.key] = std::stod(member.value.number_text());
    } else if (member.value.is_string()) {
      m[member.key] = member.value.as_string();
    }
  }
  return m;
}

inline dataview::RowDraft reply_node(const json::Value& v) {
  dataview::RowDraft n;
  if (const auto* k = v.get("key")) n.key = k->as_string();
  n.cells = agg_map(v.get("aggregates"));
  if (const auto* p = v.get("pivot_aggregates")) {
    for (const auto& member : p->as_object()) n.fan[member.key] = agg_map(&member.value);
  }
  if (const auto* c = v.get("children")) {
    for (const auto& child : c->as_array()) n.children.push_back(reply_node(child));
  }
  return n;
}

inline TreeRows tree_reply(const json::Value& v) {
  std::optional<CellMap> totals;
  // Stays unset when the reply has no totals, which differs from an empty map.
  if (const auto* t = v.get("totals")) totals = agg_map(t);
  std::vector<dataview::RowDraft> rows;
  for (const auto& n : v.get("nodes")->as_array()) rows.push_back(reply_node(n));
  return TreeRows::from(std::move(rows), std::move(totals));
}

inline PivotRows pivot_reply(const json::Value& v) {
  std::vector<std::string> keys;
  for (const auto& c : v.get("pivot_columns")->as_array()) keys.push_back(c.as_string());
  std::vector<dataview::RowDraft> rows;
  for (const auto& n : v.get("nodes")->as_array()) rows.push_back(reply_node(n));
  std::optional<dataview::RowDraft> total;
  // Read as a whole node, since a pivot total also carries cells per pivot key.
  if (const auto* t = v.get("totals")) total = reply_node(*t);
  return PivotRows::from(std::move(keys), std::move(rows), std::move(total));
}

}  // namespace table::testing
