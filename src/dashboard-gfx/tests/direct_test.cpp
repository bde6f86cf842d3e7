// Direct recording: clip, colour, borders, bitmap rungs, glyph lookups and
// their owed flag, the station split, the record cache's upload decisions
// and the rebuild cap, buffer growth.
#include "dashboard-gfx/direct.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "dashboard/direct.hpp"
#include "gpu/testing/noop_device_test.hpp"
#include "mask_reply.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/rasterizer.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard_gfx {
namespace {

using render_core::AtlasGpu;
using render_core::AtlasKind;
using render_core::GlyphLadder;
using render_core::RasterReply;
using render_core::RasterRequest;

struct NullAtlas : AtlasGpu {
  void create(std::uint32_t, std::uint32_t) override {}
  void grow(AtlasKind, std::uint32_t, std::uint32_t) override {}
  void upload(AtlasKind, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
              std::span<const std::uint8_t>) override {}
};

// A glyph ladder over a CPU atlas, the test acting as its raster worker.
struct FakeLadder {
  std::unique_ptr<GlyphLadder> ladder;
  base::Receiver<RasterRequest> requests;
  base::Sender<RasterReply> replies;
  std::uint64_t frame = 0;
  FakeLadder() {
    auto [req_tx, req_rx] = base::make_channel<RasterRequest>();
    auto [rep_tx, rep_rx] = base::make_channel<RasterReply>();
    ladder = std::make_unique<GlyphLadder>(std::make_unique<NullAtlas>(), 1024, std::move(req_tx), std::move(rep_rx),
                                           std::make_shared<render_core::WakerSlot>());
    requests = std::move(req_rx);
    replies = std::move(rep_tx);
  }
  std::vector<RasterRequest> unserved;
  std::vector<RasterRequest> drain() {
    std::vector<RasterRequest> out;
    while (auto r = requests.try_recv()) out.push_back(*r);
    unserved.insert(unserved.end(), out.begin(), out.end());
    return out;
  }
  // Answers every request so far with a 6x8 mask and adopts the replies.
  void serve() {
    drain();
    for (const RasterRequest& r : std::exchange(unserved, {})) replies.send(testing::mask_reply(r));
    step();
  }
  void step() {
    ladder->begin_frame(++frame);
    ladder->adopt();
  }
};

constexpr float kNoClip[4] = {-1e9f, -1e9f, 2e9f, 2e9f};

PosedOp fill(float x, float y, float w, float h, float alpha = 1, const float* clip = kNoClip) {
  const float rect[4] = {x, y, w, h}, radii[4] = {};
  return PosedOp::fill(rect, radii, 0x102030, alpha, clip);
}

PosedGlyph glyph(float x, float y, float size) {
  PosedGlyph g;
  g.font = 7;
  g.glyph = 42;
  g.size = size;
  g.pen_x = x;
  g.pen_y = y;
  g.clip = {-1e9f, -1e9f, 2e9f, 2e9f};
  g.colour = 0xFF000000;
  return g;
}

struct Recorded {
  std::vector<QuadInstance> quads;
  std::vector<BitmapKey> misses;
  RecordOutcome out;
};

Recorded record(std::span<const PosedOp> ops, std::span<const PosedGlyph> glyphs = {}, GlyphLadder* atlas = nullptr,
                RecorderSettings st = {}, float sw = 0) {
  Recorded r;
  r.out = record_ops(ops, glyphs, {}, st, atlas, nullptr, r.misses, r.quads, sw);
  return r;
}

TEST(DirectRecorder, ClipCutsAndDropsOps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inside[4] = {0, 0, 50, 50}, outside[4] = {200, 200, 10, 10}, nan_clip[4] = {nan, 5, nan, nan};
  const PosedOp ops[] = {fill(10, 10, 100, 20, 1, inside), fill(10, 10, 100, 20, 1, outside),
                         fill(10, 10, 100, 20, 1, nan_clip)};
  const Recorded r = record(ops);
  ASSERT_EQ(r.quads.size(), 2u);  // the op outside its clip records nothing
  EXPECT_EQ((std::array{r.quads[0].vis[0], r.quads[0].vis[1], r.quads[0].vis[2], r.quads[0].vis[3]}),
            (std::array{10.f, 10.f, 40.f, 20.f}));
  EXPECT_EQ(r.quads[0].bx[2], 100.f);  // the box stays whole for the edge-bleed rule
  // NaN clip values leave the op's own edges; the one real value still cuts.
  EXPECT_EQ((std::array{r.quads[1].vis[0], r.quads[1].vis[1], r.quads[1].vis[2], r.quads[1].vis[3]}),
            (std::array{10.f, 10.f, 100.f, 20.f}));
}

TEST(DirectRecorder, AlphaBytes) {
  const struct {
    float alpha;
    std::uint32_t byte;
  } cases[] = {{1.2f, 255}, {-0.5f, 0}, {0.5f, 128}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    const PosedOp op = fill(0, 0, 10, 10, c.alpha);
    const Recorded r = record({&op, 1});
    ASSERT_EQ(r.quads.size(), 1u);
    EXPECT_EQ(r.quads[0].color >> 24, c.byte) << c.alpha;
    EXPECT_EQ(r.quads[0].color & 0xFFFFFF, 0x102030u);
  }
}

TEST(DirectRecorder, BorderInsetSnapsToDevicePixels) {
  PosedOp op = fill(10.2f, 10, 40, 20);
  op.kind = 3;
  op.border = 1.2f;
  op.inner_alpha = 0.5f;
  op.word = 0x00AABBCCull << 32 | 0x112233;
  op.radii[0] = 4;
  op.radii[1] = 0.5f;
  RecorderSettings st;
  st.atlas_scale = 2;
  const Recorded r = record({&op, 1}, {}, nullptr, st);
  ASSERT_EQ(r.quads.size(), 2u);
  EXPECT_EQ(r.quads[0].color, 0xFF112233u);
  const QuadInstance& in = r.quads[1];
  EXPECT_EQ(in.color, 0x80AABBCCu);
  // Edges 10.0 and 50.0 at scale 2; border round(2.4) / 2 = 1.
  EXPECT_FLOAT_EQ(in.bx[0], 11.0f);
  EXPECT_FLOAT_EQ(in.bx[2], 38.0f);
  EXPECT_FLOAT_EQ(in.bx[1], 11.0f);
  EXPECT_FLOAT_EQ(in.bx[3], 18.0f);
  EXPECT_FLOAT_EQ(in.radii[0], 2.8f);
  EXPECT_FLOAT_EQ(in.radii[1], 0.0f);
}

TEST(DirectRecorder, BitmapRungsAndMisses) {
  EXPECT_EQ(bitmap_rung_px(20), 23u);
  EXPECT_EQ(bitmap_rung_px(40), 45u);
  PosedOp op = fill(0, 0, 20, 20);
  op.kind = 0;
  op.word = 99;
  FakeLadder fake;
  for (const auto& [scale, px] : {std::pair{1.0f, 23u}, std::pair{2.0f, 45u}}) {
    RecorderSettings st;
    st.atlas_scale = scale;
    const Recorded r = record({&op, 1}, {}, fake.ladder.get(), st);
    EXPECT_TRUE(r.quads.empty());
    ASSERT_EQ(r.misses.size(), 1u);
    EXPECT_EQ(r.misses[0], (BitmapKey{99, px}));
    EXPECT_TRUE(r.out.owed && r.out.missed);
  }
  // Pixels supplied: one colour-page quad in white at the op's alpha.
  struct Source : BitmapSource {
    std::vector<std::uint8_t> px = std::vector<std::uint8_t>(23 * 23 * 4, 255);
    std::optional<std::span<const std::uint8_t>> pixels(BitmapKey k) const override {
      if (k.px == 23) return std::span<const std::uint8_t>(px);
      return std::nullopt;
    }
  } source;
  op.alpha = 0.5f;
  op.border = 3;
  std::vector<QuadInstance> quads;
  std::vector<BitmapKey> misses;
  const RecordOutcome out = record_ops({&op, 1}, {}, {}, {}, fake.ladder.get(), &source, misses, quads, 0);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].kind, 2u);
  EXPECT_EQ(quads[0].color, 0x80FFFFFFu);
  EXPECT_EQ(quads[0].uv[2], 23);
  EXPECT_EQ(quads[0].radii[3], 3.0f);
  EXPECT_FALSE(out.owed);
  EXPECT_TRUE(misses.empty());
}

