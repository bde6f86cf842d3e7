// The idle-time warm-up: its steps draw with every pipeline a first
// secondary-window body and a first deck slide draw with (on the recording
// device), so those frames find the code the driver built at the warm-up's
// draws; on llvmpipe its steps run without a GL error, its offscreen target
// goes with the last step, and the host's images and previews are left as
// they were.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/channel.hpp"
#include "body-picture/body_picture.hpp"
#include "dashboard-gfx/body_draw.hpp"
#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/deck.hpp"
#include "dashboard-gfx/deck_packet.hpp"
#include "dashboard-gfx/glyph_quads.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "dashboard-gfx/warm_up.hpp"
#include "dashboard-scene/scene.hpp"
#include "gl_target.hpp"
#include "gpu/gauge.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "gpu/testing/noop_device_test.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "viewer_gfx_fixture.hpp"

namespace dashboard_gfx {
namespace warm_up_test {

namespace ds = dashboard_scene;

constexpr auto kFormat = gpu::TextureFormat::Rgba8UnormSrgb;
constexpr std::uint32_t kW = 320, kH = 200;

std::uint64_t programs() { return gpu::program_gauge().items(); }

// The frames a warm-up stands in for, drawn on the fixture's device.
template <class DeviceTest>
class WarmUpFrames : public DeviceTest {
 protected:
  virtual gpu::Device& dev() = 0;

  void SetUp() override {
    shared_ = testing::viewer_gfx_with_ladder(dev(), kFormat, 4, requests_, replies_);
    target_ = std::make_unique<testing::GlTarget>(dev(), kW, kH, 4, kFormat);
  }
  void TearDown() override {
    target_.reset();
    shared_.reset();
  }

  void run_all(WarmUp& warm) {
    for (int i = 0; i < 16 && warm.step(); ++i) {
    }
    ASSERT_TRUE(warm.done());
  }

  BuilderContext ctx() { return BuilderContext{dev(), target_->msaa_view, target_->depth_view, kW, kH}; }

  // The first frame of a body window, as `record_body_frame` draws it with
  // the window's fresh drawing state: rects, a coloured quad and an image
  // of the host's table in both layers' passes, then text.
  void first_body_frame() {
    auto picture = std::make_shared<body_picture::BodyPicture>();
    picture->width = kW;
    picture->height = kH;
    render_core::Mesh m;
    m.push_quad({10, 10, 100, 40}, {6, 6, 6, 6}, {0.3f, 0.3f, 0.9f, 1});
    picture->first.rects = m.vertices;
    picture->first.quads.push_back(body_picture::BodyQuad::coloured({120, 10, 40, 40}, {4, 4, 4, 4}, {1, 0, 0, 1}));
    picture->second.rects = m.vertices;
    picture->second.opacity = 0.4f;
    // An image of the host's table (an avatar's kind).
    auto payload = std::make_shared<ImagePayload>();
    payload->bytes.assign(16 * 16 * 4, 0x80);
    payload->tag = 16;
    image_put(shared_->images, 77, payload);
    body_picture::BodyQuad image;
    const float r[4] = {170, 10, 32, 32};
    std::memcpy(image.rect, r, sizeof r);
    std::memcpy(image.visible, r, sizeof r);
    image.colour[3] = 1;
    image.image = 77;
    image.textured = 1;
    picture->first.quads.push_back(image);
    SheetFrame frame;
    frame.width = kW;
    frame.height = kH;
    frame.picture = picture;
    std::shared_ptr<BodyDraw> body;
    auto enc = dev().create_command_encoder("first body");
    record_body_frame(*shared_, body, frame, ctx(), enc, std::nullopt);
    dev().submit(std::move(enc));
    // Its text: the body's glyph layer (made at its first text upload).
    GlyphQuadLayer text(dev(), kFormat, 4, "body text");
    GlyphQuad q{};
    q.box[2] = q.box[3] = 4;
    q.clip[2] = kW;
    q.clip[3] = kH;
    q.texels[2] = q.texels[3] = 4;
    q.colour = 0xFFFFFFFFu;
    q.kind = GlyphQuad::kExact;
    text.upload(*shared_->ladder, {&q, 1}, kW, kH);
    auto enc2 = dev().create_command_encoder("first body text");
    auto pass = begin_cleared_pass(enc2, ctx(), {0, 0, 0, 1}, "text", std::nullopt);
    text.draw(pass, *shared_->ladder);
    pass.end();
    dev().submit(std::move(enc2));
    dev().poll(true);
  }

