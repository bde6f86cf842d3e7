#pragma once
// Text engine: the layout buffer.
//
// A `Buffer` holds text as lines (paragraphs split at line feeds), shapes
// each line once with HarfBuzz (runs split by bidi level from FriBidi and by
// the face each grapheme resolves to, falling back per character) and lays it
// out at the buffer's metrics, unbounded or wrapped at a width. Shaping is in
// em, so a size change only lays out again; a width change only re-wraps.
// Only lines whose text changed are shaped again.
//
// Layout conventions fixed here, which callers rely on:
// - a line's width counts every glyph on it, trailing spaces included, except
//   the white space at which a wrap happened (it hangs past the edge);
// - runs of a line are reordered per line (UAX #9 rule L2, trailing white
//   space at paragraph level); lines start at x = 0 unless aligned within
//   the wrap width (`set_align`);
// - line k of the whole buffer has top k × line height; the baseline centres
//   the primary face's ascender and descender in the line height.
//
// Lazy shaping (`set_shape_window`): a large text is shaped only where it is
// shown. With a window set, `shape` shapes and lays out the lines whose top
// falls inside it; a line outside keeps a layout it already has, else it
// stands as estimated runs (no glyphs, zero width, as many line heights as
// it had pieces when last laid out, else one). Tops below an estimated line
// are estimates too, refined as lines are shaped; without wrapping every
// line is one run, so tops stay exact. `shape_line` lays out one line on
// demand whatever the window (the editor's motions and hit tests use it).
// A buffer may also keep no estimated runs (`set_estimated_runs(false)`):
// then only laid-out lines have runs, at the tops they would have, and a
// megabyte of text holds runs for the lines near the view only.
//
// A buffer is a plain value owned by one thread; the `FontSystem` passed to
// `shape` must be the one it is used with throughout.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text-engine/font_system.hpp"

namespace text_engine {

struct Metrics {
  float font_size = 14.f;
  float line_height = 18.f;
  friend bool operator==(const Metrics&, const Metrics&) = default;
};

struct Attrs {
  Family family = Family::sans_serif();
  std::uint16_t weight = 400;
  bool italic = false;
  bool tabular = false;               // OpenType "tnum"
  std::optional<std::uint32_t> color;  // 0xAARRGGBB, given to every glyph
  friend bool operator==(const Attrs&, const Attrs&) = default;
};

// A colour over bytes [start, end) of one line; glyphs whose cluster starts
// inside it take it instead of the buffer's colour.
struct ColorSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint32_t color = 0;  // 0xAARRGGBB
  friend bool operator==(const ColorSpan&, const ColorSpan&) = default;
};

// Rich text: attributes over bytes [start, end) of one line, replacing the
// buffer's for the glyphs whose cluster starts inside. A span's font size
// (when set) scales its glyphs only; the line height stays the buffer's.
// `metadata` is handed to every glyph of the span (callers use it to map a
// glyph back to the piece of their text it came from).
struct RichAttrs {
  Attrs attrs;
  std::optional<float> font_size;
  std::uint32_t metadata = 0;
  friend bool operator==(const RichAttrs&, const RichAttrs&) = default;
};
struct RichSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  RichAttrs attrs;
  friend bool operator==(const RichSpan&, const RichSpan&) = default;
};
// One piece of rich text as callers give it: text (line feeds allowed) and
// what it is shaped with.
struct RichPiece {
  std::string_view text;
  RichAttrs attrs;
};

// Where a laid-out line sits within the wrap width (without a wrap width
// every alignment is Left).
enum class Align : std::uint8_t { Left, Center, Right };

enum class Wrap : std::uint8_t {
  None,
  Word,  // at line-break opportunities; a word wider than the line breaks between graphemes
};

// Raster flag a glyph key carries to ask for unhinted outlines.
inline constexpr std::uint32_t kRasterNoHinting = 2;

// One positioned glyph of a laid-out line.
struct LayoutGlyph {
  std::size_t start = 0;  // byte range of its cluster in the line's text
  std::size_t end = 0;
  float x = 0;  // left edge on the line, px
  float w = 0;  // advance, px
  float font_size = 0;
  float x_offset = 0;  // em
  float y_offset = 0;  // em, upward
  FontId font_id;
  std::uint16_t glyph_id = 0;
  std::uint16_t weight = 400;
  std::uint32_t flags = 0;
  std::uint8_t level = 0;  // bidi embedding level; odd is right-to-left
  std::optional<std::uint32_t> color;
  std::uint32_t metadata = 0;  // its rich span's, else 0

  // The glyph's two raster-key words as glyph records carry them: the flags,
  // then the glyph id in the low half and the weight in the high half.
  std::uint32_t key_word0() const { return flags; }
  std::uint32_t key_word1() const { return std::uint32_t{glyph_id} | (std::uint32_t{weight} << 16); }
  bool rtl() const { return (level & 1) != 0; }
};

