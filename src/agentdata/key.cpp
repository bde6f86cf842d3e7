/*
 * Builds the SQL text that the panel offers for deleting, editing and restoring rows, and reads
 * row history out of audit rows. Names go through `quote_ident` and values through their SQL
 * literal form, then `key::in_predicate` picks the rows by key. The `authored` functions join
 * these parts under one comment line and only return text; nothing here runs a statement. Records
 * pass to and from JSON text, which is the form `history_entries` expects for the before and after
 * values.
 */
#include "agentdata/key.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "agentdata/sqlish.hpp"
#include "agentdata/timestamp.hpp"
#include "base/debug.hpp"
#include "base/float_text.hpp"
#include "json/json.hpp"

namespace agentdata {

std::string quote_ident(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out.push_back('"');
  for (char c : name) {
    // A quote inside the name is doubled so that it cannot end the identifier early: a"b becomes
    // "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string quote_qualified(std::string_view schema, std::string_view relation) {
  // The two parts are quoted separately, so a dot inside a name stays part of that name and does
  // not act as the separator.
  return quote_ident(schema) + "." + quote_ident(relation);
}

// One key column gives "id" IN (1, 2); several give ("a", "b") IN ((1, 2), (3, 4)). Each row must
// hold its values in the order of `key_columns`, since they are paired by position and not by
// name.
std::string key::in_predicate(const std::vector<std::string>& key_columns,
                              const std::vector<std::vector<Value>>& rows, std::size_t n) {
  // Keeps a count larger than the list from reading past the end of `rows`.
  n = std::min(n, rows.size());
  std::string out;
  if (key_columns.size() == 1) {
    out = quote_ident(key_columns[0]) + " IN (";
    for (std::size_t i = 0; i < n; ++i) {
      if (i) out += ", ";
      // A row without a value is written as NULL. In SQL no comparison with NULL is true, so that
      // entry selects nothing.
      out += rows[i].empty() ? std::string("NULL") : rows[i][0].to_sql_literal();
    }
    return out + ")";
  }
  out = "(";
  for (std::size_t i = 0; i < key_columns.size(); ++i) {
    if (i) out += ", ";
    out += quote_ident(key_columns[i]);
  }
  out += ") IN (";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ", ";
    out += "(";
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      if (j) out += ", ";
      out += rows[i][j].to_sql_literal();
    }
    out += ")";
  }
  return out + ")";
}

std::vector<std::string> restore_assignments(const Row& row, const std::vector<std::string>& key_columns) {
  std::vector<std::string> out;
  for (const auto& [name, value] : row) {
    // Key columns are left out because the WHERE clause finds the row by them. The other columns
    // keep the order of `row`.
    if (std::find(key_columns.begin(), key_columns.end(), name) != key_columns.end()) continue;
    out.push_back("    " + quote_ident(name) + " = " + value.to_sql_literal());
  }
  return out;
}

// A single key gives its plain text, such as 7. A key of 7 and a,b gives ["7","a,b"]: the JSON
// quoting keeps a comma or quote inside a value from looking like a boundary between values.
std::string row_label(const std::vector<Value>& key_values) {
  if (key_values.size() == 1) return key_values[0].to_text();
  std::string out = "[";
  for (std::size_t i = 0; i < key_values.size(); ++i) {
    if (i) out.push_back(',');
    json::write_string(out, key_values[i].to_text());
  }
  out.push_back(']');
  return out;
}

std::string record_to_json(const Row& row) {
  // Sorting by name makes the text independent of the field order in `row`. If a name occurs
  // twice, the later value wins. The map only borrows names and values from `row`, which outlives
  // it.
  std::map<std::string_view, const Value*> sorted;
  for (const auto& [name, value] : row) sorted[name] = &value;
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : sorted) {
    if (!first) out.push_back(',');
    first = false;
    json::write_string(out, name);
    out.push_back(':');
    json::write_compact(value->to_json(), out);
  }
  out.push_back('}');
  return out;
}

