#pragma once
// The access machine: the service's access model as the Teams and share
// panes need it. Its world is the signed-in user's identity, every role with
// its members and grants, and the user's own grants; requests that edit
// access run only against a complete world (before that they are parked, in
// order), and their answers come after the republished `World`/`Sharing`
// that already shows their effect.
//
// Single-threaded: driven by `AccessShell`'s pump under the machine lock. It
// never touches a socket or a thread; it queues REST jobs and frames that
// the shell sends. Client-side checks (can-manage, the grant sets) only shape
// what is shown: every edit still goes to the service, which decides.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "identity-core/directory.hpp"
#include "identity-core/principal.hpp"
#include "machine-shell/retry.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-access/wire.hpp"

namespace tavrin_access {

using RequestId = std::uint64_t;
using identity_core::Principal;

struct Resource {
  std::string id;
  ResourceKind kind;
  bool uses_write = false;  // assets: WRITE rather than VERSION
  friend bool operator==(const Resource&, const Resource&) = default;
};

namespace grantee {
struct User {
  Principal person;
  friend bool operator==(const User&, const User&) = default;
};
struct Team {
  TeamId team = 0;
  friend bool operator==(const Team&, const Team&) = default;
};
}  // namespace grantee
using Grantee = std::variant<grantee::User, grantee::Team>;

enum class AccessLevel : std::uint8_t { Viewer = 0, Editor = 1, Owner = 2 };

// ---- requests ----------------------------------------------------------------------

namespace access_request {
struct Reload {
  RequestId req = 0;
};
struct CreateTeam {
  RequestId req = 0;
  std::string name;
};
struct DeleteTeam {
  RequestId req = 0;
  TeamId team = 0;
};
struct AddMember {
  RequestId req = 0;
  TeamId team = 0;
  Principal person;
};
struct RemoveMember {
  RequestId req = 0;
  TeamId team = 0;
  Principal person;
};
struct AddManager {
  RequestId req = 0;
  TeamId team = 0;
  Principal person;
};
struct RemoveManager {
  RequestId req = 0;
  TeamId team = 0;
  Principal person;
};
struct Focus {
  std::optional<Resource> resource;
};
struct SetLevel {
  Grantee grantee;
  Resource resource;
  AccessLevel level = AccessLevel::Viewer;
  RequestId req = 0;
};
struct RemoveAccess {
  Grantee grantee;
  Resource resource;
  RequestId req = 0;
};
struct SetGeneralAccess {
  Resource resource;
  bool everyone = false;
  RequestId req = 0;
};
struct SetDirectory {
  std::shared_ptr<const identity_core::Directory> directory;
};
}  // namespace access_request

using AccessRequest =
    std::variant<access_request::Reload, access_request::CreateTeam, access_request::DeleteTeam,
                 access_request::AddMember, access_request::RemoveMember, access_request::AddManager,
                 access_request::RemoveManager, access_request::Focus, access_request::SetLevel,
                 access_request::RemoveAccess, access_request::SetGeneralAccess, access_request::SetDirectory>;

// ---- outcomes ----------------------------------------------------------------------

struct TeamEntry {
  std::string name;
  std::vector<Principal> members;
  std::vector<Principal> managers;
  TeamId team = 0;
  bool superuser = false;
  bool can_manage = false;
  bool can_delete = false;
  // Whether the member list was read (false while its fetch is retried,
  // and while it is on its way).
  bool members_known = true;
  // The member list has not been read once yet: it is on its way (a team
  // listed before its members, made a moment ago).
  bool members_loading = false;
  friend bool operator==(const TeamEntry&, const TeamEntry&) = default;
};

struct SharingEntry {
  Grantee grantee;
  std::optional<AccessLevel> level;
  friend bool operator==(const SharingEntry&, const SharingEntry&) = default;
};

namespace access_outcome {
struct World {
  std::vector<TeamEntry> teams;
  bool can_create_teams = false;
  // What could not be fetched and is being tried again ("the team list",
  // "the members of Design", "your own grants"), in a fixed order; empty
  // when the world is whole.
  std::vector<std::string> missing;
  // Who holds a grant on each dashboard (by its id), people by e-mail and
  // teams, in ascending role id; the administrators and PUBLIC ACCESS,
  // who hold one on every dashboard or say it is the organisation's, are
  // left out. A dashboard held by none of them is not listed.
  std::map<std::string, std::vector<Grantee>> dashboard_holders;
};
struct Sharing {
  std::string resource_id;
  ResourceKind kind;
  std::vector<SharingEntry> entries;
  bool everyone = false;
  bool can_manage = false;
};
struct Created {
  RequestId req = 0;
  std::expected<TeamId, AccessError> result;
};
struct Finished {
  RequestId req = 0;
  std::expected<void, AccessError> result;
};
struct Status {
  std::uint8_t connection = 0;  // 0 connecting, 1 live, 2 lost
};
}  // namespace access_outcome

using AccessOutcome = std::variant<access_outcome::World, access_outcome::Sharing, access_outcome::Created,
                                   access_outcome::Finished, access_outcome::Status>;

// ---- jobs, fetch keys, the world -----------------------------------------------------------

namespace access_job {
struct Me {};
struct Roles {};
struct Members {
  std::int64_t role = 0;
};
struct Grants {
  std::int64_t role = 0;
};
struct MyGrants {};
struct Create {
  RequestId req = 0;
};
struct Delete {
  RequestId req = 0;
};
struct MembersPatch {
  RequestId req = 0;
  std::int64_t role = 0;
  bool me = false;
};
struct GrantsPatch {
  RequestId req = 0;
  std::int64_t role = 0;
  std::vector<Grant> then;
};
struct ManagerPatch {
  RequestId req = 0;
  std::int64_t role = 0;
  std::vector<Grant> then;
  bool me = false;
};
}  // namespace access_job

using AccessJob = std::variant<access_job::Me, access_job::Roles, access_job::Members, access_job::Grants,
                               access_job::MyGrants, access_job::Create, access_job::Delete,
                               access_job::MembersPatch, access_job::GrantsPatch, access_job::ManagerPatch>;

// "Me", "Members(3)", "GrantsPatch { req: RequestId(4), role: 9, then: [...] }".
std::string debug_text(const AccessJob& job);
// The reply of a job, by its kind; runs on a REST worker or inline.
AccessReply decode_reply(const AccessJob& job, const auth::RestOutcome& reply);

struct FetchKey {
  enum class Kind : std::uint8_t { RoleList, Members, Grants, MyGrants };
  Kind kind = Kind::RoleList;
  std::int64_t role = 0;  // Members and Grants
  friend auto operator<=>(const FetchKey&, const FetchKey&) = default;
};

struct RoleEntry {
  RoleName cls;
  std::string display_name;
  std::optional<std::vector<Member>> members;
  std::optional<std::vector<Grant>> grants;
};

struct Waiter {
  std::optional<TeamId> created;  // a created team's answer, else a plain one
  RequestId req = 0;
  std::set<std::uint64_t> outstanding;
  bool republish_world = false;
  bool republish_sharing = false;
};

// The grant types of each level for a resource, ascending.
std::vector<std::string> level_set(AccessLevel level, const Resource& r);
std::vector<std::string> general_access_set(const Resource& r);
std::optional<AccessLevel> level_of(const std::vector<std::string>& types, const Resource& r);

// ---- the machine --------------------------------------------------------------------------

class AccessMachine {
 public:
  using Request = AccessRequest;
  using Update = AccessOutcome;
  struct SideNone {};
  using Side = SideNone;
  using Outcome = AccessReply;

