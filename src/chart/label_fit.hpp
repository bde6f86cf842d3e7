#pragma once
// Category label fitting: shorten one text to a width with a trailing "…"
// (`fit`), and pick from labels along a row those that do not overlap
// (`thin`). Pure; the caller supplies the measuring function.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chart::label_fit {

using Measure = std::function<float(std::string_view)>;

// The text when it fits, else its longest fitting prefix (whole characters)
// followed by "…", else "…" alone. Measures the whole text once and then
// about log2(characters) + 1 candidates.
std::string fit(std::string_view text, float max_width, const Measure& measure);
// For every character (Unicode scalar value), the byte offset just after it.
std::vector<std::size_t> char_ends(std::string_view text);
// The indices of the labels (x, width) to show, ascending: the first always,
// each later one when it starts at least `gap` after the last shown one ends.
std::vector<std::size_t> thin(std::span<const std::pair<float, float>> labels, float gap);

}  // namespace chart::label_fit
