/*
 * Pins the hash and random-number helpers to fixed outputs, so that a change in any bit of their
 * results shows up. SipHash is checked against known vectors, then for equality between typed
 * writes and the raw bytes they stand for. FNV-1a and SplitMix64 are compared with constants. The
 * expected SipHash results are listed as bytes and assembled by a small helper.
 */
#include "base/hash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

// Reads eight bytes as a little-endian number on any host: starting from b[7], each step shifts
// earlier bytes up, so b[0] ends lowest.
std::uint64_t le(std::array<std::uint8_t, 8> b) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[static_cast<std::size_t>(i)];
  return v;
}

std::string counting_bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// The published SipHash-1-3 vectors: key 00..0f, message 00..(n-1).
TEST(SipHash13, PublishedVectors) {
  // The key bytes 00 to 0f read as two little-endian words, hence 00 in the lowest byte of k0.
  const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  // SipHash consumes 8-byte blocks, so the lengths sit around that edge: 7 leaves a partial block,
  // 8 fills one exactly, 15 and 63 end with 7 bytes over.
  const struct { std::size_t n; std::uint64_t want; } cases[] = {
      {0, le({0xdc, 0xc4, 0x0f, 0x05, 0x58, 0x01, 0xac, 0xab})},
      {1, le({0x93, 0xca, 0x57, 0x7d, 0xf3, 0x9b, 0xf4, 0xc9})},
      {7, le({0x40, 0x11, 0xb1, 0x9b, 0x98, 0x7d, 0x92, 0xd3})},
      {8, le({0x8e, 0x9a, 0x29, 0x8d, 0x11, 0x95, 0x90, 0x36})},
      {15, le({0x56, 0x99, 0x51, 0x2a, 0x6d, 0xd8, 0x20, 0xd3})},
      {63, le({0xa8, 0xb3, 0xbb, 0xb7, 0x62, 0x90, 0x19, 0x9d})},
  };
  for (const auto& c : cases) {
    const std::string msg = counting_bytes(c.n);
    base::SipHasher13 whole(k0, k1);
    whole.write_bytes(msg);
    EXPECT_EQ(whole.finish(), c.want) << "length " << c.n;
    // Fed one byte at a time, the stream hashes the same.
    base::SipHasher13 bytewise(k0, k1);
    for (char ch : msg) bytewise.write_u8(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(bytewise.finish(), c.want) << "length " << c.n << " bytewise";
  }
}

TEST(SipHash13, TypedWritesAreTheirLittleEndianBytes) {
  base::SipHasher13 a;
  a.write_str("ab");
  a.write_u64(0x0102030405060708ull);
  a.write_u32(7);
  a.write_f32(1.0f);
  base::SipHasher13 b;
  // write_str appends an 0xff byte after the text. The explicit lengths here matter below, where
  // embedded zero bytes would otherwise end the literal.
  b.write_bytes(std::string("ab\xff", 3));
  b.write_bytes(std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
  b.write_bytes(std::string("\x07\x00\x00\x00", 4));
  // 1.0f has the bit pattern 0x3f800000, lowest byte first.
  b.write_bytes(std::string("\x00\x00\x80\x3f", 4));
  EXPECT_EQ(a.finish(), b.finish());
  EXPECT_EQ(base::sip13_str("ab"), [] { base::SipHasher13 h; h.write_str("ab"); return h.finish(); }());
  // The terminator separates texts: ("a","b") differs from ("ab","").
  base::SipHasher13 x, y;
  // x hashes a, ff, b, ff and y hashes a, b, ff, ff.
  x.write_str("a"); x.write_str("b");
  y.write_str("ab"); y.write_str("");
  EXPECT_NE(x.finish(), y.finish());
}

// Empty input returns the offset basis untouched. The 32-bit second argument is a mask: 0x811c9dc5
// & 0xFFFFFF gives 0x1C9DC5.
TEST(Fnv, KnownValues) {
  EXPECT_EQ(base::fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(base::fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(base::fnv1a32(""), 0x811c9dc5u);
  EXPECT_EQ(base::fnv1a32("a"), 0xe40c292cu);
  // The empty dollar-quote tag of the SQL scanner hashes to 0x1C9DC5.
  EXPECT_EQ(base::fnv1a32("", 0xFFFFFF), 0x1C9DC5u);
  // One word folded after the offset basis, then the value 1.
  EXPECT_EQ(base::fnv1a64_word(base::kFnv64Offset, 1), 0xaf63bc4c8601b62cull);
}

TEST(SplitMix, MatchesTheReferenceSequence) {
  // First outputs of SplitMix64 seeded with 0.
  std::uint64_t s = 0;
  // Each call advances s in place, so the three outputs depend on this order.
  EXPECT_EQ(base::splitmix64_next(s), 0xe220a8397b1dcdafull);
  EXPECT_EQ(base::splitmix64_next(s), 0x6e789e6aa1b965f4ull);
  EXPECT_EQ(base::splitmix64_next(s), 0x06c45d188009454full);
}

}  // namespace
