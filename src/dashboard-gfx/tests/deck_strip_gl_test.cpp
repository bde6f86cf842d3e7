// The deck of slides drawn over a dashboard frame on llvmpipe: the surface
// is captured into the snapshot texture, then a frame poses the captured
// surface and a slide's picture at a time half-way through the motion. The
// push picture is compared with tests/data/deck-strip-push.png (a pattern
// that shows only where the pixels moved, so it stays with this test and
// not under docs/); both motions are probed where the captured surface,
// the slide and the uncovered rail must show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/deck_packet.hpp"
#include "gl_target.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "render-core/mesh.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dashboard_gfx {
// A named namespace: the tests of this target share one unity build.
namespace deck_strip_test {

namespace ds = dashboard_scene;

constexpr std::uint32_t kW = 1600, kH = 900;
constexpr auto kFormat = gpu::TextureFormat::Rgba8UnormSrgb;
constexpr float kRail = 80;  // the deck covers the window right of this
constexpr double kStart = 1000, kPushMs = 320, kFadeMs = 260;

std::array<float, 4> linear(std::uint32_t rgb) {
  auto c = [&](int shift) { return std::pow(static_cast<float>((rgb >> shift) & 0xFF) / 255.0f, 2.2f); };
  return {c(16), c(8), c(0), 1};
}

ds::DrawVertex draw_vertex(const render_core::MeshVertex& v) {
  ds::DrawVertex out;
  std::memcpy(out.f.data(), &v, sizeof v);
  return out;
}

ds::DrawList rects(std::initializer_list<std::pair<render_core::Rect, std::uint32_t>> boxes, float w, float h) {
  render_core::Mesh m;
  for (const auto& [r, rgb] : boxes) m.push_quad(r, {0, 0, 0, 0}, linear(rgb));
  ds::DrawList list;
  for (const auto& v : m.vertices) list.base_vertices.push_back(draw_vertex(v));
  list.width = w;
  list.height = h;
  list.generation = 1;
  return list;
}

// A scene that only clears its stage, with an optional layer-0 record
// (kind 0 of the overlay pass).
ds::CardsScene stage_scene(std::uint32_t clear, std::optional<ds::DrawList> layer0) {
  ds::CardsScene s;
  s.window.width = kW;
  s.window.height = kH;
  s.window.scale = 1;
  s.window.area = {0, 0, kW, kH};
  s.stage.rect = {0, 0, kW, kH};
  s.picture = 1;
  const auto c = linear(clear);
  s.foreign_stage = ds::ForeignStage{true, {c[0], c[1], c[2]}};
  if (layer0) s.tagged.push_back(ds::TaggedBody{0, ds::Body::make(std::move(*layer0))});
  return s;
}

class DeckStripGl : public gpu_testing::GlDeviceTest {
 protected:
  gpu::Device& dev() { return *device_; }

  void SetUp() override {
    shared_ = std::make_unique<ViewerGfx>(dev(), kFormat, 4);
    sheet_ = std::make_unique<Sheet>(*shared_);
    target_ = std::make_unique<testing::GlTarget>(dev(), kW, kH, 4, kFormat);
  }
  void TearDown() override {
    sheet_.reset();
    shared_.reset();
    target_.reset();
  }

  BuilderContext ctx() { return BuilderContext{dev(), target_->msaa_view, target_->depth_view, kW, kH}; }

  // The resting surface: a blue-grey stage with an orange block right of
  // the rail, captured as the host captures it when the deck asks.
  void capture_surface() {
    const ds::CardsScene surface =
        stage_scene(0x46505A, rects({{{400, 300, 500, 300}, 0xF59E0B}, {{0, 0, kRail, kH}, 0x1F2933}}, kW, kH));
    auto enc = dev().create_command_encoder("surface");
    record_dashboard_frame(*shared_, *sheet_, surface, kStart, ctx(), enc, target_->msaa_view);
    const auto [view, slot] = sheet_->deck_snapshot.ensure(dev(), kW, kH, kFormat, sheet_->deck_quads);
    sheet_->snapshot_slot = slot;
    const gpu::ColorAttachment ca{.view = target_->msaa_view, .resolve_target = view, .load = gpu::LoadOp::Load,
                                  .store = gpu::StoreOp::Store};
    enc.begin_render_pass({.label = "deck snapshot", .color_attachments = {&ca, 1}}).end();
    dev().submit(std::move(enc));
  }

