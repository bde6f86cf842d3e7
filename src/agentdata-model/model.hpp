#pragma once
// The agent data store's model: the client's picture of a relational store
// of schemas, tables and views that agents and users share, with per-user
// access levels, confirmed writes and an audit trail.
//
// This library holds the catalogue and description records, cell values with
// their orders and JSON forms (json_forms.cpp), the reply records both arms
// of the store share (records.hpp) and the data service contract
// (service.hpp). The live vask machine reads the service's tools into these
// types and the mock store (component agentdata) answers with them, so the
// machine needs nothing of the mock SQL engine. Everything is plain owned
// data and pure functions; any thread. Nothing here may recurse on untrusted
// input without a bound or log outside text unescaped.
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {
class Value;
}

namespace agentdata {

// A cell value. Text and Numeric both hold text: Numeric is an exact decimal
// kept as its decimal text exactly as received.
class Value {
 public:
  enum class Kind : std::uint8_t { Null = 0, Text = 1, Int = 2, Float = 3, Numeric = 4, Bool = 5 };

  Value() = default;
  static Value null() { return Value(); }
  static Value text(std::string s) { return Value(Kind::Text, std::move(s)); }
  static Value integer(std::int64_t v) {
    Value out;
    out.kind_ = Kind::Int;
    out.i_ = v;
    return out;
  }
  static Value real(double v) {
    Value out;
    out.kind_ = Kind::Float;
    out.f_ = v;
    return out;
  }
  static Value numeric(std::string s) { return Value(Kind::Numeric, std::move(s)); }
  static Value boolean(bool v) {
    Value out;
    out.kind_ = Kind::Bool;
    out.b_ = v;
    return out;
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  // The text of a Text or Numeric value; empty for the others.
  const std::string& str() const { return s_; }
  std::int64_t int_value() const { return i_; }
  double float_value() const { return f_; }
  bool bool_value() const { return b_; }

  // Display text: Null "", numbers in decimal, Float integral and below 1e15
  // with one decimal ("3.0"), otherwise shortest plain digits; "NaN", "inf".
  std::string to_text() const;
  // SQL literal: NULL, quoted text with quotes doubled, plain numbers.
  std::string to_sql_literal() const;
  std::optional<double> as_number() const;

  // JSON forms (json_forms.cpp): numbers that read as a signed 64-bit
  // integer become Int, any other number Numeric with its exact text, arrays
  // and objects Text with their compact text; Float writes its shortest plain
  // digits, or null when not finite.
  static Value from_json(const json::Value& v);
  json::Value to_json() const;

  // The total order of the store: numbers and booleans, then texts, then
  // NULL; mixed numerics by exact decimal value.
  static std::weak_ordering compare(const Value& a, const Value& b);

  // Same member and equal payloads (floats by IEEE equality, so NaN equals
  // nothing); a Numeric never equals an Int or a Float.
  friend bool operator==(const Value& a, const Value& b);

 private:
  Value(Kind k, std::string s) : kind_(k), s_(std::move(s)) {}

  Kind kind_ = Kind::Null;
  union {
    std::int64_t i_ = 0;
    double f_;
    bool b_;
  };
  std::string s_;
};

// Debug form: the SQL literal, with Numeric and Float marked ("1.50n",
// "2.5f") so that members differ in test output.
std::ostream& operator<<(std::ostream& os, const Value& v);

// The declared type of a column; `Other` keeps the type name that matched
// nothing. Made only by `from_sql_name`.
struct ColumnType {
  enum class Kind : std::uint8_t {
    Text, Int, BigInt, Float, Numeric, Bool, Timestamp, Date, Uuid, Json, Other
  };
  Kind kind = Kind::Other;
  std::string other;  // the trimmed name, for Other only

