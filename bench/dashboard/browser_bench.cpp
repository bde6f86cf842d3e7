// The dashboard browser's per-keystroke rebuild and its per-frame prepare
// and paint over a large listing.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "dashboard/browser.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace {

using namespace dashboard;

// Rows depend only on their index, so every run sorts and filters the same listing. Row 4 belongs
// to Ana Ruiz, is marked as mine and has a description; every third row, starting at 0, has none.
std::vector<BrowserRow> rows(int n) {
  static const char* owners[] = {"Ana Ruiz", "Ben Okafor", "Chloé Martin", "Dev Patel"};
  std::vector<BrowserRow> out;
  for (int i = 0; i < n; ++i) {
    BrowserRow r;
    r.avatar_key = std::uint64_t(i % 4) * 7919;
    r.id = fmt::format("d-{}", i + 1);
    r.name = fmt::format("Dashboard {} {}", i % 97, i);
    r.owner_label = owners[i % 4];
    r.description = i % 3 ? fmt::format("Desk view number {}", i) : "";
    // Times are 60000 ms apart, so no two rows tie on them, while the displayed text is the same
    // for all.
    r.modified_ms = std::uint64_t(1709647620000) + std::uint64_t(i) * 60000;
    r.modified_text = "2024-03-05 14:07";
    r.latest = std::uint32_t(1 + i % 5);
    r.visibility = std::uint8_t(i % 2);
    r.mine = i % 4 == 0;
    out.push_back(std::move(r));
  }
  return out;
}

// One typed character: the filter changes and the list is rebuilt.
void BM_BrowserRebuildPerKeystroke5000(benchmark::State& state) {
  auto b = std::make_unique<Browser>(test_fonts());
  b->set_listing(rows(5000));
  window_loop::KeyEvent d;
  d.text = "d";
  d.pressed = true;
  bool typed = false;
  for (auto _ : state) {
    // Typing and deleting alternate, so the query is never longer than one letter and differs at
    // each sync. The reported time is therefore an average of rebuilds with the filter and without
    // it.
    if (typed) {
      b->search.backspace();
    } else {
      b->on_key(d, false, false, test_fonts());
    }
    typed = !typed;
    // Both branches only edit the search text; this call carries the change into the list,
    // whichever way it was made.
    b->sync_search();
    benchmark::DoNotOptimize(b->order().size());
  }
}
BENCHMARK(BM_BrowserRebuildPerKeystroke5000)->Unit(benchmark::kMillisecond);

// A recording painter: the frame's CPU side without a GPU.
void BM_BrowserPrepareAndPaint5000(benchmark::State& state) {
  auto b = std::make_unique<Browser>(test_fonts());
  b->set_listing(rows(5000));
  // Opening, ticking and selecting happen once before the loop, so the timed paint shows an open
  // browser with a selected row.
  b->set_open(true);
  b->tick(1);
  b->select_by_id("d-9");
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  static const ui_icons::IconSet icons = ui_icons::IconSet::build();
  const ui_paint::Rect window{0, 0, 1600, 900};
  for (auto _ : state) {
    // A new mesh and new lists for each frame keep geometry from piling up across iterations;
    // their allocations are part of the time.
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, window, ui_paint::Rgba{}, 1.0f);
    b->paint(p, palette, window);
    benchmark::DoNotOptimize(lists);
  }
}
BENCHMARK(BM_BrowserPrepareAndPaint5000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
