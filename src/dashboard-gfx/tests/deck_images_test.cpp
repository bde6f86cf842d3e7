// Image quads on the render side, on the recording back end: a deck card
// draws its recording's images from the image table (none while the table
// lacks the tile, and the card is drawn again once it lands, but not for
// another key's change when it draws no images), and the viewer's overlay
// layers (the modal layer) and the flat dashboard (a hub tab's avatars in a
// dashboard pane) draw theirs the same way, and the cards on the stage draw
// theirs through their pose, as bitmap ops of their content records.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/deck.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "viewer_gfx_fixture.hpp"
#include "viewer_scene.hpp"

namespace dashboard_gfx {
namespace {

namespace ds = dashboard_scene;
constexpr std::uint64_t kAlex = 0xA1E7, kOther = 0x07E2;

using testing::photo;
std::shared_ptr<const ImagePayload> tile(std::uint32_t side) { return testing::photo_tile(side); }

struct DeckImagesNoop : testing::ViewerGfxNoop {
  std::uint32_t record(const DeckInput& deck) {
    auto enc = device.create_command_encoder("deck");
    const std::uint32_t n = record_deck_cards(*shared, *sheet, deck, 1, enc);
    device.submit(std::move(enc));
    EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
    return n;
  }
  // One dashboard frame of `scene` on the window's targets.
  void frame(const ds::CardsScene& scene) {
    ensure_direct_set(*shared, nullptr, false, false, reports);
    const BuilderContext ctx{device, colour, depth, 1600, 900};
    auto enc = device.create_command_encoder("frame");
    record_dashboard_frame(*shared, *sheet, scene, 0, ctx, enc, colour, nullptr);
    device.submit(std::move(enc));
    EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
  }
  DeckCardGpu& card(std::uint64_t key) {
    auto it = std::find_if(sheet->deck_cards.begin(), sheet->deck_cards.end(),
                           [&](const std::unique_ptr<DeckCardGpu>& c) { return c->key == key; });
    EXPECT_NE(it, sheet->deck_cards.end());
    return **it;
  }
};

TEST_F(DeckImagesNoop, ACardDrawsItsPhotosOnceTheirTilesLand) {
  ds::DrawList with = testing::dashboard_list(1, 300, 200);
  // The photo with its presence dot (a fill over its corner) after it.
  const ds::DrawImage dot{0, {40, 40, 10, 10}, {40, 40, 10, 10}, {5, 5, 5, 5}, {0, 0.6f, 0, 1}};
  with.base_images = {photo(kAlex, 10, 10), dot};
  with.overlay_images = {photo(kAlex, 60, 10), photo(kOther, 110, 10)};
  const ds::DrawList without = testing::dashboard_list(2, 300, 200);
  DeckInput deck;
  deck.viewer = {0, 0, 1600, 900};
  deck.entries.push_back({1, {0, 0, 300, 200}, &with, {1, 1, 1}});
  deck.entries.push_back({2, {320, 0, 300, 200}, &without, {1, 1, 1}});

  EXPECT_EQ(record(deck), 2u);
  EXPECT_EQ(card(1).images_a.quads(), 1u) << "no tile yet: the fill beneath shows, the dot draws";
  EXPECT_EQ(record(deck), 0u) << "nothing moved";

  image_put(shared->images, kAlex, tile(40));
  EXPECT_EQ(record(deck), 1u) << "the card with photos is drawn again, the other kept";
  EXPECT_EQ(card(1).images_a.quads(), 2u);
  EXPECT_EQ(card(1).images_b.quads(), 1u) << "the overlay half's other photo is still missing";
  const auto& v = card(1).images_a.renderer().vertices();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0].pos[0], 10.0f) << "the photo at its recorded rect, first";
  EXPECT_EQ(v[6].pos[0], 40.0f) << "the dot after it, over it";
  EXPECT_FLOAT_EQ(v[6].color[1], 0.6f);
  EXPECT_EQ(record(deck), 0u);

