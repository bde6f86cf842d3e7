// The dashboard browser's drawer: frame, geometry, input and painting.
//
// Sections: frame and metrics; geometry; input; painting.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "dashboard/browser.hpp"
#include "base/num.hpp"
#include "dashboard-scene/clock.hpp"

#include "table-ui/palette_style.hpp"
#include "ui-core/caption.hpp"

namespace dashboard {

namespace {

using ui_paint::Linear;
using ui_paint::Rect;
using ui_paint::Rgba;

// The frame width at which the preview pane appears. `layout` tests for less than this value, so a
// frame exactly 900 wide already has the pane.
constexpr float kPreviewThreshold = 900;
// Width of the draggable band between list and preview. `on_pointer_move` takes the pointer as the
// middle of this band, so the layout and the drag have to use the same value.
constexpr float kDivider = 11;
// Side of the check box. `layout` reserves the same 14 as a literal when it sizes the row, so the
// two have to change together.
constexpr float kBox = 14;
// The index into this table is the action's identity throughout the drawer: `kActionKinds`,
// `action_buttons_` (five entries), `pressed_action_` and the pairs from `footer_buttons` all use
// it. Reordering the labels means reordering the kinds and revisiting the literal indices 0 to 4
// in `footer_buttons` and `paint`.
constexpr std::string_view kActionLabels[] = {"Open", "Rename", "Describe", "Share\u2026", "Delete"};
constexpr BrowserAction::Kind kActionKinds[] = {BrowserAction::Kind::Open, BrowserAction::Kind::Rename,
                                                BrowserAction::Kind::Describe, BrowserAction::Kind::Share,
                                                BrowserAction::Kind::Delete};

// Unpacks a colour with alpha in its top byte and scales that alpha by `alpha`. For 0x80FFFFFF at
// 0.5 the result is white with 128 / 255 * 0.5, about 0.25, which is how the drawer's fade reaches
// text colours.
Rgba argb(std::uint32_t c, float alpha = 1) {
  return Rgba{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), float(c >> 24) / 255.0f * alpha};
}
// A disabled label mixed toward its button's fill in display bytes: an alpha
// of 0.4 blends in linear light, where light text on a dark fill keeps most of
// its brightness and never looks disabled.
Rgba dimmed(std::uint32_t text, const ui_paint::Linear& fill, float opacity) {
  // Each channel keeps 40 percent of its distance from the fill. A text byte of 255 on a fill byte
  // of 55 becomes 55 + 200 * 0.4 = 135. The shift picks the byte in the packed text colour and
  // `channel` the matching entry of the fill, so the two arguments have to name the same colour.
  auto mix = [&](int shift, std::size_t channel) {
    const float x = float((text >> shift) & 0xFF), y = float(ui_paint::linear_to_byte(fill[channel]));
    return std::uint8_t(std::lround(y + (x - y) * 0.4f));
  };
  return Rgba{mix(16, 0), mix(8, 1), mix(0, 2), float(text >> 24) / 255.0f * opacity};
}
ui_paint::Radii radii(float r) { return {r, r, r, r}; }
bool inside(const Rect& r, float x, float y) { return r.contains(x, y); }
// The "just show mine" box, at the row's left, vertically centred.
Rect mine_box(const BrowserLayout& l) { return {l.mine_row.x, l.mine_row.y + (l.mine_row.height - kBox) / 2, kBox, kBox}; }

}  // namespace

// The check keeps its own rectangles between events, so `on_press`, `on_release` and
// `on_pointer_move` call this with the current layout before they pass it a point. Otherwise it
// would test against where the row lay before a resize.
void Browser::place_mine_check(const BrowserLayout& l) {
  mine_check_.rect = mine_box(l);
  mine_check_.extra_hit = l.mine_row;
}

// ---------------------------------------------------------------------------
// Frame and metrics

void Browser::set_open(bool open) {
  open_ = open;
  if (open) {
    frame_.open();
    return;
  }
  frame_.close();
  strip_.end_drag();
  // A footer button held while the drawer closes gets no release: its
  // pressed look must not wait for the reopened drawer's pointer.
  pressed_action_.reset();
  for (DrawerButton& b : action_buttons_) b.pressed = false;
  search_dragging_ = false;
  // A closed drawer takes no release, so a divider held while it closes
  // would follow the pointer once it opens again.
  divider_drag_ = false;
  restore_button_.pressed = load_button_.pressed = false;
}

// Returns true while something still needs another frame. The frame's fade runs on after closing,
// but the grids, the strip and the caret advance only while the drawer is open.
bool Browser::tick(float dt) {
  bool more = frame_.tick(dt);
  if (open_) {
    // The phase wraps at 1.06 and `paint` shows the caret below 0.53, so it is on for half of each
    // cycle. A click in the search field sets the phase to 0, which makes the caret visible at
    // once.
    caret_phase = std::fmod(caret_phase + dt, 1.06f);
    // The results are gathered with `|=`, which does not short-circuit. With `||` a running
    // animation in one part would keep the later parts from being ticked.
    more |= list.tick(dt);
    more |= versions.grid.tick(dt);
    more |= strip_.tick(dt);
  }
  return more;
}

bool Browser::set_status_line(std::string text) {
  if (text == status_line_) return false;
  status_line_ = std::move(text);
  return true;
}

// `snap` and the hairline heights divide by the scale, so zero, negative, infinite and NaN values
// are replaced by 1 here and no later code has to check.
void Browser::set_scale(float scale) { scale_ = std::isfinite(scale) && scale > 0 ? scale : 1.0f; }

// Rounds a logical coordinate to a whole device pixel and converts it back. At scale 1.5, 10.5 is
// 15.75 device pixels, which rounds to 16 and returns as about 10.67.
float Browser::snap(float v) const { return std::round(v * scale_) / scale_; }

// Returns a reference into the cache. `std::unordered_map` keeps references to its elements valid
// when others are inserted, so a caller may hold one label while shaping the next, but
// `invalidate_text_caches` ends them all. The key leaves out `max_width`, so a cached label keeps
// the width last given to it, and callers that limit the width set it and lay the label out again
// at each paint.
ui_core::Label& Browser::shaped(std::string_view text, float size, float line) {
  std::string key = fmt::format("{}/{}/{}", size, line, text);
  auto it = shaped_.find(key);
  if (it == shaped_.end()) {
    it = shaped_.emplace(std::move(key), ui_core::Label::make(std::string(text), size, line, fonts)).first;
    it->second.layout(fonts);
  }
  return it->second;
}

float Browser::label_width(std::string_view text, float size, float line) {
  if (measured_size_ != size) {
    label_widths_.clear();
    measured_size_ = size;
  }
  for (const auto& [t, w] : label_widths_) {
    if (t == text) return w;
  }
  const float w = shaped(text, size, line).width(fonts);
  label_widths_.emplace_back(std::string(text), w);
  return w;
}

