#pragma once
// The chart's drawing core.
//
// `Chart` turns the content of a `ChartModel` into a list of recorded
// operations (`ChartOp`: filled rectangles, triangles, polylines and texts
// from a pool of laid-out labels) once per frame in `prepare`, and `paint`
// replays that list through the paint interface. Prepare runs in phases:
// caches, legend and axes (with their 0.2 s transitions), marks, category
// labels. Unchanged charts cost little: category widths, statistics, the
// axes and the marks of bars, lines and areas are cached under keys that
// change only with their inputs, and pooled labels keep their shaping.
// Every mark is bounded by device pixels, never by the number of categories
// or series.
//
// A chart lives on the frame thread, owned by its `ChartView`; nothing of it
// is shared. Painting never measures or shapes, and prepare never paints.
//
// Sections of the implementation:
//   chart.cpp        state, label pool, width cache, style, paint, prepare order
//   layout.cpp       legend, value domain and ticks, gutter, category labels
//   marks.cpp        bars, lines, areas, heatmap cells, pie slices; marks cache
//   transitions.cpp  axis layouts to displayed axes, easing, the view's tick
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chart/model.hpp"
#include "chart/scale.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/rect.hpp"

namespace chart {

using ui_paint::Point;
using ui_paint::Rect;
using ui_paint::Rgba;

inline constexpr std::string_view kNoData = "no data";
inline constexpr std::string_view kNoPositiveValues = "no positive values to compose";
inline constexpr float kTransitionSeconds = 0.2f;

struct ChartMetrics {
  float bar_fraction = 0.68f;
  float tick_font_size = 12;
  float tick_line_height = 16;
  float category_font_size = 12;
  float category_row_height = 22;
  float legend_font_size = 12;
  float legend_row_height = 26;
  float axis_label_gap = 8;
  float category_label_gap = 8;
  float min_truncated_width = 28;
  float line_width = 2;
  float marker_size = 5;
  float area_edge_alpha = 0.9f;
  float area_base_alpha = 0.25f;
  float title_font_size = 14;
  float title_line_height = 26;
  float message_font_size = 14;
  float message_line_height = 18;
  bool gridlines = true;
  friend bool operator==(const ChartMetrics&, const ChartMetrics&) = default;
};

struct ChartStyle {
  std::array<Rgba, 6> palette{};
  Rgba grid, axis, text, muted;
  Rgba heat_negative, heat_neutral, heat_positive;

  // From the look as the palette carries it: series colours, the divider
  // (grid) and strong border (axis) as linear light, the text and muted text
  // words, and the error, track and ok colours for the heatmap scale.
  static ChartStyle from_theme(const ui_paint::Palette& look);
  friend bool operator==(const ChartStyle&, const ChartStyle&) = default;
};

// The style's conversions, exposed for their edge cases: a linear channel to
// an sRGB byte (exponent the f32 nearest 1/2.2), a 0xAARRGGBB word to Rgba.
std::uint8_t linear_channel_byte(float x);
Rgba argb_colour(std::uint32_t word);
// f ≥ 1 keeps the colour; otherwise its alpha times f, never negative.
Rgba fade(Rgba colour, float f);
// A heatmap cell: neutral moved towards the positive or negative colour by
// |v| / max_abs (clamped), alpha 1; neutral when max_abs is not positive.
Rgba heat_colour(const ChartStyle& style, double v, double max_abs);

struct FillRectOp {
  Rgba colour;
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const FillRectOp&, const FillRectOp&) = default;
};
struct TriangleOp {
  std::array<Point, 3> points{};
  std::array<Rgba, 3> colours{};
};
struct PolylineOp {
  float width = 0;
  Rgba colour;
  std::vector<Point> points;
};
struct TextOp {
  std::size_t label = 0;  // index into the chart's label pool
  float x = 0, y = 0;     // the label's top-left corner
  Rgba colour;
  Rect clip;
};
using ChartOp = std::variant<FillRectOp, TriangleOp, PolylineOp, TextOp>;

// Appends copies of a run of operations (the marks cache replays this way).
void extend_cloned(std::vector<ChartOp>& ops, std::span<const ChartOp> run);

// Laid-out labels that only grow in number; `used` counts those handed out
// since the last prepare began. A label handed out again with the same text
// keeps its shaping.
struct LabelPool {
  std::deque<ui_core::Label> labels;
  std::size_t used = 0;

  std::size_t acquire(std::string_view text, float font_size, float line_height, text_engine::FontSystem& fonts);
  // Records a Text op whose first baseline lies at y.
  void place_on_baseline(std::vector<ChartOp>& ops, std::string_view text, float font_size, float line_height,
                         float x, float y, Rgba colour, Rect clip, text_engine::FontSystem& fonts);
  // Records a Text op centred in `box` (x rounded to device pixels).
  void place_centred(std::vector<ChartOp>& ops, float scale, std::string_view text, float font_size,
                     float line_height, Rect box, Rect clip, Rgba colour, text_engine::FontSystem& fonts);
};

struct CategoryWidthCache {
  struct Entry {
    bool measured = false;
    float width = 0;
  };
  std::vector<Entry> entries;
  float font_size = 0;
  float line_height = 0;
  std::uint64_t generation = 0;
  float max_width = 0;
  std::uint64_t version = 0;
  std::uint64_t measured = 0;
};

