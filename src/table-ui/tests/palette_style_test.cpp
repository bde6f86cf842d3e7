// The grid style's variants in the toolkit palette.
#include <gtest/gtest.h>

#include "table-ui/palette_style.hpp"
#include "ui-paint/theme.hpp"

namespace {

using table::colour::from_linear;

table::LinearColour lin(const ui_paint::Linear& c) { return {c[0], c[1], c[2], c[3]}; }

TEST(PaletteGridStyle, AccentVariantBandsTheHeaderAndLiftsTheSelection) {
  const ui_paint::Palette p = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const table::TableStyle plain = table_ui::palette_grid_style(p, p.sunken, p.sunken);
  const table::TableStyle accent = table_ui::palette_grid_accent(plain, p, p.sunken, p.sunken);
  EXPECT_EQ(accent.header_fill, from_linear(lin(p.accent_soft)));
  EXPECT_NE(accent.selection, plain.selection);
  EXPECT_NE(accent.selection, accent.surface);
  EXPECT_EQ(accent.text, plain.text) << "only the accent's fields change";
}

TEST(PaletteGridStyle, AccentVariantKeepsASelectionThatWouldBeTheSurface) {
  // A raised colour no brighter than the soft accent: the lift falls back to
  // the surface the grid is drawn on, where a selected row would not show.
  ui_paint::Palette p = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  p.raised = {0.0f, 0.0f, 0.0f, 1.0f};
  p.accent_soft = {0.3f, 0.3f, 0.4f, 1.0f};
  const table::TableStyle plain = table_ui::palette_grid_style(p, p.panel, p.panel);
  const table::TableStyle lifted =
      table::TableStyle::with_accent(plain, table_ui::grid_palette(p, p.panel, p.panel));
  ASSERT_EQ(lifted.selection, lifted.surface);
  const table::TableStyle accent = table_ui::palette_grid_accent(plain, p, p.panel, p.panel);
  EXPECT_EQ(accent.selection, plain.selection);
  EXPECT_EQ(accent.header_fill, lifted.header_fill);
}

TEST(PaletteGridStyle, ContrastVariantDrawsRowLinesThatReadOnTheGround) {
  ui_paint::Palette p = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  p.divider = {0.5f, 0.5f, 0.5f, 1.0f};
  p.border_strong = {0.1f, 0.1f, 0.1f, 1.0f};
  struct Case {
    ui_paint::Linear ground;
    ui_paint::Linear line;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f, 1.0f}, p.border_strong},  // the divider vanishes on its own colour
      {{1.0f, 1.0f, 1.0f, 1.0f}, p.divider},
  };
  for (const auto& c : cases) {
    const table::TableStyle s = table_ui::palette_grid_contrast(p, p.raised, p.panel, c.ground);
    EXPECT_EQ(s.line, from_linear(lin(c.line))) << c.ground[0];
  }
}

}  // namespace