// Ends every reference handed out by `shaped`, so it must not run while a label from there is
// still in use. The two grids hold text caches of their own, which have to go at the same time
// when the look changes.
void Browser::invalidate_text_caches() {
  shaped_.clear();
  label_widths_.clear();
  list.label_cache.clear();
  versions.grid.label_cache.clear();
}

// Derives every size from the text metrics and the spacing steps. With the standard look the
// results equal the defaults in `BrowserMetrics`: title 2 * 8 + 18 = 34, search 18 + 12 = 30,
// header 2 * 6 + 18 = 30, row 18 + 17 + 7 = 42, footer 30 + 2 * 8 = 46, versions row 18 + 8 = 26.
BrowserMetrics browser_metrics_for(const BrowserLook& look) {
  BrowserMetrics m;
  m.text_size = look.text_size;
  m.line_height = look.line_height;
  m.small_text_size = look.small_text_size;
  m.small_line_height = look.small_line_height;
  const auto& sp = look.spacing;
  m.space_xxs = sp[0], m.space_xs = sp[1], m.space_s = sp[2], m.space_m = sp[3], m.space_l = sp[4], m.space_xl = sp[5];
  m.inset = m.space_l;
  m.title_row_height = 2 * m.space_m + m.line_height;
  m.search_row_height = m.line_height + 12;
  m.header_height = 2 * m.space_s + m.line_height;
  m.row_height = m.line_height + m.small_line_height + 7;
  // Uses the search row's height, so it has to follow that assignment.
  m.footer_height = m.search_row_height + 2 * m.space_m;
  m.versions_row_height = m.line_height + 8;
  return m;
}

void Browser::apply_look(const BrowserLook& look) {
  metrics = browser_metrics_for(look);
  versions.set_sizes(metrics.versions_row_height, metrics.header_height, metrics.text_size, metrics.line_height);
  // Giving the strip the new standard height and recording it in `strip_fit_` makes the two equal,
  // so `fit_strip_to_versions` does not take its early return for a dragged size. A look change
  // therefore replaces a size the user dragged.
  strip_.set_size(strip_expanded_height());
  strip_fit_ = strip_.size;
  fit_strip_to_versions();
  invalidate_text_caches();
  needs_stale_ = true;
  // Runs last, when the new metrics are in place and the old texts and column needs have been
  // discarded.
  rebuild_rows();
}

void Browser::set_own_window(bool own) {
  // A request still waiting from the previous mode is dropped. Setting the same mode again, as
  // happens before each frame, leaves a pending request alone.
  if (own != own_window_) window_request.reset();
  own_window_ = own;
  frame_.mode = own ? ui_core::FrameMode::Whole : ui_core::FrameMode::Floating;
}

std::optional<std::uint8_t> Browser::frame_zone(Rect window, float x, float y) const {
  const std::uint8_t c = frame_.resize_cursor(layout(window).frame, x, y);
  if (c == ui_core::kCursorNone) return std::nullopt;
  return c;
}

bool Browser::on_hover(Rect window, float x, float y) {
  if (!open_) return false;
  // During a drag the pointer may run ahead of the divider, so the resize shape holds wherever the
  // point is.
  if (divider_drag_) return true;
  // The grids' rectangles as a press would find them.
  prepare(window);
  const BrowserLayout l = layout(window);
  if (l.divider && inside(*l.divider, x, y)) return true;
  // A column edge of either grid that a drag resizes (the versions grid's
  // columns keep their widths, so it answers no spot).
  if (const auto v = versions_rect(l); v && inside(*v, x, y)) return versions.grid.cursor_at(x, y);
  return inside(list.rect, x, y) && list.cursor_at(x, y);
}

// True only over the text of a Version cell, which reports the custom action `kVersionLink`. It
// runs `prepare` first because the cell lookup depends on the list's current rectangle and
// columns.
bool Browser::hit_test(Rect window, float x, float y) {
  if (!open_) return false;
  prepare(window);
  if (!inside(list.rect, x, y)) return false;
  const auto hit = list.hit_cell(x, y);
  return hit && hit->action == table::CellAction::custom(kVersionLink);
}

// Brings all geometry up to date for `window`. Paint, press, scroll and the hover queries each run
// it first, so a press before the first paint finds its targets too. The order matters: the search
// is synced before anything is placed, the strip decides the list's rectangle, the status line
// cuts into it, and only then are the columns fitted and the selection scrolled into view.
void Browser::prepare(Rect window) {
  frame_.mode = own_window_ ? ui_core::FrameMode::Whole : ui_core::FrameMode::Floating;
  frame_.title = "Dashboards";
  frame_.default_size = {1200, 620};
  frame_.min_size = {560, 340};
  frame_.title_height = metrics.title_row_height;
  frame_.content_inset = metrics.inset;
  sync_search();
  const BrowserLayout l = layout(window);
  // Called for its effect: it lays out `strip_`, and `content_rect` on the next line reads that
  // layout. Without it the list would take its rectangle from an earlier window size.
  strip_rect(l);
  list.rect = strip_.content_rect();
  list.pixel_scale = scale_;
  // The status line takes a band at the list's top, over its header, where
  // the eye meets it first with an empty list and a full one alike.
  status_rect_.reset();
  if (!status_line_.empty()) {
    // With the standard look the band is 17 + 2 * 8 = 33 high. The cap at the list's height keeps
    // the remaining height from going negative in a very low window.
    const float band = std::min(snap(metrics.small_line_height + 2 * metrics.space_m), list.rect.height);
    status_rect_ = Rect{list.rect.x, list.rect.y, list.rect.width, band};
    list.rect.y += band;
    list.rect.height -= band;
  }
  // The columns fit the list's width (beside the preview pane at the own
  // window's 900 the starting widths overflow it by a third).
  fit_list_columns(list.content_width());
  keep_selection_in_view();
  // While the strip is collapsed the grid simply keeps its last rectangle. Code that tests a point
  // against the versions grid therefore asks `versions_rect` first.
  if (auto v = versions_rect(l)) {
    versions.grid.rect = *v;
    versions.grid.pixel_scale = scale_;
  }
  const float mine_w = label_width("just show mine", metrics.small_text_size, metrics.line_height);
  (void)mine_w;
  place_preview_parts(l);
}

