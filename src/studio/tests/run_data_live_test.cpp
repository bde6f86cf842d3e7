// The Run and Data sections on their live arms: a real session and REST
// client against the loopback back-end's agent world and, on a second
// back-end, its vask world, the Studio driven in the deck's order. Each
// section shows what the same seed shows on the mock arm, and the Data
// pane's Open in Define is enabled on the live arm.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "agent-slot/feed.hpp"
#include "agent_world.hpp"
#include "data-slot/slot.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "studio/studio.hpp"
#include "tavrin-vask/shell.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "vask_world.hpp"
#include "wire-slot/wire_slot.hpp"

namespace studio::run_data_live_test {
namespace {

using namespace std::chrono_literals;
using namespace studio;

constexpr document_host::HeaderMetrics kHeader{48, 28, 16, 22, 120};

struct Body {
  std::shared_ptr<agent_slot::AgentFeed> agents;
  std::shared_ptr<data_slot::DataSlot> data;
  std::unique_ptr<Studio> studio;
  std::int64_t now = 1'800'000'000'000;

  Body(std::shared_ptr<agent_slot::AgentFeed> a, std::shared_ptr<data_slot::DataFeed> d)
      : agents(std::move(a)), data(std::make_shared<data_slot::DataSlot>(std::move(d), [](std::string_view) {})) {
    studio = std::make_unique<Studio>([] { return ui_paint::Theme::light(); }, [] { return LookCell{1, 0, 0, 0}; },
                                      wire_slot::WireSlot::start_mock(), make_outbox(), make_inbox(),
                                      hub_slot::make_directory_cell(), test_fonts(), agents, data);
    studio->set_bounds(1600, 852, kHeader, test_fonts());
  }
  void frame() {
    static const ui_icons::IconSet icons = ui_icons::IconSet::build();
    now += 16;
    agents->pump_prepare(now);
    data->pump(now);
    (void)studio->tick(1.0f / 60);
    if (!studio->needs_paint()) return;
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    studio->paint(p, {0, 48, 1600, 852}, 1, test_fonts());
  }
};

// Whether the Data pane shows a catalogue: its schema badges and the first
// information line. Before the catalogue arrives the pane already holds its
// two information lines, blank, so their count alone says nothing.
bool shows_catalogue(const agentdata_pane::DataPane& pane) {
  return !pane.schema_badges.empty() && pane.info_lines.size() >= 2 && !pane.info_lines[0].text.empty();
}

// What the mock arms show, through the same Studio.
struct MockShown {
  std::vector<std::string> agent_labels;
  std::vector<std::string> info_lines;
  std::string schema;
};

MockShown mock_shown() {
  Body b(std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::new_mock([](std::string_view) {})),
         data_slot::DataSlot::new_mock());
  b.studio->select_section(StudioSection::Run, test_fonts());
  for (int i = 0; i < 20; ++i) b.frame();
  MockShown out;
  for (const auto& r : b.studio->run()->pane.agent_rows) out.agent_labels.push_back(r.label);
  b.studio->select_section(StudioSection::Data, test_fonts());
  for (int i = 0; i < 2000 && !shows_catalogue(b.studio->data()->pane); ++i) {
    b.frame();
    std::this_thread::sleep_for(1ms);
  }
  for (const auto& l : b.studio->data()->pane.info_lines) out.info_lines.push_back(l.text);
  if (!b.studio->data()->pane.schema_badges.empty()) out.schema = b.studio->data()->pane.schema_badges[0].first;
  return out;
}

TEST(RunDataLive, BothSectionsShowWhatTheMockShows) {
  const MockShown want = mock_shown();
  ASSERT_EQ(want.agent_labels.size(), 6u);
  ASSERT_GE(want.info_lines.size(), 2u);
  ASSERT_FALSE(want.schema.empty());

  fake_backend::FakeBackend agent_fake;
  auto agent_world = fake_backend::serve_agent_world(agent_fake);
  fake_backend::LiveSession agent_live(agent_fake, {.folder_prefix = "studio-run-live"});
  fake_backend::FakeBackend vask_fake;
  fake_backend::serve_vask_world(vask_fake);
  fake_backend::LiveSession vask_live(vask_fake, {.folder_prefix = "studio-data-live"});
  auto pumps = std::make_shared<machine_shell::testing::LaneThread>([] {});
  machine_shell::testing::LogCapture log;
  {
    auto agents = std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::go_live(
        machine_shell::session_port(agent_live.shared()), machine_shell::rest_port(agent_live.rest()), pumps,
        [](std::string_view) {}));
    auto data = data_slot::DataSlot::connect_live(machine_shell::rest_port(vask_live.rest()),
                                                  machine_shell::session_port(vask_live.session().shared()), pumps,
                                                  [](std::string_view) {});
    Body b(agents, data);
    bool replayed = false;
    auto until = [&](auto done) {
      for (int i = 0; i < 3000; ++i) {
        for (auto& e : agent_live.session().take_events()) agents->on_session_event(std::move(e));
        for (auto& e : vask_live.session().take_events()) data->live()->shell()->ingest(std::move(e));
        // The service replays the agent channel once it is subscribed.
        if (!replayed && agent_fake.count_frames("NewSubscriptionRequestDTO") > 0) {
          replayed = true;
          agent_world->replay(agent_fake);
        }
        b.frame();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
      }
      return false;
    };
    // The Run section lists the same six agents, in the same order.
    b.studio->select_section(StudioSection::Run, test_fonts());
    RunSection& run = *b.studio->run();
    ASSERT_TRUE(until([&] { return run.pane.agent_rows.size() == want.agent_labels.size(); }));
    for (std::size_t i = 0; i < want.agent_labels.size(); ++i) EXPECT_EQ(run.pane.agent_rows[i].label, want.agent_labels[i]);
    // The Data section: the same schema and the same information lines, and
    // Open in Define enabled.
    b.studio->select_section(StudioSection::Data, test_fonts());
    DataSection& section = *b.studio->data();
    ASSERT_TRUE(until([&] {
      return shows_catalogue(section.pane) && section.pane.info_lines.size() >= want.info_lines.size();
    }));
    ASSERT_FALSE(section.pane.schema_badges.empty());
    EXPECT_EQ(section.pane.schema_badges[0].first, want.schema);
    for (std::size_t i = 0; i < want.info_lines.size(); ++i) EXPECT_EQ(section.pane.info_lines[i].text, want.info_lines[i]);
    EXPECT_FALSE(section.pane.define_reason);
    EXPECT_EQ(section.pane.icon_buttons[agentdata_pane::kOpenInDefine].enabled, 1);
  }
}

}  // namespace
}  // namespace studio::run_data_live_test
