// Layout buffer: shaping (bidi levels, per-grapheme face choice, HarfBuzz
// runs) and line layout (greedy wrapping, per-line L2 reordering).
//
// Sections: shaping one line · wrapping and reordering · Buffer.
#include "text-engine/buffer.hpp"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "text-engine/editor.hpp"
#include "text-engine/face.hpp"
#include "text-engine/unicode.hpp"

namespace text_engine {
namespace {
constexpr std::uint32_t kNoSpan = 0xFFFFFFFFu;
}  // namespace

// The buffer's per-line state (named, not anonymous: `Buffer::Impl` holds it).
namespace buffer_detail {

// A glyph as shaped, in logical order, sizes in em.
struct ShapedGlyph {
  std::size_t start = 0, end = 0;
  float advance = 0, x_offset = 0, y_offset = 0;
  FontId font;
  std::uint16_t glyph_id = 0;
  std::uint8_t level = 0;
  bool white = false;  // its cluster starts with white space
  std::uint32_t span = kNoSpan;  // index of its rich span
};

struct ShapedLine {
  std::vector<ShapedGlyph> glyphs;
  std::vector<std::uint8_t> may_break;  // per byte offset 0..size: a line may break before it
  bool rtl = false;
  std::uint8_t base_level = 0;
  float ascent = 0.8f, descent = 0.2f;  // primary face, em
};

struct LaidLine {
  std::vector<LayoutGlyph> glyphs;  // visual order
  float w = 0;
};

}  // namespace buffer_detail

namespace {
using namespace buffer_detail;

using Spans = std::vector<RichSpan>;

// The span over byte `at` of a line (spans are sorted), or kNoSpan.
std::uint32_t span_at(const Spans& spans, std::size_t at) {
  auto it = std::upper_bound(spans.begin(), spans.end(), at,
                             [](std::size_t a, const RichSpan& s) { return a < s.start; });
  if (it == spans.begin() || at >= std::prev(it)->end) return kNoSpan;
  return static_cast<std::uint32_t>(std::prev(it) - spans.begin());
}

// ---------------------------------------------------------------------------
// Shaping one line

FontId primary_face(FontSystem& fonts, const Attrs& attrs) {
  if (auto id = fonts.query(attrs.family, attrs.weight, attrs.italic)) return *id;
  if (auto id = fonts.query(Family::sans_serif(), attrs.weight, attrs.italic)) return *id;
  return FontId{};  // embedded face 0, or nothing at all in an empty system
}

void shape_run(FontSystem& fonts, std::string_view text, std::size_t start, std::size_t end, FontId font,
               std::uint8_t level, const Attrs& attrs, std::uint32_t span, hb_buffer_t* buf, ShapedLine& out) {
  detail::Face* face = fonts.face(font);
  if (face == nullptr) return;
  const float upem = face->info.units_per_em;
  hb_buffer_clear_contents(buf);
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                     static_cast<int>(end - start));
  hb_buffer_set_direction(buf, (level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  hb_feature_t tnum{HB_TAG('t', 'n', 'u', 'm'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
  hb_shape(face->hb_font, buf, attrs.tabular ? &tnum : nullptr, attrs.tabular ? 1 : 0);

  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  const std::size_t first = out.glyphs.size();
  for (unsigned i = 0; i < n; ++i) {
    // Logical order: HarfBuzz gives right-to-left runs in visual order.
    const unsigned k = (level & 1) ? n - 1 - i : i;
    ShapedGlyph g;
    g.start = info[k].cluster;
    g.advance = static_cast<float>(pos[k].x_advance) / upem;
    g.x_offset = static_cast<float>(pos[k].x_offset) / upem;
    g.y_offset = static_cast<float>(pos[k].y_offset) / upem;
    g.font = font;
    g.glyph_id = static_cast<std::uint16_t>(info[k].codepoint);
    g.level = level;
    g.span = span;
    std::size_t at = g.start;
    g.white = at < text.size() && is_white_space(decode_utf8(text, at));
    out.glyphs.push_back(g);
  }
  // Cluster ends: the next larger cluster start in logical order, or the run end.
  std::size_t next = end;
  for (std::size_t i = out.glyphs.size(); i > first; --i) {
    ShapedGlyph& g = out.glyphs[i - 1];
    if (i < out.glyphs.size() && out.glyphs[i].start > g.start) next = out.glyphs[i].start;
    g.end = next > g.start ? next : end;
  }
}

ShapedLine shape_line(FontSystem& fonts, std::string_view text, const Attrs& attrs, const Spans& spans) {
  ShapedLine line;
  const FontId primary = primary_face(fonts, attrs);
  if (const FaceInfo* info = fonts.face_info(primary)) {
    const float upem = info->units_per_em;
    line.ascent = info->ascender / upem;
    line.descent = -info->descender / upem;
  }
  line.may_break.assign(text.size() + 1, 0);
  for (std::size_t at : line_break_opportunities(text)) line.may_break[at] = 1;
  if (text.empty()) return line;

  // Code points with their byte offsets, for FriBidi.
  std::vector<FriBidiChar> cps;
  std::vector<std::size_t> cp_at;
  cps.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    cp_at.push_back(at);
    cps.push_back(decode_utf8(text, at));
  }
  const auto len = static_cast<FriBidiStrIndex>(cps.size());
  std::vector<FriBidiCharType> types(cps.size());
  std::vector<FriBidiBracketType> brackets(cps.size());
  std::vector<FriBidiLevel> levels(cps.size(), 0);
  FriBidiParType dir = FRIBIDI_PAR_LTR;
  // ASCII has no right-to-left or explicit-embedding character: its
  // paragraph is left to right at level 0 throughout (what FriBidi answers),
  // so most lines of code and data skip the analysis.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    fribidi_get_bidi_types(cps.data(), len, types.data());
    fribidi_get_bracket_types(cps.data(), len, types.data(), brackets.data());
    dir = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &dir, levels.data()) == 0) {
      std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
      dir = FRIBIDI_PAR_LTR;
    }
  }
  line.rtl = FRIBIDI_IS_RTL(dir);
  line.base_level = line.rtl ? 1 : 0;

