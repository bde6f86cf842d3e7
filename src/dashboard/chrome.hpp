#pragma once
// The records of the viewer's chrome: the rail of launcher entries along the
// left edge, the top bar's clocks, connection dot and caption buttons, the
// signed-in person's avatar and the hover tip.
//
// Plain values owned by the viewer on the frame thread. The layouts here are
// pure functions of their inputs, so painting and hit-testing share them and
// always agree on what was drawn.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render-core/mesh.hpp"
#include "ui-core/icon_strip.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/rect.hpp"
#include "ui-paint/theme.hpp"

namespace ui_icons {
class IconSet;
}
namespace window_loop {
struct TitlebarButton;
}
namespace ui_paint {
class UiPainter;
}

namespace dashboard {

// ---- Rail entries ------------------------------------------------------------

enum class RailKind : std::uint8_t { Row = 0, Action = 1, Tile = 2, Square = 3, Separator = 4 };
enum class RailGroup : std::uint8_t { Top = 0, Middle = 1, Bottom = 2 };

struct RailItem {
  std::string label;  // shown with the entry and used as its tip
  std::string icon;   // icon name; may be empty
  RailKind kind = RailKind::Row;
  RailGroup group = RailGroup::Top;
  friend bool operator==(const RailItem&, const RailItem&) = default;
};

// An entry as placed for painting and hit-testing.
struct RailSlot {
  std::string_view label, icon;
  RailKind kind = RailKind::Row;
  RailGroup group = RailGroup::Top;
  ui_paint::Rect rect;
  float label_width = 0;
  bool enabled = false;
  bool current = false;
};

// How the rail's entries fit its height: as designed; compact (the labels
// of tiles left off, a smaller step); or compact with an overflow entry that
// holds the entries that still do not fit, in their order.
enum class RailFit : std::uint8_t { Full = 0, Compact = 1, Overflow = 2 };

// The overflow entry's label (its hover tip) and icon. In the hover, press
// and click state it is the entry one past the last (its index is the
// number of entries).
inline constexpr std::string_view kRailMoreLabel = "More";
inline constexpr std::string_view kRailMoreIcon = "dots-three";

struct RailLayout {
  std::vector<ui_paint::Rect> rects;  // one per entry, in entry order
  float middle_top = 0;               // top of the region the Middle group is centred in
  float middle_start = 0;             // where the Middle group begins
  RailFit fit = RailFit::Full;
  // The overflow entry, last of the Middle group (Overflow only, and only
  // when the rail has room for it).
  std::optional<ui_paint::Rect> more;
  // The entries the rail does not draw, in entry order: the overflow entry
  // holds them. Their rects are empty, at the overflow entry.
  std::vector<std::size_t> hidden;
  // Whether the wordmark stands above the Middle group: only where it fits
  // whole, 16 below the region's top and 8 above the group.
  bool wordmark = false;
  // Whether the avatar stands at the rail's foot: not where it would reach
  // up into the mark's header.
  bool avatar = true;

