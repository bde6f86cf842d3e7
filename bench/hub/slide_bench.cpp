// The Hub slide: a frame with nothing changed (`HubSlot::prepare` and the
// pane's paint; allocations per frame), the frame after one new message in
// a 10,000-item transcript, `HubPane::adopt_view` of a 10,000-item
// conversation, and one character typed in the composer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "alloc_count.hpp"
#include "hub-slot/slot.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"

namespace {

using hub_slot::HubSlot;

const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

std::unique_ptr<HubSlot> slide(std::size_t extra_items) {
  auto shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
  auto directory = hub_slot::make_directory_cell();
  auto slot = std::make_unique<HubSlot>([] { return hub_slot::WindowLook{ui_paint::Theme::light(), 0}; }, directory,
                                        shell, hub_slot::HubHostOptions::hub_window(), test_fonts());
  for (std::size_t i = 0; i < extra_items; ++i) {
    hub::TranscriptItem item = hub::TranscriptItem::make(50000 + i, 202, 36'000'000 + std::int64_t(i), "msg",
                                                         "Numbers reconciled against the close, line " +
                                                             std::to_string(i) + ".");
    item.extra = hub::mock::named_message("Run Report");
    slot->fixtures().records.upsert(std::move(item));
  }
  slot->pane().relayout({0, 48, 1600, 852});
  slot->refresh();
  for (int i = 0; i < 10; ++i) {
    slot->pending_dt = 1.0f / 60;
    slot->prepare(1);
  }
  slot->pane().take_intents();
  return slot;
}

void paint_once(HubSlot& slot, const hub::HubPalette& palette, ui_paint::Mesh& mesh, ui_paint::DrawLists& lists) {
  mesh.clear();
  lists.clear();
  ui_paint::UiPainter painter(mesh, lists, icons(), {0, 0, 1600, 900}, {}, 1);
  slot.paint(painter, palette);
}

// Nothing changed: the slide's prepare and paint (≤ 0.5 ms, no allocation),
// over the mock corpus alone and with 10,000 more items in the transcript
// (the markdown view's tick and the adoption state walk no list of blocks).
void BM_SlideFrameUnchanged(benchmark::State& state) {
  auto slot = slide(std::size_t(state.range(0)));
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  hub::HubPalette palette = slot->prepare(1);
  paint_once(*slot, palette, mesh, lists);
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    palette = slot->prepare(1);
    paint_once(*slot, palette, mesh, lists);
  }
  state.counters["allocs_per_frame"] =
      double(bench_support::allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_SlideFrameUnchanged)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The frame after one new message in a 10,000-item transcript (≤ 4 ms).
void BM_SlideFrameAfterOneMessage(benchmark::State& state) {
  auto slot = slide(10000);
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  std::uint64_t n = 0;
  for (auto _ : state) {
    slot->pane().insert_text("one more " + std::to_string(n++), test_fonts());
    slot->pane().enter(false, test_fonts());
    slot->drain_intents();
    const hub::HubPalette palette = slot->prepare(1);
    paint_once(*slot, palette, mesh, lists);
  }
}
BENCHMARK(BM_SlideFrameAfterOneMessage)->Unit(benchmark::kMillisecond);

// Adopting a view of a 10,000-item conversation into a fresh pane.
void BM_AdoptView10k(benchmark::State& state) {
  auto slot = slide(10000);
  hub_slot::MockFixtures& f = slot->fixtures();
  std::vector<hub::Conversation> conversations = f.channels;
  const hub::HubView view = hub::model::build_view(f.records, conversations, f.people, f.user(), f.state,
                                                   {true, 202}, f.kind_flags, {});
  auto renderers = std::make_shared<hub::ItemRenderers>();
  for (auto _ : state) {
    state.PauseTiming();
    hub::HubPaneConfig config;
    config.selected_channel = 202;
    auto pane = std::make_unique<hub::HubPane>(
        config, std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light()), renderers, test_fonts());
    pane->relayout({0, 48, 1600, 852});
    state.ResumeTiming();
    pane->adopt_view(view);
    benchmark::DoNotOptimize(pane->intents().size());
  }
}
BENCHMARK(BM_AdoptView10k)->Unit(benchmark::kMillisecond);

// One character typed in the composer, with the frame that shows it.
void BM_TypeOneCharacter(benchmark::State& state) {
  auto slot = slide(0);
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  for (auto _ : state) {
    slot->key({document_host::EditKey::Kind::Text, "a", false, 0});
    const hub::HubPalette palette = slot->prepare(1);
    paint_once(*slot, palette, mesh, lists);
  }
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The unchanged frame's two halves, for the allocation count of each.
void BM_SlidePrepareOnly(benchmark::State& state) {
  auto slot = slide(0);
  slot->prepare(1);
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) benchmark::DoNotOptimize(slot->prepare(1));
  state.counters["allocs_per_frame"] =
      double(bench_support::allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_SlidePrepareOnly)->Unit(benchmark::kMicrosecond);

void BM_SlidePaintOnly(benchmark::State& state) {
  auto slot = slide(0);
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  const hub::HubPalette palette = slot->prepare(1);
  paint_once(*slot, palette, mesh, lists);
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) paint_once(*slot, palette, mesh, lists);
  state.counters["allocs_per_frame"] =
      double(bench_support::allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_SlidePaintOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
