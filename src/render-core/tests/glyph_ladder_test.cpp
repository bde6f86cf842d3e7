// The glyph ladder's logic over a fake atlas, with the test acting as the
// raster worker (so every reply is deterministic).
#include "render-core/glyph_ladder.hpp"

#include <gtest/gtest.h>

#include <bit>

#include "text-engine/buffer.hpp"

namespace render_core {
namespace {

// Takes the place of the GPU atlases: it tracks the size of each, records grows and uploads, and
// checks every grow and upload against the size it holds. `sizes` is indexed by `AtlasKind`, the
// mask atlas first.
struct FakeAtlas : AtlasGpu {
  struct Upload {
    AtlasKind atlas;
    std::uint32_t level, x, y, w, h;
    std::vector<std::uint8_t> texels;
  };
  std::uint32_t sizes[2] = {0, 0};
  std::vector<std::tuple<AtlasKind, std::uint32_t, std::uint32_t>> grows;
  std::vector<Upload> uploads;
  // Tests that place many large glyphs turn this off. The checks still run; just the bytes are not
  // stored.
  bool keep_texels = true;

  void create(std::uint32_t mask, std::uint32_t color) override {
    sizes[0] = mask;
    sizes[1] = color;
  }
  void grow(AtlasKind a, std::uint32_t old_size, std::uint32_t new_size) override {
    // The ladder must pass the size set by the last `create` or `grow`, or its own record of the
    // atlas has drifted.
    EXPECT_EQ(sizes[static_cast<int>(a)], old_size);
    sizes[static_cast<int>(a)] = new_size;
    grows.emplace_back(a, old_size, new_size);
  }
  void upload(AtlasKind a, std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
              std::span<const std::uint8_t> texels) override {
    // Each mip level halves the side, down to 1 at the least: a 1024 atlas is 256 texels wide at
    // level 2. The block has to fit at the level it is written to.
    const std::uint32_t side = std::max(1u, sizes[static_cast<int>(a)] >> level);
    EXPECT_LE(x + w, side);
    EXPECT_LE(y + h, side);
    // One byte for a mask texel, four for a colour texel.
    EXPECT_EQ(texels.size(), std::size_t{w} * h * (a == AtlasKind::Mask ? 1 : 4));
    uploads.push_back({a, level, x, y, w, h, keep_texels ? std::vector<std::uint8_t>(texels.begin(), texels.end())
                                                         : std::vector<std::uint8_t>{}});
  }
};

// A uniform mask whose `top` equals its height, so it stands on the baseline.
text_engine::RasterImage mask(std::uint32_t w, std::uint32_t h, std::uint8_t v = 255) {
  text_engine::RasterImage img;
  img.width = w;
  img.height = h;
  img.left = 1;
  img.top = static_cast<std::int32_t>(h);
  img.data.assign(std::size_t{w} * h, v);
  return img;
}

text_engine::RasterImage color(std::uint32_t w, std::uint32_t h) {
  text_engine::RasterImage img = mask(w, h);
  img.content = text_engine::RasterContent::Color;
  // Replaces the one-byte mask data with four bytes for each texel, alpha included.
  img.data.assign(std::size_t{w} * h * 4, 200);
  return img;
}

// Joins a ladder to the fake atlas and holds the worker's ends of both channels. A test reads what
// was asked for with `sent` and answers with `reply`; an answer takes effect when `adopt` runs,
// directly or through `next_frame`.
struct Ladder : ::testing::Test {
  // Not owned: the ladder holds the atlas, so this pointer is good until `make` builds the next
  // ladder.
  FakeAtlas* atlas = nullptr;
  std::unique_ptr<GlyphLadder> ladder;
  base::Receiver<RasterRequest> requests;
  base::Sender<RasterReply> replies;
  std::uint64_t frame = 0;

