/*
 * Shortens a text by a binary search over its character boundaries, and thins a row of labels in
 * one pass from left to right.
 */
#include "chart/label_fit.hpp"

#include <optional>

#include "base/utf8.hpp"

namespace chart::label_fit {

namespace {
constexpr std::string_view kEllipsis = "\u2026";
}

std::vector<std::size_t> char_ends(std::string_view text) {
  std::vector<std::size_t> out;
  std::size_t at = 0;
  while (at < text.size()) {
    base::utf8::decode(text, at);
    out.push_back(at);
  }
  return out;
}

std::string fit(std::string_view text, float max_width, const Measure& measure) {
  if (measure(text) <= max_width) return std::string(text);
  const std::vector<std::size_t> ends = char_ends(text);
  auto candidate = [&](std::size_t i) {
    std::string s(text.substr(0, ends[i]));
    s += kEllipsis;
    return s;
  };
  std::optional<std::string> best;
  // Halving relies on a longer prefix not being narrower: a fitting candidate is kept and longer
  // ones are tried, otherwise shorter ones.
  std::size_t lo = 0, hi = ends.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::string c = candidate(mid);
    if (measure(c) <= max_width) {
      best = std::move(c);
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return best ? std::move(*best) : std::string(kEllipsis);
}

std::vector<std::size_t> thin(std::span<const std::pair<float, float>> labels, float gap) {
  std::vector<std::size_t> out;
  float end = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto [x, w] = labels[i];
    // Only the last shown label is compared, so x must ascend. Widths of 30 at 0, 20 and 40 with
    // gap 8 keep the first and third.
    if (out.empty() || x >= end + gap) {
      out.push_back(i);
      end = x + w;
    }
  }
  return out;
}

}  // namespace chart::label_fit
