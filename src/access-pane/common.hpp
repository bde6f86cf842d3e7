#pragma once
// The access panes' shared helpers: avatar tiles (a team's icon on a tinted
// square, a person's photo, or a person's initials on a coloured square) in
// both painting styles, recorded into a grid's paint list or drawn at once,
// the initials and their shaped run, and paragraph wrapping and cutting.
//
// Frame thread only, inside the panes' rebuild and paint steps. Initials are
// shaped in rebuilds (`initials_run`), never in the immediate paint path.
// The initials, the word wrapping and the avatar colour buckets are the
// toolkit's and the directory's own; these only apply them.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "access-core/model.hpp"
#include "identity-core/directory.hpp"
#include "text-engine/buffer.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/paint_list.hpp"
#include "ui-paint/palette.hpp"

namespace access_pane {

// What a tile needs to know of a principal.
struct AvatarFace {
  bool team = false;
  bool admins = false;  // teams: the listed team has its admins flag
  access_core::PersonKey key;  // persons
  std::string label;
  bool has_image = false;  // the directory's entry for the whole key has its photo loaded
  // The label's initials, made once with the face so that recording a tile
  // into a paint list each frame makes none (empty: made when recorded).
  std::string initials;
};

AvatarFace avatar_face(const access_core::Principal& principal, std::span<const access_core::Team> teams,
                       const identity_core::Directory& directory);

// The tile colours of a look: the team colour (accent), six distinct avatar
// backgrounds (the palette's series) and the initials colour.
struct TileStyle {
  ui_paint::Rgba team;
  std::array<ui_paint::Rgba, 6> backgrounds;
  ui_paint::Rgba initials;
  static TileStyle from_palette(const ui_paint::Palette& palette);
};

// A shaped initials run, ready to draw.
struct InitialsRun {
  text_engine::Buffer buffer{text_engine::Metrics{}};
  float width = 0;
  float height = 0;
};

// The tile's initials font size for a side: max(8, round(0.42 × side)).
float initials_size(float side);

// Records a tile; the initials are shaped when the list is replayed, and a
// photo is recorded unfaded (the list's image carries no alpha).
void paint_avatar_tile(ui_paint::PaintList& list, const AvatarFace& face, ui_paint::Rect tile, const TileStyle& style,
                       float alpha);
// Draws a tile at once; initials only when a run is given.
void draw_avatar_tile(ui_paint::Paint& painter, const AvatarFace& face, const InitialsRun* initials,
                      ui_paint::Rect tile, const TileStyle& style, float alpha);

std::string initials_of(std::string_view text);
InitialsRun initials_run(std::string_view text, float size, float line_height, std::uint16_t weight,
                         text_engine::FontSystem& fonts);
// Paragraph wrapping: every piece between line feeds wraps on its own, and
// an empty piece (a blank text included) gives one empty line.
std::vector<std::string> wrap_lines(std::string_view text, float size, float line_height, float max_width,
                                    text_engine::FontSystem& fonts);
ui_core::Label label_with_max_width(std::string_view text, float size, float line_height, float max_width,
                                    text_engine::FontSystem& fonts);

}  // namespace access_pane
