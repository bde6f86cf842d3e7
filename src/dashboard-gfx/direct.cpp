// Sections: environment switch; recording (clip, colour, ops, glyphs,
// station split); buffers and the record cache; flat and raster slots; draw
// sequences.
#include "dashboard-gfx/direct.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/num.hpp"
#include "ui-paint/retained.hpp"

namespace dashboard_gfx {

using render_core::GlyphLadder;
using render_core::GlyphPlacement;
using render_core::MeshVertex;

// ---- Environment switch -----------------------------------------------------

bool bin_warm_from(const char* env_value) {
  // Presence alone decides: the value is not read, so setting the variable to 0 or to an empty
  // text also turns the warm-up off.
  if (env_value == nullptr) return true;
  std::fputs("[render] DASH_NO_BIN_WARM: an identity miss pre-warms no sibling bins (diagnostic build)\n", stderr);
  return false;
}

bool bin_warm_enabled() {
  // The environment is read on the first call and the answer kept for the process, so the message
  // is printed at most once from here and a later change of the variable has no effect.
  static const bool enabled = bin_warm_from(std::getenv("DASH_NO_BIN_WARM"));
  return enabled;
}

// ---- Recording --------------------------------------------------------------

namespace {

// Cache keys compare the bit pattern instead of the number, so a NaN equals itself when its bits
// match, while 0.0 and -0.0 count as different.
std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
};

// The part of `r` inside `clip`; a NaN clip value leaves r's own edge.
Box cut(const float r[4], const float clip[4]) {
  // Works on edges and turns them back into a size at the end: a rect at x 10 with width 20 under
  // a clip at x 15 with width 100 leaves x 15 with width 15. A NaN clip width frees just the right
  // edge, but a NaN clip x frees both, since the right edge is computed from it. Rects that don't
  // meet get size 0 instead of a negative one.
  const float rx1 = r[0] + r[2], ry1 = r[1] + r[3];
  const float cx1 = clip[0] + clip[2], cy1 = clip[1] + clip[3];
  const float x0 = std::isnan(clip[0]) ? r[0] : std::max(r[0], clip[0]);
  const float y0 = std::isnan(clip[1]) ? r[1] : std::max(r[1], clip[1]);
  const float x1 = std::isnan(cx1) ? rx1 : std::min(rx1, cx1);
  const float y1 = std::isnan(cy1) ? ry1 : std::min(ry1, cy1);
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Written as a negated comparison so that a NaN size counts as empty too.
bool empty(const Box& b) { return !(b.w > 0) || !(b.h > 0); }

// An op's 0xRRGGBB colour word with its alpha, packed as every colour of the
// render side is.
std::uint32_t pack(float alpha, std::uint32_t rgb) {
  return dashboard_scene::pack_argb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                    static_cast<std::uint8_t>(rgb), alpha);
}

// The full rect and its visible part travel separately. Clipping and station splits change `vis`
// alone, so `bx` and the radii keep describing the uncut shape and a cut edge does not gain
// rounded corners of its own.
QuadInstance solid(const float rect[4], const Box& vis, std::uint32_t colour, const float radii[4]) {
  QuadInstance q;
  std::copy(rect, rect + 4, q.bx);
  q.vis[0] = vis.x;
  q.vis[1] = vis.y;
  q.vis[2] = vis.w;
  q.vis[3] = vis.h;
  q.color = colour;
  q.kind = 0;
  std::copy(radii, radii + 4, q.radii);
  return q;
}

void record_fill(const PosedOp& op, std::vector<QuadInstance>& quads, float sw) {
  const Box vis = cut(op.rect, op.clip);
  if (empty(vis)) return;
  push_split(quads, solid(op.rect, vis, pack(op.alpha, static_cast<std::uint32_t>(op.word)), op.radii), sw);
}

// Draws the whole shape in the border colour (low half of the word), then the inner shape over it
// in the fill colour (high half); the ring is what the inner quad leaves uncovered. A translucent
// inner fill is therefore blended over the border colour and not over the background.
void record_bordered(const PosedOp& op, float s, std::vector<QuadInstance>& quads, float sw) {
  const Box vis = cut(op.rect, op.clip);
  if (empty(vis)) return;
  push_split(quads, solid(op.rect, vis, pack(op.alpha, static_cast<std::uint32_t>(op.word)), op.radii), sw);
  // The inset lands on device pixels so the ring keeps one width all round.
  const float x0 = std::round(op.rect[0] * s) / s, y0 = std::round(op.rect[1] * s) / s;
  const float x1 = std::round((op.rect[0] + op.rect[2]) * s) / s;
  const float y1 = std::round((op.rect[1] + op.rect[3]) * s) / s;
  // The border is at least one device pixel. A border of 1 at scale 1.5 rounds to 2 device pixels,
  // so b is 1.333; for a rect at x 10 with width 100 the inner one starts at 11.333 and is 97.333
  // wide.
  const float b = std::max(std::round(op.border * s), 1.0f) / s;
  const float inner[4] = {x0 + b, y0 + b, std::max(x1 - x0 - 2 * b, 0.0f), std::max(y1 - y0 - 2 * b, 0.0f)};
  const Box ivis = cut(inner, op.clip);
  // When two borders use up the whole width or height, the inner rect is empty and the shape stays
  // solid in the border colour.
  if (empty(ivis)) return;
  float radii[4];
  // The inner corners lose the border's thickness so that they run parallel to the outer ones, and
  // become square once the border is as thick as the radius.
  for (int i = 0; i < 4; ++i) radii[i] = std::max(op.radii[i] - op.border, 0.0f);
  push_split(quads, solid(inner, ivis, pack(op.inner_alpha, static_cast<std::uint32_t>(op.word >> 32)), radii), sw);
}

void record_bitmap(const PosedOp& op, float s, GlyphLadder* atlas, const BitmapSource* bitmaps,
                   std::vector<BitmapKey>& misses, std::vector<QuadInstance>& quads, float sw, RecordOutcome& out) {
  // The clip test comes before the atlas is asked, so a bitmap that is entirely clipped away is
  // neither requested nor reported as missing.
  const Box vis = cut(op.rect, op.clip);
  if (empty(vis)) return;
  // The word is the bitmap's id here, not a pair of colours. The size comes from the width on the
  // device, so the same picture drawn at two rungs has two keys.
  const BitmapKey key{op.word, bitmap_rung_px(op.rect[2] * s)};
  GlyphPlacement p;
  if (atlas) {
    // The source is asked only for a bitmap the atlas does not hold yet:
    // its pixels may have to be made (a photo resampled to the rung).
    p = atlas->image(key.id, key.px, std::nullopt);
    if (p.atlas == GlyphPlacement::kMissing && bitmaps)
      if (const auto px = bitmaps->pixels(key)) p = atlas->image(key.id, key.px, px);
  }
  // Anything but a colour placement with a real size counts as not there. The key goes to the
  // caller's list without a check for duplicates, and the owed flag makes the record eligible for
  // another try once the atlas has adopted something.
  if (p.atlas != GlyphPlacement::kColor || p.w == 0 || p.h == 0) {
    misses.push_back(key);
    out.missed = true;
    out.owed = true;
    return;
  }
  // A bitmap op has no border to draw; its border field holds the one radius used for all four
  // corners.
  const float radii[4] = {op.border, op.border, op.border, op.border};
  QuadInstance q = solid(op.rect, vis, pack(op.alpha, 0xFFFFFFu), radii);
  q.uv[0] = p.x;
  q.uv[1] = p.y;
  q.uv[2] = p.w;
  q.uv[3] = p.h;
  q.kind = 2;
  push_split(quads, q, sw);
}

// Unpacks the glyph's words: the low 16 bits of `glyph` are the glyph id and the high 16 the
// weight, with 0 standing for 400. For example, 0x02BC0041 is glyph 65 at weight 700. Bits 16 and
// 17 of `flags` are the horizontal subpixel bin, and the low 16 are passed on as flags.
text_engine::GlyphKey identity_key(const PosedGlyph& g, float px) {
  text_engine::GlyphKey key;
  key.font_id = text_engine::FontId::from_words(g.font_hi, g.font);
  key.size_bits = fbits(px);
  key.flags = g.flags & 0xFFFFu;
  key.glyph_id = static_cast<std::uint16_t>(g.glyph & 0xFFFFu);
  const auto weight = static_cast<std::uint16_t>(g.glyph >> 16);
  key.weight = weight == 0 ? 400 : weight;
  key.x_bin = static_cast<std::uint8_t>((g.flags >> 16) & 3u);
  return key;
}

void glyph_quad(const PosedGlyph& g, const Box& box, const GlyphPlacement& p, std::uint32_t kind,
                std::vector<QuadInstance>& quads, float sw) {
  const float bx[4] = {box.x, box.y, box.w, box.h};
  const float clip[4] = {g.clip[0], g.clip[1], g.clip[2], g.clip[3]};
  const Box vis = cut(bx, clip);
  if (empty(vis)) return;
  const float zero[4] = {};
  QuadInstance q = solid(bx, vis, g.colour, zero);
  q.uv[0] = p.x;
  q.uv[1] = p.y;
  q.uv[2] = p.w;
  q.uv[3] = p.h;
  q.kind = kind;
  push_split(quads, q, sw);
}

// Records one glyph's quads; true when the glyph is missing (neither its
// exact raster nor any rung is resident, so nothing stands for it).
bool record_glyph(const PosedGlyph& g, const RecorderSettings& st, float s, GlyphLadder& atlas,
                  std::vector<QuadInstance>& quads, float sw, RecordOutcome& out) {
  const float content_px = g.size * g.size_factor;
  // Catches zero, negative and NaN sizes. False means the glyph isn't missing, so one that cannot
  // be drawn does not hold back the rest of its text.
  if (!(content_px > 0)) return false;
  // The offsets are fractions of the plain size; the size factor scales the glyph itself but not
  // its distance from the pen.
  const float ox = g.pen_x + g.offset_x * g.size;
  const float oy = g.pen_y + (g.offset_y0 + g.offset_y1) * g.size;
  if (st.flat_or_exact) {
    const float gs = st.glyph_scale > 0 ? st.glyph_scale : 1.0f;
    const text_engine::GlyphKey key = identity_key(g, content_px * gs);
    const GlyphPlacement p = atlas.lookup_exact(key);
    // An empty placement is a settled answer: there is nothing to draw and nothing to wait for, so
    // the record isn't marked as owing.
    if (p.atlas == GlyphPlacement::kEmpty) return false;
    if (p.atlas != GlyphPlacement::kMissing) {
      if (p.w == 0 || p.h == 0) return false;
      // Whole atlas pixels in device space: the offset is the content
      // origin's device position over g. The raster's outline already sits
      // its bin's quarter pixels right of that whole pixel, so the shift
      // comes off the position before it is rounded (rounding the position
      // itself would put a glyph past the half pixel one pixel too far).
      const float shift = static_cast<float>(key.x_bin) / static_cast<float>(text_engine::kSubpixelBins);
      // With a scale of 1, no offset, a position of 10.6 and a shift of 0.5, the origin lands on
      // round(10.1) = 10 and the outline at 10.5. Rounding first would give 11 and put the outline
      // at 11.5.
      const float ax = std::round((ox + st.offset_x) * gs - shift) + static_cast<float>(p.left);
      const float ay = std::round((oy + st.offset_y) * gs) - static_cast<float>(p.top);
      // Back from device to logical px by the inverse of the steps above. The box is exactly as
      // large as the raster on the device, so one atlas pixel covers one device pixel.
      const Box box{ax / gs - st.offset_x, ay / gs - st.offset_y, static_cast<float>(p.w) / gs,
                    static_cast<float>(p.h) / gs};
      // Kind 1 is a glyph tinted with the text colour and kind 2 a colour glyph. The added bit 4
      // marks a box aligned to device pixels, which the scaled rung quads further down do not
      // have.
      glyph_quad(g, box, p, (p.atlas == GlyphPlacement::kColor ? 2u : 1u) | 4u, quads, sw);
      return false;
    }
    // An exact miss also prefetches the same glyph in the other three bins, so text that moves by
    // a fraction of a pixel has a better chance of finding its raster.
    if (bin_warm_enabled()) {
      for (std::uint8_t bin = 0; bin < 4; ++bin) {
        if (bin == key.x_bin) continue;
        text_engine::GlyphKey sibling = key;
        sibling.x_bin = bin;
        atlas.prefetch(sibling);
      }
    }
    // The exact raster is still wanted, so the record owes it even when a rung stands in for it
    // below.
    out.owed = true;
  }
  const int rung = GlyphLadder::rung_for(content_px * s);
  // The size is 0 because the rung is passed to the lookup separately. The bin is dropped as well:
  // rung rasters are looked up without a subpixel position.
  const text_engine::GlyphKey key = identity_key(g, 0);
  const GlyphPlacement p =
      atlas.lookup(render_core::GlyphRef{key.font_id, key.flags, key.glyph_id, key.weight}, rung);
  // True makes the caller leave out the whole text this glyph belongs to, including quads already
  // pushed for it.
  if (p.atlas == GlyphPlacement::kMissing) {
    out.owed = true;
    return true;
  }
  // The atlas can answer with another rung than the one asked for. It is drawn scaled for now, and
  // the flag brings a later recording at the right rung.
  if (p.rung_size != GlyphLadder::rung_size(rung)) out.owed = true;
  if (p.atlas == GlyphPlacement::kEmpty || p.w == 0 || p.h == 0) return false;
  // Touches the rung that is really drawn from, which can differ from the requested one.
  atlas.touch_rung(p.rung_size);
  // Scales the raster from its rung to the content size: 15 px text from a rung of 20 gives 0.75,
  // so a raster 12 pixels wide covers 9 logical px. The lower bound avoids a division by zero.
  const float k = content_px / std::max(p.rung_size, 0.001f);
  const Box box{ox + static_cast<float>(p.left) * k, oy - static_cast<float>(p.top) * k, static_cast<float>(p.w) * k,
                static_cast<float>(p.h) * k};
  glyph_quad(g, box, p, p.atlas == GlyphPlacement::kColor ? 2u : 1u, quads, sw);
  return false;
}

}  // namespace

