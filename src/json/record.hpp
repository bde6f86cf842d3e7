#pragma once
// Reading records by field tables, from text or from a document.
//
// A record type R gets a `json::Schema<R>` specialisation that names it and
// lists its fields in declaration order, each with its JSON key, its kind
// (how the value is read) and its presence class (what a missing key or a
// short array does). One table serves both roads (text through a `Reader`,
// or a parsed `Value`) and both shapes (object keyed by name, or array of
// values in declaration order):
//
//   template <> struct json::Schema<Foo> {
//     static constexpr std::string_view name = "Foo";
//     static constexpr std::array fields{
//         json::field<json::kind::Text, &Foo::id>("id", json::Presence::Required),
//         json::field<json::kind::Opt<json::kind::I64>, &Foo::n>("n", json::Presence::OptionalDefaulted)};
//   };
//
// A record must be default-constructible with every field at its default
// (empty text, 0, false, empty list, absent, null), because a field that is
// defaulted is simply left untouched.
//
// Object form: keys match byte for byte; an unknown key's value is skipped
// (text: checked for syntax only, not counted against the nesting limit); a
// key met twice is "duplicate field `{}`" (text only: a document holds each
// key once); at the end the first missing required field in declaration order
// is "missing field `{}`". Array form: one element per field; when the array
// ends, defaulted and optional-defaulted fields take their default and the
// first required or optional one is "invalid length {i}, expected struct R
// with N elements"; extra elements are "trailing characters" in text and
// "invalid length {len}, expected fewer elements in array" in a document.
// Anything else is "invalid type: {found}, expected struct R".

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace json {

// What a missing key (object form) or a missing element (array form) does.
// A present `null` is always read by the field's kind: only optional kinds
// (`kind::Opt`) and `kind::Any` accept it.
enum class Presence : unsigned char {
  Required,           // missing key: "missing field"; short array: invalid length
  Defaulted,          // missing key or short array: the default
  Optional,           // missing key: absent; short array: invalid length
  OptionalDefaulted,  // missing key or short array: absent
};

template <class R>
struct Field {
  std::string_view key;
  Presence presence;
  Failure (*from_text)(Reader&, R&);
  Failure (*from_value)(Value&&, R&, NumberWording);  // nullptr: text road only
};

template <class R>
struct Schema;  // specialised per record: `name`, `fields`

// A buffered copy taken from a document comes back into a document with one
// change: a non-zero number below 0.00001 in magnitude, written positionally
// with exactly the shortest digits of its double, takes the double's JSON
// text ("0.000001" becomes "1e-6"; "0.0000010", "0.5" and "1e3" stay).
// Applied to the values a document offers to untagged choices and to
// catch-all members.
void rewrite_tiny_numbers(Value& v);

// Reads the object at the reader's position (leading whitespace allowed)
// member by member: after each name and colon, `on_member(std::string name)`
// reads the member's value from the reader and returns a `Failure`. Anything
// but an object is "invalid type: {found}, expected {expected}". The closing
// brace is read even after a failure, so an error without a position stands
// on the last character read.
template <class OnMember>
Failure read_members(Reader& r, std::string_view expected, OnMember&& on_member) {
  const int c = r.skip_ws();
  if (c < 0) return r.error_next("EOF while parsing a value");
  if (c != '{') return r.invalid_type_here(expected);
  if (auto f = r.enter()) return f;
  Failure err;
  bool first = true;
  bool has = false;
  std::string_view key_view;
  for (;;) {
    if ((err = r.next_key(first, has, key_view)) || !has) break;
    std::string key(key_view);
    if ((err = r.object_colon())) break;
    if ((err = on_member(std::move(key)))) break;
  }
  r.leave();
  Failure end = r.end_object();
  if (err) return r.fix(std::move(*err));
  return end;
}

// ---- kinds ----------------------------------------------------------------
// Each kind has `type` and two readers:
//   static Failure read(Reader&, type&);
//   static Failure read(Value&&, type&, NumberWording);
namespace kind {

struct Text {
  using type = std::string;
  static Failure read(Reader& r, type& out) { return r.read_string(out); }
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (std::string* s = v.if_string()) {
      out = std::move(*s);
      return {};
    }
    return invalid_type(describe_found(v, w), "a string");
  }
};

struct Bool {
  using type = bool;
  static Failure read(Reader& r, type& out) { return r.read_bool(out); }
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (const bool* b = v.if_bool()) {
      out = *b;
      return {};
    }
    return invalid_type(describe_found(v, w), "a boolean");
  }
};

