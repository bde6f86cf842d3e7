// The Teams pane's metrics, layout, row painters and painting.
//
// Sections: row painters · metrics and labels · layout · prepare and tick ·
// paint
#include <algorithm>
#include <cmath>

#include "access-pane/teams_pane.hpp"
#include "table-ui/palette_style.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/segmented.hpp"
#include "wire-pane/common.hpp"

namespace access_pane {

namespace wc = wire_pane::common;
using ui_paint::Rgba;

namespace {

// Multiplies the colour's own alpha instead of replacing it, so a translucent colour stays
// proportionally translucent: alpha 0.8 drawn at 0.5 comes out at 0.4. The colour is taken by
// value, so the caller's copy keeps its alpha.
Rgba with_alpha(Rgba c, float a) {
  c.a *= a;
  return c;
}

// The grid caches a cell's shaped texts by their font slot, so each text of
// a row has a slot of its own (even numbers: the low bit underlines; slot 0
// is the avatar tile's initials).
constexpr std::uint8_t kFirstLine = 2, kSecondLine = 4, kBadge = 6;

// The block of a name over a second line, centred in the row.
void two_lines(ui_paint::PaintList& list, const TeamsRowStyle& s, float x, float width, Rect row,
               std::string_view first, Rgba first_colour, std::string_view second, Rgba second_colour) {
  const float top = row.y + (row.height - s.text_line - s.small_line) / 2;
  list.text_sized(kFirstLine, first, {x, top, width, s.text_line}, 1, first_colour, s.text_size, s.text_line);
  list.text_sized(kSecondLine, second, {x, top + s.text_line, width, s.small_line}, 1, second_colour, s.small_size, s.small_line);
}

// Draws a pill that ends at `right` and grows leftwards by `width`. The width is not measured
// here: it comes from the style, where prepare() has measured the same caption. A caller passing
// other text therefore needs a width of its own, and must itself move its right edge past the
// badge.
void badge(ui_paint::PaintList& list, const TeamsRowStyle& s, Rect row, float right, float width,
           std::string_view text, float alpha) {
  const float h = s.text_line + 4;
  const Rect r{right - width, row.y + (row.height - h) / 2, width, h};
  // A corner radius of half the height makes the ends full half circles. The alpha goes into the
  // fill and the text alike, so a faded row fades its badge as a whole.
  list.fill_rounded_rect(r, {h / 2, h / 2, h / 2, h / 2}, with_alpha(s.badge_fill, alpha));
  list.text_sized(kBadge, text, r, 3, with_alpha(s.badge_text, alpha), s.text_size, s.text_line);
}

Rgba grid_rgba(const table::Rgba& c) { return Rgba{c.r, c.g, c.b, c.a}; }

}  // namespace

// prepare() uses this comparison to decide whether the two row painters are built again. A field
// added to the style has to be compared here as well, or a change in that field alone would leave
// the painters drawing with the old value. Floats are compared exactly, which suits values that
// are copied or recomputed from the same metrics.
bool operator==(const TeamsRowStyle& a, const TeamsRowStyle& b) {
  const auto same_tiles = a.tiles.team == b.tiles.team && a.tiles.backgrounds == b.tiles.backgrounds &&
                          a.tiles.initials == b.tiles.initials;
  return a.text_size == b.text_size && a.text_line == b.text_line && a.small_size == b.small_size &&
         a.small_line == b.small_line && a.second == b.second && a.badge_fill == b.badge_fill &&
         a.badge_text == b.badge_text && a.row_avatar == b.row_avatar && a.pad_x == b.pad_x && a.gap == b.gap &&
         a.chip_icon == b.chip_icon && a.admin_badge == b.admin_badge && a.manager_badge == b.manager_badge &&
         same_tiles;
}

// ---- row painters -----------------------------------------------------------------------------

void TeamListPainter::paint(const table::CellContext& cell, Rect c, ui_paint::PaintList& list) {
  // Group rows and cells without a tree, style or node draw nothing. The cast below is unchecked,
  // so this painter may only be installed on a grid whose tree is a TeamListTree.
  if (cell.tree == nullptr || cell.style == nullptr || cell.node == 0 || cell.tree->is_group(cell.node)) return;
  const TeamListRow& row = static_cast<const TeamListTree&>(*cell.tree).row(cell.node);
  const TeamsRowStyle& s = style_;
  paint_avatar_tile(list, row.face, {c.x + s.pad_x, c.y + (c.height - s.row_avatar) / 2, s.row_avatar, s.row_avatar},
                    s.tiles, 1);
  // `e` is the right edge still free for text. A badge is drawn against it and then moves it left
  // by the badge's width and a gap, so a long name stops short of the badge instead of running
  // under it.
  float e = c.right() - s.pad_x;
  if (row.admin_badge) {
    badge(list, s, c, e, s.admin_badge, "Admin", 1);
    e -= s.admin_badge + s.gap;
  }
  const float x = c.x + s.pad_x + s.row_avatar + s.gap;
  // In a very narrow row the badge can push `e` left of `x`; the width is then held at 0 rather
  // than going negative.
  two_lines(list, s, x, std::max(e - x, 0.f), c, row.first, grid_rgba(cell.style->text), row.second, s.second);
}

// Serves both kinds of row on the page. A team row is avatar and two lines at full strength and
// returns early; a person's row may also carry a badge, room for the remove chip and the faded
// look of a pending change. The tree must be a TeamPageTree, since the cast is unchecked.
void MemberListPainter::paint(const table::CellContext& cell, Rect c, ui_paint::PaintList& list) {
  if (cell.tree == nullptr || cell.style == nullptr || cell.node == 0 || cell.tree->is_group(cell.node)) return;
  const TeamPageRow& row = static_cast<const TeamPageTree&>(*cell.tree).row(cell.node);
  const TeamsRowStyle& s = style_;
  const Rect tile{c.x + s.pad_x, c.y + (c.height - s.row_avatar) / 2, s.row_avatar, s.row_avatar};
  const float x = c.x + s.pad_x + s.row_avatar + s.gap;
  if (row.team) {
    paint_avatar_tile(list, row.face, tile, s.tiles, 1);
    two_lines(list, s, x, std::max(c.right() - s.pad_x - x, 0.f), c, row.name, grid_rgba(cell.style->text), row.second,
              s.second);
    return;
  }
  // A row with pending text is drawn at half strength in its avatar, badge and both lines, and
  // that text takes the place of the usual second line further down.
  const float opacity = row.pending.empty() ? 1.f : 0.5f;
  paint_avatar_tile(list, row.face, tile, s.tiles, opacity);
  // A removable row leaves a square as wide as the row is high free at its right end. The chip
  // itself is not drawn here: prepare() places it in that square and paint_page() draws it, so the
  // two sides have to agree on this size and on pad_x.
  float e = c.right() - s.pad_x - (row.removable ? c.height : 0.f);
  // One badge at most: a row that is both admin and manager shows "Admin".
  if (row.is_admin) {
    badge(list, s, c, e, s.admin_badge, "Admin", opacity);
    e -= s.admin_badge + s.gap;
  } else if (row.is_manager) {
    badge(list, s, c, e, s.manager_badge, "Manager", opacity);
    e -= s.manager_badge + s.gap;
  }
  two_lines(list, s, x, std::max(e - x, 0.f), c, row.first_line, with_alpha(grid_rgba(cell.style->text), opacity),
            row.pending.empty() ? std::string_view(row.second) : std::string_view(row.pending),
            with_alpha(s.second, opacity));
}

// ---- metrics and labels -----------------------------------------------------------------------

void TeamsPane::set_metrics(const AccessMetrics& metrics, FontSystem& fonts) {
  // Unchanged metrics return before any work, so calling this repeatedly costs one comparison.
  // Past this point the new metrics must be stored first, because the restyle methods read them
  // from metrics_ and not from an argument.
  if (metrics == metrics_) return;
  metrics_ = metrics;
  restyle_widgets(fonts);
  restyle_labels(fonts);
  force_list();
  invalidate_page();
  needs_paint = true;
}

// Shapes the pane's fixed captions again in the current text sizes and drops what was derived from
// the old ones. Texts that depend on the selection or on status are not rebuilt from their source
// here, except the section heading, which is reshaped from the text it already holds.
void TeamsPane::restyle_labels(FontSystem& fonts) {
  const AccessMetrics& m = metrics_;
  const float ts = m.text.body_size, tl = m.text.body_line, ss = m.text.small_size, sl = m.text.small_line;
  seg_[0] = fixed("Teams", ts, tl, fonts);
  seg_[1] = fixed("People", ts, tl, fonts);
  // Both segments get the width of the wider caption plus padding, and never less than 64. With
  // pad_x 12 and captions of 42 and 46, each is 24 + 46 = 70 wide; layout() later sizes the switch
  // as twice this value, if the column has room.
  segment_width_ = std::max(64.f, 2 * m.pad_x() + std::max(seg_[0].width(fonts), seg_[1].width(fonts)));
  const float widths[2] = {segment_width_, segment_width_};
  segments.set_widths(widths);
  find_team_ = fixed("Find a team", ts, tl, fonts);
  find_person_ = fixed("Find a person", ts, tl, fonts);
  empty_teams_ = fixed("No teams", ts, tl, fonts);
  empty_people_ = fixed("No people", ts, tl, fonts);
  loading_teams_ = fixed(kLoadingTeams, ts, tl, fonts);
  loading_people_ = fixed("Loading people\xE2\x80\xA6", ts, tl, fonts);
  new_team.label = fixed("New team\xE2\x80\xA6", ts, tl, fonts);
  add_people_ = fixed("Add people to this team", ts, tl, fonts);
  delete_team.label = fixed("Delete team", ts, tl, fonts);
  select_hint_ = fixed("Select a team or a person", ts, tl, fonts);
  add_ = fixed("Add", ts, tl, fonts);
  team_name_ = fixed("Team name", ts, tl, fonts);
  no_teams_note_ = fixed(kNoTeamsNote, ss, sl, fonts);
  loading_teams_note_ = fixed(kLoadingTeams, ss, sl, fonts);
  teams_not_known_note_ = fixed(kTeamsNotKnown, ss, sl, fonts);
  retry_button.label = fixed(kRetry, ts, tl, fonts);
  no_matches_ = fixed("No matches", ss, sl, fonts);
  keep_typing_ = fixed("Keep typing to narrow down\xE2\x80\xA6", ss, sl, fonts);
  if (section_) section_ = fixed(section_->text, m.bar.heading_size, m.bar.heading_line, fonts, m.bar.heading_weight);
  status_lines_.clear();  // wrapped again by the next layout, in the new size
  suggestion_copy_.clear();
  if (prompt.visible()) drop_prompt_texts();
  // Without a stored row style the next prepare() measures the badge widths afresh and builds new
  // row painters.
  row_style_.reset();
  ++label_builds_;
}

// ---- layout -----------------------------------------------------------------------------------

std::vector<std::string> TeamsPane::status_lines() const {
  std::vector<std::string> out;
  out.reserve(status_lines_.size());
  for (const ui_core::Label& l : status_lines_) out.push_back(l.text);
  return out;
}

// Divides the body from the outside in: the status band first, then the two columns from what
// remains, then the left column from top to bottom, and the right one through layout_page(). The
// order matters because each stage reads rectangles set by the one before.
void TeamsPane::layout(Rect whole, FontSystem& fonts) {
  const AccessMetrics& m = metrics_;
  if (!(whole == body_)) needs_paint = true;
  body_ = whole;
  // The status line takes a band at the body's foot; the lists and the page
  // share what is left.
  Rect b = whole;
  // The band and the button are cleared before the status is looked at, so an empty status leaves
  // neither behind. paint() relies on the zero height, as status_lines_ is not emptied here in
  // that case.
  status_rect_ = {};
  retry_button.shown = false;
  retry_button.rect = {};
  if (!status_.empty()) {
    // While something could not be read, Retry stands at the right end of
    // the band's last line: the text is wrapped to the band, and its last
    // line again, short of the button, when the two do not fit side by side.
    const bool retry = !missing_.empty();
    const float retry_w =
        retry ? retry_button.label.width(fonts) + 2 * m.pad_x() + retry_button.icon_size + retry_button.icon_gap : 0.f;
    // Wrapped to the band, never cut: what went wrong and that it is tried
    // again come at the sentence's end.
    const float width = std::max(b.width - 2 * m.pad_x(), 0.f);
    // Wrapping needs text measurement, so the lines are kept until the width changes or something
    // empties them. Code that changes the status text, or whether Retry is shown, has to clear
    // status_lines_ for the change to be wrapped in.
    if (status_lines_.empty() || width != status_wrap_width_) {
      status_wrap_width_ = width;
      status_lines_.clear();
      std::vector<std::string> wrapped = wrap_lines(status_, m.text.small_size, m.text.small_line, width, fonts);
      if (retry && !wrapped.empty()) {
        const float room = std::max(width - retry_w - m.gap(), 0.f);
        // A copy, not a reference: pop_back() below destroys the string it was taken from while
        // the text is still needed for the second wrapping.
        const std::string last = wrapped.back();
        if (fixed(last, m.text.small_size, m.text.small_line, fonts).width(fonts) > room) {
          wrapped.pop_back();
          for (std::string& l : wrap_lines(last, m.text.small_size, m.text.small_line, room, fonts))
            wrapped.push_back(std::move(l));
        }
      }
      for (const std::string& line : wrapped)
        status_lines_.push_back(fixed(line, m.text.small_size, m.text.small_line, fonts));
    }
    // Counted as at least one line, so the band keeps its height even if wrapping yields nothing,
    // and `lines - 1` below cannot go negative.
    const float lines = static_cast<float>(std::max<std::size_t>(status_lines_.size(), 1));
    // Two lines of 16 with a gap of 8 give a band of 2 * 16 + 16 = 48. In a body lower than that,
    // the band takes the whole height and leaves the columns none, instead of a negative height.
    const float band = std::min(lines * m.text.small_line + 2 * m.gap(), b.height);
    status_rect_ = {b.x, b.bottom() - band, b.width, band};
    b.height -= band;
    if (retry) {
      // Centred on the last line (the paint centres the lines in the band).
      const float h = std::max(std::min(m.control_height, m.text.small_line + 2 * m.gap() - 2 * m.small_gap()), 0.f);
      const float last_top = status_rect_.y + (band - lines * m.text.small_line) / 2 + (lines - 1) * m.text.small_line;
      retry_button.shown = true;
      retry_button.rect = {status_rect_.right() - m.pad_x() - retry_w,
                           std::max(last_top + (m.text.small_line - h) / 2, status_rect_.y), retry_w, h};
    }
  }
  splitter.rect = b;
  splitter.scale = pixel_scale_;
  // The preferred list width is turned into a fraction once, at the first layout with a real
  // width; 300 in a body of 1200 gives 0.25. Later layouts leave the fraction alone, so a split
  // the user has dragged survives a resize. A zero width must wait, as it would be divided by.
  if (!split_initialised_ && b.width > 0) {
    splitter.set_fraction(std::clamp(m.list_width / b.width, 0.1f, 0.9f));
    split_initialised_ = true;
  }
  // Read only after the splitter has its new rectangle and fraction, since both columns come from
  // it.
  left_ = splitter.first_rect();
  right_ = splitter.second_rect();
  const float iw = std::max(left_.width - 2 * m.pad_x(), 0.f);
  const float field_h = m.text.body_line + 10;
  segments.rect = {left_.x + m.pad_x(), left_.y + m.pad_y(), std::min(2 * segment_width_, iw), m.control_height};
  list_search.rect = {left_.x + m.pad_x(), segments.rect.bottom() + m.gap(), iw, field_h};
  list_search.layout(fonts);
  const float y = list_search.rect.bottom() + m.gap();
  // Space kept free under the list for the New team button; without the button the list takes it
  // over.
  const float below = new_team_shown_ ? m.control_height + m.pad_y() : 0.f;
  list_rect_ = {left_.x, y, left_.width, std::max(left_.bottom() - y - below - m.pad_x(), 0.f)};
  list_grid.rect = list_rect_;
  // The row painters draw the whole row in the tree column, so that column spans the full list.
  list_grid.tree_column_width = list_rect_.width;
  new_team.shown = new_team_shown_;
  new_team.rect = new_team_shown_ ? Rect{left_.x + m.pad_x(), left_.bottom() - m.pad_y() - m.control_height, iw,
                                         m.control_height}
                                  : Rect{};
  layout_page(fonts);
}

void TeamsPane::layout_page(FontSystem& fonts) {
  const AccessMetrics& m = metrics_;
  const Rect R = right_;
  // Cleared before the early return below, so a page without a selection or heading keeps no
  // rectangles from the last one. The empty member_grid.rect also makes prepare() place no remove
  // chips.
  avatar_rect_ = member_field_ = dropdown_ = rows_rect_ = {};
  for (TeamsButton* b : {&delete_team, &admin_button, &manager_button})
    if (!b->shown) b->rect = {};
  member_grid.rect = {};
  if (!selection_ || !heading_) return;
  const float x0 = R.x + m.pad_y();
  const float cw = std::max(R.width - 2 * m.pad_y(), 0.f);
  avatar_rect_ = {x0, R.y + m.pad_y(), m.page_avatar, m.page_avatar};
  // The heading and the summary beside the avatar: a text too long for the
  // page is cut with "…" (a name cut bare reads as a whole one).
  const float text_width = std::max(x0 + cw - (x0 + m.page_avatar + m.gap()), 0.f);
  for (std::optional<ui_core::Label>* l : {&heading_, &summary_})
    if (*l) {
      (*l)->max_width = text_width;
      (*l)->layout(fonts);
    }
  if (note_) {  // the note under the rows, likewise across the page
    note_->max_width = cw;
    note_->layout(fonts);
  }
  float y = R.y + 2 * m.pad_y() + m.page_avatar;
  const float field_h = m.text.body_line + 10;
  if (member_search_shown_) {
    member_field_ = {x0, y, cw, field_h};
    member_search.field.rect = member_field_;
    member_search.field.layout(fonts);
    // An open suggestion list pushes the section and the rows down by the distance it reaches
    // below the field, so the rows begin under it rather than behind it. Closed, it adds nothing.
    float drop = 0;
    if (member_search.is_open()) {
      const ui_core::SearchListGeometry g = member_search.list_geometry();
      dropdown_ = g.box;
      drop = g.box.bottom() - member_field_.bottom();
    }
    y += field_h + drop + m.pad_y();
  }
  const bool any_button = delete_team.shown || admin_button.shown || manager_button.shown;
  // The strip and the note are taken off the rows' height only when present, so the rows extend
  // further down without them. Both heights have to be known before rows_rect_ is computed.
  strip_height_ = any_button ? m.control_height + m.pad_y() : 0.f;
  note_height_ = note_ ? m.text.small_line + m.gap() : 0.f;
  // The section heading has no rectangle of its own: it is drawn in the band left free here, just
  // above rows_rect_.
  const float Y = y + m.section_band();
  rows_rect_ = {R.x + m.pad_x(), Y, std::max(R.width - 2 * m.pad_x(), 0.f),
                std::max(R.bottom() - Y - strip_height_ - note_height_ - m.pad_y(), 0.f)};
  member_grid.rect = rows_rect_;
  member_grid.tree_column_width = rows_rect_.width;
  const float by = R.bottom() - m.pad_y() - m.control_height;
  const auto place = [&](TeamsButton& b, float x) {
    // Room for the icon beside the label, or the label is cut.
    b.rect = {x, by, b.label.width(fonts) + 2 * m.pad_x() + b.icon_size + b.icon_gap, m.control_height};
  };
  // delete_team and admin_button share the slot at the left edge, so this placement counts on at
  // most one of them being shown. manager_button follows delete_team, or takes that same left slot
  // when delete_team is hidden.
  if (delete_team.shown) place(delete_team, x0);
  if (admin_button.shown) place(admin_button, x0);
  if (manager_button.shown) place(manager_button, delete_team.shown ? delete_team.rect.right() + m.gap() : x0);
}

// ---- prepare and tick -------------------------------------------------------------------------

void TeamsPane::prepare(FontSystem& fonts, const ui_paint::Palette& palette, float scale) {
  const AccessMetrics& m = metrics_;
  pixel_scale_ = scale > 0 ? scale : 1;
  splitter.scale = pixel_scale_;
  last_palette_ = palette;
  // On a surface the page is drawn on the raised colour, otherwise on the palette's clear colour.
  // paint() and paint_page() repeat this choice, and the legible text colours are picked against
  // it, so the three have to match.
  const ui_paint::Linear page_bg = surface ? palette.raised : wc::clear_of(palette);
  TeamsRowStyle style;
  style.text_size = m.text.body_size;
  style.text_line = m.text.body_line;
  style.small_size = m.text.small_size;
  style.small_line = m.text.small_line;
  style.second = wc::argb(wc::legible_faint(palette, page_bg));
  style.badge_fill = wc::colour(palette.accent_soft);
  style.badge_text = wc::argb(palette.accent_text);
  style.row_avatar = m.row_avatar;
  style.pad_x = m.pad_x();
  style.gap = m.gap();
  style.chip_icon = m.chip_icon;
  style.tiles = TileStyle::from_palette(palette);
  // The badge widths are measured once per text size; an unchanged look
  // then costs this one comparison.
  if (row_style_ && row_style_->text_size == style.text_size && row_style_->text_line == style.text_line) {
    style.admin_badge = row_style_->admin_badge;
    style.manager_badge = row_style_->manager_badge;
  } else {
    style.admin_badge = ui_core::text::measure_width("Admin", m.text.body_size, m.text.body_line, fonts) + 16;
    style.manager_badge = ui_core::text::measure_width("Manager", m.text.body_size, m.text.body_line, fonts) + 16;
  }
  if (!row_style_ || !(*row_style_ == style) || !grid_palette_) {
    {
      list_grid.painters[table::kTreePainter] = std::make_unique<TeamListPainter>(style);
      member_grid.painters[table::kTreePainter] = std::make_unique<MemberListPainter>(style);
      row_style_ = style;
    }
    list_style_ = table_ui::palette_grid_style(palette, palette.raised, palette.panel);
    page_style_ = table_ui::palette_grid_style(palette, palette.raised, page_bg);
    grid_palette_ = palette;
  }
  for (table::Table* g : {&list_grid, &member_grid}) {
    // Scale and rows are brought up to date before the grids are painted, and the chips further
    // down are placed from the grids' state after that.
    g->pixel_scale = pixel_scale_;
    g->ensure_rows();
  }
  list_grid.paint(fonts, list_style_, pixel_scale_);
  member_grid.paint(fonts, page_style_, pixel_scale_);
  // Remove chips: removable rows wholly inside the member list's viewport.
  chips_.clear();
  // The page's rows are one flat list in page order, so row i lies i rows
  // below the body's top, less the scroll (the grid's own row lookup parses
  // keys, which an idle frame must not pay for).
  const float top = member_grid.body_top(), bottom = member_grid.rect.bottom();
  const float rh = member_grid.row_height;
  const float s = pixel_scale_;
  for (std::size_t i = 0; i < page_rows_.size() && member_grid.rect.width > 0; ++i) {
    const TeamPageRow& row = page_rows_[i];
    if (!row.removable) continue;
    // With the body's top at 100, rows 40 high and a scroll of 30, row 2 lies at 100 + 80 - 30 =
    // 150, while row 0 lies at 70 and gets no chip because it is partly scrolled away.
    float y = top + static_cast<float>(i) * rh - member_grid.scroll_y.offset;
    // Snapped to whole device pixels: at scale 1.5, 150.3 becomes round(225.45) / 1.5 = 150. The
    // visibility test below uses the snapped position.
    y = s > 0 ? std::round(y * s) / s : y;
    if (y < top || y + rh > bottom) continue;
    // The chip keeps the row's index, not a copy of the row, so page_rows_ must not change between
    // here and the paint that uses the chips.
    chips_.emplace_back(i, Rect{member_grid.rect.right() - m.pad_x() - rh, y, rh, rh});
  }
  ++chip_builds_;
  caret_wanted_ = focus_ != TeamsFocus::None || prompt.open;
}

// Advances the animations and sets two separate results: the return value says whether something
// is still moving, while repaint_ says whether this frame must be drawn, which is also true for a
// final step or a change flagged through needs_paint.
bool TeamsPane::tick(float dt) {
  // A grid's tick that ends a movement (a row sliding to its place as a
  // team is listed) reports none, though it moved the rows: that frame is
  // painted too, or the rows stay where the last painted frame left them.
  const bool grids_were_moving = grids_moving_;
  grids_moving_ = list_grid.tick(dt);
  // `|=` evaluates its right side whatever the left holds, so the member grid advances even while
  // the list grid is moving. With `||` it would stand still until the other had finished.
  grids_moving_ |= member_grid.tick(dt);
  bool moving = grids_moving_;
  // The handle's highlight follows its flag (hovered or dragged).
  const float target = splitter.dragging != 0 || splitter_hot_ ? 1.f : 0.f;
  if (handle_fade_ != target) {
    const float step = dt / 0.15f;
    // A full fade takes 0.15 s; at 16 ms a tick the step is about 0.107, so it ends on the tenth
    // tick. min and max stop exactly on the target, which is what lets the exact comparison above
    // end the motion.
    handle_fade_ = handle_fade_ < target ? std::min(target, handle_fade_ + step) : std::max(target, handle_fade_ - step);
    moving = true;
  }
  // The prompt's fade reports no motion on the tick that ends it, though
  // that tick moved it: the frame it ends in is painted too, or a closing
  // prompt stays on the screen, half faded, until something else repaints.
  const float prompt_fade = prompt.frame.fade;
  moving |= prompt.tick(dt);
  // needs_paint is folded in here and cleared right after, so one request yields one repaint.
  repaint_ = moving || grids_were_moving || needs_paint || prompt.frame.fade != prompt_fade;
  needs_paint = false;
  return moving;
}

// ---- paint ------------------------------------------------------------------------------------

void TeamsPane::paint_button(ui_paint::Paint& painter, const TeamsButton& b, ui_paint::ButtonKind kind,
                             const ui_paint::Palette& palette, float opacity) {
  ui_paint::IconButton ib;
  ib.rect = b.rect;
  ib.icon = b.icon;
  ib.icon_size = b.icon_size;
  ib.hover = b.hovered;
  ib.pressed = b.pressed;
  ib.enabled = b.enabled ? 1 : 0;
  wc::paint_icon_caption(painter, ib, kind, b.label.buffer, b.label.line_height, palette, opacity);
}

// Draws back to front from what layout() and prepare() left, without computing positions anew for
// the lists. The backgrounds come first, since each later step draws on top of them.
void TeamsPane::paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts) {
  const AccessMetrics& m = metrics_;
  const ui_paint::Linear page_bg = surface ? palette.raised : wc::clear_of(palette);
  // 1, 2: the two columns.
  painter.fill_rect({left_.x, left_.y, std::max(right_.x - left_.x, left_.width), left_.height},
                    wc::colour(palette.panel));
  painter.fill_rect(right_, wc::colour(page_bg));
  const ui_paint::Linear divider = wc::divider_colour(palette, page_bg);
  // handle_fade_ runs from 0, the plain divider, to 1, the full accent colour, as tick() moves it.
  painter.fill_rect(splitter.divider_rect(), wc::colour(ui_paint::mix_colour(divider, palette.accent, handle_fade_)));
  // 3: text colours by contrast.
  const Rgba left_text = wc::argb(wc::legible_faint(palette, palette.panel));
  const Rgba page_text = wc::argb(wc::legible_faint(palette, page_bg));
  // 4: the switch.
  ui_core::segmented::paint(painter, segments, seg_, palette, 1, fonts);
  // 5: the list search.
  const wc::FieldLook look = wc::FieldLook::of(palette);
  wc::paint_field(painter, list_search, people_ ? &find_person_ : &find_team_, focus_ == TeamsFocus::ListSearch,
                  caret_shown_, look, left_text, 1);
  // 6: the list.
  if (list_rows_.empty()) {
    painter.text(empty_list_label().buffer, list_rect_.x + m.pad_x(), list_rect_.y + m.gap(), list_rect_, left_text);
  } else {
    list_grid.draw(painter);
  }
  // 7.
  if (new_team.shown) paint_button(painter, new_team, ui_paint::ButtonKind::Primary, palette, 1);
  // 8: the page.
  if (!selection_ || !heading_) {
    painter.text(select_hint_.buffer, right_.x + m.pad_y(), right_.y + m.pad_y(), right_, page_text);
  } else {
    paint_page(painter, palette, fonts, page_text);
  }
  // 9: the status line along the foot.
  if (!status_lines_.empty() && status_rect_.height > 0) {
    painter.fill_rect(status_rect_, wc::colour(palette.warning_soft));
    painter.fill_rect({status_rect_.x, status_rect_.y, status_rect_.width, 1}, wc::colour(palette.warning_edge));
    const float line = m.text.small_line;
    // The lines are centred as a block in the band. layout() places Retry by the same formula, so
    // changing one without the other would take the button off the last line.
    const float top = status_rect_.y + (status_rect_.height - line * static_cast<float>(status_lines_.size())) / 2;
    for (std::size_t i = 0; i < status_lines_.size(); ++i)
      painter.text(status_lines_[i].buffer, status_rect_.x + m.pad_x(), top + line * static_cast<float>(i),
                   status_rect_, wc::argb(palette.text));
    if (retry_button.shown) paint_button(painter, retry_button, ui_paint::ButtonKind::Default, palette, 1);
  }
  // 10: the drop-down over everything.
  paint_dropdown(painter, palette, fonts);
}