  // A tile short of its side is kept as missing: nothing drawn from it.
  image_put(shared->images, kOther, std::make_shared<ImagePayload>(ImagePayload{{1, 2, 3}, 40}));
  EXPECT_EQ(record(deck), 1u);
  EXPECT_EQ(card(1).images_b.quads(), 1u);
  image_put(shared->images, kOther, tile(40));
  EXPECT_EQ(record(deck), 1u);
  EXPECT_EQ(card(1).images_b.quads(), 2u);
}

TEST_F(DeckImagesNoop, TheModalLayerDrawsItsPhotosFromTheImageTable) {
  testing::CylinderOptions o;
  o.cards = 0;
  ds::CardsScene scene = testing::cylinder_scene(o);
  ds::DrawList dialogs;
  dialogs.width = 1600;
  dialogs.height = 900;
  dialogs.generation = 1;
  dialogs.base_images = {photo(kAlex, 400, 300), photo(kOther, 400, 340)};
  std::erase_if(scene.tagged, [](const ds::TaggedBody& t) { return t.tag == 7; });
  scene.tagged.push_back(ds::TaggedBody{7, ds::Body::make(std::move(dialogs))});
  frame(scene);
  ASSERT_EQ(sheet->overlay_images.size(), 8u);
  EXPECT_EQ(sheet->overlay_images[5].quads(), 0u);
  image_put(shared->images, kAlex, tile(40));
  frame(scene);
  EXPECT_EQ(sheet->overlay_images[5].quads(), 1u) << "the landed tile draws; the missing one does not";
  image_forget(shared->images, shared->image_cache, kAlex);
  frame(scene);
  EXPECT_EQ(sheet->overlay_images[5].quads(), 0u) << "a forgotten tile is no longer drawn";
}

// The open dashboard's own pictures: a hub tab in one of its panes names
// its people's avatars by key; the tile is drawn from the image table over
// the fill beneath it once it landed, in both halves (panes and overlays),
// and a forgotten tile is no longer drawn.
TEST_F(DeckImagesNoop, TheFlatDashboardDrawsItsPhotosFromTheImageTable) {
  testing::CylinderOptions o;
  o.cards = 0;
  ds::CardsScene scene = testing::cylinder_scene(o);
  ds::DrawList flat = testing::dashboard_list(4, 800, 426, 1);
  const ds::DrawImage dot{0, {440, 130, 10, 10}, {440, 130, 10, 10}, {5, 5, 5, 5}, {0, 0.6f, 0, 1}};
  flat.base_images = {photo(kAlex, 410, 100), dot};
  flat.overlay_images = {photo(kOther, 600, 100)};
  scene.flat_body = ds::Body::make(std::move(flat));
  scene.tagged.push_back(ds::TaggedBody{2, ds::Body::make(testing::dashboard_list(5, 10, 10))});
  frame(scene);
  EXPECT_EQ(sheet->flat_images_a.quads(), 1u) << "no tile yet: the fill beneath shows, the dot draws";
  EXPECT_EQ(sheet->flat_images_b.quads(), 0u);
  image_put(shared->images, kAlex, tile(40));
  frame(scene);
  ASSERT_EQ(sheet->flat_images_a.quads(), 2u) << "the landed tile draws over the dashboard's rects";
  const auto& v = sheet->flat_images_a.renderer().vertices();
  EXPECT_EQ(v[0].pos[0], 410.0f) << "the photo at its recorded rect, first";
  EXPECT_EQ(v[6].pos[0], 440.0f) << "the dot after it, over it";
  EXPECT_EQ(sheet->flat_images_b.quads(), 0u) << "the overlay half's tile is still missing";
  image_put(shared->images, kOther, tile(40));
  frame(scene);
  EXPECT_EQ(sheet->flat_images_b.quads(), 1u);
  image_forget(shared->images, shared->image_cache, kAlex);
  frame(scene);
  EXPECT_EQ(sheet->flat_images_a.quads(), 1u) << "a forgotten tile is no longer drawn; the dot still is";
}

