#include "tavrin-access/machine.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/testing/log_capture.hpp"
#include "json/json.hpp"
#include "tavrin/events.hpp"

namespace tavrin_access {
namespace {

using Kind = AccessError::Kind;
namespace ao = access_outcome;
namespace aq = access_request;
using M = auth::RestMethod;

machine_shell::SessionItem authenticated() { return auth::event::Authenticated{"me@x", "1"}; }
machine_shell::SessionItem notice(std::string_view type, std::string_view ids) {
  auth::session::ServerMessage m;
  m.type_id = "EventNotificationDTO";
  m.text = std::string(R"({"channelId":"admin","event":{"eventTypeId":"Auth","routingDetails":{"sourceId":"s","targetId":"t","topic":"x","timestamp":1,"traceId":"t","eventId":"e"},"authEventType":")") +
           std::string(type) + R"(","affectedIds":)" + std::string(ids) + "}}";
  m.body = auth::session::Other{};
  return auth::event::Message{std::move(m)};
}

const Resource kChannel{"c1", {ResourceKind::Kind::Channel, ""}, false};
const Resource kAsset{"42", {ResourceKind::Kind::Asset, "DASHBOARD"}, false};

struct Fixture {
  AccessMachine m;
  std::vector<machine_shell::OutboundRest> sent;

  void take() {
    for (auto& r : m.take_rest()) sent.push_back(std::move(r));
  }
  std::size_t count(M method, std::string_view path) {
    take();
    return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const auto& r) {
      return r.request.method == method && r.request.path == path;
    }));
  }
  std::optional<machine_shell::OutboundRest> find(M method, std::string_view path) {
    take();
    for (const auto& r : sent)
      if (r.request.method == method && r.request.path == path) return r;
    return std::nullopt;
  }
  bool answer(M method, std::string_view path, std::uint16_t status, std::string body) {
    take();
    auto it = std::find_if(sent.begin(), sent.end(),
                           [&](const auto& r) { return r.request.method == method && r.request.path == path; });
    if (it == sent.end()) return false;
    const std::uint64_t job = it->job;
    sent.erase(it);
    m.on_raw_reply(job, auth::outcome::Reply{status, std::move(body)});
    take();
    return true;
  }
  bool get(std::string_view path, std::string body) { return answer(M::Get, path, 200, std::move(body)); }
  std::vector<AccessOutcome> settle() {
    m.settle(1000);
    return m.take_outbox();
  }

  // Roles: 1 superuser, 2 public, 3 system user, 10 me, 11 bo, 20 team Quant.
  void world(std::string my_grants = R"([{"grantType":"CREATE","resourceType":"ROLE"}])",
             std::string quant_members = R"([{"id":1,"email":"me@x"}])", std::string bo_grants = "[]") {
    m.on_event(authenticated());
    get("/api/auth/user/id/0", R"({"id":1,"email":"me@x"})");
    get("/api/auth/role",
        R"([{"id":1,"displayName":"group/superuser"},{"id":2,"displayName":"PUBLIC ACCESS"},{"id":3,"displayName":"user/system_user"},)"
        R"({"id":10,"displayName":"user/me@x"},{"id":11,"displayName":"user/bo@x"},{"id":20,"displayName":"group/Quant"}])");
    get("/api/auth/user/id/1/grant", my_grants);
    get("/api/auth/role/1/member", "[]");
    get("/api/auth/role/1/grant", "[]");
    get("/api/auth/role/2/grant", R"([{"grantType":"READ","resourceType":"CHANNEL","resourceId":"c1"}])");
    get("/api/auth/role/10/member", R"([{"id":1,"email":"me@x"}])");
    get("/api/auth/role/10/grant", "[]");
    get("/api/auth/role/11/member", R"([{"id":2,"email":"bo@x"}])");
    get("/api/auth/role/11/grant", bo_grants);
    get("/api/auth/role/20/member", quant_members);
    get("/api/auth/role/20/grant", "[]");
  }
};

template <class T>
std::vector<T> of(const std::vector<AccessOutcome>& outs) {
  std::vector<T> r;
  for (const auto& o : outs)
    if (const T* t = std::get_if<T>(&o)) r.push_back(*t);
  return r;
}

TEST(Fetch, CoalescesPerKeyUnderPromisedIds) {
  AccessMachine m;
  const FetchKey g7{FetchKey::Kind::Grants, 7};
  const std::uint64_t n = m.fetch(g7);
  EXPECT_EQ(m.take_rest().size(), 1u);
  const std::uint64_t p = m.fetch(g7);
  EXPECT_EQ(p, n + 1);
  EXPECT_TRUE(m.take_rest().empty());
  EXPECT_EQ(m.fetch(g7), p);
  EXPECT_NE(m.fetch({FetchKey::Kind::Grants, 8}), p);  // another role does not coalesce
  auto other = m.take_rest();
  ASSERT_EQ(other.size(), 1u);
  m.on_raw_reply(n, auth::outcome::Reply{200, "[]"});
  auto follow = m.take_rest();
  ASSERT_EQ(follow.size(), 1u);
  EXPECT_EQ(follow[0].job, p);
  EXPECT_EQ(follow[0].request.path, "/api/auth/role/7/grant");
  base_testing::LogCapture log;
  m.on_raw_reply(n, auth::outcome::Reply{200, "[]"});
  EXPECT_TRUE(log.any_contains("[tavrin-access] rest reply for an unknown job #" + std::to_string(n) + "; dropped"));
  m.on_reply(n, reply::GrantList{std::vector<Grant>{}});
  EXPECT_TRUE(log.any_contains("[tavrin-access] reply for an unknown job #" + std::to_string(n) + "; dropped"));
  m.on_reply(p, reply::Done{});
  EXPECT_TRUE(log.any_contains("[tavrin-access] reply of the wrong shape for Grants(7); dropped"));
}

