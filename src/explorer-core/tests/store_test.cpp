/*
 * Drives AssetStore through its calls and checks the replies it hands back. A request returns a
 * ticket at once, its answer is made by pump(now), and take_ready() drains the finished answers in
 * request order. The notice from seed_version is the exception here: it is ready without a pump.
 * Time enters through the argument of pump, so the expected stamps are exact numbers.
 */
#include <gtest/gtest.h>

#include "explorer-core/store.hpp"

namespace explorer_core {
namespace {

using Kind = StoreError::Kind;

// Indexing with at() makes a missing reply throw and fail the test. The reference points into the
// caller's vector, so that vector has to outlive it.
const StoreReply& only(const std::vector<ReadyReply>& ready, std::size_t i) { return ready.at(i).reply; }

TEST(AssetStore, SeedVersionsAndTicketsInRequestOrder) {
  AssetStore s("ana");
  s.seed("a", "sys", 10, "one");
  s.seed_version("a", "bob", 20, "two");
  // seed_version's notice goes straight to the ready list.
  auto seeded = s.take_ready();
  ASSERT_EQ(seeded.size(), 1u);
  EXPECT_EQ(seeded[0].reply, (StoreReply{StoreReply::Changed{"a"}}));

  const Ticket t1 = s.versions("a");
  const Ticket t2 = s.version_text("a", std::nullopt);
  // With nullopt the store picks the newest version, and its reply names the number it chose, here
  // 2. Numbers start at 1, so 0 and 3 below fall on either side of the range 1 to 2.
  const Ticket t3 = s.version_text("a", 1);
  const Ticket t4 = s.version_text("a", 0);
  const Ticket t5 = s.version_text("a", 3);
  const Ticket t6 = s.versions("zz");
  EXPECT_EQ((std::vector<Ticket>{t1, t2, t3, t4, t5, t6}), (std::vector<Ticket>{1, 2, 3, 4, 5, 6}));
  // Nothing is ready before a pump.
  EXPECT_TRUE(s.take_ready().empty());
  s.pump(1000);
  const auto ready = s.take_ready();
  ASSERT_EQ(ready.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(ready[i].ticket, i + 1);
  // The reply lists the newest version first, while history() keeps the oldest first and the
  // newest at back().
  EXPECT_EQ(only(ready, 0), (StoreReply{StoreReply::Versions{std::vector<VersionInfo>{{"bob", 2, 20}, {"sys", 1, 10}}}}));
  EXPECT_EQ(only(ready, 1), (StoreReply{StoreReply::Text{2, std::string("two")}}));
  EXPECT_EQ(only(ready, 2), (StoreReply{StoreReply::Text{1, std::string("one")}}));
  EXPECT_EQ(only(ready, 3), (StoreReply{StoreReply::Text{0, StoreError::not_found()}}));
  EXPECT_EQ(only(ready, 4), (StoreReply{StoreReply::Text{3, StoreError::not_found()}}));
  EXPECT_EQ(only(ready, 5), (StoreReply{StoreReply::Versions{StoreError::not_found()}}));
  EXPECT_TRUE(s.take_ready().empty());

  // A second seed resets the history to one version.
  s.seed("a", "sys", 5, "fresh");
  ASSERT_EQ(s.history("a")->size(), 1u);
  EXPECT_EQ(s.history("a")->front(), (AssetVersion{"sys", 1, 5, "fresh"}));
  EXPECT_TRUE(s.contains("a"));
  EXPECT_FALSE(s.contains("A"));
}

TEST(AssetStore, CommitOnlyOverTheNewestVersion) {
  AssetStore s("ana");
  s.seed("a", "sys", 1, "v1");
  // Before the first pump a commit is stamped with time 0.
  const Ticket first = s.commit_version("a", 1, "v2");
  // Base 1 was the newest version until the commit just before it. The conflict(2) expected below
  // shows that the second request is judged against the result of the first, even within one pump.
  const Ticket stale = s.commit_version("a", 1, "lost");
  const Ticket zero = s.commit_version("a", 0, "x");
  const Ticket ahead = s.commit_version("a", 9, "x");
  const Ticket missing = s.commit_version("nope", 1, "x");
  s.pump(500);
  const auto ready = s.take_ready();
  // Five requests give six replies, because the accepted commit answers twice.
  ASSERT_EQ(ready.size(), 6u);
  // An accepted commit: Committed then Changed, one ticket.
  EXPECT_EQ(ready[0].ticket, first);
  // The author is the name given to the constructor. The time is 0 although the pump that delivers
  // the reply runs at 500.
  EXPECT_EQ(only(ready, 0), (StoreReply{StoreReply::Commit{Committed{"ana", 2, 0}}}));
  EXPECT_EQ(ready[1].ticket, first);
  EXPECT_EQ(only(ready, 1), (StoreReply{StoreReply::Changed{"a"}}));
  EXPECT_EQ(ready[2].ticket, stale);
  EXPECT_EQ(only(ready, 2), (StoreReply{StoreReply::Commit{StoreError::conflict(2)}}));
  EXPECT_EQ(ready[3].ticket, zero);
  EXPECT_EQ(only(ready, 3), (StoreReply{StoreReply::Commit{StoreError::conflict(2)}}));
  EXPECT_EQ(ready[4].ticket, ahead);
  EXPECT_EQ(only(ready, 4), (StoreReply{StoreReply::Commit{StoreError::conflict(2)}}));
  EXPECT_EQ(ready[5].ticket, missing);
  EXPECT_EQ(only(ready, 5), (StoreReply{StoreReply::Commit{StoreError::not_found()}}));
  ASSERT_EQ(s.history("a")->size(), 2u);
  EXPECT_EQ(s.history("a")->back().text, "v2");

  // After a pump the commit takes the pump's clock, not the call's moment.
  s.commit_version("a", 2, "v3");
  s.pump(900);
  const auto later = s.take_ready();
  ASSERT_EQ(later.size(), 2u);
  // This commit was requested between pump(500) and pump(900), so it carries 500.
  EXPECT_EQ(only(later, 0), (StoreReply{StoreReply::Commit{Committed{"ana", 3, 500}}}));
  EXPECT_EQ(debug_text(StoreError::conflict(2)), "Conflict { latest: 2 }");
  EXPECT_EQ(debug_text(StoreError::unavailable()), "Unavailable");
}

TEST(AssetStore, SeedVersionOfAnUnknownAssetIsReported) {
  AssetStore s("ana");
  testing::internal::CaptureStderr();
  s.seed_version("ghost\n1", "bob", 1, "t");
  const std::string err = testing::internal::GetCapturedStderr();
  // The line break inside the id has to come out as a backslash and an n, which keeps the message
  // on one line.
  EXPECT_EQ(err, "explorer-store mock: seed_version(ghost\\n1) ignored \u2014 unknown asset\n");
  EXPECT_FALSE(s.contains("ghost\n1"));
  EXPECT_TRUE(s.take_ready().empty());
}

}  // namespace
}  // namespace explorer_core
