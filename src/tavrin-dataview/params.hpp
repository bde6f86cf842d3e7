#pragma once
// The tool call of one data service request: its parameters per (source,
// kind), the value discovery specification of a field, the envelope and the
// REST request that carries it.
//
// Pure builders with no state; they run on the thread of the machine's
// request operations. Equal inputs render byte-identical bodies: the capture
// and replay stores key on those texts.
#include <string_view>

#include "auth/rest.hpp"
#include "dataview/spec.hpp"
#include "json/value.hpp"
#include "tavrin-dataview/tools.hpp"

namespace tavrin_dataview::wire {

inline constexpr std::string_view kToolPath = "/api/mcp";
// A tool call may run long on the service side; this replaces the REST
// client's default time-out for every tool call.
inline constexpr std::chrono::seconds kToolTimeout{630};
// The machine raises catalogue and values calls to this priority; data calls
// keep the builder's 1.
inline constexpr std::uint8_t kCataloguePriority = 2;

// POST "/api/mcp" with {"serviceName":tool name,"parameters":parameters},
// text reply, priority 1, time-out 630 s. Consumes the parameters.
auth::RestRequest tool_call(ToolSource source, RequestKind kind, json::Value parameters);

// {"requestBody": value}.
json::Value request_body(json::Value value);

// Vask: {"type": T}; Keld: {"requestBody":{"dataType": T}}.
json::Value fields_parameters(ToolSource source, std::string_view data_type);

// {"requestBody":{"dataType": T}} (roles) and with "includeValues":true
// (properties) and "roleId" (defaults): the Keld catalogue parameters.
json::Value data_type_parameters(std::string_view data_type);
json::Value properties_parameters(std::string_view data_type);
json::Value defaults_parameters(std::string_view data_type, std::string_view role);

// The specification asking for the distinct values of `field_id` under
// `data`: one row grouping on the field and one COUNT column of it.
dataview::DataViewSpec values_spec(const dataview::DataSpec& data, std::string_view field_id);

}  // namespace tavrin_dataview::wire
