#pragma once
// UI toolkit: labels and text measuring.
//
// `Label` is the single-line text object of nearly every pane, header and
// dialog: shaped once per change, measured, and shortened with a trailing
// "…" when it does not fit `max_width`; laying out an unchanged label costs
// one comparison. The `text::` helpers measure strings and wrap words into
// lines; `FontSet` and `Fonts::set_default_family` switch the UI fonts.
//
// Everything here runs on the frame thread with the shared `FontSystem` the
// caller passes in; labels are plain values owned by their pane. Nothing here
// may be called from another thread, nor keep a font system.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text-engine/buffer.hpp"
#include "text-engine/font_system.hpp"

namespace ui_core {

using text_engine::FontSystem;

// The ellipsis: U+2026, three bytes in UTF-8.
inline constexpr std::string_view kEllipsis = "\u2026";

struct Label {
  std::optional<std::size_t> cut;
  text_engine::Buffer buffer{text_engine::Metrics{}};
  text_engine::Family family = text_engine::Family::sans_serif();
  std::string text;
  std::vector<std::pair<std::size_t, float>> glyph_ends;
  std::string shown;
  float max_width = std::numeric_limits<float>::infinity();
  float font_size = 0;
  float line_height = 0;
  std::uint64_t version = 1;
  std::uint64_t measured_version = 0;
  std::uint64_t layout_version = 0;
  std::uint32_t colour = 0xffd8dce2;
  float ellipsis_width = 0;
  float natural_width = 0;
  float shown_width = 0;
  float layout_max_width = 0;
  std::uint16_t weight = 400;
  bool truncate = true;
  bool tabular = false;
  bool layout_truncate = true;

  static Label make(std::string text, float font_size, float line_height, FontSystem& fonts);

  void set_text(std::string_view t);
  void set_size(float size, float line_h, FontSystem& fonts);
  void set_weight(std::uint16_t w, FontSystem& fonts);
  // After a look change: the ellipsis measured and the shown text shaped
  // again in the fonts the family names now; the next layout measures anew.
  void refresh_ellipsis(FontSystem& fonts);
  void layout(FontSystem& fonts);
  float width(FontSystem& fonts);
  float shown_width_px(FontSystem& fonts);
  float right_aligned_x(float right, float scale) const;
  std::optional<float> cap_height(FontSystem& fonts) const;

  text_engine::Attrs attrs() const;

 private:
  void measure(FontSystem& fonts);
  void shape_into_buffer(std::string_view s, FontSystem& fonts);
};

namespace text {

// Width of the text's first line (0 when it yields no line).
float measure(FontSystem& fonts, float font_size, float line_height, const text_engine::Family& family,
              std::uint16_t weight, std::string_view text);
float measure_width(std::string_view text, float font_size, float line_height, FontSystem& fonts);
float measure_width_medium(std::string_view text, float font_size, float line_height, FontSystem& fonts);
float measure_width_semibold(std::string_view text, float font_size, float line_height, FontSystem& fonts);
float measure_width_weight(std::string_view text, float font_size, float line_height, std::uint16_t weight,
                           FontSystem& fonts);
// What a text without any word wraps to: no line at all (labels), or one
// empty line for each of its pieces (the access panes' paragraphs, whose
// blank lines keep their place).
enum class BlankText : std::uint8_t { NoLines, EmptyLines };
// Greedy word wrapping; words are never broken. Each piece between line
// feeds wraps on its own; an empty piece gives an empty line.
std::vector<std::string> wrap_lines(std::string_view text, float font_size, float line_height, float max_width,
                                    FontSystem& fonts, BlankText blank = BlankText::NoLines);

}  // namespace text

// The UI font choices: a sans-serif family for text, a monospace one for code.
struct FontSet {
  std::string sans_serif;
  std::string monospace;

  // "default" is a keyword, hence the suffix.
  static FontSet default_set() { return {"IBM Plex Sans", "JetBrains Mono"}; }
  static FontSet second() { return {"Geist", "Geist Mono"}; }
  static FontSet system() { return {"Arial", "Courier New"}; }
  friend bool operator==(const FontSet&, const FontSet&) = default;
};

struct Fonts {
  // Installs the set's families as the font system's defaults; texts shaped
  // afterwards in the default families use them.
  static void set_default_family(const FontSet& set, FontSystem& fonts);
};

}  // namespace ui_core