enum class CategoryLabelMode : std::uint8_t { OneRow, Staggered, Truncated, Skipped };

struct CategoryEntry {
  std::string text;
  std::uint64_t index = 0;
  float width = 0;
  std::uint8_t row = 0;
  friend bool operator==(const CategoryEntry&, const CategoryEntry&) = default;
};

struct AxisLayout {
  std::vector<TickEntry> ticks;
  std::vector<CategoryEntry> categories;
  std::uint64_t stride = 1;
  double low = 0, high = 1;
  float band_rows = 0;
  float gutter = 0;
  bool row_labels = false;
  CategoryLabelMode label_mode = CategoryLabelMode::OneRow;

  // Whether a transition starts from `previous` to this layout: the domain,
  // band, gutter, row labels, mode, stride, tick values or category indices
  // differ (texts and widths alone do not).
  bool differs_from(const AxisLayout& previous) const;
};

struct DisplayedTick {
  std::string text;
  double value = 0;
  float width = 0;
  float alpha = 1;
};
struct DisplayedCategory {
  std::string text;
  std::uint64_t index = 0;
  float row = 0;
  float width = 0;
  float alpha = 1;
};

struct DisplayedAxes {
  std::vector<DisplayedTick> ticks;
  std::vector<DisplayedCategory> categories;
  double low = 0, high = 1;
  float band_rows = 0, gutter = 0;
  float row_label_factor = 0;

  static DisplayedAxes convert(const AxisLayout& layout);
  // The picture at eased progress t between `start` and `target`.
  static DisplayedAxes lerp(const DisplayedAxes& start, const AxisLayout& target, float t);
};

struct AxisCacheKey {
  std::uint64_t generation = 0;
  ChartKind kind = ChartKind::Bar;
  ChartMetrics metrics;
  friend bool operator==(const AxisCacheKey&, const AxisCacheKey&) = default;
};

struct ShapedMarksKey {
  Rect plot;
  double low = 0, high = 0;
  std::array<Rgba, 6> palette{};
  std::uint64_t generation = 0;
  float scale = 0;
  float bar_fraction = 0, line_width = 0, marker_size = 0, area_edge_alpha = 0, area_base_alpha = 0;
  ChartKind kind = ChartKind::Bar;
  bool show_points = false;
  friend bool operator==(const ShapedMarksKey&, const ShapedMarksKey&) = default;
};
struct ShapedMarksCache {
  std::optional<ShapedMarksKey> key;
  std::vector<ChartOp> ops;
};

// The indices to draw of `count` slots along an extent in device pixels:
// all of them when a slot is at least a device pixel, else at most one per
// device pixel column, ascending.
std::vector<std::size_t> visible_indices(std::size_t count, float extent, float slot);

// The value domain widened to round multiples of its tick increment (at most
// ten passes) and the tick step of the final domain (1 when there is none).
struct NiceDomain {
  double low = 0, high = 1, step = 1;
};
NiceDomain nice_domain(double low, double high, unsigned ticks);

// How category labels of widest width `widest` fit slots of `slot`: one
// row, staggered, truncated to slot - gap, or every `stride`-th one.
struct LabelModeChoice {
  CategoryLabelMode mode = CategoryLabelMode::OneRow;
  std::uint64_t stride = 1;
};
LabelModeChoice choose_label_mode(float slot, float widest, float gap, float min_truncated_width);

class Chart {
 public:
  // Model content, installed by the view.
  std::vector<std::string> categories;
  std::vector<std::string> series;
  Values values;
  bool percent = false;

  LabelPool labels;
  std::vector<ChartOp> ops;
  std::optional<CategoryWidthCache> width_cache;
  std::optional<ChartStats> stats;

  // Axis transitions.
  std::optional<AxisLayout> axis_layout;
  std::optional<DisplayedAxes> start;
  float progress = 1;
  float duration = kTransitionSeconds;
  std::optional<AxisCacheKey> axis_key;
  bool visible = false;
  bool prepared = false;

  ShapedMarksCache marks_cache;
  Rect rect;
  std::uint64_t generation = 0;
  ChartMetrics metrics;
  bool show_points = false;
  ChartKind kind = ChartKind::Bar;

  void prepare(text_engine::FontSystem& fonts, const ChartStyle& style, float scale);
  void paint(ui_paint::Paint& painter) const;
  // The view's per-frame step; true while an axis transition runs.
  bool tick(float dt);
  // Ends any transition and forgets the laid-out axes.
  void drop_axes();

  static float text_width(std::string_view text, float font_size, float line_height, text_engine::FontSystem& fonts);

 private:
  struct Frame;  // one prepare's working state (layout.cpp)

  void refresh_width_cache(text_engine::FontSystem& fonts);
  float category_width(std::size_t i, text_engine::FontSystem& fonts);
  AxisLayout lay_out(Frame& f);
  DisplayedAxes update_axes(const AxisLayout& layout);
  void place_plot(Frame& f, const DisplayedAxes& d);
  void record_legend(Frame& f);
  void record_value_axis(Frame& f, const DisplayedAxes& d);
  void record_marks(Frame& f, const DisplayedAxes& d);
  void record_category_labels(Frame& f, const DisplayedAxes& d);
  void bars(Frame& f);
  void lines(Frame& f);
  void areas(Frame& f);
  void heatmap(Frame& f, const DisplayedAxes& d);
  void pie(Frame& f);
};

}  // namespace chart
