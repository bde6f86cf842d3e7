/*
 * Resolves a principal into an avatar face and draws it as a tile, next to small text helpers for
 * the panes. avatar_face gathers what is to be shown and TileStyle the colours; both painters then
 * choose in the same order: team icon, photo, initials. paint_avatar_tile records into a paint
 * list and lets it centre the text, while draw_avatar_tile paints directly and needs initials
 * already shaped by initials_run.
 */
#include "access-pane/common.hpp"

#include <algorithm>
#include <cmath>

#include "ui-core/layout.hpp"

namespace access_pane {

using ui_paint::Rect;
using ui_paint::Rgba;

AvatarFace avatar_face(const access_core::Principal& principal, std::span<const access_core::Team> teams,
                       const identity_core::Directory& directory) {
  AvatarFace face;
  if (principal.is_team()) {
    face.team = true;
    // A team that is not in the given list gets the ordinary team icon, as only a listed one can
    // be known as the administrators'.
    face.admins = std::any_of(teams.begin(), teams.end(),
                              [&](const access_core::Team& t) { return t.id == principal.team && t.admins; });
    // Key, label and initials stay at their defaults for a team, so painters must test face.team
    // before using them.
    return face;
  }
  face.key = principal.key();
  const identity_core::Principal person = principal.person();
  const auto entry = directory.entry(person);
  // Any photo state other than Present, or a person without a directory entry, falls back to
  // initials.
  face.has_image = entry && entry->photo == identity_core::PhotoState::Present;
  face.label = directory.display_name(person);
  face.initials = initials_of(face.label);
  return face;
}

TileStyle TileStyle::from_palette(const ui_paint::Palette& palette) {
  TileStyle s;
  s.team = Rgba::from_linear(palette.accent);
  s.backgrounds = palette.series;
  // Opaque base colours leave the fading to the painters' alpha argument alone.
  for (Rgba& c : s.backgrounds) c.a = 1;
  s.initials = palette.on_series;
  s.initials.a = 1;
  return s;
}

// 42% of the side, rounded, but at least 8: a side of 32 gives 13, a side of 16 gives 7 and is
// raised to 8.
float initials_size(float side) { return std::max(8.f, std::round(0.42f * side)); }

namespace {

Rgba faded(Rgba c, float alpha) {
  c.a *= alpha;
  return c;
}

ui_paint::Radii corners(float side) {
  const float r = side / 3;
  return {r, r, r, r};
}

// The inset is 22% of the width on each side: a 50 by 50 tile gives 11, so the icon is 28 by 28.
// The height uses the same inset and stops at zero for a very flat tile.
Rect icon_rect(Rect tile) {
  const float inset = 0.22f * tile.width;
  return {tile.x + inset, tile.y + inset, std::max(0.f, tile.width - 2 * inset), std::max(0.f, tile.height - 2 * inset)};
}

std::size_t bucket_of(const access_core::PersonKey& key) {
  // The result indexes TileStyle::backgrounds, so the bucket count here has to fit the number of
  // series colours.
  return static_cast<std::size_t>(identity_core::AvatarKey::bucket(key.principal(), 6));
}

}  // namespace

void paint_avatar_tile(ui_paint::PaintList& list, const AvatarFace& face, Rect tile, const TileStyle& style,
                       float alpha) {
  const float s = tile.width;
  if (face.team) {
    // The tint is the icon's colour at 18%: with alpha 0.5 the ground gets 0.09 and the icon 0.5.
    list.fill_rounded_rect(tile, corners(s), faded(style.team, 0.18f * alpha));
    list.icon(face.admins ? "shield" : "users", icon_rect(tile), faded(style.team, alpha));
    return;
  }
  list.fill_rounded_rect(tile, corners(s), faded(style.backgrounds[bucket_of(face.key)], alpha));
  if (face.has_image) {
    list.image(face.key.hash(), tile, s / 3);
    return;
  }
  const float f = initials_size(s);
  if (!face.initials.empty()) {
    list.text_centred(0, std::string_view(face.initials), tile, faded(style.initials, alpha), f, 1.2f * f);
  } else {
    // A face whose initials were left empty gets them from its label at paint time.
    list.text_centred(0, initials_of(face.label), tile, faded(style.initials, alpha), f, 1.2f * f);
  }
}

void draw_avatar_tile(ui_paint::Paint& painter, const AvatarFace& face, const InitialsRun* initials, Rect tile,
                      const TileStyle& style, float alpha) {
  const float s = tile.width;
  if (face.team) {
    painter.fill_rounded_rect(tile, corners(s), faded(style.team, 0.18f * alpha));
    painter.icon(face.admins ? "shield" : "users", icon_rect(tile), tile, faded(style.team, alpha));
    return;
  }
  painter.fill_rounded_rect(tile, corners(s), faded(style.backgrounds[bucket_of(face.key)], alpha));
  if (face.has_image) {
    painter.image(face.key.hash(), tile, tile, s / 3, alpha);
    return;
  }
  // Without a shaped run only the coloured ground is drawn.
  if (!initials) return;
  // Centred by the run's own measured size, with no scaling to the tile: a run 14 wide in a tile
  // of 32 starts 9 in.
  const float x = tile.x + (s - initials->width) / 2;
  const float y = tile.y + (s - initials->height) / 2;
  painter.text(initials->buffer, x, y, tile, faded(style.initials, alpha));
}

std::string initials_of(std::string_view text) { return ui_core::initials(text); }

InitialsRun initials_run(std::string_view text, float size, float line_height, std::uint16_t weight,
                         text_engine::FontSystem& fonts) {
  InitialsRun run;
  run.buffer.set_metrics({size, line_height});
  run.buffer.set_wrap(text_engine::Wrap::None);
  // With wrapping off, the very large width keeps the initials on one line, so the first layout
  // run measures them all.
  run.buffer.set_width(10000.f);
  text_engine::Attrs attrs;
  attrs.weight = weight;
  run.buffer.set_text(text, attrs);
  run.buffer.shape(fonts);
  const auto runs = run.buffer.layout_runs();
  // Text that yields no run has width 0 but keeps the asked line height, so centring still works.
  run.width = runs.empty() ? 0.f : runs.front().line_w;
  run.height = runs.empty() ? line_height : runs.front().line_height;
  return run;
}

std::vector<std::string> wrap_lines(std::string_view text, float size, float line_height, float max_width,
                                    text_engine::FontSystem& fonts) {
  return ui_core::text::wrap_lines(text, size, line_height, max_width, fonts, ui_core::text::BlankText::EmptyLines);
}

ui_core::Label label_with_max_width(std::string_view text, float size, float line_height, float max_width,
                                    text_engine::FontSystem& fonts) {
  ui_core::Label label = ui_core::Label::make(std::string(text), size, line_height, fonts);
  // The limit is set after make, so the layout must run again for it to take effect.
  label.max_width = max_width;
  label.layout(fonts);
  return label;
}

}  // namespace access_pane