// The same dashboard's card on the stage (a hub tab in a pane) draws its
// photos through the card's pose: bitmap ops of its content record, drawn
// over its rects from the image table at the rung they are drawn at, each
// before the fill painted over it. None while the table lacks the tile (the
// fill beneath shows); the record is made again when the tile lands, goes,
// or is put anew (and the new picture is drawn, not the old one's atlas
// placement); a card that draws no photos is not made again for any of it.
TEST_F(DeckImagesNoop, TheStagesCardsDrawTheirPhotosFromTheImageTable) {
  testing::CylinderOptions o;
  o.cards = 2;
  ds::CardsScene scene = testing::cylinder_scene(o);
  ds::DrawList with = testing::dashboard_list(0);
  const ds::DrawImage dot{0, {130, 130, 10, 10}, {130, 130, 10, 10}, {5, 5, 5, 5}, {0, 0.6f, 0, 1}};
  with.base_images = {photo(kAlex, 100, 100), dot};
  scene.cards[0].layer0 = ds::Body::make(std::move(with));
  auto content = [&](std::size_t card) -> const RecordCache& { return sheet->cards[card]->records[0]; };
  // The content record's quads that lie on the box at x (its pieces, cut at
  // the card's stations), all of `kind`; their count.
  auto pieces = [&](float x, std::uint32_t kind) {
    std::vector<const QuadInstance*> out;
    for (const QuadInstance& q : content(0).quads)
      if (q.bx[0] == x) {
        EXPECT_EQ(q.kind, kind) << x;
        out.push_back(&q);
      }
    return out;
  };
  auto first_index = [&](float x) {
    const auto& qs = content(0).quads;
    return std::find_if(qs.begin(), qs.end(), [&](const QuadInstance& q) { return q.bx[0] == x; }) - qs.begin();
  };

  frame(scene);
  ASSERT_TRUE(content(0).recorded && content(1).recorded);
  const std::uint64_t plain = content(1).bytes_uploaded;
  EXPECT_TRUE(pieces(100, 2).empty()) << "no tile yet: the fill beneath shows";
  EXPECT_FALSE(pieces(130, 0).empty()) << "the dot draws";

  image_put(shared->images, kAlex, tile(40));
  frame(scene);
  const auto drawn = pieces(100, 2);
  ASSERT_FALSE(drawn.empty()) << "the landed tile draws on the card";
  const QuadInstance& q = *drawn.front();
  EXPECT_EQ(q.bx[2], 36.0f);
  EXPECT_EQ(q.bx[3], 36.0f);
  EXPECT_EQ(q.color, 0xFFFFFFFFu) << "untinted, opaque";
  EXPECT_EQ(q.radii[0], 12.0f);
  EXPECT_GT(q.uv[2], 0) << "a colour-page placement";
  EXPECT_EQ(q.uv[2], q.uv[3]);
  const std::array<std::uint16_t, 4> landed{q.uv[0], q.uv[1], q.uv[2], q.uv[3]};
  EXPECT_LT(first_index(100), first_index(130)) << "the dot after the photo, over it";
  EXPECT_EQ(content(1).bytes_uploaded, plain) << "the card without photos is not made again";

  image_put(shared->images, kAlex, testing::photo_tile(40, 0x30));
  frame(scene);
  const auto again = pieces(100, 2);
  ASSERT_FALSE(again.empty());
  EXPECT_NE((std::array<std::uint16_t, 4>{again.front()->uv[0], again.front()->uv[1], again.front()->uv[2],
                                  again.front()->uv[3]}),
            landed)
      << "a photo put anew is drawn from its own placement";

  image_forget(shared->images, shared->image_cache, kAlex);
  frame(scene);
  EXPECT_TRUE(pieces(100, 2).empty()) << "a forgotten tile is no longer drawn";
  EXPECT_FALSE(pieces(130, 0).empty()) << "the dot still is";
  EXPECT_EQ(content(1).bytes_uploaded, plain);
}

}  // namespace
}  // namespace dashboard_gfx
