/*
 * Turns column widths, text runs and scroll positions into new widths, offsets and row ranges,
 * each result computed from the arguments alone. Resizing shifts width between neighbours, while
 * scaling spreads a change over a whole group in proportion and holds columns at a minimum. The
 * row window cuts the rows where the displacement changes and solves each piece separately. Its
 * allocating overload forwards to the one that fills the caller's vectors.
 */
#include "table/geometry.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"

namespace table {

namespace {

// A remainder this small counts as fully moved, so rounding residue does not travel on through
// further columns.
constexpr float kStopBelow = 1.1920929e-07f;  // 2^-23

// max/min that give way to the other operand when one is NaN.
float max_ignoring_nan(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

}  // namespace

// Columns to the right pay first, then those to the left, nearest first. With widths {100, 100,
// 100}, index 0, wanted 180 and minimum 50, the neighbours give 50 and 30, leaving {180, 50, 70}.
// Once no neighbour has slack, the total grows instead.
std::vector<float> fit::resize_column(std::span<const float> widths, std::size_t index, float wanted, float minimum) {
  std::vector<float> w(widths.begin(), widths.end());
  if (index >= w.size()) return w;
  // NaN needs its own test because std::max(NaN, minimum) returns NaN.
  const float target = std::isnan(wanted) ? minimum : std::max(wanted, minimum);
  float d = target - w[index];
  w[index] = target;
  // Returns true when the pass stopped early (nothing left to move).
  auto visit = [&](std::size_t i) {
    if (std::fabs(d) <= kStopBelow) return true;
    if (d > 0) {
      // The inner max keeps a neighbour already below the minimum from producing a negative take.
      const float take = std::min(d, std::max(w[i] - minimum, 0.0f));
      w[i] -= take;
      d -= take;
    } else {
      // When the column shrinks, the first neighbour visited receives the whole difference.
      w[i] += -d;
      d = 0.0f;
    }
    return false;
  };
  bool stopped = false;
  for (std::size_t i = index + 1; i < w.size() && !stopped; ++i) stopped = visit(i);
  if (!stopped && std::fabs(d) > kStopBelow) {
    for (std::size_t i = index; i-- > 0;)
      if (visit(i)) break;
  }
  return w;
}

fit::Result fit::measure(const Sample& sample, TextMeasurer& measurer) {
  Result r;
  r.token = sample.token;
  r.sequence = sample.sequence;
  r.widths.reserve(sample.columns.size());
  for (const SampledColumn& c : sample.columns) {
    float m = 1.0f;
    if (!c.runs.empty()) {
      float right = 0.0f;
      for (const TextRun& run : c.runs) {
        // A run's right edge counts, not its width alone: x 8 and width 40.2 end at 48.2, giving
        // 49 + 1 = 50.
        right = max_ignoring_nan(right, run.x + measurer.width(run.text, run.font_size, run.line_height, run.weight));
      }
      m = std::ceil(std::max(0.0f, right)) + 1.0f;
    }
    r.widths.emplace_back(c.key, max_ignoring_nan(m, c.floor));
  }
  return r;
}

// For {220, 100, 20}, extra -140 and minimum 40, the target is 200. The first scale takes the
// third column below 40, so it is pinned; the other two share 160 at scale 0.5, giving {110, 50,
// 40}.
std::vector<float> header_drag::scale_widths(std::span<const float> widths, float extra, float minimum) {
  std::vector<float> w(widths.begin(), widths.end());
  if (w.empty()) return w;
  float s = 0.0f;
  for (float x : w) s += x;
  if (s <= 0.0f) return w;
  const float target = std::max(s + extra, static_cast<float>(w.size()) * minimum);
  if (w.size() == 1) return {target};
  std::vector<bool> pinned(w.size(), false);
  for (;;) {
    std::size_t k = 0;
    float free = 0.0f;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (pinned[i]) {
        ++k;
      } else {
        free += w[i];
      }
    }
    const float room = target - static_cast<float>(k) * minimum;
    if (room <= 0.0f || free <= 0.0f) return std::vector<float>(w.size(), minimum);
    const float scale = room / free;
    bool pinned_any = false;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (!pinned[i] && w[i] * scale < minimum) {
        pinned[i] = true;
        pinned_any = true;
      }
    }
    // Pinning leaves less room for the rest, so the scale must be recomputed. Each repeat pins at
    // least one more column, which bounds the loop.
    if (pinned_any) continue;
    std::vector<float> out(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) out[i] = pinned[i] ? minimum : w[i] * scale;
    return out;
  }
}

float header_drag::ease(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Needs non-empty spans and both indexes in range. A block wider than the movable area stays at
// its left edge, since hi is never below lo.
float clamp_block_x(std::span<const ColumnSpan> spans, std::size_t moved, std::size_t first_movable, float wanted) {
  const float lo = spans[first_movable].x;
  const ColumnSpan& last = spans.back();
  const float hi = std::max(last.x + last.width - spans[moved].width, lo);
  return std::min(std::max(wanted, lo), hi);
}

std::vector<RowRange> detail::row_window(std::span<const Spread> records, std::uint64_t n, float scroll,
                                         float viewport, float row_height, std::uint64_t spread) {
  std::vector<RowRange> out;
  std::vector<std::uint64_t> cuts;
  row_window(records, n, scroll, viewport, row_height, spread, out, cuts);
  return out;
}

void detail::row_window(std::span<const Spread> records, std::uint64_t n, float scroll, float viewport,
                        float row_height, std::uint64_t spread, std::vector<RowRange>& out,
                        std::vector<std::uint64_t>& cuts) {
  out.clear();
  cuts.clear();
  // The negated comparison also rejects a NaN row height.
  if (n == 0 || !(row_height > 0.0f)) return;
  cuts.push_back(0);
  // Displacement is constant between cuts, so one value per segment is enough.
  for (const Spread& r : records) cuts.push_back(std::min(r.extra_row, n));
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  cuts.push_back(n);
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::uint64_t p = cuts[i];
    const std::uint64_t q = cuts[i + 1];
    if (p >= q) continue;
    const float m = sweep_extra(records, p);
    // With row height 20, scroll 100, viewport 60, no displacement and spread 2, top is 5 and
    // bottom 8, giving rows 3 up to but excluding 11.
    const auto top = base::saturating_cast<std::uint64_t>(std::floor(std::max(scroll - m, 0.0f) / row_height));
    const std::uint64_t first = std::max(base::saturating_sub(top, spread), p);
    const auto bottom =
        base::saturating_cast<std::uint64_t>(std::ceil(std::max(scroll + viewport - m, 0.0f) / row_height));
    const std::uint64_t end = std::min(q, base::saturating_add(base::saturating_add(bottom, spread), std::uint64_t{1}));
    if (first >= end) continue;
    // Segments ascend, so only the last range can touch the new one.
    if (!out.empty() && out.back().end >= first) {
      out.back().end = std::max(out.back().end, end);
    } else {
      out.push_back({first, end});
    }
  }
}

}  // namespace table
