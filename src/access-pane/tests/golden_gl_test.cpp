// The golden picture docs/access-rows.png: the access option rows (a role
// menu, the two general-access cards, the picker's fixed choices and team
// rows) and avatar tiles at the row, member and page sizes, for the three
// size presets (columns S, M, L), light above and dark below.
#include <gtest/gtest.h>

#include <algorithm>

#include "access-core/sharing.hpp"
#include "access-pane/common.hpp"
#include "access-pane/option_rows.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "pane-metrics/access_metrics.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace access_pane;
using ui_paint::Rect;
using ui_paint::Rgba;

class AccessRowsGolden : public gpu_testing::GlDeviceTest {};

// Holds the people behind the picture. noor has a one-word name, so that tile shows one letter;
// ledger-bot from kTiles is not listed, so its face takes its label from the id text.
identity_core::Directory directory() {
  identity_core::Directory d;
  std::vector<identity_core::User> users;
  // Only the first entry spells out std::pair; the plain braces after it take their type from that
  // one, so it has to stay explicit.
  for (const auto& [email, name] : {std::pair{"maya@x", "Maya Lindqvist"}, {"jon@x", "Jon Okafor"},
                                    {"priya@x", "Priya Raman"}, {"noor@x", "noor"}}) {
    identity_core::User u;
    u.principal = identity_core::Principal::user(email);
    u.name = name;
    u.display = name;
    users.push_back(u);
  }
  d.apply(identity_core::directory_event::Users{users});
  return d;
}

// One preset's column, built once and painted.
struct Column {
  pane_metrics::AccessMetrics m;
  std::vector<RoleMenuEntry> roles;
  std::vector<ui_core::Label> role_labels;
  std::vector<OptionRow> cards;
  std::vector<OptionRow> choices;
  std::vector<InitialsRun> runs;  // per person tile, per size
};

// The order matters: build skips the first entry with subspan(1), so Admins gets a tile but no
// picker row. The ids 1 and 2 are the ones kTiles asks for.
const std::vector<access_core::Team> kTeams = {
    {"Admins", {access_core::Principal::user("maya@x")}, {}, 1, true, true, false},
    {"research", {access_core::Principal::user("maya@x"), access_core::Principal::user("jon@x")}, {}, 2, false, true, true},
    {"quant", {access_core::Principal::user("priya@x")}, {}, 3, false, true, true},
};
const std::vector<access_core::Principal> kTiles = {
    access_core::Principal::of_team(1), access_core::Principal::of_team(2), access_core::Principal::user("maya@x"),
    access_core::Principal::user("noor@x"), access_core::Principal::agent("ledger-bot")};

// Does the work that needs fonts, so that paint_column can draw without them. The builders append
// to the vector they are given, which lets c.choices hold the three fixed choices and then
// research at index 3 and quant at 4.
Column build(std::uint8_t size, const identity_core::Directory& dir) {
  auto& f = test_fonts();
  Column c;
  c.m = pane_metrics::AccessMetrics::preset(size);
  const RowFonts fonts{c.m.text.body_size, c.m.text.body_line, c.m.text.small_size, c.m.text.small_line};
  role_menu_entries(access_core::sharing::agent_texts("bot", "Ledger bot"), c.roles);
  for (const RoleMenuEntry& e : c.roles) {
    c.role_labels.push_back(ui_core::Label::make(e.label, c.m.text.body_size, c.m.text.body_line, f));
    // paint_column reads the label's buffer and line_height directly and has no fonts to lay it
    // out with, so it happens here.
    c.role_labels.back().layout(f);
  }
  c.role_labels.push_back(ui_core::Label::make("Remove access", c.m.text.body_size, c.m.text.body_line, f));
  c.role_labels.back().layout(f);
  // Repeats paint_column's sum for half a column, 500 wide with 12 between the halves; if one
  // changes alone, the cut texts no longer match the cards. With a pad_x of 20 it gives (500 - 40
  // - 12) / 2 = 224, and the card texts get 184.
  const float half = (500 - 2 * c.m.pad_x() - 12) / 2;
  general_access_cards(access_core::sharing::channel_texts("42", "desk").access_options, fonts, half - 40, f, c.cards);
  const std::vector<FixedChoice> fixed = {
      {"Just me", "Only you and the administrators", "lock"},
      {"A team\xE2\x80\xA6", "Everyone in the team you pick", "users"},
      {"Everyone in the organisation", "Anyone signed in can find it", "globe"}};
  fixed_choices(fixed, fonts, f, c.choices);
  team_rows(std::span(kTeams).subspan(1), fonts, f, c.choices);
  for (float side : {c.m.row_avatar, c.m.member_avatar, c.m.page_avatar})
    for (const auto& p : kTiles) {
      const AvatarFace face = avatar_face(p, kTeams, dir);
      const float s = initials_size(side);
      // The team tiles get a run too, although they show an icon: three sizes of five tiles make
      // fifteen runs, one for each step of paint_column's counter. For a side of 30 the size is 13
      // and the line height 15.6.
      c.runs.push_back(initials_run(initials_of(face.label), s, 1.2f * s, 600, f));
    }
  return c;
}

