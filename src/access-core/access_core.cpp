/*
 * Puts access refusals into words for the user and for the logs, checks the name of a new team,
 * and sorts role display names into classes. A failed name check gives a refusal that
 * team_name_error turns into the same AccessError that server refusals use, so a pane can show
 * both through message(). The functions keep no state between calls and depend on their arguments
 * alone.
 */
#include "access-core/access_core.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"
#include "access-core/model.hpp"
#include "base/white_space.hpp"

namespace access_core {

// Goes through rejected() for the kind and log text, then adds the status, which is what makes
// message() choose its own wording. For 502, debug() gives Rejected("server answered HTTP 502")
// while message() asks the user to try again.
AccessError AccessError::unexplained(std::uint16_t status) {
  AccessError e = rejected(fmt::format("server answered HTTP {}", status));
  e.status = status;
  return e;
}

namespace {

// An answer without the service's words, as the user reads it: the
// service's own trouble (5xx) passes, so it is worth trying again; a 4xx
// refused what was asked; anything else could not be read as an answer.
std::string unexplained_message(std::uint16_t status) {
  if (status >= 500 && status <= 599) return "The server ran into a problem. Try again in a moment.";
  if (status >= 400 && status <= 499) return "The server did not accept the change.";
  return "The server's answer could not be read.";
}

}  // namespace

std::string AccessError::message() const {
  // Must come before the switch, whose Rejected case would show the log text with its HTTP code. A
  // refusal in the service's own words has status 0 and goes on to the switch.
  if (kind == Kind::Rejected && status != 0) return unexplained_message(status);
  switch (kind) {
    case Kind::NotFound: return "That no longer exists.";
    case Kind::PermissionDenied: return "You don't have permission to do that.";
    case Kind::NameExists: return "A team with that name exists already.";
    case Kind::Derived: return "Their access comes from a team \u2014 change the team's membership to remove it.";
    case Kind::Rejected: return text;
    case Kind::Unavailable: return "The server is unavailable right now.";
    case Kind::Unsupported: return "Not supported here.";
  }
  // Reached only when kind holds a value outside the enum; each named kind returns above.
  return {};
}

std::string AccessError::debug() const {
  switch (kind) {
    case Kind::NotFound: return "NotFound";
    case Kind::PermissionDenied: return "PermissionDenied";
    case Kind::NameExists: return "NameExists";
    case Kind::Derived: return fmt::format("Derived({})", team);
    case Kind::Rejected: return "Rejected(" + base::debug_quote(text) + ")";
    case Kind::Unavailable: return "Unavailable";
    case Kind::Unsupported: return "Unsupported";
  }
  return "?";
}

// Changes only the bytes A to Z, so UTF-8 sequences pass through whole and the length stays the
// same.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The first failing test decides: " / " is refused for its slash before any team is compared. With
// "ops" listed, " Ops " is Taken; with no such team it comes back as "Ops", trimmed but in the
// case it was typed.
std::expected<std::string, TeamNameRefusal> validate_team_name(std::string_view name,
                                                               std::span<const std::string> teams) {
  const std::string_view trimmed = base::trim_white_space(name);
  if (trimmed.empty()) return std::unexpected(TeamNameRefusal::Empty);
  if (trimmed.find('/') != std::string_view::npos) return std::unexpected(TeamNameRefusal::Slash);
  const std::string folded = fold(trimmed);
  for (const std::string& t : teams)
    if (fold(t) == folded) return std::unexpected(TeamNameRefusal::Taken);
  return std::string(trimmed);
}

AccessError team_name_error(TeamNameRefusal refusal) {
  switch (refusal) {
    case TeamNameRefusal::Empty: return AccessError::rejected(std::string(kEnterTeamName));
    case TeamNameRefusal::Slash: return AccessError::rejected(std::string(kNoSlashInTeamName));
    // Leaves the switch for the NameExists return below, which has no text of its own because
    // message() supplies it.
    case TeamNameRefusal::Taken: break;
  }
  return AccessError::of(AccessError::Kind::NameExists);
}

RoleName classify_role_name(std::string_view n) {
  using C = RoleName::Class;
  // The exact names go before the prefixes; otherwise this one would be read as a user called
  // "system_user", and "group/superuser" as an ordinary team.
  if (n == "user/system_user") return {C::SystemUser, {}};
  if (n == "group/superuser") return {C::Superuser, {}};
  if (n == "PUBLIC ACCESS") return {C::Public, {}};
  if (n.size() < 5) return {C::Other, {}};
  // The prefix alone is enough: "user/" gives a User with an empty name, as "group/" gives a Team
  // with one.
  if (n.starts_with("user/")) return {C::User, std::string(n.substr(5))};
  if (n.starts_with("group/")) return {C::Team, std::string(n.substr(6))};
  return {C::Other, {}};
}

}  // namespace access_core
