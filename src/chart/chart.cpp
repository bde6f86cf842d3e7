/*
 * Turns chart content into a list of recorded operations and replays it through a painter.
 * `prepare` empties the list, refreshes the width cache and the statistics, then lets each phase
 * append to `ops`; `paint` only walks the result. Texts are stored as indices into the label pool,
 * so an operation list is meaningful only together with the pool state of the same prepare. Both
 * caches are keyed by `generation`, which has to change whenever categories or values do.
 */
#include "chart/chart.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/num.hpp"
#include "chart/frame.hpp"
#include "perf/perf.hpp"

namespace chart {

namespace {

using Clock = std::chrono::steady_clock;

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two bytes C3 A9 count
// as one character.
std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

perf::Duration since(Clock::time_point t) { return std::chrono::duration_cast<perf::Duration>(Clock::now() - t); }

// An empty text may have no layout run; its baseline is then taken as 0.
float first_baseline(const ui_core::Label& l) {
  const auto runs = l.buffer.layout_runs();
  return runs.empty() ? 0.0f : runs.front().line_y;
}

// Upper bound on the labels measured when the width cache is built, however many categories there
// are.
constexpr std::size_t kWidestMeasured = 32;

}  // namespace

// ---- colours ------------------------------------------------------------------

std::uint8_t linear_channel_byte(float x) {
  // The comparison is false for NaN as well, so NaN and negatives become 0 before `pow`, and the
  // cast below never sees NaN. An input of 0.5 gives 186.
  const float v = x > 0 ? x : 0.0f;
  const float b = std::round(std::pow(v, 0.45454544f) * 255.0f);
  return static_cast<std::uint8_t>(std::clamp(b, 0.0f, 255.0f));
}

// The top byte is the alpha: 0x80FF0000 gives red 255 and alpha 128 / 255, about 0.5.
Rgba argb_colour(std::uint32_t word) {
  return Rgba{static_cast<std::uint8_t>((word >> 16) & 0xFF), static_cast<std::uint8_t>((word >> 8) & 0xFF),
              static_cast<std::uint8_t>(word & 0xFF), float(word >> 24) / 255.0f};
}

Rgba fade(Rgba colour, float f) {
  if (f >= 1) return colour;
  colour.a = std::max(colour.a * f, 0.0f);
  // A NaN factor passes both the test above and `std::max`, which returns its first argument when
  // the comparison is false.
  if (std::isnan(colour.a)) colour.a = 0;
  return colour;
}

ChartStyle ChartStyle::from_theme(const ui_paint::Palette& look) {
  // Only the three colour channels are converted; alpha is taken over as it is.
  auto from_linear = [](const ui_paint::Linear& c) {
    return Rgba{linear_channel_byte(c[0]), linear_channel_byte(c[1]), linear_channel_byte(c[2]), c[3]};
  };
  ChartStyle s;
  s.palette = look.series;
  s.grid = from_linear(look.divider);
  s.axis = from_linear(look.border_strong);
  s.text = argb_colour(look.text);
  s.muted = argb_colour(look.text_muted);
  s.heat_negative = look.error;
  s.heat_neutral = look.track;
  s.heat_positive = look.ok;
  return s;
}

// ---- operations and labels ------------------------------------------------------

void extend_cloned(std::vector<ChartOp>& ops, std::span<const ChartOp> run) { ops.insert(ops.end(), run.begin(), run.end()); }

std::size_t LabelPool::acquire(std::string_view text, float font_size, float line_height,
                               text_engine::FontSystem& fonts) {
  // `used` never exceeds the pool size, so growing by one label is enough.
  if (used == labels.size()) labels.push_back(ui_core::Label::make(std::string(), font_size, line_height, fonts));
  ui_core::Label& l = labels[used];
  // The label may come from an earlier use, so truncation and width limit are reset before it is
  // laid out.
  l.truncate = false;
  l.max_width = std::numeric_limits<float>::infinity();
  l.set_size(font_size, line_height, fonts);
  l.set_text(text);
  l.layout(fonts);
  return used++;
}

void LabelPool::place_on_baseline(std::vector<ChartOp>& ops, std::string_view text, float font_size,
                                  float line_height, float x, float y, Rgba colour, Rect clip,
                                  text_engine::FontSystem& fonts) {
  const std::size_t i = acquire(text, font_size, line_height, fonts);
  // The operation stores the top edge, so the label's own baseline offset is taken off y.
  ops.push_back(TextOp{i, x, y - first_baseline(labels[i]), colour, clip});
}

void LabelPool::place_centred(std::vector<ChartOp>& ops, float scale, std::string_view text, float font_size,
                              float line_height, Rect box, Rect clip, Rgba colour, text_engine::FontSystem& fonts) {
  const std::size_t i = acquire(text, font_size, line_height, fonts);
  const float w = labels[i].shown_width_px(fonts);
  // Rounding happens in device pixels: at scale 1.5 a left edge of 30.5 becomes 45.75, then 46,
  // then about 30.67. The lower bound keeps a scale of 0 from dividing by zero.
  const float x = std::round((box.x + (box.width - w) / 2) * scale) / std::max(scale, 0.001f);
  // The baseline lies 0.35 font sizes below the box centre: a box at 0 of height 100 with size 14
  // gives 54.9.
  const float baseline = box.y + (box.height + 0.7f * font_size) / 2;
  ops.push_back(TextOp{i, x, baseline - first_baseline(labels[i]), colour, clip});
}

std::vector<std::size_t> visible_indices(std::size_t count, float extent, float slot) {
  std::vector<std::size_t> out;
  if (count == 0) return out;
  if (slot >= 1) {
    out.resize(count);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
  }
  // A NaN slot also fails the test above; it must not reach the division below.
  if (std::isnan(slot)) return {0};
  const auto columns = std::max<std::uint64_t>(1, base::saturating_cast<std::uint64_t>(std::ceil(extent)));
  // Each pixel column takes the index at its left edge. With 8 slots of 0.5 over 4 pixels the
  // result is 0, 2, 4, 6.
  for (std::uint64_t j = 0; j < columns; ++j) {
    const auto at = base::saturating_cast<std::uint64_t>(std::floor(static_cast<double>(j) / slot));
    const std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(at, count - 1));
    if (out.empty() || out.back() != i) out.push_back(i);
    // Every later column lands on the last index too.
    if (i == count - 1) break;
  }
  return out;
}