  bool shown(std::size_t index) const;
  // Whether an entry's label is drawn (tiles, and actions with an icon, lose
  // theirs in the compact fits).
  bool labelled(RailKind kind, bool has_icon) const;
};

// ---- Clocks and the hover tip ---------------------------------------------------

struct ClockLayout {
  std::vector<ui_paint::Rect> rects;  // per placed clock: label, then time
  bool has_divider = false;
  float divider_x = 0;
  float left = 0;           // the leftmost placed clock, or the right limit
  std::uint8_t labels = 2;  // 0 long labels, 1 short labels, 2 nothing placed
  float right_limit = 0;    // where the connection dot stands
  float text_y = 0;         // the text row
};

enum class TipKind : std::uint8_t { Rail = 0, Connection = 1, Identity = 2, Clock = 3 };

struct TipTarget {
  std::optional<TipKind> kind;
  std::size_t index = 0;
  ui_paint::Rect rect;
  friend bool operator==(const TipTarget&, const TipTarget&) = default;
};

struct TipCache {
  std::optional<TipKind> kind;
  std::size_t index = 0;
  std::string text;
  float width = 0;
};

// ---- Identity and title -------------------------------------------------------------

struct Identity {
  std::string id, display;
  friend bool operator==(const Identity&, const Identity&) = default;
};

// Where the render side draws the identity avatar's picture.
struct AvatarSlot {
  std::uint64_t key_hash = 0;
  ui_paint::Rect rect;
  std::int32_t px = 0;
  float radius = 12.0f;
  bool has_image = false;
  friend bool operator==(const AvatarSlot&, const AvatarSlot&) = default;
};

// The open dashboard's name as last measured: its font size and its whole
// width ceil(width) + 1 at weight 500.
struct TitleCache {
  std::string text;
  float font = 0;
  float width = 0;
};

// The last fitted title: the room it was fitted into and the text chosen
// (empty: nothing fits), so an unchanged title is not reshaped every frame.
struct FittedTitle {
  std::string name;
  float font = 0;
  float room = -1;
  std::string text;
};

// ---- Colours ------------------------------------------------------------------------------

// The chrome's colours, taken from theme slots: linear RGBA unless packed
// (0xAARRGGBB) or byte colours.
struct ChromeColours {
  ui_paint::Linear bar_bg{}, bar_bg_alt{}, stage_bg_ref{}, surface{};
  ui_paint::Linear rail_bg{}, rail_fill{}, divider{}, divider_soft{};
  ui_paint::Linear accent{}, accent_fill{}, mark{}, tip_border{};
  std::array<ui_paint::Rgba, 6> avatar_colours{};
  ui_paint::Rgba avatar_text{};
  std::uint32_t text = 0;
  float corner_radius = 8;
  std::uint32_t clock_time = 0, clock_time_hi = 0, muted = 0, muted_alt = 0;
  std::uint32_t status_online = 0, status_reconnecting = 0, status_signed_out = 0;
  float wordmark_mix = 0.55f;

  static ChromeColours from_theme(const ui_paint::Theme& theme);
};

// The rail's colours of one state: a fill and an icon and text colour.
struct StateColours {
  ui_paint::Linear fill{};
  ui_paint::Linear ink{};
};

// 0 normal, 1 hovered, 2 pressed; a dark or a light rail. `text` is the
// packed text colour that a dark rail's ink takes.
StateColours rail_state_colours(bool dark, std::uint8_t state, std::uint32_t text);

// ---- Caption buttons -------------------------------------------------------------------

// The window's caption buttons at the right end of the top bar: the
// toolkit's icon strip (right-aligned 34 x 26 buttons 4 apart, 16 px icons,
// 8 px from the bar's right end), the same row the application's own title
// bar shows before the viewer draws its first frame, so the buttons do not
// jump when the viewer takes over. The strip lays the buttons out, hit-tests
// them, keeps their hover and press and paints itself in the chrome's
// normal, hovered and pressed colours.
struct CaptionStrip : ui_core::IconStrip {
  explicit CaptionStrip(std::vector<ui_core::IconStripItem> items_ = {}) : IconStrip(std::move(items_)) {}

  // One button per title-bar entry, in their order (so a button's index is
  // its entry's): the entry's icon, and its alternate (the maximise
  // button's restore look) shown while `use_alt` is set.
  static CaptionStrip from_buttons(std::span<const window_loop::TitlebarButton> buttons);
  std::size_t count() const { return items.size(); }
  // The hovered button, if any.
  std::optional<std::size_t> hovered() const;
  // Drops every hover and press mark.
  void clear_pointer();
  // The strip's width: n buttons, n - 1 gaps and the margin; 0 without buttons.
  float width() const;
  // The button released on when it is the pressed one.
  std::optional<std::size_t> release(ui_paint::Rect bar, float x, float y);
};

// ---- Kept icon vertices ---------------------------------------------------------------

// The chrome's placed icon vertices, kept from frame to frame. The chrome is
// recorded again every frame, but its icons rarely move or change colour:
// a draw whose icon, rect, colour and mesh alpha are bit for bit those of a
// kept one appends the kept points with the key's colour (one pass, as a
// placing ends) instead of placing every point again. An icon's vertices
// differ only by their position (the rest is the key's colour at the mesh's
// alpha), so an entry keeps the placed points, 8 bytes a vertex instead of
// the 56 of a vertex, and a hit appends exactly what placing would: a hit
// and a miss draw the same pixels. Owned by the viewer on the frame thread;
// bounded (a flood of distinct placements starts over).
class IconVertexCache {
 public:
  static constexpr std::size_t kMaxEntries = 128;

