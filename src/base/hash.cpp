/*
 * Turns a byte stream of any length into a 64-bit SipHash-1-3 value without storing the stream.
 * The typed writers reduce their value to bytes and go through `write`, which packs them into
 * little-endian 8-byte words, mixes each full word into the four state words and leaves up to
 * seven bytes pending. `finish` works on a copy of the state, so it can be called mid-stream and
 * writing can go on.
 */
#include "base/hash.hpp"

#include <bit>
#include <cstring>

namespace base {
namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return std::rotl(x, b); }

struct State {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
};

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ull),
      v1_(k1 ^ 0x646f72616e646f6dull),
      v2_(k0 ^ 0x6c7967656e657261ull),
      v3_(k1 ^ 0x7465646279746573ull) {}

void SipHasher13::compress(std::uint64_t m) {
  State s{v0_, v1_, v2_, v3_};
  s.v3 ^= m;
  s.round();  // one compression round per block
  s.v0 ^= m;
  v0_ = s.v0; v1_ = s.v1; v2_ = s.v2; v3_ = s.v3;
}

void SipHasher13::write(std::span<const std::byte> bytes) {
  length_ += bytes.size();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  const auto byte_at = [&](std::size_t at) {
    return static_cast<std::uint64_t>(std::to_integer<std::uint8_t>(bytes[at]));
  };
  // Complete a pending block first, then take whole 8-byte blocks straight
  // from the input (long texts are hashed a word at a time, not a byte),
  // and keep the rest pending.
  for (; ntail_ != 0 && i < n; ++i) {
    // Pending byte n sits at bit 8n: 0x01 then 0x02 gives 0x0201, however the writes were split.
    tail_ |= byte_at(i) << (8 * ntail_);
    if (++ntail_ == 8) {
      compress(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
  }
  // If input remains here, nothing is pending, so whole words can bypass `tail_`.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m;
    std::memcpy(&m, bytes.data() + i, 8);
    if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
    compress(m);
  }
  for (; i < n; ++i) tail_ |= byte_at(i) << (8 * ntail_++);
}

void SipHasher13::write_bytes(std::string_view bytes) {
  write(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

void SipHasher13::write_u8(std::uint8_t v) {
  const std::byte b{v};
  write(std::span(&b, 1));
}

void SipHasher13::write_u32(std::uint32_t v) {
  std::byte b[4];
  for (int i = 0; i < 4; ++i) b[i] = std::byte((v >> (8 * i)) & 0xFF);
  write(b);
}

void SipHasher13::write_u64(std::uint64_t v) {
  std::byte b[8];
  for (int i = 0; i < 8; ++i) b[i] = std::byte((v >> (8 * i)) & 0xFF);
  write(b);
}

void SipHasher13::write_f32(float v) { write_u32(std::bit_cast<std::uint32_t>(v)); }

// The terminator keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise feed the
// same bytes.
void SipHasher13::write_str(std::string_view text) {
  write_bytes(text);
  write_u8(0xFF);
}

std::uint64_t SipHasher13::finish() const {
  State s{v0_, v1_, v2_, v3_};
  // The length modulo 256 takes the top byte; `tail_` holds at most 56 bits, so the two never
  // overlap.
  const std::uint64_t b = ((length_ & 0xFF) << 56) | tail_;
  s.v3 ^= b;
  s.round();
  s.v0 ^= b;
  s.v2 ^= 0xFF;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t sip13_str(std::string_view text) {
  SipHasher13 h;
  h.write_str(text);
  return h.finish();
}

}  // namespace base
