#include "json/error.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "base/float_text.hpp"

namespace json {

std::string Error::display() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

std::string quote_for_error(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (const char ch : s) {
    // Where char is signed, a UTF-8 byte of 0x80 or more would be negative and pass the `c < 0x20`
    // test; as unsigned it is copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

namespace {

bool is_plain_integer(std::string_view t) {
  std::size_t i = (!t.empty() && t[0] == '-') ? 1 : 0;
  // Refuses empty text and a lone "-", so describe_number may read text[0] once this check passes.
  if (i == t.size()) return false;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::string describe_number(std::string_view text, NumberWording wording) {
  if (wording == NumberWording::Plain) return "number";
  if (is_plain_integer(text)) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (text[0] == '-') {
      std::int64_t v = 0;
      if (std::from_chars(first, last, v).ec == std::errc{}) return fmt::format("integer `{}`", v);
    } else {
      std::uint64_t v = 0;
      if (std::from_chars(first, last, v).ec == std::errc{}) return fmt::format("integer `{}`", v);
    }
  }
  // Integers too big for 64 bits land here too: 18446744073709551616 overflows uint64_t and is
  // described as a floating point.
  double d = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  // 1e400 is out of a double's range, so it falls back to the plain wording even when Detailed was
  // asked for.
  if (r.ec != std::errc{} || !std::isfinite(d)) return "number";
  return fmt::format("floating point `{}`", base::json_float_text(d));
}

std::string describe_found(const Value& v, NumberWording wording) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Number: return describe_number(v.number_text(), wording);
    case Kind::String: return "string " + quote_for_error(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  // Reached only for a kind that no case above names.
  return "null";
}

Error invalid_type(std::string_view found, std::string_view expected) {
  return Error{fmt::format("invalid type: {}, expected {}", found, expected)};
}

Error invalid_value(std::string_view found, std::string_view expected) {
  return Error{fmt::format("invalid value: {}, expected {}", found, expected)};
}

Error invalid_length(std::size_t n, std::string_view expected) {
  return Error{fmt::format("invalid length {}, expected {}", n, expected)};
}

Error missing_field(std::string_view key) { return Error{fmt::format("missing field `{}`", key)}; }

Error duplicate_field(std::string_view key) { return Error{fmt::format("duplicate field `{}`", key)}; }

Error invalid_number() { return Error{"invalid number"}; }

}  // namespace json
