#include "tavrin-dashboard/machine.hpp"

#include <gtest/gtest.h>

#include "auth/frames.hpp"
#include "base/testing/log_capture.hpp"
#include "json/json.hpp"
#include "tavrin-dashboard/tests/support.hpp"

namespace tavrin_dashboard {
namespace {

using namespace testing;
using Kind = PersistError::Kind;
using O = DashboardOutcome;
using M = auth::RestMethod;

// ---- world, queue, readiness -------------------------------------------------------

TEST(World, RequestsWaitForOneFetchAndRunInOrder) {
  Fixture f;
  const RequestId a = f.m.list();
  const RequestId b = f.m.history("5");
  EXPECT_EQ(f.m.world_state(), WorldState::Fetching);
  // One fetch: the four GETs, nothing else yet.
  f.take();
  ASSERT_EQ(f.sent.size(), 4u);
  EXPECT_EQ(f.sent[0].request.path, "/api/auth/user/id/0");
  EXPECT_EQ(f.sent[1].request.path, "/api/auth/role");
  EXPECT_EQ(f.sent[2].request.path, "/api/auth/user/id/0/grant");
  EXPECT_EQ(f.sent[3].request.path, "/api/asset");
  EXPECT_EQ(f.sent[3].request.query, (std::vector<std::pair<std::string, std::string>>{{"filter", "DASHBOARD"}}));
  EXPECT_TRUE(f.get("/api/auth/user/id/0", 200, R"({"id":7,"email":"me@x"})"));
  EXPECT_TRUE(f.get("/api/auth/role", 200, R"([{"id":9,"displayName":"PUBLIC ACCESS"}])"));
  EXPECT_TRUE(f.get("/api/auth/user/id/0/grant", 200, "[]"));
  EXPECT_TRUE(f.get("/api/asset", 200, "[]"));
  // The role's grants still outstanding: not ready.
  EXPECT_EQ(f.m.world_state(), WorldState::Fetching);
  EXPECT_TRUE(f.get("/api/auth/role/9/grant", 200, "[]"));
  EXPECT_EQ(f.m.world_state(), WorldState::Ready);
  EXPECT_EQ(f.m.principal(), (Principal{"me@x", "me@x", 7}));
  // Drained in the order made: list, then history.
  f.take();
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(f.sent[0].request.path, "/api/asset");
  EXPECT_EQ(f.sent[1].request.path, "/api/asset/5");
  EXPECT_TRUE(f.get("/api/asset", 200, "[]"));
  const auto out = f.outcomes();
  ASSERT_EQ(of<O::Listed>(out).size(), 1u);
  EXPECT_EQ(of<O::Listed>(out)[0].request, a);
  (void)b;
}

TEST(World, AuthenticatedWhileFetchingRestartsOnceAfterReady) {
  Fixture f;
  f.m.list();
  f.m.on_event(authenticated());
  f.m.on_event(authenticated());
  EXPECT_EQ(f.count(M::Get, "/api/auth/user/id/0"), 1u);
  f.world();
  // The restart: a second fetch of generation 2, with the diff flag.
  EXPECT_EQ(f.m.generation(), 2u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/user/id/0"), 1u);
  EXPECT_TRUE(f.m.take_directory_flag());
  EXPECT_FALSE(f.m.take_directory_flag());
}

// A failed world is fetched again with backoff on the machine's own clock,
// without waiting for a request or a sign-in; the queued requests wait
// through the first failures and run once a fetch is whole.
TEST(World, AFailedWorldIsFetchedAgainAndTheQueuedRequestsRunThen) {
  base_testing::LogCapture log;
  Fixture f;
  const std::int64_t t0 = 1'700'000'000'000;
  const RequestId a = f.m.list();
  // The roles answer cut in half: the piece fails with the reader's word.
  EXPECT_TRUE(f.get("/api/auth/user/id/0", 200, R"({"id":7,"email":"me@x"})"));
  EXPECT_TRUE(f.get("/api/auth/role", 200, R"([{"id":9,"displayName":"PUB)"));
  EXPECT_EQ(f.m.world_state(), WorldState::NotFetched);
  EXPECT_TRUE(log.any_contains("[tavrin-dashboard] world fetch failed at roles: role list body is not a JSON array"));
  EXPECT_TRUE(f.outcomes().empty());  // the list waits
  // Due within the first delay, less its jitter.
  ASSERT_TRUE(f.m.next_deadline());
  const std::int64_t due = *f.m.next_deadline();
  EXPECT_GE(due, t0 + 750);
  EXPECT_LE(due, t0 + 1000);
  // The other pieces of the failed fetch land late and change nothing.
  EXPECT_TRUE(f.get("/api/auth/user/id/0/grant", 200, "[]"));
  EXPECT_TRUE(f.get("/api/asset", 200, "[]"));
  f.m.tick(due - 1);
  EXPECT_EQ(f.m.world_state(), WorldState::NotFetched);
  EXPECT_EQ(f.count(M::Get, "/api/auth/role"), 0u);
  // At the deadline: a new fetch of all four pieces, no request needed.
  f.m.set_now(due);
  f.m.tick(due);
  EXPECT_EQ(f.m.world_state(), WorldState::Fetching);
  EXPECT_EQ(f.m.generation(), 2u);
  EXPECT_FALSE(f.m.next_deadline());
  f.world("[" + asset(4, "Four", 7) + "]");
  EXPECT_EQ(f.m.world_state(), WorldState::Ready);
  EXPECT_EQ(f.m.world_failures(), 0u);
  // The list made before the failure runs now and is answered.
  EXPECT_TRUE(f.get("/api/asset", 200, "[" + asset(4, "Four", 7) + "]"));
  const auto listed = of<O::Listed>(f.outcomes());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].request, a);
  ASSERT_TRUE(listed[0].result);
  ASSERT_EQ(listed[0].result->size(), 1u);
  EXPECT_EQ((*listed[0].result)[0].name, "Four");
}

TEST(World, RetriesBackOffToTheCapAndASignInTriesAtOnce) {
  Fixture f;
  std::int64_t now = 1'700'000'000'000;
  f.m.list();
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(f.answer(M::Get, "/api/auth/user/id/0", auth::outcome::Failed{"timed out after 30003 milliseconds"}));
    ASSERT_TRUE(f.m.next_deadline());
    waits.push_back(*f.m.next_deadline() - now);
    now = *f.m.next_deadline();
    f.m.set_now(now);
    f.m.tick(now);
    // The pieces of the failed fetch are never answered; the new fetch's are.
    f.sent.clear();
  }
  // 1 s, 2 s, 4 s, ... never past 30 s, each less at most a quarter.
  const std::int64_t base[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
  for (std::size_t i = 0; i < waits.size(); ++i) {
    EXPECT_LE(waits[i], base[i]) << i;
    EXPECT_GE(waits[i], base[i] - base[i] / 4) << i;
  }
  // A sign-in while a retry waits fetches at once and ends the wait; the
  // count is kept until a fetch is whole.
  EXPECT_TRUE(f.answer(M::Get, "/api/auth/user/id/0", auth::outcome::Failed{"refused"}));
  ASSERT_TRUE(f.m.next_deadline());
  f.sent.clear();
  f.m.on_event(authenticated());
  EXPECT_EQ(f.m.world_state(), WorldState::Fetching);
  EXPECT_FALSE(f.m.next_deadline());
  EXPECT_EQ(f.m.world_failures(), 9u);
  f.world();
  EXPECT_EQ(f.m.world_failures(), 0u);
  EXPECT_FALSE(f.m.next_deadline());
}

// A warning names the failure, never what the reply held: a cut identity
// reply carries the person's e-mail address.
TEST(World, AFailedPieceLogsNoBodyContent) {
  base_testing::LogCapture log;
  Fixture f;
  f.m.list();
  const std::string cut = R"({"id":7,"email":"alice@example.com","displayName":"Al)";
  EXPECT_TRUE(f.get("/api/auth/user/id/0", 200, cut));
  EXPECT_TRUE(log.any_contains(fmt::format("[tavrin-dashboard] world fetch failed at me: HTTP 200, {} bytes: ", cut.size())));
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("alice"), std::string::npos) << line.message;
  // Nor does a refused request's warning.
  Fixture g;
  g.m.list();
  g.world();
  g.get("/api/asset", 200, "[]");
  g.m.load("4", 0, 0);
  EXPECT_TRUE(g.get("/api/asset/4", 500, R"({"error":"no such user bob@example.com"})"));
  EXPECT_TRUE(log.any_contains("[tavrin-dashboard] load: asset fetch: HTTP 500, 40 bytes"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("bob"), std::string::npos) << line.message;
}

TEST(World, FailureAnswersEveryQueuedRequestUnavailableAfterThreeInARow) {
  base_testing::LogCapture log;
  Fixture f;
  std::int64_t now = 1'700'000'000'000;
  const RequestId a = f.m.list();
  const RequestId b = f.m.rename("3", "x");
  const RequestId c = f.m.load("3", 0, 0);
  for (std::uint32_t attempt = 1; attempt <= kAnswerQueuedAfter; ++attempt) {
    EXPECT_TRUE(f.get("/api/asset", 503, "busy"));
    EXPECT_EQ(f.m.world_state(), WorldState::NotFetched);
    EXPECT_EQ(f.m.world_failures(), attempt);
    if (attempt < kAnswerQueuedAfter) {
      EXPECT_TRUE(f.outcomes().empty()) << attempt;
      EXPECT_EQ(f.m.queued_requests(), 3u);
      ASSERT_TRUE(f.m.next_deadline());
      now = *f.m.next_deadline();
      f.sent.clear();  // the failed fetch's other pieces never answer
      f.m.tick(now);
      EXPECT_EQ(f.m.world_state(), WorldState::Fetching) << attempt;
    }
  }
  EXPECT_TRUE(log.any_contains("[tavrin-dashboard] world fetch failed at listing: HTTP 503, 4 bytes -- trying again in"));
  EXPECT_FALSE(log.any_contains("busy"));
  const auto out = f.outcomes();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(std::get<O::Listed>(out[0].v).request, a);
  EXPECT_EQ(std::get<O::Listed>(out[0].v).result.error(), PersistError::of(Kind::Unavailable));
  EXPECT_EQ(std::get<O::Done>(out[1].v).request, b);
  EXPECT_EQ(std::get<O::Loaded>(out[2].v).request, c);
  // The fetch goes on being retried after the requests were answered.
  ASSERT_TRUE(f.m.next_deadline());
  // A late piece of the failed fetch is applied but cannot make it Ready.
  EXPECT_TRUE(f.get("/api/auth/user/id/0", 200, R"({"id":7,"email":"me@x"})"));
  EXPECT_EQ(f.m.world_state(), WorldState::NotFetched);
  EXPECT_TRUE(f.m.principal());
  // The next request starts a new fetch at once; its wait ends.
  const std::uint32_t gen = f.m.generation();
  f.m.list();
  EXPECT_EQ(f.m.generation(), gen + 1);
  EXPECT_FALSE(f.m.next_deadline());
}

// While a failed world is fetched again the machine says what is missing,
// through the Unavailable answers of the queued requests too (the fetch goes
// on); a whole fetch ends it, and a refetch that fails says it again.
TEST(World, TheMissingDashboardsArePublishedWhileTheWorldIsRetried) {
  Fixture f;
  std::int64_t now = 1'700'000'000'000;
  const std::vector<std::string> missing{std::string(kWorldMissing)};
  f.m.list();
  EXPECT_TRUE(f.m.missing().empty()) << "a first fetch under way lacks nothing yet";
  for (std::uint32_t attempt = 1; attempt <= kAnswerQueuedAfter + 1; ++attempt) {
    EXPECT_TRUE(f.get("/api/asset", 503, "busy"));
    EXPECT_EQ(f.m.missing(), missing) << attempt;
    ASSERT_TRUE(f.m.next_deadline());
    now = *f.m.next_deadline();
    f.sent.clear();
    f.m.tick(now);
    // The next try under way: still missing until it is whole.
    EXPECT_EQ(f.m.world_state(), WorldState::Fetching);
    EXPECT_EQ(f.m.missing(), missing) << attempt;
  }
  EXPECT_EQ(of<O::Listed>(f.outcomes()).size(), 1u) << "the list was answered Unavailable at the third";
  f.world("[" + asset(4, "Four", 7) + "]");
  EXPECT_EQ(f.m.world_state(), WorldState::Ready);
  EXPECT_TRUE(f.m.missing().empty());
  // A sign-in's refetch that fails: missing again, until the next is whole.
  f.sent.clear();
  f.m.on_event(authenticated());
  EXPECT_TRUE(f.answer(M::Get, "/api/auth/user/id/0", auth::outcome::Failed{"connection reset"}));
  EXPECT_EQ(f.m.missing(), missing);
  now = *f.m.next_deadline();
  f.sent.clear();
  f.m.tick(now);
  f.world("[" + asset(4, "Four", 7) + "]");
  EXPECT_TRUE(f.m.missing().empty());
}

TEST(World, PieceRulesAndStaleReplies) {
  struct Case {
    std::string_view me;
    std::string_view reason;  // empty: the piece lands
  };
  const Case cases[] = {
      {R"({"id":7,"email":"a@x","name":"N"})", ""},
      {R"({"id":7,"email":"a@x"})", ""},
      {R"({"email":"a@x"})", "identity reply without id/email"},
      {R"({"id":0,"email":"a@x"})", "identity reply without id/email"},
      {R"({"id":7,"email":""})", "identity reply without id/email"},
      {R"([1])", "identity reply without id/email"},
      {"not json", "HTTP 200, 8 bytes: "},
  };
  for (const Case& c : cases) {
    base_testing::LogCapture log;
    Fixture f;
    f.m.list();
    f.get("/api/auth/user/id/0", 200, std::string(c.me));
    if (c.reason.empty()) {
      EXPECT_EQ(f.m.world_state(), WorldState::Fetching) << c.me;
    } else {
      EXPECT_TRUE(log.any_contains("world fetch failed at me: " + std::string(c.reason))) << c.me;
    }
  }
  // Display name: displayName, else name, else e-mail.
  Fixture f;
  f.m.list();
  f.get("/api/auth/user/id/0", 200, R"({"id":7,"email":"a@x","displayName":"","name":"Nm"})");
  EXPECT_EQ(f.m.principal()->display_name, "Nm");

  // A piece of an older generation is dropped, even a failure.
  base_testing::LogCapture log;
  Fixture g;
  g.m.list();
  g.get("/api/asset", 500, "x");  // fails generation 1
  g.m.list();                      // generation 2
  EXPECT_TRUE(g.get("/api/auth/user/id/0", 500, "x"));  // generation 1's Me
  EXPECT_TRUE(log.any_contains("[tavrin-dashboard] stale world piece Me (gen 1); dropped"));
  EXPECT_EQ(g.m.world_state(), WorldState::Fetching);
  // An unknown local id.
  g.m.on_rest_reply(999, auth::outcome::Reply{200, ""});
  EXPECT_TRUE(log.any_contains("[tavrin-dashboard] reply for unknown local id 999; dropped"));
}

TEST(World, WithoutPublicRoleReadyAfterFourAndVisibilityUnavailable) {
  base_testing::LogCapture log;
  Fixture f;
  const RequestId r = f.m.set_visibility("4", true);
  f.world(R"([)" + asset(4, "A", 7) + "]", R"([{"id":3,"displayName":"Team"}])");
  EXPECT_EQ(f.m.world_state(), WorldState::Ready);
  EXPECT_TRUE(log.any_contains("no PUBLIC ACCESS role on this server; visibility is Private-only"));
  EXPECT_TRUE(log.any_contains("set_visibility: no PUBLIC ACCESS role known, so no dashboard can be made public or private"));
  const auto done = of<O::Done>(f.outcomes());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].request, r);
  EXPECT_EQ(done[0].result.error(), PersistError::of(Kind::Unavailable));
}

