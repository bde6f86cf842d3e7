/*
 * Turns a deck packet into strip entries, renders the entries that have recorded content into
 * textures kept per key, and places those textures as quads in one batch. The two halves meet in
 * the sheet: its cards hold the textures, op records and the state they were made under, and its
 * quad batch holds both the adopted texture slots and the strip's quads. Recording has to come
 * before the strip is filled, because posing drops an entry whose card has no slot or no finished
 * recording. An entry without content is not recorded here; it is shown from the sheet's snapshot
 * slot.
 */
#include "dashboard-gfx/deck.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"

namespace dashboard_gfx {

namespace ds = dashboard_scene;

DeckInput deck_input(const DeckPacket& packet) {
  DeckInput in;
  in.entries.reserve(packet.items.size());
  // The entries point at the pictures the packet's items hold, and the motion pointer goes into
  // the packet itself, so the packet must stay alive and unmodified while the input is in use.
  for (const DeckPacketItem& item : packet.items)
    in.entries.push_back(DeckEntry{item.id, item.rect, item.picture ? &*item.picture : nullptr, packet.background});
  in.motion = packet.motion ? &*packet.motion : nullptr;
  // The corner radius is not taken from the packet: it stays at its default 0 unless the caller
  // sets it afterwards.
  in.viewer = packet.area;
  return in;
}

DeckSize deck_size(float width, float height, float s, std::uint32_t limit) {
  auto px = [&](float v) {
    // A side of 0.3 px at scale 1 rounds to 0 and is lifted to 1, so neither a texture size nor
    // the division in fill_deck_strip sees a zero.
    const std::uint32_t p = base::saturating_cast<std::uint32_t>(std::round(v * s));
    return std::max<std::uint32_t>(p, 1);
  };
  auto alloc = [&](std::uint32_t p) {
    // 256 stays 256, while 257 and 300 both become 512. The sum needs 64 bits because a side
    // saturated near the 32-bit maximum would wrap around when 255 is added.
    const std::uint64_t up = (static_cast<std::uint64_t>(p) + 255) / 256 * 256;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(up, 1, std::max<std::uint32_t>(limit, 1)));
  };
  DeckSize d;
  d.px_w = px(width);
  d.px_h = px(height);
  d.alloc_w = alloc(d.px_w);
  d.alloc_h = alloc(d.px_h);
  return d;
}


