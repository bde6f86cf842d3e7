/*
 * Turns text calls that are repeated each frame into glyph records. Each call claims the entry at
 * its call index, updates it and queues a record with place, clip and final colour; `draw` then
 * shapes the stale entries and appends their glyphs to the caller's batch. Entries outlive the
 * frame and carry the shaped layouts, while records last until the next `begin_frame`, which must
 * come before the frame's first call.
 */
#include "ui-paint/text_painter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui_paint {
namespace {

// The unshaped marker: a NUL byte first, so it never equals a real text.
constexpr std::string_view kUnshaped{"\0unshaped", 9};

// IEEE total order: negative NaN < -inf < ... < -0 < +0 < ... < +inf < NaN.
std::int32_t total_key(float v) {
  auto bits = std::bit_cast<std::int32_t>(v);
  // Signed integers order positive floats correctly but negative ones backwards. For a negative
  // value the mask is 0x7FFFFFFF, which flips all bits but the sign; for others it is 0. So −0
  // (0x80000000) becomes −1, just below +0 at 0.
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// NaN differs even from itself, so an entry with a NaN metric loses its layout on every call.
bool differs(float a, float b) { return !(a == b); }

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

void GlyphBatch::collect_sizes() {
  sizes.clear();
  sizes.reserve(glyphs.size());
  for (const GlyphInstance& g : glyphs) sizes.push_back(g.scale * g.font_size);
  // Plain `<` is no valid sort order once a NaN is present; the key gives every value a place.
  std::stable_sort(sizes.begin(), sizes.end(), [](float a, float b) { return total_key(a) < total_key(b); });
  // `unique` merges neighbours only and so relies on the sort. Keys compare bits, so −0 and +0
  // remain two sizes.
  sizes.erase(std::unique(sizes.begin(), sizes.end(),
                          [](float a, float b) { return total_key(a) == total_key(b); }),
              sizes.end());
  size_count = sizes.size();
}

void emit_glyphs(const text_engine::Buffer& buffer, float x, float y, float scale, const Rect& clip,
                 std::uint32_t colour, std::vector<GlyphInstance>& glyphs) {
  for (const text_engine::LayoutRun& run : buffer.layout_runs()) {
    const float top = y + run.line_top * scale;
    const float bottom = top + run.line_height * scale;
    // Strict comparisons keep a line that just touches the clip edge.
    if (bottom < clip.y || top > clip.y + clip.height) continue;
    for (const text_engine::LayoutGlyph& g : run.glyphs) {
      GlyphInstance gi;
      gi.font_lo = g.font_id.lo();
      gi.font_hi = g.font_id.hi();
      gi.key0 = g.key_word0();
      const std::uint32_t k1 = g.key_word1();
      // Swaps the halves to the record's layout, weight low and glyph id high: 0x01900024 becomes
      // 0x00240190, glyph 36 at weight 400.
      gi.key1 = (k1 >> 16) | (k1 << 16);
      gi.origin_x = x;
      gi.origin_y = y;
      gi.scale = scale;
      gi.font_size = g.font_size;
      gi.glyph_x = g.x + g.x_offset * g.font_size;
      // Offsets are fractions of the font size, and a positive y offset moves the glyph up.
      // Subtracting from 0 gives +0 for a zero offset, where negation would give −0.
      gi.glyph_y = 0 - g.y_offset * g.font_size;
      gi.line_y = run.line_y;
      // A glyph's own colour wins over the text's, and the painter's opacity is then not applied
      // to it.
      gi.colour = g.color.value_or(colour);
      gi.clip_x = clip.x;
      gi.clip_y = clip.y;
      gi.clip_w = clip.width;
      gi.clip_h = clip.height;
      glyphs.push_back(gi);
    }
  }
}

void TextPainter::begin_frame() {
  records.clear();
  calls = 0;
}

void TextPainter::text(std::string_view s, float font_size, float line_height, std::uint8_t family,
                       std::uint16_t weight, float x, float y, std::uint32_t colour, const Rect& clip) {
  const std::size_t n = calls;
  if (n >= entries.size()) {
    TextEntry e;
    e.font_size = font_size;
    e.line_height = line_height;
    e.weight = weight;
    e.family = family;
    entries.push_back(std::move(e));
  }
  // Taken only after the push above, which may move the entries and leave an earlier reference
  // dangling.
  TextEntry& e = entries[n];
  if (differs(e.font_size, font_size) || differs(e.line_height, line_height) || e.family != family ||
      e.weight != weight) {
    e.font_size = font_size;
    e.line_height = line_height;
    e.family = family;
    e.weight = weight;
    e.layout.reset();
  }
  if (e.text != s) e.text.assign(s);
  const float o = std::isnan(opacity) ? 0.f : opacity;
  // Half of 255 is 127.5 and rounds to 128. The clamp keeps the alpha within its eight bits, as
  // `opacity` is a public field that may hold values beyond 0..1.
  const float a = std::clamp(std::round(o * static_cast<float>(colour >> 24)), 0.f, 255.f);
  const std::uint32_t c = (static_cast<std::uint32_t>(a) << 24) | (colour & 0x00FFFFFFu);
  records.push_back(TextRecord{clip, n, x, y, c});
  ++calls;
}

void TextPainter::text_sans(std::string_view s, float font_size, float line_height, std::uint16_t weight, float x,
                            float y, std::uint32_t colour, const Rect& clip) {
  text(s, font_size, line_height, 0, weight, x, y, colour, clip);
}

void TextPainter::text_regular(std::string_view s, float font_size, float line_height, std::uint8_t family, float x,
                               float y, std::uint32_t colour, const Rect& clip) {
  text(s, font_size, line_height, family, 400, x, y, colour, clip);
}

void TextPainter::prepare(FontSystem& fonts) {
  if (calls > entries.size()) fail("text painter: more calls than entries");
  // Entries left over from a longer earlier frame are not touched, so they cost no shaping.
  for (std::size_t i = 0; i < calls; ++i) {
    TextEntry& e = entries[i];
    if (!e.layout) {
      e.layout.emplace(text_engine::Metrics{e.font_size, e.line_height});
      // A fresh layout holds no text. The marker forces the branch below even when the text is
      // unchanged or empty, which would otherwise equal `shaped`.
      e.shaped.assign(kUnshaped);
    }
    if (e.shaped != e.text) {
      text_engine::Attrs a;
      a.family = e.family == 1 ? text_engine::Family::monospace() : text_engine::Family::sans_serif();
      a.weight = e.weight;
      e.layout->set_text(e.text, a);
      e.layout->shape(fonts);
      e.shaped.assign(e.text);
      ++shaped_total;
    }
  }
}

void TextPainter::draw(FontSystem& fonts, GlyphBatch& batch) {
  prepare(fonts);
  for (const TextRecord& r : records) {
    if (r.entry >= entries.size()) fail("text painter: a record names an entry that does not exist");
    // Written as a negated test so that a NaN width or height is skipped too.
    if (!(r.clip.width > 0 && r.clip.height > 0)) continue;
    const TextEntry& e = entries[r.entry];
    if (!e.layout) continue;
    emit_glyphs(*e.layout, r.x, r.y, 1, r.clip, r.colour, batch.glyphs);
  }
}

// `clamp` would pass NaN through, so it is replaced first.
void TextPainter::set_opacity(float a) { opacity = std::isnan(a) ? 0.f : std::clamp(a, 0.f, 1.f); }

// Opacity and `shaped_total` keep their values.
void TextPainter::clear() {
  entries.clear();
  records.clear();
  calls = 0;
}

}  // namespace ui_paint
