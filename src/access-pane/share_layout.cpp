// The share dialog's layout: the frame's height from its sections, the
// search field and its suggestion list, WHO HAS ACCESS and its list, the
// admins line, the team note, GENERAL ACCESS with its cards, the target's
// note, the notice and "Done"; then the action zones of the visible rows.
#include <algorithm>
#include <array>
#include <cmath>

#include "access-pane/share_dialog.hpp"

namespace access_pane {

void ShareDialog::layout(Rect window, FontSystem& fonts) {
  using namespace share_size;
  // Laid out every frame: only a layout that moved something, or texts
  // shaped anew, asks for paint (else an open dialog would never let its
  // window settle).
  const bool reshaped = texts_stale_ || candidates_stale_;
  const std::array<Rect, 8> before{window_,       frame_rect_, content_,   field_rect_,
                                   list_rect_,    options_rect_, done_rect_, note_rect_};
  window_ = window;
  shape_texts(fonts);
  const float p = std::max(18.f, kPrimaryLine);
  const float s = kSecondaryLine;
  const float m = !rows_.empty() ? static_cast<float>(rows_.size()) * kRowHeight
                                 : static_cast<float>(std::max<std::size_t>(1, empty_lines_.size())) * s + kSmallGap;
  const float o = note_ ? 2 * kNoteInset + (static_cast<float>(note_->lines.size()) * s + p) + kSmallGap : 0;
  const float b = static_cast<float>(cards_.size()) * kRowHeight + 2;
  const float a = static_cast<float>(note_lines_.size()) * s;
  const float u = notice_ ? s + kSmallGap : 0;
  const float c = (a > 0 ? kSmallGap + a : 0) + kTitleBar + kContentMargin +
                  (search_enabled_ ? kSectionGap + kFieldHeight : 0) + kSectionRow + kSmallGap + s + kSectionGap + o +
                  kSectionRow + b + kSectionGap + u + kButtonHeight + kContentMargin + kFrameMargin;
  // Room: the window's, or, once the top edge is kept (below), what lies
  // under it; the list scrolls rather than push the frame up, which it does
  // only when even the least list would not fit there.
  float d = std::max(200.f, window.height - 48);
  if (frame.position)
    d = std::min(d, std::max(window.y + window.height - ui_core::kFrameMargin - frame.position->second,
                             c + 2 * kRowHeight + kMinListHeight));

  // The suggestion list's rows: as many as fit, at least one, at most six.
  float f = 0;
  if (search_enabled_) {
    const float n = std::floor((d - c - 2 * kRowHeight - 3 - 2 * 1 - 26) / kRowHeight);
    search.max_rows = static_cast<std::uint32_t>(std::clamp(n, 1.f, static_cast<float>(kMaxSuggestions)));
    if (search.is_open()) {
      const std::size_t r = std::min<std::size_t>(search.count(), search.max_rows);
      const bool more = search.count() > search.max_rows;
      const float h = r == 0 ? 26 : static_cast<float>(r) * kRowHeight + (more ? 32 : 0);
      f = 3 + 2 * 1 + h;
    }
  }
  const float g = std::min(m, std::max(d - (c + f), kMinListHeight));
  const float height = std::min(c + f + g, d);
  frame.default_size = {kWidth, height};
  frame.custom_size.reset();
  // Centred while it says it is loading; placed once, in the middle, when
  // who has access first shows. From then on its top edge stays where the
  // user's eye is while it grows or shrinks (a list under the field, a
  // holder that lands), moving up only as far as keeps it in the window.
  // Centred again, it would move the field from under the pointer and put
  // what was below in its place.
  if (!frame.position && info_) {
    // In the middle, but high enough that it can grow below its top: the
    // field's whole list (its rows and the band under them) and a few more
    // holders (a pick landing) fit there without moving it.
    const Rect placed = frame.rect(window).frame;
    float tallest = height;
    if (search_enabled_) {
      // As tall as the list's rows count above needs: `n` rows at most.
      const float n = static_cast<float>(search.max_rows);
      const float list = 3 + 2 * 1 + n * kRowHeight + 32;
      tallest = std::min(c + std::max(list + g, 2 * kRowHeight + 3 + 2 * 1 + 26 + n * kRowHeight) + kGrowthRows * kRowHeight, d);
    }
    // On whole pixels: its texts are drawn crisp wherever it stands.
    const float top = std::round(std::min(placed.y, window.y + window.height - ui_core::kFrameMargin - tallest));
    frame.position = std::pair{placed.x, std::max(top, window.y + ui_core::kFrameMargin)};
  }
  const ui_core::FrameRects fr = frame.rect(window);
  if (frame.position) frame.position = std::pair{fr.frame.x, fr.frame.y};
  frame_rect_ = fr.frame;
  content_ = fr.content;
  // The title ("Share {name}") ends in "…" where the close button's room
  // begins (the paint's clip), never cut mid-letter at the edge.
  const float title_x = frame_rect_.x + 10 + (kPrimarySize - kSecondarySize + 14) + 8;
  title_.max_width = std::max(0.f, fr.close.x - 8 - title_x);
  title_.layout(fonts);
  const float x0 = content_.x + kContentMargin;
  const float w0 = std::max(0.f, content_.width - 2 * kContentMargin);
  float y = content_.y + kContentMargin;
  if (search_enabled_) {
    field_rect_ = {x0, y, w0, kFieldHeight};
    search.field.rect = field_rect_;
    search.field.layout(fonts);
    y += kFieldHeight + f + kSectionGap;
  } else {
    field_rect_ = {};
  }
  list_rect_ = {content_.x, y + kSectionRow, content_.width, g};
  y = list_rect_.bottom() + kSmallGap + s + kSectionGap;
  if (note_) {
    note_->rect = {x0, y, w0, o - kSmallGap};
    // The link is painted with the shaped "Open team" (shape_texts): its
    // width comes from there, so a layout shapes nothing.
    note_->link_rect = {x0 + kContentMargin, note_->rect.bottom() - kNoteInset - p, open_team_.width(fonts), p};
    y += o;
  }
  options_rect_ = {x0, y + kSectionRow, w0, b};
  const std::size_t shown = std::min<std::size_t>(cards_.size(), 2);
  if (shown > 0) {
    const Rect inner{options_rect_.x + 1, options_rect_.y + 1, options_rect_.width - 2, options_rect_.height - 2};
    const float each = inner.height / static_cast<float>(shown);
    for (std::size_t i = 0; i < cards_.size(); ++i)
      cards_[i].rect = i < shown ? Rect{inner.x, inner.y + each * static_cast<float>(i), inner.width, each} : Rect{};
  }
  const float done_w = done_.width(fonts) + 2 * (kContentMargin + 6);
  done_rect_ = {content_.right() - kContentMargin - done_w, content_.bottom() - kContentMargin - kButtonHeight, done_w,
                kButtonHeight};
  grid.rect = list_rect_;
  grid.tree_column_width = list_rect_.width;
  compute_zones();
  // What the screen shows of the list under the field from now on: a press
  // there acts only on that (see `pointer_down`).
  laid_suggestions_ = search.suggestions;
  const std::array<Rect, 8> after{window_,       frame_rect_, content_,   field_rect_,
                                  list_rect_,    options_rect_, done_rect_, note_rect_};
  if (reshaped || before != after) dirty_ = true;
}

Rect ShareDialog::row_rect(std::size_t i) const {
  return {list_rect_.x, list_rect_.y + static_cast<float>(i) * share_size::kRowHeight - grid.scroll_y.offset, list_rect_.width,
          share_size::kRowHeight};
}

void ShareDialog::compute_zones() {
  using namespace share_size;
  zones_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Rect r = row_rect(i);
    if (r.bottom() <= list_rect_.y || r.y >= list_rect_.bottom()) continue;
    const GrantRow& row = rows_[i];
    RowZones z;
    z.row = i;
    const float chip_x = r.x + r.width - kContentMargin - kChipWidth;
    if (row.role_editable) z.chip = Rect{chip_x, r.y + (r.height - kButtonHeight) / 2, kChipWidth, kButtonHeight};
    if (row.removable) z.remove = Rect{chip_x - r.height, r.y, r.height, r.height};
    if (row.expandable)
      z.expand = Rect{r.x + kContentMargin - kSmallGap, r.y, std::max(18.f, kCaretColumn + 2 * kSmallGap), r.height};
    zones_.push_back(z);
  }
}

std::optional<std::pair<RowAction, std::size_t>> ShareDialog::zone_at(double x, double y) const {
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  if (!list_rect_.contains(px, py)) return std::nullopt;
  for (const RowZones& z : zones_)
    for (RowAction a : {RowAction::RoleChip, RowAction::Remove, RowAction::Expand})
      if (auto r = z.zone(a); r && r->contains(px, py)) return std::pair{a, z.row};
  return std::nullopt;
}

}  // namespace access_pane