// ---- caches ---------------------------------------------------------------------

float Chart::text_width(std::string_view text, float font_size, float line_height, text_engine::FontSystem& fonts) {
  return ui_core::text::measure_width(text, font_size, line_height, fonts);
}

void Chart::refresh_width_cache(text_engine::FontSystem& fonts) {
  const std::size_t n = categories.size();
  const float size = metrics.category_font_size;
  // The size check also keeps `category_width` from indexing past the entries.
  if (width_cache && width_cache->font_size == size && width_cache->generation == generation &&
      width_cache->entries.size() == n)
    return;
  CategoryWidthCache c;
  // The version continues from the replaced cache, so a rebuild is visible as a new number.
  c.version = width_cache ? width_cache->version + 1 : 1;
  c.font_size = size;
  c.line_height = size + 4;
  c.generation = generation;
  c.entries.assign(n, {});
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::size_t take = n;
  if (n > kWidestMeasured) {
    std::vector<std::size_t> chars(n);
    for (std::size_t i = 0; i < n; ++i) chars[i] = scalar_count(categories[i]);
    // The labels with the most characters first; ties by index, so the pick
    // does not depend on the selection algorithm.
    std::nth_element(order.begin(), order.begin() + kWidestMeasured, order.end(), [&](std::size_t a, std::size_t b) {
      return chars[a] != chars[b] ? chars[a] > chars[b] : a < b;
    });
    take = kWidestMeasured;
  }
  // After `nth_element` only the first `take` positions of `order` are the chosen labels, in no
  // particular order. The other entries stay unmeasured until `category_width` asks for them.
  for (std::size_t k = 0; k < take; ++k) {
    const std::size_t i = order[k];
    const float w = text_width(categories[i], size, size + 4, fonts);
    c.entries[i] = {true, w};
    ++c.measured;
    c.max_width = std::max(c.max_width, w);
  }
  width_cache = std::move(c);
}

