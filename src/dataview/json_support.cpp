/*
 * Reads column widths into a map, from a token reader or from a parsed value, under one rule: a
 * number sets or replaces the key's width and a null removes it. Widths already in `out` stay
 * unless the input names them.
 */
#include "dataview/json_support.hpp"

namespace dataview::kinds {

Failure WidthMap::read(Reader& r, type& out) {
  return json::read_members(r, "a map", [&](std::string key) -> Failure {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    if (was_null) {
      // A later null takes back an earlier width, as a later number would
      // replace it.
      out.erase(key);
      return {};
    }
    float width = 0;
    // A bad width ends the read at once, and widths stored before it remain in `out`.
    if (auto f = json::kind::FiniteF32::read(r, width)) return f;
    out.insert_or_assign(std::move(key), width);
    return {};
  });
}

Failure WidthMap::read(Value&& v, type& out, NumberWording w) {
  json::Object* o = v.if_object();
  if (!o) return json::invalid_type(json::describe_found(v, w), "a map");
  for (json::Member& m : o->take_members()) {
    if (m.value.is_null()) {
      out.erase(m.key);
      continue;
    }
    float width = 0;
    if (auto f = json::kind::FiniteF32::read(std::move(m.value), width, w)) return f;
    out.insert_or_assign(std::move(m.key), width);
  }
  return {};
}

}  // namespace dataview::kinds