TEST(World, ListsFetchedByClassAndReadinessPublishesInOrder) {
  Fixture f;
  auto first = f.settle();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(std::get<ao::Status>(first[0]).connection, 0);
  // Parked before readiness: run in arrival order at the first ready settle.
  f.m.handle_request(aq::AddManager{5, 20, Principal::user("Bo@X")});
  f.m.handle_request(aq::CreateTeam{6, " quant "});
  f.world();
  // The public role's members and the system user's lists are never fetched.
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/2/member"), 0u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/3/member") + f.count(M::Get, "/api/auth/role/3/grant"), 0u);
  EXPECT_TRUE(f.m.ready());
  EXPECT_EQ(f.m.parked(), 2u);
  auto outs = f.settle();
  // CreateTeam refused at once (name taken), before Status and World.
  ASSERT_GE(outs.size(), 3u);
  EXPECT_EQ(std::get<ao::Created>(outs[0]).req, 6u);
  EXPECT_EQ(std::get<ao::Created>(outs[0]).result.error(), AccessError::of(Kind::NameExists));
  EXPECT_EQ(std::get<ao::Status>(outs[1]).connection, 1);
  const auto& world = std::get<ao::World>(outs[2]);
  EXPECT_TRUE(world.can_create_teams);
  ASSERT_EQ(world.teams.size(), 2u);
  EXPECT_EQ(world.teams[0].name, "Admins");
  EXPECT_TRUE(world.teams[0].superuser);
  EXPECT_FALSE(world.teams[0].can_delete);
  EXPECT_EQ(world.teams[1].name, "Quant");
  EXPECT_EQ(world.teams[1].members, (std::vector<Principal>{Principal::user("me@x")}));
  // AddManager sent one grant add of the three manager grants on bo's role.
  auto patch = f.find(M::Patch, "/api/auth/role/11");
  ASSERT_TRUE(patch);
  EXPECT_EQ(*patch->request.body,
            R"([{"op":"add","path":"/grants/-","value":[{"grantType":"ROLE_MEMBERSHIP","resourceType":"ROLE","resourceId":"20"},)"
            R"({"grantType":"DELETE","resourceType":"ROLE","resourceId":"20"},{"grantType":"RESOURCE_PERMISSION","resourceType":"ROLE","resourceId":"20"}]}])");
  // Success: answered only after the refetched grants, right after a World.
  f.answer(M::Patch, "/api/auth/role/11", 200, "{}");
  EXPECT_TRUE(f.settle().empty());
  f.get("/api/auth/role/11/grant", R"([{"grantType":"ROLE_MEMBERSHIP","resourceType":"ROLE","resourceId":"20"}])");
  outs = f.settle();
  ASSERT_EQ(outs.size(), 2u);
  EXPECT_EQ(std::get<ao::World>(outs[0]).teams[1].managers, (std::vector<Principal>{Principal::user("bo@x")}));
  EXPECT_EQ(std::get<ao::Finished>(outs[1]).req, 5u);
  EXPECT_TRUE(std::get<ao::Finished>(outs[1]).result);
}

// A team's members or grants that failed (cut, retyped, timed out) are shown
// empty with a note of what is missing, fetched again with backoff on the
// machine's clock, and filled in by the later success.
TEST(World, AFailedListIsFetchedAgainAndFillsInTheWorld) {
  base_testing::LogCapture log;
  Fixture f;
  f.m.set_now(1000);
  f.world(R"([{"grantType":"CREATE","resourceType":"ROLE"}])", R"([{"id":1,"email":"me@)");
  EXPECT_TRUE(log.any_contains("[tavrin-access] members of role 20 failed ("));
  EXPECT_TRUE(log.any_contains("shown empty -- trying again in"));
  auto outs = f.settle();
  auto worlds = of<ao::World>(outs);
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_TRUE(worlds[0].teams[1].members.empty());
  // Empty is not a count: the team says its members were not read.
  EXPECT_FALSE(worlds[0].teams[1].members_known);
  EXPECT_TRUE(worlds[0].teams[0].members_known);
  EXPECT_EQ(worlds[0].missing, (std::vector<std::string>{"the members of Quant"}));
  EXPECT_EQ(f.m.retrying(), (std::vector<FetchKey>{FetchKey{FetchKey::Kind::Members, 20}}));
  ASSERT_TRUE(f.m.next_deadline());
  const std::int64_t due = *f.m.next_deadline();
  EXPECT_GE(due, 1000 + 750);
  EXPECT_LE(due, 1000 + 1000);
  // Not before its time.
  f.m.settle(due - 1);
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/20/member"), 0u);
  // Fails again, the type changed this time: the wait doubles.
  f.m.settle(due);
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/20/member"), 1u);
  f.m.set_now(due);
  f.get("/api/auth/role/20/member", R"({"id":1,"email":"me@x"})");
  ASSERT_TRUE(f.m.next_deadline());
  const std::int64_t second = *f.m.next_deadline();
  EXPECT_GE(second - due, 1500);
  EXPECT_LE(second - due, 2000);
  // The service answers: the members arrive and the note goes.
  f.m.settle(second);
  f.get("/api/auth/role/20/member", R"([{"id":1,"email":"me@x"}])");
  f.m.settle(second);
  worlds = of<ao::World>(f.m.take_outbox());
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_EQ(worlds[0].teams[1].members, (std::vector<Principal>{Principal::user("me@x")}));
  EXPECT_TRUE(worlds[0].teams[1].members_known);
  EXPECT_TRUE(worlds[0].missing.empty());
  EXPECT_FALSE(f.m.next_deadline());
  EXPECT_TRUE(f.m.retrying().empty());
}

