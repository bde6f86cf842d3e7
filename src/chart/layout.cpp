// The layout phase of a prepare: legend, value domain and ticks, the gutter
// left of the plot, category label layout, and the recording of the legend,
// gridlines, zero line, value-axis labels and category labels. What is laid
// out becomes an `AxisLayout`; what is drawn comes from the displayed axes,
// so that changes glide (transitions.cpp).
#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "chart/frame.hpp"
#include "chart/label_fit.hpp"

namespace chart {

namespace {

// Rounds a mantissa to 1, 2, 5 or 10, switching at the geometric means of neighbours (the square
// roots of 2, 10 and 50).
double factor_of(double f) {
  if (f >= 7.0710678118654755) return 10;
  if (f >= 3.1622776601683795) return 5;
  if (f >= 1.4142135623730951) return 2;
  return 1;
}

// A positive increment is the step; a negative one -k stands for 1 / k, so
// that domains below 1 are rounded by integral division.
double tick_increment(double low, double high, unsigned t) {
  // Needs high > low and t > 0. For 0 to 97 with 5 ticks, raw is 19.4 and the result 20; for 0 to
  // 1 it is 0.2 and the result -5, a step of 1 / 5.
  const double raw = (high - low) / t;
  const double p = std::floor(std::log10(raw));
  const double factor = factor_of(raw / std::pow(10.0, p));
  return p >= 0 ? factor * std::pow(10.0, p) : -std::pow(10.0, -p) / factor;
}

bool value_axis(ChartKind k) { return k == ChartKind::Bar || k == ChartKind::Line || k == ChartKind::Area; }

}  // namespace

NiceDomain nice_domain(double low, double high, unsigned ticks) {
  NiceDomain d{low, high, 1};
  if (ticks == 0) return d;
  // NaN equals nothing, so the first pass is never taken for a repeat.
  double previous = std::nan("");
  // Widening can change the increment, so this repeats until it settles. For 3 to 97 with 5 ticks
  // the first pass gives 20 and the domain 0 to 100; the second gives 20 again and stops.
  for (int pass = 0; pass < 10; ++pass) {
    // Written as a negation so that a NaN bound stops the loop too.
    if (!(d.high > d.low)) break;
    const double inc = tick_increment(d.low, d.high, ticks);
    if (inc == previous || inc == 0 || !std::isfinite(inc)) break;
    previous = inc;
    if (inc > 0) {
      d.low = std::floor(d.low / inc) * inc;
      d.high = std::ceil(d.high / inc) * inc;
    } else {
      // With increment -5, the domain 0.13 to 0.87 scales to 0.65 and 4.35, rounds to 0 and 5, and
      // becomes 0 to 1.
      d.low = std::floor(d.low * -inc) / -inc;
      d.high = std::ceil(d.high * -inc) / -inc;
    }
  }
  if (d.high > d.low) {
    // Computed afresh, since the last pass may have widened the domain after its increment was
    // taken.
    const double inc = tick_increment(d.low, d.high, ticks);
    if (inc > 0 && std::isfinite(inc)) d.step = inc;
    else if (inc < 0 && std::isfinite(inc)) d.step = -1 / inc;
  }
  return d;
}

// The modes are tried from least to most loss. With gap 8 and minimum 28, a widest label of 60
// fits one row at slot 70 and staggers at 40; one of 100 is truncated at 40, and at 30 every
// fourth label is kept, as 108 / 30 rounds up to 4.
LabelModeChoice choose_label_mode(float slot, float widest, float gap, float min_truncated_width) {
  if (slot >= widest + gap) return {CategoryLabelMode::OneRow, 1};
  // Staggered neighbours in the same row are two slots apart.
  if (2 * slot >= widest + gap) return {CategoryLabelMode::Staggered, 1};
  if (slot - gap >= min_truncated_width) return {CategoryLabelMode::Truncated, 1};
  const auto stride = base::saturating_cast<std::uint64_t>(std::ceil((widest + gap) / slot));
  return {CategoryLabelMode::Skipped, std::max<std::uint64_t>(stride, 1)};
}

AxisLayout Chart::lay_out(Frame& f) {
  const ChartMetrics& m = metrics;
  const std::size_t n = categories.size(), ns = series.size();
  AxisLayout out;
  // A pie lists its categories in the legend; the other kinds list series, and only from two
  // upwards. A heatmap has row labels instead.
  f.legend = kind == ChartKind::Pie || (kind != ChartKind::Heatmap && ns >= 2);
  f.legend_height = f.legend ? m.legend_row_height : 0;
  // Assumes one row of category labels, because the real band depends on the gutter, which depends
  // on the ticks counted from this height.
  f.plot_estimate = std::max(rect.height - f.legend_height - m.category_row_height, 1.0f);
  // One tick per two text lines, from 2 to 10: an estimate of 252 with line height 16 gives 7.
  const auto t = static_cast<unsigned>(
      std::clamp<std::int64_t>(base::saturating_cast<std::int64_t>(std::floor(f.plot_estimate / (2 * m.tick_line_height))), 2, 10));

  // Heatmap and pie keep 0 to 1. Bars and areas use the stacked extremes, lines the plain ones.
  double lo = 0, hi = 1;
  if (kind == ChartKind::Bar || kind == ChartKind::Area) {
    lo = stats->stack_min;
    hi = stats->stack_max;
  } else if (kind == ChartKind::Line) {
    lo = stats->value_min;
    hi = stats->value_max;
  }
  const NiceDomain domain = nice_domain(lo, hi, t);
  out.low = domain.low;
  out.high = domain.high;

  if (value_axis(kind)) {
    const std::vector<double> ticks = scale::nice_ticks(domain.low, domain.high, t);
    out.ticks = scale::tick_entries(ticks, domain.step, percent, m.tick_font_size, m.tick_line_height, f.fonts);
    float widest = 0;
    for (const TickEntry& e : out.ticks) widest = std::max(widest, e.width);
    out.gutter = widest + m.axis_label_gap;
  } else if (kind == ChartKind::Heatmap) {
    // Row labels appear only when each series row is at least as tall as a legend line; otherwise
    // the gutter stays 0.
    if (f.plot_estimate / static_cast<float>(std::max<std::size_t>(ns, 1)) >= m.legend_row_height) {
      float widest = 0;
      for (const std::string& s : series)
        widest = std::max(widest, text_width(s, m.legend_font_size, m.legend_row_height, f.fonts));
      out.gutter = widest + m.axis_label_gap;
      out.row_labels = true;
    }
  }

  if (kind == ChartKind::Pie) {
    out.band_rows = 0;
    return out;
  }
  const float g = m.category_label_gap;
  // Uses the target gutter, not the one displayed during a transition. `prepare` has already ruled
  // out n = 0.
  const float s0 = std::max(rect.width - out.gutter, 1.0f) / static_cast<float>(n);
  const LabelModeChoice choice = choose_label_mode(s0, width_cache->max_width, g, m.min_truncated_width);
  out.label_mode = choice.mode;
  out.stride = choice.stride;
  out.band_rows = choice.mode == CategoryLabelMode::Staggered ? 2 : 1;

  const float size = m.category_font_size, line = size + 4;
  std::vector<CategoryEntry> rows[2];
  std::vector<std::pair<float, float>> extents[2];
  for (std::uint64_t k = 0;; ++k) {
    // The stride can be very large, so the product is checked and an overflow ends the loop like
    // an index past the end.
    const auto i64 = base::checked_mul<std::uint64_t>(k, out.stride);
    if (!i64 || *i64 >= n) break;
    const std::size_t i = static_cast<std::size_t>(*i64);
    CategoryEntry e;
    e.index = i;
    if (choice.mode == CategoryLabelMode::Truncated) {
      e.text = label_fit::fit(categories[i], s0 - g,
                              [&](std::string_view s) { return text_width(s, size, line, f.fonts); });
      // The shortened text has its own width, which the cache of full labels does not hold.
      e.width = text_width(e.text, size, line, f.fonts);
    } else {
      e.text = categories[i];
      e.width = category_width(i, f.fonts);
    }
    // Odd categories go to the second row when staggered.
    e.row = choice.mode == CategoryLabelMode::Staggered && i % 2 == 1 ? 1 : 0;
    const float x = rect.x + out.gutter + (static_cast<float>(i) + 0.5f) * s0 - e.width / 2;
    extents[e.row].emplace_back(x, e.width);
    rows[e.row].push_back(std::move(e));
  }
  // Each row is thinned alone, as labels in different rows cannot collide. Row 0 is appended
  // first, so four staggered labels come out as 0, 2, 1, 3.
  for (int r = 0; r < 2; ++r) {
    for (std::size_t j : label_fit::thin(extents[r], g)) out.categories.push_back(std::move(rows[r][j]));
  }
  return out;
}

// Works from the displayed axes, so the plot moves with a transition. The lower bounds of 1 keep
// width and height positive in a tiny rectangle.
void Chart::place_plot(Frame& f, const DisplayedAxes& d) {
  const std::size_t n = categories.size();
  f.band = f.snap(d.band_rows * metrics.category_row_height);
  f.plot_x = rect.x + d.gutter;
  f.plot_y = rect.y + f.legend_height;
  f.plot_w = std::max(rect.width - d.gutter, 1.0f);
  f.plot_h = std::max(rect.height - f.legend_height - f.band, 1.0f);
  f.slot = f.plot_w / static_cast<float>(n);
  f.low = d.low;
  f.high = d.high;
  // Both lengths are converted to device pixels, the unit `visible_indices` expects.
  f.visible = visible_indices(n, f.plot_w * f.scale_px, f.slot * f.scale_px);
}

void Chart::record_legend(Frame& f) {
  if (!f.legend) return;
  const ChartMetrics& m = metrics;
  const std::vector<std::string>& names = kind == ChartKind::Pie ? categories : series;
  const Rect clip{rect.x, rect.y, rect.width, m.legend_row_height};
  float x = rect.x;
  const float right = rect.x + rect.width;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (x >= right) break;
    // The label has to be laid out before its width is known, so the entry that ends the legend
    // still uses up a pool label.
    const std::size_t label = labels.acquire(names[i], m.legend_font_size, m.legend_row_height, f.fonts);
    // The pooled label is shaped at weight 400 in one line: its width is the
    // text's measured width.
    const float w = labels.labels[label].shown_width_px(f.fonts);
    // One row, no wrapping: an entry whose name would run past the right
    // edge ends the legend with the entries after it, so that no swatch is
    // left without its name and no name is cut at the edge.
    if (x + 16 + w > right) break;
    // The six colours repeat from the seventh entry on. The name starts 16 after the swatch's left
    // edge, and a name of width 40 puts the next entry 74 further on.
    ops.push_back(FillRectOp{f.style.palette[i % 6], x, rect.y + (m.legend_row_height - 10) / 2, 10, 10});
    ops.push_back(TextOp{label, x + 16, rect.y, f.style.text, clip});
    x += 16 + w + 18;
  }
}

