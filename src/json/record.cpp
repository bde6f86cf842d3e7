/*
 * Rewrites very small plain decimals inside a document tree and reads three kinds of record field:
 * a single character, a finite float and a string map. Each field kind has one overload taking a
 * `Reader` and one taking a `Value`. On the reader side, errors built here go through `fix` to
 * gain a position; the `Value` side returns them without that step. The output is written only
 * after the input's type has been accepted.
 */
#include "json/record.hpp"

#include <cmath>

#include "base/float_text.hpp"
#include "base/utf8.hpp"

namespace json {

namespace {

void rewrite_number(std::string& text) {
  if (text.find_first_of("eE") != std::string::npos || text.find('.') == std::string::npos) return;
  double d = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  // The bound is exclusive and applies to the magnitude: 0.00001 stays as written, while
  // -0.0000012 goes on to the digit check.
  if (r.ec != std::errc{} || d == 0 || std::fabs(d) >= 0.00001) return;
  // The written digits without sign, point and leading zeros must be exactly
  // the shortest digits.
  std::string written;
  for (const char c : text) {
    if (c >= '0' && c <= '9' && !(written.empty() && c == '0')) written.push_back(c);
  }
  // 0.0000012 leaves "12" in `written`. A text with more digits than the double needs keeps its
  // spelling, so no written digit is lost.
  if (written != base::shortest_digits(d).digits) return;
  text = base::json_float_text(d);
}

}  // namespace

void rewrite_tiny_numbers(Value& v) {
  switch (v.kind()) {
    case Kind::Number: {
      std::string text = v.number_text();
      rewrite_number(text);
      if (text != v.number_text()) v = Value::number_text(std::move(text));
      return;
    }
    case Kind::Array:
      for (Value& item : v.as_array()) rewrite_tiny_numbers(item);
      return;
    case Kind::Object: {
      Object& o = v.as_object();
      for (std::size_t i = 0; i < o.size(); ++i) rewrite_tiny_numbers(o.value_at(i));
      return;
    }
    default:
      return;
  }
}

}  // namespace json

namespace json::kind {

Failure Char::read(Reader& r, type& out) {
  std::string s;
  if (auto f = r.read_string(s, "a character")) return f;
  const std::optional<char32_t> cp = base::utf8::single_scalar(s);
  if (!cp) return r.fix(invalid_value("string " + quote_for_error(s), "a character"));
  out = *cp;
  return {};
}

Failure Char::read(Value&& v, type& out, NumberWording w) {
  const std::string* s = v.if_string();
  if (!s) return invalid_type(describe_found(v, w), "a character");
  const std::optional<char32_t> cp = base::utf8::single_scalar(*s);
  if (!cp) return invalid_value("string " + quote_for_error(*s), "a character");
  out = *cp;
  return {};
}

Failure FiniteF32::read(Reader& r, type& out) {
  r.skip_ws();
  // Taken after the whitespace is skipped, so the text quoted in a range error starts at the
  // number itself.
  const std::size_t start = r.offset();
  double d = 0;
  if (auto f = r.read_f64(d, "f32")) return f;
  // Must precede the cast, which is undefined for a double beyond the float range.
  if (std::fabs(d) >= kFloatOverflow) {
    const std::string_view text = r.text().substr(start, r.offset() - start);
    return r.fix(invalid_value(describe_number(text, r.number_wording()), "f32"));
  }
  out = static_cast<float>(d);
  return {};
}

Failure FiniteF32::read(Value&& v, type& out, NumberWording w) {
  if (!v.is_number()) return invalid_type(describe_found(v, w), "f32");
  double d = 0;
  // Reads from a copy because `v` still has to supply the number's text for the range error below.
  if (auto f = F64::read(Value(v), d, w)) return f;
  if (std::fabs(d) >= kFloatOverflow) return invalid_value(describe_number(v.number_text(), w), "f32");
  out = static_cast<float>(d);
  return {};
}

Failure StringMap::read(Reader& r, type& out) {
  const int c = r.skip_ws();
  if (c < 0) return r.error_next("EOF while parsing a value");
  // Any word starting with 'n' comes here. `read_null` fails on all but `null`, so `was_null`
  // needs no check.
  if (c == 'n') {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    out.clear();
    return {};
  }
  if (c != '{') return r.invalid_type_here(kExpected);
  // The object as a document (first place, last value), then the document
  // road.
  Value members;
  // {"a":1,"b":2,"a":3} arrives in the other overload as a=3, b=2.
  if (auto f = r.read_value(members)) return f;
  return read(std::move(members), out, r.number_wording());
}

Failure StringMap::read(Value&& v, type& out, NumberWording) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  Object* o = v.if_object();
  // Numbers are described by their value here, whatever the record's wording.
  if (!o) return invalid_type(describe_found(v, NumberWording::Detailed), kExpected);
  out.clear();
  // Caps the up-front reservation at 1 MiB of entries; a larger map grows as it fills.
  out.reserve(std::min(o->size(), (std::size_t{1} << 20) / sizeof(type::value_type)));
  for (Member& m : o->take_members()) {
    if (std::string* s = m.value.if_string()) {
      out.emplace_back(std::move(m.key), std::move(*s));
    } else {
      out.emplace_back(std::move(m.key), to_text(m.value));
    }
  }
  return {};
}

}  // namespace json::kind
