// SELECT, the writes and EXPLAIN of the toy dialect.
//
// Index:
//   relation lookup    resolve_relation, check_write_target
//   SELECT             parse_select, run_select, query
//   writes             parse_write, coerce
//   EXPLAIN            explain
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <fmt/format.h>

#include "agentdata/sqlish.hpp"
#include "base/num.hpp"

namespace agentdata::sqlish {
namespace {

constexpr int kMaxNesting = 1000;
// A pass that tests at least kCopiedFrom records reads the cells of up to
// kCopiedColumns of the columns its condition reads from per-column copies.
constexpr std::size_t kCopiedFrom = 2048;
constexpr std::size_t kCopiedColumns = 8;

// ---- sort keys prepared for comparing (run_select's ORDER BY)

// One record's cell of one key, read once: its tag (0 no cell of the
// name, 1 an Int, 2 a Float other than NaN, 3 a Text, 4 NULL, 5 anything
// else) and, for an Int, the integer biased to unsigned order, for a Float
// its bits mapped to unsigned order (-0 as 0), for a Text its first 24
// bytes read big endian (the byte order of the texts' own comparison) and
// its length.
struct PreparedKey {
  const Value* value = nullptr;
  std::uint64_t w0 = 0, w1 = 0, w2 = 0;
  std::size_t length = 0;
  std::uint8_t tag = 0;
};

constexpr std::size_t kTextBytes = 24;  // three words

PreparedKey prepare_key(const Value* v) {
  PreparedKey k;
  k.value = v;
  if (v == nullptr) return k;
  switch (v->kind()) {
    case Value::Kind::Null: k.tag = 4; break;
    case Value::Kind::Int:
      k.tag = 1;
      k.w0 = static_cast<std::uint64_t>(v->int_value()) ^ (std::uint64_t{1} << 63);
      break;
    case Value::Kind::Float: {
      const double f = v->float_value();
      if (std::isnan(f)) {
        k.tag = 5;  // equal to every number: only the store's compare says so
        break;
      }
      k.tag = 2;
      const auto bits = std::bit_cast<std::uint64_t>(f == 0 ? 0.0 : f);
      k.w0 = bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
      break;
    }
    case Value::Kind::Text: {
      k.tag = 3;
      const std::string& t = v->str();
      k.length = t.size();
      // Zero bytes past the end; each word read big endian.
      unsigned char head[kTextBytes] = {};
      std::memcpy(head, t.data(), std::min(t.size(), kTextBytes));
      std::uint64_t w[3];
      std::memcpy(w, head, sizeof w);
      if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t& x : w) x = __builtin_bswap64(x);
      }
      k.w0 = w[0];
      k.w1 = w[1];
      k.w2 = w[2];
      break;
    }
    default: k.tag = 5; break;
  }
  return k;
}

// The store's ranks by tag: numbers, then texts, then NULL.
constexpr std::uint8_t kRankOfTag[] = {0, 1, 1, 2, 3, 0};

// -1, 0 or 1 as `Value::compare` orders the two cells; 0 when either has no
// cell. Ranks decide first; integers, floats, texts and NULLs then compare
// by their words; an integer against a float and any other kind by the
// store's compare.
int compare_prepared(const PreparedKey& x, const PreparedKey& y) {
  if (x.tag == 0 || y.tag == 0) return 0;
  if (x.tag == 5 || y.tag == 5 || (x.tag != y.tag && kRankOfTag[x.tag] == kRankOfTag[y.tag])) {
    const auto o = Value::compare(*x.value, *y.value);
    return o < 0 ? -1 : o > 0 ? 1 : 0;
  }
  if (x.tag != y.tag) return kRankOfTag[x.tag] < kRankOfTag[y.tag] ? -1 : 1;
  if (x.tag == 4) return 0;
  if (x.w0 != y.w0) return x.w0 < y.w0 ? -1 : 1;
  if (x.tag != 3) return 0;
  if (x.w1 != y.w1) return x.w1 < y.w1 ? -1 : 1;
  if (x.w2 != y.w2) return x.w2 < y.w2 ? -1 : 1;
  // Equal first 24 bytes: when both texts fit in them, the shorter is the
  // other's head followed by zero bytes, so it comes first.
  if (x.length <= kTextBytes && y.length <= kTextBytes) {
    return x.length == y.length ? 0 : x.length < y.length ? -1 : 1;
  }
  const int o = x.value->str().compare(y.value->str());
  return o < 0 ? -1 : o > 0 ? 1 : 0;
}

// Whether comparisons of the key are a strict weak order (a record
// without the cell, NaN or a kind left to the store's compare may tie with
// records that differ), so that "every neighbour in order" means sorted.
bool orders_strictly(const PreparedKey& k) { return k.tag != 0 && k.tag != 5; }

// A record's place in a full sort with its first sort keys as words, so
// that most comparisons read neither the prepared keys nor the cells. The
// keys share kSortWords words: each takes one (a number, NULL, a short
// text) or, for a text, as many as its longest tail needs of those left.
// Per key: its rank (numbers, texts, NULL), its words in the key's
// unsigned order (an integer or float as its prepared word; a text as the
// bytes after the prefix every text of the key shares, big endian, zero
// past its end) and, for a text, its length past that prefix (kLongText
// when the words cannot hold it, so that equal words do not decide).
// Ranks, then words, then lengths within the words order as the prepared
// keys do.
constexpr std::size_t kSortWords = 3;
constexpr std::uint8_t kLongText = 255;
struct SortItem {
  std::uint64_t word[kSortWords] = {};
  std::uint8_t rank[kSortWords] = {};    // by key
  std::uint8_t length[kSortWords] = {};  // by key
  std::uint32_t record = 0;              // index into the records being sorted
};

// Fills key `slot`'s part of each item from key `j` of the prepared keys
// (`nk` per record, item i's at kv[i * nk]) in the words from `first`, at
// most `room` of them; returns how many it took, 0 (nothing written) when
// a cell is missing, NaN or of a kind left to the store's compare, or when
// integers and floats mix (they compare by value, not by word).
std::size_t fill_words(const PreparedKey* kv, std::size_t nk, std::size_t j, std::vector<SortItem>& items,
                       std::size_t slot, std::size_t first, std::size_t room) {
  bool ints = false, floats = false;
  const std::string* head = nullptr;
  std::size_t prefix = 0, longest = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PreparedKey& k = kv[i * nk + j];
    if (k.tag == 0 || k.tag == 5) return 0;
    ints = ints || k.tag == 1;
    floats = floats || k.tag == 2;
    if (k.tag != 3) continue;
    const std::string& t = k.value->str();
    longest = std::max(longest, t.size());
    if (head == nullptr) {
      head = &t;
      prefix = t.size();
      continue;
    }
    const std::size_t most = std::min(prefix, t.size());
    std::size_t m = 0;
    while (m < most && t[m] == (*head)[m]) ++m;
    prefix = m;
  }
  if (ints && floats) return 0;
  const std::size_t width = head == nullptr ? 1 : std::clamp<std::size_t>((longest - prefix + 7) / 8, 1, room);
  const std::size_t bytes = width * 8;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PreparedKey& k = kv[i * nk + j];
    SortItem& item = items[i];
    item.rank[slot] = kRankOfTag[k.tag];
    item.length[slot] = 0;
    if (k.tag == 3) {
      const std::string& t = k.value->str();
      const std::size_t rest = t.size() - prefix;
      unsigned char tail[8 * kSortWords] = {};
      std::memcpy(tail, t.data() + prefix, std::min(rest, bytes));
      for (std::size_t w = 0; w < width; ++w) {
        std::uint64_t x = 0;
        std::memcpy(&x, tail + 8 * w, sizeof x);
        if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
        item.word[first + w] = x;
      }
      item.length[slot] = rest > bytes ? kLongText : static_cast<std::uint8_t>(rest);
    } else {
      for (std::size_t w = 0; w < width; ++w) item.word[first + w] = 0;
      item.word[first] = k.tag == 4 ? 0 : k.w0;
    }
  }
  return width;
}

