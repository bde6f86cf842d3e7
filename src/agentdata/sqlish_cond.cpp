// The dialect's shared pieces: errors, the token cursor, literals, the WHERE
// condition language (parse, column check, evaluation, LIKE, display) and the
// record operations that SELECT, the writes and the store share.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "agentdata/sqlish.hpp"
#include "agentdata/unicode.hpp"

namespace agentdata {

namespace {
// Conditions and parentheses deeper than this are refused, so that parsing,
// evaluation and destruction never exhaust the stack on untrusted text.
constexpr int kMaxDepth = 1000;

// The number in this text is written by hand and has to follow kMaxDepth. The error kind is
// NotEvaluated rather than Syntax, because the statement may be valid SQL that is merely too deep
// for this dialect.
SqlError too_deep() { return not_evaluated("conditions or derived tables nested more than 1000 levels deep"); }

// Scans from the front, so with duplicate names the first cell wins. The pointer points into the
// record and lasts as long as that record is neither changed nor destroyed.
const Value* find_cell(const Row& record, std::string_view column) {
  for (const auto& [name, value] : record) {
    if (name == column) return &value;
  }
  return nullptr;
}

// A cell's name against a column name, inline: the per-record lookups of a
// scan compare short names whose lengths mostly decide.
inline bool same_name(const std::string& name, std::string_view column) {
  if (name.size() != column.size()) return false;
  for (std::size_t i = 0; i < column.size(); ++i)
    if (name[i] != column[i]) return false;
  return true;
}

// The position is a hint that is checked, not trusted: the cell there counts if its name matches,
// otherwise the whole record is scanned by name. SIZE_MAX, the value of an unbound condition,
// fails the bounds test and so goes straight to the scan.
const Value* find_cell(const Row& record, std::string_view column, std::size_t position) {
  if (position < record.size() && same_name(record[position].first, column)) return &record[position].second;
  return find_cell(record, column);
}

std::size_t first_position(const RelationColumns& columns, std::string_view name) { return columns.position(name); }
}  // namespace

RelationColumns::List RelationColumns::list() const {
  if (described_ == nullptr) return owned_;
  return column_list(*described_);
}

// Owned columns are moved out, but described ones belong to the schema and must be copied, so
// after this call a relation over a stored table still has its columns.
RelationColumns::List RelationColumns::take() {
  if (described_ == nullptr) return std::move(owned_);
  return column_list(*described_);
}

SqlError not_evaluated(std::string_view subject) {
  std::string msg = "the mock's toy dialect does not evaluate ";
  msg += subject;
  msg += "; ";
  msg += kNoEngineClause;
  return SqlError{ErrorKind::NotEvaluated, std::move(msg)};
}

// ---------------------------------------------------------------------------
// Cursor

std::optional<SqlError> Cursor::expect_text(std::string_view text) {
  if (accept_text(text)) return std::nullopt;
  return syntax_error_here();
}

// No list of reserved words is consulted here: being of class Word and not "*" is enough. On
// failure the cursor has not moved, so the error names the offending token.
SqlResult<std::string> Cursor::expect_identifier() {
  const Token* t = current();
  if (t == nullptr || t->cls != TokenClass::Word || t->text == "*") return syntax_error_here();
  ++index;
  return statement::unquote(t->text);
}

// Reads "a" or "t.a" and returns just the last part, so both give "a"; the qualifier is not
// compared with the relation's name. One dot at most is taken.
SqlResult<std::string> Cursor::column_ref() {
  auto first = expect_identifier();
  if (std::holds_alternative<SqlError>(first)) return first;
  if (accept_text(".")) return expect_identifier();
  return first;
}

// "s.t" gives the pair (s, t) and a lone "t" gives (none, t), so the caller can tell an absent
// schema name from a given one. If the part after the dot is not an identifier, the whole name
// fails.
SqlResult<std::pair<std::optional<std::string>, std::string>> Cursor::qualified_name() {
  auto first = expect_identifier();
  if (auto* e = std::get_if<SqlError>(&first)) return *e;
  if (accept_text(".")) {
    auto second = expect_identifier();
    if (auto* e = std::get_if<SqlError>(&second)) return *e;
    return std::pair{std::optional<std::string>(std::move(std::get<std::string>(first))),
                     std::move(std::get<std::string>(second))};
  }
  return std::pair{std::optional<std::string>(), std::move(std::get<std::string>(first))};
}

// Purely lexical: of the Word tokens it excludes just AS, so a clause keyword of that class would
// pass too. A caller has to test for the keywords it expects before asking this.
bool Cursor::is_bare_alias() const {
  const Token* t = current();
  return t != nullptr && t->cls == TokenClass::Word && !statement::is_word(t->text, "AS");
}

// Names the token the cursor stands on, so the caller's index decides what the message points at.
// Code that has already read past the culprit must move the index back first if it wants that
// token named.
SqlError Cursor::syntax_error_here() const {
  const Token* t = current();
  if (t == nullptr) return SqlError{ErrorKind::Syntax, "syntax error at end of input"};
  std::string msg = "syntax error at or near \"";
  msg += t->text;
  msg += '"';
  return SqlError{ErrorKind::Syntax, std::move(msg)};
}

// ---------------------------------------------------------------------------
// Literals and conditions

namespace sqlish {

// On success the cursor stands just after the literal. On failure it may have moved past minus
// signs, and callers give up on the error rather than retry from there.
SqlResult<Value> parse_literal(Cursor& c) {
  // Leading minus signs each negate what follows; read iteratively so a long
  // run of them cannot exhaust the stack. An error about a non-number names
  // the minus right before the literal.
  std::size_t minuses = 0;
  std::size_t last_minus = 0;
  while (const Token* t = c.current()) {
    if (t->cls != TokenClass::Punctuation || t->text.size() != 1 || t->text[0] != '-') break;
    last_minus = c.index;
    ++minuses;
    ++c.index;
  }
  const Token* t = c.current();
  if (t == nullptr) return c.syntax_error_here();
  Value v;
  switch (t->cls) {
    case TokenClass::String: {
      std::string s;
      // Drops the first and last character, the quotes around the token. A token shorter than two
      // characters gives an empty text instead of an underflowing length.
      std::string_view inner = t->text.size() >= 2 ? t->text.substr(1, t->text.size() - 2) : std::string_view{};
      s.reserve(inner.size());
      for (std::size_t i = 0; i < inner.size(); ++i) {
        s.push_back(inner[i]);
        // A doubled quote stands for one: the first is pushed and the second skipped, so the token
        // 'it''s' becomes it's.
        if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
      }
      v = Value::text(std::move(s));
      break;
    }
    case TokenClass::Number: {
      const char* b = t->text.data();
      const char* e = b + t->text.size();
      // A point or an exponent makes the number a float; plain digits become a 64-bit integer, so
      // 1 and 1.0 yield values of different kinds.
      if (t->text.find_first_of(".eE") != std::string_view::npos) {
        double f = 0;
        auto [p, ec] = std::from_chars(b, e, f);
        // Both conditions are needed: ec reports a number that cannot be read or is out of range,
        // while p != e catches characters left over after a valid prefix.
        if (ec != std::errc{} || p != e) return c.syntax_error_here();
        v = Value::real(f);
      } else {
        std::int64_t i = 0;
        auto [p, ec] = std::from_chars(b, e, i);
        // An integer beyond 64 bits is refused here, not turned into a float: 9223372036854775807
        // is accepted and 9223372036854775808 is a syntax error. The sign is not part of this
        // text; it is applied below.
        if (ec != std::errc{} || p != e) return c.syntax_error_here();
        v = Value::integer(i);
      }
      break;
    }
    case TokenClass::Literal:
      if (statement::is_word(t->text, "TRUE")) v = Value::boolean(true);
      else if (statement::is_word(t->text, "FALSE")) v = Value::boolean(false);
      else v = Value::null();
      break;
    default:
      return c.syntax_error_here();
  }
  // Pairs of minus signs cancel, so only an odd count changes the number: "- - 5" stays 5 and "- -
  // - 5" gives -5.
  if (minuses > 0) {
    if (v.kind() == Value::Kind::Int) {
      if (minuses % 2 == 1) v = Value::integer(-v.int_value());  // literals are never INT64_MIN
    } else if (v.kind() == Value::Kind::Float) {
      if (minuses % 2 == 1) v = Value::real(-v.float_value());
    } else {
      // Texts, booleans and NULL cannot be negated. The index goes back to the last minus so that
      // the message quotes that sign and not the literal after it.
      c.index = last_minus;
      return c.syntax_error_here();
    }
  }
  ++c.index;
  return v;
}

namespace {

SqlResult<std::unique_ptr<Cond>> parse_or(Cursor& c);

std::unique_ptr<Cond> fold(Cond::Kind kind, std::unique_ptr<Cond> l, std::unique_ptr<Cond> r) {
  auto node = std::make_unique<Cond>();
  node->kind = kind;
  // Must come before the moves below, which leave l and r null. The stored height lets the parser
  // bound the tree without walking it again.
  node->height = std::max(l->height, r->height) + 1;
  node->left = std::move(l);
  node->right = std::move(r);
  return node;
}

// "(" items ")" after IN: literals for one column, parenthesised tuples of
// exactly as many literals as there are columns otherwise.
SqlResult<std::unique_ptr<Cond>> parse_in_list(Cursor& c, std::vector<std::string> columns) {
  if (auto e = c.expect_text("(")) return *e;
  auto node = std::make_unique<Cond>();
  node->kind = Cond::Kind::In;
  // Taken before columns is moved into the node on the next line; reading the size afterwards
  // would no longer give the number of columns.
  const std::size_t n = columns.size();
  node->columns = std::move(columns);
  // Reads at least one item, so an empty list "()" fails in the literal or tuple parse rather than
  // producing a condition without rows.
  while (true) {
    std::vector<Value> row;
    if (n == 1) {
      // A single column takes bare literals, also when it was written in parentheses: "(a) IN (1,
      // 2)" is accepted, while "(a) IN ((1), (2))" fails at the inner parenthesis.
      auto lit = parse_literal(c);
      if (auto* e = std::get_if<SqlError>(&lit)) return *e;
      row.push_back(std::move(std::get<Value>(lit)));
    } else {
      if (auto e = c.expect_text("(")) return *e;
      while (true) {
        auto lit = parse_literal(c);
        if (auto* e = std::get_if<SqlError>(&lit)) return *e;
        row.push_back(std::move(std::get<Value>(lit)));
        if (!c.accept_text(",")) break;
      }
      if (auto e = c.expect_text(")")) return *e;
      // Evaluation pairs columns and literals by index, so a tuple of another width is refused
      // here. Its closing parenthesis is already consumed, and the message names the token after
      // it.
      if (row.size() != n) return c.syntax_error_here();
    }
    node->rows.push_back(std::move(row));
    if (!c.accept_text(",")) break;
  }
  if (auto e = c.expect_text(")")) return *e;
  return node;
}

// A column tuple "(a, b, ...)" followed by IN; nothing when the text is not
// one (the caller then parses a group).
std::optional<std::vector<std::string>> try_tuple(Cursor& c) {
  // The cursor is left wherever the attempt stopped, so the caller must restore it when this
  // returns nothing. Giving up is no error in itself: "(a = 1)" stops at "=" and is then read as a
  // group.
  std::vector<std::string> cols;
  auto first = c.column_ref();
  if (std::holds_alternative<SqlError>(first)) return std::nullopt;
  if (!c.peek_text(")") && !c.peek_text(",")) return std::nullopt;
  cols.push_back(std::move(std::get<std::string>(first)));
  while (c.accept_text(",")) {
    auto more = c.column_ref();
    if (std::holds_alternative<SqlError>(more)) return std::nullopt;
    cols.push_back(std::move(std::get<std::string>(more)));
  }
  if (!c.accept_text(")")) return std::nullopt;
  if (!c.accept_keyword("IN")) return std::nullopt;
  return cols;
}

SqlResult<std::unique_ptr<Cond>> parse_atom(Cursor& c) {
  // A parenthesis opens either a column tuple, as in "(a, b) IN (...)", or a grouped condition, as
  // in "(a = 1 OR b = 2)", and the first token does not tell which. The tuple is tried first; if
  // it fails, the index returns to just after the parenthesis and the text is read again as a
  // group.
  if (c.peek_text("(")) {
    ++c.index;
    const std::size_t after_paren = c.index;
    if (auto cols = try_tuple(c)) return parse_in_list(c, std::move(*cols));
    c.index = after_paren;
    // Each group recurses through parse_or, so this counter bounds the parser's stack. The height
    // check in parse_and and parse_or cannot do that, because parentheses add no node: "((a = 1))"
    // still has height 1.
    if (++c.nesting > kMaxDepth) return too_deep();
    auto inner = parse_or(c);
    // Undone before the result is looked at, so groups standing side by side do not add up; the
    // counter measures depth, not the number of parentheses in the statement.
    --c.nesting;
    if (std::holds_alternative<SqlError>(inner)) return inner;
    if (auto e = c.expect_text(")")) return *e;
    return inner;
  }
  auto col = c.column_ref();
  if (auto* e = std::get_if<SqlError>(&col)) return *e;
  std::string column = std::move(std::get<std::string>(col));
  // Kept for the operator test further down. The keyword tests in between move the cursor only
  // when they match, and those branches return, so t is still the token after the column there.
  const Token* t = c.current();
  if (t == nullptr) return c.syntax_error_here();
  if (c.peek_keyword("LIKE") || c.peek_keyword("ILIKE")) {
    const bool ilike = c.peek_keyword("ILIKE");
    ++c.index;
    auto lit = parse_literal(c);
    if (auto* e = std::get_if<SqlError>(&lit)) return *e;
    auto& v = std::get<Value>(lit);
    // Numbers, booleans and NULL are refused as patterns, so evaluation can rely on a text
    // pattern. The literal has been consumed by now, and the message names what follows it.
    if (v.kind() != Value::Kind::Text) return c.syntax_error_here();
    auto node = std::make_unique<Cond>();
    node->kind = Cond::Kind::Like;
    node->column = std::move(column);
    node->pattern = v.str();
    node->ilike = ilike;
    return node;
  }
  if (c.accept_keyword("IS")) {
    const bool negated = c.accept_keyword("NOT");
    if (auto e = c.expect_keyword("NULL")) return *e;
    auto node = std::make_unique<Cond>();
    node->kind = Cond::Kind::IsNull;
    node->column = std::move(column);
    node->negated = negated;
    return node;
  }
  if (c.accept_keyword("IN")) return parse_in_list(c, {std::move(column)});
  // The operator's one or two characters: "=", or one of "!" "<" ">"
  // followed by an optional "=" or ">" token.
  const char first = t->text.size() == 1 ? t->text[0] : '\0';
  char second = '\0';
  if (first == '=') {
    ++c.index;
  } else if (first == '!' || first == '<' || first == '>') {
    ++c.index;
    if (c.peek_text("=") || c.peek_text(">")) {
      // Just one more token is taken, and not after "=". For "a <= 5" first is '<' and second is
      // '='; for "a < 5" second stays '\0' and op will hold a single character.
      second = c.current()->text[0];
      ++c.index;
    }
  } else {
    // A token longer than one character left first as '\0' and lands here too, so "a NOT IN (1)"
    // is a syntax error at NOT.
    return c.syntax_error_here();
  }
  auto lit = parse_literal(c);
  if (auto* e = std::get_if<SqlError>(&lit)) return *e;
  // Of those, = < > <> != <= >= are operators ("!", "!>" and ">>" are not).
  const bool known = first == '=' || first == '<' || (first == '>' && second != '>') ||
                     (first == '!' && second == '=');
  // Tested after the literal was read, so a missing or malformed literal is reported in preference
  // to the operator. Evaluation relies on this test: it looks at the one or two characters of op
  // without validating them again.
  if (!known) return c.syntax_error_here();
  std::string op(1, first);
  if (second != '\0') op.push_back(second);
  auto node = std::make_unique<Cond>();
  node->kind = Cond::Kind::Compare;
  node->column = std::move(column);
  node->op = std::move(op);
  node->value = std::move(std::get<Value>(lit));
  return node;
}

// AND binds tighter than OR because parse_or takes whole AND chains as its operands: "a = 1 OR b =
// 2 AND c = 3" becomes Or(a, And(b, c)). Chains lean left, so "x AND y AND z" is And(And(x, y),
// z).
SqlResult<std::unique_ptr<Cond>> parse_and(Cursor& c) {
  auto left = parse_atom(c);
  if (std::holds_alternative<SqlError>(left)) return left;
  auto acc = std::move(std::get<std::unique_ptr<Cond>>(left));
  while (c.accept_keyword("AND")) {
    auto right = parse_atom(c);
    if (std::holds_alternative<SqlError>(right)) return right;
    acc = fold(Cond::Kind::And, std::move(acc), std::move(std::get<std::unique_ptr<Cond>>(right)));
    // A flat chain needs this bound as much as a nested one, since it adds a level per term: 1000
    // conditions joined by AND have height 1000 and pass, and the next one makes 1001 and is
    // refused. Evaluation, display and destruction recurse over that height.
    if (acc->height > kMaxDepth) return too_deep();
  }
  return acc;
}

SqlResult<std::unique_ptr<Cond>> parse_or(Cursor& c) {
  auto left = parse_and(c);
  if (std::holds_alternative<SqlError>(left)) return left;
  auto acc = std::move(std::get<std::unique_ptr<Cond>>(left));
  while (c.accept_keyword("OR")) {
    auto right = parse_and(c);
    if (std::holds_alternative<SqlError>(right)) return right;
    acc = fold(Cond::Kind::Or, std::move(acc), std::move(std::get<std::unique_ptr<Cond>>(right)));
    if (acc->height > kMaxDepth) return too_deep();
  }
  return acc;
}

}  // namespace

SqlResult<std::unique_ptr<Cond>> parse_condition(Cursor& c) { return parse_or(c); }

namespace {

// The first column the condition names (in its reading order) for which
// `has` is false, as the missing-column error.
template <class Has>
std::optional<SqlError> first_missing(const Cond& cond, const Has& has) {
  auto missing = [&](const std::string& col) -> std::optional<SqlError> {
    if (has(col)) return std::nullopt;
    return SqlError{ErrorKind::Undefined, "column \"" + col + "\" does not exist"};
  };
  switch (cond.kind) {
    case Cond::Kind::Compare:
    case Cond::Kind::IsNull:
    case Cond::Kind::Like:
      return missing(cond.column);
    case Cond::Kind::In:
      // Goes in the order the tuple was written, so of several unknown columns the leftmost is
      // reported.
      for (const auto& col : cond.columns) {
        if (auto e = missing(col)) return e;
      }
      return std::nullopt;
    case Cond::Kind::And:
    case Cond::Kind::Or:
      if (auto e = first_missing(*cond.left, has)) return e;
      return first_missing(*cond.right, has);
  }
  return std::nullopt;
}

}  // namespace

std::optional<SqlError> check_columns_in(const Cond& cond, const RelationColumns& columns) {
  return first_missing(cond, [&](const std::string& col) { return first_position(columns, col) != SIZE_MAX; });
}

namespace {

template <class Seq, class Ch>
bool wildcard(const Seq& t, const Seq& p, Ch any_run, Ch one) {
  // Classic wildcard matching that backtracks only to the last '%': the
  // answer is whether some assignment of runs matches, which does not depend
  // on the order the runs are tried in.
  std::size_t ti = 0, pi = 0;
  // star is the index of the last '%' met, SIZE_MAX while there is none; mark is the text index
  // where the part after that '%' is currently being tried.
  std::size_t star = SIZE_MAX, mark = 0;
  while (ti < t.size()) {
    // The test against any_run comes first so that a '%' in the text is not paired with the
    // pattern's '%' as an ordinary character, which would lose the run.
    if (pi < p.size() && p[pi] != any_run && (p[pi] == one || p[pi] == t[ti])) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p[pi] == any_run) {
      star = pi++;
      mark = ti;
    } else if (star != SIZE_MAX) {
      // The last '%' swallows one more character and the rest of the pattern starts over. For
      // "abcbd" against "a%bd", the first "b" matches but "c" is not "d", so the try moves on to
      // index 2 and then 3, where "bd" fits.
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == any_run) ++pi;
  // The text is used up, so what remains of the pattern must have been '%' alone: "ab" matches
  // "ab%" but not "ab_".
  return pi == p.size();
}

bool ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

int compare_values(const Value& a, const Value& b) {
  using K = Value::Kind;
  // Below 2^53 in magnitude an integer converts to a double exactly, and
  // the store orders an integer against a finite float by their values.
  constexpr double kExact = 9007199254740992.0;
  auto float_order = [](double x, double y) { return std::isnan(x) || std::isnan(y) || x == y ? 0 : x < y ? -1 : 1; };
  // Both bounds are exclusive, so 2^53 itself already takes the general path. From there on
  // neighbouring integers can share one double, and comparing as doubles would call them equal.
  auto exact_int = [&](std::int64_t i) { return i > -static_cast<std::int64_t>(kExact) && i < static_cast<std::int64_t>(kExact); };
  // Infinities and NaN are let through as well, because their result in float_order does not
  // depend on the integer being exact.
  auto plain_float = [&](double f) { return !std::isfinite(f) || std::fabs(f) < kExact; };
  const K ka = a.kind(), kb = b.kind();
  if (ka == K::Int && kb == K::Int) return a.int_value() < b.int_value() ? -1 : a.int_value() > b.int_value() ? 1 : 0;
  if (ka == K::Text && kb == K::Text) {
    const int o = a.str().compare(b.str());
    return o < 0 ? -1 : o > 0 ? 1 : 0;
  }
  if (ka == K::Float && kb == K::Float) return float_order(a.float_value(), b.float_value());
  if (ka == K::Float && kb == K::Int && plain_float(a.float_value()) && exact_int(b.int_value())) {
    return float_order(a.float_value(), static_cast<double>(b.int_value()));
  }
  if (ka == K::Int && kb == K::Float && exact_int(a.int_value()) && plain_float(b.float_value())) {
    return float_order(static_cast<double>(a.int_value()), b.float_value());
  }
  // Reached by the remaining pairs: kinds not handled above, and an integer against a finite float
  // when either is too large in magnitude.
  const auto o = Value::compare(a, b);
  return o < 0 ? -1 : o > 0 ? 1 : 0;
}

bool like_match(std::string_view text, std::string_view pattern) {
  // Bytes are characters when both sides are ASCII.
  if (ascii(text) && ascii(pattern)) return wildcard(text, pattern, '%', '_');
  // Decoding makes "_" take a whole character. "é" is two bytes in UTF-8, so a bytewise match of
  // "_" against it would fail; as scalar values both sides have length one.
  const auto t = utf8_scalars(text);
  const auto p = utf8_scalars(pattern);
  return wildcard(t, p, U'%', U'_');
}

// A null condition stands for a missing WHERE and accepts all records. The indexes refer to this
// vector in its present order, so they stop being valid once records are inserted, removed or
// reordered.
std::vector<std::size_t> matching_indices(const std::vector<Row>& records, const Cond* cond) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (cond == nullptr || cond->eval(records[i])) out.push_back(i);
  }
  return out;
}

}  // namespace sqlish

