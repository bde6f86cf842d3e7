// The team slot's live feed against the loopback back-end's access world,
// as a live run's new dashboard meets it: the service stamps the created
// dashboard (its creator and the Administrators own it, private), the feed
// watching it reads that report, and "Organisation" goes out as PUBLIC
// ACCESS's grant patch and comes back as organisation-wide access. A patch
// the service refuses changes nothing and the feed reports the failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "access-core/model.hpp"
#include "access-pane/adapter.hpp"
#include "access_world.hpp"
#include "auth/rest.hpp"
#include "fake_backend.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "team-slot/feed.hpp"

namespace tavrin_client {
namespace {

using namespace std::chrono_literals;
using fake_backend::AccessGrant;

access_core::ResourceRef created_dashboard() {
  access_core::ResourceRef r;
  r.kind = access_core::ResourceRef::Kind::Asset;
  r.asset_kind = "DASHBOARD";
  r.id = "104";
  return r;
}

struct LiveAccessWorld {
  fake_backend::FakeBackend fake;
  std::shared_ptr<fake_backend::AccessWorldState> access = fake_backend::serve_access_world(fake);
  fake_backend::LiveSession live{fake, {.folder_prefix = "client-live-access"}};
  std::shared_ptr<machine_shell::testing::LaneThread> pool = std::make_shared<machine_shell::testing::LaneThread>([] {});
  std::shared_ptr<team_slot::TeamFeed> feed = team_slot::TeamFeed::go_live(
      machine_shell::session_port(live.shared()), machine_shell::rest_port(live.rest()), pool);

  ~LiveAccessWorld() { feed.reset(); }  // the shell goes before the session and the pool

