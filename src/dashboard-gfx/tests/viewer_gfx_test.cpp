// Render-side image messages and the shared panel raster targets.
#include "dashboard-gfx/viewer_gfx.hpp"

#include <gtest/gtest.h>

#include "dashboard-gfx/renderer.hpp"
#include "gpu/noop.hpp"

namespace dashboard_gfx {
namespace {

// Runs image commands and panel raster target lookups against a device that does no real drawing,
// then checks the state they leave behind. The image tests follow one ViewerGfx through a sequence
// of puts and forgets, so each expected revision counts every command applied before it and the
// order of the steps matters. The raster target test instead reads the log of device calls kept in
// the shared hooks to tell a reused texture from a new one.
struct NoopDevice {
  std::shared_ptr<gpu::noop::Hooks> hooks = std::make_shared<gpu::noop::Hooks>();
  gpu::Device device;
  NoopDevice() {
    gpu::Instance inst = gpu::Instance::create_noop(hooks);
    auto adapter = inst.request_adapter({});
    device = *gpu::Device::request(*adapter, {});
  }
};

// Byte count and side are set independently, so a test can build a payload whose bytes do not
// match its side; the side travels in `tag`.
std::shared_ptr<const ImagePayload> payload(std::size_t bytes, std::uint32_t side, std::uint8_t fill) {
  auto p = std::make_shared<ImagePayload>();
  p->bytes.assign(bytes, fill);
  p->tag = side;
  return p;
}

TEST(ImageMessages, PutsForgetsAndRevisions) {
  NoopDevice d;
  ViewerGfx g(d.device, gpu::TextureFormat::Rgba8UnormSrgb, 4);
  // Seeded by hand so that the check after key 7 is forgotten has an entry to lose; with an empty
  // set it would pass trivially.
  g.image_cache.known.insert(7);
  g.image_cache.wanted.insert({7, 32});

  apply_command(g, command::ImagePut{7, payload(16, 2, 1)});
  auto second = payload(16, 2, 9);
  std::weak_ptr<const ImagePayload> watch = second;
  // Moved rather than copied: a reference left in `second` would keep the payload alive and
  // `watch` could not expire.
  apply_command(g, command::ImagePut{7, std::move(second)});
  ASSERT_EQ(g.images.images.size(), 1u);
  EXPECT_EQ(g.images.images.at(7).bytes, std::vector<std::uint8_t>(16, 9));
  EXPECT_EQ(g.images.revision, 2u);
  EXPECT_TRUE(watch.expired()) << "the shared payload is released once copied";

  // Forgetting an unknown key changes nothing but the revision.
  apply_command(g, command::ImageForget{99});
  EXPECT_EQ(g.images.images.size(), 1u);
  EXPECT_EQ(g.images.revision, 3u);

  apply_command(g, command::ImageForget{7});
  EXPECT_TRUE(g.images.images.empty());
  EXPECT_FALSE(g.image_cache.known.contains(7)) << "the image cache forgets the key too";
  EXPECT_EQ(g.images.revision, 4u);

  // A put with zero bytes stores an empty image.
  apply_command(g, command::ImagePut{5, payload(0, 0, 0)});
  ASSERT_TRUE(g.images.images.contains(5));
  EXPECT_TRUE(g.images.images.at(5).bytes.empty());
  EXPECT_FALSE(g.images.images.at(5).missing);

  EXPECT_FALSE(g.deck_snapshot_requested);
  apply_image_message(g, command::DeckSnapshot{});
  EXPECT_TRUE(g.deck_snapshot_requested);
  // Read after the snapshot message, so the comparison covers the Poke alone.
  const std::uint64_t before = g.images.revision;
  apply_image_message(g, command::Poke{});
  EXPECT_EQ(g.images.revision, before) << "other kinds are ignored";
}

TEST(ImageMessages, ShortBytesAreKeptAsMissingAndLoggedOnce) {
  NoopDevice d;
  ViewerGfx g(d.device, gpu::TextureFormat::Rgba8UnormSrgb, 4);
  ::testing::internal::CaptureStderr();
  // A side of 2 needs 2 x 2 x 4 = 16 bytes, so 15 is one short. The repeat raises the revision
  // again but must not log again.
  apply_command(g, command::ImagePut{3, payload(15, 2, 1)});
  apply_command(g, command::ImagePut{3, payload(15, 2, 1)});
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(g.images.images.contains(3));
  EXPECT_TRUE(g.images.images.at(3).missing);
  EXPECT_TRUE(g.images.images.at(3).bytes.empty()) << "short bytes are never kept to be read";
  EXPECT_EQ(g.images.revision, 2u);
  std::size_t lines = 0;
  for (std::size_t at = log.find("kept as missing"); at != std::string::npos; at = log.find("kept as missing", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
  // A side whose byte count overflows 64 bits is short, not wrapped.
  EXPECT_FALSE(image_bytes_cover(16, 0xFFFFFFFFu));
  EXPECT_TRUE(image_bytes_cover(16, 2));
  EXPECT_FALSE(image_bytes_cover(15, 2));
  // A good put clears the missing state.
  apply_command(g, command::ImagePut{3, payload(16, 2, 1)});
  EXPECT_FALSE(g.images.images.at(3).missing);
}

TEST(PanelRasterTargets, SharedBySizeAndSideOfOne) {
  NoopDevice d;
  std::vector<PanelRasterTarget> cache;
  const auto fmt = gpu::TextureFormat::Rgba8UnormSrgb;
  EXPECT_EQ(panel_raster_target(cache, d.device, fmt, 800, 600, 1.0f), 0u);
  // Scales 1.0 and 0.5 fall on the same side of one and share entry 0, so only one texture is
  // created.
  EXPECT_EQ(panel_raster_target(cache, d.device, fmt, 800, 600, 0.5f), 0u);
  EXPECT_EQ(d.hooks->count("create_texture \"panel raster msaa\" 800x600"), 1u);
  EXPECT_TRUE(static_cast<bool>(cache[0].msaa.get()));

  EXPECT_EQ(panel_raster_target(cache, d.device, fmt, 800, 600, 2.0f), 1u);
  EXPECT_FALSE(static_cast<bool>(cache[1].msaa.get())) << "supersampled rasters get no texture";
  // Scales 2.0 and 3.0 likewise share entry 1, which holds no texture; the creation count
  // therefore stays at one after four lookups at 800x600.
  EXPECT_EQ(panel_raster_target(cache, d.device, fmt, 800, 600, 3.0f), 1u);
  EXPECT_EQ(d.hooks->count("panel raster msaa"), 1u);

  EXPECT_EQ(panel_raster_target(cache, d.device, fmt, 640, 480, 1.0f), 2u);
  EXPECT_EQ(cache.size(), 3u);
  // The lookup itself does not stamp a use on a new entry.
  EXPECT_EQ(cache[2].last_use, 0u);
  EXPECT_EQ(d.hooks->count("create_texture \"panel raster msaa\" 640x480"), 1u);
}

}  // namespace
}  // namespace dashboard_gfx
