#pragma once
// Access lookups and orderings: the matching, orderings and searches that
// the mock service, the team slot and the panes share, so that one rule
// holds everywhere. "Lower-cased" is always `fold` (Unicode case folding of
// the whole text); folded texts compare bytewise, a proper prefix first.
// Every sort is stable. Nothing here keeps state except `PeopleIndex`, a
// value the caller rebuilds when the directory's revision moves, so a
// keystroke's search folds only the query.
//
// Pure functions over the lists they are given; any thread.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "access-core/model.hpp"
#include "identity-core/directory.hpp"

namespace access_core {

// An empty query matches everything; else whether the folded text contains
// the query (which the caller trimmed and folded once).
bool matches_query(std::string_view text, std::string_view folded_query);
// The query trimmed of Unicode white space, then folded.
std::string fold_query(std::string_view query);

// The second role when there are two or more, else the only one, else 255.
RoleByte default_grant_role(std::span<const RoleByte> roles);

// A team: the listed team's name, "" when none has the id. A person: the
// directory entry's label, else the key's own text.
std::string holder_display_name(const Principal& holder, std::span<const Team> teams,
                                const identity_core::Directory& directory);

const Team* admins_team(std::span<const Team> teams);
std::size_t admins_member_count(std::span<const Team> teams);
bool is_admins_member(const Principal& p, std::span<const Team> teams);
// One holder per member of the team, in member order, via the team, with
// the team holder's role.
std::vector<AccessHolder> team_member_holders(const Team& team, const AccessHolder& team_holder);

// The context of the holder order.
struct HolderOrder {
  std::optional<Principal> me;  // the signed-in principal
  std::span<const Team> teams;
  const identity_core::Directory* directory = nullptr;
};
// Sorted, stable: me first; then higher role (255 after every role); then
// teams before people; then folded display name.
std::vector<AccessHolder> sorted_holders(std::vector<AccessHolder> holders, const HolderOrder& ctx);

// The key of a principal in a grid or search list. It carries the variant,
// so a user id can equal neither an agent's key nor a team's.
std::string principal_row_key(const Principal& p);

// The directory's users (variant 0) with their folded texts, ordered by
// folded label (stable). Agents are never candidates nor people rows.
struct PeopleIndex {
  struct Entry {
    Principal principal;
    std::string label;
    std::string folded_label;
    std::string folded_name;
    std::string folded_id;
    // Where the entry's three folded texts, joined by U+001F, sit in
    // `haystacks` (entries apart by U+001E): a keystroke's match is one
    // search over one contiguous buffer.
    std::uint32_t hay_at = 0;
    std::uint32_t hay_size = 0;
  };
  std::vector<Entry> users;
  std::string haystacks;
  std::string_view haystack(const Entry& e) const { return std::string_view(haystacks).substr(e.hay_at, e.hay_size); }
  std::uint64_t revision = 0;
  static PeopleIndex build(const identity_core::Directory& directory);
  bool matches(const Entry& e, std::string_view folded_query) const;
};

// Teams (not the administrators team, not already holding access, by
// folded name) then users (not already holding, by folded label). With a
// limit, only that many first candidates (the suggestion list shows six),
// so a one-letter query over a large directory stops early.
std::vector<Principal> search_candidates(std::string_view query, bool include_teams, bool include_people,
                                         std::span<const Team> teams, const PeopleIndex& people,
                                         std::span<const AccessHolder> holders,
                                         std::size_t limit = std::numeric_limits<std::size_t>::max());
std::vector<Principal> search_candidates(std::string_view query, bool include_teams, bool include_people,
                                         std::span<const Team> teams, const identity_core::Directory& directory,
                                         std::span<const AccessHolder> holders);

struct PersonRow {
  std::uint8_t variant = 0;
  std::string id;
  std::string label;
  std::string secondary;  // the id again
  std::vector<TeamId> teams;  // non-administrators teams, in team order
  bool is_admin = false;
  friend bool operator==(const PersonRow&, const PersonRow&) = default;
};

// The users matching the query, by folded label, with their teams.
std::vector<PersonRow> people_rows(std::string_view query, std::span<const Team> teams, const PeopleIndex& people);
std::vector<PersonRow> people_rows(std::string_view query, std::span<const Team> teams,
                                   const identity_core::Directory& directory);

}  // namespace access_core
