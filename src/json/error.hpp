#pragma once
// The one error type of every JSON read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace json {

// Line 0 means the error was raised while reading a document (a `Value`),
// which has no positions. Errors found in text count lines from 1 (a new line
// begins after each line feed) and columns in bytes from the start of the
// line up to and including the character concerned; the position of an empty
// text is line 1, column 0.
struct Error {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  // The message alone for line 0, else "{message} at line {line} column {column}".
  std::string display() const;
  bool has_position() const { return line != 0; }

  friend bool operator==(const Error&, const Error&) = default;
};

// Failing steps return an error; success is the empty optional, so
// `if (auto f = step()) return f;` passes the first failure up.
using Failure = std::optional<Error>;

// How a type error describes a number it found. The service's wire records
// say "number"; the view specification's records give the value
// ("integer `5`", "floating point `1.5`").
enum class NumberWording : unsigned char { Plain, Detailed };

// What a type error says it found: "null", "boolean `true`", "string \"x\"",
// "sequence", "map", and numbers by `wording`.
std::string describe_found(const Value& v, NumberWording wording);
// The number part alone, from a number's text.
std::string describe_number(std::string_view text, NumberWording wording);
// A string as a type error quotes it: in double quotes, with the quote, the
// backslash and control characters escaped.
std::string quote_for_error(std::string_view s);

// The error texts shared by every record reader.
Error invalid_type(std::string_view found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(std::size_t n, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error invalid_number();

}  // namespace json
