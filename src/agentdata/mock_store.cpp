/*
 * Plays a data service over tables held in memory. Each request takes an id and queues one answer,
 * success or failure; `poll` releases the queued answers and `take_replies` hands them over.
 * Statements are read against the live tables, and a write becomes a plan of records or row
 * positions that is applied at once, before any other change can shift those positions. Applying
 * it changes the rows, drops the cached indexes and appends one audit row per changed row to
 * "_audit", a list in the same map as the other tables, from which a row's history is later read.
 */
#include "agentdata/mock_store.hpp"

#include <algorithm>
#include <cmath>

#include "agentdata/timestamp.hpp"
#include "base/num.hpp"

namespace agentdata {

namespace {

// The largest numeric value of one column over rows, for automatic numbers:
// Int and Float count (NaN does not), a Numeric when its text reads as a
// finite number; taken as at least 0 and truncated.
class NextNumber {
 public:
  void see(const Value& v) {
    switch (v.kind()) {
      case Value::Kind::Int: best_ = std::max(best_, v.int_value()); break;
      case Value::Kind::Float:
        // The cast clamps a value beyond the 64-bit range instead of overflowing. 7.9 counts as 7,
        // so the next number is 8.
        if (!std::isnan(v.float_value())) best_ = std::max(best_, base::saturating_cast<std::int64_t>(v.float_value()));
        break;
      case Value::Kind::Numeric:
        if (auto f = v.as_number()) best_ = std::max(best_, base::saturating_cast<std::int64_t>(*f));
        break;
      default: break;
    }
  }
  // At the largest 64-bit value the result stays there rather than wrapping to a negative number.
  std::int64_t next() const { return base::saturating_add(best_, std::int64_t{1}); }

 private:
  std::int64_t best_ = 0;
};

std::vector<std::string> column_names(const TableDescription* t) {
  std::vector<std::string> out;
  if (t == nullptr) return out;
  for (const auto& c : t->columns) out.push_back(c.name);
  return out;
}

// A table without known key columns gives an empty text, which then stands as the audit's row_id.
std::string key_text(const Row& row, const std::optional<std::vector<std::string>>& keys) {
  if (!keys) return {};
  return row_label(values_of_columns(row, *keys));
}

}  // namespace

MockDataStore::MockDataStore(SeedSchema seed)
    : schema_(std::move(seed.description)),
      asset_(std::move(seed.asset)),
      asset_id_(std::move(seed.asset_id)),
      tables_(std::move(seed.tables)),
      level_(seed.level) {}

// Hands out pointers to the store's own tables and index cache, not copies, so what is read
// through them is the current state.
MockSchema MockDataStore::mock_schema() const {
  return MockSchema{&schema_, &tables_, &seed::report_month_rows, &keys_};
}

// A dropped schema gets the same answer as a name that never existed.
std::optional<StoreError> MockDataStore::check_schema(const std::string& name) const {
  if (dropped_ || name != schema_.name) {
    return StoreError{ErrorKind::NotFound, "schema \"" + name + "\" does not exist"};
  }
  return std::nullopt;
}

RequestId MockDataStore::catalogue() {
  const RequestId id = take_id();
  reply::Catalogue r;
  r.request = id;
  // After a drop the answer is a catalogue without schemas, not a failure.
  if (!dropped_) {
    SchemaEntry e;
    e.name = schema_.name;
    e.asset = asset_;
    e.asset_id = asset_id_;
    e.relations = stored_table_entry(schema_.tables, tables_);
    for (const auto& v : schema_.views) e.relations.push_back(Relation{v.name, RelationKind::View, std::nullopt});
    for (const auto& m : schema_.migrations) {
      // Takes the highest applied number whatever the order of the list: with 1 and 2 applied and
      // 3 not, the version is 2.
      if (m.state.kind == MigrationState::Kind::Applied) e.version = std::max(e.version, m.n);
    }
    e.my_level = level_;
    e.may_approve = level_ == AccessLevel::Owner;
    e.confirm_threshold = confirm_threshold_;
    r.catalogue.schemas.push_back(std::move(e));
    r.catalogue.sort_schemas();
  }
  pending_.push_back(std::move(r));
  return id;
}

RequestId MockDataStore::describe(const std::string& schema) {
  const RequestId id = take_id();
  if (auto e = check_schema(schema)) {
    pending_.push_back(reply::Failed{*e, id});
    return id;
  }
  // Sorted on a copy, so that the stored description keeps its own order.
  SchemaDescription copy = schema_;
  copy.sort();
  pending_.push_back(reply::Described{std::move(copy), id});
  return id;
}

RequestId MockDataStore::query(const QueryPayload& q) {
  const RequestId id = take_id();
  if (auto e = check_schema(q.schema)) {
    pending_.push_back(reply::Failed{*e, id});
    return id;
  }
  const std::string text = page_sql(q.sql, q.offset, q.limit);
  // An unchanged text is the sign that the statement was not paged, and decides below who applies
  // the offset.
  const bool wrapped = text != q.sql;
  auto result = sqlish::query(mock_schema(), text);
  if (auto* err = std::get_if<SqlError>(&result)) {
    pending_.push_back(reply::Failed{*err, id});
    return id;
  }
  auto& r = std::get<QueryResult>(result);
  ResultPage page;
  page.columns = std::move(r.columns);
  page.rows = std::move(r.rows);
  // A statement the wrapper did not page returns its rows from the start:
  // the store skips the offset itself, so that loading more never repeats
  // the rows already shown.
  if (!wrapped && q.offset > 0) {
    // Clamped to the rows there are: offset 25 over 10 rows skips 10 and leaves an empty page
    // instead of running past the end.
    const auto skip = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(q.offset, page.rows.size()));
    page.rows.erase(page.rows.begin(), page.rows.begin() + skip);
  }
  // Counted after the offset. An unpaged result of 120 rows with offset 50 and limit 50 has 70
  // left, sends 50 and is marked truncated.
  if (page.rows.size() > q.limit) {
    page.rows.resize(static_cast<std::size_t>(q.limit));
    page.truncated = true;
  }
  page.executed_as = executed_as_;
  // Derived from the rows actually sent, not measured: 250 rows report 3 ms, an empty page 1 ms.
  page.elapsed_ms = page.rows.size() / 100 + 1;
  pending_.push_back(reply::Page{std::move(page), id});
  return id;
}

