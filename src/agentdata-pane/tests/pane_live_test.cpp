// The data pane over the live arm: the real REST client and session against
// the loopback back-end's vask world, the pane driven in the Data section's
// order; its labels show what the same seed shows on the mock arm.
#include <gtest/gtest.h>

#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "agentdata-pane/testing/pane_host.hpp"
#include "tavrin-vask/shell.hpp"
#include "vask_world.hpp"

namespace agentdata_pane {
namespace {

using namespace std::chrono_literals;

// Goes through a first load, a write that runs at once and a write that needs a click on the
// confirm button. Answers come in their own time, so each step waits for what the pane shows
// before the next begins.
TEST(DataPaneLive, TheVaskWorldShowsWhatTheMockShows) {
  fake_backend::FakeBackend fake;
  fake_backend::serve_vask_world(fake);
  fake_backend::LiveSession live_session(fake, {.folder_prefix = "datapane-live"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  auto pumps = std::make_shared<machine_shell::testing::LaneThread>([] {});
  machine_shell::testing::LogCapture log;
  {
    auto feed = data_slot::DataSlot::connect_live(machine_shell::rest_port(client),
                                                  machine_shell::session_port(session.shared()), pumps,
                                                  [](std::string_view) {});
    testing::Host h(feed);
    // One turn passes session events to the shell, pumps the slot with the clock moved on by 16,
    // draws a frame and then tests the condition. With 3000 turns and 2 ms of sleep in each, it
    // gives up after six seconds at the earliest and returns false.
    auto until = [&](auto done) {
      for (int i = 0; i < 3000; ++i) {
        for (auto& e : session.take_events()) feed->live()->shell()->ingest(std::move(e));
        h.slot.pump(h.now += 16);
        h.frame();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
      }
      return false;
    };
    // The pane must also have seen the adapter's newest revision, or its labels could still show
    // the state before it.
    auto settled = [&] { return h.settled() && h.pane.seen_revision == feed->adapter.revisions().master; };
    ASSERT_TRUE(until(settled));
    const testing::Recorder& r = h.frame();
    EXPECT_TRUE(r.text_call("400 rows \u00b7 5 ms \u00b7 as timelog_browser"));
    EXPECT_EQ(h.pane.row_count_label->text, "400 rows");
    ASSERT_FALSE(h.pane.schema_badges.empty());
    EXPECT_EQ(h.pane.schema_badges[0].first, "timelog");
    EXPECT_EQ(h.pane.schema_badges[0].second, "v2 \u00b7 5 + 1");
    ASSERT_GE(h.pane.info_lines.size(), 2u);
    EXPECT_EQ(h.pane.info_lines[0].text, "Library/Ostrane/Timelog v2 \u00b7 schema timelog");
    EXPECT_EQ(h.pane.info_lines[1].text, "You are Owner");

    const TabId tab = *h.pane.active_tab;
    h.route(ask::Run{tab, "UPDATE entry SET note = 'live' WHERE id = 3"});
    ASSERT_TRUE(until([&] { return settled() && h.pane.status_label->text == "1 row affected"; }));
    h.route(ask::Run{tab, "DELETE FROM entry WHERE id <= 51"});
    ASSERT_TRUE(until([&] { return h.pane.confirm_label.has_value(); }));
    EXPECT_EQ(h.pane.confirm_label->text, "This will affect about 51 rows \u2014 confirm?");
    const Rect ok = h.pane.icon_buttons[kConfirm].rect;
    // An empty rectangle would mean the button was not laid out, and the click at its centre would
    // hit nothing.
    ASSERT_GT(ok.width, 0);
    h.click(testing::cx(ok), testing::cy(ok));
    ASSERT_TRUE(until([&] { return settled() && h.pane.status_label->text == "51 rows affected"; }));
  }
}

}  // namespace
}  // namespace agentdata_pane
