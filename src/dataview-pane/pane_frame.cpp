/*
 * Moves the pane's animations forward and computes where its parts lie. tick() advances grids,
 * strip, chart, split, banner, drawer, tooltip and spinner, and raises frames_wanted when
 * something needs drawing; next_frame_at() tells when a timed change is due next. prepare() makes
 * the texts and then runs layout_frame(), which places the parts from the labels' measured widths
 * and the progress values tick() left behind. header_fill() picks a region's colour from status,
 * focus and the spinner's phase. Spinner, wake-up time and colour share the same sixteenth steps,
 * so they have to change together.
 */
#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "perf/perf.hpp"
#include "table/style.hpp"

// Sections: tick and pacing; the geometry step (header, drawer and status
// bar, banner, tooltip, popover, regions, the filter strip); region colours.

namespace dataview_pane {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kPillInset = 7, kPillIcon = 11, kPillMin = 20, kTitleLimit = 180, kTitleMin = 48;
constexpr float kTooltipGap = 4, kTooltipHeight = 27;
constexpr float kPopoverWidth = 210, kPopoverHeight = 54;

// Stands for "not shown": parts that are hidden get this empty rectangle far outside the pane
// instead of a separate flag.
const Rect kOff{-10000, -10000, 0, 0};

// Blends all four components, alpha included: m = 0 gives a and m = 1 gives b.
ui_paint::Linear mix(const ui_paint::Linear& a, const ui_paint::Linear& b, float m) {
  return {a[0] + (b[0] - a[0]) * m, a[1] + (b[1] - a[1]) * m, a[2] + (b[2] - a[2]) * m, a[3] + (b[3] - a[3]) * m};
}

bool spinning(StatusState s) { return s == StatusState::Requesting || s == StatusState::Refreshing; }

// The drawn spinner frame: the pulse quantised to sixteenths.
long spinner_step(float phase) {
  // Phase 0 gives 0, 0.25 gives 8 and 0.5 gives 16, after which the value falls back to 0 at phase
  // 1.
  return std::lround(16.0 * (0.5 - std::cos(2 * std::numbers::pi * phase) / 2));
}

// Rounds to whole device pixels: 10.3 at scale 2 becomes 21 / 2 = 10.5.
float snap(float v, float s) { return std::round(v * s) / s; }

// Rounds the edges and derives the size from them, so neighbours that share an edge still meet. At
// scale 1, x = 0.4 with width 10.2 gives edges 0 and 11, and a neighbour starting at 10.6 also
// starts at 11.
Rect snapped(Rect r, float s) {
  const float x0 = snap(r.x, s), y0 = snap(r.y, s);
  return {x0, y0, std::max(snap(r.x + r.width, s) - x0, 0.0f), std::max(snap(r.y + r.height, s) - y0, 0.0f)};
}

}  // namespace

// ---------------------------------------------------------- tick and pacing

