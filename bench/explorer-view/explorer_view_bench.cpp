// The explorer view's frame costs over the built-in catalogue.
//
// Figures to keep: an idle frame lays out no text ("text_layouts" 0); the
// issues rebuild of 10,000 findings stays under 0.5 ms; the first show of a
// 1 MB JSON payload highlights and shapes the whole text on the frame
// thread, a stall this benchmark measures ("frame_ms") against the 16 ms
// frame; with a worker pool no card layout runs on the frame thread
// ("frame_thread_layouts" 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "explorer-core/catalogue.hpp"
#include "explorer-core/prepare.hpp"
#include "explorer/view.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"

namespace {

using namespace explorer;

// Times the explorer view's frame work on built-in data: idle and transition frames, a 100-card
// canvas, the issues panel and the inspector's first show of a large JSON text. The idle and
// transition cases start from an Explorer that was given metrics, a size and a prepared graph in
// that order and then ticked until its canvas had no work left, so loading stays out of their
// loops. One frame is layout, prepare_paint, painting and tick, in that order. Palette, icons and
// findings are function statics, built on first use and shared between benchmarks.
const ui_paint::Palette& palette() {
  static const ui_paint::Palette p = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  return p;
}

const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet s = ui_icons::IconSet::build();
  return s;
}

// Seeds a new catalogue on each call, because the graph build takes the nodes and edges by move
// and would use up a shared one.
explorer_core::Prepared prepared(const explorer_core::ExplorerConfig& config) {
  explorer_core::AssetCatalogue c = explorer_core::catalogue::seed();
  return explorer_core::prepare(explorer_core::Graph::build(std::move(c.nodes), std::move(c.edges)), config);
}