RequestId MockDataStore::explain(const QueryPayload& q) {
  const RequestId id = take_id();
  auto text = sqlish::explain(mock_schema(), q.sql);
  if (auto* err = std::get_if<SqlError>(&text)) {
    pending_.push_back(reply::Failed{*err, id});
  } else {
    pending_.push_back(reply::Plan{std::move(std::get<std::string>(text)), id});
  }
  return id;
}

// The checks run in a fixed order: schema, access level, parsing, confirmation. Nothing is written
// until all have passed, and a call that only asks for confirmation leaves the tables as they
// were.
RequestId MockDataStore::execute(const ExecutePayload& e) {
  const RequestId id = take_id();
  if (auto err = check_schema(e.schema)) {
    pending_.push_back(reply::Failed{*err, id});
    return id;
  }
  // Comes before parsing, so a Viewer is told about the permission even when the statement would
  // not parse.
  if (level_ == AccessLevel::Viewer) {
    std::string target = "relation";
    if (auto t = statement::write_target(e.sql)) target = t->schema ? *t->schema + "." + t->relation : t->relation;
    pending_.push_back(reply::Failed{StoreError{ErrorKind::PermissionDenied, "permission denied for table " + target}, id});
    return id;
  }
  auto planned = sqlish::parse_write(mock_schema(), e.sql);
  if (auto* err = std::get_if<SqlError>(&planned)) {
    pending_.push_back(reply::Failed{*err, id});
    return id;
  }
  const WritePlan& plan = std::get<WritePlan>(planned);
  const std::uint64_t count = write_plan_count(plan);
  if (!e.confirm_token) {
    // The threshold itself still runs without asking: with a threshold of 10, a write of 10 rows
    // is applied and one of 11 needs a token.
    if (count > confirm_threshold_) {
      std::string token = "confirm-" + std::to_string(next_confirm_++);
      // The token is tied to the exact statement text, not to the plan. The confirmed call parses
      // again, so its positions and count fit the rows as they are then.
      confirmations_[token] = e.sql;
      pending_.push_back(reply::NeedsConfirm{std::move(token), count, id});
      return id;
    }
  } else {
    auto it = confirmations_.find(*e.confirm_token);
    // A token sent with another text is refused but kept, so the statement it was issued for can
    // still use it.
    if (it == confirmations_.end() || it->second != e.sql) {
      pending_.push_back(
          reply::Failed{StoreError{ErrorKind::Invalid, "confirm token is not valid for this statement"}, id});
      return id;
    }
    // Each token serves once; repeating a large write needs a new one.
    confirmations_.erase(it);
  }
  std::string batch = "batch-" + std::to_string(next_batch_++);
  apply(plan);
  pending_.push_back(reply::Executed{std::move(batch), count, id});
  return id;
}

