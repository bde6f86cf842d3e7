#pragma once
// Text engine: Unicode helpers over ICU, on UTF-8 text with byte offsets.
//
// Break positions (graphemes, words, line-break opportunities), character
// properties, white-space trimming and full case mapping. Every function is
// pure and may run on any thread. Invalid UTF-8 decodes as U+FFFD one byte
// at a time, so offsets always advance and never split a valid character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"

namespace text_engine {

// Decodes the character at `at` (which must be < text.size()) and advances
// `at` past it. The shared decoder and encoder, under the names the text
// code reads best with.
inline char32_t decode_utf8(std::string_view text, std::size_t& at) { return base::utf8::decode(text, at); }
inline void append_utf8(std::string& out, char32_t cp) { base::utf8::append(out, cp); }

bool is_white_space(char32_t cp);  // Unicode White_Space
bool is_alphabetic(char32_t cp);   // Unicode Alphabetic
bool is_numeric(char32_t cp);      // general category N* (numeric type set)

// Text with Unicode white space removed at both ends (a view into `text`).
std::string_view trim(std::string_view text);
std::string_view trim_end(std::string_view text);
// True when the text holds a character that is not white space.
bool has_non_white_space(std::string_view text);
// Full case folding (ß → ss), for case-insensitive comparison and search.
std::string fold_case(std::string_view text);
// Full upper-casing in the root locale.
std::string to_upper(std::string_view text);

// Boundary offsets, ascending, always starting with 0 and ending with
// text.size() (a text of n graphemes gives n + 1 offsets; "" gives {0}).
std::vector<std::size_t> grapheme_boundaries(std::string_view text);

struct WordSegment {
  std::size_t start = 0;
  std::size_t end = 0;
  bool is_word = false;  // letters, numbers or ideographs (not spaces, punctuation)
};
std::vector<WordSegment> word_segments(std::string_view text);

// Offsets where a line may break (UAX #14), after the first character;
// text.size() is always the last one.
std::vector<std::size_t> line_break_opportunities(std::string_view text);

}  // namespace text_engine
