#pragma once
// Exact ordering of decimal texts ("-12.5", "1e400", ".5") without converting
// them to machine numbers: no rounding and no overflow at any size. The
// store's value order uses it for mixed numeric values. Pure; any thread.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace agentdata {

// The canonical form: the number equals 0.d1d2d3... x 10^exponent.
struct DecimalKey {
  bool negative = false;
  std::string digits;  // significant digits, no leading or trailing zeros; empty for zero
  bool exponent_negative = false;
  std::vector<std::uint8_t> exponent;  // digit values, most significant first, no leading zeros
};

DecimalKey decimal_key(std::string_view text);
std::strong_ordering decimal_text_cmp(std::string_view a, std::string_view b);

}  // namespace agentdata
