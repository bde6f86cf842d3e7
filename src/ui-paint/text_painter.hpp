#pragma once
// UI toolkit: the text painter and glyph records.
//
// `TextPainter` draws free-standing text that is issued again every frame
// without shaping it again: one cache entry per call position, reshaped only
// when its text, size, line height, family or weight changed. At the end of
// the frame `draw` turns every visible text into `GlyphInstance` records for
// the glyph ladder of the render core. Owned by the frame thread; the font
// system is lent per call. Callers keep their call order stable: inserting a
// call at the front reshapes every later entry once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text-engine/buffer.hpp"
#include "ui-paint/rect.hpp"

namespace ui_paint {

using text_engine::FontSystem;

// Sixteen 32-bit words, in this order; the glyph ladder unpacks them.
struct GlyphInstance {
  std::uint32_t font_lo = 0;  // the face id's two words
  std::uint32_t font_hi = 0;
  std::uint32_t key0 = 0;  // raster flags
  std::uint32_t key1 = 0;  // weight in the low half, glyph id in the high half
  float origin_x = 0;
  float origin_y = 0;
  float scale = 1;
  float font_size = 0;
  float glyph_x = 0;  // glyph position x + x offset × font size
  float glyph_y = 0;  // glyph position y − y offset × font size
  float line_y = 0;   // baseline of the glyph's line
  std::uint32_t colour = 0;  // 0xAARRGGBB
  float clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0;

  text_engine::FontId font_id() const { return text_engine::FontId::from_words(font_hi, font_lo); }
  std::uint16_t glyph_id() const { return static_cast<std::uint16_t>(key1 >> 16); }
  std::uint16_t weight() const { return static_cast<std::uint16_t>(key1 & 0xFFFF); }
};
static_assert(sizeof(GlyphInstance) == 64, "glyph records are sixteen 32-bit words");

// Whether two glyph records belong to one text: `emit_glyphs` gives every
// glyph of a buffer the buffer's origin, scale and clip.
inline bool same_text(const GlyphInstance& a, const GlyphInstance& b) {
  return a.origin_x == b.origin_x && a.origin_y == b.origin_y && a.scale == b.scale && a.clip_x == b.clip_x &&
         a.clip_y == b.clip_y && a.clip_w == b.clip_w && a.clip_h == b.clip_h;
}

struct GlyphBatch {
  std::vector<GlyphInstance> glyphs;
  std::vector<float> sizes;
  std::size_t size_count = 0;

  // The distinct pixel sizes (scale × font size) of `glyphs`, ascending.
  void collect_sizes();
};

// Appends one record per glyph of every laid-out line of the buffer that is
// not wholly above or below the clip (no horizontal culling).
void emit_glyphs(const text_engine::Buffer& buffer, float x, float y, float scale, const Rect& clip,
                 std::uint32_t colour, std::vector<GlyphInstance>& glyphs);

struct TextEntry {
  std::optional<text_engine::Buffer> layout;
  std::string text;
  std::string shaped;
  float font_size = 0;
  float line_height = 0;
  std::uint16_t weight = 400;
  std::uint8_t family = 0;  // 0 sans-serif, 1 monospace
};

struct TextRecord {
  Rect clip;
  std::size_t entry = 0;
  float x = 0, y = 0;
  std::uint32_t colour = 0;
};

class TextPainter {
 public:
  std::vector<TextEntry> entries;
  std::vector<TextRecord> records;
  std::size_t calls = 0;
  float opacity = 1;
  std::uint64_t shaped_total = 0;  // texts shaped since creation (work counter)

  // Starts a frame: no records, call counter 0.
  void begin_frame();
  void text(std::string_view text, float font_size, float line_height, std::uint8_t family, std::uint16_t weight,
            float x, float y, std::uint32_t colour, const Rect& clip);
  void text_sans(std::string_view text, float font_size, float line_height, std::uint16_t weight, float x, float y,
                 std::uint32_t colour, const Rect& clip);
  void text_regular(std::string_view text, float font_size, float line_height, std::uint8_t family, float x, float y,
                    std::uint32_t colour, const Rect& clip);
  void draw(FontSystem& fonts, GlyphBatch& batch);
  void set_opacity(float a);
  void clear();

  // Shapes the entries this frame's calls use (first step of `draw`).
  void prepare(FontSystem& fonts);
};

}  // namespace ui_paint