TEST(World, RefetchDiffReportsChangedDashboards) {
  Fixture f;
  const std::string first = "[" + asset(2, "Two", 7) + "," + asset(7, "Seven", 7) + "," + asset(9, "Nine", 7) + "]";
  f.m.list();
  f.world(first, R"([{"id":9,"displayName":"PUBLIC ACCESS"}])",
          R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"12"}])");
  f.get("/api/asset", 200, first);  // the list request
  EXPECT_TRUE(changed(f.outcomes()).empty());  // a first fetch reports nothing
  f.m.on_event(authenticated());
  // Dashboard 7 renamed, 2 deleted; 12 lost its public grant, 30 gained one.
  f.world("[" + asset(7, "Seven!", 7) + "," + asset(9, "Nine", 7) + "]", R"([{"id":9,"displayName":"PUBLIC ACCESS"}])",
          R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"30"}])");
  auto ids = changed(f.outcomes());
  // In the order the pieces landed: the listing's (ascending), then the
  // public grants' (set order free).
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 2), (std::vector<std::string>{"2", "7"}));
  std::sort(ids.begin() + 2, ids.end());
  EXPECT_EQ(ids[2], "12");
  EXPECT_EQ(ids[3], "30");
  // An unchanged refetch reports nothing.
  f.m.on_event(authenticated());
  f.world("[" + asset(7, "Seven!", 7) + "," + asset(9, "Nine", 7) + "]", R"([{"id":9,"displayName":"PUBLIC ACCESS"}])",
          R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"30"}])");
  EXPECT_TRUE(changed(f.outcomes()).empty());
}