// Asks for a cell's memory ahead of reading it: its name and its value span
// two cache lines at most (a short text lies inside the value).
inline void prefetch_cell(const Cell& cell) {
  const char* p = reinterpret_cast<const char*>(&cell);
  __builtin_prefetch(p);
  __builtin_prefetch(p + sizeof(Cell) - 1);
}

SqlError undefined(std::string msg) { return SqlError{ErrorKind::Undefined, std::move(msg)}; }

SqlError missing_column(const std::string& name) {
  return undefined("column \"" + name + "\" does not exist");
}

std::vector<std::string> names_of(const SqlRelation& r) {
  std::vector<std::string> out;
  out.reserve(r.columns.size());
  for (std::size_t i = 0; i < r.columns.size(); ++i) out.push_back(r.columns.name(i));
  return out;
}

bool has_column(const SqlRelation& r, const std::string& name) { return r.columns.position(name) != SIZE_MAX; }

// Skips one ";" and fails on anything left.
std::optional<SqlError> expect_statement_end(Cursor& c) {
  c.accept_text(";");
  if (!c.at_end()) return c.syntax_error_here();
  return std::nullopt;
}

// LIMIT and OFFSET counts: an Int of at least 0.
SqlResult<std::uint64_t> parse_count(Cursor& c) {
  auto lit = parse_literal(c);
  if (auto* e = std::get_if<SqlError>(&lit)) return *e;
  const Value& v = std::get<Value>(lit);
  if (v.kind() != Value::Kind::Int || v.int_value() < 0) return c.syntax_error_here();
  return static_cast<std::uint64_t>(v.int_value());
}

}  // namespace

// ---------------------------------------------------------------------------
// Relation lookup

namespace {

// resolve_relation into a fresh relation the caller holds (a SELECT's
// source), which takes the name and is left unspecified on an error.
std::optional<SqlError> resolve_into(const MockSchema& schema, const std::optional<std::string>& schema_name,
                                     std::string&& relation_name, SqlRelation& rel) {
  const SchemaDescription& d = *schema.description;
  if (schema_name && *schema_name != d.name) {
    return undefined("relation \"" + *schema_name + "." + relation_name + "\" does not exist");
  }
  rel.name = std::move(relation_name);
  const std::string& name = rel.name;
  if (const TableDescription* t = d.table(name)) {
    rel.columns = RelationColumns(t->columns);
    if (schema.tables != nullptr) {
      auto it = schema.tables->find(name);
      if (it != schema.tables->end()) {
        rel.stored = &it->second;
        if (schema.keys != nullptr) {
          rel.key_index = schema.keys->find(*t, it->second);
          rel.indexes = schema.keys;
          rel.table = t;
        }
      }
    }
    return std::nullopt;
  }
  if (const ViewDescription* v = d.view(name)) {
    std::optional<std::vector<Row>> rows;
    if (schema.view_rows != nullptr && schema.tables != nullptr) rows = schema.view_rows(name, *schema.tables);
    if (!rows) return not_evaluated("the view \"" + name + "\"");
    rel.columns = RelationColumns(v->columns);
    rel.records = std::move(*rows);
    return std::nullopt;
  }
  return undefined("relation \"" + name + "\" does not exist");
}

}  // namespace

SqlResult<SqlRelation> resolve_relation(const MockSchema& schema, const std::optional<std::string>& schema_name,
                                        const std::string& name) {
  SqlRelation rel;
  if (auto e = resolve_into(schema, schema_name, std::string(name), rel)) return *e;
  return rel;
}

SqlResult<SqlRelation> check_write_target(const MockSchema& schema, const std::optional<std::string>& schema_name,
                                          const std::string& name) {
  if (name == "_audit") {
    return SqlError{ErrorKind::NotEvaluated, "relation \"" + name + "\" is a system table and cannot be written"};
  }
  if (schema.description->view(name) != nullptr) {
    return SqlError{ErrorKind::NotEvaluated, "cannot write to view \"" + name + "\""};
  }
  return resolve_relation(schema, schema_name, name);
}

// ---------------------------------------------------------------------------
// SELECT

