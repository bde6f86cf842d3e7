// The data slot over the seeded mock store: the pump end to end (inline and
// on a real pool), the write path with its confirmation, retirement, the
// wake plan, the notice echo and schema drops.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>

#include "base/testing/log_capture.hpp"
#include "data-slot/slot.hpp"

namespace data_slot {
namespace {

using namespace std::chrono_literals;
namespace ask = agentdata_pane::ask;
using agentdata_pane::TabPhase;

struct Slot : ::testing::Test {
  std::vector<std::string> lines;
  std::shared_ptr<DataFeed> feed = DataSlot::new_mock();
  DataSlot slot{feed, [this](std::string_view l) { lines.emplace_back(l); }};
  std::int64_t now = 1'800'000'000'000;

  const DataAdapter& model() { return feed->adapter; }
  // Pumps until `done` holds (a pool's results come back on its threads).
  template <class F>
  bool pump_until(F done) {
    for (int i = 0; i < 2000; ++i) {
      slot.pump(now);
      now += 16;
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  bool settled() {
    const auto& m = model();
    return m.outbox().empty() && m.pending().empty() && m.prep_queue().empty() && feed->in_flight.empty() &&
           m.active_tab() && m.tab_phase(*m.active_tab()) != TabPhase::Running &&
           m.tab_phase(*m.active_tab()) != TabPhase::Refreshing;
  }
  agentdata_pane::TabId active() { return *model().active_tab(); }
  const agentdata_pane::TabQueryState& state() { return *model().state(active()); }
};

TEST_F(Slot, HostAsksAreNotTheSlots) {
  const auto master = model().revisions().master;
  for (DataAsk a : {DataAsk{ask::OpenInDefine{"timelog"}}, DataAsk{ask::ShareSchema{"timelog"}},
                    DataAsk{ask::DropSchema{"timelog"}}, DataAsk{ask::HostMenuEntry{1}}, DataAsk{ask::CopyText{"x"}},
                    DataAsk{ask::ExportCsv{}}}) {
    EXPECT_FALSE(slot.handle_ask(std::move(a)));
  }
  EXPECT_EQ(model().revisions().master, master);
  EXPECT_TRUE(slot.handle_ask(ask::NewTab{"timelog"}));
  EXPECT_EQ(model().tabs().size(), 1u);
}

TEST_F(Slot, MockEndToEndInline) {
  base_testing::LogCapture log;
  EXPECT_FALSE(slot.schema_asset("timelog"));
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  const auto& m = model();
  ASSERT_EQ(m.tabs().size(), 1u);
  EXPECT_EQ(m.tabs()[0].title, "entry");
  const auto& st = state();
  ASSERT_TRUE(st.rows);
  EXPECT_EQ(st.rows->row_count(), 400u);
  EXPECT_FALSE(st.rows->grid.truncated);
  EXPECT_EQ(st.executed_as, "timelog_browser");
  EXPECT_EQ(st.elapsed_ms, 5u);
  EXPECT_EQ(st.rows->keys, std::vector<std::string>{"id"});
  EXPECT_EQ(log.matching("INLINE").size(), 1u);
  EXPECT_EQ(slot.schema_asset("timelog"), (std::pair<std::string, std::string>{"asset-timelog", "Library/Ostrane/Timelog"}));
  slot.pump(now);
  EXPECT_EQ(log.matching("INLINE").size(), 1u);
  EXPECT_FALSE(slot.pump(now));  // idle
  EXPECT_FALSE(slot.next_wake(5, 0));
}

TEST_F(Slot, WritesUpdateWithHistoryAndConfirmedDelete) {
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  const auto entry_tab = active();
  slot.handle_ask(ask::OpenRelation{"timelog", "task", std::nullopt});
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  const auto task_tab = active();
  ASSERT_NE(task_tab, entry_tab);
  EXPECT_EQ(state().rows->row_count(), 30u);

  // An UPDATE runs at once; the task tab is re-queried and the row's history
  // holds the seed's change and this one.
  slot.handle_ask(ask::Run{task_tab, "UPDATE task SET default_unit = 'hours' WHERE id = 4"});
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  EXPECT_EQ(state().affected, 1u);
  EXPECT_EQ(state().last_write, "UPDATE task SET default_unit = 'hours' WHERE id = 4");
  std::optional<std::size_t> row;
  for (std::size_t r = 0; r < state().rows->row_count(); ++r) {
    if (state().rows->grid.rows[r][0] == agentdata::Value::integer(4)) row = r;
  }
  ASSERT_TRUE(row);
  slot.handle_ask(ask::RowHistory{task_tab, row});
  ASSERT_TRUE(pump_until([&] { return !model().row_dock().history_loading; }));
  const auto& history = model().row_dock().history;
  ASSERT_EQ(history.size(), 2u);
  // Newest first: this write (by the signed-in user), then the seed's.
  EXPECT_EQ(history[0].author, "you");
  EXPECT_EQ(history[0].op, agentdata::ChangeOp::Update);
  const auto unit = std::find_if(history[0].after->begin(), history[0].after->end(),
                                 [](const auto& cell) { return cell.first == "default_unit"; });
  ASSERT_NE(unit, history[0].after->end());
  EXPECT_EQ(unit->second, agentdata::Value::text("hours"));
  EXPECT_EQ(history[1].author, "timelog-agent");

  // A DELETE over the store's threshold asks to confirm, with its estimate.
  slot.handle_ask(ask::SelectTab{entry_tab});
  const std::string del = "DELETE FROM entry WHERE id <= 60";
  slot.handle_ask(ask::Run{entry_tab, del});
  ASSERT_TRUE(pump_until([&] { return model().pending_confirm().has_value(); }));
  EXPECT_EQ(model().pending_confirm()->estimate, 60u);
  EXPECT_EQ(model().pending_confirm()->statement, del);
  slot.handle_ask(ask::ConfirmWrite{entry_tab});
  ASSERT_TRUE(pump_until([&] { return settled() && state().affected; }));
  EXPECT_EQ(state().affected, 60u);
  EXPECT_EQ(state().rows->row_count(), 340u);  // the entry tab was re-queried
  EXPECT_FALSE(model().pending_confirm());
}

TEST_F(Slot, PreparesOnARealPoolAndRetiresThere) {
  auto pool = ui_shell::WorkerPool::create(2, "data-test", [] {});
  {
    auto f = feed->borrow();
    f->set_worker(pool);
  }
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  EXPECT_EQ(state().rows->row_count(), 400u);
  // A sort is projected on the pool; the replaced projection is retired.
  const auto tab = active();
  agentdata_pane::ResultSort by_id{"id", agentdata_pane::ResultSort::Direction::Descending};
  slot.handle_ask(ask::ResultViewChanged{tab, by_id, {}});
  ASSERT_TRUE(pump_until([&] { return state().projection != nullptr; }));
  EXPECT_EQ(state().projection->model.rows->front().key, "400");
  slot.handle_ask(ask::ResultViewChanged{tab, std::nullopt, {}});
  EXPECT_FALSE(state().projection);
  const std::weak_ptr<const void> watch = model().retired().back().snapshot;
  slot.pump(now);
  EXPECT_TRUE(model().retired().empty());
  for (int i = 0; i < 500 && !watch.expired(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(watch.expired());
  slot.retire({});
}

// A gate a held pool job waits on, opened at the latest when the test ends
// (an assertion that returns early included), so the job never waits on a
// gate that is gone.
struct HeldLane {
  std::shared_ptr<std::latch> gate = std::make_shared<std::latch>(1);
  bool opened = false;
  void open() {
    if (!std::exchange(opened, true)) gate->count_down();
  }
  auto job() const {
    return [gate = gate](const ui_shell::Waker&) { gate->wait(); };
  }
  ~HeldLane() { open(); }
};

TEST_F(Slot, ReplacedWorkerRequeuesItemsInFlight) {
  auto first = ui_shell::WorkerPool::create(1, "data-a", [] {});
  HeldLane release;
  // Hold the first tab's lane so its rows job stays queued on the old pool.
  first.submit_lane("tab-1", "block", release.job());
  {
    auto f = feed->borrow();
    f->set_worker(first);
  }
  ASSERT_TRUE(pump_until([&] { return !feed->in_flight.empty(); }));
  auto second = ui_shell::WorkerPool::create(1, "data-b", [] {});
  {
    auto f = feed->borrow();
    f->set_worker(second);
    EXPECT_EQ(f->adapter.prep_queue().size(), 1u);
  }
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  EXPECT_EQ(state().rows->row_count(), 400u);
  release.open();
}

TEST_F(Slot, ANewerRowsJobOfATabSupersedesTheQueuedOne) {
  auto pool = ui_shell::WorkerPool::create(1, "data-s", [] {});
  HeldLane release;
  pool.submit_lane("tab-1", "block", release.job());
  {
    auto f = feed->borrow();
    f->set_worker(pool);
  }
  ASSERT_TRUE(pump_until([&] { return !feed->in_flight.empty(); }));  // the first page waits on "tab-1"
  slot.handle_ask(ask::Run{active(), "SELECT * FROM entry WHERE id <= 10"});
  ASSERT_TRUE(pump_until([&] {
    return feed->in_flight.size() == 1 && std::get<agentdata_pane::prep::Rows>(feed->in_flight[0].work).page->rows.size() == 10;
  }));
  release.open();
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  EXPECT_EQ(state().rows->row_count(), 10u);
  EXPECT_EQ(model().stale_results(), 0u);  // the superseded job never ran
}

TEST_F(Slot, WakesOnlyWhileLocalWorkExists) {
  EXPECT_EQ(slot.next_wake(1000, 0), 1000u + kFrameNs);  // the first catalogue request
  EXPECT_EQ(slot.next_wake(1000, 5), 1005u);
  EXPECT_TRUE(slot.busy());
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  EXPECT_FALSE(slot.next_wake(1000, 0));
  EXPECT_FALSE(slot.busy());
}

TEST_F(Slot, EchoesTheNewestNoticeOnce) {
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  lines.clear();
  EXPECT_FALSE(slot.pump(now));
  EXPECT_TRUE(lines.empty());
  // The ask itself repaints the section; the pump only echoes.
  slot.handle_ask(ask::Run{active(), "   "});
  slot.pump(now);
  slot.pump(now);
  EXPECT_EQ(lines, std::vector<std::string>{"[data] Nothing to run: the editor is empty."});
  slot.handle_ask(ask::Run{active(), "-- nothing"});
  slot.handle_ask(ask::DismissNotice{1});
  slot.pump(now);
  EXPECT_EQ(lines.back(), "[data] Nothing to run: the editor is empty.");
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(Slot, MockDropSucceedsOnceThenIsRefused) {
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  EXPECT_TRUE(slot.drop_schema("timelog"));
  ASSERT_TRUE(pump_until([&] { return model().catalogue() && model().catalogue()->schemas.empty(); }));
  auto again = slot.drop_schema("timelog");
  ASSERT_FALSE(again);
  EXPECT_EQ(model().notices().back(), "Drop schema timelog: " + again.error());
}

}  // namespace
}  // namespace data_slot
