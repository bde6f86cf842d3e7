/*
 * Builds the GPU state shared by all windows and held per window, and records a window's content
 * into a command encoder. A `ViewerGfx` has to exist first, since sheets and cards take their
 * device, format, sample count and panel layouts from it. Host commands change its labels, image
 * table and snapshot flag. A frame's content goes through `record_content`, which uploads the
 * sheet's content mesh and draws it in a pass that clears the target. `prepare_hud` and
 * `record_viewer_overlay` upload the head-up display's text and the overlay for a later pass, and
 * leave a flag on the sheet that tells whether there is something to draw.
 */
#include "dashboard-gfx/renderer.hpp"

#include <utility>

namespace dashboard_gfx {

// The limit is read through the member `device`, because `d` has been moved from by then. This
// relies on `device` being declared before `max_texture_2d`, as members initialise in declaration
// order.
ViewerGfx::ViewerGfx(gpu::Device d, gpu::TextureFormat f, std::uint32_t samples)
    : device(std::move(d)), format(f), sample_count(samples), max_texture_2d(device.limits().max_texture_dimension_2d) {
  panels = std::make_unique<PanelPipelines>(device, format, sample_count);
  quads_overlay = std::make_unique<render_core::QuadRenderer>(device, format, sample_count);
  quads_previews = std::make_unique<render_core::QuadRenderer>(device, format, sample_count);
}

// Dereferences `shared.panels` for the vignette layout, so the `ViewerGfx` must be fully
// constructed before any sheet is made.
Sheet::Sheet(const ViewerGfx& shared)
    : content(shared.device, shared.format, shared.sample_count),
      overlay(shared.device, shared.format, shared.sample_count),
      hud_text(shared.device, shared.format, shared.sample_count),
      flat_rects(shared.device, shared.format, shared.sample_count),
      flat_images_a(shared.device, shared.format, shared.sample_count),
      flat_images_b(shared.device, shared.format, shared.sample_count),
      deck_quads(shared.device, shared.format, shared.sample_count),
      extra_rects(shared.device, shared.format, shared.sample_count),
      hud_rects(shared.device, shared.format, shared.sample_count) {
  gpu::Device d = shared.device;
  vignette_uniform = {d, d.create_buffer({.label = "vignette uni", .size = sizeof(VigUniform),
                                          .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst})};
  // The bind group descriptor points at this local through a one-element span, so it has to live
  // until `create_bind_group` returns.
  const gpu::BindGroupEntry e{.binding = 0, .buffer = vignette_uniform.get()};
  vignette_bind = {d, d.create_bind_group({.label = "vignette bind", .layout = shared.panels->vignette_bgl(),
                                           .entries = {&e, 1}})};
}

CardGpu::CardGpu(const ViewerGfx& shared, std::uint64_t k)
    : key(k),
      panel(shared.device, shared.format, shared.sample_count, shared.panels->panel_bgl(), shared.panels->sampler(),
            shared.panels->blank_view()) {}

DeckCardGpu::DeckCardGpu(const ViewerGfx& shared, std::uint64_t k)
    : key(k),
      rects_a(shared.device, shared.format, shared.sample_count),
      rects_b(shared.device, shared.format, shared.sample_count),
      images_a(shared.device, shared.format, shared.sample_count),
      images_b(shared.device, shared.format, shared.sample_count) {}

GhostGpu::GhostGpu(const ViewerGfx& shared)
    : ghost(shared.device, shared.format, shared.panels->panel_bgl(), shared.panels->sampler(),
            shared.panels->blank_view()) {}

// Size and format are compared on each call, but `device` and `quads` are not: the slot belongs to
// the renderer that first handed it out, so a window has to keep passing the same one. Asking
// twice for 800 x 600 in one format returns the stored pair; 800 x 601 or another format builds a
// new texture.
std::pair<gpu::TextureView, std::uint64_t> DeckSnapshotTexture::ensure(gpu::Device& device, std::uint32_t w,
                                                                       std::uint32_t h, gpu::TextureFormat format,
                                                                       render_core::QuadRenderer& quads) {
  if (!view_ || !slot_ || w != w_ || h != h_ || format != format_) {
    auto t = device.create_texture({.label = "deck dashboard snapshot", .width = w, .height = h,
                                    .mip_level_count = 1, .sample_count = 1, .format = format,
                                    .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
    gpu::Owned<gpu::TextureView> view{device, device.create_view(t, {.label = "deck dashboard snapshot"})};
    device.destroy(t);  // the view keeps it alive
    // The slot is pointed at the new view before the old view is released on the next line, so it
    // does not refer to a released one in between. On the first call `slot_` is empty and the
    // renderer's answer fills it.
    slot_ = quads.adopt_texture(slot_, view.get());
    view_ = std::move(view);  // the previous view (and texture) goes
    w_ = w;
    h_ = h;
    format_ = format;
  }
  return {view_.get(), *slot_};
}

void prepare_frame(ViewerGfx& shared, Sheet&, bool, bool fill_flag) {
  if (!shared.prepared_fill || *shared.prepared_fill != fill_flag) shared.prepared_fill = fill_flag;
}

// Dispatches on the command's type at compile time; a kind that matches no branch changes nothing.
void apply_command(ViewerGfx& shared, const HostCommand& command) {
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, command::SetLabel>) {
          shared.labels[c.key] = c.label;
          // The generation moves on for every set, even one that repeats the same label, and
          // likewise for a remove whose key was absent. It therefore counts commands, not actual
          // differences.
          ++shared.label_generation;
        } else if constexpr (std::is_same_v<T, command::RemoveLabel>) {
          shared.labels.erase(c.key);
          ++shared.label_generation;
        } else if constexpr (std::is_same_v<T, command::DeckSnapshot> || std::is_same_v<T, command::ImagePut> ||
                             std::is_same_v<T, command::ImageForget>) {
          apply_image_message(shared, c);
        }
      },
      command);
}