void TeamsPane::paint_page(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts,
                           Rgba text_colour) {
  const AccessMetrics& m = metrics_;
  const ui_paint::Linear page_bg = surface ? palette.raised : wc::clear_of(palette);
  const Rect R = right_;
  const float x0 = R.x + m.pad_y();
  const float cw = std::max(R.width - 2 * m.pad_y(), 0.f);
  if (avatar_)
    draw_avatar_tile(painter, *avatar_, initials_ ? &*initials_ : nullptr, avatar_rect_, TileStyle::from_palette(palette),
                     1);
  const float hx = x0 + m.page_avatar + m.gap();
  const Rect text_clip{hx, R.y, std::max(x0 + cw - hx, 0.f), R.height};
  // A missing summary counts as height 0, so the heading is centred alone beside the avatar. With
  // an avatar of 48 and a heading of 24 it starts 12 down; with a summary of 16 as well, the pair
  // starts 4 down.
  const float hl = heading_->line_height, sl = summary_ ? summary_->line_height : 0.f;
  const float top = R.y + m.pad_y() + (m.page_avatar - hl - sl) / 2;
  painter.text(heading_->buffer, hx, top, text_clip, wc::argb(palette.text_strong));
  if (summary_) painter.text(summary_->buffer, hx, top + hl, text_clip, text_colour);
  if (member_search_shown_) {
    const wc::FieldLook look = wc::FieldLook::of(palette);
    wc::paint_field(painter, member_search.field, &add_people_, focus_ == TeamsFocus::MemberSearch, caret_shown_,
                    look, text_colour, 1);
  }
  const ui_paint::Linear divider = wc::divider_colour(palette, page_bg);
  if (section_) {
    const float sy = rows_rect_.y - m.section_band() + (m.section_band() - m.bar.heading_line) / 2;
    painter.text(section_->buffer, x0, sy, R, wc::argb(palette.text_muted));
  }
  painter.fill_rect({rows_rect_.x, rows_rect_.y - 1, rows_rect_.width, 1}, wc::colour(divider));
  // A person in no known team.
  if (const ui_core::Label* note = person_note_label())
    painter.text(note->buffer, rows_rect_.x + m.pad_x(), rows_rect_.y + m.gap(), rows_rect_, text_colour);
  member_grid.draw(painter);
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    const Rect& r = chips_[i].second;
    // The hovered chip is remembered by its row's key rather than its position, so the highlight
    // stays with the same row when rows are inserted or reordered.
    const bool hot = chip_target_ && *chip_target_ == page_rows_[chips_[i].first].key && chip_hovered_;
    const float s = m.chip_icon;
    // The round highlight is 4 wider than the icon on each side and centred in the chip's square:
    // in a square of 40 with an icon of 16, it is 24 wide and starts 8 in.
    const Rect inner{r.x + (r.width - s - 8) / 2, r.y + (r.height - s - 8) / 2, s + 8, s + 8};
    if (hot) painter.fill_rounded_rect(inner, {inner.height / 2, inner.height / 2, inner.height / 2, inner.height / 2},
                                       wc::colour(palette.danger_soft));
    painter.icon("x", {inner.x + 4, inner.y + 4, s, s}, r, hot ? wc::argb(palette.danger) : text_colour);
  }
  const bool any_button = delete_team.shown || admin_button.shown || manager_button.shown;
  if (any_button || note_) {
    const float hy = R.bottom() - m.pad_y() - m.control_height - m.gap() - note_height_;
    painter.fill_rect({x0, hy, cw, 1}, wc::colour(divider));
    if (note_) painter.text(note_->buffer, x0, hy + m.gap(), R, text_colour);
  }
  if (delete_team.shown) paint_button(painter, delete_team, ui_paint::ButtonKind::Danger, palette, 1);
  if (admin_button.shown) paint_button(painter, admin_button, ui_paint::ButtonKind::Default, palette, 1);
  if (manager_button.shown) paint_button(painter, manager_button, ui_paint::ButtonKind::Default, palette, 1);
}

