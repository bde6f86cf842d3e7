// The share dialog's grant rows in the grid: the row painter (avatar, the
// read-only role or "Custom", the via text, the name over its second line)
// and the prepare step that lays the grid out and records its rows. The
// role chips, remove buttons and carets are drawn over the grid's replay
// (share_paint.cpp), since they follow the pointer.
#include <algorithm>
#include <memory>

#include "access-pane/share_dialog.hpp"
#include "table-ui/palette_style.hpp"
#include "wire-pane/common.hpp"

namespace access_pane {

namespace {

namespace wc = wire_pane::common;

// A row's texts each have a font slot of their own (the grid caches shaped
// texts by slot; slot 0 is the avatar's initials).
constexpr std::uint8_t kNameSlot = 2, kSecondSlot = 4, kRoleSlot = 6, kViaSlot = 8;

ui_paint::Rgba row_alpha(ui_paint::Rgba c, float a) {
  c.a *= a;
  return c;
}

}  // namespace

bool operator==(const ShareRowStyle& a, const ShareRowStyle& b) {
  return a.text == b.text && a.secondary == b.secondary && a.muted == b.muted && a.refused == b.refused &&
         a.tiles.team == b.tiles.team &&
         a.tiles.backgrounds == b.tiles.backgrounds && a.tiles.initials == b.tiles.initials;
}

void GrantRowPainter::paint(const table::CellContext& cell, Rect c, ui_paint::PaintList& list) {
  using namespace share_size;
  if (cell.tree == nullptr || cell.node == 0 || cell.tree->is_group(cell.node)) return;
  const GrantRow& r = static_cast<const table::Tree<GrantRow>&>(*cell.tree).row(cell.node);
  const ShareRowStyle& s = style_;
  const float a = r.pending ? 0.5f : 1.f;
  const float side = r.via_team ? kMemberAvatar : kAvatar;
  const float ax = r.via_team ? c.x + kContentMargin + kAvatar + kSmallGap : c.x + kContentMargin + kCaretColumn + kSmallGap;
  paint_avatar_tile(list, r.face, {ax, c.y + (c.height - side) / 2, side, side}, s.tiles, a);
  const float right = c.x + c.width - kContentMargin - kChipWidth;
  const Rect chip{right + 6, c.y + (c.height - kButtonHeight) / 2, kChipWidth - 6, kButtonHeight};
  if (r.custom_role)
    list.text_sized(kRoleSlot, "Custom", chip, 1, row_alpha(s.muted, a), kPrimarySize, kPrimaryLine);
  else if (!r.role_editable && r.role_text)
    list.text_sized(kRoleSlot, *r.role_text, chip, 1, row_alpha(s.muted, a), kPrimarySize, kPrimaryLine);
  float limit = (r.removable ? right - c.height : right) - kSmallGap;
  if (r.via_text) {
    list.text_sized(kViaSlot, *r.via_text, {limit - r.via_width + 8, c.y, r.via_width - 8, c.height}, 1,
                    row_alpha(s.secondary, a), kPrimarySize, kPrimaryLine);
    limit -= r.via_width + kSmallGap;
  }
  const float x = ax + side + kSmallGap;
  const float w = std::max(0.f, limit - x);
  const float top = c.y + (c.height - kPrimaryLine - kSecondaryLine) / 2;
  list.text_sized(kNameSlot, r.is_me ? r.name + " (you)" : r.name, {x, top, w, kPrimaryLine}, 1, row_alpha(s.text, a),
                  kPrimarySize, kPrimaryLine);
  const std::string second = r.pending ? std::string(kSavingGrant) : r.refused ? std::string(kNotAdded) : r.secondary;
  list.text_sized(kSecondSlot, second, {x, top + kPrimaryLine, w, kSecondaryLine}, 1,
                  row_alpha(r.refused ? s.refused : s.secondary, a), kSecondarySize, kSecondaryLine);
}

void ShareDialog::prepare(FontSystem& fonts, const ui_paint::Palette& palette, float scale) {
  ShareRowStyle style;
  style.text = wc::argb(palette.text_strong);
  style.secondary = wc::argb(wc::legible_faint(palette, palette.raised));
  style.muted = wc::argb(palette.text_muted);
  style.refused = wc::argb(palette.danger);
  style.tiles = TileStyle::from_palette(palette);
  if (!row_style_ || !(*row_style_ == style)) {
    grid.painters[table::kTreePainter] = std::make_unique<GrantRowPainter>(style);
    grid_style_ = table_ui::palette_grid_style(palette, palette.raised, palette.raised);
    row_style_ = style;
    grid_memo_.valid = false;
  }
  grid.rect = list_rect_;
  grid.tree_column_width = list_rect_.width;
  grid.row_height = share_size::kRowHeight;
  grid.pixel_scale = scale;
  grid.ensure_rows();
  grid.scroll_y.clamp();
  const GridMemo now{true, grid_model_, grid.view.generation(), list_rect_, scale, grid.scroll_y.offset};
  const GridMemo& was = grid_memo_;
  const bool same = was.valid && was.model == now.model && was.view == now.view && was.rect == now.rect &&
                    was.scale == now.scale && was.scroll == now.scroll;
  if (!same) {
    grid.paint(fonts, grid_style_, scale);
    compute_zones();
    grid_memo_ = now;
  }
  // A moving grid records every frame, and once more after it stops: the
  // tick that ends a movement still changed what the rows show.
  if (grid_moving_) grid_memo_.valid = false;
}

}  // namespace access_pane
