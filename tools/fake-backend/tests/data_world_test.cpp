// The data view world through the client's own request and reply readers:
// a view asked for as the live data view asks (the tool envelope on the
// tool path) comes back as the rows the client's mock engine gives that
// view, each catalogue call as the mock engine's catalogue, and what the
// world does not serve is refused in the forms the client reads as
// failures.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "dashboard-persist/mock.hpp"
#include "data_world.hpp"
#include "dataview/mock.hpp"
#include "dataview/mock_fixtures.hpp"
#include "fake_backend.hpp"
#include "json/reader.hpp"
#include "tavrin-dataview/catalogue_records.hpp"
#include "tavrin-dataview/params.hpp"
#include "tavrin-dataview/rows.hpp"
#include "tavrin-dataview/tools.hpp"

namespace {

using namespace std::chrono_literals;
namespace tw = tavrin_dataview::wire;

constexpr std::string_view kToday = "20260805";

dataview::DataViewSpec spec_of(json::Value v) {
  auto spec = dataview::DataViewSpec::from_value(std::move(v));
  EXPECT_TRUE(spec.has_value());
  return spec ? std::move(*spec) : dataview::DataViewSpec{};
}

class DataWorld : public ::testing::Test {
 protected:
  DataWorld() {
    fake_backend::serve_data_world(fake, std::string(kToday));
    auth::RestConfig config;
    config.base_url = fake.rest_url();
    config.workers = 1;
    client.emplace(config);
  }
  // The world's answer to one request: status and body.
  auth::outcome::Reply ask(auth::RestRequest request) {
    client->submit(std::move(request));
    std::vector<auth::RestReply> replies;
    for (int i = 0; i < 2000 && replies.empty(); ++i) {
      replies = client->take_replies();
      if (replies.empty()) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(replies.size(), 1u);
    if (replies.empty()) return {};
    const auto* reply = std::get_if<auth::outcome::Reply>(&replies[0].outcome);
    EXPECT_NE(reply, nullptr);
    return reply != nullptr ? *reply : auth::outcome::Reply{};
  }
  // A view's rows as the live data view decodes the world's answer.
  dataview::DataResult rows_of(const dataview::DataViewSpec& spec) {
    const auth::outcome::Reply reply = ask(tw::tool_call(tavrin_dataview::ToolSource::Keld,
                                                         tavrin_dataview::RequestKind::RequestData,
                                                         tw::request_body(spec.write_json())));
    const tavrin_dataview::ToolReply tool = tw::decode_tool_reply(reply.status, reply.body);
    const auto* text = std::get_if<tavrin_dataview::tool_reply::Text>(&tool);
    EXPECT_NE(text, nullptr) << reply.status << " " << reply.body;
    return text != nullptr ? tw::decode_data_response(text->text, 1) : dataview::DataResult{};
  }

  // A catalogue call's reply text as the live data view unwraps it; the
  // tool's failure message when it failed instead (prefixed "failed: ").
  std::string catalogue_text(tavrin_dataview::RequestKind kind, json::Value parameters) {
    const auth::outcome::Reply reply =
        ask(tw::tool_call(tavrin_dataview::ToolSource::Keld, kind, std::move(parameters)));
    EXPECT_EQ(reply.status, 200) << reply.body;
    const tavrin_dataview::ToolReply tool = tw::decode_tool_reply(reply.status, reply.body);
    if (const auto* failed = std::get_if<tavrin_dataview::tool_reply::Failed>(&tool)) return "failed: " + failed->message;
    const auto* text = std::get_if<tavrin_dataview::tool_reply::Text>(&tool);
    EXPECT_NE(text, nullptr) << reply.body;
    return text != nullptr ? text->text : std::string();
  }

  fake_backend::FakeBackend fake;
  std::optional<auth::RestClient> client;
};

// Every catalogue tool the live data view calls answers with the reply
// record its decoder reads, holding what the mock engine's catalogue holds
// (the warm-up's types; a data type's properties, fields, roles and
// default views).
TEST_F(DataWorld, TheCatalogueToolsAnswerAsTheMockCatalogue) {
  using K = tavrin_dataview::RequestKind;
  const dataview::mock::Fixtures fixtures;
  const auto types = tw::decode_types(catalogue_text(K::AvailableTypes, json::Value(json::Object{})));
  ASSERT_TRUE(types.has_value()) << types.error();
  EXPECT_EQ(*types, fixtures.data_types());
  ASSERT_EQ(types->size(), 2u);
  for (const dataview::DataTypeDto& t : *types) {
    SCOPED_TRACE(t.type);
    const auto properties = tw::decode_properties(catalogue_text(K::AvailableProperties, tw::properties_parameters(t.type)));
    ASSERT_TRUE(properties.has_value()) << properties.error();
    EXPECT_EQ(*properties, *fixtures.properties(t.type));
    EXPECT_FALSE(properties->empty());
    const auto fields = tw::decode_fields(
        catalogue_text(K::AvailableFields, tw::fields_parameters(tavrin_dataview::ToolSource::Keld, t.type)));
    ASSERT_TRUE(fields.has_value()) << fields.error();
    EXPECT_EQ(*fields, *fixtures.fields(t.type));
    EXPECT_FALSE(fields->empty());
    const auto roles = tw::decode_roles(catalogue_text(K::AvailableRoles, tw::data_type_parameters(t.type)));
    ASSERT_TRUE(roles.has_value()) << roles.error();
    EXPECT_EQ(*roles, fixtures.roles(t.type));
    for (const dataview::RoleSpecDto& role : *roles) {
      const auto views = tw::decode_defaults(catalogue_text(K::DefaultDataViewSpecs, tw::defaults_parameters(t.type, role.id)));
      ASSERT_TRUE(views.has_value()) << views.error();
      EXPECT_EQ(*views, fixtures.default_views(t.type, role.id, kToday)) << role.id;
      EXPECT_EQ(views->size(), 1u) << role.id;
    }
  }
  // A data type the catalogue does not hold, or a call that names none, is
  // the tool's own failure, which the client reports as such.
  struct Case {
    const char* name;
    K kind;
    json::Value parameters;
    const char* says;
  };
  const Case cases[] = {
      {"fields of an unknown type", K::AvailableFields, tw::fields_parameters(tavrin_dataview::ToolSource::Keld, "Trade"),
       "failed: unknown data type: Trade"},
      {"properties of an unknown type", K::AvailableProperties, tw::properties_parameters("Trade"),
       "failed: unknown data type: Trade"},
      {"roles without a data type", K::AvailableRoles, json::Value(json::Object{}),
       "failed: Keld:dataview:availableRoles: the request names no dataType"},
      {"defaults without a role", K::DefaultDataViewSpecs, tw::data_type_parameters("Position"),
       "failed: Keld:dataview:defaultDataViewSpecs: the request names no roleId"},
  };
  for (const Case& c : cases) EXPECT_EQ(catalogue_text(c.kind, c.parameters), c.says) << c.name;
  // An unknown type has no roles and no default views: empty lists.
  EXPECT_EQ(catalogue_text(K::AvailableRoles, tw::data_type_parameters("Trade")), R"({"roles":[]})");
}

TEST_F(DataWorld, AViewComesBackAsTheMockEnginesRows) {
  namespace m = dashboard_persist::mock;
  const dataview::mock::MockEngine engine{std::string(kToday)};
  struct Case {
    const char* name;
    json::Value view;
  };
  const Case cases[] = {
      {"positions by strategy", m::positions_spec("Exposure by strategy")},
      {"daily P&L over five days", m::pnl_spec("Desk P&L")},
  };
  for (const Case& c : cases) {
    const dataview::DataViewSpec spec = spec_of(c.view);
    dataview::DataResult want = engine.run_request(spec);
    ASSERT_NE(want.tree(), nullptr) << c.name;
    ASSERT_FALSE(want.tree()->rows.empty()) << c.name;
    dataview::DataResult got = rows_of(spec);
    ASSERT_NE(got.tree(), nullptr) << c.name;
    got.request = want.request;
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST_F(DataWorld, WhatTheWorldDoesNotServeIsRefused) {
  // A view the engine refuses (no funds) comes back with its reasons.
  dataview::DataViewSpec no_funds = spec_of(dashboard_persist::mock::positions_spec("No funds"));
  no_funds.data_spec.properties.clear();
  dataview::DataResult refused = rows_of(no_funds);
  ASSERT_NE(refused.failure(), nullptr);
  refused.request = 0;
  EXPECT_EQ(refused, (dataview::mock::MockEngine{std::string(kToday)}.run_request(no_funds))) << "the engine's reasons";

  // Another tool, or a body that is no request, is a 404 with a message.
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"another tool", R"({"serviceName":"Keld:dataview:noSuchTool","parameters":{}})"},
      {"no tool name", R"({"parameters":{}})"},
      {"no request body", R"({"serviceName":"Keld:dataview:requestData","parameters":{}})"},
      {"a request body that is no view", R"({"serviceName":"Keld:dataview:requestData","parameters":{"requestBody":7}})"},
      {"no JSON", "serviceName"},
  };
  for (const Case& c : cases) {
    auth::RestRequest r;
    r.method = auth::RestMethod::Post;
    r.path = std::string(tw::kToolPath);
    r.body = c.body;
    const auth::outcome::Reply reply = ask(std::move(r));
    EXPECT_EQ(reply.status, 404) << c.name;
    const auto doc = json::parse(reply.body);
    ASSERT_TRUE(doc && doc->get("message") != nullptr) << c.name << ": " << reply.body;
    EXPECT_TRUE(std::holds_alternative<tavrin_dataview::tool_reply::Failed>(tw::decode_tool_reply(reply.status, reply.body)))
        << c.name;
  }
  // The back-end's record of its answers: the refused view was answered
  // (200, the refusal is in the document), each case above with its 404.
  const std::vector<fake_backend::FakeBackend::Answered> answered = fake.answered();
  ASSERT_EQ(answered.size(), 1 + std::size(cases));
  EXPECT_EQ(answered.front().status, 200u);
  for (std::size_t i = 1; i < answered.size(); ++i) {
    EXPECT_EQ(answered[i].status, 404u) << cases[i - 1].name;
    EXPECT_EQ(answered[i].method + " " + answered[i].target, "POST /api/mcp") << cases[i - 1].name;
  }
}

TEST(DataWorldViews, EachPaneTheTableNamesGetsItsViewAndOthersStayBare) {
  fake_backend::DashboardWorld world = fake_backend::sample_dashboard_world();
  fake_backend::WorldDashboard bare{900, "Bare", "", R"({"name":"Bare","child":{"type":"card","title":"X","child":{"type":"component","typeId":"Data View","instanceId":"elsewhere"}}})"};
  world.dashboards.push_back(bare);
  const fake_backend::DashboardWorld viewed = fake_backend::with_pane_views(world);
  ASSERT_EQ(viewed.dashboards.size(), world.dashboards.size());
  struct Want {
    std::size_t dashboard;
    std::vector<std::string> instances;  // with a view, in any order
  };
  const Want wants[] = {{0, {"risk-exposure", "risk-alerts", "risk-pnl"}}, {1, {"flow-main"}}, {2, {"fx-spot", "fx-forwards"}}};
  for (const Want& w : wants) {
    const auto layout = json::parse(viewed.dashboards[w.dashboard].layout);
    ASSERT_TRUE(layout) << w.dashboard;
    const json::Value* props = layout->get("componentProperties");
    ASSERT_TRUE(props != nullptr && props->is_object()) << viewed.dashboards[w.dashboard].layout;
    EXPECT_EQ(props->as_object().size(), w.instances.size());
    for (const std::string& id : w.instances) {
      const json::Value* pane = props->get(id);
      ASSERT_NE(pane, nullptr) << id;
      const json::Value* view = pane->get("dataViewSpec");
      ASSERT_NE(view, nullptr) << id;
      EXPECT_TRUE(dataview::DataViewSpec::from_value(json::Value(*view)).has_value()) << id;
    }
    // The tree and the rest of the layout are as they were.
    EXPECT_EQ(layout->get("child")->get("type") != nullptr, true);
    EXPECT_EQ(viewed.dashboards[w.dashboard].name, world.dashboards[w.dashboard].name);
  }
  EXPECT_EQ(viewed.dashboards.back().layout, bare.layout);
}

}  // namespace
