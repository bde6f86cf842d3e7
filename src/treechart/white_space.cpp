/*
 * Finds white space at the ends of UTF-8 text and cuts it off without copying. Both trimming
 * functions walk one character at a time and ask the same decoder how many bytes the white-space
 * character at a position takes, with 0 ending the walk. The views they return point into the
 * caller's text, which must outlive them.
 */
#include "treechart/white_space.hpp"

namespace treechart::white_space {
namespace {

// The 25 code points with the White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::size_t at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return is_white_space(b) ? 1 : 0;
    const std::size_t len = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t c = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) return 0;
        c = (c << 6) | (cb & 0x3F);
    }
    return is_white_space(c) ? len : 0;
}

std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n = at(s, i);
        if (n == 0) break;
        i += n;
    }
    return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
        // The last character starts at most three continuation bytes back.
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const std::size_t n = at(s, start);
        // The character must end exactly at `end`; a space followed by a stray 0x80 gives 0 + 1
        // against 2, so nothing is cut.
        if (n == 0 || start + n != end) break;
        end = start;
    }
    return s.substr(0, end);
}

}  // namespace treechart::white_space