// Uses the same vertical steps as the preview section of `paint`, and a change to one needs the
// same change in the other. With the standard look and no description, "Load data" starts 12 + 18
// + 2 + 16 = 48 below the pane's top and the picture area at 48 + 30 + 16 = 94. A description
// moves both down by 2 + 17.
void Browser::place_preview_parts(const BrowserLayout& l) {
  // Everything is cleared before the first early return, so nothing stays placed from an earlier
  // selection or a taller pane. For the button a zero width means "not placed", and press, hover,
  // release and paint all test for that.
  load_button_.rect = Rect{};
  preview_rect_.reset();
  preview_clip_.reset();
  const BrowserRow* row = selected_ ? row_by_id(*selected_) : nullptr;
  if (!l.preview || row == nullptr) return;
  const Rect pane = *l.preview;
  const float e = std::max(pane.width - 2 * metrics.inset, 0.0f), x = pane.x + metrics.inset;
  // Each part only while it fits in the pane, top to bottom: the title, the
  // description (when there is one), "Load data", the 16:10 picture area.
  float y = pane.y + metrics.inset + metrics.line_height + 2;
  if (y > pane.bottom()) return;
  if (!row->description.empty()) {
    y += 2 + metrics.small_line_height;
    if (y > pane.bottom()) return;
  }
  const float lw = std::min(
      std::max(label_width("Load data", metrics.text_size, metrics.line_height) + 2 * (metrics.inset + 4),
               5.5f * metrics.text_size),
      e);
  const Rect load{x + e - lw, y + metrics.space_xl, lw, metrics.line_height + 12};
  if (load.bottom() > pane.bottom()) return;
  load_button_.rect = load;
  // The height is 10/16 of the width. A `preview_width` of 300 gives a pane 310 wide, so e = 310 -
  // 24 = 286 and the height is 178.75, rounded to 179.
  const Rect area{x, load.bottom() + metrics.space_xl, e, std::round(0.625f * e)};
  // Only the area's top has to lie within the pane. Its lower part may run past the bottom, which
  // is why the pane is kept in `preview_clip_` for cutting the picture.
  if (area.y >= pane.bottom() || !(area.width > 0)) return;
  preview_rect_ = area;
  preview_clip_ = pane;
}

// Yields a key under the same visibility condition as `paint`, so a closing drawer keeps its
// picture until the fade ends. A `Ready` preview whose key is 0 counts as having no picture.
std::optional<std::uint64_t> Browser::preview_picture() const {
  if (!(frame_.fade_target == 1 || frame_.fade > 0) || !preview_rect_ || !selected_) return std::nullopt;
  const BrowserRow* row = row_by_id(*selected_);
  if (row == nullptr) return std::nullopt;
  const auto* ready = std::get_if<PreviewState::Ready>(&row->preview.v);
  if (ready == nullptr || ready->picture == 0) return std::nullopt;
  return ready->picture;
}

// `preview_picture` has already checked that `preview_rect_` is set, so it can be dereferenced
// here.
void Browser::paint_preview_picture(ui_paint::Paint& p, float radius) const {
  const std::optional<std::uint64_t> picture = preview_picture();
  if (!picture || !preview_clip_) return;
  p.image(*picture, *preview_rect_, *preview_clip_, radius, frame_.opacity());
}

// ---------------------------------------------------------------------------
// Geometry

BrowserLayout Browser::layout(Rect window) const {
  BrowserLayout out;
  // The layout is computed afresh from the window, the metrics and `preview_width` at each call
  // and stores nothing. Two calls agree as long as none of these, nor the measured label widths,
  // changed in between.
  const ui_core::FrameRects fr = frame_.rect(window);
  out.frame = fr.frame;
  out.content = fr.content;
  const float cx = fr.frame.x, cy = fr.frame.y, cw = fr.frame.width, ch = fr.frame.height;
  // A line about one logical unit thick that covers whole device pixels and never less than one.
  // Scale 1.5 rounds to 2 pixels, so the line is 2 / 1.5, about 1.33 units; scale 1 gives exactly
  // 1.
  const float hair = std::max(std::round(scale_), 1.0f) / scale_;
  const float l0 = snap(cy + metrics.title_row_height + metrics.search_row_height + metrics.space_m);
  // The list begins one hairline below the snapped search area, and `paint` draws the separator in
  // that gap. With the standard look the line lies 34 + 30 + 8 = 72 below the frame's top.
  const float top = l0 + hair;
  const float g = snap(cy + ch - metrics.footer_height);
  const float m = std::max(g - top, 0.0f);
  // "just show mine" is measured at the small text size; an estimate until
  // the first paint has measured it.
  float mine_label = 0;
  for (const auto& [t, w] : label_widths_) {
    if (t == "just show mine") mine_label = w;
  }
  if (mine_label == 0) mine_label = 90;
  // The gap, the box and the label. With the estimated label this is 6 + 14 + 90 = 110, which
  // leaves a 1200 wide frame a search field of 1200 - 24 - 110 - 8 = 1058.
  const float mine_w = metrics.space_s + 14 + mine_label;
  out.search = Rect{cx + metrics.inset, cy + metrics.title_row_height,
                    std::max(cw - 2 * metrics.inset - mine_w - metrics.space_m, 0.0f), metrics.search_row_height};
  out.mine_row = Rect{out.search.right() + metrics.space_m, out.search.y, mine_w, metrics.search_row_height};
  if (cw < kPreviewThreshold) {
    // Without the pane the list ends 7 short of the frame's right edge. `paint` extends the line
    // above the versions strip across that gap.
    out.list = Rect{cx, top, std::max(cw - 7, 0.0f), m};
  } else {
    const float a = std::max(cw - kDivider, 1.0f);
    // Limits the preview to at least 240 while leaving the list 320. At 1200 wide, a = 1189 and
    // the range is 240 to 869; at 900 it is 240 to 569. Taking the larger of `a - 320` and `lo`
    // keeps the bounds in order, which `std::clamp` requires.
    const float lo = std::min(a, 240.0f), hi = std::max(a - 320, lo);
    const float p = std::clamp(preview_width, lo, hi);
    // For a 1200 wide frame at x 0 and a preview width of 300 the divider starts at 1200 - 300 -
    // 11 = 889, and the list fills everything to its left.
    const float d = snap(cx + cw - p - kDivider);
    out.divider = Rect{d, top, kDivider, m};
    out.list = Rect{cx, top, std::max(d - cx, 0.0f), m};
    // The pane starts one unit after the divider and so lies under the rest of its band.
    // `on_press` tests the divider before anything in the pane, and that order decides who gets
    // the overlap.
    out.preview = Rect{d + 1, top, std::max(cx + cw - d - 1, 0.0f), m};
  }
  out.footer = Rect{cx, g, cw, std::max(cy + ch - g, 0.0f)};
  return out;
}

float Browser::strip_expanded_height() const {
  // With the standard look this is 3 * 16 + 2 * 30 + 26 + 30 = 164: the strip's own header, the
  // grid's header, one row and the Restore button, with the spacing between them.
  return 3 * metrics.space_xl + 2 * metrics.header_height + metrics.versions_row_height + (metrics.line_height + 12);
}