TEST(World, ListingSummaryLine) {
  base_testing::LogCapture log;
  Fixture f;
  f.m.list();
  f.world("[" + asset(1, "a", 7) + "," + asset(2, "b", 7) + "," + asset(3, "c", 7) +
          R"(,{"id":4,"type":"DASHBOARD","versions":[]},{"id":5,"type":"AGENT"},{"id":6,"type":"AGENT"},{"name":"x"}])");
  EXPECT_TRUE(log.any_contains(
      "[tavrin-dashboard] listing: 7 asset(s) -> 3 committed dashboard(s), 1 uncommitted, 1 malformed; other types: "
      "{\"AGENT\": 2}"));
  EXPECT_FALSE(log.any_contains("first entry"));
  Fixture g;
  g.m.list();
  g.world("[]");
  EXPECT_TRUE(log.any_contains("listing: 0 asset(s) -> 0 committed dashboard(s), 0 uncommitted, 0 malformed; other "
                               "types: {}; first entry: (none)"));
}

// A listing of which nothing reads is a failed fetch: the world is fetched
// again with its backoff and the windows say the dashboards are missing
// (taken as whole it stood for a service without dashboards, and nothing
// asked again). A listing with some unreadable entries keeps the good ones;
// an empty list and one of other asset types are whole answers.
TEST(World, AListingOfWhichNothingReadsIsAFailedFetch) {
  struct Case {
    std::string listing;
    std::string_view failure;  // empty: the world is ready
    std::size_t dashboards = 0;
  };
  const std::vector<Case> cases = {
      {R"([{"name":"a","type":"DASHBOARD"},{"name":"b"},{"id":"x","type":"DASHBOARD"}])",
       "world fetch failed at listing: none of the listing's 3 entries is readable -- trying again in "},
      {R"({"items":[{"id":"4","type":"DASHBOARD"}]})", "world fetch failed at listing: listing body is not a JSON array"},
      {R"([{"id":4,"type":"DASHBOARD","na)", "world fetch failed at listing: listing body did not parse"},
      {"[" + asset(4, "Four", 7) + R"(,{"name":"b"}])", "", 1},
      {R"([{"id":5,"type":"AGENT"}])", ""},
      {"[]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    base_testing::LogCapture log;
    Fixture f;
    f.m.list();
    f.world(c.listing);
    if (c.failure.empty()) {
      EXPECT_EQ(f.m.world_state(), WorldState::Ready);
      EXPECT_TRUE(f.m.missing().empty());
      EXPECT_EQ(f.m.world_failures(), 0u);
      EXPECT_TRUE(f.get("/api/asset", 200, c.listing));
      const auto listed = of<O::Listed>(f.outcomes());
      ASSERT_EQ(listed.size(), 1u);
      ASSERT_TRUE(listed[0].result);
      EXPECT_EQ(listed[0].result->size(), c.dashboards);
      continue;
    }
    EXPECT_TRUE(log.any_contains(std::string(c.failure))) << "the failed piece names why";
    EXPECT_EQ(f.m.world_state(), WorldState::NotFetched);
    EXPECT_EQ(f.m.missing(), std::vector<std::string>{std::string(kWorldMissing)});
    ASSERT_TRUE(f.m.next_deadline()) << "fetched again with the world's backoff";
    EXPECT_TRUE(f.outcomes().empty()) << "the list waits for a whole world";
    // The next fetch reads: the list made before is answered with it.
    const std::int64_t due = *f.m.next_deadline();
    f.sent.clear();
    f.m.set_now(due);
    f.m.tick(due);
    f.world("[" + asset(4, "Four", 7) + "]");
    EXPECT_EQ(f.m.world_state(), WorldState::Ready);
    EXPECT_TRUE(f.m.missing().empty());
    EXPECT_TRUE(f.get("/api/asset", 200, "[" + asset(4, "Four", 7) + "]"));
    const auto listed = of<O::Listed>(f.outcomes());
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_TRUE(listed[0].result);
    EXPECT_EQ(listed[0].result->size(), 1u);
  }
  // Once the world is whole, a later listing of which nothing reads is
  // answered Unavailable (the user's Retry asks again), not as empty.
  Fixture f;
  f.m.list();
  f.world("[" + asset(4, "Four", 7) + "]");
  EXPECT_TRUE(f.get("/api/asset", 200, R"([{"name":"a"}])"));
  const auto listed = of<O::Listed>(f.outcomes());
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_FALSE(listed[0].result);
  EXPECT_EQ(listed[0].result.error().kind, Kind::Unavailable);
}

// ---- listing and summaries -------------------------------------------------------------

TEST(Listing, ReadableRowsWithOwnersAndPublicFlags) {
  base_testing::LogCapture log;
  Fixture f;
  UserDirectory dir;
  dir.emplace(8u, identity_core::User{identity_core::Principal::user("bo@x"), "Bo", identity_core::UserId{8}, "Bo B"});
  f.m.set_directory(dir);
  const std::string body = "[" + asset(1, "Mine", 7) + "," + asset(2, "Public", 8) + "," + asset(3, "Shared", 8) +
                           "," + asset(4, "Hidden", 8) + "," + asset(5, "Far", 4294967304) + "]";
  const RequestId r = f.m.list();
  f.world(body, R"([{"id":9,"displayName":"PUBLIC ACCESS"}])",
          R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"2"},{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"5"}])",
          R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"3"}])");
  f.get("/api/asset", 200, body);
  auto listed = of<O::Listed>(f.outcomes());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].request, r);
  const auto& rows = *listed[0].result;
  ASSERT_EQ(rows.size(), 4u);  // 4 is neither owned nor granted
  EXPECT_EQ(rows[0].id, "1");
  EXPECT_EQ(rows[0].owner, "me@x");
  EXPECT_EQ(rows[0].owner_name, "Me");
  EXPECT_EQ(rows[0].visibility, dashboard_persist::Visibility::Private);
  EXPECT_EQ(rows[1].owner, "bo@x");
  EXPECT_EQ(rows[1].owner_name, "Bo B");
  EXPECT_EQ(rows[1].visibility, dashboard_persist::Visibility::Organisation);
  // Shared under the older model: shown as public, warned about once.
  EXPECT_EQ(rows[2].visibility, dashboard_persist::Visibility::Organisation);
  EXPECT_EQ(log.matching("dashboard 3 ('Shared') is shared (legacy) -- surfacing as Public").size(), 1u);
  // An owner id past 32 bits never reaches the directory.
  EXPECT_EQ(rows[3].owner, "user:4294967304");
  EXPECT_EQ(rows[3].owner_name, "user 4294967304");
  EXPECT_EQ(rows[3].latest, 1u);
  f.m.list();
  f.get("/api/asset", 200, body);
  EXPECT_EQ(log.matching("is shared (legacy)").size(), 1u);
}

