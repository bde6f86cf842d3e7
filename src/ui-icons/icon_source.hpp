#pragma once
// The built-in icon source: one text holding the icon documents back to back
// in index order, each optionally preceded by an XML comment, and the slice of
// every document. The slices tile the whole text in order. Generated at build
// time from src/ui-icons/icons/NN-name.svg; read-only, any thread.
#include <cstddef>
#include <span>
#include <string_view>

namespace ui_icons {

struct IconSlice {
  const char* file_name;  // the drawing's file name without "NN-" and ".svg"
  std::size_t offset;
  std::size_t length;
};

namespace detail {
inline constexpr std::size_t kIconSliceCount = 86;
extern const char kIconSourceText[];
extern const std::size_t kIconSourceSize;
extern const IconSlice kIconSlices[kIconSliceCount];
}  // namespace detail

inline std::string_view icon_source_text() { return {detail::kIconSourceText, detail::kIconSourceSize}; }
inline std::span<const IconSlice, detail::kIconSliceCount> icon_slices() {
  return std::span<const IconSlice, detail::kIconSliceCount>(detail::kIconSlices, detail::kIconSliceCount);
}

}  // namespace ui_icons
