#pragma once
// Direct drawing: a dashboard's docked content recorded into draw lists the
// render thread draws with its own pipelines, without a picture of it.
//
// The open dashboard is recorded flat at 1:1 straight into the viewer's
// flat body (`record_direct`); a preview card is recorded into plain arrays
// (`record_for_cut`) that a cut (`cut_recording`, inline or in a pool job)
// splits into opaque pieces and blended rims before they land on the card.
// Bodies are written only while uniquely held (`body_mut`): a body the
// render thread may still draw is never modified, a recycled list takes its
// place instead, so steady state allocates nothing.
//
// Threads: recordings on the frame thread; `cut_recording` and
// `run_cut_job` on the frame thread or a pool worker, owning everything
// they touch; a card's `CutSink` is the one lock between them, held only to
// swap its slot. The render thread only reads bodies and gives lists back
// through the pool.
#include <array>
#include <atomic>
#include <limits>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard-scene/channels.hpp"
#include "dashboard-scene/draw_list.hpp"
#include "dashboard/layout.hpp"
#include "docking/dashboard_content.hpp"
#include "render-core/mesh.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/frame.hpp"
#include "ui-paint/fillcut.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/text_painter.hpp"

namespace ui_icons {
class IconSet;
}

namespace dashboard {

using dashboard_scene::Body;
using dashboard_scene::DrawGlyph;
using dashboard_scene::DrawImage;
using dashboard_scene::DrawList;
using dashboard_scene::DrawListPool;
using dashboard_scene::DrawText;
using dashboard_scene::DrawVertex;

// ---- Record formats ----------------------------------------------------------

// A mesh vertex as a draw-list vertex (the same 14 floats).
DrawVertex to_draw_vertex(const render_core::MeshVertex& v);
void append_vertices(std::vector<DrawVertex>& out, std::span<const render_core::MeshVertex> in);

// Every glyph of a laid-out text at (x, y) and `scale` as draw-list glyph
// records: the face id's two words, glyph id and weight, raster flags with
// the horizontal sub-pixel bin in bits 16-17, the baseline pen and the
// glyph's own offsets (em × scale), clip and colour (a glyph's own colour
// wins). Lines wholly above or below the clip are left out.
void append_glyphs(const text_engine::Buffer& buffer, float x, float y, float scale, const ui_paint::Rect& clip,
                   std::uint32_t colour, std::vector<DrawGlyph>& out);

// A painted text run as a draw-list text item: its text, size, colour as
// bytes and the rectangles {laid-out bounds, clip, first line}.
DrawText to_draw_text(const ui_paint::TextRun& run);

// One of the content's floating items (a spotlight shade or a pane's own
// floating quad, `overlay_quads`) as a text item with no text: its colour
// with the item's alpha multiplied in, each channel as round(v × 255)
// clamped to 0..255, and the rectangles {item, `clip`, the four corner
// radii top-left, top-right, bottom-right, bottom-left}.
DrawText item_record(const docking::Quad& item, const ui_paint::Rect& clip);

// The layer shapes of a paint call that drew a picture (`Paint::image`:
// avatars and the like) as draw-list layer quads, in paint order: each
// picture with its key, rect, visible part, radius and alpha, each rounded
// or bordered fill (a presence dot over the picture) as coloured quads, a
// bordered one as its border then its inset fill. Layer shapes are drawn
// after the rect vertices; keeping them in one ordered list keeps a dot
// over the picture it marks. A call without pictures appends nothing and
// answers false.
bool append_images(const std::vector<ui_paint::LayerShape>& shapes, std::vector<DrawImage>& out);

// What a paint interface recorded (its mesh, layer shapes and text runs)
// appended to a draw list's base arrays: with a picture among the shapes,
// the shapes as layer quads (`append_images`), else as quads into the mesh;
// then the mesh's vertices, then every run's glyphs and (with `texts`) its
// text item. The viewer's layers,
// painted every frame, keep glyphs only: their texts would be copied anew
// each frame.
void flush_painted(render_core::Mesh& mesh, ui_paint::DrawLists& lists, DrawList& out, bool texts = true);
// As `flush_painted` without texts, but the vertices stay in the mesh (the
// layer shapes included): a viewer layer hands them to its record's
// `commit`, which copies them only when they differ from what it published.
void flush_painted_keep_vertices(render_core::Mesh& mesh, ui_paint::DrawLists& lists, DrawList& out);

// ---- Bodies --------------------------------------------------------------------

// Writable access to the list in `slot` without copying it: the same list
// emptied while the slot holds the only reference, else a recycled list
// (the caller's local free list, then the pool, else a new one counted in
// `fresh`) in a new body carrying the old size, generation and look words.
DrawList& body_mut(Body& slot, std::vector<DrawList>& local, DrawListPool* pool, std::uint64_t& fresh);

// ---- Cut sinks, requests and results --------------------------------------------

struct CutStats {
  ui_paint::FillCutStats fill;
  std::uint32_t pieces = 0;
  std::uint32_t glyphs = 0;
  std::uint32_t vertices = 0;
  double cut_ms = 0;
};

// What one recording of a card's content gave, ready to be cut.
struct RecordedContent {
  std::vector<render_core::MeshVertex> vertices;
  std::vector<DrawGlyph> glyphs;
  std::vector<DrawText> texts;        // the paint list's text runs
  std::vector<DrawText> extra_texts;  // the content's own text items
  // A paint that drew pictures (a hub tab's avatars) keeps its layer
  // shapes here as layer quads (`append_images`), for the cut's base
  // images; without a picture they are in `vertices`.
  std::vector<DrawImage> images;
  float width = 1, height = 1;
  std::uint64_t look_ref = 0;
  std::uint32_t look_value = 0;
  float text_size = 10;
  std::uint8_t flags = 0;
  std::uint64_t sequence = 0;
};

struct CutResult {
  std::unique_ptr<ui_paint::FillCut> fill;
  // When the cut was submitted to the pool; absent for inline cuts.
  std::optional<std::chrono::steady_clock::time_point> submitted;
  Body body;
  std::uint64_t id = 0, sequence = 0;
  CutStats stats;
  double record_ms = 0;
  // The cut's job failed on its worker (`failed_cut`): no picture, only the
  // word that the awaited cut will not come.
  bool failed = false;
};

// A card's single-slot mailbox: a newer result replaces one not yet
// adopted, and the replacements are counted.
class CutSink {
 public:
  // True when the slot was empty.
  bool put(CutResult result);
  std::optional<CutResult> take();
  bool holds() const;
  std::uint64_t replacements() const;