// ---- load, history, save ------------------------------------------------------------------

struct Ready : Fixture {
  explicit Ready(std::string listing = "[" + asset(5, "Five", 7, 3) + "]") {
    m.list();
    world(listing);
    get("/api/asset", 200, listing);
    outcomes();
  }
};

TEST(Load, LatestOrPinnedVersionThenPayload) {
  Ready f;
  const RequestId a = f.m.load("5", 0, 0);
  EXPECT_TRUE(f.get("/api/asset/5", 200, asset(5, "Five", 7, 3)));
  auto payload = f.open(M::Get, "/api/asset-payload");
  ASSERT_EQ(payload.size(), 1u);
  EXPECT_EQ(payload[0].request.query, (std::vector<std::pair<std::string, std::string>>{{"payloadURI", "p/5/3"}}));
  // A current document.
  EXPECT_TRUE(f.get("/api/asset-payload", 200,
                    R"({"payloadType":"DASHBOARD","layout":{"format":1,"root":{"kind":"panel","tabs":[{"title":"T","type_id":"x","instance_id":"i"}]}}})"));
  auto loaded = of<O::Loaded>(f.outcomes());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].request, a);
  ASSERT_TRUE(loaded[0].result) << loaded[0].result.error().debug();
  EXPECT_EQ(loaded[0].result->version, 3u);
  EXPECT_EQ(loaded[0].result->meta.name, "Five");
  ASSERT_TRUE(f.m.entry(5)->loaded);
  EXPECT_EQ(f.m.entry(5)->loaded->version, 3u);

  // A pinned version the asset lacks: NotFound, no payload request.
  const RequestId b = f.m.load("5", 1, 7);
  EXPECT_TRUE(f.get("/api/asset/5", 200, asset(5, "Five", 7, 3)));
  EXPECT_EQ(f.count(M::Get, "/api/asset-payload"), 0u);
  loaded = of<O::Loaded>(f.outcomes());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].request, b);
  EXPECT_EQ(loaded[0].result.error(), PersistError::of(Kind::NotFound));
}

