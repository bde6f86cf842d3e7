#include "auth/rest.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "auth/response_gate.hpp"
#include "fake_backend.hpp"
#include "test_support.hpp"

namespace auth {
namespace {

using namespace std::chrono_literals;
using auth_test::eventually;
using auth_test::LogCapture;
using auth_test::threads_named;
using fake_backend::FakeBackend;
using fake_backend::Route;

TokenSource token(std::optional<std::string> t) {
  return std::make_shared<const std::function<std::optional<std::string>()>>([t] { return t; });
}

RestConfig config_for(const FakeBackend& fake, std::uint32_t workers = 2, std::optional<std::string> tok = "tok-1") {
  RestConfig c;
  c.base_url = fake.rest_url();
  c.timeout = 5s;
  c.token_source = token(std::move(tok));
  c.workers = workers;
  return c;
}

// Takes replies until `n` have arrived (or `limit` passed).
std::vector<RestReply> wait_replies(RestClient& client, std::size_t n, std::chrono::milliseconds limit = 20s) {
  std::vector<RestReply> all;
  eventually(
      [&] {
        for (auto& r : client.take_replies()) all.push_back(std::move(r));
        return all.size() >= n;
      },
      limit);
  return all;
}

const outcome::Reply& as_reply(const RestReply& r) {
  static const outcome::Reply none{};
  const auto* p = std::get_if<outcome::Reply>(&r.outcome);
  EXPECT_TRUE(p) << debug_text(r.outcome);
  return p ? *p : none;
}

class Rest : public ::testing::Test {
 protected:
  FakeBackend fake;
};

TEST_F(Rest, RequestWireForm) {
  fake.route("POST", "/api/mcp", Route{.status = 200, .body = R"({"ok":true})"});
  fake.route("GET", "/api/x", Route{.body = "[]"});
  RestClient client(config_for(fake));
  RestRequest post{.path = "/api/mcp", .body = std::string(R"({"q":"hello hello hello"})"), .method = RestMethod::Post};
  post.add_query("v", " /\xc3\xbc").add_query("b", "2");
  const RestId first = client.submit(std::move(post));
  EXPECT_EQ(debug_text(first), "RestId(1)");
  auto replies = wait_replies(client, 1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].id, first);
  EXPECT_EQ(as_reply(replies[0]).body, R"({"ok":true})");

  const RestId second = client.submit(RestRequest{.path = "/api/x"});
  EXPECT_EQ(second.value, 2u);
  wait_replies(client, 1);

