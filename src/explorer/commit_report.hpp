#pragma once
// What the asset editor hands back to the asset slot after the input that
// made it: a commit of the edited text over the version it was based on, or
// a notice that the user closed the panel without committing. Kept apart
// from the editor so the slot can name it without the editor's widgets.
#include <cstdint>
#include <optional>
#include <string>

namespace explorer {

struct CommitReport {
  // The editor's whole text at the moment of the commit; absent when the
  // user closed the panel (Cancel or Close, Escape, the window's close
  // request, a press outside the panel).
  std::optional<std::string> text;
  // The version the text is based on; meaningless for a closed report.
  std::uint64_t base = 0;

  friend bool operator==(const CommitReport&, const CommitReport&) = default;
};

}  // namespace explorer