TEST(Load, LegacyAndBadPayloadsByTable) {
  struct Case {
    std::string_view body;
    std::optional<Kind> error;
    std::string_view line;
  };
  const Case cases[] = {
      {R"({"payloadType":"DASHBOARD","layout":{"name":"n","child":{"type":"component","typeId":"Data View","instanceId":"i"},"componentProperties":{"i":{"feed":1,"columnWidths":[1]}}}})",
       std::nullopt, ""},
      {R"({"payloadType":"AGENT","layout":{}})", Kind::FormatError, "-- FormatError"},
      // Cut short on its way: a passing cause, asked again like a 5xx.
      {R"({"payloadType":"DASHBOARD","layo)", Kind::Unavailable,
       "load 5 v3: 2xx payload body did not parse (32 bytes) -- Unavailable"},
      {R"({"payloadType":"DASHBOARD","layout":{"child":{"type":"tabs","tabs":[{"name":"t","child":{"type":"hsplit"}}]}}})",
       Kind::UnsupportedLayout, "layout did not decode (legacy layout: tab 't' holds a layout (hsplit), which a v1 tab cannot) -- UnsupportedLayout"},
      {R"({"payloadType":"DASHBOARD","layout":{"child":{"type":"weird"}}})", Kind::FormatError,
       "layout did not decode (legacy layout: child: unknown node type 'weird') -- FormatError"},
      {R"({"payloadType":"DASHBOARD","layout":{"format":2}})", Kind::FormatError, "layout did not decode (FutureFormat(2)) -- FormatError"},
  };
  for (const Case& c : cases) {
    base_testing::LogCapture log;
    Ready f;
    f.m.load("5", 0, 0);
    f.get("/api/asset/5", 200, asset(5, "Five", 7, 3));
    f.get("/api/asset-payload", 200, std::string(c.body));
    auto loaded = of<O::Loaded>(f.outcomes());
    ASSERT_EQ(loaded.size(), 1u) << c.body;
    if (!c.error) {
      ASSERT_TRUE(loaded[0].result) << c.body;
      ASSERT_EQ(loaded[0].result->doc.tabs().size(), 1u);
      EXPECT_EQ(loaded[0].result->doc.tabs()[0]->type_id, "dataview.v1");
      EXPECT_EQ(json::to_text(loaded[0].result->doc.config.at("i")), R"({"feed":1})");
      EXPECT_EQ(json::to_text(loaded[0].result->foreign_personal.at("i")), R"({"columnWidths":[1]})");
    } else {
      EXPECT_EQ(loaded[0].result.error(), PersistError::of(*c.error)) << c.body;
      EXPECT_TRUE(log.any_contains(c.line)) << c.body;
    }
  }
}

// A record or a payload answered 2xx but cut short on its way is a passing
// cause (the host asks a restored dashboard again for it): neither is read as
// current nor marks the dashboard unreadable, and the next whole answers
// load it.
TEST(Load, AnAnswerCutShortIsAPassingCause) {
  base_testing::LogCapture log;
  Ready f;
  const std::string record = asset(5, "Five", 7, 3);
  f.m.load("5", 0, 0);
  EXPECT_TRUE(f.get("/api/asset/5", 200, record.substr(0, record.size() / 2)));
  EXPECT_EQ(f.count(M::Get, "/api/asset-payload"), 0u);
  auto loaded = of<O::Loaded>(f.outcomes());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].result.error(), PersistError::of(Kind::Unavailable));
  EXPECT_TRUE(log.any_contains("load 5: 2xx asset record did not parse"));

  const std::string payload = R"({"payloadType":"DASHBOARD","layout":{"format":1}})";
  f.m.load("5", 0, 0);
  EXPECT_TRUE(f.get("/api/asset/5", 200, record));
  EXPECT_TRUE(f.get("/api/asset-payload", 200, payload.substr(0, 20)));
  loaded = of<O::Loaded>(f.outcomes());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].result.error(), PersistError::of(Kind::Unavailable));
  ASSERT_TRUE(f.m.entry(5));
  EXPECT_FALSE(f.m.entry(5)->loaded);

  f.m.load("5", 0, 0);
  EXPECT_TRUE(f.get("/api/asset/5", 200, record));
  EXPECT_TRUE(f.get("/api/asset-payload", 200, payload));
  loaded = of<O::Loaded>(f.outcomes());
  ASSERT_EQ(loaded.size(), 1u);
  ASSERT_TRUE(loaded[0].result) << loaded[0].result.error().debug();
  EXPECT_EQ(loaded[0].result->version, 3u);
}

// Each asset reply is read once on its way into the store: the listing
// (its summary line reads the same document), an asset record, a rename's
// asset member (handed on as read, never written out and read back) and a
// payload, whose record reaches the store as a document and whose layout
// the definition decodes from that same reading.
TEST(OneRead, AssetRepliesReachTheStoreReadOnce) {
  base_testing::LogCapture log;  // the listing's summary line is on
  const std::string listing = "[" + asset(5, "Five", 7, 3) + "]";
  Fixture f;
  f.m.list();
  EXPECT_TRUE(f.get("/api/auth/user/id/0", 200, R"({"id":7,"email":"me@x","displayName":"Me"})"));
  EXPECT_TRUE(f.get("/api/auth/role", 200, R"([{"id":9,"displayName":"PUBLIC ACCESS"}])"));
  EXPECT_TRUE(f.get("/api/auth/user/id/0/grant", 200, "[]"));
  std::uint64_t before = json::reader_passes();
  EXPECT_TRUE(f.get("/api/asset", 200, listing));
  EXPECT_EQ(json::reader_passes() - before, 1u) << "world listing";
  EXPECT_TRUE(log.any_contains("listing: 1 asset(s) -> 1 committed dashboard(s)"));
  f.get("/api/auth/role/9/grant", 200, "[]");
  before = json::reader_passes();
  f.get("/api/asset", 200, listing);
  EXPECT_EQ(json::reader_passes() - before, 1u) << "listing";
  f.outcomes();

  f.m.load("5", 0, 0);
  before = json::reader_passes();
  EXPECT_TRUE(f.get("/api/asset/5", 200, asset(5, "Five", 7, 3)));
  EXPECT_EQ(json::reader_passes() - before, 1u) << "asset";
  before = json::reader_passes();
  EXPECT_TRUE(f.get("/api/asset-payload", 200, R"({"payloadType":"DASHBOARD","layout":{"format":1}})"));
  EXPECT_EQ(json::reader_passes() - before, 1u) << "payload";
  ASSERT_TRUE(f.m.entry(5)->loaded);
  EXPECT_EQ(f.m.entry(5)->loaded->version, 3u);

  f.m.rename("5", "Renamed");
  before = json::reader_passes();
  f.answer(M::Put, "/api/asset/5", auth::outcome::Reply{200, R"({"asset":)" + asset(5, "Renamed", 7, 3) + "}"});
  EXPECT_EQ(json::reader_passes() - before, 1u) << "rename";
  EXPECT_EQ(f.m.entry(5)->name, "Renamed");
  EXPECT_TRUE(f.m.entry(5)->loaded);  // the payload stays on its listed version
}