  template <class Done>
  bool run_until(Done done, int rounds = 2000) {
    for (int i = 0; i < rounds && !done(); ++i) {
      for (auto& e : live.session().take_events()) feed->ingest(std::move(e));
      feed->pump(i);
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }
  const access_pane::GrantsInfo* info() const {
    const auto& g = feed->model.grants_info;
    return g && g->resource.id == created_dashboard().id ? &*g : nullptr;
  }
};

TEST(LiveAccess, ACreatedDashboardIsStampedAndGoesOrganisationWideThroughThePublicRolesPatch) {
  LiveAccessWorld w;
  ASSERT_TRUE(w.run_until([&] { return !w.feed->model.teams.empty(); }));
  w.access->created("ASSET_DASHBOARD", "104");
  w.feed->model.apply_intent(access_pane::intent::Watch{created_dashboard()});
  // The stamp's two owners hold it directly. Under load the holders were
  // seen to land a pump after the edit right: wait for them too.
  const auto direct = [&](const access_core::Principal& p) {
    return std::any_of(w.info()->holders.begin(), w.info()->holders.end(),
                       [&](const access_core::AccessHolder& h) { return h.principal == p && !h.via; });
  };
  const access_core::Principal owner = access_core::Principal::user(fake_backend::access_people().front().email);
  const access_core::Principal admins = access_core::Principal::of_team(fake_backend::kAccessAdmins);
  ASSERT_TRUE(w.run_until(
      [&] { return w.info() != nullptr && w.info()->can_edit && direct(owner) && direct(admins); }));
  EXPECT_FALSE(w.info()->organisation_wide);

  w.feed->model.apply_intent(access_pane::intent::SetGeneralAccess{created_dashboard(), access_core::kOrganisation});
  ASSERT_TRUE(w.run_until([&] { return w.info() != nullptr && w.info()->organisation_wide; }));
  EXPECT_EQ(w.access->patches_applied(), 1u);
  const std::vector<AccessGrant> pub = w.access->grants_of(fake_backend::kAccessPublic);
  EXPECT_NE(std::find(pub.begin(), pub.end(), AccessGrant{"READ", "ASSET_DASHBOARD", "104"}), pub.end());
  EXPECT_FALSE(w.feed->model.failure.has_value());
}

// The access world asked directly, as the client's REST transport asks it.
struct DirectAccessWorld {
  fake_backend::FakeBackend fake;
  std::shared_ptr<fake_backend::AccessWorldState> access = fake_backend::serve_access_world(fake);
  auth::RestClient rest{[this] {
    auth::RestConfig rc;
    rc.base_url = fake.rest_url();
    return rc;
  }()};
  // The service's answer, or none when it never came.
  std::optional<auth::RestOutcome> ask(auth::RestMethod method, std::string path, std::string body) {
    auth::RestRequest r;
    r.method = method;
    r.path = std::move(path);
    r.body = std::move(body);
    const auth::RestId id = rest.submit(std::move(r));
    for (int i = 0; i < 1000; ++i) {
      for (auth::RestReply& reply : rest.take_replies())
        if (reply.id == id) return std::move(reply.outcome);
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }
};

TEST(LiveAccess, AMalformedOrUnknownPatchChangesNothing) {
  DirectAccessWorld w;
  const std::shared_ptr<fake_backend::AccessWorldState>& access = w.access;
  struct Case {
    const char* target;
    const char* body;
    unsigned status;
  };
  const Case cases[] = {
      {"/api/auth/role/3", "not json", 400},
      {"/api/auth/role/3", R"([{"op":"add","path":"/members/-","value":["12"]}])", 400},
      {"/api/auth/role/3", R"([{"op":"add","path":"/members/-","value":[999]}])", 400},
      {"/api/auth/role/107", R"([{"op":"add","path":"/members/-","value":[12]}])", 400},
      {"/api/auth/role/3", R"([{"op":"add","path":"/owners/-","value":[12]}])", 400},
      {"/api/auth/role/3", R"([{"op":"replace","path":"/grants/-","value":[]}])", 400},
      {"/api/auth/role/3", R"([{"op":"add","path":"/grants/-","value":[{"grantType":"READ"}]}])", 400},
      {"/api/auth/role/999", R"([{"op":"add","path":"/grants/-","value":[]}])", 404},
  };
  const std::vector<AccessGrant> before = access->grants_of(fake_backend::kAccessQuant);
  for (const Case& c : cases) {
    const std::optional<auth::RestOutcome> got = w.ask(auth::RestMethod::Patch, c.target, c.body);
    ASSERT_TRUE(got.has_value()) << c.body;
    const auto* reply = std::get_if<auth::outcome::Reply>(&*got);
    ASSERT_NE(reply, nullptr) << c.body;
    EXPECT_EQ(reply->status, c.status) << c.body;
  }
  EXPECT_EQ(access->patches_applied(), 0u);
  EXPECT_EQ(access->grants_of(fake_backend::kAccessQuant), before);
  EXPECT_EQ(access->members_of(fake_backend::kAccessQuant), (std::vector<std::int64_t>{15, 16, 13}));
}

// ---- teams created, changed and deleted through the service

const access_core::Team* team_named(const access_pane::AccessAdapter& model, std::string_view name) {
  for (const access_core::Team& t : model.teams)
    if (t.name == name) return &t;
  return nullptr;
}

// The request in flight and its mark cleared: the service answered it.
bool settled(const access_pane::AccessAdapter& model) { return model.in_flight.empty() && model.queue.empty(); }

// A team the user creates is the service's: listed, managed by its creator,
// open to members and managers, and gone once deleted. Each step's answer
// comes after the listing that shows it.
TEST(LiveAccess, ATeamIsCreatedChangedAndDeletedAsTheServiceKeepsIt) {
  LiveAccessWorld w;
  ASSERT_TRUE(w.run_until([&] { return !w.feed->model.teams.empty(); }));
  access_pane::AccessAdapter& model = w.feed->model;

  model.apply_intent(access_pane::intent::CreateTeam{"  Desk Ops  "});
  // Its creator manages it once the service's notice of the creator's new
  // grants has been read (the listing may come first).
  ASSERT_TRUE(w.run_until([&] {
    const access_core::Team* t = team_named(model, "Desk Ops");
    return settled(model) && t != nullptr && t->can_edit_members;
  }));
  EXPECT_FALSE(model.failure.has_value()) << *model.failure;
  const std::optional<std::int64_t> role = w.access->role_named("group/Desk Ops");
  ASSERT_TRUE(role.has_value());
  const access_core::Team desk = *team_named(model, "Desk Ops");
  EXPECT_EQ(desk.id, *role);
  EXPECT_TRUE(desk.members.empty());
  EXPECT_TRUE(desk.can_manage_team);  // and may delete it

  const access_core::Principal tomas = access_core::Principal::user("tomas.berg@tavrin.example");
  model.apply_intent(access_pane::intent::AddMember{tomas, desk.id});
  ASSERT_TRUE(w.run_until([&] { return settled(model) && team_named(model, "Desk Ops")->has_member(tomas); }));
  EXPECT_EQ(w.access->members_of(*role), (std::vector<std::int64_t>{12}));
  model.apply_intent(access_pane::intent::MakeManager{tomas, desk.id});
  ASSERT_TRUE(w.run_until([&] { return settled(model) && team_named(model, "Desk Ops")->is_manager(tomas); }));
  EXPECT_FALSE(model.failure.has_value()) << *model.failure;

  // The same name again, another letter case: the listed team refuses it
  // before anything leaves.
  const auto posts = [&] {
    const std::vector<fake_backend::Recorded> all = w.fake.requests();
    return std::count_if(all.begin(), all.end(), [](const fake_backend::Recorded& r) { return r.method == "POST"; });
  };
  const auto posted = posts();
  model.apply_intent(access_pane::intent::CreateTeam{"desk ops"});
  ASSERT_TRUE(w.run_until([&] { return settled(model) && model.failure.has_value(); }));
  EXPECT_EQ(*model.failure, "A team with that name exists already.");
  EXPECT_EQ(posts(), posted);

  model.apply_intent(access_pane::intent::RemoveMember{tomas, desk.id});
  ASSERT_TRUE(w.run_until([&] { return settled(model) && !team_named(model, "Desk Ops")->has_member(tomas); }));
  model.apply_intent(access_pane::intent::DeleteTeam{desk.id});
  ASSERT_TRUE(w.run_until([&] { return settled(model) && team_named(model, "Desk Ops") == nullptr; }));
  EXPECT_FALSE(model.failure.has_value()) << *model.failure;
  EXPECT_FALSE(w.access->role_named("group/Desk Ops").has_value());
  // Nothing of the team is left: its manager's grants went with it.
  for (const AccessGrant& g : w.access->grants_of(fake_backend::access_user_role(12)))
    EXPECT_NE(g.id, std::to_string(*role)) << g.type;
}

// The service's own refusals, as the service words them: a name taken
// meanwhile by another client (the listing does not know it yet) and a
// deletion of what is gone.
TEST(LiveAccess, TheServiceRefusesATakenNameAndWhatIsGone) {
  DirectAccessWorld w;
  struct Case {
    auth::RestMethod method;
    const char* path;
    const char* body;
    unsigned status;
    const char* says;  // a part of the answer
  };
  const Case cases[] = {
      {auth::RestMethod::Post, "/api/auth/role", R"({"displayName":"group/Desk"})", 200, "\"roleId\":1000"},
      {auth::RestMethod::Post, "/api/auth/role", R"({"displayName":"group/DESK"})", 400, "already exists"},
      {auth::RestMethod::Post, "/api/auth/role", R"({"name":"group/x"})", 400, "displayName is required"},
      {auth::RestMethod::Delete, "/api/auth/role/1", "", 403, "cannot be deleted"},
      {auth::RestMethod::Delete, "/api/auth/role/107", "", 400, "is no team"},
      {auth::RestMethod::Delete, "/api/auth/role/1000", "", 200, "{}"},
      {auth::RestMethod::Delete, "/api/auth/role/1000", "", 404, "no such role"},
      {auth::RestMethod::Get, "/api/auth/role/1000/member", "", 404, ""},
  };
  for (const Case& c : cases) {
    const std::optional<auth::RestOutcome> got = w.ask(c.method, c.path, c.body);
    const auto* r = got ? std::get_if<auth::outcome::Reply>(&*got) : nullptr;
    ASSERT_NE(r, nullptr) << c.path << " " << c.body;
    EXPECT_EQ(r->status, c.status) << c.path << " " << c.body;
    EXPECT_NE(r->body.find(c.says), std::string::npos) << c.path << ": " << r->body;
  }
}

}  // namespace
}  // namespace tavrin_client
