// The data slot's live arm end to end: the real REST client and session
// against the loopback back-end's vask world (answered from the same seed as
// the mock store), the vask shell's pumps on their own thread, the test
// playing the app's router for the data lane.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data-slot/slot.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-vask/shell.hpp"
#include "vask_world.hpp"

namespace data_slot {
namespace {

using namespace std::chrono_literals;
namespace ask = agentdata_pane::ask;
using agentdata_pane::TabPhase;

TEST(DataSlotLive, TheVaskWorldShowsWhatTheMockShows) {
  fake_backend::FakeBackend fake;
  fake_backend::serve_vask_world(fake);
  fake_backend::LiveSession live_session(fake, {.folder_prefix = "data-live"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  auto pumps = std::make_shared<machine_shell::testing::LaneThread>([] {});
  machine_shell::testing::LogCapture log;
  std::vector<std::string> lines;
  const LineSink sink = [&](std::string_view l) { lines.emplace_back(l); };
  {
    auto feed = DataSlot::connect_live(machine_shell::rest_port(client), machine_shell::session_port(session.shared()),
                                       pumps, sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], kLiveLine);
    DataSlot slot(feed, sink);
    const DataAdapter& m = feed->adapter;
    std::int64_t now = 1'800'000'000'000;
    auto pump_until = [&](auto done) {
      for (int i = 0; i < 3000; ++i) {
        for (auto& e : session.take_events()) feed->live()->shell()->ingest(std::move(e));
        slot.pump(now += 16);
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
      }
      return false;
    };
    auto settled = [&] {
      return m.outbox().empty() && m.pending().empty() && m.prep_queue().empty() && m.active_tab() &&
             m.tab_phase(*m.active_tab()) != TabPhase::Running && m.tab_phase(*m.active_tab()) != TabPhase::Refreshing;
    };
    auto state = [&]() -> const agentdata_pane::TabQueryState& { return *m.state(*m.active_tab()); };

    ASSERT_TRUE(pump_until(settled));
    ASSERT_EQ(m.tabs().size(), 1u);
    EXPECT_EQ(m.tabs()[0].title, "entry");
    ASSERT_TRUE(state().rows);
    EXPECT_EQ(state().rows->row_count(), 400u);
    EXPECT_EQ(state().executed_as, "timelog_browser");
    EXPECT_EQ(state().elapsed_ms, 5u);
    // (The description races the first page on the live arm: the page's
    // keys depend on which lands first, so they are checked on the task tab.)
    EXPECT_EQ(slot.schema_asset("timelog"), (std::pair<std::string, std::string>{"asset-timelog", "Library/Ostrane/Timelog"}));
    // Replies in flight do not keep the frame loop awake on the live arm.
    EXPECT_FALSE(slot.next_wake(0, 0));

    const auto entry_tab = *m.active_tab();
    slot.handle_ask(ask::OpenRelation{"timelog", "task", std::nullopt});
    ASSERT_TRUE(pump_until(settled));
    const auto task_tab = *m.active_tab();
    EXPECT_EQ(state().rows->keys, std::vector<std::string>{"id"});  // described by now
    slot.handle_ask(ask::Run{task_tab, "UPDATE task SET default_unit = 'hours' WHERE id = 4"});
    ASSERT_TRUE(pump_until([&] { return settled() && state().affected; }));
    EXPECT_EQ(state().affected, 1u);
    std::optional<std::size_t> row;
    for (std::size_t r = 0; r < state().rows->row_count(); ++r) {
      if (state().rows->grid.rows[r][0] == agentdata::Value::integer(4)) row = r;
    }
    ASSERT_TRUE(row);
    slot.handle_ask(ask::RowHistory{task_tab, row});
    ASSERT_TRUE(pump_until([&] { return !m.row_dock().history_loading && m.outbox().empty(); }));
    ASSERT_EQ(m.row_dock().history.size(), 2u);
    EXPECT_EQ(m.row_dock().history[0].author, "you");
    EXPECT_EQ(m.row_dock().history[1].author, "timelog-agent");

    slot.handle_ask(ask::SelectTab{entry_tab});
    slot.handle_ask(ask::Run{entry_tab, "DELETE FROM entry WHERE id <= 60"});
    ASSERT_TRUE(pump_until([&] { return m.pending_confirm().has_value(); }));
    EXPECT_EQ(m.pending_confirm()->estimate, 60u);
    slot.handle_ask(ask::ConfirmWrite{entry_tab});
    ASSERT_TRUE(pump_until([&] { return settled() && state().affected; }));
    EXPECT_EQ(state().affected, 60u);
    EXPECT_EQ(state().rows->row_count(), 340u);

    // A drop is submitted to the shell and said; the server asks to confirm
    // it, with the rows it takes, and that ask is the host's to take: the
    // slot drops nothing by itself.
    EXPECT_TRUE(slot.drop_schema("timelog"));
    EXPECT_TRUE(lines.back().starts_with("[data] drop schema timelog: vaskDropSchema submitted (request "));
    // Asked outside a pump, it waits in the shell: the loop's next pump is
    // due at once (nothing else is sure to wake it), and not after it.
    EXPECT_TRUE(slot.next_wake(0, 0));
    slot.pump(now += 16);
    EXPECT_FALSE(slot.next_wake(0, 0));
    std::vector<DropConfirmAsk> asks;
    ASSERT_TRUE(pump_until([&] {
      for (DropConfirmAsk& a : slot.take_drop_confirms()) asks.push_back(std::move(a));
      return !asks.empty();
    }));
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].schema, "timelog");
    EXPECT_GT(asks[0].estimate, 0u);
    EXPECT_FALSE(asks[0].token.empty());
    EXPECT_TRUE(m.notices().empty() || !m.notices().back().starts_with("Drop schema timelog: "));
    // Confirmed, the drop goes again with the token; its outcome lands as a
    // notice.
    EXPECT_TRUE(slot.drop_schema("timelog", asks[0].token));
    ASSERT_TRUE(pump_until([&] {
      return !m.notices().empty() && m.notices().back().starts_with("Drop schema timelog: dropped;");
    }));
  }
}

}  // namespace
}  // namespace data_slot