TEST(DirectRecorder, KindTwoAndAfterOps) {
  PosedOp nothing = fill(0, 0, 10, 10);
  nothing.kind = 2;
  PosedOp border = fill(0, 0, 10, 10);
  border.kind = 3;
  const PosedOp after[] = {fill(1, 1, 5, 5), border};
  std::vector<QuadInstance> quads;
  std::vector<BitmapKey> misses;
  record_ops({&nothing, 1}, {}, after, {}, nullptr, nullptr, misses, quads, 0);
  ASSERT_EQ(quads.size(), 1u);  // kind 2 records nothing; after-glyph ops are fills only
  EXPECT_EQ(quads[0].bx[0], 1.0f);
}

TEST(StationSplit, PiecesAtBoundaries) {
  struct Case {
    float x, w;
    std::vector<std::pair<float, float>> pieces;
  };
  const Case cases[] = {
      {10, 10, {{10, 10}}},                             // one station wide, on a boundary: whole
      {5, 30, {{5, 5}, {10, 10}, {20, 10}, {30, 5}}},   // crosses three boundaries: four pieces
      {9.995f, 10.01f, {{10, 10.005f}}},                // slivers of 0.01 or less dropped
      {3, 4, {{3, 4}}},                                 // inside one station
      {0, 0, {{0, 0}}},                                 // zero width: appended as it is
  };
  for (const Case& c : cases) {
    QuadInstance q;
    q.bx[0] = c.x;
    q.bx[2] = c.w;
    q.vis[0] = c.x;
    q.vis[2] = c.w;
    q.vis[3] = 1;
    std::vector<QuadInstance> out;
    push_split(out, q, 10);
    ASSERT_EQ(out.size(), c.pieces.size()) << c.x << " " << c.w;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].vis[0], c.pieces[i].first, 1e-3) << c.x;
      EXPECT_NEAR(out[i].vis[2], c.pieces[i].second, 1e-3) << c.x;
      EXPECT_EQ(out[i].bx[0], c.x);  // every piece keeps the whole box
    }
  }
  QuadInstance q;
  q.vis[0] = 5;
  q.vis[2] = 30;
  std::vector<QuadInstance> whole;
  push_split(whole, q, 0);
  EXPECT_EQ(whole.size(), 1u);
}