PosedOp PosedOp::fill(const float rect[4], const float radii[4], std::uint32_t rgb, float alpha,
                      const float clip[4]) {
  PosedOp op;
  op.kind = 1;
  op.alpha = alpha;
  op.word = rgb & 0xFFFFFFu;
  std::copy(rect, rect + 4, op.rect);
  std::copy(radii, radii + 4, op.radii);
  std::copy(clip, clip + 4, op.clip);
  return op;
}

std::uint32_t bitmap_rung_px(float width_px) {
  // Widths that fall on the same rung give the same number, so small changes of scale keep using
  // the same bitmap key.
  return base::saturating_cast<std::uint32_t>(std::round(GlyphLadder::rung_px(width_px)));
}

// Cuts the visible part at multiples of `sw` so that no piece spans a station line. With `sw` 10,
// a span from 5 to 25 becomes 5 to 10, 10 to 20 and 20 to 25. The pieces copy everything but their
// visible span, so together they look like the uncut quad. The flat and raster slots pass 0, which
// turns splitting off.
void push_split(std::vector<QuadInstance>& quads, const QuadInstance& q, float sw) {
  const float x0 = q.vis[0], end = q.vis[0] + q.vis[2];
  if (!(sw > 0) || !(q.vis[2] > 0)) {
    quads.push_back(q);
    return;
  }
  // The first line strictly to the right of the start: a quad that begins exactly on a line at 10
  // is first cut at 20, so no empty piece comes out.
  float b = sw * (std::floor(x0 / sw) + 1);
  if (b >= end - 0.01f) {
    quads.push_back(q);
    return;
  }
  float start = x0;
  while (end - 0.01f > b) {
    if (b - start > 0.01f) {
      QuadInstance piece = q;
      piece.vis[0] = start;
      piece.vis[2] = b - start;
      quads.push_back(piece);
    }
    start = b;  // a sliver is dropped, not carried into the next piece
    b += sw;
  }
  if (end - start > 0.01f) {
    QuadInstance piece = q;
    piece.vis[0] = start;
    piece.vis[2] = end - start;
    quads.push_back(piece);
  }
}