  auto seen = fake.requests();
  ASSERT_EQ(seen.size(), 2u);
  const auto& p = seen[0];
  EXPECT_EQ(p.method, "POST");
  EXPECT_EQ(p.target, "/api/mcp?v=%20%2F%C3%BC&b=2");
  EXPECT_EQ(p.header("Content-Type"), "application/json");
  EXPECT_EQ(p.header("Accept-Encoding"), "gzip");
  EXPECT_EQ(p.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(p.header("Content-Encoding"), "gzip");
  EXPECT_EQ(p.header("User-Agent"), "tavrin-client/0.1");
  EXPECT_TRUE(p.body_was_gzip);
  EXPECT_EQ(p.body, R"({"q":"hello hello hello"})");
  const auto& g = seen[1];
  EXPECT_EQ(g.method, "GET");
  EXPECT_EQ(g.target, "/api/x");
  EXPECT_EQ(g.header("Content-Type"), "application/json");
  EXPECT_FALSE(g.header("Content-Encoding"));
}

TEST_F(Rest, NoTokenNoAuthorizationAndTheBearerCheckAnswers401) {
  fake.require_bearer("tok-1");
  fake.route("GET", "/a", Route{.body = "yes"});
  RestClient anonymous(config_for(fake, 1, std::nullopt));
  anonymous.submit(RestRequest{.path = "/a"});
  auto r1 = wait_replies(anonymous, 1);
  EXPECT_EQ(as_reply(r1.at(0)).status, 401);
  EXPECT_FALSE(fake.requests().at(0).header("Authorization"));
  RestClient signed_in(config_for(fake, 1));
  signed_in.submit(RestRequest{.path = "/a"});
  EXPECT_EQ(as_reply(wait_replies(signed_in, 1).at(0)).status, 200);
}

TEST_F(Rest, StatusesAreRepliesAndRedirectsAreNotFollowed) {
  fake.route("GET", "/missing", Route{.status = 404, .body = "nothing here"});
  fake.route("GET", "/moved", Route{.status = 302, .headers = {{"Location", "/elsewhere"}}});
  fake.route("GET", "/elsewhere", Route{.body = "followed"});
  RestClient client(config_for(fake, 1));
  client.submit(RestRequest{.path = "/missing"});
  client.submit(RestRequest{.path = "/moved"});
  auto replies = wait_replies(client, 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(as_reply(replies[0]).status, 404);
  EXPECT_EQ(as_reply(replies[0]).body, "nothing here");
  EXPECT_EQ(as_reply(replies[1]).status, 302);
  EXPECT_EQ(as_reply(replies[1]).body, "");
  EXPECT_EQ(fake.requests().size(), 2u);
  // The reply keeps where the redirect pointed, made whole against the
  // request's address; other answers name nowhere.
  EXPECT_EQ(as_reply(replies[1]).location, fake.rest_url() + "/elsewhere");
  EXPECT_EQ(as_reply(replies[0]).location, "");
}

TEST_F(Rest, GzipAnswersAreInflatedAndTheDecodedSizeIsCapped) {
  fake.route("GET", "/gz", Route{.body = R"({"compressed":true})", .gzip = true});
  fake.route("GET", "/exact", Route{.generated = kMaxBodyBytes, .gzip = true});
  fake.route("GET", "/over", Route{.generated = kMaxBodyBytes + 1, .gzip = true});
  fake.route("GET", "/over-plain", Route{.generated = kMaxBodyBytes + 1});
  // 64 MiB bodies: the bounds leave room for a loaded machine (no speed is
  // measured here).
  auto c = config_for(fake, 1);
  c.timeout = 120s;
  RestClient client(c);
  client.submit(RestRequest{.path = "/gz"});
  client.submit(RestRequest{.path = "/exact"});
  client.submit(RestRequest{.path = "/over"});
  client.submit(RestRequest{.path = "/over-plain"});
  auto replies = wait_replies(client, 4, 240s);
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(as_reply(replies[0]).body, R"({"compressed":true})");
  EXPECT_EQ(as_reply(replies[1]).body.size(), kMaxBodyBytes);
  for (int i : {2, 3}) {
    const auto* f = std::get_if<outcome::Failed>(&replies[i].outcome);
    ASSERT_TRUE(f) << i;
    EXPECT_EQ(f->text, "response body exceeded 67108864 bytes");
  }
}

TEST_F(Rest, InvalidUtf8FailsAsTextAndPassesAsBinary) {
  fake.route("GET", "/bytes", Route{.body = std::string("ok\xff\xfe", 4)});
  RestClient client(config_for(fake, 1));
  client.submit(RestRequest{.path = "/bytes"});
  client.submit(RestRequest{.path = "/bytes", .raw = true});
  auto replies = wait_replies(client, 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(debug_text(replies[0].outcome), R"(Failed("read failed: stream did not contain valid UTF-8"))");
  EXPECT_EQ(debug_text(replies[1].outcome), "Binary { status: 200, bytes: [111, 107, 255, 254] }");
}

TEST_F(Rest, FinishSteps) {
  fake.route("GET", "/doc", Route{.body = R"({"n":1})"});
  LogCapture log;
  RestClient client(config_for(fake, 1));
  const RestId decoded = client.submit_with_finish(RestRequest{.path = "/doc"}, [](RestOutcome o) {
    return std::optional<Payload>(Payload::of(std::get<outcome::Reply>(o).body + "!"));
  });
  const RestId thrown = client.submit_with_finish(RestRequest{.path = "/doc"}, [](RestOutcome) -> std::optional<Payload> {
    throw std::runtime_error("decoder fault");
  });
  auto replies = wait_replies(client, 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].id, decoded);
  EXPECT_EQ(debug_text(replies[0].outcome), R"(Reply { status: 200, body: "" })");
  ASSERT_TRUE(replies[0].payload);
  EXPECT_EQ(*replies[0].payload->get<std::string>(), R"({"n":1}!)");
  EXPECT_EQ(replies[0].payload->get<int>(), nullptr);
  EXPECT_EQ(replies[1].id, thrown);
  EXPECT_EQ(debug_text(replies[1].outcome), R"(Reply { status: 200, body: "" })");
  EXPECT_FALSE(replies[1].payload);
  auto lines = log.matching("[auth/rest] the finish step for RestId(2) panicked; the reply drains without its payload");
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Rest, FinishStepSeesFailuresAndTheReplyKeepsTheText) {
  RestConfig c = config_for(fake, 1);
  {
    FakeBackend closed;
    c.base_url = closed.rest_url();
  }  // nothing listens there any more
  RestClient client(std::move(c));
  std::string seen;
  client.submit_with_finish(RestRequest{.path = "/x"}, [&seen](RestOutcome o) {
    seen = std::get<outcome::Failed>(o).text;
    return std::optional<Payload>();
  });
  auto replies = wait_replies(client, 1);
  ASSERT_EQ(replies.size(), 1u);
  const auto* f = std::get_if<outcome::Failed>(&replies[0].outcome);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->text.empty());
  EXPECT_EQ(f->text, seen);
}

TEST_F(Rest, OwnTimeoutIsUsed) {
  fake.route("GET", "/slow", Route{.body = "late", .delay_before_headers = 3s});
  RestClient client(config_for(fake, 1));
  const auto t0 = std::chrono::steady_clock::now();
  client.submit(RestRequest{.path = "/slow", .timeout = 200ms});
  auto replies = wait_replies(client, 1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<outcome::Failed>(replies[0].outcome)) << debug_text(replies[0].outcome);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
}

TEST_F(Rest, NotifierRunsOncePerEmptyToNonEmptyTurn) {
  fake.route("GET", "/n", Route{.body = "n"});
  RestClient client(config_for(fake, 3));
  std::atomic<int> notified{0};
  std::atomic<int> finished{0};
  client.set_notifier([&] { ++notified; });
  auto count = [&](RestOutcome) {
    ++finished;
    return std::optional<Payload>();
  };
  for (int i = 0; i < 3; ++i) client.submit_with_finish(RestRequest{.path = "/n"}, count);
  ASSERT_TRUE(eventually([&] { return finished.load() == 3; }));
  std::this_thread::sleep_for(20ms);  // the last append follows its finish step
  EXPECT_EQ(client.take_replies().size(), 3u);
  EXPECT_EQ(notified.load(), 1);
  client.submit(RestRequest{.path = "/n"});
  ASSERT_EQ(wait_replies(client, 1).size(), 1u);
  EXPECT_EQ(notified.load(), 2);
}

// A reply that lands before any notifier is bound is told to the notifier
// bound later, once: no later reply would turn the list non-empty again.
TEST_F(Rest, ANotifierBoundAfterAReplyLandedHearsOfItAtOnce) {
  fake.route("GET", "/n", Route{.body = "n"});
  RestClient client(config_for(fake, 1));
  std::atomic<int> finished{0};
  client.submit_with_finish(RestRequest{.path = "/n"}, [&](RestOutcome) {
    ++finished;
    return std::optional<Payload>();
  });
  ASSERT_TRUE(eventually([&] { return finished.load() == 1; }));
  std::this_thread::sleep_for(20ms);  // the append follows its finish step
  std::atomic<int> notified{0};
  client.set_notifier([&] { ++notified; });
  EXPECT_EQ(notified.load(), 1);
  EXPECT_EQ(client.take_replies().size(), 1u);
  // Bound over an empty list, a notifier hears nothing until a reply lands.
  client.set_notifier([&] { ++notified; });
  EXPECT_EQ(notified.load(), 1);
}

TEST_F(Rest, PrioritiesAreStrictAndFifoWithin) {
  fake.route("GET", "/block", Route{.body = "b", .delay_before_headers = 300ms});
  fake.route("GET", "/q", Route{.body = "q"});
  RestClient client(config_for(fake, 0));  // 0 workers start one
  client.submit(RestRequest{.path = "/block"});
  ASSERT_TRUE(fake.wait_for_requests(1, 5s));
  const RestId low = client.submit(RestRequest{.path = "/q", .priority = 0});
  const RestId normal = client.submit(RestRequest{.path = "/q", .priority = 1});
  const RestId high = client.submit(RestRequest{.path = "/q", .priority = 7});
  const RestId high2 = client.submit(RestRequest{.path = "/q", .priority = 2});
  auto replies = wait_replies(client, 5);
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[1].id, high);
  EXPECT_EQ(replies[2].id, high2);
  EXPECT_EQ(replies[3].id, normal);
  EXPECT_EQ(replies[4].id, low);
  EXPECT_GE(replies[1].queued_ms, 200u);
}

TEST_F(Rest, AdmissionGateBoundsConcurrentLargeReplies) {
  fake.route("GET", "/big", Route{.generated = 1u << 20, .gzip = true});
  auto client = RestClient::with_admission_limit(config_for(fake, 6), 2);
  std::atomic<int> finishing{0};
  std::atomic<int> most{0};
  std::atomic<int> finished{0};
  auto finish = [&](RestOutcome o) {
    const int now = ++finishing;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(20ms);
    --finishing;
    ++finished;
    return std::optional<Payload>(Payload::of(std::get<outcome::Reply>(o).body.size()));
  };
  for (int i = 0; i < 6; ++i) client.submit_with_finish(RestRequest{.path = "/big"}, finish);
  ASSERT_TRUE(fake.wait_for_requests(6, 10s));
  // Nobody takes replies: two are admitted, the other four wait unread.
  ASSERT_TRUE(eventually([&] { return finished.load() == 2; }, 20s));
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(finished.load(), 2);
  std::vector<RestReply> all = client.take_replies();
  EXPECT_EQ(all.size(), 2u);
  for (auto& r : wait_replies(client, 4)) all.push_back(std::move(r));
  ASSERT_EQ(all.size(), 6u);
  for (auto& r : all) {
    ASSERT_TRUE(r.payload);
    EXPECT_EQ(*r.payload->get<std::size_t>(), 1u << 20);
  }
  EXPECT_LE(most.load(), 2);
}

TEST_F(Rest, AdmissionDeadlineAndShutDownRefuse) {
  fake.route("GET", "/r", Route{.body = "r"});
  std::mutex m;
  std::vector<std::string> texts;
  auto record = [&](RestOutcome o) {
    std::lock_guard lock(m);
    if (auto* f = std::get_if<outcome::Failed>(&o)) texts.push_back(f->text);
    else texts.push_back("ok");
    return std::optional<Payload>();
  };
  {
    auto client = RestClient::with_admission_limit(config_for(fake, 3), 1);
    client.submit_with_finish(RestRequest{.path = "/r"}, record);
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(m);
      return texts.size() == 1;
    }));
    // The one unit stays with the untaken reply: a short deadline is refused.
    client.submit_with_finish(RestRequest{.path = "/r", .timeout = 150ms}, record);
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(m);
      return texts.size() == 2;
    }));
    // Two more wait without end until the client goes.
    client.submit_with_finish(RestRequest{.path = "/r"}, record);
    client.submit_with_finish(RestRequest{.path = "/r"}, record);
    ASSERT_TRUE(fake.wait_for_requests(4, 5s));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return texts.size() == 4;
  }));
  std::lock_guard lock(m);
  EXPECT_EQ(texts[0], "ok");
  EXPECT_EQ(texts[1], "response admission timed out");
  EXPECT_EQ(texts[2], "client shut down while waiting for response admission");
  EXPECT_EQ(texts[3], "client shut down while waiting for response admission");
}