void Browser::fit_strip_to_versions() {
  if (strip_.size != strip_fit_) return;  // dragged by the user
  // The standard height holds the versions header and one row; each further
  // row adds its height, so "2 versions" shows two rows.
  const std::size_t rows = versions.loaded ? versions.row_count() : 0;
  // Three loaded versions add two rows, so the strip grows from 164 to 164 + 2 * 26 = 216. Until
  // the versions are loaded the row count is taken as 0 and the standard height applies.
  const float extra = rows > 1 ? static_cast<float>(rows - 1) * versions.row_height : 0.0f;
  strip_.set_size(strip_expanded_height() + extra);
  // The size is read back from the strip rather than taken from the sum, so the comparison at the
  // top stays true until something else changes the strip's size.
  strip_fit_ = strip_.size;
}

// Can be const because `strip_` is mutable: the strip's geometry is a cache of the given layout.
// `strip_rect` and `versions_rect` refresh it themselves, whereas code that reads `strip_`
// directly relies on the last such call.
void Browser::layout_strip(const BrowserLayout& l) const {
  ui_core::ItemStripMetrics m;
  m.header_height = metrics.header_height;
  m.title_font_size = metrics.small_text_size + 1;
  m.title_line_height = metrics.small_line_height;
  m.inset = metrics.inset;
  m.icon_size = metrics.small_text_size;
  m.button_size = std::min(metrics.small_line_height + 6, metrics.header_height - 4);
  m.button_gap = 4;
  m.title_weight = 600;
  strip_.layout(l.list, scale_, m);
}

// Some callers ignore the result and call this only to lay out the strip before they use `strip_`
// itself.
Rect Browser::strip_rect(const BrowserLayout& l) const {
  layout_strip(l);
  return strip_.section_rect();
}

bool Browser::strip_wants_pointer(float x, float y) const {
  if (!open_) return false;
  // An active drag holds the shape even when the pointer has left the handle. Otherwise the
  // divider and the header count as the handle, except for the caret, which is a button. The test
  // uses the strip as last laid out.
  if (strip_.drag == ui_core::ItemStrip::kDragging || strip_.divider_hit(x, y)) return true;
  return strip_.header_rect().contains(x, y) && !strip_.caret.rect.contains(x, y);
}

std::optional<Rect> Browser::versions_rect(const BrowserLayout& l) const {
  layout_strip(l);
  // A collapsed strip still shows its grid while `settle` is set, so the versions do not vanish
  // before the strip has finished moving.
  if (strip_.collapsed() && !strip_.settle) return std::nullopt;
  const Rect c = strip_.body_rect();
  const float w = c.width - 2 * metrics.inset;
  if (w <= 0 || c.height <= 0) return std::nullopt;
  // Takes the bottom inset, the Restore button with its gap and the top gap off the body: 12 + 46
  // + 16 = 74 with the standard look. A body 134 high leaves 60; one of 120 would leave 46 and is
  // raised to 56, the header and one row, so the grid may then reach lower than the body has room
  // for.
  const float h = std::max(c.height - metrics.inset - (metrics.line_height + 12 + metrics.space_xl) - metrics.space_xl,
                           metrics.header_height + metrics.versions_row_height);
  return Rect{c.x + metrics.inset, c.y + metrics.space_xl, w, h};
}

std::optional<Rect> Browser::restore_rect(const BrowserLayout& l) const {
  const auto v = versions_rect(l);
  if (!v) return std::nullopt;
  float label = 0;
  for (const auto& [t, w] : label_widths_) {
    if (t == "Restore") label = w;
  }
  const float w = std::min(std::max(label + 2 * (metrics.inset + 4), 5.5f * metrics.text_size), v->width);
  // Right-aligned under the versions grid, so the button exists only where `versions_rect` yields
  // a rectangle and moves with the strip.
  return Rect{v->right() - w, v->bottom() + metrics.space_xl, w, metrics.line_height + 12};
}

std::vector<std::pair<std::size_t, Rect>> Browser::footer_buttons(const BrowserLayout& l) const {
  std::vector<std::pair<std::size_t, Rect>> out;
  const BrowserRow* row = selected_ ? row_by_id(*selected_) : nullptr;
  // No buttons without a selection, or when the selected id is no longer in the listing. Press,
  // hover, release and paint all take their buttons from here, so none of them can act on a button
  // that is not shown.
  if (!row) return out;
  const float h = metrics.line_height + 12;
  const float y = l.footer.y + (l.footer.height - h) / 2;
  auto width = [&](std::size_t i) {
    float label = 0;
    for (const auto& [t, w] : label_widths_) {
      if (t == kActionLabels[i]) label = w;
    }
    // Short labels share a minimum width of 5.5 times the text size, 71.5 at size 13. The padding
    // is 2 * (12 + 4) = 32, so only a label wider than 39.5 makes its button grow.
    return std::max(label + 2 * (metrics.inset + 4), 5.5f * metrics.text_size);
  };
  float right = l.footer.right() - metrics.inset;
  out.emplace_back(0, Rect{right - width(0), y, width(0), h});
  // A dashboard shared with the user offers Open alone; the other four actions need `mine`.
  if (!row->mine) return out;
  right = out.back().second.x - metrics.space_xl;
  // Placed from right to left, so they read Rename, Describe, Share, Open across the footer.
  // Delete stands alone at the left edge, away from the rest.
  for (std::size_t i : {3u, 2u, 1u}) {
    out.emplace_back(i, Rect{right - width(i), y, width(i), h});
    right = out.back().second.x - metrics.space_m;
  }
  out.emplace_back(4, Rect{l.footer.x + metrics.inset, y, width(4), h});
  return out;
}

bool Browser::restore_enabled() const {
  // Only an older version can be restored: with a latest version of 3, a selected 2 qualifies and
  // 3 does not.
  return versions.mine && versions.has_selection && versions.selected_version < versions.latest;
}

bool Browser::collapse_strip() {
  // Read before the strip changes, because the result tells the caller whether Escape had
  // something to fold.
  const bool was = strip_expanded();
  strip_.end_drag();
  strip_.set_collapsed(true);
  sync_versions();
  return was;
}

// ---------------------------------------------------------------------------
// Input

