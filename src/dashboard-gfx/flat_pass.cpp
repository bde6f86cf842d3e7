/*
 * Turns a draw list into a flat record, and draws a flat record into one colour target in a single
 * pass. The rect layers and direct slots keep their keys in the sheet between frames, so a
 * repeated frame reuses what was uploaded before. Uploads and slot rebuilds come first, then the
 * pass is recorded, and last the frame result is filled from what the slots still owe. With no
 * direct set, the rects and pictures are drawn alone.
 */
#include "dashboard-gfx/flat_pass.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/num.hpp"
#include "base/panic.hpp"

namespace dashboard_gfx {

FlatRecord flat_record_from(const dashboard_scene::DrawList& list, std::array<float, 3> background) {
  static_assert(sizeof(dashboard_scene::DrawVertex) == sizeof(render_core::MeshVertex));
  FlatRecord r;
  r.revision = list.generation;
  r.mesh_a.resize(list.base_vertices.size());
  // The byte copy needs both vertex types to have the same field layout. The assertion compares
  // sizes only, so field order must be kept equal by hand. The empty test keeps a null data
  // pointer out of memcpy.
  if (!list.base_vertices.empty())
    std::memcpy(r.mesh_a.data(), list.base_vertices.data(), list.base_vertices.size() * sizeof(render_core::MeshVertex));
  r.mesh_b.resize(list.overlay_vertices.size());
  if (!list.overlay_vertices.empty())
    std::memcpy(r.mesh_b.data(), list.overlay_vertices.data(),
                list.overlay_vertices.size() * sizeof(render_core::MeshVertex));
  r.a.glyphs = list.base_glyphs;
  r.b.glyphs = list.overlay_glyphs;
  r.background = background;
  return r;
}

namespace {

DirectContent content_of(const FlatRegions& r, std::uint64_t revision, float w, float h) {
  DirectContent c;
  c.ops = r.ops;
  c.glyphs = r.glyphs;
  c.after_ops = r.after_ops;
  c.width = w;
  c.height = h;
  c.generation = revision;
  return c;
}

// Decides whether the image table's revision enters a slot's key: a region for which this is false
// gets 0 there, so a changed image does not rebuild it.
bool draws_images(const FlatRegions& r) {
  return std::any_of(r.ops.begin(), r.ops.end(), [](const PosedOp& op) { return op.kind == 0; });
}

}  // namespace

FlatPassStats record_flat_pass(FrameResult& result, ViewerGfx& shared, Sheet& sheet, const FlatRequest& request,
                               const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour) {
  FlatPassStats stats;
  const FlatRecord& rec = *request.record;
  gpu::Device& d = shared.device;
  const float s = request.scale > 0 ? request.scale : 1.0f;
  // 1. The logical size, at least 1 (the raw quotient when not a number).
  auto logical = [&](std::uint32_t px) {
    const float q = static_cast<float>(px) / s;
    return std::isnan(q) ? q : std::max(q, 1.0f);
  };
  // A target 1920 pixels wide at scale 1.5 gives a logical width of 1280; a width of 0 gives 1.
  const float wl = logical(ctx.width), hl = logical(ctx.height);
  FlatLayer& flat = sheet.flat;

  // 2. Rect layers, keyed by revision, size and scale.
  const std::tuple<std::uint64_t, float, float, float> key{rec.revision, wl, hl, s};
  // The background is not part of the key, because the pass reads it afresh as its clear colour.
  if (flat.upload_key != key) {
    sheet.flat_rects.rects_a.mesh.clear();
    sheet.flat_rects.rects_b.mesh.clear();
    sheet.flat_rects.rects_a.prepare_vertices(rec.mesh_a, wl, hl, s);
    sheet.flat_rects.rects_b.prepare_vertices(rec.mesh_b, wl, hl, s);
    flat.upload_key = key;
    stats.rects_uploaded = true;
  }

  // 3. Embedded preview pictures.
  const bool has_pictures = std::any_of(rec.items.begin(), rec.items.end(), [](const FlatItem& i) { return i.kind == 2; });
  // Quads are rebuilt on every frame that has a picture, since residency and views can change
  // without a new revision. The dirty flag adds one more round after the last picture goes, which
  // empties the list.
  if (has_pictures || flat.quads_dirty) {
    auto& quads = sheet.flat_rects.quads;
    quads.clear();
    for (const FlatItem& item : rec.items) {
      if (item.kind != 2) continue;
      auto it = std::find_if(shared.previews.begin(), shared.previews.end(),
                             [&](const PreviewEntry& e) { return e.key == item.key && e.resident; });
      if (it == shared.previews.end()) continue;
      const std::pair<std::uint64_t, std::uint32_t> now{item.key, it->view.id};
      if (!flat.picture_slot || flat.adopted != now) {
        flat.picture_slot = quads.adopt_texture(flat.picture_slot, it->view);
        flat.adopted = now;
      }
      quads.push_image({item.x, item.y, item.width, item.height}, 0, *flat.picture_slot, 1,
                       {item.x, item.y, item.width, item.height});
    }
    quads.prepare(wl, hl, s);
    flat.quads_dirty = has_pictures;
  }

  // 4. The direct flat records.
  const DirectSet* set = shared.direct.get();
  bool owed = false;
  if (set) {
    // A new direct generation replaces both slots, as they are made against the uniform layout of
    // the set in use.
    if (flat.slots.size() != 2 || flat.slots_generation != shared.direct_generation) {
      flat.slots = make_flat_slots(d, set->pipes->uniform_layout(), 2);
      flat.slots_generation = shared.direct_generation;
    }
    TAVRIN_ASSERT(flat.slots.size() == 2, "set above");
    const std::uint32_t w = base::saturating_cast<std::uint32_t>(std::round(wl));
    const std::uint32_t h = base::saturating_cast<std::uint32_t>(std::round(hl));
    std::vector<BitmapKey> misses;
    bool rebuilt = false;
    const FlatRegions* regions[2] = {&rec.a, &rec.b};
    for (int i = 0; i < 2; ++i) {
      FlatSlot& slot = flat.slots[static_cast<std::size_t>(i)];
      FlatKey want{.valid = true,
                   .generation = rec.revision,
                   .set_generation = shared.direct_generation,
                   .images = draws_images(*regions[i]) ? shared.images.revision : 0,
                   .width = w,
                   .height = h,
                   .scale = s};
      // Glyph work counts only for a record that still owes glyphs.
      if (slot.owed) want.atlas_epoch = set->ladder->adopted();
      want.atlas_generation = set->ladder->generation();
      FlatKey have = slot.key;
      // A complete slot compares with epoch 0 on both sides, so newly adopted glyphs leave it
      // alone. A slot that owes glyphs and was recorded at epoch 7 is rebuilt once the ladder
      // reaches 8.
      if (!slot.owed) have.atlas_epoch = 0;
      if (have != want) {
        // The real epoch goes into the recorded key even if the comparison used 0; otherwise a
        // slot that comes out owing would differ on the next frame with no new glyph.
        want.atlas_epoch = set->ladder->adopted();
        record_flat(slot, d, set->ladder, content_of(*regions[i], rec.revision, wl, hl), w, h, s, nullptr, misses,
                    want);
        rebuilt = true;
      }
      // Slots that were not rebuilt count too, so the debt is reported until it is paid.
      owed = owed || slot.owed;
      stats.quads[static_cast<std::size_t>(i)] = slot.count;
    }
    if (rebuilt) {
      shared.counters.rebuilt();
      stats.records_rebuilt = true;
    }
  }

  // 5-6. The pass.
  const gpu::ColorAttachment ca{.view = colour,
                                .load = gpu::LoadOp::Clear,
                                .store = gpu::StoreOp::Store,
                                .clear_value = {rec.background[0], rec.background[1], rec.background[2], 1.0}};
  gpu::RenderPass pass = encoder.begin_render_pass({.label = "sheet", .color_attachments = {&ca, 1}});
  const gpu::BindGroup atlas = set ? set->ladder->bind_group() : gpu::BindGroup{};
  // Draw order is stacking order: layer A's rects, pictures, layer A's direct record, then layer
  // B's rects and record above them.
  sheet.flat_rects.rects_a.draw(pass);
  sheet.flat_rects.quads.draw(pass);
  if (set && flat.slots[0].key.valid) draw_flat(*set->pipes, pass, flat.slots[0], atlas);
  sheet.flat_rects.rects_b.draw(pass);
  if (set && flat.slots[1].key.valid) draw_flat(*set->pipes, pass, flat.slots[1], atlas);
  pass.end();

  // 7. The frame result.
  result = FrameResult{};
  // Once the ladder's worker is gone, owed glyphs no longer ask for further frames, which would
  // otherwise be requested without end.
  result.more_pending = owed && set && !set->ladder->worker_gone();
  result.stats[0] = {stats.quads[0], stats.quads[1]};
  result.landable = stats.records_rebuilt;
  return stats;
}

}  // namespace dashboard_gfx
