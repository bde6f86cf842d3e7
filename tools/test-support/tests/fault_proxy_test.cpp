// The fault proxy on its own (its REST faults and its doubled WebSocket
// messages), and each service's world fetch through it: the first answers
// held, dropped, cut or retyped, the world shown once the service answers
// well. These run the real REST client against the loopback
// back-end on the wall clock (the machines' own retry tests fix the clock).
#include "fault_proxy.hpp"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

#include "auth/rest.hpp"
#include "base/testing/log_capture.hpp"
#include "fake_backend.hpp"
#include "access_world.hpp"
#include "explorer_world.hpp"
#include "machine-shell/ports.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-access/shell.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "tavrin-explorer/lib.hpp"

namespace test_support {
namespace {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// One worker: every request after the first goes out on a handle that
// holds a connection from the last, so a client's own resend of a request
// whose connection closed unanswered would show.
std::shared_ptr<auth::RestClient> client_of(const std::string& url) {
  auth::RestConfig config;
  config.base_url = url;
  config.workers = 1;
  config.timeout = 400ms;  // a held answer fails fast
  config.stop_wait = 3000ms;
  return std::make_shared<auth::RestClient>(config);
}

// The bodies of GETs of `paths`, one after the other ("(no answer)" for
// one that did not come, "(failed)" for a failure).
std::vector<std::string> bodies_of(auth::RestClient& client, std::initializer_list<const char*> paths) {
  std::vector<std::string> bodies;
  for (const char* path : paths) {
    auth::RestRequest r;
    r.path = path;
    client.submit(r);
    std::vector<auth::RestReply> replies;
    if (!eventually([&] {
          replies = client.take_replies();
          return !replies.empty();
        })) {
      bodies.push_back("(no answer)");
      continue;
    }
    const auto* reply = std::get_if<auth::outcome::Reply>(&replies[0].outcome);
    bodies.push_back(reply != nullptr ? reply->body : std::string("(failed)"));
  }
  return bodies;
}

// ---- the proxy ----------------------------------------------------------------------

TEST(FaultProxy, RetypedAndCutBodies) {
  EXPECT_EQ(retyped(R"({"id":7,"ok":true,"name":"a","n":null,"list":[1,{"x":2.5}]})"),
            R"({"id":"7","ok":"true","name":"a","n":null,"list":["1",{"x":"2.5"}]})");
  EXPECT_EQ(retyped(R"([{"id":3}])"), R"({"items":[{"id":"3"}]})");
  EXPECT_EQ(retyped("not json"), "not json");
  EXPECT_EQ(entries_retyped(R"([{"id":3,"ok":false},{"id":4}])"), R"([{"id":"3","ok":"false"},{"id":"4"}])");
  EXPECT_EQ(entries_retyped(R"({"id":7})"), R"({"id":"7"})");
  EXPECT_EQ(entries_retyped("not json"), "not json");
  EXPECT_EQ(cut("[1,2,3,4]"), "[1,2");
  EXPECT_EQ(cut(""), "");
}

TEST(FaultProxy, SpoilsTheAnswersItsRulesPickAndPassesTheRest) {
  fake_backend::FakeBackend backend;
  backend.route("GET", "/a", {.body = R"([{"id":1},{"id":2}])"});
  FaultProxy proxy(backend.rest_url());
  proxy.add_rule({Fault::Cut, 1, 0, "/a"});
  proxy.add_rule({Fault::Retyped, 1, 0, "/a"});
  proxy.add_rule({Fault::Dropped, 1, 0, "/a"});
  proxy.add_rule({Fault::Held, 1, 0, "/a", 1000ms});
  auto client = client_of(proxy.url());
  std::vector<auth::RestOutcome> got;
  for (int i = 0; i < 5; ++i) {
    auth::RestRequest r;
    r.path = "/a";
    client->submit(r);
    std::vector<auth::RestReply> replies;
    ASSERT_TRUE(eventually([&] {
      replies = client->take_replies();
      return !replies.empty();
    }));
    got.push_back(std::move(replies[0].outcome));
  }
  // Each rule takes its first answer, in the order added.
  EXPECT_EQ(std::get<auth::outcome::Reply>(got[0]).body, R"([{"id":1})");
  EXPECT_EQ(std::get<auth::outcome::Reply>(got[1]).body, R"({"items":[{"id":"1"},{"id":"2"}]})");
  EXPECT_TRUE(std::holds_alternative<auth::outcome::Failed>(got[2]));
  EXPECT_TRUE(std::holds_alternative<auth::outcome::Failed>(got[3]));  // held past the time-out
  EXPECT_EQ(std::get<auth::outcome::Reply>(got[4]).body, R"([{"id":1},{"id":2}])");
  EXPECT_EQ(proxy.answers(), 5u);
  for (Fault f : {Fault::Held, Fault::Dropped, Fault::Cut, Fault::Retyped}) EXPECT_EQ(proxy.spoilt(f), 1u) << fault_name(f);
}

TEST(FaultProxy, EveryNthAnswerOfAPath) {
  fake_backend::FakeBackend backend;
  backend.route("GET", "/a", {.body = "[1,2]"});
  backend.route("GET", "/b", {.body = "[3,4]"});
  FaultProxy proxy(backend.rest_url());
  proxy.add_rule({Fault::Cut, 0, 2, "/a"});
  auto client = client_of(proxy.url());
  EXPECT_EQ(bodies_of(*client, {"/a", "/b", "/a", "/a", "/a"}),
            (std::vector<std::string>{"[1,2]", "[3,4]", "[1", "[1,2]", "[1"}));
}

// A rule on a whole path picks that path (with or without a query) and
// passes the paths below it.
TEST(FaultProxy, AWholePathRulePicksThatPathAlone) {
  fake_backend::FakeBackend backend;
  backend.route("GET", "/a", {.body = "[1,2]"});
  backend.route("GET", "/a/b", {.body = "[3,4]"});
  backend.route("GET", "/ab", {.body = "[5,6]"});
  FaultProxy proxy(backend.rest_url());
  proxy.add_rule({.fault = Fault::Cut, .first = 100, .path_prefix = "/a", .whole_path = true});
  auto client = client_of(proxy.url());
  EXPECT_EQ(bodies_of(*client, {"/a/b", "/a", "/ab", "/a?x=1"}),
            (std::vector<std::string>{"[3,4]", "[1", "[5,6]", "[1"}));
  EXPECT_EQ(proxy.spoilt(Fault::Cut), 2u);
}

TEST(FaultProxy, ARuleMayPickOneQueryOfAPath) {
  fake_backend::FakeBackend backend;
  backend.route("GET", "/a", {.body = "[1,2]"});
  FaultProxy proxy(backend.rest_url());
  proxy.add_rule({Fault::Cut, 10, 0, "/a?kind=x"});
  auto client = client_of(proxy.url());
  std::vector<std::string> bodies;
  for (const char* kind : {"x", "y", "x"}) {
    auth::RestRequest r;
    r.path = "/a";
    r.add_query("kind", kind);
    client->submit(r);
    std::vector<auth::RestReply> replies;
    ASSERT_TRUE(eventually([&] {
      replies = client->take_replies();
      return !replies.empty();
    }));
    bodies.push_back(std::get<auth::outcome::Reply>(replies[0].outcome).body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"[1", "[1,2]", "[1"}));
}

TEST(FaultProxy, SkippedAnswersPassAndTheRuleCountsFromTheNext) {
  fake_backend::FakeBackend backend;
  backend.route("GET", "/a", {.body = "[1,2]"});
  struct Case {
    const char* name;
    FaultRule rule;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"the first after one", {Fault::Cut, 2, 0, "/a", 2000ms, 1}, {"[1,2]", "[1", "[1", "[1,2]"}},
      {"every second after two", {Fault::Cut, 0, 2, "/a", 2000ms, 2}, {"[1,2]", "[1,2]", "[1,2]", "[1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultProxy proxy(backend.rest_url());
    proxy.add_rule(c.rule);
    auto client = client_of(proxy.url());
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      auth::RestRequest r;
      r.path = "/a";
      client->submit(r);
      std::vector<auth::RestReply> replies;
      ASSERT_TRUE(eventually([&] {
        replies = client->take_replies();
        return !replies.empty();
      }));
      bodies.push_back(std::get<auth::outcome::Reply>(replies[0].outcome).body);
    }
    EXPECT_EQ(bodies, c.want);
  }
}

// A heal asked before a rule's request has come waits for it: the rule
// strikes the first answer it is meant for however late that comes, and
// goes then; a rule that has struck goes at once. `healed` says when none
// is left.
TEST(FaultProxy, AHealWaitsForEachRuleToStrike) {
  fake_backend::FakeBackend backend;
  backend.route("GET", "/a", {.body = "[1,2]"});
  backend.route("GET", "/b", {.body = "[3,4]"});
  backend.route("GET", "/c", {.body = "[5,6]"});
  FaultProxy proxy(backend.rest_url());
  proxy.add_rule({Fault::Cut, 100, 0, "/a"});
  proxy.add_rule({Fault::Cut, 100, 0, "/b"});
  proxy.add_rule({Fault::Held, 100, 0, "/c", 1500ms});
  auto client = client_of(proxy.url());
  EXPECT_EQ(bodies_of(*client, {"/a"}), (std::vector<std::string>{"[1"}));
  proxy.heal();
  EXPECT_FALSE(proxy.healed());
  EXPECT_EQ(proxy.unstruck(), (std::vector<std::string>{"cut /b", "held /c"}));
  // /a struck before the heal: answered well now; /b and /c not yet.
  EXPECT_EQ(bodies_of(*client, {"/a", "/b", "/b"}), (std::vector<std::string>{"[1,2]", "[3", "[3,4]"}));
  EXPECT_FALSE(proxy.healed());
  EXPECT_EQ(bodies_of(*client, {"/c"}), (std::vector<std::string>{"(failed)"}));  // held past the time-out
  EXPECT_TRUE(proxy.healed());
  EXPECT_TRUE(proxy.unstruck().empty());
  EXPECT_EQ(bodies_of(*client, {"/c"}), (std::vector<std::string>{"[5,6]"}));
  EXPECT_EQ(proxy.spoilt(Fault::Cut), 2u);
  EXPECT_EQ(proxy.spoilt(Fault::Held), 1u);
}

// The service's messages as a WebSocket client reads them through the
// proxy: each pushed message appears once, or twice in a row when doubled;
// the client's own frames reach the service once.
TEST(FaultProxy, DoublesTheServicesWebSocketMessagesItsRulesPick) {
  namespace beast = boost::beast;
  namespace asio = boost::asio;
  struct Case {
    const char* name;
    FaultRule rule;
    std::vector<int> copies;  // per pushed message, in order
  };
  const Case cases[] = {
      {"every message", {Fault::Doubled, 0, 1, "/chat"}, {2, 2, 2, 2}},
      {"the first two", {Fault::Doubled, 2, 0, "/chat"}, {2, 2, 1, 1}},
      {"every second", {Fault::Doubled, 0, 2, "/chat"}, {1, 2, 1, 2}},
      {"another path", {Fault::Doubled, 0, 1, "/other"}, {1, 1, 1, 1}},
      {"a REST fault", {Fault::Cut, 0, 1, "/chat"}, {1, 1, 1, 1}},
  };
  // Short, a 16-bit length, a 64-bit length, and short again.
  const std::vector<std::string> pushed{"{\"n\":1}", std::string(300, 'b'), std::string(70000, 'c'), "{\"n\":4}"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_backend::FakeBackend backend;
    FaultProxy proxy(backend.rest_url());
    proxy.add_rule(c.rule);
    asio::io_context io;
    beast::websocket::stream<asio::ip::tcp::socket> ws(io);
    const std::string url = proxy.url();
    const auto port = static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
    ws.next_layer().connect({asio::ip::address_v4::loopback(), port});
    ws.handshake("127.0.0.1", "/chat");
    ASSERT_TRUE(backend.wait_for_sessions(1, 5s));
    ws.write(asio::buffer(std::string(R"({"clientOriginatingMessageTypeId":"ProbeDTO"})")));
    ASSERT_TRUE(backend.wait_for_frame("ProbeDTO", 5s));
    for (const std::string& text : pushed) backend.push(text);
    const int expected = std::accumulate(c.copies.begin(), c.copies.end(), 0);
    std::vector<std::string> read;
    while (static_cast<int>(read.size()) < expected) {
      beast::flat_buffer buffer;
      ws.read(buffer);
      read.push_back(beast::buffers_to_string(buffer.data()));
    }
    std::vector<std::string> want;
    for (std::size_t i = 0; i < pushed.size(); ++i) want.insert(want.end(), c.copies[i], pushed[i]);
    EXPECT_EQ(read, want);
    EXPECT_EQ(backend.count_frames("ProbeDTO"), 1u);
    EXPECT_EQ(proxy.messages(), pushed.size());
    EXPECT_EQ(proxy.spoilt(Fault::Doubled), static_cast<std::size_t>(expected) - pushed.size());
    // Nothing more comes: a close ends the tunnel with the service's answer.
    ws.close(beast::websocket::close_code::normal);
    proxy.stop();
  }
}

// ---- each service's world through it --------------------------------------------------

struct FaultCase {
  Fault fault;
  std::size_t first;
};
// Enough to fail a first fetch (two of its parallel pieces at most, so one
// failure), or every piece of it for the held and dropped answers.
constexpr FaultCase kCases[] = {{Fault::Held, 4}, {Fault::Dropped, 4}, {Fault::Cut, 2}, {Fault::Retyped, 2}};

TEST(ServiceWorlds, TheDashboardWorldArrivesOnceTheServiceAnswers) {
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(std::string(fault_name(c.fault)));
    base_testing::LogCapture log;
    fake_backend::FakeBackend backend;
    fake_backend::serve_dashboard_world(backend, fake_backend::sample_dashboard_world());
    FaultProxy proxy(backend.rest_url());
    proxy.add_rule({c.fault, c.first, 0, "", 1000ms});
    auto client = client_of(proxy.url());
    tavrin_dashboard::DashboardPorts ports;
    ports.rest = machine_shell::rest_port(client);
    ports.connected = [] { return false; };
    tavrin_dashboard::DashboardShell shell(std::move(ports));
    const auto id = shell.list();
    std::optional<dashboard_persist::PersistResult<std::vector<dashboard_persist::DashboardSummary>>> listed;
    ASSERT_TRUE(eventually([&] {
      shell.pump();
      for (auto& o : shell.take_outcomes())
        if (auto* l = std::get_if<dashboard_persist::DashboardOutcome::Listed>(&o.v); l && l->request == id)
          listed = std::move(l->result);
      return listed.has_value();
    }));
    EXPECT_GE(proxy.spoilt(c.fault), 1u);
    EXPECT_TRUE(log.any_contains("[tavrin-dashboard] world fetch failed at "));
    EXPECT_EQ(shell.machine().world_state(), tavrin_dashboard::WorldState::Ready);
    ASSERT_TRUE(*listed);
    EXPECT_EQ((*listed)->size(), fake_backend::sample_dashboard_world().dashboards.size());
    EXPECT_FALSE(shell.next_due());
  }
}

