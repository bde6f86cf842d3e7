#pragma once
// The five catalogue replies of the data service and their decoders.
//
// Each reply text is read whole on its own (the envelope is read before, by
// `decode_tool_reply`); a text that fails to read yields one error text with
// the reply's prefix ("availableTypes: ..."), never a partial list. Pure
// functions; the machine runs them on its owner's thread, the replay machine
// on its caller's.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/catalogue.hpp"
#include "dataview/spec.hpp"

namespace tavrin_dataview {

// The converted entries: the key never empty, the name the key when the
// reply gave none, an empty description meaning none.
using DataTypeEntry = dataview::DataTypeDto;
using RoleEntry = dataview::RoleSpecDto;
using PropertyEntry = dataview::PropertySpecDto;
using CatalogueResult = dataview::CatalogueReply;

namespace wire {

std::expected<std::vector<DataTypeEntry>, std::string> decode_types(std::string_view text);
std::expected<std::vector<RoleEntry>, std::string> decode_roles(std::string_view text);
std::expected<std::vector<PropertyEntry>, std::string> decode_properties(std::string_view text);
// Read as they come (no conversion): "availableFields: {}" and
// "defaultDataViewSpecs: {}" on failure.
std::expected<std::vector<dataview::FieldSpec>, std::string> decode_fields(std::string_view text);
std::expected<std::vector<dataview::DataViewSpec>, std::string> decode_defaults(std::string_view text);

}  // namespace wire
}  // namespace tavrin_dataview
