#pragma once
// The text road of a record's reader: one R read by its schema at the
// reader's position, the failure as the error (internal to tavrin). Include
// it after the json::Schema specialisations the reads need.
#include <expected>
#include <utility>

#include "json/record.hpp"
#include "tavrin/records.hpp"

namespace tavrin {

template <class R>
Read<R> read_record_at(json::Reader& r) {
  R out;
  if (auto f = json::read_record<R>(r, out)) return std::unexpected(std::move(*f));
  return out;
}

}  // namespace tavrin