  // Builds a fresh ladder, atlas and pair of channels. Tests call it again after `SetUp` for
  // another texture limit; `frame` carries on from its old value.
  void make(std::uint32_t max_texture) {
    auto [req_tx, req_rx] = base::make_channel<RasterRequest>();
    auto [rep_tx, rep_rx] = base::make_channel<RasterReply>();
    auto fake = std::make_unique<FakeAtlas>();
    atlas = fake.get();
    ladder = std::make_unique<GlyphLadder>(std::move(fake), max_texture, std::move(req_tx), std::move(rep_rx),
                                           std::make_shared<WakerSlot>());
    requests = std::move(req_rx);
    replies = std::move(rep_tx);
  }
  void SetUp() override { make(1024); }

  // Empties the queue, so a later call returns just the requests made since. Called for its
  // effect, it discards the earlier ones.
  std::vector<RasterRequest> sent() {
    std::vector<RasterRequest> out;
    while (auto r = requests.try_recv()) out.push_back(*r);
    return out;
  }
  // An empty `img` is the answer for a glyph that has no pixels.
  void reply(const GlyphKey& k, std::optional<text_engine::RasterImage> img,
             RasterPriority p = RasterPriority::Urgent) {
    replies.send(RasterReply{std::move(img), k, 10.f, p});
  }
  void next_frame() {
    // Comes before `adopt` because it retries the glyphs deferred earlier, ahead of the new
    // replies.
    ladder->begin_frame(++frame);
    ladder->adopt();
  }
  static GlyphRef ref(std::uint16_t id) { return GlyphRef{text_engine::FontId{}, 0, id, 400}; }
  // The key a lookup of `ref(id)` leads to. The size is kept as the bits of the rung's float, and
  // the no-hinting flag is set although `ref` passes flags of 0.
  static GlyphKey key_at(std::uint16_t id, int rung) {
    GlyphKey k;
    k.size_bits = std::bit_cast<std::uint32_t>(GlyphLadder::rung_size(rung));
    k.flags = text_engine::kRasterNoHinting;
    k.glyph_id = id;
    k.weight = 400;
    return k;
  }
};

TEST(Rungs, SizesAndChoice) {
  EXPECT_EQ(GlyphLadder::rung_size(0), 8.f);
  // Rungs grow by the square root of 2, so every second one doubles: 8, 11.3, 16, 22.6, up to 128
  // at rung 8, where higher indices stay.
  EXPECT_EQ(GlyphLadder::rung_size(1), 11.313708f);
  EXPECT_EQ(GlyphLadder::rung_size(3), 11.313708f * 2);
  EXPECT_EQ(GlyphLadder::rung_size(8), 128.f);
  EXPECT_EQ(GlyphLadder::rung_size(12), 128.f);
  // The choice is the smallest rung not below the size, with a little tolerance: 13 is above 11.3
  // and takes 16, while 8.00005 still counts as 8. Sizes beyond the ends take the end rungs, 200
  // the last and -1 the first.
  const std::pair<float, int> cases[] = {{8, 0},  {8.00005f, 0}, {8.5f, 1}, {16, 2},  {16.00005f, 2},
                                         {13, 2}, {15, 2},       {200, 8},  {-1, 0}, {90.5f, 7}};
  for (auto [px, k] : cases) EXPECT_EQ(GlyphLadder::rung_for(px), k) << px;
  EXPECT_EQ(GlyphLadder::rung_px(13), 16.f);
}

// A lookup asks for its own rung as urgent and for the next one up as a prefetch. The prefetch is
// sent first, and is left out when no rung lies above or that key is already pending.
TEST_F(Ladder, LookupsPrefetchTheNextRungAndFallBackToLargerResidentOnes) {
  next_frame();
  auto p = ladder->lookup(ref(7), 8);
  EXPECT_EQ(p.atlas, GlyphPlacement::kMissing);
  auto s = sent();
  ASSERT_EQ(s.size(), 1u);  // no rung above 8
  EXPECT_EQ(s[0].priority, RasterPriority::Urgent);

  ladder->lookup(ref(7), 7);
  s = sent();
  ASSERT_EQ(s.size(), 1u);  // the rung-8 prefetch is dropped: it is pending urgently
  EXPECT_EQ(s[0].key, key_at(7, 7));

  ladder->lookup(ref(8), 7);
  s = sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].key, key_at(8, 8));
  EXPECT_EQ(s[0].priority, RasterPriority::Prefetch);
  EXPECT_EQ(s[1].key, key_at(8, 7));
  EXPECT_EQ(s[1].priority, RasterPriority::Urgent);