TEST(History, CreatorNamesFromTheDirectory) {
  Ready f;
  UserDirectory dir;
  dir.emplace(7u, identity_core::User{identity_core::Principal::user("me@x"), "", identity_core::UserId{7}, "Me Myself"});
  f.m.set_directory(dir);
  const RequestId r = f.m.history("5");
  f.get("/api/asset/5", 200,
        R"({"id":5,"type":"DASHBOARD","name":"Five","versions":[{"version":1,"createdBy":7,"createdAt":10},{"version":2,"createdBy":99,"createdAt":20}]})");
  auto h = of<O::Versions>(f.outcomes());
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].request, r);
  EXPECT_EQ(*h[0].result, (std::vector<VersionMeta>{{1, "Me Myself", 10}, {2, "user:99", 20}}));
}

TEST(Save, ConflictProbeAndSuccess) {
  Ready f;
  dashboard_persist::DefinitionDoc doc;
  const RequestId a = f.m.save("5", doc, 3);
  auto post = f.open(M::Post, "/api/asset/5/save-version");
  ASSERT_EQ(post.size(), 1u);
  EXPECT_EQ(*post[0].request.body, R"({"baseVersion":3,"payload":{"payloadType":"DASHBOARD","layout":{"name":"Five"}}})");
  EXPECT_TRUE(f.answer(M::Post, "/api/asset/5/save-version", auth::outcome::Reply{409, "stale"}));
  EXPECT_TRUE(f.outcomes().empty());
  EXPECT_TRUE(f.get("/api/asset/5", 200, asset(5, "Five", 7, 4)));
  auto saved = of<O::Saved>(f.outcomes());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].request, a);
  EXPECT_EQ(saved[0].result.error(), PersistError::conflict(4));

  struct Case {
    std::string_view body;
    std::uint32_t version;
    std::uint64_t created;
  };
  const Case cases[] = {{R"({"version":{"version":4,"createdAt":77}})", 4, 77}, {R"({"version":4})", 0, 0}, {"x", 0, 0}};
  for (const Case& c : cases) {
    const RequestId b = f.m.save("5", doc, 4);
    f.answer(M::Post, "/api/asset/5/save-version", auth::outcome::Reply{200, std::string(c.body)});
    auto out = f.outcomes();
    ASSERT_EQ(out.size(), 2u) << c.body;
    EXPECT_EQ(std::get<O::Saved>(out[0].v).request, b);
    EXPECT_EQ(*std::get<O::Saved>(out[0].v).result, (VersionMeta{c.version, "me@x", c.created}));
    EXPECT_EQ(std::get<O::Changed>(out[1].v).id, "5");
    EXPECT_TRUE(f.get("/api/asset/5", 200, asset(5, "Five", 7, 5)));  // the refetch
  }
  base_testing::LogCapture log;
  f.m.save("5", doc, 5);
  f.answer(M::Post, "/api/asset/5/save-version", auth::outcome::Reply{500, "x"});
  EXPECT_EQ(of<O::Saved>(f.outcomes())[0].result.error(), PersistError::of(Kind::Unavailable));
  EXPECT_TRUE(log.any_contains("[tavrin-dashboard] save: HTTP 500, 1 bytes"));
  f.m.save("6", doc, 1);  // not stored
  EXPECT_EQ(of<O::Saved>(f.outcomes())[0].result.error(), PersistError::of(Kind::NotFound));
}

// ---- create, rename, visibility, delete ------------------------------------------------------

TEST(Create, ChainAndOrphanCleanupOnlyOnDefinitive4xx) {
  struct Case {
    auth::RestOutcome commit;
    bool cleanup;
  };
  const Case cases[] = {
      {auth::outcome::Reply{400, "bad"}, true},
      {auth::outcome::Reply{409, "x"}, true},
      {auth::outcome::Reply{500, "x"}, false},
      {auth::outcome::Failed{"timed out"}, false},
  };
  for (const Case& c : cases) {
    base_testing::LogCapture log;
    Ready f;
    const RequestId r = f.m.create("New", "desc", {});
    auto post = f.open(M::Post, "/api/asset");
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(*post[0].request.body,
              R"({"name":"New","description":"desc","payload":{"payloadType":"DASHBOARD","layout":{"name":"New"}}})");
    f.answer(M::Post, "/api/asset", auth::outcome::Reply{201, R"({"asset":{"id":42}})"});
    auto commit = f.open(M::Post, "/api/asset/42/latest-version");
    ASSERT_EQ(commit.size(), 1u);
    EXPECT_EQ(*commit[0].request.body, R"({"expectedVersion":1})");
    f.answer(M::Post, "/api/asset/42/latest-version", c.commit);
    EXPECT_EQ(f.count(M::Delete, "/api/asset/42"), c.cleanup ? 1u : 0u) << auth::debug_text(c.commit);
    EXPECT_EQ(log.any_contains("create: commit failed for asset 42; deleting the asset it left without a version"), c.cleanup);
    auto created = of<O::Created>(f.outcomes());
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].request, r);
    EXPECT_FALSE(created[0].result);
  }
  // The whole chain: create, commit, refetch, then Created and Changed.
  Ready f;
  const RequestId r = f.m.create("New", "desc", {});
  f.answer(M::Post, "/api/asset", auth::outcome::Reply{201, R"({"asset":{"id":42}})"});
  f.answer(M::Post, "/api/asset/42/latest-version", auth::outcome::Reply{200, "{}"});
  EXPECT_TRUE(f.get("/api/asset/42", 200, asset(42, "New", 7)));
  auto out = f.outcomes();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<O::Created>(out[0].v).request, r);
  EXPECT_EQ(std::get<O::Created>(out[0].v).result->id, "42");
  EXPECT_EQ(std::get<O::Changed>(out[1].v).id, "42");
}