namespace {

// `derived`: a parenthesised SELECT in FROM, which takes clauses up to ORDER
// BY only; LIMIT and OFFSET belong to the outer statement.
// The checks a SELECT passes before it reads a row: the condition's, the
// ORDER BY keys' and (in `projection`) the select list's columns.
std::optional<SqlError> check_select(const Select& sel) {
  const SqlRelation& src = sel.source;
  if (sel.where) {
    if (auto e = check_columns_in(*sel.where, src.columns)) return *e;
  }
  for (const auto& k : sel.order_by) {
    if (!has_column(src, k.name)) return missing_column(k.name);
  }
  return std::nullopt;
}

struct Projection {
  std::vector<std::pair<std::string, ColumnType>> columns;
  std::vector<std::size_t> positions;  // in the source's columns; empty for "*"
  bool all = false;                    // "*": every source column in order
};

// The output columns and their source positions. Without `columns` for
// "*": the caller, which owns the source, moves its columns out instead of
// copying them.
SqlResult<Projection> projection(const Select& sel, bool star_columns = true) {
  const SqlRelation& src = sel.source;
  Projection out;
  if (!sel.items) {
    if (star_columns) out.columns = src.columns.list();
    out.all = true;
    return out;
  }
  out.columns.reserve(sel.items->size());
  out.positions.reserve(sel.items->size());
  for (const auto& item : *sel.items) {
    std::size_t pos = src.columns.size();
    for (std::size_t i = 0; i < src.columns.size(); ++i) {
      if (src.columns.name(i) == item.name) {
        pos = i;
        break;
      }
    }
    if (pos == src.columns.size()) return missing_column(item.name);
    out.columns.emplace_back(item.alias ? *item.alias : item.name, src.columns.type(pos));
    out.positions.push_back(pos);
  }
  return out;
}

SqlResult<Select> parse_select_clauses(Cursor& c, const MockSchema& schema, bool derived) {
  Select sel;
  // A WITH query is a read the dialect knows and does not evaluate: said as
  // such, not as a syntax error at WITH, which reads as the user's mistake.
  if (c.peek_keyword("WITH")) return not_evaluated("WITH queries (common table expressions)");
  if (auto e = c.expect_keyword("SELECT")) return *e;

  if (c.accept_text("*")) {
    sel.items.reset();
  } else {
    std::vector<SelectItem> items;
    items.reserve(4);
    while (true) {
      const Token* first = c.current();
      auto col = c.column_ref();
      if (auto* e = std::get_if<SqlError>(&col)) return *e;
      if (c.peek_text("(")) {
        return not_evaluated("functions and aggregates (" + std::string(first->text) + "(\u2026))");
      }
      SelectItem item{std::move(std::get<std::string>(col)), std::nullopt};
      if (c.accept_keyword("AS")) {
        auto alias = c.expect_identifier();
        if (auto* e = std::get_if<SqlError>(&alias)) return *e;
        item.alias = std::move(std::get<std::string>(alias));
      }
      items.push_back(std::move(item));
      if (!c.accept_text(",")) break;
    }
    sel.items = std::move(items);
  }

  if (auto e = c.expect_keyword("FROM")) return *e;

  if (c.accept_text("(")) {
    if (++c.nesting > kMaxNesting) {
      return not_evaluated("conditions or derived tables nested more than 1000 levels deep");
    }
    auto inner = parse_select_clauses(c, schema, true);
    --c.nesting;
    if (auto* e = std::get_if<SqlError>(&inner)) return *e;
    if (auto e = c.expect_text(")")) return *e;
    Select& body = std::get<Select>(inner);
    // Every error the derived table would give when run, given now.
    if (auto e = check_select(body)) return *e;
    auto projected = projection(body);
    if (auto* e = std::get_if<SqlError>(&projected)) return *e;
    if (c.current() != nullptr && c.current()->cls == TokenClass::Word) {
      auto alias = c.expect_identifier();
      if (auto* e = std::get_if<SqlError>(&alias)) return *e;
    }
    sel.source.name = "q";
    sel.source.columns = RelationColumns(std::move(std::get<Projection>(projected).columns));
    sel.source.pending = std::make_shared<Select>(std::move(body));
  } else {
    auto qn = c.qualified_name();
    if (auto* e = std::get_if<SqlError>(&qn)) return *e;
    auto& [schema_name, name] = std::get<std::pair<std::optional<std::string>, std::string>>(qn);
    if (auto e = resolve_into(schema, schema_name, std::move(name), sel.source)) return *e;
    if (c.is_bare_alias()) {
      ++c.index;
    } else if (c.accept_keyword("AS")) {
      auto alias = c.expect_identifier();
      if (auto* e = std::get_if<SqlError>(&alias)) return *e;
    }
  }

  if (c.peek_keyword("JOIN") || c.peek_keyword("INNER") || c.peek_keyword("LEFT") || c.peek_keyword("RIGHT") ||
      c.peek_keyword("CROSS") || c.peek_text(",")) {
    return not_evaluated("joins");
  }
  if (c.accept_keyword("WHERE")) {
    auto cond = parse_condition(c);
    if (auto* e = std::get_if<SqlError>(&cond)) return *e;
    sel.where = std::move(std::get<std::unique_ptr<Cond>>(cond));
  }
  if (c.peek_keyword("GROUP")) return not_evaluated("GROUP BY");
  if (c.accept_keyword("ORDER")) {
    if (auto e = c.expect_keyword("BY")) return *e;
    while (true) {
      auto col = c.column_ref();
      if (auto* e = std::get_if<SqlError>(&col)) return *e;
      OrderKey key{std::move(std::get<std::string>(col)), true};
      if (c.accept_keyword("DESC")) key.ascending = false;
      else c.accept_keyword("ASC");
      sel.order_by.push_back(std::move(key));
      if (!c.accept_text(",")) break;
    }
  }
  if (derived) return sel;
  if (c.accept_keyword("LIMIT")) {
    auto n = parse_count(c);
    if (auto* e = std::get_if<SqlError>(&n)) return *e;
    sel.limit = std::get<std::uint64_t>(n);
  }
  if (c.accept_keyword("OFFSET")) {
    auto n = parse_count(c);
    if (auto* e = std::get_if<SqlError>(&n)) return *e;
    sel.offset = std::get<std::uint64_t>(n);
  }
  return sel;
}

// The index runs a key comparison (or a one-column IN on the key) among the
// condition's top-level AND terms allows, sorted and disjoint; none when no
// term constrains the key.
using Spans = std::vector<KeyIndex::Span>;

Spans normalised(Spans spans) {
  std::sort(spans.begin(), spans.end());
  Spans out;
  for (const auto& s : spans) {
    if (s.first >= s.second) continue;
    if (!out.empty() && s.first <= out.back().second) out.back().second = std::max(out.back().second, s.second);
    else out.push_back(s);
  }
  return out;
}

std::optional<Spans> key_spans(const Cond& cond, const KeyIndex& ix) {
  switch (cond.kind) {
    case Cond::Kind::Compare: {
      if (cond.column != ix.column) return std::nullopt;
      const auto s = ix.span(cond.op, cond.value);
      if (!s) return std::nullopt;
      if (s->first >= s->second) return Spans{};
      return Spans{*s};
    }
    case Cond::Kind::In: {
      if (cond.columns.size() != 1 || cond.columns[0] != ix.column) return std::nullopt;
      Spans all;
      for (const auto& row : cond.rows) {
        if (row.empty()) continue;
        if (const auto s = ix.span("=", row[0])) all.push_back(*s);
      }
      return normalised(std::move(all));
    }
    case Cond::Kind::And: {
      auto left = key_spans(*cond.left, ix);
      auto right = key_spans(*cond.right, ix);
      if (!left) return right;
      if (!right) return left;
      Spans both;
      std::size_t i = 0, j = 0;
      while (i < left->size() && j < right->size()) {
        const auto lo = std::max((*left)[i].first, (*right)[j].first);
        const auto hi = std::min((*left)[i].second, (*right)[j].second);
        if (lo < hi) both.emplace_back(lo, hi);
        if ((*left)[i].second < (*right)[j].second) ++i;
        else ++j;
      }
      return both;
    }
    default:
      return std::nullopt;
  }
}

// The columns the condition's top-level AND terms compare as an index can
// serve (an equality or a range, or a one-column IN), each once.
// Distinct column names, the first few held in place (a condition mostly
// constrains one or two columns), the rest in `more`.
struct FewNames {
  static constexpr std::size_t kMost = 8;
  const std::string* at[kMost] = {};
  std::size_t count = 0;
  std::vector<const std::string*> more;
  void add(const std::string& column) {
    for (std::size_t i = 0; i < count; ++i)
      if (*at[i] == column) return;
    for (const std::string* c : more)
      if (*c == column) return;
    if (count < kMost) at[count++] = &column;
    else more.push_back(&column);
  }
  template <class F>
  void each(const F& visit) const {
    for (std::size_t i = 0; i < count; ++i)
      if (!visit(*at[i])) return;
    for (const std::string* c : more)
      if (!visit(*c)) return;
  }
};

void indexable_columns(const Cond& cond, FewNames& out) {
  switch (cond.kind) {
    case Cond::Kind::Compare:
      // Not an inequality: of the two-character operators, "<>" and "!=".
      if (!(cond.op.size() == 2 && (cond.op[0] == '!' || cond.op[1] == '>'))) out.add(cond.column);
      break;
    case Cond::Kind::In:
      if (cond.columns.size() == 1) out.add(cond.columns[0]);
      break;
    case Cond::Kind::And:
      // Bounded by the condition's height, which parsing caps.
      indexable_columns(*cond.left, out);
      indexable_columns(*cond.right, out);
      break;
    default: break;
  }
}

// key_spans for the usual shape, comparisons of the key ANDed together,
// without building lists: None where key_spans gives none, One with the
// single run it gives (an empty run {0, 0} for its empty list), Many where
// an IN on the key may give several runs (key_spans then answers).
enum class SpanShape : std::uint8_t { None, One, Many };

SpanShape one_span(const Cond& cond, const KeyIndex& ix, KeyIndex::Span& out) {
  switch (cond.kind) {
    case Cond::Kind::Compare: {
      if (cond.column != ix.column) return SpanShape::None;
      const auto s = ix.span(cond.op, cond.value);
      if (!s) return SpanShape::None;
      out = s->first < s->second ? *s : KeyIndex::Span{0, 0};
      return SpanShape::One;
    }
    case Cond::Kind::In:
      if (cond.columns.size() != 1 || cond.columns[0] != ix.column) return SpanShape::None;
      return SpanShape::Many;
    case Cond::Kind::And: {
      KeyIndex::Span a, b;
      const SpanShape l = one_span(*cond.left, ix, a);
      if (l == SpanShape::Many) return l;
      const SpanShape r = one_span(*cond.right, ix, b);
      if (r == SpanShape::Many) return r;
      if (l == SpanShape::None) {
        out = b;
        return r;
      }
      if (r == SpanShape::None) {
        out = a;
        return l;
      }
      // Two runs meet in one run or none.
      const std::size_t lo = std::max(a.first, b.first), hi = std::min(a.second, b.second);
      out = lo < hi ? KeyIndex::Span{lo, hi} : KeyIndex::Span{0, 0};
      return SpanShape::One;
    }
    default:
      return SpanShape::None;
  }
}

// The rows an index names for the condition, ascending: of the columns its
// top-level AND terms constrain, the one whose index names the fewest rows
// (the primary key's, or a column index the schema builds on first use).
// None when no term constrains an indexed column, or when the index names
// most of the rows, which the scan then reads in their stored order.
std::optional<std::vector<std::size_t>> index_candidates(const Cond& cond, const SqlRelation& src) {
  const std::size_t rows = src.rows().size();
  FewNames columns;
  indexable_columns(cond, columns);
  const KeyIndex* best = nullptr;
  // The best index's runs: `best_span` alone unless `best_many`.
  KeyIndex::Span best_span{0, 0};
  Spans best_spans;
  bool best_many = false;
  std::size_t best_named = SIZE_MAX;
  columns.each([&](const std::string& column) {
    const KeyIndex* ix = nullptr;
    if (src.key_index != nullptr && src.key_index->column == column) {
      ix = src.key_index;
    } else if (src.indexes != nullptr && src.table != nullptr && src.stored != nullptr) {
      ix = src.indexes->column(*src.table, *src.stored, column);
    }
    if (ix == nullptr) return true;
    KeyIndex::Span span{0, 0};
    const SpanShape shape = one_span(cond, *ix, span);
    if (shape == SpanShape::None) return true;
    std::optional<Spans> spans;
    std::size_t named = 0;
    if (shape == SpanShape::One) {
      named = span.second - span.first;
    } else {
      spans = key_spans(cond, *ix);
      if (!spans) return true;
      for (const auto& [lo, hi] : *spans) named += hi - lo;
    }
    if (named < best_named) {
      best = ix;
      best_many = shape == SpanShape::Many;
      if (best_many) best_spans = std::move(*spans);
      else best_span = span;
      best_named = named;
      if (named == 0) return false;
    }
    return true;
  });
  if (best == nullptr || best_named > rows / 2) return std::nullopt;
  return best_many ? best->positions(best_spans) : best->positions(best_span);
}

// A few column positions held in place: a statement asks for them once,
// and most read one or two columns, so they are not worth an allocation.
struct FewPositions {
  static constexpr std::size_t kMost = kCopiedColumns;
  std::size_t at[kMost] = {};
  std::size_t count = 0;
  const std::size_t* begin() const { return at; }
  const std::size_t* end() const { return at + count; }
};

// The relation positions of the columns a bound condition reads, each
// once, up to `cap` of them (at most FewPositions::kMost; the scan asks
// for their cells ahead).
void read_positions(const Cond& cond, FewPositions& out, std::size_t cap) {
  auto add = [&](std::size_t p) {
    if (p != SIZE_MAX && out.count < std::min(cap, FewPositions::kMost) &&
        std::find(out.begin(), out.end(), p) == out.end())
      out.at[out.count++] = p;
  };
  switch (cond.kind) {
    case Cond::Kind::And:
    case Cond::Kind::Or:
      // Bounded by the condition's height, which parsing caps.
      read_positions(*cond.left, out, cap);
      read_positions(*cond.right, out, cap);
      break;
    case Cond::Kind::In:
      for (std::size_t p : cond.positions) add(p);
      break;
    default: add(cond.position); break;
  }
}

// Renames every column a condition names through `rename`.
template <class F>
void rename_columns(Cond& cond, const F& rename) {
  switch (cond.kind) {
    case Cond::Kind::Compare:
    case Cond::Kind::IsNull:
    case Cond::Kind::Like: cond.column = rename(cond.column); break;
    case Cond::Kind::In:
      for (std::string& col : cond.columns) col = rename(col);
      break;
    case Cond::Kind::And:
    case Cond::Kind::Or:
      rename_columns(*cond.left, rename);
      rename_columns(*cond.right, rename);
      break;
  }
}

// The outer query over a derived table as one query over the derived
// table's own source. A derived column is the value at its select item's
// position in the source row, so each name the outer query uses (the first
// derived column of that name) becomes that item's source column; the
// outer condition is ANDed after the inner one; the outer keys sort first
// and the inner keys break their ties, as a stable outer sort over the
// inner order would; LIMIT and OFFSET move in. Needs the outer query
// checked (every name it uses is a derived column).
Select folded_into_derived(Select outer) {
  Select inner = std::move(*outer.source.pending);
  const auto& derived = outer.source.columns;
  auto source_name = [&](const std::string& name) -> std::string {
    std::size_t i = 0;
    while (i < derived.size() && derived.name(i) != name) ++i;
    return inner.items && i < inner.items->size() ? (*inner.items)[i].name : name;
  };
  std::vector<OrderKey> keys;
  keys.reserve(outer.order_by.size() + inner.order_by.size());
  for (const OrderKey& k : outer.order_by) keys.push_back(OrderKey{source_name(k.name), k.ascending});
  for (OrderKey& k : inner.order_by) keys.push_back(std::move(k));
  inner.order_by = std::move(keys);
  if (outer.where) {
    rename_columns(*outer.where, source_name);
    if (inner.where) {
      auto both = std::make_unique<Cond>();
      both->kind = Cond::Kind::And;
      both->height = std::max(inner.where->height, outer.where->height) + 1;
      both->left = std::move(inner.where);
      both->right = std::move(outer.where);
      inner.where = std::move(both);
    } else {
      inner.where = std::move(outer.where);
    }
  }
  // Last: the names above are read through the inner select list.
  if (outer.items) {
    std::vector<SelectItem> items;
    items.reserve(outer.items->size());
    for (SelectItem& item : *outer.items) {
      std::string shown = item.alias ? std::move(*item.alias) : item.name;
      items.push_back(SelectItem{source_name(item.name), std::move(shown)});
    }
    inner.items = std::move(items);
  }
  inner.limit = outer.limit;
  inner.offset = outer.offset;
  return inner;
}

}  // namespace

