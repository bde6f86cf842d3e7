// Sections: scissors; overlay layers and records; the frame.
#include "dashboard-gfx/dashboard_frame.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "base/num.hpp"
#include "base/pixel.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "perf/perf.hpp"

namespace dashboard_gfx {

namespace ds = dashboard_scene;

// ---- Scissors ---------------------------------------------------------------

ScissorRect overlay_scissor(ds::Rect4 r, float s, std::uint32_t tw, std::uint32_t th, bool content) {
  auto rd = [](float v) { return base::saturating_cast<std::int64_t>(std::round(v)); };
  const std::int64_t x0 = rd(r.x * s);
  const std::int64_t y0 = content ? rd((r.y + 48) * s) : rd(r.y * s);
  const std::int64_t x1 = content ? x0 + rd(r.w * s) : rd((r.x + r.w) * s);
  const std::int64_t y1 = content ? y0 + rd(std::max(r.h - 48, 1.0f) * s) : rd((r.y + r.h) * s);
  auto axis = [](std::int64_t a0, std::int64_t a1, std::uint32_t size, std::uint32_t& origin, std::uint32_t& extent) {
    const std::int64_t limit = std::max<std::int64_t>(size, 1);
    const std::int64_t o = std::clamp<std::int64_t>(a0, 0, limit - 1);
    origin = static_cast<std::uint32_t>(o);
    extent = a1 > o ? static_cast<std::uint32_t>(std::min<std::int64_t>(a1, limit) - o) : 1;
  };
  ScissorRect out;
  axis(x0, x1, tw, out.x, out.w);
  axis(y0, y1, th, out.y, out.h);
  return out;
}

// ---- Overlay layers and records ---------------------------------------------

namespace {

constexpr std::size_t kSlotFlatA = 0, kSlotFlatB = 1, kSlotHud = 2, kSlotOverlay = 3;

// The rect layer a layer kind owns: kind 0 the first, kinds 3..9 the
// second to eighth; kinds 1 and 2 own none.
std::optional<std::size_t> layer_of(std::uint8_t kind) {
  if (kind == 0) return 0;
  if (kind >= 3 && kind <= 9) return static_cast<std::size_t>(kind - 2);
  return std::nullopt;
}

// Keeps a flat slot current for a body; true when it was recorded.
bool keep_slot(ViewerGfx& shared, FlatSlot& slot, const ds::DrawList& list, bool overlay, float wl, float hl, float s) {
  const DirectSet& set = *shared.direct;
  const std::uint32_t w = base::saturating_cast<std::uint32_t>(std::round(wl));
  const std::uint32_t h = base::saturating_cast<std::uint32_t>(std::round(hl));
  FlatKey want{.valid = true, .generation = list.generation, .set_generation = shared.direct_generation,
               .atlas_generation = set.ladder->generation(), .width = w, .height = h, .scale = s};
  want.atlas_epoch = slot.owed ? set.ladder->adopted() : 0;
  FlatKey have = slot.key;
  if (!slot.owed) have.atlas_epoch = 0;
  if (have == want) return false;
  want.atlas_epoch = set.ladder->adopted();
  std::vector<BitmapKey> misses;
  record_flat(slot, shared.device, set.ladder, glyph_content(list, overlay, wl, hl), w, h, s, nullptr, misses, want);
  return true;
}

}  // namespace

// ---- State and the foreign stage --------------------------------------------

gpu::ColorAttachment foreign_stage_attachment(gpu::TextureView target, bool clear, std::array<float, 3> c) {
  return {.view = target,
          .load = clear ? gpu::LoadOp::Clear : gpu::LoadOp::Load,
          .store = gpu::StoreOp::Store,
          .clear_value = {c[0], c[1], c[2], 1.0}};
}

namespace {

render_core::Rect rect_of(ds::Rect4 r) { return {r.x, r.y, r.w, r.h}; }

// Kind 0's quads: the overlay image through the image cache, tinted. A
// size the cache does not hold yet is uploaded first from the image table.
void fill_overlay_image(ViewerGfx& shared, const ds::CardsScene& scene, float wl, float hl, float s) {
  render_core::QuadRenderer& q = *shared.quads_overlay;
  q.clear();
  if (scene.image) {
    const render_core::Rect rect = rect_of(scene.image->rect);
    const std::uint32_t px = base::scaled_px(std::min(rect.w, rect.h), s);
    if (!shared.image_cache.texture(scene.image->key, px))
      cache_from_table(shared.images, shared.image_cache, q, scene.image->key, px);
    shared.image_cache.draw(q, scene.image->key, rect, scene.image->radius, s, 1.0f, scene.image->tint);
  }
  q.prepare(wl, hl, s);
}

// Kind 6's quads: resident previews through the adopted-preview slot.
void fill_preview_quads(ViewerGfx& shared, const ds::CardsScene& scene, float wl, float hl, float s) {
  render_core::QuadRenderer& q = *shared.quads_previews;
  q.clear();
  for (const PreviewImageItem& item : scene.preview_items) {
    auto it = std::find_if(shared.previews.begin(), shared.previews.end(),
                           [&](const PreviewEntry& p) { return p.key == item.preview_key; });
    if (it == shared.previews.end() || !it->resident || !it->view) continue;
    AdoptedPreview& a = shared.adopted_preview;
    if (!a.present || a.key != it->key || a.texture.id != it->view.id) {
      a.slot = q.adopt_texture(a.present ? std::optional<std::uint64_t>(a.slot) : std::nullopt, it->view);
      a.present = true;
      a.key = it->key;
      a.texture = it->view;
    }
    q.push_image(rect_of(item.rect), item.radius, a.slot, item.alpha, rect_of(item.clip));
  }
  q.prepare(wl, hl, s);
}

void fill_extra_rects(render_core::RectRenderer& r, std::span<const ExtraRect> rects, float wl, float hl, float s) {
  r.mesh.clear();
  for (const ExtraRect& e : rects) r.mesh.push_quad(rect_of(e.rect), e.radii, e.colour);
  r.prepare(wl, hl, s);
}

void fill_summary(const ViewerGfx& shared, const Sheet& sheet, const RasterOutcome& raster, FrameResult& out) {
  out.preview_keys = raster.previews > 0 ? raster.preview_keys : std::vector<std::uint64_t>{};
  out.cards_rastered = raster.cards;
  out.previews_rastered = raster.previews;
  out.raster_ms = raster.phase_ms;
  out.cards.clear();
  out.spare_pending = 0;
  for (const auto& c : sheet.cards) {
    CardSummary cs;
    cs.key = c->key;
    cs.width = c->panel.current.width;
    cs.height = c->panel.current.height;
    if (c->panel.pending) {
      cs.raster_width = c->panel.pending->texture.width;
      cs.raster_height = c->panel.pending->texture.height;
    }
    cs.last_raster_ms = c->last_raster_ms;
    cs.resident = c->resident;
    cs.spare_pending = c->panel.pending.has_value();
    out.spare_pending += cs.spare_pending ? 1 : 0;
    out.cards.push_back(cs);
  }
  out.raster_targets = static_cast<std::uint32_t>(shared.raster_targets.size());
}

// The deck's background when its slides, posed at time t, tile the deck's
// whole area with opaque square-cornered pictures (a slide's texture is
// cleared to its background first, the surface's capture is the window's
// own opaque picture): the stage under them cannot show. At rest that is
// the one slide over the area; during a push it is the captured surface
// leaving and the slide entering beside it, whose quads abut on whole
// device pixels, so the stage's drawing (the cylinder or the flat
// dashboard through the software rasteriser) is spared for every frame of
// the motion. None while any shown slide is translucent (the fade), while
// a slide's picture is not ready (it is not drawn), with rounded corners,
// when a quad's edge inside the area falls between device pixels (that
// pixel blends the quad over what is under it), or where a gap is left.
std::optional<std::array<float, 3>> stage_hidden_by(const Sheet& sheet, const DeckInput& deck, double t, float s) {
  if (deck.corner_radius != 0 || deck.entries.empty() || !(s > 0)) return std::nullopt;
  const ds::Rect4 a = deck.viewer;
  if (!(a.w > 0) || !(a.h > 0)) return std::nullopt;
  const double lo = double(a.x) * s, hi = double(a.x + a.w) * s;
  auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
  std::vector<std::pair<double, double>> spans;
  spans.reserve(deck.entries.size());
  for (const DeckEntry& e : deck.entries) {
    // Posed as the strip draws it: an entry out of view or without its
    // picture yet is not drawn.
    const std::optional<PosedDeckEntry> posed = pose_deck_entry(sheet, deck, e, t, s);
    if (!posed) continue;
    if (posed->alpha != 1) return std::nullopt;
    const render_core::Rect& r = posed->rect;
    if (r.y > a.y || r.y + r.h < a.y + a.h) continue;
    const double x0 = double(r.x) * s;
    const double x1 = x0 + double(r.w) * s;
    if ((x0 > lo && x0 < hi && !whole(x0)) || (x1 > lo && x1 < hi && !whole(x1))) return std::nullopt;
    if (x1 > lo && x0 < hi) spans.emplace_back(x0, x1);
  }
  std::sort(spans.begin(), spans.end());
  double reached = lo;
  for (const auto& [x0, x1] : spans) {
    if (x0 > reached + 1e-3) return std::nullopt;
    reached = std::max(reached, x1);
  }
  if (reached < hi - 1e-3) return std::nullopt;
  return deck.entries.front().background;
}

FrameResult record_frame(ViewerGfx& shared, Sheet& sheet, const ds::CardsScene& scene, double t,
                         const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour,
                         const DeckInput* deck) {
  FrameResult result;
  const ViewerInputs in = viewer_inputs(scene, t);
  const float s = in.scale;
  const float wl = std::max(static_cast<float>(ctx.width) / s, 1.0f), hl = std::max(static_cast<float>(ctx.height) / s, 1.0f);

  // 1. Records in line with the scene.
  sync_picture_records(shared, sheet, scene);
  // 2. The flat direct state, per direct set generation: flat A and B, the
  // head-up display, the eight overlay layers.
  if (shared.direct && (sheet.viewer_slots.size() != 11 || sheet.viewer_slots_generation != shared.direct_generation)) {
    sheet.viewer_slots = make_flat_slots(shared.device, shared.direct->pipes->uniform_layout(), 11);
    sheet.viewer_slots_generation = shared.direct_generation;
    sheet.overlay_keys = {};
    sheet.hud_cache = {};
  }
  if (sheet.overlay_layers.empty())
    for (int i = 0; i < 8; ++i) sheet.overlay_layers.emplace_back(shared.device, shared.format, shared.sample_count);
  if (sheet.overlay_images.empty())
    for (int i = 0; i < 8; ++i) sheet.overlay_images.emplace_back(shared.device, shared.format, shared.sample_count);
  // 3. Pictures.
  const RasterOutcome raster = raster_pictures(shared, sheet, scene, in, ctx, encoder);
  // 4. Deck cards.
  const std::uint32_t deck_recorded = deck ? record_deck_cards(shared, sheet, *deck, s, encoder) : 0;
  // 5. The stage: a foreign view's stage is only cleared or kept.
  ViewerPassStats pass_stats;
  if (scene.foreign_stage) {
    const gpu::ColorAttachment ca =
        foreign_stage_attachment(colour, scene.foreign_stage->clear, scene.foreign_stage->colour);
    gpu::RenderPass clear_pass =
        encoder.begin_render_pass({.label = "stage clear (foreign)", .color_attachments = {&ca, 1}});
    clear_pass.end();
  } else if (const std::optional<std::array<float, 3>> hidden = deck ? stage_hidden_by(sheet, *deck, t, s) : std::nullopt) {
    // The deck's opaque slides (one at rest, two abutting during a push)
    // tile the whole area: the stage under them would be drawn (the
    // cylinder's cards, or the flat dashboard, all through the software
    // rasteriser) for no pixel that shows.
    const gpu::ColorAttachment ca = foreign_stage_attachment(colour, true, *hidden);
    gpu::RenderPass clear_pass =
        encoder.begin_render_pass({.label = "stage clear (under the deck)", .color_attachments = {&ca, 1}});
    clear_pass.end();
  } else {
    const bool direct = !in.picture && shared.direct != nullptr;
    pass_stats = build_viewer_frame(shared, sheet, scene, in, t, direct, ctx, encoder, colour, s);
  }

  // 6. Overlay layers, by kind.
  std::array<const ds::DrawList*, 10> kinds{};
  for (const ds::TaggedBody& tb : scene.tagged)
    if (tb.body && tb.tag < 10 && !kinds[tb.tag]) kinds[tb.tag] = &*tb.body;
  bool owed = false;
  for (std::uint8_t kind = 0; kind < 10; ++kind) {
    const ds::DrawList* list = kinds[kind];
    const auto layer = layer_of(kind);
    if (!list || !layer) continue;
    const std::tuple<std::uint64_t, float, float, float> key{list->generation, wl, hl, s};
    if (sheet.overlay_keys[*layer] != key) {
      refill_rects(sheet.overlay_layers[*layer], list->base_vertices, wl, hl, s);
      sheet.overlay_keys[*layer] = key;
    }
    // The layer's images (the modal dialogs' avatars): filled again when the
    // layer or the image table moved.
    const std::tuple<std::uint64_t, float, float, float, std::uint64_t> image_key{list->generation, wl, hl, s,
                                                                                  shared.images.revision};
    if (sheet.overlay_image_keys[*layer] != image_key) {
      fill_image_quads(sheet.overlay_images[*layer], &shared.images, list->base_images, wl, hl, s);
      sheet.overlay_image_keys[*layer] = image_key;
    }
    if (kind == 0) fill_overlay_image(shared, scene, wl, hl, s);
    if (kind == 6) fill_preview_quads(shared, scene, wl, hl, s);
    if (shared.direct) {
      FlatSlot& slot = sheet.viewer_slots[kSlotOverlay + *layer];
      if (keep_slot(shared, slot, *list, false, wl, hl, s)) shared.counters.rebuilt();
      owed = owed || slot.owed;
    }
  }
  // 7. The flat dashboard.
  const ds::DrawList* flat = scene.flat_body ? &*scene.flat_body : nullptr;
  if (flat) {
    if (shared.direct) {
      const auto start = std::chrono::steady_clock::now();
      const bool a = keep_slot(shared, sheet.viewer_slots[kSlotFlatA], *flat, false, wl, hl, s);
      const bool b = keep_slot(shared, sheet.viewer_slots[kSlotFlatB], *flat, true, wl, hl, s);
      if (a || b) {
        const auto took = std::chrono::steady_clock::now() - start;
        perf::record_span("flat.ops.build (off-thread)", took);
        shared.counters.rebuilt();
        ++shared.counters.flat_builds;
        shared.counters.build_ms += std::chrono::duration<double, std::milli>(took).count();
      }
      owed = owed || sheet.viewer_slots[kSlotFlatA].owed || sheet.viewer_slots[kSlotFlatB].owed;
    }
    const std::tuple<std::uint64_t, float, float, float> key{flat->generation, wl, hl, s};
    if (sheet.flat.upload_key != key) {
      refill_rects(sheet.flat_rects.rects_a, flat->base_vertices, wl, hl, s);
      refill_rects(sheet.flat_rects.rects_b, flat->overlay_vertices, wl, hl, s);
      sheet.flat.upload_key = key;
    }
    const std::tuple<std::uint64_t, float, float, float, std::uint64_t> image_key{flat->generation, wl, hl, s,
                                                                                  shared.images.revision};
    if (sheet.flat_image_key != image_key) {
      fill_image_quads(sheet.flat_images_a, &shared.images, flat->base_images, wl, hl, s);
      fill_image_quads(sheet.flat_images_b, &shared.images, flat->overlay_images, wl, hl, s);
      sheet.flat_image_key = image_key;
    }
  }

  // 8. Extra rects and the deck strip.
  fill_extra_rects(sheet.extra_rects, scene.extra_rects, wl, hl, s);
  if (deck) fill_deck_strip(sheet, *deck, t, s, wl, hl);

  // 9. The overlay pass.
  const gpu::ColorAttachment ca{.view = colour, .load = gpu::LoadOp::Load, .store = gpu::StoreOp::Store};
  std::optional<gpu::PassTimestampWrites> tw;
  if (sheet.timestamps)
    tw = gpu::PassTimestampWrites{sheet.timestamps->query_set, sheet.timestamps->base + 2, sheet.timestamps->base + 3};
  gpu::RenderPass pass =
      encoder.begin_render_pass({.label = "viewer overlay", .color_attachments = {&ca, 1}, .timestamp_writes = tw});
  const ScissorRect content = overlay_scissor(in.rect, s, ctx.width, ctx.height, true);
  const ScissorRect whole = overlay_scissor(in.rect, s, ctx.width, ctx.height, false);
  const gpu::BindGroup atlas = shared.direct ? shared.direct->ladder->bind_group() : gpu::BindGroup{};
  auto draw_slot = [&](std::size_t i) {
    if (shared.direct && sheet.viewer_slots[i].key.valid)
      draw_flat(*shared.direct->pipes, pass, sheet.viewer_slots[i], atlas);
  };
  // A deck covers the viewer's content: its strip stands in the second
  // place (the surface itself shows only as its capture), and the live flat
  // dashboard, which would draw over it, stays away.
  const bool deck_shown = deck != nullptr && !deck->entries.empty();
  for (std::uint8_t kind = 0; kind < 10; ++kind) {
    if (kind == 1) {
      if (!deck_shown) continue;
      pass.set_scissor_rect(whole.x, whole.y, whole.w, whole.h);
      sheet.deck_quads.draw(pass);
      pass.set_scissor_rect(0, 0, std::max(ctx.width, 1u), std::max(ctx.height, 1u));
      continue;
    }
    if (kind == 2) {
      if (!flat || !kinds[2] || deck_shown) continue;
      pass.set_scissor_rect(content.x, content.y, content.w, content.h);
      // Each half: its rects, its images over them, its text on top.
      sheet.flat_rects.rects_a.draw(pass);
      sheet.flat_images_a.draw(pass);
      draw_slot(kSlotFlatA);
      sheet.flat_rects.rects_b.draw(pass);
      sheet.flat_images_b.draw(pass);
      draw_slot(kSlotFlatB);
      sheet.extra_rects.draw(pass);
      pass.set_scissor_rect(0, 0, std::max(ctx.width, 1u), std::max(ctx.height, 1u));
      continue;
    }
    const auto layer = layer_of(kind);
    if (!kinds[kind] || !layer) continue;
    sheet.overlay_layers[*layer].draw(pass);
    sheet.overlay_images[*layer].draw(pass);
    if (kind == 0) shared.quads_overlay->draw(pass);
    if (kind == 6) shared.quads_previews->draw(pass);
    draw_slot(kSlotOverlay + *layer);
  }
  pass.end();

  // 10. The result.
  result.stats[0] = {raster.cards, raster.previews, static_cast<std::uint32_t>(pass_stats.order.size())};
  result.stats[1] = {pass_stats.rebuilt, pass_stats.deferred, deck_recorded};
  result.more_pending = raster.more || pass_stats.deferred > 0 || owed || pass_stats.owed || (deck && sheet.deck_owed);
  result.work_pending = raster.more;
  fill_summary(shared, sheet, raster, result);
  result.deck_recorded = deck_recorded;
  result.op_builds = std::exchange(shared.counters.op_builds, 0);
  result.build_ms = std::exchange(shared.counters.build_ms, 0.0);
  dashboard_scene::RenderFigures& fig = result.figures;
  fig.rebuilds = pass_stats.rebuilt;
  fig.deferred = pass_stats.deferred;
  fig.lod_rasters = raster.cards;
  fig.thumbnails = raster.previews;
  fig.previews = raster.preview_placements;
  // The raster phase's time, when it rastered (its look over the cards
  // alone is no raster work).
  if (raster.cards + raster.previews > 0) fig.lod_ms = result.raster_ms;
  fig.flat_builds = std::exchange(shared.counters.flat_builds, 0);
  fig.flat_build_ms = static_cast<float>(result.build_ms);
  return result;
}

}  // namespace

// ---- The frame --------------------------------------------------------------

FrameResult record_dashboard_frame(ViewerGfx& shared, Sheet& sheet, const ds::CardsScene& scene, double t,
                                   const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour,
                                   const DeckInput* deck) {
  return record_frame(shared, sheet, scene, t, ctx, encoder, colour, deck);
}

// ---- The head-up display ----------------------------------------------------

bool prepare_hud(ViewerGfx& shared, Sheet& sheet, const ds::CardsScene& scene, const BuilderContext& ctx, float scale) {
  if (!scene.hud_body) {
    // Nothing to draw: a record of an earlier scene must not show.
    sheet.hud_cache = {};
    return false;
  }
  const float s = scale > 0 ? scale : 1.0f;
  const float wl = std::max(static_cast<float>(ctx.width) / s, 1.0f), hl = std::max(static_cast<float>(ctx.height) / s, 1.0f);
  const ds::DrawList& hud = *scene.hud_body;
  bool refilled = false;
  if (!sheet.hud_cache.matches(hud.generation, wl, hl, s)) {
    refill_rects(sheet.hud_rects, hud.base_vertices, wl, hl, s);
    sheet.hud_cache = {true, hud.generation, wl, hl, s};
    refilled = true;
  }
  if (shared.direct && sheet.viewer_slots.size() == 11 && sheet.viewer_slots_generation == shared.direct_generation) {
    if (keep_slot(shared, sheet.viewer_slots[kSlotHud], hud, false, wl, hl, s)) shared.counters.rebuilt();
  }
  return refilled;
}

void draw_hud(const ViewerGfx& shared, const Sheet& sheet, gpu::RenderPass& pass) {
  if (!sheet.hud_cache.valid) return;
  sheet.hud_rects.draw(pass);
  if (shared.direct && sheet.viewer_slots.size() == 11 && sheet.viewer_slots_generation == shared.direct_generation &&
      sheet.viewer_slots[kSlotHud].key.valid)
    draw_flat(*shared.direct->pipes, pass, sheet.viewer_slots[kSlotHud], shared.direct->ladder->bind_group());
}

}  // namespace dashboard_gfx