// Destroying the client joins its workers: the idle ones at once, a busy
// one once it has appended its reply. One still busy when the wait ends is
// logged and left to finish alone.
TEST_F(Rest, ShutDownJoinsTheWorkers) {
  fake.route("GET", "/slow", Route{.body = "s", .delay_before_headers = 300ms});
  fake.route("GET", "/slower", Route{.body = "s", .delay_before_headers = 2s});
  LogCapture log;
  std::atomic<int> finished{0};
  {
    RestClient client(config_for(fake, 3));
    client.submit_with_finish(RestRequest{.path = "/slow"}, [&](RestOutcome) {
      ++finished;
      return std::optional<Payload>();
    });
    ASSERT_TRUE(fake.wait_for_requests(1, 10s));
    // Each worker names itself once it runs.
    ASSERT_TRUE(eventually([] { return threads_named("auth-rest-") == 3; }));
  }
  EXPECT_TRUE(auth_test::no_threads_named("auth-rest-"));
  EXPECT_EQ(finished.load(), 1);
  EXPECT_FALSE(log.any_contains("did not end"));
  {
    auto c = config_for(fake, 1);
    c.stop_wait = 200ms;
    RestClient client(c);
    client.submit(RestRequest{.path = "/slower"});
    ASSERT_TRUE(fake.wait_for_requests(2, 10s));
  }
  EXPECT_EQ(log.matching("auth: thread auth-rest-0 did not end within 200 ms; left running").size(), 1u);
  EXPECT_TRUE(eventually([] { return threads_named("auth-rest-") == 0; }));
}