  // Resident at rung 4 only: a rung-2 lookup answers from rung 4 and asks for rung 2.
  reply(key_at(9, 4), mask(10, 13));
  next_frame();
  p = ladder->lookup(ref(9), 2);
  EXPECT_EQ(p.atlas, GlyphPlacement::kMask);
  EXPECT_EQ(p.rung_size, 32.f);
  s = sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].key, key_at(9, 2));
  EXPECT_EQ(s[1].priority, RasterPriority::Urgent);
  // Matches the four urgent requests: glyph 7 at rungs 8 and 7, glyph 8 at rung 7 and glyph 9 at
  // rung 2. The two prefetches sent are not in the number.
  EXPECT_EQ(ladder->take_stats().requests, 4u);
}

// With no larger rung resident, the nearest smaller one stands in (a frame
// of soft text, not none) while the rung asked for rasters; a larger one,
// once resident, is preferred again.
TEST_F(Ladder, WithNoLargerRungResidentTheNearestSmallerOneStandsIn) {
  next_frame();
  reply(key_at(5, 0), mask(4, 6));
  reply(key_at(5, 1), mask(6, 8));
  next_frame();
  auto p = ladder->lookup(ref(5), 3);
  EXPECT_EQ(p.atlas, GlyphPlacement::kMask);
  // Rungs 0 and 1 are both resident, and the closer one is taken.
  EXPECT_EQ(p.rung_size, GlyphLadder::rung_size(1));
  bool asked = false;
  // The prefetch for rung 4 sits in the same queue, so the request is searched for rather than
  // expected at an index.
  for (const auto& r : sent()) asked = asked || (r.key == key_at(5, 3) && r.priority == RasterPriority::Urgent);
  EXPECT_TRUE(asked);

  reply(key_at(5, 6), mask(30, 40));
  next_frame();
  p = ladder->lookup(ref(5), 3);
  // Rung 1 is two steps away and rung 6 three, yet the larger one wins: direction counts before
  // distance.
  EXPECT_EQ(p.rung_size, GlyphLadder::rung_size(6));

  // Nothing resident at any rung: missing.
  EXPECT_EQ(ladder->lookup(ref(6), 3).atlas, GlyphPlacement::kMissing);
}

TEST_F(Ladder, ABlankGlyphIsEmptyForGood) {
  next_frame();
  EXPECT_EQ(ladder->lookup(ref(3), 2).atlas, GlyphPlacement::kMissing);
  const auto before = ladder->adopted();
  reply(key_at(3, 2), std::nullopt);
  next_frame();
  // A reply without pixels counts as adopted too; that is how the ladder learns the glyph is
  // blank.
  EXPECT_EQ(ladder->adopted(), before + 1);
  // Discards what the first lookup asked for, so the loop at the end sees later requests alone.
  sent();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ladder->lookup(ref(3), 2).atlas, GlyphPlacement::kEmpty);
  for (const auto& r : sent()) EXPECT_NE(r.key, key_at(3, 2));
}

