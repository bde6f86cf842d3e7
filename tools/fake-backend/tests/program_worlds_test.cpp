// The fake-backend program's default worlds, asked the way the client's
// machines ask: every world a slot speaks to answers (the schedule listing,
// the asset library and its tool catalogue, both tool families on the one
// tool path, the agents' channels), the worlds that share a route answer it
// together (every team member named in the one directory, with a photo; the
// caller's grants of every world), the hub's assistant session is a
// conversation the hub can show and answers what it is told, after what it
// was told; and `--only` narrows the worlds by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "access_world.hpp"
#include "auth/path_segment.hpp"
#include "auth/rest.hpp"
#include "fake_backend.hpp"
#include "hub_world.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "live_session.hpp"
#include "program_worlds.hpp"

namespace {

using namespace std::chrono_literals;
using fake_backend::ProgramWorld;

class ProgramWorlds : public ::testing::Test {
 protected:
  void serve(fake_backend::ProgramWorldOptions options = {}) {
    options.clock = [] { return std::int64_t{1786000000000}; };  // 2026-08-06 06:13 UTC
    worlds = fake_backend::serve_program_worlds(fake, std::move(options));
    auth::RestConfig config;
    config.base_url = fake.rest_url();
    config.workers = 1;
    client.emplace(config);
  }
  auth::outcome::Reply ask(std::string method, std::string path, std::string body = {}) {
    auth::RestRequest r;
    r.method = method == "POST" ? auth::RestMethod::Post : auth::RestMethod::Get;
    const std::size_t q = path.find('?');
    r.path = path.substr(0, q);
    // "k=v&k=v" as the request's query pairs.
    for (std::string_view rest = q == std::string::npos ? std::string_view() : std::string_view(path).substr(q + 1);
         !rest.empty();) {
      const std::size_t amp = rest.find('&');
      const std::string_view pair = rest.substr(0, amp);
      const std::size_t eq = pair.find('=');
      r.add_query(std::string(pair.substr(0, eq)), eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1)));
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    if (!body.empty()) r.body = std::move(body);
    r.raw = path.find("/avatar/") != std::string::npos;  // a photo is bytes
    client->submit(std::move(r));
    std::vector<auth::RestReply> replies;
    for (int i = 0; i < 2000 && replies.empty(); ++i) {
      replies = client->take_replies();
      if (replies.empty()) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(replies.size(), 1u);
    if (replies.empty()) return {};
    if (const auto* bytes = std::get_if<auth::outcome::Binary>(&replies[0].outcome))
      return auth::outcome::Reply{bytes->status, bytes->bytes};
    const auto* reply = std::get_if<auth::outcome::Reply>(&replies[0].outcome);
    EXPECT_NE(reply, nullptr) << auth::debug_text(replies[0].outcome);
    return reply != nullptr ? *reply : auth::outcome::Reply{};
  }
  json::Value ask_json(std::string method, std::string path, std::string body = {}) {
    const auth::outcome::Reply r = ask(method, path, std::move(body));
    EXPECT_EQ(r.status, 200) << method << " " << path << ": " << r.body;
    auto v = json::parse(r.body);
    EXPECT_TRUE(v.has_value()) << path << ": " << r.body;
    return v ? std::move(*v) : json::Value();
  }
  static std::string text(const json::Value& v, std::string_view key) {
    const json::Value* m = v.is_object() ? v.get(key) : nullptr;
    return m != nullptr && m->is_string() ? m->as_string() : std::string();
  }
  static std::string tool_call(std::string_view tool) {
    return fmt::format(R"({{"serviceName":"{}","parameters":{{}}}})", tool);
  }