// Takes the message by value, so the payload can be moved into the image table without touching
// the caller's command.
void apply_image_message(ViewerGfx& shared, HostCommand message) {
  if (auto* put = std::get_if<command::ImagePut>(&message)) {
    image_put(shared.images, put->key, std::move(put->payload));
    // Runs after `image_put`, so the refresh finds the new payload in the table.
    if (shared.quads_overlay) refresh_cached(shared.images, shared.image_cache, *shared.quads_overlay, put->key);
  } else if (const auto* forget = std::get_if<command::ImageForget>(&message)) {
    image_forget(shared.images, shared.image_cache, forget->key);
  } else if (std::holds_alternative<command::DeckSnapshot>(message)) {
    // Only raises a flag; several requests before it is read collapse into one.
    shared.deck_snapshot_requested = true;
  }
}

bool label_is_current(const ViewerGfx&, std::uint64_t, std::uint32_t) {
  // No glyph cache yet: nothing is rasterised, so nothing is current.
  return false;
}

gpu::RenderPass begin_cleared_pass(gpu::CommandEncoder& encoder, const BuilderContext& ctx,
                                   const std::array<float, 4>& background, const char* label,
                                   const std::optional<TimestampWrites>& timestamps) {
  const auto& bg = background;
  gpu::ColorAttachment ca{.view = ctx.msaa_view,
                          .load = gpu::LoadOp::Clear,
                          .store = gpu::StoreOp::Store,
                          .clear_value = {bg[0], bg[1], bg[2], bg[3]}};
  std::optional<gpu::PassTimestampWrites> tw;
  // The pass uses two consecutive queries: with `base` 4, its begin goes to query 4 and its end to
  // query 5, so each timed pass needs a pair of its own.
  if (timestamps) tw = gpu::PassTimestampWrites{timestamps->query_set, timestamps->base, timestamps->base + 1};
  return encoder.begin_render_pass({.label = label, .color_attachments = {&ca, 1}, .timestamp_writes = tw});
}

