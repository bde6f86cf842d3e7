// Direct drawing of dashboards into draw lists.
//
// Sections: record formats; bodies; cut sinks; card records; recordings;
// cuts.
#include "dashboard/direct.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/panic.hpp"
#include "perf/perf.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/rasterizer.hpp"
#include "ui-icons/icon_set.hpp"

namespace dashboard {

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time comes from the steady clock, so a change of the system's wall time can't make a
// recording or cut time negative.
double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

render_core::Rect rc(const ui_paint::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// Layer shapes have no lane of their own in a draw list: they join the
// solid geometry as rounded quads (the rect pipeline draws the same
// coverage), clipped to their visible part.
void shapes_into_mesh(const std::vector<ui_paint::LayerShape>& shapes, render_core::Mesh& mesh) {
  for (const ui_paint::LayerShape& shape : shapes) {
    // Each shape holds one alternative, tested in turn. A picture matches neither branch and adds
    // nothing to the mesh, so callers that want pictures try `append_images` first and come here
    // only when it answers false.
    if (const auto* fill = std::get_if<ui_paint::LayerRoundedRect>(&shape)) {
      mesh.push_quad_clipped(rc(fill->rect), fill->radii, fill->colour.linear(), rc(fill->visible));
    } else if (const auto* b = std::get_if<ui_paint::LayerBorderedRect>(&shape)) {
      // The border goes in as a full rounded quad and the inset fill follows on top of it.
      // Swapping the two pushes would bury the fill under the border colour.
      mesh.push_quad_clipped(rc(b->rect), b->radii, b->border.linear(), rc(b->visible));
      // The inner rect loses the border width on each side: a 40 × 20 rect with a border of 2
      // leaves 36 × 16, moved by (2, 2). The clamp keeps a border wider than half the rect from
      // giving a negative size.
      const ui_paint::Rect in{b->rect.x + b->width, b->rect.y + b->width, std::max(b->rect.width - 2 * b->width, 0.f),
                              std::max(b->rect.height - 2 * b->width, 0.f)};
      ui_paint::Radii ir;
      // Each corner shrinks by the border width so that the inner curve stays concentric with the
      // outer one: radius 6 under a border of 2 gives 4, and radius 1 gives 0 rather than -1.
      for (int k = 0; k < 4; ++k) ir[k] = std::max(b->radii[k] - b->width, 0.0f);
      mesh.push_quad_clipped(rc(in), ir, b->fill.linear(), rc(b->visible));
    }
    // Images are pictures of their own; the direct path has none.
  }
}

// Each run yields one text item plus its glyphs, appended in paint order. Neither output list is
// emptied here, so whatever the caller put in them before stays in front.
void runs_into(const std::vector<ui_paint::TextRun>& runs, std::vector<DrawGlyph>& glyphs,
               std::vector<DrawText>& texts) {
  for (const ui_paint::TextRun& run : runs) {
    // Both calls below dereference the layout, so a run without one has to be skipped before them.
    if (run.layout == nullptr) continue;
    texts.push_back(to_draw_text(run));
    append_glyphs(*run.layout, run.origin_x, run.origin_y, run.scale, run.clip, run.colour, glyphs);
  }
}

// Paints the content's panes (or overlays) through a fresh painter. With
// `images`, a paint that drew pictures (a hub tab's avatars) keeps its layer
// shapes as layer quads there (`append_images`), drawn from the image table
// over the rects; without, or without a picture, they join the mesh.
void paint_into(docking::DashboardContent& content, const RecordPainter& p, render_core::Mesh& mesh,
                ui_paint::DrawLists& lists, ui_paint::Rect clip, bool overlay,
                std::vector<DrawImage>* images = nullptr) {
  ui_paint::UiPainter painter(mesh, lists, p.icons, clip, {255, 0, 255, 1}, 1.0f);
  ui_core::PaintContext pc{painter, p.fonts, p.palette, &p.icons, 1.0f};
  if (overlay)
    content.paint_overlay(pc, p.ctx);
  else
    content.paint(pc, p.ctx);
  // The null test comes first, so `append_images` runs only when there is a list to fill. When it
  // answers false it has appended nothing, and the shapes then go into the mesh exactly once.
  // Callers must therefore take the mesh's vertices after this call.
  if (images == nullptr || !append_images(lists.layer_shapes, *images)) shapes_into_mesh(lists.layer_shapes, mesh);
}

std::pair<std::uint64_t, std::uint32_t> look_words(const docking::DashboardContent& content) {
  // The look is identified by its record's address and its text colour.
  const docking::DockLook& look = content.look();
  return {reinterpret_cast<std::uintptr_t>(&look), look.content_text_colour};
}

}  // namespace

// ---- Record formats ----------------------------------------------------------

DrawVertex to_draw_vertex(const render_core::MeshVertex& v) {
  DrawVertex out;
  // A plain byte copy of the whole record. It relies on both types having the same size and being
  // trivially copyable, which the static asserts in `append_vertices` check.
  std::memcpy(out.f.data(), &v, sizeof v);
  return out;
}

// Appends with one resize and one block copy instead of converting vertex by vertex. `in` must not
// view the storage of `out`, because the resize may move it.
void append_vertices(std::vector<DrawVertex>& out, std::span<const render_core::MeshVertex> in) {
  const std::size_t at = out.size();
  out.resize(at + in.size());
  // Both records are fourteen floats, trivially copyable.
  static_assert(sizeof(render_core::MeshVertex) == sizeof(DrawVertex));
  static_assert(std::is_trivially_copyable_v<DrawVertex> && std::is_trivially_copyable_v<render_core::MeshVertex>);
  // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (!in.empty()) std::memcpy(static_cast<void*>(out.data() + at), in.data(), in.size() * sizeof(DrawVertex));
}

void append_glyphs(const text_engine::Buffer& buffer, float x, float y, float scale, const ui_paint::Rect& clip,
                   std::uint32_t colour, std::vector<DrawGlyph>& out) {
  for (const text_engine::LayoutRun& run : buffer.layout_runs()) {
    const float top = y + run.line_top * scale;
    const float bottom = top + run.line_height * scale;
    // Only lines strictly outside are skipped; one that just touches an edge is kept. With a clip
    // from y 100 to 150, a line whose top is 150 still goes in and one at 150.5 does not. Nothing
    // is tested horizontally, so glyphs beyond the sides rely on the clip stored in their record.
    if (bottom < clip.y || top > clip.y + clip.height) continue;
    const float baseline = y + run.line_y * scale;
    for (const text_engine::LayoutGlyph& g : run.glyphs) {
      // The layout is shared and const, so the scaled x goes into a copy. The raster key made from
      // it is used here only for its horizontal sub-pixel bin.
      text_engine::LayoutGlyph scaled = g;
      scaled.x = g.x * scale;
      const auto placed = text_engine::raster_key(scaled, x, baseline, g.font_size * scale);
      DrawGlyph d;
      d.font = g.font_id.lo();
      d.font_hi = g.font_id.hi();
      d.glyph = g.key_word1();
      // The low 16 bits keep the glyph's own flags and the bin goes above them: flags 0x0001 with
      // bin 3 become 0x00030001. The masks stop either part from spilling into the other.
      d.flags = (g.flags & 0xFFFFu) | (std::uint32_t(placed.key.x_bin & 3u) << 16);
      // The size stays unscaled with the scale beside it, while pen and offsets below are already
      // multiplied by the scale. Scaling the size here as well would leave the record applying the
      // scale twice to anything that combines the two.
      d.size = g.font_size;
      d.size_factor = scale;
      d.pen_x = x + g.x * scale;
      d.pen_y = baseline;
      d.offset_x = g.x_offset * scale;
      // The sign flips because the layout's vertical offset runs opposite to the record's y, which
      // grows downwards.
      d.offset_y0 = -g.y_offset * scale;
      d.offset_y1 = 0;
      d.clip = {clip.x, clip.y, clip.width, clip.height};
      d.colour = g.color.value_or(colour);
      out.push_back(d);
    }
  }
}

bool append_images(const std::vector<ui_paint::LayerShape>& shapes, std::vector<DrawImage>& out) {
  // The whole list is searched before anything is appended, so that a false answer leaves `out`
  // untouched and the caller can send the same shapes to the mesh without drawing them twice.
  const bool pictured = std::any_of(shapes.begin(), shapes.end(), [](const ui_paint::LayerShape& s) {
    return std::holds_alternative<ui_paint::LayerImage>(s);
  });
  if (!pictured) return false;
  auto four = [](const ui_paint::Rect& r) { return std::array<float, 4>{r.x, r.y, r.width, r.height}; };
  auto fill = [&](const ui_paint::Rect& rect, const ui_paint::Radii& radii, const ui_paint::Rgba& colour,
                  const ui_paint::Rect& visible) {
    const ui_paint::Linear c = colour.linear();
    // A plain fill carries image key 0 and its own colour, and its visible part is cut to the
    // rect. Pictures below carry their key, with white and their alpha as the colour.
    out.push_back(DrawImage{0, four(rect), four(ui_paint::intersect(rect, visible)), radii, {c[0], c[1], c[2], c[3]}});
  };
  for (const ui_paint::LayerShape& shape : shapes) {
    if (const auto* image = std::get_if<ui_paint::LayerImage>(&shape)) {
      const float r = image->radius;
      out.push_back(DrawImage{image->image, four(image->rect), four(image->visible), {r, r, r, r},
                              {1, 1, 1, image->alpha}});
    } else if (const auto* f = std::get_if<ui_paint::LayerRoundedRect>(&shape)) {
      fill(f->rect, f->radii, f->colour, f->visible);
    } else if (const auto* b = std::get_if<ui_paint::LayerBorderedRect>(&shape)) {
      // Border first, inset fill second, as in `shapes_into_mesh`: the list is drawn in order, so
      // the fill must come later to lie on top.
      fill(b->rect, b->radii, b->border, b->visible);
      const ui_paint::Rect in{b->rect.x + b->width, b->rect.y + b->width, std::max(b->rect.width - 2 * b->width, 0.f),
                              std::max(b->rect.height - 2 * b->width, 0.f)};
      ui_paint::Radii ir;
      for (int k = 0; k < 4; ++k) ir[k] = std::max(b->radii[k] - b->width, 0.0f);
      fill(in, ir, b->fill, b->visible);
    }
  }
  return true;
}

// Appends to the base arrays without emptying them, so several paints can be gathered in one list.
// The mesh and the paint lists aren't reset either; the caller clears them before painting again,
// or the same content is appended a second time.
void flush_painted(render_core::Mesh& mesh, ui_paint::DrawLists& lists, DrawList& out, bool texts) {
  if (!texts) {
    flush_painted_keep_vertices(mesh, lists, out);
    append_vertices(out.base_vertices, mesh.vertices);
    return;
  }
  // This must come before the vertices are copied: without a picture it adds the layer shapes to
  // the mesh, and they would otherwise be absent from `out`.
  if (!append_images(lists.layer_shapes, out.base_images)) shapes_into_mesh(lists.layer_shapes, mesh);
  append_vertices(out.base_vertices, mesh.vertices);
  runs_into(lists.text_runs, out.base_glyphs, out.base_texts);
}

void flush_painted_keep_vertices(render_core::Mesh& mesh, ui_paint::DrawLists& lists, DrawList& out) {
  // The shapes go into the mesh before its vertices are taken, as in
  // `flush_painted`; glyphs live in their own list, so the order against
  // the vertices does not matter.
  if (!append_images(lists.layer_shapes, out.base_images)) shapes_into_mesh(lists.layer_shapes, mesh);
  for (const ui_paint::TextRun& run : lists.text_runs)
    if (run.layout != nullptr)
      append_glyphs(*run.layout, run.origin_x, run.origin_y, run.scale, run.clip, run.colour, out.base_glyphs);
}

// The run's layout must not be null; `runs_into` checks this before calling. Sizes and rectangles
// are stored with the run's scale already applied, whereas the clip is copied as it is.
DrawText to_draw_text(const ui_paint::TextRun& run) {
  DrawText t;
  const text_engine::Buffer& b = *run.layout;
  t.text = b.text();
  t.size = b.metrics().font_size * run.scale;
  const std::uint32_t c = run.colour;
  // The packed colour has alpha in its top byte, then red, green and blue, and is unpacked to r,
  // g, b, a: 0xFF8A93A0 becomes {138, 147, 160, 255}.
  t.rgba = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)};
  float w = 0;
  const auto lines = b.layout_runs();
  for (const auto& l : lines) w = std::max(w, l.line_w);
  const float h = b.content_height();
  t.rects[0] = {run.origin_x, run.origin_y, w * run.scale, h * run.scale};
  t.rects[1] = {run.clip.x, run.clip.y, run.clip.width, run.clip.height};
  // A text with no laid-out lines has no first line to index, so its third rectangle keeps its
  // default value.
  if (!lines.empty())
    t.rects[2] = {run.origin_x, run.origin_y + lines[0].line_top * run.scale, lines[0].line_w * run.scale,
                  lines[0].line_height * run.scale};
  return t;
}