SqlResult<Select> parse_select(Cursor& c, const MockSchema& schema) {
  return parse_select_clauses(c, schema, false);
}

std::optional<SqlError> materialize(SqlRelation& rel) {
  if (!rel.pending) return std::nullopt;
  auto result = run_select(std::move(*rel.pending));
  rel.pending.reset();
  if (auto* e = std::get_if<SqlError>(&result)) return *e;
  auto& r = std::get<QueryResult>(result);
  rel.records.reserve(r.rows.size());
  const RelationColumns::List columns = rel.columns.list();
  for (auto& row : r.rows) rel.records.push_back(named_cells(columns, std::move(row)));
  return std::nullopt;
}

SqlResult<QueryResult> run_select(Select&& sel) {
  if (auto e = check_select(sel)) return *e;
  auto projected = projection(sel, false);
  if (auto* e = std::get_if<SqlError>(&projected)) return *e;
  // A derived table is never run into rows of its own: the outer query is
  // folded into it and the result read from its source directly.
  if (sel.source.pending) return run_select(folded_into_derived(std::move(sel)));
  // Rows past offset + limit are never returned.
  const std::uint64_t need = sel.limit ? base::saturating_add(sel.offset, *sel.limit) : UINT64_MAX;
  const SqlRelation& src = sel.source;

  // Filter, sort and page over pointers: stored rows are never copied until
  // the projection picks the values it returns.
  if (sel.where) sel.where->bind(src.columns);
  const std::vector<Row>& all = src.rows();
  std::vector<const Row*> kept;
  const KeyIndex* ix = src.key_index;
  // ORDER BY key over rows stored in key order: the scan's own order is the
  // stable sort's, so nothing is sorted and a LIMIT stops the scan.
  bool ordered = sel.order_by.empty() || (ix != nullptr && ix->stored_in_order && sel.order_by.size() == 1 &&
                                          sel.order_by[0].name == ix->column && sel.order_by[0].ascending);
  // The cells of the columns the condition reads, copied out by column
  // for a stored table (kept by the schema's owner like its indexes), for a
  // pass that tests many records: it then reads them side by side rather
  // than in each record's own block. Records the copies do not cover are
  // read themselves.
  std::vector<const ColumnCells*> cells;
  auto copy_cells = [&](std::size_t tested) {
    if (!sel.where || tested < kCopiedFrom || src.stored == nullptr || src.indexes == nullptr || src.table == nullptr)
      return;
    FewPositions reads;
    read_positions(*sel.where, reads, kCopiedColumns);
    cells.assign(src.columns.size(), nullptr);
    for (std::size_t p : reads) {
      if (p >= cells.size() || p >= src.table->columns.size()) continue;
      const ColumnCells& copy = src.indexes->cells(*src.table, all, p);
      // Copies of rows the owner has since changed without dropping them
      // are not read.
      if (copy.values.size() == all.size()) cells[p] = &copy;
    }
  };
  if (need == 0) {
    // LIMIT 0: nothing to read.
  } else if (ix != nullptr && ix->complete && sel.order_by.size() == 1 && sel.order_by[0].name == ix->column &&
             need != UINT64_MAX) {
    // ORDER BY key with a LIMIT: walk the index in order, stop when enough.
    ix->in_order(sel.order_by[0].ascending, [&](std::size_t i) {
      if (!sel.where || sel.where->eval(all[i])) kept.push_back(&all[i]);
      return kept.size() < need;
    });
    ordered = true;
  } else if (auto candidates = sel.where ? index_candidates(*sel.where, src) : std::nullopt) {
    // A comparison of an indexed column among the condition's conjuncts:
    // only the rows the index names can match; the whole condition still
    // decides.
    // The candidates lie apart in memory: the cells the condition reads are
    // asked for a few candidates ahead, as the scan does (or read from
    // their copies, for many candidates).
    const std::vector<std::size_t>& named = *candidates;
    copy_cells(named.size());
    kept.reserve(named.size());
    if (!cells.empty()) {
      for (std::size_t i : named) {
        if (sel.where->eval_cells(all[i], i, cells)) kept.push_back(&all[i]);
        if (ordered && kept.size() >= need) break;
      }
    }
    FewPositions reads;
    read_positions(*sel.where, reads, 4);
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; cells.empty() && k < named.size(); ++k) {
      if (k + kAhead < named.size()) {
        const Row& ahead = all[named[k + kAhead]];
        for (std::size_t p : reads)
          if (p < ahead.size()) prefetch_cell(ahead[p]);
      }
      const Row& r = all[named[k]];
      if (sel.where->eval(r)) kept.push_back(&r);
      if (ordered && kept.size() >= need) break;
    }
  } else {
    kept.reserve(sel.where ? all.size() / 4 : all.size());
    // A limited scan without ORDER BY may stop after a few records: only
    // a full pass copies cells.
    copy_cells(ordered && need != UINT64_MAX ? 0 : all.size());
    if (!cells.empty()) {
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (sel.where->eval_cells(all[i], i, cells)) kept.push_back(&all[i]);
      }
    }
    // Each record's cells sit in a block of their own, which the scan would
    // wait for record by record: the cells the condition reads are asked
    // for a few records ahead.
    FewPositions reads;
    if (sel.where) read_positions(*sel.where, reads, 4);
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; cells.empty() && i < all.size(); ++i) {
      if (i + kAhead < all.size()) {
        const Row& ahead = all[i + kAhead];
        for (std::size_t p : reads)
          if (p < ahead.size()) prefetch_cell(ahead[p]);
      }
      const Row& r = all[i];
      if (!sel.where || sel.where->eval(r)) kept.push_back(&r);
      if (ordered && kept.size() >= need) break;
    }
  }

  if (!ordered) {
    // A key is the first cell of its name. Records hold their relation's
    // columns in its order, so the column's position is tried first.
    struct KeyAt {
      const std::string* name;
      bool ascending;
      std::size_t position;  // in the relation's column order
    };
    std::vector<KeyAt> keys;
    for (const auto& k : sel.order_by) {
      std::size_t pos = 0;
      while (pos < src.columns.size() && src.columns.name(pos) != k.name) ++pos;
      keys.push_back({&k.name, k.ascending, pos});
    }
    auto cell = [](const Row& r, const KeyAt& k) -> const Value* {
      if (k.position < r.size() && r[k.position].first == *k.name) return &r[k.position].second;
      for (const auto& [n, v] : r) {
        if (n == *k.name) return &v;
      }
      return nullptr;
    };
    // Every key is looked up once per record and prepared for comparing:
    // integers, floats and texts compare machine words (a text's first 24
    // bytes and its length), other kinds by the store's compare.
    const std::size_t nk = keys.size();
    // The cells of a record a few places ahead are asked for while this
    // one is read (each record's cells sit in their own block of memory);
    // the limited sort's stream gains by it, the full pass does not.
    constexpr std::size_t kAhead = 8;
    // A sort over many records of a stored table reads its keys from
    // per-column copies of the cells (as a scan reads its condition's):
    // records[i]'s cell is the copy's entry at the record's place.
    std::vector<const ColumnCells*> key_cells;
    if (kept.size() >= kCopiedFrom && src.stored != nullptr && src.indexes != nullptr && src.table != nullptr) {
      key_cells.assign(nk, nullptr);
      for (std::size_t j = 0; j < nk; ++j) {
        if (keys[j].position >= src.table->columns.size()) continue;
        const ColumnCells& copy = src.indexes->cells(*src.table, all, keys[j].position);
        if (copy.values.size() == all.size()) key_cells[j] = &copy;
      }
    }
    auto key_cell = [&](std::size_t i, std::size_t j) -> const Value* {
      if (!key_cells.empty() && key_cells[j] != nullptr) {
        return key_cells[j]->at(static_cast<std::size_t>(kept[i] - all.data()));
      }
      return cell(*kept[i], keys[j]);
    };
    auto prepare_row = [&](std::size_t i, PreparedKey* out, bool ahead_too) {
      if (ahead_too && key_cells.empty() && i + kAhead < kept.size()) {
        const Row& ahead = *kept[i + kAhead];
        for (std::size_t j = 0; j < nk; ++j)
          if (keys[j].position < ahead.size()) prefetch_cell(ahead[keys[j].position]);
      }
      for (std::size_t j = 0; j < nk; ++j) out[j] = prepare_key(key_cell(i, j));
    };
    // The first key on which two records differ decides (a record without
    // the key's cell differs on it from none).
    auto order_of = [&](const PreparedKey* x, const PreparedKey* y) {
      for (std::size_t j = 0; j < nk; ++j) {
        const int o = compare_prepared(x[j], y[j]);
        if (o != 0) return keys[j].ascending ? o : -o;
      }
      return 0;
    };
    std::vector<std::size_t> order;
    if (need == 0) {
      // nothing is returned
    } else if (need < kept.size()) {
      // Only the rows up to offset + limit are returned: the `need` first
      // records in (keys, filter order) are kept in a heap as the records
      // stream past, so the stable order's head comes out without
      // preparing or sorting the rest.
      std::vector<PreparedKey> slots(need * nk);
      std::vector<std::size_t> slot_row(need);
      std::vector<PreparedKey> next(nk);
      std::vector<std::size_t> heap;
      heap.reserve(need);
      auto before = [&](std::size_t s, std::size_t t) {
        const int o = order_of(&slots[s * nk], &slots[t * nk]);
        return o != 0 ? o < 0 : slot_row[s] < slot_row[t];
      };
      for (std::size_t i = 0; i < kept.size(); ++i) {
        if (heap.size() < need) {
          const std::size_t s = heap.size();
          prepare_row(i, &slots[s * nk], true);
          slot_row[s] = i;
          heap.push_back(s);
          std::push_heap(heap.begin(), heap.end(), before);
          continue;
        }
        // The first key alone mostly puts a record behind the last kept
        // one: its other cells are then never read (nor asked for ahead).
        if (key_cells.empty() && i + kAhead < kept.size()) {
          const Row& ahead = *kept[i + kAhead];
          if (keys[0].position < ahead.size()) prefetch_cell(ahead[keys[0].position]);
        }
        const PreparedKey* last = &slots[heap.front() * nk];
        next[0] = prepare_key(key_cell(i, 0));
        const int first = compare_prepared(next[0], last[0]);
        if ((keys[0].ascending ? first : -first) > 0) continue;
        for (std::size_t j = 1; j < nk; ++j) next[j] = prepare_key(key_cell(i, j));
        // A later record that ties with the last kept one stays behind it.
        if (order_of(next.data(), last) >= 0) continue;
        std::pop_heap(heap.begin(), heap.end(), before);
        const std::size_t s = heap.back();
        std::copy(next.begin(), next.end(), slots.begin() + static_cast<std::ptrdiff_t>(s * nk));
        slot_row[s] = i;
        std::push_heap(heap.begin(), heap.end(), before);
      }
      std::sort(heap.begin(), heap.end(), before);
      order.reserve(heap.size());
      for (std::size_t s : heap) order.push_back(slot_row[s]);
    } else {
      std::vector<PreparedKey> kv(kept.size() * nk);
      for (std::size_t i = 0; i < kept.size(); ++i) prepare_row(i, &kv[i * nk], false);
      order.resize(kept.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      // The keys that can decide: a key naming the column of an earlier key
      // compares the same cells the same way, so it decides only where
      // that one already did; and a key whose cells compare equal in every
      // record (NULL throughout, say) decides nothing.
      std::vector<std::size_t> active;
      for (std::size_t j = 0; j < nk; ++j) {
        bool repeated = false;
        for (std::size_t e = 0; e < j && !repeated; ++e) repeated = *keys[e].name == *keys[j].name;
        if (repeated) continue;
        bool constant = true;
        for (std::size_t i = 0; i < kept.size() && constant; ++i) {
          constant = orders_strictly(kv[i * nk + j]) && compare_prepared(kv[i * nk + j], kv[j]) == 0;
        }
        if (!constant || kept.empty()) active.push_back(j);
      }
      // As order_of over the active keys from the `from`-th on.
      auto active_order = [&](std::size_t x, std::size_t y, std::size_t from) {
        for (std::size_t a = from; a < active.size(); ++a) {
          const std::size_t j = active[a];
          const int o = compare_prepared(kv[x * nk + j], kv[y * nk + j]);
          if (o != 0) return keys[j].ascending ? o : -o;
        }
        return 0;
      };
      // Records often come in key order already (a key column in stored
      // order): one pass finds it and the sort is skipped. Strictly
      // falling records are reversed; with ties, reversing would break
      // the stable order, so those are sorted.
      bool rising = true, falling = true;
      for (std::size_t i = 0; i < kept.size() && (rising || falling); ++i) {
        for (std::size_t j : active)
          if (!orders_strictly(kv[i * nk + j])) rising = falling = false;
      }
      for (std::size_t i = 1; i < kept.size() && (rising || falling); ++i) {
        const int o = active_order(i - 1, i, 0);
        rising = rising && o <= 0;
        falling = falling && o > 0;
      }
      if (falling && !rising) {
        std::reverse(order.begin(), order.end());
      } else if (!rising) {
        // The sort moves small items holding the first active keys as words
        // (see SortItem); only records those leave tied are compared through
        // their prepared keys, which lie apart in memory.
        std::vector<SortItem> items(kept.size());
        for (std::size_t i = 0; i < items.size(); ++i) items[i].record = static_cast<std::uint32_t>(i);
        std::size_t worded = 0, used = 0;  // keys and words filled
        std::size_t first_word[kSortWords + 1] = {};
        while (worded < active.size() && used < kSortWords) {
          const std::size_t took = fill_words(kv.data(), nk, active[worded], items, worded, used, kSortWords - used);
          if (took == 0) break;
          first_word[worded] = used;
          used += took;
          first_word[++worded] = used;
        }
        auto before = [&](const SortItem& x, const SortItem& y) {
          for (std::size_t a = 0; a < worded; ++a) {
            int o = 0;
            if (x.rank[a] != y.rank[a]) o = x.rank[a] < y.rank[a] ? -1 : 1;
            for (std::size_t w = first_word[a]; o == 0 && w < first_word[a + 1]; ++w) {
              if (x.word[w] != y.word[w]) o = x.word[w] < y.word[w] ? -1 : 1;
            }
            if (o == 0) {
              if (x.length[a] == kLongText || y.length[a] == kLongText) return active_order(x.record, y.record, a) < 0;
              if (x.length[a] != y.length[a]) o = x.length[a] < y.length[a] ? -1 : 1;
            }
            if (o != 0) return (keys[active[a]].ascending ? o : -o) < 0;
          }
          return active_order(x.record, y.record, worded) < 0;
        };
        std::stable_sort(items.begin(), items.end(), before);
        for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].record;
      }
    }
    std::vector<const Row*> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(kept[i]);
    kept = std::move(sorted);
  }

  const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(sel.offset, kept.size()));
  std::size_t end = kept.size();
  if (sel.limit) end = skip + static_cast<std::size_t>(std::min<std::uint64_t>(*sel.limit, end - skip));

  QueryResult out;
  Projection& p = std::get<Projection>(projected);
  const std::size_t width = sel.source.columns.size();  // for "*"
  out.columns = sel.items ? std::move(p.columns) : sel.source.columns.take();
  out.rows.reserve(end - skip);
  // The picked cells of a record a few places ahead are asked for while
  // this one is copied.
  constexpr std::size_t kAhead = 8;
  if (p.all) {
    // "*": the record's first `width` values, null past its end.
    for (std::size_t i = skip; i < end; ++i) {
      if (i + kAhead < end) {
        const Row& ahead = *kept[i + kAhead];
        for (std::size_t c = 0; c < width && c < ahead.size(); ++c) prefetch_cell(ahead[c]);
      }
      const Row& r = *kept[i];
      std::vector<Value> values;
      values.reserve(width);
      for (std::size_t c = 0; c < width; ++c) {
        // Copied in place, not through a temporary.
        if (c < r.size()) values.push_back(r[c].second);
        else values.emplace_back();
      }
      out.rows.push_back(std::move(values));
    }
    return out;
  }
  for (std::size_t i = skip; i < end; ++i) {
    if (i + kAhead < end) {
      const Row& ahead = *kept[i + kAhead];
      for (std::size_t pos : p.positions)
        if (pos < ahead.size()) prefetch_cell(ahead[pos]);
    }
    out.rows.push_back(values_at(*kept[i], p.positions));
  }
  return out;
}

