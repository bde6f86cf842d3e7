// The JSON and YAML line highlighters.
#include <charconv>

#include "text/highlight.hpp"
#include "text/highlight_ascii.hpp"

namespace text::highlight {
namespace {

// Byte length of the UTF-8 character led by `c` (1 for stray bytes).
constexpr std::size_t utf8_len(unsigned char c) {
  // Lead bytes map to lengths by range: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. Continuation
  // bytes (0x80 to 0xBF) and 0xF8 and up give 1, so a caller can always step forward.
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// Each line is scanned on its own: the incoming state is ignored and the answer is 0, so a string
// left open on one line does not affect the next.
class JsonHighlighter final : public LineHighlighter {
 public:
  std::uint32_t initial_state() const override { return 0; }

  // Each branch moves `i` on by at least one byte, which is what ends the loop and keeps the spans
  // in order.
  std::uint32_t highlight_line(std::string_view line, std::uint32_t,
                               std::vector<HighlightSpan>& spans) const override {
    const std::size_t n = line.size();
    std::size_t i = 0;
    auto push = [&](std::size_t s, std::size_t e, SpanKind k) { spans.push_back({s, e, k}); };
    while (i < n) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c == '\t' || c == ' ') {
        ++i;
      } else if (c == '"') {
        std::size_t j = i + 1;
        bool closed = false;
        while (j < n) {
          if (line[j] == '\\') {
            // Skipping the escaped byte keeps `\"` from closing the string. A backslash as the
            // last byte takes `j` to n + 1, so the unclosed case below must end its span at `n`,
            // not `j`.
            j += 2;
          } else if (line[j] == '"') {
            closed = true;
            ++j;
            break;
          } else {
            ++j;
          }
        }
        if (!closed) {
          push(i, n, SpanKind::Error);
          return 0;
        }
        // A string is a key when the next non-blank byte on the same line is a colon. `"a" : 1`
        // gives Key [0,3), then the main loop marks the colon at 4, because `i` resumes at `j` and
        // not at `k`.
        std::size_t k = j;
        while (k < n && (line[k] == ' ' || line[k] == '\t')) ++k;
        push(i, j, k < n && line[k] == ':' ? SpanKind::Key : SpanKind::String);
        i = j;
      } else if (c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}') {
        push(i, i + 1, SpanKind::Punctuation);
        ++i;
      } else if (c == '-' || is_digit(c)) {
        // This finds how far the number reaches and does not check its grammar: `-1.5e+3` is one
        // span of 7 bytes, and `1.2.3` is one span too.
        std::size_t j = i;
        if (c == '-') ++j;
        while (j < n && (is_digit(static_cast<unsigned char>(line[j])) || line[j] == '.')) ++j;
        if (j < n && (line[j] == 'e' || line[j] == 'E')) {
          ++j;
          if (j < n && (line[j] == '+' || line[j] == '-')) ++j;
          while (j < n && is_digit(static_cast<unsigned char>(line[j]))) ++j;
        }
        push(i, j, SpanKind::Number);
        i = j;
      } else if (is_letter(c)) {
        std::size_t j = i;
        while (j < n && is_letter(static_cast<unsigned char>(line[j]))) ++j;
        std::string_view word = line.substr(i, j - i);
        // The comparison is case-sensitive, so `True` becomes an Error span.
        const bool literal = word == "true" || word == "false" || word == "null";
        push(i, j, literal ? SpanKind::Literal : SpanKind::Error);
        i = j;
      } else {
        // The whole character goes into one Error span, so a span never splits it; the minimum
        // covers a character cut short by the end of the line.
        std::size_t j = std::min(n, i + utf8_len(c));
        push(i, j, SpanKind::Error);
        i = j;
      }
    }
    return 0;
  }
};