RecordOutcome record_ops(std::span<const PosedOp> ops, std::span<const PosedGlyph> glyphs,
                         std::span<const PosedOp> after_ops, const RecorderSettings& settings, GlyphLadder* atlas,
                         const BitmapSource* bitmaps, std::vector<BitmapKey>& misses,
                         std::vector<QuadInstance>& quads, float sw) {
  RecordOutcome out;
  // A NaN scale has to be replaced before the lower bound is applied, because comparisons with NaN
  // cannot be relied on to give the bound.
  const float s = std::max(std::isnan(settings.atlas_scale) ? 1.0f : settings.atlas_scale, 0.001f);
  // The order of the quads is the paint order, as they are drawn as instances of a single call:
  // first the ops, then the text over them, then the later fills over the text.
  for (const PosedOp& op : ops) {
    switch (op.kind) {
      case 0: record_bitmap(op, s, atlas, bitmaps, misses, quads, sw, out); break;
      case 1: record_fill(op, quads, sw); break;
      case 3: record_bordered(op, s, quads, sw); break;
      default: break;
    }
  }
  // Without an atlas there is nothing to draw text from, and nothing will
  // arrive later either: no owed flag for it. Each text is drawn whole or
  // not yet: one with a glyph not resident draws none of its glyphs.
  if (atlas)
    render_core::place_whole_texts(
        glyphs, quads, [](const PosedGlyph& a, const PosedGlyph& b) { return dashboard_scene::same_text(a, b); },
        [&](const PosedGlyph& g) { return record_glyph(g, settings, s, *atlas, quads, sw, out); });
  // Other kinds are skipped here: what comes after the text can be a plain fill, but not a bitmap
  // or a bordered shape.
  for (const PosedOp& op : after_ops)
    if (op.kind == 1) record_fill(op, quads, sw);
  return out;
}