// The administrators' team is named in the missing note as its row names
// it ("Admins"), never by its role's text.
TEST(World, TheAdministratorsTeamIsMissingUnderItsShownName) {
  Fixture f;
  f.m.set_now(1000);
  f.m.on_event(authenticated());
  f.get("/api/auth/user/id/0", R"({"id":1,"email":"me@x"})");
  f.get("/api/auth/role", R"([{"id":1,"displayName":"group/superuser"},{"id":20,"displayName":"group/Quant"}])");
  f.get("/api/auth/user/id/1/grant", "[]");
  f.get("/api/auth/role/1/member", R"([{"id":1,"email":)");
  f.get("/api/auth/role/1/grant", "[]");
  f.get("/api/auth/role/20/member", R"([{"id":1,"email":"me@x"}])");
  f.get("/api/auth/role/20/grant", "[]");
  const auto worlds = of<ao::World>(f.settle());
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_EQ(worlds[0].missing, (std::vector<std::string>{"the members of Admins"}));
  ASSERT_EQ(worlds[0].teams.size(), 2u);
  EXPECT_EQ(worlds[0].teams[0].name, "Admins");
  EXPECT_FALSE(worlds[0].teams[0].members_known);
  EXPECT_TRUE(worlds[0].teams[1].members_known);
}

// A sign-in reloads every list; a retry still waiting is dropped with the
// rest, and a failed identity is fetched again on its own.
TEST(World, ASignInReplacesWaitingRetriesAndTheIdentityRetries) {
  Fixture f;
  f.m.set_now(5000);
  f.m.on_event(authenticated());
  EXPECT_TRUE(f.answer(M::Get, "/api/auth/user/id/0", 503, ""));
  EXPECT_TRUE(f.answer(M::Get, "/api/auth/role", 200, R"({"not":"a list"})"));
  EXPECT_EQ(f.m.missing(), (std::vector<std::string>{"the team list"}));
  ASSERT_TRUE(f.m.next_deadline());
  // Both due after at most a second: the identity and the role list again.
  f.m.settle(6000);
  EXPECT_EQ(f.count(M::Get, "/api/auth/user/id/0"), 1u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/role"), 1u);
  EXPECT_TRUE(f.get("/api/auth/user/id/0", R"({"id":1,"email":"me@x"})"));
  EXPECT_EQ(f.m.me(), 1);
  // A sign-in reloads everything: nothing waits any more.
  f.world();
  f.m.settle(6000);
  EXPECT_FALSE(f.m.next_deadline());
  EXPECT_TRUE(f.m.missing().empty());
}

TEST(Settle, AnEmptyWaiterMadeByADrainIsAnsweredInThatSettle) {
  Fixture f;
  f.m.handle_request(aq::AddManager{5, 20, Principal::user("bo@x")});
  f.world("[]", "[]",
          R"([{"grantType":"ROLE_MEMBERSHIP","resourceType":"ROLE","resourceId":"20"},{"grantType":"DELETE","resourceType":"ROLE","resourceId":"20"},{"grantType":"RESOURCE_PERMISSION","resourceType":"ROLE","resourceId":"20"}])");
  auto outs = f.settle();
  EXPECT_EQ(f.count(M::Patch, "/api/auth/role/11"), 0u);
  const auto done = of<ao::Finished>(outs);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].req, 5u);
  EXPECT_TRUE(std::holds_alternative<ao::Finished>(outs.back()));
  EXPECT_FALSE(of<ao::World>(outs).empty());
}

TEST(Settle, RequestsParkedAfterSettlingStillRun) {
  Fixture f;
  f.world();
  f.settle();
  // A new role appears: its lists are unset, so the machine is not ready.
  f.m.on_event(notice("ROLE_ADDED", "[]"));
  f.get("/api/auth/role",
        R"([{"id":1,"displayName":"group/superuser"},{"id":2,"displayName":"PUBLIC ACCESS"},{"id":3,"displayName":"user/system_user"},)"
        R"({"id":10,"displayName":"user/me@x"},{"id":11,"displayName":"user/bo@x"},{"id":20,"displayName":"group/Quant"},{"id":21,"displayName":"group/New"}])");
  EXPECT_FALSE(f.m.ready());
  f.m.handle_request(aq::DeleteTeam{9, 20});
  EXPECT_EQ(f.m.parked(), 1u);
  f.get("/api/auth/role/21/member", "[]");
  f.get("/api/auth/role/21/grant", "[]");
  f.settle();
  EXPECT_EQ(f.count(M::Delete, "/api/auth/role/20"), 1u);  // no reconnection needed
}

