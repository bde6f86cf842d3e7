#pragma once
// The access model's records, shared by the mock access service, the access
// adapter, the team slot and the panes: who (`Principal`), on what
// (`ResourceRef`), with which role, the listed `Team`, the `AccessHolder` of
// a grant, and the `AccessEvent`s a backend answers with. The access machine
// (tavrin-access) keeps its own records; `access-core/live_glue.hpp` maps
// between the two.
//
// Plain values; any thread. Equality is by whole keys: a person is its
// variant and text, never a hash of them.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "access-core/access_core.hpp"
#include "identity-core/principal.hpp"

namespace access_core {

// A person as the access model keys people: the directory's key.
using PersonKey = identity_core::AvatarKey;

// Who can be a member or hold a grant: a user (0) or an agent (1), each by
// its text, or a team (2) by its id. Members and managers are persons only.
struct Principal {
  enum class Variant : std::uint8_t { User = 0, Agent = 1, Team = 2 };
  Variant variant = Variant::User;
  std::string text;  // users and agents
  TeamId team = 0;   // teams

  static Principal user(std::string id) { return {Variant::User, std::move(id), 0}; }
  static Principal agent(std::string id) { return {Variant::Agent, std::move(id), 0}; }
  static Principal of_team(TeamId id) { return {Variant::Team, {}, id}; }
  static Principal of_person(const PersonKey& key) {
    return {key.variant == identity_core::Principal::Kind::Agent ? Variant::Agent : Variant::User, key.text, 0};
  }
  bool is_person() const { return variant != Variant::Team; }
  bool is_team() const { return variant == Variant::Team; }
  std::uint8_t number() const { return static_cast<std::uint8_t>(variant); }
  // The directory's key of a person (a team reads as a user key of no text;
  // callers ask `is_person` first).
  PersonKey key() const {
    return {variant == Variant::Agent ? identity_core::Principal::Kind::Agent : identity_core::Principal::Kind::User,
            text};
  }
  identity_core::Principal person() const { return key().principal(); }

  friend bool operator==(const Principal& a, const Principal& b) {
    if (a.variant != b.variant) return false;
    return a.variant == Variant::Team ? a.team == b.team : a.text == b.text;
  }
};

// Principal order: by variant, then the text's bytes (a proper prefix
// first), then the team id.
bool principal_less(const Principal& a, const Principal& b);

// "User(\"a@x\")", "Agent(\"bot\")", "Team(3)"; texts log-safe.
std::string debug_text(const Principal& p);

// What a grant, a watch or a general-access level is about.
struct ResourceRef {
  enum class Kind : std::uint8_t { Channel = 0, Asset = 1, Agent = 2 };
  Kind kind = Kind::Channel;
  std::string asset_kind;  // assets: "DASHBOARD", "DATA_SCHEMA", "SKILL", ...
  std::uint8_t flag = 0;   // assets: 1 for data schemas (granted by WRITE), else 0
  std::string id;

  static ResourceRef channel(std::string id) { return {Kind::Channel, {}, 0, std::move(id)}; }
  static ResourceRef agent(std::string id) { return {Kind::Agent, {}, 0, std::move(id)}; }
  static ResourceRef asset(std::string kind, std::string id, std::uint8_t flag) {
    return {Kind::Asset, std::move(kind), flag, std::move(id)};
  }
  bool is_dashboard() const { return kind == Kind::Asset && asset_kind == "DASHBOARD"; }

  friend bool operator==(const ResourceRef& a, const ResourceRef& b) {
    if (a.kind != b.kind || a.id != b.id) return false;
    return a.kind != Kind::Asset || (a.asset_kind == b.asset_kind && a.flag == b.flag);
  }
};

// "Channel(\"42\")", "Asset(\"DASHBOARD\", \"1001\", 0)", "Agent(\"bot\")".
std::string debug_text(const ResourceRef& r);

// A role on a resource: 0 Viewer, 1 Editor, 2 Owner, 255 none. Named apart
// from the service's role record `Role` (access_core.hpp); the names shown
// for the bytes are the option rows'.
using RoleByte = std::uint8_t;
inline constexpr RoleByte kViewer = 0;
inline constexpr RoleByte kEditor = 1;
inline constexpr RoleByte kOwner = 2;
inline constexpr RoleByte kNoRole = 255;
// The roles a grant may carry (255 is stored only by the mock's seed).
inline bool is_grantable_role(RoleByte r) { return r <= kOwner; }

// General-access levels.
inline constexpr std::uint8_t kOnlyAdded = 0;
inline constexpr std::uint8_t kOrganisation = 1;
inline bool is_general_level(std::uint8_t level) { return level <= kOrganisation; }

struct Team {
  std::string name;
  std::vector<Principal> members;
  std::vector<Principal> managers;
  TeamId id = 0;
  bool admins = false;
  bool can_edit_members = false;
  bool can_manage_team = false;
  // False while the team's member list could not be read yet (its fetch
  // failed and is tried again, or it is still on its way): `members` is
  // then empty, not the count.
  bool members_known = true;
  // The member list is on its way for the first time (a team made a moment
  // ago is listed before its members are).
  bool members_loading = false;

  bool has_member(const Principal& p) const;
  bool is_manager(const Principal& p) const;
  friend bool operator==(const Team&, const Team&) = default;
};

// Team order: the administrators team first, then the names lower-cased
// (Unicode) and compared bytewise, then ascending id.
bool team_less(const Team& a, const Team& b);
// Unicode case folding of a whole text, with an ASCII fast path; the one
// "lower-cased" of every access comparison and search.
std::string fold(std::string_view text);

struct AccessHolder {
  Principal principal;
  std::optional<TeamId> via;  // the team the access comes through; none for a direct grant
  RoleByte role = kNoRole;
  friend bool operator==(const AccessHolder&, const AccessHolder&) = default;
};

using Outcome = std::expected<void, AccessError>;

namespace event {
struct Teams {
  std::vector<Team> teams;  // in team order
  bool is_admin = false;
  // What the service did not give and is being fetched again ("the team
  // list", "the members of Quant"); empty when the list is whole.
  std::vector<std::string> missing;
  // Who holds a grant on each dashboard (by its id), people and teams,
  // the administrators (who hold every one) left out; a dashboard nobody
  // else holds is not listed. The live service's alone: the Dashboards
  // window's Sharing column reads it.
  std::map<std::string, std::vector<Principal>> dashboard_holders;
  friend bool operator==(const Teams&, const Teams&) = default;
};
struct Grants {
  ResourceRef resource;
  std::vector<AccessHolder> holders;
  bool organisation_wide = false;
  bool can_edit = false;
  friend bool operator==(const Grants&, const Grants&) = default;
};
struct Created {
  Outcome outcome;
  TeamId team = 0;
  std::uint64_t request = 0;
  friend bool operator==(const Created&, const Created&) = default;
};
struct Done {
  Outcome outcome;
  TeamId team = 0;  // with Derived, the team the access comes through
  std::uint64_t request = 0;
  friend bool operator==(const Done&, const Done&) = default;
};
struct Flag {
  bool flag = false;
  friend bool operator==(const Flag&, const Flag&) = default;
};
}  // namespace event

using AccessEvent = std::variant<event::Teams, event::Grants, event::Created, event::Done, event::Flag>;

// "Flag(true)", "Teams([Admins#1, quant#3], is_admin=true)", "Done(4, Derived(2))".
std::string debug_text(const AccessEvent& e);

}  // namespace access_core