// ---- Buffers and the record cache -------------------------------------------

void ensure_vertex_buffer(gpu::Device& device, gpu::Owned<gpu::Buffer>& buffer, std::uint64_t& capacity,
                          const void* bytes, std::uint64_t size, const char* label) {
  if (!buffer || capacity < size) {
    // The software driver zero-fills a buffer when it is made, so all of its
    // capacity is resident: past 64 KiB, an eighth of room over the record
    // (in whole pages) instead of the next power of two, which left up to
    // half of a large record's buffer unused (the cards' buffers were 5.5 MB
    // 5 s after a mock boot). A record that grows by more makes a new
    // buffer, as before.
    constexpr std::uint64_t kPowerOfTwoUpTo = std::uint64_t{64} << 10;
    const std::uint64_t pow2 = std::max<std::uint64_t>(std::bit_ceil(std::max<std::uint64_t>(size, 1)), 1024);
    const std::uint64_t room = (size + size / 8 + 4095) / 4096 * 4096;
    // 1000 bytes get 1024 and 40,000 get 65,536. For 100,000 the next power of two would be
    // 131,072, so the room rule applies and gives 114,688, which is 28 pages.
    const std::uint64_t cap = pow2 <= kPowerOfTwoUpTo ? pow2 : std::max(room, kPowerOfTwoUpTo);
    buffer = {device, device.create_buffer({.label = label, .size = cap,
                                            .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst})};
    capacity = cap;
  }
  // The whole record is written on each call, so a replaced buffer's contents need no copying. An
  // empty record leaves the buffer as it is, and callers rely on their counts to draw nothing from
  // it.
  if (size > 0) device.write_buffer(buffer.get(), 0, bytes, size);
}

// Carries the glyphs of one half and no rects or ops; the deck cards draw those through batches of
// their own. The span points into the list, which must outlive the content.
DirectContent glyph_content(const dashboard_scene::DrawList& list, bool overlay, float w, float h) {
  DirectContent c;
  c.glyphs = overlay ? std::span<const PosedGlyph>(list.overlay_glyphs) : std::span<const PosedGlyph>(list.base_glyphs);
  c.width = w;
  c.height = h;
  c.generation = list.generation;
  return c;
}

std::uint32_t srgb_byte(float linear) {
  if (!(linear > 0)) return 0;  // NaN and below 0: black
  const float c = std::min(linear, 1.0f);
  // The sRGB curve: linear 0.5 gives about 0.735 and so byte 188, while values up to 0.0031308 use
  // the straight part.
  const float e = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint32_t>(std::clamp(std::lround(e * 255.0f), 0L, 255L));
}

namespace {

// An 8-bit linear channel as its sRGB byte.
std::uint32_t srgb_byte8(std::uint8_t linear) { return srgb_byte(float(linear) / 255.0f); }

}  // namespace

void item_ops(const dashboard_scene::DrawList& list, std::vector<PosedOp>& out) {
  out.clear();
  for (const dashboard_scene::DrawText& item : list.extra_texts) {
    // Fully transparent items make no op, so the ops do not match the list's items index by index.
    if (item.rgba[3] == 0) continue;
    // The recording's rectangles: the item, its clip (the body's bounds)
    // and the four corner radii.
    const std::uint32_t rgb = srgb_byte8(item.rgba[0]) << 16 | srgb_byte8(item.rgba[1]) << 8 | srgb_byte8(item.rgba[2]);
    // The list stores item, clip, radii, but `fill` takes the radii before the clip, hence the
    // indices 0, 2, 1. Alpha is a plain fraction and does not go through the sRGB curve as the
    // colours do.
    out.push_back(PosedOp::fill(item.rects[0].data(), item.rects[2].data(), rgb, float(item.rgba[3]) / 255.0f,
                                item.rects[1].data()));
  }
}