DrawText item_record(const docking::Quad& item, const ui_paint::Rect& clip) {
  auto byte = [](float v) {
    const float b = std::round(v * 255.0f);
    // NaN and anything below 0 give 0.
    return static_cast<std::uint8_t>(b >= 255.0f ? 255 : (b > 0.0f ? b : 0.0f));
  };
  DrawText t;
  // Only the alpha channel takes the item's own alpha: a colour alpha of 0.8 with an item alpha of
  // 0.5 gives 0.4 × 255 = 102. The product is formed before rounding, so the value is rounded
  // once.
  t.rgba = {byte(item.colour[0]), byte(item.colour[1]), byte(item.colour[2]), byte(item.colour[3] * item.alpha)};
  t.rects[0] = {item.rect.x, item.rect.y, item.rect.width, item.rect.height};
  t.rects[1] = {clip.x, clip.y, clip.width, clip.height};
  t.rects[2] = {item.radii[0], item.radii[1], item.radii[2], item.radii[3]};
  return t;
}

// ---- Bodies ---------------------------------------------------------------------

DrawList& body_mut(Body& slot, std::vector<DrawList>& local, DrawListPool* pool, std::uint64_t& fresh) {
  // Sole ownership means that no other holder can be reading the list, so it is emptied and reused
  // in place. The reference returned by this function is for writing only until the slot's body is
  // shared or replaced.
  if (DrawList* mine = slot.unique_mut()) {
    mine->clear_arrays();
    return *mine;
  }
  DrawList list;
  // The local free list is tried before the pool, and only when both come up empty is a new list
  // counted in `fresh`. A count that keeps rising shows that lists aren't coming back.
  if (!local.empty()) {
    list = std::move(local.back());
    local.pop_back();
  } else if (auto from_pool = pool ? pool->take() : std::nullopt) {
    list = std::move(*from_pool);
  } else {
    ++fresh;
  }
  list.clear_arrays();
  // The old body is still in the slot here and other holders may be reading it, so its fields are
  // only read. They must be copied before the slot is reassigned below; carrying the generation
  // over lets `record_direct` count on from it instead of starting again.
  if (slot) {
    list.width = slot->width;
    list.height = slot->height;
    list.generation = slot->generation;
    list.look_ref = slot->look_ref;
    list.look_value = slot->look_value;
  }
  slot = Body::make(std::move(list));
  DrawList* out = slot.unique_mut();
  TAVRIN_ASSERT(out != nullptr, "a new body is uniquely held");
  return *out;
}