  // As `draw_icon`: the icon fitted into `rect`; an icon not inside `clip`
  // takes the set's clipping path and is not kept.
  void draw(render_core::Mesh& mesh, const ui_icons::IconSet& icons, std::string_view name, ui_paint::Rect rect,
            ui_paint::Rect clip, render_core::Mesh::Colour colour);
  // As `UiPainter::icon` on `painter`: `rect` and `clip` taken to its
  // target coordinates, the clip cut to the painter's own, into its mesh.
  void draw(ui_paint::UiPainter& painter, std::string_view name, ui_paint::Rect rect, ui_paint::Rect clip,
            ui_paint::Rgba colour);
  // The icon turned a quarter turn clockwise, its normalised units spanning
  // `side`, placed at (x, y) (the rail's wordmark).
  void draw_rotated(render_core::Mesh& mesh, const ui_icons::IconSet& icons, std::string_view name, float x, float y,
                    float side, render_core::Mesh::Colour colour);

  std::size_t size() const { return entries_.size(); }
  // The bytes the entries hold for their vertices: one placed point each.
  std::size_t kept_bytes() const {
    std::size_t n = 0;
    for (const Entry& e : entries_) n += e.points.capacity() * sizeof(render_core::Point);
    return n;
  }
  // Draws that had to place their points (kept or not).
  std::uint64_t misses() const { return misses_; }

 private:
  struct Key {
    const void* icon = nullptr;  // the set's mesh of the icon
    std::uint32_t rotated = 0;
    float place[4]{};  // rect x, y, width, height; or x, y, side, 0
    float colour[4]{};
    float alpha = 1;
  };
  struct Entry {
    Key key;
    std::vector<render_core::Point> points;  // placed, in target coordinates
  };
  // The kept entry of `key`, or null; `cursor_` starts the search where the
  // last hit ended, since a frame draws its icons in the same order.
  const Entry* find(const Key& key);
  // Appends the points placed in `scratch_` and keeps them.
  void place_and_keep(render_core::Mesh& mesh, const Key& key, render_core::Mesh::Colour colour);

  std::vector<Entry> entries_;
  std::size_t cursor_ = 0;
  std::uint64_t misses_ = 0;
  std::vector<render_core::Point> scratch_;
};

// ---- Pure helpers ------------------------------------------------------------------------

// Height of an entry in the rail column.
// The icon fitted into `rect` as `IconSet::draw` places it, through the
// caller's point list: a frame that draws the same icons again allocates
// nothing (an icon that needs clipping takes the set's own path).
void draw_icon(render_core::Mesh& mesh, const ui_icons::IconSet& icons, std::string_view name, ui_paint::Rect rect,
               ui_paint::Rect clip, render_core::Mesh::Colour colour, std::vector<render_core::Point>& scratch);

float rail_entry_height(RailKind kind, bool has_icon, float rail_row, float tile_box_h, float tile_line,
                        float square_size);

// The exact sRGB curve of a byte colour channel value in 0..1.
float srgb_to_linear_exact(float c);
// Contrast (lighter + 0.05) / (darker + 0.05) of two linear colours.
float contrast_of(const ui_paint::Linear& a, const ui_paint::Linear& b);
// v × scale rounded to a whole number and divided again; v when scale <= 0.
float snap_px(float v, float scale);

// The longest prefix of `name` (whole UTF-8 characters) that, followed by
// "…", measures at most `room` by `measure`; the whole name when it fits;
// empty when not even one character fits.
// `measure` gives ceil(width) + 1 of a text at the title font, weight 500.
std::string fit_title_text(std::string_view name, float whole_width, float room,
                           const std::function<float(std::string_view)>& measure);

// "{display} · {id}", or the display alone when the two are equal.
std::string identity_tip(const Identity& identity);

}  // namespace dashboard