// `items` is the caller's storage for the ops, and the result holds spans into both it and the
// list. Refilling it for another list before this content has been recorded would change the ops
// under it.
DirectContent direct_content(const dashboard_scene::DrawList& list, std::vector<PosedOp>& items) {
  static_assert(sizeof(dashboard_scene::DrawVertex) == sizeof(MeshVertex), "draw lists carry mesh vertices");
  item_ops(list, items);
  DirectContent c;
  c.after_ops = items;
  c.interiors = {reinterpret_cast<const MeshVertex*>(list.cut_vertices.data()), list.cut_vertices.size()};
  c.bin_ends = list.cut_ends;
  c.rects = {reinterpret_cast<const MeshVertex*>(list.base_vertices.data()), list.base_vertices.size()};
  c.glyphs = list.base_glyphs;
  // A side of at least 1 keeps the station width derived from it above zero.
  c.width = std::max(list.width, 1.0f);
  c.height = std::max(list.height, 1.0f);
  c.generation = list.generation;
  return c;
}

namespace {

std::vector<float> text_rungs(const DirectContent& content, float s) {
  std::vector<float> rungs;
  for (const PosedGlyph& g : content.glyphs) {
    const float px = g.size * g.size_factor * s;
    if (px > 0) rungs.push_back(GlyphLadder::rung_px(px));
  }
  // Sorted and without duplicates, so that two lists compare equal when the same rungs are in use,
  // whatever the order or number of glyphs.
  std::sort(rungs.begin(), rungs.end());
  rungs.erase(std::unique(rungs.begin(), rungs.end()), rungs.end());
  return rungs;
}

// The split vertices are only on their way to the vertex buffer: one
// vector for every cache of the uploading thread, not a copy of each
// record's rects kept per cache.
std::vector<MeshVertex>& split_scratch() {
  static thread_local std::vector<MeshVertex> all;
  return all;
}

// Fills one vertex buffer with the interiors, bin after bin, followed by the other rects, all
// split at the stations. The draw functions depend on this order: they pick their part by the bin
// ends, the interior count and the rect count.
void upload_rects(RecordCache& cache, const DirectContent& content, gpu::Device& device) {
  const std::uint32_t stations = kDirectStations;
  std::vector<MeshVertex>& all = split_scratch();
  all.clear();
  // Splitting only adds vertices: room for the unsplit ones saves the
  // first growth steps of a storage that is often fresh.
  all.reserve(content.interiors.size() + content.rects.size());
  cache.bin_ends.clear();
  std::vector<MeshVertex> piece;
  std::uint32_t begin = 0;
  for (std::uint32_t end : content.bin_ends) {
    // An end is held to the interior count and can't fall below the one before it, so an odd table
    // gives empty bins instead of a range outside the data. Interiors past the last end are not
    // uploaded.
    end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(content.interiors.size()));
    if (end < begin) end = begin;
    piece.assign(content.interiors.begin() + begin, content.interiors.begin() + end);
    ui_paint::retained::split_at_stations(piece, content.width, stations, all);
    // The ends are stored anew because splitting adds vertices. If ends of 6 and 12 come in and
    // the first bin grows from 6 vertices to 12, the stored ends are 12 and 18, and the rects
    // start at 18.
    cache.bin_ends.push_back(static_cast<std::uint32_t>(all.size()));
    begin = end;
  }
  cache.interior_count = static_cast<std::uint32_t>(all.size());
  piece.assign(content.rects.begin(), content.rects.end());
  ui_paint::retained::split_at_stations(piece, content.width, stations, all);
  cache.rect_count = static_cast<std::uint32_t>(all.size()) - cache.interior_count;
  // With nothing to upload an older buffer stays in place; both counts are 0 by then, so no draw
  // reads it.
  if (!all.empty()) {
    const std::uint64_t bytes = all.size() * sizeof(MeshVertex);
    ensure_vertex_buffer(device, cache.rects_vb, cache.rects_capacity, all.data(), bytes, "direct rects vb");
    cache.bytes_uploaded += bytes;
  }
  // A small record's split fits the kept storage without allocating; a
  // large one's is freed after its upload: kept, the vector stayed at the
  // largest record the thread had uploaded (2.75 MiB on the render thread
  // 5 s after a mock boot) between uploads that come seconds apart.
  if (all.capacity() * sizeof(MeshVertex) > kKeptSplitBytes) std::vector<MeshVertex>().swap(all);
}

// Tells the two text modes apart in one word: 0 for rung text, and the bits of the scale for exact
// text, so that a new scale makes exact quads outdated.
std::uint32_t exact_word(const RecorderSettings& st) { return st.flat_or_exact ? fbits(st.glyph_scale) : 0; }

template <class T>
std::uint64_t kept(const std::vector<T>& v) {
  // Counts the capacity and not the size, since cleared vectors keep their memory.
  return v.capacity() * sizeof(T);
}

