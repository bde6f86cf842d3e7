// The data pane's layout: pure geometry over the metrics, the measured
// caption widths, the splits and a few state flags. A button row that does
// not fit is flowed onto wrapped lines; when even that does not fit its
// buttons get empty rectangles and the region goes to `cramped_regions`.
#include <algorithm>
#include <cmath>

#include "agentdata-pane/pane.hpp"
#include "ui-core/popup.hpp"

namespace agentdata_pane {

namespace {

// Cuts the pane up from the outside in: the notice bar comes off the bottom, the splits divide the
// rest into rail, work area and dock, and the cards are then filled inside the work area. Each
// step starts from rectangles set by the step before, so the order matters. Button widths come
// from the captions that `relabel` makes, which therefore has to run first. Wrapped button rows
// and a wrapped status line feed back into the geometry, so the editor and the results grid are
// sized after them, from what is left.
Rect inset_by(Rect r, float d) {
  // The origin moves by d even when the size bottoms out at zero: a width of 10 inset by 8 gives
  // width 0 at x + 8, never a negative width.
  return {r.x + d, r.y + d, std::max(r.width - 2 * d, 0.0f), std::max(r.height - 2 * d, 0.0f)};
}

// The inner rectangle of a 1-px frame rounded to device pixels.
Rect framed_inner(Rect r, float scale) {
  // The floor keeps the division below away from zero. At scale 1.5 the frame rounds to 2 device
  // pixels, 1.33 units; at 0.4 it would round to 0 and is held at 1 pixel, 2.5 units.
  const float s = std::max(scale, 0.01f);
  const float w = std::max(std::round(s), 1.0f) / s;
  return inset_by(r, w);
}

// The fallback stands in for a label that has not been made yet, so a row can be laid out without
// one.
float caption_width(const std::optional<ui_core::Label>& l, float fallback) {
  return l ? l->shown_width : fallback;
}

// Touching edges count as inside. The vertical test matters too: a button taller than its band is
// centred past both edges and fails.
bool inside_band(Rect b, Rect band) {
  return b.x >= band.x && b.right() <= band.right() && b.y >= band.y && b.bottom() <= band.bottom();
}

}  // namespace

void DataPane::layout(Rect r, FontSystem& fonts) {
  const DataPaneMetrics& m = metrics;
  bounds = r;
  cramped_regions.clear();
  const Rect empty{};
  // 2. Notice bar.
  const float nb = notices.empty() ? 0.0f : m.band();
  notice_bar = {r.x, r.y + r.height - nb, r.width, nb};
  {
    // Without notices nb is 0, so the dismiss button gets a zero size here, which `inside` refuses
    // and `paint_icon_button` skips.
    const float s = std::min(m.square, nb);
    icon_buttons[kDismiss].rect = {r.x + r.width - m.card_margin() - s, notice_bar.y + (nb - s) / 2, s, s};
  }
  // 3-4. Rail.
  rail_split.rect = {r.x, r.y, r.width, std::max(0.0f, r.height - nb)};
  // The rectangle and the scale go in before the halves are asked for; the dock split below then
  // works on this split's second half.
  rail_split.scale = paint_scale;
  const Rect rail = rail_split.first_rect();
  const float rb = std::min(m.band(), rail.height);
  rail_band = {rail.x, rail.y, rail.width, rb};
  ui_core::TextField& field = catalogue_filter.field;
  field.rect = {rail.x + m.pad(), rail.y + rb + m.gap_xs(), std::max(40.0f, rail.width - 2 * m.pad()), field.style.height};
  // Room for two lines more than the version lines, so the block keeps a height when there are
  // none. Five version lines of 16 with a gap of 4 take 7 * 16 + 8 = 120.
  const float info_h = float(version_lines.size() + 2) * m.small_line + 2 * m.gap_xs();
  rail_info = {rail.x, rail.y + rail.height - info_h, rail.width, std::min(rail.height, info_h)};
  {
    const float gy = field.rect.bottom() + m.inset();
    // The grid gets what lies between the filter field and the info block, and no height once the
    // two meet.
    catalogue_grid.rect = {rail.x, gy, rail.width, std::max(0.0f, rail_info.y - gy)};
  }
  // 5. Work area.
  dock_split.rect = rail_split.second_rect();
  dock_split.scale = paint_scale;
  const Rect work = dock_split.first_rect();
  const float hb = std::min(m.band(), work.height);
  main_band = {work.x, work.y, work.width, hb};
  {
    const float side = m.icon_button();
    float right = work.x + work.width - m.pad();
    // Placed from the right edge inwards, so the first index listed ends up rightmost. With a
    // right edge of 800, pad 10, side 28 and gap 4 the buttons start at 762, 730 and 698. The
    // cursor moves on even for a button that did not fit.
    for (std::size_t i : {kMore, kDockToggle, kOpenInDefine}) {
      Rect b{right - side, work.y + (hb - side) / 2, side, side};
      icon_buttons[i].rect = inside_band(b, main_band) ? b : empty;
      right -= side + m.icon_gap();
    }
  }
  editor_split.rect = {work.x, work.y + hb, work.width, std::max(0.0f, work.height - hb)};
  editor_split.scale = paint_scale;
  // 6. Editor card.
  editor_card = inset_by(editor_split.first_rect(), m.card_margin());
  const Rect in = framed_inner(editor_card, paint_scale);
  const float sh = std::min(tab_style.tabs.header_height, in.height);
  tab_strip = {in.x, in.y, in.width, sh};
  const float bh = std::min(m.button_height, sh);
  const float run_w = m.button_text() + m.gap_xs() + caption_width(run_label, 30) +
                      (run_shortcut_label ? run_shortcut_label->shown_width + m.inset() : 0.0f) + 2 * m.inset();
  const float explain_w = caption_width(explain_label, 44) + 2 * m.inset();
  Rect run{in.x + in.width - m.gap_xs() - run_w, in.y + (sh - bh) / 2, run_w, bh};
  Rect explain{run.x - m.inset() - explain_w, run.y, explain_w, bh};
  // Measured from the strip's right end to the left edge of Explain, plus a gap. In a strip 600
  // wide with Explain at 448 and a gap of 10 this is 162, leaving the tabs 438.
  tab_style.reserve = std::max(0.0f, in.x + in.width - explain.x + m.gap());
  float cursor = in.y + sh;
  // The buttons leave the strip when it is too low for them or when less than one header height
  // would remain for the tabs. The reserve then drops to 0 and the tabs get the full width.
  if (sh < m.button_height || explain.x < in.x + tab_style.tabs.header_height) {
    tab_style.reserve = 0;
    const float row_h = std::round(m.button_line() + 8);
    const float flowed[] = {explain_w, run_w};
    const ui_core::FlowResult f = ui_core::flow_wrap(in.x, in.y + sh, in.width, flowed, {row_h, m.inset(), m.gap()});
    // The wrapped rows must leave a text line and two small gaps below them, which is the least
    // height the footer asks for further down.
    if (in.width >= f.min_width && f.height <= in.height - sh - (m.text_line() + 2 * m.gap_xs())) {
      explain = f.rects[0];
      run = f.rects[1];
      cursor += f.height;
    } else {
      run = explain = empty;
      // The band stays as a one-line strip under the tabs, and the cursor moves past it so that
      // the editor does not start on top of it.
      const Rect band{in.x, in.y + sh, in.width, std::max(0.0f, std::min(m.text_line(), in.height - sh))};
      cramped_regions.push_back(band);
      cursor += band.height;
    }
  }
  icon_buttons[kRun].rect = run;
  icon_buttons[kExplain].rect = explain;
  // Has to follow the choice above, because the reserve is final only now.
  tab_row.set_bounds_and_layout({tab_strip.x, tab_strip.y, std::max(0.0f, tab_strip.width - tab_style.reserve), sh},
                                tab_style.tabs, paint_scale, fonts);
  // The status line wraps at the footer's width (a confirmation shows in
  // its place on one line); the footer grows by a small line for each line
  // after the first as far as the editor keeps one line of its own.
  std::size_t status_lines = 1;
  if (!pending_sql) {
    const std::string_view text = status_text().first;
    const float w = status_wrap_width(in.width);
    // Wrapping is redone only when the text or the width differs from the last run. The cache
    // keeps its own copy of the text, as `text` is merely a view.
    if (text != cache.wrap_text || w != cache.wrap_width) {
      cache.wrap_lines = ui_core::text::wrap_lines(text, m.small_size, m.small_line, w, fonts);
      cache.wrap_text = std::string(text);
      cache.wrap_width = w;
    }
    status_lines = std::max<std::size_t>(1, cache.wrap_lines.size());
  }
  const float footer_room = std::max(0.0f, in.y + in.height - cursor);
  const float editor_keeps = m.editor_line + 2 * m.inset();
  // The first line is granted without the check; later ones must leave the editor its line. With a
  // room of 100, 36 kept, lines of 16 and gaps of 4, three lines need 56 of the 64 available and a
  // fourth would need 72, so three show.
  std::size_t shown = 1;
  while (shown < status_lines && float(shown + 1) * m.small_line + 2 * m.gap_xs() <= footer_room - editor_keeps) ++shown;
  cache.wrap_shown = shown;
  const float footer_h = std::max(m.text_line(), float(shown) * m.small_line) + 2 * m.gap_xs();
  // When even one line is too much, the footer takes all the room and the editor's height falls to
  // 0.
  const float fh = std::min(footer_h, footer_room);
  editor_footer = {in.x, in.y + in.height - fh, in.width, std::min(in.height, fh)};
  editor_text = {in.x, cursor, in.width, std::max(0.0f, editor_footer.y - cursor)};
  // The editors of hidden tabs follow the width as well, so switching tabs needs no new layout for
  // it.
  for (TabEditor& e : tab_editors) {
    const float w = std::max(20.0f, in.width - 2 * m.inset());
    if (e.editor->applied_width() != w) e.editor->set_width(w, fonts);
  }
  // Cleared first, so that both buttons vanish once no statement is waiting or the footer cannot
  // hold the pair.
  icon_buttons[kConfirm].rect = icon_buttons[kCancel].rect = empty;
  if (pending_sql) {
    if (editor_footer.height >= m.square && in.width >= 2 * m.square + m.gap_xs() + 2 * m.inset()) {
      const float y = editor_footer.y + (editor_footer.height - m.square) / 2;
      const Rect cancel{editor_footer.right() - m.inset() - m.square, y, m.square, m.square};
      icon_buttons[kCancel].rect = cancel;
      icon_buttons[kConfirm].rect = {cancel.x - m.square - m.gap_xs(), y, m.square, m.square};
    } else {
      cramped_regions.push_back(editor_footer);
    }
  }
  // 7. Results card.
  results_card = inset_by(editor_split.second_rect(), m.card_margin());
  const Rect rin = framed_inner(results_card, paint_scale);
  float fb = std::min(m.text_line() + 10, rin.height);
  results_footer = {rin.x, rin.y + rin.height - fb, rin.width, fb};
  {
    const float bhr = std::min(m.button_height, fb);
    float right = rin.x + rin.width;
    // Walked backwards from the right edge, so the right-aligned buttons read left to right in
    // list order. The test decrements after comparing, which lets the unsigned index stop at 0.
    for (std::size_t i = result_actions.size(); i-- > 0;) {
      ResultButton& b = result_actions[i];
      if (!b.right_aligned) continue;
      right -= m.inset();
      const float w = caption_width(b.caption, 60) + 2 * m.inset();
      b.rect = {right - w, results_footer.y + (fb - bhr) / 2, w, bhr};
      right = b.rect.x;
    }
    right -= m.inset();
    float left = rin.x + m.inset() + (row_count_label ? row_count_label->shown_width : 0.0f) + m.gap();
    for (ResultButton& b : result_actions) {
      if (b.right_aligned) continue;
      const float w = caption_width(b.caption, 60) + m.gap();
      // The rectangle is clipped but `left` advances by the full width, which is how an overflow
      // is noticed below: left 200, width 90 and right 250 give a 50 wide button and left 290,
      // past 250.
      b.rect = {left, results_footer.y + (fb - bhr) / 2, std::max(0.0f, std::min(w, right - left)), bhr};
      left += w;
    }
    if (fb < m.button_height || left > right) {
      std::vector<float> widths;
      for (const ResultButton& b : result_actions) widths.push_back(caption_width(b.caption, 60) + 2 * m.gap());
      const float count_line = m.small_line + m.gap_xs();
      const float row_h = std::round(m.button_line() + 8);
      // Flowed from y 0 because the footer's top depends on the height this returns; the
      // rectangles are shifted down afterwards. Widths are pushed in list order, so rects[i]
      // belongs to button i.
      const ui_core::FlowResult f = ui_core::flow_wrap(rin.x, 0, rin.width, widths, {row_h, m.inset(), m.gap()});
      if (rin.width >= f.min_width && rin.height >= f.height + count_line) {
        fb = f.height + count_line;
        results_footer = {rin.x, rin.y + rin.height - fb, rin.width, fb};
        for (std::size_t i = 0; i < result_actions.size(); ++i) {
          Rect it = f.rects[i];
          it.y += results_footer.y + count_line;
          result_actions[i].rect = it;
        }
      } else {
        // The row count keeps its line at the top, and the cramped region covers just the part
        // under it.
        fb = std::min(m.text_line() + count_line, rin.height);
        results_footer = {rin.x, rin.y + rin.height - fb, rin.width, fb};
        for (ResultButton& b : result_actions) b.rect = empty;
        cramped_regions.push_back({rin.x, results_footer.y + count_line, rin.width,
                                   std::max(0.0f, fb - count_line)});
      }
    }
  }
  // Set last, since either wrapped case above may have replaced fb.
  results_grid.rect = {rin.x, rin.y, rin.width, std::max(0.0f, rin.height - fb)};
  // 8. Row dock.
  const Rect dock = dock_split.second_rect();
  const float db = std::min(m.band(), dock.height);
  dock_band = {dock.x, dock.y, dock.width, db};
  // Both arrays share one order, and the flowed rectangles follow it too: position i must mean the
  // same action in all three.
  const std::array<std::size_t, 3> actions{kEditRow, kRestore, kDeleteRow};
  const std::array<const std::optional<ui_core::Label>*, 3> captions{&edit_row_label, &restore_label, &delete_row_label};
  std::vector<float> widths;
  for (const auto* c : captions) widths.push_back(caption_width(*c, 60) + 2 * m.gap());
  const float row_h = std::round(m.button_line() + 8);
  const ui_core::FlowResult f = ui_core::flow_wrap(dock.x, 0, dock.width, widths, {row_h, m.inset(), m.gap()});
  const float room = std::max(0.0f, dock.height - db);
  const bool fit = f.height <= room && f.min_width <= dock.width;
  const float dfh = fit ? f.height : std::min(m.text_line() + 2 * m.gap(), room);
  dock_footer = {dock.x, dock.y + dock.height - dfh, dock.width, dfh};
  dock_body = {dock.x, dock.y + db, dock.width, std::max(0.0f, dock_footer.y - dock.y - db)};
  // The dock's bands are computed even when it is collapsed or a sliver, but its buttons and grid
  // are emptied here so that none of them can be hit.
  if (!dock_split.collapsed && dock.width > 4) {
    const float side = m.icon_button();
    Rect close{dock.x + dock.width - m.pad() - side, dock.y + (db - side) / 2, side, side};
    icon_buttons[kDockClose].rect = inside_band(close, dock_band) ? close : empty;
    for (std::size_t i = 0; i < 3; ++i) {
      Rect it = f.rects[i];
      it.y += dock_footer.y;
      icon_buttons[actions[i]].rect = fit ? it : empty;
    }
    if (!fit) cramped_regions.push_back(dock_footer);
    const float fields = dock_row ? float(dock_row->cells.size()) : 0.0f;
    // One row per field, up to 60% of the body: ten fields of 28 in a body of 400 want 280 and get
    // 240. Without a row the height is 0.
    dock_grid.rect = {dock_body.x, dock_body.y, dock_body.width,
                      dock_row ? std::min(m.row_height * fields, 0.6f * dock_body.height) : 0.0f};
  } else {
    dock_grid.rect = empty;
    icon_buttons[kDockClose].rect = empty;
    for (std::size_t i : actions) icon_buttons[i].rect = empty;
  }
}

}  // namespace agentdata_pane
