#pragma once
// Hashes shared by the whole client.
//
// - `SipHasher13`: SipHash-1-3 with both keys zero, fed the way the standard
//   library's default hasher of the original toolchain feeds it (texts as
//   their bytes then 0xFF, integers as 8 little-endian bytes, floats by their
//   bit pattern). Fingerprints compared across runs and threads use it, so
//   the byte stream each caller feeds is part of its contract.
// - FNV-1a 64 and 32 (the latter with an optional mask of low bits).
// - SplitMix64: the generator's increment and its finalising mix.
//
// All functions are pure and thread-safe.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace base {

inline constexpr std::uint64_t kSplitMixIncrement = 0x9E3779B97F4A7C15ull;

// The SplitMix64 output function: shifts by 30, 27, 31 with the standard
// multipliers, wrapping.
constexpr std::uint64_t splitmix64_mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// One generator step: advances `state` by the increment and returns the mix
// of the new state.
constexpr std::uint64_t splitmix64_next(std::uint64_t& state) {
  state += kSplitMixIncrement;
  return splitmix64_mix(state);
}

inline constexpr std::uint64_t kFnv64Offset = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnv64Prime = 0x100000001b3ull;
inline constexpr std::uint32_t kFnv32Offset = 0x811c9dc5u;
inline constexpr std::uint32_t kFnv32Prime = 0x01000193u;

constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t h = kFnv64Offset) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= kFnv64Prime;
  }
  return h;
}

// FNV-1a 64 over one 64-bit word folded in whole (XOR then multiply), as the
// signature folds of the render side do.
constexpr std::uint64_t fnv1a64_word(std::uint64_t h, std::uint64_t word) {
  return (h ^ word) * kFnv64Prime;
}

// 32-bit FNV-1a; `mask` keeps the low bits (0xFFFFFF for a 24-bit hash).
constexpr std::uint32_t fnv1a32(std::string_view bytes, std::uint32_t mask = 0xFFFFFFFFu) {
  std::uint32_t h = kFnv32Offset;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= kFnv32Prime;
  }
  return h & mask;
}

// Streaming SipHash-1-3 with keys (0, 0) unless given.
class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

  void write(std::span<const std::byte> bytes);
  void write_bytes(std::string_view bytes);  // raw bytes, no terminator
  void write_u8(std::uint8_t v);
  void write_u32(std::uint32_t v);  // 4 bytes little-endian
  void write_u64(std::uint64_t v);  // 8 bytes little-endian
  void write_f32(float v);   // bit pattern, 4 bytes
  void write_bool(bool v) { write_u8(v ? 1 : 0); }
  // A text: its bytes, then the terminator byte 0xFF.
  void write_str(std::string_view text);

  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;   // pending bytes, little-endian
  unsigned ntail_ = 0;       // how many bytes pend in `tail_`
  std::uint64_t length_ = 0; // total bytes fed
};

// SipHash-1-3 (zero keys) of a text followed by 0xFF: the fingerprint of a
// text form.
std::uint64_t sip13_str(std::string_view text);

}  // namespace base