// The returns of upload_record pass through here, so the gauge follows the vectors whether or not
// anything was recorded.
Upload count_kept(RecordCache& cache, Upload result) {
  cache.held.set(record_cache_gauge(), kept(cache.bin_ends) + kept(cache.quads) + kept(cache.rungs) +
                                           kept(cache.rungs_now) + kept(cache.items) + kept(cache.pictures));
  return result;
}

}  // namespace

std::size_t kept_split_bytes() { return split_scratch().capacity() * sizeof(MeshVertex); }

gpu::ByteGauge& record_cache_gauge() {
  static gpu::ByteGauge g;
  return g;
}

// Brings a cache up to its content in two steps. The rect vertices depend on the content's
// generation alone; the quads depend on the atlas, the images, the text mode and the rungs as
// well. Unchanged means the quads still match, Kept means older rungs go on being drawn, and
// Recorded means the quads were made again.
Upload upload_record(RecordCache& cache, const DirectContent& content, gpu::Device& device, GlyphLadder* atlas,
                     const RecorderSettings& settings, bool force, const BitmapSource* bitmaps,
                     std::vector<BitmapKey>& misses) {
  // Set before the first return: draw_lane and draw_occluder skip a cache without it, even when
  // its buffers are up to date.
  cache.used_this_frame = true;
  if (!cache.valid || cache.generation != content.generation) {
    cache.valid = true;
    cache.generation = content.generation;
    upload_rects(cache, content, device);
  }
  const std::uint32_t word = exact_word(settings);
  const float s = std::max(settings.atlas_scale, 0.001f);
  if (word == 0) {
    const std::pair<std::uint64_t, std::uint32_t> key{content.generation, fbits(s)};
    // The glyphs are walked again when the content or the scale has changed; otherwise the list
    // from an earlier call is used.
    if (cache.rungs_key != key) {
      cache.rungs_now = text_rungs(content, s);
      cache.rungs_key = key;
    }
  } else {
    // Exact text has no rungs of its own. Clearing the key makes the list be computed afresh on a
    // return to rung text.
    cache.rungs_now.clear();
    cache.rungs_key.reset();
  }
  const std::vector<float>& rungs = cache.rungs_now;
  if (atlas) {
    for (float r : rungs) atlas->touch_rung(r);
    if (settings.prerequest) {
      const std::pair<float, std::uint64_t> now{settings.glyph_scale, content.generation};
      // Prefetches a content's exact rasters once per scale and generation. Without the remembered
      // pair the whole text would be requested again on each call.
      if (cache.prerequested != now) {
        for (const PosedGlyph& g : content.glyphs) {
          const float px = g.size * g.size_factor * settings.glyph_scale;
          if (px > 0) atlas->prefetch(identity_key(g, px));
        }
        cache.prerequested = now;
      }
    }
  }
  // Both counters are read before recording and stored after it, so the cache cannot claim a newer
  // atlas state than the one its quads were started from.
  const std::uint64_t gen = atlas ? atlas->generation() : 0;
  const std::uint64_t epoch = atlas ? atlas->adopted() : 0;
  // A picture that landed or went since (the table moved under content
  // that draws pictures) is recorded again like changed content.
  const bool must = !cache.recorded || cache.quad_generation != content.generation ||
                    cache.atlas_generation != gen || cache.images != content.images;
  // After new content or an eviction the old quads cannot stay, since they may point at atlas
  // places that now hold something else. Below this test they are still drawable and the question
  // is just whether better ones are worth making.
  if (!must) {
    const bool caught_up = cache.owed && cache.atlas_epoch != epoch;
    if (cache.exact_word == word && cache.rungs == rungs && !caught_up) return count_kept(cache, Upload::Unchanged);
    // Owed content is recorded again once the atlas caught up, even when
    // its rungs moved too: keeping the old quads would keep the gaps.
    if (cache.exact_word == 0 && word == 0 && !force && !settings.current_rungs && !caught_up) {
      // The kept quads still sample the rungs they were recorded with, so those are touched in
      // addition to the current ones.
      if (atlas)
        for (float r : cache.rungs) atlas->touch_rung(r);
      return count_kept(cache, Upload::Kept);
    }
  }
  cache.quads.clear();
  // The quads are cut into as many stations over the content's width as the rects are. The lower
  // bound of 1 keeps very narrow content from being cut into slivers.
  const float sw = std::max(content.width / static_cast<float>(kDirectStations), 1.0f);
  const RecordOutcome out =
      record_ops(content.ops, content.glyphs, content.after_ops, settings, atlas, bitmaps, misses, cache.quads, sw);
  cache.owed = out.owed;
  cache.quad_count = static_cast<std::uint32_t>(cache.quads.size());
  if (cache.quad_count > 0) {
    const std::uint64_t bytes = cache.quads.size() * sizeof(QuadInstance);
    ensure_vertex_buffer(device, cache.quads_vb, cache.quads_capacity, cache.quads.data(), bytes, "direct quads vb");
    cache.bytes_uploaded += bytes;
  }
  // The state is stored together after recording. The tests above compare against it, so a new
  // input that affects the quads needs a field here and a comparison there.
  cache.recorded = true;
  cache.quad_generation = content.generation;
  cache.images = content.images;
  cache.atlas_generation = gen;
  cache.atlas_epoch = epoch;
  cache.exact_word = word;
  cache.rungs = rungs;
  return count_kept(cache, Upload::Recorded);
}