bool DataViewPane::tick(float dt) {
  // Written as a negated test so that NaN becomes 0 along with negative steps.
  if (!(dt > 0)) dt = 0;
  // 1. Both grids.
  bool moving = tree_grid.tick(dt);
  // The call stands before the || because the other order would skip the pivot grid's tick
  // whenever the tree grid moved.
  moving = pivot_grid.tick(dt) || moving;
  // 2. The filter strip's band follows its editing state.
  const float strip_target = filter_strip.editing ? 1.0f : 0.0f;
  bool strip_at_target = true;
  if (filter_strip.open != strip_target) {
    // An open_time of zero finishes the move in one step. The min and max below land exactly on
    // the target, which makes the equality test reliable.
    const float step = filter_strip.open_time > 0 ? dt / filter_strip.open_time : 1.0f;
    filter_strip.open = strip_target > filter_strip.open ? std::min(strip_target, filter_strip.open + step)
                                                         : std::max(strip_target, filter_strip.open - step);
    strip_at_target = filter_strip.open == strip_target;
  }
  // 3. The chart.
  if (chart) moving = chart->tick(dt) || moving;
  // 4. The split transition.
  if (split_progress < 1.0f) split_progress = std::min(1.0f, split_progress + dt / kSplitSeconds);
  // 5. The banner's fade.
  const bool note_wanted = feed_header && feed_header->state >= 2 && identity[3];
  const float target = note_wanted ? 1.0f : 0.0f;
  if (fade_progress != target) {
    // The height is taken before the step so that the last step, which reaches the target, still
    // counts as movement if it changed the band.
    const float before = band_height();
    const float step = dt / 0.28f;
    // A full fade takes 0.28 seconds: a tick of 0.07 moves it by a quarter.
    fade_progress = target > fade_progress ? std::min(target, fade_progress + step) : std::max(target, fade_progress - step);
    if (fade_progress != target || std::fabs(band_height() - before) > 0.01f) moving = true;
  }
  // The label outlives the wish for it until the fade reaches 0, since layout_frame() places no
  // banner without it.
  if (fade_progress <= 0 && has_note_label && !note_wanted) {
    has_note_label = false;
    dirty = true;
  }
  // 6. The drawer; a shown kind is forgotten once the drawer has closed.
  moving = drawer.tick(dt) || moving;
  if (drawer_kind == MessageKind::NoKind && drawer_kind_shown != MessageKind::NoKind && drawer.collapsed() &&
      drawer_body_height() <= 0.5f) {
    drawer_kind_shown = MessageKind::NoKind;
    dirty = true;
  }
  // 7, 8.
  const bool state = std::exchange(state_dirty, false);
  const double now = now_seconds();
  ticked_at = now;
  // 9. The tooltip's delay.
  bool tooltip_changed = false;
  if (hover_timer) {
    // Measured on the clock instead of dt, and limited so that a clock set back adds nothing and a
    // long pause adds at most ten seconds.
    const double elapsed = std::clamp(now - *hover_timer, 0.0, 10.0);
    hover_timer = now;
    if (tooltip_state == Tooltip::Hovering) {
      hover_time += static_cast<float>(elapsed);
      // The half second must match the one in next_frame_at(), which schedules the tick that gets
      // here.
      if (hover_time >= 0.5f) {
        tooltip_state = Tooltip::Shown;
        tooltip_changed = true;
      }
    }
  }
  // 10. The spinner runs on the clock, continuing from where it stood.
  bool spinner_changed = false;
  if (spinning(status) && !reduced_motion) {
    // Places the start in the past by the phase already run: at phase 0.25 it lies a quarter
    // period before now, so the first tick computes 0.25 again and nothing jumps.
    if (!spinner_start) spinner_start = now - static_cast<double>(spinner_phase) * kSpinnerPeriod;
    const long before = spinner_step(spinner_phase);
    const double turns = (now - *spinner_start) / kSpinnerPeriod;
    spinner_phase = static_cast<float>(turns - std::floor(turns));
    // Reports a change just when the drawn sixteenth differs, not for each small advance of the
    // phase.
    spinner_changed = spinner_step(spinner_phase) != before;
  } else {
    // The phase itself is kept, so a later run continues from it.
    spinner_start.reset();
  }
  // 11, 12. At rest nothing moved and no transition runs.
  // A grid's generation: its rank's and its view state's changes.
  const auto generation = [](const table::Table& t) { return t.rank_generation + t.view.generation(); };
  // Compared for difference, not order. The factor sets one paint_serial step far apart from the
  // small steps of the grids' counters.
  const std::uint64_t signature = generation(tree_grid) + generation(pivot_grid) + paint_serial * 1000003ull;
  const bool at_rest = !moving && !tooltip_changed && split_progress >= 1.0f && strip_at_target;
  bool answer;
  if (!at_rest) {
    frames_wanted = true;
    answer = true;
  } else {
    // At rest, a changed signature or the dirty flag asks for a frame without making the answer
    // true; that takes a new spinner step or changed state. This method raises frames_wanted but
    // does not clear it.
    if (signature != last_signature || spinner_changed || dirty || state) frames_wanted = true;
    answer = spinner_changed || state;
  }
  last_signature = signature;
  return answer;
}