namespace {

// The tokens of the last read this thread ran, with their own copy of its
// text (the tokens view the copy): a read run again, as a refresh or a
// repeated page runs it, is not split into tokens a second time. Only
// statements up to kMemoText bytes are kept, so a long script is not held.
constexpr std::size_t kMemoText = 4096;
struct TokenMemo {
  std::string text;
  std::vector<Token> toks;
  bool filled = false;
};

const std::vector<Token>& read_tokens(std::string_view text, std::vector<Token>& own) {
  if (text.size() > kMemoText) {
    own = statement::tokens(text);
    return own;
  }
  thread_local TokenMemo memo;
  if (!memo.filled || memo.text != text) {
    memo.filled = false;
    memo.text.assign(text);
    memo.toks = statement::tokens(memo.text);
    memo.filled = true;
  }
  return memo.toks;
}

}  // namespace

SqlResult<QueryResult> query(const MockSchema& schema, std::string_view text) {
  std::vector<Token> own;
  const std::vector<Token>& toks = read_tokens(text, own);
  if (toks.empty()) return SqlError{ErrorKind::Syntax, "empty statement"};
  if (statement::is_word(toks[0].text, "EXPLAIN")) {
    return not_evaluated("EXPLAIN as a read \u2014 use the Explain door");
  }
  Cursor c{&toks, 0, 0};
  auto sel = parse_select(c, schema);
  if (auto* e = std::get_if<SqlError>(&sel)) return *e;
  if (auto e = expect_statement_end(c)) return *e;
  return run_select(std::move(std::get<Select>(sel)));
}

