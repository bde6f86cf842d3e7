#pragma once
// Internal to tavrin: the shorthands the field tables of the wire records
// (their json::Schema specialisations) are written with, and the number
// wording of the records' read errors.
#include <utility>

#include "json/record.hpp"
#include "tavrin/records.hpp"

namespace tavrin {

inline constexpr json::NumberWording kWording = json::NumberWording::Plain;

namespace field_table {

using json::Presence;
namespace k = json::kind;
using Text = k::Text;
using OptText = k::Opt<k::Text>;
using I64 = k::I64;
using OptI64 = k::Opt<k::I64>;
// A record nested in another, read from a parsed value through its own
// from-value reader (so a nested member and the same record read alone take
// one path); read from text by its schema.
template <class R, Read<R> (*FromValue)(json::Value)>
struct Nested {
  using type = R;
  static json::Failure read(json::Reader& r, type& out) { return json::read_record<R>(r, out); }
  // The records' readers all word numbers as `kWording`.
  static json::Failure read(json::Value&& v, type& out, json::NumberWording) {
    auto got = FromValue(std::move(v));
    if (!got) return std::move(got.error());
    out = std::move(*got);
    return {};
  }
};
template <class R, Read<R> (*FromValue)(json::Value)>
using OptNested = k::Opt<Nested<R, FromValue>>;

inline constexpr Presence kRequired = Presence::Required;
inline constexpr Presence kDefaulted = Presence::Defaulted;
inline constexpr Presence kOptional = Presence::Optional;
inline constexpr Presence kOptDefault = Presence::OptionalDefaulted;

}  // namespace field_table
}  // namespace tavrin
