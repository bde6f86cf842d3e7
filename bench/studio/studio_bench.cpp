// The Studio's idle frame: with the Wire section shown over the mock wire
// slot and nothing moving, a frame is the deck's `tick` and `needs_paint`.
// Targets: `needs_paint` false, no layout, no allocation.
#include <benchmark/benchmark.h>

#include "idle_frames.hpp"
#include "studio/studio.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "wire-slot/wire_slot.hpp"

namespace {

struct Setup {
  std::shared_ptr<wire_slot::WireSlot> slot = wire_slot::WireSlot::start_mock();
  std::shared_ptr<hub_slot::DirectoryCell> directory = hub_slot::make_directory_cell();
  ui_paint::Theme theme = ui_paint::Theme::light();
  studio::Studio body{[this] { return theme; },       [] { return studio::LookCell{1, 0, 0, 0}; },
                      slot,                           studio::make_outbox(),
                      studio::make_inbox(),           directory,
                      test_fonts()};

  void paint() {
    static const ui_icons::IconSet icons = ui_icons::IconSet::build();
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    body.paint(p, {0, 0, 1600, 852}, 1, test_fonts());
  }

  Setup() {
    body.set_bounds(1600, 852, {48, 28, 16, 22, 120}, test_fonts());
    body.select_section(studio::StudioSection::Wire, test_fonts());
    slot->pump(1789257600000);
    // Settle: frames until nothing animates or is owed.
    for (int i = 0; i < 600; ++i) {
      const bool more = body.tick(1.0f / 60);
      if (body.needs_paint()) paint();
      if (!more && !body.needs_paint()) break;
    }
  }
};

void BM_IdleStudioFrame(benchmark::State& state) {
  Setup s;
  bench_support::idle_frames(state, s.body);
}
BENCHMARK(BM_IdleStudioFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
