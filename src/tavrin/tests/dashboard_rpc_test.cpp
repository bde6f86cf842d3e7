#include "tavrin/dashboard_rpc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrin::dashboard_rpc {
namespace {

std::string invalid_text(const RequestParse& p) {
  const auto* i = std::get_if<Invalid>(&p);
  return i ? i->text : std::string("<not invalid>");
}

TEST(DashboardRpc, ParsesTheFiveRequests) {
  auto list = parse_request("ListDashboardViewsRequest", R"({"correlationId":"c1","extra":[1,2]})");
  ASSERT_TRUE(std::holds_alternative<DashboardRequest>(list));
  EXPECT_EQ(std::get<request::ListDashboardViews>(std::get<DashboardRequest>(list)).correlation_id, "c1");

  auto get = parse_request("GetDashboardViewRequest", R"({"correlationId":"c2"})");
  EXPECT_EQ(std::get<request::GetDashboardView>(std::get<DashboardRequest>(get)).view_id, "");

  auto apply = parse_request("ApplyDataViewToDashboardRequest", R"({"correlationId":"c3","viewId":"v","dataViewSpecJson":null})");
  const auto& a = std::get<request::ApplyDataViewToDashboard>(std::get<DashboardRequest>(apply));
  EXPECT_EQ(a.view_id, "v");
  EXPECT_EQ(a.data_view_spec_json, "");

  auto create = parse_request("CreateDashboardViewRequest",
                              R"({"correlationId":"c4","dashboardId":"d","name":"n","dataViewSpecJson":"{}","feed":{"channel":"ch","topic":"t"}})");
  const auto& c = std::get<request::CreateDashboardView>(std::get<DashboardRequest>(create));
  EXPECT_EQ(c.dashboard_id, "d");
  EXPECT_EQ(c.data_view_spec_json, "{}");
  EXPECT_EQ(c.feed, (FeedRef{"ch", "t"}));
  auto no_feed = parse_request("CreateDashboardViewRequest", R"({"correlationId":"c4","feed":null})");
  EXPECT_FALSE(std::get<request::CreateDashboardView>(std::get<DashboardRequest>(no_feed)).feed);

  auto types = parse_request("ListDataTypesRequest", R"({"correlationId":"c5"})");
  EXPECT_TRUE(std::holds_alternative<request::ListDataTypes>(std::get<DashboardRequest>(types)));
}

TEST(DashboardRpc, RefusesWhatCannotBeServed) {
  for (std::string_view type : {"listdashboardviewsrequest", "ListDashboardViewsReply", "EventNotificationDTO"})
    EXPECT_TRUE(std::holds_alternative<NotDashboardRequest>(parse_request(type, "not even json"))) << type;
  for (std::string_view type : {"ListDashboardViewsRequest", "GetDashboardViewRequest", "ApplyDataViewToDashboardRequest",
                                "CreateDashboardViewRequest", "ListDataTypesRequest"}) {
    for (std::string_view body : {"{}", R"({"correlationId":""})"}) {
      EXPECT_EQ(invalid_text(parse_request(type, body)),
                fmt::format("{} without a correlationId; dropped (the server's call will time out)", type));
    }
  }
  const std::string bad_view = invalid_text(parse_request("GetDashboardViewRequest", R"({"correlationId":"c","viewId":5})"));
  EXPECT_TRUE(bad_view.starts_with("undecodable GetDashboardViewRequest: ")) << bad_view;
  const std::string no_topic = invalid_text(
      parse_request("CreateDashboardViewRequest", R"({"correlationId":"c","feed":{"channel":"ch"}})"));
  EXPECT_TRUE(no_topic.starts_with("undecodable CreateDashboardViewRequest: ")) << no_topic;
  EXPECT_NE(no_topic.find("missing field `topic`"), std::string::npos) << no_topic;
}

TEST(DashboardRpc, EncodesRepliesWithErrorLast) {
  DashboardViewEntry v{"d1", "Main", "v1", std::nullopt, true, false};
  EXPECT_EQ(encode_reply("c1", reply::ListDashboardViews{std::vector{v}}).body,
            R"({"clientOriginatingMessageTypeId":"ListDashboardViewsReply","correlationId":"c1","views":[{"dashboardId":"d1",)"
            R"("dashboardName":"Main","selected":true,"viewId":"v1","viewName":null,"locked":false}],"error":null})");
  EXPECT_EQ(encode_reply("c1", reply::ListDashboardViews{std::unexpected(std::string("no dashboards"))}).body,
            R"({"clientOriginatingMessageTypeId":"ListDashboardViewsReply","correlationId":"c1","views":[],"error":"no dashboards"})");
  EXPECT_EQ(encode_reply("c2", reply::GetDashboardView{std::optional<std::string>()}).body,
            R"({"clientOriginatingMessageTypeId":"GetDashboardViewReply","correlationId":"c2","dataViewSpecJson":null,"error":null})");
  EXPECT_EQ(encode_reply("c3", reply::ApplyDataViewToDashboard{std::string("bad")}).body,
            R"({"clientOriginatingMessageTypeId":"ApplyDataViewToDashboardReply","correlationId":"c3","ok":false,"error":"bad"})");
  const Frame ok = encode_reply("c4", reply::CreateDashboardView{std::string("v9")});
  EXPECT_EQ(ok.type, "CreateDashboardViewReply");
  EXPECT_EQ(ok.body,
            R"({"clientOriginatingMessageTypeId":"CreateDashboardViewReply","correlationId":"c4","ok":true,"viewId":"v9","error":null})");
  EXPECT_EQ(encode_reply("c4", reply::CreateDashboardView{std::unexpected(std::string("no"))}).body,
            R"({"clientOriginatingMessageTypeId":"CreateDashboardViewReply","correlationId":"c4","ok":false,"viewId":null,"error":"no"})");
  EXPECT_EQ(encode_reply("c5", reply::ListDataTypes{std::vector<DataTypeEntry>{{"t", "T", "d"}}}).body,
            R"({"clientOriginatingMessageTypeId":"ListDataTypesReply","correlationId":"c5","types":[{"id":"t","name":"T","description":"d"}],)"
            R"("sampleSpecJson":null,"error":null})");
}

TEST(DashboardRpc, MessageTexts) {
  EXPECT_EQ(unknown_channel_message("ops"),
            "No channel 'ops' is known to this client, so a view cannot follow a feed on it. Use the channel's id or "
            "its exact name as the Hub lists it (listScheduledMcpCallsTargetChannels maps ids to names).");
  EXPECT_EQ(invalid_view_message("missing field `x`."),
            "The proposed view could not be read as a valid DataViewSpec: missing field `x`. Fix that field and use "
            "the exact ids and values from the discovery tools.");
}

}  // namespace
}  // namespace tavrin::dashboard_rpc
