// The drawer's rows and the docked browser's lines built from the listing:
// owner labels and key hashes, the notes of documents this build cannot
// show, "mine" with and without a principal, the owner's photo as the
// people directory knows it, and preview states keyed by the pinned version.
#include <gtest/gtest.h>

#include "document-host/tests/fixture.hpp"

namespace document_host::testing {
namespace {

using O = dp::DashboardOutcome;
using identity_core::PhotoState;

dp::DashboardSummary entry(std::string id, std::string owner, std::string owner_name = {}, std::string description = {},
                           std::uint32_t latest = 3) {
  dp::DashboardSummary r;
  r.id = std::move(id);
  r.name = "Name " + r.id;
  r.owner = std::move(owner);
  r.owner_name = std::move(owner_name);
  r.description = std::move(description);
  r.latest = latest;
  return r;
}

dp::DefinitionDoc one_panel() {
  dp::DefinitionDoc d;
  d.root = dp::Node::panel({dp::TabDef{"A", "dataview.v1", "i-a", {}}});
  return d;
}

class ListingRows : public SignedInHostTest {
 protected:
  void pump(O o) {
    svc_->posted.push_back(std::move(o));
    host_->pump_outcomes();
  }
  void browse(std::vector<dp::DashboardSummary> rows) {
    host_->set_browser_open(true);
    pump(O{O::Listed{std::move(rows), svc_->last_id()}});
  }
  std::vector<dashboard::BrowserRow> rows() {
    auto r = host_->browser_model();
    EXPECT_TRUE(r) << "the rows did not change";
    return r ? std::move(*r) : std::vector<dashboard::BrowserRow>{};
  }
};

TEST_F(ListingRows, OwnerLabelKeyHashTimeAndSharing) {
  auto a = entry("d-1", "ann@firm.example", "Ann Lee");
  a.updated = 0;
  a.visibility = dp::Visibility::Organisation;
  auto b = entry("d-2", "alice");  // no owner name: the owner text shows
  b.updated = 1'700'000'000'000ULL;
  browse({a, b});
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].owner_label, "Ann Lee");
  EXPECT_EQ(r[1].owner_label, "alice");
  // The drawer finds the avatar by the hash of the owner key (variant 0),
  // never by the display name.
  EXPECT_EQ(r[0].avatar_key, identity_core::AvatarKey::hash(identity_core::Principal::Kind::User, "ann@firm.example"));
  EXPECT_EQ(r[1].avatar_key, identity_core::AvatarKey::hash(identity_core::Principal::Kind::User, "alice"));
  // UTC, whatever the zone of the process.
  EXPECT_EQ(r[0].modified_text, "1970-01-01 00:00");
  EXPECT_EQ(r[1].modified_text, "2023-11-14 22:13");
  EXPECT_EQ(r[0].visibility, 1);
  EXPECT_EQ(r[1].visibility, 0);
  EXPECT_FALSE(r[0].mine);
  EXPECT_TRUE(r[1].mine);

  // The docked window's two lines of the same entries.
  EXPECT_EQ(persist_host::listing_row_texts(a),
            (std::pair<std::string, std::string>{"Name d-1", "Ann Lee \u2014 v3 \u2014 public \u2014 1970-01-01 00:00"}));
  EXPECT_EQ(persist_host::listing_row_texts(b).second, "alice \u2014 v3 \u2014 private \u2014 2023-11-14 22:13");
}

// A dashboard held by a team, or by a person other than its owner (the
// e-mail's letter case aside), is shared; its owner's own grant is not a
// share. The holders come and go with the access service's world, and the
// rows follow. The Sharing column's words follow the rows.
TEST_F(ListingRows, ADashboardHeldByOthersThanItsOwnerIsShared) {
  auto own = entry("d-1", "Ann@Firm.example");
  auto team = entry("d-2", "ann@firm.example");
  auto other = entry("d-3", "ann@firm.example");
  auto open = entry("d-4", "ann@firm.example");
  open.visibility = dp::Visibility::Organisation;
  browse({own, team, other, open});
  for (const auto& r : rows()) EXPECT_FALSE(r.shared) << r.id;
  host_->set_dashboard_holders({{"d-1", {"ann@firm.example"}},
                                {"d-2", {"ann@firm.example", "team:3"}},
                                {"d-3", {"bo@firm.example"}},
                                {"d-4", {"bo@firm.example"}}});
  auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_FALSE(r[0].shared);
  EXPECT_TRUE(r[1].shared);
  EXPECT_TRUE(r[2].shared);
  EXPECT_EQ(dashboard::sharing_text(r[0]), "Private");
  EXPECT_EQ(dashboard::sharing_text(r[1]), "Shared");
  EXPECT_EQ(dashboard::sharing_text(r[3]), "Organisation");  // whoever else holds it
  EXPECT_LT(dashboard::sharing_rank(r[0]), dashboard::sharing_rank(r[1]));
  EXPECT_LT(dashboard::sharing_rank(r[1]), dashboard::sharing_rank(r[3]));
  // The same holders again change nothing; the share taken away, private.
  host_->set_dashboard_holders({{"d-1", {"ann@firm.example"}},
                                {"d-2", {"ann@firm.example", "team:3"}},
                                {"d-3", {"bo@firm.example"}},
                                {"d-4", {"bo@firm.example"}}});
  EXPECT_FALSE(host_->browser_model());
  host_->set_dashboard_holders({{"d-2", {"ann@firm.example"}}});
  r = rows();
  EXPECT_FALSE(r[1].shared);
  EXPECT_FALSE(r[2].shared);
}