  static ColumnType from_sql_name(std::string_view name);
  static ColumnType of(Kind k) { return ColumnType{k, {}}; }
  friend bool operator==(const ColumnType&, const ColumnType&) = default;
};

enum class AccessLevel : std::uint8_t { Viewer = 0, Editor = 1, Owner = 2 };
enum class RelationKind : std::uint8_t { Table = 0, View = 1, System = 2 };

// "Viewer", "Editor", "Owner".
std::string_view access_level_text(AccessLevel level);
// Wire texts: "EDITOR", "OWNER", anything else Viewer.
AccessLevel access_level_from_wire(std::string_view text);
// Wire texts: "VIEW", "SYSTEM", anything else Table.
RelationKind relation_kind_from_wire(std::string_view text);

struct Relation {
  std::string name;
  RelationKind kind = RelationKind::Table;
  std::optional<std::uint64_t> rows;
  friend bool operator==(const Relation&, const Relation&) = default;
};

struct SchemaEntry {
  std::string name;
  std::vector<Relation> relations;
  std::string asset;
  std::string asset_id;
  std::uint32_t version = 0;
  AccessLevel my_level = AccessLevel::Viewer;
  std::optional<std::uint64_t> confirm_threshold;
  bool may_approve = false;
  friend bool operator==(const SchemaEntry&, const SchemaEntry&) = default;
};

// The schema list of a catalogue reply.
struct Catalogue {
  std::vector<SchemaEntry> schemas;

  void sort_schemas();
  const SchemaEntry* schema(std::string_view name) const;
  const Relation* relation(std::string_view schema_name, std::string_view relation_name) const;
  AccessLevel level_of(std::string_view schema_name) const;
  std::optional<std::pair<std::string, std::string>> first_table() const;
  friend bool operator==(const Catalogue&, const Catalogue&) = default;
};

struct Column {
  std::string name;
  ColumnType type;
  bool nullable = true;
  std::optional<std::string> default_value;  // reply key "default"
  std::optional<std::string> comment;
  friend bool operator==(const Column&, const Column&) = default;
};

struct ForeignKey {
  std::vector<std::string> columns;
  std::string ref_table;
  std::vector<std::string> ref_columns;
  friend bool operator==(const ForeignKey&, const ForeignKey&) = default;
};

struct Index {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
  friend bool operator==(const Index&, const Index&) = default;
};

struct TableDescription {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::string> primary_key;
  std::vector<ForeignKey> foreign_keys;
  std::vector<Index> indexes;
  std::optional<std::string> comment;
  friend bool operator==(const TableDescription&, const TableDescription&) = default;
};

struct ViewDescription {
  std::string name;
  std::vector<Column> columns;
  std::string definition;
  std::optional<std::string> comment;
  friend bool operator==(const ViewDescription&, const ViewDescription&) = default;
};

struct MigrationState {
  enum class Kind : std::uint8_t { Applied, Rehearsed, RehearsalFailed, NotRehearsed };
  Kind kind = Kind::Applied;
  std::string message;  // RehearsalFailed only
  friend bool operator==(const MigrationState&, const MigrationState&) = default;
};

struct Migration {
  std::uint32_t n = 0;
  std::string note;
  std::string author;
  std::int64_t at = 0;  // ms since 1970-01-01 UTC
  std::string script;
  MigrationState state;
  friend bool operator==(const Migration&, const Migration&) = default;
};

struct SchemaDescription {
  std::string name;
  std::vector<TableDescription> tables;
  std::vector<ViewDescription> views;
  std::vector<Migration> migrations;

  // Tables and views by name; applied migrations first, each group by n.
  void sort();
  const TableDescription* table(std::string_view name) const;
  const ViewDescription* view(std::string_view name) const;
  // A copy of the table's primary key; none when no table has that name or
  // its key is empty.
  std::optional<std::vector<std::string>> key_columns(std::string_view table_name) const;
  friend bool operator==(const SchemaDescription&, const SchemaDescription&) = default;
};

// A row (a record): cells of column name and value. The first cell of a name
// counts; a cell the row lacks reads as Null.
using Cell = std::pair<std::string, Value>;
using Row = std::vector<Cell>;
// A relation's rows by relation name, ordered by name.
using TableMap = std::map<std::string, std::vector<Row>, std::less<>>;

// Byte-wise name order: the first differing byte (unsigned) decides, and a
// prefix comes first.
inline bool name_less(std::string_view a, std::string_view b) { return a < b; }

}  // namespace agentdata