  // The first frame of a slide switch on a window's sheet: a slide card
  // recorded and pushed in over the surface's capture.
  void first_deck_frame(Sheet& sheet) {
    ds::CardsScene scene;
    scene.window.width = kW;
    scene.window.height = kH;
    scene.window.scale = 1;
    scene.window.area = {0, 0, float(kW), float(kH)};
    scene.stage.rect = {0, 0, float(kW), float(kH)};
    scene.picture = 1;
    scene.foreign_stage = ds::ForeignStage{true, {0.2f, 0.2f, 0.2f}};
    auto enc = dev().create_command_encoder("first deck");
    record_dashboard_frame(*shared_, sheet, scene, 0, ctx(), enc, target_->msaa_view);
    const auto [view, slot] = sheet.deck_snapshot.ensure(dev(), kW, kH, kFormat, sheet.deck_quads);
    sheet.snapshot_slot = slot;
    const gpu::ColorAttachment ca{.view = target_->msaa_view, .resolve_target = view, .load = gpu::LoadOp::Load,
                                  .store = gpu::StoreOp::Store};
    enc.begin_render_pass({.label = "deck snapshot", .color_attachments = {&ca, 1}}).end();
    render_core::Mesh m;
    m.push_quad({0, 0, 200, 60}, {0, 0, 0, 0}, {1, 1, 1, 1});
    ds::DrawList list;
    for (const auto& v : m.vertices) {
      ds::DrawVertex dv;
      std::memcpy(dv.f.data(), &v, sizeof v);
      list.base_vertices.push_back(dv);
    }
    list.width = kW - 40;
    list.height = kH;
    list.generation = 1;
    DeckPacket p;
    p.area = {40, 0, float(kW - 40), float(kH)};
    p.items.push_back(DeckPacketItem{{0, 0, float(kW), float(kH)}, 0, {}});
    p.items.push_back(DeckPacketItem{{40, 0, float(kW - 40), float(kH)}, 1, ds::Body::make(std::move(list))});
    ds::DeckMotion motion;
    motion.slides = {ds::Slide{0, 0.0f, 1.0f}, ds::Slide{1, 100.0f, 1.0f}};
    motion.tween = ds::Tween{0, 320, 0.0f, 1.0f, ds::kSmootherstep};
    motion.current = 1;
    motion.width = kW - 40;
    p.motion = motion;
    const DeckInput deck = deck_input(p);
    const FrameResult r = record_dashboard_frame(*shared_, sheet, scene, 100, ctx(), enc, target_->msaa_view, &deck);
    EXPECT_EQ(r.deck_recorded, 1u);
    dev().submit(std::move(enc));
    dev().poll(true);
  }

  std::unique_ptr<ViewerGfx> shared_;
  base::Receiver<render_core::RasterRequest> requests_;
  base::Sender<render_core::RasterReply> replies_;
  std::unique_ptr<testing::GlTarget> target_;
};

class WarmUpGl : public WarmUpFrames<gpu_testing::GlDeviceTest> {
 protected:
  gpu::Device& dev() override { return *device_; }
};

// On the recording device: which pipelines draw.
class WarmUpNoop : public WarmUpFrames<gpu_testing::NoopDeviceTest> {
 protected:
  gpu::Device& dev() override { return device; }