std::optional<double> DataViewPane::next_frame_at() const {
  // Stays empty when neither the tooltip nor a timed motion is waiting, which means no wake-up is
  // needed. The extra frame puts the wake-up just past the threshold: with 0.2 seconds hovered it
  // comes 0.3 seconds plus one frame after hover_timer.
  std::optional<double> best;
  if (tooltip_state == Tooltip::Hovering && hover_timer)
    best = *hover_timer + static_cast<double>(std::max(0.5f - hover_time, 0.0f) + kFrame);
  // The delay counts from the last tick, so without one there is no moment to add it to.
  if (const std::optional<float> d = motion_delay(); d && ticked_at) {
    const double at = *ticked_at + static_cast<double>(*d);
    if (!best || at < *best) best = at;
  }
  return best;
}

std::optional<float> DataViewPane::motion_delay() const {
  // Covers the split transition and the spinner, and keeps the shorter of the two delays.
  std::optional<float> best;
  auto take = [&](float v) { best = best ? std::min(*best, v) : v; };
  if (split_progress < 1.0f) take(kFrame);
  if (spinning(status) && !reduced_motion) {
    const double two_pi = 2 * std::numbers::pi;
    const double f = spinner_phase - std::floor(spinner_phase);
    const double p = (1 - std::cos(two_pi * f)) / 2;
    // k is the sixteenth drawn now. It changes where the pulse p crosses a half step, so the code
    // below solves p = v for the phase, which gives acos(1 - 2v) / 2π on the rising half and 1
    // minus that on the falling half.
    const double k = std::round(16 * p);
    double next;
    if (f < 0.5) {
      const double v = (k + 0.5) / 16;
      // At the peak, k = 16, there is no higher step, so the next change is the drop to 15 on the
      // falling side. From phase 0 the boundary is 1/32, reached at about 0.057 of a period.
      next = v >= 1 ? 1 - std::acos(1 - 2 * ((k - 0.5) / 16)) / two_pi : std::acos(1 - 2 * v) / two_pi;
    } else {
      const double v = (k - 0.5) / 16;
      // At the bottom, k = 0, the next change lies in the following turn, hence the 1 that is
      // added.
      next = v <= 0 ? 1 + std::acos(1 - 1.0 / 16) / two_pi : 1 - std::acos(1 - 2 * v) / two_pi;
    }
    // The added frame carries the tick over the boundary, where rounding already gives the new
    // step.
    take(static_cast<float>(std::max(next - f, 0.0) * kSpinnerPeriod + kFrame));
  }
  return best;
}

// ---------------------------------------------------------- geometry step

void DataViewPane::prepare(text_engine::FontSystem& fonts, const table::TableStyle& grid_style,
                           float device_scale) {
  // A scale that is zero, negative or NaN becomes 1, so the pixel rounding does not divide by it.
  scale = device_scale > 0 ? device_scale : 1.0f;
  style = grid_style;
  // The pointer is kept beyond this call, so the font system has to outlive its later uses.
  fonts_for_keys = &fonts;
  // The texts come first because the layout measures their labels.
  prepare_texts(fonts);
  layout_frame(fonts);
}

Rect DataViewPane::table_body_rect() const {
  // The region is rounded to pixels before the outline is taken off, so the inset starts from the
  // drawn edge.
  const Rect t = snapped(split_rects().table, scale > 0 ? scale : 1.0f);
  // The panel's 1-unit outline stays visible around the grid.
  const Rect inner{t.x + 1, t.y + 1, std::max(t.width - 2, 0.0f), std::max(t.height - 2, 0.0f)};
  return area_below_band(inner, true).area;
}

