#pragma once
// Row keys, the pieces of the statements the data panel authors for row
// edits, the statements themselves, the JSON forms of a row and a row's
// history read from the audit relation. Pure; any thread.
//
// Authored statements go into a query tab for the user to review and run, so
// nothing inserted into their "--" header line may end that line: names and
// keys there have control characters and line breaks neutralised. The
// statement body quotes every name and literal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agentdata-model/model.hpp"
#include "agentdata-model/records.hpp"

namespace agentdata {

// The name between double quotes, every double quote doubled.
std::string quote_ident(std::string_view name);
// quote_ident(schema) "." quote_ident(relation)
std::string quote_qualified(std::string_view schema, std::string_view relation);

namespace key {
// "col IN (v1, v2)" for one key column, "(a, b) IN ((1, 2), (3, 4))" for
// several. Every row holds at least one value.
std::string in_predicate(const std::vector<std::string>& key_columns,
                         const std::vector<std::vector<Value>>& rows, std::size_t n);
}  // namespace key

// "    \"col\" = literal" for every non-key cell, in row order.
std::vector<std::string> restore_assignments(const Row& row, const std::vector<std::string>& key_columns);
// One key value: its text; any other number: a compact JSON array of the
// values' texts as strings. Names the row in headers, history requests, the
// grid and the audit's row_id.
std::string row_label(const std::vector<Value>& key_values);

// A row as one compact JSON object, keys in byte order (last value of a
// repeated name), Float not finite as null.
std::string record_to_json(const Row& row);
// A Text holding a JSON object: the listed columns the object has, in list
// order, then its other keys in byte order. None for anything else.
std::optional<Row> record_from_json(const Value& value, const std::vector<std::string>& columns);
// The history of one row from the audit rows, in audit order.
std::vector<HistoryEntry> history_entries(const std::vector<Row>& audit_rows, std::string_view relation,
                                          std::string_view row_id, const std::vector<std::string>& columns);

namespace authored {
std::string delete_rows(std::string_view schema, std::string_view relation,
                        const std::vector<std::string>& key_columns, const std::vector<std::vector<Value>>& rows,
                        std::size_t n);
std::string edit_cell(std::string_view schema, std::string_view relation, const std::vector<std::string>& key_columns,
                      const std::vector<Value>& key_values, std::string_view column, const Value& new_value);
std::string restore_row(std::string_view schema, std::string_view relation,
                        const std::vector<std::string>& key_columns, const std::vector<Value>& key_values,
                        const Row& previous);
}  // namespace authored

}  // namespace agentdata
