#pragma once
// The render side's warm-up of the pipelines a first secondary-window body
// (the browser's window) and a first deck slide (the Studio switch) draw
// with.
//
// The software rasteriser builds a pipeline's fragment code at the first
// draw of each kind: per target format and sample count, per bound texture
// kind (format, mip chain) and sampler. Drawn for the first time by the
// interaction itself, that build lands in the frame the user waits for
// (about 150 ms for a body's passes, more for the deck's). Every window
// shares one GL context, and pipelines over the same shader stages share
// one linked program (with the code built for it), so drawing once, in idle
// time, what those frames draw moves the build out of them: the same
// renderers (body rects, coloured and image quads, glyph quads, the deck's
// slide cards and its strip), the same kinds of textures and samplers
// bound, into an offscreen target of the window's format and sample count.
//
// `WarmUp` runs that drawing as small steps (one kind of pass each, one
// submit), so a frame asked for meanwhile waits for one step at most. It
// never touches a window's surface. Its offscreen target goes once the
// last step ran, with the renderers it drew with, but for the glyph layer:
// the programs are what the later windows share, and the windows' own
// renderers keep the others linked.
// Render thread only; it needs the device's context current, as every
// frame does.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "gpu/gpu.hpp"

namespace dashboard_gfx {

struct ViewerGfx;  // renderer.hpp
struct Sheet;      // renderer.hpp
class BodyDraw;    // body_draw.hpp
class GlyphQuadLayer;

// How long the render loop must have had nothing to do (no frame to draw,
// nothing animating, no packet or command from the frame thread) before it
// runs a warm-up step.
inline constexpr std::chrono::milliseconds kWarmUpIdle{300};

// A small side standing in for `side` in a texture the warm-up binds: a
// power of two exactly when `side` is one.
std::uint32_t warm_side(std::uint32_t side);

// The steps, in order: each draws one kind of pass, so each builds little
// (a step is what an input arriving meanwhile may wait for).
enum class WarmStep : std::uint8_t {
  BodyRects,     // body rect geometry and coloured quads, both layers
  CardImage,     // an image quad over a single-level picture (a deck card's kind)
  SnapshotImage, // an image quad over a picture of the surface's format (the deck's capture)
  DeckSlide,     // a deck frame: the surface's capture and a slide card
  BodyText,      // glyph quads from the ladder's atlas
  PreviewImage,  // an image quad over a picture with its mips (a preview's kind)
  TableImage,    // an image quad over an image of a table (an avatar's kind)
  Release,       // the offscreen target goes
  Done,
};

class WarmUp {
 public:
  // The logical side of the pictures the body steps draw.
  static constexpr std::uint32_t kSide = 64;

  // The main window's size (pixels) gives the kinds of the deck's capture
  // and slide cards: the rasteriser builds its code per side that is, or is
  // not, a power of two. Their format is the windows' (`shared.format`, the
  // surface's).
  WarmUp(ViewerGfx& shared, std::uint32_t window_width, std::uint32_t window_height);
  WarmUp(const WarmUp&) = delete;
  WarmUp& operator=(const WarmUp&) = delete;
  ~WarmUp();

  bool done() const { return next_ == WarmStep::Done; }
  WarmStep next() const { return next_; }
  // Runs the next step; answers whether steps remain.
  bool step();
  // Whether the offscreen target is held (made by the first step, gone
  // with `Release`).
  bool holds_target() const { return static_cast<bool>(colour_); }
  // The offscreen target's size (pixels): small, each side a power of two
  // exactly when the main window's is (the deck's capture is resolved from
  // a target of the window's size, and the resolve's code is built per
  // kind of side too).
  std::uint32_t target_width() const { return warm_side(window_width_); }
  std::uint32_t target_height() const { return warm_side(window_height_); }

 private:
  void ensure_target();
  void body_rects();
  void body_image(WarmStep kind);
  void body_text();
  void deck_slide();
  void release();

  ViewerGfx& shared_;
  std::uint32_t window_width_, window_height_;
  WarmStep next_ = WarmStep::BodyRects;
  gpu::Owned<gpu::Texture> colour_tex_, depth_tex_;
  gpu::Owned<gpu::TextureView> colour_, depth_;
  // The renderers drawn with (the glyph layer is kept, so its program
  // stays linked).
  std::unique_ptr<BodyDraw> body_;
  std::unique_ptr<GlyphQuadLayer> text_;
  std::unique_ptr<Sheet> sheet_;
  // The picture an image step binds (gone with the step).
  gpu::Owned<gpu::Texture> picture_tex_;
  gpu::Owned<gpu::TextureView> picture_view_;
};

}  // namespace dashboard_gfx
