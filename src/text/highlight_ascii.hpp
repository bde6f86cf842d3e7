#pragma once
// ASCII character classes the line highlighters share. Bytes of multi-byte
// UTF-8 characters (0x80 and up) are never letters or digits here.
namespace text::highlight {

constexpr bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace text::highlight