bool Browser::on_press(Rect window, float x, float y) {
  // Tests the targets from the outermost inwards and stops at the first that takes the point;
  // where targets overlap, this order decides. False means that the drawer is closed or the press
  // fell outside it, so the caller may use the press. Every other press is consumed, even on empty
  // space.
  if (!open_) return false;
  prepare(window);
  // Ends a strip or divider drag whose release never arrived, so that it cannot go on under the
  // new press.
  strip_.end_drag();
  divider_drag_ = false;
  const BrowserLayout l = layout(window);
  if (own_window_) {
    // The own window's title bar and edges move and resize the window itself.
    const ui_core::FrameHit hit = frame_.hit_test(l.frame, x, y);
    if (hit.kind == ui_core::FrameHit::kTitle) {
      window_request = WindowRequest{WindowRequest::Kind::Move, 0};
      return true;
    }
    if (hit.kind == ui_core::FrameHit::kResize) {
      // With `vy` 0 the press is on the left or right edge, with `hx` 0 on the top or bottom. At a
      // corner equal signs (1, 1 or -1, -1) give 2, the diagonal from top left to bottom right,
      // and opposite signs give 3.
      const std::uint8_t zone = hit.vy == 0 ? 0 : hit.hx == 0 ? 1 : hit.hx == hit.vy ? 2 : 3;
      window_request = WindowRequest{WindowRequest::Kind::Resize, zone};
      return true;
    }
  }
  // The frame handles its own presses first. Only `kPressInside` goes on to the contents; any
  // other result except outside means that the frame has taken the press.
  const std::uint8_t frame_press = frame_.on_press(l.frame, x, y);
  if (frame_press == ui_core::kPressOutside) return false;
  if (frame_press != ui_core::kPressInside) return true;
  if (l.divider && inside(*l.divider, x, y)) {
    divider_drag_ = true;
    return true;
  }
  if (inside(l.search, x, y)) {
    // The offset of 6 matches the text's left padding in `paint`; with a different value a click
    // would put the caret beside the character it hit.
    search.click(x - l.search.x - 6, y - l.search.y, fonts);
    search_dragging_ = true;
    caret_phase = 0;
    return true;
  }
  if (inside(l.mine_row, x, y)) {
    place_mine_check(l);
    // The press only arms the check. The switch itself changes in `on_release`.
    mine_check_.on_press(x, y);
    return true;
  }
  // A press on a disabled Restore is not taken here and goes on to the tests below.
  if (auto r = restore_rect(l); r && inside(*r, x, y) && restore_enabled()) {
    restore_button_.pressed = true;
    return true;
  }
  // The grids tell a double click on a column grip (which fits the
  // column) by the presses' times on the process clock.
  const std::uint64_t now_ms = base::saturating_cast<std::uint64_t>(std::floor(dashboard_scene::process_clock_ms()));
  if (auto v = versions_rect(l); v && inside(*v, x, y)) {
    if (auto ev = versions.grid.pointer_down(x, y, now_ms, false)) versions.apply_event(*ev);
    return true;
  }
  strip_rect(l);
  if (strip_.on_press(x, y, 0)) return true;  // header, caret or drag handle
  if (inside(list.rect, x, y)) {
    if (auto ev = list.pointer_down(x, y, now_ms, false)) apply_grid_event(*ev);
    return true;
  }
  if (load_button_.rect.width > 0 && inside(load_button_.rect, x, y)) {
    load_button_.pressed = true;
    return true;
  }
  for (const auto& [i, r] : footer_buttons(l)) {
    if (inside(r, x, y)) {
      action_buttons_[i].pressed = true;
      // Keeps the action's index, not its rectangle, because `on_release` works out the buttons
      // again and they may have moved or gone by then.
      pressed_action_ = i;
      return true;
    }
  }
  return true;
}

bool Browser::on_release(Rect window, float x, float y) {
  if (!open_) return false;
  const BrowserLayout l = layout(window);
  // Has to be read before `end_drag`, which ends the drag that records where the press began. The
  // drawer closes only if the release is on the close button as well.
  const bool close_pressed = frame_.drag == ui_core::FrameDrag::Close;
  frame_.end_drag();
  if (close_pressed && frame_.hit_test(l.frame, x, y).kind == ui_core::FrameHit::kClose) {
    set_open(false);
    return true;
  }
  if (divider_drag_) {
    divider_drag_ = false;
    return true;
  }
  search_dragging_ = false;
  if (auto ev = list.pointer_up()) apply_grid_event(*ev);
  place_mine_check(l);
  // The check is given the browser's current state before it handles the release, because
  // `just_mine_` can also change through `set_just_mine` without the check knowing.
  mine_check_.toggled = just_mine_;
  if (const std::optional<bool> on = mine_check_.on_release(x, y)) set_just_mine(*on);
  if (pressed_action_) {
    // `std::exchange` forgets the held button before anything is queued, so one press can produce
    // at most one action.
    const std::size_t i = *std::exchange(pressed_action_, std::nullopt);
    action_buttons_[i].pressed = false;
    for (const auto& [j, r] : footer_buttons(l)) {
      // The action is queued only if the same button still exists and the pointer is over it.
      // Dragging off a button before releasing cancels it, and so does a selection that no longer
      // offers it.
      if (j == i && inside(r, x, y) && selected_) actions_.push_back(BrowserAction{kActionKinds[i], *selected_, 0});
    }
  }
  if (auto ev = versions.grid.pointer_up()) versions.apply_event(*ev);
  {
    const bool was = strip_expanded();
    strip_rect(l);
    strip_.on_release(x, y);
    // A press on the header or caret can fold or unfold the strip on release, so the state is
    // compared around the call and the versions are synced only on a real change.
    if (strip_expanded() != was) sync_versions();
  }
  if (restore_button_.pressed) {
    restore_button_.pressed = false;
    const auto r = restore_rect(l);
    // Checked again at release, since new versions or another selection may have arrived while the
    // button was held. The version queued is the one selected at this moment.
    if (r && inside(*r, x, y) && selected_ && restore_enabled()) {
      actions_.push_back(BrowserAction{BrowserAction::Kind::Restore, *selected_, versions.selected_version});
    }
  }
  if (load_button_.pressed) {
    load_button_.pressed = false;
    if (load_button_.rect.width > 0 && inside(load_button_.rect, x, y) && selected_) {
      actions_.push_back(BrowserAction{BrowserAction::Kind::LoadData, *selected_, 0});
    }
  }
  return true;
}

