#include "agentdata/statement.hpp"

#include <algorithm>

#include "text/highlight.hpp"

namespace agentdata::statement {
namespace {

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Splits the gap [from, to) of a line into Word tokens.
void split_gap(std::string_view line, std::size_t from, std::size_t to, std::uint64_t line_start,
               std::vector<Token>& out) {
  std::size_t i = from;
  while (i < to) {
    if (ascii_space(line[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    if (line[i] == '"') {
      j = i + 1;
      bool closed = false;
      while (j < to) {
        if (line[j] == '"') {
          if (j + 1 < to && line[j + 1] == '"') {
            j += 2;
            continue;
          }
          ++j;
          closed = true;
          break;
        }
        ++j;
      }
      if (!closed) j = to;
    } else {
      while (j < to && !ascii_space(line[j])) ++j;
    }
    out.push_back({line.substr(i, j - i), line_start + i, TokenClass::Word});
    i = j;
  }
}

bool is_one(const Token& t, char c) { return t.text.size() == 1 && t.text[0] == c; }

// Name parts read from position `i` (step 3 of the source rule).
std::optional<RelationRef> read_name(const std::vector<Token>& toks, std::size_t i) {
  std::vector<std::string> parts;
  while (true) {
    while (i < toks.size() && is_one(toks[i], '.')) ++i;
    if (i >= toks.size() || toks[i].cls != TokenClass::Word) break;
    parts.push_back(unquote(toks[i].text));
    ++i;
    if (i >= toks.size() || !is_one(toks[i], '.')) break;
  }
  if (parts.empty()) return std::nullopt;
  if (parts.size() == 1) return RelationRef{std::nullopt, std::move(parts[0])};
  return RelationRef{std::move(parts.front()), std::move(parts.back())};
}

}  // namespace

std::vector<Token> tokens(std::string_view text) {
  // A token is rarely shorter than three characters with its gap: one
  // allocation for most statements.
  std::vector<Token> out;
  out.reserve(text.size() / 3 + 4);
  const auto& sql = text::highlight::sql();
  std::uint32_t state = sql.initial_state();
  // One line's spans at a time, in a buffer each thread keeps, so that a
  // short statement costs the token list's allocation alone.
  thread_local std::vector<text::HighlightSpan> spans;
  std::size_t line_start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', line_start);
    const std::size_t line_end = lf == std::string_view::npos ? text.size() : lf;
    const std::string_view line = text.substr(line_start, line_end - line_start);
    spans.clear();
    state = sql.highlight_line(line, state, spans);
    std::size_t cursor = 0;
    for (const auto& s : spans) {
      split_gap(line, cursor, s.start, line_start, out);
      if (s.kind != text::SpanKind::Comment) {
        out.push_back({line.substr(s.start, s.end - s.start), line_start + s.start,
                       static_cast<TokenClass>(s.kind)});
      }
      cursor = s.end;
    }
    split_gap(line, cursor, line.size(), line_start, out);
    if (lf == std::string_view::npos) break;
    line_start = lf + 1;
  }
  // A very long line's spans are not kept past the call.
  if (spans.capacity() > 4096) spans = {};
  return out;
}

StatementKind classify(std::string_view text) {
  const auto toks = tokens(text);
  if (toks.empty()) return StatementKind::Empty;
  std::size_t taken = 0;
  if (toks[0].text.size() == 1) {
    if (!is_one(toks[0], '(') || toks.size() < 2) return StatementKind::Write;
    taken = 1;
  }
  const std::string_view head = toks[taken].text;
  static constexpr std::string_view kReadWords[] = {"EXPLAIN", "SELECT", "SHOW", "TABLE", "VALUES", "WITH"};
  bool read = false;
  for (auto w : kReadWords) read = read || is_word(head, w);
  if (!read) return StatementKind::Write;

  // Text that can change data while looking like a read counts as a write:
  // a second statement after a separator outside parentheses (depth 0 or
  // below: a surplus ")" must not hide one), a data-changing WITH and
  // EXPLAIN ANALYZE (which runs the statement it explains).
  int depth = 0;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (is_one(t, '(')) ++depth;
    else if (is_one(t, ')')) --depth;
    else if (is_one(t, ';') && depth <= 0 && i + 1 < toks.size()) return StatementKind::Write;
  }
  if (is_word(head, "WITH")) {
    for (const Token& t : toks) {
      if (t.cls == TokenClass::Keyword &&
          (is_word(t.text, "INSERT") || is_word(t.text, "UPDATE") || is_word(t.text, "DELETE") ||
           is_word(t.text, "TRUNCATE"))) {
        return StatementKind::Write;
      }
    }
  }
  if (is_word(head, "EXPLAIN")) {
    for (const Token& t : toks) {
      if (t.cls == TokenClass::Keyword && is_word(t.text, "ANALYZE")) return StatementKind::Write;
    }
  }
  return StatementKind::Read;
}

std::optional<RelationRef> from_target(std::string_view text) {
  const auto toks = tokens(text);
  long long depth = 0;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (t.text == ")") {
      --depth;
    } else if (t.text == "(") {
      ++depth;
    } else if (depth == 0 && t.cls == TokenClass::Keyword && is_word(t.text, "FROM")) {
      return read_name(toks, i + 1);
    }
  }
  return std::nullopt;
}

std::optional<RelationRef> write_target(std::string_view text) {
  const auto toks = tokens(text);
  if (toks.empty()) return std::nullopt;
  if (is_word(toks[0].text, "INSERT")) {
    for (std::size_t i = 0; i < toks.size(); ++i) {
      if (is_word(toks[i].text, "INTO")) return read_name(toks, i + 1);
    }
    return std::nullopt;
  }
  if (is_word(toks[0].text, "UPDATE")) return read_name(toks, 1);
  return from_target(text);
}

std::string unquote(std::string_view word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
    std::string out;
    std::string_view inner = word.substr(1, word.size() - 2);
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
      out.push_back(inner[i]);
      if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return out;
  }
  return std::string(word);
}

}  // namespace agentdata::statement
