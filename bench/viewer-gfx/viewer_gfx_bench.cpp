// The render side's CPU for the viewer's frames, measured on the recording
// GPU back end (so the figures are recording cost, not the rasteriser's):
// a 30-card frame on the direct path and on the picture path, steady and
// with every picture stale; frames until 30 stale pictures are fresh; the
// scene sampling per card; and for the direct recorder, microseconds per
// glyph of a 10,000-glyph record and the bytes an unchanged record uploads.
#include <benchmark/benchmark.h>

#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/direct.hpp"
#include "dashboard-gfx/pictures.hpp"
#include "dashboard-gfx/tests/viewer_scene.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "gpu/noop.hpp"

namespace {

using namespace dashboard_gfx;
namespace ds = dashboard_scene;

constexpr auto kFormat = gpu::TextureFormat::Rgba8UnormSrgb;

// The instance, the window and the surface are static, so they are made once and outlive each
// device handed out; every call requests a new device. The address of the static int stands in as
// the window handle, so it must stay valid as long as the surface does.
gpu::Device noop_device() {
  static gpu::Instance inst = gpu::Instance::create_noop();
  static int window = 0;
  static gpu::Surface surface = *inst.create_surface({&window});
  gpu::Device d = *gpu::Device::request(*inst.request_adapter({.compatible_surface = &surface}), {});
  return d;
}

// A ladder whose raster worker is the caller: `serve` answers every
// request with a small mask.
struct Ladder {
  // The caller's ends of the two channels; the ladder holds the opposite ends. Both are filled in
  // by make, which must therefore run before serve, and a second make would replace them and cut
  // off the first ladder.
  base::Receiver<render_core::RasterRequest> requests;
  base::Sender<render_core::RasterReply> replies;
  std::unique_ptr<render_core::GlyphLadder> make(gpu::Device& d) {
    auto [req_tx, req_rx] = base::make_channel<render_core::RasterRequest>();
    auto [rep_tx, rep_rx] = base::make_channel<render_core::RasterReply>();
    requests = std::move(req_rx);
    replies = std::move(rep_tx);
    return std::make_unique<render_core::GlyphLadder>(std::make_unique<render_core::GpuAtlases>(d), 4096,
                                                      std::move(req_tx), std::move(rep_rx),
                                                      std::make_shared<render_core::WakerSlot>());
  }
  void serve() {
    // Drains what is queued at this moment and returns when the channel is empty, without waiting.
    // Requests sent later need another call.
    while (auto r = requests.try_recv()) {
      text_engine::RasterImage img;
      img.width = 7;
      img.height = 9;
      img.top = 8;
      // One byte per pixel, 7 x 9 = 63, so this count has to change along with the width or height
      // above.
      img.data.assign(63, 200);
      // The key and priority go back as they came in the request, so that the reply can be matched
      // to the glyph that was asked for.
      replies.send(render_core::RasterReply{std::move(img), r->key, 1.f, r->priority});
    }
  }
};

// Everything one frame needs, on its own device. Member order matters: shared is initialised from
// device, and as destruction runs in reverse, the sheet built on shared is gone before shared, and
// shared before the device.
struct Rig {
  gpu::Device device = noop_device();
  ViewerGfx shared{device, kFormat, 4};
  Ladder ladder;
  SettingsReports reports{true, true, true, true};
  std::unique_ptr<Sheet> sheet;
  gpu::TextureView colour, depth;
  Rig() {
    // The ladder has to be in place before the direct set is ensured and the sheet is built, since
    // both are given shared.
    shared.ladder = ladder.make(device);
    ensure_direct_set(shared, nullptr, true, false, reports);
    sheet = std::make_unique<Sheet>(shared);
    auto c = device.create_texture({.label = "colour", .width = 1600, .height = 900, .sample_count = 4,
                                    .format = kFormat, .usage = gpu::TextureUsage::RenderAttachment});
    auto z = device.create_texture({.label = "depth", .width = 1600, .height = 900, .sample_count = 4,
                                    .format = gpu::TextureFormat::Depth32Float,
                                    .usage = gpu::TextureUsage::RenderAttachment});
    colour = device.create_view(c);
    depth = device.create_view(z);
  }
  // Records, submits and polls one frame of the scene. The direct set is ensured on every call
  // with a flag taken from the scene, so one rig can serve either path. Callers read more_pending
  // from the result to know whether to go on, and stats for what was redrawn.
  FrameResult frame(const ds::CardsScene& scene) {
    ensure_direct_set(shared, nullptr, scene.picture == 0, false, reports);
    const BuilderContext ctx{device, colour, depth, 1600, 900};
    auto enc = device.create_command_encoder("bench");
    FrameResult r = record_dashboard_frame(shared, *sheet, scene, 0, ctx, enc, colour);
    device.submit(std::move(enc));
    device.poll(false);
    return r;
  }
};

// The picture path needs both the flag and a raster for each card; the direct path leaves the
// cards' rasters as the scene builder made them.
ds::CardsScene scene30(bool picture) {
  testing::CylinderOptions o;
  o.cards = 30;
  o.radius = 8;
  auto s = testing::cylinder_scene(o);
  s.picture = picture ? 1 : 0;
  if (picture)
    for (auto& c : s.cards) c.raster = {1, 1024, 512, 1.0f};
  return s;
}

// New content for every card: a re-recording on the direct path, a stale
// picture on the picture path.
void touch_all(ds::CardsScene& s, std::uint64_t generation) {
  // The list depends on the card's index and on the generation, so a caller must pass a new
  // generation each time for the content to count as changed.
  for (std::size_t i = 0; i < s.cards.size(); ++i)
    s.cards[i].layer0 = ds::Body::make(testing::dashboard_list(static_cast<std::uint32_t>(i), 800, 426, generation));
}

void steady(benchmark::State& state, bool picture) {
  Rig rig;
  const auto scene = scene30(picture);
  // The frame is drawn in the loop condition, so the empty body is intended. Warm-up stops at the
  // first frame with nothing pending, or after 60 frames.
  for (int i = 0; i < 60 && rig.frame(scene).more_pending; ++i) {
  }
  for (auto _ : state) benchmark::DoNotOptimize(rig.frame(scene));
}

void BM_Frame30DirectSteady(benchmark::State& state) { steady(state, false); }
BENCHMARK(BM_Frame30DirectSteady)->Unit(benchmark::kMicrosecond);
void BM_Frame30PictureSteady(benchmark::State& state) { steady(state, true); }
BENCHMARK(BM_Frame30PictureSteady)->Unit(benchmark::kMicrosecond);

void all_stale(benchmark::State& state, bool picture) {
  Rig rig;
  auto scene = scene30(picture);
  for (int i = 0; i < 60 && rig.frame(scene).more_pending; ++i) {
  }
  std::uint64_t generation = 2;
  double rebuilt = 0, frames = 0;
  for (auto _ : state) {
    // Building 30 new lists is kept off the clock; only the frame that reacts to them is timed.
    state.PauseTiming();
    touch_all(scene, generation++);
    state.ResumeTiming();
    const FrameResult r = rig.frame(scene);
    // The redraw count sits in a different row of stats for each path: row 0 for pictures, row 1
    // for direct. Divided by the frames below, 300 redraws in 10 frames report as 30.
    rebuilt += picture ? r.stats[0][0] : r.stats[1][0];
    ++frames;
  }
  state.counters["redrawn_per_frame"] = rebuilt / std::max(frames, 1.0);
}

void BM_Frame30DirectAllStale(benchmark::State& state) { all_stale(state, false); }
BENCHMARK(BM_Frame30DirectAllStale)->Unit(benchmark::kMicrosecond);
void BM_Frame30PictureAllStale(benchmark::State& state) { all_stale(state, true); }
BENCHMARK(BM_Frame30PictureAllStale)->Unit(benchmark::kMicrosecond);

void BM_FramesUntil30PicturesFresh(benchmark::State& state) {
  double frames_needed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new rig per iteration, because one that has already drawn would have pictures to reuse.
    Rig rig;
    auto scene = scene30(true);
    state.ResumeTiming();
    // Starts at 1 to include the frame that ends the loop: with two pending frames and then a
    // finished one, the count goes 1, 2, 3. The limit of 100 keeps a scene that stays pending from
    // looping forever.
    int frames = 1;
    while (rig.frame(scene).more_pending && frames < 100) ++frames;
    // Overwritten each time, so the counter shows the last iteration, not an average.
    frames_needed = frames;
  }
  state.counters["frames"] = frames_needed;
}
BENCHMARK(BM_FramesUntil30PicturesFresh)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SceneSamplingPerCard(benchmark::State& state) {
  const auto scene = scene30(false);
  for (auto _ : state) {
    // Inputs, geometry, camera and channels are worked out once per frame and shared by all the
    // cards, so their cost is spread over the 30.
    const ViewerInputs in = viewer_inputs(scene, 1234.5);
    const ViewerGeometry g = viewer_geometry(in.rect, 1600, 900, 1);
    const ViewerCamera cam = viewer_camera(in.distance, in.yaw, in.pitch, in.rect);
    const FrameChannels ch = frame_channels(in);
    for (std::size_t j = 0; j < in.cards.size(); ++j) {
      const CardFrame c = card_frame(in, g, cam, ch, j, true, 1024, 512, 1600, 900);
      benchmark::DoNotOptimize(body_uniform(in, g, cam, ch, c, j));
      benchmark::DoNotOptimize(band_uniform(g, cam, ch, in, c));
    }
  }
  // Must match the card count in scene30. The time shown is for a whole frame; the item rate gives
  // the cost per card.
  state.SetItemsProcessed(state.iterations() * 30);  // items: cards
}
BENCHMARK(BM_SceneSamplingPerCard)->Unit(benchmark::kMicrosecond);

