// The memory line: the resident size read from statm text, the line's
// layout and rounding, its one-shot writer thread, and the byte gauges
// behind its figures (a holder's share, the GPU front end's live textures,
// buffers and pipelines, the glyph atlases, the record caches), each
// measured as the change an owner's calls make.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app-loop/memory_report.hpp"
#include "dashboard-gfx/direct.hpp"
#include "gpu/gauge.hpp"
#include "gpu/gpu.hpp"
#include "render-core/glyph_ladder.hpp"

namespace app_loop {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1024 * 1024;

// The page size is passed in, so the result does not depend on the machine: 5678 pages of 4096
// bytes are 23,257,088 bytes. Text that cannot be read gives 0, the same as a true zero.
TEST(MemoryLine, ResidentSizeIsTheSecondStatmFieldInPages) {
  struct Case {
    const char* text;
    std::uint64_t page;
    std::uint64_t bytes;
  } cases[] = {
      {"91234 5678 1200 400 0 8000 0\n", 4096, 5678ull * 4096},
      {"91234 5678", 16384, 5678ull * 16384},
      {"1 0 0 0 0 0 0\n", 4096, 0},
      {"", 4096, 0},             // nothing read
      {"91234", 4096, 0},        // no second field
      {"91234 x 1\n", 4096, 0},  // not a number
  };
  // The text is printed on failure to tell the cases apart, and EXPECT lets the remaining ones
  // run.
  for (const Case& c : cases) EXPECT_EQ(rss_from_statm(c.text, c.page), c.bytes) << c.text;
}

// The counts are all different apart from the empty record area, so two swapped figures would
// change the line.
TEST(MemoryLine, ShowsEveryAreaInMiBWithOneDecimal) {
  MemoryFigures f;
  // Integer division cuts kMiB / 10 from 104857.6 to 104857, just under a tenth; the added byte
  // brings it just over.
  f.rss = 354 * kMiB + kMiB / 10 + 1;    // 354.1
  f.heap_in_use = 301 * kMiB;            // 301.0
  // 3 * kMiB / 10 is cut to 314572 bytes, slightly under 0.3, and rounding to the nearest tenth
  // still prints 27.3.
  f.heap_free = 27 * kMiB + 3 * kMiB / 10;  // 27.3
  f.texture_bytes = 66 * kMiB + 7 * kMiB / 10 + 100;
  f.textures = 40;
  // The atlas figures appear inside the texture ones and are not added to them: the line keeps
  // 66.7 MiB in 40.
  f.atlas_bytes = 2752512;  // 2.625 MiB: 2.6
  f.atlases = 2;
  f.buffer_bytes = kMiB - 1;  // 0.99999: rounds up to 1.0
  f.buffers = 251;
  f.pipelines = 116;
  f.programs = 21;
  // An empty area is still printed, as 0.0 MiB in 0, so the line keeps its shape.
  f.record_bytes = 0;
  f.records = 0;
  EXPECT_EQ(format_memory_line(f),
            "[perf] memory: rss 354.1 MiB | heap 301.0 MiB in use, 27.3 MiB free kept | textures 66.7 MiB in 40 "
            "(glyph atlases 2.6 MiB in 2) | buffers 1.0 MiB in 251 | pipelines 116 over 21 programs | card records 0.0 MiB in "
            "0\n");
}

TEST(MemoryLine, ThisProcessHasAResidentSizeAndAHeap) {
  // Writing every byte matters: memory that is only reserved need not be resident, and rss could
  // then stay below 8 MiB.
  std::vector<char> held(8 * kMiB, 1);  // touched: resident and in use
  const MemoryFigures f = read_memory_figures();
  // Only lower bounds can hold, since the process has other memory besides this vector.
  EXPECT_GE(f.rss, held.size());
  EXPECT_GE(f.heap_in_use, held.size());
}

// Collects lines that arrive from the report's thread, so both the sink and count take the lock.
// It must outlive the report, because the sink captures this.
struct Written {
  std::mutex mu;
  std::vector<std::string> lines;
  MemoryReport::Sink sink() {
    return [this](std::string_view s) {
      std::lock_guard lock(mu);
      // Copied into a string, as the view need not stay valid after the call.
      lines.emplace_back(s);
    };
  }
  std::size_t count() {
    std::lock_guard lock(mu);
    return lines.size();
  }
};

TEST(MemoryReportThread, WritesTheLineOnceAfterItsDelay) {
  Written w;
  // Atomic because the reader callback runs on the report's thread.
  std::atomic<int> reads{0};
  MemoryFigures f;
  f.pipelines = 7;
  {
    MemoryReport report(20ms, w.sink(), [&] {
      ++reads;
      return f;
    });
    // Polls for up to 500 * 5 ms, about 2.5 seconds, so a slow machine does not fail the test,
    // while a fast one leaves at the first line.
    for (int i = 0; i < 500 && w.count() == 0; ++i) std::this_thread::sleep_for(5ms);
    // 50 ms is more than twice the 20 ms delay, so a report that repeated itself would show here.
    std::this_thread::sleep_for(50ms);  // and no second line
  }
  // lines is read without the lock, which relies on the report having ended its thread when the
  // block closed. ASSERT stops the test here if there is no line, since lines[0] would be out of
  // range.
  ASSERT_EQ(w.lines.size(), 1u);
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(w.lines[0], format_memory_line(f));
}

TEST(MemoryReportThread, EndedBeforeItsDelayWritesNothingAndDoesNotWait) {
  Written w;
  std::atomic<int> reads{0};
  const auto start = std::chrono::steady_clock::now();
  {
    // Destroyed at once at the end of the block, an hour before the line is due, so its destructor
    // has to wake the thread rather than sit out the delay.
    MemoryReport report(1h, w.sink(), [&] {
      ++reads;
      return MemoryFigures{};
    });
  }
  // A wide limit for busy machines, yet far below the hour that a waiting destructor would take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(w.count(), 0u);
  // The figures are not gathered ahead of time either.
  EXPECT_EQ(reads.load(), 0);
}

// ---- gauges

TEST(ByteGauges, AShareMovesItsGaugeByEachChangeAndReturnsItAtTheEnd) {
  gpu::ByteGauge g;
  {
    gpu::GaugeShare a;
    // set takes the holder's whole size, not an addition. The first one also counts the holder as
    // an item.
    a.set(g, 100);
    EXPECT_EQ(g.bytes(), 100u);
    EXPECT_EQ(g.items(), 1u);
    // The gauge moves by the difference, 40 - 100 = -60, and the item is not counted again.
    a.set(g, 40);  // shrinks
    EXPECT_EQ(g.bytes(), 40u);
    EXPECT_EQ(g.items(), 1u);
    gpu::GaugeShare b = std::move(a);  // handed over, not doubled
    EXPECT_EQ(g.bytes(), 40u);
    EXPECT_EQ(g.items(), 1u);
    // The share moved from is left at zero, so its destructor has nothing to give back.
    EXPECT_EQ(a.bytes(), 0u);
    gpu::GaugeShare c;
    c.set(g, 5);
    EXPECT_EQ(g.items(), 2u);
    // Before this the gauge holds 40 + 5 = 45 bytes in 2 items; c's 5 bytes and one item go back,
    // leaving b's 40 in 1.
    c = std::move(b);  // c's own part goes back, b's comes over
    EXPECT_EQ(g.bytes(), 40u);
    EXPECT_EQ(g.items(), 1u);
    gpu::ByteGauge other;
    // g loses c's whole 40 bytes and its item, though only 8 bytes arrive in the other gauge.
    c.set(other, 8);  // moves to another gauge whole
    EXPECT_EQ(g.bytes(), 0u);
    EXPECT_EQ(g.items(), 0u);
    EXPECT_EQ(other.bytes(), 8u);
    // Back to g before the block ends: other was declared after c and so is destroyed first, and
    // c's destructor must not give bytes back to a gauge that is gone.
    c.set(g, 8);
  }
  EXPECT_EQ(g.bytes(), 0u);
  EXPECT_EQ(g.items(), 0u);
}

// The gauges are shared by the whole process, so the tests compare against a snapshot taken at
// their start and never against absolute figures.
struct Snapshot {
  std::uint64_t tex, textures, buf, buffers, pipelines, atlas, atlases, rec, records;
  static Snapshot now() {
    // Filled by position: the order must match the fields above. All are the same type, so a swap
    // would compile and mix up the figures. Pipelines have a count only.
    return {gpu::texture_gauge().bytes(),
            gpu::texture_gauge().items(),
            gpu::buffer_gauge().bytes(),
            gpu::buffer_gauge().items(),
            gpu::pipeline_gauge().items(),
            render_core::glyph_atlas_gauge().bytes(),
            render_core::glyph_atlas_gauge().items(),
            dashboard_gfx::record_cache_gauge().bytes(),
            dashboard_gfx::record_cache_gauge().items()};
  }
};

// Gives each test its own device on the no-op backend, so no GPU is needed, and collects the
// errors the device reports.
struct GaugedDevice : ::testing::Test {
  GaugedDevice() {
    inst = gpu::Instance::create_noop();
    int fake_window = 0;
    surface = *inst.create_surface({&fake_window});
    auto adapter = inst.request_adapter({.compatible_surface = &surface});
    // The adapter and device results are dereferenced unchecked, so the fixture counts on the
    // no-op backend granting both. Textures in these tests may be at most 4096 texels a side.
    device = *gpu::Device::request(*adapter, {.required_limits = {.max_texture_dimension_2d = 4096}});
    device.set_error_handler([this](const gpu::Error& e) { errors.push_back(e.message); });
  }
  // Fails a test that caused any device error it did not expect. The message part runs only on
  // failure, so front() is not called on an empty list.
  ~GaugedDevice() override { EXPECT_TRUE(errors.empty()) << errors.front(); }
  // Members are destroyed in reverse order, so the device goes before the surface and the instance
  // it came from.
  gpu::Instance inst;
  gpu::Surface surface;
  gpu::Device device;
  std::vector<std::string> errors;
};

TEST_F(GaugedDevice, TexturesCountEveryLevelAndSampleUntilTheirLastViewGoes) {
  const Snapshot before = Snapshot::now();
  // 64 x 32 RGBA with three levels: 64*32 + 32*16 + 16*8 texels of 4 bytes.
  const gpu::Texture mipped = device.create_texture({.width = 64, .height = 32, .mip_level_count = 3,
                                                     .format = gpu::TextureFormat::Rgba8Unorm,
                                                     .usage = gpu::TextureUsage::TextureBinding});
  // 16 x 16 depth at 4 samples; 8 x 8 R8.
  const gpu::Texture msaa = device.create_texture({.width = 16, .height = 16, .sample_count = 4,
                                                   .format = gpu::TextureFormat::Depth32Float,
                                                   .usage = gpu::TextureUsage::RenderAttachment});
  const gpu::Texture mask = device.create_texture(
      {.width = 8, .height = 8, .format = gpu::TextureFormat::R8Unorm, .usage = gpu::TextureUsage::TextureBinding});
  // 2688 * 4 = 10752 bytes for the mipped texture, 4096 for the multisampled one and 64 for the
  // mask, 14912 in all.
  const std::uint64_t sizes[] = {(64 * 32 + 32 * 16 + 16 * 8) * 4, 16 * 16 * 4 * 4, 8 * 8};
  EXPECT_EQ(Snapshot::now().tex - before.tex, sizes[0] + sizes[1] + sizes[2]);
  EXPECT_EQ(Snapshot::now().textures - before.textures, 3u);
  // A refused texture holds nothing.
  device.set_error_handler([](const gpu::Error&) {});
  // A zero width is refused and gives a handle that tests false. The handler is silenced around
  // this call, as the error would otherwise fail the fixture's destructor.
  EXPECT_FALSE(device.create_texture({.width = 0, .height = 4, .format = gpu::TextureFormat::R8Unorm,
                                      .usage = gpu::TextureUsage::TextureBinding}));
  // Put back so that later errors count again.
  device.set_error_handler([this](const gpu::Error& e) { errors.push_back(e.message); });
  EXPECT_EQ(Snapshot::now().textures - before.textures, 3u);
  // Destroyed with a view still open: held until the view goes.
  const gpu::TextureView view = device.create_view(mipped);
  device.destroy(mipped);
  // Still all 14912 bytes, because the open view keeps the texture's memory.
  EXPECT_EQ(Snapshot::now().tex - before.tex, sizes[0] + sizes[1] + sizes[2]);
  device.destroy(view);
  // The view was the last holder, so 10752 bytes go and 4160 remain.
  EXPECT_EQ(Snapshot::now().tex - before.tex, sizes[1] + sizes[2]);
  device.destroy(mask);
  EXPECT_EQ(Snapshot::now().tex - before.tex, sizes[1]);
  EXPECT_EQ(Snapshot::now().textures - before.textures, 1u);
  (void)msaa;  // left to the device's end
  // Assigning an empty device ends the old one, which must give back the texture that was never
  // destroyed.
  device = {};
  EXPECT_EQ(Snapshot::now().tex, before.tex);
  EXPECT_EQ(Snapshot::now().textures, before.textures);
}

TEST_F(GaugedDevice, BuffersAndPipelinesCountUntilDestroyedOrTheDeviceEnds) {
  const Snapshot before = Snapshot::now();
  const gpu::Buffer a = device.create_buffer({.size = 4096, .usage = gpu::BufferUsage::Vertex});
  const gpu::Buffer b = device.create_buffer({.size = 256, .usage = gpu::BufferUsage::Uniform});
  EXPECT_EQ(Snapshot::now().buf - before.buf, 4096u + 256u);
  EXPECT_EQ(Snapshot::now().buffers - before.buffers, 2u);
  const auto module = device.create_shader_module({.glsl = "void vs_main(){} void fs_main(){}"});
  const gpu::ColorTargetState target{.format = gpu::TextureFormat::Rgba8UnormSrgb};
  const auto p1 = device.create_render_pipeline({.module = module, .targets = {&target, 1}});
  // The same description as p1, yet counted as a second pipeline: equal pipelines are not merged
  // in the gauge.
  const auto p2 = device.create_render_pipeline({.module = module, .targets = {&target, 1}});
  EXPECT_EQ(Snapshot::now().pipelines - before.pipelines, 2u);
  device.destroy(p1);
  device.destroy(a);
  EXPECT_EQ(Snapshot::now().pipelines - before.pipelines, 1u);
  EXPECT_EQ(Snapshot::now().buf - before.buf, 256u);
  (void)b;
  (void)p2;
  // b and p2 are still alive here and come back through the device's end, while a and p1 were
  // returned by destroy.
  device = {};
  EXPECT_EQ(Snapshot::now().buf, before.buf);
  EXPECT_EQ(Snapshot::now().buffers, before.buffers);
  EXPECT_EQ(Snapshot::now().pipelines, before.pipelines);
}

// The bytes of a glyph atlas's three levels at `side` texels square, with
// `texel` bytes a texel (mask R8: 1, colour RGBA8: 4).
std::uint64_t three_level_bytes(std::uint64_t side, std::uint64_t texel) {
  // Side 64 at 1 byte gives 4096 + 1024 + 256 = 5376 bytes. Side 32 at 4 bytes gives 1344 * 4,
  // also 5376. The sides must divide by 4 for the halving to be exact.
  return (side * side + (side / 2) * (side / 2) + (side / 4) * (side / 4)) * texel;
}

TEST_F(GaugedDevice, GlyphAtlasesCountTheirTexturesAcrossAGrow) {
  const Snapshot before = Snapshot::now();
  {
    render_core::GpuAtlases atlases(device);
    // The mask side comes first, then the colour side.
    atlases.create(64, 32);
    // The colour atlas is made with its first upload.
    EXPECT_EQ(Snapshot::now().atlas - before.atlas, three_level_bytes(64, 1));
    EXPECT_EQ(Snapshot::now().atlases - before.atlases, 1u);
    const std::vector<std::uint8_t> texel(4, 0xff);
    // One texel at level 0 is enough to create the colour atlas with all its levels, so the gauge
    // rises by 5376 bytes and one item.
    atlases.upload(render_core::AtlasKind::Color, 0, 0, 0, 1, 1, texel);
    EXPECT_EQ(Snapshot::now().atlas - before.atlas, three_level_bytes(64, 1) + three_level_bytes(32, 4));
    EXPECT_EQ(Snapshot::now().atlases - before.atlases, 2u);
    atlases.grow(render_core::AtlasKind::Mask, 64, 128);
    // The old mask texture must be given back when the grown one replaces it: 21504 + 5376 = 26880
    // bytes. Keeping both would show 5376 more, and a third item.
    EXPECT_EQ(Snapshot::now().atlas - before.atlas, three_level_bytes(128, 1) + three_level_bytes(32, 4));
    EXPECT_EQ(Snapshot::now().atlases - before.atlases, 2u);
    // The atlases are textures too.
    EXPECT_EQ(Snapshot::now().tex - before.tex, three_level_bytes(128, 1) + three_level_bytes(32, 4));
  }
  // The atlases went out of scope while the device still lives, so they return their textures
  // themselves and do not leave it to the device.
  EXPECT_EQ(Snapshot::now().atlas, before.atlas);
  EXPECT_EQ(Snapshot::now().atlases, before.atlases);
  EXPECT_EQ(Snapshot::now().tex, before.tex);
}

TEST_F(GaugedDevice, TheColourAtlasIsMadeOnlyWhenSomethingIsWrittenToIt) {
  // Text alone never writes the colour atlas: until a colour upload the
  // colour binding shows the mask atlas and no colour texture exists; a
  // grow before then only changes the side the texture is made at.
  const Snapshot before = Snapshot::now();
  {
    render_core::GpuAtlases atlases(device);
    atlases.create(64, 32);
    EXPECT_TRUE(atlases.texture(render_core::AtlasKind::Mask));
    EXPECT_FALSE(atlases.texture(render_core::AtlasKind::Color));
    // The bind group must be complete even with no colour texture, so that text can be drawn.
    EXPECT_TRUE(atlases.bind_group());
    const std::vector<std::uint8_t> mask_texel(1, 0x80);
    atlases.upload(render_core::AtlasKind::Mask, 0, 0, 0, 1, 1, mask_texel);
    EXPECT_FALSE(atlases.texture(render_core::AtlasKind::Color)) << "a mask upload made the colour atlas";
    // Nothing is allocated, so the gauge stays at the mask's 5376 bytes.
    atlases.grow(render_core::AtlasKind::Color, 32, 64);
    EXPECT_FALSE(atlases.texture(render_core::AtlasKind::Color));
    EXPECT_EQ(Snapshot::now().atlas - before.atlas, three_level_bytes(64, 1));
    const std::vector<std::uint8_t> texel(4, 0xff);
    atlases.upload(render_core::AtlasKind::Color, 0, 0, 0, 1, 1, texel);
    EXPECT_TRUE(atlases.texture(render_core::AtlasKind::Color));
    EXPECT_EQ(Snapshot::now().atlas - before.atlas, three_level_bytes(64, 1) + three_level_bytes(64, 4)) << "made at the grown side";
    EXPECT_TRUE(atlases.bind_group());
    // The next levels' writes go to the same texture.
    const gpu::Texture made = atlases.texture(render_core::AtlasKind::Color);
    // A write to level 1 must find the existing texture; making a new one would lose the level 0
    // texels already uploaded.
    atlases.upload(render_core::AtlasKind::Color, 1, 0, 0, 1, 1, texel);
    EXPECT_EQ(atlases.texture(render_core::AtlasKind::Color), made);
    EXPECT_EQ(Snapshot::now().atlases - before.atlases, 2u);
  }
  EXPECT_EQ(Snapshot::now().atlas, before.atlas);
  EXPECT_EQ(Snapshot::now().atlases, before.atlases);
}

TEST_F(GaugedDevice, ARecordCacheCountsWhatItKeepsAndGivesItBackWhenDropped) {
  const Snapshot before = Snapshot::now();
  std::vector<render_core::MeshVertex> rects(60, render_core::MeshVertex{});
  // Repeats 0 to 5 across each group of six vertices, so the vertices of one rectangle do not all
  // share one position.
  for (std::size_t i = 0; i < rects.size(); ++i) rects[i].position[0] = static_cast<float>(i % 6);
  // The cache keeps what it draws from (its bins' ends, here); the split
  // vertices go to the vertex buffer and are counted with the buffers.
  const std::vector<std::uint32_t> bins{30, 60};
  dashboard_gfx::DirectContent content;
  content.interiors = rects;
  // The ends are running vertex counts: the bins cover vertices 0 to 29 and 30 to 59, and the last
  // end equals the 60 vertices.
  content.bin_ends = bins;
  content.rects = rects;
  content.width = 100;
  content.height = 50;
  content.generation = 1;
  dashboard_gfx::RecorderSettings settings;
  std::vector<dashboard_gfx::BitmapKey> misses;
  std::uint64_t held = 0;
  {
    // On the heap so that the test can destroy the source of the move before its target.
    auto cache = std::make_unique<dashboard_gfx::RecordCache>();
    dashboard_gfx::upload_record(*cache, content, device, nullptr, settings, false, nullptr, misses);
    // The expected size is read from the cache's own share, so the test does not depend on how the
    // cache lays out its data.
    held = cache->held.bytes();
    EXPECT_GT(held, 0u);
    EXPECT_EQ(Snapshot::now().rec - before.rec, held);
    EXPECT_EQ(Snapshot::now().records - before.records, 1u);
    // Moved to another owner: counted once.
    dashboard_gfx::RecordCache moved = std::move(*cache);
    // Destroying the emptied source must give nothing back; otherwise the record would leave the
    // gauge while its new owner still holds it.
    cache.reset();
    EXPECT_EQ(Snapshot::now().rec - before.rec, held);
    EXPECT_EQ(Snapshot::now().records - before.records, 1u);
  }
  // The new owner was destroyed at the end of the block and returned the bytes and the item.
  EXPECT_EQ(Snapshot::now().rec, before.rec);
  EXPECT_EQ(Snapshot::now().records, before.records);
}

}  // namespace
}  // namespace app_loop
