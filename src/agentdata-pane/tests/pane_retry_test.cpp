// The data pane while the data store fails its first catalogue answers: the
// status line says the catalogue is missing and being asked for again, and
// it goes once the retried catalogue arrives with the schemas in the rail.
// The real REST client reaches the loopback back-end's vask world through
// the fault proxy; the session is the back-end's own.
#include <gtest/gtest.h>

#include "auth/rest.hpp"
#include "fault_proxy.hpp"
#include "live_session.hpp"
#include "machine-shell/ports.hpp"
#include "machine-shell/shell.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "agentdata-pane/testing/pane_host.hpp"
#include "tavrin-vask/shell.hpp"
#include "vask_world.hpp"

namespace agentdata_pane {
namespace {

using namespace std::chrono_literals;

TEST(DataPaneRetry, TheStatusLineSaysTheCatalogueIsRetriedUntilItArrives) {
  // The catalogue's answer cut short, or its connection dropped often enough
  // that the transport's own second try fails too. (A retyped envelope
  // still reads: the tool's answer is one text.)
  const std::pair<test_support::Fault, std::size_t> faults[] = {{test_support::Fault::Cut, 1},
                                                                {test_support::Fault::Dropped, 2}};
  for (const auto& [fault, first] : faults) {
    SCOPED_TRACE(std::string(test_support::fault_name(fault)));
    fake_backend::FakeBackend fake;
    fake_backend::serve_vask_world(fake);
    test_support::FaultProxy proxy(fake.rest_url());
    // The first answer is the catalogue's.
    proxy.add_rule({fault, first, 0, "", 1000ms});
    fake_backend::LiveSession live_session(fake, {.folder_prefix = "datapane-retry"});
    auth::AuthSession& session = live_session.session();
    auth::RestConfig config;
    config.base_url = proxy.url();
    config.timeout = 2000ms;
    config.stop_wait = 3000ms;
    auto client = std::make_shared<auth::RestClient>(config);
    auto pumps = std::make_shared<machine_shell::testing::LaneThread>([] {});
    machine_shell::testing::LogCapture log;
    {
      auto feed = data_slot::DataSlot::connect_live(machine_shell::rest_port(client),
                                                    machine_shell::session_port(session.shared()), pumps,
                                                    [](std::string_view) {});
      testing::Host h(feed);
      std::vector<std::string> lines;  // the status line's texts, each change once
      bool shown = false;              // the line was drawn, not only chosen
      auto until = [&](auto done) {
        for (int i = 0; i < 4000; ++i) {
          for (auto& e : session.take_events()) feed->live()->shell()->ingest(std::move(e));
          const auto& shell = feed->live()->shell();
          const auto wall = machine_shell::now_ms(std::chrono::system_clock::now());
          if (const auto due = shell->next_due(); due && *due <= wall) shell->schedule_pump();
          h.slot.pump(h.now += 16);
          const testing::Recorder& r = h.frame();
          const std::string text = h.pane.status_label ? h.pane.status_label->text : std::string();
          if (lines.empty() || lines.back() != text) lines.push_back(text);
          shown = shown || r.text_call(kCatalogueRetrying) != nullptr;
          if (done()) return true;
          std::this_thread::sleep_for(2ms);
        }
        return false;
      };
      const DataAdapter& m = feed->adapter;
      ASSERT_TRUE(until([&] { return m.catalogue_retrying(); }));
      ASSERT_TRUE(until([&] { return !m.catalogue_retrying() && m.catalogue().has_value() && !h.pane.rail_entries.empty(); }));
      h.frame();
      EXPECT_GE(proxy.spoilt(fault), 1u);
      EXPECT_TRUE(shown);
      EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kCatalogueRetrying)), lines.end());
      ASSERT_TRUE(h.pane.status_label);
      EXPECT_NE(h.pane.status_label->text, kCatalogueRetrying);
      EXPECT_TRUE(log.any_contains("[tavrin-vask] the catalogue failed ("));
    }
  }
}

}  // namespace
}  // namespace agentdata_pane