Rect DataViewPane::chart_body_rect() const {
  const Rect c = snapped(split_rects().chart, scale > 0 ? scale : 1.0f);
  return area_below_band(c, false).area;
}

void DataViewPane::layout_frame(text_engine::FontSystem& fonts) {
  // The steps build on one another: the drawer sets the body, the toggle limits the title, and the
  // caret limits the status bar. Labels are laid out again just when their width limit changes.
  const float a = metrics.body_inset();
  const float r = metrics.band_height();
  const float gap = metrics.spacing.space3;

  // 1. Vertical split: the header row, then the body with the drawer at its
  //    bottom; the divider takes what lies above the drawer.
  const float header_h = header_mode ? r + 2 * a : 0.0f;
  header_rect = {bounds.x, bounds.y, bounds.width, header_h};
  const Rect body{bounds.x, bounds.y + header_h, bounds.width, std::max(bounds.height - header_h, 1.0f)};
  ui_core::ItemStripMetrics dm = drawer.metrics;
  dm.header_height = r + 8;
  drawer.layout(body, scale, dm);
  const SplitRects regions = split_rects();
  {
    const Rect whole = drawer.content_rect();
    // The retry line's band at the foot, as `split_rects` leaves it.
    const float band = std::min(retry_band_height(), std::max(whole.height - 1, 0.0f));
    retry_rect = band > 0 ? Rect{whole.x, whole.y + whole.height - band, whole.width, band} : kOff;
    if (has_retry_label) {
      const float w = std::max(whole.width - 2 * a, 10.0f);
      if (retry_label.max_width != w) {
        retry_label.max_width = w;
        retry_label.layout(fonts);
      }
    }
    const Rect content{whole.x, whole.y, whole.width, std::max(whole.height - band, 1.0f)};
    // With a header, its own lower inset already gives the space above the content; without one
    // the inset is added here.
    const float c = header_mode ? 0.0f : a;
    divider.rect = {content.x + a, content.y + c, std::max(content.width - 2 * a, 1.0f),
                    std::max(content.height - c, 1.0f)};
    divider.scale = scale;
    // Dragging is possible just in a settled split, not while the regions are still moving.
    divider.locked = !(view_mode == ViewMode::Split && split_progress >= 1.0f);
  }

  // 2. Header row: menu button and view toggle from the right, the title,
  //    source pill and topic from the left.
  const float row_y = bounds.y + a;
  menu_button.rect = show_menu_button && header_mode ? Rect{bounds.x + bounds.width - a - r, row_y, r, r} : kOff;
  const float toggle_w = view_toggle.total_width();
  const float toggle_right = show_menu_button ? bounds.x + bounds.width - a - r - gap : bounds.x + bounds.width - a;
  toggle_rect = header_mode ? Rect{toggle_right - toggle_w, row_y, toggle_w, r} : kOff;
  view_toggle.rect = toggle_rect;
  const float left = bounds.x + a;
  // Without a header the toggle lies far to the left, which brings the room to 0 and the title to
  // its minimum of 10.
  const float room = std::max(0.0f, toggle_rect.x - gap - left);
  const float title_w = title_label.width(fonts);
  float pill_w = 0, topic_w = 0, source_w = 0;
  if (has_source_label) {
    source_w = std::min(source_label.width(fonts), kTitleLimit);
    // Two insets, the icon, a gap and the text: with a gap of 8 and a label of 60 that is 14 + 8 +
    // 11 + 60 = 93.
    pill_w = std::max(kPillMin, 2 * kPillInset + gap + kPillIcon + source_w);
  }
  if (has_topic_label) topic_w = topic_label.width(fonts) + (feed_header && feed_header->state == 1 ? 6 + gap : 0);
  // At most 48 units of the title count here, so a long title is shortened before the pill or
  // topic is dropped. The topic goes first, then the pill; the topic is not shown without the
  // pill.
  const float title_counted = std::min(title_w, kTitleMin);
  source_shown = topic_shown = false;
  if (header_mode && has_source_label) {
    if (title_counted + gap + pill_w + (has_topic_label ? gap + topic_w : 0) <= room) {
      source_shown = true;
      topic_shown = has_topic_label;
    } else if (title_counted + gap + pill_w <= room) {
      source_shown = true;
    }
  }
  float title_box = room;
  if (source_shown)
    title_box = std::min(std::max(title_w, kTitleMin), room - gap - pill_w - (topic_shown ? gap + topic_w : 0));
  title_box = std::max(title_box, 10.0f);
  title_rect = {left, row_y, title_box, r};
  if (title_label.max_width != title_box) {
    title_label.max_width = title_box;
    title_label.layout(fonts);
  }
  if (source_shown) {
    const float ph = std::min(kPillMin, r);
    source_rect = {left + title_box + gap, row_y + (r - ph) / 2, pill_w, ph};
    // The pill was sized from `source_w`; taking the insets back off in
    // floats can land an ulp short of it, which cut a label that fits.
    const float limit = std::max({pill_w - 2 * kPillInset - gap - kPillIcon, source_w, 10.0f});
    if (source_label.max_width != limit) {
      source_label.max_width = limit;
      source_label.layout(fonts);
    }
  } else {
    source_rect = kOff;
  }
  topic_rect = topic_shown ? Rect{toggle_rect.x - gap - topic_w, row_y, topic_w, r} : kOff;

  // 3. The banner band at the top of the table (of the chart in chart mode).
  {
    const float band = band_height();
    const Rect region = view_mode == ViewMode::Chart ? regions.chart : regions.table;
    // A band thinner than one unit is not drawn, which hides the banner near the ends of its fade.
    if (band >= 1 && region.width > 2 && has_note_label) {
      banner_rect = {region.x, region.y, region.width, std::min(band, region.height)};
      const float w = std::max(region.width - 2 * a, 10.0f);
      if (note_label.max_width != w) {
        note_label.max_width = w;
        note_label.layout(fonts);
      }
    } else {
      banner_rect = kOff;
    }
  }

  // 4. Status bar: the drawer's header strip.
  status_bar_rect = drawer.header_rect();
  const Rect dr = drawer.section_rect();
  drawer_rect = dr;
  const float strip = status_bar_rect.height;
  // The drawer's caret holds the strip's right end.
  const bool caret = drawer.caret.enabled == 1 && drawer.caret.rect.width > 0;
  const float right = caret ? drawer.caret.rect.x - gap : bounds.x + bounds.width - a;
  const float time_w = time_label.width(fonts);
  const float icon = 13;
  const float changes_w = feed_header ? (changes_label.text.empty() ? 80.0f : changes_label.width(fonts) + 12) : 0;
  const float rows_w = has_rows_label ? rows_label.width(fonts) : 0;
  const float zoom_w = zoom_label.text.empty() ? 40.0f : zoom_label.width(fonts) + 12;
  // Counts at most 60 units when deciding what fits; a summary that stays gets the whole space
  // left over further down.
  const float summary_w = shaping_summary.empty() ? 0 : std::min(summary_label.width(fonts), 60.0f);
  // status_bar_shown: 0 rows, 1 zoom, 2 summary, 3 time, 4 icon, 5..7 badges.
  status_bar_shown = {has_rows_label, true, !shaping_summary.empty(), true, true, info_badge.visible,
                      warning_badge.visible, error_badge.visible};
  // Reads the flags anew on each call, so the loops below stop hiding things as soon as the rest
  // fits. The changes button and the icon are counted without a flag.
  auto total = [&] {
    float w = changes_w + (feed_header ? gap : 0) + icon;
    if (status_bar_shown[0]) w += rows_w + gap;
    if (status_bar_shown[1]) w += zoom_w + gap;
    if (status_bar_shown[2]) w += summary_w + gap;
    if (status_bar_shown[3]) w += time_w + gap;
    for (int k = 5; k < 8; ++k)
      if (status_bar_shown[k]) w += r + gap;
    return w;
  };
  const float avail = std::max(0.0f, bounds.width - 2 * a);
  // Give way: empty badges (error, warning, info), the summary, the zoom
  // button, the rows, the time; the status icon always stays.
  for (int k : {7, 6, 5})
    if (total() > avail && status_bar_shown[k] && unseen[k - 5] == 0) status_bar_shown[k] = false;
  // With 200 units available and 230 needed, hiding a summary of 60 and its gap of 8 brings the
  // total to 162, and the zoom button stays. Badges with unseen messages were passed over above
  // and remain even if the strip is still too full.
  for (int k : {2, 1, 0, 3})
    if (total() > avail) status_bar_shown[k] = false;
  const float sy = status_bar_rect.y;
  // A hidden time keeps an empty rectangle at the right end instead of kOff, because the icon is
  // placed from its x.
  time_rect = status_bar_shown[3] ? Rect{right - time_w, sy, time_w, strip} : Rect{right, sy, 0, strip};
  status_icon_rect = {time_rect.x - (status_bar_shown[3] ? gap : 0) - icon, sy + (strip - icon) / 2, icon, icon};
  // Spans the icon and the time together, so pointing at either can count as hovering over the
  // status.
  status_hover_rect = {status_icon_rect.x, sy, right - status_icon_rect.x, strip};
  // Runs from the left, and moves on just for parts that are shown, so hidden ones leave no hole.
  float x = bounds.x + a;
  changes_button.rect = feed_header ? Rect{x, sy + 4, std::min(changes_w, avail), strip - 8} : kOff;
  if (feed_header) x += changes_w + gap;
  rows_rect = status_bar_shown[0] ? Rect{x, sy, rows_w, strip} : kOff;
  if (status_bar_shown[0]) x += rows_w + gap;
  zoom_button.rect = status_bar_shown[1] ? Rect{x, sy + 4, zoom_w, strip - 8} : kOff;
  if (status_bar_shown[1]) x += zoom_w + gap;
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  for (int k = 0; k < 3; ++k) {
    if (status_bar_shown[5 + k]) {
      badges[k]->rect = {x, sy + (strip - r) / 2, r, r};
      x += r + gap;
    } else {
      badges[k]->rect = kOff;
    }
  }
  summary_rect = status_bar_shown[2] ? Rect{x, sy, std::max(10.0f, status_icon_rect.x - gap - x), strip} : kOff;
  if (status_bar_shown[2] && summary_label.max_width != summary_rect.width) {
    summary_label.max_width = summary_rect.width;
    summary_label.layout(fonts);
  }

  // 5. The status tooltip, above the icon unless that leaves the pane.
  if (tooltip_state == Tooltip::Shown) {
    const float w = status_label.width(fonts) + 16;
    float tx = tooltip_anchor.x + tooltip_anchor.width / 2 - w / 2;
    // The left limit is applied last, so a tooltip wider than the pane starts at the left edge and
    // runs over on the right.
    tx = std::max(bounds.x, std::min(tx, bounds.x + bounds.width - w));
    float ty = tooltip_anchor.y - kTooltipGap - kTooltipHeight;
    if (ty < bounds.y) ty = tooltip_anchor.y + tooltip_anchor.height + kTooltipGap;
    tooltip_rect = {tx, ty, w, kTooltipHeight};
  } else {
    tooltip_rect = kOff;
  }

  // 6. The drawer body: close button, heading and the message lines.
  const Rect db = drawer.body_rect();
  if (db.height > 0.5f) {
    drawer_close.rect = db.height >= 24 ? Rect{db.x + db.width - 8 - r, db.y, r, r} : kOff;
    if (has_heading && drawer_heading.max_width != std::max(db.width - 70, 10.0f)) {
      drawer_heading.max_width = std::max(db.width - 70, 10.0f);
      drawer_heading.layout(fonts);
    }
  } else {
    drawer_close.rect = kOff;
  }
  // Filled in the order of drawer_labels, so a line's rectangle and its label share an index.
  drawer_line_rects.clear();
  {
    const float line = metrics.text.small_line + 4;
    const float w = std::max(db.width - 24, 10.0f);
    float ly = db.y + r + 4;
    for (ui_core::Label& l : drawer_labels) {
      if (l.max_width != w) {
        l.max_width = w;
        l.layout(fonts);
      }
      drawer_line_rects.push_back({db.x + 12, ly, w, line});
      ly += line;
    }
  }

  // 7. The zoom popover's texts.
  if (zoom_open) {
    const Rect pop = zoom_popover_rect();
    const float w200 = zoom_labels.size() > 1 ? zoom_labels[1].width(fonts) : 0.0f;
    zoom_text_rects = {Rect{pop.x + 10, pop.y + 8, 40, 16}, Rect{pop.x + pop.width - 10 - w200, pop.y + 8, w200, 16},
                       Rect{pop.x + 10, pop.y + 30, pop.width - 20, 16}};
    zoom_reset.rect = {pop.x + 6, pop.y + 28, pop.width - 12, 20};
  } else {
    zoom_reset.rect = kOff;
  }

  // 8. The table body and its zoomed size.
  const Rect tb = table_body_rect();
  const float z = zoom > 0 ? zoom : 1.0f;
  // Size in the grid's own units: a body 800 wide at zoom 2 offers 400, and the floor of 10 holds
  // for very small panes.
  const float zw = std::max(tb.width / z, 10.0f), zh = std::max(tb.height / z, 10.0f);
  for (ui_core::Label& l : empty_line_labels) {
    if (l.max_width != std::max(zw - 32, 10.0f)) {
      l.max_width = std::max(zw - 32, 10.0f);
      l.layout(fonts);
    }
  }
  if (has_empty_label && empty_label.max_width != std::max(zw - 32, 10.0f)) {
    empty_label.max_width = std::max(zw - 32, 10.0f);
    empty_label.layout(fonts);
  }

  // 9. The shown grid in its own coordinates: the viewport from (0, 0), the
  //    filter strip in the slot under its header rows.
  table::Table* g = shown_grid();
  if (g && !in_empty_state() && regions.table.width > 2) {
    g->rect = {0, 0, zw, zh};
    // A closed strip needs no chips each frame: typing lines them up first.
    if (filter_strip.editing || filter_strip.open > 0) {
      sync_filter_strip(*g, fonts);
    } else {
      // Returns the slot under the header to the rows; a height left from an open strip would keep
      // a gap there.
      g->header_band = 0;
    }
    apply_filter_edits();
  } else {
    // With no grid laid out, neither may keep a band from an earlier frame.
    tree_grid.header_band = pivot_grid.header_band = 0;
  }

  // 10. The chart inside its region.
  if (chart) {
    const Rect cr = snapped(regions.chart, scale);
    chart->rect = {cr.x + 10, cr.y + 8, std::max(cr.width - 20, 10.0f), std::max(cr.height - 16, 10.0f)};
  }

  // 11. Context menu labels, made again only when the entry count changed.
  if (menu.open && menu_labels.size() != menu.items.size()) {
    menu_labels.clear();
    const float m = 3 * metrics.spacing.space3 + 0.6f * r;
    float widest = 0;
    for (const auto& item : menu.items) {
      menu_labels.push_back(ui_core::Label::make(item.label, metrics.text.body_size, metrics.text.body_line, fonts));
      widest = std::max(widest, menu_labels.back().width(fonts));
    }
    // Icon and padding room is added to the widest entry before clamping, so labels in a menu held
    // at 420 are limited to 420 minus that room.
    const float menu_w = std::clamp(widest + m + 8, 160.0f, 420.0f);
    menu_width = menu_w;
    for (ui_core::Label& l : menu_labels) {
      l.max_width = std::max(menu_w - m, 16.0f);
      l.layout(fonts);
    }
  }
}

