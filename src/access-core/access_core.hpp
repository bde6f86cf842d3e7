#pragma once
// access-core: the vocabulary of the service's access model that the access
// machine (tavrin-access) and the Teams and share panes both speak. The one
// error type `AccessError` with its debug form, the team name rule
// (`validate_team_name`) with its refusal texts, the records read from role
// and user replies, and the classes of role display names.
//
// Plain values and pure functions; any thread. Nothing here logs.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace access_core {

// A team's role id; wider role ids cannot name a team.
using TeamId = std::uint32_t;

struct AccessError {
  enum class Kind : std::uint8_t {
    NotFound,
    PermissionDenied,
    NameExists,
    Derived,  // the access comes through `team` and cannot be removed directly
    Rejected,  // `text` says why
    Unavailable,
    Unsupported,
  };
  Kind kind = Kind::NotFound;
  TeamId team = 0;
  std::string text;
  // A refusal the service answered without words of its own: the HTTP
  // status it answered with (`text` is then "server answered HTTP {}", for
  // the logs); 0 otherwise.
  std::uint16_t status = 0;

  static AccessError of(Kind k) { return AccessError{k, 0, {}}; }
  static AccessError derived(TeamId t) { return AccessError{Kind::Derived, t, {}}; }
  static AccessError rejected(std::string t) { return AccessError{Kind::Rejected, 0, std::move(t)}; }
  // Rejected with "server answered HTTP {status}" and the status kept.
  static AccessError unexplained(std::uint16_t status);
  // The user-facing text the panes show for a refusal: Rejected's own text
  // (the service's words), or for an unexplained one what its status means
  // to the user; never an HTTP code.
  std::string message() const;
  // "NotFound", "Derived(7)", "Rejected(\"text\")".
  std::string debug() const;
  friend bool operator==(const AccessError&, const AccessError&) = default;
};

// The refusal texts of a team name.
inline constexpr std::string_view kEnterTeamName = "Enter a team name";
inline constexpr std::string_view kNoSlashInTeamName = "Team names can't contain '/'";

enum class TeamNameRefusal : std::uint8_t { Empty = 0, Slash = 1, Taken = 2 };

// The name trimmed of white space, or why it cannot name a new team: empty
// once trimmed (Unicode white space), a "/" anywhere, or equal to a listed
// team's name once both are case-folded (Unicode; the listed names are not
// trimmed).
std::expected<std::string, TeamNameRefusal> validate_team_name(std::string_view name,
                                                               std::span<const std::string> teams);
// Empty and Slash as `Rejected` with their texts, Taken as `NameExists`.
AccessError team_name_error(TeamNameRefusal refusal);

// ---- records ----------------------------------------------------------------------

struct Role {
  std::int64_t id = 0;
  std::string display_name;
  friend bool operator==(const Role&, const Role&) = default;
};

struct Member {
  std::int64_t id = 0;  // a user id
  std::string email;    // lower-cased
  friend bool operator==(const Member&, const Member&) = default;
};

struct Identity {
  std::int64_t id = 0;
  std::string email;  // lower-cased
  friend bool operator==(const Identity&, const Identity&) = default;
};

// The class of a role, read from its display name.
struct RoleName {
  enum class Class : std::uint8_t { User, Team, Superuser, Public, SystemUser, Other };
  Class cls = Class::Other;
  std::string name;  // User: the e-mail; Team: the team's name
  friend bool operator==(const RoleName&, const RoleName&) = default;
};

// "user/system_user", "group/superuser" and "PUBLIC ACCESS" exactly first;
// then names under five bytes are Other; then the "user/" and "group/"
// prefixes.
RoleName classify_role_name(std::string_view display_name);

// ASCII lower case (e-mails and team names are compared this way).
std::string lower_ascii(std::string_view text);

}  // namespace access_core