std::uint32_t record_deck_cards(ViewerGfx& shared, Sheet& sheet, const DeckInput& deck, float s,
                                gpu::CommandEncoder& encoder) {
  gpu::Device& d = shared.device;
  std::uint32_t recorded = 0;
  // Cleared once for the whole deck and then ORed over the skipped and the recorded cards alike,
  // so the flag describes this call's entries and not those of an earlier frame.
  sheet.deck_owed = false;
  // A recording that drew without some glyphs is made again once the atlas
  // adopted them (`current` below), but only in a frame: while one owes,
  // the frame must be followed by another, or a slide shown once (a section
  // opened with text no earlier frame drew) kept its holes until an input
  // happened to draw the window again.
  auto note_owed = [&](const DeckCardGpu& card) {
    for (const FlatSlot& slot : card.records) sheet.deck_owed = sheet.deck_owed || slot.owed;
  };
  for (const DeckEntry& e : deck.entries) {
    if (!e.content) continue;
    // 1-2. Sizes and the record.
    const DeckSize size = deck_size(e.rect.w, e.rect.h, s, shared.max_texture_2d);
    // Cards are matched by key and not by position, so an entry keeps its texture when the deck's
    // order changes.
    auto it = std::find_if(sheet.deck_cards.begin(), sheet.deck_cards.end(),
                           [&](const std::unique_ptr<DeckCardGpu>& c) { return c->key == e.key; });
    if (it == sheet.deck_cards.end()) {
      sheet.deck_cards.push_back(std::make_unique<DeckCardGpu>(shared, e.key));
      it = sheet.deck_cards.end() - 1;
    }
    DeckCardGpu& card = **it;
    // 3. The texture, only when its allocation changes.
    if (!card.texture || card.alloc_w != size.alloc_w || card.alloc_h != size.alloc_h) {
      // The view is released before the texture it looks into. With a sample count of 1 both stay
      // empty and the pass draws straight into the card's texture.
      card.msaa_view = {};
      card.msaa = {};
      if (shared.sample_count > 1) {
        card.msaa = {d, d.create_texture({.label = "deck card msaa", .width = size.alloc_w, .height = size.alloc_h,
                                          .mip_level_count = 1, .sample_count = shared.sample_count,
                                          .format = shared.format, .usage = gpu::TextureUsage::RenderAttachment})};
        card.msaa_view = {d, d.create_view(card.msaa.get())};
      }
      card.texture = {d, d.create_texture({.label = "deck card", .width = size.alloc_w, .height = size.alloc_h,
                                           .mip_level_count = 1, .sample_count = 1, .format = shared.format,
                                           .usage = gpu::TextureUsage::TextureBinding |
                                                    gpu::TextureUsage::RenderAttachment})};
      card.view = {d, d.create_view(card.texture.get())};
      // The new view has to reach the quad batch here, because fill_deck_strip names a card's
      // texture by this slot alone.
      card.slot = sheet.deck_quads.adopt_texture(card.slot, card.view.get());
      card.alloc_w = size.alloc_w;
      card.alloc_h = size.alloc_h;
      // The new texture holds nothing of the card yet, so the unchanged test below must fail.
      // pose_deck_entry also reads an empty revision as not ready.
      card.revision.reset();
    }
    // 4. Op records per direct set generation.
    const bool direct = shared.direct != nullptr;
    // One record for the base half and one for the overlay half. Their bind groups are built on
    // the direct set's uniform layout, so a new set needs new slots.
    if (direct && (card.records.size() != 2 || card.records_generation != shared.direct_generation)) {
      card.records = make_flat_slots(d, shared.direct->pipes->uniform_layout(), 2);
      card.records_generation = shared.direct_generation;
    }
    // The logical size is derived back from the whole pixels: a width of 100.3 at scale 1.5 gives
    // 150 px, and so 100 here, which lets the content map exactly onto the texture's used part.
    const float wl = static_cast<float>(size.px_w) / s, hl = static_cast<float>(size.px_h) / s;
    // Current: same content, pixel size and scale, made under this set and
    // this atlas generation (an eviction frees the placements it drew).
    auto current = [&](const FlatSlot& slot) {
      return slot.key.valid && slot.key.generation == e.content->generation && slot.key.width == size.px_w &&
             slot.key.height == size.px_h && slot.key.scale == s &&
             slot.key.set_generation == shared.direct_generation &&
             slot.key.atlas_generation == shared.direct->ladder->generation() &&
             (!slot.owed || slot.key.atlas_epoch == shared.direct->ladder->adopted());
    };
    // 5. Unchanged: skipped. A card that draws images is unchanged only
    // while the image table is too (a tile may have landed, or gone).
    const bool has_images = !e.content->base_images.empty() || !e.content->overlay_images.empty();
    // `current` dereferences the direct set and indexes both records, so the test for a missing
    // set has to come first.
    if (card.revision == e.content->generation && card.px_w == size.px_w && card.px_h == size.px_h &&
        (!direct || (current(card.records[0]) && current(card.records[1]))) &&
        (!has_images || card.images_revision == shared.images.revision)) {
      // A skipped card can still have holes in its text. Without this call the flag would drop to
      // false and no further frame would be asked for.
      if (direct) note_owed(card);
      continue;
    }
    // 6. Rect batches, image quads and op records.
    refill_rects(card.rects_a, e.content->base_vertices, wl, hl, s);
    refill_rects(card.rects_b, e.content->overlay_vertices, wl, hl, s);
    fill_image_quads(card.images_a, &shared.images, e.content->base_images, wl, hl, s);
    fill_image_quads(card.images_b, &shared.images, e.content->overlay_images, wl, hl, s);
    card.images_revision = shared.images.revision;
    if (direct) {
      // record_flat wants a list for missing bitmaps, but glyph_content carries no ops, so nothing
      // is added and the list is dropped after the loop.
      std::vector<BitmapKey> misses;
      for (int i = 0; i < 2; ++i) {
        // The atlas counters are read before recording, so a change during or after it leaves the
        // slot outdated instead of passing unnoticed.
        FlatKey key{.valid = true, .generation = e.content->generation, .set_generation = shared.direct_generation,
                    .atlas_generation = shared.direct->ladder->generation(),
                    .atlas_epoch = shared.direct->ladder->adopted(), .width = size.px_w, .height = size.px_h,
                    .scale = s};
        // The slot's uniform maps the card's logical px onto its pixels.
        record_flat(card.records[static_cast<std::size_t>(i)], d, shared.direct->ladder,
                    glyph_content(*e.content, i == 1, wl, hl), base::saturating_cast<std::uint32_t>(std::round(wl)),
                    base::saturating_cast<std::uint32_t>(std::round(hl)), s, nullptr, misses, key);
        card.records[static_cast<std::size_t>(i)].key.width = size.px_w;
        card.records[static_cast<std::size_t>(i)].key.height = size.px_h;
      }
      shared.counters.rebuilt();
      note_owed(card);
    }
    // 7. The card's pass.
    const bool ms = shared.sample_count > 1;
    // With multisampling the samples are resolved into the card's texture and then discarded, as
    // nothing reads them later. The clear alpha of 1 makes the card opaque; a slide's fading is
    // applied to the whole quad in the strip.
    const gpu::ColorAttachment ca{.view = ms ? card.msaa_view.get() : card.view.get(),
                                  .resolve_target = ms ? card.view.get() : gpu::TextureView{},
                                  .load = gpu::LoadOp::Clear,
                                  .store = ms ? gpu::StoreOp::Discard : gpu::StoreOp::Store,
                                  .clear_value = {e.background[0], e.background[1], e.background[2], 1.0}};
    gpu::RenderPass pass = encoder.begin_render_pass({.label = "deck card", .color_attachments = {&ca, 1}});
    pass.set_viewport(0, 0, static_cast<float>(size.px_w), static_cast<float>(size.px_h), 0, 1);
    // The device limit can make the allocation smaller than the pixel size, hence the smaller of
    // the two on each side.
    pass.set_scissor_rect(0, 0, std::min(card.alloc_w, size.px_w), std::min(card.alloc_h, size.px_h));
    const gpu::BindGroup atlas = direct ? shared.direct->ladder->bind_group() : gpu::BindGroup{};
    // Each half: its rects, its images over them, its text on top.
    card.rects_a.draw(pass);
    card.images_a.draw(pass);
    if (direct) draw_flat(*shared.direct->pipes, pass, card.records[0], atlas);
    card.rects_b.draw(pass);
    card.images_b.draw(pass);
    if (direct) draw_flat(*shared.direct->pipes, pass, card.records[1], atlas);
    pass.end();
    // Set after the pass is recorded, since an engaged revision is what lets pose_deck_entry show
    // the card.
    card.revision = e.content->generation;
    card.px_w = size.px_w;
    card.px_h = size.px_h;
    ++recorded;
  }
  return recorded;
}