// Integers. From text: written without fraction or exponent and within the
// type's range. From a document: the held text must be an optional minus and
// digits within range, else "invalid number".
template <class T>
struct Integer {
  using type = T;
  static constexpr std::string_view type_name() {
    if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
    else return "u32";
  }
  static Failure read(Reader& r, type& out) {
    if constexpr (std::is_same_v<T, std::int64_t>) return r.read_i64(out);
    else if constexpr (std::is_same_v<T, std::uint64_t>) return r.read_u64(out);
    else if constexpr (std::is_same_v<T, std::int32_t>) return r.read_i32(out);
    else return r.read_u32(out);
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    const Number* n = v.if_number();
    if (!n) return invalid_type(describe_found(v, w), type_name());
    const std::string& t = n->text;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    T value{};
    const auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc{} || res.ptr != last || t.empty() || t[0] == '+') return invalid_number();
    out = value;
    return {};
  }
};
using I64 = Integer<std::int64_t>;
using U64 = Integer<std::uint64_t>;
using I32 = Integer<std::int32_t>;
using U32 = Integer<std::uint32_t>;

struct F64 {
  using type = double;
  static Failure read(Reader& r, type& out) { return r.read_f64(out); }
  static Failure read(Value&& v, type& out, NumberWording w) {
    const Number* n = v.if_number();
    if (!n) return invalid_type(describe_found(v, w), "f64");
    const auto res = std::from_chars(n->text.data(), n->text.data() + n->text.size(), out);
    if (res.ec == std::errc::invalid_argument) return invalid_number();
    if (res.ec == std::errc::result_out_of_range && n->text.find("e-") == std::string::npos &&
        n->text.find("E-") == std::string::npos) {
      return Error{"number out of range"};
    }
    if (res.ec == std::errc::result_out_of_range) out = 0.0;
    return {};
  }
};

struct F32 {
  using type = float;
  static Failure read(Reader& r, type& out) { return r.read_f32(out); }
  static Failure read(Value&& v, type& out, NumberWording w) {
    double d = 0;
    if (auto f = F64::read(std::move(v), d, w)) {
      if (f->message.ends_with("f64")) f->message.replace(f->message.size() - 3, 3, "f32");
      return f;
    }
    out = narrow_to_float(d);
    return {};
  }
};

// Any JSON value, null included, kept as a document (numbers as written).
struct Any {
  using type = Value;
  static Failure read(Reader& r, type& out) { return r.read_value(out); }
  static Failure read(Value&& v, type& out, NumberWording) {
    out = std::move(v);
    return {};
  }
};

// null gives absent; anything else is read by K.
template <class K>
struct Opt {
  using type = std::optional<typename K::type>;
  static Failure read(Reader& r, type& out) {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    if (was_null) {
      out.reset();
      return {};
    }
    out.emplace();
    return K::read(r, *out);
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    out.emplace();
    return K::read(std::move(v), *out, w);
  }
};

// A JSON array, each element read by K; the first failing element fails it.
template <class K>
struct List {
  using type = std::vector<typename K::type>;
  static Failure read(Reader& r, type& out) {
    const int c = r.skip_ws();
    if (c < 0) return r.error_next("EOF while parsing a value");
    if (c != '[') return r.invalid_type_here("a sequence");
    if (auto f = r.enter()) return f;
    Failure err;
    bool first = true;
    bool has = false;
    for (;;) {
      if ((err = r.next_element(first, has)) || !has) break;
      out.emplace_back();
      if ((err = K::read(r, out.back()))) break;
    }
    r.leave();
    // Read the closing bracket even after a failure: an error without a
    // position stands on the last character read.
    Failure end = r.end_array();
    if (err) return r.fix(std::move(*err));
    return end;
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    Array* a = v.if_array();
    if (!a) return invalid_type(describe_found(v, w), "a sequence");
    // Never reserve more than 1 MiB on the strength of the input's length.
    out.reserve(std::min(a->size(), (std::size_t{1} << 20) / sizeof(typename K::type)));
    for (Value& item : *a) {
      out.emplace_back();
      if (auto f = K::read(std::move(item), out.back(), w)) return f;
    }
    return {};
  }
};