bool Browser::on_pointer_move(Rect window, float x, float y) {
  if (!open_) return false;
  const BrowserLayout l = layout(window);
  // The `|| true` discards the frame's answer: while the frame is dragged the move always counts
  // as handled, and nothing below sees it.
  if (frame_.drag != ui_core::FrameDrag::None) return frame_.drag_to(window.x, window.y, x, y) || true;
  if (divider_drag_) {
    // The pointer is taken as the divider's middle: in a frame ending at 1200, x = 894.5 gives
    // 1200 - 894.5 - 5.5 = 300. Only negative values are stopped here. `layout` applies the real
    // limits when it reads the width, so the stored value may lie outside them.
    preview_width = std::max(l.frame.right() - x - kDivider / 2, 0.0f);
    return true;
  }
  if (search_dragging_) {
    search.drag_at(x - l.search.x - 6, y - l.search.y, fonts);
    return true;
  }
  bool changed = list.pointer_move(x, y);
  strip_rect(l);
  if (strip_.drag != ui_core::ItemStrip::kIdle) {
    strip_.on_drag(x, y);
    changed |= strip_.drag == ui_core::ItemStrip::kDragging;
  }
  changed |= strip_.on_hover(x, y);
  // Stores a hover flag and notes whether it changed, so the result reports a change only when
  // some part looks different. It uses `|=` to keep changes found earlier.
  auto set = [&](bool& flag, bool now) {
    changed |= flag != now;
    flag = now;
  };
  set(frame_.close_hover, frame_.has_close && inside(frame_.rect(window).close, x, y));
  place_mine_check(l);
  changed |= mine_check_.on_move(x, y).first;
  for (const auto& [i, r] : footer_buttons(l)) set(action_buttons_[i].hovered, inside(r, x, y));
  if (auto r = restore_rect(l)) set(restore_button_.hovered, inside(*r, x, y));
  set(load_button_.hovered, load_button_.rect.width > 0 && inside(load_button_.rect, x, y));
  if (auto v = versions_rect(l); v && inside(*v, x, y)) changed |= versions.grid.pointer_move(x, y);
  return changed;
}

bool Browser::on_scroll(Rect window, float x, float y, float steps) {
  if (!open_) return false;
  prepare(window);
  const BrowserLayout l = layout(window);
  if (!inside(l.content, x, y)) return false;
  // One step moves 40 units, and positive steps scroll towards the top: two steps give -80.
  const float amount = -40 * steps;
  if (auto v = versions_rect(l); v && inside(*v, x, y)) {
    versions.grid.scroll_y.scroll_by(amount);
  } else {
    // Anywhere in the content outside the versions grid the wheel scrolls the list, also over the
    // search row or the preview pane.
    list.scroll_y.scroll_by(amount);
  }
  return true;
}

// Drops the hover looks and the held footer button, and ends text selection and frame drags. Drags
// of the divider and the strip, and a held Restore or Load data, survive the pointer leaving;
// `cancel_pointer_state` ends those as well.
void Browser::on_pointer_leave() {
  pressed_action_.reset();
  search_dragging_ = false;
  mine_check_.hover = false;
  frame_.close_hover = false;
  for (DrawerButton& b : action_buttons_) b.hovered = b.pressed = false;
  restore_button_.hovered = load_button_.hovered = false;
  frame_.end_drag();
  list.pointer.reset();
  versions.grid.pointer.reset();
  strip_.clear_hover();
}

void Browser::cancel_pointer_state() {
  on_pointer_leave();
  strip_.end_drag();
  restore_button_.pressed = load_button_.pressed = false;
  divider_drag_ = false;
}

// ---------------------------------------------------------------------------
// Painting

namespace {

// Bundles the painter, the palette and the drawer's fade, so that colours made through it fade
// with the frame.
struct Painting {
  ui_paint::Paint& p;
  const ui_paint::Palette& pal;
  float opacity;
  // Works on a copy and scales only the alpha, entry 3, so the palette stays as it is.
  Rgba fill(const Linear& c) const {
    Linear l = c;
    l[3] *= opacity;
    return Rgba::from_linear(l);
  }
  // Muted text that stays readable on the drawer background.
  Rgba muted() const {
    const Rgba base = ui_core::caption::frame_base(ui_core::FloatingFrame{}, pal);
    const std::uint32_t bg = base.argb();
    // The palette's muted colour is used only if it reaches the minimum contrast with the drawer's
    // background; otherwise the strong text colour stands in.
    return argb(ui_paint::contrast_ratio(pal.text_muted, bg) >= ui_paint::kMinContrast ? pal.text_muted : pal.text_strong,
                opacity);
  }
  Rgba hairline_colour() const {
    const std::uint32_t bg = ui_core::caption::frame_base(ui_core::FloatingFrame{}, pal).argb();
    const std::uint32_t border = Rgba::from_linear(pal.border).argb();
    // A border colour with a contrast below 1.15 to the background would hardly show, so the
    // stronger one replaces it.
    return fill(ui_paint::contrast_ratio(border, bg) >= 1.15f ? pal.border : pal.border_strong);
  }
};

// Draws a dashboard's split tree as small panels by recursion: a split divides its rectangle
// between its children, and a leaf paints one panel with a mark for each tab. Whatever starts at
// or below `clip_bottom` is skipped with all its children.
void paint_outline(ui_paint::Paint& p, const PreviewNode& n, Rect r, float radius, float clip_bottom, Rgba panel,
                   Rgba mark) {
  if (r.y >= clip_bottom) return;
  if (const auto* s = std::get_if<PreviewNode::Split>(&n.v)) {
    // The clamp keeps either side from shrinking to nothing when the stored fraction is extreme.
    const float f = std::clamp(s->fraction, 0.1f, 0.9f);
    if (s->axis != 0) {
      // Three units are kept as the gap between the children. A width of 203 at fraction 0.25
      // gives 0.25 * 200 = 50 for the first and 203 - 50 - 3 = 150 for the second.
      const float w1 = std::max(0.0f, f * (r.width - 3));
      if (s->a) paint_outline(p, *s->a, Rect{r.x, r.y, w1, r.height}, radius, clip_bottom, panel, mark);
      if (s->b) paint_outline(p, *s->b, Rect{r.x + w1 + 3, r.y, r.width - w1 - 3, r.height}, radius, clip_bottom, panel, mark);
    } else {
      const float h1 = std::max(0.0f, f * (r.height - 3));
      if (s->a) paint_outline(p, *s->a, Rect{r.x, r.y, r.width, h1}, radius, clip_bottom, panel, mark);
      if (s->b) paint_outline(p, *s->b, Rect{r.x, r.y + h1 + 3, r.width, r.height - h1 - 3}, radius, clip_bottom, panel, mark);
    }
    return;
  }
  const auto& panel_node = std::get<PreviewNode::Panel>(n.v);
  // Deep splits can use up the space and leave a zero or negative size. Writing the test this way
  // round rejects NaN as well.
  if (!(r.width > 0 && r.height > 0)) return;
  Rect cut = r;
  cut.height = std::min(r.height, clip_bottom - r.y);
  p.fill_rounded_rect(cut, radii(std::max(0.0f, std::min(radius, std::min(r.width, r.height) / 2))), panel);
  if (r.height < 7) return;
  // How many marks fit: each is 10 wide with a gap of 3, inside margins of 4. A panel 50 wide
  // gives (50 - 8 + 3) / 13 = 3.46, so three marks; further tabs are left out.
  const auto fit = static_cast<std::uint32_t>(std::max(0.0f, std::floor((r.width - 8 + 3) / 13)));
  for (std::uint32_t j = 0; j < std::min(panel_node.tabs, fit); ++j) {
    const float mx = r.x + 4 + 13 * float(j);
    if (mx + 10 > r.right() - 4) break;
    p.fill_rounded_rect(Rect{mx, r.y + 4, 10, 3}, radii(1.5f), mark);
  }
}

// The grid's style in the drawer's palette: rows on the drawer, the canvas behind.
table::TableStyle grid_style(const ui_paint::Palette& pal) {
  return table_ui::palette_grid_style(pal, pal.raised, pal.canvas);
}

}  // namespace

