#pragma once
// The Configure view dialog's footer line: whether the edited view drops rows
// (and through what), or what submitting does to the card's source. Pure
// functions over what the dialog hands in; frame thread.
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace dataview_config {

// One row-dropping mark: kind 0 filter, 1 limit, 2 hidden field, and the
// identity of its field (placement and position).
struct DropMark {
  std::uint8_t kind = 0;
  std::uint8_t placement = 0;
  std::uint64_t field = 0;
};

// What submitting does to the card's source.
struct FooterSource {
  enum class Kind : std::int8_t { OwnData = -1, Adopts = 0, Detaches = 1, Ended = 2, Follows = 3, Awaiting = 4 };
  Kind kind = Kind::OwnData;
  std::string channel;  // Adopts, Detaches
  std::string topic;
};

struct FooterLine {
  std::string text;
  bool warning = false;
  bool notice = false;
  friend bool operator==(const FooterLine&, const FooterLine&) = default;
};

namespace footer {
FooterLine summary(std::span<const DropMark> marks);
FooterLine prepare(std::span<const DropMark> marks, const FooterSource& source);
}  // namespace footer

}  // namespace dataview_config