TEST(DirectGlyphs, IdentityMissWarmsSiblingsFallsBackAndOwes) {
  FakeLadder fake;
  PosedGlyph g = glyph(10, 20, 12);
  g.flags = 2u << 16;  // bin 2
  RecorderSettings st;
  st.flat_or_exact = true;
  st.glyph_scale = 2;
  st.atlas_scale = 2;
  Recorded r = record({}, {&g, 1}, fake.ladder.get(), st);
  EXPECT_TRUE(r.out.owed);
  EXPECT_TRUE(r.quads.empty());
  std::vector<std::uint8_t> bins;
  for (const RasterRequest& q : fake.drain())
    if (std::bit_cast<float>(q.key.size_bits) == 24.0f) bins.push_back(q.key.x_bin);
  std::sort(bins.begin(), bins.end());
  EXPECT_EQ(bins, (std::vector<std::uint8_t>{0, 1, 2, 3}));  // the miss and its three siblings

  // Once served, the identity hit lands on whole atlas pixels with the
  // exact bit, and nothing is owed.
  r = record({}, {&g, 1}, fake.ladder.get(), st);
  fake.serve();
  r = record({}, {&g, 1}, fake.ladder.get(), st);
  ASSERT_EQ(r.quads.size(), 1u);
  EXPECT_FALSE(r.out.owed);
  EXPECT_EQ(r.quads[0].kind, 1u | 4u);
  EXPECT_FLOAT_EQ(r.quads[0].bx[0], (20 + 1) / 2.0f);   // round(10 * 2) + left 1, over g
  EXPECT_FLOAT_EQ(r.quads[0].bx[1], (40 - 7) / 2.0f);   // round(20 * 2) - top 7
  EXPECT_FLOAT_EQ(r.quads[0].bx[2], 3.0f);
}