// ---------------------------------------------------------------------------
// Writes

namespace {

using Target = std::pair<std::optional<std::string>, std::string>;

// The relation a write statement names, checked as a write target.
struct WriteTarget {
  std::string name;
  SqlRelation relation;
};

SqlResult<WriteTarget> parse_write_target(Cursor& c, const MockSchema& schema) {
  auto qn = c.qualified_name();
  if (auto* e = std::get_if<SqlError>(&qn)) return *e;
  auto& [schema_name, name] = std::get<Target>(qn);
  auto rel = check_write_target(schema, schema_name, name);
  if (auto* e = std::get_if<SqlError>(&rel)) return *e;
  return WriteTarget{std::move(name), std::move(std::get<SqlRelation>(rel))};
}

// The indexes of the rows an optional WHERE clause selects (every row
// without one).
SqlResult<std::vector<std::size_t>> parse_where_rows(Cursor& c, const SqlRelation& r) {
  std::unique_ptr<Cond> where;
  if (c.accept_keyword("WHERE")) {
    auto cond = parse_condition(c);
    if (auto* e = std::get_if<SqlError>(&cond)) return *e;
    where = std::move(std::get<std::unique_ptr<Cond>>(cond));
    if (auto e = check_columns_in(*where, r.columns)) return *e;
    where->bind(r.columns);
  }
  return matching_indices(r.rows(), where.get());
}

SqlResult<WritePlan> parse_delete(Cursor& c, const MockSchema& schema) {
  if (auto e = c.expect_keyword("FROM")) return *e;
  auto target = parse_write_target(c, schema);
  if (auto* e = std::get_if<SqlError>(&target)) return *e;
  auto& [name, r] = std::get<WriteTarget>(target);
  auto rows = parse_where_rows(c, r);
  if (auto* e = std::get_if<SqlError>(&rows)) return *e;
  return WriteDelete{std::move(name), std::move(std::get<std::vector<std::size_t>>(rows))};
}

SqlResult<WritePlan> parse_update(Cursor& c, const MockSchema& schema) {
  auto target = parse_write_target(c, schema);
  if (auto* e = std::get_if<SqlError>(&target)) return *e;
  auto& [name, r] = std::get<WriteTarget>(target);
  if (auto e = c.expect_keyword("SET")) return *e;
  WriteUpdate plan;
  plan.name = name;
  while (true) {
    auto col = c.expect_identifier();
    if (auto* e = std::get_if<SqlError>(&col)) return *e;
    auto& column = std::get<std::string>(col);
    if (!has_column(r, column)) return missing_column(column);
    if (auto e = c.expect_text("=")) return *e;
    auto lit = parse_literal(c);
    if (auto* e = std::get_if<SqlError>(&lit)) return *e;
    plan.sets.emplace_back(std::move(column), std::move(std::get<Value>(lit)));
    if (!c.accept_text(",")) break;
  }
  auto rows = parse_where_rows(c, r);
  if (auto* e = std::get_if<SqlError>(&rows)) return *e;
  plan.indexes = std::move(std::get<std::vector<std::size_t>>(rows));
  return plan;
}

SqlResult<WritePlan> parse_insert(Cursor& c, const MockSchema& schema) {
  if (auto e = c.expect_keyword("INTO")) return *e;
  auto target = parse_write_target(c, schema);
  if (auto* e = std::get_if<SqlError>(&target)) return *e;
  auto& [name, r] = std::get<WriteTarget>(target);
  const std::vector<std::string> columns = names_of(r);
  std::vector<std::string> targets;
  if (c.accept_text("(")) {
    while (true) {
      auto col = c.expect_identifier();
      if (auto* e = std::get_if<SqlError>(&col)) return *e;
      targets.push_back(std::move(std::get<std::string>(col)));
      if (!c.accept_text(",")) break;
    }
    if (auto e = c.expect_text(")")) return *e;
  } else {
    targets = columns;
  }
  for (const auto& t : targets) {
    if (std::find(columns.begin(), columns.end(), t) == columns.end()) return missing_column(t);
  }
  if (auto e = c.expect_keyword("VALUES")) return *e;
  WriteInsert plan;
  plan.name = name;
  while (true) {
    if (auto e = c.expect_text("(")) return *e;
    std::vector<Value> tuple;
    while (true) {
      auto lit = parse_literal(c);
      if (auto* e = std::get_if<SqlError>(&lit)) return *e;
      tuple.push_back(std::move(std::get<Value>(lit)));
      if (!c.accept_text(",")) break;
    }
    if (auto e = c.expect_text(")")) return *e;
    if (tuple.size() != targets.size()) {
      return SqlError{ErrorKind::Syntax, "INSERT has more expressions than target columns"};
    }
    plan.records.push_back(insert_record(columns, targets, tuple));
    if (!c.accept_text(",")) break;
  }
  return plan;
}

}  // namespace

