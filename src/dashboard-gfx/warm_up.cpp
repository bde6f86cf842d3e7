// The render side's warm-up in idle time.
//
// Sections: the target | the body steps | the deck step | release
#include "dashboard-gfx/warm_up.hpp"

#include <cstring>
#include <utility>
#include <vector>

#include "body-picture/body_picture.hpp"
#include "dashboard-gfx/body_draw.hpp"
#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/deck.hpp"
#include "dashboard-gfx/deck_packet.hpp"
#include "dashboard-gfx/glyph_quads.hpp"
#include "dashboard-gfx/panel_gpu.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "dashboard-scene/scene.hpp"
#include "render-core/glyph_ladder.hpp"
#include "render-core/mesh.hpp"

namespace dashboard_gfx {

namespace ds = dashboard_scene;

namespace {

constexpr float kSideF = static_cast<float>(WarmUp::kSide);  // pictures are cut to the target
// The image keys the image step names: its own table's and its adopted
// views' (never shown anywhere, never looked up in the host's table).
constexpr std::uint64_t kTableImage = 1, kPreviewImage = 2, kCardImage = 3, kSnapshotImage = 4;

render_core::Mesh sample_rects() {
  render_core::Mesh m;
  m.push_quad({2, 2, 20, 12}, {4, 4, 4, 4}, {0.2f, 0.4f, 0.8f, 1.0f});
  m.push_quad({8, 20, 30, 20}, {0, 0, 0, 0}, {0.9f, 0.5f, 0.1f, 0.6f});
  return m;
}

body_picture::BodyQuad textured(std::uint64_t key, float x) {
  body_picture::BodyQuad q;
  const float r[4] = {x, 30, 12, 12};
  std::memcpy(q.rect, r, sizeof r);
  std::memcpy(q.visible, r, sizeof r);
  q.radii[0] = q.radii[1] = q.radii[2] = q.radii[3] = 3;
  q.colour[0] = q.colour[1] = q.colour[2] = q.colour[3] = 1;
  q.image = key;
  q.textured = 1;
  return q;
}

}  // namespace

std::uint32_t warm_side(std::uint32_t side) { return side != 0 && (side & (side - 1)) == 0 ? 16 : 24; }

WarmUp::WarmUp(ViewerGfx& shared, std::uint32_t window_width, std::uint32_t window_height)
    : shared_(shared),
      window_width_(window_width),
      window_height_(window_height) {}
WarmUp::~WarmUp() = default;

bool WarmUp::step() {
  switch (next_) {
    case WarmStep::BodyRects:
      body_rects();
      break;
    case WarmStep::CardImage:
    case WarmStep::SnapshotImage:
    case WarmStep::PreviewImage:
    case WarmStep::TableImage:
      body_image(next_);
      break;
    case WarmStep::DeckSlide:
      deck_slide();
      break;
    case WarmStep::BodyText:
      body_text();
      break;
    case WarmStep::Release:
      release();
      break;
    case WarmStep::Done:
      return false;
  }
  next_ = static_cast<WarmStep>(static_cast<std::uint8_t>(next_) + 1);
  return !done();
}

// ---- The target ------------------------------------------------------------------------------------

// A window's kind of target, small: multisampled colour of the window's
// format and its depth.
void WarmUp::ensure_target() {
  if (colour_) return;
  gpu::Device& d = shared_.device;
  colour_tex_ = {d, d.create_texture({.label = "warm-up colour", .width = target_width(), .height = target_height(),
                                      .sample_count = shared_.sample_count, .format = shared_.format,
                                      .usage = gpu::TextureUsage::RenderAttachment})};
  depth_tex_ = {d, d.create_texture({.label = "warm-up depth", .width = target_width(), .height = target_height(),
                                     .sample_count = shared_.sample_count,
                                     .format = gpu::TextureFormat::Depth32Float,
                                     .usage = gpu::TextureUsage::RenderAttachment})};
  colour_ = {d, d.create_view(colour_tex_.get(), {.label = "warm-up colour"})};
  depth_ = {d, d.create_view(depth_tex_.get(), {.label = "warm-up depth"})};
}

// ---- The body steps --------------------------------------------------------------------------------

// A body frame as a secondary window draws one (`record_body_frame`'s
// pass): the picture prepared for the target, drawn into a cleared pass.
namespace {
void draw_body(ViewerGfx& shared, BodyDraw& body, const std::shared_ptr<const body_picture::BodyPicture>& picture,
               const ImageTable* images, const std::vector<PreviewEntry>* previews, gpu::TextureView colour,
               gpu::TextureView depth, std::uint32_t w, std::uint32_t h) {
  gpu::Device& d = shared.device;
  body.prepare(picture, nullptr, images, w, h, previews);
  auto encoder = d.create_command_encoder("warm-up body");
  const BuilderContext ctx{d, colour, depth, w, h};
  auto pass = begin_cleared_pass(encoder, ctx, {0, 0, 0, 1}, "warm-up body", std::nullopt);
  body.draw(pass, nullptr);
  pass.end();
  d.submit(std::move(encoder));
}
}  // namespace

void WarmUp::body_rects() {
  ensure_target();
  if (!body_) body_ = std::make_unique<BodyDraw>(shared_.device, shared_.format, shared_.sample_count);
  auto picture = std::make_shared<body_picture::BodyPicture>();
  picture->width = picture->height = kSideF;
  picture->first.rects = sample_rects().vertices;
  picture->first.quads.push_back(
      body_picture::BodyQuad::coloured({40, 4, 16, 16}, {3, 3, 3, 3}, {0.1f, 0.7f, 0.3f, 0.8f}));
  // The floating layer fades (a frame fading in draws at part opacity).
  picture->second.rects = sample_rects().vertices;
  picture->second.opacity = 0.5f;
  draw_body(shared_, *body_, picture, nullptr, nullptr, colour_.get(), depth_.get(), target_width(), target_height());
}

void WarmUp::body_image(WarmStep kind) {
  ensure_target();
  if (!body_) body_ = std::make_unique<BodyDraw>(shared_.device, shared_.format, shared_.sample_count);
  gpu::Device& d = shared_.device;
  ImageTable table;
  std::vector<PreviewEntry> views;
  std::uint64_t key = kTableImage;
  if (kind == WarmStep::TableImage) {
    // Uploaded by the quads as the host's images are.
    constexpr std::uint32_t kImageSide = 8;
    auto payload = std::make_shared<ImagePayload>();
    payload->bytes.assign(std::size_t(kImageSide) * kImageSide * 4, 0xC0);
    payload->tag = kImageSide;
    image_put(table, kTableImage, payload);
  } else if (kind == WarmStep::PreviewImage) {
    PanelTexture preview = create_panel_texture(d, shared_.format, 16, 16);
    picture_tex_ = std::move(preview.owned);
    picture_view_ = std::move(preview.sampled_view);
    key = kPreviewImage;
  } else {
    // A slide card of the main window's deck (its allocation, rounded up
    // from the window's size), or the capture of its surface.
    const bool card = kind == WarmStep::CardImage;
    const DeckSize size = deck_size(float(window_width_), float(window_height_), 1.0f, shared_.max_texture_2d);
    const std::uint32_t w = warm_side(card ? size.alloc_w : window_width_);
    const std::uint32_t h = warm_side(card ? size.alloc_h : window_height_);
    picture_tex_ = {d, d.create_texture({.label = card ? "warm-up card" : "warm-up capture", .width = w, .height = h,
                                         .mip_level_count = 1, .sample_count = 1,
                                         .format = shared_.format,
                                         .usage = gpu::TextureUsage::TextureBinding |
                                                  gpu::TextureUsage::RenderAttachment})};
    picture_view_ = {d, d.create_view(picture_tex_.get())};
    key = card ? kCardImage : kSnapshotImage;
  }
  if (picture_view_) views.push_back(PreviewEntry{key, picture_view_.get(), true, nullptr});
  auto picture = std::make_shared<body_picture::BodyPicture>();
  picture->width = picture->height = kSideF;
  picture->first.quads = {textured(key, 2)};
  draw_body(shared_, *body_, picture, &table, &views, colour_.get(), depth_.get(), target_width(), target_height());
  // The body keeps no picture that names the view, and the view goes.
  body_->prepare(nullptr, nullptr, nullptr, target_width(), target_height());
  picture_view_.reset();
  picture_tex_.reset();
}

void WarmUp::body_text() {
  render_core::GlyphLadder* ladder = shared_.ladder.get();
  if (ladder == nullptr) return;  // no glyph rasteriser: no text is ever drawn
  ensure_target();
  if (!text_) text_ = std::make_unique<GlyphQuadLayer>(shared_.device, shared_.format, shared_.sample_count, "body text");
  // One quad over the atlas's first texels: what it samples does not
  // matter, the atlas's kind does.
  GlyphQuad q{};
  q.box[0] = q.box[1] = 4;
  q.box[2] = q.box[3] = 6;
  q.clip[2] = q.clip[3] = kSideF;
  q.texels[2] = q.texels[3] = 6;
  q.colour = 0xFFFFFFFFu;
  q.kind = GlyphQuad::kExact;
  text_->upload(*ladder, {&q, 1}, target_width(), target_height());
  gpu::Device& d = shared_.device;
  auto encoder = d.create_command_encoder("warm-up text");
  const BuilderContext ctx{d, colour_.get(), depth_.get(), target_width(), target_height()};
  auto pass = begin_cleared_pass(encoder, ctx, {0, 0, 0, 1}, "warm-up text", std::nullopt);
  text_->draw(pass, *ladder);
  pass.end();
  d.submit(std::move(encoder));
}

// ---- The deck step ---------------------------------------------------------------------------------

// A deck frame as the main window draws the first one of a slide switch:
// the surface captured into the deck's snapshot (resolved from the target,
// whose sides are of the window's kind), then a frame with the slide
// pushing in over it, its picture recorded into a slide card of its own,
// on a sheet of its own. The card's allocation has the sides' kinds of the
// main window's card (rounded up to 256: 256 stands for a power of two,
// 768 for any other).
void WarmUp::deck_slide() {
  ensure_target();
  gpu::Device& d = shared_.device;
  if (!sheet_) sheet_ = std::make_unique<Sheet>(shared_);
  const float tw = float(target_width()), th = float(target_height());
  const DeckSize real = deck_size(float(window_width_), float(window_height_), 1.0f, shared_.max_texture_2d);
  auto card_side = [](std::uint32_t alloc) { return warm_side(alloc) == 16 ? 16.0f : 520.0f; };
  const float cw = card_side(real.alloc_w), ch = card_side(real.alloc_h);
  ds::CardsScene scene;
  scene.window.width = tw;
  scene.window.height = th;
  scene.window.scale = 1;
  scene.window.area = {0, 0, tw, th};
  scene.stage.rect = {0, 0, tw, th};
  scene.picture = 1;
  scene.foreign_stage = ds::ForeignStage{true, {0.1f, 0.1f, 0.1f}};
  const BuilderContext ctx{d, colour_.get(), depth_.get(), target_width(), target_height()};
  auto encoder = d.create_command_encoder("warm-up deck");
  record_dashboard_frame(shared_, *sheet_, scene, 0, ctx, encoder, colour_.get());
  const auto [view, slot] =
      sheet_->deck_snapshot.ensure(d, target_width(), target_height(), shared_.format, sheet_->deck_quads);
  sheet_->snapshot_slot = slot;
  const gpu::ColorAttachment ca{.view = colour_.get(), .resolve_target = view, .load = gpu::LoadOp::Load,
                                .store = gpu::StoreOp::Store};
  encoder.begin_render_pass({.label = "warm-up deck snapshot", .color_attachments = {&ca, 1}}).end();
  // The slide: rect geometry in both halves.
  ds::DrawList list;
  for (const render_core::MeshVertex& v : sample_rects().vertices) {
    ds::DrawVertex dv;
    std::memcpy(dv.f.data(), &v, sizeof v);
    list.base_vertices.push_back(dv);
    list.overlay_vertices.push_back(dv);
  }
  list.width = cw;
  list.height = ch;
  list.generation = 1;
  DeckPacket packet;
  packet.area = {0, 0, tw, th};
  packet.items.push_back(DeckPacketItem{{0, 0, tw, th}, 0, {}});
  packet.items.push_back(DeckPacketItem{{0, 0, cw, ch}, 1, ds::Body::make(std::move(list))});
  ds::DeckMotion motion;
  motion.slides = {ds::Slide{0, 0.0f, 1.0f}, ds::Slide{1, tw / 2, 1.0f}};
  motion.tween = ds::Tween{0, 320, 0.0f, 1.0f, ds::kSmootherstep};
  motion.current = 1;
  motion.width = tw;
  packet.motion = motion;
  const DeckInput deck = deck_input(packet);
  record_dashboard_frame(shared_, *sheet_, scene, 100, ctx, encoder, colour_.get(), &deck);
  d.submit(std::move(encoder));
}

// ---- Release ----------------------------------------------------------------------------------------

// The target, the sheet and the body's drawing go (their rects and quads
// share their programs with the windows' own renderers, which keep them);
// the glyph layer stays, the one renderer of a body no window holds before
// its first body frame, and with it its program.
void WarmUp::release() {
  sheet_.reset();
  body_.reset();
  colour_.reset();
  depth_.reset();
  colour_tex_.reset();
  depth_tex_.reset();
}

}  // namespace dashboard_gfx
