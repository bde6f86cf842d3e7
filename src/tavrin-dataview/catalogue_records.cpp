/*
 * Turns the JSON text of a catalogue reply into typed entries. The schemas tie each JSON member
 * name to a field of a plain record, and read_reply uses them to read a whole text into that
 * record or to give one prefixed error. The types, roles and properties decoders then convert item
 * by item, dropping entries without a key and filling in missing names, while fields and default
 * specifications are moved out as read. Nothing is shared between calls.
 */
#include "tavrin-dataview/catalogue_records.hpp"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "json/json.hpp"
#include "tavrin-dataview/view_kinds.hpp"

namespace tavrin_dataview::wire::catalogue {

// The members are optional so that an item lacking one still reads; whether it is kept is decided
// afterwards, in entry_texts.
struct DataTypeDto {
  std::optional<std::string> type;
  std::optional<std::string> name;
  std::optional<std::string> description;
};
struct RoleSpecDto {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> description;
};
struct PropertySpecDto {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> type;
  // Kept as raw JSON, since the values may be of any JSON type; decode_properties turns each into
  // text.
  std::vector<json::Value> values;
};
struct AvailableTypesResponseDto {
  std::vector<DataTypeDto> data_types;
};
struct AvailablePropertiesResponseDto {
  std::vector<PropertySpecDto> properties;
};
struct AvailableFieldsResponseDto {
  std::vector<dataview::FieldSpec> fields;
};
struct AvailableRolesResponseDto {
  std::vector<RoleSpecDto> roles;
};
struct DefaultDataViewSpecsResponseDto {
  std::vector<dataview::DataViewSpec> data_view_specs;
};

}  // namespace tavrin_dataview::wire::catalogue

namespace {
namespace c = tavrin_dataview::wire::catalogue;
namespace k = json::kind;
constexpr auto kOpt = json::Presence::Optional;
constexpr auto kDef = json::Presence::Defaulted;
using OptText = k::Opt<k::Text>;
}  // namespace

// A specialization must be declared before its first use instantiates the template, so the schemas
// stand above the decoders, and each record's schema above that of the reply that lists it.
template <>
struct json::Schema<c::DataTypeDto> {
  using R = c::DataTypeDto;
  static constexpr std::string_view name = "DataTypeDto";
  static constexpr std::array fields{json::field<OptText, &R::type>("type", kOpt),
                                     json::field<OptText, &R::name>("name", kOpt),
                                     json::field<OptText, &R::description>("description", kOpt)};
};
template <>
struct json::Schema<c::RoleSpecDto> {
  using R = c::RoleSpecDto;
  static constexpr std::string_view name = "RoleSpecDto";
  static constexpr std::array fields{json::field<OptText, &R::id>("id", kOpt),
                                     json::field<OptText, &R::name>("name", kOpt),
                                     json::field<OptText, &R::description>("description", kOpt)};
};
template <>
struct json::Schema<c::PropertySpecDto> {
  using R = c::PropertySpecDto;
  static constexpr std::string_view name = "PropertySpecDto";
  // The type of std::array is deduced from its elements, so all the json::field calls must give
  // one and the same type, whatever kind and member they name.
  static constexpr std::array fields{
      json::field<OptText, &R::id>("id", kOpt), json::field<OptText, &R::name>("name", kOpt),
      json::field<OptText, &R::description>("description", kOpt), json::field<OptText, &R::type>("type", kOpt),
      json::field<k::List<k::Any>, &R::values>("values", kDef)};
};
template <>
struct json::Schema<c::AvailableTypesResponseDto> {
  using R = c::AvailableTypesResponseDto;
  static constexpr std::string_view name = "AvailableTypesResponseDto";
  // The JSON name and the member name are independent: "dataTypes" on the wire lands in
  // data_types. Renaming the member is harmless, while changing the string changes what is read.
  static constexpr std::array fields{
      json::field<k::List<k::Record<c::DataTypeDto>>, &R::data_types>("dataTypes", kDef)};
};
template <>
struct json::Schema<c::AvailablePropertiesResponseDto> {
  using R = c::AvailablePropertiesResponseDto;
  static constexpr std::string_view name = "AvailablePropertiesResponseDto";
  static constexpr std::array fields{
      json::field<k::List<k::Record<c::PropertySpecDto>>, &R::properties>("properties", kDef)};
};
template <>
struct json::Schema<c::AvailableFieldsResponseDto> {
  using R = c::AvailableFieldsResponseDto;
  static constexpr std::string_view name = "AvailableFieldsResponseDto";
  // The elements are read straight into dataview::FieldSpec through the shared view kinds, which
  // is why decode_fields has nothing left to convert.
  static constexpr std::array fields{json::field<k::List<tavrin_dataview::wire::kinds::Field>, &R::fields>("fields", kDef)};
};
template <>
struct json::Schema<c::AvailableRolesResponseDto> {
  using R = c::AvailableRolesResponseDto;
  static constexpr std::string_view name = "AvailableRolesResponseDto";
  static constexpr std::array fields{json::field<k::List<k::Record<c::RoleSpecDto>>, &R::roles>("roles", kDef)};
};
template <>
struct json::Schema<c::DefaultDataViewSpecsResponseDto> {
  using R = c::DefaultDataViewSpecsResponseDto;
  static constexpr std::string_view name = "DefaultDataViewSpecsResponseDto";
  // Like the fields reply, this uses the shared kind for whole specifications, so there is no
  // record of its own for the elements.
  static constexpr std::array fields{
      json::field<k::List<tavrin_dataview::wire::kinds::Spec>, &R::data_view_specs>("dataViewSpecs", kDef)};
};