void Browser::paint_measure_for_tests() {
  for (std::string_view t : kActionLabels) label_width(t, metrics.text_size, metrics.line_height);
  label_width("Restore", metrics.text_size, metrics.line_height);
  label_width("Load data", metrics.text_size, metrics.line_height);
  label_width("just show mine", metrics.small_text_size, metrics.line_height);
}

void Browser::paint(ui_paint::Paint& p, const ui_paint::Palette& pal, Rect window) {
  // A closing drawer is still painted until its fade reaches 0, and an opening one from its first
  // frame, when the fade may still be 0.
  if (!(frame_.fade_target == 1 || frame_.fade > 0)) return;
  prepare(window);
  paint_measure_for_tests();
  const BrowserLayout l = layout(window);
  const float opacity = frame_.opacity();
  const Painting P{p, pal, opacity};
  const float r = pal.radius;
  const Rgba muted = P.muted();
  const Rgba hair = P.hairline_colour();
  const float hair_h = std::max(std::round(scale_), 1.0f) / scale_;

  // Frame: surface, title, close button.
  ui_core::caption::paint_surface(p, frame_, l.frame, pal, opacity);
  {
    auto& title = shaped("Dashboards", frame_.title_font_size, frame_.title_line_height);
    p.text(title.buffer, l.frame.x + metrics.inset, l.frame.y + (metrics.title_row_height - frame_.title_line_height) / 2,
           l.frame, argb(pal.text_strong, opacity));
    const ui_core::FrameRects fr = frame_.rect(window);
    ui_core::caption::paint_close(p, frame_, fr.close, ui_core::CloseMetrics{}, pal, opacity);
  }

  // Search field, its text or placeholder, the caret.
  p.fill_rounded_rect(l.search, radii(r), P.fill(pal.field));
  // The editor is laid out at the origin, so its selection rectangles and caret are relative to
  // the text and are moved by `ox` and `oy` when drawn. The width leaves 6 free on both sides.
  search.layout_in_rect(Rect{0, 0, l.search.width - 12, metrics.line_height}, fonts);
  const float ox = l.search.x + 6, oy = l.search.y + (l.search.height - metrics.line_height) / 2;
  for (const Rect& s : search.selection_rects) p.fill_rect(Rect{s.x + ox, s.y + oy, s.width, s.height}, P.fill(pal.selection));
  if (search.text().empty()) {
    p.text(shaped("search\u2026", metrics.text_size, metrics.line_height).buffer, ox, oy, l.search, muted);
  } else {
    // One line scrolled sideways with the caret: clipped to the text's area.
    const Rect text_area{ox, l.search.y, std::max(l.search.width - 12, 0.0f), l.search.height};
    p.text(search.editor.buffer(), ox - search.hscroll, oy, text_area, argb(pal.text, opacity));
  }
  if (open_ && search.caret && caret_phase < 0.53f) {
    p.fill_rect(Rect{ox + search.caret->first, oy, 1, metrics.line_height}, P.fill(pal.heading));
  }

  // "just show mine".
  {
    const Rect box = mine_box(l);
    const float br = std::min(r, 4.2f);
    if (just_mine_) {
      p.fill_rounded_rect(box, radii(br), P.fill(pal.accent));
    } else {
      // The border is a rectangle one unit larger on each side, 14 + 2 = 16, with the field
      // painted over its middle. The buttons and the picture area build their borders in the same
      // way.
      p.fill_rounded_rect(Rect{box.x - 1, box.y - 1, 16, 16}, radii(std::min(1 + br, 5.2f)), P.fill(pal.border_strong));
      p.fill_rounded_rect(box, radii(br), P.fill(pal.field));
    }
    if (mine_check_.hover) p.fill_rounded_rect(box, radii(br), P.fill(pal.hover));
    if (just_mine_) p.icon("check", Rect{box.x + 2, box.y + 2, 10, 10}, l.frame, argb(pal.on_accent, opacity));
    p.text(shaped("just show mine", metrics.small_text_size, metrics.line_height).buffer, box.x + kBox + metrics.space_s,
           l.mine_row.y + (l.mine_row.height - metrics.line_height) / 2, l.frame, muted);
  }
  p.fill_rect(Rect{l.frame.x, l.list.y - hair_h, l.frame.width, hair_h}, hair);

  // The status line over the list while the dashboards are fetched again.
  if (status_rect_ && status_rect_->height > 0) {
    const Rect band = *status_rect_;
    p.fill_rect(band, P.fill(pal.warning_soft));
    p.fill_rect(Rect{band.x, band.bottom() - hair_h, band.width, hair_h}, P.fill(pal.warning_edge));
    auto& line = shaped(status_line_, metrics.small_text_size, metrics.small_line_height);
    // Set at each paint, because the cached label keeps its last width while the window may have
    // been resized.
    line.max_width = std::max(band.width - 2 * metrics.inset, 0.0f);
    line.layout(fonts);
    p.text(line.buffer, band.x + metrics.inset, band.y + (band.height - metrics.small_line_height) / 2, band,
           argb(pal.text, opacity));
  }

  const BrowserRow* row = selected_ ? row_by_id(*selected_) : nullptr;
  // Draws one button in layers: border, fill, state overlay, centred label. The button's `rect`
  // must be current before the call, which is why Restore and the footer buttons assign it just
  // beforehand. A disabled button gets no overlay and a dimmed label.
  auto button = [&](DrawerButton& b, std::string_view label, ui_paint::ButtonKind kind, bool enabled) {
    const auto c = ui_paint::Palette::button_colours(pal, kind, b.state());
    if (c.border) p.fill_rounded_rect(Rect{b.rect.x - 1, b.rect.y - 1, b.rect.width + 2, b.rect.height + 2}, radii(r + 1), P.fill(*c.border));
    p.fill_rounded_rect(b.rect, radii(r), P.fill(c.fill));
    if (c.overlay && enabled) p.fill_rounded_rect(b.rect, radii(r), P.fill(*c.overlay));
    const float w = label_width(label, metrics.text_size, metrics.line_height);
    p.text(shaped(label, metrics.text_size, metrics.line_height).buffer, b.rect.x + (b.rect.width - w) / 2,
           b.rect.y + (b.rect.height - metrics.line_height) / 2, b.rect,
           enabled ? argb(c.text, opacity) : dimmed(c.text, c.fill, opacity));
  };

  // Preview pane.
  if (l.preview) {
    p.fill_rect(Rect{l.divider->x, l.list.y, hair_h, l.list.height}, hair);
    const Rect pane = *l.preview;
    const float e = std::max(pane.width - 2 * metrics.inset, 0.0f), x = pane.x + metrics.inset;
    if (row) {
      float y = pane.y + metrics.inset;
      auto& title = shaped(row->name, metrics.text_size + 2, metrics.line_height + 2);
      title.max_width = e;
      title.layout(fonts);
      p.text(title.buffer, x, y, pane, argb(pal.text_strong, opacity));
      y += metrics.line_height + 2;
      if (!row->description.empty()) {
        auto& d = shaped(row->description, metrics.small_text_size, metrics.small_line_height);
        d.max_width = e;
        d.layout(fonts);
        p.text(d.buffer, x, y + 2, pane, muted);
      }
      if (load_button_.rect.width > 0) button(load_button_, "Load data", ui_paint::ButtonKind::Default, true);
    }
    if (row && preview_rect_) {
      const Rect area = *preview_rect_;
      Rect outer{area.x - 1, area.y - 1, area.width + 2, area.height + 2};
      // The picture area may reach below the pane, so the border and the inner field are each cut
      // at its bottom and skipped when nothing is left.
      outer.height = std::min(outer.height, pane.bottom() - outer.y);
      if (outer.height > 0) p.fill_rounded_rect(outer, radii(1 + r), P.fill(pal.border_strong));
      Rect in = area;
      in.height = std::min(in.height, pane.bottom() - in.y);
      if (in.height > 0) p.fill_rounded_rect(in, radii(r), P.fill(pal.sunken));
      auto status = [&](std::string_view text) {
        p.text(shaped(text, metrics.small_text_size, metrics.line_height).buffer, area.x + metrics.space_m,
               area.y + (area.height - metrics.line_height) / 2, pane, muted);
      };
      std::shared_ptr<const PreviewNode> outline;
      if (std::holds_alternative<PreviewState::Loading>(row->preview.v)) status("Loading preview\u2026");
      if (std::holds_alternative<PreviewState::Unavailable>(row->preview.v)) status("Preview unavailable");
      // A `Ready` preview still has its skeleton drawn here. The picture itself comes later,
      // through `paint_preview_picture`, and lies over it.
      if (const auto* ready = std::get_if<PreviewState::Ready>(&row->preview.v)) outline = ready->skeleton;
      if (const auto* sk = std::get_if<PreviewState::SkeletonOnly>(&row->preview.v)) outline = sk->skeleton;
      if (outline) {
        paint_outline(p, *outline, Rect{area.x + metrics.space_m, area.y + metrics.space_m, area.width - 2 * metrics.space_m, area.height - 2 * metrics.space_m},
                      r, pane.bottom(), P.fill(pal.field), P.fill(pal.accent));
      }
    }
    if (!row) {
      p.text(shaped("Select a dashboard", metrics.text_size, metrics.line_height).buffer, pane.x + metrics.inset,
             pane.y + (pane.height - metrics.line_height) / 2, pane, muted);
    }
  }

  // The grids.
  const table::TableStyle style = grid_style(pal);
  list.paint(fonts, style, scale_);
  list.draw(p);
  // A listing the search (or "just show mine") empties says so where its
  // first row would be.
  if (!rows_.empty() && order_.empty()) {
    const std::string_view none = filter_.empty() ? kNoneOfYours : kNoMatch;
    auto& line = shaped(none, metrics.text_size, metrics.line_height);
    line.max_width = std::max(list.rect.width - 2 * metrics.inset, 0.0f);
    line.layout(fonts);
    p.text(line.buffer, list.rect.x + metrics.inset,
           list.body_top() + (metrics.row_height - metrics.line_height) / 2, list.rect, muted);
  }

  // Versions strip.
  const Rect strip = strip_rect(l);
  const float strip_right = l.preview ? strip.right() : l.frame.right();
  p.fill_rect(Rect{strip.x, strip.y, strip_right - strip.x, hair_h}, hair);
  {
    const float ty = strip.y + (metrics.header_height - metrics.small_line_height) / 2;
    auto& title = shaped("Versions", metrics.small_text_size + 1, metrics.small_line_height);
    p.text(title.buffer, strip.x + metrics.inset, ty, strip, argb(pal.text_strong, opacity));
    if (row) {
      // The count comes from the listing's `latest`, so it shows before any versions are loaded.
      // It reads "1 version" for 1, and "0 versions" or "2 versions" otherwise.
      const std::string count = fmt::format("{} version{}", row->latest, row->latest == 1 ? "" : "s");
      p.text(shaped(count, metrics.small_text_size, metrics.small_line_height).buffer,
             strip.x + metrics.inset + title.width(fonts) + metrics.space_m, ty, strip, muted);
    }
    const ui_paint::IconButton& caret = strip_.caret;
    if (caret.hover) p.fill_rounded_rect(caret.rect, radii(r), P.fill(pal.hover));
    const float icon = metrics.small_text_size;
    p.icon(caret.icon,
           Rect{caret.rect.x + (caret.rect.width - icon) / 2, caret.rect.y + (caret.rect.height - icon) / 2, icon, icon},
           strip, muted);
  }
  if (const auto v = versions_rect(l)) {
    // Without rows a line of text takes the grid's place. If neither condition holds, for example
    // when nothing has been asked for yet, the space stays empty.
    if (versions.row_count() == 0) {
      std::string_view status;
      if (versions.loading) status = "Loading versions\u2026";
      else if (versions.loaded && versions.latest == 0) status = "No saved versions yet";
      if (!status.empty()) {
        p.text(shaped(status, metrics.small_text_size, metrics.line_height).buffer, v->x,
               v->y + (v->height - metrics.line_height) / 2, *v, muted);
      }
    } else {
      versions.grid.paint(fonts, style, scale_);
      versions.grid.draw(p);
    }
    if (const auto rr = restore_rect(l)) {
      // This stored rectangle serves only the drawing; press, hover and release ask `restore_rect`
      // again.
      restore_button_.rect = *rr;
      restore_button_.enabled = restore_enabled();
      button(restore_button_, "Restore", ui_paint::ButtonKind::Default, restore_button_.enabled);
    }
  }

  // Footer.
  p.fill_rect(Rect{l.footer.x, l.footer.y, l.footer.width, hair_h}, hair);
  for (const auto& [i, rect] : footer_buttons(l)) {
    action_buttons_[i].rect = rect;
    // Index 0 is Open, the main action, and 4 is Delete, which gets the warning look; the three
    // between them are ordinary buttons.
    const auto kind = i == 0 ? ui_paint::ButtonKind::Primary : i == 4 ? ui_paint::ButtonKind::Danger : ui_paint::ButtonKind::Default;
    button(action_buttons_[i], kActionLabels[i], kind, true);
  }
}

}  // namespace dashboard
