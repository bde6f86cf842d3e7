#pragma once
// The reading rules shared by the start-up settings.
//
// Each setting has its own rule (trimmed or not, "+" allowed, 32 or 64 bits);
// these helpers are the pieces the rules are made of. They are pure and never
// throw. "Trim" means Unicode white space at both ends, as the settings are
// documented; callers trim only where a setting's rule says so.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin_client {

// Without leading and trailing Unicode White_Space (tab..CR, space, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000);
// base::trim_white_space, so an ill-formed byte is never trimmed.
std::string_view trim_space(std::string_view text);

// Whether `text` holds any well-formed Unicode White_Space character.
bool contains_space(std::string_view text);

// ASCII A-Z folded to a-z; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// An optional single "+" followed by one or more ASCII digits, nothing else,
// fitting in 64 bits. No trimming.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

// An optional "+" or "-" followed by one or more ASCII digits, fitting in a
// signed 32-bit value. No trimming.
std::optional<std::int32_t> parse_i32(std::string_view text);

// The decimal floating-point syntax: optional sign, then digits with an
// optional fraction and exponent ("1", "1.", ".5", "2.5e-3"), or "inf",
// "infinity" or "nan" in any letter case. No trimming, no hex, no "nan(...)".
// Values beyond the type's range become infinities, as the syntax's readers do.
std::optional<float> parse_f32(std::string_view text);
std::optional<double> parse_f64(std::string_view text);

// A text in double quotes with escapes, as a debug rendering shows it; bytes
// that are not UTF-8 appear as \xNN.
std::string quote_os_text(std::string_view bytes);

}  // namespace tavrin_client
