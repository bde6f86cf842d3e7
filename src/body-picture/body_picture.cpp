// Recording a window's body and publishing it only when it changed.
//
// Sections:
//   1. Quads from layer shapes
//   2. Comparison
//   3. Recording
#include "body-picture/body_picture.hpp"

#include <algorithm>
#include <cstring>
#include <variant>

#include "text-engine/buffer.hpp"

namespace body_picture {

// ---- 1. Quads from layer shapes -------------------------------------------------------

namespace {

void put4(float (&out)[4], ui_paint::Rect r) {
  out[0] = r.x;
  out[1] = r.y;
  out[2] = r.width;
  out[3] = r.height;
}

void put4(float (&out)[4], const std::array<float, 4>& v) { std::copy(v.begin(), v.end(), out); }

// The layer shapes of one paint list, in order, as quads: a bordered rect
// is its border quad with the fill quad inset by the border width.
void shapes_to_quads(const std::vector<ui_paint::LayerShape>& shapes, std::vector<BodyQuad>& out) {
  for (const ui_paint::LayerShape& shape : shapes) {
    if (const auto* img = std::get_if<ui_paint::LayerImage>(&shape)) {
      BodyQuad q;
      put4(q.rect, img->rect);
      put4(q.visible, img->visible);
      // An image has one radius, copied to all four corners.
      for (float& r : q.radii) r = img->radius;
      q.colour[0] = q.colour[1] = q.colour[2] = 1.0f;
      q.colour[3] = img->alpha;
      q.image = img->image;
      q.textured = 1;
      out.push_back(q);
    } else if (const auto* fill = std::get_if<ui_paint::LayerRoundedRect>(&shape)) {
      BodyQuad q = BodyQuad::coloured(fill->rect, fill->radii, fill->colour.linear());
      // coloured() sets the visible area to the whole rect, so the shape's own clip has to be
      // written afterwards.
      put4(q.visible, fill->visible);
      out.push_back(q);
    } else if (const auto* b = std::get_if<ui_paint::LayerBorderedRect>(&shape)) {
      BodyQuad border = BodyQuad::coloured(b->rect, b->radii, b->border.linear());
      put4(border.visible, b->visible);
      // The border quad covers the full rect rather than a ring, and the fill follows it in the
      // list over the same area.
      out.push_back(border);
      // A 100 by 40 rect with a border of 2 gives a fill at +2,+2 of 96 by 36. A border of 30
      // would make the height -20, which the clamp turns into 0.
      const ui_paint::Rect in{b->rect.x + b->width, b->rect.y + b->width, std::max(b->rect.width - 2 * b->width, 0.0f),
                              std::max(b->rect.height - 2 * b->width, 0.0f)};
      ui_paint::Radii inner;
      // Inner corners shrink with the inset, so a radius of 8 with a border of 2 becomes 6, and a
      // border thicker than the radius gives a square corner.
      for (int k = 0; k < 4; ++k) inner[k] = std::max(b->radii[k] - b->width, 0.0f);
      BodyQuad fillq = BodyQuad::coloured(in, inner, b->fill.linear());
      // The fill must respect both its inset rect and the clip of the original shape.
      put4(fillq.visible, ui_paint::intersect(in, b->visible));
      out.push_back(fillq);
    }
  }
}

}  // namespace

// Builds an unclipped quad: visible equals rect until a caller narrows it. Fields not set here
// keep the defaults of BodyQuad.
BodyQuad BodyQuad::coloured(ui_paint::Rect rect, ui_paint::Radii radii, ui_paint::Linear colour) {
  BodyQuad q;
  put4(q.rect, rect);
  put4(q.visible, rect);
  put4(q.radii, radii);
  put4(q.colour, colour);
  return q;
}

// ---- 2. Comparison --------------------------------------------------------------------------

namespace {

// Reads the vertex as 14 consecutive floats starting at position, so the count has to follow the
// layout of MeshVertex.
bool same_vertex(const render_core::MeshVertex& a, const render_core::MeshVertex& b) {
  const float* x = &a.position[0];
  const float* y = &b.position[0];
  for (int i = 0; i < 14; ++i) {
    // Written as a negated equality so that NaN counts as a difference. A recording with a NaN
    // vertex is therefore published anew each time.
    if (!(x[i] == y[i])) return false;  // a NaN is never equal
  }
  return true;
}

// Compares field by field. A field added to GlyphInstance has to be added here too, or a change in
// it alone would leave the old picture in place.
bool same_glyph(const ui_paint::GlyphInstance& a, const ui_paint::GlyphInstance& b) {
  return a.font_lo == b.font_lo && a.font_hi == b.font_hi && a.key0 == b.key0 && a.key1 == b.key1 &&
         a.origin_x == b.origin_x && a.origin_y == b.origin_y && a.scale == b.scale && a.font_size == b.font_size &&
         a.glyph_x == b.glyph_x && a.glyph_y == b.glyph_y && a.line_y == b.line_y && a.colour == b.colour &&
         a.clip_x == b.clip_x && a.clip_y == b.clip_y && a.clip_w == b.clip_w && a.clip_h == b.clip_h;
}

// Order counts: the same items in another order are a change. Differing sizes settle it before any
// element is read.
template <class T, class Eq>
bool same_list(const std::vector<T>& a, const std::vector<T>& b, Eq eq) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!eq(a[i], b[i])) return false;
  }
  return true;
}