// A map from text to K, held in ascending byte order of the names. A name
// given twice keeps the later value (never "duplicate field").
template <class K>
struct Map {
  using type = std::map<std::string, typename K::type>;
  static Failure read(Reader& r, type& out) {
    return read_members(r, "a map", [&](std::string key) -> Failure {
      typename K::type item{};
      if (auto f = K::read(r, item)) return f;
      out.insert_or_assign(std::move(key), std::move(item));
      return {};
    });
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    Object* o = v.if_object();
    if (!o) return invalid_type(describe_found(v, w), "a map");
    for (Member& m : o->take_members()) {
      typename K::type item{};
      if (auto f = K::read(std::move(m.value), item, w)) return f;
      out.insert_or_assign(std::move(m.key), std::move(item));
    }
    return {};
  }
};

// One character: a string holding exactly one Unicode scalar value.
struct Char {
  using type = char32_t;
  static Failure read(Reader& r, type& out);
  static Failure read(Value&& v, type& out, NumberWording w);
};

// An untagged choice. `Choice` gives `name` (for the error), `type`, and
// `static bool pick(const Value& buffered, type& out, NumberWording)`, which
// offers the buffered value to the alternatives in order and keeps the first
// that reads it (`try_read` below); the failed alternatives' errors are
// dropped. From text the value is buffered first (read_buffered: nesting
// counted, repeated names kept). None matching: "data did not match any
// variant of untagged enum {name}", standing on the last character read.
template <class Choice>
struct Untagged {
  using type = typename Choice::type;
  static Error no_match() {
    return Error{fmt::format("data did not match any variant of untagged enum {}", Choice::name)};
  }
  static Failure read(Reader& r, type& out) {
    Value buffered;
    if (auto f = r.read_buffered(buffered)) return f;
    if (Choice::pick(buffered, out, r.number_wording())) return {};
    return no_match();
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    rewrite_tiny_numbers(v);
    if (Choice::pick(v, out, w)) return {};
    return no_match();
  }
};

// A nested record, read by its own schema.
template <class R>
struct Record;

// An object whose members become (name, text) pairs in the object's order:
// a string value as it is, any other value as its compact JSON text. null
// gives the empty list. A name met twice keeps its first place and takes the
// last value.
struct StringMap {
  using type = std::vector<std::pair<std::string, std::string>>;
  static constexpr std::string_view kExpected = "an object of string values";
  static Failure read(Reader& r, type& out);
  static Failure read(Value&& v, type& out, NumberWording w);
};

// A list where null is the empty list.
template <class K>
struct NullableList {
  using type = std::vector<typename K::type>;
  static Failure read(Reader& r, type& out) {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    if (was_null) return {};
    return List<K>::read(r, out);
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (v.is_null()) return {};
    return List<K>::read(std::move(v), out, w);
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
    return Map<K>::read(r, out);
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (v.is_null()) return {};
    return Map<K>::read(std::move(v), out, w);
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
  static Failure read(Reader& r, type& out);
  static Failure read(Value&& v, type& out, NumberWording w);
};

// An unsigned 64-bit count, named "usize" in errors.
struct Usize {
  using type = std::uint64_t;
  static Failure read(Reader& r, type& out) { return r.read_u64(out, "usize"); }
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (!v.is_number()) return invalid_type(describe_found(v, w), "usize");
    return U64::read(std::move(v), out, w);
  }
};

}  // namespace kind

// ---- the field factory ----------------------------------------------------

namespace detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Class = C;
  using Type = T;
};