  AccessMachine() = default;

  // ---- the machine shell's interface.
  void set_now(std::int64_t now_ms) { now_ = now_ms; }
  void on_items(std::vector<machine_shell::SessionItem> items);
  void on_request(AccessRequest request) { handle_request(std::move(request)); }
  void tick(std::int64_t now_ms) { settle(now_ms); }
  std::optional<auth::FinishStep> job_decoder(std::uint64_t job) const;
  void on_job_outcome(std::uint64_t job, AccessReply reply) { on_reply(job, std::move(reply)); }
  void decode_inline(std::uint64_t job, const auth::RestReply& reply) { on_raw_reply(job, reply.outcome); }
  std::vector<machine_shell::OutboundFrame> take_frames() { return std::exchange(frames_, {}); }
  std::vector<machine_shell::OutboundRest> take_rest() { return std::exchange(rest_, {}); }
  bool pending() const { return !rest_.empty() || !jobs_.empty(); }
  // A failed fetch's retry (the earliest due); the frame tick pumps then.
  std::optional<std::int64_t> next_deadline() const {
    return machine_shell::earliest(retries_.deadline(), me_retry_.deadline());
  }
  std::vector<AccessOutcome> take_outbox() { return std::exchange(published_, {}); }
  std::vector<SideNone> take_side() { return {}; }

  // ---- steps (public for tests).
  void on_event(const machine_shell::SessionItem& item);
  void handle_request(AccessRequest request);
  void on_reply(std::uint64_t job, AccessReply reply);
  void on_raw_reply(std::uint64_t job, const auth::RestOutcome& reply);
  void settle(std::int64_t now_ms);
  bool ready() const;

