// An idle frame of the Studio's Run and Data sections: over the mock agents
// (no agent selected, so no mock step runs) and the seeded mock data store,
// once everything has landed and settled, a frame is the deck's `tick` and
// `needs_paint`. Targets: `needs_paint` false, no layout, no allocation.
// The query tab row's hover check reuses the active tab's rectangle while
// its strip is settled (tabpane's `header::animate`), so the Data frame
// allocates nothing either.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "agent-slot/feed.hpp"
#include "idle_frames.hpp"
#include "data-slot/slot.hpp"
#include "studio/studio.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "wire-slot/wire_slot.hpp"

namespace {

constexpr std::int64_t kNow = 1'789'257'600'000;

struct Setup {
  std::shared_ptr<agent_slot::AgentFeed> agents =
      std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::new_mock([](std::string_view) {}));
  std::shared_ptr<data_slot::DataSlot> data =
      std::make_shared<data_slot::DataSlot>(data_slot::DataSlot::new_mock(), [](std::string_view) {});
  ui_paint::Theme theme = ui_paint::Theme::light();
  studio::Studio body{[this] { return theme; },
                      [] { return studio::LookCell{1, 0, 0, 0}; },
                      wire_slot::WireSlot::start_mock(),
                      studio::make_outbox(),
                      studio::make_inbox(),
                      hub_slot::make_directory_cell(),
                      test_fonts(),
                      agents,
                      data};
  std::int64_t now = kNow;

  void paint() {
    static const ui_icons::IconSet icons = ui_icons::IconSet::build();
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    body.paint(p, {0, 0, 1600, 852}, 1, test_fonts());
  }
  // Frames until nothing animates, is owed or is on its way.
  void settle() {
    for (int i = 0; i < 800; ++i) {
      now += 16;
      agents->pump_prepare(now);
      data->pump(now);
      const bool more = body.tick(1.0f / 60);
      // A painted frame is not yet idle: painting measures texts, and the
      // tick after it may still settle what that changed.
      const bool painted = body.needs_paint();
      if (painted) paint();
      if (!more && !painted && !data->busy()) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  explicit Setup(studio::StudioSection section) {
    body.set_bounds(1600, 852, {48, 28, 16, 22, 120}, test_fonts());
    body.select_section(section, test_fonts());
    settle();
  }
};

void idle_frames(benchmark::State& state, studio::StudioSection section) {
  Setup s(section);
  bench_support::idle_frames(state, s.body, [&]() -> std::uint64_t {
    return section == studio::StudioSection::Run ? s.body.run()->layouts : s.body.data()->layouts;
  });
}

void BM_IdleRunSectionFrame(benchmark::State& state) { idle_frames(state, studio::StudioSection::Run); }
void BM_IdleDataSectionFrame(benchmark::State& state) { idle_frames(state, studio::StudioSection::Data); }
BENCHMARK(BM_IdleRunSectionFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleDataSectionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