Refresh refresh_record(RecordCache& cache, const DirectContent& content, gpu::Device& device, GlyphLadder* atlas,
                       const RecorderSettings& settings, bool allow, const BitmapSource* bitmaps,
                       std::vector<BitmapKey>& misses) {
  // Without permission, changed content is put off and the earlier record goes on being drawn.
  // Content that has not changed still goes through upload_record and can be recorded there, for
  // example to fill in owed glyphs.
  if (!allow) {
    const std::uint64_t gen = atlas ? atlas->generation() : 0;
    const bool evicted = cache.recorded && cache.atlas_generation != gen;
    const bool changed = !cache.valid || !cache.recorded || cache.generation != content.generation ||
                         cache.quad_generation != content.generation || cache.images != content.images;
    // An eviction overrides the missing permission, because the old quads would sample places the
    // atlas has given up. A cache that was never recorded has no such quads and can wait.
    if (changed && !evicted) {
      // upload_record is not reached on this path, so the flag is set here; otherwise the earlier
      // record would vanish for the frame.
      cache.used_this_frame = true;
      return Refresh::Deferred;
    }
  }
  return upload_record(cache, content, device, atlas, settings, false, bitmaps, misses) == Upload::Recorded
             ? Refresh::Rebuilt
             : Refresh::Unchanged;
}

// ---- Flat and raster slots --------------------------------------------------

namespace {

gpu::Owned<gpu::Buffer> uniform_buffer(gpu::Device& device, const char* label) {
  return {device, device.create_buffer({.label = label, .size = sizeof(DirectUniform),
                                        .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst})};
}

gpu::Owned<gpu::BindGroup> uniform_group(gpu::Device& device, gpu::BindGroupLayout layout, gpu::Buffer buffer,
                                         const char* label) {
  const gpu::BindGroupEntry e{.binding = 0, .buffer = buffer};
  return {device, device.create_bind_group({.label = label, .layout = layout, .entries = {&e, 1}})};
}

}  // namespace

// Each slot owns its uniform, so recording one cannot change the size or scale another is drawn
// with.
std::vector<FlatSlot> make_flat_slots(gpu::Device& device, gpu::BindGroupLayout layout, std::size_t count) {
  std::vector<FlatSlot> slots(count);
  for (FlatSlot& s : slots) {
    s.uniform = uniform_buffer(device, "direct flat uniform");
    s.bind_group = uniform_group(device, layout, s.uniform.get(), "direct flat bind");
  }
  return slots;
}

RasterSlot make_raster_slot(gpu::Device& device, gpu::BindGroupLayout layout) {
  RasterSlot s;
  s.uniform = uniform_buffer(device, "direct raster uniform");
  s.bind_group = uniform_group(device, layout, s.uniform.get(), "direct raster bind");
  return s;
}

void ensure_record_bind_group(gpu::Device& device, RecordCache& cache, gpu::BindGroupLayout layout,
                              gpu::Buffer uniform) {
  // Made once per cache and then kept: a later call with a different uniform or layout has no
  // effect, so a cache belongs to one uniform.
  if (!cache.bind_group) cache.bind_group = uniform_group(device, layout, uniform, "direct uni bg");
}

bool record_flat(FlatSlot& slot, gpu::Device& device, GlyphLadder* atlas, const DirectContent& content,
                 std::uint32_t width, std::uint32_t height, float scale, const BitmapSource* bitmaps,
                 std::vector<BitmapKey>& misses, FlatKey key) {
  const DirectUniform u = flat_uniform(width, height, scale);
  device.write_buffer(slot.uniform.get(), 0, &u, sizeof u);
  slot.quads.clear();
  const RecorderSettings st{.flat_or_exact = true, .glyph_scale = scale, .atlas_scale = scale};
  // The list is shared with the caller and may already hold entries, so this slot's own misses are
  // told by its growth.
  const std::size_t misses_before = misses.size();
  const RecordOutcome out =
      record_ops(content.ops, content.glyphs, content.after_ops, st, atlas, bitmaps, misses, slot.quads, 0);
  slot.count = static_cast<std::uint32_t>(slot.quads.size());
  if (slot.count > 0)
    ensure_vertex_buffer(device, slot.instances, slot.capacity, slot.quads.data(),
                         slot.quads.size() * sizeof(QuadInstance), "direct flat instances");
  // Recording is unconditional; the caller decides beforehand by comparing this key, as
  // record_deck_cards does. A default key passed in becomes valid here too.
  key.valid = true;
  slot.key = key;
  slot.owed = out.owed;
  slot.missed = misses.size() > misses_before;
  return out.owed;
}

bool record_raster(RasterSlot& slot, gpu::Device& device, GlyphLadder* atlas, const DirectContent& content,
                   std::uint32_t width, std::uint32_t height, float scale, const BitmapSource* bitmaps,
                   std::vector<BitmapKey>& misses) {
  const DirectUniform u = flat_uniform(width, height, scale);
  device.write_buffer(slot.uniform.get(), 0, &u, sizeof u);
  slot.quads.clear();
  // Takes the rung path of record_glyph: the text is scaled from a rung and not aligned to device
  // pixels, unlike that of a flat slot.
  const RecorderSettings st{.flat_or_exact = false, .glyph_scale = scale, .atlas_scale = scale};
  const RecordOutcome out =
      record_ops(content.ops, content.glyphs, content.after_ops, st, atlas, bitmaps, misses, slot.quads, 0);
  slot.count = static_cast<std::uint32_t>(slot.quads.size());
  if (slot.count > 0)
    ensure_vertex_buffer(device, slot.instances, slot.capacity, slot.quads.data(),
                         slot.quads.size() * sizeof(QuadInstance), "direct raster instances");
  slot.owed = out.owed;
  slot.atlas_epoch = atlas ? atlas->adopted() : 0;
  slot.generation = content.generation;
  return out.owed;
}