// The handles speak HTTP and HTTPS only: a base address of another scheme
// fails its requests instead of reading a file or reaching an FTP server.
TEST(RestProtocols, OnlyHttpAndHttpsAreSpoken) {
  auth_test::TempDir dir;
  const auto file = dir.path() / "local.txt";
  std::ofstream(file) << "local file";
  for (const std::string& base : {"file://" + dir.path().string(), std::string("ftp://127.0.0.1:9"),
                                 std::string("dict://127.0.0.1:9"), std::string("gopher://127.0.0.1:9")}) {
    SCOPED_TRACE(base);
    RestConfig c;
    c.base_url = base;
    c.timeout = 5s;
    c.token_source = token("tok-1");
    c.workers = 1;
    RestClient client(c);
    client.submit(RestRequest{.path = "/local.txt"});
    auto replies = wait_replies(client, 1);
    ASSERT_EQ(replies.size(), 1u);
    const auto* failed = std::get_if<outcome::Failed>(&replies[0].outcome);
    ASSERT_TRUE(failed) << debug_text(replies[0].outcome);
    EXPECT_NE(failed->text.find("not supported or disabled"), std::string::npos) << failed->text;
  }
}

TEST(RestUrl, BaseAndPathAreJoinedUnchanged) {
  RestRequest r{.path = "/api/x"};
  EXPECT_EQ(rest::request_url("http://h/", r), "http://h//api/x");
  r.add_query("a-._~", "A z").add_query("k", "");
  EXPECT_EQ(rest::request_url("http://h", r), "http://h/api/x?a-._~=A%20z&k=");
}

}  // namespace
}  // namespace auth
