#pragma once
// Internal to text-engine: one loaded face with its HarfBuzz handles and the
// system-face registry shared across font systems built from one setup.
#include <hb.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "text-engine/font_system.hpp"

namespace text_engine {

// Append-only list of system font files (path, face index); a face's ordinal
// in it is the `lo` word of its id. Shared between threads, so guarded.
class SystemFaceRegistry {
 public:
  // The ordinal of (path, index), appending it when new.
  std::uint32_t ordinal(const std::string& path, int index);
  // The entry at an ordinal, or nothing.
  std::optional<std::pair<std::string, int>> entry(std::uint32_t ordinal) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, int>> entries_;
};

namespace detail {

inline constexpr std::uint32_t kEmbeddedHi = 0;
inline constexpr std::uint32_t kSystemHi = 1;

struct Face {
  FaceInfo info;
  FontBytes bytes;  // plain sfnt data
  unsigned index = 0;
  hb_face_t* hb_face = nullptr;
  hb_font_t* hb_font = nullptr;  // scale = units per em

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face();

  bool has_glyph(char32_t cp) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(hb_font, cp, &g) != 0;
  }
};

// Builds a face from sfnt bytes; nullptr when HarfBuzz finds no glyphs.
std::unique_ptr<Face> make_face(FontBytes bytes, unsigned index, FontId id);
// Number of faces in a font file (1 for plain sfnt, n for a collection).
unsigned face_count(const FontBytes& bytes);
// True for code points that need no glyph of their own (ZWJ, ZWNJ,
// variation selectors, other default-ignorables).
bool is_default_ignorable(char32_t cp);

}  // namespace detail
}  // namespace text_engine
