#pragma once
// The Data tab's model: one editor row per request property of the chosen
// data type, built from the catalogue's property definitions and the
// draft's data spec; the check of a typed number; setting one property.
//
// Pure functions, called on the frame thread when the dialog re-syncs its
// Data tab, paints a text editor or commits a value.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dataview/catalogue.hpp"
#include "dataview/spec.hpp"

namespace dataview {

// The data of each kind of property row, with its current value.
namespace property_kind {
struct CheckData {
  bool on = false;
  friend bool operator==(const CheckData&, const CheckData&) = default;
};
struct ChoiceData {
  std::vector<std::string> values;  // the allowed values
  std::optional<std::string> current;
  friend bool operator==(const ChoiceData&, const ChoiceData&) = default;
};
struct TextData {
  std::uint8_t number_flag = 0;  // 1 integer, 2 decimal, 0 any text
  std::string current;
  friend bool operator==(const TextData&, const TextData&) = default;
};
struct ListData {
  std::vector<std::string> current;
  std::vector<std::string> allowed;
  friend bool operator==(const ListData&, const ListData&) = default;
};
struct DateData {
  std::string current;
  friend bool operator==(const DateData&, const DateData&) = default;
};
struct DateRangeData {
  std::string from;
  std::string to;
  friend bool operator==(const DateRangeData&, const DateRangeData&) = default;
};
struct UnsupportedData {
  std::string type;  // shown as it is
  friend bool operator==(const UnsupportedData&, const UnsupportedData&) = default;
};

}  // namespace property_kind

// How a property is edited, chosen by its definition's type text.
struct PropertyKind {
  enum Kind : std::uint8_t { Check = 0, Choice = 1, Text = 2, List = 3, Date = 4, DateRange = 5, Unsupported = 6 };

  using CheckData = property_kind::CheckData;
  using ChoiceData = property_kind::ChoiceData;
  using TextData = property_kind::TextData;
  using ListData = property_kind::ListData;
  using DateData = property_kind::DateData;
  using DateRangeData = property_kind::DateRangeData;
  using UnsupportedData = property_kind::UnsupportedData;

  // Indexed by `Kind`.
  std::variant<CheckData, ChoiceData, TextData, ListData, DateData, DateRangeData, UnsupportedData> data;

  Kind kind() const { return static_cast<Kind>(data.index()); }

  // Whether a text typed into a `Text` row may be stored: empty always;
  // flag 1 an optional sign and digits within 64 bits; flag 2 a decimal
  // number (sign, digits, fraction, exponent; inf, infinity, nan in any
  // case); any other flag anything.
  static bool accepts(std::uint8_t number_flag, std::string_view text);

  friend bool operator==(const PropertyKind&, const PropertyKind&) = default;
};

struct PropertyRow {
  std::string id;
  std::string label;
  std::optional<std::string> description;
  PropertyKind kind;

  // The row of one definition with its current value from `properties`.
  static PropertyRow build(const PropertySpecDto& definition,
                           const std::map<std::string, PropertyValue>& properties);
  friend bool operator==(const PropertyRow&, const PropertyRow&) = default;
};

struct PropertyRows {
  std::vector<PropertyRow> ordered;  // claimed by the order list
  std::vector<PropertyRow> others;   // date ranges, dates, plain (by label), unsupported
  std::vector<PropertyRow> lists;    // by label
  friend bool operator==(const PropertyRows&, const PropertyRows&) = default;
};

// An entry of the order list: a property id, or a type text claiming every
// property of that type.
struct PropertyOrder {
  enum class By : std::uint8_t { Id, Type };
  By by = By::Id;
  std::string text;
};

PropertyRows property_rows(std::span<const PropertySpecDto> definitions, const DataSpec& data_spec,
                           std::span<const PropertyOrder> order);

// A copy of the data spec with the property set, or removed when no value
// is given.
DataSpec with_property(const DataSpec& data_spec, std::string_view id, std::optional<PropertyValue> value);

}  // namespace dataview