// The strip lines its chips up under the grid's columns, in grid
// coordinates, and hands the band height back to the grid.
void DataViewPane::sync_filter_strip(table::Table& g, text_engine::FontSystem& fonts) {
  // The strip data and the leaf list are members that are refilled on each call, so their storage
  // can be reused between frames.
  table::StripGrid& sg = strip_grid;
  sg.columns.clear();
  std::vector<table::NodeId>& leaves = strip_leaves;
  g.leaves_into(leaves);
  const auto layout = g.column_layout();
  for (const table::LayoutSpan& span : layout) sg.columns.push_back({g.header.path_key(span.leaf), span.x, span.width});
  // Frozen columns matter just while the grid scrolls sideways; otherwise the run is empty and the
  // edge below is the grid's left side.
  sg.frozen_count = g.horizontal_scroll ? g.frozen_run(leaves) : 0;
  // The count is checked against the layout before indexing. With two frozen columns the edge is
  // the right side of the second one.
  sg.frozen_edge = sg.frozen_count > 0 && sg.frozen_count <= layout.size()
                       ? layout[sg.frozen_count - 1].x + layout[sg.frozen_count - 1].width
                       : g.rect.x;
  sg.x = g.rect.x;
  sg.width = g.rect.width;
  sg.right_gutter = g.scrollbar_gutter;
  sg.gutter_width = g.scrollbar_width;
  sg.first_leaf_is_tree =
      !leaves.empty() && g.header.at(leaves.front()).value.kind == table::HeaderValue::Kind::Label;
  const table::TreeBase* tree = g.tree();
  // The title is cached by the tree's address and read again when the grid shows another tree
  // object.
  if (tree != strip_title_of) {
    strip_title_of = tree;
    strip_title = tree ? tree->level_title() : std::string();
  }
  sg.grouping_title = strip_title;
  // Directly under the header rows: with the grid at y = 0 and two levels of 24 the band starts at
  // 48.
  sg.band_top = g.rect.y + static_cast<float>(g.header_levels()) * g.header_row_height;
  filter_strip.sync(sg, fonts);
  // Has to follow sync(), which is given the strip data that this height is read back from.
  g.header_band = sg.header_band;
}

