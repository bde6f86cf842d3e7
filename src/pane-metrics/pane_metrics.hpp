#pragma once
// Pane metrics: the sizes a pane lays itself out with, as plain records.
//
// Every pane kind has its own record, composed of the same blocks in one
// order: `BarMetrics`, the four text sizes, `SpacingScale`, `TypeScale` (when
// the pane uses rich text), then its own sizes. The user picks one of three
// sizes (0 compact, 1 normal, 2 large); each maps to a preset record. A host
// hands its pane the record of the current size; the pane compares it with
// the one it holds and restyles only when they differ.
//
// Plain values, copied freely; the frame thread builds and compares them.
// Never: compare floats other than by ordered equality (a NaN field makes a
// record unequal to every record, itself included, so a broken record
// restyles on every call instead of sticking).
#include <array>
#include <cstdint>

namespace pane_metrics {

// The header-bar block; eight fields in this order.
struct BarMetrics {
  float bar_height = 28;
  float heading_size = 12;
  float heading_line = 16;
  float bar_padding = 10;
  float bar_text_size = 12;
  float bar_button = 20;
  float bar_button_gap = 5;
  std::uint16_t heading_weight = 600;
};

// Spacing steps, smallest first.
struct SpacingScale {
  float space1 = 2;
  float space2 = 4;
  float space3 = 6;
  float space4 = 8;
  float space5 = 12;
  float space6 = 16;
};

// Nine (size, line height) pairs, the largest first.
struct TypeScale {
  std::array<float, 18> pairs{22, 28, 20, 26, 18, 24, 16, 21, 15, 21, 14, 19, 14, 20, 13, 18, 12, 17};
  float size(std::size_t pair) const { return pairs[pair * 2]; }
  float line(std::size_t pair) const { return pairs[pair * 2 + 1]; }
};

// The four text sizes that follow the bar block in every record.
struct TextSizes {
  float body_size = 13;
  float body_line = 18;
  float small_size = 11;
  float small_line = 14;
};

// The three sizes a user can pick.
inline constexpr std::uint8_t kCompact = 0;
inline constexpr std::uint8_t kNormal = 1;
inline constexpr std::uint8_t kLarge = 2;

// The blocks of size 0, 1 or 2 (an index above 2 reads as 2).
BarMetrics bar_preset(std::uint8_t size);
TextSizes text_preset(std::uint8_t size);
SpacingScale spacing_preset(std::uint8_t size);
TypeScale type_preset(std::uint8_t size);

// The shared blocks of a record that spreads its text sizes over four
// fields of its own (the wire pane's and the data pane's): the bar, the
// text sizes, spacing, type scale and the preset index, for preset `s`.
template <class M>
void fill_shared_blocks(M& m, std::uint8_t s) {
  m.bar = bar_preset(s);
  const TextSizes t = text_preset(s);
  m.body_size = t.body_size;
  m.body_line = t.body_line;
  m.small_size = t.small_size;
  m.small_line = t.small_line;
  m.spacing = spacing_preset(s);
  m.type_scale = type_preset(s);
  m.size = s;
}

namespace metrics {

// Ordered float equality: NaN is unequal to everything, itself included.
inline bool same(float a, float b) { return a == b; }
bool eq_small(const BarMetrics& a, const BarMetrics& b);
bool eq_text(const TextSizes& a, const TextSizes& b);
bool eq_box(const SpacingScale& a, const SpacingScale& b);
bool eq_large(const TypeScale& a, const TypeScale& b);

}  // namespace metrics

// The data view pane's record: the bar block, the text sizes, then the
// pane's own sizes around its spacing scale, in the order of its preset
// table. Fields whose role the pane fixes are named for it; the rest are
// carried for the grids, the filter strip and the drawer.
struct DataViewPaneMetrics {
  BarMetrics bar;
  TextSizes text;
  float grid_gutter = 9;                                      // the grids' scrollbar gutter
  std::array<float, 4> strip = {14, 9.5f, 14, 1};             // filter strip: chip height, radius, caret line, border
  SpacingScale spacing;                                       // space5 is the body inset
  float wide_gap = 20;                                        // gap between header groups
  float toggle_row_height = 24;                               // each row of the view toggle
  std::array<float, 4> bands = {26, 20, 20, 20};              // header row, banner band, status bar, drawer row
  std::array<float, 4> drawer = {7, 11, 180, 4};              // drawer padding, grab zone, popover width, radius
  float menu_icon_size = 16;                                  // the menu button's icon
  float menu_icon_gap = 14;                                   // its gap; the badges' width
  float drawer_close_size = 12;

  float body_inset() const { return spacing.space5; }
  float band_height() const { return bands[1]; }
  std::uint16_t text_weight() const { return bar.heading_weight; }

  // The preset of size 0, 1 or 2 (an index above 2 reads as 2).
  static DataViewPaneMetrics preset(std::uint8_t size);
  // The grids' text size and row height that go with a preset.
  static std::array<float, 2> grid_text(std::uint8_t size);

  // Every own float exactly, the blocks through the shared equalities.
  friend bool operator==(const DataViewPaneMetrics& a, const DataViewPaneMetrics& b);
};

}  // namespace pane_metrics
