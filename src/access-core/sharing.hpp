#pragma once
// `ShareTarget`: what the share dialog is opened on. Which resource, how it
// is titled, the roles that can be granted on its kind (in menu order), the
// two general-access options in the kind's wording and an optional note. The
// five constructors only assemble constants and copies of their arguments;
// none refuses input.
//
// Plain values; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access-core/model.hpp"

namespace access_core {

struct AccessOption {
  std::string text;
  bool organisation_wide = false;  // false: level 0, true: level 1
  friend bool operator==(const AccessOption&, const AccessOption&) = default;
};

struct ShareTarget {
  ResourceRef resource;
  std::string title;
  std::string icon;
  std::vector<RoleByte> roles;
  std::vector<AccessOption> access_options;  // exactly two
  std::string kind_label;
  std::optional<std::string> role1_label;
  std::optional<std::string> note;
  // The note is advice for those who do not own the resource (a
  // dashboard's "save it as your own"): not shown to a user who holds
  // Owner on it directly.
  bool note_for_others = false;
  friend bool operator==(const ShareTarget&, const ShareTarget&) = default;
};

namespace sharing {

inline constexpr std::string_view kOnlyAddedText = "Only people and teams added here";
// The organisation-wide wording of every kind without one of its own.
inline constexpr std::string_view kViewEditText =
    "Everyone in the organisation can view \xC2\xB7 editing stays with those added here";

ShareTarget agent_texts(std::string_view agent_id, std::string_view display_name);
ShareTarget schema_texts(std::string_view schema_name, std::string_view title);
ShareTarget channel_texts(std::string_view channel_id, std::string_view channel_name);
ShareTarget dashboard_texts(std::string_view dashboard_id, std::string_view name);
ShareTarget default_texts(std::string_view kind, std::string_view id, std::string_view title,
                          std::string_view kind_label, std::string_view icon);
// ("Only people and teams added here", false), then (text, true).
std::vector<AccessOption> access_options(std::string_view text);

// The roles a kind offers, as its target lists them: a dashboard Viewer
// alone, every other kind Viewer, the middle role and Owner. Both backends
// refuse a grant outside this list, whatever the panes offered.
std::vector<RoleByte> roles_of(const ResourceRef& resource);
bool role_allowed(const ResourceRef& resource, RoleByte role);
// The refusal texts of a role outside its kind's list and of a level other
// than 0 or 1 (both `Rejected`).
inline constexpr std::string_view kRoleRefused = "That role can't be granted on this resource.";
inline constexpr std::string_view kLevelRefused = "General access is either only those added here or the organisation.";
// A team never joins a team, as member or as manager.
inline constexpr std::string_view kTeamNotPerson = "A team can't be a member or a manager of a team.";

}  // namespace sharing
}  // namespace access_core
