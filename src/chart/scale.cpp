/*
 * Chooses round tick values for a range and writes them as text. nice_ticks() works in whole
 * multiples of a step, so rounding errors do not add up from tick to tick. tick_entries() formats
 * each value with tick_text(), which takes its number of decimals from the step, and then measures
 * the result.
 */
#include "chart/scale.hpp"

#include <charconv>
#include <cmath>

#include "base/num.hpp"
#include "ui-core/label.hpp"

namespace chart::scale {

namespace {

// The geometric midpoints between 1, 2, 5 and 10.
double multiplier(double f) {
  if (f >= 7.0710678118654755) return 10;
  if (f >= 3.1622776601683795) return 5;
  if (f >= 1.4142135623730951) return 2;
  return 1;
}

}  // namespace

std::vector<double> nice_ticks(double lo, double hi, unsigned n) {
  std::vector<double> out;
  if (n == 0) return out;
  if (lo == hi) {
    out.push_back(lo);
    return out;
  }
  // Written so that a NaN bound is refused as well as a reversed range.
  if (!(hi > lo)) return out;
  const double raw = (hi - lo) / n;
  const double e = std::floor(std::log10(raw));
  const double m = multiplier(raw / std::pow(10.0, e));
  const bool divide = e < 0;
  // Below 1 the ticks are k / d with d integral, so that 0.3 stays exact.
  const double q = divide ? std::pow(10.0, -e) / m : std::pow(10.0, e) * m;
  if (q == 0 || !std::isfinite(q)) return out;
  const double first = divide ? std::ceil(lo * q) : std::ceil(lo / q);
  const double last = divide ? std::floor(hi * q) : std::floor(hi / q);
  const auto k0 = base::saturating_cast<std::int64_t>(first);
  const auto k1 = base::saturating_cast<std::int64_t>(last);
  if (k0 > k1) return out;
  const auto span = base::checked_sub(k1, k0);
  // The step is at least 0.63 × raw, so a sound range gives about 1.6 × n
  // ticks; a span past that only arises from saturated bounds.
  if (!span || *span > std::int64_t(n) * 2 + 2) return out;
  out.reserve(static_cast<std::size_t>(*span) + 1);
  // The end is tested after the push, so k is not incremented past k1, which could be the largest
  // integer.
  for (std::int64_t k = k0;; ++k) {
    out.push_back(divide ? static_cast<double>(k) / q : static_cast<double>(k) * q);
    if (k == k1) break;
  }
  return out;
}

std::string tick_text(double value, double step) {
  int decimals = 0;
  // A step of 0.05 gives 2 decimals and a step of 20 gives 0.
  if (step != 0 && std::isfinite(step))
    decimals = std::max(0, -base::saturating_cast<int>(std::floor(std::log10(std::fabs(step)))));
  // 400 characters leave room for the 309 integer digits of the largest double, its sign and the
  // point.
  std::string buf(400 + static_cast<std::size_t>(decimals), '\0');
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  std::string_view text(buf.data(), res.ptr - buf.data());
  std::string out;
  out.reserve(text.size() + text.size() / 3 + 1);
  if (!text.empty() && text.front() == '-') {
    // The sign is taken off before grouping, or -123 would come out as "-,123".
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t dot = text.find('.');
  const std::string_view digits = text.substr(0, dot);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  if (dot != std::string_view::npos) {
    out += '.';
    out += text.substr(dot + 1);
  }
  return out;
}

std::vector<TickEntry> tick_entries(std::span<const double> values, double step, bool percent, float font_size,
                                    float line_height, text_engine::FontSystem& fonts) {
  std::vector<TickEntry> out;
  out.reserve(values.size());
  for (double v : values) {
    TickEntry e;
    // The step is scaled along with the value: 0.25 at step 0.05 is written with the decimals of
    // step 5, as "25%".
    e.text = percent ? tick_text(v * 100, step * 100) + "%" : tick_text(v, step);
    e.value = v;
    e.width = ui_core::text::measure_width(e.text, font_size, line_height, fonts);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace chart::scale