TEST(ServiceWorlds, TheAccessWorldFillsInOnceTheServiceAnswers) {
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(std::string(fault_name(c.fault)));
    base_testing::LogCapture log;
    fake_backend::FakeBackend backend;
    fake_backend::serve_access_world(backend);
    FaultProxy proxy(backend.rest_url());
    // The team lists: the members and grants of every team.
    proxy.add_rule({c.fault, c.first, 0, "/api/auth/role/", 1000ms});
    auto client = client_of(proxy.url());
    auto pool = std::make_shared<machine_shell::testing::ManualPool>();
    auto shell = tavrin_access::AccessShell::create(nullptr, machine_shell::rest_port(client), pool);
    shell->ingest(auth::event::Authenticated{"ann@example.test", "1"});
    std::optional<tavrin_access::access_outcome::World> world;
    const auto whole = [&] {
      if (!world || !world->missing.empty() || world->teams.empty()) return false;
      for (const auto& t : world->teams)
        if (!t.superuser && t.members.empty()) return false;
      return true;
    };
    bool saw_missing = false;
    ASSERT_TRUE(eventually([&] {
      shell->pump_if_needed();
      const auto now = machine_shell::now_ms(std::chrono::system_clock::now());
      if (const auto due = shell->next_due(); due && *due <= now) shell->schedule_pump();
      pool->run_all();
      for (auto& o : shell->take_outbox())
        if (auto* w = std::get_if<tavrin_access::access_outcome::World>(&o)) {
          saw_missing = saw_missing || !w->missing.empty();
          world = std::move(*w);
        }
      return whole();
    }));
    EXPECT_GE(proxy.spoilt(c.fault), 1u);
    EXPECT_TRUE(saw_missing);
    EXPECT_TRUE(log.any_contains("shown empty -- trying again in"));
    EXPECT_FALSE(shell->next_due());
  }
}