void MockDataStore::apply(const WritePlan& plan) {
  const std::string& name = write_plan_name(plan);
  auto it = tables_.find(name);
  if (it == tables_.end()) return;  // nothing stored: no rows change, no audit
  // Done before the rows change: the cache holds copied values and row positions that the write
  // makes stale.
  keys_.invalidate();
  // Adding "_audit" to the map later does not move this list, since map nodes stay in place.
  std::vector<Row>& rows = it->second;
  const auto keys = schema_.key_columns(name);
  std::map<std::string, ColumnType, std::less<>> types;
  if (const TableDescription* t = schema_.table(name)) column_types_map(t->columns, types);
  // Columns the description does not know keep their value as given.
  auto coerce_cell = [&](Cell& cell) {
    if (auto ty = types.find(cell.first); ty != types.end()) cell.second = sqlish::coerce(cell.second, ty->second);
  };

  if (const auto* ins = std::get_if<WriteInsert>(&plan)) {
    // Automatic numbers exist only for a one-column key; null parts of a longer key are stored as
    // null.
    const bool numbered = keys && keys->size() == 1;
    NextNumber next;
    if (numbered) {
      for (const auto& r : rows) next.see(record_value(r, (*keys)[0]));
    }
    const std::size_t first_new = rows.size();
    for (Row row : ins->records) {
      if (numbered) {
        for (auto& cell : row) {
          if (cell.first == (*keys)[0]) {
            // With keys 3 and 9 stored, two records with a null key get 10 and 11. Only a key cell
            // that is present and null is filled; a record without the cell is left so.
            if (cell.second.is_null()) cell.second = Value::integer(rows.empty() ? 1 : next.next());
            break;
          }
        }
      }
      // Runs after numbering so that an automatic number also takes the column's type.
      for (auto& cell : row) coerce_cell(cell);
      // Counts this record's key before the next one is numbered: an explicit 20 followed by a
      // null key gives 21.
      if (numbered) next.see(record_value(row, (*keys)[0]));
      rows.push_back(std::move(row));
    }
    // The audit rows are appended to another list of the same map; the new
    // rows are copied out first so that nothing holds into a growing list.
    std::vector<Row> added(rows.begin() + static_cast<std::ptrdiff_t>(first_new), rows.end());
    AuditBatch batch(*this, name);
    for (const auto& r : added) batch.add("insert", key_text(r, keys), nullptr, &r);
    return;
  }
  if (const auto* upd = std::get_if<WriteUpdate>(&plan)) {
    // Holds copies of each row before and after, so the audit appends below depend on no reference
    // into the tables.
    std::vector<std::pair<Row, Row>> changes;
    for (std::size_t pos : upd->indexes) {
      if (pos >= rows.size()) continue;
      Row& row = rows[pos];
      Row before = row;
      for (const auto& [column, value] : upd->sets) {
        for (auto& cell : row) {
          if (cell.first == column) {
            cell.second = value;
            coerce_cell(cell);
            break;
          }
        }
      }
      changes.emplace_back(std::move(before), row);
    }
    AuditBatch batch(*this, name);
    // Labelled by the key after the change: a row whose key goes from 5 to 8 is recorded under 8.
    for (const auto& [before, after] : changes) batch.add("update", key_text(after, keys), &before, &after);
    return;
  }
  // Remove the planned positions in one pass (positions are ascending), then
  // audit the removed rows in plan order.
  const auto& del = std::get<WriteDelete>(plan);
  std::vector<Row> removed;
  removed.reserve(del.indexes.size());
  std::vector<Row> kept;
  // The min keeps the unsigned subtraction from wrapping when the plan names more positions than
  // there are rows.
  kept.reserve(rows.size() - std::min(rows.size(), del.indexes.size()));
  std::size_t next_index = 0;
  for (std::size_t pos = 0; pos < rows.size(); ++pos) {
    // Repeated positions remove a row once: for 2, 2, 5 the inner loop steps past both 2s before
    // row 3 is looked at. A position out of order would stall `next_index` and keep the later
    // rows.
    if (next_index < del.indexes.size() && del.indexes[next_index] == pos) {
      removed.push_back(std::move(rows[pos]));
      while (next_index < del.indexes.size() && del.indexes[next_index] == pos) ++next_index;
    } else {
      kept.push_back(std::move(rows[pos]));
    }
  }
  rows = std::move(kept);
  AuditBatch batch(*this, name);
  for (const auto& r : removed) batch.add("delete", key_text(r, keys), &r, nullptr);
}