TEST(Notices, SmallestRefetches) {
  base_testing::LogCapture log;
  Fixture f;
  f.world();
  f.settle();
  f.m.on_event(notice("ROLE_GRANT_CHANGE", R"(["20","x","99"])"));
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/20/grant"), 1u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/user/id/1/grant"), 1u);  // me is in Quant
  f.sent.clear();
  f.m.on_event(notice("ROLE_GRANT_CHANGE", R"(["3"])"));
  f.m.on_event(notice("ROLE_MEMBERSHIP_CHANGE", R"(["2"])"));
  f.m.on_event(notice("USER_ONLINE", R"(["20"])"));
  f.m.on_event(notice("role_added", "[]"));
  f.take();
  EXPECT_TRUE(f.sent.empty());
  EXPECT_TRUE(log.any_contains("[tavrin-access] unknown Auth event type role_added; ignored"));
  f.m.on_event(notice("ROLE_GRANT_CHANGE", R"(["+2"])"));
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/2/grant"), 1u);
  // Two Authenticated items: two subscription frames, one Me job.
  f.m.on_event(authenticated());
  f.m.on_event(authenticated());
  EXPECT_EQ(f.m.take_frames().size(), 3u);  // the world's own, then these two
  EXPECT_EQ(f.count(M::Get, "/api/auth/user/id/0"), 1u);
  f.m.on_event(auth::event::Reconnecting{1});
  f.m.on_event(auth::event::Reconnecting{2});
  EXPECT_EQ(of<ao::Status>(f.settle()).size(), 1u);
}

// Frames as the session delivers them, with its reading: an asset frame or a
// reply costs this lane no pass over its text, and a notice no more than its
// one decode (the lane reads no frame besides).
TEST(Notices, SessionFramesAreReadOnceOnTheirWayIn) {
  Fixture f;
  f.world();
  f.settle();
  f.sent.clear();
  const auto read = [](machine_shell::SessionItem item) {
    auto& m = std::get<auth::event::Message>(item).message;
    m.body = auth::session::Other{};
    m.document = std::make_shared<const json::Value>(*json::parse(m.text));
    return item;
  };
  const auto passes_of = [&](const machine_shell::SessionItem& item) {
    const std::uint64_t before = json::reader_passes();
    f.m.on_event(item);
    return json::reader_passes() - before;
  };
  const auto message = [&](std::string type, std::string text) {
    auth::session::ServerMessage m;
    m.type_id = std::move(type);
    m.text = std::move(text);
    return read(auth::event::Message{std::move(m)});
  };
  EXPECT_EQ(passes_of(message("tavrin:Asset", R"({"id":5,"type":"DASHBOARD","name":"A","versions":[]})")), 0u);
  EXPECT_EQ(passes_of(message("NewSubscriptionResponseDTO", R"({"correlationId":"c","responseType":"Accept"})")), 0u);
  const machine_shell::SessionItem n = read(notice("ROLE_GRANT_CHANGE", R"(["20"])"));
  const std::uint64_t before = json::reader_passes();
  const std::string& text = std::get<auth::event::Message>(n).message.text;
  (void)tavrin::decode_event(tavrin::kEventNotification, text);
  const std::uint64_t one_decode = json::reader_passes() - before;
  ASSERT_GT(one_decode, 0u);
  // The notice is decoded from the session's reading: no pass at all.
  EXPECT_EQ(passes_of(n), 0u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/20/grant"), 1u);
  // Without a reading (the session keeps none for a frame that names a
  // member twice) the text is read once, with the same outcome.
  Fixture g;
  g.world();
  g.settle();
  g.sent.clear();
  machine_shell::SessionItem unread = n;
  std::get<auth::event::Message>(unread).message.document = nullptr;
  const std::uint64_t start = json::reader_passes();
  g.m.on_event(unread);
  EXPECT_EQ(json::reader_passes() - start, one_decode);
  EXPECT_EQ(g.count(M::Get, "/api/auth/role/20/grant"), 1u);
}

TEST(Sharing, LevelsToGrantSetsAndPatchesByTable) {
  struct Case {
    Resource resource;
    std::string current;  // bo's grant types on the resource
    AccessLevel level;
    std::string_view first;   // the first PATCH body's op and types
    std::string_view second;  // after it succeeds
  };
  const Case cases[] = {
      {kChannel, "READ", AccessLevel::Owner, "add:DELETE,RESOURCE_PERMISSION,WRITE", ""},
      {kAsset, "DELETE,READ,RESOURCE_PERMISSION,VERSION", AccessLevel::Viewer, "remove:DELETE,RESOURCE_PERMISSION,VERSION", ""},
      {Resource{"42", {ResourceKind::Kind::Asset, "DASHBOARD"}, false}, "READ,WRITE", AccessLevel::Editor, "add:VERSION", "remove:WRITE"},
      {kChannel, "READ,WRITE", AccessLevel::Editor, "", ""},
  };
  for (const Case& c : cases) {
    std::string grants = "[";
    const std::string rt = wire::resource_type_of(c.resource.kind);
    std::size_t start = 0;
    bool firstg = true;
    while (start < c.current.size()) {
      const std::size_t comma = std::min(c.current.find(',', start), c.current.size());
      grants += std::string(firstg ? "" : ",") + R"({"grantType":")" + c.current.substr(start, comma - start) +
                R"(","resourceType":")" + rt + R"(","resourceId":")" + c.resource.id + R"("})";
      firstg = false;
      start = comma + 1;
    }
    grants += "]";
    Fixture f;
    f.world("[]", "[]", grants);
    f.settle();
    f.m.handle_request(aq::SetLevel{grantee::User{Principal::user("bo@x")}, c.resource, c.level, 7});
    auto body_of = [&](std::string_view spec) {
      if (spec.empty()) return std::string();
      const auto colon = spec.find(':');
      std::string value;
      std::size_t s = colon + 1;
      bool first = true;
      while (s < spec.size()) {
        const std::size_t e = std::min(spec.find(',', s), spec.size());
        value += std::string(first ? "" : ",") + R"({"grantType":")" + std::string(spec.substr(s, e - s)) +
                 R"(","resourceType":")" + rt + R"(","resourceId":")" + c.resource.id + R"("})";
        first = false;
        s = e + 1;
      }
      return R"([{"op":")" + std::string(spec.substr(0, colon)) + R"(","path":"/grants/-","value":[)" + value + "]}]";
    };
    auto p = f.find(M::Patch, "/api/auth/role/11");
    if (c.first.empty()) {
      EXPECT_FALSE(p);
      auto outs = f.settle();  // answered success after a Sharing... nothing focused here
      EXPECT_EQ(of<ao::Finished>(outs).size(), 1u);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(*p->request.body, body_of(c.first)) << c.first;
    f.answer(M::Patch, "/api/auth/role/11", 200, "{}");
    auto next = f.find(M::Patch, "/api/auth/role/11");
    if (c.second.empty()) {
      EXPECT_FALSE(next);
    } else {
      ASSERT_TRUE(next);
      EXPECT_EQ(*next->request.body, body_of(c.second));
    }
  }
}