// ----------------------------------------------------------- region colours

ui_paint::Linear DataViewPane::header_fill(const ui_paint::Palette& p, bool for_table) const {
  // Cached and failed states outrank focus. Neither of them spins, so the blend below starts from
  // the plain border or the focus colour.
  ui_paint::Linear base = p.border;
  if (status == StatusState::Cached) {
    base = p.warning_edge;
  } else if (status == StatusState::RefreshFailed) {
    base = p.error.linear();
  } else if (fronted) {
    const SplitRects r = split_rects();
    // An empty table shows focus just while data is awaited or a filter is set.
    const bool focused = for_table ? (focus == FocusRegion::Table && r.table.width > 2 && grid_kind != GridKind::None &&
                                      (!view_empty || awaiting_data || !filter.is_empty()))
                                   : (focus == FocusRegion::Chart && r.chart.width > 2);
    if (focused) base = p.accent_mid;
  }
  if (spinning(status)) {
    float m = 0.5f;
    if (!reduced_motion) {
      // Uses the same sixteenths as spinner_step(), so the colour changes on the ticks that report
      // a spinner change. Phase 0 leaves the base colour and 0.5 gives the full accent; with
      // reduced motion the blend stays at one half.
      const double n = std::round(16 * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * spinner_phase)));
      m = std::min(1.0f, static_cast<float>(n / 16));
    }
    base = mix(base, p.accent, m);
  }
  return base;
}

}  // namespace dataview_pane
