#pragma once
// The line a window shows while parts of its data are fetched again after
// a failed answer: "The members of quant could not be loaded — retrying…".
// Every window that retries names its missing parts the same way.
#include <span>
#include <string>

namespace ui_core {

// The parts as one sentence ("a", "a and b", "a, b and c"), its first
// letter a capital (the parts are named in lower case: "the team list"),
// ending "could not be loaded — retrying…"; empty when nothing is missing.
std::string missing_line(std::span<const std::string> parts);

}  // namespace ui_core