  // ---- fetches and jobs.
  std::uint64_t issue(AccessJob job, auth::RestRequest request);
  std::uint64_t fetch(FetchKey key);
  bool refetch_promised(FetchKey key);
  std::vector<std::uint64_t> fetch_role_lists();
  std::pair<AccessJob, auth::RestRequest> fetch_request(FetchKey key) const;

  // ---- the world and its questions.
  bool apply_role_list(const std::vector<Role>& roles);
  std::optional<std::int64_t> person_user_id(const Principal& person) const;
  std::optional<std::int64_t> resolve_grantee(const Grantee& g) const;
  bool holds_grant(std::string_view type, std::string_view resource_type, std::string_view id) const;
  std::vector<TeamEntry> team_snapshot() const;
  std::map<std::string, std::vector<Grantee>> dashboard_holders() const;
  std::optional<TeamEntry> team_entry(std::int64_t role, const std::map<std::string, std::set<std::string>>& managers) const;
  access_outcome::Sharing sharing_of(const Resource& r) const;

  const std::map<std::int64_t, RoleEntry>& roles() const { return roles_; }
  const std::optional<std::int64_t>& me() const { return me_; }
  const std::optional<std::vector<Grant>>& my_grants() const { return my_grants_; }
  std::size_t parked() const { return parked_.size(); }
  std::size_t waiters() const { return waiters_.size(); }
  std::size_t jobs_in_flight() const { return jobs_.size(); }
  // The fetches that failed and wait for their retry.
  std::vector<FetchKey> retrying() const { return retries_.waiting_keys(); }
  // The names of what the published world lacks (see `World::missing`).
  std::vector<std::string> missing() const;

 private:
  void run(AccessRequest request);
  void reload(RequestId req);
  void create_team(RequestId req, const std::string& name);
  void delete_team(RequestId req, TeamId team);
  void change_member(RequestId req, TeamId team, const Principal& person, bool add);
  void change_manager(RequestId req, TeamId team, const Principal& person, bool add);
  void set_level(RequestId req, const Grantee& g, const Resource& r, AccessLevel level);
  void remove_access(RequestId req, const Grantee& g, const Resource& r);
  void set_general_access(RequestId req, const Resource& r, bool everyone);
  void patch_grants(RequestId req, std::int64_t role, std::vector<Grant> additions, std::vector<Grant> removals);
  void focus(std::optional<Resource> r);
  void advance_waiters(std::uint64_t finished, const std::vector<std::uint64_t>& follow_ups);
  void answer_waiters_without_jobs();
  void answer_waiter(const Waiter& w);
  void finish(RequestId req, std::expected<void, AccessError> result);
  std::vector<std::string> types_on(std::int64_t role, const Resource& r) const;
  std::optional<std::int64_t> public_role() const;
  std::vector<Grant> grants_for(const Resource& r, const std::vector<std::string>& types) const;

  // the world
  std::optional<std::int64_t> me_;
  std::map<std::int64_t, RoleEntry> roles_;
  std::optional<std::vector<Grant>> my_grants_;
  bool role_list_applied_ = false;
  bool reload_lists_ = false;
  // jobs and fetches
  std::uint64_t job_counter_ = 0;
  std::unordered_map<std::uint64_t, AccessJob> jobs_;
  std::vector<machine_shell::OutboundRest> rest_;
  std::vector<machine_shell::OutboundFrame> frames_;
  std::map<FetchKey, std::uint64_t> in_flight_;
  std::map<FetchKey, std::uint64_t> promised_;
  std::set<FetchKey> refetched_;
  // requests, waiters, outcomes
  std::vector<AccessRequest> parked_;
  std::vector<Waiter> waiters_;
  std::vector<AccessOutcome> outcomes_;
  std::vector<AccessOutcome> held_;
  std::vector<AccessOutcome> published_;
  bool settled_ = false;
  bool republish_world_ = false;
  bool republish_sharing_ = false;
  // What the last published world said it lacked, and whether a whole one
  // (with the teams) has been published.
  std::vector<std::string> published_missing_;
  bool world_published_ = false;
  bool status_changed_ = true;
  std::uint8_t connection_ = 0;
  std::optional<Resource> focused_;
  std::shared_ptr<const identity_core::Directory> directory_;
  std::int64_t now_ = 0;
  // Failed fetches, tried again with backoff until they succeed or a
  // sign-in reloads the world; the identity has its own.
  machine_shell::RetryMap<FetchKey> retries_{0x6163'6365'7373ull};
  machine_shell::Retry me_retry_{0x6d65ull};
  // Logs the failure (`failure`: status, decoder error, body length; never
  // the body) and waits for the key's retry.
  void fetch_failed(FetchKey key, std::string_view what, std::string_view failure);
  void retry_due(std::int64_t now_ms);
};

}  // namespace tavrin_access