  fake_backend::FakeBackend fake;
  std::unique_ptr<fake_backend::ProgramWorlds> worlds;
  std::optional<auth::RestClient> client;
};

// What each slot asks for first is there, none of it "not found".
TEST_F(ProgramWorlds, EverySlotsFirstRequestIsAnswered) {
  serve();
  struct Case {
    const char* method;
    const char* path;
    std::string body;
  };
  const Case cases[] = {
      {"GET", "/api/asset?filter=DASHBOARD", ""},
      {"GET", "/api/mcp/scheduled", ""},
      {"GET", "/api/mcp", ""},
      {"GET", "/api/asset?filter=AGENT&filter=SPECIALIST&filter=ROLE&filter=SKILL&filter=PROMPT", ""},
      {"POST", "/api/mcp", tool_call("vaskCatalog")},
      {"GET", "/api/auth/role", ""},
      {"GET", "/api/channel/ch-general/event", ""},
      {"GET", "/api/channel/ch-out-1001/event", ""},
  };
  for (const Case& c : cases) {
    const auth::outcome::Reply r = ask(c.method, c.path, c.body);
    EXPECT_EQ(r.status, 200) << c.method << " " << c.path << ": " << r.body;
  }
  // The tool path answers both families: the data store's by its names,
  // and the data view's (a refusal of a body that is no view is its own).
  const json::Value catalogue = ask_json("POST", "/api/mcp", tool_call("vaskCatalog"));
  EXPECT_NE(text(*catalogue.get("response"), "text").find("timelog"), std::string::npos);
  const auth::outcome::Reply view = ask("POST", "/api/mcp", tool_call("Keld:dataview:requestData"));
  EXPECT_EQ(view.body.find("no such tool"), std::string::npos) << view.body;
  // The schedules are the mock wire's four; the library has the built-in
  // catalogue's tools.
  EXPECT_EQ(ask_json("GET", "/api/mcp/scheduled").as_array().size(), 4u);
  EXPECT_GT(ask_json("GET", "/api/mcp").get("tools")->as_array().size(), 3u);
}

// Teams & people names every member of every team from the one directory,
// and each has a photo (a member the directory lacked showed as a bare
// e-mail under an e-mail, with an empty avatar).
TEST_F(ProgramWorlds, EveryTeamMemberIsNamedInTheDirectoryWithAPhoto) {
  serve();
  const json::Value directory = ask_json("GET", "/api/auth/user");
  for (const std::int64_t team : {fake_backend::kAccessAdmins, fake_backend::kAccessResearch, fake_backend::kAccessQuant}) {
    const json::Value members = ask_json("GET", fmt::format("/api/auth/role/{}/member", team));
    ASSERT_FALSE(members.as_array().empty());
    for (const json::Value& m : members.as_array()) {
      const std::string email = text(m, "email");
      bool named = false;
      for (const json::Value& p : directory.as_array())
        named = named || (text(p, "email") == email && !text(p, "displayName").empty());
      EXPECT_TRUE(named) << email << " of team " << team;
      const auth::outcome::Reply photo =
          ask("GET", fmt::format("/api/auth/user/id/{}/avatar/240x240", m.get("id")->number_text()));
      EXPECT_EQ(photo.status, 200) << email;
    }
  }
  // The signed-in user is the dashboards' Ana Lind wherever a world asks.
  EXPECT_EQ(text(ask_json("GET", "/api/auth/user/id/0"), "email"), "ana.lind@tavrin.example");
}

// The caller's grants are every world's: the hub's channels and its
// session, the agents' sessions, the library's assets, the teams'.
TEST_F(ProgramWorlds, TheCallersGrantsAreEveryWorlds) {
  serve();
  for (const char* path : {"/api/auth/user/id/0/grant", "/api/auth/user/id/7/grant"}) {
    const json::Value grants = ask_json("GET", path);
    std::vector<std::string> seen;
    for (const json::Value& g : grants.as_array())
      seen.push_back(text(g, "grantType") + " " + text(g, "resourceType") + " " + text(g, "resourceId"));
    for (const char* want : {"READ CHANNEL ch-general", "READ SESSION sess-1", "READ SESSION 1001",
                             "VERSION ASSET_ROLE", "ROLE_MEMBERSHIP ROLE 3"}) {
      EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return s.starts_with(want); }))
          << want << " in " << path;
    }
  }
}