SqlResult<WritePlan> parse_write(const MockSchema& schema, std::string_view text) {
  const auto toks = statement::tokens(text);
  if (toks.empty()) return SqlError{ErrorKind::Syntax, "empty statement"};
  Cursor c{&toks, 1, 0};
  SqlResult<WritePlan> plan = SqlError{};
  const std::string_view head = toks[0].text;
  if (statement::is_word(head, "DELETE")) {
    plan = parse_delete(c, schema);
  } else if (statement::is_word(head, "UPDATE")) {
    plan = parse_update(c, schema);
  } else if (statement::is_word(head, "INSERT")) {
    plan = parse_insert(c, schema);
  } else {
    return not_evaluated("`" + std::string(head) + "` statements");
  }
  if (std::holds_alternative<SqlError>(plan)) return plan;
  if (auto e = expect_statement_end(c)) return *e;
  return plan;
}

Value coerce(const Value& value, const ColumnType& type) {
  using K = ColumnType::Kind;
  if (value.kind() == Value::Kind::Int && (type.kind == K::Float || type.kind == K::Numeric)) {
    return Value::real(static_cast<double>(value.int_value()));
  }
  if (value.kind() == Value::Kind::Text &&
      (type.kind == K::Int || type.kind == K::BigInt || type.kind == K::Float || type.kind == K::Numeric)) {
    const std::string& s = value.str();
    double f = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
    if (ec != std::errc{} || p != s.data() + s.size()) return value;
    if (type.kind == K::Float || type.kind == K::Numeric) return Value::real(f);
    return Value::integer(base::saturating_cast<std::int64_t>(f));
  }
  return value;
}

