// Text costs on a 10,000-glyph block: shaping and laying it out, measuring
// it, and one glyph-ladder frame that draws it (every glyph resident; the
// atlases on the gpu layer's no-op back end, so only CPU work is timed).
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <thread>
#include <string>

#include "gpu/gpu.hpp"
#include "gpu/noop.hpp"
#include "render-core/glyph_ladder.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/text_painter.hpp"

namespace {

// One font system serves the whole program: it is made on first use and never deleted. Whatever it
// has loaded stays loaded from one benchmark to the next.
text_engine::FontSystem& fonts() {
  static auto* f = [] {
    auto* s = new text_engine::FontSystem();
    text_engine::load_embedded_fonts(*s);
    return s;
  }();
  return *f;
}

// Lines of mixed prose and figures, with a little Arabic, until the block
// holds 10,000 glyphs.
const std::string& block() {
  static const std::string text = [] {
    const char* lines[] = {
        "Quarterly revenue rose 4.2% to 1,284.50 while operating costs fell",
        "Portfolio rebalanced: equities 61%, bonds 27%, cash 12% (target)",
        "Desk notes \u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645 and the overnight book",
        "Signals fired on 14 of 220 instruments; three were suppressed",
    };
    std::string out;
    std::size_t glyphs = 0;
    // Each line is shaped by itself only to count its glyphs. The loop stops after the line that
    // reaches 10,000, so the block can run over by part of a line; newlines are not counted.
    for (int i = 0; glyphs < 10000; ++i) {
      const std::string line = lines[i % 4];
      text_engine::Buffer b(text_engine::Metrics{14, 18});
      b.set_text(line, text_engine::Attrs{});
      b.shape(fonts());
      // The buffer has one line and no width set, so the first run holds all of its glyphs.
      glyphs += b.layout_runs()[0].glyphs.size();
      if (!out.empty()) out += '\n';
      out += line;
    }
    return out;
  }();
  return text;
}

// Wrapping splits a line into several runs, so the count has to add them all up.
std::size_t glyph_count(const text_engine::Buffer& b) {
  std::size_t n = 0;
  for (const auto& r : b.layout_runs()) n += r.glyphs.size();
  return n;
}

void BM_ShapeAndLayoutBlock(benchmark::State& state) {
  const std::string& text = block();
  std::size_t glyphs = 0;
  for (auto _ : state) {
    // A new buffer in each iteration makes shaping start from nothing; a kept one could reuse its
    // earlier work.
    text_engine::Buffer b(text_engine::Metrics{14, 18});
    b.set_wrap(text_engine::Wrap::Word);
    b.set_width(640.f);
    b.set_text(text, text_engine::Attrs{});
    b.shape(fonts());
    glyphs = glyph_count(b);
    benchmark::DoNotOptimize(glyphs);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_ShapeAndLayoutBlock)->Unit(benchmark::kMillisecond);

void BM_MeasureBlockLines(benchmark::State& state) {
  const std::string& text = block();
  std::vector<std::string> lines;
  // Splits at newlines and keeps the last line, which has none after it. For "ab\ncd", start 0
  // finds the newline at 2 and stores "ab"; start 3 finds none, so nl becomes 5 and "cd" is
  // stored; start 6 is past the size and ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  for (auto _ : state) {
    float total = 0;
    for (const auto& l : lines) total += ui_core::text::measure_width(l, 14, 18, fonts());
    benchmark::DoNotOptimize(total);
  }
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_MeasureBlockLines)->Unit(benchmark::kMillisecond);

void BM_RelayoutAtNewWidth(benchmark::State& state) {
  text_engine::Buffer b(text_engine::Metrics{14, 18});
  b.set_wrap(text_engine::Wrap::Word);
  b.set_text(block(), text_engine::Attrs{});
  // Shaping is paid for here, ahead of the loop, which leaves only the wrapping to be timed.
  b.shape(fonts());
  float w = 500;
  for (auto _ : state) {
    // The width alternates 640, 500, 640, so no iteration sets the width the buffer already has.
    // The comparison is exact because both values are whole numbers that a float holds.
    w = w == 500 ? 640 : 500;
    b.set_width(w);
    b.shape(fonts());  // shaping kept, only wrapping again
    benchmark::DoNotOptimize(b.content_height());
  }
}
BENCHMARK(BM_RelayoutAtNewWidth)->Unit(benchmark::kMillisecond);

// One ladder frame for the whole block: begin, adopt, a lookup per glyph at
// its rung, and the glyph records of the cached text painter.
void BM_LadderFrameDrawingBlock(benchmark::State& state) {
  auto inst = gpu::Instance::create_noop();
  int dummy = 0;
  auto surface = *inst.create_surface({&dummy});
  auto device = *gpu::Device::request(*inst.request_adapter({.compatible_surface = &surface}), {});
  auto ladder = render_core::GlyphLadder::spawn(device, fonts().setup(), 4096);

  ui_paint::TextPainter painter;
  ui_paint::GlyphBatch batch;
  const ui_paint::Rect clip{0, 0, 4000, 100000};
  // Fills batch with the block's glyph records. The vector is cleared, not replaced, so its
  // capacity carries over between frames.
  auto record_frame = [&] {
    painter.begin_frame();
    painter.text_sans(block(), 14, 18, 400, 0, 0, 0xff202020, clip);
    batch.glyphs.clear();
    painter.draw(fonts(), batch);
  };
  // Looks up every glyph of the current batch and returns how many are not yet resident. It relies
  // on record_frame having filled the batch, and on a frame number that rises with each call.
  auto lookups = [&](std::uint64_t frame) {
    ladder->begin_frame(frame);
    ladder->adopt();
    std::size_t missing = 0;
    for (const auto& g : batch.glyphs) {
      const int rung = render_core::GlyphLadder::rung_for(g.scale * g.font_size);
      auto p = ladder->lookup(render_core::GlyphRef{g.font_id(), g.key0, g.glyph_id(), g.weight()}, rung);
      // The comparison adds 1 for a missing glyph and 0 otherwise.
      missing += p.atlas == render_core::GlyphPlacement::kMissing;
    }
    ladder->touch_rung(render_core::GlyphLadder::rung_size(render_core::GlyphLadder::rung_for(14)));
    return missing;
  };
  // Warm up until every glyph is resident.
  std::uint64_t frame = 0;
  // The batch must be filled before the first lookups: an empty one would report nothing missing
  // and end the warm-up at once.
  record_frame();
  // Each round asks for all glyphs again, and the sleep leaves time for the missing ones to
  // arrive. It gives up after 2,000 rounds, about four seconds of sleeping.
  for (int i = 0; i < 2000 && lookups(++frame) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (auto _ : state) {
    record_frame();
    // frame goes on from the warm-up's last number instead of restarting.
    benchmark::DoNotOptimize(lookups(++frame));
  }
  state.counters["glyphs"] = static_cast<double>(batch.glyphs.size());
}
BENCHMARK(BM_LadderFrameDrawingBlock)->Unit(benchmark::kMillisecond);

void BM_LabelCacheHitVersusReshape(benchmark::State& state) {
  auto label = ui_core::Label::make("Quarterly revenue by desk and region", 14, 18, fonts());
  label.max_width = 120;
  const bool reshape = state.range(0) != 0;
  int i = 0;
  for (auto _ : state) {
    // With range(0) at 1 the two texts alternate, so from the second iteration on each call brings
    // a different text; the first sets the one the label was made with. With 0 the label is never
    // touched and layout meets unchanged input.
    if (reshape) label.set_text((++i & 1) ? "Quarterly revenue by desk and region" : "Quarterly revenue by desk");
    label.layout(fonts());
    benchmark::DoNotOptimize(label.shown_width);
  }
}
BENCHMARK(BM_LabelCacheHitVersusReshape)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
