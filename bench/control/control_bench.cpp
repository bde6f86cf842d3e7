// Remote control: one tour step (step plus tick, with the change reports)
// over a 100-panel dashboard, and the replay opening of 1,000 captured
// documents. Body pictures: recording an unchanged window (no new picture,
// so no upload).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "body-picture/body_picture.hpp"
#include "control-host/control_host.hpp"
#include "control-host/rpc_slot.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "ui-icons/icon_set.hpp"

namespace {

namespace ch = control_host;
namespace dp = dashboard_persist;

// A fixed viewer with one dashboard of 100 leaves, each holding one panel with one tab. The focus
// is the only state that changes after construction, so every tour sees the same layout.
class Viewer100 : public ch::ViewerPort {
 public:
  Viewer100() {
    for (std::uint64_t i = 0; i < 100; ++i) {
      std::string path;
      // Spells the index as seven binary digits, highest first, with a for 0 and b for 1: leaf 5
      // gets "aaaabab". Seven digits cover 128 values, so the 100 paths are all different.
      for (std::uint64_t b = 64; b > 0; b >>= 1) path.push_back((i & b) ? 'b' : 'a');
      leaves_.push_back({1000 + i, path.substr(0, 7)});
      // Keyed by the same id as the leaf above, so each id that leaves() hands out has a panel.
      panels_[1000 + i] = ch::ViewerPanel{{{"Tab " + std::to_string(i), "dataview.v1", "i-" + std::to_string(i)}}, 0};
    }
  }
  std::vector<ch::ViewerDashboard> dashboards() const override { return {{1, "Big"}}; }
  std::optional<std::uint64_t> selected_id() const override { return 1; }
  bool open_flat() const override { return true; }
  std::optional<std::vector<ch::ViewerLeaf>> leaves(std::uint64_t) const override { return leaves_; }
  // An id that leaves() did not hand out makes at() throw; it does not come back as an empty
  // optional.
  std::optional<ch::ViewerPanel> panel_at(std::uint64_t, std::uint64_t leaf) const override { return panels_.at(leaf); }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> focused_dashboard() const override { return lit_; }
  void clear_focus() override { lit_.reset(); }
  void select_by_id(std::uint64_t) override {}
  // The focus takes effect at once, so focused_dashboard() already reports it when the host's next
  // step looks.
  void focus_leaf(std::uint64_t d, std::uint64_t leaf) override { lit_ = {d, leaf}; }
  bool focus_pane(std::int32_t) override { return false; }
  void set_path_overlay(bool) override {}

