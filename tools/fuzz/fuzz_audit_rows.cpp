// libFuzzer target: the data store's audit rows read as a row's history
// (`agentdata::history_entries`, with the before and after records and the
// time stamps it reads from them).
//
// The input is a JSON array of audit rows, each an object whose members
// are the row's cells (in the store's JSON forms). The history asked for is
// that of the first row's relation and row id, over the first row's column
// names. There is one entry per row of that relation and row id, in audit
// order, with its author; a before or after is read exactly when the cell
// holds a JSON object; what is read writes a record that reads back to
// itself; and a time stamp read writes a text that reads back to it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "agentdata/key.hpp"
#include "agentdata/timestamp.hpp"
#include "json/reader.hpp"

namespace {

using agentdata::Row;
using agentdata::Value;

// The cell a row holds under `name`: its first, Null when it has none.
Value cell(const Row& row, std::string_view name) {
  for (const auto& [column, value] : row)
    if (column == name) return value;
  return Value::null();
}

bool holds_object(const Value& v) {
  if (v.kind() != Value::Kind::Text) return false;
  const auto doc = json::parse(v.str());
  return doc && doc->is_object();
}

void check_record(const std::optional<Row>& read, const Value& stored) {
  if (read.has_value() != holds_object(stored)) std::abort();
  if (!read) return;
  const std::string written = agentdata::record_to_json(*read);
  const auto again = agentdata::record_from_json(Value::text(written), {});
  if (!again || agentdata::record_to_json(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto doc = json::parse(text);
  if (!doc || !doc->is_array()) return 0;
  std::vector<Row> rows;
  for (const json::Value& item : doc->as_array()) {
    Row row;
    if (item.is_object())
      for (const auto& m : item.as_object().members()) row.emplace_back(m.key, Value::from_json(m.value));
    rows.push_back(std::move(row));
  }
  if (rows.empty()) return 0;
  const std::string relation = cell(rows[0], "table_name").to_text();
  const std::string row_id = cell(rows[0], "row_id").to_text();
  std::vector<std::string> columns;
  for (const auto& [column, value] : rows[0]) columns.push_back(column);

  const auto entries = agentdata::history_entries(rows, relation, row_id, columns);
  std::size_t next = 0;
  for (const Row& row : rows) {
    if (cell(row, "table_name").to_text() != relation || cell(row, "row_id").to_text() != row_id) continue;
    if (next >= entries.size()) std::abort();
    const agentdata::HistoryEntry& e = entries[next++];
    if (e.author != cell(row, "author").to_text()) std::abort();
    check_record(e.before, cell(row, "before"));
    check_record(e.after, cell(row, "after"));
    if (e.at != agentdata::parse_time(cell(row, "at").to_text())) std::abort();
    const std::int64_t stamp = agentdata::parse_time(agentdata::format_time(e.at));
    if (agentdata::parse_time(agentdata::format_time(stamp)) != stamp) std::abort();
  }
  if (next != entries.size()) std::abort();
  return 0;
}
