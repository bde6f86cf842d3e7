#pragma once
// Internal to dataview: what the record readers and writers need beyond the
// JSON layer's public API.
//
//   DocWriter        the json::Writer calls, building a document instead of
//                    text, so one writer template serves both outputs
//   into_document    a buffered copy (which may name a member twice) made
//                    into a document (first place, last value)
//   check_utf8       refuses a document holding a string or name that is not
//                    UTF-8 (documents built in memory are not checked by the
//                    parser)
//   kinds            field kinds for the record tables: open enumerations,
//                    finite 32-bit floats, nullable lists and maps, "usize"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace dataview::detail {

class DocWriter {
 public:
  void begin_object() { open(json::Value(json::Object{})); }
  void end_object() { close(); }
  void begin_array() { open(json::Value(json::Array{})); }
  void end_array() { close(); }
  void key(std::string_view name) { key_.assign(name); }

  void null() { put(json::Value()); }
  void boolean(bool b) { put(json::Value(b)); }
  void string(std::string_view s) { put(json::Value(s)); }
  void i64(std::int64_t v) { put(json::Value::from_i64(v)); }
  void u64(std::uint64_t v) { put(json::Value::from_u64(v)); }
  void f64(double v) { put(json::Value::from_f64(v)); }
  void f32(float v) { put(json::Value::from_f32(v)); }
  void value(const json::Value& v) { put(json::Value(v)); }

  // The finished document (after the outermost container closed).
  json::Value take() { return std::move(root_); }

 private:
  struct Open {
    json::Value value;
    std::string key;  // the member name it takes in its parent
  };
  void open(json::Value v) { stack_.push_back(Open{std::move(v), std::move(key_)}); }
  void close();
  void put(json::Value v);

  std::vector<Open> stack_;
  std::string key_;
  json::Value root_;
};

// Buffered copies keep a repeated member name twice; a document holds it once,
// at its first place, with its last value.
json::Value into_document(json::Value buffered);

// "invalid unicode code point" when any string or member name in `v` is not
// well-formed UTF-8. Iterative: in-memory documents have no depth limit.
json::Failure check_utf8(const json::Value& v);

// Writes a Unicode scalar value as UTF-8 (U+FFFD for a value that is none).
void append_utf8(std::string& out, char32_t c);

}  // namespace dataview::detail

namespace dataview::kinds {

using json::Error;
using json::Failure;
using json::NumberWording;
using json::Reader;
using json::Value;

// A string mapped by `E::from_wire` (never fails on text).
template <class E>
struct Open {
  using type = E;
  static Failure read(Reader& r, type& out) {
    std::string s;
    if (auto f = r.read_string(s)) return f;
    out = E::from_wire(s);
    return {};
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    const std::string* s = v.if_string();
    if (!s) return json::invalid_type(json::describe_found(v, w), "a string");
    out = E::from_wire(*s);
    return {};
  }
};

// A list where null is the empty list.
template <class K>
struct NullableList {
  using type = std::vector<typename K::type>;
  static Failure read(Reader& r, type& out) {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    if (was_null) return {};
    return json::kind::List<K>::read(r, out);
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (v.is_null()) return {};
    return json::kind::List<K>::read(std::move(v), out, w);
  }
};

// A map where null is the empty map.
template <class K>
struct NullableMap {
  using type = std::map<std::string, typename K::type>;
  static Failure read(Reader& r, type& out) {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    if (was_null) return {};
    return json::kind::Map<K>::read(r, out);
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (v.is_null()) return {};
    return json::kind::Map<K>::read(std::move(v), out, w);
  }
};

// The smallest magnitude that rounds to an infinite float: halfway between
// the largest float and 2^128 (the tie goes to the even neighbour, 2^128).
inline constexpr double kFloatOverflow = 0x1.ffffffp127;

// A 32-bit float that must stay finite: any number, read as a double and
// rounded to the nearest float. A number the float range cannot hold is
// refused ("invalid value: floating point `1e+40`, expected f32") rather
// than kept as an infinity that no later write could give back as a number.
struct FiniteF32 {
  using type = float;
  static Failure read(Reader& r, type& out) {
    r.skip_ws();
    const std::size_t start = r.offset();
    double d = 0;
    if (auto f = r.read_f64(d, "f32")) return f;
    if (std::fabs(d) >= kFloatOverflow) {
      const std::string_view text = r.text().substr(start, r.offset() - start);
      return r.fix(json::invalid_value(json::describe_number(text, r.number_wording()), "f32"));
    }
    out = static_cast<float>(d);
    return {};
  }
};

// A map of column widths. A null width (written by earlier builds for a
// width that was not finite) reads as no width for that column.
struct WidthMap {
  using type = std::map<std::string, float>;
  static Failure read(Reader& r, type& out);
};

// An unsigned 64-bit count named "usize" in errors.
struct Usize {
  using type = std::uint64_t;
  static Failure read(Reader& r, type& out) { return r.read_u64(out, "usize"); }
};

}  // namespace dataview::kinds