  // The slide: a red header band over a white body with a green box.
  DeckPacket packet(bool fade) {
    const float w = kW - kRail;
    DeckPacket p;
    p.area = {kRail, 0, w, kH};
    p.background = {1, 1, 1};
    p.items.push_back(DeckPacketItem{{0, 0, kW, kH}, 0, {}});
    p.items.push_back(DeckPacketItem{
        {kRail, 0, w, kH},
        1,
        ds::Body::make(rects({{{0, 0, w, kH}, 0xFFFFFF}, {{0, 0, w, 48}, 0xDC2626}, {{40, 100, 200, 200}, 0x10B981}},
                             w, kH))});
    ds::DeckMotion m;
    m.slides = {ds::Slide{0, 0.0f, 1.0f}, ds::Slide{1, fade ? 48.0f : w, fade ? 0.0f : 1.0f}};
    m.tween = ds::Tween{kStart, fade ? kFadeMs : kPushMs, 0.0f, 1.0f, ds::kSmootherstep};
    m.current = 1;
    m.width = w;
    m.fade = fade ? 1 : 0;
    p.motion = m;
    return p;
  }

  // A frame of the live viewer (a dark stage, so the capture is told from
  // it) with the deck at time t, read back.
  ui_paint_testing::Frame draw(const DeckPacket& p, double t) {
    const ds::CardsScene live = stage_scene(0x101418, std::nullopt);
    const DeckInput deck = deck_input(p);
    auto enc = dev().create_command_encoder("deck frame");
    const FrameResult r = record_dashboard_frame(*shared_, *sheet_, live, t, ctx(), enc, target_->msaa_view, &deck);
    EXPECT_EQ(r.deck_recorded, 1u) << "the slide's picture is recorded once";
    return target_->finish(std::move(enc));
  }

  static std::array<int, 3> at(const ui_paint_testing::Frame& f, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t(y) * f.width + x) * 4;
    return {f.rgba[i], f.rgba[i + 1], f.rgba[i + 2]};
  }
  // The colours go in through a 2.2 power and come back through the sRGB
  // curve: dark values differ by a few steps.
  static void expect_near(std::array<int, 3> got, std::array<int, 3> want, const char* where) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 10) << where << " channel " << c;
  }

  std::unique_ptr<ViewerGfx> shared_;
  std::unique_ptr<Sheet> sheet_;
  std::unique_ptr<testing::GlTarget> target_;
};

TEST_F(DeckStripGl, PushHalfWayShowsTheCapturedSurfaceLeavingAndTheSlideEntering) {
  const std::uint64_t errors = dev().error_count();
  capture_surface();
  // Half-way: both have moved by half the deck's width (760 px), the
  // surface to the left, the slide in from the right.
  const auto f = draw(packet(false), kStart + kPushMs / 2);
  expect_near(at(f, 40, 450), {0x10, 0x14, 0x18}, "the rail, outside the deck: the live stage");
  expect_near(at(f, 100, 450), {0xF5, 0x9E, 0x0B}, "the orange block's right end, moved 760 px left");
  expect_near(at(f, 700, 450), {0x46, 0x50, 0x5A}, "the captured stage where the block stood before");
  expect_near(at(f, 700, 100), {0x46, 0x50, 0x5A}, "the captured stage, not the live one");
  expect_near(at(f, kRail + 760 + 10, 20), {0xDC, 0x26, 0x26}, "the slide's header band");
  expect_near(at(f, kRail + 760 + 100, 200), {0x10, 0xB9, 0x81}, "the slide's green box");
  expect_near(at(f, kRail + 760 + 600, 600), {0xFF, 0xFF, 0xFF}, "the slide's body");
  ui_paint_testing::expect_golden(f, std::string(TAVRIN_TEST_DATA_DIR) + "/deck-strip-push.png");
  EXPECT_EQ(dev().error_count(), errors) << (dev().last_error() ? dev().last_error()->message : "");
}

TEST_F(DeckStripGl, SlideFadeHalfWayBlendsTheSlideOverTheDriftingSurface) {
  capture_surface();
  const auto f = draw(packet(true), kStart + kFadeMs / 2);
  // The surface drifted 24 px left at half alpha over the live stage; the
  // slide drifted in to 24 px right of its place at half alpha over both.
  // Blends happen in linear light and read back encoded, so the probes
  // check the layering, not exact values.
  const auto body = at(f, 1200, 600);
  EXPECT_GT(body[0], 0x46) << "the white body shows through at half alpha";
  EXPECT_LT(body[0], 0xFF) << "but not fully";
  const auto band = at(f, 1200, 20);
  EXPECT_GT(band[0], band[1] + 40) << "the red header band tints the top";
  expect_near(at(f, 40, 450), {0x10, 0x14, 0x18}, "the rail stays the live stage");
}

TEST_F(DeckStripGl, AtTheEndOfThePushOnlyTheSlideShows) {
  capture_surface();
  const auto f = draw(packet(false), kStart + kPushMs + 1);
  expect_near(at(f, kRail + 10, 20), {0xDC, 0x26, 0x26}, "the header band at the deck's left edge");
  expect_near(at(f, kRail + 100, 200), {0x10, 0xB9, 0x81}, "the green box in place");
  expect_near(at(f, 40, 450), {0x10, 0x14, 0x18}, "the rail");
}

}  // namespace deck_strip_test
}  // namespace dashboard_gfx