void Cond::bind(const RelationColumns& relation_columns) {
  switch (kind) {
    case Kind::Compare:
    case Kind::IsNull:
    case Kind::Like:
      // A column the relation lacks gets SIZE_MAX and is later looked up by name. Binding does not
      // report it; that is the job of check_columns_in.
      position = first_position(relation_columns, column);
      break;
    case Kind::In:
      // Clearing first lets a condition be bound again to another relation; positions must stay
      // parallel to columns.
      positions.clear();
      for (const auto& c : columns) positions.push_back(first_position(relation_columns, c));
      break;
    case Kind::And:
    case Kind::Or:
      left->bind(relation_columns);
      right->bind(relation_columns);
      break;
  }
}

namespace {

// A condition over one record, its cells found by `cell(column, position)`
// (find_cell's answer): the record's own cells, or cells copied out by
// column.
template <class CellOf>
bool eval_with(const Cond& c, const CellOf& cell) {
  using Kind = Cond::Kind;
  const auto& column = c.column;
  const auto& position = c.position;
  const auto& op = c.op;
  const auto& value = c.value;
  const auto& columns = c.columns;
  const auto& positions = c.positions;
  const auto& rows = c.rows;
  const auto& negated = c.negated;
  const auto& ilike = c.ilike;
  const auto& pattern = c.pattern;
  switch (c.kind) {
    case Kind::Compare: {
      const Value* v = cell(column, position);
      // A missing cell or a NULL on either side rejects the record, whatever the operator, so "a
      // <> NULL" accepts nothing. Conditions are combined just by AND and OR, so false can stand
      // in for SQL's unknown without changing which records are accepted.
      if (v == nullptr || v->is_null() || value.is_null()) return false;
      // The operator is one of = < > <> != <= >= (checked when parsed).
      const char a = op[0];
      const char b = op.size() > 1 ? op[1] : '\0';
      const bool equality = a == '=' || a == '!' || (a == '<' && b == '>');
      if (equality && v->kind() == Value::Kind::Text && value.kind() == Value::Kind::Text) {
        // Two texts order as equal exactly when their bytes are equal: texts
        // of other lengths differ without being compared.
        const bool same = v->str() == value.str();
        return a == '=' ? same : !same;
      }
      // Maps the three-way order to the operator: with o = 0, "<=" and ">=" hold and "<" and ">"
      // do not. The "<>" test has to precede the plain '<' test, since both start with the same
      // character.
      const int o = sqlish::compare_values(*v, value);
      if (a == '=') return o == 0;
      if (a == '!' || (a == '<' && b == '>')) return o != 0;
      if (a == '<') return b == '=' ? o <= 0 : o < 0;
      return b == '=' ? o >= 0 : o > 0;
    }
    case Kind::In: {
      // Each column's cell is looked up once per record; a tuple of a few
      // columns keeps them on the stack (no allocation per record).
      constexpr std::size_t kOnStack = 8;
      const Value* on_stack[kOnStack];
      std::vector<const Value*> on_heap;
      const Value** vals = on_stack;
      // Eight columns still fit the array and nine go to the heap. The vector is declared outside
      // this block because vals points into it until the function returns.
      if (columns.size() > kOnStack) {
        on_heap.resize(columns.size());
        vals = on_heap.data();
      }
      const std::size_t n = columns.size();
      for (std::size_t i = 0; i < n; ++i) {
        // An unbound condition has no positions yet, so the index is checked and SIZE_MAX asks for
        // the lookup by name.
        const Value* v = cell(columns[i], i < positions.size() ? positions[i] : SIZE_MAX);
        // One missing or NULL cell decides the whole tuple, before a single row of the list is
        // compared.
        if (v == nullptr || v->is_null()) return false;
        vals[i] = v;
      }
      for (const auto& row : rows) {
        bool all = true;
        for (std::size_t i = 0; i < n && all; ++i) {
          // The size test stops a row shorter than the column list from being read past its end;
          // such a row does not match.
          all = i < row.size() && sqlish::compare_values(*vals[i], row[i]) == 0;
        }
        if (all) return true;
      }
      return false;
    }
    case Kind::IsNull: {
      const Value* v = cell(column, position);
      // A cell the record does not have counts as NULL, so IS NULL accepts it and IS NOT NULL
      // rejects it.
      const bool null = v == nullptr || v->is_null();
      return negated ? !null : null;
    }
    case Kind::Like: {
      const Value* v = cell(column, position);
      if (v == nullptr) return false;
      // Both sides are lowered before matching, and this is repeated for each record, which makes
      // ILIKE dearer than the LIKE branch below that reads a text cell in place.
      if (ilike) return sqlish::like_match(lower_unicode(v->to_text()), lower_unicode(pattern));
      if (v->kind() == Value::Kind::Text) return sqlish::like_match(v->str(), pattern);
      return sqlish::like_match(v->to_text(), pattern);
    }
    // Short-circuits: the right side is not evaluated when the left one decides. Recursion passes
    // the same cell lookup down, so the whole tree reads from one source.
    case Kind::And: return eval_with(*c.left, cell) && eval_with(*c.right, cell);
    case Kind::Or: return eval_with(*c.left, cell) || eval_with(*c.right, cell);
  }
  return false;
}

}  // namespace

