#pragma once
// Dashboard-view requests that agents' tools send through the service, and
// the client's replies to them.
//
// The service forwards five tool calls as server frames (list the open
// dashboards' views, read one view's specification, replace it, create a
// view, list the data types); the dashboard calls slot serves them and
// answers with one reply frame each. This unit only reads the requests and
// writes the replies. Pure; any thread; nothing thrown.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tavrin/command.hpp"

namespace json {
class Value;
}  // namespace json

namespace tavrin::dashboard_rpc {

struct FeedRef {
  std::string channel;
  std::string topic;
  friend bool operator==(const FeedRef&, const FeedRef&) = default;
};

namespace request {
struct ListDashboardViews {
  std::string correlation_id;
};
struct GetDashboardView {
  std::string correlation_id;
  std::string view_id;
};
struct ApplyDataViewToDashboard {
  std::string correlation_id;
  std::string view_id;
  std::string data_view_spec_json;  // empty when absent or null
};
struct CreateDashboardView {
  std::string correlation_id;
  std::string dashboard_id;
  std::string name;
  std::optional<std::string> data_view_spec_json;
  std::optional<FeedRef> feed;
};
struct ListDataTypes {
  std::string correlation_id;
};
}  // namespace request

using DashboardRequest = std::variant<request::ListDashboardViews, request::GetDashboardView,
                                      request::ApplyDataViewToDashboard, request::CreateDashboardView,
                                      request::ListDataTypes>;

struct NotDashboardRequest {};
struct Invalid {
  std::string text;
};
using RequestParse = std::variant<NotDashboardRequest, Invalid, DashboardRequest>;

struct DashboardViewEntry {
  std::string dashboard_id;
  std::string dashboard_name;
  std::optional<std::string> view_id;
  std::optional<std::string> view_name;
  bool selected = false;
  bool locked = false;
};

struct DataTypeEntry {
  std::string id;
  std::string name;
  std::string description;
};

// Each reply holds its result or the error text the agent will read.
namespace reply {
struct ListDashboardViews {
  std::expected<std::vector<DashboardViewEntry>, std::string> result;
};
struct GetDashboardView {
  std::expected<std::optional<std::string>, std::string> result;  // the view's specification, if it has one
};
struct ApplyDataViewToDashboard {
  std::optional<std::string> error;  // none on success
};
struct CreateDashboardView {
  std::expected<std::string, std::string> result;  // the new view's id
};
struct ListDataTypes {
  std::expected<std::vector<DataTypeEntry>, std::string> result;
};
}  // namespace reply

using DashboardReply = std::variant<reply::ListDashboardViews, reply::GetDashboardView,
                                    reply::ApplyDataViewToDashboard, reply::CreateDashboardView,
                                    reply::ListDataTypes>;

// Reads one server frame: `NotDashboardRequest` for any other type name,
// `Invalid` ("undecodable {}: {}" or "{} without a correlationId; dropped
// (the server's call will time out)") or the request.
RequestParse parse_request(std::string_view type, std::string_view body);
// The same answer from the session's reading of `body`
// (`auth::session::ServerMessage::document`: `json::parse` of it, kept only
// when no object in it names a member twice), without another pass over the
// text; null reads the text. A request the reading does not read is read
// from the text, so a refusal keeps its text and position.
RequestParse parse_request(std::string_view type, std::string_view body, const json::Value* reading);

// The reply frame: {"clientOriginatingMessageTypeId":..,"correlationId":..,
// <the reply's members>,"error":..}.
Frame encode_reply(std::string_view correlation_id, const DashboardReply& reply);

std::string unknown_channel_message(std::string_view channel);
std::string invalid_view_message(std::string_view reader_message);

}  // namespace tavrin::dashboard_rpc
