#pragma once
// JSON text writers: compact, and the pretty layout of stored documents.
//
// Compact text has no space or line break anywhere. The pretty layout puts
// one member or element per line, indented two spaces per level, with ": "
// after each name; empty objects and arrays stay "{}" and "[]"; no newline
// follows the last bracket. Both write members in the order given, numbers
// held in a `Value` with their held text, doubles and floats as the shortest
// text that reads back to the same value (a value that is not finite as
// null), and strings with only the escapes JSON requires: the quote, the
// backslash, and U+0000..U+001F (\b \t \n \f \r, else \u00xx in lower-case
// hex); "/", U+007F and everything above are written as they are.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace json {

enum class Layout : unsigned char { Compact, Pretty };

// Streams one value into `out`. The caller opens and closes containers and
// gives a key before each member's value; commas, colons and (for the pretty
// layout) line breaks are the writer's.
class Writer {
 public:
  explicit Writer(std::string& out, Layout layout = Layout::Compact) : out_(out), layout_(layout) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void null();
  void boolean(bool b);
  void string(std::string_view s);
  void i64(std::int64_t v);
  void u64(std::uint64_t v);
  void f32(float v);
  // A number's decimal text, written unchanged.
  void number_text(std::string_view text);
  // A whole document value.
  void value(const Value& v);

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_indent(std::size_t depth);

  struct Level {
    bool empty = true;
  };
  std::string& out_;
  Layout layout_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// A string in double quotes with the escapes above.
void write_string(std::string& out, std::string_view s);

// A document value as compact text.
std::string to_text(const Value& v);
void write_compact(const Value& v, std::string& out);
// A document value in the pretty layout.
std::string to_pretty_text(const Value& v);

}  // namespace json