bool Cond::eval(const Row& record) const {
  return eval_with(*this, [&](const std::string& name, std::size_t at) { return find_cell(record, name, at); });
}

bool Cond::eval_cells(const Row& record, std::size_t row, const std::vector<const ColumnCells*>& cells) const {
  return eval_with(*this, [&](const std::string& name, std::size_t at) {
    // The bounds test also covers an unbound position, as SIZE_MAX is never below the size. One
    // condition may thus mix copied columns with cells read from the record.
    if (at < cells.size() && cells[at] != nullptr) return cells[at]->at(row);
    return find_cell(record, name, at);
  });
}

std::string Cond::display() const {
  switch (kind) {
    case Kind::Compare: return "(" + column + " " + op + " " + value.to_sql_literal() + ")";
    // Shows how many rows the list has and not their values, which keeps the text short for long
    // lists: columns a and b with three rows give "((a, b) = ANY (3 rows))".
    case Kind::In: {
      std::string cols;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) cols += ", ";
        cols += columns[i];
      }
      return "((" + cols + ") = ANY (" + std::to_string(rows.size()) + " rows))";
    }
    case Kind::IsNull: return "(" + column + " IS " + (negated ? "NOT " : "") + "NULL)";
    // "~~" and "~~*" are PostgreSQL's operator names for LIKE and ILIKE.
    case Kind::Like: return "(" + column + (ilike ? " ~~* '" : " ~~ '") + pattern + "')";
    case Kind::And: return "(" + left->display() + " AND " + right->display() + ")";
    case Kind::Or: return "(" + left->display() + " OR " + right->display() + ")";
  }
  return {};
}