// ---- The direct recorder ----------------------------------------------------

std::vector<PosedGlyph> glyphs_10000() {
  std::vector<PosedGlyph> out;
  out.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    PosedGlyph g;
    g.font = 1;
    // Only 60 distinct glyphs, 30 to 89, so few masks serve all 10,000 instances.
    g.glyph = 30 + i % 60;
    g.size = 13;
    // Rows of 200: i = 450 lands at x = 50 * 8 = 400, y = 2 * 18 + 14 = 50. The last glyph is at
    // 1592, 896, inside the clip.
    g.pen_x = static_cast<float>(i % 200) * 8;
    g.pen_y = static_cast<float>(i / 200) * 18 + 14;
    g.clip = {0, 0, 1600, 960};
    g.colour = 0xFF202020;
    out.push_back(g);
  }
  return out;
}

void BM_RecordGlyphs10000(benchmark::State& state) {
  gpu::Device device = noop_device();
  Ladder ladder;
  auto atlas = ladder.make(device);
  const auto glyphs = glyphs_10000();
  std::vector<QuadInstance> quads;
  std::vector<BitmapKey> misses;
  RecorderSettings st;
  st.flat_or_exact = state.range(0) != 0;
  // Warm the atlas until every glyph is resident.
  for (int i = 0; i < 4; ++i) {
    quads.clear();
    // Each round records first, so that missing glyphs are requested, then serves the requests,
    // and adopts the replies last. Serving before recording would leave nothing to adopt in that
    // round.
    record_ops({}, glyphs, {}, st, atlas.get(), nullptr, misses, quads, 1600.0f / 48);
    ladder.serve();
    atlas->begin_frame(static_cast<std::uint64_t>(i + 1));
    atlas->adopt();
  }
  for (auto _ : state) {
    quads.clear();
    benchmark::DoNotOptimize(record_ops({}, glyphs, {}, st, atlas.get(), nullptr, misses, quads, 1600.0f / 48));
  }
  state.SetItemsProcessed(state.iterations() * 10000);  // items: glyphs
  state.counters["quads"] = static_cast<double>(quads.size());
}
BENCHMARK(BM_RecordGlyphs10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UnchangedRecordUpload(benchmark::State& state) {
  gpu::Device device = noop_device();
  Ladder ladder;
  auto atlas = ladder.make(device);
  const ds::DrawList list = testing::dashboard_list(1, 1600, 960);
  const auto glyphs = glyphs_10000();
  std::vector<PosedOp> items;  // the content spans into it
  DirectContent content = direct_content(list, items);
  // Replaces the glyphs of the list with the large set; the other content still comes from the
  // dashboard list.
  content.glyphs = glyphs;
  RecordCache cache;
  std::vector<BitmapKey> misses;
  RecorderSettings st;
  for (int i = 0; i < 4; ++i) {
    upload_record(cache, content, device, atlas.get(), st, false, nullptr, misses);
    ladder.serve();
    atlas->begin_frame(static_cast<std::uint64_t>(i + 1));
    atlas->adopt();
  }
  // Read after the warm-up, so the uploads that first fill the cache are left out and the counter
  // covers repeats of the same content alone.
  const std::uint64_t before = cache.bytes_uploaded;
  for (auto _ : state) benchmark::DoNotOptimize(upload_record(cache, content, device, atlas.get(), st, false, nullptr, misses));
  state.counters["bytes_uploaded"] = static_cast<double>(cache.bytes_uploaded - before);
}
BENCHMARK(BM_UnchangedRecordUpload)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
