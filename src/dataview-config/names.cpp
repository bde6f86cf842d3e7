// Choice names, label lists and the list filter.
#include "dataview-config/names.hpp"

#include <cmath>

#include "text-engine/unicode.hpp"

namespace dataview_config {

// Repeated values are kept, so position i in the answer always belongs to values[i].
std::vector<std::string> aggregation_names(std::span<const dataview::AggregationType> values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const auto& v : values) out.emplace_back(v.wire());
  return out;
}

std::vector<std::string> sort_order_names(std::span<const dataview::SortOrder> values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const auto& v : values) out.emplace_back(v.wire());
  return out;
}

// Two fields may share a label, so go back from a choice to its field by position, not by text.
std::vector<std::string> field_names(std::span<const dataview::FieldSpec> fields) {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (const auto& f : fields) out.push_back(f.label());
  return out;
}

std::string_view placement_mode_text(bool pivot) { return pivot ? "Pivot" : "Tree"; }

ModeLabels placement_mode_labels(std::span<const bool> flags, float text_size, float line_height, FontSystem& fonts) {
  ModeLabels out;
  for (bool flag : flags) {
    std::string text(placement_mode_text(flag));
    // Rounded up, with 1 px to spare in the label's limit, so that the layout doesn't shorten a
    // text that just fits. A text measured at 30.2 gives a label limit of 32 and a segment of 56.
    const float w = std::ceil(ui_core::text::measure_width(text, text_size, line_height, fonts));
    ui_core::Label label = ui_core::Label::make(text, text_size, line_height, fonts);
    label.max_width = w + 1;
    label.layout(fonts);
    out.widths.push_back(w + 1 + 24);
    out.labels.push_back(std::move(label));
    // `text` is moved only now, after measuring and label making have read it.
    out.texts.push_back(std::move(text));
  }
  return out;
}

std::vector<ui_core::Label> label_list(std::span<const std::string> texts, float text_size, float line_height,
                                       float max_width, FontSystem& fonts, std::uint16_t weight) {
  std::vector<ui_core::Label> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) {
    ui_core::Label l = ui_core::Label::make(t, text_size, line_height, fonts);
    // Weight and width limit are set before `layout`, so that the final layout takes both into
    // account. At 400 the label keeps the weight it was made with.
    if (weight != 400) l.set_weight(weight, fonts);
    l.max_width = max_width;
    l.layout(fonts);
    out.push_back(std::move(l));
  }
  return out;
}

ui_core::Label single_label(std::string_view text, float text_size, float line_height, float max_width,
                            FontSystem& fonts, std::uint16_t weight) {
  ui_core::Label l = ui_core::Label::make(std::string(text), text_size, line_height, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = max_width;
  l.layout(fonts);
  return l;
}

std::vector<ui_core::Label> paragraph_labels(std::string_view text, float text_size, float line_height, float width,
                                             FontSystem& fonts) {
  // The same limited width serves wrapping and labels; a narrower label limit could shorten lines
  // that wrapping had found to fit.
  const float w = std::max(width, 1.0f);
  const std::vector<std::string> lines = ui_core::text::wrap_lines(text, text_size, line_height, w, fonts);
  return label_list(lines, text_size, line_height, w, fonts);
}

std::vector<ui_core::Label> month_title_labels(std::span<const std::string> texts, float text_size, float line_height,
                                               std::uint32_t density, FontSystem& fonts) {
  // Any density past 1 counts as large, so the limits are 168, 196 and 224 px.
  const float cell = density == 0 ? 24.0f : density == 1 ? 28.0f : 32.0f;
  return label_list(texts, text_size, line_height, 7 * cell, fonts, 600);
}

std::string filter_form(std::string_view text) { return text_engine::fold_case(text_engine::trim(text)); }

// Folds nothing itself: both arguments must already be folded, or a difference in case hides a
// match.
std::vector<std::size_t> filter_indices(std::span<const std::string> folded_options, std::string_view folded_filter) {
  std::vector<std::size_t> out;
  out.reserve(folded_options.size());
  for (std::size_t i = 0; i < folded_options.size(); ++i) {
    if (folded_filter.empty() || folded_options[i].find(folded_filter) != std::string::npos) out.push_back(i);
  }
  return out;
}

void ListFilter::set_options(std::span<const std::string> options) {
  folded_.clear();
  folded_.reserve(options.size());
  for (const std::string& o : options) folded_.push_back(text_engine::fold_case(o));
  // The stored filter text outlives a change of options and is applied to the new ones at once, so
  // `shown_` never holds indices of the old list.
  shown_ = filter_indices(folded_, filter_form(text_));
}

bool ListFilter::set_filter(std::string_view text) {
  // Compares the text as typed, so adding a blank at the end answers true although the trimmed
  // filter shows the same rows.
  if (text == text_) return false;
  text_ = std::string(text);
  // Starts again from all options instead of narrowing `shown_`, so deleting a letter brings rows
  // back.
  shown_ = filter_indices(folded_, filter_form(text_));
  return true;
}

}  // namespace dataview_config