TEST(ServiceWorlds, TheAssetWorldArrivesOnceTheServiceAnswers) {
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(std::string(fault_name(c.fault)));
    base_testing::LogCapture log;
    fake_backend::FakeBackend backend;
    fake_backend::serve_explorer_world(
        backend, std::make_shared<fake_backend::ExplorerWorldState>(fake_backend::sample_explorer_world()));
    FaultProxy proxy(backend.rest_url());
    // The listing: the directory, catalogue and grants degrade on their own.
    proxy.add_rule({c.fault, 1, 0, "/api/asset", 1000ms});
    auto client = client_of(proxy.url());
    auto pool = std::make_shared<machine_shell::testing::ManualPool>();
    auto shell = tavrin_explorer::ExplorerShell::create(nullptr, machine_shell::rest_port(client), pool);
    shell->ingest(auth::event::Authenticated{"ann@example.test", "1"});
    bool failed = false;
    ASSERT_TRUE(eventually([&] {
      shell->kick();
      const auto now = machine_shell::now_ms(std::chrono::system_clock::now());
      if (const auto due = shell->next_due(); due && *due <= now) shell->schedule_pump();
      pool->run_all();
      failed = failed || shell->take_world_failure().has_value();
      return shell->core()->with_machine([](auto& m) { return m.world_state(); }) == tavrin_explorer::WorldState::Ready;
    }));
    EXPECT_TRUE(failed);
    EXPECT_GE(proxy.spoilt(c.fault), 1u);
    EXPECT_TRUE(log.any_contains("the world fetch failed ("));
  }
}

}  // namespace
}  // namespace test_support
