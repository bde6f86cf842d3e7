#pragma once
// Debug rendering and log-safe text.
//
// The debug rendering is the one-line form in which records appear in log
// lines and user messages: `Name`, `Name(a, b)`, `Name { field: value }`,
// quoted texts with escapes, `None` / `Some(x)`, `[a, b]`, `true` / `false`,
// numbers in decimal. Types render themselves with these helpers; the helpers
// take already-rendered parts so that any mix of types composes.
//
// Log-safe text is outside text (names, ids, server messages) made safe for
// a single log line: the same escapes as a quoted text, without the quotes,
// optionally capped. Nothing from outside reaches a log line raw.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// A text in double quotes: '"', '\\', tab, CR, LF and NUL escaped with a
// backslash (\" \\ \t \r \n \0); other control characters (U+0001..U+001F,
// U+007F, U+0080..U+009F) as \u{hex} in lowercase without leading zeros;
// everything else unchanged.
std::string debug_quote(std::string_view text);
// The same, appended to `out` (long renderings build one text).
void debug_quote_into(std::string& out, std::string_view text);

// Name(a, b, ...)
std::string debug_tuple(std::string_view name, std::initializer_list<std::string> parts);
std::string debug_tuple(std::string_view name, const std::vector<std::string>& parts);

// Name { f1: v1, f2: v2 }; with no fields, "Name".
std::string debug_record(std::string_view name,
                         std::initializer_list<std::pair<std::string_view, std::string>> fields);

// [a, b]
std::string debug_list(const std::vector<std::string>& items);

// None / Some(x) from an already-rendered value.
std::string debug_option(const std::optional<std::string>& rendered);

inline std::string debug_bool(bool v) { return v ? "true" : "false"; }

// Outside text escaped as debug_quote does, without quotes. With a cap, at
// most `max_bytes` bytes of the input are used (never splitting a UTF-8
// sequence) and "…" marks the cut.
std::string log_safe(std::string_view text, std::optional<std::size_t> max_bytes = std::nullopt);

// One line of text for a comment header (for example an SQL "--" comment):
// every control character, line breaks included, and U+2028/U+2029 become a
// blank, so the text cannot end the comment line.
std::string one_line(std::string_view text);

// The unit separator U+001F joins key paths; fields that become parts of such
// keys refuse it.
inline bool has_unit_separator(std::string_view text) {
  return text.find('\x1f') != std::string_view::npos;
}

}  // namespace base
