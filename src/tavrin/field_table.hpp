#pragma once
// Internal to tavrin: the shorthands the field tables of the wire records
// (their json::Schema specialisations) are written with, and the number
// wording of the records' read errors.
#include "json/record.hpp"

namespace tavrin {

inline constexpr json::NumberWording kWording = json::NumberWording::Plain;

namespace field_table {

using json::Presence;
namespace k = json::kind;
using Text = k::Text;
using OptText = k::Opt<k::Text>;
using I64 = k::I64;
using OptI64 = k::Opt<k::I64>;
template <class R>
using Rec = k::Record<R>;
template <class R>
using OptRec = k::Opt<k::Record<R>>;

inline constexpr Presence kRequired = Presence::Required;
inline constexpr Presence kDefaulted = Presence::Defaulted;
inline constexpr Presence kOptional = Presence::Optional;
inline constexpr Presence kOptDefault = Presence::OptionalDefaulted;

}  // namespace field_table
}  // namespace tavrin
