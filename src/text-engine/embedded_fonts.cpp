#include "text-engine/embedded_fonts.hpp"

#include <memory>
#include <span>
#include <vector>

#include "text-engine/embedded_blobs.hpp"
#include "text-engine/font_system.hpp"
#include "text-engine/woff.hpp"

namespace text_engine {

namespace {

// The embedded files as a font system holds them, made once for the
// process: the font systems of one process all load the embedded faces, and
// each held a decoded copy of every file of its own. A WOFF file is decoded
// to sfnt once; a plain sfnt file is read where the program holds it (its
// bytes have static storage), so the heap holds no second copy of it.
// Immutable once made, so any thread may read them.
const std::vector<FontBytes>& embedded_files() {
  static const std::vector<FontBytes> files = [] {
    std::vector<FontBytes> out;
    for (const detail::EmbeddedBlob& blob : detail::kEmbeddedBlobs) {
      const std::span<const std::uint8_t> raw(blob.begin, blob.end);
      if (!is_woff(raw)) {
        out.push_back(FontBytes::borrow_static(raw));
        continue;
      }
      auto decoded = decode_woff(raw);
      if (!decoded) continue;
      out.push_back(std::make_shared<const std::vector<std::uint8_t>>(std::move(*decoded)));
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
