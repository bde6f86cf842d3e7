#pragma once
// Building and checking documents in memory.
//
//   DocumentWriter  the `Writer` calls, building a `Value` instead of text,
//                   so one writing template can serve both outputs and both
//                   always hold the same members in the same order
//   into_document   a buffered copy (which may name a member twice) made
//                   into a document: first place, last value
//   check_utf8      refuses a document holding a string or member name that
//                   is not UTF-8; the text reader checks what it parses, but
//                   documents built in memory reach readers unchecked
//
// Documents here can be deeper than the reader's nesting limit, so the walks
// over them that do not follow reader input are iterative.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"

namespace json {

class DocumentWriter {
 public:
  void begin_object() { open(Value(Object{})); }
  void end_object() { close(); }
  void begin_array() { open(Value(Array{})); }
  void end_array() { close(); }
  void key(std::string_view name) { key_.assign(name); }

  void null() { put(Value()); }
  void boolean(bool b) { put(Value(b)); }
  void string(std::string_view s) { put(Value(s)); }
  void i64(std::int64_t v) { put(Value::from_i64(v)); }
  void u64(std::uint64_t v) { put(Value::from_u64(v)); }
  void f32(float v) { put(Value::from_f32(v)); }
  void value(const Value& v) { put(Value(v)); }

  // The finished document (after the outermost container closed).
  Value take() { return std::move(root_); }

 private:
  struct Open {
    Value value;
    std::string key;  // the member name it takes in its parent
  };
  void open(Value v) { stack_.push_back(Open{std::move(v), std::move(key_)}); }
  void close();
  void put(Value v);

  std::vector<Open> stack_;
  std::string key_;
  Value root_;
};

// Buffered copies (`Reader::read_buffered`) keep a repeated member name
// twice; a document holds it once, at its first place, with its last value.
// The buffered value comes from the reader, whose nesting limit bounds the
// recursion.
Value into_document(Value buffered);

// "invalid unicode code point" when any string or member name in `v` is not
// well-formed UTF-8.
Failure check_utf8(const Value& v);

}  // namespace json