namespace {

// A null `before` marks a row that did not exist yet and a null `after` one that is gone, so an
// insert fills only the second and a delete only the first.
Row audit_row(std::int64_t id, std::int64_t at, const std::string& author, const std::string& op,
              const std::string& table, const std::string& row_id, const Row* before, const Row* after) {
  return Row{{"id", Value::integer(id)},
             {"at", Value::text(format_time(at))},
             {"author", Value::text(author)},
             {"op", Value::text(op)},
             {"table_name", Value::text(table)},
             {"row_id", Value::text(row_id)},
             {"before", before ? Value::text(record_to_json(*before)) : Value::null()},
             {"after", after ? Value::text(record_to_json(*after)) : Value::null()}};
}

// Continues from the highest id, not from the row count, so gaps do not lead to a repeated id: ids
// 1, 2 and 7 give 8.
std::int64_t next_audit_id(const std::vector<Row>& audit_rows) {
  NextNumber next;
  for (const auto& r : audit_rows) next.see(record_value(r, "id"));
  return audit_rows.empty() ? 1 : next.next();
}

}  // namespace

// The highest id is looked up once here and then counted on in memory, so a batch does not rescan
// the audit rows for each addition. Creates the "_audit" list if there is none.
MockDataStore::AuditBatch::AuditBatch(MockDataStore& store, std::string table)
    : store_(store), table_(std::move(table)), next_(next_audit_id(store.tables_["_audit"])) {}

void MockDataStore::AuditBatch::add(const std::string& op, const std::string& row_id, const Row* before,
                                    const Row* after) {
  // The audit rows can have cached indexes of their own, and each append makes those stale.
  store_.keys_.invalidate();
  store_.tables_["_audit"].push_back(
      audit_row(next_, store_.now_ms_, store_.author_, op, table_, row_id, before, after));
  next_ = base::saturating_add(next_, std::int64_t{1});
}

RequestId MockDataStore::history(const std::string& schema, const std::string& table, const std::string& row_id) {
  const RequestId id = take_id();
  if (auto e = check_schema(schema)) {
    pending_.push_back(reply::Failed{*e, id});
    return id;
  }
  std::vector<HistoryEntry> entries;
  if (auto it = tables_.find("_audit"); it != tables_.end()) {
    entries = history_entries(it->second, table, row_id, column_names(schema_.table(table)));
    // Audit rows are appended as writes happen, so reversing puts the latest change first. Without
    // an audit list the answer is an empty history, not a failure.
    std::reverse(entries.begin(), entries.end());
  }
  pending_.push_back(reply::History{std::move(entries), id});
  return id;
}

// Withdraws only the answer, whether still queued or already released. A write is applied inside
// `execute`, so cancelling it does not undo it.
void MockDataStore::cancel(RequestId id) {
  auto answers = [id](const ServiceReply& r) { return reply_request(r) == id; };
  std::erase_if(pending_, answers);
  std::erase_if(released_, answers);
}

void MockDataStore::poll(std::int64_t now_ms) {
  now_ms_ = now_ms;
  // Only the first poll announces the link, and it does so ahead of the answers that were waiting.
  if (!announced_) {
    announced_ = true;
    released_.push_back(reply::Link{LinkState::Up});
  }
  for (auto& r : pending_) released_.push_back(std::move(r));
  pending_.clear();
}

std::vector<ServiceReply> MockDataStore::take_replies() {
  std::vector<ServiceReply> out = std::move(released_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly to keep answers
  // from being handed out twice.
  released_.clear();
  return out;
}

std::expected<void, StoreError> MockDataStore::drop_schema(const std::string& schema) {
  if (!dropped_ && schema == schema_.name) {
    if (level_ != AccessLevel::Owner) {
      return std::unexpected(
          StoreError{ErrorKind::PermissionDenied, "only an Owner may drop schema \"" + schema + "\""});
    }
    // Only the flag changes: the tables stay in memory, and later requests that check the schema
    // name fail with NotFound.
    dropped_ = true;
    // Goes straight to the released replies, so it can be taken without another `poll` and ahead
    // of answers still pending.
    released_.push_back(reply::SchemaDropped{schema});
    return {};
  }
  return std::unexpected(StoreError{ErrorKind::NotFound, "schema \"" + schema + "\" does not exist"});
}

}  // namespace agentdata