TEST_F(Ladder, UploadsPadTheBlockAndBuildTwoMipLevels) {
  next_frame();
  reply(key_at(1, 2), mask(10, 13, 200));
  next_frame();
  auto p = ladder->lookup(ref(1), 2);
  ASSERT_EQ(atlas->uploads.size(), 3u);
  const auto& l0 = atlas->uploads[0];
  // The block is the glyph with 4 texels on each side, rounded up to a multiple of 4: 10 + 8 = 18
  // becomes 20 and 13 + 8 = 21 becomes 24. That way it halves evenly twice, to 10 x 12 and 5 x 6.
  EXPECT_EQ(l0.w, 20u);
  EXPECT_EQ(l0.h, 24u);
  // The placement names the glyph inside the border, not the whole block.
  EXPECT_EQ(p.x, l0.x + 4);
  EXPECT_EQ(p.y, l0.y + 4);
  EXPECT_EQ(p.w, 10);
  EXPECT_EQ(p.h, 13);
  EXPECT_EQ(p.left, 1);
  EXPECT_EQ(p.top, 13);
  EXPECT_EQ(atlas->uploads[1].w, 10u);
  EXPECT_EQ(atlas->uploads[1].h, 12u);
  EXPECT_EQ(atlas->uploads[1].x, l0.x / 2);
  EXPECT_EQ(atlas->uploads[2].w, 5u);
  EXPECT_EQ(atlas->uploads[2].h, 6u);
  // A 4-texel border stays clear; level 1 averages 2 x 2 with rounding.
  EXPECT_EQ(l0.texels[0], 0);
  EXPECT_EQ(l0.texels[4 * 20 + 4], 200);
  EXPECT_EQ(atlas->uploads[1].texels[2 * 10 + 2], 200);
  // Row 8 of level 1 covers rows 16 and 17 of the block. The glyph fills rows 4 to 16, so the mean
  // is (200 + 200 + 0 + 0 + 2) / 4 = 100.
  EXPECT_EQ(atlas->uploads[1].texels[8 * 10 + 2], 100);  // the last glyph row pairs with a blank one
}

TEST_F(Ladder, ColourMipsWeighByAlpha) {
  next_frame();
  text_engine::RasterImage img = color(2, 1);
  // One opaque red texel beside a transparent white one.
  img.data = {255, 0, 0, 255, 255, 255, 255, 0};
  reply(key_at(2, 2), img);
  next_frame();
  const auto& l1 = atlas->uploads[1];
  // Level-1 texel (2, 2) covers block texels (4..5, 4..5): red, clear, two blank.
  const std::uint8_t* t = &l1.texels[(2 * l1.w + 2) * 4];
  // Colour is weighted by alpha, so the white of the clear texel adds nothing and the red stays
  // pure. A plain mean would bleed hidden colour into the edges of the glyph.
  EXPECT_EQ(t[0], 255);
  EXPECT_EQ(t[1], 0);
  // Alpha itself is a plain rounded mean over the four texels: 257 / 4 = 64.
  EXPECT_EQ(t[3], (255 + 2) / 4);
}

TEST_F(Ladder, AtlasesGrowUpToTheirLimits) {
  for (std::uint32_t limit : {1024u, 8192u}) {
    SCOPED_TRACE(limit);
    make(limit);
    atlas->keep_texels = false;
    next_frame();
    EXPECT_EQ(atlas->sizes[0], 1024u);
    EXPECT_EQ(atlas->sizes[1], 512u);
    // Fill both atlases with large glyphs until nothing more fits.
    for (std::uint16_t id = 1; id < 1200; ++id) {
      reply(key_at(id, 8), mask(120, 120));
      // The offset of 2000 keeps these keys apart from the mask keys, which end at 1199.
      reply(key_at(static_cast<std::uint16_t>(id + 2000), 8), color(120, 120));
      ladder->adopt();
    }
    auto st = ladder->take_stats();
    // A 120 px glyph takes a 128-texel block, so a 4096 atlas holds 32 x 32 = 1024 of them. The
    // 1199 masks push their atlas on to 8192; the colour atlas stops at 4096 whatever the device
    // allows, and defers the rest.
    EXPECT_EQ(st.mask_size, limit == 1024 ? 1024u : 8192u);
    EXPECT_EQ(st.color_size, limit == 1024 ? 1024u : 4096u);
    EXPECT_GT(st.deferred, 0u);
    EXPECT_EQ(atlas->sizes[1], st.color_size);
  }
}

