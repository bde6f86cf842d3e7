/*
 * Holds the behaviour of a database cell value and of the catalogue that describes schemas,
 * tables, views and migrations. A Value carries one of six kinds and can be printed for display,
 * printed as an SQL literal, read as a number, or ordered against another, with mixed numeric
 * kinds going through decimal text where machine numbers could round. The catalogue part turns
 * type names and wire words into enums, sorts entries by name and looks them up by exact name.
 */
#include "agentdata-model/model.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "agentdata-model/decimal.hpp"
#include "base/float_text.hpp"
#include "base/white_space.hpp"

namespace agentdata {

// ---------------------------------------------------------------------------
// Value

bool operator==(const Value& a, const Value& b) {
  // Equality is stricter than compare: Int 1 and Numeric "1" differ here but order as equivalent,
  // and Numeric "1.0" and "1" differ by their text.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::Null: return true;
    case Value::Kind::Text:
    case Value::Kind::Numeric: return a.s_ == b.s_;
    case Value::Kind::Int: return a.i_ == b.i_;
    case Value::Kind::Float: return a.f_ == b.f_;
    case Value::Kind::Bool: return a.b_ == b.b_;
  }
  return false;
}

// Null gives an empty string, the same as an empty Text, so a caller that must tell them apart has
// to look at the kind.
std::string Value::to_text() const {
  switch (kind_) {
    case Kind::Null: return {};
    case Kind::Text:
    case Kind::Numeric: return s_;
    case Kind::Int: return std::to_string(i_);
    case Kind::Float:
      // Whole floats below 1e15 get a ".0" so that they do not look like integers: 2 prints as
      // "2.0". Larger ones print as plain_float_text gives them.
      if (std::isfinite(f_) && f_ == std::trunc(f_) && std::fabs(f_) < 1e15) {
        // Negative zero equals zero, so only the sign bit tells the two apart.
        if (f_ == 0) return std::signbit(f_) ? "-0.0" : "0.0";
        return base::plain_float_text(f_) + ".0";
      }
      return base::plain_float_text(f_);
    case Kind::Bool: return b_ ? "true" : "false";
  }
  return {};
}

std::string Value::to_sql_literal() const {
  switch (kind_) {
    case Kind::Null: return "NULL";
    case Kind::Text: {
      std::string out;
      out.reserve(s_.size() + 2);
      out.push_back('\'');
      for (char c : s_) {
        // A quote inside the text is doubled, as SQL requires: O'Brien becomes 'O''Brien'. Other
        // characters pass through unchanged.
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
      }
      out.push_back('\'');
      return out;
    }
    case Kind::Numeric: return s_;
    case Kind::Int: return std::to_string(i_);
    case Kind::Float: return base::plain_float_text(f_);
    case Kind::Bool: return b_ ? "true" : "false";
  }
  return {};
}

