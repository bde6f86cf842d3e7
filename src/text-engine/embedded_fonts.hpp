#pragma once
// The twelve faces built into the binary, in the one load order every font
// system uses (face ids follow it): IBM Plex Sans Regular, Italic, Medium,
// SemiBold, SemiBold Italic; JetBrains Mono Regular; Geist Regular, Italic,
// Medium, SemiBold, SemiBold Italic; Geist Mono Regular.
#include <string_view>

namespace text_engine {

class FontSystem;

inline constexpr std::string_view kDefaultSansSerif = "IBM Plex Sans";
inline constexpr std::string_view kDefaultMonospace = "JetBrains Mono";

// Adds each embedded font file to the collection (the files are decoded
// once for the process and shared by every system that loads them) and sets the sans-serif family to "IBM Plex Sans" and the
// monospace family to "JetBrains Mono". Reports nothing: a face that does not
// load is skipped (the build checks the files, so this does not happen).
void load_embedded_fonts(FontSystem& fonts);

}  // namespace text_engine
