#pragma once
// Column widths and header geometry: small pure functions shared by the grid
// frame and its pointer handlers (resize while keeping the total, fitted
// widths, scaling a group of widths, block clamps, and the row window while
// sweeps animate). No state; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace table {

// The toolkit's text measuring service, as far as the grid needs it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width of the shaped single-line text.
  virtual float width(std::string_view text, float font_size, float line_height, std::uint16_t weight) = 0;
};

namespace fit {

struct TextRun {
  std::string text;
  float font_size = 0.0f;
  float line_height = 0.0f;
  float x = 0.0f;  // offset of the run inside the cell
  std::uint16_t weight = 400;
};

struct SampledColumn {
  std::string key;  // column path key
  std::vector<TextRun> runs;
  float floor = 0.0f;
};

struct Sample {
  std::optional<std::uint64_t> token;
  std::vector<SampledColumn> columns;
  std::uint64_t sequence = 0;
};

struct Result {
  std::optional<std::uint64_t> token;
  std::uint64_t sequence = 0;
  std::vector<std::pair<std::string, float>> widths;
};

std::vector<float> resize_column(std::span<const float> widths, std::size_t index, float wanted, float minimum);
Result measure(const Sample& sample, TextMeasurer& measurer);

}  // namespace fit

namespace header_drag {
std::vector<float> scale_widths(std::span<const float> widths, float extra, float minimum);
// Smootherstep of t clamped to [0, 1].
float ease(float t);
}  // namespace header_drag

struct ColumnSpan {
  float x = 0.0f;
  float width = 0.0f;
};
float clamp_block_x(std::span<const ColumnSpan> spans, std::size_t moved, std::size_t first_movable, float wanted);

// Any record with `extra_row` (u64) and `extra` (f32) members: the grid's
// sweep ranges.
template <class Rec>
float sweep_extra(std::span<const Rec> records, std::uint64_t row) {
  float sum = 0.0f;
  for (const Rec& r : records)
    if (r.extra_row <= row) sum += r.extra;
  return sum;
}

struct RowRange {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

namespace detail {
struct Spread {
  std::uint64_t extra_row = 0;
  float extra = 0.0f;
};
std::vector<RowRange> row_window(std::span<const Spread> records, std::uint64_t n, float scroll, float viewport,
                                 float row_height, std::uint64_t spread);
void row_window(std::span<const Spread> records, std::uint64_t n, float scroll, float viewport, float row_height,
                std::uint64_t spread, std::vector<RowRange>& out, std::vector<std::uint64_t>& cuts);
}  // namespace detail

// Storage `row_window` reuses when its caller keeps it between frames.
struct RowWindowScratch {
  std::vector<detail::Spread> spreads;
  std::vector<std::uint64_t> cuts;
};

// The runs of rows to walk: per segment between sweep rows, the rows that
// fall into the viewport after that segment's extra displacement, widened by
// `spread` rows, merged.
template <class Rec>
std::vector<RowRange> row_window(std::span<const Rec> records, std::uint64_t n, float scroll, float viewport,
                                 float row_height, std::uint64_t spread) {
  std::vector<detail::Spread> s;
  s.reserve(records.size());
  for (const Rec& r : records) s.push_back({r.extra_row, r.extra});
  return detail::row_window(s, n, scroll, viewport, row_height, spread);
}

// The same into `out` (cleared first); allocates nothing once `out` and
// `scratch` have grown.
template <class Rec>
void row_window(std::span<const Rec> records, std::uint64_t n, float scroll, float viewport, float row_height,
                std::uint64_t spread, std::vector<RowRange>& out, RowWindowScratch& scratch) {
  scratch.spreads.clear();
  for (const Rec& r : records) scratch.spreads.push_back({r.extra_row, r.extra});
  detail::row_window(scratch.spreads, n, scroll, viewport, row_height, spread, out, scratch.cuts);
}

}  // namespace table
