#include "json/record.hpp"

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
  out.reserve(o->size());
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