// The hub's assistant session: its channels are announced before it, so
// the hub lists it as a conversation; a message to its input channel is
// stamped with the service's time (after the history), and the session
// answers on its output channel.
TEST_F(ProgramWorlds, TheAssistantSessionIsAConversationThatAnswers) {
  serve();
  const auto frames = fake_backend::HubWorld::session_channel_frames({"sess-1", "ch-in", "ch-out"}, "e", 1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NE(frames[0].find("\"channelId\":\"ch-in\""), std::string::npos);
  EXPECT_NE(frames[1].find("\"channelId\":\"ch-out\""), std::string::npos);

  // A send as the client's session sends it: the echo carries the
  // service's time, and the session's answer follows on its output channel.
  fake_backend::LiveSession live(fake, {.folder_prefix = "program-worlds"});
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!live.session().is_connected() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(live.session().is_connected());
  live.session().send(
      R"({"clientOriginatingMessageTypeId":"SendEventRequestDTO","correlationId":"c-1","event":{"eventTypeId":"Input","text":"hello","routingDetails":{"sourceId":"user:ana.lind@tavrin.example","targetId":"ch-in"}}})");
  std::vector<std::string> got;
  while (std::chrono::steady_clock::now() < until) {
    for (auto& e : live.session().take_events())
      if (auto* m = std::get_if<auth::event::Message>(&e)) got.push_back(m->message.text);
    const bool answered = std::any_of(got.begin(), got.end(), [](const std::string& t) {
      return t.find("\"LLMComplete\"") != std::string::npos;
    });
    if (answered) break;
    std::this_thread::sleep_for(5ms);
  }
  const auto find = [&](std::string_view what) {
    return std::find_if(got.begin(), got.end(), [&](const std::string& t) { return t.find(what) != std::string::npos; });
  };
  const auto echo = find("\"eventTypeId\":\"Input\"");
  ASSERT_NE(echo, got.end());
  EXPECT_NE(echo->find("\"timestamp\":1786000000000"), std::string::npos) << *echo;
  const auto answer = find("\"LLMComplete\"");
  ASSERT_NE(answer, got.end());
  EXPECT_GT(answer - got.begin(), echo - got.begin());
  EXPECT_NE(answer->find("\"targetId\":\"ch-out\""), std::string::npos) << *answer;
  EXPECT_NE(answer->find("You asked:"), std::string::npos) << *answer;
}

// Each new interactive session the hub asks for is a session of its own:
// two assistants, or two reviews, never share a conversation. Each has its
// channel pair, its history and its answers on its own output channel.
TEST_F(ProgramWorlds, EachNewSessionRequestStartsASessionOfItsOwn) {
  serve();
  fake_backend::LiveSession live(fake, {.folder_prefix = "program-worlds"});
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!live.session().is_connected() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(live.session().is_connected());
  std::vector<std::string> got;
  const auto wait_for = [&](std::string_view what) {
    while (std::chrono::steady_clock::now() < until) {
      for (auto& e : live.session().take_events())
        if (auto* m = std::get_if<auth::event::Message>(&e)) got.push_back(m->message.text);
      const auto it = std::find_if(got.begin(), got.end(),
                                   [&](const std::string& t) { return t.find(what) != std::string::npos; });
      if (it != got.end()) return *it;
      std::this_thread::sleep_for(5ms);
    }
    return std::string();
  };
  // The first runs the Agent Creator's configuration (its committed
  // version, as the library lists it) under the unique key the client makes
  // up; the second no configuration the library holds.
  const auto configurations = json::parse(ask("GET", "/api/asset?filter=SESSION_CONFIGURATION").body);
  ASSERT_TRUE(configurations && configurations->if_array());
  std::string creator_version;
  for (const json::Value& a : *configurations->if_array())
    if (a.get("name") && a.get("name")->if_string() && *a.get("name")->if_string() == "System/Default/Multi Action")
      creator_version = a.get("versions")->as_array().back().get("id")->number_text();
  ASSERT_FALSE(creator_version.empty()) << "the library holds the Agent Creator's configuration";
  const std::pair<const char*, std::string> requests[] = {
      {"s-1", fmt::format(R"("sessionConfigurationVersionId":{},"name":"ana.lind@tavrin.example#1798629214715")",
                          creator_version)},
      {"s-2", R"("sessionConfigurationVersionId":7,"name":"Desk Helper")"}};
  for (const auto& [c, meta] : requests) {
    live.session().send(fmt::format(
        R"({{"clientOriginatingMessageTypeId":"NewSessionRequestV2DTO","correlationId":"{}","notInteractiveLingerSeconds":0,"basicMetadata":{{{}}},"profileId":null}})",
        c, meta));
  }
  const std::string first = wait_for("\"correlationId\":\"s-1\"");
  const std::string second = wait_for("\"correlationId\":\"s-2\"");
  EXPECT_NE(first.find(R"("sessionId":"sess-new-1","sessionData":{"inputChannelId":"ch-in-new-1","outputChannelId":"ch-out-new-1"})"),
            std::string::npos)
      << first;
  EXPECT_NE(second.find(R"("sessionId":"sess-new-2","sessionData":{"inputChannelId":"ch-in-new-2","outputChannelId":"ch-out-new-2"})"),
            std::string::npos)
      << second;
  // Each ADD event names its session: after the assistant its
  // configuration runs, as the service does, or as the request did.
  const std::string creator = wait_for("\"agentSessionId\":\"sess-new-1\"");
  EXPECT_NE(creator.find("\"sessionBasicMetadata\":{\"name\":\"Agent Creator\"}"), std::string::npos) << creator;
  const std::string added = wait_for("\"agentSessionId\":\"sess-new-2\"");
  EXPECT_NE(added.find("\"sessionBasicMetadata\":{\"name\":\"Desk Helper\"}"), std::string::npos) << added;
  EXPECT_EQ(ask("GET", "/api/channel/ch-in-new-2/event").status, 200);
  EXPECT_EQ(ask("GET", "/api/channel/ch-out-new-2/event").status, 200);

  // A message to the second session's input channel: its own session
  // answers, on its own output channel.
  live.session().send(
      R"({"clientOriginatingMessageTypeId":"SendEventRequestDTO","correlationId":"c-2","event":{"eventTypeId":"Input","text":"hello","routingDetails":{"sourceId":"user:ana.lind@tavrin.example","targetId":"ch-in-new-2"}}})");
  const std::string answer = wait_for("\"LLMComplete\"");
  EXPECT_NE(answer.find(R"("sourceId":"sess-new-2","targetId":"ch-out-new-2")"), std::string::npos) << answer;
}

// The hub's world goes to every client that listens on the "channel" topic,
// the second one too: frames name their connection by the number it was
// accepted under, and the REST connections between two sessions count (a
// client started again against the running program got an empty Hub).
TEST_F(ProgramWorlds, EverySessionThatListensGetsTheHubsWorld) {
  serve();
  worlds->start_pushing();
  const auto hears_the_world = [&](int round) {
    // REST traffic first, on connections of its own.
    for (int i = 0; i < 3; ++i) ask("GET", "/api/channel/ch-general/event?limit=50");
    fake_backend::LiveSession live(fake, {.folder_prefix = "program-worlds-" + std::to_string(round)});
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!live.session().is_connected() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(live.session().is_connected()) << round;
    live.session().send(
        R"({"clientOriginatingMessageTypeId":"NewSubscriptionRequestDTO","correlationId":"s-1","channelId":"channel"})");
    while (std::chrono::steady_clock::now() < until) {
      for (auto& e : live.session().take_events())
        if (auto* m = std::get_if<auth::event::Message>(&e);
            m != nullptr && m->message.text.find("\"ch-general\"") != std::string::npos &&
            m->message.text.find("\"ADD\"") != std::string::npos)
          return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  };
  EXPECT_TRUE(hears_the_world(1)) << "the first session";
  EXPECT_TRUE(hears_the_world(2)) << "a session opened after the first one and REST traffic";
}

// A dashboard a client creates gets an id no asset of any world has: the
// library's first asset had the first created dashboard's id, and the
// client took the library's changes for the new dashboard's.
TEST_F(ProgramWorlds, ACreatedDashboardTakesAnIdNoServedAssetHas) {
  serve();
  std::vector<std::string> listed;
  const json::Value library = ask_json("GET", "/api/asset");
  for (const json::Value& a : library.as_array()) listed.push_back(a.get("id")->number_text());
  ASSERT_FALSE(listed.empty());
  for (const char* name : {"Tour Board", "Second Board"}) {
    const json::Value created = ask_json(
        "POST", "/api/asset",
        fmt::format(R"({{"name":"{}","description":"","payload":{{"payloadType":"DASHBOARD","layout":{{}}}}}})", name));
    const json::Value* asset = created.get("asset");
    ASSERT_NE(asset, nullptr);
    const std::string id = asset->get("id")->number_text();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), id), listed.end()) << name << " took the library's id " << id;
    const json::Value dashboards = ask_json("GET", "/api/asset?filter=DASHBOARD");
    for (const json::Value& d : dashboards.as_array())
      if (text(d, "name") != name) EXPECT_NE(d.get("id")->number_text(), id) << name;
    listed.push_back(id);
  }
}

