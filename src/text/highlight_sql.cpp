// The SQL line highlighter.
//
// The statement tokenizer of the agent data store runs this highlighter line
// by line with the carried state to know what is comment and quoted text, so
// its spans are part of how statements are classified: a change to a rule
// here reclassifies statements.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/hash.hpp"
#include "text/highlight.hpp"
#include "text/highlight_ascii.hpp"

namespace text::highlight {
namespace {

constexpr std::array<std::string_view, 88> kKeywords = {
    "ADD",       "ALL",       "ALTER",      "ANALYZE",   "AND",        "ANY",      "AS",
    "ASC",       "BEGIN",     "BETWEEN",    "BY",        "CASCADE",    "CASE",     "CAST",
    "CHECK",     "COLUMN",    "COMMENT",    "COMMIT",    "CONSTRAINT", "CREATE",   "CROSS",
    "DEFAULT",   "DELETE",    "DESC",       "DISTINCT",  "DROP",       "ELSE",     "END",
    "EXCEPT",    "EXISTS",    "EXPLAIN",    "FIRST",     "FOREIGN",    "FROM",     "FULL",
    "GRANT",     "GROUP",     "HAVING",     "IF",        "ILIKE",      "IN",       "INDEX",
    "INNER",     "INSERT",    "INTERSECT",  "INTO",      "IS",         "JOIN",     "KEY",
    "LAST",      "LEFT",      "LIKE",       "LIMIT",     "NOT",        "NULLS",    "OFFSET",
    "ON",        "OR",        "ORDER",      "OUTER",     "OVER",       "PARTITION", "PRIMARY",
    "RECURSIVE", "REFERENCES", "RETURNING", "REVOKE",    "RIGHT",      "ROLLBACK", "SCHEMA",
    "SELECT",    "SET",       "SHOW",       "SOME",      "TABLE",      "THEN",     "TO",
    "TRUNCATE",  "UNION",     "UNIQUE",     "UPDATE",    "USING",      "VALUES",   "VIEW",
    "WHEN",      "WHERE",     "WINDOW",     "WITH",
};

constexpr bool is_tag_char(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_'; }
constexpr bool is_word_char(unsigned char c) { return is_tag_char(c) || c >= 0x80; }

constexpr bool is_punctuation(unsigned char c) {
  switch (c) {
    case '!': case '#': case '%': case '(': case ')': case '*': case '+': case ',':
    case ';': case '<': case '=': case '>': case '?': case '@': case '[': case ']':
    case '^': case '|': case '~': case '-': case '/':
      return true;
    default:
      return false;
  }
}

// Upper-cases a word of at most 16 ASCII bytes into `buf`; false when the
// word is too long or holds a non-ASCII byte.
bool upper16(std::string_view word, std::array<char, 16>& buf, std::size_t& n) {
  if (word.size() > buf.size()) return false;
  n = word.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(word[i]);
    if (c >= 0x80) return false;
    buf[i] = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  }
  return true;
}

// Keyword lookup without comparing strings (it runs for every word of every
// line): an upper-cased word of at most 15 bytes, zero-padded to 16, is two
// machine words with its length in the last byte, and the keywords sit in an
// open-addressed table of such pairs built at compile time. Words of 16 bytes
// are longer than every keyword.
struct PackedWord {
  std::uint64_t lo = 0, hi = 0;
};

constexpr PackedWord pack_keyword(std::string_view w) {
  PackedWord p;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const auto b = static_cast<std::uint64_t>(static_cast<unsigned char>(w[i]));
    if (i < 8) p.lo |= b << (8 * i);
    else p.hi |= b << (8 * (i - 8));
  }
  p.hi |= static_cast<std::uint64_t>(w.size()) << 56;
  return p;
}

constexpr std::size_t kKeywordSlots = 256;  // a power of two, about three times the keywords

constexpr std::size_t keyword_slot(const PackedWord& p) {
  return static_cast<std::size_t>(((p.lo ^ (p.hi * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull) >> 56);
}

constexpr std::array<PackedWord, kKeywordSlots> kKeywordTable = [] {
  std::array<PackedWord, kKeywordSlots> table{};
  for (std::string_view k : kKeywords) {
    const PackedWord p = pack_keyword(k);
    std::size_t s = keyword_slot(p);
    while (table[s].lo != 0) s = (s + 1) % kKeywordSlots;
    table[s] = p;
  }
  return table;
}();

constexpr bool keywords_fit() {
  for (std::string_view k : kKeywords)
    if (k.empty() || k.size() > 15) return false;
  return kKeywords.size() * 2 < kKeywordSlots;
}
static_assert(keywords_fit(), "every keyword is 1 to 15 bytes and the table stays at most half full");

// `buf` holds the upper-cased word in its first `len` bytes and zeros after.
bool keyword_upper(const std::array<char, 16>& buf, std::size_t len) {
  if (len == 0 || len > 15) return false;
  std::uint64_t w[2];
  std::memcpy(w, buf.data(), sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    w[0] = __builtin_bswap64(w[0]);
    w[1] = __builtin_bswap64(w[1]);
  }
  const PackedWord p{w[0], w[1] | static_cast<std::uint64_t>(len) << 56};
  for (std::size_t s = keyword_slot(p);; s = (s + 1) % kKeywordSlots) {
    const PackedWord& k = kKeywordTable[s];
    if (k.lo == 0) return false;
    if (k.lo == p.lo && k.hi == p.hi) return true;
  }
}

// Looks for a closing dollar delimiter whose tag hashes to `hash`, from
// `from`; answers the offset just after it, or npos.
std::size_t find_dollar_close(std::string_view line, std::size_t from, std::uint32_t hash) {
  for (std::size_t p = from; p < line.size(); ++p) {
    if (line[p] != '$') continue;
    if (p + 1 < line.size() && is_digit(static_cast<unsigned char>(line[p + 1]))) continue;
    std::size_t q = p + 1;
    while (q < line.size() && is_tag_char(static_cast<unsigned char>(line[q]))) ++q;
    if (q < line.size() && line[q] == '$' && sql_tag_hash(line.substr(p + 1, q - p - 1)) == hash) {
      return q + 1;
    }
  }
  return std::string_view::npos;
}

// Scans a block comment at nesting `depth` from `i`; answers the offset after
// the comment's end (depth back to 0) or npos when the line ends first, with
// `depth` updated.
std::size_t scan_block_comment(std::string_view line, std::size_t i, std::uint32_t& depth) {
  while (i < line.size()) {
    if (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '*') {
      if (depth < 0xFFFFFFu) ++depth;
      i += 2;
    } else if (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '/') {
      --depth;
      i += 2;
      if (depth == 0) return i;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

class SqlHighlighter final : public LineHighlighter {
 public:
  std::uint32_t initial_state() const override { return 0; }

  std::uint32_t highlight_line(std::string_view line, std::uint32_t state,
                               std::vector<HighlightSpan>& spans) const override {
    if (line.empty()) return state;
    const std::size_t n = line.size();
    std::size_t i = 0;
    auto push = [&](std::size_t s, std::size_t e, SpanKind k) { spans.push_back({s, e, k}); };

    const std::uint32_t mode = sql_state_mode(state);
    if (mode == kSqlModeBlockComment) {
      std::uint32_t depth = std::max<std::uint32_t>(sql_state_data(state), 1);
      std::size_t end = scan_block_comment(line, 0, depth);
      if (end == std::string_view::npos) {
        push(0, n, SpanKind::Comment);
        return sql_state(kSqlModeBlockComment, depth);
      }
      push(0, end, SpanKind::Comment);
      i = end;
    } else if (mode == kSqlModeDollarString) {
      std::uint32_t hash = sql_state_data(state);
      std::size_t end = find_dollar_close(line, 0, hash);
      if (end == std::string_view::npos) {
        push(0, n, SpanKind::String);
        return state;
      }
      push(0, end, SpanKind::String);
      i = end;
    }

    while (i < n) {
      const auto c = static_cast<unsigned char>(line[i]);
      const unsigned char next = i + 1 < n ? static_cast<unsigned char>(line[i + 1]) : 0;
      if (c == '\t' || c == '\r' || c == ' ') {
        ++i;
      } else if (c == '-' && next == '-') {
        push(i, n, SpanKind::Comment);
        return 0;
      } else if (c == '/' && next == '*') {
        std::uint32_t depth = 1;
        std::size_t end = scan_block_comment(line, i + 2, depth);
        if (end == std::string_view::npos) {
          push(i, n, SpanKind::Comment);
          return sql_state(kSqlModeBlockComment, depth);
        }
        push(i, end, SpanKind::Comment);
        i = end;
      } else if (c == '\'' || c == '"') {
        // Two quotes in a row stand for one; a string gets a span, a quoted
        // identifier none.
        std::size_t j = i + 1;
        bool closed = false;
        while (j < n) {
          if (line[j] == static_cast<char>(c)) {
            if (j + 1 < n && line[j + 1] == static_cast<char>(c)) {
              j += 2;
              continue;
            }
            closed = true;
            ++j;
            break;
          }
          ++j;
        }
        if (!closed) {
          push(i, n, SpanKind::Error);
          return 0;
        }
        if (c == '\'') push(i, j, SpanKind::String);
        i = j;
      } else if (c == '$') {
        if (is_digit(next)) {
          std::size_t j = i + 1;
          while (j < n && is_digit(static_cast<unsigned char>(line[j]))) ++j;
          push(i, j, SpanKind::Tag);
          i = j;
          continue;
        }
        std::size_t j = i + 1;
        while (j < n && is_tag_char(static_cast<unsigned char>(line[j]))) ++j;
        if (j < n && line[j] == '$') {
          const std::uint32_t hash = sql_tag_hash(line.substr(i + 1, j - i - 1));
          std::size_t end = find_dollar_close(line, j + 1, hash);
          if (end == std::string_view::npos) {
            push(i, n, SpanKind::String);
            return sql_state(kSqlModeDollarString, hash);
          }
          push(i, end, SpanKind::String);
          i = end;
        } else {
          push(i, i + 1, SpanKind::Punctuation);
          ++i;
        }
      } else if (c == ':') {
        if (next == ':' && i + 2 < n && is_word_char(static_cast<unsigned char>(line[i + 2]))) {
          std::size_t j = i + 2;
          while (j < n && is_word_char(static_cast<unsigned char>(line[j]))) ++j;
          push(i, j, SpanKind::Tag);
          i = j;
        } else {
          push(i, i + 1, SpanKind::Punctuation);
          ++i;
        }
      } else if (is_digit(c) || (c == '.' && is_digit(next))) {
        std::size_t j = i;
        while (j < n && is_digit(static_cast<unsigned char>(line[j]))) ++j;
        if (j < n && line[j] == '.') {
          ++j;
          while (j < n && is_digit(static_cast<unsigned char>(line[j]))) ++j;
        }
        if (j < n && (line[j] == 'e' || line[j] == 'E')) {
          std::size_t k = j + 1;
          if (k < n && (line[k] == '+' || line[k] == '-')) ++k;
          if (k < n && is_digit(static_cast<unsigned char>(line[k]))) {
            while (k < n && is_digit(static_cast<unsigned char>(line[k]))) ++k;
            j = k;
          }
        }
        push(i, j, SpanKind::Number);
        i = j;
      } else if (c == '.') {
        push(i, i + 1, SpanKind::Punctuation);
        ++i;
      } else if (is_letter(c) || c == '_' || c >= 0x80) {
        std::size_t j = i;
        while (j < n && is_word_char(static_cast<unsigned char>(line[j]))) ++j;
        std::array<char, 16> buf{};
        std::size_t len = 0;
        if (upper16(line.substr(i, j - i), buf, len)) {
          std::string_view up(buf.data(), len);
          if (keyword_upper(buf, len)) {
            push(i, j, SpanKind::Key);
          } else if (up == "TRUE" || up == "FALSE" || up == "NULL") {
            push(i, j, SpanKind::Literal);
          }
        }
        i = j;
      } else if (is_punctuation(c)) {
        push(i, i + 1, SpanKind::Punctuation);
        ++i;
      } else {
        ++i;  // '&', '\', '`', '{', '}', DEL, control characters
      }
    }
    return 0;
  }
};

}  // namespace

std::uint32_t sql_tag_hash(std::string_view tag) { return base::fnv1a32(tag, 0xFFFFFFu); }

bool is_sql_keyword(std::string_view word) {
  std::array<char, 16> buf{};
  std::size_t len = 0;
  return upper16(word, buf, len) && keyword_upper(buf, len);
}

const std::vector<std::string_view>& sql_keywords() {
  static const std::vector<std::string_view> words(kKeywords.begin(), kKeywords.end());
  return words;
}

const LineHighlighter& sql() {
  static const SqlHighlighter instance;
  return instance;
}

}  // namespace text::highlight
