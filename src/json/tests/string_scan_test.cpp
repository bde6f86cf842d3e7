// Strings read word-at-a-time (and ASCII runs let through without a UTF-8
// check) against a plain byte-by-byte reference, on generated strings at
// every alignment (fixed seeds).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/utf8.hpp"
#include "json/json.hpp"

namespace {

struct Piece {
  const char* raw;      // as written inside the quotes
  const char* decoded;  // what the string holds
};

// Plain text, bytes that end a run, escapes, valid and broken UTF-8.
constexpr Piece kPieces[] = {
    {"a", "a"},           {"xyz0123", "xyz0123"}, {" ", " "},
    {"\\n", "\n"},        {"\\\"", "\""},         {"\\\\", "\\"},
    {"\\u00e9", "\xc3\xa9"}, {"\xc3\xa9", "\xc3\xa9"}, {"\xe2\x82\xac", "\xe2\x82\xac"},
    {"\x7f", "\x7f"},     {"\x80", "\x80"},       {"\xff", "\xff"},
    {"\xc3", "\xc3"},     {"\x01", "\x01"},       {"\x1f", "\x1f"},
};

TEST(JsonStringScan, MatchesPlainReference) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 3000; ++round) {
      std::string raw, decoded;
      bool control = false;
      const std::size_t count = rng() % 24;
      for (std::size_t i = 0; i < count; ++i) {
        // Mostly plain text so that long runs cross whole words.
        const Piece& p = rng() % 3 ? kPieces[rng() % 3] : kPieces[rng() % std::size(kPieces)];
        raw += p.raw;
        decoded += p.decoded;
        for (const char* c = p.raw; *c; ++c) control = control || static_cast<unsigned char>(*c) < 0x20;
      }
      const std::string text = std::string(rng() % 9, ' ') + "\"" + raw + "\"";
      const auto value = json::parse(text);
      const auto span = json::value_text(text);
      if (control) {
        ASSERT_FALSE(value.has_value()) << "seed " << seed << " round " << round;
        EXPECT_EQ(value.error().message, "control character (\\u0000-\\u001F) found while parsing a string");
      } else if (!base::utf8::is_valid(decoded)) {
        ASSERT_FALSE(value.has_value()) << "seed " << seed << " round " << round;
        EXPECT_EQ(value.error().message, "invalid unicode code point");
      } else {
        ASSERT_TRUE(value.has_value()) << "seed " << seed << " round " << round << ": " << value.error().display();
        EXPECT_EQ(value->as_string(), decoded);
      }
      // Skipping a string accepts and refuses exactly what reading it does.
      EXPECT_EQ(span.has_value(), value.has_value()) << "seed " << seed << " round " << round;
      if (!span && !value) {
        EXPECT_EQ(span.error().message, value.error().message);
      }
    }
  }
}

// Faults after an escape, at every distance from the 16-byte blocks the
// escaped-string loop copies: the message (and its position) must be the
// one the skipping road gives, and a good string must decode whole.
TEST(JsonStringScan, FaultsAfterAnEscapeAtEveryBlockOffset) {
  struct Tail {
    const char* raw;
    const char* message;  // nullptr: the string is good
    const char* decoded;
  };
  const Tail tails[] = {
      {"end\"", nullptr, "end"},
      {"\\u00e9\\n\"", nullptr, "\xc3\xa9\n"},
      {"\\ud83d\\ude00\"", nullptr, "\xf0\x9f\x98\x80"},
      {"\\u0000\"", nullptr, ""},  // decoded below: one NUL
      {"\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", nullptr},
      {"\\q\"", "invalid escape", nullptr},
      {"\\u00g0\"", "invalid escape", nullptr},
      {"\\udc00\"", "lone leading surrogate in hex escape", nullptr},
      {"\\ud800\\u0041\"", "lone leading surrogate in hex escape", nullptr},
      {"\xff\"", "invalid unicode code point", nullptr},
      {"\\u00", "EOF while parsing a string", nullptr},
      {"\\", "EOF while parsing a string", nullptr},
      {"no end", "EOF while parsing a string", nullptr},
  };
  for (std::size_t lead = 0; lead < 40; ++lead) {
    for (std::size_t gap = 0; gap < 20; gap += 3) {
      for (const Tail& t : tails) {
        const std::string plain(lead, 'p');
        const std::string text = "\"" + plain + "\\t" + std::string(gap, 'q') + t.raw;
        const auto value = json::parse(text);
        const auto span = json::value_text(text);
        if (t.message == nullptr) {
          ASSERT_TRUE(value.has_value()) << text << ": " << value.error().display();
          std::string decoded = plain + "\t" + std::string(gap, 'q') + t.decoded;
          if (std::string_view(t.raw) == "\\u0000\"") decoded.push_back('\0');
          EXPECT_EQ(value->as_string(), decoded) << text;
          EXPECT_TRUE(span.has_value()) << text;
        } else {
          ASSERT_FALSE(value.has_value()) << text;
          EXPECT_EQ(value.error().message, t.message) << text;
          ASSERT_FALSE(span.has_value()) << text;
          EXPECT_EQ(value.error(), span.error()) << text;
        }
      }
    }
  }
}

}  // namespace
