#pragma once
// The mock store's toy SQL dialect: literals only, conditions that compare a
// column with a literal, SELECT over one relation or a derived table, INSERT,
// UPDATE and DELETE planned (not applied), and an EXPLAIN text in PostgreSQL
// style. What the dialect recognises but does not evaluate (joins, GROUP BY,
// functions) it refuses with kind NotEvaluated; messages use PostgreSQL
// wording. It keeps no state and only reads the schema it is given, so it
// runs wherever its caller runs. Input is untrusted: every failure is an
// error value, nesting is bounded and LIKE is linear in practice.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agentdata-model/model.hpp"
#include "agentdata-model/records.hpp"
#include "agentdata/key_index.hpp"
#include "agentdata/statement.hpp"

namespace agentdata {

using SqlError = StoreError;

template <class T>
using SqlResult = std::variant<T, SqlError>;

// The fixed clause that ends every not-evaluated message.
inline constexpr std::string_view kNoEngineClause =
    "this build has no real SQL engine built in; run the statement against a build with one";
// "the mock's toy dialect does not evaluate {subject}; {clause}"
SqlError not_evaluated(std::string_view subject);

// What the dialect reads: one schema, its stored rows and computed views.
struct MockSchema {
  const SchemaDescription* description = nullptr;
  const TableMap* tables = nullptr;
  // Rows of a view computed natively; none when the view cannot be computed.
  std::optional<std::vector<Row>> (*view_rows)(std::string_view view, const TableMap& tables) = nullptr;
  // Primary-key indexes of the stored tables, kept by the tables' owner;
  // none: every statement scans.
  KeyIndexes* keys = nullptr;
};

// A token cursor over one statement.
struct Cursor {
  const std::vector<Token>* toks = nullptr;
  std::size_t index = 0;
  int nesting = 0;  // parentheses and derived tables entered, bounded

  // The tests below are forced inline (the parser asks them of nearly every
  // token, and an optimising level that inlines little would call each), so
  // that the words and texts they are asked about, all literals, are
  // compared with their length known.
  [[gnu::always_inline]] bool at_end() const { return index >= toks->size(); }
  [[gnu::always_inline]] const Token* current() const { return at_end() ? nullptr : &(*toks)[index]; }
  [[gnu::always_inline]] bool peek_keyword(std::string_view upper) const {
    const Token* t = current();
    return t != nullptr && statement::is_word(t->text, upper);
  }
  [[gnu::always_inline]] bool accept_keyword(std::string_view upper) {
    if (!peek_keyword(upper)) return false;
    ++index;
    return true;
  }
  [[gnu::always_inline]] std::optional<SqlError> expect_keyword(std::string_view upper) {
    if (accept_keyword(upper)) return std::nullopt;
    return syntax_error_here();
  }
  [[gnu::always_inline]] bool peek_text(std::string_view text) const {
    const Token* t = current();
    if (t == nullptr || t->text.size() != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (t->text[i] != text[i]) return false;
    return true;
  }
  [[gnu::always_inline]] bool accept_text(std::string_view text) {
    if (!peek_text(text)) return false;
    ++index;
    return true;
  }
  std::optional<SqlError> expect_text(std::string_view text);
  SqlResult<std::string> expect_identifier();
  SqlResult<std::string> column_ref();
  SqlResult<std::pair<std::optional<std::string>, std::string>> qualified_name();
  bool is_bare_alias() const;
  SqlError syntax_error_here() const;
};

// A relation's columns in order. A stored table's or a view's are read in
// place from the schema's description, which outlives every statement run
// on it (nothing is copied per statement); a derived table's are its own.
class RelationColumns {
 public:
  using List = std::vector<std::pair<std::string, ColumnType>>;
  RelationColumns() = default;
  explicit RelationColumns(const std::vector<Column>& described) : described_(&described) {}
  explicit RelationColumns(List owned) : owned_(std::move(owned)) {}

  std::size_t size() const { return described_ != nullptr ? described_->size() : owned_.size(); }
  const std::string& name(std::size_t i) const { return described_ != nullptr ? (*described_)[i].name : owned_[i].first; }
  const ColumnType& type(std::size_t i) const { return described_ != nullptr ? (*described_)[i].type : owned_[i].second; }
  // The first column of the name, or SIZE_MAX.
  std::size_t position(std::string_view name) const {
    for (std::size_t i = 0; i < size(); ++i)
      if (this->name(i) == name) return i;
    return SIZE_MAX;
  }
  // The (name, type) pairs, copied.
  List list() const;
  // The same, moved out when owned (the columns are then empty).
  List take();

 private:
  const std::vector<Column>* described_ = nullptr;
  List owned_;
};

// A WHERE condition. And and Or own separately allocated children.
struct Cond {
  enum class Kind : std::uint8_t { Compare, In, IsNull, Like, And, Or };
  Kind kind = Kind::Compare;
  std::string column;                       // Compare, IsNull, Like
  std::string op;                           // Compare: = < > <> != <= >=
  Value value;                              // Compare
  std::vector<std::string> columns;         // In
  std::vector<std::vector<Value>> rows;     // In
  bool negated = false;                     // IsNull
  std::string pattern;                      // Like
  bool ilike = false;                       // Like
  std::unique_ptr<Cond> left, right;        // And, Or
  int height = 1;                           // levels of the tree below and at this node

  // Column positions in the relation the condition is evaluated on (records
  // hold the relation's columns in its order); a record whose cell at the
  // position has another name is searched by name instead.
  std::size_t position = SIZE_MAX;
  std::vector<std::size_t> positions;       // In
  void bind(const RelationColumns& relation_columns);

