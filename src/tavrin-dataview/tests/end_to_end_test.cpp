// The machine through the real REST client against the loopback back-end:
// the tool call goes out as POST /api/mcp, the reply is decoded by the finish
// step on a REST worker and adopted on this thread.
#include <gtest/gtest.h>

#include <thread>

#include "fake_backend.hpp"
#include "json/json.hpp"
#include "machine_support.hpp"
#include "tavrin-dataview/machine.hpp"

namespace tavrin_dataview {
namespace {

using namespace std::chrono_literals;

TEST(EndToEnd, DataRequestThroughTheRestClient) {
  fake_backend::FakeBackend fake;
  const std::string doc = testing::tree_reply("n", {{"a", 2}, {"b", 9}});
  const auth::RestOutcome envelope = testing::tool_text(doc);
  fake.route("POST", "/api/mcp",
             fake_backend::Route{.status = 200, .body = std::get<auth::outcome::Reply>(envelope).body});
  auth::RestConfig config;
  config.base_url = fake.rest_url();
  config.timeout = 5s;
  config.token_source = std::make_shared<const std::function<std::optional<std::string>()>>(
      [] { return std::optional<std::string>("tok"); });
  config.workers = 2;
  auth::RestClient client(config);
  RestClientSubmitter rest(client);

  DataViewMachine m(ToolSource::Keld);
  dataview::DataViewSpec spec;
  spec.name = "v";
  spec.data_spec.type = "Trade";
  const RequestId id = m.request_data("tab", spec);
  m.poll(false, true);
  std::map<std::uint64_t, LocalId> locals;
  for (const Submitted& s : m.submit_outbound(rest)) locals.emplace(s.rest.value, s.local);
  ASSERT_EQ(locals.size(), 2u);  // the data call and the warm-up

  std::vector<DataResult> results;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::size_t replies = 0;
  while (replies < 2 && std::chrono::steady_clock::now() < deadline) {
    for (auth::RestReply& r : client.take_replies()) {
      ++replies;
      m.on_reply(locals.at(r.id.value), std::move(r));
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(replies, 2u);
  results = m.take_data_results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].request, id);
  ASSERT_TRUE(results[0].tree()) << (results[0].failure() ? results[0].failure()->errors.at(0) : "");
  ASSERT_EQ(results[0].tree()->rows.size(), 2u);
  EXPECT_EQ(results[0].tree()->cells(results[0].tree()->rows[1]).to_map().at("n"), dataview::DocCell(9.0));
  // The warm-up's reply is the same scripted body, which is no types record:
  // it only logs, and nothing reaches the catalogue results.
  EXPECT_TRUE(m.take_catalogue_results().empty());

  const auto sent = fake.requests();
  ASSERT_EQ(sent.size(), 2u);
  bool data_seen = false;
  for (const auto& r : sent) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/mcp");
    auto body = json::parse(r.body);
    ASSERT_TRUE(body);
    const std::string& tool = body->get("serviceName")->as_string();
    if (tool == "Keld:dataview:requestData") {
      data_seen = true;
      EXPECT_EQ(json::to_text(*body->get("parameters")->get("requestBody")),
                R"({"name":"v","dataSpec":{"type":"Trade"},"rowGroupings":[],"columnGroupings":[],"columns":[],"pivotColumns":[]})");
    }
  }
  EXPECT_TRUE(data_seen);
}

}  // namespace
}  // namespace tavrin_dataview