// One laid-out line (a whole paragraph, or one wrapped piece of it).
// A buffer holds one per line of text, laid out or not: kept to 56 bytes
// (a megabyte of text has some 50,000).
struct LayoutRun {
  std::uint32_t line_index = 0;  // the buffer line (paragraph) it belongs to
  bool rtl = false;              // paragraph direction
  bool estimated = false;        // not laid out yet (lazy shaping): no glyphs, width 0
  std::string_view text;         // that paragraph's text
  std::span<const LayoutGlyph> glyphs;  // visual order, left to right
  float line_y = 0;     // baseline
  float line_top = 0;
  float line_height = 0;
  float line_w = 0;
};

static_assert(sizeof(void*) != 8 || sizeof(LayoutRun) == 56);

// A rectangle on a laid-out line (highlights, underline segments).
struct LineSpan {
  float x = 0, y = 0, w = 0, h = 0;
};

class Buffer {
 public:
  explicit Buffer(Metrics metrics);
  ~Buffer();
  Buffer(Buffer&&) noexcept;
  Buffer& operator=(Buffer&&) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  Metrics metrics() const;
  void set_metrics(Metrics metrics);
  // Wrap width (none: unbounded); heights are never limited here.
  void set_width(std::optional<float> width);
  std::optional<float> width() const;
  void set_wrap(Wrap wrap);
  Wrap wrap() const;

  // Replaces all text (split at line feeds; a trailing line feed gives a last
  // empty line) and the attributes every line is shaped with.
  void set_text(std::string_view text, const Attrs& attrs);
  // The same, holding `text` itself instead of a copy (lines read it until
  // they change); it is shared, never written, and released by the next
  // `set_text` or `set_rich_text`.
  void set_text(std::shared_ptr<const std::string> text, const Attrs& attrs);
  const Attrs& attrs() const;

  std::size_t line_count() const;
  // A line's text. `line_text` hands it out as a string (valid until the
  // line changes), made from the buffer's text the first time it is asked
  // for (so even this const read belongs to the owning thread); `line_view`
  // reads it without making one, for passes over every line of a big text
  // (the view stays valid until the line or the whole text changes).
  const std::string& line_text(std::size_t line) const;
  std::string_view line_view(std::size_t line) const;
  void set_line_text(std::size_t line, std::string text);
  void insert_line(std::size_t at, std::string text);
  void erase_line(std::size_t line);
  std::string text() const;  // lines joined with line feeds

  // Per-range colours of a line, in increasing non-overlapping order. A
  // colour change lays the line out again but never reshapes it; changing a
  // line's text drops its colours (their byte ranges no longer fit).
  void set_line_colors(std::size_t line, std::vector<ColorSpan> colors);
  const std::vector<ColorSpan>& line_colors(std::size_t line) const;

  // Replaces all text with the pieces joined (split at line feeds as in
  // `set_text`); each piece's attributes cover its bytes. `defaults` are the
  // buffer's attributes (baseline, colour of glyphs whose span has none).
  void set_rich_text(std::span<const RichPiece> pieces, const Attrs& defaults);
  // The rich spans of a line, in increasing non-overlapping order (empty for
  // plain text). Changing a line's text drops them, as it drops colours.
  const std::vector<RichSpan>& line_spans(std::size_t line) const;
  // Alignment of every laid-out line within the wrap width.
  void set_align(Align align);
  Align align() const;
  // The cursor (buffer line, byte offset in it) nearest to a point of the
  // laid-out text; nothing while the buffer is not laid out or has no line.
  std::optional<std::pair<std::size_t, std::size_t>> hit(float x, float y) const;

  // Shapes what changed and lays out every line (with a shape window, every
  // line inside it); layout queries below read the state of the last call.
  // Nothing is redone while nothing changed.
  void shape(FontSystem& fonts);
  bool is_laid_out() const;

  // The band of buffer y, [top, bottom), whose lines `shape` lays out; none
  // (the default) lays out every line.
  void set_shape_window(std::optional<std::pair<float, float>> window);
  std::optional<std::pair<float, float>> shape_window() const;
  // With a shape window: whether a line not laid out stands as estimated
  // runs (the default) or has no run at all. Without them `layout_runs`
  // holds the laid-out lines only (in order, at their tops), `line_runs` of
  // another line is empty, and `line_at` finds the line at a y between.
  void set_estimated_runs(bool keep);
  // The line at buffer y of the last layout, every line not laid out at its
  // estimated height (the first line above the text, the last below it).
  std::size_t line_at(float y) const;
  // Lays out one line now if it has no current layout, then the run list
  // as `shape` does (the lines already laid out are not redone).
  void shape_line(FontSystem& fonts, std::size_t line);

  // Every laid-out line, top to bottom (empty while not laid out). The span
  // stays valid until the buffer changes.
  std::span<const LayoutRun> layout_runs() const;
  // Layout runs of one buffer line, in order, with their buffer-wide tops.
  std::span<const LayoutRun> line_runs(std::size_t line) const;
  // Bottom of the last line, laid out or estimated (0 while not laid out).
  float content_height() const;
  // The widest of `layout_runs` (an estimated run counts 0), kept as they
  // are built: no pass over a big buffer's runs.
  float widest_run() const;

  // Highlight rectangles of bytes [start, end) of a line, one per visually
  // contiguous stretch on each laid-out piece of it.
  std::vector<LineSpan> range_spans(std::size_t line, std::size_t start, std::size_t end) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace text_engine