TEST(Create, NameRulesAndServiceRefusals) {
  Ready f("[" + asset(5, "Five", 7, 3) + "," + asset(6, "Other", 8) + "]");
  // Taken locally (case folded): no REST call.
  f.m.create("fIVE", "", {});
  EXPECT_EQ(f.count(M::Post, "/api/asset"), 0u);
  EXPECT_EQ(of<O::Created>(f.outcomes())[0].result.error(), PersistError::name_exists("5", 3));
  // Someone else's name is free.
  f.m.create("Other", "", {});
  EXPECT_EQ(f.count(M::Post, "/api/asset"), 1u);
  f.answer(M::Post, "/api/asset", auth::outcome::Reply{400, "you already have a dashboard named Other"});
  EXPECT_EQ(of<O::Created>(f.outcomes())[0].result.error(), PersistError::name_exists("", 0));
  f.m.create("X", "", {});
  f.answer(M::Post, "/api/asset", auth::outcome::Reply{400, "nope"});
  EXPECT_EQ(of<O::Created>(f.outcomes())[0].result.error(), PersistError::of(Kind::Unavailable));
  f.m.create("Y", "", {});
  f.answer(M::Post, "/api/asset", auth::outcome::Reply{201, R"({"asset":{}})"});
  EXPECT_EQ(of<O::Created>(f.outcomes())[0].result.error(), PersistError::of(Kind::Unavailable));
  // Rename: to its own name in another case is allowed; to another's of mine is not.
  f.m.rename("5", "FIVE");
  EXPECT_EQ(f.count(M::Put, "/api/asset/5"), 1u);
  f.m.create("Six", "", {});
  f.answer(M::Post, "/api/asset", auth::outcome::Reply{201, R"({"asset":{"id":7}})"});
  f.answer(M::Post, "/api/asset/7/latest-version", auth::outcome::Reply{200, "{}"});
  f.get("/api/asset/7", 200, asset(7, "Six", 7));
  f.outcomes();
  f.m.rename("7", "five");
  EXPECT_EQ(of<O::Done>(f.outcomes())[0].result.error(), PersistError::name_exists("5", 3));
}

TEST(Rename, BodiesRefetchAndChanged) {
  Ready f;
  f.m.describe("5", "new words");
  auto put = f.open(M::Put, "/api/asset/5");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(*put[0].request.body, R"({"description":"new words"})");
  f.answer(M::Put, "/api/asset/5", auth::outcome::Reply{200, "{}"});
  auto out = f.outcomes();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(std::get<O::Done>(out[0].v).result);
  EXPECT_EQ(std::get<O::Changed>(out[1].v).id, "5");
  EXPECT_EQ(f.count(M::Get, "/api/asset/5"), 1u);  // no "asset" member: refetched
  f.get("/api/asset/5", 200, asset(5, "Five", 7, 3));
  f.m.rename("5", "Renamed");
  f.answer(M::Put, "/api/asset/5", auth::outcome::Reply{200, R"({"asset":)" + asset(5, "Renamed", 7, 3) + "}"});
  EXPECT_EQ(f.count(M::Get, "/api/asset/5"), 0u);
  EXPECT_EQ(f.m.entry(5)->name, "Renamed");
}

TEST(Visibility, PublicSetFirstThenGrantsReadBack) {
  Ready f;
  f.m.set_visibility("5", true);
  auto patch = f.open(M::Patch, "/api/auth/role/9");
  ASSERT_EQ(patch.size(), 1u);
  EXPECT_EQ(*patch[0].request.body,
            R"([{"op":"add","path":"/grants/-","value":[{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"5"}]}])");
  f.answer(M::Patch, "/api/auth/role/9", auth::outcome::Reply{200, "{}"});
  EXPECT_TRUE(f.m.public_grants().contains(5));
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/9/grant"), 1u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/user/id/0/grant"), 1u);
  auto out = f.outcomes();
  EXPECT_EQ(changed(out), std::vector<std::string>{"5"});
  // The read-back equals the new set: nothing more changes.
  f.get("/api/auth/role/9/grant", 200, R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"5"}])");
  f.get("/api/auth/user/id/0/grant", 200, "[]");
  EXPECT_TRUE(f.outcomes().empty());
}

TEST(Delete, ForgetsOnSuccessKeepsOn404) {
  Ready f;
  f.m.delete_("5");
  f.answer(M::Delete, "/api/asset/5", auth::outcome::Reply{404, ""});
  EXPECT_EQ(of<O::Done>(f.outcomes())[0].result.error(), PersistError::of(Kind::NotFound));
  EXPECT_TRUE(f.m.entry(5));
  f.m.delete_("5");
  f.answer(M::Delete, "/api/asset/5", auth::outcome::Reply{204, ""});
  EXPECT_EQ(changed(f.outcomes()), std::vector<std::string>{"5"});
  EXPECT_FALSE(f.m.entry(5));
  EXPECT_TRUE(f.m.listing().empty());
}

TEST(Requests, BadDocIdIsNotFoundAtOnce) {
  Fixture f;
  const RequestId r = f.m.load("abc", 0, 0);
  f.take();
  EXPECT_TRUE(f.sent.empty());
  auto loaded = of<O::Loaded>(f.outcomes());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].request, r);
  EXPECT_EQ(loaded[0].result.error(), PersistError::of(Kind::NotFound));
}

// ---- session events -------------------------------------------------------------------------

