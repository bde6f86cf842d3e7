// A slide's layer quads in the deck's recording: each picture the slide
// paints (a person's photo) lands in its picture with the image's key, its
// rect and visible part, radii and alpha, and a presence dot painted over
// it follows it as coloured quads, in paint order; body quads apart from
// overlay quads; a picture clipped away records nothing; a paint with no
// picture records no layer quads; a repaint replaces them rather than
// adding to them.
#include <gtest/gtest.h>

#include "document-host/deck/deck.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"

namespace document_host {
namespace {

using dashboard_scene::DrawImage;

constexpr std::uint64_t kPhoto = 0xA11CE, kHidden = 0xB0B, kOverlay = 0xC0C0A;

// A slide with an avatar: its fill, then its photo over it; in the
// overlay, a faded photo.
class AvatarSlide : public HostedPane {
 public:
  void set_bounds(float, float, const HeaderMetrics&, Fonts&) override {}
  void paint(ui_paint::UiPainter& p, ui_paint::Rect, float, Fonts&) override {
    ++paints;
    const ui_paint::Rect tile{20, 30, 36, 36};
    p.fill_rounded_rect_uniform(tile, 12, ui_paint::Rgba{90, 120, 200, 1});
    // Cut by the caller's clip at y = 48: the visible part is the top half.
    p.image(kPhoto, tile, ui_paint::Rect{0, 0, 400, 48}, 12, 1);
    // Wholly outside its clip: nothing to draw.
    p.image(kHidden, ui_paint::Rect{100, 100, 36, 36}, ui_paint::Rect{0, 0, 50, 50}, 12, 1);
    // The presence dot over the photo's corner: a layer shape after it.
    p.layer_bordered_rounded_rect({48, 58, 10, 10}, 1, {5, 5, 5, 5}, ui_paint::Rgba{255, 255, 255, 1},
                                  ui_paint::Rgba{0, 200, 0, 1});
  }
  void paint_overlay(ui_paint::UiPainter& p, ui_paint::Rect rect, Fonts&) override {
    if (!overlay_photo) {
      // Without a picture a layer fill records no layer quad.
      p.layer_fill_rounded_rect({200, 10, 24, 24}, {4, 4, 4, 4}, ui_paint::Rgba{0, 0, 0, 1});
      return;
    }
    p.set_opacity(0.5f);
    p.image(kOverlay, ui_paint::Rect{200, 10, 24, 24}, rect, 8, 0.8f);
  }
  bool overlay_photo = true;
  bool needs_paint() override { return repaint; }
  int paints = 0;
  bool repaint = false;
};

class DeckImages : public ::testing::Test {
 protected:
  DeckImages() {
    auto s = std::make_unique<AvatarSlide>();
    slide = s.get();
    deck.push(std::move(s));
    deck.set_rect(ui_paint::Rect{0, 0, 800, 600}, 1.0f, ctx);
    deck.navigate(1);
    deck.capture_landed(800, 600);
    now += 1000;
    deck.tick(0.016f);
  }
  const dashboard_scene::DrawList& picture() {
    frame = deck.frame(ctx);
    EXPECT_TRUE(frame.has_value());
    EXPECT_EQ(frame->items.size(), 1u);
    return *frame->items.at(0).picture;
  }

  double now = 1000;
  ui_icons::IconSet icons = ui_icons::IconSet::build();
  DeckCtx ctx{::test_fonts(), icons};
  Deck deck{std::make_shared<const ui_paint::Theme>(ui_paint::Theme::light()), false, [this] { return now; }};
  AvatarSlide* slide = nullptr;
  std::optional<DeckFrame> frame;
};

TEST_F(DeckImages, TheSlidesPhotosLandInItsPictureWithKeyRectAndClip) {
  ASSERT_TRUE(deck.settled_on_slide());
  const dashboard_scene::DrawList& p = picture();
  ASSERT_EQ(p.base_images.size(), 3u) << "the photo and its dot; the clipped-away image records nothing";
  const DrawImage& photo = p.base_images[0];
  EXPECT_EQ(photo.image, kPhoto);
  EXPECT_EQ(photo.rect, (std::array<float, 4>{20, 30, 36, 36}));
  EXPECT_EQ(photo.visible, (std::array<float, 4>{20, 30, 36, 18}));
  EXPECT_EQ(photo.radii, (std::array<float, 4>{12, 12, 12, 12}));
  EXPECT_EQ(photo.colour, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_FALSE(p.base_vertices.empty()) << "the fill beneath stays in the rect vertices";
  // The dot over the photo: its white border, then its green inset fill.
  const DrawImage& ring = p.base_images[1];
  const DrawImage& dot = p.base_images[2];
  EXPECT_EQ(ring.image, 0u);
  EXPECT_EQ(ring.rect, (std::array<float, 4>{48, 58, 10, 10}));
  EXPECT_EQ(ring.colour, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(dot.image, 0u);
  EXPECT_EQ(dot.rect, (std::array<float, 4>{49, 59, 8, 8}));
  EXPECT_EQ(dot.radii, (std::array<float, 4>{4, 4, 4, 4}));
  EXPECT_EQ(dot.colour[0], 0.0f);
  EXPECT_GT(dot.colour[1], 0.5f) << "linear green";
  ASSERT_EQ(p.overlay_images.size(), 1u);
  EXPECT_EQ(p.overlay_images[0].image, kOverlay);
  EXPECT_EQ(p.overlay_images[0].rect, (std::array<float, 4>{200, 10, 24, 24}));
  EXPECT_FLOAT_EQ(p.overlay_images[0].colour[3], 0.4f) << "the painter's opacity multiplies the image's alpha";
}

TEST_F(DeckImages, ARepaintReplacesTheImages) {
  const std::uint64_t first = picture().generation;
  frame.reset();  // the render side let go of the picture
  slide->repaint = true;
  const dashboard_scene::DrawList& p = picture();
  EXPECT_GT(p.generation, first);
  EXPECT_EQ(slide->paints, 2);
  EXPECT_EQ(p.base_images.size(), 3u);
  EXPECT_EQ(p.overlay_images.size(), 1u);
}

TEST_F(DeckImages, APaintWithoutPicturesRecordsNoLayerQuads) {
  slide->overlay_photo = false;
  const dashboard_scene::DrawList& p = picture();
  EXPECT_EQ(p.base_images.size(), 3u);
  EXPECT_TRUE(p.overlay_images.empty());
}

}  // namespace
}  // namespace document_host
