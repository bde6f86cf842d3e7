// The data view tab service on real tabs built without a pool: proposals
// with their classification and caption carry-over, and the per-user text.
#include "control-host/tabs/tab_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../../dataview-pane/tests/fixture.hpp"
#include "../../../dataview-tab/tests/mock_hub.hpp"
#include "text-engine/testing/fonts.hpp"

namespace control_host::dvtab {
namespace {

using dataview_pane::FeedAttachment;
using dataview_pane::HubRequest;
using dataview_pane::testing::tree_spec;

// The tab is built from a spec of its own and has no pool attached, so nothing runs in the
// background unless a test calls attach_pool() itself, as the column fit test does.
std::unique_ptr<DvTab> spec_tab(DataViewSpec spec) {
  auto tab = DvTab::with_spec({"dataview.v1", "t-1"}, test_fonts(), std::move(spec));
  tab->set_bounds({0, 0, 800, 500});
  return tab;
}

// This tab follows a feed instead of owning a spec. Its adapter.feed is set from the start, and
// land() plays the first event.
std::unique_ptr<DvTab> feed_tab() {
  auto tab = DvTab::following({"dataview.v1", "t-2"}, test_fonts(), {"desk", "pnl"}, {});
  tab->set_bounds({0, 0, 800, 500});
  return tab;
}

// A feed whose first event landed with `spec` (what the hub's delivery
// leaves in the adapter).
void land(DvTab& tab, const DataViewSpec& spec) {
  // The spec is stored twice: the feed's own copy, which the feed test reads back to see that the
  // computation was left alone, and the adapter's copy further down. refresh_status() comes last
  // so that it sees the fields already changed.
  tab.adapter.feed->spec = spec;
  tab.adapter.feed->outcome = FeedAttachment::Outcome::Fired;
  tab.adapter.feed->events_landed = 1;
  tab.adapter.spec = spec;
  tab.adapter.feed_requests.clear();  // the hub took the follow
  tab.adapter.refresh_status();
}

// Counts the queued requests of the Data kind and passes over other kinds, so a test can tell
// asking for data again from other traffic to the hub.
std::size_t data_requests(const DvTab& tab) {
  std::size_t n = 0;
  for (const HubRequest& r : tab.adapter.requests) n += std::holds_alternative<HubRequest::Data>(r.kind) ? 1 : 0;
  return n;
}

// --- proposals ---------------------------------------------------------------------------

TEST(Proposal, ClassifiedAgainstTheCurrentSpec) {
  struct Case {
    const char* what;
    std::function<void(DataViewSpec&)> edit;
    Proposal want;
    bool asks_again;
  };
  // A new view name or caption changes what is shown, so the data at hand still serves. Dropping a
  // column changes the request itself, and that row alone expects new data to be asked for.
  const std::vector<Case> cases = {
      {"the same spec", [](DataViewSpec&) {}, Proposal::Unchanged, false},
      {"a new view name", [](DataViewSpec& s) { s.name = "Desks by region"; }, Proposal::Local, false},
      {"a column caption", [](DataViewSpec& s) { s.columns[0].name = "Quantity"; }, Proposal::Local, false},
      {"a dropped column", [](DataViewSpec& s) { s.columns.pop_back(); }, Proposal::Resubmitted, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tab = spec_tab(tree_spec());
    // Building the tab already queues a data request. Left in place, it would make data_requests()
    // positive for the rows that expect none.
    tab->adapter.requests.clear();
    DataViewSpec next = tree_spec();
    c.edit(next);
    EXPECT_EQ(apply_proposal(*tab, next), c.want);
    EXPECT_EQ(*tab->adapter.spec, next) << "the proposal becomes the card's request";
    EXPECT_EQ(data_requests(*tab) > 0, c.asks_again);
  }
}

TEST(Proposal, OverAFeedOnlyThePresentationTakesEffect) {
  auto tab = feed_tab();
  // Before the first event the proposal waits for it.
  EXPECT_EQ(apply_proposal(*tab, tree_spec()), Proposal::Local);
  // The answer is Local before and after the first event, so held_spec is what shows that this
  // proposal was kept for later.
  ASSERT_TRUE(tab->adapter.feed->held_spec);
  EXPECT_TRUE(tab->adapter.feed);

  auto landed = feed_tab();
  land(*landed, tree_spec());
  landed->adapter.requests.clear();
  DataViewSpec hidden = tree_spec();
  // Two edits go into one proposal: hiding a column is presentation and must take effect, while
  // the changed aggregation on the first column must be dropped.
  hidden.columns[1].hidden = true;
  hidden.columns.front().aggregation_type = dataview::AggregationType::from_wire("MAX");  // not the card's to change
  EXPECT_EQ(apply_proposal(*landed, hidden), Proposal::Local);
  ASSERT_TRUE(landed->adapter.feed) << "the card still follows the feed";
  // The presentation lists hidden columns by name, so the second column shows up as "px" and not
  // as index 1.
  EXPECT_EQ(landed->adapter.feed->presentation.hidden, std::optional<std::vector<std::string>>({"px"}));
  ASSERT_TRUE(landed->adapter.feed->spec);
  EXPECT_EQ(landed->adapter.feed->spec->columns[0].aggregation_type, tree_spec().columns[0].aggregation_type)
      << "what the card computes stays the feed's";
  EXPECT_EQ(data_requests(*landed), 0u);
}

TEST(Proposal, ARenamedColumnKeepsItsWidth) {
  auto tab = spec_tab(tree_spec());
  dataview::DataViewViewState s;
  // Widths are keyed by caption. A rename must move the 137 from "Qty" to "Quantity", or the
  // user's width would be lost and a stale key left behind.
  s.tree.widths["Qty"] = 137;
  tab->pane.restore_view_state(s);
  DataViewSpec next = tree_spec();
  next.columns[0].name = "Quantity";
  apply_proposal(*tab, next);
  const auto widths = dataview_pane::DataViewPane::capture(tab->pane.capture_input()).tree.widths;
  ASSERT_TRUE(widths.contains("Quantity"));
  EXPECT_EQ(widths.at("Quantity"), 137.0f);
  EXPECT_FALSE(widths.contains("Qty"));
}

// --- per-user state --------------------------------------------------------------

TEST(PersonalText, DefaultStateHasNone) {
  auto tab = spec_tab(tree_spec());
  EXPECT_EQ(rebuild_personal(*tab), nullptr);
  dataview::DataViewViewState s;
  s.scale = 1.5f;
  tab->pane.restore_view_state(s);
  const auto text = rebuild_personal(*tab);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->find("1.5"), std::string::npos) << *text;
}

// Only a tab with a pool queues a fit job; its answer lands through the
// tab's own job adoption.
TEST(ColumnFit, GoesOutOnlyWithAPool) {
  dataview_tab::testing::MockHub hub;
  auto tab = spec_tab(dataview_tab::testing::default_view("Position"));
  // The hub's answer has to land first, because a grid without rows gives the fit nothing to work
  // on.
  ASSERT_TRUE(tab->deliver_hub(hub));
  table::Table& grid = tab->pane.tree_grid;
  ASSERT_GT(tab->pane.row_count, 0u);
  grid.fit_queue.push_back(std::nullopt);
  request_fit(*tab);
  EXPECT_EQ(grid.fit_queue.size(), 1u) << "without a pool the grid fits in its own frame";
  EXPECT_FALSE(tab->fit_mailbox.take());

  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  tab->attach_pool(pool);
  request_fit(*tab);
  EXPECT_TRUE(grid.fit_queue.empty()) << "the fit went out";
  // Reading the generation after the fit went out is early enough: the result reaches the grid
  // through adopt_jobs() on this thread, so it cannot have changed yet.
  const auto generation = grid.view.generation();
  bool landed = false;
  // Polls for up to 500 x 10 ms, about five seconds, and stops as soon as the fit is adopted.
  for (int i = 0; i < 500 && !landed; ++i) {
    tab->adopt_jobs();
    landed = grid.view.generation() != generation;
    if (!landed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(landed);
}

}  // namespace
}  // namespace control_host::dvtab