 private:
  std::vector<ch::ViewerLeaf> leaves_;
  std::map<std::uint64_t, ch::ViewerPanel> panels_;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> lit_;
};

// One frame of a running tour: the step (the previous focus answered, the
// reports) and the tick that issues the next focus.
void BM_TourStep100Panels(benchmark::State& state) {
  Viewer100 viewer;
  ch::ControlContext ctx;
  ctx.main = &viewer;
  // Ties the viewer's dashboard id 1 to document "d-1", which the next line lists as known. The
  // three ids have to agree.
  ctx.doc_ids = {{1, "d-1"}};
  ctx.known_ids = {"d-1"};
  // From here on, the process's stderr output goes to /dev/null, which keeps console writes out of
  // the timing.
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  (void)quiet;
  ch::ControlHost host;
  // The clock is kept across tours and never goes back, so a restarted tour continues from the
  // time the last one reached.
  std::uint64_t now = 0;
  for (auto _ : state) {
    // A tour can finish while the loop still runs. The restart happens with the timer paused: it
    // issues a first focus and empties the outbox, so the timed part below always starts in the
    // middle of a tour.
    if (!std::holds_alternative<ch::ControlHost::Running>(host.tour())) {
      state.PauseTiming();
      host.start_tour();
      host.step(ctx);
      host.tick(now);
      host.take_outbox();
      state.ResumeTiming();
    }
    now += ch::kTourPaceMs;  // every frame issues one request
    host.step(ctx);
    host.tick(now);
    // Emptying the outbox each frame keeps reports from piling up over the run, and puts the cost
    // of collecting them into the step.
    auto events = host.take_outbox();
    benchmark::DoNotOptimize(events);
  }
}
BENCHMARK(BM_TourStep100Panels)->Unit(benchmark::kMicrosecond);

void BM_ReplayOpen1000(benchmark::State& state) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "replay-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer, and
  // the path may be copied from it only afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  const std::filesystem::path dir = tmpl;
  dp::MockStore store = dp::mock::seed_corpus();
  // The corpus is grown and written once, before the loop. A failure here aborts, since there
  // would be nothing to open.
  store.duplicate_to(1000);
  if (!store.write(dir / "mock-store.json")) std::abort();
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  (void)quiet;
  for (auto _ : state) {
    auto r = ch::RpcSlot::open_replay(dir, std::nullopt);
    // The count check makes sure that an iteration loaded the whole corpus, so a partial open
    // can't pass as a fast one.
    if (!r || r->slot.documents() != 1000) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(r);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReplayOpen1000)->Unit(benchmark::kMillisecond);

// A list window of 40 rows (a fill, a chip and two labels each) recorded
// again unchanged: the whole cost is painting, laying out and comparing.
void BM_RecordBodyUnchanged(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count. The
  // static loads the fonts once, and the object is never freed, so it outlives everything that
  // uses it.
  static text_engine::FontSystem& fonts = *[] {
    auto* f = new text_engine::FontSystem();
    text_engine::load_embedded_fonts(*f);
    return f;
  }();
  const ui_icons::IconSet icons = ui_icons::IconSet::build();
  struct Rows final : body_picture::BodySource {
    std::vector<text_engine::Buffer> labels;
    void paint_body(body_picture::BodyCanvas& c) override {
      const ui_paint::Rect all{0, 0, c.width, c.height};
      c.body.fill_rect(all, {0xF4, 0xF6, 0xF8, 1});
      // Labels come in pairs, even on the left and odd on the right of row i / 2. Label 5 is in
      // row 2: y is 8 + 2 * 22 = 52, its text goes to (400, 55) and its chip to (700, 55).
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const float y = 8 + float(i / 2) * 22;
        if (i % 2 == 0) c.body.fill_rect({0, y, c.width, 22}, {0xFF, 0xFF, 0xFF, 1});
        c.body.text(labels[i], i % 2 == 0 ? 12.0f : 400.0f, y + 3, all, {0x1B, 0x22, 0x2C, 1});
        if (i % 2 == 1) c.body.layer_fill_rounded_rect({700, y + 3, 80, 16}, {8, 8, 8, 8}, {0xE3, 0xE8, 0xEF, 1});
      }
      c.floating.fill_rounded_rect({500, 300, 240, 28}, {6, 6, 6, 6}, {0x1B, 0x22, 0x2C, 1});
    }
  } body;
  for (int i = 0; i < 80; ++i) {
    text_engine::Buffer b(text_engine::Metrics{13, 18});
    b.set_text((i % 2 == 0 ? "Person " : "Role ") + std::to_string(i / 2), text_engine::Attrs{});
    // Shaped once with the font system that the recorder is given later; the loop never changes
    // the labels.
    b.shape(fonts);
    body.labels.push_back(std::move(b));
  }
  body_picture::BodyRecorder rec;
  // The first recording gives the recorder something to compare with. Without it, the first timed
  // call would have no earlier picture to match. Size, scale and body must stay the same in the
  // loop.
  body_picture::record_body(rec, 900, 620, 1.0f, icons, fonts, body);
  for (auto _ : state) {
    const bool published = body_picture::record_body(rec, 900, 620, 1.0f, icons, fonts, body);
    if (published) state.SkipWithError("an unchanged body published a picture");
    benchmark::DoNotOptimize(published);
  }
}
BENCHMARK(BM_RecordBodyUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
