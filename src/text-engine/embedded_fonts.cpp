#include "text-engine/embedded_fonts.hpp"

#include <memory>
#include <vector>

#include "text-engine/embedded_blobs.hpp"
#include "text-engine/font_system.hpp"
#include "text-engine/woff.hpp"

namespace text_engine {

namespace {

// The embedded files as a font system holds them (WOFF decoded to sfnt),
// made once for the process: the font systems of one process all load the
// embedded faces, and each held a decoded copy of every file of its own.
// Immutable once made, so any thread may read them.
const std::vector<FontBytes>& embedded_files() {
  static const std::vector<FontBytes> files = [] {
    std::vector<FontBytes> out;
    for (const detail::EmbeddedBlob& blob : detail::kEmbeddedBlobs) {
      std::vector<std::uint8_t> raw(blob.begin, blob.end);
      if (is_woff(raw)) {
        auto decoded = decode_woff(raw);
        if (!decoded) continue;
        raw = std::move(*decoded);
      }
      out.push_back(std::make_shared<const std::vector<std::uint8_t>>(std::move(raw)));
    }
    return out;
  }();
  return files;
}

}  // namespace

void load_embedded_fonts(FontSystem& fonts) {
  for (const FontBytes& file : embedded_files()) fonts.load_font_bytes(file);
  fonts.set_sans_serif_family(std::string(kDefaultSansSerif));
  fonts.set_monospace_family(std::string(kDefaultMonospace));
}

}  // namespace text_engine
