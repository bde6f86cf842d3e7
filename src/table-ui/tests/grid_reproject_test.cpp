// Expansions indexed off the frame thread: requests once per expansion, the
// adopted index against a toggle made on the frame thread, stale answers
// refused without a change, and the ways a pending deferral ends here.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "grid_fixture.hpp"

namespace table {
namespace {

using namespace grid_testing;

const std::string kUS = key({"US"});
const std::string kUSB = key({"US", "B"});

std::shared_ptr<const TreeBase> shared_trades() { return std::shared_ptr<const TreeBase>(trades(20).release()); }

// A grid over shared rows with the desks collapsed, scrolled a little,
// rows and extents up to date.
Table shared_grid(std::shared_ptr<const TreeBase> rows) {
  Table t = Table::make();
  t.rect = {0, 0, 800, 400};
  t.set_shared_tree(std::move(rows));
  for (const char* r : {"EU", "US"})
    for (const char* d : {"A", "B"}) t.view.set_expanded(key({r, d}), false);
  t.view.take_changes();
  t.ensure_rows();
  return t;
}

std::vector<VisibleRow> all_rows(const Table& t) { return t.rank()->rows_from(*t.tree(), 0, t.rank()->total()); }

// The finished index of the grid's pending request, built as a worker would.
Reprojection answer(Table& t) {
  auto req = t.reprojection_request();
  EXPECT_TRUE(req);
  return req ? reproject(*req) : Reprojection{};
}

TEST(GridReprojection, RequestsAreAskedOncePerExpansionOverAStableCopy) {
  Table t = shared_grid(shared_trades());
  EXPECT_FALSE(t.reprojection_request()) << "no deferral window";
  t.offload_expansion(7);
  EXPECT_FALSE(t.reprojection_request()) << "nothing deferred";

  EXPECT_TRUE(t.toggle(kEUA));
  ASSERT_TRUE(t.deferral);
  auto first = t.reprojection_request();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, 1u);
  EXPECT_EQ(first->token, 7u);
  EXPECT_EQ(first->generation, t.view.expansion_generation());
  EXPECT_EQ(first->tree, t.rows->shared_tree);
  EXPECT_FALSE(first->collapsed->contains(kEUA));
  EXPECT_FALSE(t.reprojection_request()) << "the same expansion is asked for once";
  EXPECT_EQ(t.reprojection_pending(), 1u);

  // A worker builds the first request while the frame thread expands
  // another desk: the request's keys stay as they were asked.
  auto worker = std::async(std::launch::async, [r = *first] { return reproject(r); });
  EXPECT_TRUE(t.toggle(kUSB));
  Reprojection built = worker.get();
  EXPECT_TRUE(first->collapsed->contains(kUSB));
  EXPECT_FALSE(t.view.collapsed()->contains(kUSB));
  ASSERT_TRUE(built.rank);
  EXPECT_EQ(built.rank->total(), 6u + 20u) << "EU/A open: 2 regions, 4 desks, 20 trades";

  auto second = t.reprojection_request();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, 2u);
  EXPECT_GT(second->generation, first->generation);
  EXPECT_EQ(t.reprojection_pending(), 2u);
  EXPECT_FALSE(t.adopt_reprojection(built)) << "the first answer came after the grid moved on";
  Reprojection current = reproject(*second);
  EXPECT_TRUE(t.adopt_reprojection(current));
  EXPECT_EQ(t.rank()->total(), 6u + 40u);
  EXPECT_FALSE(t.reprojection_pending());
  EXPECT_FALSE(t.reprojection_request()) << "nothing is deferred any more";
}

TEST(GridReprojection, AnAdoptedIndexLeavesTheGridAsAToggleHereWould) {
  auto rows = shared_trades();
  Table here = shared_grid(rows);
  Table off = shared_grid(rows);
  for (Table* t : {&here, &off}) {
    t->rect.height = 120;  // a short body, scrolled to US, B's desk row at the top
    t->view.set_expanded(kEUA, true);
    t->view.take_changes();
    t->ensure_rows();
    t->scroll_y.offset = 26.0f * 3;
    t->ensure_rows();
  }
  off.offload_expansion(1);
  const float scroll = off.scroll_y.offset;
  const auto top_before = off.row_rect(key({"EU", "A", "t3"}));
  ASSERT_TRUE(top_before);
  const auto builds = off.rank_builds();
  const auto rows_before = all_rows(off);

  // Expand US, B: here on the frame thread, there deferred until adopted.
  here.toggle(kUSB);
  off.toggle(kUSB);
  off.ensure_rows();
  EXPECT_EQ(all_rows(off), rows_before) << "the old rows stay until the index arrives";
  EXPECT_EQ(off.deferred_expanded.at(node_of(off, kUSB)), 1u) << "the caret shows it at once";
  Reprojection done = answer(off);
  ASSERT_TRUE(off.adopt_reprojection(done));

  EXPECT_EQ(off.rank_builds(), builds) << "no index was built on the frame thread";
  EXPECT_FALSE(off.deferral);
  EXPECT_TRUE(off.deferred_expanded.empty());
  EXPECT_EQ(all_rows(off), all_rows(here));
  EXPECT_EQ(off.scroll_y.content, here.scroll_y.content);
  // The scroll anchor: the offset stands, and the row at the top is drawn
  // where it was.
  EXPECT_EQ(off.scroll_y.offset, scroll);
  EXPECT_EQ(off.scroll_y.offset, here.scroll_y.offset);
  const auto top_after = off.row_rect(key({"EU", "A", "t3"}));
  ASSERT_TRUE(top_after);
  EXPECT_EQ(top_after->y, top_before->y);
  EXPECT_EQ(off.row_offsets, here.row_offsets);
  ASSERT_EQ(off.sweeps.size(), here.sweeps.size());
  for (std::size_t i = 0; i < off.sweeps.size(); ++i) {
    EXPECT_EQ(off.sweeps[i].node, here.sweeps[i].node);
    EXPECT_EQ(off.sweeps[i].closing, here.sweeps[i].closing);
    EXPECT_EQ(off.sweeps[i].target, here.sweeps[i].target);
  }
  bool opening = false;
  for (const Sweep& s : off.sweeps) opening = opening || (!s.closing && s.node == node_of(off, kUSB));
  EXPECT_TRUE(opening) << "the desk's trades open with a sweep";
  // The replaced index comes back with the result, to be dropped elsewhere.
  ASSERT_TRUE(done.rank);
  EXPECT_EQ(done.rank->total(), rows_before.size());
}