TEST_F(ListingRows, DocumentsThisBuildCannotShowSayWhyInTheSubtitle) {
  browse({entry("d-1", "alice"), entry("d-2", "alice", "", "desk P&L"), entry("d-3", "alice", "", "flows"),
          entry("d-4", "alice", "", "plain")});
  host_->mark_unreadable("d-1", false);  // a layout of the previous client
  host_->mark_unreadable("d-2", false);
  host_->mark_unreadable("d-3", true);  // did not decode
  const auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].description, "made in the previous client");
  EXPECT_EQ(r[1].description, "made in the previous client \u00b7 desk P&L");
  EXPECT_EQ(r[2].description, "cannot be read by this build \u00b7 flows");
  EXPECT_EQ(r[3].description, "plain");
  EXPECT_EQ(persist_host::listing_subtitle("", 7), "cannot be read by this build");
}

TEST_F(ListingRows, OwnerHasPhotoOnlyWhenTheDirectoryAppliedAFetchedPhoto) {
  browse({entry("d-1", "a@x"), entry("d-2", "b@x"), entry("d-3", "c@x"), entry("d-4", "nobody@x")});
  // Without a directory no owner has a photo.
  for (const auto& r : rows()) EXPECT_FALSE(r.owner_has_image) << r.id;

  identity_core::Directory people;
  const auto user = [](std::string email, PhotoState photo) {
    identity_core::User u;
    u.principal = identity_core::Principal::user(std::move(email));
    u.photo = photo;
    return u;
  };
  people.apply(identity_core::directory_event::Users{
      {user("a@x", PhotoState::Present), user("b@x", PhotoState::Absent), user("c@x", PhotoState::Unknown)}});
  host_->set_people(&people);
  const auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(r[0].owner_has_image);
  EXPECT_FALSE(r[1].owner_has_image);  // the fetch failed
  EXPECT_FALSE(r[2].owner_has_image);  // none fetched yet
  EXPECT_FALSE(r[3].owner_has_image);  // not in the directory
  host_->set_people(nullptr);
}

TEST_F(ListingRows, PreviewStateIsLookedUpForThePinnedVersion) {
  browse({entry("d-1", "alice", "", "", 5), entry("d-2", "alice")});
  // Pinned to the older version 3: the load asked is v3's.
  host_->request_load("d-1", true, 3);
  ASSERT_FALSE(svc_->requests.empty());
  EXPECT_EQ(svc_->requests.back(), "load d-1 pinned 3");
  auto r = rows();
  EXPECT_TRUE(std::holds_alternative<dashboard::PreviewState::Loading>(r[0].preview.v));  // requested
  EXPECT_TRUE(std::holds_alternative<dashboard::PreviewState::Loading>(r[1].preview.v));  // waits for a selection

  dp::LoadedDashboard l{entry("d-1", "alice", "", "", 5), 3, one_panel(), {}};
  pump(O{O::Loaded{std::move(l), svc_->last_id()}});
  r = rows();
  // The outline arrived but its cut is not built: stale, outline only.
  EXPECT_TRUE(std::holds_alternative<dashboard::PreviewState::SkeletonOnly>(r[0].preview.v));
  ASSERT_TRUE(host_->take_preview());
  r = rows();
  const auto* ready = std::get_if<dashboard::PreviewState::Ready>(&r[0].preview.v);
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->picture, view_key_hash("d-1", 3));
  EXPECT_NE(ready->picture, view_key_hash("d-1", 5));
}

class ListingRowsSignedOut : public HostTest {};

TEST_F(ListingRowsSignedOut, WithoutAPrincipalOnlyTheDashOwnerIsMine) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  ::testing::internal::CaptureStderr();
  host->pump_outcomes();
  host->set_browser_open(true);
  svc->posted.push_back(O{O::Listed{std::vector<dp::DashboardSummary>{entry("d-1", "alice"),
                                                                      entry("d-2", "\u2014")},
                                    svc->last_id()}});
  host->pump_outcomes();
  ::testing::internal::GetCapturedStderr();
  const auto r = host->browser_model();
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_FALSE(r->at(0).mine);
  EXPECT_TRUE(r->at(1).mine);
}

}  // namespace
}  // namespace document_host::testing