// ---------------------------------------------------------------------------
// EXPLAIN

SqlResult<std::string> explain(const MockSchema& schema, std::string_view text) {
  const auto toks = statement::tokens(text);
  Cursor c{&toks, 0, 0};
  if (!toks.empty() && statement::is_word(toks[0].text, "EXPLAIN")) c.index = 1;
  auto parsed = parse_select(c, schema);
  if (auto* e = std::get_if<SqlError>(&parsed)) return *e;
  Select& sel = std::get<Select>(parsed);
  if (auto e = materialize(sel.source)) return *e;
  const std::size_t n = sel.source.rows().size();
  const std::string& name = sel.source.name;

  std::string out;
  const Cond* w = sel.where.get();
  if (w != nullptr && w->kind == Cond::Kind::Compare && w->column == "id" && w->op == "=") {
    out = fmt::format("Index Scan using {}_pkey on {}  (cost=0.15..8.17 rows=1 width=64)", name, name);
  } else {
    out = fmt::format("Seq Scan on {}  (cost=0.00..{:.2f} rows={} width=64)", name,
                      static_cast<double>(n) * 0.0125 + 1, n);
  }
  if (sel.limit) {
    const std::uint64_t l = *sel.limit;
    out = fmt::format("Limit  (cost=0.00..{:.2f} rows={} width=64)\n  ->  ", static_cast<double>(l) * 0.0125,
                      std::min<std::uint64_t>(n, l)) +
          out;
  }
  if (w != nullptr) {
    out += "\n";
    out += sel.limit ? "        " : "  ";
    out += "Filter: ";
    out += w->display();
  }
  if (!sel.order_by.empty()) {
    std::string keys;
    for (const auto& k : order_by_text(sel.order_by)) {
      if (!keys.empty()) keys += ", ";
      keys += k;
    }
    std::string shifted;
    shifted.reserve(out.size() + 16);
    for (char ch : out) {
      shifted.push_back(ch);
      if (ch == '\n') shifted += "  ";
    }
    out = "Sort  (cost=..)\n  Sort Key: " + keys + "\n  ->  " + shifted;
  }
  return out;
}

}  // namespace agentdata::sqlish
