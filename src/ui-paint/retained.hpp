#pragma once
// Retained text and the station split.
//
// A frame's texts are not drawn where they are queued: `RetainedText`
// collects laid-out labels and text runs while a window or the dashboard is
// painted, and `flush` turns them into one glyph batch at the end, clipped,
// so every text lands above every shape and is submitted once.
//
// The dashboard's panel shader places content piecewise between stations
// across a panel's width, so no triangle may straddle a station boundary:
// `split_at_stations` cuts a recorded vertex list (plain `push_quad` quads
// and single triangles) at the boundaries before upload. Plain quads are
// cut into strips that keep the whole rect's `local`/`size`/`radii`, so the
// rounded-box coverage is unchanged; only triangles go through polygon
// clipping. Everything here is owned by the thread that paints; the buffers
// referenced by retained entries must outlive the flush.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "render-core/mesh.hpp"
#include "text-engine/buffer.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/rect.hpp"
#include "ui-paint/text_painter.hpp"

namespace ui_paint {

// A laid-out label: its text layout, the label's rect and colour (ARGB).
struct RetainedLabel {
  text_engine::Buffer* layout = nullptr;
  Rect rect;
  std::uint32_t colour = 0;
};

struct RetainedRun {
  const text_engine::Buffer* layout = nullptr;  // prepared (shaped) run
  float x = 0, y = 0;
  Rect clip;
  std::uint32_t colour = 0;  // ARGB
  float alpha = 1;
  float scale = 1;  // the painting's logical-to-target scale
};

struct RetainedText {
  struct LabelEntry {
    RetainedLabel label;
    Rect clip;
  };
  std::vector<LabelEntry> labels;
  std::vector<RetainedRun> runs;

  // Queues the text runs a painter wrote (their colours already carry the
  // painter's opacity, so each is queued at alpha 1, at its own scale).
  void add_runs(const std::vector<TextRun>& painted);
  // Empties the batch, then draws every label (laid out for `fonts`) and
  // every run into it, in that order.
  void flush(FontSystem& fonts, GlyphBatch& batch);
  // Forgets the queued entries (the frame is over).
  void clear();
};

// Height of a laid-out text: the bottom of its last line.
float text_height(const text_engine::Buffer& layout);

namespace retained {

using render_core::MeshVertex;

// Room for `n` more vertices, growing at least geometrically: a plain
// reserve(size + n) reallocates to the exact size, which would copy the
// whole list on every emitted run.
inline void room_for(std::vector<MeshVertex>& out, std::size_t n) {
  if (out.capacity() - out.size() < n) out.reserve(std::max(out.size() + n, out.capacity() * 2));
}

// The first six vertices are one `push_quad` rect (exact float equality; a
// NaN anywhere fails); false with fewer than six.
bool is_plain_quad(const MeshVertex* v, std::size_t count);
inline bool is_plain_quad(const std::vector<MeshVertex>& v) { return is_plain_quad(v.data(), v.size()); }

// Appends `vertices` to `out`, cut at every multiple of the station width
// max(content_width, 1) / max(stations, 1).
void split_at_stations(const std::vector<MeshVertex>& vertices, float content_width, std::uint32_t stations,
                       std::vector<MeshVertex>& out);

// One plane of Sutherland-Hodgman: the part of the polygon with x <= b
// (keep_left) or x >= b, into a reused buffer (cleared first). Points on the
// line belong to both parts.
void clip_polygon_into(const std::vector<MeshVertex>& polygon, float b, bool keep_left, std::vector<MeshVertex>& out);

}  // namespace retained
}  // namespace ui_paint