// ---- Cut sinks -------------------------------------------------------------------

bool CutSink::put(CutResult result) {
  // Declared outside the locked block so that the replaced result, with its body and cut object,
  // outlives the lock. Destroying it inside would hold up the other thread.
  std::optional<CutResult> old;
  bool was_empty = false;
  {
    std::lock_guard lock(mu_);
    was_empty = !slot_.has_value();
    if (!was_empty) ++replacements_;
    old = std::exchange(slot_, std::move(result));
  }
  return was_empty;  // `old` is destroyed outside the lock
}

std::optional<CutResult> CutSink::take() {
  std::lock_guard lock(mu_);
  // Taking empties the slot in the same locked step, so a result is handed out once and the next
  // `put` answers true again.
  return std::exchange(slot_, std::nullopt);
}

// The answer describes the moment of the call only: another thread may put or take right after the
// lock is released. Code that needs the result should call `take` and test what it gets.
bool CutSink::holds() const {
  std::lock_guard lock(mu_);
  return slot_.has_value();
}

std::uint64_t CutSink::replacements() const {
  std::lock_guard lock(mu_);
  return replacements_;
}

// ---- Card records ----------------------------------------------------------------

std::pair<float, float> pill_extent(text_engine::FontSystem& fonts, std::string_view text, float text_size,
                                    float line_height, float inset_x, float inset_y) {
  text_engine::Buffer b(text_engine::Metrics{text_size, line_height});
  b.set_text(text, text_engine::Attrs{});
  b.shape(fonts);
  float widest = 0;
  for (const auto& l : b.layout_runs()) widest = std::max(widest, l.line_w);
  // Only the width depends on the text: a widest line of 80 with an inset of 12 gives 104. The
  // second value is the inset passed in, not a measured text height.
  return {2 * inset_x + widest, inset_y};
}

