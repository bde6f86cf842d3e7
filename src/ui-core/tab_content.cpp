// The tab look derived from a theme.
#include "ui-core/tab_content.hpp"

#include <algorithm>
#include <cmath>

namespace ui_core {

// The preset is copied whole first, so each length and every field not assigned below keeps its
// value.
TabMetrics TabMetrics::derive(const TabMetrics& preset, const ui_paint::Theme& theme) {
  TabMetrics m = preset;
  const ui_paint::Rgba bg = theme.window();
  const ui_paint::Linear lin = bg.linear();
  m.background = lin;
  const bool dark = ui_paint::is_dark(lin);
  const ui_paint::Rgba text = theme.text();
  m.caption_colour = {text.r, text.g, text.b};
  // Approximates the sRGB curve with a 2.2 power. Negative channels become 0 before `pow`, which
  // would give NaN for them, and results stop at 255 before the narrowing cast.
  auto byte_of = [](float c) {
    return std::uint8_t(std::min(255.0f, std::pow(std::max(c, 0.0f), 1.0f / 2.2f) * 255.0f));
  };
  const std::array<std::uint8_t, 3> bgb{byte_of(lin[0]), byte_of(lin[1]), byte_of(lin[2])};
  // Halfway between text and background, rounded down: 216 over 31 gives 123.
  for (int i = 0; i < 3; ++i) m.muted_colour[i] = std::uint8_t((unsigned(m.caption_colour[i]) + bgb[i]) / 2);
  if (dark) {
    m.button_style = {0.75f, 0.08f};
    m.button_background = {ColourEntry{0, 0, 0, 0}, ColourEntry{0.08f, 255, 255, 255}, ColourEntry{0.12f, 255, 255, 255}};
    m.icon_colour = {ColourEntry{0.75f, text.r, text.g, text.b}, ColourEntry{1.0f, text.r, text.g, text.b},
                     ColourEntry{1.0f, text.r, text.g, text.b}};
    m.strip_colour = {1, 1, 1, 0.04f};
  } else {
    m.button_style = {1.0f, 0.06f};
    m.button_background = {ColourEntry{0, 0, 0, 0}, ColourEntry{0.06f, 0, 0, 45}, ColourEntry{0.09f, 0, 0, 45}};
    m.icon_colour = {ColourEntry{1.0f, 96, 100, 108}, ColourEntry{1.0f, 28, 32, 36}, ColourEntry{1.0f, 28, 32, 36}};
    // The product is 0.04, the dark strip's alpha, here over black instead of white.
    m.strip_colour = {0, 0, 0, 51.0f / 255.0f * 0.2f};
  }
  m.active_colour = theme.raised().linear();
  return m;
}

}  // namespace ui_core