  // The pipelines that drew since the log's line `from` (a pipeline set
  // and followed by a draw before the next set).
  std::set<std::string> drawn_since(std::size_t from) const {
    std::set<std::string> out;
    std::string current;
    for (std::size_t i = from; i < hooks->log.size(); ++i) {
      const std::string& l = hooks->log[i];
      if (l.rfind("set_pipeline \"", 0) == 0) current = l.substr(14, l.size() - 15);
      if ((l.rfind("draw ", 0) == 0 || l.rfind("draw_indexed ", 0) == 0) && !current.empty()) out.insert(current);
    }
    return out;
  }
};

// Every pipeline a first body frame (rects, quads, images, text) and a
// first deck frame (the slide's card and the strip over the capture) draw
// with has drawn in the warm-up: the later frames find its code built.
TEST_F(WarmUpNoop, DrawsWithEveryPipelineAFirstBodyAndDeckFrameDraw) {
  ensure_direct_set(*shared_, nullptr, true, false);
  WarmUp warm(*shared_, 1600, 900);
  const std::size_t warm_from = hooks->log.size();
  run_all(warm);
  const std::set<std::string> warmed = drawn_since(warm_from);
  const std::size_t body_from = hooks->log.size();
  first_body_frame();
  const std::set<std::string> body = drawn_since(body_from);
  EXPECT_GE(body.size(), 3u) << "control: the body frame draws rects, quads and text";
  Sheet sheet(*shared_);
  const std::size_t deck_from = hooks->log.size();
  first_deck_frame(sheet);
  const std::set<std::string> deck = drawn_since(deck_from);
  EXPECT_FALSE(deck.empty());
  for (const std::string& p : body) EXPECT_TRUE(warmed.contains(p)) << "the body's \"" << p << "\" is not warmed";
  for (const std::string& p : deck) EXPECT_TRUE(warmed.contains(p)) << "the deck's \"" << p << "\" is not warmed";
}

TEST_F(WarmUpGl, StepsRunInOrderAndTheTargetGoesWithTheLast) {
  WarmUp warm(*shared_, 1600, 900);
  EXPECT_FALSE(warm.holds_target()) << "nothing is made before the first step";
  const WarmStep order[] = {WarmStep::BodyRects,    WarmStep::CardImage,  WarmStep::SnapshotImage,
                            WarmStep::DeckSlide,    WarmStep::BodyText,   WarmStep::PreviewImage,
                            WarmStep::TableImage,   WarmStep::Release};
  for (const WarmStep s : order) {
    ASSERT_EQ(warm.next(), s);
    warm.step();
    if (s != WarmStep::Release) {
      EXPECT_TRUE(warm.holds_target());
    }
  }
  EXPECT_TRUE(warm.done());
  EXPECT_FALSE(warm.holds_target());
  EXPECT_FALSE(warm.step()) << "a finished warm-up does nothing more";
  EXPECT_EQ(dev().error_count(), 0u);
}

TEST_F(WarmUpGl, WhatStaysAfterItIsSmallerThanItsTarget) {
  dev().poll(true);
  const std::uint64_t before = gpu::texture_gauge().bytes();
  {
    WarmUp warm(*shared_, 1600, 900);
    warm.step();
    dev().poll(true);
    // The multisampled colour and depth of the target at least.
    EXPECT_GE(gpu::texture_gauge().bytes() - before,
              std::uint64_t(warm.target_width()) * warm.target_height() * 4 * 4 * 2);
    run_all(warm);
    dev().poll(true);
    // What the body's image quads uploaded (one small image) may stay; the
    // target, the bound pictures and the deck's cards and capture do not.
    EXPECT_LT(gpu::texture_gauge().bytes() - before, std::uint64_t(WarmUp::kSide) * WarmUp::kSide * 4);
  }
}

TEST_F(WarmUpGl, LeavesTheHostsImagesAndPreviewsAlone) {
  const std::uint64_t revision = shared_->images.revision;
  const std::size_t images = shared_->images.images.size(), previews = shared_->previews.size();
  WarmUp warm(*shared_, 1600, 900);
  run_all(warm);
  EXPECT_EQ(shared_->images.revision, revision) << "a moved revision redraws every image quad";
  EXPECT_EQ(shared_->images.images.size(), images);
  EXPECT_EQ(shared_->previews.size(), previews);
}

// The rasteriser builds a sampling pipeline's code per texture side that is
// or is not a power of two: the warm-up's stand-ins keep that of the side
// they stand for.
TEST(WarmSide, KeepsWhetherTheSideIsAPowerOfTwo) {
  const std::pair<std::uint32_t, bool> cases[] = {{1, true},     {16, true},    {256, true},  {1024, true},
                                                  {900, false},  {1536, false}, {1600, false}, {1792, false},
                                                  {0, false}};
  for (const auto& [side, pot] : cases) {
    const std::uint32_t w = warm_side(side);
    EXPECT_EQ((w & (w - 1)) == 0, pot) << side;
    EXPECT_LE(w, 32u) << side;
  }
}

// Nothing of a window's: no surface frame is acquired or presented, and
// every pass draws into the warm-up's own target or its own sheet's cards.
TEST_F(WarmUpNoop, DrawsIntoItsOwnTargetsOnly) {
  WarmUp warm(*shared_, 1600, 900);
  const std::size_t from = hooks->log.size();
  run_all(warm);
  std::size_t passes = 0;
  for (std::size_t i = from; i < hooks->log.size(); ++i) {
    const std::string& l = hooks->log[i];
    EXPECT_EQ(l.find("acquire surface"), std::string::npos) << l;
    EXPECT_EQ(l.find("present surface"), std::string::npos) << l;
    if (l.rfind("pass ", 0) != 0) continue;
    ++passes;
    const bool own = l.find("colour \"warm-up colour\"") != std::string::npos ||
                     l.find("colour \"deck card msaa\"") != std::string::npos;
    EXPECT_TRUE(own) << l;
  }
  EXPECT_GE(passes, 6u);
}

// The capture stands in for a 1600 x 900 surface (neither side a power of
// two), and so do the target it is resolved from and the deck's capture;
// the slide card for its allocation, 1792 x 1024, and so does the deck's
// own slide card (768 x 256).
TEST_F(WarmUpNoop, BindsAndResolvesPicturesOfTheMainWindowsKinds) {
  WarmUp warm(*shared_, 1600, 900);
  run_all(warm);
  EXPECT_EQ(hooks->count("create_texture \"warm-up capture\" 24x24 Rgba8UnormSrgb"), 1u);
  EXPECT_EQ(hooks->count("create_texture \"warm-up card\" 24x16 Rgba8UnormSrgb"), 1u);
  EXPECT_EQ(hooks->count("create_texture \"warm-up colour\" 24x24 Rgba8UnormSrgb x4"), 1u);
  EXPECT_EQ(hooks->count("create_texture \"deck dashboard snapshot\" 24x24"), 1u);
  EXPECT_EQ(hooks->count("create_texture \"deck card msaa\" 768x256"), 1u);
}

}  // namespace warm_up_test
}  // namespace dashboard_gfx
