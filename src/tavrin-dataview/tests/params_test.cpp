/*
 * Pins the exact envelope and bytes of the tool calls sent to the service. tool_call turns a
 * source, a request kind and a JSON parameters value into a RestRequest, and the parameter helpers
 * build that inner value for each kind. values_spec makes the view that finds the distinct values
 * of one field, and request_body wraps its JSON for a data request. Bodies are compared as literal
 * text, so a change in member order or escaping fails here even if the JSON still means the same.
 */
#include "tavrin-dataview/params.hpp"

#include <gtest/gtest.h>

#include "json/json.hpp"

namespace tavrin_dataview::wire {
namespace {

TEST(ToolCall, RequestFieldsAndEnvelope) {
  const auth::RestRequest r = tool_call(ToolSource::Keld, RequestKind::AvailableTypes, json::Value(json::Object{}));
  EXPECT_EQ(r.method, auth::RestMethod::Post);
  EXPECT_EQ(r.path, "/api/mcp");
  EXPECT_TRUE(r.query.empty());
  EXPECT_FALSE(r.raw);
  EXPECT_EQ(r.priority, 1);
  // Stops the test when no timeout is set, because the next line dereferences it.
  ASSERT_TRUE(r.timeout);
  EXPECT_EQ(*r.timeout, std::chrono::seconds(630));
  // The empty parameters object is present, not null or left out.
  EXPECT_EQ(r.body, R"({"serviceName":"Keld:dataview:availableTypes","parameters":{}})");
}

// One row of the table: the three inputs of tool_call and the whole body expected from them. The
// label is printed only when a body differs.
struct ParamCase {
  const char* what;
  ToolSource source;
  RequestKind kind;
  json::Value params;
  const char* body;
};

TEST(ToolCall, ParametersPerSourceAndKind) {
  const ParamCase cases[] = {
      {"keld fields", ToolSource::Keld, RequestKind::AvailableFields, fields_parameters(ToolSource::Keld, "Trade"),
       R"({"serviceName":"Keld:dataview:availableFields","parameters":{"requestBody":{"dataType":"Trade"}}})"},
      {"vask fields", ToolSource::Vask, RequestKind::AvailableFields, fields_parameters(ToolSource::Vask, "Trade"),
       R"({"serviceName":"vaskAvailableFields","parameters":{"type":"Trade"}})"},
      {"properties", ToolSource::Keld, RequestKind::AvailableProperties, properties_parameters("T"),
       R"({"serviceName":"Keld:dataview:availableProperties","parameters":{"requestBody":{"dataType":"T","includeValues":true}}})"},
      {"roles", ToolSource::Keld, RequestKind::AvailableRoles, data_type_parameters("T"),
       R"({"serviceName":"Keld:dataview:availableRoles","parameters":{"requestBody":{"dataType":"T"}}})"},
      {"defaults", ToolSource::Keld, RequestKind::DefaultDataViewSpecs, defaults_parameters("T", "r\"1"),
       R"({"serviceName":"Keld:dataview:defaultDataViewSpecs","parameters":{"requestBody":{"dataType":"T","roleId":"r\"1"}}})"},
      {"escapes", ToolSource::Keld, RequestKind::AvailableRoles, data_type_parameters("a\\b\n\x01"),
       R"({"serviceName":"Keld:dataview:availableRoles","parameters":{"requestBody":{"dataType":"a\\b\n\u0001"}}})"},
  };
  for (const ParamCase& c : cases) {
    EXPECT_EQ(tool_call(c.source, c.kind, c.params).body, c.body) << c.what;
  }
}

TEST(ValuesSpec, CountsOneFieldUnderACopyOfTheDataSpec) {
  dataview::DataSpec data;
  data.type = "Trade";
  data.user_id = "u1";
  // Inserted as zeta then alpha, yet the expected body lists alpha first: the order of insertion
  // must not reach the text.
  data.properties.emplace("zeta", dataview::PropertyValue{dataview::PropertyValue::Vanilla{"z"}});
  data.properties.emplace("alpha", dataview::PropertyValue{dataview::PropertyValue::Year{"2024"}});
  const dataview::DataViewSpec spec = values_spec(data, "desk");
  // Two builds from the same input must be equal. replay_test.cpp relies on this when it stores a
  // capture under the text of a values_spec and expects request_values to find it again.
  EXPECT_EQ(spec, values_spec(data, "desk"));
  const auth::RestRequest r = tool_call(ToolSource::Keld, RequestKind::RequestData, request_body(spec.write_json()));
  EXPECT_EQ(r.body,
            R"({"serviceName":"Keld:dataview:requestData","parameters":{"requestBody":{"name":"Distinct values of desk",)"
            R"("description":"Value discovery for desk","category":"discovery","dataSpec":{"type":"Trade","userId":"u1",)"
            R"("properties":{"alpha":{"year":"2024"},"zeta":{"value":"z"}}},"rowGroupings":[{"id":"desk"}],)"
            R"("columnGroupings":[],"columns":[{"id":"desk","aggregationType":"COUNT"}],"pivotColumns":[]}}})");
  // The value is the compact text of the view, byte for byte.
  std::string text;
  spec.write_text(text);
  EXPECT_NE(r.body->find(text), std::string::npos);

  // An empty data spec and an empty field id are not refused: the view still has its one grouping
  // and one counted column, both with an empty id.
  const dataview::DataViewSpec empty = values_spec(dataview::DataSpec{}, "");
  EXPECT_EQ(empty.name, "Distinct values of ");
  EXPECT_EQ(empty.row_groupings.at(0).id, "");
  EXPECT_EQ(empty.columns.at(0).id, "");
}

}  // namespace
}  // namespace tavrin_dataview::wire
