#include "json/record.hpp"

#include <cmath>

#include "base/float_text.hpp"

namespace json {

namespace {

void rewrite_number(std::string& text) {
  if (text.find_first_of("eE") != std::string::npos || text.find('.') == std::string::npos) return;
  double d = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  if (r.ec != std::errc{} || d == 0 || std::fabs(d) >= 0.00001) return;
  // The written digits without sign, point and leading zeros must be exactly
  // the shortest digits.
  std::string written;
  for (const char c : text) {
    if (c >= '0' && c <= '9' && !(written.empty() && c == '0')) written.push_back(c);
  }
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

namespace {

// The one scalar value of `s`, or -1 when it holds none or several. The text
// is valid UTF-8 (the reader checked it).
long single_scalar(std::string_view s) {
  if (s.empty()) return -1;
  const auto c = static_cast<unsigned char>(s[0]);
  const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (s.size() != len) return -1;
  if (len == 1) return c;
  long cp = c & (0x3F >> (len - 1));
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

}  // namespace

Failure Char::read(Reader& r, type& out) {
  std::string s;
  if (auto f = r.read_string(s, "a character")) return f;
  const long cp = single_scalar(s);
  if (cp < 0) return r.fix(invalid_value("string " + quote_for_error(s), "a character"));
  out = static_cast<char32_t>(cp);
  return {};
}

Failure Char::read(Value&& v, type& out, NumberWording w) {
  const std::string* s = v.if_string();
  if (!s) return invalid_type(describe_found(v, w), "a character");
  const long cp = single_scalar(*s);
  if (cp < 0) return invalid_value("string " + quote_for_error(*s), "a character");
  out = static_cast<char32_t>(cp);
  return {};
}

Failure StringMap::read(Reader& r, type& out) {
  const int c = r.skip_ws();
  if (c < 0) return r.error_next("EOF while parsing a value");
  if (c == 'n') {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    out.clear();
    return {};
  }
  if (c != '{') return r.invalid_type_here(kExpected);
  if (auto f = r.enter()) return f;
  Object members;
  Failure err;
  bool first = true;
  bool has = false;
  std::string_view key_view;
  for (;;) {
    if ((err = r.next_key(first, has, key_view)) || !has) break;
    std::string key(key_view);
    if ((err = r.object_colon())) break;
    Value item;
    if ((err = r.read_value(item))) break;
    members.insert(std::move(key), std::move(item));
  }
  r.leave();
  if (err) return err;
  if (auto f = r.end_object()) return f;
  return read(Value(std::move(members)), out, r.number_wording());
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