namespace tavrin_dataview::wire {

namespace {

// R picks the schema and `prefix` names the reply in the error. For the prefix "availableRoles" an
// error reads "availableRoles: " followed by the reader's own text.
template <class R>
std::expected<R, std::string> read_reply(std::string_view text, std::string_view prefix) {
  auto read = json::record_from_text<R>(text, json::NumberWording::Plain);
  if (!read) return std::unexpected(fmt::format("{}: {}", prefix, read.error().display()));
  return std::move(*read);
}

// An empty string counts as absent, the same as a member that was not given.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The key and name of a catalogue entry; false when the item has no key.
bool entry_texts(std::optional<std::string>& key, std::optional<std::string>& name, std::string& key_out,
                 std::string& name_out) {
  // Without a key the outputs stay untouched and the caller skips the item; one such entry does
  // not fail the rest of the reply.
  if (!present(key)) return false;
  key_out = std::move(*key);
  // The key has been moved out of `key` by now, so the fallback must read key_out. An item with id
  // "desk" and no name, or an empty one, gets the name "desk".
  name_out = present(name) ? std::move(*name) : key_out;
  return true;
}

}  // namespace

std::expected<std::vector<DataTypeEntry>, std::string> decode_types(std::string_view text) {
  auto read = read_reply<catalogue::AvailableTypesResponseDto>(text, "availableTypes");
  if (!read) return std::unexpected(std::move(read.error()));
  std::vector<DataTypeEntry> out;
  // Items are taken by non-const reference because their strings are moved into the entries;
  // `read` is not used again afterwards. Kept entries stay in reply order, and duplicate keys are
  // not merged.
  for (auto& item : read->data_types) {
    DataTypeEntry e;
    if (!entry_texts(item.type, item.name, e.type, e.name)) continue;
    if (present(item.description)) e.description = std::move(*item.description);
    out.push_back(std::move(e));
  }
  return out;
}

// Works as decode_types does, with the role's id as the key.
std::expected<std::vector<RoleEntry>, std::string> decode_roles(std::string_view text) {
  auto read = read_reply<catalogue::AvailableRolesResponseDto>(text, "availableRoles");
  if (!read) return std::unexpected(std::move(read.error()));
  std::vector<RoleEntry> out;
  for (auto& item : read->roles) {
    RoleEntry e;
    if (!entry_texts(item.id, item.name, e.id, e.name)) continue;
    if (present(item.description)) e.description = std::move(*item.description);
    out.push_back(std::move(e));
  }
  return out;
}

std::expected<std::vector<PropertyEntry>, std::string> decode_properties(std::string_view text) {
  auto read = read_reply<catalogue::AvailablePropertiesResponseDto>(text, "availableProperties");
  if (!read) return std::unexpected(std::move(read.error()));
  std::vector<PropertyEntry> out;
  for (auto& item : read->properties) {
    PropertyEntry e;
    if (!entry_texts(item.id, item.name, e.id, e.name)) continue;
    if (present(item.description)) e.description = std::move(*item.description);
    // Unlike the key, a missing type does not drop the property; it becomes an empty string.
    e.type = item.type.value_or(std::string());
    e.values.reserve(item.values.size());
    // Strings are taken as they are, because their JSON text would carry quotes and escapes: "EUR"
    // gives EUR. Other values become their JSON text, so true gives the four letters true.
    for (const json::Value& v : item.values) e.values.push_back(v.is_string() ? v.as_string() : json::to_text(v));
    out.push_back(std::move(e));
  }
  return out;
}

std::expected<std::vector<dataview::FieldSpec>, std::string> decode_fields(std::string_view text) {
  auto read = read_reply<catalogue::AvailableFieldsResponseDto>(text, "availableFields");
  if (!read) return std::unexpected(std::move(read.error()));
  // Moves the list out of the record, so the specifications are not copied.
  return std::move(read->fields);
}

std::expected<std::vector<dataview::DataViewSpec>, std::string> decode_defaults(std::string_view text) {
  // The prefix is the start of the error text that callers see, and it differs from the JSON
  // member name "dataViewSpecs".
  auto read = read_reply<catalogue::DefaultDataViewSpecsResponseDto>(text, "defaultDataViewSpecs");
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(read->data_view_specs);
}

}  // namespace tavrin_dataview::wire
