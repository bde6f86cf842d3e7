#pragma once
// WOFF 1.0 to plain sfnt, so HarfBuzz and FreeType read every face the same
// way. Pure function; the input is checked (offsets, sizes, inflated lengths)
// and anything inconsistent yields nothing rather than a partial font.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace text_engine {

bool is_woff(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> decode_woff(std::span<const std::uint8_t> bytes);

}  // namespace text_engine
