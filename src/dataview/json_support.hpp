#pragma once
// Internal to dataview: the field kinds of the view records that the JSON
// layer does not offer (its general kinds, `json::DocumentWriter`,
// `json::into_document` and `json::check_utf8` serve the rest):
//
//   Open       an open enumeration read from its wire text
//   WidthMap   column widths, a null width reading as none
//   write_texts  a list of texts as an array, through `json::Writer` or
//              `json::DocumentWriter`
//
// and the number wording of the view records' read errors (`kWording`).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace dataview {

inline constexpr auto kWording = json::NumberWording::Detailed;

}  // namespace dataview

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

// A map of column widths. A null width (written by earlier builds for a
// width that was not finite) reads as no width for that column.
struct WidthMap {
  using type = std::map<std::string, float>;
  static Failure read(Reader& r, type& out);
  static Failure read(Value&& v, type& out, NumberWording w);
};

}  // namespace dataview::kinds

namespace dataview::detail {

// `W` is json::Writer or json::DocumentWriter.
template <class W>
void write_texts(W& w, const std::vector<std::string>& list) {
  w.begin_array();
  for (const std::string& s : list) w.string(s);
  w.end_array();
}

}  // namespace dataview::detail
