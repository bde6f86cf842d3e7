#pragma once
// Numeric helpers with defined behaviour at the edges.
//
// - `saturating_cast<I>(x)`: float to integer, saturating: NaN gives 0,
//   values beyond the range clamp to it, the rest truncate toward zero.
//   Callers that want rounding round first. A plain cast of an out-of-range
//   float is undefined behaviour; never use one.
// - checked integer arithmetic returning std::optional.
// - `total_cmp`: a total order over doubles and floats (-NaN < -inf < ... <
//   -0 < +0 < ... < +inf < +NaN), for stable sorts that may meet NaN.
#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace base {

template <std::integral I, std::floating_point F>
constexpr I saturating_cast(F x) {
  if (std::isnan(x)) return 0;
  // The bounds as floats: min is a power of two (exact); max+1 is a power of
  // two (exact), so compare against it with >=.
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
  constexpr F hi_excl = static_cast<F>(std::numeric_limits<I>::max() / 2 + 1) * F(2);
  if (x <= lo) return std::numeric_limits<I>::min();
  if (x >= hi_excl) return std::numeric_limits<I>::max();
  return static_cast<I>(x);  // in range: truncates toward zero
}

template <std::integral I>
constexpr std::optional<I> checked_add(I a, I b) {
  I r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <std::integral I>
constexpr std::optional<I> checked_sub(I a, I b) {
  I r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <std::integral I>
constexpr std::optional<I> checked_mul(I a, I b) {
  I r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <std::integral I>
constexpr I saturating_add(I a, I b) {
  I r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<I>) {
    return b < 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
  } else {
    return std::numeric_limits<I>::max();
  }
}
template <std::integral I>
constexpr I saturating_sub(I a, I b) {
  I r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<I>) {
    return b < 0 ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
  } else {
    return 0;
  }
}

// Total order of IEEE values by their bit patterns.
constexpr std::strong_ordering total_cmp(double a, double b) {
  auto key = [](double v) {
    auto bits = std::bit_cast<std::int64_t>(v);
    // Flip the magnitude bits of negatives so that integer order is value order.
    bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
    return bits;
  };
  return key(a) <=> key(b);
}
constexpr std::strong_ordering total_cmp(float a, float b) {
  auto key = [](float v) {
    auto bits = std::bit_cast<std::int32_t>(v);
    bits ^= static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    return bits;
  };
  return key(a) <=> key(b);
}

// Less-than for std::stable_sort and friends.
struct TotalLess {
  template <std::floating_point F>
  constexpr bool operator()(F a, F b) const { return total_cmp(a, b) < 0; }
};

}  // namespace base
