#include "text-engine/embedded_fonts.hpp"

#include <vector>

#include "text-engine/embedded_blobs.hpp"
#include "text-engine/font_system.hpp"

namespace text_engine {

void load_embedded_fonts(FontSystem& fonts) {
  for (const detail::EmbeddedBlob& blob : detail::kEmbeddedBlobs) {
    fonts.load_font_data(std::vector<std::uint8_t>(blob.begin, blob.end));
  }
  fonts.set_sans_serif_family(std::string(kDefaultSansSerif));
  fonts.set_monospace_family(std::string(kDefaultMonospace));
}

}  // namespace text_engine