// An exact raster carries its sub-pixel bin as a shift of its outline by
// that many quarter pixels, so the whole-pixel part of the placement is
// the position less that shift: the glyph lands where its pen puts it,
// whatever the fraction. The glyph record is the program's own (its bin
// from the content position); at 2x that bin stands for the device
// position's fraction doubled.
TEST(DirectGlyphs, AnExactRasterLandsAtItsPenWhateverItsBin) {
  struct Case {
    float pen_x;
    float scale;  // device px per content px
  };
  const Case cases[] = {{10.0f, 1}, {10.2f, 1}, {10.45f, 1}, {10.55f, 1}, {10.7f, 1},
                        {10.9f, 1}, {10.3f, 2}, {10.8f, 2},  {3.6f, 1.5f}};
  text_engine::Buffer b(text_engine::Metrics{12, 16});
  b.set_text("H", {});
  b.shape(test_fonts());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pen " << c.pen_x << " at " << c.scale << "x");
    std::vector<PosedGlyph> g;
    dashboard::append_glyphs(b, c.pen_x, 20, 1, {-1e6f, -1e6f, 2e6f, 2e6f}, 0xFF000000u, g);
    ASSERT_EQ(g.size(), 1u);
    const std::uint32_t bin = (g[0].flags >> 16) & 3u;
    const float pen = g[0].pen_x + g[0].offset_x * g[0].size;
    FakeLadder fake;
    RecorderSettings st;
    st.flat_or_exact = true;
    st.glyph_scale = st.atlas_scale = c.scale;
    (void)record({}, g, fake.ladder.get(), st);
    fake.serve();
    const Recorded r = record({}, g, fake.ladder.get(), st);
    ASSERT_EQ(r.quads.size(), 1u);
    // The box's device left edge less the bearing (1) is the raster's
    // whole-pixel origin; its outline sits bin quarters further right.
    const float origin = r.quads[0].bx[0] * c.scale - 1;
    EXPECT_FLOAT_EQ(origin, std::round(origin)) << "on whole device pixels";
    const float drawn = origin + float(bin) / text_engine::kSubpixelBins;
    EXPECT_LE(std::fabs(drawn - pen * c.scale), 0.5f) << "bin " << bin;
  }
}

TEST(DirectGlyphs, RungLookupScalesThePlacement) {
  FakeLadder fake;
  const PosedGlyph g = glyph(10, 20, 16);
  RecorderSettings st;  // raster recording: rungs only
  Recorded r = record({}, {&g, 1}, fake.ladder.get(), st);
  EXPECT_TRUE(r.out.owed);
  fake.serve();
  r = record({}, {&g, 1}, fake.ladder.get(), st);
  ASSERT_EQ(r.quads.size(), 1u);
  EXPECT_FALSE(r.out.owed);
  EXPECT_EQ(r.quads[0].kind, 1u);
  // 16 px sits on rung 16: one content px per texel.
  EXPECT_FLOAT_EQ(r.quads[0].bx[0], 11.0f);
  EXPECT_FLOAT_EQ(r.quads[0].bx[1], 13.0f);
  EXPECT_FLOAT_EQ(r.quads[0].bx[3], 8.0f);
}

// A text is drawn whole or not yet: while one of its glyphs is not
// resident none of its glyphs is drawn (a text beside it, whole, is), and
// once the last one lands the text is drawn with every glyph. A text is the
// run of glyphs under one clip at one size; both lookup kinds (rungs and
// exact rasters with their rung stand-in) by table.
TEST(DirectGlyphs, ATextIsDrawnWholeOrNotYet) {
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact rasters" : "rungs");
    FakeLadder fake;
    RecorderSettings st;
    st.flat_or_exact = exact;
    const auto text = [](std::initializer_list<std::uint32_t> ids, float x, float clip_x) {
      std::vector<PosedGlyph> out;
      for (std::uint32_t id : ids) {
        PosedGlyph g = glyph(x, 20, 16);
        g.glyph = id;
        g.clip = {clip_x, 0, 200, 100};
        out.push_back(g);
        x += 10;
      }
      return out;
    };
    // "Risk" and "Overview" share two glyphs; "Overview" holds one more.
    const std::vector<PosedGlyph> risk = text({1, 2}, 0, 0);
    std::vector<PosedGlyph> both = risk;
    const std::vector<PosedGlyph> overview = text({1, 2, 3}, 300, 300);
    both.insert(both.end(), overview.begin(), overview.end());
    (void)record({}, risk, fake.ladder.get(), st);
    fake.serve();  // glyphs 1 and 2 resident, 3 not yet
    Recorded r = record({}, both, fake.ladder.get(), st);
    EXPECT_TRUE(r.out.owed);
    ASSERT_EQ(r.quads.size(), 2u) << "only the whole text is drawn";
    for (const QuadInstance& q : r.quads) EXPECT_LT(q.bx[0], 300.0f) << "a glyph of the text still loading";
    bool asked = false;
    for (const RasterRequest& q : fake.drain()) asked = asked || q.key.glyph_id == 3;
    EXPECT_TRUE(asked) << "the missing glyph is asked for";
    fake.serve();
    r = record({}, both, fake.ladder.get(), st);
    EXPECT_EQ(r.quads.size(), 5u) << "both texts whole";
  }
}