 private:
  mutable std::mutex mu_;
  std::optional<CutResult> slot_;
  std::uint64_t replacements_ = 0;
};

struct CutRequest {
  RecordedContent content;
  DrawList list;
  std::unique_ptr<ui_paint::FillCut> fill;
  std::shared_ptr<CutSink> sink;
  std::uint64_t id = 0, sequence = 0;
  float scale = 1;
  bool legacy = false;
  double record_ms = 0;
  // Set when the request is taken for the pool.
  std::optional<std::chrono::steady_clock::time_point> stamped;
};

// ---- Card records -----------------------------------------------------------------

struct RecordingSlot {
  Body body;
  std::shared_ptr<CutSink> sink;
};

// The render side's placement values of a card (unset: cursors -1, NaN).
struct CardPlacement {
  std::int64_t cursor_a = -1, cursor_b = -1;
  float value_a = std::numeric_limits<float>::quiet_NaN(), value_b = std::numeric_limits<float>::quiet_NaN();
  std::uint32_t measured_width = 0, measured_height = 0, target_width = 0, target_height = 0;
  float raster_ms = 0;
  std::uint8_t flag_a = 0, flag_b = 0;
};

struct CardRecord {
  std::array<RecordingSlot, 5> slots;  // the card's layer0 .. layer4
  // The preview cut's recorder fields.
  std::uint64_t sequence = 0;
  std::vector<DrawList> spare_lists;  // at most 2
  // A recording's vertex storage goes with its request and is freed once
  // cut: the cards kept one storage each (3.6 MB 5 s after a mock boot)
  // between recordings that come seconds apart. The next recording reserves
  // the last one's count (`last_vertices`) at once, so it does not grow
  // into it.
  std::optional<CutRequest> pending;
  std::unique_ptr<ui_paint::FillCut> fill;
  std::uint32_t last_vertices = 0, last_glyphs = 0;
  double last_record_ms = 0;
  // The cut machinery's fields: the awaited cut and the last landed one.
  std::uint64_t cut_in_flight = 0;  // 1 while a requested cut has not landed
  std::uint64_t cut_sequence = 0;
  // The last requested cut failed on its worker: the card keeps what it
  // showed and is not cut again until its content asks for a new record.
  bool cut_failed = false;
  Body cut_body;
  bool has_cut = false;
  bool preview_owed = false;
  float cut_ms = 0;
  std::array<std::uint64_t, 2> cut_grid{};
  std::array<std::uint64_t, 6> cut_covers{};
  std::array<std::uint64_t, 4> cut_work{};
  std::uint32_t bodies_shared = 0;
  bool title_recorded = false;  // slots[1] holds the wide title
  bool pill_recorded = false;   // slots[2..4] hold the label pill
  std::uint8_t pill_hover = 0;  // 0 none, 1 the close button, 2 pressed
  float pill_width = 0;
  // Title.
  float title_width = 0;
  float title_height = 0;
  float title_size = 0;
  // Label state.
  std::vector<render_core::MeshVertex> label_vertices;
  std::vector<DrawText> label_texts;
  float label_alpha = 1;
  std::array<float, 2> label_scale{1, 1};
  render_core::Mesh mesh;
  render_core::Mesh second_mesh;
  dashboard_scene::Tween presence = dashboard_scene::Tween::absent();
  bool hidden = false;
  bool retired = false;
  bool repaint_owed = true;
  CardPlacement placement;