  // Per grapheme: its level (of its first code point) and its face.
  struct Cluster {
    std::size_t start, end;
    std::uint8_t level;
    FontId font;
    std::uint32_t span;
  };
  // Each span's primary face, found once per line.
  std::vector<std::optional<FontId>> span_primary(spans.size());
  auto attrs_of = [&](std::uint32_t span) -> const Attrs& {
    return span == kNoSpan ? attrs : spans[span].attrs.attrs;
  };
  std::vector<Cluster> clusters;
  const std::vector<std::size_t> bounds = grapheme_boundaries(text);
  std::size_t ci = 0;
  std::u32string scratch;
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    const std::size_t start = bounds[b], end = bounds[b + 1];
    while (ci < cp_at.size() && cp_at[ci] < start) ++ci;
    scratch.clear();
    for (std::size_t k = ci; k < cp_at.size() && cp_at[k] < end; ++k) scratch.push_back(cps[k]);
    const auto level = static_cast<std::uint8_t>(ci < levels.size() ? levels[ci] : 0);
    const std::uint32_t span = span_at(spans, start);
    FontId first = primary;
    if (span != kNoSpan) {
      if (!span_primary[span]) span_primary[span] = primary_face(fonts, attrs_of(span));
      first = *span_primary[span];
    }
    const Attrs& a = attrs_of(span);
    FontId font = fonts.fallback_for(scratch, first, a.weight, a.italic).value_or(first);
    clusters.push_back({start, end, level, font, span});
  }

  hb_buffer_t* buf = hb_buffer_create();
  for (std::size_t i = 0; i < clusters.size();) {
    std::size_t j = i + 1;
    while (j < clusters.size() && clusters[j].level == clusters[i].level && clusters[j].font == clusters[i].font &&
           clusters[j].span == clusters[i].span)
      ++j;
    shape_run(fonts, text, clusters[i].start, clusters[j - 1].end, clusters[i].font, clusters[i].level,
              attrs_of(clusters[i].span), clusters[i].span, buf, line);
    i = j;
  }
  hb_buffer_destroy(buf);
  return line;
}

// ---------------------------------------------------------------------------
// Wrapping and reordering

// A shaped glyph's font size: its span's, else the buffer's.
float size_of(const ShapedGlyph& g, const Spans& spans, const Metrics& m) {
  if (g.span == kNoSpan) return m.font_size;
  return spans[g.span].attrs.font_size.value_or(m.font_size);
}