template <class R, class K, auto M>
Failure field_from_text(Reader& r, R& out) {
  return K::read(r, out.*M);
}

template <class R, class K, auto M>
Failure field_from_value(Value&& v, R& out, NumberWording w) {
  return K::read(std::move(v), out.*M, w);
}

template <class K>
concept ReadsDocuments = requires(Value&& v, typename K::type& out, NumberWording w) {
  { K::read(std::move(v), out, w) } -> std::same_as<Failure>;
};

}  // namespace detail

template <class K, auto M>
constexpr auto field(std::string_view key, Presence presence) {
  using R = typename detail::MemberOf<decltype(M)>::Class;
  static_assert(std::is_same_v<typename detail::MemberOf<decltype(M)>::Type, typename K::type>,
                "the member's type must be the kind's type");
  Failure (*from_value)(Value&&, R&, NumberWording) = nullptr;
  if constexpr (detail::ReadsDocuments<K>) from_value = &detail::field_from_value<R, K, M>;
  return Field<R>{key, presence, &detail::field_from_text<R, K, M>, from_value};
}

// ---- the engine -----------------------------------------------------------

namespace detail {

// A record whose schema names a `catch_all` member (a std::map<std::string,
// Value> ordered by name, or an `Object` in first-appearance order) keeps
// every undeclared member there, read as a document (levels counted), the
// later value of a name replacing the earlier. It has no array form.
template <class R>
concept HasCatchAll = requires { Schema<R>::catch_all; };

inline void keep_extra(std::map<std::string, Value>& extra, std::string key, Value v) {
  extra.insert_or_assign(std::move(key), std::move(v));
}
inline void keep_extra(Object& extra, std::string key, Value v) { extra.insert(std::move(key), std::move(v)); }

template <class R>
std::string struct_name() {
  return fmt::format("struct {}", Schema<R>::name);
}

template <class R>
Error short_array(std::size_t position) {
  constexpr std::size_t n = Schema<R>::fields.size();
  return invalid_length(position, fmt::format("struct {} with {} {}", Schema<R>::name, n,
                                              n == 1 ? "element" : "elements"));
}

template <class R>
int field_index(std::string_view key) {
  const auto& fields = Schema<R>::fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].key.size() == key.size() && fields[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

template <class R>
Failure settle_missing(const std::array<bool, Schema<R>::fields.size()>& seen) {
  const auto& fields = Schema<R>::fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && fields[i].presence == Presence::Required) return missing_field(fields[i].key);
  }
  return {};
}

// Array form: whether the field at `i` may be left out when the array ends.
inline bool may_end_before(Presence p) {
  return p == Presence::Defaulted || p == Presence::OptionalDefaulted;
}

template <class R>
Failure visit_map_text(Reader& r, R& out) {
  const auto& fields = Schema<R>::fields;
  std::array<bool, Schema<R>::fields.size()> seen{};
  bool first = true;
  bool has = false;
  std::string_view key;
  for (;;) {
    if (auto f = r.next_key(first, has, key)) return f;
    if (!has) break;
    const int i = field_index<R>(key);
    if (i < 0) {
      if (auto f = r.object_colon()) return f;
      if constexpr (HasCatchAll<R>) {
        std::string name(key);
        Value extra;
        if (auto f = r.read_value(extra)) return f;
        keep_extra(out.*Schema<R>::catch_all, std::move(name), std::move(extra));
      } else if (auto f = r.skip_value()) {
        return f;
      }
      continue;
    }
    const auto at = static_cast<std::size_t>(i);
    if (seen[at]) return duplicate_field(key);
    seen[at] = true;
    if (auto f = r.object_colon()) return f;
    if (auto f = fields[at].from_text(r, out)) return f;
  }
  return settle_missing<R>(seen);
}

template <class R>
Failure visit_seq_text(Reader& r, R& out) {
  const auto& fields = Schema<R>::fields;
  bool first = true;
  bool has = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (has) {
      if (auto f = r.next_element(first, has)) return f;
    }
    if (has) {
      if (auto f = fields[i].from_text(r, out)) return f;
      continue;
    }
    if (!may_end_before(fields[i].presence)) return short_array<R>(i);
  }
  return {};
}