// ---------------------------------------------------------------------------
// Record operations

Value record_value(const Row& record, std::string_view column) {
  const Value* v = find_cell(record, column);
  return v ? *v : Value::null();
}

const Value* record_cell(const Row& record, std::string_view column, std::size_t position) {
  return find_cell(record, column, position);
}

// The result follows the relation's column order, not the order of the targets. With columns a, b,
// c, targets (c, a) and tuple (1, 2) it gives a = 2, b = NULL, c = 1. Keeping that order is what
// lets bound positions find cells directly. A target that is no column of the relation is dropped
// silently, so names have to be checked beforehand.
Row insert_record(const std::vector<std::string>& relation_columns, const std::vector<std::string>& targets,
                  const std::vector<Value>& tuple) {
  Row out;
  out.reserve(relation_columns.size());
  for (const auto& col : relation_columns) {
    auto it = std::find(targets.begin(), targets.end(), col);
    const auto pos = static_cast<std::size_t>(it - targets.begin());
    out.emplace_back(col, it != targets.end() && pos < tuple.size() ? tuple[pos] : Value::null());
  }
  return out;
}

// Keeps one value per requested position, also for those past the record's end, so the result
// stays parallel to positions.
std::vector<Value> values_at(const Row& record, const std::vector<std::size_t>& positions) {
  std::vector<Value> out;
  out.reserve(positions.size());
  for (auto p : positions) {
    // Copied in place, not through a temporary.
    if (p < record.size()) out.push_back(record[p].second);
    else out.emplace_back();
  }
  return out;
}