  // Measures the title at `text_size` with an inset of (inset_x, inset_y).
  static CardRecord make(text_engine::FontSystem& fonts, std::string_view title, float text_size, float line_height,
                         float inset_x, float inset_y);
};

// (2 × inset_x + the widest laid-out line of the text, inset_y).
std::pair<float, float> pill_extent(text_engine::FontSystem& fonts, std::string_view text, float text_size,
                                    float line_height, float inset_x, float inset_y);

// ---- Recordings -------------------------------------------------------------------

// What painting a content needs besides the content.
struct RecordPainter {
  text_engine::FontSystem& fonts;
  const ui_icons::IconSet& icons;
  const ui_paint::Palette& palette;
  const docking::PanelCtx& ctx;
};

// The open dashboard straight into `out` at (x, y, width, height) and
// `zoom`; an empty dashboard gets the drop hint. Milliseconds taken.
double record_direct(docking::DashboardContent& content, const RecordPainter& painter, float x, float y, float width,
                     float height, float zoom, render_core::Mesh& paint_mesh, render_core::Mesh& overlay_mesh,
                     DrawList& out);

// The cut path's recording of a content at origin 0 into plain arrays.
RecordedContent record_content(docking::DashboardContent& content, const RecordPainter& painter, float width,
                               float height, float scale, std::uint8_t flags, render_core::Mesh& paint_mesh,
                               std::uint64_t sequence, double* ms);

// A preview card's recording: leaves the card's pending cut request.
double record_for_cut(CardRecord& card, const DashboardEntry& entry, const RecordPainter& painter, float width,
                      float height, float scale, std::uint8_t flags, DrawListPool* pool, std::uint64_t& fresh,
                      bool legacy);

// Cuts a recording into `list`; the statistics.
CutStats cut_recording(RecordedContent& content, DrawList& list, ui_paint::FillCut& fill, float scale, bool legacy);

// The browser preview's recording and cut in one step into `list`.
CutStats record_cut_inline(docking::DashboardContent& content, const RecordPainter& painter, float width, float height,
                           float scale, std::uint8_t flags, render_core::Mesh& paint_mesh, DrawList& list,
                           bool legacy);

// Runs a cut request: the result (with the list in a new body) and its sink.
std::pair<CutResult, std::shared_ptr<CutSink>> run_cut_job(CutRequest request);
// What a cut job that failed on its worker hands its card instead of the
// picture: the request's id and sequence, marked failed.
CutResult failed_cut(std::uint64_t id, std::uint64_t sequence);
// Runs the cut on this thread and stores it; true when the sink was empty.
bool land_cut_inline(CutRequest request);

}  // namespace dashboard
