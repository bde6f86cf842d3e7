#pragma once
// Unicode White_Space for texts the user types or the service sends.
//
// Cron fields are separated by it, and server texts shown to the user are
// trimmed of it, so a no-break space or an ideographic space acts like an
// ASCII one. The set is the 25 code points of the Unicode White_Space
// property; UTF-8 is read byte-wise and invalid sequences are simply not
// white space. Pure; any thread.
#include <cstddef>
#include <string_view>

namespace wire::text {

// Length in bytes of the White_Space character at the start of `s`, or 0.
std::size_t white_space_at(std::string_view s);

// `s` without leading and trailing White_Space.
std::string_view trim_white_space(std::string_view s);

}  // namespace wire::text
