/*
 * Shapes single-line text, measures it and shortens it with an ellipsis, and offers free functions
 * that measure or word-wrap plain strings. A change to text, size or weight raises `version`; the
 * measuring and layout steps each record the version they last handled and do nothing while it
 * still matches. Layout measures first, then picks a byte offset at which to cut and shapes the
 * shortened text into the same buffer. That one buffer therefore holds either the whole text or
 * the shortened one, and `shown` must name whichever it is.
 */
#include "ui-core/label.hpp"

#include <cmath>

#include "text-engine/unicode.hpp"

namespace ui_core {

using text_engine::Attrs;
using text_engine::Buffer;
using text_engine::Metrics;

namespace {

float first_line_width(const Buffer& b) {
  auto runs = b.layout_runs();
  return runs.empty() ? 0.f : runs.front().line_w;
}

float round_half_away(float v) { return std::round(v); }

}  // namespace

Attrs Label::attrs() const {
  Attrs a;
  a.family = family;
  a.weight = weight;
  a.tabular = tabular;
  return a;
}

// Nothing is shaped into the label's buffer here: `version` starts at 1 and both recorded versions
// at 0, so the first layout or width call does it.
Label Label::make(std::string t, float size, float line_h, FontSystem& fonts) {
  Label l;
  l.text = std::move(t);
  l.shown = l.text;
  l.font_size = size;
  l.line_height = line_h;
  l.buffer.set_metrics(Metrics{size, line_h});
  l.ellipsis_width = text::measure(fonts, size, line_h, l.family, l.weight, kEllipsis);
  return l;
}

// Only marks the label as changed. `shown`, the buffer and the widths still describe the old text
// until `layout` or `width` runs.
void Label::set_text(std::string_view t) {
  if (t == text) return;
  text.assign(t);
  ++version;
}

void Label::set_size(float size, float line_h, FontSystem& fonts) {
  if (size == font_size && line_h == line_height) return;
  font_size = size;
  line_height = line_h;
  buffer.set_metrics(Metrics{size, line_h});
  refresh_ellipsis(fonts);
}

void Label::set_weight(std::uint16_t w, FontSystem& fonts) {
  if (w == weight) return;
  weight = w;
  refresh_ellipsis(fonts);
}

void Label::refresh_ellipsis(FontSystem& fonts) {
  // What the label shows is shaped again from an emptied buffer: set again
  // to the same text in the same attributes the buffer keeps the old
  // shaping, in the fonts of a set the family may no longer name.
  buffer.set_text("", attrs());
  // The old `shown` is shaped, not `text`, so the buffer stays drawable until the next layout;
  // raising `version` below then forces full measuring.
  shape_into_buffer(shown, fonts);
  text_engine::Buffer b(Metrics{font_size, line_height});
  b.set_text(kEllipsis, attrs());
  b.shape(fonts);
  ellipsis_width = first_line_width(b);
  ++version;
}

// With no wrapping and no width limit the text is not broken to fit, which lets callers take the
// first run's width as the natural width.
void Label::shape_into_buffer(std::string_view s, FontSystem& fonts) {
  buffer.set_wrap(text_engine::Wrap::None);
  buffer.set_width(std::nullopt);
  buffer.set_text(s, attrs());
  buffer.shape(fonts);
}

void Label::measure(FontSystem& fonts) {
  if (measured_version == version) return;
  shape_into_buffer(text, fonts);
  auto runs = buffer.layout_runs();
  natural_width = runs.empty() ? 0.f : runs.front().line_w;
  glyph_ends.clear();
  if (!runs.empty()) {
    // Stores each glyph's end offset in bytes with its right edge in pixels, so `layout` can
    // choose a cut without shaping every prefix.
    for (const auto& g : runs.front().glyphs) glyph_ends.emplace_back(g.end, g.x + g.w);
  }
  // A cut refers to the old glyph ends. Clearing it makes `layout` shape the shortened text again
  // even when the same offset comes out.
  cut.reset();
  // The buffer now holds the whole text, so that is what is shown (keeping a
  // stale shortened text here would leave `shown` wrong after a new text).
  shown = text;
  shown_width = natural_width;
  measured_version = version;
}

void Label::layout(FontSystem& fonts) {
  // `max_width` and `truncate` are plain fields that callers set without raising `version`, so
  // they are compared separately.
  if (layout_version == version && layout_truncate == truncate && layout_max_width == max_width) return;
  measure(fonts);
  if (truncate && natural_width > max_width) {
    // With a maximum of 50 and an ellipsis of 8, room is 42; glyphs ending at 10, 20, 30, 40 and
    // 50 give a cut after the fourth. If not even the first fits, the cut stays 0 and only the
    // ellipsis is shown.
    const float room = std::max(max_width - ellipsis_width, 0.f);
    std::size_t c = 0;
    if (!glyph_ends.empty() && glyph_ends.front().second <= room) {
      for (const auto& [end, right] : glyph_ends) {
        if (right <= room) c = end;
      }
    }
    // While a resize leaves the cut at the same glyph, the buffer already holds the right text and
    // shaping is skipped.
    if (cut != c) {
      while (true) {
        // Trailing white space goes before the ellipsis.
        const std::string_view trimmed = text_engine::trim_end(std::string_view(text).substr(0, c));
        shown.assign(trimmed);
        shown += kEllipsis;
        shape_into_buffer(shown, fonts);
        shown_width = first_line_width(buffer);
        // The joined text can shape wider than the sum of its parts, so the real width is checked.
        // Offset 0 ends the loop even if the ellipsis itself is too wide.
        if (c == 0 || max_width >= shown_width) break;
        // Steps back to the largest glyph end below the cut. The offset shrinks on each round, so
        // the loop ends.
        std::size_t back = 0;
        for (const auto& [end, right] : glyph_ends) {
          if (end < c) back = std::max(back, end);
        }
        c = back;
      }
      cut = c;
    }
  } else {
    // A cut left from a narrower layout means the buffer holds shortened text, so the whole text
    // is shaped again; without one it is already there.
    if (cut) {
      shape_into_buffer(text, fonts);
      cut.reset();
      shown = text;
    }
    shown_width = natural_width;
  }
  layout_version = version;
  layout_max_width = max_width;
  layout_truncate = truncate;
}

float Label::width(FontSystem& fonts) {
  measure(fonts);
  return natural_width;
}

float Label::shown_width_px(FontSystem& fonts) {
  layout(fonts);
  return shown_width;
}

// Measures the buffer as it stands, so lay the label out first. Right edge and width are rounded
// to device pixels separately: 100.3 and 40.4 at scale 2 give 201 - 81 = 120, and x is 120.25 / 2
// = 60.125. The quarter pixel keeps x off the pixel boundary, so a small float error cannot move
// it to the neighbouring pixel.
float Label::right_aligned_x(float right, float scale) const {
  const float w = first_line_width(buffer);
  if (scale <= 0) return right - w;
  const float d = round_half_away(right * scale) - round_half_away(w * scale);
  return d >= 0 ? (d + 0.25f) / scale : (d - 0.25f) / scale;
}

// Scales the cap height from font units by the first glyph's face and size: 700 of 1000 units at
// size 12 give 8.4. Empty text or a face without the figure gives no value.
std::optional<float> Label::cap_height(FontSystem& fonts) const {
  auto runs = buffer.layout_runs();
  if (runs.empty() || runs.front().glyphs.empty()) return std::nullopt;
  const auto& g = runs.front().glyphs.front();
  const text_engine::FaceInfo* info = fonts.face_info(g.font_id);
  if (info == nullptr || !info->cap_height || info->units_per_em == 0) return std::nullopt;
  return static_cast<float>(*info->cap_height) / static_cast<float>(info->units_per_em) * g.font_size;
}

namespace text {

float measure(FontSystem& fonts, float font_size, float line_height, const text_engine::Family& family,
              std::uint16_t weight, std::string_view s) {
  Buffer b(Metrics{font_size, line_height});
  Attrs a;
  a.family = family;
  a.weight = weight;
  b.set_text(s, a);
  b.shape(fonts);
  return first_line_width(b);
}

float measure_width_weight(std::string_view s, float font_size, float line_height, std::uint16_t weight,
                           FontSystem& fonts) {
  return measure(fonts, font_size, line_height, text_engine::Family::sans_serif(), weight, s);
}
float measure_width(std::string_view s, float font_size, float line_height, FontSystem& fonts) {
  return measure_width_weight(s, font_size, line_height, 400, fonts);
}
float measure_width_medium(std::string_view s, float font_size, float line_height, FontSystem& fonts) {
  return measure_width_weight(s, font_size, line_height, 500, fonts);
}
float measure_width_semibold(std::string_view s, float font_size, float line_height, FontSystem& fonts) {
  return measure_width_weight(s, font_size, line_height, 600, fonts);
}

std::vector<std::string> wrap_lines(std::string_view s, float font_size, float line_height, float max_width,
                                    FontSystem& fonts, BlankText blank) {
  std::vector<std::string> out;
  if (blank == BlankText::NoLines && !text_engine::has_non_white_space(s)) return out;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = s.find('\n', start);
    const std::string_view para = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    std::size_t at = 0;
    while (at < para.size()) {
      // Skip white space, then take one word.
      std::size_t next = at;
      if (text_engine::is_white_space(text_engine::decode_utf8(para, next))) {
        at = next;
        continue;
      }
      std::size_t end = at;
      while (end < para.size()) {
        // Decoding advances `probe`, so `end` moves only past characters that belong to the word.
        std::size_t probe = end;
        if (text_engine::is_white_space(text_engine::decode_utf8(para, probe))) break;
        end = probe;
      }
      const std::string_view word = para.substr(at, end - at);
      at = end;
      if (line.empty()) {
        line.assign(word);
        continue;
      }
      std::string candidate = line + " ";
      candidate += word;
      // The whole candidate line is measured, not the word alone, so spacing across the join
      // counts. A single word wider than the limit is kept on a line of its own.
      if (measure_width(candidate, font_size, line_height, fonts) > max_width) {
        out.push_back(std::move(line));
        line.assign(word);
      } else {
        line = std::move(candidate);
      }
    }
    // Pushes the last line of the piece even when empty, so "a\n" gives "a" and an empty line.
    out.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace text

void Fonts::set_default_family(const FontSet& set, FontSystem& fonts) {
  fonts.set_sans_serif_family(set.sans_serif);
  fonts.set_monospace_family(set.monospace);
}

}  // namespace ui_core