TEST(GridReprojection, AStaleAnswerIsRefusedAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(Table&, Reprojection&)> move_on;
  };
  const Case cases[] = {
      {"another toggle since", [](Table& t, Reprojection&) { t.toggle(kUSB); }},
      {"expansion changed without a toggle", [](Table& t, Reprojection&) { t.view.set_expanded(kUS, false); }},
      {"new rows installed", [](Table& t, Reprojection&) { t.set_shared_tree(shared_trades()); }},
      {"window closed", [](Table& t, Reprojection&) { t.offload_expansion(std::nullopt); }},
      {"another window", [](Table& t, Reprojection&) { t.offload_expansion(8); }},
      {"row drag prepared", [](Table& t, Reprojection&) { t.prepare_drag_rows(); }},
      {"answer to an older request",
       [](Table&, Reprojection& r) {
         r.id = 0;
       }},
      {"answer for other rows", [](Table&, Reprojection& r) { r.tree = shared_trades(); }},
      {"collapsed all", [](Table& t, Reprojection&) { t.collapse_all(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table t = shared_grid(shared_trades());
    t.offload_expansion(7);
    t.toggle(kEUA);
    Reprojection done = answer(t);
    c.move_on(t, done);
    t.ensure_rows();
    const auto shown = all_rows(t);
    const auto builds = t.rank_builds();
    EXPECT_FALSE(t.adopt_reprojection(done));
    ASSERT_TRUE(done.rank) << "a refused index stays with its result";
    EXPECT_EQ(done.rank->total(), 26u);
    t.ensure_rows();
    EXPECT_EQ(all_rows(t), shown);
    EXPECT_EQ(t.rank_builds(), builds);
  }

  // An answer is taken once.
  Table t = shared_grid(shared_trades());
  t.offload_expansion(7);
  t.toggle(kEUA);
  Reprojection done = answer(t);
  Reprojection again = done;
  ASSERT_TRUE(t.adopt_reprojection(done));
  EXPECT_FALSE(t.adopt_reprojection(again));
}

TEST(GridReprojection, APendingDeferralEndsOnTheFrameThreadWhenNoAnswerWillCome) {
  // Collapse all: every group closed at once, nothing waits any more.
  Table t = shared_grid(shared_trades());
  t.offload_expansion(7);
  t.toggle(kEUA);
  ASSERT_TRUE(t.reprojection_request());
  t.collapse_all();
  EXPECT_FALSE(t.deferral);
  EXPECT_FALSE(t.reprojection_pending());
  EXPECT_FALSE(t.view.is_expanded(kEU));
  EXPECT_FALSE(t.view.is_expanded(kEUA));
  EXPECT_EQ(t.rank()->total(), 2u) << "the two regions";
  EXPECT_FALSE(t.reprojection_request());
  // Later expands are deferred again in the same window.
  t.toggle(kEU);
  EXPECT_TRUE(t.deferral);
  EXPECT_EQ(t.reprojection_request()->id, 2u);

  // Closing the window: the deferred expand is indexed here.
  Table u = shared_grid(shared_trades());
  u.offload_expansion(7);
  u.toggle(kEUA);
  u.ensure_rows();
  EXPECT_EQ(u.rank()->total(), 6u);
  u.offload_expansion(std::nullopt);
  u.ensure_rows();
  EXPECT_FALSE(u.deferral);
  EXPECT_EQ(u.rank()->total(), 26u);
  EXPECT_FALSE(u.toggle(kEUA));
  EXPECT_EQ(u.rank()->total(), 6u) << "without the window toggles apply at once";
}

}  // namespace
}  // namespace table
