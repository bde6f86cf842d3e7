// The share dialog's shaped texts and painting.
//
// Sections: shaped texts · paint · the suggestion list · the role menu
//
// Every text is shaped in `shape_texts` (from the layout step) when what it
// shows changed; painting only draws the buffers. Every colour's alpha is
// multiplied by the frame's eased fade, so while the frame fades out
// everything keeps its last state and only the alpha falls.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "access-pane/share_dialog.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/label_list.hpp"
#include "ui-paint/button.hpp"
#include "wire-pane/common.hpp"

namespace access_pane {

namespace wc = wire_pane::common;
using ui_paint::Rgba;

namespace {

// No call in these functions passes a width, so each text is shaped against an infinite one and is
// cut only by the clip rectangle handed over when it is painted.
ui_core::Label text_label(std::string_view text, float size, float line, FontSystem& fonts, std::uint16_t weight = 400,
                          float max_width = std::numeric_limits<float>::infinity()) {
  return wc::label(text, size, line, fonts, weight, max_width);
}

ui_paint::Radii round(float r) { return {r, r, r, r}; }

}  // namespace

// ---- shaped texts -----------------------------------------------------------------------------

void ShareDialog::shape_texts(FontSystem& fonts) {
  using namespace share_size;
  // `placeholder_` stands for the whole group of fixed texts: once it holds text, none of them is
  // shaped again. A new fixed label belongs inside this block.
  if (placeholder_.text.empty()) {
    who_ = text_label("WHO HAS ACCESS", 12, 16, fonts, 600);
    general_ = text_label("GENERAL ACCESS", 12, 16, fonts, 600);
    done_ = text_label("Done", kPrimarySize, kPrimaryLine, fonts);
    add_ = text_label("Add", kPrimarySize, kPrimaryLine, fonts);
    no_matches_ = text_label("No matches", kSecondarySize, kSecondaryLine, fonts);
    keep_typing_ = text_label("Keep typing to narrow down\xE2\x80\xA6", kSecondarySize, kSecondaryLine, fonts);
    placeholder_ = text_label("Add people and teams", kPrimarySize, kPrimaryLine, fonts);
    open_team_ = text_label("Open team", kPrimarySize, kPrimaryLine, fonts);
    loading_label_ = text_label(kLoadingAccess, kSecondarySize, kSecondaryLine, fonts);
  }
  if (texts_stale_) {
    texts_stale_ = false;
    // `row_texts_` runs parallel to `rows_`. Every row gets an entry, even one without a role
    // label, because painting uses one index for both.
    row_texts_.clear();
    for (const GrantRow& r : rows_) {
      RowTexts t;
      // Only a role that can be changed is shaped here, for its chip. A read-only role is drawn by
      // the grid's row painter and needs no label.
      if (r.role_editable && r.role_text) t.role = text_label(*r.role_text, kPrimarySize, kPrimaryLine, fonts);
      row_texts_.push_back(std::move(t));
    }
    const ui_core::LabelSize secondary{kSecondarySize, kSecondaryLine};
    note_labels_ = ui_core::labels_for_texts(note_lines_, secondary, fonts);
    empty_labels_ = ui_core::labels_for_texts(empty_lines_, secondary, fonts);
    // Cleared before the test, so a note that has gone leaves no lines behind. The admins line and
    // the notice below are reset first for the same reason.
    team_note_labels_.clear();
    if (note_) team_note_labels_ = ui_core::labels_for_texts(note_->lines, secondary, fonts);
    admins_label_.reset();
    if (admins_) admins_label_ = text_label(*admins_, kSecondarySize, kSecondaryLine, fonts);
    notice_label_.reset();
    if (notice_) notice_label_ = text_label(*notice_, kSecondarySize, kSecondaryLine, fonts);
    menu_labels_.clear();
    float widest = 0;
    for (const RoleMenuEntry& e : menu_.items) {
      menu_labels_.push_back(text_label(e.label, kPrimarySize, kPrimaryLine, fonts));
      widest = std::max(widest, ui_paint::buffer_width(menu_labels_.back().buffer));
    }
    // As wide as the chip, or as "Remove access" and the check mark need.
    if (!menu_.items.empty())
      menu_.metrics.content_width = std::max(kChipWidth - 2 * menu_.metrics.pad_x, 12 + widest + 8 + 14 + 12);
  }
  // A flag of its own lets new suggestions be shaped without touching the grant rows' labels, and
  // the other way round.
  if (candidates_stale_) {
    candidates_stale_ = false;
    candidate_texts_.clear();
    // Only rows the list can show are shaped: it never shows more than six,
    // and a search over a large directory may suggest thousands.
    const std::size_t shaped = std::min<std::size_t>(candidate_rows_.size(), kMaxSuggestions);
    for (std::size_t i = 0; i < shaped; ++i) {
      const CandidateRow& r = candidate_rows_[i];
      CandidateTexts c;
      // Initials are shaped only for a person without an image. For other faces the optional stays
      // empty, and painting passes a null pointer in its place.
      if (!r.face.team && !r.face.has_image) {
        const float s = initials_size(kAvatar);
        c.initials = initials_run(initials_of(r.face.label), s, 1.2f * s, 600, fonts);
      }
      c.name = text_label(r.name, kPrimarySize, kPrimaryLine, fonts, 500);
      c.secondary = text_label(r.secondary, kSecondarySize, kSecondaryLine, fonts);
      candidate_texts_.push_back(std::move(c));
    }
  }
}

}  // namespace access_pane