LaidLine lay_piece(const ShapedLine& shaped, std::size_t a, std::size_t b, bool wrapped, const Metrics& m,
                   const Attrs& attrs, const Spans& spans) {
  LaidLine out;
  out.glyphs.reserve(b - a);
  // Trailing white space takes the paragraph level (rule L1) and, at a
  // wrap, hangs: it is not counted in the width.
  std::size_t trail = b;
  while (trail > a && shaped.glyphs[trail - 1].white) --trail;
  float hanging = 0;
  for (std::size_t i = a; i < b; ++i) {
    const ShapedGlyph& s = shaped.glyphs[i];
    LayoutGlyph g;
    g.start = s.start;
    g.end = s.end;
    const float size = size_of(s, spans, m);
    g.w = s.advance * size;
    g.font_size = size;
    g.x_offset = s.x_offset;
    g.y_offset = s.y_offset;
    g.font_id = s.font;
    g.glyph_id = s.glyph_id;
    g.weight = attrs.weight;
    g.level = i >= trail ? shaped.base_level : s.level;
    g.color = attrs.color;
    if (s.span != kNoSpan) {
      const RichAttrs& r = spans[s.span].attrs;
      g.weight = r.attrs.weight;
      if (r.attrs.color) g.color = r.attrs.color;
      g.metadata = r.metadata;
    }
    out.w += g.w;
    if (i >= trail) hanging += g.w;
    out.glyphs.push_back(g);
  }
  if (wrapped) out.w -= hanging;

  // Rule L2: from the highest level down to the lowest odd one, reverse
  // every maximal stretch at or above that level.
  std::uint8_t hi = 0, lo_odd = 255;
  for (const LayoutGlyph& g : out.glyphs) {
    hi = std::max(hi, g.level);
    if (g.level & 1) lo_odd = std::min(lo_odd, g.level);
  }
  for (int lev = hi; lev >= lo_odd && lev > 0; --lev) {
    auto& gs = out.glyphs;
    for (std::size_t i = 0; i < gs.size();) {
      if (gs[i].level < lev) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < gs.size() && gs[j].level >= lev) ++j;
      std::reverse(gs.begin() + static_cast<std::ptrdiff_t>(i), gs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  float x = 0;
  for (LayoutGlyph& g : out.glyphs) {
    g.x = x;
    x += g.w;
  }
  return out;
}

std::vector<LaidLine> lay_line(const ShapedLine& shaped, const Metrics& m, std::optional<float> width, Wrap wrap,
                               const Attrs& attrs, const Spans& spans) {
  std::vector<LaidLine> out;
  const auto& gs = shaped.glyphs;
  if (gs.empty()) {
    out.emplace_back();
    return out;
  }
  if (wrap == Wrap::None || !width) {
    out.push_back(lay_piece(shaped, 0, gs.size(), false, m, attrs, spans));
    return out;
  }
  const float limit = *width;
  std::size_t line_start = 0;
  std::size_t brk = 0;  // glyph index after the last break opportunity in this line (0: none)
  float acc = 0;        // width of [line_start, i) without trailing white space
  float run = 0;        // width of [line_start, i)
  for (std::size_t i = 0; i < gs.size(); ++i) {
    const bool cluster_start = i == line_start || gs[i].start != gs[i - 1].start;
    if (i > line_start && cluster_start && gs[i].start < shaped.may_break.size() && shaped.may_break[gs[i].start]) {
      brk = i;
    }
    const float adv = gs[i].advance * size_of(gs[i], spans, m);
    run += adv;
    if (!gs[i].white) acc = run;
    if (gs[i].white || acc <= limit || i == line_start) continue;
    std::size_t cut = 0;
    if (brk > line_start) {
      cut = brk;
    } else {
      cut = i;  // a word wider than the line: break between clusters
      while (cut > line_start && gs[cut].start == gs[cut - 1].start) --cut;
      if (cut == line_start) continue;
    }
    out.push_back(lay_piece(shaped, line_start, cut, true, m, attrs, spans));
    line_start = cut;
    brk = 0;
    run = 0;
    acc = 0;
    for (std::size_t k = cut; k <= i; ++k) {
      run += gs[k].advance * size_of(gs[k], spans, m);
      if (!gs[k].white) acc = run;
    }
  }
  out.push_back(lay_piece(shaped, line_start, gs.size(), false, m, attrs, spans));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Buffer

struct Buffer::Impl {
  // What a line has once it is shaped, coloured or rich. A line that is
  // none of these (most of a big text that was never shown) holds only its
  // text: a megabyte of lines is cheap to make, walk and free.
  struct LineState {
    // First, what every pass down the lines reads.
    std::uint64_t laid_gen = 0;  // `laid` is current while this is the buffer's `layout_gen`
    std::vector<LaidLine> laid;  // kept when invalid: its piece count is the line's estimate
    std::optional<ShapedLine> shaped;
    std::vector<ColorSpan> colors;
    std::vector<RichSpan> spans;
    std::string text;  // the line's own text (see `Line`)
  };
  // A line's text is a stretch of `source` (the text `set_text` was given,
  // held once) until something needs it as its own string (an edit, or
  // `line_text`): then it is copied into its state once, and `src_at` says
  // so (kOwn). A megabyte opens without an allocation per line, in 16 bytes
  // a line, and reading a line's text looks at its state only when it owns
  // it.
  static constexpr std::uint32_t kOwn = std::numeric_limits<std::uint32_t>::max();
  struct Line {
    std::uint32_t src_at = 0;  // source[src_at, src_at + src_len), or kOwn: state->text
    std::uint32_t src_len = 0;
    std::unique_ptr<LineState> state;  // none until the line is shaped, coloured, rich or its own

    bool own() const { return src_at == kOwn; }
    std::string_view view(std::string_view source) const {
      return own() ? std::string_view(state->text) : source.substr(src_at, src_len);
    }
    void take(std::string t) {
      st().text = std::move(t);
      src_at = kOwn;
      src_len = 0;
    }
    void back(std::size_t at, std::size_t len) {
      src_at = static_cast<std::uint32_t>(at);
      src_len = static_cast<std::uint32_t>(len);
      if (state) state->text = std::string();
    }

    LineState& st() {
      if (!state) state = std::make_unique<LineState>();
      return *state;
    }
    const std::vector<ColorSpan>& colors() const { return state ? state->colors : kNoColors; }
    const std::vector<RichSpan>& spans() const { return state ? state->spans : kNoSpans; }
    const ShapedLine* shaped() const { return state && state->shaped ? &*state->shaped : nullptr; }
    std::size_t pieces() const { return state ? state->laid.size() : 0; }
  };
  static inline const std::vector<ColorSpan> kNoColors{};
  static inline const std::vector<RichSpan> kNoSpans{};
  Align align = Align::Left;
  Metrics metrics;
  std::optional<float> width;
  Wrap wrap = Wrap::None;
  Attrs attrs;
  std::vector<Line> lines = std::vector<Line>(1);
  // What source-backed lines read (see `Line`): held, never changed, and
  // shared with whoever gave it (an editor keeps it as the text it opened).
  std::shared_ptr<const std::string> held;
  std::string_view source;  // *held, or empty
  std::string_view text_of(const Line& l) const { return l.view(source); }
  // The runs of laid-out line `index` from `top`, one per wrapped piece,
  // appended to `out` (the widest width follows them); the top below them.
  float append_laid_runs(std::size_t index, const Line& l, float top, std::vector<LayoutRun>& out);
  // The line's text as its own string, copied out of `source` the first time.
  const std::string& owned_text(Line& l) {
    if (!l.own()) l.take(std::string(text_of(l)));
    return l.state->text;
  }
  bool laid_out = false;
  std::uint64_t layout_gen = 1;
  bool laid(const Line& l) const { return l.state && l.state->laid_gen == layout_gen; }
  std::optional<std::pair<float, float>> window;  // lazy shaping: the band laid out
  bool window_moved = false;           // the runs are current but the window is not theirs
  std::vector<LayoutRun> runs;         // every laid-out line, built by shape()
  // Per buffer line: index of its first run. Left empty while every line
  // has one run (no wrapping, the usual big text): line k is run k.
  std::vector<std::size_t> first_run;
  // Runs [run_start(i), run_start(i + 1)) are line i's, i < lines.size()
  // (not while `sparse`).
  std::size_t run_start(std::size_t i) const {
    if (i >= lines.size()) return runs.size();
    return first_run.empty() ? i : first_run[i];
  }
  float widest = 0;                    // the widest run in `runs`
  float total = 0;                     // the bottom of the last line as `runs` were built
  bool estimates = true;               // lines not laid out stand as estimated runs
  bool sparse = false;                 // `runs` were built without them: laid-out lines only

  // Every change drops the runs: they point into lines that may move.
  void unlay() {
    laid_out = false;
    runs.clear();
    first_run.clear();
    total = 0;
  }
  void invalidate_layout() {
    unlay();
    ++layout_gen;  // every line's layout at once, without a pass over a big text
  }
  void invalidate_shaping() {
    for (Line& l : lines) {
      if (l.state) l.state->shaped.reset();
    }
    invalidate_layout();
  }
  float baseline_offset(float ascent, float descent) const {
    const float a = ascent * metrics.font_size, d = descent * metrics.font_size;
    return (metrics.line_height - (a + d)) * 0.5f + a;
  }
  void lay_out(FontSystem& fonts, Line& l);
  void color_glyph(const Line& l, LayoutGlyph& g) const;
  void build_runs(FontSystem& fonts);
  bool patch_runs(FontSystem& fonts, std::size_t first, std::size_t last);
  bool insert_runs(FontSystem& fonts, std::size_t line);
  bool patch_window(FontSystem& fonts);
};

// Shapes a line if its shaping is gone and lays it out at the buffer's
// metrics, width, alignment and colours.
void Buffer::Impl::lay_out(FontSystem& fonts, Line& l) {
  LineState& s = l.st();
  if (!s.shaped) {
    s.shaped = text_engine::shape_line(fonts, text_of(l), attrs, s.spans);
    s.laid_gen = 0;
  }
  if (laid(l)) return;
  s.laid = lay_line(*s.shaped, metrics, width, wrap, attrs, s.spans);
  s.laid_gen = layout_gen;
  if (align != Align::Left && width) {
    const float f = align == Align::Center ? 0.5f : 1.0f;
    for (LaidLine& piece : s.laid) {
      const float shift = std::max(0.0f, (*width - piece.w) * f);
      for (LayoutGlyph& g : piece.glyphs) g.x += shift;
    }
  }
  if (!s.colors.empty()) {
    for (LaidLine& piece : s.laid) {
      for (LayoutGlyph& g : piece.glyphs) color_glyph(l, g);
    }
  }
}

void Buffer::Impl::color_glyph(const Line& l, LayoutGlyph& g) const {
  const std::vector<RichSpan>& spans = l.spans();
  const std::vector<ColorSpan>& colors = l.colors();
  // Its rich span's colour (the span of its cluster's first byte, as shaped),
  // else the buffer's; then the line colour over its cluster start.
  g.color = attrs.color;
  if (const std::uint32_t span = span_at(spans, g.start); span != kNoSpan && spans[span].attrs.attrs.color)
    g.color = spans[span].attrs.attrs.color;
  // Colours are sorted: the last one starting at or before the glyph.
  auto it = std::upper_bound(colors.begin(), colors.end(), g.start,
                             [](std::size_t at, const ColorSpan& c) { return at < c.start; });
  if (it != colors.begin() && g.start < std::prev(it)->end) g.color = std::prev(it)->color;
}

float Buffer::Impl::append_laid_runs(std::size_t index, const Line& l, float top, std::vector<LayoutRun>& out) {
  const float lh = metrics.line_height;
  const ShapedLine& shaped = *l.state->shaped;
  for (const LaidLine& piece : l.state->laid) {
    LayoutRun r;
    r.line_index = static_cast<std::uint32_t>(index);
    r.text = text_of(l);
    r.rtl = shaped.rtl;
    r.glyphs = piece.glyphs;
    r.line_top = top;
    r.line_height = lh;
    r.line_y = top + baseline_offset(shaped.ascent, shaped.descent);
    r.line_w = piece.w;
    widest = std::max(widest, piece.w);
    out.push_back(r);
    top += lh;
  }
  return top;
}

// The flat run list in one pass down the buffer: tops accumulate, and each
// line is laid out when it has no layout and lies in the window (every line
// without a window). A line left out stands as estimated runs.
void Buffer::Impl::build_runs(FontSystem& fonts) {
  runs.clear();
  first_run.clear();
  widest = 0;
  sparse = window && !estimates;
  if (!sparse) runs.reserve(lines.size());
  float top = 0;
  const float lh = metrics.line_height;
  const ShapedLine defaults;
  const float default_baseline = baseline_offset(defaults.ascent, defaults.descent);
  const float band_top = window ? window->first : 0.0f, band_bottom = window ? window->second : 0.0f;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    if (sparse) {
      // Only tops are kept for what is not laid out; no run, no index.
    } else if (!first_run.empty()) {
      first_run.push_back(runs.size());
    } else if (runs.size() != i) {  // an earlier line had another count than one
      first_run.reserve(lines.size());
      for (std::size_t k = 0; k < i; ++k) first_run.push_back(k);  // lines before i had one run each
      first_run.push_back(runs.size());
    }
    // Most of a big text: a line never shaped, coloured or edited (it reads
    // the source) outside the window, one estimated run.
    if (!l.state && window && !(top < band_bottom && top + lh > band_top)) {
      if (sparse) {
        top += lh;
        continue;
      }
      LayoutRun& r = runs.emplace_back();
      r.line_index = static_cast<std::uint32_t>(i);
      r.estimated = true;
      r.text = l.view(source);
      r.line_top = top;
      r.line_height = lh;
      r.line_y = top + default_baseline;
      top += lh;
      continue;
    }
    if (!laid(l)) {
      const std::size_t guess = std::max<std::size_t>(l.pieces(), 1);
      const bool inside = !window || (top < window->second && top + static_cast<float>(guess) * lh > window->first);
      if (inside) lay_out(fonts, l);
    }
    if (!laid(l) && sparse) {
      top += static_cast<float>(std::max<std::size_t>(l.pieces(), 1)) * lh;
      continue;
    }
    if (!laid(l)) {
      const std::size_t guess = std::max<std::size_t>(l.pieces(), 1);
      const ShapedLine& s = l.shaped() ? *l.shaped() : defaults;
      for (std::size_t k = 0; k < guess; ++k) {
        LayoutRun r;
        r.line_index = static_cast<std::uint32_t>(i);
        r.text = text_of(l);
        r.rtl = s.rtl;
        r.line_top = top;
        r.line_height = lh;
        r.line_y = top + baseline_offset(s.ascent, s.descent);
        r.estimated = true;
        runs.push_back(r);
        top += lh;
      }
      continue;
    }
    top = append_laid_runs(i, l, top, runs);  // laid out, so shaped
  }
  total = top;
  laid_out = true;
  window_moved = false;
}

Buffer::Buffer(Metrics metrics) : impl_(std::make_unique<Impl>()) { impl_->metrics = metrics; }
Buffer::~Buffer() = default;
Buffer::Buffer(Buffer&&) noexcept = default;
Buffer& Buffer::operator=(Buffer&&) noexcept = default;

Metrics Buffer::metrics() const { return impl_->metrics; }
void Buffer::set_metrics(Metrics metrics) {
  if (metrics == impl_->metrics) return;
  impl_->metrics = metrics;
  impl_->invalidate_layout();
}
void Buffer::set_width(std::optional<float> width) {
  if (width == impl_->width) return;
  impl_->width = width;
  impl_->invalidate_layout();
}
std::optional<float> Buffer::width() const { return impl_->width; }
void Buffer::set_wrap(Wrap wrap) {
  if (wrap == impl_->wrap) return;
  impl_->wrap = wrap;
  impl_->invalidate_layout();
}
Wrap Buffer::wrap() const { return impl_->wrap; }

void Buffer::set_text(std::string_view text, const Attrs& attrs) {
  set_text(std::make_shared<const std::string>(text), attrs);
}

void Buffer::set_text(std::shared_ptr<const std::string> text, const Attrs& attrs) {
  if (!text) text = std::make_shared<const std::string>();
  const bool same_attrs = attrs == impl_->attrs;
  impl_->attrs = attrs;
  // The text is held once and each line reads its stretch of it; only a
  // text too long for 32-bit offsets gives every line its own string.
  const bool backed = text->size() < Impl::kOwn;
  const std::string_view src(*text);
  // Line feeds counted with `find` (a vectorised scan): a megabyte of text
  // is split into lines in one allocation of the line list.
  std::size_t count = 1;
  for (std::size_t at = src.find('\n'); at != std::string_view::npos; at = src.find('\n', at + 1)) ++count;
  std::vector<Impl::Line> lines(count);
  std::size_t start = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t nl = k + 1 < count ? src.find('\n', start) : src.size();
    const std::string_view piece = src.substr(start, nl - start);
    Impl::Line& line = lines[k];
    // Keep the shaping of identical lines when nothing else changed.
    if (same_attrs && k < impl_->lines.size() && impl_->lines[k].spans().empty() &&
        impl_->text_of(impl_->lines[k]) == piece) {
      line = std::move(impl_->lines[k]);
    }
    if (backed) {
      line.back(start, piece.size());
    } else {
      line.take(std::string(piece));
    }
    start = nl + 1;
  }
  impl_->lines = std::move(lines);
  // Lines kept from the old text now read the new one: the old can go.
  impl_->held = backed ? std::move(text) : nullptr;
  impl_->source = impl_->held ? std::string_view(*impl_->held) : std::string_view();
  impl_->unlay();
}

const Attrs& Buffer::attrs() const { return impl_->attrs; }
std::size_t Buffer::line_count() const { return impl_->lines.size(); }
const std::string& Buffer::line_text(std::size_t line) const { return impl_->owned_text(impl_->lines.at(line)); }
std::string_view Buffer::line_view(std::size_t line) const { return impl_->text_of(impl_->lines.at(line)); }

void Buffer::set_line_text(std::size_t line, std::string text) {
  Impl::Line& l = impl_->lines.at(line);
  if (impl_->text_of(l) == text) return;
  // Shaping, colours and rich spans go with the old text (their byte
  // ranges no longer fit).
  l.state.reset();
  l.take(std::move(text));
  impl_->unlay();
}

void Buffer::set_rich_text(std::span<const RichPiece> pieces, const Attrs& defaults) {
  impl_->attrs = defaults;
  std::vector<Impl::Line> lines(1);
  for (const RichPiece& piece : pieces) {
    std::string_view rest = piece.text;
    while (true) {
      const std::size_t nl = rest.find('\n');
      const std::string_view part = rest.substr(0, nl);
      Impl::Line& line = lines.back();
      if (!part.empty()) {
        if (!line.own()) line.take(std::string());
        Impl::LineState& st = line.st();
        const std::size_t start = st.text.size();
        st.text.append(part);
        st.spans.push_back(RichSpan{start, st.text.size(), piece.attrs});
      }
      if (nl == std::string_view::npos) break;
      lines.emplace_back();
      rest.remove_prefix(nl + 1);
    }
  }
  impl_->lines = std::move(lines);
  impl_->held.reset();  // every line holds its own text
  impl_->source = {};
  impl_->unlay();
}

const std::vector<RichSpan>& Buffer::line_spans(std::size_t line) const { return impl_->lines.at(line).spans(); }

void Buffer::set_align(Align align) {
  if (align == impl_->align) return;
  impl_->align = align;
  impl_->invalidate_layout();
}
Align Buffer::align() const { return impl_->align; }

std::optional<std::pair<std::size_t, std::size_t>> Buffer::hit(float x, float y) const {
  if (!impl_->laid_out || impl_->runs.empty()) return std::nullopt;
  // The run whose line span holds y; above the first or below the last, the
  // nearest one.
  const LayoutRun* run = &impl_->runs.front();
  for (const LayoutRun& r : impl_->runs) {
    if (y >= r.line_top) run = &r;
  }
  return std::pair{run->line_index, run_hit(*run, x)};
}

void Buffer::set_line_colors(std::size_t line, std::vector<ColorSpan> colors) {
  Impl::Line& l = impl_->lines.at(line);
  if (l.colors() == colors) return;
  if (colors.empty() && !l.state) return;
  l.st().colors = std::move(colors);
  // Colours move no glyph: a laid-out line is recoloured in place (its runs
  // stay valid), and a line not laid out takes them when it is.
  if (impl_->laid(l)) {
    for (LaidLine& piece : l.state->laid) {
      for (LayoutGlyph& g : piece.glyphs) impl_->color_glyph(l, g);
    }
  }
}

const std::vector<ColorSpan>& Buffer::line_colors(std::size_t line) const { return impl_->lines.at(line).colors(); }

void Buffer::insert_line(std::size_t at, std::string text) {
  Impl::Line l;
  l.take(std::move(text));
  impl_->lines.insert(impl_->lines.begin() + static_cast<std::ptrdiff_t>(std::min(at, impl_->lines.size())),
                      std::move(l));
  impl_->unlay();
}

void Buffer::erase_line(std::size_t line) {
  if (impl_->lines.size() <= 1 || line >= impl_->lines.size()) return;
  impl_->lines.erase(impl_->lines.begin() + static_cast<std::ptrdiff_t>(line));
  impl_->unlay();
}

std::string Buffer::text() const {
  std::string out;
  std::size_t size = impl_->lines.size() - 1;
  for (const Impl::Line& l : impl_->lines) size += impl_->text_of(l).size();
  out.reserve(size);
  for (std::size_t i = 0; i < impl_->lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += impl_->text_of(impl_->lines[i]);
  }
  return out;
}

// Lays out lines [first, last] that have no layout, writing their runs in
// place of their estimates. Only while each keeps its number of runs (every
// line without wrapping): then no top moves and the rest of the run list
// stands. False when a count changed; the caller builds the list again.
bool Buffer::Impl::patch_runs(FontSystem& fonts, std::size_t first, std::size_t last) {
  if (sparse) return false;  // a line laid out now needs a run that is not there
  for (std::size_t i = first; i <= last && i < lines.size(); ++i) {
    Line& l = lines[i];
    if (laid(l)) continue;
    const std::size_t at = run_start(i);
    const std::size_t count = run_start(i + 1) - at;
    lay_out(fonts, l);
    if (l.state->laid.size() != count) return false;
    const ShapedLine& shaped = *l.state->shaped;
    for (std::size_t k = 0; k < count; ++k) {
      LayoutRun& r = runs[at + k];
      const LaidLine& piece = l.state->laid[k];
      r.rtl = shaped.rtl;
      r.estimated = false;
      r.glyphs = piece.glyphs;
      r.line_y = r.line_top + baseline_offset(shaped.ascent, shaped.descent);
      r.line_w = piece.w;
      widest = std::max(widest, piece.w);
    }
  }
  return true;
}

// Without estimated runs: lays out one line that has none and inserts its
// runs in order, while it keeps its estimated piece count (every line
// without wrapping), so no other top moves. False when the count changed;
// the caller builds the list again. A motion that lays out the next line
// costs that line, not a pass over a big text.
bool Buffer::Impl::insert_runs(FontSystem& fonts, std::size_t line) {
  if (!sparse || line >= lines.size()) return false;
  Line& l = lines[line];
  if (laid(l)) return true;
  const float lh = metrics.line_height;
  auto height = [&](const Line& x) { return static_cast<float>(std::max<std::size_t>(x.pieces(), 1)) * lh; };
  const std::size_t guess = std::max<std::size_t>(l.pieces(), 1);
  lay_out(fonts, l);
  if (l.state->laid.size() != guess) return false;
  const auto at = std::partition_point(runs.begin(), runs.end(),
                                       [&](const LayoutRun& r) { return r.line_index < line; });
  // Its top: below the run before it and the lines between, which have no run.
  float top = 0;
  std::size_t from = 0;
  if (at != runs.begin()) {
    top = std::prev(at)->line_top + std::prev(at)->line_height;
    from = std::prev(at)->line_index + 1;
  }
  for (std::size_t k = from; k < line; ++k) top += height(lines[k]);
  std::vector<LayoutRun> pieces;
  pieces.reserve(l.state->laid.size());
  append_laid_runs(line, l, top, pieces);
  runs.insert(at, pieces.begin(), pieces.end());
  return true;
}

// After a window move over current runs: the lines whose runs meet the new
// window are laid out in place.
bool Buffer::Impl::patch_window(FontSystem& fonts) {
  if (!window || runs.empty() || sparse) return false;
  const auto lo = std::partition_point(runs.begin(), runs.end(), [&](const LayoutRun& r) {
    return r.line_top + r.line_height <= window->first;
  });
  const auto hi = std::partition_point(lo, runs.end(), [&](const LayoutRun& r) { return r.line_top < window->second; });
  if (lo != hi && !patch_runs(fonts, lo->line_index, std::prev(hi)->line_index)) return false;
  window_moved = false;
  return true;
}

void Buffer::shape(FontSystem& fonts) {
  if (impl_->laid_out && !impl_->window_moved) return;
  if (impl_->laid_out && impl_->patch_window(fonts)) return;
  impl_->build_runs(fonts);
}

void Buffer::set_shape_window(std::optional<std::pair<float, float>> window) {
  if (window == impl_->window) return;
  impl_->window = window;
  // The runs stay readable (they still match the text) until the next shape.
  impl_->window_moved = true;
}

std::optional<std::pair<float, float>> Buffer::shape_window() const { return impl_->window; }

void Buffer::set_estimated_runs(bool keep) {
  if (keep == impl_->estimates) return;
  impl_->estimates = keep;
  impl_->unlay();
}

std::size_t Buffer::line_at(float y) const {
  const float lh = impl_->metrics.line_height;
  float top = 0;
  for (std::size_t i = 0; i < impl_->lines.size(); ++i) {
    const Impl::Line& l = impl_->lines[i];
    top += static_cast<float>(std::max<std::size_t>(l.pieces(), 1)) * lh;
    if (y < top) return i;
  }
  return impl_->lines.size() - 1;
}

void Buffer::shape_line(FontSystem& fonts, std::size_t line) {
  if (line >= impl_->lines.size()) return;
  Impl::Line& l = impl_->lines[line];
  if (impl_->laid(l) && impl_->laid_out && !impl_->window_moved) return;
  if (impl_->laid_out && !impl_->window_moved &&
      (impl_->sparse ? impl_->insert_runs(fonts, line) : impl_->patch_runs(fonts, line, line)))
    return;
  impl_->lay_out(fonts, l);
  impl_->build_runs(fonts);
}

bool Buffer::is_laid_out() const { return impl_->laid_out; }

std::span<const LayoutRun> Buffer::layout_runs() const { return impl_->runs; }

std::span<const LayoutRun> Buffer::line_runs(std::size_t line) const {
  if (!impl_->laid_out || line >= impl_->lines.size()) return {};
  if (impl_->sparse) {
    const auto& runs = impl_->runs;
    const auto lo = std::partition_point(runs.begin(), runs.end(), [&](const LayoutRun& r) { return r.line_index < line; });
    const auto hi = std::partition_point(lo, runs.end(), [&](const LayoutRun& r) { return r.line_index == line; });
    return std::span<const LayoutRun>(runs).subspan(static_cast<std::size_t>(lo - runs.begin()),
                                                    static_cast<std::size_t>(hi - lo));
  }
  const std::size_t a = impl_->run_start(line);
  const std::size_t b = impl_->run_start(line + 1);
  return std::span<const LayoutRun>(impl_->runs).subspan(a, b - a);
}

float Buffer::widest_run() const { return impl_->laid_out ? impl_->widest : 0.0f; }

float Buffer::content_height() const { return impl_->laid_out ? impl_->total : 0.0f; }

std::vector<LineSpan> Buffer::range_spans(std::size_t line, std::size_t start, std::size_t end) const {
  std::vector<LineSpan> out;
  if (start >= end) return out;
  for (const LayoutRun& r : line_runs(line)) {
    bool open = false;
    LineSpan span;
    for (const LayoutGlyph& g : r.glyphs) {
      const bool inside = g.start < end && g.end > start;
      if (inside) {
        // A cluster cut by the range (inside a ligature) is covered in part,
        // in proportion to its bytes.
        float x0 = g.x, x1 = g.x + g.w;
        if (g.end > g.start && (start > g.start || end < g.end)) {
          const float per = g.w / static_cast<float>(g.end - g.start);
          const float a = static_cast<float>(std::max(start, g.start) - g.start) * per;
          const float b = static_cast<float>(std::min(end, g.end) - g.start) * per;
          x0 = g.rtl() ? g.x + g.w - b : g.x + a;
          x1 = g.rtl() ? g.x + g.w - a : g.x + b;
        }
        if (open && std::abs(span.x + span.w - x0) < 0.01f) {
          span.w = x1 - span.x;
        } else {
          if (open) out.push_back(span);
          span = LineSpan{x0, r.line_top, x1 - x0, r.line_height};
          open = true;
        }
      } else if (open) {
        out.push_back(span);
        open = false;
      }
    }
    if (open) out.push_back(span);
  }
  return out;
}

}  // namespace text_engine
