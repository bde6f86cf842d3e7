#pragma once
// The three looks (Light, Dark, Terminal) as fixed colour records.
//
// A `Theme` is 63 colours at fixed positions plus five numbers; consumers
// address colours by position or by the names below, and derive everything
// they paint from it (`Palette::from_theme`). Position 8 is the window
// background. The records are constants: building one computes nothing.
// Plain values, any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui-paint/colour.hpp"

namespace ui_paint {

// Colour positions of a theme record.
namespace slot {
inline constexpr std::size_t kCategorical = 0;  // 8 colours
inline constexpr std::size_t kWindow = 8, kPanel = 9, kControl = 10, kRaised = 11, kSunken = 12,
                             kControlQuiet = 13, kCanvas = 14, kCanvasAlt = 15, kField = 16, kBodyText = 17,
                             kHover = 18, kSelection = 19, kPressed = 20, kBorder = 21, kBorderStrong = 22,
                             kDivider = 23, kStripe = 24, kAccent = 25, kAccentSoft = 26, kShade = 27,
                             kSuccessSoft = 28, kSuccess = 29, kDangerSoft = 30, kDanger = 31, kWarningSoft = 32,
                             kWarningEdge = 33, kHeading = 34, kPlaceholder = 35, kMuted = 36, kAttention = 37,
                             kText = 38, kTextStrong = 39, kTextMuted = 40, kTextFaint = 41, kAccentText = 42,
                             kWarningText = 43, kOnAccent = 44;
inline constexpr std::size_t kSeries = 45;  // 6 colours
inline constexpr std::size_t kThumb = 51, kThumbActive = 52, kError = 53, kTrack = 54, kOk = 55;
inline constexpr std::size_t kSeriesDeep = 56;  // 6 colours
inline constexpr std::size_t kOnSeries = 62;
inline constexpr std::size_t kCount = 63;
}  // namespace slot

struct Theme {
  std::array<Rgba, slot::kCount> colours{};
  float accent_alpha_low = 0;
  float depth_weight = 0;
  float accent_alpha_mid = 0;
  float accent_alpha_high = 0;
  float radius = 0;

  static Theme light();
  static Theme dark();
  static Theme terminal();

  const Rgba& at(std::size_t position) const { return colours[position]; }
  const Rgba& categorical(std::size_t i) const { return colours[slot::kCategorical + i]; }
  const Rgba& series(std::size_t i) const { return colours[slot::kSeries + i]; }
  const Rgba& series_deep(std::size_t i) const { return colours[slot::kSeriesDeep + i]; }
#define UI_PAINT_THEME_COLOUR(name, position) \
  const Rgba& name() const { return colours[slot::position]; }
  UI_PAINT_THEME_COLOUR(window, kWindow)
  UI_PAINT_THEME_COLOUR(panel, kPanel)
  UI_PAINT_THEME_COLOUR(control, kControl)
  UI_PAINT_THEME_COLOUR(raised, kRaised)
  UI_PAINT_THEME_COLOUR(sunken, kSunken)
  UI_PAINT_THEME_COLOUR(control_quiet, kControlQuiet)
  UI_PAINT_THEME_COLOUR(canvas, kCanvas)
  UI_PAINT_THEME_COLOUR(canvas_alt, kCanvasAlt)
  UI_PAINT_THEME_COLOUR(field, kField)
  UI_PAINT_THEME_COLOUR(body_text, kBodyText)
  UI_PAINT_THEME_COLOUR(hover, kHover)
  UI_PAINT_THEME_COLOUR(selection, kSelection)
  UI_PAINT_THEME_COLOUR(pressed, kPressed)
  UI_PAINT_THEME_COLOUR(border, kBorder)
  UI_PAINT_THEME_COLOUR(border_strong, kBorderStrong)
  UI_PAINT_THEME_COLOUR(divider, kDivider)
  UI_PAINT_THEME_COLOUR(stripe, kStripe)
  UI_PAINT_THEME_COLOUR(accent, kAccent)
  UI_PAINT_THEME_COLOUR(accent_soft, kAccentSoft)
  UI_PAINT_THEME_COLOUR(shade, kShade)
  UI_PAINT_THEME_COLOUR(success_soft, kSuccessSoft)
  UI_PAINT_THEME_COLOUR(success, kSuccess)
  UI_PAINT_THEME_COLOUR(danger_soft, kDangerSoft)
  UI_PAINT_THEME_COLOUR(danger, kDanger)
  UI_PAINT_THEME_COLOUR(warning_soft, kWarningSoft)
  UI_PAINT_THEME_COLOUR(warning_edge, kWarningEdge)
  UI_PAINT_THEME_COLOUR(heading, kHeading)
  UI_PAINT_THEME_COLOUR(placeholder, kPlaceholder)
  UI_PAINT_THEME_COLOUR(muted, kMuted)
  UI_PAINT_THEME_COLOUR(attention, kAttention)
  UI_PAINT_THEME_COLOUR(text, kText)
  UI_PAINT_THEME_COLOUR(text_strong, kTextStrong)
  UI_PAINT_THEME_COLOUR(text_muted, kTextMuted)
  UI_PAINT_THEME_COLOUR(text_faint, kTextFaint)
  UI_PAINT_THEME_COLOUR(accent_text, kAccentText)
  UI_PAINT_THEME_COLOUR(warning_text, kWarningText)
  UI_PAINT_THEME_COLOUR(on_accent, kOnAccent)
  UI_PAINT_THEME_COLOUR(thumb, kThumb)
  UI_PAINT_THEME_COLOUR(thumb_active, kThumbActive)
  UI_PAINT_THEME_COLOUR(error, kError)
  UI_PAINT_THEME_COLOUR(track, kTrack)
  UI_PAINT_THEME_COLOUR(ok, kOk)
  UI_PAINT_THEME_COLOUR(on_series, kOnSeries)
#undef UI_PAINT_THEME_COLOUR
};

// The record of one look under the name the workspace stores.
using ThemePalette = Theme;

// The table of looks in index order: 0 "Light", 1 "Dark", 2 "Terminal".
struct ThemeEntry {
  std::string_view name;
  Theme (*theme_palette)();
  bool dark = false;
};
inline constexpr std::size_t kThemeCount = 3;
const std::array<ThemeEntry, kThemeCount>& themes();

struct Palette;
// The viewer's providers: the look of a theme index taken modulo 3, as the
// record itself or as the palette derived from it.
Theme theme_for_window(std::size_t index);
Palette theme_for_pane(std::size_t index);

}  // namespace ui_paint