// ---- paint ------------------------------------------------------------------------------------

namespace access_pane {

// Layers go down from back to front, so the order of the steps decides what covers what. The
// rectangles and labels are taken as layout, `prepare` and `shape_texts` left them; nothing is
// measured again except the "Add" caption's width.
void ShareDialog::paint(ui_paint::Paint& painter, const ui_paint::Palette& palette) {
  using namespace share_size;
  if (frame.hidden()) return;
  const float t = std::clamp(frame.fade, 0.f, 1.f);
  // A smoothstep: it starts and ends gently and keeps 0, 0.5 and 1 in place. A fade of 0.25 gives
  // 2.5 * 0.0625, about 0.16.
  const float e = (3 - 2 * t) * t * t;
  // Both helpers multiply the fade in, `col` for linear colours and `arg` for packed ones. A
  // colour that bypasses them has to apply `e` itself, or it would stay solid while the rest
  // fades. The optional `a` dims further: a pending row at `e` 0.5 is drawn at 0.25.
  const auto col = [&](const ui_paint::Linear& c, float a = 1) { return wc::colour(c, e * a); };
  const auto arg = [&](std::uint32_t c, float a = 1) { return wc::argb(c, e * a); };
  // 1. Backdrop.
  painter.fill_rect(window_, Rgba{0, 0, 0, std::max(0.f, 0.45f * e)});
  // 2. Panel and close button.
  ui_core::caption::paint_surface(painter, frame, frame_rect_, palette, e);
  const ui_core::FrameRects fr = frame.rect(window_);
  ui_core::caption::paint_close(painter, frame, fr.close, {}, palette, e);
  const auto [strong, faint] = ui_core::caption::frame_text_colours(frame, palette, e);
  const ui_paint::Linear base = palette.raised;
  const ui_paint::Linear line = wc::divider_colour(palette, base);
  // 3. Title bar.
  const Rect bar{frame_rect_.x, frame_rect_.y, frame_rect_.width, kTitleBar};
  if (target_) {
    const float icon = kPrimarySize - kSecondarySize + 14;
    const Rect ir{bar.x + 10, bar.y + (bar.height - icon) / 2, icon, icon};
    painter.icon(kind_icon_name(target_->icon), ir, bar, strong);
    const float tx = ir.right() + 8;
    // The title ends 8 short of the close button. In a very narrow frame the difference turns
    // negative, so the width is held at zero.
    const Rect clip{tx, bar.y, std::max(0.f, fr.close.x - 8 - tx), bar.height};
    painter.text(title_.buffer, tx, bar.y + (bar.height - title_.line_height) / 2, clip, strong);
  }
  painter.fill_rect({bar.x, bar.bottom() - 1, bar.width, 1}, col(line));
  const Rgba text = arg(palette.text_strong);
  const Rgba secondary = arg(wc::legible_faint(palette, base));
  const Rgba section = arg(palette.text_muted);
  const float x0 = content_.x + kContentMargin;
  // 4. The search field.
  if (search_enabled_) {
    const wc::FieldLook look = wc::FieldLook::of(palette);
    wc::paint_field(painter, search.field, &placeholder_, search.focused, caret_on_, look, secondary, e);
  }
  // 5. WHO HAS ACCESS.
  const float who_y = list_rect_.y - kSectionRow;
  painter.text(who_.buffer, x0, who_y + (kSectionRow - who_.line_height) / 2, content_, section);
  painter.fill_rect({list_rect_.x, list_rect_.y, list_rect_.width, 1}, col(line));
  // 6. The list.
  const TileStyle tiles = TileStyle::from_palette(palette);
  if (rows_.empty()) {
    float y = list_rect_.y + kSmallGap / 2;
    // Until the model reports on the target the list is on its way, not
    // empty: it says so where its rows will stand.
    if (loading_) painter.text(loading_label_.buffer, x0, y, list_rect_, secondary);
    for (ui_core::Label& l : empty_labels_) {
      painter.text(l.buffer, x0, y, list_rect_, secondary);
      y += kSecondaryLine;
    }
  }
  // This replays what `prepare` recorded, so `prepare` has to run first. The zones drawn next lie
  // over the replay and can change with the pointer without the grid being recorded again.
  if (!rows_.empty()) grid.draw(painter);
  for (const RowZones& z : zones_) {
    // Zones are computed in `prepare`, separately from the rows and their labels. An index past
    // the end of either list is skipped rather than read.
    if (z.row >= rows_.size() || z.row >= row_texts_.size()) continue;
    const GrantRow& r = rows_[z.row];
    RowTexts& tx = row_texts_[z.row];
    const float a = r.pending ? 0.5f : 1.f;
    // Hover and press are matched by action and row key, not by position, so a highlight stays
    // with its grant when rows move.
    const auto state = [&](RowAction act) {
      ui_paint::IconButton b;
      b.hover = hovered_action_ && hovered_action_->first == act && hovered_action_->second == r.key;
      b.pressed = pressed_action_ && pressed_action_->first == act && pressed_action_->second == r.key;
      return b;
    };
    if (z.chip) {
      ui_paint::IconButton b = state(RowAction::RoleChip);
      b.rect = *z.chip;
      // With no caption buffer this draws only the button's ground. The role and the caret follow
      // separately, each 6 in from its own end of the chip.
      ui_paint::Caption::paint_with(painter, b.rect, ui_paint::ButtonKind::Default, ui_paint::Caption::state_of(b),
                                    e * a, 1, nullptr, 0, palette);
      painter.text(tx.role.buffer, b.rect.x + 6, b.rect.y + (b.rect.height - tx.role.line_height) / 2, b.rect,
                   arg(palette.text, a));
      painter.icon("caret-down", {b.rect.right() - 6 - 14, b.rect.y + (b.rect.height - 14) / 2, 14, 14}, b.rect,
                   arg(palette.text_muted, a));
    }
    if (z.remove) {
      const ui_paint::IconButton b = state(RowAction::Remove);
      const Rect rr = *z.remove;
      // The highlight is smaller than the zone that takes the pointer: a zone 40 square shows a 24
      // square, 8 in on each side.
      if (b.hover) painter.fill_rounded_rect({rr.x + 8, rr.y + 8, rr.width - 16, rr.height - 16}, round(6), col(palette.hover));
      painter.icon("x", {rr.x + (rr.width - 14) / 2, rr.y + (rr.height - 14) / 2, 14, 14}, rr, secondary);
    }
    if (z.expand) {
      const ui_paint::IconButton b = state(RowAction::Expand);
      const Rect er = *z.expand;
      if (b.hover) painter.fill_rounded_rect({er.x + 2, er.y + 10, er.width - 4, er.height - 20}, round(4), col(palette.hover));
      painter.icon(r.expanded ? "caret-down" : "caret-right", {er.x + (er.width - 14) / 2, er.y + (er.height - 14) / 2, 14, 14},
                   er, secondary);
    }
  }
  // 7. The admins line, only when it ends inside the frame.
  const Rect admins{x0, list_rect_.bottom() + kSmallGap, std::max(0.f, content_.width - 2 * kContentMargin), kSecondaryLine};
  if (admins_label_ && admins.width > 0 && admins.bottom() <= frame_rect_.bottom())
    painter.text(admins_label_->buffer, admins.x, admins.y, admins, secondary);
  // 8. The team note.
  if (note_) {
    const Rect nr = note_->rect;
    painter.fill_rect(nr, col(palette.sunken));
    painter.fill_rect({nr.x, nr.y, 3, nr.height}, col(palette.accent));
    float y = nr.y + kNoteInset;
    for (ui_core::Label& l : team_note_labels_) {
      painter.text(l.buffer, nr.x + kContentMargin, y, nr, text);
      y += kSecondaryLine;
    }
    ui_paint::IconButton link;
    link.rect = note_->link_rect;
    link.hover = note_->hovered;
    link.pressed = note_->pressed;
    const ui_paint::LinkColour lc = ui_paint::Caption::text_colour(link, palette);
    // The clip is one unit wider than the link's rectangle, which leaves room for the last glyph's
    // edge.
    painter.text(open_team_.buffer, link.rect.x, link.rect.y, {link.rect.x, link.rect.y, link.rect.width + 1, link.rect.height},
                 arg(lc.colour));
    if (lc.underline)
      painter.fill_rect({link.rect.x, link.rect.bottom() - 2, link.rect.width, 1}, arg(lc.colour));
  }
  // 9. GENERAL ACCESS and its cards.
  const float gy = options_rect_.y - kSectionRow;
  painter.text(general_.buffer, x0, gy + (kSectionRow - general_.line_height) / 2, content_, section);
  // A palette radius of zero or less falls back to 6, and half the box's height is the upper
  // limit. With radius 0 and a height of 8, the result is 4.
  const float radius = std::min(palette.radius > 0 ? palette.radius : 6, 0.5f * options_rect_.height);
  painter.bordered_rounded_rect(options_rect_, 1, round(radius), col(palette.border), col(palette.panel));
  for (std::size_t i = 0; i < cards_.size() && i < 2; ++i) {
    // The first card rounds only its top corners and the second only its bottom ones, so their
    // fills follow the outer box and meet in a straight edge.
    const ui_paint::Radii corners = i == 0 ? ui_paint::Radii{radius, radius, 0, 0} : ui_paint::Radii{0, 0, radius, radius};
    paint_option_row(painter, cards_[i], corners, i == 1, palette, e);
  }
  // 10, 11. The target's note, the notice.
  float ny = options_rect_.bottom() + kSectionGap;
  for (ui_core::Label& l : note_labels_) {
    painter.text(l.buffer, x0, ny, content_, secondary);
    ny += kSecondaryLine;
  }
  // The extra gap is added only after note lines. Without them the notice starts directly at the
  // section gap.
  if (!note_labels_.empty()) ny += kSmallGap;
  if (notice_label_) painter.text(notice_label_->buffer, x0, ny, content_, arg(palette.danger));
  // 12. "Done".
  ui_paint::IconButton done;
  done.rect = done_rect_;
  done.hover = done_hovered_;
  done.pressed = done_pressed_;
  ui_paint::Caption::paint_with(painter, done.rect, ui_paint::ButtonKind::Primary, ui_paint::Caption::state_of(done), e,
                                1, &done_.buffer, done_.line_height, palette);
  // 13. The suggestion list over the content.
  if (search_enabled_ && search.is_open()) {
    const ui_core::SearchListGeometry g = search.list_geometry();
    const float r = palette.radius > 0 ? palette.radius : 6;
    painter.bordered_rounded_rect(g.box, 1, round(r), col(palette.border), col(palette.raised));
    if (search.count() == 0) {
      painter.text(no_matches_.buffer, g.box.x + kContentMargin, g.box.y + (g.box.height - kSecondaryLine) / 2, g.box,
                   secondary);
    }
    // All three bounds matter: the geometry says how many rows are shown, and `candidate_texts_`
    // stops at `kMaxSuggestions` while `candidate_rows_` may be far longer.
    for (std::size_t i = 0; i < g.shown && i < candidate_texts_.size() && i < candidate_rows_.size(); ++i) {
      const std::optional<Rect> row = g.row(i);
      if (!row) continue;
      const float hr = std::min(row->height / 2, r);
      // The cursor row is tested first, so a row that is both selected and hovered shows the
      // selection colour.
      if (search.cursor_row == i)
        painter.fill_rounded_rect(*row, round(hr), col(palette.selection));
      else if (search.hovered == i)
        painter.fill_rounded_rect(*row, round(hr), col(palette.hover));
      CandidateTexts& ct = candidate_texts_[i];
      const Rect tile{row->x + 12, row->y + (row->height - kAvatar) / 2, kAvatar, kAvatar};
      draw_avatar_tile(painter, candidate_rows_[i].face, ct.initials ? &*ct.initials : nullptr, tile, tiles, e);
      const float nx = tile.right() + kSmallGap;
      const Rect button = g.action(i);
      const Rect clip{nx, row->y, std::max(0.f, button.x - kSmallGap - nx), row->height};
      // Name and second line are centred as one block. In a row 48 high with lines of 20 and 16,
      // the name would start 6 below the row's top.
      const float top = row->y + (row->height - kPrimaryLine - kSecondaryLine) / 2;
      painter.text(ct.name.buffer, nx, top, clip, text);
      painter.text(ct.secondary.buffer, nx, top + kPrimaryLine, clip, secondary);
      ui_paint::IconButton add;
      add.rect = button;
      add.icon = "plus";
      // The search keeps one action row for the whole list, so its hot and armed flags count only
      // for the row with that index.
      add.hover = search.action_row == i && search.action_hot;
      add.pressed = search.action_row == i && search.action_armed;
      // The row's button is 36 wide: with no room for "Add" beside the
      // icon, the icon stands alone rather than a clipped word.
      if (ui_paint::buffer_width(add_.buffer) + 16 + 6 + 8 <= button.width) {
        wc::paint_icon_caption(painter, add, ui_paint::ButtonKind::Default, add_.buffer, add_.line_height, palette, e);
      } else {
        ui_paint::Caption::paint_with(painter, button, ui_paint::ButtonKind::Default, ui_paint::Caption::state_of(add),
                                      e, 1, nullptr, 0, palette);
        painter.icon("plus", {button.x + (button.width - 16) / 2, button.y + (button.height - 16) / 2, 16, 16},
                     button, text);
      }
    }
    // The hint is centred in a band 32 high along the bottom edge of the box.
    if (g.more)
      painter.text(keep_typing_.buffer, g.box.x + kContentMargin, g.box.bottom() - 32 + (32 - kSecondaryLine) / 2,
                   g.box, secondary);
  }
}

// ---- the role menu ----------------------------------------------------------------------------

void ShareDialog::paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette) {
  if (!menu_.open || frame.hidden()) return;
  const float t = std::clamp(frame.fade, 0.f, 1.f);
  const float e = (3 - 2 * t) * t * t;
  const float r = palette.radius > 0 ? palette.radius : 6;
  const Rect box = menu_.menu.rect(menu_.metrics, window_);
  painter.bordered_rounded_rect(box, 1, round(r), wc::colour(palette.border, e), wc::colour(palette.raised, e));
  // Items and labels are separate lists, and the labels follow only at the next shaping. The
  // second bound covers the time between.
  for (std::size_t i = 0; i < menu_.items.size() && i < menu_labels_.size(); ++i) {
    const Rect item = menu_.menu.item_rect(i, menu_.metrics, window_);
    // Items wholly outside the box are skipped. One that is partly inside is still painted.
    if (item.bottom() <= box.y || item.y >= box.bottom()) continue;
    // The keyboard's highlight shows only while the pointer is over no item, so two items are
    // never lit at once.
    if (menu_.menu.hovered == i || (!menu_.menu.hovered && menu_.highlight == i))
      painter.fill_rounded_rect(item, round(std::min(r, 0.5f * item.height)), wc::colour(palette.hover, e));
    const bool remove = menu_.items[i].role == access_core::kNoRole;
    ui_core::Label& l = menu_labels_[i];
    painter.text(l.buffer, item.x + 12, item.y + (item.height - l.line_height) / 2, item,
                 wc::argb(remove ? palette.danger : palette.text_strong, e));
    // The mark sits in the 14 wide space, 12 from the right edge, that the content width reserved
    // for it.
    if (menu_.checked == i)
      painter.icon("check", {item.right() - 12 - 14, item.y + (item.height - 14) / 2, 14, 14}, item,
                   wc::argb(palette.accent_argb, e));
  }
}

}  // namespace access_pane