Row named_cells(const std::vector<std::pair<std::string, ColumnType>>& columns, const std::vector<Value>& values) {
  Row out;
  const std::size_t n = std::min(columns.size(), values.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(columns[i].first, values[i]);
  return out;
}

// Chosen for a temporary or moved-from argument: the values are moved into the row, while the
// names are still copied because columns is shared between rows.
Row named_cells(const std::vector<std::pair<std::string, ColumnType>>& columns, std::vector<Value>&& values) {
  Row out;
  const std::size_t n = std::min(columns.size(), values.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(columns[i].first, std::move(values[i]));
  return out;
}

std::vector<Value> values_of_columns(const Row& record, const std::vector<std::string>& names) {
  std::vector<Value> out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(record_value(record, n));
  return out;
}

std::vector<std::pair<std::string, ColumnType>> column_list(const std::vector<Column>& columns) {
  std::vector<std::pair<std::string, ColumnType>> out;
  out.reserve(columns.size());
  for (const auto& c : columns) out.emplace_back(c.name, c.type);
  return out;
}

// Adds to what the map already holds; a name present before gets the later type.
void column_types_map(const std::vector<Column>& columns, std::map<std::string, ColumnType, std::less<>>& out) {
  for (const auto& c : columns) out[c.name] = c.type;
}

std::vector<Relation> stored_table_entry(const std::vector<TableDescription>& tables, const TableMap& stored) {
  std::vector<Relation> out;
  out.reserve(tables.size());
  for (const auto& t : tables) {
    auto it = stored.find(t.name);
    // A described table without an entry in the store is listed with zero rows instead of being
    // left out.
    const std::uint64_t count = it == stored.end() ? 0 : it->second.size();
    const RelationKind kind = !t.name.empty() && t.name[0] == '_' ? RelationKind::System : RelationKind::Table;
    out.push_back(Relation{t.name, kind, count});
  }
  return out;
}

std::vector<std::string> order_by_text(const std::vector<OrderKey>& keys) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const auto& k : keys) out.push_back(k.ascending ? k.name : k.name + " DESC");
  return out;
}

const std::string& write_plan_name(const WritePlan& plan) {
  // The explicit return type is required: without it the lambda would return a copy of the name,
  // and this function a reference to a destroyed string. The reference lasts as long as the plan
  // is unchanged.
  return std::visit([](const auto& p) -> const std::string& { return p.name; }, plan);
}

std::size_t write_plan_count(const WritePlan& plan) {
  if (auto* u = std::get_if<WriteUpdate>(&plan)) return u->indexes.size();
  if (auto* d = std::get_if<WriteDelete>(&plan)) return d->indexes.size();
  // Insert is the one alternative left here. A fourth kind of plan would make std::get throw, so
  // it needs its own branch above.
  return std::get<WriteInsert>(plan).records.size();
}

}  // namespace agentdata
