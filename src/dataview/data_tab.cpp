/*
 * Turns property definitions and the values stored for them into editor rows, and puts one edited
 * value back into a data spec. `property_rows` passes each definition once through
 * `PropertyRow::build`, first for the rows the order list claims, then for the rest, which are
 * grouped by the kind that `build` chose. The number flag `build` puts into a text row is the one
 * `accepts` expects when typed text is checked. No state is kept between calls, and
 * `with_property` edits a copy, so the caller's spec stays as it was.
 */
#include "dataview/data_tab.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "dataview/text_order.hpp"

namespace dataview {

namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One checked reading of a number: `from_chars` on the text after one
// optional sign, with our own rules for what it may hold (no "+" it does not
// take, no "nan(...)", no white space).
bool decimal_text(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // A second sign is refused here because `from_chars` takes a minus itself, so "+-5" would
  // otherwise pass as -5.
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  // The words must be matched before the character loop, which refuses their letters.
  if (ascii_iequals(text, "inf") || ascii_iequals(text, "infinity") || ascii_iequals(text, "nan")) return true;
  // Only digits, one point, and an exponent of digits with an optional sign.
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    if (!ok) return false;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // `from_chars` stops at the first character it cannot use: "1.2.3" ends after "1.2" and "1e"
  // after "1", so both are refused.
  if (end != text.data() + text.size()) return false;
  return ec == std::errc() || ec == std::errc::result_out_of_range;  // too large reads as infinity
}

bool integer_text(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  // The minus is dropped only for the digit check and stays in `text`, so the lowest 64-bit value
  // still parses. After a plus it is not dropped, which makes "+-5" fail.
  const std::string_view digits = !plus && !text.empty() && text.front() == '-' ? text.substr(1) : text;
  if (!all_digits(digits)) return false;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Unlike decimals, a value out of range is refused: 9223372036854775807 passes,
  // 9223372036854775808 does not.
  return ec == std::errc() && end == text.data() + text.size();
}

// Null both when the id is absent and when its value holds another alternative, so callers treat a
// mismatched value as unset. The pointer refers into the map.
template <class T>
const T* value_as(const std::map<std::string, PropertyValue>& properties, const std::string& id) {
  auto it = properties.find(id);
  return it == properties.end() ? nullptr : std::get_if<T>(&it->second.value);
}

// The five groups the unclaimed rows fall into, in the order they are shown.
enum Group { kDateRanges, kDates, kPlain, kUnsupported, kLists };

Group group_of(const PropertyKind& k) {
  switch (k.kind()) {
    case PropertyKind::DateRange:
      return kDateRanges;
    case PropertyKind::Date:
      return kDates;
    case PropertyKind::List:
      return kLists;
    case PropertyKind::Unsupported:
      return kUnsupported;
    default:
      return kPlain;
  }
}

void sort_by_label(std::vector<PropertyRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const PropertyRow& a, const PropertyRow& b) {
    return text::less_ignoring_case(a.label, b.label);
  });
}

}  // namespace

bool PropertyKind::accepts(std::uint8_t number_flag, std::string_view text) {
  if (text.empty()) return true;
  if (number_flag == 2) return decimal_text(text);
  if (number_flag == 1) return integer_text(text);
  return true;
}

PropertyRow PropertyRow::build(const PropertySpecDto& d, const std::map<std::string, PropertyValue>& properties) {
  PropertyRow row{d.id, d.name, d.description, {}};
  const auto* vanilla = value_as<PropertyValue::Vanilla>(properties, d.id);
  // Plain strings count here too; the flag below tells them from numbers.
  const bool number_type = d.type == "int" || d.type == "string" || d.type == "double";
  if (d.type == "boolean") {
    row.kind.data = PropertyKind::CheckData{vanilla && ascii_iequals(vanilla->value, "true")};
  } else if (d.type == "enum" || (number_type && !d.values.empty())) {
    // Tested before the text branch, so an "int" with listed values becomes a choice. No current
    // value stays distinct from a stored empty text.
    row.kind.data = PropertyKind::ChoiceData{d.values, vanilla ? std::optional(vanilla->value) : std::nullopt};
  } else if (number_type) {
    const std::uint8_t flag = d.type == "int" ? 1 : d.type == "double" ? 2 : 0;
    row.kind.data = PropertyKind::TextData{flag, vanilla ? vanilla->value : std::string()};
  } else if (d.type.starts_with("list/")) {
    const auto* list = value_as<PropertyValue::List>(properties, d.id);
    row.kind.data = PropertyKind::ListData{list ? list->values : std::vector<std::string>{}, d.values};
  } else if (d.type == "date") {
    const auto* date = value_as<PropertyValue::Date>(properties, d.id);
    row.kind.data = PropertyKind::DateData{date ? date->as_of_date : std::string()};
  } else if (d.type == "date_range") {
    const auto* range = value_as<PropertyValue::DateRange>(properties, d.id);
    row.kind.data = range ? PropertyKind::DateRangeData{range->date_from, range->date_to} : PropertyKind::DateRangeData{};
  } else {
    row.kind.data = PropertyKind::UnsupportedData{d.type};
  }
  return row;
}

PropertyRows property_rows(std::span<const PropertySpecDto> definitions, const DataSpec& data_spec,
                           std::span<const PropertyOrder> order) {
  PropertyRows out;
  std::vector<bool> taken(definitions.size(), false);
  // The order list is the outer loop, so its sequence decides the rows. With a (int), b (date), c
  // (int) and the entries id c, type int, `ordered` is c, a and b goes to `others`.
  for (const PropertyOrder& entry : order) {
    for (std::size_t i = 0; i < definitions.size(); ++i) {
      if (taken[i]) continue;
      const std::string& key = entry.by == PropertyOrder::By::Id ? definitions[i].id : definitions[i].type;
      if (key != entry.text) continue;
      taken[i] = true;
      out.ordered.push_back(PropertyRow::build(definitions[i], data_spec.properties));
    }
  }
  // Indexed by `Group`, so the size must match its enumerators.
  std::vector<PropertyRow> groups[5];
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (taken[i]) continue;
    PropertyRow row = PropertyRow::build(definitions[i], data_spec.properties);
    groups[group_of(row.kind)].push_back(std::move(row));
  }
  // Only these two groups are sorted; the others keep definition order, as do equal labels.
  sort_by_label(groups[kPlain]);
  sort_by_label(groups[kLists]);
  for (int g : {kDateRanges, kDates, kPlain, kUnsupported}) {
    for (PropertyRow& r : groups[g]) out.others.push_back(std::move(r));
  }
  out.lists = std::move(groups[kLists]);
  return out;
}

DataSpec with_property(const DataSpec& data_spec, std::string_view id, std::optional<PropertyValue> value) {
  DataSpec out = data_spec;
  if (value) {
    out.properties.insert_or_assign(std::string(id), std::move(*value));
  } else {
    // Removing an id that is not set changes nothing.
    out.properties.erase(std::string(id));
  }
  return out;
}

}  // namespace dataview
