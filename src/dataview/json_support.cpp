#include "dataview/json_support.hpp"

#include "os/env.hpp"

namespace dataview::detail {

void DocWriter::put(json::Value v) {
  if (stack_.empty()) {
    root_ = std::move(v);
    return;
  }
  json::Value& top = stack_.back().value;
  if (json::Array* a = top.if_array()) {
    a->push_back(std::move(v));
  } else {
    top.as_object().insert(std::move(key_), std::move(v));
    key_.clear();
  }
}

void DocWriter::close() {
  Open done = std::move(stack_.back());
  stack_.pop_back();
  key_ = std::move(done.key);
  put(std::move(done.value));
}

json::Value into_document(json::Value buffered) {
  // Buffered values come from the reader, whose nesting limit bounds this
  // recursion.
  if (json::Array* a = buffered.if_array()) {
    for (json::Value& item : *a) item = into_document(std::move(item));
    return buffered;
  }
  json::Object* o = buffered.if_object();
  if (!o) return buffered;
  json::Object out;
  for (json::Member& m : o->take_members()) out.insert(std::move(m.key), into_document(std::move(m.value)));
  return json::Value(std::move(out));
}

json::Failure check_utf8(const json::Value& v) {
  std::vector<const json::Value*> todo{&v};
  while (!todo.empty()) {
    const json::Value* at = todo.back();
    todo.pop_back();
    switch (at->kind()) {
      case json::Kind::String:
        if (!os::is_valid_utf8(at->as_string())) return json::Error{"invalid unicode code point"};
        break;
      case json::Kind::Array:
        for (const json::Value& item : at->as_array()) todo.push_back(&item);
        break;
      case json::Kind::Object:
        for (const json::Member& m : at->as_object()) {
          if (!os::is_valid_utf8(m.key)) return json::Error{"invalid unicode code point"};
          todo.push_back(&m.value);
        }
        break;
      default:
        break;
    }
  }
  return {};
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace dataview::detail

namespace dataview::kinds {

Failure WidthMap::read(Reader& r, type& out) {
  const int c = r.skip_ws();
  if (c < 0) return r.error_next("EOF while parsing a value");
  if (c != '{') return r.invalid_type_here("a map");
  if (auto f = r.enter()) return f;
  Failure err;
  bool first = true;
  bool has = false;
  std::string_view key_view;
  for (;;) {
    if ((err = r.next_key(first, has, key_view)) || !has) break;
    std::string key(key_view);
    if ((err = r.object_colon())) break;
    bool was_null = false;
    if ((err = r.read_null(was_null))) break;
    if (was_null) {
      // A later null takes back an earlier width, as a later number would
      // replace it.
      out.erase(key);
      continue;
    }
    float width = 0;
    if ((err = FiniteF32::read(r, width))) break;
    out.insert_or_assign(std::move(key), width);
  }
  r.leave();
  Failure end = r.end_object();
  if (err) return r.fix(std::move(*err));
  return end;
}

}  // namespace dataview::kinds