// Needs `refresh_width_cache` first and measures at the size stored there. It leaves `max_width`
// alone, so the label mode does not depend on which labels were asked for.
float Chart::category_width(std::size_t i, text_engine::FontSystem& fonts) {
  auto& e = width_cache->entries[i];
  if (!e.measured) {
    e.width = text_width(categories[i], width_cache->font_size, width_cache->line_height, fonts);
    e.measured = true;
    ++width_cache->measured;
  }
  return e.width;
}

// ---- prepare and paint ------------------------------------------------------------

void Chart::prepare(text_engine::FontSystem& fonts, const ChartStyle& style, float scale) {
  // Operations refer to pool labels by index, so both are reset together; the labels themselves
  // stay for reuse.
  ops.clear();
  labels.used = 0;
  const bool profiling = perf::enabled();
  Clock::time_point phase = profiling ? Clock::now() : Clock::time_point{};
  // Restarts the clock after each span, so a span covers just the time since the previous one.
  auto phase_done = [&](std::string_view name) {
    if (!profiling) return;
    perf::record_span(name, since(phase));
    phase = Clock::now();
  };

  // `lay_out` dereferences `width_cache` and `stats` unchecked, so both are refreshed before it.
  refresh_width_cache(fonts);
  if (!stats || stats->generation != generation) {
    stats = ChartStats::compute(categories, values);
    stats->generation = generation;
  }
  phase_done("chart.prepare.caches");

  // Later phases divide by the number of categories, so empty content has to end here.
  if (categories.empty() || series.empty()) {
    labels.place_centred(ops, scale, kNoData, metrics.message_font_size, metrics.message_line_height, rect, rect,
                         style.muted, fonts);
    return;
  }

  Frame f{fonts, style};
  f.scale = scale;
  f.scale_px = std::max(scale, 0.01f);
  f.profiling = profiling;
  // The order matters: the layout is the target, `update_axes` gives what is shown now, and
  // `place_plot` sets the plot geometry that `Frame::y` needs for the value axis.
  const AxisLayout layout = lay_out(f);
  const DisplayedAxes displayed = update_axes(layout);
  place_plot(f, displayed);
  record_legend(f);
  record_value_axis(f, displayed);
  phase_done("chart.prepare.axes+legend");

  // Operations are painted in recorded order, so marks come after the gridlines and the zero line
  // and cover them.
  record_marks(f, displayed);
  if (profiling) {
    phase_done("chart.prepare.ink");
    perf::sample("chart.ops", ops.size());
    perf::sample("chart.cats", categories.size());
  }
  if (kind != ChartKind::Pie) {
    record_category_labels(f, displayed);
    if (profiling) {
      phase_done("chart.prepare.labels");
      perf::sample("chart.shaped", labels.used);
    }
  }
}

void Chart::paint(ui_paint::Paint& painter) const {
  for (const ChartOp& op : ops) {
    // Rectangles are passed without a clip, unlike the other three kinds, so their bounds must be
    // right when recorded.
    if (const auto* r = std::get_if<FillRectOp>(&op)) {
      painter.fill_rect(Rect{r->x, r->y, r->width, r->height}, r->colour);
    } else if (const auto* t = std::get_if<TriangleOp>(&op)) {
      painter.fill_triangle(t->points, t->colours, rect);
    } else if (const auto* p = std::get_if<PolylineOp>(&op)) {
      painter.stroke_polyline(p->points, p->width, rect, p->colour);
    } else if (const auto* x = std::get_if<TextOp>(&op)) {
      painter.text(labels.labels[x->label].buffer, x->x, x->y, x->clip, x->colour);
    }
  }
}

}  // namespace chart
