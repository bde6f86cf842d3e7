// The visitors that walk a dashboard's data view tabs: pool binding,
// promotion to a feed, configuration of a new tab and the owed-build count;
// other contents are passed over.
#include "tavrin-client/tab_visitors.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "text-engine/testing/fonts.hpp"

namespace {

using namespace tavrin_client;
using dataview_tab::DvTab;

// Hands ownership to the caller; the visitors below are only given the raw pointer, so the
// returned tab must outlive each visit.
std::unique_ptr<DvTab> tab(std::string id) { return DvTab::from_config({"dataview.v1", std::move(id)}, test_fonts(), "{}"); }

TEST(TabVisitors, PoolVisitorAttachesAndDetachesDataViewTabsOnly) {
  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  auto a = tab("a");
  // A `std::any` keeps the exact type put in, here `DvTab*`, not the `unique_ptr` that owns the
  // tab.
  const std::any content = a.get();
  PoolVisitor{true, pool}(content);
  ASSERT_TRUE(a->pool);
  PoolVisitor{false, std::nullopt}(content);
  EXPECT_FALSE(a->pool);
  // A content of another kind is passed over.
  int other = 0;
  // No expectation follows the visit itself: it passes by returning without a throw on an `int*`.
  PoolVisitor{true, pool}(std::any(&other));
  EXPECT_EQ(dataview_tab::as_dvtab(std::any(&other)), nullptr);
  EXPECT_EQ(dataview_tab::as_dvtab(content), a.get());
}

TEST(TabVisitors, PromotionReachesOnlyTheTabWithItsInstanceId) {
  auto a = tab("a"), b = tab("b");
  PromotionVisitor promote{"b", wire::FeedAddress{"desk", "flows"}};
  for (DvTab* t : {a.get(), b.get()}) promote(std::any(t));
  EXPECT_TRUE(promote.applied);
  EXPECT_FALSE(a->adapter.feed);
  ASSERT_TRUE(b->adapter.feed);
  EXPECT_EQ(b->adapter.feed->address.channel, "desk");
  EXPECT_EQ(b->adapter.feed->address.topic, "flows");
  EXPECT_TRUE(b->adapter.feed->presentation.is_empty());

  // `b` still holds its feed from the first visitor, so only the flag can tell that this one
  // matched nothing.
  PromotionVisitor none{"zz", wire::FeedAddress{"desk", "flows"}};
  for (DvTab* t : {a.get(), b.get()}) none(std::any(t));
  EXPECT_FALSE(none.applied);
}

TEST(TabVisitors, ConfigureGivesTheFirstDataViewTabACopyAndPassesOverTheRest) {
  int other = 0;
  auto a = tab("a"), b = tab("b");
  ConfigureVisitor configure;
  configure.config.feed = std::make_pair(wire::FeedAddress{"rates", "curve"}, dataview::Presentation{});
  configure(std::any(&other));
  // The `int*` went first and must not use up the configuration; `a` then takes it, and `b`,
  // visited last, gets none.
  for (DvTab* t : {a.get(), b.get()}) configure(std::any(t));
  EXPECT_EQ(configure.configured, "a");
  ASSERT_TRUE(a->adapter.feed);
  EXPECT_EQ(a->adapter.feed->address.topic, "curve");
  EXPECT_FALSE(b->adapter.feed);
  // The visitor's own copy is untouched by the tab.
  EXPECT_EQ(configure.config.feed->first.channel, "rates");
}

TEST(TabVisitors, PendingWorkCountsAttachedTabsWithAnOwedRevision) {
  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  std::uint64_t owed = 0;
  // The count goes through a pointer, so a const counter can add to `owed`, which is not cleared
  // between visits.
  const PendingWorkCounter count{&owed};
  auto t = tab("a");
  struct Case {
    bool pooled, state;
    std::uint64_t wanted, built, requested;
    std::uint64_t counted;
  };
  // In the first row 3 is wanted, 1 built and 2 requested, so one is owed; raising built or
  // requested to 3 brings it to 0.
  const Case cases[] = {
      {true, true, 3, 1, 2, 1},   // neither built nor asked: owed
      {true, true, 3, 3, 2, 0},   // built
      {true, true, 3, 1, 3, 0},   // already requested
      {false, true, 3, 1, 2, 0},  // not on the pool
      {true, false, 3, 1, 2, 0},  // no build state
  };
  for (const Case& c : cases) {
    // One tab and one total serve all rows, so each row sets everything anew.
    owed = 0;
    t->pool = c.pooled ? std::optional<ui_shell::WorkerPool>(pool) : std::nullopt;
    // Cleared first, so the row without state has no request at all and its `requested` is used
    // only in the failure message.
    t->last_request.reset();
    if (c.state) {
      t->last_request.emplace();
      t->last_request->model_serial = c.requested;
    }
    t->adapter.live_updates = c.wanted;
    t->pane.adopted_serial = c.built;
    count(std::any(t.get()));
    EXPECT_EQ(owed, c.counted) << c.wanted << "/" << c.built << "/" << c.requested;
  }
  // The last row leaves the tab on the pool.
  t->pool.reset();
  t->last_request.reset();
}

}  // namespace
