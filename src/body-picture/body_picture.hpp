#pragma once
// Retained body pictures of the secondary windows (the editor window, the
// event inspector, the assistant windows and "Teams & people").
//
// Each frame a window paints its body afresh into its `BodyRecorder`; the
// recorder turns what was painted into plain lists (rect vertices, quads,
// glyph records) and publishes them as a new `BodyPicture` only when they
// differ from the picture already shared, so an unchanged window costs no
// new upload. One recording routine (`record_body`) serves every window;
// each window supplies the painting of its own body (`BodySource`).
//
// The recorder belongs to the frame thread and keeps its lists across
// frames (cleared, never freed). A published picture is immutable and holds
// only values, never a pointer into frame-thread state, so the render side
// may keep it for as long as it likes; the last holder frees it.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render-core/mesh.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/retained.hpp"
#include "ui-paint/text_painter.hpp"

namespace ui_icons {
class IconSet;
}

namespace body_picture {

// A quad of the quad pass: a coloured rounded rect, or an image drawn into
// `rect` (shown inside `visible`). Colours are linear with straight alpha.
// Compared byte for byte, so it has no padding.
struct BodyQuad {
  float rect[4] = {0, 0, 0, 0};     // x, y, width, height
  float visible[4] = {0, 0, 0, 0};  // the part inside the clip
  float radii[4] = {0, 0, 0, 0};    // top-left, top-right, bottom-right, bottom-left
  float colour[4] = {0, 0, 0, 0};   // tint for images (alpha in [3])
  std::uint64_t image = 0;          // image cache key when `textured`
  std::uint32_t textured = 0;
  std::uint32_t reserved = 0;

  static BodyQuad coloured(ui_paint::Rect rect, ui_paint::Radii radii, ui_paint::Linear colour);
};
static_assert(sizeof(BodyQuad) == 80, "a quad is compared byte for byte: no padding");

// One paint layer of a body: its solid geometry (fourteen-float vertices),
// its anti-aliased shapes and images as quads, the glyph records of its
// text, and its opacity.
struct PictureLayer {
  std::vector<render_core::MeshVertex> rects;
  std::vector<BodyQuad> quads;
  std::vector<ui_paint::GlyphInstance> glyphs;
  float opacity = 1.0f;
};

// What the render side draws for a window: the body layer, then the
// floating layer (popups, dialogs, tooltips) above it, each as rects, quads,
// then text. The caller's extra quads close the body layer's quads.
struct BodyPicture {
  PictureLayer first;
  PictureLayer second;
  float width = 1.0f;   // viewport, logical pixels, at least 1
  float height = 1.0f;
  float scale = 1.0f;
  std::uint64_t version = 0;
};
using SharedPicture = std::shared_ptr<const BodyPicture>;

// What a window's body paints into: the body layer and the floating layer,
// each through a painter over the window's viewport.
struct BodyCanvas {
  ui_paint::UiPainter& body;
  ui_paint::UiPainter& floating;
  float width = 0, height = 0, scale = 1;
};

// A window's body as the recorder sees it.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // Whether the body has anything to show this frame. The editor and the
  // teams bodies answer true only while their content is visible (opacity
  // 1, or a fade in progress); the others always paint.
  virtual bool body_visible() const { return true; }
  virtual void paint_body(BodyCanvas& canvas) = 0;
};

class BodyRecorder {
 public:
  // The last published picture (none before the first recording).
  const SharedPicture& picture() const { return shared_; }
  std::uint64_t version() const { return shared_ ? shared_->version : 0; }

 private:
  friend bool record_body(BodyRecorder&, float, float, float, const ui_icons::IconSet&, text_engine::FontSystem&,
                          BodySource&, std::span<const BodyQuad>, std::span<const ui_paint::GlyphInstance>);
  struct Layer {
    render_core::Mesh mesh;
    ui_paint::DrawLists lists;
    std::vector<BodyQuad> quads;
    // The layer's painted texts, queued while it paints and flushed into
    // `glyphs` at the end.
    ui_paint::RetainedText text;
    ui_paint::GlyphBatch glyphs;
    float opacity = 1.0f;
  };
  Layer first_, second_;
  SharedPicture shared_;
};

// Records one frame of a window's body and publishes it when it changed;
// true when a new picture was published. The viewport's sides are raised to
// at least 1.0. `extra` (the editor window's overlay quads) is appended
// after the body layer's own quads.
bool record_body(BodyRecorder& recorder, float width, float height, float scale, const ui_icons::IconSet& icons,
                 text_engine::FontSystem& fonts, BodySource& body, std::span<const BodyQuad> extra = {});
// The same with an overlay's text: `extra_glyphs` close the body layer's
// glyph records (drawn above everything else in that layer).
bool record_body(BodyRecorder& recorder, float width, float height, float scale, const ui_icons::IconSet& icons,
                 text_engine::FontSystem& fonts, BodySource& body, std::span<const BodyQuad> extra,
                 std::span<const ui_paint::GlyphInstance> extra_glyphs);

// Equality as the recorder decides it: rect vertices float by float (a NaN
// is never equal), quads byte for byte, glyph records field by field (their
// floats as floats), opacities and the viewport.
bool same_layer(const PictureLayer& a, const PictureLayer& b);

}  // namespace body_picture
