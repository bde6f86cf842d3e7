// Reprojection through the pane: the tree grid's request, the job's body on
// another thread, delivery of a finished index, a stale one and a failure.
#include "dataview-pane/reprojection.hpp"

#include <gtest/gtest.h>

#include <future>

#include "dataview-pane/pane.hpp"
#include "fixture.hpp"
#include "perf/perf.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_pane {
namespace {

using namespace testing;

std::string key_of(const char* group) { return table::tree::join_key("", group); }

RequestState tree_request(std::uint64_t serial, double paris = 10) {
  RequestState r;
  r.spec_in_effect = tree_spec();
  r.data = shared(tree_rows(paris));
  r.model_serial = serial;
  return r;
}

// A pane showing the desks tree with EU collapsed, expansions offloaded.
DataViewPane offloaded_pane() {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 600};
  p.rebuild_inline(tree_request(1), {"Desks"});
  EXPECT_EQ(p.grid_kind, GridKind::Tree);
  p.tree_grid.toggle(key_of("EU"));
  p.set_reprojection_offloaded(true);
  p.tree_grid.ensure_rows();
  return p;
}

std::uint64_t shown(DataViewPane& p) {
  p.tree_grid.ensure_rows();
  return p.tree_grid.rank()->total();
}

std::uint64_t samples_named(std::string_view name) {
  std::uint64_t n = 0;
  for (const auto& s : perf::take_samples())
    if (s.name == name) n += s.count;
  return n;
}

TEST(PaneReprojection, AnExpandIsIndexedOnAWorkerAndAdoptedOnce) {
  const std::string eu = key_of("EU");
  DataViewPane p = offloaded_pane();
  EXPECT_EQ(shown(p), 4u) << "EU, US with NY, Total";
  EXPECT_FALSE(p.reprojection_request()) << "nothing deferred";

  p.tree_grid.toggle(eu);
  EXPECT_EQ(shown(p), 4u) << "the rows wait for their index";
  auto request = p.reprojection_request();
  ASSERT_TRUE(request);
  EXPECT_FALSE(p.reprojection_request());
  auto outcome = std::async(std::launch::async, [r = *request] { return reproject_view(r); }).get();
  EXPECT_EQ(outcome.request_id, request->id);
  p.dirty = false;
  ASSERT_TRUE(deliver_reprojection(p, outcome));
  EXPECT_TRUE(p.dirty);
  EXPECT_EQ(shown(p), 6u) << "Paris and Rome show under EU";
  ASSERT_TRUE(outcome.finished && outcome.finished->rank);
  EXPECT_EQ(outcome.finished->rank->total(), 4u) << "the replaced index leaves with the outcome";

  // Without the offload an expand applies at once and nothing is asked.
  DataViewPane q = offloaded_pane();
  q.set_reprojection_offloaded(false);
  q.tree_grid.toggle(eu);
  EXPECT_EQ(shown(q), 6u);
  EXPECT_FALSE(q.reprojection_request());
}

TEST(PaneReprojection, AnIndexForRowsNoLongerShownIsRefusedAndCounted) {
  perf::set_enabled(true);
  perf::take_samples();
  DataViewPane p = offloaded_pane();
  p.tree_grid.toggle(key_of("EU"));
  auto outcome = reproject_view(*p.reprojection_request());
  // A new build arrives while the job runs.
  p.rebuild_inline(tree_request(2, 11), {"Desks"});
  const auto rows = shown(p);
  EXPECT_FALSE(deliver_reprojection(p, outcome));
  EXPECT_EQ(samples_named("reproject.rejected"), 1u);
  EXPECT_EQ(shown(p), rows);
  perf::set_enabled(false);
}

TEST(PaneReprojection, AFailedJobCollapsesTheTreeOnlyForTheRequestItAnswered) {
  const std::string eu = key_of("EU"), us = key_of("US");
  DataViewPane p = offloaded_pane();
  p.tree_grid.toggle(eu);
  const auto first = p.reprojection_request();
  ASSERT_TRUE(first);
  p.tree_grid.toggle(us);  // a collapse joins the deferral
  const auto second = p.reprojection_request();
  ASSERT_TRUE(second);

  // The older request's failure: the grid waits for the newer one.
  ReprojectionOutcome old_failure = reprojection_failed(first->id);
  EXPECT_FALSE(deliver_reprojection(p, old_failure));
  EXPECT_TRUE(p.tree_grid.deferral);
  EXPECT_TRUE(p.tree_grid.view.is_expanded(eu));

  // The pending one's failure: every group is collapsed here and shown.
  p.dirty = false;
  ReprojectionOutcome failure = reprojection_failed(second->id);
  EXPECT_FALSE(deliver_reprojection(p, failure));
  EXPECT_TRUE(p.dirty);
  EXPECT_FALSE(p.tree_grid.deferral);
  EXPECT_FALSE(p.tree_grid.view.is_expanded(eu));
  EXPECT_FALSE(p.tree_grid.view.is_expanded(us));
  EXPECT_EQ(shown(p), 3u);
  EXPECT_FALSE(p.reprojection_request());
}

}  // namespace
}  // namespace dataview_pane
