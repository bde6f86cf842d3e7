#pragma once
// Choice names, label lists and list filtering of the Configure view panels:
// the wire names of aggregations and sort orders, the field names of a
// choice, the "Pivot" / "Tree" choice, laid-out label lists under each
// panel's width rule, and the value check list's filter.
//
// All of it keeps the order of its input and runs on the frame thread; the
// label builders lay text out and are called only from a panel's `prepare`.
// Numbers never reach these texts by negation: every count a panel shows is
// written by the formatting library (shortest `to_chars` digits).
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/enums.hpp"
#include "dataview/spec.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"

namespace dataview_config {

using text_engine::FontSystem;

// One wire text per value ("NONE", "SUM", …; `Other` its own text).
std::vector<std::string> aggregation_names(std::span<const dataview::AggregationType> values);
std::vector<std::string> sort_order_names(std::span<const dataview::SortOrder> values);
// Each field's name when set and not empty, else its id.
std::vector<std::string> field_names(std::span<const dataview::FieldSpec> fields);

// "Pivot" for true, "Tree" for false.
std::string_view placement_mode_text(bool pivot);

// The segmented "Tree" / "Pivot" choice: per flag its text, its segment
// width (ceil(text width) + 1 + 24) and its label (at most ceil + 1 wide).
struct ModeLabels {
  std::vector<std::string> texts;
  std::vector<float> widths;
  std::vector<ui_core::Label> labels;
};
ModeLabels placement_mode_labels(std::span<const bool> flags, float text_size, float line_height, FontSystem& fonts);

// One laid-out label per text (shortened with "…" past `max_width`), same
// order. The width a panel passes follows its rule: its row width (Source
// rows, Charts rows, inspector rows), the row width − 16 (picker rows, see
// `picker_row_width`), or the first width minus the second (date picker).
std::vector<ui_core::Label> label_list(std::span<const std::string> texts, float text_size, float line_height,
                                       float max_width, FontSystem& fonts, std::uint16_t weight = 400);
// One laid-out label.
ui_core::Label single_label(std::string_view text, float text_size, float line_height, float max_width,
                            FontSystem& fonts, std::uint16_t weight = 400);
inline float picker_row_width(float width) { return width - 16; }
// A paragraph split into lines at words (at least 1 px wide), one label per
// line.
std::vector<ui_core::Label> paragraph_labels(std::string_view text, float text_size, float line_height, float width,
                                             FontSystem& fonts);
// The date picker's month titles: weight 600, at most 7 day cells wide (24,
// 28 or 32 px per density).
std::vector<ui_core::Label> month_title_labels(std::span<const std::string> texts, float text_size, float line_height,
                                               std::uint32_t density, FontSystem& fonts);

// Unicode trim at both ends, then case folding (the comparison form of
// search and list filters).
std::string filter_form(std::string_view text);

// The indices of the options that contain the filter (both sides folded,
// byte comparison), ascending; every index for an empty or blank filter.
std::vector<std::size_t> filter_indices(std::span<const std::string> folded_options, std::string_view folded_filter);

// The value check list's filter: the options are folded once when set, so a
// keystroke only compares bytes.
class ListFilter {
 public:
  void set_options(std::span<const std::string> options);
  // Answers false (and changes nothing) when the text equals the stored one.
  bool set_filter(std::string_view text);
  const std::vector<std::size_t>& shown() const { return shown_; }
  const std::string& filter_text() const { return text_; }
  std::size_t option_count() const { return folded_.size(); }

 private:
  std::vector<std::string> folded_;
  std::vector<std::size_t> shown_;
  std::string text_;
};

}  // namespace dataview_config