namespace {

// The whole text must be a number: "1.5x" is refused, and so is "1e400", which is out of range for
// a double. from_chars also reads words such as "inf", which is why callers test for a finite
// result.
std::optional<double> read_float(std::string_view text) {
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Sets the order across kinds: everything numeric, Bool included, comes first, then Text, then
// Null. compare relies on the exact numbers 2 and 3.
int rank(Value::Kind k) {
  switch (k) {
    case Value::Kind::Null: return 3;
    case Value::Kind::Text: return 2;
    default: return 1;
  }
}

std::weak_ordering to_weak(std::strong_ordering o) {
  if (o < 0) return std::weak_ordering::less;
  if (o > 0) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

std::weak_ordering float_order(double a, double b) {
  if (std::isnan(a) || std::isnan(b) || a == b) return std::weak_ordering::equivalent;
  return a < b ? std::weak_ordering::less : std::weak_ordering::greater;
}

// A rank-1 value as a float, for the not-finite path.
std::optional<double> numeric_as_float(const Value& v) {
  // Used when at least one side is an infinite or NaN float, which has no decimal text. Rounding a
  // large Int does no harm there, as any integer lies between the infinities.
  switch (v.kind()) {
    case Value::Kind::Int: return static_cast<double>(v.int_value());
    case Value::Kind::Float: return v.float_value();
    case Value::Kind::Bool: return v.bool_value() ? 1.0 : 0.0;
    case Value::Kind::Numeric: {
      auto f = read_float(v.str());
      if (!f || !std::isfinite(*f)) return std::nullopt;
      return f;
    }
    default: return std::nullopt;
  }
}

// Gives a text that decimal_text_cmp can read. Bool must become 1 or 0, since its SQL literal is a
// word; that makes true equivalent to Int 1.
std::string decimal_text(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Bool: return v.bool_value() ? "1" : "0";
    case Value::Kind::Numeric: return v.str();
    default: return v.to_sql_literal();
  }
}

constexpr double kExactLimit = 9007199254740992.0;  // 2^53

}  // namespace

// Bool gives no number here, although compare counts it as 1 or 0. A Numeric too large for a
// double gives nothing rather than infinity.
std::optional<double> Value::as_number() const {
  switch (kind_) {
    case Kind::Int: return static_cast<double>(i_);
    case Kind::Float: return f_;
    case Kind::Numeric: {
      auto f = read_float(s_);
      if (!f || !std::isfinite(*f)) return std::nullopt;
      return f;
    }
    default: return std::nullopt;
  }
}

// Goes from cheap to general: rank, then values of one kind directly, then floats that are not
// finite, then Int against Float as machine numbers, and last the exact decimal texts. The odd
// floats must be dealt with before the last step, which needs digits.
std::weak_ordering Value::compare(const Value& a, const Value& b) {
  const int ra = rank(a.kind_);
  const int rb = rank(b.kind_);
  if (ra != rb) return ra < rb ? std::weak_ordering::less : std::weak_ordering::greater;
  if (ra == 3) return std::weak_ordering::equivalent;
  // Text is ordered by its bytes, without regard to locale or case.
  if (ra == 2) return to_weak(a.s_ <=> b.s_);
  if (a.kind_ == b.kind_) {
    switch (a.kind_) {
      case Kind::Int: return to_weak(a.i_ <=> b.i_);
      case Kind::Bool: return to_weak(a.b_ <=> b.b_);
      case Kind::Float: return float_order(a.f_, b.f_);
      default: break;  // two Numerics: by decimal text below
    }
  }
  const bool a_odd_float = a.kind_ == Kind::Float && !std::isfinite(a.f_);
  const bool b_odd_float = b.kind_ == Kind::Float && !std::isfinite(b.f_);
  if (a_odd_float || b_odd_float) {
    auto x = numeric_as_float(a);
    auto y = numeric_as_float(b);
    if (!x || !y) return std::weak_ordering::equivalent;
    return float_order(*x, *y);
  }
  // Int against a finite Float below 2^53 in magnitude: no integer lies in a
  // non-integral float's rounding interval there, so comparing the machine
  // values gives the order of the shortest decimal texts.
  if ((a.kind_ == Kind::Int && b.kind_ == Kind::Float) || (a.kind_ == Kind::Float && b.kind_ == Kind::Int)) {
    const std::int64_t i = a.kind_ == Kind::Int ? a.i_ : b.i_;
    const double f = a.kind_ == Kind::Float ? a.f_ : b.f_;
    // Within this range each integer converts to a double exactly. Beyond it, 9007199254740993
    // would round to 9007199254740992 and look equal to that float, so such pairs go on to the
    // decimal comparison.
    if (i > -static_cast<std::int64_t>(kExactLimit) && i < static_cast<std::int64_t>(kExactLimit) &&
        std::fabs(f) < kExactLimit) {
      const double fi = static_cast<double>(i);
      return a.kind_ == Kind::Int ? float_order(fi, f) : float_order(f, fi);
    }
  }
  return to_weak(decimal_text_cmp(decimal_text(a), decimal_text(b)));
}

// The suffix tells kinds apart that print the same literal: Numeric 1 shows as 1n and Int 1 as 1.
// The result is therefore not always valid SQL.
std::ostream& operator<<(std::ostream& os, const Value& v) {
  os << v.to_sql_literal();
  if (v.kind() == Value::Kind::Numeric) os << 'n';
  if (v.kind() == Value::Kind::Float) os << 'f';
  return os;
}

// ---------------------------------------------------------------------------
// ColumnType and wire enums

ColumnType ColumnType::from_sql_name(std::string_view name) {
  const std::string_view trimmed = base::trim_white_space(name);
  std::string lower(trimmed);
  for (auto& c : lower) {
    // Lowers ASCII letters only, so the result does not depend on the locale and other bytes stay
    // as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  struct Entry {
    std::string_view name;
    Kind kind;
  };
  static constexpr Entry kTable[] = {
      {"text", Kind::Text}, {"char", Kind::Text}, {"varchar", Kind::Text}, {"character", Kind::Text},
      {"character varying", Kind::Text}, {"citext", Kind::Text},
      {"int", Kind::Int}, {"int2", Kind::Int}, {"int4", Kind::Int}, {"integer", Kind::Int},
      {"smallint", Kind::Int}, {"serial", Kind::Int},
      {"int8", Kind::BigInt}, {"bigint", Kind::BigInt}, {"bigserial", Kind::BigInt},
      {"real", Kind::Float}, {"float", Kind::Float}, {"float4", Kind::Float}, {"float8", Kind::Float},
      {"double precision", Kind::Float},
      {"numeric", Kind::Numeric}, {"decimal", Kind::Numeric}, {"money", Kind::Numeric},
      {"bool", Kind::Bool}, {"boolean", Kind::Bool},
      {"timestamp", Kind::Timestamp}, {"timestamptz", Kind::Timestamp},
      {"timestamp with time zone", Kind::Timestamp}, {"timestamp without time zone", Kind::Timestamp},
      {"date", Kind::Date}, {"uuid", Kind::Uuid}, {"json", Kind::Json}, {"jsonb", Kind::Json},
  };
  // The whole name must match, so a name with a length such as "varchar(20)" is not found.
  for (const auto& e : kTable) {
    if (e.name == lower) return ColumnType{e.kind, {}};
  }
  // Unknown types keep their trimmed name in its original case, as the lowered copy serves only
  // for the lookup.
  return ColumnType{Kind::Other, std::string(trimmed)};
}

std::string_view access_level_text(AccessLevel level) {
  switch (level) {
    case AccessLevel::Editor: return "Editor";
    case AccessLevel::Owner: return "Owner";
    default: return "Viewer";
  }
}

// Wire words match in upper case only. Anything else, an empty text included, becomes Viewer, so
// an unknown word never yields Editor or Owner.
AccessLevel access_level_from_wire(std::string_view text) {
  if (text == "EDITOR") return AccessLevel::Editor;
  if (text == "OWNER") return AccessLevel::Owner;
  return AccessLevel::Viewer;
}

// An unknown word counts as a plain table, which also makes the relation a candidate for
// first_table.
RelationKind relation_kind_from_wire(std::string_view text) {
  if (text == "VIEW") return RelationKind::View;
  if (text == "SYSTEM") return RelationKind::System;
  return RelationKind::Table;
}

// ---------------------------------------------------------------------------
// Catalogue and descriptions

namespace {
// The stable sort leaves entries that name_less treats as equal in the order they arrived, so
// repeated sorting does not shuffle them.
template <class T>
void sort_by_name(std::vector<T>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const T& a, const T& b) { return name_less(a.name, b.name); });
}
}  // namespace

