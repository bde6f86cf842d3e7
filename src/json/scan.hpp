#pragma once
// Byte-level scanning shared by the reader's roads (reader.cpp,
// document_reader.cpp): character classes, the plain-run scan, and the fast
// checks that only accept or refuse (the exact roads give the errors).
// Internal to src/json.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/utf8.hpp"

namespace json::scan {

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

inline bool is_ws(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Hex digit values by byte; -1 for every other byte.
inline constexpr auto kHexDigits = [] {
  std::array<std::int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[static_cast<std::size_t>(c)] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                                     : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                                     : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                                            : std::int8_t{-1};
  }
  return t;
}();

inline int hex_value(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

// The character a one-character escape stands for, by the byte after the
// backslash; 0 for 'u' and for bytes that escape nothing.
inline constexpr auto kSimpleEscapes = [] {
  std::array<char, 256> t{};
  t['"'] = '"';
  t['\\'] = '\\';
  t['/'] = '/';
  t['b'] = '\b';
  t['f'] = '\f';
  t['n'] = '\n';
  t['r'] = '\r';
  t['t'] = '\t';
  return t;
}();

// A scalar value (not a surrogate, at most U+10FFFF) as UTF-8 into `out`
// (room for four bytes); the byte count.
[[gnu::always_inline]] inline std::size_t encode_utf8(std::uint32_t cp, char* out) {
  auto* u = reinterpret_cast<unsigned char*>(out);
  if (cp < 0x80) {
    u[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    u[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    u[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    u[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    u[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    u[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  u[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  u[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  u[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  u[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}


#if defined(__SSE2__)
// Bit k set when byte k of `v` ends a plain run: '"', '\\' or a control byte.
inline unsigned stop_mask16(__m128i v) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1F);
  // Unsigned v <= 0x1F exactly when max(v, 0x1F) == 0x1F.
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, control_max), control_max);
  const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
  return static_cast<unsigned>(_mm_movemask_epi8(stop));
}
#endif

// The end of the plain run starting at `i`: the first '"', '\\' or control
// byte, or `n`. Sixteen bytes at a time with SSE2 (every x86-64 has it),
// else eight in a word, while none of them ends the run. `high` is set when
// a byte >= 0x80 was passed: a run without one is ASCII and needs no UTF-8
// check.
[[gnu::always_inline]] inline std::size_t plain_run_end(const char* p, std::size_t i, std::size_t n, bool& high) {
#if defined(__SSE2__)
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned stops = stop_mask16(v);
    const auto highs = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (stops != 0) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
      high = high || (highs & ((1u << k) - 1u)) != 0;
      return i + k;
    }
    high = high || highs != 0;
    i += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  while (i + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    const std::uint64_t q = w ^ (kOnes * '"');
    const std::uint64_t b = w ^ (kOnes * '\\');
    const std::uint64_t stop = ((q - kOnes) & ~q) | ((b - kOnes) & ~b) | ((w - kOnes * 0x20) & ~w);
    if ((stop & kHighs) != 0) break;
    high = high || (w & kHighs) != 0;
    i += 8;
  }
  while (i < n) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    high = high || c >= 0x80;
    ++i;
  }
  return i;
}

[[gnu::always_inline]] inline void fast_ws(const char* p, std::size_t n, std::size_t& i) {
  while (i < n && static_cast<unsigned char>(p[i]) <= ' ' && is_ws(static_cast<unsigned char>(p[i]))) ++i;
}

// Four hex digits at `d` as a number, or -1.
[[gnu::always_inline]] inline int fast_hex4(const char* d) {
  const int a = hex_value(d[0]);
  const int b = hex_value(d[1]);
  const int c = hex_value(d[2]);
  const int e = hex_value(d[3]);
  if ((a | b | c | e) < 0) return -1;
  return (a << 12) | (b << 8) | (c << 4) | e;
}

// After the opening quote at `io - 1`: past the closing quote, or false.
// `escaped` is set when the string holds an escape.
[[gnu::always_inline]] inline bool fast_skip_string(const char* p, std::size_t n, std::size_t& io, bool& escaped) {
  const std::size_t start = io;
  std::size_t i = io;
  bool high = false;
  for (;;) {
    i = plain_run_end(p, i, n, high);
    if (i >= n) return false;
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"') break;
    if (c != '\\' || n - i < 2) return false;  // a control byte, or the text ends
    escaped = true;
    const auto e = static_cast<unsigned char>(p[i + 1]);
    if (kSimpleEscapes[e] != 0) {
      i += 2;
      continue;
    }
    if (e != 'u' || n - i < 6) return false;
    const int cp = fast_hex4(p + i + 2);
    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp < 0xD800 || cp > 0xDFFF) {
      i += 6;
      continue;
    }
    // A leading surrogate: its trailing one must follow as an escape.
    if (n - i < 12 || p[i + 6] != '\\' || p[i + 7] != 'u') return false;
    const int low = fast_hex4(p + i + 8);
    if (low < 0xDC00 || low > 0xDFFF) return false;
    i += 12;
  }
  if (high && !base::utf8::is_valid(std::string_view(p + start, i - start))) return false;
  io = i + 1;
  return true;
}

// At a number's first byte ('-' or a digit, else false): past it.
[[gnu::always_inline]] inline bool fast_skip_number(const char* p, std::size_t n, std::size_t& io) {
  std::size_t i = io;
  if (i < n && p[i] == '-') ++i;
  if (i >= n) return false;
  if (p[i] == '0') {
    ++i;
    if (i < n && is_digit(p[i])) return false;
  } else if (p[i] >= '1' && p[i] <= '9') {
    ++i;
    while (i < n && is_digit(p[i])) ++i;
  } else {
    return false;
  }
  if (i < n && p[i] == '.') {
    ++i;
    if (i >= n || !is_digit(p[i])) return false;
    while (i < n && is_digit(p[i])) ++i;
  }
  if (i < n && (p[i] == 'e' || p[i] == 'E')) {
    ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    if (i >= n || !is_digit(p[i])) return false;
    while (i < n && is_digit(p[i])) ++i;
  }
  io = i;
  return true;
}

}  // namespace json::scan