TEST(Sharing, OutcomeLevelsEveryoneAndDerivedAccess) {
  Fixture f;
  f.world(R"([{"grantType":"RESOURCE_PERMISSION","resourceType":"CHANNEL"}])", R"([{"id":2,"email":"bo@x"}])");
  f.get("/api/auth/role/20/grant", "[]");
  f.m.handle_request(aq::Focus{kChannel});
  // Quant holds READ on c1: bo's access is derived from it.
  f.m.on_event(notice("ROLE_GRANT_CHANGE", R"(["20"])"));
  f.get("/api/auth/role/20/grant", R"([{"grantType":"READ","resourceType":"CHANNEL","resourceId":"c1"}])");
  f.get("/api/auth/user/id/1/grant", R"([{"grantType":"RESOURCE_PERMISSION","resourceType":"CHANNEL"}])");
  auto outs = f.settle();
  auto sharing = of<ao::Sharing>(outs);
  ASSERT_FALSE(sharing.empty());
  EXPECT_TRUE(sharing.back().can_manage);
  EXPECT_FALSE(sharing.back().everyone);  // the public role holds READ only, WRITE is missing
  ASSERT_EQ(sharing.back().entries.size(), 1u);
  EXPECT_EQ(sharing.back().entries[0].grantee, Grantee(grantee::Team{20}));
  EXPECT_EQ(sharing.back().entries[0].level, AccessLevel::Viewer);
  f.m.handle_request(aq::RemoveAccess{grantee::User{Principal::user("bo@x")}, kChannel, 8});
  f.m.handle_request(aq::RemoveAccess{grantee::User{Principal::agent("bot")}, kChannel, 9});
  f.m.handle_request(aq::SetGeneralAccess{kChannel, true, 10});
  outs = f.settle();
  auto done = of<ao::Finished>(outs);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].result.error(), AccessError::derived(20));
  EXPECT_EQ(done[1].result.error(), AccessError::of(Kind::NotFound));
  auto p = f.find(M::Patch, "/api/auth/role/2");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p->request.body,
            R"([{"op":"add","path":"/grants/-","value":[{"grantType":"WRITE","resourceType":"CHANNEL","resourceId":"c1"}]}])");
  EXPECT_EQ(level_of({"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION", "WRITE"}, kAsset), AccessLevel::Owner);
  EXPECT_EQ(level_of({"DELETE", "READ"}, kAsset), std::nullopt);
}