TEST(BinWarm, EnvironmentValue) {
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(bin_warm_from(nullptr));
  EXPECT_FALSE(bin_warm_from(""));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[render] DASH_NO_BIN_WARM: an identity miss pre-warms no sibling bins (diagnostic build)\n");
}

struct RecordCacheNoop : gpu_testing::NoopDeviceTest {
  FakeLadder fake;
  std::vector<render_core::MeshVertex> rects, interiors;
  std::vector<std::uint32_t> ends;
  std::vector<PosedGlyph> glyphs;
  std::vector<BitmapKey> misses;
  DirectContent content(std::uint64_t generation) {
    DirectContent c;
    c.rects = rects;
    c.interiors = interiors;
    c.bin_ends = ends;
    c.glyphs = glyphs;
    c.width = 480;
    c.height = 300;
    c.generation = generation;
    return c;
  }
  RecordCacheNoop() {
    render_core::Mesh m;
    m.push_quad({0, 0, 480, 300}, {0, 0, 0, 0}, {1, 1, 1, 1});
    rects = m.vertices;
    m.clear();
    m.push_quad({20, 20, 40, 40}, {0, 0, 0, 0}, {1, 0, 0, 1});
    interiors = m.vertices;
    ends = {6};
    glyphs = {glyph(10, 20, 13), glyph(30, 20, 13)};
  }
};

TEST_F(RecordCacheNoop, UnchangedRecordUploadsNothing) {
  RecordCache cache;
  RecorderSettings st;
  st.atlas_scale = 1;
  EXPECT_EQ(upload_record(cache, content(1), device, fake.ladder.get(), st, false, nullptr, misses),
            Upload::Recorded);
  // The interiors are cut at the 48 stations (10 px apart) and stay first.
  EXPECT_EQ(cache.interior_count, 6u * 4);
  EXPECT_EQ(cache.bin_ends, (std::vector<std::uint32_t>{24}));
  EXPECT_EQ(cache.rect_count, 6u * 48);
  EXPECT_TRUE(cache.owed);  // the glyphs are not resident yet
  const std::uint64_t bytes = cache.bytes_uploaded;
  EXPECT_GE(cache.rects_capacity, 1024u);
  EXPECT_EQ(upload_record(cache, content(1), device, fake.ladder.get(), st, false, nullptr, misses),
            Upload::Unchanged);
  EXPECT_EQ(cache.bytes_uploaded, bytes);

  // The atlas caught up while the record was owed: re-recorded.
  fake.serve();
  EXPECT_EQ(upload_record(cache, content(1), device, fake.ladder.get(), st, false, nullptr, misses),
            Upload::Recorded);
  EXPECT_FALSE(cache.owed);
  EXPECT_EQ(cache.quad_count, 2u);
  // A new atlas epoch with nothing owed changes nothing.
  fake.step();
  const std::uint64_t again = cache.bytes_uploaded;
  EXPECT_EQ(upload_record(cache, content(1), device, fake.ladder.get(), st, false, nullptr, misses),
            Upload::Unchanged);
  EXPECT_EQ(cache.bytes_uploaded, again);

  // Another rung (a new scale) keeps the quads and re-warms; forced, it
  // re-records; so does a frame drawn at its own rungs (one read back);
  // a new record generation re-records.
  st.atlas_scale = 2;
  EXPECT_EQ(upload_record(cache, content(1), device, fake.ladder.get(), st, false, nullptr, misses), Upload::Kept);
  EXPECT_EQ(upload_record(cache, content(1), device, fake.ladder.get(), st, true, nullptr, misses),
            Upload::Recorded);
  st.atlas_scale = 4;
  st.current_rungs = true;
  EXPECT_EQ(upload_record(cache, content(1), device, fake.ladder.get(), st, false, nullptr, misses),
            Upload::Recorded);
  EXPECT_EQ(cache.rungs, (std::vector<float>{render_core::GlyphLadder::rung_px(13.0f * 4)}));
  st.current_rungs = false;
  EXPECT_EQ(upload_record(cache, content(2), device, fake.ladder.get(), st, false, nullptr, misses),
            Upload::Recorded);
}