CardRecord CardRecord::make(text_engine::FontSystem& fonts, std::string_view title, float text_size,
                            float line_height, float inset_x, float inset_y) {
  CardRecord c;
  // Each slot gets a body and a mailbox of its own, so later code can read the body or copy the
  // sink without testing for null first.
  for (RecordingSlot& s : c.slots) {
    s.body = Body::make(DrawList{});
    s.sink = std::make_shared<CutSink>();
  }
  const auto [w, h] = pill_extent(fonts, title, text_size, line_height, inset_x, inset_y);
  c.title_width = w;
  c.title_height = h;
  c.title_size = text_size;
  return c;
}

// ---- Recordings ------------------------------------------------------------------

double record_direct(docking::DashboardContent& content, const RecordPainter& p, float x, float y, float width,
                     float height, float zoom, render_core::Mesh& paint_mesh, render_core::Mesh& overlay_mesh,
                     DrawList& out) {
  const auto t0 = Clock::now();
  // Scale and bounds are set before painting because the panes are laid out and painted from them.
  // The overlay pass further down paints with the same values.
  content.set_scale(zoom);
  content.set_bounds(docking::Rect{x, y, width, height});
  paint_mesh.clear();
  const auto [look_ref, look_value] = look_words(content);
  // The clip, like the size stored in `out`, is at least 1 × 1 even for an empty area, while the
  // content itself was given the raw width and height.
  const ui_paint::Rect clip{x, y, std::max(width, 1.f), std::max(height, 1.f)};

  ui_paint::DrawLists lists;
  {
    perf::Span span = perf::span("flat.content.draw");
    paint_into(content, p, paint_mesh, lists, clip, false, &out.base_images);
  }
  {
    perf::Span span = perf::span("flat.text.record");
    runs_into(lists.text_runs, out.base_glyphs, out.base_texts);
  }
  if (content.is_empty()) {
    // The empty layout's drop hint, centred on the bounds.
    text_engine::Buffer hint(text_engine::Metrics{15, 20});
    hint.set_text("drag  new panel  here", text_engine::Attrs{});
    hint.shape(p.fonts);
    // The offsets are fixed, not measured: the text starts 80 left of the middle and 10 above it,
    // which is half its line height of 20. At x 0 and width 800 it starts at 320. Changing the
    // words or the size means changing the 80 too. Only glyphs are recorded, with no text item.
    append_glyphs(hint, x + width / 2 - 80, y + height / 2 - 10, 1, clip, 0xFF8A93A0u, out.base_glyphs);
  }
  append_vertices(out.base_vertices, paint_mesh.vertices);
  // A flat recording has no cut pieces or extra text items, so leftovers of an earlier use are
  // dropped. The base and overlay arrays are only appended to, so the caller must pass a list in
  // which they are already empty, such as one from `body_mut`.
  out.cut_vertices.clear();
  out.cut_ends.clear();
  out.extra_texts.clear();

  overlay_mesh.clear();
  ui_paint::DrawLists overlay_lists;
  paint_into(content, p, overlay_mesh, overlay_lists, clip, true, &out.overlay_images);
  append_vertices(out.overlay_vertices, overlay_mesh.vertices);
  runs_into(overlay_lists.text_runs, out.overlay_glyphs, out.overlay_texts);

  out.width = std::max(width, 1.f);
  out.height = std::max(height, 1.f);
  out.look_ref = look_ref;
  out.look_value = look_value;
  // Each recording raises the generation by one, so a list carrying 7 leaves here with 8 and can
  // be told from the previous recording.
  ++out.generation;
  return ms_since(t0);
}