// Returns nullopt unless the value is text that parses to a JSON object. Known columns come first
// in the given order, then the other fields by name: with columns id and name, the fields z, name
// and a come out as name, a, z. The absent id is skipped, not filled with null.
std::optional<Row> record_from_json(const Value& value, const std::vector<std::string>& columns) {
  if (value.kind() != Value::Kind::Text) return std::nullopt;
  auto doc = json::parse(value.str());
  if (!doc || !doc->is_object()) return std::nullopt;
  const json::Object& obj = doc->as_object();
  Row out;
  for (const auto& col : columns) {
    if (const json::Value* v = obj.find(col)) out.emplace_back(col, Value::from_json(*v));
  }
  // These pointers refer to members inside `doc`, so it must stay alive until the values are
  // converted below.
  std::vector<const json::Member*> rest;
  for (const auto& m : obj.members()) {
    if (std::find(columns.begin(), columns.end(), m.key) == columns.end()) rest.push_back(&m);
  }
  std::stable_sort(rest.begin(), rest.end(),
                   [](const json::Member* a, const json::Member* b) { return a->key < b->key; });
  for (const auto* m : rest) out.emplace_back(m->key, Value::from_json(m->value));
  return out;
}

std::vector<HistoryEntry> history_entries(const std::vector<Row>& audit_rows, std::string_view relation,
                                          std::string_view row_id, const std::vector<std::string>& columns) {
  std::vector<HistoryEntry> out;
  for (const auto& r : audit_rows) {
    // Both sides are compared as text, so `row_id` must be written exactly as the audit row stores
    // it. Matching entries keep the order of `audit_rows`.
    if (record_value(r, "table_name").to_text() != relation || record_value(r, "row_id").to_text() != row_id) {
      continue;
    }
    HistoryEntry e;
    e.at = parse_time(record_value(r, "at").to_text());
    e.author = record_value(r, "author").to_text();
    const std::string op = record_value(r, "op").to_text();
    // Any operation other than the exact words insert and delete is treated as an update.
    e.op = op == "insert" ? ChangeOp::Insert : op == "delete" ? ChangeOp::Delete : ChangeOp::Update;
    e.before = record_from_json(record_value(r, "before"), columns);
    e.after = record_from_json(record_value(r, "after"), columns);
    out.push_back(std::move(e));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Authored statements

namespace {

// The one comment line every authored statement opens with. The inserted
// texts come from data (names, key values): neutralising control characters
// keeps them inside the comment.
std::string header(std::string_view action, std::string_view schema, std::string_view relation) {
  // The action is flattened too, because it can contain key values and column names. A line break
  // in one of them would end the comment, and the rest would be read as SQL.
  return "-- Authored by the Data panel: " + base::one_line(action) + " in " + base::one_line(schema) + "." +
         base::one_line(relation) + " \u2014 review, then Run.";
}

}  // namespace

std::string authored::delete_rows(std::string_view schema, std::string_view relation,
                                  const std::vector<std::string>& key_columns,
                                  const std::vector<std::vector<Value>>& rows, std::size_t n) {
  const std::string action = n == 1 ? std::string("delete 1 row") : "delete " + std::to_string(n) + " rows";
  return header(action, schema, relation) + "\nDELETE FROM " + quote_qualified(schema, relation) + "\nWHERE " +
         key::in_predicate(key_columns, rows, n) + ";\n";
}

std::string authored::edit_cell(std::string_view schema, std::string_view relation,
                                const std::vector<std::string>& key_columns, const std::vector<Value>& key_values,
                                std::string_view column, const Value& new_value) {
  const std::string action = "edit " + quote_ident(column) + " of row " + row_label(key_values);
  return header(action, schema, relation) + "\nUPDATE " + quote_qualified(schema, relation) + "\nSET " +
         quote_ident(column) + " = " + new_value.to_sql_literal() + "\nWHERE " +
         key::in_predicate(key_columns, {key_values}, 1) + ";\n";
}

std::string authored::restore_row(std::string_view schema, std::string_view relation,
                                  const std::vector<std::string>& key_columns, const std::vector<Value>& key_values,
                                  const Row& previous) {
  const std::string action = "restore row " + row_label(key_values) + " to its previous values";
  std::string sets;
  for (const auto& item : restore_assignments(previous, key_columns)) {
    // The separator goes before each item except the first, so no comma is left hanging in front
    // of WHERE.
    if (!sets.empty()) sets += ",\n";
    sets += item;
  }
  return header(action, schema, relation) + "\nUPDATE " + quote_qualified(schema, relation) + "\nSET\n" + sets +
         "\nWHERE " + key::in_predicate(key_columns, {key_values}, 1) + ";\n";
}

}  // namespace agentdata
