#include "tavrin-client/env_rules.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "base/debug.hpp"
#include "base/utf8.hpp"
#include "base/white_space.hpp"

namespace tavrin_client {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == b;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The syntax check of parse_f32/parse_f64 for the numeric (not word) form.
bool is_decimal_number(std::string_view t) {
  std::size_t i = 0, n = t.size();
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++int_digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

// The decimal exponent of the first significant digit of a syntactically
// valid number text with at least one non-zero digit (so "120" gives 2 and
// "0.05e1" gives -1); saturates far beyond any float range.
long decimal_order(std::string_view t) {
  std::size_t i = 0, n = t.size();
  long order = 0;
  bool seen = false;
  while (i < n && is_digit(t[i])) {
    if (seen) ++order;
    else if (t[i] != '0') seen = true;
    ++i;
  }
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) {
      if (!seen) {
        --order;
        if (t[i] != '0') seen = true;
      }
      ++i;
    }
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool neg = i < n && t[i] == '-';
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    long e = 0;
    while (i < n && is_digit(t[i])) {
      if (e < 1000000) e = e * 10 + (t[i] - '0');
      ++i;
    }
    order += neg ? -e : e;
  }
  return order;
}

template <class F>
std::optional<F> parse_float(std::string_view text) {
  bool negative = false;
  std::string_view t = text;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  F magnitude;
  if (iequals(t, "inf") || iequals(t, "infinity")) {
    magnitude = std::numeric_limits<F>::infinity();
  } else if (iequals(t, "nan")) {
    magnitude = std::numeric_limits<F>::quiet_NaN();
  } else {
    if (!is_decimal_number(t)) return std::nullopt;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
      // Too large gives infinity, too small zero.
      magnitude = decimal_order(t) >= 0 ? std::numeric_limits<F>::infinity() : F(0);
    } else if (ec != std::errc() || ptr != t.data() + t.size()) {
      return std::nullopt;
    }
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::string_view trim_space(std::string_view text) { return base::trim_white_space(text); }

bool contains_space(std::string_view text) { return base::contains_white_space(text); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (!is_digit(c)) return std::nullopt;
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::int32_t> parse_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  auto magnitude = parse_unsigned(text);
  if (!magnitude || (!text.empty() && text[0] == '+')) return std::nullopt;
  constexpr std::uint64_t kMaxPos = std::numeric_limits<std::int32_t>::max();
  if (negative) {
    if (*magnitude > kMaxPos + 1) return std::nullopt;
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
  }
  if (*magnitude > kMaxPos) return std::nullopt;
  return static_cast<std::int32_t>(*magnitude);
}

std::optional<float> parse_f32(std::string_view text) { return parse_float<float>(text); }
std::optional<double> parse_f64(std::string_view text) { return parse_float<double>(text); }

std::string quote_os_text(std::string_view bytes) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The longest valid run from i, then one invalid byte.
    std::size_t j = i;
    while (j < bytes.size()) {
      const base::utf8::Scalar s = base::utf8::scalar_at(bytes, j);
      if (!s.valid) break;
      j += s.length;
    }
    if (j > i) {
      std::string quoted = base::debug_quote(bytes.substr(i, j - i));
      out.append(quoted, 1, quoted.size() - 2);
    }
    if (j < bytes.size()) {
      out += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes[j]));
      ++j;
    }
    i = j;
  }
  out += '"';
  return out;
}

}  // namespace tavrin_client
