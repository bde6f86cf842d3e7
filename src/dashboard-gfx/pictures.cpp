// Sections: helpers; record sync; the raster phase (sizes, budgeted cards,
// previews, the more flag, the ghost).
#include "dashboard-gfx/pictures.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "base/num.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "dashboard-scene/budget.hpp"
#include "perf/perf.hpp"

namespace dashboard_gfx {

namespace ds = dashboard_scene;

// ---- Helpers ----------------------------------------------------------------

std::uint64_t mtexel(std::uint32_t width, std::uint32_t height) {
  // One factor is widened first, so the product cannot wrap at 32 bits. 1600 by 960 is 1,536,000
  // texels and gives 1; anything under a million gives 0.
  return static_cast<std::uint64_t>(width) * height / 1000000;
}

std::optional<std::string> slow_picture_line(std::size_t index, std::uint32_t width, std::uint32_t height,
                                             float density, float ms) {
  // The negated test also sends NaN to the empty result; exactly 8.0 ms gives no line either.
  if (!(ms > 8.0f)) return std::nullopt;
  return fmt::format("[viewer] SLOW picture: panel {} at {}x{} density {} from its record: {:.1f} ms\n", index, width,
                     height, density, ms);
}

float ghost_raster_scale(std::uint32_t tw, std::uint32_t th, float cw, float ch, float s) {
  return choose_raster_scale(tw, th, cw, ch, s);
}

namespace {

// The panel content of a recorded body: its opaque pieces first, then the
// rest, with its pictures (into `pictures`), its glyphs and then its
// floating items (into `items`) as direct content.
PanelContent panel_content(const ds::DrawList& list, std::array<float, 3> background, const TableBitmaps& bitmaps,
                           std::vector<PosedOp>& items, std::vector<PosedOp>& pictures) {
  PanelContent c;
  // The vertices are reinterpreted in place and passed on as pointer and count, so the scene's
  // vertex type must keep the same memory layout as MeshVertex.
  c.first = {reinterpret_cast<const render_core::MeshVertex*>(list.cut_vertices.data()), list.cut_vertices.size()};
  c.second = {reinterpret_cast<const render_core::MeshVertex*>(list.base_vertices.data()), list.base_vertices.size()};
  c.direct = pictured_content(list, bitmaps, items, pictures);
  c.background = background;
  return c;
}

// The glyph atlas's adoption count (0 without one).
std::uint64_t atlas_epoch(const ViewerGfx& shared) {
  // The count matters only by being compared with the one stored at a card's last raster; without
  // an atlas both are 0 and never differ.
  return shared.direct && shared.direct->ladder ? shared.direct->ladder->adopted() : 0;
}

// Whether a picture shows `list` as it is: rastered from its revision,
// when the content draws photos since the last photo landed or went, and,
// when its raster went without some glyph, before the atlas adopted more.
bool picture_current(const CardGpu& card, const ds::DrawList& list, const ImageTable& images, std::uint64_t epoch) {
  // A reset `rastered` equals no generation, so clearing it is how other code forces a new raster.
  // The epoch counts only for a raster that owes glyphs: one made at epoch 4 stays current while
  // the atlas is at 4 and turns stale at 5, while a complete one ignores the change.
  return card.rastered == list.generation && card.rastered_images == picture_images(list, images) &&
         !(card.panel.raster_owed && card.rastered_epoch != epoch);
}

// A raster that owes glyphs the atlas may still deliver: the frames go on
// until it has been rastered whole (with the raster worker gone nothing
// more arrives).
bool picture_owed(const ViewerGfx& shared, const CardGpu& card) {
  return card.panel.raster_owed && shared.direct && shared.direct->ladder && !shared.direct->ladder->worker_gone();
}

// Call this only once raster_one has returned a time. `epoch` is the value read before the phase's
// rasters, so if the atlas adopts glyphs meanwhile, the next frame sees a different count and
// renews a picture that still owes some.
void mark_rastered(CardGpu& card, const ds::DrawList& list, const ImageTable& images, std::uint64_t epoch, float ms) {
  card.last_raster_ms = ms;
  card.rastered = list.generation;
  card.rastered_images = picture_images(list, images);
  card.rastered_epoch = epoch;
  // From here on the card has something to show: raster_one may make it wait for a target, and
  // candidates() no longer marks it as glass.
  card.resident = true;
}

// `used` is the index of the next free slot in this frame. Slots are made on demand and kept for
// later frames: with two held and `used` at 2, one more is made and returned.
RasterSlot& raster_slot(ViewerGfx& shared, std::size_t used) {
  while (shared.raster_slots.size() <= used)
    shared.raster_slots.push_back(make_raster_slot(shared.device, shared.direct->pipes->uniform_layout()));
  return shared.raster_slots[used];
}

// Rasters one picture through a shared target; none when a new target
// would be needed for a picture already shown (it waits a frame).
std::optional<float> raster_one(ViewerGfx& shared, CardGpu& card, const ds::DrawList& list, float lw, float lh,
                                float zoom, std::array<float, 3> background, std::size_t& slots_used,
                                gpu::CommandEncoder& encoder, bool& more) {
  PanelGpu& p = card.panel;
  // After a size change the new texture waits in `pending`, so the target has to match that size
  // and density, not those of the texture now on show.
  const PanelTexture& tex = p.pending ? p.pending->texture : p.current;
  const float density = p.pending ? p.pending->scale : p.scale;
  const std::size_t before = shared.raster_targets.size();
  const std::uint64_t at =
      panel_raster_target(shared.raster_targets, shared.device, shared.format, tex.width, tex.height, density);
  // A grown pool means the lookup had to make a target. Returning here, before a slot is taken,
  // leaves the card's record untouched and so still stale; `more` asks for another frame. A card
  // with nothing to show yet goes on regardless.
  if (shared.raster_targets.size() != before && card.resident) {
    more = true;
    return std::nullopt;
  }
  PanelRasterTarget& target = shared.raster_targets[at];
  // This stamp keeps the target in the pool: last used at frame 100, it survives raster_pictures
  // through frame 220 and is dropped at 221.
  target.last_use = shared.frame_number;
  RasterSlot& slot = raster_slot(shared, slots_used++);
  std::optional<gpu::TextureView> msaa;
  if (target.msaa) msaa = target.msaa.get();
  std::vector<BitmapKey> misses;
  const TableBitmaps bitmaps(&shared.images);
  RasterInputs inputs{.pipes = shared.direct->pipes.get(), .slot = &slot, .atlas = shared.direct->ladder,
                      .bitmaps = &bitmaps, .misses = &misses};
  // The measured span is this thread's wall time for building the content, the raster call and the
  // mip levels. It becomes `last_raster_ms`, the cost the budget estimates the card's next raster
  // by.
  const auto start = std::chrono::steady_clock::now();
  std::vector<PosedOp> items, pictures;
  p.raster(panel_content(list, background, bitmaps, items, pictures), shared.device, encoder, msaa, inputs, lw, lh,
           zoom);
  // The smaller mip levels are derived from the full-size image, so this has to follow the raster;
  // otherwise they would show the previous content.
  shared.panels->mipgen().generate(encoder, p.current.texture, p.current.mip_levels);
  return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// ---- Record sync ------------------------------------------------------------

void sync_picture_records(ViewerGfx& shared, Sheet& sheet, const ds::CardsScene& scene) {
  // Order counts as well as membership, because the raster phase pairs sheet.cards[i] with
  // scene.cards[i] by index. Testing `same` first in the loop keeps the index in bounds when the
  // sizes differ.
  bool same = sheet.cards.size() == scene.cards.size();
  for (std::size_t i = 0; same && i < scene.cards.size(); ++i) same = sheet.cards[i]->key == scene.cards[i].key;
  std::vector<std::uint64_t> keys;
  keys.reserve(scene.keyed.size());
  for (const ds::KeyedBody& k : scene.keyed) keys.push_back(k.key);
  if (!same) sync_cards(shared, sheet, scene);
  // Previews are matched by key, not position, so survivors keep their textures. Going from keys
  // 1, 2 to 2, 3 drops 1, leaves 2 alone and makes 3.
  if (keys != sheet.preview_keys) {
    std::erase_if(shared.previews, [&](const PreviewEntry& e) {
      return std::find(keys.begin(), keys.end(), e.key) == keys.end();
    });
    for (std::uint64_t k : keys) {
      // The search also sees entries added earlier in this loop, so a repeated key gets a single
      // record.
      if (std::any_of(shared.previews.begin(), shared.previews.end(), [&](const PreviewEntry& e) { return e.key == k; }))
        continue;
      PreviewEntry e;
      e.key = k;
      e.gpu = std::make_shared<CardGpu>(shared, k);
      shared.previews.push_back(std::move(e));
    }
    sheet.preview_keys = std::move(keys);
  }
}

// ---- The raster phase -------------------------------------------------------

namespace {

// Entry i describes card i, and the selection's indices are used directly on the scene and the
// sheet, so no card may be skipped here. raster_pictures calls this twice: to choose the work, and
// afterwards to see what is left.
std::vector<ds::budget::WorkCandidate> candidates(const Sheet& sheet, const ds::CardsScene& scene,
                                                  const ViewerInputs& in, const ViewerCamera& cam, bool stage_hidden,
                                                  const ImageTable& images, std::uint64_t epoch) {
  std::vector<ds::budget::WorkCandidate> out;
  out.reserve(scene.cards.size());
  for (std::size_t i = 0; i < scene.cards.size() && i < in.cards.size(); ++i) {
    const CardInput& c = in.cards[i];
    const CardGpu* rec = i < sheet.cards.size() ? sheet.cards[i].get() : nullptr;
    const auto& p = c.pose.position;
    const float dx = cam.eye[0] - p[0], dy = cam.eye[1] - p[1], dz = cam.eye[2] - p[2];
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    const Vec3 normal = rotate(c.pose.rotation, {0, 0, 1});
    // The dot product of the card's normal and the vector from card to eye is positive in front.
    // For an unturned card at the origin, an eye at z = 2 gives 2 and one at z = -2 gives -2.
    // Edge-on (0) counts as facing, and the selected card passes from any side.
    const bool facing = normal[0] * dx + normal[1] * dy + normal[2] * dz >= 0 || (in.selected && *in.selected == i);
    const ds::Body& layer0 = scene.cards[i].layer0;
    ds::budget::WorkCandidate w;
    // Nearer cards rank higher: distance 2 gives 0.5. The floor caps the value at 1000 and avoids
    // dividing by zero when the eye is on the card.
    w.priority = 1 / std::max(dist, 0.001f);
    w.cost_ms = rec ? rec->last_raster_ms : 0;
    w.due = !rec || (layer0 ? !picture_current(*rec, *layer0, images, epoch) : rec->rastered != 0);
    w.glass = !rec || !rec->resident;
    w.ranked = rec && rec->panel.pending.has_value();
    w.visible = !stage_hidden && c.presence > 0;
    w.gated = facing;
    out.push_back(w);
  }
  return out;
}

}  // namespace

// The steps depend on their order: textures are sized before anything is rastered into them, the
// budget picks cards from the resulting stale state, and `more` is judged after the rasters. Run
// sync_picture_records first, so that records and scene entries line up.
RasterOutcome raster_pictures(ViewerGfx& shared, Sheet& sheet, const ds::CardsScene& scene, const ViewerInputs& in,
                              const BuilderContext& ctx, gpu::CommandEncoder& encoder) {
  RasterOutcome out;
  const auto start = std::chrono::steady_clock::now();
  // Zero, negative and NaN scales all fall back to 1.
  const float s = in.scale > 0 ? in.scale : 1.0f;
  const PanelPipelines& pp = *shared.panels;
  const bool picture = in.picture;
  // 1. Texture sizes.
  for (PreviewEntry& e : shared.previews) {
    auto it = std::find_if(scene.keyed.begin(), scene.keyed.end(), [&](const ds::KeyedBody& k) { return k.key == e.key; });
    if (it == scene.keyed.end()) continue;
    // The limit is applied in 64 bits before narrowing, so an oversized value becomes the maximum
    // texture size instead of losing its high bits.
    const auto w = static_cast<std::uint32_t>(std::min<std::uint64_t>(it->words[0], shared.max_texture_2d));
    const auto h = static_cast<std::uint32_t>(std::min<std::uint64_t>(it->words[1], shared.max_texture_2d));
    if (w > 0 && h > 0 && e.gpu->panel.ensure_texture(shared.format, pp.panel_bgl(), pp.sampler(), w, h, 1.0f))
      e.gpu->rastered.reset();
  }
  if (picture) {
    for (std::size_t i = 0; i < scene.cards.size() && i < sheet.cards.size(); ++i) {
      const ds::RasterRequest& r = scene.cards[i].raster;
      // An absent or zero-sized request leaves the card's present texture and revision as they
      // are.
      if (r.present == 0 || r.width == 0 || r.height == 0) continue;
      const std::uint32_t w = std::min(r.width, shared.max_texture_2d), h = std::min(r.height, shared.max_texture_2d);
      if (sheet.cards[i]->panel.ensure_texture(shared.format, pp.panel_bgl(), pp.sampler(), w, h,
                                                r.factor > 0 ? r.factor : 1.0f))
        sheet.cards[i]->rastered.reset();
    }
  }
  // 2. Targets no picture used for a while go.
  std::erase_if(shared.raster_targets,
                [&](const PanelRasterTarget& t) { return t.last_use + 120 < shared.frame_number; });
  // Cards and previews share this counter, so no two rasters of the frame get the same slot.
  std::size_t slots_used = 0;
  const ViewerCamera cam = viewer_camera(in.distance, in.yaw, in.pitch, in.rect);
  const std::array<float, 3> bg{in.flat[0], in.flat[1], in.flat[2]};
  // Read once, so every staleness check and record in this call uses the same count.
  const std::uint64_t epoch = atlas_epoch(shared);
  // Without the direct renderer no card or preview is rastered, and `more` and `phase_ms` keep
  // their defaults; the ghost below is still handled.
  if (shared.direct) {
    // 3. Budgeted card pictures.
    if (picture) {
      const auto cs = candidates(sheet, scene, in, cam, in.flat_mode, shared.images, epoch);
      // The cursor and focus come from the previous frame's selection and are stored back after
      // the loop, which lets the selection continue across frames.
      const ds::budget::WorkSelection sel = ds::budget::select(cs, sheet.budget.cursor, shared.lod.k, shared.lod.glass,
                                                               shared.lod.allowance_ms, sheet.budget.focus);
      bool more = false;
      for (std::size_t i : sel.chosen) {
        if (i >= sheet.cards.size() || !scene.cards[i].layer0) continue;
        CardGpu& card = *sheet.cards[i];
        const ds::DrawList& list = *scene.cards[i].layer0;
        const std::optional<float> ms =
            raster_one(shared, card, list, std::max(list.width, 1.0f), std::max(list.height, 1.0f), s, bg, slots_used,
                       encoder, more);
        // A deferred card is not marked, so it is still due when the candidates are built again
        // below.
        if (!ms) continue;
        mark_rastered(card, list, shared.images, epoch, *ms);
        ++out.cards;
        perf::count("raster, Mtexel", mtexel(card.panel.current.width, card.panel.current.height));
        if (auto line = slow_picture_line(i, card.panel.current.width, card.panel.current.height, card.panel.scale, *ms))
          std::fputs(line->c_str(), stderr);
      }
      sheet.budget.cursor = sel.cursor;
      sheet.budget.focus = sel.carried;
      sheet.budget.more = more || sel.carried.has_value();
    }
    // 4. Previews, by content revision, unbudgeted.
    bool preview_more = false;
    for (const ds::KeyedBody& k : scene.keyed) {
      auto it = std::find_if(shared.previews.begin(), shared.previews.end(), [&](const PreviewEntry& e) { return e.key == k.key; });
      if (it == shared.previews.end() || !k.body) continue;
      CardGpu& card = *it->gpu;
      if (picture_current(card, *k.body, shared.images, epoch)) continue;
      // Previews are always rastered as 1600 by 960 content at scale 1, whatever the size of their
      // list or texture; cards use their list's own size and the view's scale.
      const std::optional<float> ms = raster_one(shared, card, *k.body, 1600, 960, 1.0f, bg, slots_used, encoder, preview_more);
      if (!ms) continue;
      mark_rastered(card, *k.body, shared.images, epoch, *ms);
      // Taken after the raster, so that the entry points at the texture just drawn and not at one
      // it replaced.
      it->view = card.panel.current.sampled_view.get();
      it->resident = true;
      it->owed = picture_owed(shared, card);
      ++out.previews;
      // What the frame thread's record budget estimates the next raster by.
      dashboard_scene::CardPlacement placed;
      placed.id = k.key;
      // The first pair is the size actually rastered, the second the size the scene now asks for,
      // under the same limit as in step 1.
      placed.texels = {card.panel.current.width, card.panel.current.height,
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(k.words[0], shared.max_texture_2d)),
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(k.words[1], shared.max_texture_2d))};
      placed.raster_ms = *ms;
      out.preview_placements.push_back(placed);
      perf::count("preview raster, Mtexel", mtexel(card.panel.current.width, card.panel.current.height));
    }
    if (out.previews > 0) out.preview_keys = sheet.preview_keys;
    // 5. More work pending.
    if (picture) {
      // Built anew because the rasters above changed the records; the earlier list would still
      // report finished cards as due.
      const auto cs = candidates(sheet, scene, in, cam, in.flat_mode, shared.images, epoch);
      out.more = sheet.budget.more || ds::budget::has_work(cs, true);
      for (const auto& card : sheet.cards)
        if (picture_owed(shared, *card)) out.more = true;
    }
    for (const PreviewEntry& e : shared.previews) {
      auto it = std::find_if(scene.keyed.begin(), scene.keyed.end(), [&](const ds::KeyedBody& k) { return k.key == e.key; });
      if (it != scene.keyed.end() && it->body && !picture_current(*e.gpu, *it->body, shared.images, epoch)) out.more = true;
      if (e.owed) out.more = true;
    }
    out.more = out.more || preview_more;
    // Counts from the start of the function, texture sizing included, but not the ghost pane.
    out.phase_ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  // 6. The ghost pane.
  if (scene.ghost.tween.present()) {
    // Made when a ghost first appears and kept after its tween ends, so a later one reuses it.
    if (!sheet.ghost) sheet.ghost = std::make_unique<GhostGpu>(shared);
    GhostGpu& g = *sheet.ghost;
    const std::uint32_t cap = std::min<std::uint32_t>(shared.max_texture_2d, 2048);
    auto side = [&](float v) {
      // At scale 2 a side of 300.4 becomes 601 texels; a side of 0 becomes 1, since a texture
      // cannot be empty, and an oversized one stops at the cap.
      return std::clamp<std::uint32_t>(base::saturating_cast<std::uint32_t>(std::round(v * s)), 1, cap);
    };
    const std::uint32_t w = side(scene.ghost.width), h = side(scene.ghost.height);
    g.ghost.resize(shared.format, pp.panel_bgl(), pp.sampler(), w, h);
    // The resize comes before this test, so a `dirty` flag it raises is acted on in the same
    // frame.
    if (g.ghost.dirty || g.absent || sheet.ghost_version != scene.ghost.version) {
      // The cap can leave the texture smaller than the content at `s`: 1500 wide at scale 2 needs
      // 3000 texels but gets at most 2048, so the raster scale must drop to about 1.36 or less to
      // fit.
      const float d = ghost_raster_scale(w, h, std::max(scene.ghost.width, 1.0f), std::max(scene.ghost.height, 1.0f), s);
      const auto& c = scene.colours.surface;
      g.ghost.raster(encoder, shared.panels->mipgen(), {c[0], c[1], c[2], 1}, scene.colours.packed_b,
                     scene.ghost.width, scene.ghost.height, d);
      g.absent = false;
      sheet.ghost_version = scene.ghost.version;
    }
  }
  (void)ctx;
  return out;
}

}  // namespace dashboard_gfx