TEST(Teams, CreateDeleteAndMembers) {
  Fixture f;
  f.world();
  f.settle();
  f.m.handle_request(aq::CreateTeam{1, "   "});
  f.m.handle_request(aq::CreateTeam{2, "a/b"});
  f.m.handle_request(aq::CreateTeam{3, "admins"});
  f.m.handle_request(aq::DeleteTeam{4, 1});
  f.m.handle_request(aq::DeleteTeam{5, 77});
  f.m.handle_request(aq::AddMember{6, 20, Principal::agent("bot")});
  f.m.handle_request(aq::CreateTeam{7, "  Desk A "});
  auto outs = f.settle();
  auto created = of<ao::Created>(outs);
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[0].result.error(), AccessError::rejected("Enter a team name"));
  EXPECT_EQ(created[1].result.error(), AccessError::rejected("Team names can't contain '/'"));
  EXPECT_EQ(created[2].result.error(), AccessError::of(Kind::NameExists));
  auto done = of<ao::Finished>(outs);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0].result.error(), AccessError::of(Kind::PermissionDenied));
  EXPECT_EQ(done[1].result.error(), AccessError::of(Kind::NotFound));
  EXPECT_EQ(done[2].result.error(), AccessError::of(Kind::NotFound));
  auto post = f.find(M::Post, "/api/auth/role");
  ASSERT_TRUE(post);
  EXPECT_EQ(*post->request.body, R"({"displayName":"group/Desk A"})");
  // Too wide an id is refused; a fitting one waits for the role list.
  f.answer(M::Post, "/api/auth/role", 201, R"({"roleId":4294967296})");
  EXPECT_EQ(of<ao::Created>(f.settle())[0].result.error(), AccessError::rejected("role id 4294967296 does not fit a TeamId"));
  f.m.handle_request(aq::CreateTeam{8, "Desk B"});
  f.answer(M::Post, "/api/auth/role", 201, R"({"roleId":30})");
  EXPECT_TRUE(of<ao::Created>(f.settle()).empty());
  f.get("/api/auth/role",
        R"([{"id":1,"displayName":"group/superuser"},{"id":2,"displayName":"PUBLIC ACCESS"},{"id":3,"displayName":"user/system_user"},)"
        R"({"id":10,"displayName":"user/me@x"},{"id":11,"displayName":"user/bo@x"},{"id":20,"displayName":"group/Quant"},{"id":30,"displayName":"group/Desk B"}])");
  f.get("/api/auth/role/30/member", "[]");
  f.get("/api/auth/role/30/grant", "[]");
  outs = f.settle();
  ASSERT_GE(outs.size(), 2u);
  EXPECT_EQ(std::get<ao::World>(outs[outs.size() - 2]).teams.size(), 3u);
  EXPECT_EQ(*std::get<ao::Created>(outs.back()).result, 30u);
  // Adding oneself refetches the members and one's own grants.
  f.m.handle_request(aq::AddMember{9, 30, Principal::user("ME@x")});
  auto p = f.find(M::Patch, "/api/auth/role/30");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p->request.body, R"([{"op":"add","path":"/members/-","value":[1]}])");
  f.answer(M::Patch, "/api/auth/role/30", 200, "{}");
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/30/member"), 1u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/user/id/1/grant"), 1u);
}

// A team made while member lists are slow is listed as soon as the role
// list names it, its members on their way; its creation is answered right
// after that world, not once its members have landed (or timed out). The
// lists fill it in later.
TEST(Teams, ANewTeamIsListedAtOnceWithItsMembersLoading) {
  Fixture f;
  f.world();
  f.settle();
  f.m.handle_request(aq::CreateTeam{8, "Desk"});
  f.answer(M::Post, "/api/auth/role", 201, R"({"roleId":30})");
  f.get("/api/auth/role",
        R"([{"id":1,"displayName":"group/superuser"},{"id":2,"displayName":"PUBLIC ACCESS"},{"id":3,"displayName":"user/system_user"},)"
        R"({"id":10,"displayName":"user/me@x"},{"id":11,"displayName":"user/bo@x"},{"id":20,"displayName":"group/Quant"},{"id":30,"displayName":"group/Desk"}])");
  // The new team's lists are asked for, and not answered yet.
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/30/member"), 1u);
  EXPECT_FALSE(f.m.ready());
  auto outs = f.settle();
  const auto worlds = of<ao::World>(outs);
  ASSERT_EQ(worlds.size(), 1u);
  ASSERT_EQ(worlds[0].teams.size(), 3u);
  const TeamEntry& desk = worlds[0].teams[1];
  EXPECT_EQ(desk.name, "Desk");
  EXPECT_TRUE(desk.members_loading);
  EXPECT_FALSE(desk.members_known);
  EXPECT_TRUE(worlds[0].missing.empty());
  EXPECT_FALSE(worlds[0].teams[2].members_loading);
  const auto created = of<ao::Created>(outs);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(*created[0].result, 30u);
  EXPECT_TRUE(std::holds_alternative<ao::Created>(outs.back()));
  // A request waits for the new lists (the world is not whole yet).
  f.m.handle_request(aq::AddMember{9, 30, Principal::user("bo@x")});
  EXPECT_EQ(f.m.parked(), 1u);
  // Its members land: known, no longer loading; the parked request runs.
  f.get("/api/auth/role/30/member", "[]");
  f.get("/api/auth/role/30/grant", "[]");
  outs = f.settle();
  const auto after = of<ao::World>(outs);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_FALSE(after[0].teams[1].members_loading);
  EXPECT_TRUE(after[0].teams[1].members_known);
  EXPECT_EQ(f.count(M::Patch, "/api/auth/role/30"), 1u);
}