RecordedContent record_content(docking::DashboardContent& content, const RecordPainter& p, float width,
                               float height, float scale, std::uint8_t flags, render_core::Mesh& paint_mesh,
                               std::uint64_t sequence, double* ms) {
  const auto t0 = Clock::now();
  // A zero or negative size becomes 1, so that the bounds, the clip and the size the cut later
  // works with are never empty.
  const float w = std::max(width, 1.f), h = std::max(height, 1.f);
  content.set_scale(scale);
  content.set_bounds(docking::Rect{0, 0, w, h});
  paint_mesh.clear();
  RecordedContent r;
  ui_paint::DrawLists lists;
  paint_into(content, p, paint_mesh, lists, ui_paint::Rect{0, 0, w, h}, false, &r.images);
  runs_into(lists.text_runs, r.glyphs, r.texts);
  const auto [look_ref, look_value] = look_words(content);
  // The content's own items, the spotlight's shades first, then every
  // shown pane's floating quads, in the coordinates just painted.
  const ui_paint::Rect bounds{0, 0, w, h};
  for (const docking::Quad& q : content.overlay_quads()) r.extra_texts.push_back(item_record(q, bounds));
  r.vertices = std::move(paint_mesh.vertices);
  // A moved-from vector is valid but its contents are unspecified, so it is cleared explicitly.
  // The storage has gone with the recording; the mesh starts its next one without any.
  paint_mesh.vertices.clear();
  r.width = w;
  r.height = h;
  r.look_ref = look_ref;
  r.look_value = look_value;
  r.flags = flags;
  r.sequence = sequence;
  // The time is optional: a null `ms` skips it.
  if (ms) *ms = ms_since(t0);
  return r;
}

