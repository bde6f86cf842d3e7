#pragma once
// The hub row pick: the short text by which a row of the hub hands the wire
// pump a request about a schedule or a feed. A verb and its arguments joined
// by the unit separator U+001F:
//
//   "publish" id                          publish the schedule now
//   "show"    channel, topic [, dashboard] show the feed on a dashboard: the
//                                         one named (its id in decimal, the
//                                         Hub window's "Show on dashboard ·
//                                         {name}"), else the one the user
//                                         picks from the dashboard menu
//   "changes" channel, topic              show the changes between two
//                                         publications
//
// Pure functions, any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace studio {

struct HubRowPick {
  struct Publish {
    std::string id;
  };
  struct Show {
    std::string channel, topic;
    std::optional<std::uint64_t> dashboard;  // chosen with the pick
  };
  struct Changes {
    std::string channel, topic;
  };
  std::variant<Publish, Show, Changes> v;
};

// None for a text that is not this host's spelling: an unknown verb, a
// missing or extra piece, an empty argument ("publish\x1F" is refused like
// "publish": an empty id or feed names nothing to act on), or a dashboard
// that is not a decimal id.
std::optional<HubRowPick> parse_hub_row_pick(std::string_view text);

// `text` without any U+001F: service-provided names go through this before
// they become part of a menu key or a pick, so a name cannot add a field.
std::string strip_unit_separators(std::string_view text);

// The pick's text: the verb and each argument stripped of U+001F, joined.
std::string hub_row_pick_text(std::string_view verb, std::span<const std::string_view> args);

}  // namespace studio
