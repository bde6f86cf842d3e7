#pragma once
// What the asset editor hands back to the asset slot after the input that
// made it: a commit (the editor's whole text and the version it is based
// on) or a closed report (no text: the user closed the panel without
// committing; the base then carries no meaning). A plain value, made and
// taken on the frame thread.
#include <cstdint>
#include <optional>
#include <string>

namespace explorer_core {

struct CommitReport {
  std::optional<std::string> text;
  std::uint64_t base = 0;
  friend bool operator==(const CommitReport&, const CommitReport&) = default;
};

}  // namespace explorer_core
