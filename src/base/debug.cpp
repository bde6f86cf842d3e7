/*
 * Renders values as one-line debug text and makes outside text fit for a single line. Quoting and
 * the log form share one escaping routine and differ in the quotes and the optional cap. The
 * composing functions insert their parts as given, so a caller has to quote or escape texts before
 * passing them in. Comment-header text takes a separate path that blanks characters instead of
 * escaping them.
 */
#include "base/debug.hpp"

#include <fmt/format.h>

namespace base {
namespace {

// Bytes written as they are: everything but controls, DEL, the two quoted
// characters and the lead byte of a possible C1 control.
constexpr bool plain_byte(unsigned char c) { return c >= 0x20 && c != 0x7F && c != '"' && c != '\\' && c != 0xC2; }

// Each pass copies a run of plain bytes and then handles the one special byte that stopped it, so
// a\nb is written as a, the escape for the line feed, and b.
void escape_into(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Runs of plain bytes go in whole.
    std::size_t run = i;
    while (run < text.size() && plain_byte(static_cast<unsigned char>(text[run]))) ++run;
    if (run > i) {
      out.append(text.substr(i, run - i));
      i = run;
      if (i == text.size()) break;
    }
    const char ch = text[i];
    // Unsigned, because a plain char may be signed, and bytes from 0x80 up would then compare as
    // negative.
    const auto c = static_cast<unsigned char>(ch);
    // C1 controls (U+0080..U+009F) are two bytes: C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto c2 = static_cast<unsigned char>(text[i + 1]);
      if (c2 >= 0x80 && c2 <= 0x9F) {
        out += fmt::format("\\u{{{:x}}}", c2);
        ++i;
        continue;
      }
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          // Reached by a C2 that starts no C1 control, as in C2 A9: it is copied here, and A9
          // follows as a plain byte in the next run.
          out += ch;
        }
    }
  }
}

std::string join(std::string_view name, char open, char close, auto begin, auto end) {
  std::string out(name);
  out += open;
  bool first = true;
  for (auto it = begin; it != end; ++it) {
    if (!first) out += ", ";
    first = false;
    out += *it;
  }
  out += close;
  return out;
}

// Largest prefix length <= cap that does not split a UTF-8 sequence.
std::size_t utf8_floor(std::string_view s, std::size_t cap) {
  if (cap >= s.size()) return s.size();
  // s[n] is the first byte left out. While it is a continuation byte the cut lies inside a
  // sequence, so it moves back: for C3 A9 with cap 1, s[1] is A9 and the result is 0. The early
  // return above keeps s[n] within the text.
  std::size_t n = cap;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out;
  debug_quote_into(out, text);
  return out;
}

void debug_quote_into(std::string& out, std::string_view text) {
  out += '"';
  escape_into(out, text);
  out += '"';
}

std::string debug_tuple(std::string_view name, std::initializer_list<std::string> parts) {
  return join(name, '(', ')', parts.begin(), parts.end());
}

std::string debug_tuple(std::string_view name, const std::vector<std::string>& parts) {
  return join(name, '(', ')', parts.begin(), parts.end());
}

std::string debug_record(std::string_view name,
                         std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  std::string out(name);
  // Leaves before the braces, so a record without fields is the bare name.
  if (fields.size() == 0) return out;
  out += " { ";
  bool first = true;
  for (const auto& [field, value] : fields) {
    if (!first) out += ", ";
    first = false;
    out += field;
    out += ": ";
    out += value;
  }
  out += " }";
  return out;
}

std::string debug_list(const std::vector<std::string>& items) {
  return join("", '[', ']', items.begin(), items.end());
}

std::string debug_option(const std::optional<std::string>& rendered) {
  return rendered ? "Some(" + *rendered + ")" : std::string("None");
}

std::string log_safe(std::string_view text, std::optional<std::size_t> max_bytes) {
  std::string out;
  if (max_bytes && text.size() > *max_bytes) {
    // The cap counts input bytes before escaping, so the output can be longer: five line feeds
    // with a cap of 4 give eight bytes of escapes plus the mark.
    escape_into(out, text.substr(0, utf8_floor(text, *max_bytes)));
    out += "…";
  } else {
    escape_into(out, text);
  }
  return out;
}

std::string one_line(std::string_view text) {
  std::string out;
  // Each replaced character becomes one blank, so the result is never longer than the input and
  // this reservation suffices.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += ' ';  // U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR
      // The loop's own step passes the third byte; skipping fewer would leave stray continuation
      // bytes in the output.
      i += 2;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      out += ' ';  // U+0085 NEXT LINE
      i += 1;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace base
