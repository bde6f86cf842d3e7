/*
 * Feeds made-up outcomes to a Capture and checks which of them reach its store, how that store is
 * written to disk, and how snapshots pass through a slot. Listings contribute users, while loaded
 * dashboards contribute documents, and the returned flag tells whether anything changed. The
 * helpers build rows and outcomes whose numbers can be traced into the assertions. File tests work
 * below a temporary folder, and the slot test closes the slot from a second thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "dashboard-persist/capture.hpp"
#include "temp_dir.hpp"

namespace dashboard_persist {
namespace {

using CaptureFiles = testing::TempDir;

// `updated` is derived from `latest`, so the version a row belongs to shows in its time: latest 4
// gives 24.
DashboardSummary row(std::string id, std::string owner, std::string owner_name, std::uint32_t latest) {
  DashboardSummary m;
  m.id = std::move(id);
  m.owner = std::move(owner);
  m.owner_name = std::move(owner_name);
  m.name = "N " + m.id;
  m.created = 10;
  m.updated = 20 + latest;
  m.latest = latest;
  m.visibility = Visibility::Organisation;
  return m;
}

// `version` is what was loaded and `meta.latest` the newest there is. Passing different numbers
// makes an outcome for an older version.
DashboardOutcome loaded(DashboardSummary meta, std::uint32_t version, std::string title) {
  DefinitionDoc doc;
  doc.root = Node::panel({mock::tab(std::move(title), "i-1")});
  return DashboardOutcome{DashboardOutcome::Loaded{LoadedDashboard{std::move(meta), version, std::move(doc), {}}, 1}};
}

DashboardOutcome listed(std::vector<DashboardSummary> rows) {
  return DashboardOutcome{DashboardOutcome::Listed{std::move(rows), 1}};
}

TEST(Capture, ListingsRecordUsersOnly) {
  Capture c;
  // Three rows but two owners: ann's second row adds no further user, and the order is that of
  // first appearance.
  EXPECT_TRUE(c.ingest({listed({row("d-1", "ann", "Ann", 1), row("d-2", "bob", "Bob", 1), row("d-3", "ann", "Ann", 2)})}));
  const Store s = c.store();
  EXPECT_EQ(s.users, (std::vector<std::pair<std::string, std::string>>{{"ann", "Ann"}, {"bob", "Bob"}}));
  EXPECT_TRUE(s.docs.empty());
  EXPECT_FALSE(c.ingest({listed({row("d-1", "ann", "Ann Renamed", 1)})}));  // the first name stays
  EXPECT_EQ(c.store().users[0].second, "Ann");
}

TEST(Capture, NewestVersionsReplaceInPlace) {
  Capture c;
  EXPECT_TRUE(c.ingest({loaded(row("d-1", "ann", "Ann", 3), 3, "v3"), loaded(row("d-2", "bob", "Bob", 1), 1, "b")}));
  const Capture before = c.snapshot();
  // None of these three may change the store: version 2 of a document whose newest is 3, a failed
  // load, and a bare change notice.
  EXPECT_FALSE(c.ingest({loaded(row("d-1", "ann", "Ann", 3), 2, "pinned"),
                         DashboardOutcome{DashboardOutcome::Loaded{std::unexpected(PersistError::of(PersistError::Kind::NotFound)), 2}},
                         DashboardOutcome{DashboardOutcome::Changed{"d-1"}}}));
  EXPECT_TRUE(c.ingest({loaded(row("d-1", "ann", "Ann", 4), 4, "v4")}));
  const Store s = c.store();
  ASSERT_EQ(s.docs.size(), 2u);
  EXPECT_EQ(s.docs[0].id, "d-1");  // replaced in its place
  // Only the newest version is kept, so the list has one element even though the document is at
  // version 4.
  ASSERT_EQ(s.docs[0].versions.size(), 1u);
  EXPECT_EQ(s.docs[0].versions[0].doc.tabs()[0]->title, "v4");
  EXPECT_EQ(s.docs[0].versions[0].created, 24u);  // the meta's `updated`
  EXPECT_EQ(s.docs[0].versions[0].created_by, "ann");
  EXPECT_EQ(before.store().docs[0].versions[0].doc.tabs()[0]->title, "v3");  // the snapshot never changed
  EXPECT_GT(c.generation(), before.generation());
}

TEST(Capture, PrincipalIsSetOnceAndCountsAsAChange) {
  Capture c;
  c.ingest({listed({row("d-1", "ann", "Ann", 1)})});
  EXPECT_TRUE(c.note_user("ann", "Ann A."));  // already listed, still a change
  EXPECT_TRUE(c.note_user("bob", "Bob"));     // bob is recorded...
  EXPECT_EQ(c.principal()->first, "ann");     // ...but the principal never replaced
  EXPECT_EQ(c.store().users.size(), 2u);
  // Bob is already recorded and the principal is taken, so nothing is left to change.
  EXPECT_FALSE(c.note_user("bob", "Bob"));
}

TEST_F(CaptureFiles, WritesBothFiles) {
  Capture c;
  c.ingest({loaded(row("d-7", "ann", "Ann", 1), 1, "t")});
  // Neither of the two nested folders exists yet; writing has to create both.
  const auto dir = root_ / "deep" / "capture";
  ASSERT_TRUE(capture::write_store(c, dir));
  EXPECT_FALSE(std::filesystem::exists(dir / "principal.json"));  // no principal yet
  auto back = mock::parse_store(slurp(dir / "mock-store.json"));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c.store());
  // The counter stays at 0 although the captured document is called d-7, so it is not derived from
  // the ids seen.
  EXPECT_NE(slurp(dir / "mock-store.json").find("\"next_id\": 0"), std::string::npos);

  c.note_user("ann", "Ann \"A\"");
  ASSERT_TRUE(capture::write_store(c, dir));
  // The principal file is compact, unlike the store file, and quotes in the name are escaped.
  EXPECT_EQ(slurp(dir / "principal.json"), R"({"id":"ann","display":"Ann \"A\""})");

  put(root_ / "file", "x");
  EXPECT_FALSE(capture::write_store(c, root_ / "file" / "sub"));  // a file where a folder must go
}

TEST(CaptureSlot, WriterTakesOnlyTheNewestSnapshot) {
  capture::SnapshotSlot slot;
  Capture c;
  c.note_user("ann", "Ann");
  slot.post(c.snapshot());
  c.add_user("bob", "Bob");
  slot.post(c.snapshot());  // replaces the unwritten one
  auto first = slot.take();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->store().users.size(), 2u);
  // This snapshot was already taken, so posting it again must not satisfy the next take, which
  // would then return a value instead of nothing.
  slot.post(*first);  // a stale snapshot is not taken again
  // Closing happens on another thread so that take may already be waiting. Whichever comes first,
  // the answer must be empty.
  std::thread closer([&] { slot.close(); });
  EXPECT_FALSE(slot.take());
  closer.join();
}

}  // namespace
}  // namespace dashboard_persist
