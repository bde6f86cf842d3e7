// Hub widgets: keeping a 10,000-item transcript in step block by block
// (from empty, and the steady step with one grown item), 1,000 streaming
// appends, the rail's tree for 2,000 entries rebuilt and on a cache hit, and
// the rail's steady-state paint (allocations per frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "alloc_count.hpp"
#include "hub/rail.hpp"
#include "hub/renderers.hpp"
#include "hub/transcript.hpp"
#include "markdown/style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/paint.hpp"

namespace {

hub::MarkdownTheme theme() {
  static const auto t = std::make_shared<const markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  return t;
}

std::vector<hub::TranscriptItem> transcript(std::size_t n) {
  std::vector<hub::TranscriptItem> items;
  items.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    items.push_back(hub::TranscriptItem::make(i + 1, 1, std::int64_t(i) * 1000, "msg",
                                              "Message " + std::to_string(i) + ": numbers reconciled."));
  return items;
}

std::vector<const hub::TranscriptItem*> refs(const std::vector<hub::TranscriptItem>& items) {
  std::vector<const hub::TranscriptItem*> out;
  for (const auto& i : items) out.push_back(&i);
  return out;
}

void BM_SyncFromEmpty(benchmark::State& state) {
  const auto items = transcript(std::size_t(state.range(0)));
  const auto r = refs(items);
  const hub::ItemRenderers renderers;
  const std::unordered_set<std::uint64_t> disclosed;
  for (auto _ : state) {
    hub::TranscriptEntry entry{theme()};
    benchmark::DoNotOptimize(hub::transcript::sync_blocks(entry, r, renderers, theme(), disclosed));
  }
}
BENCHMARK(BM_SyncFromEmpty)->Arg(10000)->Unit(benchmark::kMillisecond);

// One item grows each step; only its block may be touched (≤ 1 ms).
void BM_SyncSteadyOneGrown(benchmark::State& state) {
  auto items = transcript(std::size_t(state.range(0)));
  const auto r = refs(items);
  const hub::ItemRenderers renderers;
  const std::unordered_set<std::uint64_t> disclosed;
  hub::TranscriptEntry entry{theme()};
  hub::transcript::sync_blocks(entry, r, renderers, theme(), disclosed);
  std::size_t touched = 0;
  for (auto _ : state) {
    items[items.size() / 2].body += "x";
    const auto counts = hub::transcript::sync_blocks(entry, r, renderers, theme(), disclosed);
    touched += counts.appended + counts.rebuilt + counts.moved + counts.created + counts.removed;
  }
  state.counters["touched_per_step"] = double(touched) / double(state.iterations());
}
BENCHMARK(BM_SyncSteadyOneGrown)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_StreamingAppends(benchmark::State& state) {
  const hub::ItemRenderers renderers;
  const std::unordered_set<std::uint64_t> disclosed;
  for (auto _ : state) {
    std::vector<hub::TranscriptItem> items{hub::TranscriptItem::make(1, 1, 0, "msg", "")};
    const auto r = refs(items);
    hub::TranscriptEntry entry{theme()};
    for (int i = 0; i < state.range(0); ++i) {
      items[0].body += "word ";
      hub::transcript::sync_blocks(entry, r, renderers, theme(), disclosed);
    }
    benchmark::DoNotOptimize(entry.view.blocks().size());
  }
}
BENCHMARK(BM_StreamingAppends)->Arg(1000)->Unit(benchmark::kMillisecond);

struct RailInputs {
  std::vector<hub::RailEntry> entries;
  std::vector<std::string> folders;
  std::vector<hub::AttentionEntry> attention;
  hub::FolderSet extra, collapsed;
};

RailInputs rail_inputs(std::size_t n) {
  RailInputs in;
  for (int f = 0; f < 20; ++f) {
    in.folders.push_back("Desk " + std::to_string(f));
    for (int g = 0; g < 4; ++g) in.folders.push_back("Desk " + std::to_string(f) + "/Team " + std::to_string(g));
  }
  for (std::size_t i = 0; i < n; ++i) {
    hub::RailEntry e;
    e.id = i + 1;
    e.name = "conversation " + std::to_string(i);
    e.path = in.folders[i % in.folders.size()];
    e.kind = std::uint8_t(i % 4);
    e.unread = std::int64_t(i % 13);
    e.attention = i % 17 == 0;
    e.status = i % 4 == 2 ? 1 : 2;
    in.entries.push_back(std::move(e));
  }
  for (std::uint64_t i = 1; i <= 6; ++i) in.attention.push_back({"approve", i * 17 + 1, std::int64_t(i)});
  in.collapsed = {"Desk 3", "Desk 7/Team 1"};
  return in;
}

void BM_RailRebuild(benchmark::State& state) {
  RailInputs in = rail_inputs(std::size_t(state.range(0)));
  hub::Rail rail;
  rail.set_rect({0, 44, 280, 900});
  for (auto _ : state) {
    in.entries[0].unread ^= 1;  // a changed entry: the tree is built anew
    rail.set_entries(in.entries, in.attention, false, in.folders, in.extra, in.collapsed);
    rail.table.ensure_rows();
  }
}
BENCHMARK(BM_RailRebuild)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RailCacheHit(benchmark::State& state) {
  const RailInputs in = rail_inputs(std::size_t(state.range(0)));
  hub::Rail rail;
  rail.set_rect({0, 44, 280, 900});
  rail.set_entries(in.entries, in.attention, false, in.folders, in.extra, in.collapsed);
  for (auto _ : state) rail.set_entries(in.entries, in.attention, false, in.folders, in.extra, in.collapsed);
}
BENCHMARK(BM_RailCacheHit)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A painter that draws nothing: the frame's own storage is not measured.
struct NullPaint final : ui_paint::Paint {
  void fill_rect(ui_paint::Rect, ui_paint::Rgba) override {}
  void fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override {}
  void stroke_rect(ui_paint::Rect, float, ui_paint::Rgba) override {}
  void bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
  std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float, float, ui_paint::Rect, ui_paint::Rgba) override {}
  void icon(std::string_view, ui_paint::Rect, ui_paint::Rect, ui_paint::Rgba) override {}
  void embed(std::uint32_t, ui_paint::Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect, ui_paint::Rect) override {}
  void image(std::uint64_t, ui_paint::Rect, ui_paint::Rect, float, float) override {}
  void layer_fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override {}
  void layer_bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
  void hairline(ui_paint::Rect, ui_paint::Rgba) override {}
  void stroke_polyline(std::span<const ui_paint::Point>, float, ui_paint::Rect, ui_paint::Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}
};

void BM_RailPaintSteady(benchmark::State& state) {
  const RailInputs in = rail_inputs(200);
  hub::Rail rail;
  rail.set_rect({0, 44, 280, 900});
  rail.set_entries(in.entries, in.attention, false, in.folders, in.extra, in.collapsed);
  const table::TableStyle& style = table::TableStyle::fallback();
  NullPaint painter;
  auto& fonts = test_fonts();
  for (int i = 0; i < 3; ++i) {  // warm: labels shaped, storage grown
    rail.prepare_attention(fonts, style, 1);
    rail.paint_attention(painter);
  }
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    rail.prepare_attention(fonts, style, 1);
    rail.paint_attention(painter);
  }
  state.counters["allocs_per_frame"] =
      double(bench_support::allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_RailPaintSteady)->Unit(benchmark::kMicrosecond);


}  // namespace
