// Markdown streaming: 200 KB of mixed markdown pushed into the block tree in
// 20-byte chunks (the whole stream, and the worst single chunk, whose budget
// is 2 ms), and the inline runs of every finished block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "markdown/markdown.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "text-engine/font_system.hpp"

namespace {

std::string document() {
  std::string out;
  for (int i = 0; out.size() < 200 * 1024; ++i) {
    out += fmt::format("## Section {}\n\nSome *emphasis*, **strong** text, `code`, a [link](https://x/{}) and ~~old~~.\n"
                       "More text on a second line of the paragraph.\n\n- [ ] task {}\n- [x] done\n  continued\n"
                       "1. first\n2. second\n\n> a quote\n> > again\n\n```cpp\nint f() {{ return {}; }}\n```\n\n"
                       "| name | value |\n|:---|---:|\n| a | {} |\n| b | 2 |\n\n---\n",
                       i, i, i, i, i);
  }
  return out;
}

void BM_StreamTree200KB(benchmark::State& state) {
  const std::string doc = document();
  // The worst chunk of each pass; the median over passes is reported, so a
  // pass the scheduler interrupted does not stand for the parser.
  std::vector<double> worsts;
  for (auto _ : state) {
    double worst_ms = 0;
    markdown::MarkdownTree tree;
    markdown::TreeEvents events;
    for (std::size_t at = 0; at < doc.size(); at += 20) {
      const auto t0 = std::chrono::steady_clock::now();
      tree.push(std::string_view(doc).substr(at, 20), events);
      events.clear();  // the body drains them each push
      const auto t1 = std::chrono::steady_clock::now();
      worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    tree.finish(events);
    benchmark::DoNotOptimize(tree);
    worsts.push_back(worst_ms);
  }
  std::sort(worsts.begin(), worsts.end());
  state.counters["worst_chunk_ms"] = worsts.empty() ? 0.0 : worsts[worsts.size() / 2];
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_StreamTree200KB)->Unit(benchmark::kMillisecond);

void BM_InlineRuns200KB(benchmark::State& state) {
  const std::string doc = document();
  markdown::MarkdownTree tree;
  markdown::TreeEvents events;
  tree.push(doc, events);
  tree.finish(events);
  for (auto _ : state) {
    std::size_t runs = 0;
    for (const auto& n : tree.nodes) {
      if (n.kind == markdown::NodeKind::Paragraph || n.kind == markdown::NodeKind::TableCell) {
        runs += markdown::parse_inline(n.text, {}).size();
      }
    }
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(BM_InlineRuns200KB)->Unit(benchmark::kMillisecond);

void BM_MarkdownTheme(benchmark::State& state) {
  const ui_paint::Theme theme = ui_paint::Theme::dark();
  for (auto _ : state) benchmark::DoNotOptimize(markdown::hubcore::markdown_theme(theme, true, {2, 1}));
}
BENCHMARK(BM_MarkdownTheme)->Unit(benchmark::kMicrosecond);

text_engine::FontSystem& fonts() {
  static text_engine::FontSystem* f = [] {
    auto* fs = new text_engine::FontSystem();
    text_engine::load_embedded_fonts(*fs);
    return fs;
  }();
  return *f;
}

markdown::StyleHandle style_of(bool dark) {
  return std::make_shared<const markdown::MarkdownStyle>(markdown::hubcore::markdown_theme(
      dark ? ui_paint::Theme::dark() : ui_paint::Theme::light(), dark, {1, 0}));
}

// A view of `count` finished blocks (short paragraphs, some with inline
// styles), laid out until its queue is empty.
std::unique_ptr<markdown::MarkdownView> view_of(std::size_t count) {
  auto v = std::make_unique<markdown::MarkdownView>(style_of(false));
  v->set_viewport({0, 0, 800, 900});
  for (std::size_t i = 0; i < count; ++i) {
    markdown::BlockSpec spec;
    spec.key = i + 1;
    spec.text = fmt::format("Block {} with **strong** text, `code` and a [link](https://x/{}).\n", i, i);
    v->push_finished(std::move(spec));
  }
  return v;
}

// One tick of a 10,000-block view right after every block's layout became
// due (a style change): the visible blocks plus the queue's 2 ms budget.
void BM_ViewTick10k(benchmark::State& state) {
  auto v = view_of(10000);
  // The first tick sees every block unmeasured (tops 8 px apart, so about a
  // hundred blocks "visible") and cold font caches; it is not the steady state.
  v->tick(0.016f, fonts());
  bool dark = false;
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dark = !dark;
    v->set_style(style_of(dark));
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    v->tick(0.016f, fonts());
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_ViewTick10k)->Unit(benchmark::kMillisecond);

// A theme change over 1,000 cached blocks: the new style handed to every
// body, then ticks until every block is laid out again.
void BM_ThemeChange1000(benchmark::State& state) {
  auto v = view_of(1000);
  while (v->tick(0.016f, fonts())) {
  }
  bool dark = false;
  for (auto _ : state) {
    dark = !dark;
    v->set_style(style_of(dark));
    while (v->tick(0.016f, fonts())) {
    }
  }
}
BENCHMARK(BM_ThemeChange1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
