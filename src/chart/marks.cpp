// The marks phase of a prepare: stacked bars, lines, stacked areas, heatmap
// cells and pie slices, each bounded by device pixels (visible categories,
// two line series per pixel row, segments and layers merged below a pixel,
// thin pie slices gathered into one rest slice). Bars, lines and areas are
// kept in the shaped-marks cache and replayed while their key is unchanged.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.hpp"
#include "chart/frame.hpp"
#include "perf/perf.hpp"

namespace chart {

namespace {

// The index wraps after six colours, so series 6 takes colour 0 again and series 15 takes colour
// 3.
Rgba palette(const ChartStyle& style, std::size_t i) { return style.palette[i % 6]; }

Rgba with_alpha_factor(Rgba c, float f) {
  c.a = std::max(c.a * f, 0.0f);
  return c;
}

// The sign of t has already picked the target, so only its size counts here. From neutral 100 to
// target 200, t = -0.5 gives 150; towards target 0 it gives 50.
std::uint8_t channel(std::uint8_t neutral, std::uint8_t target, double t) {
  const double v = std::round(neutral + std::fabs(t) * (double(target) - double(neutral)));
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

// Scales v against the largest magnitude and blends each channel from neutral towards the positive
// or negative target. The negated comparison also sends a NaN max_abs to neutral. The clamp holds
// a value beyond max_abs at the full target colour. A NaN v is not handled here; heatmap() skips
// it before calling.
Rgba heat_colour(const ChartStyle& style, double v, double max_abs) {
  if (!(max_abs > 0)) return style.heat_neutral;
  const double t = std::clamp(v / max_abs, -1.0, 1.0);
  const Rgba& target = t >= 0 ? style.heat_positive : style.heat_negative;
  const Rgba& n = style.heat_neutral;
  return Rgba{channel(n.r, target.r, t), channel(n.g, target.g, t), channel(n.b, target.b, t), 1.0f};
}

// Heatmaps and pies return before the cache is looked at, because they also place labels while
// recording. The other kinds are shaped once and replayed while the key matches.
void Chart::record_marks(Frame& f, const DisplayedAxes& d) {
  if (kind == ChartKind::Heatmap) return heatmap(f, d);
  if (kind == ChartKind::Pie) return pie(f);
  // The key must hold whatever bars(), lines() and areas() read. The values themselves are not in
  // it, only generation, so new values need a new generation to be sure of being shaped again. An
  // input added to one of the three methods has to be added here too.
  const ShapedMarksKey key{Rect{f.plot_x, f.plot_y, f.plot_w, f.plot_h},
                           f.low,
                           f.high,
                           f.style.palette,
                           generation,
                           f.scale,
                           metrics.bar_fraction,
                           metrics.line_width,
                           metrics.marker_size,
                           metrics.area_edge_alpha,
                           metrics.area_base_alpha,
                           kind,
                           show_points};
  if (marks_cache.key && *marks_cache.key == key) {
    extend_cloned(ops, marks_cache.ops);
    return;
  }
  // ops may already hold operations of earlier phases, so this index marks where the marks begin
  // and only the tail behind it is copied to the cache.
  const std::size_t first = ops.size();
  if (kind == ChartKind::Bar) bars(f);
  else if (kind == ChartKind::Line) lines(f);
  else areas(f);
  marks_cache.ops.assign(ops.begin() + static_cast<std::ptrdiff_t>(first), ops.end());
  marks_cache.key = key;
}

// Stacks each visible category upwards from zero for positive values and downwards for negative
// ones. Parts are gathered in a pending segment per direction until it is a device pixel tall, so
// the number of rectangles is bounded by the height of the stack and not by the number of series.
void Chart::bars(Frame& f) {
  // A slot narrower than 1 counts as 1, which keeps bars from thinning out as categories crowd
  // together. The offset in x below then turns negative and centres the wider bar on its slot.
  const float bw = std::max(f.slot, 1.0f) * metrics.bar_fraction;
  const float px = f.px();
  struct Pending {
    bool has = false;
    float top = 0, bottom = 0, h = 0;
    std::size_t series = 0;
  };
  // Emits the pending rectangle in the colour of its tallest part. Segments flushed inside the
  // loop are already a pixel tall and pass 0; the leftovers after the loop pass px, so a sliver
  // stays visible.
  auto flush = [&](Pending& p, float x, float min_height) {
    ops.push_back(FillRectOp{palette(f.style, p.series), x, p.top, bw, std::max(p.bottom - p.top, min_height)});
    p.has = false;
  };
  for (std::size_t c : f.visible) {
    const float x = f.plot_x + static_cast<float>(c) * f.slot + (f.slot - bw) / 2;
    Pending pos, neg;
    // P and N are the separate running totals of the two directions. The row {5, -2, 3} gives the
    // spans 0..5, -2..0 and 5..8.
    double P = 0, N = 0;
    const auto& row = values[c];
    for (std::size_t s = 0; s < row.size(); ++s) {
      const double v = row[s];
      if (v == 0 || std::isnan(v)) continue;
      double lo, hi;
      Pending* seg;
      if (v > 0) {
        lo = P;
        hi = P + v;
        P = hi;
        seg = &pos;
      } else {
        lo = N + v;
        hi = N;
        N = lo;
        seg = &neg;
      }
      // Screen y grows downwards, so the higher value gives the top edge.
      const float top = f.y(hi), bottom = f.y(lo), h = bottom - top;
      if (!seg->has) {
        *seg = {true, top, bottom, h, s};
      } else {
        seg->top = std::min(seg->top, top);
        seg->bottom = std::max(seg->bottom, bottom);
        // The tallest part decides the colour; a later one of equal height wins.
        if (h >= seg->h) {
          seg->h = h;
          seg->series = s;
        }
      }
      // Tested after the part is merged: with a pixel of 1, parts of 0.4, 0.4 and 0.4 leave as one
      // rectangle 1.2 tall, while a part that is tall enough alone leaves at once.
      if (seg->bottom - seg->top >= px) flush(*seg, x, 0);
    }
    if (pos.has) flush(pos, x, px);
    if (neg.has) flush(neg, x, px);
  }
}

// Draws every stride-th series as polylines over the visible categories. With a plot 100 device
// pixels high, cap is 200, so 3000 series give a stride of 15 and 200 drawn series.
void Chart::lines(Frame& f) {
  const std::size_t ns = series.size();
  const std::uint64_t cap =
      std::max<std::uint64_t>(base::checked_mul<std::uint64_t>(2, base::saturating_cast<std::uint64_t>(std::ceil(f.plot_h * f.scale_px)))
                                  .value_or(UINT64_MAX),
                              1);
  // Rounds up, so the drawn series stay within cap. With no series the quotient is 0, and the
  // floor of 1 keeps the next division from dividing by zero.
  const std::uint64_t stride = std::max<std::uint64_t>((ns + cap - 1) / cap, 1);
  const std::uint64_t drawn = (ns + stride - 1) / stride;
  if (stride >= 2 && f.profiling) perf::sample("chart.series_omitted", ns - drawn);
  std::vector<Point> run;
  for (std::size_t s = 0; s < ns; s += stride) {
    // The colour follows the series index and not the count of drawn lines, so a series keeps its
    // colour when the stride changes.
    const Rgba colour = palette(f.style, s);
    // Ends the current run. A single point gives no line but still gets its marker when points are
    // shown. Clearing the run also readies it for the next series, as the vector is shared between
    // them.
    auto flush = [&] {
      if (run.size() >= 2) ops.push_back(PolylineOp{metrics.line_width, colour, run});
      if (metrics.marker_size > 0 && show_points) {
        const float m = metrics.marker_size;
        for (const Point& p : run) ops.push_back(FillRectOp{colour, p.x - m / 2, p.y - m / 2, m, m});
      }
      run.clear();
    };
    for (std::size_t c : f.visible) {
      const double v = values[c][s];
      // A missing value splits the line, so no segment is drawn across the gap.
      if (std::isnan(v)) {
        flush();
        continue;
      }
      run.push_back({f.plot_x + (static_cast<float>(c) + 0.5f) * f.slot, f.y(v)});
    }
    flush();
  }
}

// Works in two passes over the spans from ChartStats::compute: the first groups neighbouring
// series into layers [b, t], the second draws each layer as shaded bands with a line along the
// outer edge.
void Chart::areas(Frame& f) {
  const std::size_t ns = series.size();
  const auto& stacks = stats->stacks;
  const float px = f.px();
  std::vector<std::pair<std::size_t, std::size_t>> layers;
  // A layer stays open only while it is thinner than a pixel at each visible category; one tall or
  // missing category closes it. The last series closes it in any case, so no series is left
  // without a layer. For values 10, 0.001 and 10 the layers are [0, 0] and [1, 2].
  for (std::size_t b = 0, t = 0; t < ns; ++t) {
    bool close = t + 1 == ns;
    for (std::size_t k = 0; !close && k < f.visible.size(); ++k) {
      const std::size_t c = f.visible[k];
      const StackSpan& sb = stacks[c][b];
      const StackSpan& st = stacks[c][t];
      if (!sb.present || !st.present) {
        close = true;
      } else {
        // The two ends may lie on different sides of zero, so the extent needs both a minimum and
        // a maximum and not just the low of b and the high of t.
        const double lo = std::min(sb.lo, st.lo), hi = std::max(sb.hi, st.hi);
        close = std::fabs(f.y(hi) - f.y(lo)) >= px;
      }
    }
    if (close) {
      layers.emplace_back(b, t);
      b = t + 1;
    }
  }
  if (f.profiling && layers.size() < ns) perf::sample("chart.series_omitted", ns - layers.size());

  std::vector<Point> edge;
  for (const auto& [b, t] : layers) {
    // A merged layer takes the colour of its last series, t, which also decides the sign in
    // band_at().
    const Rgba colour = palette(f.style, t);
    const Rgba strong = with_alpha_factor(colour, metrics.area_edge_alpha);
    const Rgba weak = with_alpha_factor(colour, metrics.area_base_alpha);
    struct Band {
      bool valid = false;
      double lo = 0, hi = 0;
      bool up = true;  // the value is >= 0: the outer edge is the high end
    };
    auto band_at = [&](std::size_t c) {
      Band band;
      const StackSpan& sb = stacks[c][b];
      const StackSpan& st = stacks[c][t];
      if (!sb.present || !st.present) return band;
      band.valid = true;
      band.lo = std::min(sb.lo, st.lo);
      band.hi = std::max(sb.hi, st.hi);
      band.up = values[c][t] >= 0;
      return band;
    };
    auto end_edge = [&] {
      if (edge.size() >= 2) ops.push_back(PolylineOp{metrics.line_width, colour, edge});
      edge.clear();
    };
    // here and next slide along the visible categories, so each band is worked out once per layer.
    // An invalid Band stands for a gap and for the end of the row alike.
    Band here = f.visible.empty() ? Band{} : band_at(f.visible[0]);
    for (std::size_t k = 0; k < f.visible.size(); ++k) {
      const std::size_t c = f.visible[k];
      const Band next = k + 1 < f.visible.size() ? band_at(f.visible[k + 1]) : Band{};
      if (!here.valid) {
        end_edge();
        // here has to move on before the continue as well, or it would stay invalid and the rest
        // of the row would be passed over.
        here = next;
        continue;
      }
      const float x = f.plot_x + (static_cast<float>(c) + 0.5f) * f.slot;
      const float yh = f.y(here.hi), yl = f.y(here.lo);
      edge.push_back({x, here.up ? yh : yl});
      if (next.valid) {
        const std::size_t c2 = f.visible[k + 1];
        const float x2 = f.plot_x + (static_cast<float>(c2) + 0.5f) * f.slot;
        const float yh2 = f.y(next.hi), yl2 = f.y(next.lo);
        // The strong shade goes on the side away from zero, the weak one on the side towards it.
        // Each category decides for itself, so between a positive and a negative one the shading
        // swaps sides.
        const Rgba hi1 = here.up ? strong : weak, lo1 = here.up ? weak : strong;
        const Rgba hi2 = next.up ? strong : weak, lo2 = next.up ? weak : strong;
        // The band between two categories is a quadrilateral, cut along the diagonal from the high
        // end here to the low end of the next. The colours are listed in the order of the points.
        ops.push_back(TriangleOp{{Point{x, yh}, Point{x2, yh2}, Point{x2, yl2}}, {hi1, hi2, lo2}});
        ops.push_back(TriangleOp{{Point{x, yh}, Point{x2, yl2}, Point{x, yl}}, {hi1, lo2, lo1}});
      } else {
        end_edge();
      }
      here = next;
    }
    end_edge();
  }
}

// Draws one row per series and one column per category, thinning rows to the device pixels
// available. Row labels are taken from the label store only while their factor is above 0.
void Chart::heatmap(Frame& f, const DisplayedAxes& d) {
  const ChartMetrics& m = metrics;
  const std::size_t ns = series.size();
  const float rh = f.plot_h / static_cast<float>(ns);
  const std::vector<std::size_t> rows = visible_indices(ns, f.plot_h * f.scale_px, rh * f.scale_px);
  const float factor = d.row_label_factor;
  // A cell is 1 smaller than its slot and starts 0.5 in, which leaves a gap between neighbours: a
  // slot of 20 is filled from 0.5 to 19.5. Below 1 the subtraction would turn negative, so the
  // size is 1 instead.
  const float w = f.slot < 1 ? 1 : f.slot - 1;
  const float h = rh < 1 ? 1 : rh - 1;
  for (std::size_t r : rows) {
    const float yr = f.plot_y + static_cast<float>(r) * rh;
    if (factor > 0) {
      const std::size_t label = labels.acquire(series[r], m.legend_font_size, m.legend_row_height, f.fonts);
      const ui_core::Label& l = labels.labels[label];
      const auto runs = l.buffer.layout_runs();
      // Places the baseline 0.35 of the font size below the middle of the row, 4.2 for size 12.
      // The operation's y is that baseline less the first run's line_y, or the baseline itself
      // when the label has no runs.
      const float baseline = yr + rh / 2 + 0.35f * m.legend_font_size;
      const float x = f.plot_x - m.axis_label_gap - labels.labels[label].shown_width;
      ops.push_back(TextOp{label, x, baseline - (runs.empty() ? 0.0f : runs.front().line_y),
                           fade(f.style.text, factor), rect});
    }
    for (std::size_t c : f.visible) {
      const double v = values[c][r];
      if (std::isnan(v)) continue;
      ops.push_back(FillRectOp{heat_colour(f.style, v, stats->max_abs), f.plot_x + static_cast<float>(c) * f.slot + 0.5f,
                               yr + 0.5f, w, h});
    }
  }
}

// Draws the slices clockwise from 12 o'clock as fans of triangles. The message about missing
// positive values also appears when the pie would be too small: a plot 20 wide gives a radius of
// at most 6, under the limit of 8.
void Chart::pie(Frame& f) {
  const Rect plot{f.plot_x, f.plot_y, f.plot_w, f.plot_h};
  const float r = std::min(f.plot_w, f.plot_h) / 2 - 4;
  if (stats->slices.empty() || r < 8) {
    labels.place_centred(ops, f.scale, kNoPositiveValues, metrics.message_font_size, metrics.message_line_height,
                         plot, plot, f.style.muted, f.fonts);
    return;
  }
  constexpr double kTau = 2 * std::numbers::pi;
  const Point centre{f.plot_x + f.plot_w / 2, f.plot_y + f.plot_h / 2};
  double start = -std::numbers::pi / 2;
  double rest = 0;
  auto slice = [&](double a, Rgba colour) {
    // A full turn has 64 triangles, so a half has 32 and a quarter 16; a narrow slice still gets
    // 2.
    const auto k = std::max<std::uint64_t>(base::saturating_cast<std::uint64_t>(std::ceil(a / kTau * 64)), 2);
    for (std::uint64_t j = 0; j < k; ++j) {
      // Both angles are computed from start and not summed step by step. The end of one triangle
      // is the same expression as the beginning of the next, so the two share a point exactly.
      const double a0 = start + static_cast<double>(j) * a / static_cast<double>(k);
      const double a1 = start + static_cast<double>(j + 1) * a / static_cast<double>(k);
      ops.push_back(TriangleOp{{centre,
                                Point{centre.x + r * static_cast<float>(std::cos(a0)), centre.y + r * static_cast<float>(std::sin(a0))},
                                Point{centre.x + r * static_cast<float>(std::cos(a1)), centre.y + r * static_cast<float>(std::sin(a1))}},
                               {colour, colour, colour}});
    }
    // Each call begins where the last one ended, so the order of calls is the order around the
    // circle.
    start += a;
  };
  // This is the angle whose arc at the rim is one device pixel long: 0.01 for a radius of 100 at
  // scale 1. A share of 1/10000 spans about 0.0006 and goes to the rest.
  const double thin = 1.0 / (static_cast<double>(r) * f.scale_px);
  for (const PieSlice& s : stats->slices) {
    const double a = kTau * s.share;
    if (a < thin) {
      rest += a;
      continue;
    }
    // The colour comes from the category index, so categories without a slice do not shift the
    // colours of later ones.
    slice(a, palette(f.style, s.category));
  }
  // Drawn last, so the gathered thin slices fill the angle still open before 12 o'clock.
  if (rest > 0) slice(rest, f.style.grid);
}

}  // namespace chart