void Chart::record_value_axis(Frame& f, const DisplayedAxes& d) {
  if (!value_axis(kind)) return;
  const ChartMetrics& m = metrics;
  for (const DisplayedTick& tick : d.ticks) {
    const float y = f.snap(f.y(tick.value));
    // The zero tick gets no gridline, because the axis line below is drawn there.
    if (m.gridlines && tick.value != 0)
      ops.push_back(FillRectOp{fade(f.style.grid, tick.alpha), f.plot_x, y, f.plot_w, 1});
    // Subtracting the tick's width aligns the labels on the right, one gap before the plot.
    labels.place_on_baseline(ops, tick.text, m.tick_font_size, m.tick_line_height,
                             f.plot_x - m.axis_label_gap - tick.width, y + 0.35f * m.tick_font_size,
                             fade(f.style.text, tick.alpha), rect, f.fonts);
  }
  // Drawn even with gridlines off, but only while the displayed domain contains zero.
  if (d.low <= 0 && 0 <= d.high) ops.push_back(FillRectOp{f.style.axis, f.plot_x, f.snap(f.y(0)), f.plot_w, 1});
}

void Chart::record_category_labels(Frame& f, const DisplayedAxes& d) {
  const ChartMetrics& m = metrics;
  const float b = f.plot_y + f.plot_h;
  const float line = m.category_font_size + 4;
  // The clip is as high as the displayed band, so labels show no further than the band has opened.
  const Rect clip{rect.x, b, rect.width, f.band};
  for (const DisplayedCategory& c : d.categories) {
    const std::size_t label = labels.acquire(c.text, m.category_font_size, line, f.fonts);
    const float x = f.plot_x + (static_cast<float>(c.index) + 0.5f) * f.slot - c.width / 2;
    // `c.row` is fractional, so a label can stand between the two rows during a transition.
    const float y = b + (m.category_row_height - line) / 2 + c.row * m.category_row_height;
    ops.push_back(TextOp{label, x, y, fade(f.style.muted, c.alpha), clip});
  }
}

}  // namespace chart
