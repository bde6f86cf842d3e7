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

TEST(LiveAccess, AMalformedOrUnknownPatchChangesNothing) {
  fake_backend::FakeBackend fake;
  const std::shared_ptr<fake_backend::AccessWorldState> access = fake_backend::serve_access_world(fake);
  auth::RestConfig rc;
  rc.base_url = fake.rest_url();
  auth::RestClient rest(rc);
  struct Case {
    const char* target;
    const char* body;
    unsigned status;
  };
  const Case cases[] = {
      {"/api/auth/role/3", "not json", 400},
      {"/api/auth/role/3", R"([{"op":"add","path":"/members/-","value":[12]}])", 400},
      {"/api/auth/role/3", R"([{"op":"replace","path":"/grants/-","value":[]}])", 400},
      {"/api/auth/role/3", R"([{"op":"add","path":"/grants/-","value":[{"grantType":"READ"}]}])", 400},
      {"/api/auth/role/999", R"([{"op":"add","path":"/grants/-","value":[]}])", 404},
  };
  const std::vector<AccessGrant> before = access->grants_of(fake_backend::kAccessQuant);
  for (const Case& c : cases) {
    auth::RestRequest r;
    r.method = auth::RestMethod::Patch;
    r.path = c.target;
    r.body = c.body;
    const auth::RestId id = rest.submit(std::move(r));
    std::optional<auth::RestOutcome> got;
    for (int i = 0; i < 1000 && !got; ++i) {
      for (auth::RestReply& reply : rest.take_replies())
        if (reply.id == id) got = std::move(reply.outcome);
      if (!got) std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(got.has_value()) << c.body;
    const auto* reply = std::get_if<auth::outcome::Reply>(&*got);
    ASSERT_NE(reply, nullptr) << c.body;
    EXPECT_EQ(reply->status, c.status) << c.body;
  }
  EXPECT_EQ(access->patches_applied(), 0u);
  EXPECT_EQ(access->grants_of(fake_backend::kAccessQuant), before);
}

}  // namespace
}  // namespace tavrin_client