// The world names who holds each dashboard (people and teams; the
// administrators and PUBLIC ACCESS left out), and is published again when
// a role's grants on a dashboard change, also through another client's
// notice.
TEST(World, TheWorldNamesWhoHoldsEachDashboardAndFollowsItsGrants) {
  Fixture f;
  f.world();
  f.get("/api/auth/role/1/grant", "[]");
  auto worlds = of<ao::World>(f.settle());
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_TRUE(worlds[0].dashboard_holders.empty());
  // bo and Quant are granted dashboard 101; so are the administrators and
  // everyone (left out).
  f.m.on_event(notice("ROLE_GRANT_CHANGE", R"(["11","20","1","2"])"));
  f.get("/api/auth/role/11/grant", R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"101"}])");
  f.get("/api/auth/role/20/grant",
        R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"101"},)"
        R"({"grantType":"VERSION","resourceType":"ASSET_DASHBOARD","resourceId":"101"}])");
  f.get("/api/auth/role/1/grant", R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"101"}])");
  f.get("/api/auth/role/2/grant", R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"101"}])");
  worlds = of<ao::World>(f.settle());
  ASSERT_EQ(worlds.size(), 1u);
  const std::map<std::string, std::vector<Grantee>> want{
      {"101", {grantee::User{Principal::user("bo@x")}, grantee::Team{20}}}};
  EXPECT_EQ(worlds[0].dashboard_holders, want);
  // A grant on something else moves no world.
  f.m.on_event(notice("ROLE_GRANT_CHANGE", R"(["11"])"));
  f.get("/api/auth/role/11/grant",
        R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"101"},)"
        R"({"grantType":"READ","resourceType":"CHANNEL","resourceId":"c9"}])");
  EXPECT_TRUE(of<ao::World>(f.settle()).empty());
}

// A grant lands while quant's grants are being read, and the notice asks
// for them again: the reply already on its way holds the new grant (it is
// stored, not published, since another read follows), and the read that
// follows finds the same. The world is still published with quant as a
// holder, or the Sharing column would read "Private" for good.
TEST(World, AReadAgainThatFindsWhatTheReplyBeforeItHeldStillPublishesTheWorld) {
  Fixture f;
  f.world();
  ASSERT_EQ(of<ao::World>(f.settle()).size(), 1u);
  const std::string held = R"([{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"101"}])";
  f.m.on_event(notice("ROLE_GRANT_CHANGE", R"(["20"])"));
  ASSERT_EQ(f.count(M::Get, "/api/auth/role/20/grant"), 1u);
  f.m.on_event(notice("ROLE_GRANT_CHANGE", R"(["20"])"));  // promised: read again after this one
  ASSERT_TRUE(f.get("/api/auth/role/20/grant", held));
  EXPECT_TRUE(of<ao::World>(f.settle()).empty()) << "a reply another read follows published the world";
  ASSERT_TRUE(f.get("/api/auth/role/20/grant", held));
  const auto worlds = of<ao::World>(f.settle());
  ASSERT_EQ(worlds.size(), 1u) << "the world never named quant as the dashboard's holder";
  const std::map<std::string, std::vector<Grantee>> want{{"101", {grantee::Team{20}}}};
  EXPECT_EQ(worlds[0].dashboard_holders, want);
}

// Before the first whole world, a list that failed is said at once: an
// empty world that names what is missing (the teams come with the whole
// one). A Retry (a reload while something failed) fetches again at once
// rather than waiting for the world it is meant to bring, and never asks
// for the members of roles that have none.
TEST(World, WhatFailedIsSaidBeforeTheWorldIsWholeAndRetryFetchesAtOnce) {
  Fixture f;
  f.m.set_now(1000);
  f.m.on_event(authenticated());
  f.get("/api/auth/user/id/0", R"({"id":1,"email":"me@x"})");
  f.get("/api/auth/role",
        R"([{"id":1,"displayName":"group/superuser"},{"id":2,"displayName":"PUBLIC ACCESS"},{"id":20,"displayName":"group/Quant"}])");
  f.get("/api/auth/user/id/1/grant", "[]");
  // quant's members time out; the administrators' are still on their way.
  f.take();
  const auto quant_members = f.find(M::Get, "/api/auth/role/20/member");
  ASSERT_TRUE(quant_members);
  f.m.on_raw_reply(quant_members->job, auth::outcome::Failed{"Operation timed out"});
  EXPECT_FALSE(f.m.ready());
  auto worlds = of<ao::World>(f.settle());
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_TRUE(worlds[0].teams.empty());
  EXPECT_EQ(worlds[0].missing, (std::vector<std::string>{"the members of Quant"}));
  // Said once, not at every settle.
  EXPECT_TRUE(of<ao::World>(f.settle()).empty());
  // Retry: quant's members are asked for at once, not after the backoff;
  // PUBLIC ACCESS has no members to ask for.
  const std::size_t before = f.count(M::Get, "/api/auth/role/20/member");
  f.m.handle_request(aq::Reload{12});
  EXPECT_EQ(f.m.parked(), 0u);
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/20/member"), before + 1);
  EXPECT_EQ(f.count(M::Get, "/api/auth/role/2/member"), 0u);
  // A first reload with nothing missing still waits for the whole world.
  Fixture g;
  g.m.handle_request(aq::Reload{1});
  EXPECT_EQ(g.m.parked(), 1u);
}