TEST_F(RecordCacheNoop, CapDefersButEvictionBypassesIt) {
  RecordCache cache;
  RecorderSettings st;
  EXPECT_EQ(refresh_record(cache, content(1), device, fake.ladder.get(), st, false, nullptr, misses),
            Refresh::Deferred);
  EXPECT_FALSE(cache.recorded);
  EXPECT_EQ(refresh_record(cache, content(1), device, fake.ladder.get(), st, true, nullptr, misses),
            Refresh::Rebuilt);
  EXPECT_EQ(refresh_record(cache, content(2), device, fake.ladder.get(), st, false, nullptr, misses),
            Refresh::Deferred);
  EXPECT_EQ(cache.quad_generation, 1u);
  // A changed atlas generation marks the stored quads' placements stale:
  // re-recorded whatever the cap says.
  cache.atlas_generation += 1;
  EXPECT_EQ(refresh_record(cache, content(2), device, fake.ladder.get(), st, false, nullptr, misses),
            Refresh::Rebuilt);
  EXPECT_EQ(cache.quad_generation, 2u);
}

TEST_F(RecordCacheNoop, TheSplitVerticesAreKeptOnlyWhileSmall) {
  // The uploading thread's split storage serves the next upload while it is
  // small; after a large record it is freed, and that record's rects are
  // in its vertex buffer all the same.
  RecordCache small, large;
  RecorderSettings st;
  st.atlas_scale = 1;
  upload_record(small, content(1), device, fake.ladder.get(), st, false, nullptr, misses);
  EXPECT_EQ(small.rect_count, 6u * 48);
  EXPECT_GT(kept_split_bytes(), 0u);
  EXPECT_LE(kept_split_bytes(), kKeptSplitBytes);
  // 1,000 full-width quads: each is cut into 48 strips, 288,000 vertices.
  render_core::Mesh m;
  for (int i = 0; i < 1000; ++i) m.push_quad({0, float(i % 300), 480, 1}, {0, 0, 0, 0}, {1, 1, 1, 1});
  rects = m.vertices;
  upload_record(large, content(1), device, fake.ladder.get(), st, false, nullptr, misses);
  EXPECT_EQ(large.rect_count, 1000u * 6 * 48);
  const std::uint64_t split_bytes = (large.interior_count + large.rect_count) * sizeof(render_core::MeshVertex);
  EXPECT_GE(device.buffer_size(large.rects_vb.get()), split_bytes);
  EXPECT_LE(device.buffer_size(large.rects_vb.get()), split_bytes + split_bytes / 8 + 4096);
  EXPECT_EQ(kept_split_bytes(), 0u);
}

TEST_F(RecordCacheNoop, VertexBuffersGrowByPowersOfTwo) {
  gpu::Owned<gpu::Buffer> buf;
  std::uint64_t cap = 0;
  std::vector<std::uint8_t> bytes(5000, 1);
  ensure_vertex_buffer(device, buf, cap, bytes.data(), 12, "direct quads vb");
  EXPECT_EQ(cap, 1024u);
  const gpu::Buffer first = buf.get();
  ensure_vertex_buffer(device, buf, cap, bytes.data(), 1024, "direct quads vb");
  EXPECT_EQ(buf.get(), first);
  ensure_vertex_buffer(device, buf, cap, bytes.data(), 5000, "direct quads vb");
  EXPECT_EQ(cap, 8192u);
  EXPECT_EQ(device.buffer_size(buf.get()), 8192u);
  ensure_vertex_buffer(device, buf, cap, bytes.data(), 100, "direct quads vb");
  EXPECT_EQ(cap, 8192u);  // never shrinks
}