  bool eval(const Row& record) const;
  // The same for record `row` of a stored table whose cells the condition
  // reads are copied out by column position (`cells[p]`, each either null
  // or of the table's row count); a position without copied cells (or a
  // position the condition was not bound to) reads the record itself.
  bool eval_cells(const Row& record, std::size_t row, const std::vector<const ColumnCells*>& cells) const;
  std::string display() const;
};

struct SelectItem {
  std::string name;
  std::optional<std::string> alias;
};

struct OrderKey {
  std::string name;
  bool ascending = true;
};

struct Select;

// The snapshot of one FROM source. A stored table is read in place (the
// schema outlives the statement); views and derived tables own their rows.
// A derived table is checked when parsed and never run into rows of its own
// by a query (`pending`): the outer query is folded into it, so that its
// source is read once, in place, and an outer LIMIT bounds the read.
struct SqlRelation {
  std::string name;
  RelationColumns columns;
  std::vector<Row> records;
  const std::vector<Row>* stored = nullptr;
  const KeyIndex* key_index = nullptr;  // of `stored`, when the table has one
  // Where the indexes of `stored`'s other columns are asked for (the
  // schema's), and the table they index; none: no column index.
  KeyIndexes* indexes = nullptr;
  const TableDescription* table = nullptr;
  std::shared_ptr<Select> pending;      // a derived table not run yet

  const std::vector<Row>& rows() const { return stored ? *stored : records; }
};

struct Select {
  std::optional<std::vector<SelectItem>> items;  // none for "*"
  SqlRelation source;
  std::unique_ptr<Cond> where;
  std::vector<OrderKey> order_by;
  std::optional<std::uint64_t> limit;
  std::uint64_t offset = 0;
};

struct QueryResult {
  std::vector<std::pair<std::string, ColumnType>> columns;
  std::vector<std::vector<Value>> rows;
  std::string executed_as;
  std::uint64_t elapsed_ms = 0;
  bool more = false;
  bool truncated = false;
};

struct WriteUpdate {
  std::string name;
  std::vector<std::size_t> indexes;
  std::vector<std::pair<std::string, Value>> sets;
};
struct WriteDelete {
  std::string name;
  std::vector<std::size_t> indexes;
};
struct WriteInsert {
  std::string name;
  std::vector<Row> records;
};
using WritePlan = std::variant<WriteUpdate, WriteDelete, WriteInsert>;
const std::string& write_plan_name(const WritePlan& plan);
std::size_t write_plan_count(const WritePlan& plan);

// Record operations shared by the dialect, the audit and the store.
Value record_value(const Row& record, std::string_view column);
// The record's first cell of the column (the one at `position` when it has
// that name), or null.
const Value* record_cell(const Row& record, std::string_view column, std::size_t position = SIZE_MAX);
Row insert_record(const std::vector<std::string>& relation_columns, const std::vector<std::string>& targets,
                  const std::vector<Value>& tuple);
std::vector<Value> values_at(const Row& record, const std::vector<std::size_t>& positions);
// Rows as named cells: the i-th column paired with the i-th value, up to the
// shorter of the two.
Row named_cells(const std::vector<std::pair<std::string, ColumnType>>& columns, const std::vector<Value>& values);
Row named_cells(const std::vector<std::pair<std::string, ColumnType>>& columns, std::vector<Value>&& values);
// For each name, the row's value of that name, Null when it has none.
std::vector<Value> values_of_columns(const Row& record, const std::vector<std::string>& names);
std::vector<std::pair<std::string, ColumnType>> column_list(const std::vector<Column>& columns);
void column_types_map(const std::vector<Column>& columns, std::map<std::string, ColumnType, std::less<>>& out);
// One catalogue entry per table, in table order: stored row count, System
// for names starting with "_".
std::vector<Relation> stored_table_entry(const std::vector<TableDescription>& tables, const TableMap& stored);
// ORDER BY items as EXPLAIN writes them ("name DESC").
std::vector<std::string> order_by_text(const std::vector<OrderKey>& keys);

namespace sqlish {

SqlResult<Value> parse_literal(Cursor& c);
SqlResult<std::unique_ptr<Cond>> parse_condition(Cursor& c);
// The first column the condition reads (left child first) that the
// relation lacks, as an Undefined error; nothing when it has them all.
std::optional<SqlError> check_columns_in(const Cond& cond, const RelationColumns& columns);
// Whole-text LIKE over Unicode scalar values: "%" any run, "_" one
// character, no escape. Iterative, O(text x pattern) at worst.
bool like_match(std::string_view text, std::string_view pattern);
// -1, 0 or 1 exactly as `Value::compare` orders the two values; integers,
// texts and floats (and integers against floats, within 2^53) without its
// general path, for conditions evaluated once per record.
int compare_values(const Value& a, const Value& b);
// Positions of the records the condition accepts, ascending.
std::vector<std::size_t> matching_indices(const std::vector<Row>& records, const Cond* cond);

SqlResult<SqlRelation> resolve_relation(const MockSchema& schema, const std::optional<std::string>& schema_name,
                                        const std::string& name);
SqlResult<Select> parse_select(Cursor& c, const MockSchema& schema);
SqlResult<QueryResult> run_select(Select&& select);
// Runs a pending derived table into `records` (whole), for EXPLAIN's row
// counts.
std::optional<SqlError> materialize(SqlRelation& relation);
SqlResult<QueryResult> query(const MockSchema& schema, std::string_view text);

SqlResult<SqlRelation> check_write_target(const MockSchema& schema, const std::optional<std::string>& schema_name,
                                          const std::string& name);
SqlResult<WritePlan> parse_write(const MockSchema& schema, std::string_view text);
Value coerce(const Value& value, const ColumnType& type);

SqlResult<std::string> explain(const MockSchema& schema, std::string_view text);

}  // namespace sqlish
}  // namespace agentdata