std::optional<PosedDeckEntry> pose_deck_entry(const Sheet& sheet, const DeckInput& deck, const DeckEntry& e, double t,
                                              float s) {
  float offset = 0, alpha = 1;
  if (deck.motion) {
    const auto slide = ds::deck_slide_at(*deck.motion, e.key, t);
    if (!slide) return std::nullopt;
    offset = slide->offset_x;
    alpha = slide->alpha;
  }
  const DeckCardGpu* card = nullptr;
  if (e.content) {
    auto it = std::find_if(sheet.deck_cards.begin(), sheet.deck_cards.end(),
                           [&](const std::unique_ptr<DeckCardGpu>& c) { return c->key == e.key; });
    if (it == sheet.deck_cards.end() || !(*it)->slot || !(*it)->revision) return std::nullopt;
    card = it->get();
  } else if (!sheet.snapshot_slot) {
    return std::nullopt;
  }
  // The offset alone is rounded: 10.3 at scale 1.5 is 15.45 device pixels, becomes 15, and moves
  // the entry by 10 logical px.
  return PosedDeckEntry{{e.rect.x + std::round(offset * s) / s, e.rect.y, e.rect.w, e.rect.h}, alpha, card};
}

void fill_deck_strip(Sheet& sheet, const DeckInput& deck, double t, float s, float wl, float hl) {
  auto& quads = sheet.deck_quads;
  quads.clear();
  const render_core::Rect clip{deck.viewer.x, deck.viewer.y, deck.viewer.w, deck.viewer.h};
  for (const DeckEntry& e : deck.entries) {
    const std::optional<PosedDeckEntry> posed = pose_deck_entry(sheet, deck, e, t, s);
    if (!posed) continue;
    if (const DeckCardGpu* c = posed->card) {
      // The texture coordinates end at the used part: 300 px in an allocation of 512 gives about
      // 0.586.
      quads.push_image_uv(posed->rect, deck.corner_radius, *c->slot, posed->alpha, clip,
                          static_cast<float>(c->px_w) / static_cast<float>(c->alloc_w),
                          static_cast<float>(c->px_h) / static_cast<float>(c->alloc_h));
    } else {
      quads.push_image(posed->rect, deck.corner_radius, *sheet.snapshot_slot, posed->alpha, clip);
    }
  }
  quads.prepare(wl, hl, s);
}

}  // namespace dashboard_gfx