TEST(Events, AssetEventsRefetchOrReportRemoval) {
  Ready f;
  f.m.on_event(frame("EventNotificationDTO", event("Asset", R"("assetType":"DASHBOARD","id":7,"verb":"remove")")));
  EXPECT_EQ(changed(f.outcomes()), std::vector<std::string>{"7"});
  f.take();
  EXPECT_TRUE(f.sent.empty());
  f.m.on_event(frame("EventNotificationDTO", event("Asset", R"("assetType":"DASHBOARD","id":5,"verb":"ADD")")));
  f.m.on_event(frame("EventNotificationDTO", event("Asset", R"("assetType":"DASHBOARD","id":5,"verb":"add")")));
  f.m.on_event(frame("EventNotificationDTO", event("Asset", R"("assetType":"AGENT","id":6,"verb":"ADD")")));
  EXPECT_EQ(f.count(M::Get, "/api/asset/5"), 1u);
  EXPECT_EQ(f.count(M::Get, "/api/asset/6"), 0u);
  f.get("/api/asset/5", 200, asset(5, "Five v4", 7, 4));
  EXPECT_EQ(changed(f.outcomes()), std::vector<std::string>{"5"});
  // Gone on the service: the store forgets it (the listing too), one Changed.
  f.m.on_event(frame("EventNotificationDTO", event("Asset", R"("assetType":"DASHBOARD","id":5,"verb":"ADD")")));
  f.get("/api/asset/5", 404, "");
  EXPECT_EQ(changed(f.outcomes()), std::vector<std::string>{"5"});
  EXPECT_FALSE(f.m.entry(5));
  EXPECT_TRUE(f.m.listing().empty());
  // Not stored: nothing to report.
  f.m.on_event(frame("EventNotificationDTO", event("Asset", R"("assetType":"DASHBOARD","id":5,"verb":"ADD")")));
  f.get("/api/asset/5", 404, "");
  EXPECT_TRUE(f.outcomes().empty());
  // A refetch after AssetGone brings it back.
  f.m.on_event(frame("EventNotificationDTO", event("Asset", R"("assetType":"DASHBOARD","id":5,"verb":"ADD")")));
  f.get("/api/asset/5", 200, asset(5, "Back", 7));
  EXPECT_EQ(changed(f.outcomes()), std::vector<std::string>{"5"});
  EXPECT_EQ(f.m.listing(), std::vector<std::int64_t>{5});
}

// A session frame is read once on its way in: a notification is decoded
// once for the machine's own checks and the store, and an asset frame that
// carries the session's reading is not read again at all.
TEST(Events, SessionFramesAreReadOnceOnTheirWayIn) {
  Ready f;
  std::uint64_t before = json::reader_passes();
  f.m.on_event(frame("EventNotificationDTO", event("Asset", R"("assetType":"DASHBOARD","id":5,"verb":"ADD")")));
  EXPECT_EQ(json::reader_passes() - before, 1u) << "notification";
  EXPECT_EQ(f.count(M::Get, "/api/asset/5"), 1u);  // the machine's own reading of it still acts

  const std::string renamed = asset(5, "Renamed", 7, 3);
  auth::session::ServerMessage read;
  read.type_id = "tavrin:Asset";
  read.text = renamed;
  read.body = auth::session::Other{};
  read.document = std::make_shared<const json::Value>(*json::parse(renamed));
  before = json::reader_passes();
  f.m.on_event(auth::event::Message{std::move(read)});
  EXPECT_EQ(json::reader_passes() - before, 0u) << "asset frame with its reading";
  ASSERT_TRUE(f.m.entry(5));
  EXPECT_EQ(f.m.entry(5)->name, "Renamed");
}

// A notification as the session delivers it, with its reading, is decoded
// from that reading: no pass over its text, the same refetch. Without one
// (a frame that names a member twice has none) the text is read once, and
// the envelope's refusal of the repetition stands.
TEST(Events, NotificationsAreDecodedFromTheSessionsReading) {
  Ready f;
  const std::string body = event("Asset", R"("assetType":"DASHBOARD","id":5,"verb":"ADD")");
  const std::string text = R"({"serverOriginatingMessageTypeId":"EventNotificationDTO",)" + body.substr(1);
  auto read = auth::session::decode_server_message(text);
  ASSERT_TRUE(read);
  ASSERT_NE(read->document, nullptr);
  std::uint64_t before = json::reader_passes();
  f.m.on_event(auth::event::Message{std::move(*read)});
  EXPECT_EQ(json::reader_passes() - before, 0u);
  EXPECT_EQ(f.count(M::Get, "/api/asset/5"), 1u);

  Ready g;
  const std::string twice = R"({"serverOriginatingMessageTypeId":"EventNotificationDTO","event":{},)" + body.substr(1);
  auto unread = auth::session::decode_server_message(twice);
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->document, nullptr);
  before = json::reader_passes();
  g.m.on_event(auth::event::Message{std::move(*unread)});
  EXPECT_EQ(json::reader_passes() - before, 1u);
  EXPECT_EQ(g.count(M::Get, "/api/asset/5"), 0u);
}

TEST(Events, AuthEventsRefreshGrantsAndPresenceLeavesTheDirectory) {
  Ready f;
  f.m.take_directory_flag();
  f.m.on_event(frame("EventNotificationDTO", event("Auth", R"("authEventType":"USER_ONLINE","affectedIds":["1"])")));
  EXPECT_FALSE(f.m.take_directory_flag());
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/9/grant"), 1u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/user/id/0/grant"), 1u);
  // Both in flight: nothing more is sent, but a grant change raises the flag.
  f.m.on_event(frame("EventNotificationDTO", event("Auth", R"("authEventType":"GRANT_CHANGED","affectedIds":["7"])")));
  EXPECT_TRUE(f.m.take_directory_flag());
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/9/grant"), 1u);
  f.get("/api/auth/user/id/0/grant", 200, R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"3"}])");
  EXPECT_EQ(changed(f.outcomes()), std::vector<std::string>{"3"});
  // A heartbeat reaches neither the event checks nor the store.
  f.m.on_event(frame("ServerHeartbeat", "{}"));
  EXPECT_TRUE(f.outcomes().empty());
}

TEST(Tick, SubscribesOnceWhenConnected) {
  base_testing::LogCapture log;
  Fixture f;
  f.m.tick(1000);
  EXPECT_TRUE(f.m.take_frames().empty());
  f.m.on_event(authenticated());
  f.m.tick(1000);
  auto frames = f.m.take_frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NE(frames[0].text.find("\"asset\""), std::string::npos);
  EXPECT_NE(frames[1].text.find("\"admin\""), std::string::npos);
  f.m.tick(2000);
  EXPECT_TRUE(f.m.take_frames().empty());
  // Never answered: the time-out is the machine's own deadline, so the
  // loop wakes for it with nothing arriving; one warning each, after 15 s.
  EXPECT_EQ(f.m.next_deadline(), std::optional<std::int64_t>(1000 + 15000));
  f.m.tick(1000 + 14999);
  EXPECT_TRUE(log.matching("outcome TimedOut").empty());
  f.m.tick(*f.m.next_deadline());
  EXPECT_EQ(log.matching("[tavrin-dashboard] command 'subscribe_channel' outcome TimedOut").size(), 2u);
  EXPECT_FALSE(f.m.next_deadline());
}

}  // namespace
}  // namespace tavrin_dashboard