// Works from top to bottom and writes rectangles and states into the rows of c as it goes, which
// is why c is not const and why each theme has columns of its own.
void paint_column(ui_paint::UiPainter& p, Column& c, const ui_paint::Palette& pal, const identity_core::Directory& dir,
                  float x, float y) {
  const auto& m = c.m;
  const float w = 500;
  const Rgba heading = Rgba::from_linear(pal.heading);
  const float r = pal.radius > 0 ? pal.radius : 6;
  p.bordered_rounded_rect({x, y, w, 430}, 1, {r, r, r, r}, Rgba::from_linear(pal.border), Rgba::from_linear(pal.raised));
  float cy = y + m.pad_y();
  const float cx = x + m.pad_x();
  const float inner = w - 2 * m.pad_x();
  // The role menu: the kind's roles, then the dialog's removal entry.
  const float menu_w = 150;
  p.bordered_rounded_rect({cx, cy, menu_w, m.control_height * 4 + 8}, 1, {r, r, r, r}, Rgba::from_linear(pal.border),
                          Rgba::from_linear(pal.panel));
  for (std::size_t i = 0; i < c.role_labels.size(); ++i) {
    const Rect row{cx + 4, cy + 4 + float(i) * m.control_height, menu_w - 8, m.control_height};
    if (i == 1) p.fill_rounded_rect(row, {r, r, r, r}, Rgba::from_linear(pal.hover));
    const Rgba colour = i + 1 == c.role_labels.size() ? Rgba::from_linear(pal.attention) : heading;
    p.text(c.role_labels[i].buffer, row.x + 8, row.y + (row.height - c.role_labels[i].line_height) / 2, row, colour);
  }
  // The avatar tiles beside the menu: row, member and page sizes.
  std::size_t run = 0;
  float ty = cy;
  for (float side : {m.row_avatar, m.member_avatar, m.page_avatar}) {
    float tx = cx + menu_w + 16;
    for (const auto& who : kTiles) {
      const AvatarFace face = avatar_face(who, kTeams, dir);
      // run goes up once per tile and is not reset between sizes, so the loops must nest as in
      // build; another order would put one tile's initials on another.
      draw_avatar_tile(p, face, &c.runs[run++], {tx, ty, side, side},
                       TileStyle::from_palette(pal), 1);
      tx += side + m.gap();
    }
    ty += side + m.gap();
  }
  // ty has already passed the last line of tiles and its gap, so the cards start below whichever
  // reaches lower, the menu or the tiles.
  cy = std::max(cy + m.control_height * 4 + 8, ty) + m.pad_y();
  const float half = (inner - 12) / 2;
  // The general-access cards on the left, the organisation one selected;
  // the organisation text is cut to the card.
  float ly = cy;
  const float card_h = m.row_height + 4;
  const float radius = pal.radius > 0 ? pal.radius : 6;
  // Rounds the outer corners of a stack of n rows: with five rows, row 0 gets the top pair, row 4
  // the bottom pair and the others none. A single row would get all four.
  const auto corners = [&](std::size_t i, std::size_t n) {
    const float top = i == 0 ? radius : 0, bottom = i + 1 == n ? radius : 0;
    return ui_paint::Radii{top, top, bottom, bottom};
  };
  for (std::size_t i = 0; i < c.cards.size(); ++i) {
    OptionRow& row = c.cards[i];
    row.rect = {cx, ly, half, card_h};
    row.selected = i == 1;
    paint_option_row(p, row, corners(i, c.cards.size()), i > 0, pal, 1);
    ly += card_h;
  }
  // The picker's fixed choices and team rows on the right: one hovered, one
  // disabled, one selected.
  float ry = cy;
  for (std::size_t i = 0; i < c.choices.size(); ++i) {
    OptionRow& row = c.choices[i];
    row.rect = {cx + half + 12, ry, half, m.row_height};
    // By the order built, the hovered row is the team choice, the disabled one the whole
    // organisation and the selected one the research team.
    row.hovered = i == 1;
    row.enabled = i != 2;
    row.selected = i == 3;
    paint_option_row(p, row, corners(i, c.choices.size()), i > 0, pal, 1);
    ry += m.row_height;
  }
}

TEST_F(AccessRowsGolden, RowsAndTilesAtThreeSizesLightAndDark) {
  const identity_core::Directory dir = directory();
  const ui_paint::Palette light = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Palette dark = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  std::vector<Column> columns_light, columns_dark;
  for (std::uint8_t s = 0; s < 3; ++s) {
    columns_light.push_back(build(s, dir));
    columns_dark.push_back(build(s, dir));
  }
  ui_paint_testing::RenderOptions options;
  options.clear = light.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
    // The bands go first, since later drawing covers them. The dark one also hides the light clear
    // colour in the lower half.
    p.fill_rect({0, 0, 1600, 450}, Rgba::from_linear(light.panel));
    p.fill_rect({0, 450, 1600, 450}, Rgba::from_linear(dark.panel));
    for (std::size_t i = 0; i < 3; ++i) {
      // Columns start at 25, 550 and 1075 and are 500 wide, so the last ends at 1575 of 1600. At
      // 430 high they end at 440 and 890, inside their bands.
      const float x = 25 + float(i) * 525;
      paint_column(p, columns_light[i], light, dir, x, 10);
      paint_column(p, columns_dark[i], dark, dir, x, 460);
    }
  }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("access-rows.png"));
}

}  // namespace