// A subscription's Publish now (its call scheduled ONCE, as the client sends
// it) is run and its feed's fire pushed on the call's channel, as the
// service does; its channel's history page holds it. A signal's publishes
// no feed document.
TEST_F(ProgramWorlds, APublishNowOfASubscriptionPushesItsFeedsFire) {
  serve();
  const json::Value listing = ask_json("GET", "/api/mcp/scheduled");
  const json::Value* subscription = nullptr;
  for (const json::Value& e : listing.as_array()) {
    const json::Value* call = e.get("scheduledCall");
    // The first subscription: a tree view, which this back-end's data tool
    // answers.
    if (subscription == nullptr && text(*call->get("call"), "serviceName") == "Keld:dataview:requestData")
      subscription = call;
  }
  ASSERT_NE(subscription, nullptr);
  const std::string channel = text(*subscription, "destinationChannelId");
  const std::string topic = text(*subscription->get("eventProperties"), "topic");
  fake_backend::LiveSession live(fake, {.folder_prefix = "program-worlds-publish"});
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!live.session().is_connected() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(live.session().is_connected());
  const std::string body = fmt::format(
      R"({{"call":{},"frequency":"ONCE","destinationChannelId":{},"eventProperties":{},"frequencyProperties":{{"cron":""}}}})",
      json::to_text(*subscription->get("call")), json::to_text(*subscription->get("destinationChannelId")),
      json::to_text(*subscription->get("eventProperties")));
  EXPECT_EQ(ask("POST", "/api/mcp/scheduled", body).status, 200);
  std::optional<json::Value> fire;
  while (!fire && std::chrono::steady_clock::now() < until) {
    for (auto& e : live.session().take_events()) {
      const auto* m = std::get_if<auth::event::Message>(&e);
      if (m == nullptr || m->message.text.find("ScheduledMcpComplete") == std::string::npos) continue;
      auto doc = json::parse(m->message.text);
      ASSERT_TRUE(doc) << m->message.text;
      fire = *doc;
    }
    if (!fire) std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(fire) << "no fire followed the Publish now";
  const std::string pushed = json::to_text(*fire);
  EXPECT_NE(pushed.find(fmt::format(R"("channelId":"{}")", channel)), std::string::npos) << pushed;
  EXPECT_NE(pushed.find(fmt::format(R"("topic":"{}")", topic)), std::string::npos) << pushed;
  EXPECT_NE(pushed.find(R"("timestamp":1786000000000)"), std::string::npos) << pushed;
  EXPECT_NE(pushed.find(R"("success":true)"), std::string::npos) << pushed;
  // The result is the view's data document, with the view it answers.
  std::string result;
  const auto find_result = [&](const json::Value& v, auto&& self) -> void {
    if (!v.is_object()) return;
    if (const json::Value* r = v.get("result"); r != nullptr && r->is_string()) result = r->as_string();
    for (const auto& [k, member] : v.as_object()) self(member, self);
  };
  find_result(*fire, find_result);
  auto document = json::parse(result);
  ASSERT_TRUE(document && document->is_object()) << result;
  EXPECT_NE(document->get("dataViewSpecDTO"), nullptr) << result;
  EXPECT_NE(document->get("tree"), nullptr) << result;
  // Whoever follows the feed later reads it from the channel's history.
  const json::Value history = ask_json("GET", "/api/channel/" + *auth::rest::path_segment(channel) + "/event");
  EXPECT_NE(json::to_text(history).find("run-once-1"), std::string::npos);
}

TEST_F(ProgramWorlds, OnlyNarrowsTheWorldsByName) {
  const fake_backend::WorldList two = fake_backend::parse_world_list("hub,dashboards");
  EXPECT_EQ(two.error, "");
  EXPECT_EQ(two.worlds, (std::set<ProgramWorld>{ProgramWorld::Hub, ProgramWorld::Dashboards}));
  for (const char* bad : {"", "hub,", "hubs", "hub,,wire"}) {
    const fake_backend::WorldList w = fake_backend::parse_world_list(bad);
    EXPECT_NE(w.error, "") << bad;
    EXPECT_TRUE(w.worlds.empty()) << bad;
  }
  fake_backend::ProgramWorldOptions options;
  options.worlds = {ProgramWorld::Dashboards};
  serve(options);
  EXPECT_EQ(worlds->lines().size(), 1u);
  EXPECT_EQ(ask("GET", "/api/mcp/scheduled").status, 404);
  EXPECT_EQ(ask("GET", "/api/asset?filter=DASHBOARD").status, 200);
}

}  // namespace