TEST_F(Ladder, FullAtlasEvictsOldGlyphsFirstAndTheRefusedGlyphComesBack) {
  make(256);
  atlas->keep_texels = false;
  next_frame();  // frame 1
  // Fill the 256 mask atlas with 56 x 56 blocks (48-px glyphs): 4 x 4 of them.
  std::uint16_t id = 1;
  while (true) {
    reply(key_at(id, 6), mask(48, 48));
    ladder->adopt();
    // Checked after each reply, so `id` stops at the first glyph that found no room.
    if (ladder->take_stats().deferred > 0) break;
    ++id;
  }
  const std::uint16_t overflow = id;
  EXPECT_EQ(overflow, 17);
  // Frame 1 had nothing old enough to evict. Frame 2: the deferred retry
  // fails again, evicts the four oldest glyphs (1 to 4: the round takes
  // max(need, an eighth of the atlas)) and is refused.
  ladder->begin_frame(++frame);
  auto st = ladder->take_stats();
  EXPECT_EQ(st.refused, 1u);
  EXPECT_EQ(st.evictions, 1u);
  ladder->adopt();
  // Victims stay in the atlas until the next frame, which is why this lookup can still find glyph
  // 2 and rescue it.
  EXPECT_EQ(ladder->lookup(ref(2), 6).atlas, GlyphPlacement::kMask);  // a victim used again survives
  sent();
  // The eviction changed the atlas, so the refused glyph is asked for again.
  EXPECT_EQ(ladder->lookup(ref(overflow), 6).atlas, GlyphPlacement::kMissing);
  bool asked = false;
  for (const auto& r : sent()) asked |= r.key == key_at(overflow, 6) && r.priority == RasterPriority::Urgent;
  EXPECT_TRUE(asked);

  // Frame 3 frees the victims but glyph 2, and the new reply fits.
  reply(key_at(overflow, 6), mask(48, 48));
  next_frame();
  EXPECT_EQ(ladder->lookup(ref(overflow), 6).atlas, GlyphPlacement::kMask);
  EXPECT_EQ(ladder->lookup(ref(2), 6).atlas, GlyphPlacement::kMask);
  // The fifth oldest, just past the four victims.
  EXPECT_EQ(ladder->lookup(ref(5), 6).atlas, GlyphPlacement::kMask);
  for (std::uint16_t gone : {1, 3, 4}) EXPECT_EQ(ladder->lookup(ref(gone), 6).atlas, GlyphPlacement::kMissing);
}

TEST_F(Ladder, EvictionSparesRungsDrawnLastFrame) {
  make(256);
  atlas->keep_texels = false;
  next_frame();  // frame 1: eight glyphs at rung 6, eight at rung 5
  for (std::uint16_t i = 1; i <= 8; ++i) {
    // The two rungs arrive in turn and fill all 16 places, so age does not separate them;
    // `touch_rung` is what protects rung 6.
    reply(key_at(i, 6), mask(48, 48));
    reply(key_at(static_cast<std::uint16_t>(100 + i), 5), mask(48, 48));
  }
  ladder->adopt();
  next_frame();  // frame 2 draws rung 6
  ladder->touch_rung(GlyphLadder::rung_size(6));
  next_frame();  // frame 3: a new glyph does not fit
  reply(key_at(50, 6), mask(48, 48));
  ladder->adopt();
  EXPECT_EQ(ladder->take_stats().evictions, 1u);
  next_frame();  // victims freed, the deferred glyph placed
  EXPECT_EQ(ladder->lookup(ref(50), 6).atlas, GlyphPlacement::kMask);
  for (std::uint16_t i = 1; i <= 8; ++i) EXPECT_EQ(ladder->lookup(ref(i), 6).atlas, GlyphPlacement::kMask) << i;
  int gone = 0;
  for (std::uint16_t i = 101; i <= 108; ++i) {
    GlyphRef r = ref(i);
    // A lookup may answer from another rung, so a glyph counts as gone when it is missing or comes
    // back at a different size.
    gone += ladder->lookup(r, 5).rung_size != GlyphLadder::rung_size(5) ||
            ladder->lookup(r, 5).atlas == GlyphPlacement::kMissing;
  }
  EXPECT_EQ(gone, 4);
}

