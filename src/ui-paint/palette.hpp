#pragma once
// The palette: every colour a widget paints, derived once from the look.
//
// Panes call `Palette::from_theme` when the look changes and keep the result;
// widget painting reads the palette, never the theme. Fills are linear
// colours ready for the mesh, text colours are ARGB words with an opaque
// alpha byte, a few colours stay `Rgba` for the paint interface. Plain value,
// any thread; derivation is pure.
#include <array>
#include <cstdint>
#include <optional>

#include "ui-paint/colour.hpp"
#include "ui-paint/theme.hpp"

namespace ui_paint {

enum class ButtonKind : std::uint8_t { Default = 0, Primary = 1, Danger = 2, Quiet = 3 };

// 0 normal, 1 hover, 2 pressed; any other value behaves as pressed.
using ButtonState = std::uint8_t;
inline constexpr ButtonState kButtonNormal = 0, kButtonHover = 1, kButtonPressed = 2;

struct ButtonColours {
  std::optional<Linear> border;
  std::optional<Linear> overlay;  // drawn over the fill
  Linear fill{};
  std::uint32_t text = 0;  // ARGB
};

struct Palette {
  std::array<double, 4> clear{};  // the window's clear colour, linear
  std::array<std::uint32_t, 8> categorical{};
  Linear panel{}, control{}, raised{}, sunken{}, control_quiet{}, canvas{}, canvas_alt{}, field{};
  Linear hover{}, selection{}, pressed{}, border{}, border_strong{}, divider{}, stripe{}, accent{}, accent_soft{};
  Linear accent_low{}, accent_high{}, accent_mid{};
  Linear shade{}, success_soft{}, danger_soft{}, warning_soft{}, warning_edge{}, heading{}, placeholder{}, muted{},
      attention{};
  Linear teal{};
  std::array<Rgba, 6> series{};
  Linear thumb{}, thumb_active{};
  Rgba error{}, track{}, ok{};
  std::array<Rgba, 6> series_deep{};
  Rgba on_series{};
  std::uint32_t body_text = 0;
  float radius = 0;
  std::uint32_t text = 0, text_strong = 0, text_muted = 0, text_faint = 0;
  std::uint32_t accent_argb = 0;
  std::uint32_t accent_text = 0, warning_text = 0, on_accent = 0;
  std::uint32_t success = 0, danger = 0;
  float depth_weight = 0;

  static Palette from_theme(const Theme& theme);
  static ButtonColours button_colours(const Palette& palette, ButtonKind kind, ButtonState state);
};

// The text and divider fallbacks the panes share, by the contrast ratio
// (L1 + 0.05) / (L2 + 0.05) of relative luminances against the background
// in question (bytes linearised by the sRGB curve, linear colours as they
// are): `text_faint` when it reads (ratio at least 4.5), else
// `text_muted`; the divider when it shows (ratio at least 1.15), else the
// strong border.
std::uint32_t legible_faint(const Palette& palette, const Linear& background);
std::uint32_t legible_faint(const Palette& palette, const std::array<double, 4>& background);
Linear divider_colour(const Palette& palette, const Linear& background);

}  // namespace ui_paint