// Compares raw bytes, so unlike vertices, 0.0 and -0.0 differ here and identical NaN bits match.
// The empty check keeps memcmp from being given the null pointer an empty vector may return.
bool same_quads(const std::vector<BodyQuad>& a, const std::vector<BodyQuad>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(BodyQuad)) == 0);
}

// A layer's parts against a kept layer, by the rules above: the one test
// of whether a recording changed.
bool same_parts(float opacity, const std::vector<render_core::MeshVertex>& rects, const std::vector<BodyQuad>& quads,
                const std::vector<ui_paint::GlyphInstance>& glyphs, const PictureLayer& was) {
  // Cheapest test first; the lists are only walked while everything before them matched.
  return opacity == was.opacity && same_list(rects, was.rects, same_vertex) && same_quads(quads, was.quads) &&
         same_list(glyphs, was.glyphs, same_glyph);
}

}  // namespace

// Takes the first layer apart so that two finished layers go through the same test as a fresh
// recording against a kept one.
bool same_layer(const PictureLayer& a, const PictureLayer& b) { return same_parts(a.opacity, a.rects, a.quads, a.glyphs, b); }

// ---- 3. Recording ------------------------------------------------------------------------------

bool record_body(BodyRecorder& rec, float width, float height, float scale, const ui_icons::IconSet& icons,
                 text_engine::FontSystem& fonts, BodySource& body, std::span<const BodyQuad> extra) {
  // The short form records with no extra glyphs.
  return record_body(rec, width, height, scale, icons, fonts, body, extra, {});
}

// Records both layers into the recorder's reusable lists, compares them with the last published
// picture, and returns true only when a new one replaced it. On false, rec.shared_ still points at
// the same object with the same version.
bool record_body(BodyRecorder& rec, float width, float height, float scale, const ui_icons::IconSet& icons,
                 text_engine::FontSystem& fonts, BodySource& body, std::span<const BodyQuad> extra,
                 std::span<const ui_paint::GlyphInstance> extra_glyphs) {
  // 1. Reset, keeping every list's storage.
  for (BodyRecorder::Layer* layer : {&rec.first_, &rec.second_}) {
    layer->mesh.clear();
    layer->lists.clear();
    layer->quads.clear();
    layer->text.clear();
    layer->glyphs.glyphs.clear();
    layer->opacity = 1.0f;
  }
  // Sizes below 1 are raised to 1, and the raised values are what gets compared and stored, so
  // going from width 0 to 1 is not a change by itself.
  const float w = std::max(width, 1.0f);
  const float h = std::max(height, 1.0f);

  // 2. The body, only while it has something to show.
  if (body.body_visible()) {
    const ui_paint::Rect all{0, 0, w, h};
    // Each painter writes into the mesh and lists of its own layer, which is why both layers had
    // to be cleared first.
    ui_paint::UiPainter first(rec.first_.mesh, rec.first_.lists, icons, all, {255, 0, 255, 1}, scale);
    ui_paint::UiPainter second(rec.second_.mesh, rec.second_.lists, icons, all, {255, 0, 255, 1}, scale);
    first.snapping = second.snapping = true;
    BodyCanvas canvas{first, second, w, h, scale};
    body.paint_body(canvas);
  }

  // 3. The painted texts flushed into glyph records; layer shapes and the
  // caller's extra quads into the quad lists.
  for (BodyRecorder::Layer* layer : {&rec.first_, &rec.second_}) {
    shapes_to_quads(layer->lists.layer_shapes, layer->quads);
    // Runs are queued first and then turned into glyph records by the flush, so the glyph list is
    // complete only after it.
    layer->text.add_runs(layer->lists.text_runs);
    layer->text.flush(fonts, layer->glyphs);
  }
  // Extras go to the first layer only, after the body's own content. They are added even when the
  // body is hidden, so a hidden body can still yield a picture that is not empty.
  rec.first_.quads.insert(rec.first_.quads.end(), extra.begin(), extra.end());
  std::vector<ui_paint::GlyphInstance>& first_glyphs = rec.first_.glyphs.glyphs;
  first_glyphs.insert(first_glyphs.end(), extra_glyphs.begin(), extra_glyphs.end());

  // 4. Unchanged: keep the shared picture.
  auto same_as = [](const BodyRecorder::Layer& now, const PictureLayer& was) {
    return same_parts(now.opacity, now.mesh.vertices, now.quads, now.glyphs.glyphs, was);
  };
  // With no picture yet, the comparison is skipped and the first recording is published even if it
  // is empty. Size and scale count as well, so the same content at another scale gives a new
  // picture.
  if (const BodyPicture* was = rec.shared_.get();
      was != nullptr && was->width == w && was->height == h && was->scale == scale && same_as(rec.first_, was->first) &&
      same_as(rec.second_, was->second)) {
    return false;
  }

  // 5. A new picture from copies of the lists.
  auto copy = [](const BodyRecorder::Layer& l) { return PictureLayer{l.mesh.vertices, l.quads, l.glyphs.glyphs, l.opacity}; };
  // A fresh object is filled instead of editing the current one, so whoever still holds the old
  // picture sees it unchanged.
  auto next = std::make_shared<BodyPicture>();
  next->first = copy(rec.first_);
  next->second = copy(rec.second_);
  next->width = w;
  next->height = h;
  next->scale = scale;
  // The version is taken before the shared pointer is replaced, and it rises only on publication,
  // never for an unchanged recording.
  next->version = rec.version() + 1;
  rec.shared_ = std::move(next);
  return true;
}

}  // namespace body_picture
