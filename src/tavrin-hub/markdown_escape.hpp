#pragma once
// Outside text placed inside markdown as plain text.
#include <string>
#include <string_view>

namespace tavrin_hub {

// Every ASCII punctuation character markdown gives a meaning to is
// backslash-escaped and line breaks become spaces, so the text renders as
// the same characters on one line and can never open a block, a fence, a
// link or emphasis of its own.
std::string escape_markdown(std::string_view text);

}  // namespace tavrin_hub
