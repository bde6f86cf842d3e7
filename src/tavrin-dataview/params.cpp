/*
 * Turns one data service question into a request in two steps: a parameter builder makes the JSON
 * tree, then `tool_call` puts it in the envelope under the tool name and renders the whole as the
 * body. The nested forms go through `object_of` for the inner object and `request_body` for the
 * wrapper. Nothing is sent here.
 */
#include "tavrin-dataview/params.hpp"

#include <fmt/format.h>

#include "json/writer.hpp"

namespace tavrin_dataview::wire {

namespace {

json::Value object_of(std::initializer_list<std::pair<std::string_view, json::Value>> members) {
  json::Object o;
  // Copies, since the elements of an initializer list are const and cannot be moved from;
  // insertion follows the order of the call.
  for (const auto& [key, value] : members) o.insert(std::string(key), value);
  return json::Value(std::move(o));
}

}  // namespace

auth::RestRequest tool_call(ToolSource source, RequestKind kind, json::Value parameters) {
  json::Object envelope;
  envelope.insert("serviceName", json::Value(tool_name(source, kind)));
  envelope.insert("parameters", std::move(parameters));
  auth::RestRequest request;
  request.method = auth::RestMethod::Post;
  request.path = std::string(kToolPath);
  request.body = json::to_text(json::Value(std::move(envelope)));
  request.raw = false;
  request.priority = 1;
  request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kToolTimeout);
  return request;
}

json::Value request_body(json::Value value) {
  json::Object o;
  o.insert("requestBody", std::move(value));
  return json::Value(std::move(o));
}

json::Value fields_parameters(ToolSource source, std::string_view data_type) {
  if (source == ToolSource::Vask) return object_of({{"type", json::Value(data_type)}});
  return data_type_parameters(data_type);
}

json::Value data_type_parameters(std::string_view data_type) {
  return request_body(object_of({{"dataType", json::Value(data_type)}}));
}

json::Value properties_parameters(std::string_view data_type) {
  return request_body(object_of({{"dataType", json::Value(data_type)}, {"includeValues", json::Value(true)}}));
}

json::Value defaults_parameters(std::string_view data_type, std::string_view role) {
  return request_body(object_of({{"dataType", json::Value(data_type)}, {"roleId", json::Value(role)}}));
}

dataview::DataViewSpec values_spec(const dataview::DataSpec& data, std::string_view field_id) {
  dataview::FieldSpec counted = dataview::FieldSpec(std::string(field_id));
  // Set on the column's object alone; the row grouping below is built afresh and stays a plain
  // field.
  counted.aggregation_type = dataview::AggregationType::Count;
  dataview::DataViewSpec spec;
  // `replay.cpp` looks this specification up by its text, so changing a member which that text
  // carries makes existing captures miss.
  spec.name = fmt::format("Distinct values of {}", field_id);
  spec.description = fmt::format("Value discovery for {}", field_id);
  spec.category = "discovery";
  spec.data_spec = data;
  spec.row_groupings.push_back(dataview::FieldSpec(std::string(field_id)));
  spec.columns.push_back(std::move(counted));
  return spec;
}

}  // namespace tavrin_dataview::wire