// Runs frames without painting until tick asks for no more and the canvas has neither pending nor
// running work. The cap of 400 passes, about 6.7 s of view time at 1/60 s each, keeps a view that
// never comes to rest from hanging the benchmark.
void settle(Explorer& ex) {
  for (int i = 0; i < 400; ++i) {
    ex.prepare_paint(test_fonts(), palette());
    const bool more = ex.tick(1.0f / 60);
    if (!more && !ex.canvas.has_pending() && !ex.canvas.job_running()) break;
    // View time moves by tick alone, so a layout on a worker needs real time to finish; without
    // the sleep the 400 passes could run out before the job ends.
    if (ex.canvas.job_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One more prepare after the last tick, so that whatever that tick changed is laid out before
  // the caller starts to measure.
  ex.prepare_paint(test_fonts(), palette());
}

// Settles twice: first for the focused layout, then for the inspector body that the answered
// record request brings in. Leaving out the second would push that text work into the first
// measured frames.
std::unique_ptr<Explorer> loaded() {
  auto ex = std::make_unique<Explorer>(explorer_core::explorer_config(), test_fonts());
  ex->set_metrics(ExplorerMetrics::preset(1));
  ex->layout({0, 0, 1600, 900});
  ex->adopt(prepared(ex->config));
  ex->focus("system/role/orchestrator");
  settle(*ex);
  // Drains the action queue until it is empty. A record request is answered with its own node and
  // generation, so the reply pairs with the request that asked for it; other actions are dropped.
  while (auto a = ex->take_action()) {
    if (const auto* r = std::get_if<RecordRequest>(&*a)) {
      ex->inspect_by_id(r->node, r->generation, {InspectorSubject::Text{"A short body."}});
    }
  }
  settle(*ex);
  return ex;
}

// The frame's mesh and lists are kept from frame to frame, as the window
// keeps them.
void paint_frame(Explorer& ex) {
  static ui_paint::Mesh mesh;
  static ui_paint::DrawLists lists;
  mesh.clear();
  lists.clear();
  ui_paint::UiPainter p(mesh, lists, icons(), {0, 0, 1600, 900}, ui_paint::Rgba{}, 1.0f);
  ex.paint(p, palette());
  ex.paint_canvas(p, palette());
  ex.paint_overlay(p, palette());
  benchmark::DoNotOptimize(mesh);
}

void BM_IdleFrame(benchmark::State& state) {
  auto ex = loaded();
  // Loading has already laid out text, so the counter reports the difference from here: the sum
  // over the whole run, not a figure per frame.
  const std::uint64_t before = ex->text_layouts();
  for (auto _ : state) {
    ex->layout({0, 0, 1600, 900});
    ex->prepare_paint(test_fonts(), palette());
    paint_frame(*ex);
    benchmark::DoNotOptimize(ex->tick(1.0f / 60));
  }
  state.counters["text_layouts"] = static_cast<double>(ex->text_layouts() - before);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_TransitionFrame(benchmark::State& state) {
  auto ex = loaded();
  ex->focus("system/framework/composition-model");
  ex->prepare_paint(test_fonts(), palette());  // adopts the new layout: the transition starts
  // With no transition the loop would time plain frames under this name. The error marks the run
  // as failed and the loop body is then not entered.
  if (!ex->canvas.transition_running()) state.SkipWithError("no transition");
  for (auto _ : state) {
    ex->layout({0, 0, 1600, 900});
    ex->prepare_paint(test_fonts(), palette());
    paint_frame(*ex);
    benchmark::DoNotOptimize(ex->tick(0));  // held at its first instant
  }
}
BENCHMARK(BM_TransitionFrame)->Unit(benchmark::kMicrosecond);

void BM_CanvasPaint100Cards(benchmark::State& state) {
  Canvas canvas;
  const CanvasLook look = ExplorerMetrics::preset(1);
  canvas.set_view_size(1200, 800);
  CardContent c;
  for (int i = 0; i < 100; ++i) {
    c.cards.push_back({fmt::format("card/{}", i), fmt::format("Card {}", i), "a second line of text",
                       explorer_core::KindId{static_cast<std::uint64_t>(i % 10)}});
  }
  // Links the cards as a tree with three children to a parent: cards 1, 2 and 3 hang from 0, card
  // 4 from 1 and card 99 from 32. The index starts at 1 because i - 1 is unsigned and would wrap
  // at 0.
  for (std::size_t i = 1; i < c.cards.size(); ++i) c.links.push_back({(i - 1) / 3, i, i % 4 == 0});
  canvas.set_content(std::make_shared<const CardContent>(std::move(c)));
  canvas.update(test_fonts(), look);
  // Ticks in steps of 0.1 s until the canvas reports no further motion, so the loop paints it at
  // rest.
  while (canvas.tick(0.1f)) {
  }
  const auto kinds = explorer_core::explorer_config().kinds;
  CanvasPalette cp;
  cp.link = {120, 120, 120, 1};
  cp.selected_link = {0, 90, 200, 1};
  cp.outline = {0, 90, 200, 0.35f};
  canvas.selected = "card/0";
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  for (auto _ : state) {
    mesh.clear();
    lists.clear();
    ui_paint::UiPainter p(mesh, lists, icons(), {0, 0, 4000, 4000}, ui_paint::Rgba{}, 1.0f);
    canvas.paint(p, kinds, look, cp, false);
    benchmark::DoNotOptimize(mesh);
  }
}
BENCHMARK(BM_CanvasPaint100Cards)->Unit(benchmark::kMicrosecond);

// The two vectors run in parallel: the issue at position i carries i as its first field, and
// ids[i] is the matching id.
struct Findings {
  std::vector<explorer_core::Issue> issues;
  std::vector<std::string> ids;
};
const Findings& findings() {
  static const Findings f = [] {
    Findings out;
    for (std::uint32_t i = 0; i < 10000; ++i) {
      out.ids.push_back(fmt::format("asset/{}", i));
      // 7 and 12 share no factor, so each of the 12 headings holds both severities. Of the 10,000
      // findings 1,429 are errors (0, 7, up to 9,996) and 8,571 are warnings.
      out.issues.push_back({i, i % 7 == 0 ? explorer_core::Severity::Error : explorer_core::Severity::Warning,
                            fmt::format("Heading {}", i % 12), fmt::format("Title {}", i), std::string("tag")});
    }
    return out;
  }();
  return f;
}

// The grouping runs in the derivation job on a worker, not on the frame.
void BM_IssuesGroup10k(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(explorer_core::group_issues(findings().issues, findings().ids));
}
BENCHMARK(BM_IssuesGroup10k)->Unit(benchmark::kMicrosecond);

// The frame thread's rebuild of a panel holding 10,000 findings: from
// nothing (chips and the visible rows' labels made anew, as after an
// adoption or a look change), and after a one-row scroll (rows kept).
void BM_IssuesRebuild10k(benchmark::State& state) {
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  IssuesPanel panel;
  panel.rect = {0, 0, 900, 240};
  panel.set_report(explorer_core::group_issues(findings().issues, findings().ids));
  const bool cold = state.range(0) == 0;
  int i = 0;
  for (auto _ : state) {
    if (cold) {
      panel.restyle();
    } else {
      // Alternates between offset 0 and one control height, so each pass after the first moves by
      // a single row and the offset never runs off the list.
      panel.scroll = static_cast<float>(i++ % 2) * m.control_height();
    }
    panel.rebuild(test_fonts(), m);
    benchmark::DoNotOptimize(panel.laid_out().size());
  }
}
BENCHMARK(BM_IssuesRebuild10k)->Arg(0)->Arg(1)->ArgName("scrolled")->Unit(benchmark::kMicrosecond);

void BM_InspectorFirstShowJson1MB(benchmark::State& state) {
  std::string json = "{\n  \"rows\": [\n";
  for (int i = 0; json.size() < 1000000; ++i) {
    json += fmt::format("    {{\"id\": {}, \"name\": \"row {}\", \"value\": {}.25, \"ok\": true}},\n", i, i, i);
  }
  // Each generated row ends in a comma, so the closing null serves as the last element and keeps
  // the array valid JSON.
  json += "    null\n  ]\n}\n";
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  const auto syntax = syntax_colours(palette());
  double worst = 0;
  for (auto _ : state) {
    // A new inspector per pass, since one that had already shown the text would no longer be
    // measuring a first show.
    AssetInspector in;
    in.set_rect({0, 0, 420, 860});
    in.show({InspectorSubject::Json{json}}, ActionMode::None);
    const auto t0 = std::chrono::steady_clock::now();
    in.layout(test_fonts(), m, syntax);  // the first frame that shows it
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Keeps the slowest of the three passes, because a stall is judged by its worst frame. This
    // clock covers layout alone, while the benchmark's own time also includes building the
    // inspector and show.
    worst = std::max(worst, ms);
    benchmark::DoNotOptimize(in.body);
  }
  state.counters["frame_ms"] = worst;
  state.counters["over_16ms"] = worst > 16 ? 1 : 0;
}
BENCHMARK(BM_InspectorFirstShowJson1MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LayoutCardsOnTheFrameThreadWithAPool(benchmark::State& state) {
  auto pool = ui_shell::WorkerPool::create(2, "bench-explorer", [] {});
  const std::thread::id frame = std::this_thread::get_id();
  // Declared before the explorer, as is the frame thread's id, because the layout function below
  // holds both by reference and is destroyed with the explorer first.
  std::atomic<std::uint64_t> on_frame{0};
  Explorer ex(explorer_core::explorer_config(), test_fonts());
  ex.set_canvas_jobs(pool, "studio-nav-1-canvas");
  ex.set_nav_jobs(pool, "studio-nav-1");
  // Wraps the real layout with a thread check. It is installed before adopt, so the layouts of the
  // initial load are counted too.
  ex.canvas.set_layout_function([&](text_engine::FontSystem& fonts, const CanvasLook& look,
                                    std::shared_ptr<const CardContent> content,
                                    const std::shared_ptr<const CanvasLayout>& current, std::uint8_t option,
                                    bool relayout) {
    if (std::this_thread::get_id() == frame) on_frame.fetch_add(1);
    return layout_cards(fonts, look, std::move(content), current, option, relayout);
  });
  ex.set_metrics(ExplorerMetrics::preset(1));
  ex.layout({0, 0, 1600, 900});
  ex.adopt(prepared(ex.config));
  const char* ids[] = {"system/role/orchestrator", "system/framework/composition-model"};
  int i = 0;
  for (auto _ : state) {
    // The two ids alternate, so each pass focuses a different node from the one before and asks
    // for a new layout. The time includes the 1 ms sleeps that settle takes while a job runs.
    ex.focus(ids[i++ % 2]);
    settle(ex);
  }
  state.counters["frame_thread_layouts"] = static_cast<double>(on_frame.load());
}
BENCHMARK(BM_LayoutCardsOnTheFrameThreadWithAPool)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