constexpr bool yaml_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Bytes after which a ':' makes a key (or ends a plain scalar).
bool yaml_colon_ends(std::string_view line, std::size_t colon) {
  if (colon + 1 >= line.size()) return true;
  switch (line[colon + 1]) {
    case ' ': case ',': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

bool yaml_number(std::string_view s) {
  // `from_chars` accepts no leading plus, so one sign is dropped here.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  // This filter keeps out words `from_chars` would accept, such as `inf` and `nan`.
  for (char c : s) {
    if (!is_digit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' && c != 'e' &&
        c != 'E') {
      return false;
    }
  }
  // Rejects a second sign: without it `+-5` would lose the plus and then parse as -5.
  if (!is_digit(static_cast<unsigned char>(s[0])) && s[0] != '.') return false;
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The whole text must be consumed, so `1.2.3` fails at its second dot. A value too large for a
  // double, such as `1e999`, still counts as a number.
  return ptr == s.data() + s.size() && (ec == std::errc{} || ec == std::errc::result_out_of_range);
}

// The carried state is 0 or a block-scalar value holding the header's indent. Blank lines and
// block content are settled first, then whole-line forms, and what remains goes through the token
// loop.
class YamlHighlighter final : public LineHighlighter {
 public:
  std::uint32_t initial_state() const override { return 0; }

  std::uint32_t highlight_line(std::string_view line, std::uint32_t state,
                               std::vector<HighlightSpan>& spans) const override {
    const std::size_t n = line.size();
    auto push = [&](std::size_t s, std::size_t e, SpanKind k) { spans.push_back({s, e, k}); };
    std::size_t indent = 0;
    while (indent < n && line[indent] == ' ') ++indent;
    bool blank = true;
    for (char c : line) {
      if (!yaml_blank(static_cast<unsigned char>(c))) {
        blank = false;
        break;
      }
    }
    const bool in_block = (state & kYamlBlockScalar) != 0;
    // Tested before the indent, so an empty line inside a block scalar does not end it. Past this
    // point the line has at least one byte, which `line[0]` below relies on.
    if (blank) return in_block ? state : 0;
    // Content must be indented deeper than its header. After a header indented by 2 (state
    // 0x10002), a line with 3 spaces is content; one with 2 ends the block and is scanned
    // normally.
    if (in_block && indent > (state & 0xFFFFu)) {
      push(indent, n, SpanKind::String);
      return state;
    }

    if (indent > 0 && indent < n && line[indent] == '#') {
      push(indent, n, SpanKind::Comment);
      return 0;
    }
    std::size_t i = indent;
    if (indent == 0) {
      if (line[0] == '#') {
        push(0, n, SpanKind::Comment);
        return 0;
      }
      std::string_view head = line.substr(0, 3);
      if ((head == "---" || head == "...") && (n == 3 || line[3] == ' ')) {
        push(0, 3, SpanKind::Tag);
        if (n == 3) return 0;
        i = 3;
      } else if (line[0] == '%') {
        push(0, n, SpanKind::Tag);
        return 0;
      }
    }

    const std::size_t scan_start = i;
    std::uint32_t answer = 0;
    while (i < n) {
      const char c = line[i];
      switch (c) {
        case '\t': case ' ':
          ++i;
          continue;
        case ',': case ':': case '?': case '[': case ']': case '{': case '}':
          push(i, i + 1, SpanKind::Punctuation);
          ++i;
          continue;
        case '!': case '&': case '*': {
          std::size_t j = i;
          while (j < n) {
            char d = line[j];
            if (d == '\t' || d == '\n' || d == '\f' || d == '\r' || d == ' ' || d == ',' ||
                d == '[' || d == ']' || d == '{' || d == '}') {
              break;
            }
            ++j;
          }
          push(i, j, SpanKind::Tag);
          i = j;
          continue;
        }
        case '>': case '|': {
          std::size_t j = i + 1;
          while (j < n && (line[j] == '+' || line[j] == '-' || is_digit(static_cast<unsigned char>(line[j])))) ++j;
          push(i, j, SpanKind::Tag);
          // Stores the header line's indent, not the column of the indicator: `  key: |` answers
          // 0x10002. The mask keeps a huge indent from spilling into the flag bit. Scanning goes
          // on, so a comment after the indicator is still marked and must return `answer`, not 0.
          answer = kYamlBlockScalar + static_cast<std::uint32_t>(indent & 0xFFFFu);
          i = j;
          continue;
        }
        case '"': case '\'': {
          std::size_t j = i + 1;
          bool closed = false;
          while (j < n) {
            // Backslash escapes only within double quotes; single quotes escape by doubling, so
            // `'it''s'` is one string of 7 bytes.
            if (c == '"' && line[j] == '\\') {
              j += 2;
            } else if (line[j] == c) {
              if (c == '\'' && j + 1 < n && line[j + 1] == '\'') {
                j += 2;
                continue;
              }
              closed = true;
              ++j;
              break;
            } else {
              ++j;
            }
          }
          if (!closed) {
            push(i, n, SpanKind::Error);
            return answer;
          }
          std::size_t k = j;
          while (k < n && (line[k] == ' ' || line[k] == '\t')) ++k;
          const bool key = k < n && line[k] == ':' && yaml_colon_ends(line, k);
          push(i, j, key ? SpanKind::Key : SpanKind::String);
          i = j;
          continue;
        }
        case '#':
          if (i == scan_start || line[i - 1] == ' ' || line[i - 1] == '\t') {
            push(i, n, SpanKind::Comment);
            return answer;
          }
          ++i;
          continue;
        case '-':
          // A dash before a space or the line end is a list marker. Otherwise, as in `-5`, it
          // leaves the switch and starts a plain scalar.
          if (i + 1 == n || line[i + 1] == ' ') {
            push(i, i + 1, SpanKind::Punctuation);
            ++i;
            continue;
          }
          break;
        default:
          break;
      }
      // A plain scalar.
      std::size_t j = i;
      // Inner spaces belong to the scalar, so `a b: c` gives Key [0,3). A `#` ends it only after a
      // blank, so `a#b` stays whole.
      while (j < n) {
        char d = line[j];
        if (d == ',' || d == '[' || d == ']' || d == '{' || d == '}') break;
        if (d == '#' && j > i && (line[j - 1] == ' ' || line[j - 1] == '\t')) break;
        if (d == ':' && yaml_colon_ends(line, j)) break;
        ++j;
      }
      std::size_t end = j;
      while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
      if (end == i) {
        ++i;
        continue;
      }
      std::string_view scalar = line.substr(i, end - i);
      // The key test comes first, so `404: x` gives a Key, not a Number. Plain text that matches
      // none of these cases gets no span.
      if (end < n && line[end] == ':' && yaml_colon_ends(line, end)) {
        push(i, end, SpanKind::Key);
      } else if (yaml_number(scalar)) {
        push(i, end, SpanKind::Number);
      } else if (scalar == "true" || scalar == "false" || scalar == "null" || scalar == "~") {
        push(i, end, SpanKind::Literal);
      }
      // Resumes at the trimmed end so that the main loop handles the blanks and the delimiter.
      i = end;
    }
    return answer;
  }
};

}  // namespace

// The local static is initialised once, even when several threads make the first call together.
const LineHighlighter& json() {
  static const JsonHighlighter instance;
  return instance;
}

const LineHighlighter& yaml() {
  static const YamlHighlighter instance;
  return instance;
}

}  // namespace text::highlight