double record_for_cut(CardRecord& card, const DashboardEntry& entry, const RecordPainter& p, float width,
                      float height, float scale, std::uint8_t flags, DrawListPool* pool, std::uint64_t& fresh,
                      bool legacy) {
  // A request nobody took: its list becomes a spare, its vertices go.
  if (card.pending) {
    CutRequest old = std::move(*card.pending);
    card.pending.reset();
    // At most two spares are kept. A list beyond that is destroyed with the old request at the end
    // of this block, as is its cut object when the card already has one.
    if (card.spare_lists.size() < 2) {
      old.list.clear_arrays();
      card.spare_lists.push_back(std::move(old.list));
    }
    if (old.fill && !card.fill) card.fill = std::move(old.fill);
  }
  card.mesh.clear();
  // Reserves what the last recording needed: after one of 12,000 vertices the next grows no
  // storage until it passes that count. The first recording reserves nothing.
  card.mesh.vertices.reserve(card.last_vertices);
  DrawList list;
  if (!card.spare_lists.empty()) {
    list = std::move(card.spare_lists.back());
    card.spare_lists.pop_back();
  } else if (auto from_pool = pool ? pool->take() : std::nullopt) {
    list = std::move(*from_pool);
  } else {
    ++fresh;
  }
  std::unique_ptr<ui_paint::FillCut> fill = card.fill ? std::move(card.fill) : std::make_unique<ui_paint::FillCut>();
  // Raised before recording so that the content, the request and the card's `cut_sequence` all
  // carry the same number. A result that comes back with an older number belongs to a request
  // since replaced.
  ++card.sequence;
  double ms = 0;
  CutRequest req;
  req.content = record_content(*entry.content, p, width, height, scale, flags, card.mesh, card.sequence, &ms);
  req.list = std::move(list);
  req.fill = std::move(fill);
  // The request shares ownership of the mailbox, so a cut still running on a worker has somewhere
  // to put its result even after the card is gone.
  req.sink = card.slots[0].sink;
  req.id = entry.id;
  req.sequence = card.sequence;
  req.scale = scale;
  req.legacy = legacy;
  req.record_ms = ms;
  card.last_vertices = std::uint32_t(req.content.vertices.size());
  card.last_glyphs = std::uint32_t(req.content.glyphs.size());
  card.last_record_ms = ms;
  card.cut_in_flight = 1;
  card.cut_failed = false;
  card.cut_sequence = card.sequence;
  card.pending = std::move(req);
  return ms;
}

// ---- Cuts --------------------------------------------------------------------------