template <class R>
Failure visit_map_value(Object& object, R& out, NumberWording w) {
  const auto& fields = Schema<R>::fields;
  std::array<bool, Schema<R>::fields.size()> seen{};
  for (std::size_t m = 0; m < object.size(); ++m) {
    const std::string& key = object.members()[m].key;
    const int i = field_index<R>(key);
    if (i < 0) {
      if constexpr (HasCatchAll<R>) {
        Value& extra = object.value_at(m);
        rewrite_tiny_numbers(extra);
        keep_extra(out.*Schema<R>::catch_all, key, std::move(extra));
      }
      continue;
    }
    const auto at = static_cast<std::size_t>(i);
    if (seen[at]) return duplicate_field(key);
    seen[at] = true;
    if (auto f = fields[at].from_value(std::move(object.value_at(m)), out, w)) return f;
  }
  return settle_missing<R>(seen);
}

template <class R>
Failure visit_seq_value(Array& items, R& out, NumberWording w) {
  const auto& fields = Schema<R>::fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < items.size()) {
      if (auto f = fields[i].from_value(std::move(items[i]), out, w)) return f;
      continue;
    }
    if (!may_end_before(fields[i].presence)) return short_array<R>(i);
  }
  if (items.size() > fields.size()) return invalid_length(items.size(), "fewer elements in array");
  return {};
}

}  // namespace detail

// Reads R at the reader's position (leading whitespace allowed). Errors carry
// positions; nothing of a failed read is kept.
template <class R>
Failure read_record(Reader& r, R& out) {
  const int c = r.skip_ws();
  if (c < 0) return r.error_next("EOF while parsing a value");
  if (c != '{' && (c != '[' || detail::HasCatchAll<R>)) return r.invalid_type_here(detail::struct_name<R>());
  if (auto f = r.enter()) return f;
  Failure err = c == '{' ? detail::visit_map_text<R>(r, out) : detail::visit_seq_text<R>(r, out);
  r.leave();
  // The closing bracket is read even after a failure: a reader's own error
  // (missing or repeated field, short array) stands on the last character
  // read, which is that bracket, or whitespace read looking for it.
  Failure end = c == '{' ? r.end_object() : r.end_array();
  if (err) return r.fix(std::move(*err));
  return end;
}

// Reads R from a document value, which it consumes.
template <class R>
Failure read_record(Value&& v, R& out, NumberWording w) {
  if (Object* o = v.if_object()) return detail::visit_map_value<R>(*o, out, w);
  if constexpr (!detail::HasCatchAll<R>) {
    if (Array* a = v.if_array()) return detail::visit_seq_value<R>(*a, out, w);
  }
  return invalid_type(describe_found(v, w), detail::struct_name<R>());
}

namespace kind {
template <class R>
struct Record {
  using type = R;
  static Failure read(Reader& r, type& out) { return read_record<R>(r, out); }
  static Failure read(Value&& v, type& out, NumberWording w) { return read_record<R>(std::move(v), out, w); }
};
}  // namespace kind

// Offers a buffered value to one alternative of an untagged choice, read by
// kind K; true when it reads. The buffered value is left as it was.
template <class K>
bool try_read(const Value& buffered, typename K::type& out, NumberWording w) {
  typename K::type candidate{};
  if (K::read(Value(buffered), candidate, w)) return false;
  out = std::move(candidate);
  return true;
}

// A whole text holding one R and nothing but whitespace after it.
template <class R>
std::expected<R, Error> record_from_text(std::string_view text, NumberWording w) {
  Reader r(text, w);
  R out{};
  if (auto f = read_record<R>(r, out)) return std::unexpected(r.fix(std::move(*f)));
  if (auto f = r.finish()) return std::unexpected(std::move(*f));
  return out;
}

template <class R>
std::expected<R, Error> record_from_value(Value&& v, NumberWording w) {
  R out{};
  if (auto f = read_record<R>(std::move(v), out, w)) return std::unexpected(std::move(*f));
  return out;
}

}  // namespace json