// A list that failed and is then read while others are still on their way
// publishes nothing more until the world is whole: an empty list lacking
// nothing would read as no teams at all.
TEST(World, AListReadAgainBeforeTheWorldIsWholePublishesNoEmptyList) {
  Fixture f;
  f.m.set_now(1000);
  f.m.on_event(authenticated());
  f.get("/api/auth/user/id/0", R"({"id":1,"email":"me@x"})");
  f.get("/api/auth/role", R"([{"id":1,"displayName":"group/superuser"},{"id":20,"displayName":"group/Quant"}])");
  f.get("/api/auth/user/id/1/grant", "[]");
  ASSERT_TRUE(f.answer(M::Get, "/api/auth/role/20/member", 500, ""));
  ASSERT_EQ(of<ao::World>(f.settle()).size(), 1u);  // what is missing, said
  // Its retry lands well; the administrators' lists are still out.
  f.m.settle(1000 + 1000);
  ASSERT_TRUE(f.get("/api/auth/role/20/member", "[]"));
  EXPECT_TRUE(f.m.missing().empty());
  EXPECT_TRUE(of<ao::World>(f.settle()).empty());
  f.get("/api/auth/role/20/grant", "[]");
  f.get("/api/auth/role/1/member", "[]");
  f.get("/api/auth/role/1/grant", "[]");
  const auto whole = of<ao::World>(f.settle());
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].teams.size(), 2u);
  EXPECT_TRUE(whole[0].missing.empty());
}

// A failed fetch's warning says how it failed (status, the decoder's error,
// the body's length) and never what the body held: an error body's
// "message" may quote a person's record.
TEST(World, AFailedFetchWarningNamesTheFailureNeverTheBody) {
  const std::string secret = R"({"message":"no access for bo@x, salary 120000"})";
  struct Case {
    std::string path;
    std::uint16_t status;
    std::string body;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"/api/auth/role/20/member", 500, secret,
       fmt::format("[tavrin-access] members of role 20 failed (HTTP 500, {} bytes); shown empty", secret.size())},
      {"/api/auth/role/20/grant", 400, secret,
       fmt::format("[tavrin-access] grants of role 20 failed (HTTP 400, {} bytes); shown empty", secret.size())},
      {"/api/auth/role/20/member", 200, secret,
       fmt::format("[tavrin-access] members of role 20 failed (HTTP 200, {} bytes; member list body is not a JSON "
                   "array); shown empty",
                   secret.size())},
      {"/api/auth/user/id/1/grant", 404, secret,
       fmt::format("[tavrin-access] my grants failed (HTTP 404, {} bytes); shown empty", secret.size())},
  };
  const std::map<std::string, std::string> ok = {
      {"/api/auth/user/id/0", R"({"id":1,"email":"me@x"})"},
      {"/api/auth/role", R"([{"id":1,"displayName":"group/superuser"},{"id":20,"displayName":"group/Quant"}])"},
      {"/api/auth/user/id/1/grant", "[]"},
      {"/api/auth/role/1/member", "[]"},
      {"/api/auth/role/1/grant", "[]"},
      {"/api/auth/role/20/member", R"([{"id":1,"email":"me@x"}])"},
      {"/api/auth/role/20/grant", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.status));
    base_testing::LogCapture log;
    Fixture f;
    f.m.on_event(authenticated());
    bool failed = false;
    for (int round = 0; round < 4; ++round) {
      f.take();
      for (const auto& r : std::exchange(f.sent, {})) {
        if (r.request.method != M::Get) continue;
        if (r.request.path == c.path && !failed) {
          failed = true;
          f.m.on_raw_reply(r.job, auth::outcome::Reply{c.status, c.body});
        } else {
          ASSERT_TRUE(ok.contains(r.request.path)) << r.request.path;
          f.m.on_raw_reply(r.job, auth::outcome::Reply{200, ok.at(r.request.path)});
        }
      }
    }
    ASSERT_TRUE(failed);
    EXPECT_TRUE(f.m.ready());
    EXPECT_TRUE(log.any_contains(c.warning));
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.message.find("salary"), std::string::npos) << line.message;
      EXPECT_EQ(line.message.find("no access"), std::string::npos) << line.message;
    }
  }
  // A transport failure names the transport's text.
  base_testing::LogCapture log;
  Fixture f;
  f.m.on_event(authenticated());
  f.take();
  ASSERT_FALSE(f.sent.empty());
  for (const auto& r : f.sent)
    if (r.request.path == "/api/auth/user/id/0") f.m.on_raw_reply(r.job, auth::outcome::Failed{"connection refused"});
  EXPECT_TRUE(log.any_contains("[tavrin-access] the identity fetch failed (transport: connection refused)"));
}

}  // namespace
}  // namespace tavrin_access