CutStats cut_recording(RecordedContent& content, DrawList& list, ui_paint::FillCut& fill, float scale, bool legacy) {
  const auto t0 = Clock::now();
  CutStats s;
  list.clear_arrays();
  // The fill cut works in texels; 48 is the preview's band.
  std::vector<render_core::MeshVertex> scaled = content.vertices;
  // The positions are scaled in a copy and the recording's own vertices stay in content units. At
  // scale 1 the copy is used as it is.
  if (scale != 1.0f)
    for (auto& v : scaled) {
      v.position[0] *= scale;
      v.position[1] *= scale;
    }
  s.fill = fill.build(scaled, content.width * scale, content.height * scale, 48.0f, legacy);
  auto unscale = [&](std::vector<render_core::MeshVertex>& vs) {
    // Brings the cut's output back to content units, which the size, glyphs and texts of the list
    // also use: x 100 at scale 2 was cut at 200 and returns to 100. The test for a positive scale
    // avoids dividing by zero.
    if (scale != 1.0f && scale > 0)
      for (auto& v : vs) {
        v.position[0] /= scale;
        v.position[1] /= scale;
      }
  };
  for (auto& piece : fill.layers) {
    if (piece.empty()) continue;
    unscale(piece);
    append_vertices(list.cut_vertices, piece);
    // Ends are running totals, not lengths: pieces of 6 and 9 vertices give 6 and 15, so a piece
    // begins where the one before it ended. Empty pieces were skipped above and leave no entry.
    list.cut_ends.push_back(std::uint32_t(list.cut_vertices.size()));
    ++s.pieces;
  }
  unscale(fill.blended);
  append_vertices(list.base_vertices, fill.blended);
  // The list holds the cut now; the card's cut object keeps nothing of it
  // until its next build (the cards' cut objects kept 3.6 MB of copies 5 s
  // after a mock boot). The next build grows its lists again, off the frame
  // thread.
  fill.release_outputs();
  list.base_glyphs = std::move(content.glyphs);
  list.base_texts = std::move(content.texts);
  list.extra_texts = std::move(content.extra_texts);
  // The pictures are no fills of the cut: they are drawn over its pieces.
  list.base_images = std::move(content.images);
  content.glyphs.clear();
  content.texts.clear();
  content.extra_texts.clear();
  content.images.clear();
  list.width = content.width;
  list.height = content.height;
  list.look_ref = content.look_ref;
  list.look_value = content.look_value;
  // The card's sequence becomes the list's generation, replacing whatever a recycled list carried.
  list.generation = content.sequence;
  s.glyphs = std::uint32_t(list.base_glyphs.size());
  s.vertices = std::uint32_t(list.base_vertices.size() + list.cut_vertices.size());
  s.cut_ms = ms_since(t0);
  return s;
}

CutStats record_cut_inline(docking::DashboardContent& content, const RecordPainter& p, float width, float height,
                           float scale, std::uint8_t flags, render_core::Mesh& paint_mesh, DrawList& list,
                           bool legacy) {
  double ms = 0;
  RecordedContent r = record_content(content, p, width, height, scale, flags, paint_mesh, 0, &ms);
  ui_paint::FillCut fill;
  CutStats s = cut_recording(r, list, fill, scale, legacy);
  // The cut worked on a copy, so this vector still owns its storage. Clearing keeps the capacity,
  // and the mesh is handed it for the next recording, unlike in `run_cut_job`, where it is freed.
  r.vertices.clear();
  paint_mesh.replace(std::move(r.vertices));
  // The reported time covers both steps here: 2 ms of recording and 3 ms of cutting give 5.
  s.cut_ms += ms;
  return s;
}

// Takes the request by value, so the job owns everything it works on and needs no lock. The sink
// is returned rather than filled, which leaves the moment of delivery to the caller.
std::pair<CutResult, std::shared_ptr<CutSink>> run_cut_job(CutRequest request) {
  CutResult out;
  if (!request.fill) request.fill = std::make_unique<ui_paint::FillCut>();
  out.stats = cut_recording(request.content, request.list, *request.fill, request.scale, request.legacy);
  // The list can be moved into its body only after the cut has filled it. The cut object goes back
  // with the result so that the card can use it again.
  out.body = Body::make(std::move(request.list));
  // Freed here, on the cutting thread: the card reserves its next
  // recording's storage anew (see `CardRecord`).
  std::vector<render_core::MeshVertex>().swap(request.content.vertices);
  out.fill = std::move(request.fill);
  out.id = request.id;
  out.sequence = request.sequence;
  out.record_ms = request.record_ms;
  out.submitted = request.stamped;
  return {std::move(out), std::move(request.sink)};
}

// Body and cut object stay empty in this result, so whoever takes it from a sink must test
// `failed` before using the body.
CutResult failed_cut(std::uint64_t id, std::uint64_t sequence) {
  CutResult out;
  out.id = id;
  out.sequence = sequence;
  out.failed = true;
  return out;
}

bool land_cut_inline(CutRequest request) {
  perf::Span span = perf::span("cut.inline");
  auto [result, sink] = run_cut_job(std::move(request));
  // False has two meanings here: the request had no sink and the result was dropped, or the sink
  // still held an older result that this one replaced.
  return sink ? sink->put(std::move(result)) : false;
}

}  // namespace dashboard