void TeamsPane::paint_dropdown(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts) {
  // These conditions cover the ones under which layout_page() places the search field, so the list
  // is not drawn at a stale position.
  if (!member_search_shown_ || !member_search.is_open() || !selection_ || !heading_) return;
  const AccessMetrics& m = metrics_;
  const ui_core::SearchListGeometry g = member_search.list_geometry();
  const float r = palette.radius > 0 ? palette.radius : 6;
  painter.bordered_rounded_rect(g.box, 1, {r, r, r, r}, wc::colour(palette.border), wc::colour(palette.raised));
  const Rgba muted = wc::argb(wc::legible_faint(palette, palette.raised));
  // An open list without results still shows its box, with one centred line in place of rows.
  if (member_search.count() == 0) {
    painter.text(no_matches_.buffer, g.box.x + m.pad_x(), g.box.y + (g.box.height - m.text.small_line) / 2, g.box,
                 muted);
    return;
  }
  const TileStyle tiles = TileStyle::from_palette(palette);
  // Bounded by both counts, as the geometry and the shaped rows are kept separately and indexing
  // past suggestion_rows_ would be undefined.
  for (std::size_t i = 0; i < g.shown && i < suggestion_rows_.size(); ++i) {
    const std::optional<Rect> row = g.row(i);
    if (!row) continue;
    const SuggestionRow& s = suggestion_rows_[i];
    // The corner radius is capped at half the row's height, the largest that still fits.
    const float hr = std::min(row->height / 2, r);
    // The keyboard cursor is tested first, so a row that is both under the cursor and hovered
    // shows the selection colour.
    if (member_search.cursor_row == i)
      painter.fill_rounded_rect(*row, {hr, hr, hr, hr}, wc::colour(palette.selection));
    else if (member_search.hovered == i)
      painter.fill_rounded_rect(*row, {hr, hr, hr, hr}, wc::colour(palette.hover));
    const Rect tile{row->x + m.pad_x(), row->y + (row->height - m.row_avatar) / 2, m.row_avatar, m.row_avatar};
    draw_avatar_tile(painter, s.face, s.initials ? &*s.initials : nullptr, tile, tiles, 1);
    // Name over e-mail, centred as one block as the list rows are; a row
    // without an address centres its name alone.
    const Rect add_rect = g.action(i);
    const float tx = tile.right() + m.gap();
    // The texts end a gap before the Add button, and the width stops at 0 when the row is too
    // narrow.
    const Rect text_clip{tx, row->y, std::max(add_rect.x - m.gap() - tx, 0.f), row->height};
    // In a row 44 high with lines of 20 and 16, name and e-mail start 4 down; without an e-mail
    // the name starts 12 down.
    const float block = m.text.body_line + (s.email ? m.text.small_line : 0.f);
    const float ty = row->y + (row->height - block) / 2;
    painter.text(s.name.buffer, tx, ty, text_clip, wc::argb(palette.text));
    if (s.email) painter.text(s.email->buffer, tx, ty + m.text.body_line, text_clip, muted);
    ui_paint::IconButton add;
    add.rect = add_rect;
    add.hover = member_search.action_row == i && member_search.action_hot;
    add.pressed = member_search.action_row == i && member_search.action_armed;
    ui_paint::Caption::paint(painter, add, ui_paint::ButtonKind::Default, &add_.buffer, add_.line_height, palette);
  }
  // The hint takes the lowest band of the box, one small line and a gap high, and is centred in
  // it.
  if (g.more) {
    const float band = m.text.small_line + m.gap();
    painter.text(keep_typing_.buffer, g.box.x + m.pad_x(), g.box.bottom() - band + (band - m.text.small_line) / 2,
                 g.box, muted);
  }
}

}  // namespace access_pane
