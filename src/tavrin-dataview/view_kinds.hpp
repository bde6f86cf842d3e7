#pragma once
// The record kinds through which the service's replies hold view fields and
// view specifications: each is read by the view specification's own
// readers, so a data reply and a catalogue reply accept and refuse the same
// texts with the same error texts.
//
// Pure; read on any thread.
#include <expected>
#include <utility>

#include "dataview/spec.hpp"
#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavrin_dataview::wire::kinds {

// The read value moved into `out`, or the reader's failure.
template <class T, class E>
json::Failure adopt(std::expected<T, E>&& read, T& out) {
  if (!read) return std::move(read.error());
  out = std::move(*read);
  return {};
}

// A view field, read by the view specification's own reader.
struct Field {
  using type = dataview::FieldSpec;
  static json::Failure read(json::Reader& r, type& out) { return adopt(dataview::FieldSpec::from_str(r), out); }
  static json::Failure read(json::Value&& v, type& out, json::NumberWording) {
    return adopt(dataview::FieldSpec::from_value(std::move(v)), out);
  }
};

// A view specification: buffered (levels counted) and read by the
// specification's document reader.
struct Spec {
  using type = dataview::DataViewSpec;
  static json::Failure read(json::Reader& r, type& out) {
    json::Value buffered;
    if (auto f = r.read_value(buffered)) return f;
    return read(std::move(buffered), out, json::NumberWording::Plain);
  }
  static json::Failure read(json::Value&& v, type& out, json::NumberWording) {
    return adopt(dataview::DataViewSpec::from_value(std::move(v)), out);
  }
};

}  // namespace tavrin_dataview::wire::kinds