// ---- Draw sequences ---------------------------------------------------------

namespace {
// Sets the complete state for a draw, so the functions below don't depend on what was drawn before
// them in the pass.
void bind(gpu::RenderPass& pass, gpu::RenderPipeline pipeline, gpu::BindGroup uni, gpu::BindGroup atlas,
          gpu::Buffer vb) {
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, uni);
  pass.set_bind_group(1, atlas);
  pass.set_vertex_buffer(0, vb);
}
}  // namespace

void draw_opaque_lane(const DirectPipelines& pipes, gpu::RenderPass& pass, const RecordCache& cache,
                      gpu::BindGroup atlas) {
  if (!cache.bind_group || !cache.rects_vb || cache.interior_count == 0) return;
  const std::size_t bins = std::min(cache.bin_ends.size(), kOpaqueBins);
  // Nearest bins first, so covered fragments fail the depth test early.
  for (std::size_t b = bins; b-- > 0;) {
    const std::uint32_t start = b == 0 ? 0 : cache.bin_ends[b - 1];
    const std::uint32_t end = cache.bin_ends[b];
    if (end <= start) continue;
    bind(pass, pipes.opaque(b), cache.bind_group.get(), atlas, cache.rects_vb.get());
    pass.draw(end - start, 1, start);
  }
}

void draw_ops(const DirectPipelines& pipes, gpu::RenderPass& pass, const RecordCache& cache, gpu::BindGroup atlas,
              bool skip_rects, bool skip_quads, bool include_interiors) {
  if (!cache.bind_group) return;
  if (!skip_rects && cache.rects_vb) {
    // The interiors lie in front of the rects in the buffer, so one range covers either both or
    // the rects alone. They are left out where draw_opaque_lane has already drawn them.
    const std::uint32_t first = include_interiors ? 0 : cache.interior_count;
    const std::uint32_t end = cache.interior_count + cache.rect_count;
    if (end > first) {
      bind(pass, pipes.rect_ops(), cache.bind_group.get(), atlas, cache.rects_vb.get());
      pass.draw(end - first, 1, first);
    }
  }
  if (!skip_quads && cache.quads_vb && cache.quad_count > 0) {
    bind(pass, pipes.quad_ops(), cache.bind_group.get(), atlas, cache.quads_vb.get());
    // Six vertices make the two triangles of a quad; the buffer holds one entry per instance, not
    // per vertex.
    pass.draw(6, cache.quad_count);
  }
}

void draw_lane(const DirectPipelines& pipes, gpu::RenderPass& pass, const RecordCache& cache, gpu::BindGroup atlas,
               int lane) {
  // Unlike draw_ops, this also asks for the frame's mark, so a cache that was not refreshed in
  // this frame draws nothing.
  if (!cache.bind_group || !cache.used_this_frame) return;
  if (cache.rects_vb && cache.rect_count > 0) {
    bind(pass, lane == 0 ? pipes.band_rect_ops() : pipes.pill_rect_ops(), cache.bind_group.get(), atlas,
         cache.rects_vb.get());
    // Starts behind the interiors, which this lane leaves out.
    pass.draw(cache.rect_count, 1, cache.interior_count);
  }
  if (cache.quads_vb && cache.quad_count > 0) {
    bind(pass, lane == 0 ? pipes.band_quad_ops() : pipes.pill_quad_ops(), cache.bind_group.get(), atlas,
         cache.quads_vb.get());
    pass.draw(6, cache.quad_count);
  }
}

void draw_occluder(const DirectPipelines& pipes, gpu::RenderPass& pass, const RecordCache& cache,
                   gpu::BindGroup atlas) {
  if (!cache.bind_group || !cache.used_this_frame || !cache.rects_vb) return;
  // Covers interiors and rects in one range. The quads take no part, so text and bitmaps do not
  // occlude by themselves.
  const std::uint32_t count = cache.interior_count + cache.rect_count;
  if (count == 0) return;
  bind(pass, pipes.pill_occluder(), cache.bind_group.get(), atlas, cache.rects_vb.get());
  pass.draw(count, 1, 0);
}

void draw_flat(const DirectPipelines& pipes, gpu::RenderPass& pass, const FlatSlot& slot, gpu::BindGroup atlas) {
  // The count decides, not the buffer: a slot whose last recording was empty still holds the
  // instances of an earlier one.
  if (!slot.bind_group || !slot.instances || slot.count == 0) return;
  bind(pass, pipes.flat_quad_ops(), slot.bind_group.get(), atlas, slot.instances.get());
  pass.draw(6, slot.count);
}

void draw_raster(const DirectPipelines& pipes, gpu::RenderPass& pass, const RasterSlot& slot, gpu::BindGroup atlas) {
  if (!slot.bind_group || !slot.instances || slot.count == 0) return;
  // The same instance layout as a flat slot, drawn with the pipeline for raster targets.
  bind(pass, pipes.raster_quad_ops(), slot.bind_group.get(), atlas, slot.instances.get());
  pass.draw(6, slot.count);
}

}  // namespace dashboard_gfx