TEST_F(RecordCacheNoop, VertexBuffersKeepAnEighthOfRoomNotAPowerOfTwo) {
  // The driver zero-fills a buffer's whole capacity; room past an eighth of
  // the record (in whole pages) is memory nothing draws from.
  struct Case {
    std::uint64_t kept, next, capacity;
    bool remade;
  };
  const Case cases[] = {
      {0, 40'000, 65'536, true},            // small: the next power of two
      {65'536, 600'000, 675'840, true},     // 600,000 + 75,000 in pages; a power of two: 1,048,576
      {600'000, 675'840, 675'840, false},   // fits: written in place
      {675'840, 675'841, 761'856, true},    // one byte past: made again, an eighth over
      {675'841, 4096, 761'856, false},      // never shrinks
  };
  gpu::Owned<gpu::Buffer> buf;
  std::uint64_t cap = 0;
  std::vector<std::uint8_t> bytes(800'000, 1);
  for (const Case& c : cases) {
    const gpu::Buffer before = buf.get();
    ensure_vertex_buffer(device, buf, cap, bytes.data(), c.next, "direct rects vb");
    EXPECT_EQ(cap, c.capacity) << c.kept << " -> " << c.next;
    EXPECT_EQ(device.buffer_size(buf.get()), c.capacity) << c.next;
    EXPECT_EQ(!(buf.get() == before), c.remade) << c.kept << " -> " << c.next;
  }
}

TEST_F(RecordCacheNoop, FlatSlotRecordsWindowSpaceQuads) {
  const gpu::BindGroupLayoutEntry e{.binding = 0,
                                    .visibility = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
                                    .type = gpu::BindingType::UniformBuffer};
  gpu::Owned<gpu::BindGroupLayout> layout{device, device.create_bind_group_layout({.entries = {&e, 1}})};
  auto slots = make_flat_slots(device, layout.get(), 2);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_TRUE(slots[0].bind_group && !slots[0].instances);
  const PosedOp op = fill(0, 0, 600, 10);
  DirectContent c = content(3);
  c.ops = {&op, 1};
  c.glyphs = {};
  const bool owed = record_flat(slots[0], device, fake.ladder.get(), c, 0, 0, 1, nullptr, misses,
                                FlatKey{.generation = 3, .width = 0, .height = 0, .scale = 1});
  EXPECT_FALSE(owed);
  EXPECT_EQ(slots[0].count, 1u);  // no station split in window space
  EXPECT_TRUE(slots[0].key.valid);
  // The 0 x 0 target floors its sizes at 1.
  const DirectUniform u = flat_uniform(0, 0, 1);
  EXPECT_FLOAT_EQ(u.mvp[0], 2.0f);
  EXPECT_FLOAT_EQ(u.mvp[5], -2.0f);
}

// A card body's floating items (the spotlight's shades, a tab box's fading
// ghost) are drawn over the body and its text, in their order, in the
// body's own space, with their colours, radii and the body's clip.
TEST_F(RecordCacheNoop, BodyDrawsItsFloatingItemsOverItsTextInOrder) {
  dashboard_scene::DrawList list;
  for (const render_core::MeshVertex& v : rects) {
    dashboard_scene::DrawVertex dv;
    std::memcpy(dv.f.data(), &v, sizeof v);
    list.base_vertices.push_back(dv);
  }
  list.base_glyphs = glyphs;
  list.width = 480;
  list.height = 300;
  list.generation = 1;
  struct Item {
    std::array<std::uint8_t, 4> rgba;
    std::array<float, 4> rect, radii;
    std::uint32_t colour;           // the quad's packed sRGB colour
    std::array<float, 4> visible;   // x, y, w, h after the body's clip
  };
  const Item items[] = {
      // A shade in the dim colour (linear 213, 219, 227) at strength 0.6.
      {{213, 219, 227, 153}, {20, 40, 200, 100}, {6, 6, 6, 6}, 0x99ECEEF2u, {20, 40, 200, 100}},
      // Invisible: left out.
      {{255, 0, 0, 0}, {0, 0, 100, 100}, {}, 0, {}},
      // The ghost, partly past the body's bottom right: cut to the body.
      {{0, 0, 0, 26}, {450, 280, 60, 40}, {4, 4, 2, 2}, 0x1A000000u, {450, 280, 30, 20}},
  };
  for (const Item& it : items) {
    dashboard_scene::DrawText t;
    t.rgba = it.rgba;
    t.rects = {it.rect, std::array<float, 4>{0, 0, 480, 300}, it.radii};
    list.extra_texts.push_back(t);
  }
  std::vector<PosedOp> ops{fill(1, 2, 3, 4)};  // storage from another body
  const DirectContent c = direct_content(list, ops);
  ASSERT_EQ(c.after_ops.size(), 2u);
  EXPECT_EQ(c.after_ops.data(), ops.data());
  RecordCache cache;
  RecorderSettings st;
  upload_record(cache, c, device, fake.ladder.get(), st, false, nullptr, misses);
  fake.serve();
  ASSERT_EQ(upload_record(cache, c, device, fake.ladder.get(), st, false, nullptr, misses), Upload::Recorded);
  ASSERT_FALSE(cache.owed);

  // The two glyphs first, then each drawn item's station pieces (10 px).
  ASSERT_GE(cache.quads.size(), 2u);
  EXPECT_EQ(cache.quads[0].kind, 1u);
  EXPECT_EQ(cache.quads[1].kind, 1u);
  std::size_t at = 2;
  for (const Item& it : items) {
    if (it.rgba[3] == 0) continue;
    float x0 = 1e9f, x1 = -1e9f;
    std::size_t pieces = 0;
    for (; at < cache.quads.size() && cache.quads[at].bx[0] == it.rect[0]; ++at, ++pieces) {
      const QuadInstance& q = cache.quads[at];
      EXPECT_EQ(q.kind, 0u);
      EXPECT_EQ(q.color, it.colour) << std::hex << q.color;
      EXPECT_EQ((std::array{q.bx[0], q.bx[1], q.bx[2], q.bx[3]}), it.rect);
      EXPECT_EQ((std::array{q.radii[0], q.radii[1], q.radii[2], q.radii[3]}), it.radii);
      EXPECT_EQ(q.vis[1], it.visible[1]);
      EXPECT_EQ(q.vis[3], it.visible[3]);
      x0 = std::min(x0, q.vis[0]);
      x1 = std::max(x1, q.vis[0] + q.vis[2]);
    }
    EXPECT_EQ(pieces, std::size_t(std::ceil(it.visible[2] / 10))) << it.rect[0];
    EXPECT_FLOAT_EQ(x0, it.visible[0]);
    EXPECT_FLOAT_EQ(x1, it.visible[0] + it.visible[2]);
  }
  EXPECT_EQ(at, cache.quads.size()) << "nothing but the glyphs and the items";

  // A body without items draws its glyphs alone, and the storage is emptied.
  list.extra_texts.clear();
  list.generation = 2;
  const DirectContent bare = direct_content(list, ops);
  EXPECT_TRUE(bare.after_ops.empty());
  EXPECT_TRUE(ops.empty());
  ASSERT_EQ(upload_record(cache, bare, device, fake.ladder.get(), st, false, nullptr, misses), Upload::Recorded);
  EXPECT_EQ(cache.quads.size(), 2u);
}

// An item's 8-bit linear channel becomes the sRGB byte that the quad
// pipeline decodes (by the piecewise curve) back to the same light, within
// half of that byte's step; the alpha byte stays as it is.
TEST(DirectItems, ColoursSurviveThePipelinesDecode) {
  auto decode = [](std::uint32_t b) {
    const double c = b / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  dashboard_scene::DrawList list;
  for (int v = 0; v < 256; ++v) {
    dashboard_scene::DrawText t;
    t.rgba = {std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v), std::uint8_t(std::max(v, 1))};
    t.rects[0] = {0, 0, 10, 10};
    t.rects[1] = {0, 0, 10, 10};
    list.extra_texts.push_back(t);
  }
  std::vector<PosedOp> ops;
  item_ops(list, ops);
  ASSERT_EQ(ops.size(), 256u);
  // Half the larger step to a neighbouring byte, in light.
  auto half_step = [&](std::uint32_t b) {
    const double up = b < 255 ? decode(b + 1) - decode(b) : 0, down = b > 0 ? decode(b) - decode(b - 1) : 0;
    return std::max(up, down) / 2 + 1e-9;
  };
  for (int v = 0; v < 256; ++v) {
    const std::uint64_t w = ops[std::size_t(v)].word;
    const std::uint32_t r = (w >> 16) & 255, g = (w >> 8) & 255;
    EXPECT_NEAR(decode(r), v / 255.0, half_step(r)) << v;
    EXPECT_NEAR(decode(g), (255 - v) / 255.0, half_step(g)) << v;
    EXPECT_EQ((w >> 16) & 255, w & 255);
    EXPECT_FLOAT_EQ(ops[std::size_t(v)].alpha * 255, float(std::max(v, 1)));
  }
  EXPECT_EQ(ops[0].word & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(ops[255].word & 0xFFFFFF, 0xFF00FFu);
}

}  // namespace
}  // namespace dashboard_gfx