namespace {
// Uploads before the pass opens and draws inside it. A scene without shapes still begins and ends
// the pass, so the target is cleared to the background and the result reports 0 draws and 0
// vertices.
FrameResult record_content(Sheet& target, const SceneContent& scene, const char* pass_name,
                           const BuilderContext& ctx, gpu::CommandEncoder& encoder,
                           std::optional<TimestampWrites> timestamps) {
  auto& layer = target.content;
  layer.mesh.clear();
  if (scene.shapes) layer.mesh.extend(*scene.shapes);
  // A zero, negative or NaN scale fails the comparison and becomes 1, which keeps the divisions
  // below valid. At scale 1.5 a target 1920 pixels wide is laid out as 1280 logical pixels.
  const float scale = scene.scale > 0 ? scene.scale : 1.0f;
  layer.prepare(static_cast<float>(ctx.width) / scale, static_cast<float>(ctx.height) / scale, scale);
  auto pass = begin_cleared_pass(encoder, ctx, scene.background, pass_name, timestamps);
  layer.draw(pass);
  pass.end();
  FrameResult part;
  part.stats[0].push_back(layer.uploaded());
  part.draws = layer.uploaded() ? 1 : 0;
  part.vertices = layer.uploaded();
  return part;
}
}  // namespace

FrameResult record_dashboard_frame(ViewerGfx&, Sheet& target, const ViewerFrame& frame, double,
                                const BuilderContext& ctx, gpu::CommandEncoder& encoder,
                                std::optional<TimestampWrites> timestamps) {
  return record_content(target, frame.scene, "cylinder", ctx, encoder, timestamps);
}

FrameResult record_sheet_frame(ViewerGfx&, Sheet& target, const SheetFrame& frame,
                               const BuilderContext& ctx, gpu::CommandEncoder& encoder,
                               std::optional<TimestampWrites> timestamps) {
  return record_content(target, frame.scene, "sheet", ctx, encoder, timestamps);
}

bool prepare_hud(ViewerGfx& shared, Sheet& target, const ViewerFrame& frame, const BuilderContext& ctx) {
  // Reset before the early return, so a frame without a record or a ladder does not show the text
  // of an earlier one.
  target.hud_prepared = false;
  if (!shared.ladder || !frame.hud) return false;
  // The ladder adopts the worker's replies once per frame, before lookups
  // (the direct set's frame step may have done it already).
  if (!std::exchange(shared.ladder_stepped, false)) {
    shared.ladder->begin_frame(++shared.ladder_frame);
    shared.ladder->adopt();
  }
  const float scale = frame.scene.scale > 0 ? frame.scene.scale : 1.0f;
  const bool owed = target.hud_text.prepare(*shared.ladder, *frame.hud, scale, ctx.width, ctx.height);
  // Independent of `owed`: glyphs that are ready get drawn while others are still awaited.
  target.hud_prepared = target.hud_text.uploaded() > 0;
  // With the worker gone nothing more will arrive: owing would only keep
  // the window drawing for ever.
  return owed && !shared.ladder->worker_gone();
}

void record_viewer_overlay(ViewerGfx&, Sheet& target, const ViewerFrame& frame, const BuilderContext& ctx) {
  auto& layer = target.overlay;
  // Mesh and flag are both reset before the early return, so an absent or empty overlay leaves
  // nothing from the last frame to draw.
  layer.mesh.clear();
  target.overlay_prepared = false;
  if (!frame.overlay || frame.overlay->empty()) return;
  layer.mesh.extend(*frame.overlay);
  const float scale = frame.scene.scale > 0 ? frame.scene.scale : 1.0f;
  layer.prepare(static_cast<float>(ctx.width) / scale, static_cast<float>(ctx.height) / scale, scale);
  target.overlay_prepared = true;
}

// The cast reads `DrawVertex` storage as `MeshVertex` with the same element count, so the two
// types must keep the same size and field layout; changing one means changing the other.
void refill_rects(render_core::RectRenderer& r, std::span<const dashboard_scene::DrawVertex> vertices, float wl,
                  float hl, float s) {
  r.mesh.clear();
  r.prepare_vertices({reinterpret_cast<const render_core::MeshVertex*>(vertices.data()), vertices.size()}, wl, hl, s);
}

}  // namespace dashboard_gfx
