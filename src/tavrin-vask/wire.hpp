#pragma once
// The data store's tools over REST: the requests that call them and the
// readers of their replies, plus the readers of the data channels' frames.
//
// Builders take owned values and return a ready `auth::RestRequest` (POST
// "/api/mcp", priority 1, 630 s); readers take a reply or payload text and
// fill the store's model with lenient rules: a missing or mistyped member
// takes its stated default, only a payload that is not JSON is an error.
// Pure functions; they run on REST workers (decoders) and on the pump.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agentdata-model/records.hpp"
#include "agentdata-model/service.hpp"
#include "auth/rest.hpp"
#include "json/value.hpp"

namespace tavrin_vask {

inline constexpr std::string_view kWireLog = "tavrin_vask::wire";

using QueryArgs = agentdata::QueryPayload;
using ExecuteArgs = agentdata::ExecutePayload;
using ToolError = agentdata::StoreError;
using ToolErrorKind = agentdata::ErrorKind;

namespace execute_outcome {
struct Done {
  std::uint64_t affected = 0;
  std::optional<std::string> audit_batch;
  friend bool operator==(const Done&, const Done&) = default;
};
struct NeedsConfirm {
  std::uint64_t estimate = 0;
  std::string token;
  friend bool operator==(const NeedsConfirm&, const NeedsConfirm&) = default;
};
}  // namespace execute_outcome
using ExecuteOutcome = std::variant<execute_outcome::Done, execute_outcome::NeedsConfirm>;

struct DropOutcome {
  std::string schema;
  std::string file;
  std::string file_url;
  std::uint64_t audit_rows = 0;
  friend bool operator==(const DropOutcome&, const DropOutcome&) = default;
};

// A change announced on a data channel.
struct DataChange {
  std::string schema;
  std::optional<std::string> table;
  bool dropped = false;
  friend bool operator==(const DataChange&, const DataChange&) = default;
};

// The server's answer to one of the machine's subscribe frames.
struct SubscribeAnswer {
  std::string channel;
  bool accepted = false;
  std::string reason;  // refused only
  friend bool operator==(const SubscribeAnswer&, const SubscribeAnswer&) = default;
};

namespace wire {

inline constexpr std::string_view kToolPath = "/api/mcp";

// ---- tool calls ----
auth::RestRequest build_tool_call(std::string_view tool, json::Object parameters);
json::Value params_value(const std::vector<agentdata::Value>& params);
auth::RestRequest catalogue_call();
auth::RestRequest describe_call(const std::string& schema);
auth::RestRequest query_call(const QueryArgs& args);
auth::RestRequest explain_call(const QueryArgs& args);
auth::RestRequest execute_call(const ExecuteArgs& args);
auth::RestRequest history_call(const std::string& schema, const std::string& table, const std::string& row_id);
auth::RestRequest drop_schema_call(const std::string& schema, const std::optional<std::string>& token);

// ---- opening a reply ----
std::expected<std::string, ToolError> open_reply(const auth::RestOutcome& reply);
std::optional<ToolError> read_tool_error(std::string_view payload);

// ---- value rules ----
// A string unchanged, a number as its received text, true/false as text;
// none for null, arrays, objects and a missing value.
std::optional<std::string> value_text(const json::Value* v);

// ---- readers ----
std::expected<std::vector<agentdata::SchemaEntry>, ToolError> read_catalogue(std::string_view payload);
std::expected<ExecuteOutcome, ToolError> read_execute(std::string_view payload);
std::expected<std::string, ToolError> read_plan(std::string_view payload);
std::expected<DropOutcome, ToolError> read_drop(std::string_view payload, const std::string& asked_schema);
std::expected<agentdata::SchemaDescription, ToolError> read_definition(const std::string& asked_schema,
                                                                       std::string_view payload);
std::expected<agentdata::ResultPage, ToolError> read_page(std::string_view payload);
std::expected<std::vector<agentdata::HistoryEntry>, ToolError> read_history(std::string_view payload);

// Element readers (none: an element without a name, skipped).
std::optional<agentdata::TableDescription> read_table(const json::Value& v);
std::optional<agentdata::ViewDescription> read_view(const json::Value& v);
std::optional<agentdata::Column> read_column(const json::Value& v);
agentdata::ForeignKey read_foreign_key(const json::Value& v);
std::optional<agentdata::Index> read_index(const json::Value& v);
agentdata::Migration read_migration(const json::Value& v);
std::pair<std::string, agentdata::ColumnType> read_result_column(const json::Value& v, std::size_t position);
std::vector<agentdata::Value> read_row(const json::Value& v,
                                       const std::vector<std::pair<std::string, agentdata::ColumnType>>& columns);

// ---- data channel frames (type name and the frame's JSON text) ----
std::optional<DataChange> read_data_changed(std::string_view type, std::string_view body);
bool is_data_event(std::string_view type, std::string_view body);
std::optional<SubscribeAnswer> read_subscribe_reply(std::string_view type, std::string_view body);
// The same over the frame's reading (the session's `json::parse` of the
// text): the same answers, no pass over the text.
std::optional<DataChange> read_data_changed(std::string_view type, const json::Value& doc);
bool is_data_event(std::string_view type, const json::Value& doc);
std::optional<SubscribeAnswer> read_subscribe_reply(std::string_view type, const json::Value& doc);

// The first `n` Unicode scalar values of a text (for quotes of payloads).
std::string first_chars(std::string_view text, std::size_t n);

}  // namespace wire
}  // namespace tavrin_vask
