// Axis transitions: the laid-out axes of each prepare become the displayed
// axes, gliding for 0.2 s (smootherstep) from the picture on screen when the
// layout changes under an unchanged key. Ticks are matched by value,
// categories by index; matched entries move, the others fade.
#include <algorithm>
#include <cstring>

#include "base/ease.hpp"
#include "chart/chart.hpp"

namespace chart {

namespace {

// At t = 1 rounding can leave the result a hair off b. The end of a transition does not rest on
// it: once progress is 1, tick() drops `start` and update_axes() converts the layout itself.
float mix(float a, float b, float t) { return a + (b - a) * t; }
double mix(double a, double b, double t) { return a + (b - a) * t; }

// Unlike ==, this matches a NaN with a NaN of the same bits and keeps 0.0 and -0.0 apart.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Decides whether a new layout starts a transition. Texts, widths and category rows are not
// compared, so a change in those alone starts none.
bool AxisLayout::differs_from(const AxisLayout& p) const {
  if (band_rows != p.band_rows || low != p.low || high != p.high || gutter != p.gutter ||
      row_labels != p.row_labels || label_mode != p.label_mode || stride != p.stride)
    return true;
  if (ticks.size() != p.ticks.size() || categories.size() != p.categories.size()) return true;
  for (std::size_t i = 0; i < ticks.size(); ++i)
    if (!(ticks[i].value == p.ticks[i].value)) return true;  // NaN always differs
  for (std::size_t i = 0; i < categories.size(); ++i)
    if (categories[i].index != p.categories[i].index) return true;
  return false;
}

DisplayedAxes DisplayedAxes::convert(const AxisLayout& l) {
  DisplayedAxes d;
  d.ticks.reserve(l.ticks.size());
  for (const TickEntry& t : l.ticks) d.ticks.push_back({t.text, t.value, t.width, 1});
  d.categories.reserve(l.categories.size());
  for (const CategoryEntry& c : l.categories)
    d.categories.push_back({c.text, c.index, static_cast<float>(c.row), c.width, 1});
  d.low = l.low;
  d.high = l.high;
  d.band_rows = l.band_rows;
  d.gutter = l.gutter;
  d.row_label_factor = l.row_labels ? 1.0f : 0.0f;
  return d;
}

// Entries of `start` come first, in their own order, then those new in the target, so the result
// is not sorted by value or index.
DisplayedAxes DisplayedAxes::lerp(const DisplayedAxes& start, const AxisLayout& target, float t) {
  DisplayedAxes d;
  std::vector<bool> matched(target.ticks.size(), false);
  for (const DisplayedTick& s : start.ticks) {
    std::size_t j = 0;
    while (j < target.ticks.size() && !same_bits(target.ticks[j].value, s.value)) ++j;
    if (j < target.ticks.size()) {
      matched[j] = true;
      // Text and width switch to the target's at once and only alpha is mixed: an entry caught at
      // 0.4 reaches 0.7 at t = 0.5.
      d.ticks.push_back({target.ticks[j].text, s.value, target.ticks[j].width, mix(s.alpha, 1.0f, t)});
    } else {
      d.ticks.push_back({s.text, s.value, s.width, mix(s.alpha, 0.0f, t)});
    }
  }
  for (std::size_t j = 0; j < target.ticks.size(); ++j)
    if (!matched[j]) d.ticks.push_back({target.ticks[j].text, target.ticks[j].value, target.ticks[j].width, t});
  // Leaving entries have mixed to 0 at t = 1 and drop out here. The negated test also removes a
  // NaN alpha.
  std::erase_if(d.ticks, [](const DisplayedTick& x) { return !(x.alpha > 0); });

  std::vector<bool> taken(target.categories.size(), false);
  for (const DisplayedCategory& s : start.categories) {
    std::size_t j = 0;
    while (j < target.categories.size() && target.categories[j].index != s.index) ++j;
    if (j < target.categories.size()) {
      taken[j] = true;
      const CategoryEntry& e = target.categories[j];
      // Rows are floats here so that they can glide: from row 2 to row 4, t = 0.25 gives 2.5.
      d.categories.push_back({e.text, s.index, mix(s.row, static_cast<float>(e.row), t), e.width, mix(s.alpha, 1.0f, t)});
    } else {
      d.categories.push_back({s.text, s.index, s.row, s.width, mix(s.alpha, 0.0f, t)});
    }
  }
  for (std::size_t j = 0; j < target.categories.size(); ++j) {
    if (taken[j]) continue;
    const CategoryEntry& e = target.categories[j];
    d.categories.push_back({e.text, e.index, static_cast<float>(e.row), e.width, t});
  }
  std::erase_if(d.categories, [](const DisplayedCategory& x) { return !(x.alpha > 0); });

  d.low = mix(start.low, target.low, static_cast<double>(t));
  d.high = mix(start.high, target.high, static_cast<double>(t));
  d.band_rows = mix(start.band_rows, target.band_rows, t);
  d.gutter = mix(start.gutter, target.gutter, t);
  d.row_label_factor = mix(start.row_label_factor, target.row_labels ? 1.0f : 0.0f, t);
  return d;
}

DisplayedAxes Chart::update_axes(const AxisLayout& layout) {
  const AxisCacheKey key{generation, kind, metrics};
  // With a new generation, kind or metrics the old axes no longer describe the same chart, so both
  // ends of any transition go and the layout shows as it stands.
  if (!axis_key || !(*axis_key == key)) {
    axis_layout.reset();
    start.reset();
    axis_key = key;
  }
  prepared = true;
  DisplayedAxes d;
  if (visible) {
    if (axis_layout && layout.differs_from(*axis_layout)) {
      // Start from the picture on screen now, so a change during a
      // transition does not jump.
      start = start ? DisplayedAxes::lerp(*start, *axis_layout, base::smootherstep(progress))
                    : DisplayedAxes::convert(*axis_layout);
      // Reset only after `start` is computed, since the blend above still reads the old progress.
      progress = 0;
      duration = kTransitionSeconds;
    }
    d = start ? DisplayedAxes::lerp(*start, layout, base::smootherstep(progress)) : DisplayedAxes::convert(layout);
  } else {
    d = DisplayedAxes::convert(layout);
  }
  // Stored last: the code above needs the previous layout to detect a change and as the end point
  // of the transition it interrupts.
  axis_layout = layout;
  return d;
}

void Chart::drop_axes() {
  axis_layout.reset();
  start.reset();
}

bool Chart::tick(float dt) {
  // No update_axes() since the last tick means the chart was not laid out in between. Its axes are
  // dropped so that it does not glide from a stale picture when it returns.
  if (!prepared) {
    drop_axes();
    return false;
  }
  prepared = false;
  if (!start) return false;
  const float step = dt / duration;
  // The clamp lands on exactly 1, which the equality test below relies on. With a duration of 0.2,
  // a dt of 0.05 adds 0.25.
  if (progress < 1) progress = std::min(progress + step, 1.0f);
  else if (progress > 1) progress = std::max(progress - step, 1.0f);
  if (progress == 1) start.reset();
  return true;
}

}  // namespace chart