// first_table follows the stored order, so its answer can change with this call. Lookups by name
// scan the list and do not need it sorted.
void Catalogue::sort_schemas() {
  sort_by_name(schemas);
  for (auto& s : schemas) sort_by_name(s.relations);
}

// The pointer leads into the schemas vector. Sorting or changing that vector can leave it dangling
// or pointing at another entry.
const SchemaEntry* Catalogue::schema(std::string_view name) const {
  for (const auto& s : schemas) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const Relation* Catalogue::relation(std::string_view schema_name, std::string_view relation_name) const {
  const SchemaEntry* s = schema(schema_name);
  if (s == nullptr) return nullptr;
  for (const auto& r : s->relations) {
    if (r.name == relation_name) return &r;
  }
  return nullptr;
}

// A schema that is not in the catalogue is treated as one the user may only view.
AccessLevel Catalogue::level_of(std::string_view schema_name) const {
  const SchemaEntry* s = schema(schema_name);
  return s ? s->my_level : AccessLevel::Viewer;
}

// Schemas without a plain table are passed over, as are views and system relations. The names are
// returned as copies, so they stay valid when the catalogue changes.
std::optional<std::pair<std::string, std::string>> Catalogue::first_table() const {
  for (const auto& s : schemas) {
    for (const auto& r : s.relations) {
      if (r.kind == RelationKind::Table) return std::pair{s.name, r.name};
    }
  }
  return std::nullopt;
}

void SchemaDescription::sort() {
  sort_by_name(tables);
  sort_by_name(views);
  // Applied migrations come first and each group runs by ascending n: applied 3, unapplied 1,
  // applied 2 becomes 2, 3, 1.
  std::stable_sort(migrations.begin(), migrations.end(), [](const Migration& a, const Migration& b) {
    const bool aa = a.state.kind == MigrationState::Kind::Applied;
    const bool ba = b.state.kind == MigrationState::Kind::Applied;
    if (aa != ba) return aa;
    return a.n < b.n;
  });
}

const TableDescription* SchemaDescription::table(std::string_view table_name) const {
  for (const auto& t : tables) {
    if (t.name == table_name) return &t;
  }
  return nullptr;
}

const ViewDescription* SchemaDescription::view(std::string_view view_name) const {
  for (const auto& v : views) {
    if (v.name == view_name) return &v;
  }
  return nullptr;
}

// An unknown table and a table without a primary key both give nullopt, so a returned list has at
// least one column, in the key's own order.
std::optional<std::vector<std::string>> SchemaDescription::key_columns(std::string_view table_name) const {
  const TableDescription* t = table(table_name);
  if (t == nullptr || t->primary_key.empty()) return std::nullopt;
  return t->primary_key;
}

}  // namespace agentdata
