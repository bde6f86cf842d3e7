// The hub palette from the look.
#include "hub/palette.hpp"

#include "table-ui/palette_style.hpp"

namespace hub {

namespace palette_detail {

table::Rgba table_rgba(const ui_paint::Rgba& c) { return {c.r, c.g, c.b, c.a}; }
// A word colour's bytes with the given opacity.
table::Rgba word_rgba(std::uint32_t argb, float opacity) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), opacity};
}
table::Rgba word_rgba(std::uint32_t argb) { return word_rgba(argb, ui_paint::argb_alpha(argb)); }

float contrast(const ui_paint::Linear& a, const ui_paint::Linear& b) {
  return ui_paint::contrast_of_luminances(ui_paint::luminance(a), ui_paint::luminance(b));
}

}  // namespace palette_detail

HubPalette HubPalette::from_look(const ui_paint::Palette& look, bool dark, const ui_paint::Linear& accent) {
  using namespace palette_detail;
  HubPalette p;

  // The grid style of the look. `palette_grid_style` reads the dark flag
  // off its background argument and nothing else of it, so a black or white
  // background hands it the flag given here.
  const ui_paint::Linear flag_ground = dark ? ui_paint::Linear{0, 0, 0, 1} : ui_paint::Linear{1, 1, 1, 1};
  table::TableStyle t = table_ui::palette_grid_style(look, look.raised, flag_ground);

  // The six hub colours: the accent itself, no header band, the soft accent
  // as the selected row, the two text colours fully opaque, and the text on
  // the accent (the look's text on accent when it reads, else the strong
  // text).
  const ui_paint::Rgba accent_bytes = ui_paint::Rgba::from_linear(accent);
  t.accent = table_rgba(accent_bytes);
  t.header_fill = word_rgba(look.body_text, 0.0f);
  t.selection = table_rgba(ui_paint::Rgba::from_linear(look.accent_soft));
  t.text = word_rgba(look.text, 1.0f);
  t.group_text = word_rgba(look.text_strong, 1.0f);
  const float on_accent = ui_paint::contrast_of_luminances(ui_paint::relative_luminance(look.on_accent),
                                                           ui_paint::luminance(accent));
  t.highlight_text = on_accent >= ui_paint::kMinContrast ? word_rgba(look.on_accent) : word_rgba(look.text_strong);
  p.table = t;

  // The accent variant reads these four roles, mapped as the grid style maps
  // them.
  table::Palette roles;
  roles.accent_surface = {look.accent_soft[0], look.accent_soft[1], look.accent_soft[2], look.accent_soft[3]};
  roles.panel_bright = {look.raised[0], look.raised[1], look.raised[2], look.raised[3]};
  roles.raised = roles.panel_bright;
  roles.text_dim = word_rgba(look.text_muted, 1.0f);
  p.table_accent = table::TableStyle::with_accent(p.table, roles);
  // The accent variant lifts the selected row to the raised colour, which
  // is the rail's own ground here (the rail is drawn on the style's
  // surface): a selected conversation would show no fill at all. Where the
  // two meet, the selected row keeps the soft accent of the plain style.
  if (p.table_accent.selection == p.table_accent.surface) p.table_accent.selection = p.table.selection;

  // Surfaces drawn on the accent and on the ground.
  const ui_paint::Linear& candidate = look.raised;
  const ui_paint::Linear& fallback = look.border_strong;
  p.contrast_on_accent =
      ui_paint::Rgba::from_linear(contrast(candidate, accent) >= kSurfaceContrast ? candidate : fallback);
  p.contrast_on_ground =
      ui_paint::Rgba::from_linear(contrast(candidate, look.panel) >= kSurfaceContrast ? candidate : fallback);

  p.warning_fill = ui_paint::Rgba::from_linear(look.warning_soft);
  p.warning_edge = ui_paint::Rgba::from_linear(look.warning_edge);

  using ui_paint::ButtonKind;
  for (std::uint8_t state = 0; state < 3; ++state) {
    p.buttons[state] = ui_paint::Palette::button_colours(look, ButtonKind::Default, state);
    p.buttons[3 + state] = ui_paint::Palette::button_colours(look, ButtonKind::Danger, state);
  }
  return p;
}

HubPalette HubPalette::for_look(const ui_paint::Palette& look, bool dark) { return from_look(look, dark, look.accent); }

}  // namespace hub