TEST_F(Ladder, ARefusedGlyphWaitsForTheGenerationToChange) {
  make(256);
  next_frame();
  // Wider than the atlas can ever be: deferred, then refused with nothing
  // to evict, so the generation stays.
  reply(key_at(42, 8), mask(300, 20));
  ladder->adopt();
  next_frame();
  EXPECT_EQ(ladder->take_stats().refused, 1u);
  const auto gen = ladder->generation();
  sent();
  // While the generation stands still, lookups of a refused key send nothing. Otherwise a glyph
  // that can never fit would be rasterised again and again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ladder->lookup(ref(42), 8).atlas, GlyphPlacement::kMissing);
  for (const auto& r : sent()) EXPECT_NE(r.key, key_at(42, 8));
  EXPECT_EQ(ladder->generation(), gen);
}

TEST_F(Ladder, PrefetchesThatDoNotFitVanishUrgentOnesWaitAFrame) {
  make(256);
  atlas->keep_texels = false;
  next_frame();
  for (std::uint16_t id = 1; id <= 16; ++id) reply(key_at(id, 6), mask(48, 48));
  ladder->adopt();
  EXPECT_EQ(ladder->take_stats().deferred, 0u);
  // All 16 places are taken. A prefetch without room is dropped and leaves no trace in the stats,
  // whereas the urgent reply after it is kept for another try.
  reply(key_at(100, 6), mask(48, 48), RasterPriority::Prefetch);
  ladder->adopt();
  auto st = ladder->take_stats();
  EXPECT_EQ(st.deferred, 0u);
  EXPECT_EQ(st.refused, 0u);
  reply(key_at(101, 6), mask(48, 48), RasterPriority::Urgent);
  ladder->adopt();
  EXPECT_EQ(ladder->take_stats().deferred, 1u);
}

TEST_F(Ladder, AGoneWorkerIsReportedOnce) {
  // Dropping the receiving end makes the ladder's sends fail, as they would after the worker had
  // exited.
  requests.reset();
  next_frame();
  testing::internal::CaptureStderr();
  for (std::uint16_t i = 0; i < 5; ++i) EXPECT_EQ(ladder->lookup(ref(i), 2).atlas, GlyphPlacement::kMissing);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[render-core] glyph ladder: the raster worker is gone -- glyphs not yet resident stay missing (reported "
            "once)\n");
  EXPECT_TRUE(ladder->worker_gone());
}

TEST_F(Ladder, ShortPixelDataIsDroppedNotRead) {
  next_frame();
  text_engine::RasterImage bad = mask(10, 10);
  // A 10 x 10 mask needs 100 bytes, so trusting the dimensions would read past the end of these
  // 50.
  bad.data.resize(50);
  testing::internal::CaptureStderr();
  reply(key_at(4, 2), bad);
  ladder->adopt();
  // Far below the 16 * 16 * 4 = 1024 bytes an image of side 16 needs.
  std::vector<std::uint8_t> few(10);
  EXPECT_EQ(ladder->image(77, 16, std::span<const std::uint8_t>(few)).atlas, GlyphPlacement::kMissing);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("dropped"), std::string::npos);
  EXPECT_TRUE(atlas->uploads.empty());
  EXPECT_EQ(ladder->lookup(ref(4), 2).atlas, GlyphPlacement::kMissing);
  EXPECT_EQ(ladder->take_stats().refused, 1u);
}

TEST_F(Ladder, ImagesStayInTheColourAtlas) {
  next_frame();
  // With no pixels and nothing resident there is nothing to show. Once the bytes have been
  // uploaded, the same call finds the image by its id and size.
  EXPECT_EQ(ladder->image(5, 16, std::nullopt).atlas, GlyphPlacement::kMissing);
  std::vector<std::uint8_t> px(16 * 16 * 4, 255);
  auto p = ladder->image(5, 16, std::span<const std::uint8_t>(px));
  EXPECT_EQ(p.atlas, GlyphPlacement::kColor);
  EXPECT_EQ(p.top, 16);
  EXPECT_EQ(p.w, 16);
  EXPECT_EQ(ladder->image(5, 16, std::nullopt), p);
  EXPECT_EQ(ladder->take_stats().resident, 1u);
}

}  // namespace
}  // namespace render_core
