/*
 * Rebuilds an sfnt font from a WOFF container in two passes over the table directory. The first
 * checks each entry against the input and adds up the output size; the second writes the directory
 * records and copies or inflates the table data. The output is allocated once between them, so
 * both passes must round table sizes the same way.
 */
#include "text-engine/woff.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace text_engine {
namespace {

// Assembles the value byte by byte, so p needs no alignment, but four bytes must be readable.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
void put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

constexpr std::size_t kHeader = 44;
constexpr std::size_t kEntry = 20;
constexpr std::uint32_t kMaxTable = 64u << 20;  // no real table is this big

}  // namespace

bool is_woff(std::span<const std::uint8_t> b) {
  return b.size() >= 4 && b[0] == 'w' && b[1] == 'O' && b[2] == 'F' && b[3] == 'F';
}

std::optional<std::vector<std::uint8_t>> decode_woff(std::span<const std::uint8_t> b) {
  if (!is_woff(b) || b.size() < kHeader) return std::nullopt;
  const std::uint32_t flavor = be32(&b[4]);
  const std::uint16_t num_tables = be16(&b[12]);
  if (num_tables == 0 || b.size() < kHeader + std::size_t{num_tables} * kEntry) return std::nullopt;

  struct Table {
    std::uint32_t tag, offset, comp, orig, checksum;
  };
  std::vector<Table> tables(num_tables);
  std::size_t total = 12 + 16 * std::size_t{num_tables};
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::uint8_t* e = &b[kHeader + i * kEntry];
    Table t{be32(e), be32(e + 4), be32(e + 8), be32(e + 12), be32(e + 16)};
    // A table is never stored larger than its original size. The sum is taken in size_t, so with
    // 64 bits a large offset cannot wrap around and pass.
    if (t.orig > kMaxTable || t.comp > t.orig || std::size_t{t.offset} + t.comp > b.size()) return std::nullopt;
    tables[i] = t;
    // Tables start on 4-byte boundaries: a length of 10 takes up 12. The zero fill of the output
    // supplies the padding bytes.
    total += (std::size_t{t.orig} + 3) & ~std::size_t{3};
  }

  std::vector<std::uint8_t> out(total, 0);
  put32(&out[0], flavor);
  put16(&out[4], num_tables);
  // Ends as the base-2 logarithm of the table count, rounded down. Ten tables give 3, a search
  // range of 128 and a remainder of 160 - 128 = 32.
  std::uint16_t entry_selector = 0;
  while ((2u << entry_selector) <= num_tables) ++entry_selector;
  const std::uint16_t search_range = static_cast<std::uint16_t>(16u << entry_selector);
  put16(&out[6], search_range);
  put16(&out[8], entry_selector);
  put16(&out[10], static_cast<std::uint16_t>(num_tables * 16 - search_range));

  std::size_t at = 12 + 16 * std::size_t{num_tables};
  for (std::size_t i = 0; i < num_tables; ++i) {
    const Table& t = tables[i];
    std::uint8_t* rec = &out[12 + 16 * i];
    put32(rec, t.tag);
    put32(rec + 4, t.checksum);
    put32(rec + 8, static_cast<std::uint32_t>(at));
    put32(rec + 12, t.orig);
    // Equal lengths mark a table stored without compression.
    if (t.comp == t.orig) {
      std::memcpy(&out[at], &b[t.offset], t.orig);
    } else {
      // Goes in as the room available and comes back as the bytes written, so a stream that
      // inflates to less than the declared size is rejected too.
      uLongf len = t.orig;
      if (uncompress(&out[at], &len, &b[t.offset], t.comp) != Z_OK || len != t.orig) return std::nullopt;
    }
    at += (std::size_t{t.orig} + 3) & ~std::size_t{3};
  }
  return out;
}

}  // namespace text_engine
