#pragma once
// The dashboard machine: the dashboards the signed-in principal may see,
// kept as assets of the service, and the requests of the document host about
// them (list, load, history, create, save, rename, describe, visibility,
// delete).
//
// Before it answers anything it fetches a "world": who the principal is, the
// "PUBLIC ACCESS" role, the public and the principal's own dashboard grants,
// and the asset listing. Requests wait in a queue until the world is Ready,
// then run in the order they were made; each becomes one REST job (or a short
// chain) and ends in exactly one `DashboardOutcome`. Changes seen on the
// session (asset and auth events, a refetched world) become `Changed`
// outcomes.
//
// Single-threaded: owned by `DashboardShell`, touched only from its
// operations on the frame thread. It never touches a socket or a thread: it
// queues REST requests and socket frames that the shell sends.
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/mock.hpp"
#include "identity-core/principal.hpp"
#include "kernel/kernel.hpp"
#include "machine-shell/ports.hpp"
#include "machine-shell/retry.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-dashboard/errors.hpp"
#include "tavrin/assets.hpp"

namespace tavrin_dashboard {

using dashboard_persist::DashboardOutcome;
using dashboard_persist::DashboardSummary;
using dashboard_persist::DefinitionDoc;
using dashboard_persist::VersionMeta;

enum class WorldState : std::uint8_t { NotFetched, Fetching, Ready };
enum class WorldPiece : std::uint8_t { Me, Roles, PublicGrants, MyGrants, Listing };
std::string_view debug_name(WorldPiece p);  // "Me", ...
std::string_view label_of(WorldPiece p);    // "me", "roles", "public grants", "my grants", "listing"

struct Principal {
  std::string email;
  std::string display_name;
  std::int64_t user_id = 0;
  friend bool operator==(const Principal&, const Principal&) = default;
};

// ---- requests -------------------------------------------------------------------

namespace request {
struct List {
  RequestId id = 0;
};
struct Load {
  RequestId id = 0;
  std::int64_t asset = 0;
  std::uint32_t pin_kind = 0;  // 0: the latest version
  std::uint32_t version = 0;
};
struct History {
  RequestId id = 0;
  std::int64_t asset = 0;
};
struct Create {
  std::string name;
  std::string description;
  DefinitionDoc doc;
  RequestId id = 0;
};
struct Save {
  DefinitionDoc doc;
  RequestId id = 0;
  std::int64_t asset = 0;
  std::uint32_t base_version = 0;
};
struct Rename {
  std::string name;
  RequestId id = 0;
  std::int64_t asset = 0;
};
struct Describe {
  std::string description;
  RequestId id = 0;
  std::int64_t asset = 0;
};
struct SetVisibility {
  RequestId id = 0;
  std::int64_t asset = 0;
  bool make_public = false;
};
struct Delete {
  RequestId id = 0;
  std::int64_t asset = 0;
};
}  // namespace request

using DashboardRequest = std::variant<request::List, request::Load, request::History, request::Create,
                                      request::Save, request::Rename, request::Describe, request::SetVisibility,
                                      request::Delete>;

// ---- jobs -----------------------------------------------------------------------

namespace job {
struct World {
  std::uint32_t generation = 0;
  WorldPiece piece = WorldPiece::Me;
};
struct List {
  RequestId request = 0;
};
struct LoadAsset {
  RequestId request = 0;
  std::int64_t asset = 0;
  std::uint32_t pin_kind = 0;
  std::uint32_t version = 0;
};
struct LoadPayload {
  RequestId request = 0;
  std::int64_t asset = 0;
  std::uint32_t version = 0;
};
struct History {
  RequestId request = 0;
  std::int64_t asset = 0;
};
struct Create {
  std::string name;
  RequestId request = 0;
};
struct CreateCommit {
  RequestId request = 0;
  std::int64_t asset = 0;
};
struct CreateRefetch {
  RequestId request = 0;
  std::int64_t asset = 0;
};
struct OrphanCleanup {
  std::int64_t asset = 0;
};
struct Save {
  RequestId request = 0;
  std::int64_t asset = 0;
};
struct SaveRefetch {
  std::int64_t asset = 0;
};
struct SaveProbe {
  RequestId request = 0;
  std::int64_t asset = 0;
};
struct RenameDescribe {
  std::optional<std::string> name;
  RequestId request = 0;
  std::int64_t asset = 0;
};
struct RenameRefetch {
  std::int64_t asset = 0;
};
struct SetVisibility {
  RequestId request = 0;
  std::int64_t asset = 0;
  bool make_public = false;
};
struct Delete {
  RequestId request = 0;
  std::int64_t asset = 0;
};
struct EventRefetch {
  std::int64_t asset = 0;
};
struct PublicGrantsRefresh {};
struct MyGrantsRefresh {};
}  // namespace job

using DashboardJob =
    std::variant<job::World, job::List, job::LoadAsset, job::LoadPayload, job::History, job::Create, job::CreateCommit,
                 job::CreateRefetch, job::OrphanCleanup, job::Save, job::SaveRefetch, job::SaveProbe,
                 job::RenameDescribe, job::RenameRefetch, job::SetVisibility, job::Delete, job::EventRefetch,
                 job::PublicGrantsRefresh, job::MyGrantsRefresh>;

// The failure classifier's label of a job ("list", "load: asset fetch", ...;
// empty for the jobs that have none).
std::string_view job_label(const DashboardJob& j);

// ---- store helpers -------------------------------------------------------------

// One version of `version_history`.
// The machine's user directory: user id to the person's entry.
using UserDirectory = std::unordered_map<std::uint32_t, identity_core::User>;

// One entry per version, in order: the creator's display name (the
// directory's, else "user:{id}"), the creation time and the number.
std::vector<VersionMeta> version_history(const std::vector<tavrin::asset::AssetVersion>& versions,
                                         const UserDirectory& directory);

// The layout a DASHBOARD payload carries: always the legacy form.
std::expected<json::Value, std::string> layout_value(const DefinitionDoc& doc, std::string_view name);

// ---- the machine -------------------------------------------------------------------

class DashboardMachine {
 public:
  DashboardMachine() = default;

  // ---- requests: each returns its id; the outcome comes later, exactly once.
  RequestId list();
  RequestId load(std::string_view doc_id, std::uint32_t pin_kind, std::uint32_t version);
  RequestId history(std::string_view doc_id);
  RequestId create(std::string name, std::string description, DefinitionDoc doc);
  RequestId save(std::string_view doc_id, DefinitionDoc doc, std::uint32_t base_version);
  RequestId rename(std::string_view doc_id, std::string name);
  RequestId describe(std::string_view doc_id, std::string description);
  RequestId set_visibility(std::string_view doc_id, bool make_public);
  RequestId delete_(std::string_view doc_id);

  // ---- inputs from the shell's pump.
  // Milliseconds since 1970 (a time before 1970 counts as 0 for the store).
  void set_now(std::int64_t now_ms) { now_ = now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms); }
  void on_event(const machine_shell::SessionItem& item);
  void on_rest_reply(std::uint64_t local_id, const auth::RestOutcome& reply);
  void tick(std::int64_t now_ms);

  // ---- outputs, each moved out whole.
  std::vector<machine_shell::OutboundRest> take_rest() { return std::exchange(rest_, {}); }
  std::vector<machine_shell::OutboundFrame> take_frames() { return std::exchange(frames_, {}); }
  std::vector<DashboardOutcome> take_outcomes() { return std::exchange(outcomes_, {}); }
  bool has_outcomes() const { return !outcomes_.empty(); }
  bool has_output() const { return !outcomes_.empty() || !rest_.empty() || !frames_.empty(); }

  // Read and cleared by the app's drain, which then refreshes the directory.
  bool take_directory_flag() { return std::exchange(directory_flag_, false); }
  // Replaces the user directory (owner and creator names).
  void set_directory(UserDirectory directory) { directory_ = std::move(directory); }

  // ---- the world and its store.
  WorldState world_state() const { return state_; }
  // When the machine must be ticked again with no input: a socket command's
  // time-out, or a failed world fetch's retry (none while neither waits);
  // the shell's owner wakes the loop for it.
  std::optional<std::int64_t> next_deadline() const {
    return machine_shell::earliest(kernel_.pending().next_deadline(), world_retry_.deadline());
  }
  // The failures in a row of the world fetch (0 once it is Ready).
  std::uint32_t world_failures() const { return world_retry_.failures(); }
  // What the service did not give while the failed world is fetched again
  // (`kWorldMissing`), for the windows to say so; empty once a fetch is
  // whole. It stays through the Unavailable answers of the queued requests:
  // the fetch goes on.
  std::vector<std::string> missing() const;
  std::uint32_t generation() const { return generation_; }
  const std::optional<Principal>& principal() const { return principal_; }
  std::optional<std::int64_t> public_role() const { return public_role_; }
  const std::unordered_set<std::int64_t>& public_grants() const { return public_grants_; }
  const std::unordered_set<std::int64_t>& my_grants() const { return my_grants_; }
  std::size_t jobs_in_flight() const { return jobs_.size(); }
  std::size_t queued_requests() const { return queue_.size(); }
  const kernel::Kernel& kernel() const { return kernel_; }

  // The stored dashboard with that id, or none.
  std::optional<tavrin::asset::DashboardAsset> entry(std::int64_t asset) const;
  // The listed asset ids, in listing order.
  std::vector<std::int64_t> listing() const;
  DashboardSummary summary(const tavrin::asset::DashboardAsset& d);
  // Owned, public, or granted to the principal.
  bool readable(const tavrin::asset::DashboardAsset& d) const;
  // The principal's own dashboard of that name (ASCII case folded), other
  // than `exclude`.
  std::optional<tavrin::asset::DashboardAsset> find_named(std::string_view name,
                                                          std::optional<std::int64_t> exclude) const;
  PersistError name_exists_error(std::string_view name, std::optional<std::int64_t> exclude) const;
  // Feeds one asset frame to the store; with an asset id, whether that
  // asset's stored record changed.
  bool ingest_asset_event(std::string_view kind, std::string_view body, std::optional<std::int64_t> asset);
  // The same for a record already read (a REST reply's body or a part of
  // it): the store takes the document, nothing reads it again.
  bool ingest_asset_document(std::string_view kind, const json::Value& body, std::optional<std::int64_t> asset);

 private:
  // queueing and the world
  RequestId next_request() { return next_request_++; }
  void enqueue(DashboardRequest r);
  void not_found_at_once(const DashboardRequest& r);
  void start_world();
  void piece_landed();
  void fail_world(std::string_view label, const std::string& reason);
  void drain_requests();
  void run_request(DashboardRequest r);
  void submit_job(DashboardJob j, auth::RestRequest req);
  void push_outcome(DashboardOutcome o) { outcomes_.push_back(std::move(o)); }
  void push_changed(std::int64_t asset) { outcomes_.push_back(DashboardOutcome{DashboardOutcome::Changed{std::to_string(asset)}}); }
  void answer_error(const DashboardRequest& r, PersistError e);

  // world replies
  void on_world_reply(const job::World& w, const auth::RestOutcome& reply);
  void world_me(const auth::outcome::Reply& r, const auth::RestOutcome& whole);
  void world_roles(const auth::outcome::Reply& r);
  void world_grants(WorldPiece piece, const auth::outcome::Reply& r);
  void world_listing(const auth::outcome::Reply& r);
  bool asset_moved(std::optional<std::int64_t> asset, const std::optional<tavrin::asset::DashboardAsset>& before) const;
  // `doc` is the listing body as read (none when it did not read).
  void log_listing_summary(const json::Value* doc, std::string_view body) const;

  // job replies
  void finish_job(DashboardJob j, const auth::RestOutcome& reply);
  void finish_load_payload(const job::LoadPayload& j, const auth::RestOutcome& reply);
  void finish_save(const job::Save& j, const auth::RestOutcome& reply);
  void finish_create(const job::Create& j, const auth::RestOutcome& reply);
  void finish_rename(const job::RenameDescribe& j, const auth::RestOutcome& reply);
  void finish_event_refetch(const job::EventRefetch& j, const auth::RestOutcome& reply);
  void finish_grants_refresh(bool public_set, const auth::RestOutcome& reply);

  // session
  void feed(kernel::IngestItem item);
  void refetch_asset(std::int64_t asset);
  void refresh_grants();
  bool has_job_of(std::size_t index) const;

  kernel::Kernel kernel_;
  std::optional<std::int64_t> public_role_;
  std::vector<machine_shell::OutboundRest> rest_;
  std::vector<machine_shell::OutboundFrame> frames_;
  std::vector<DashboardOutcome> outcomes_;
  std::deque<DashboardRequest> queue_;
  std::optional<Principal> principal_;
  UserDirectory directory_;
  std::unordered_set<std::int64_t> public_grants_;
  std::unordered_set<std::int64_t> my_grants_;
  std::unordered_map<std::uint64_t, DashboardJob> jobs_;
  std::unordered_set<std::int64_t> refetching_;
  std::unordered_set<std::int64_t> shared_warned_;
  std::uint64_t now_ = 0;
  std::uint64_t next_job_ = 1;
  RequestId next_request_ = 1;
  std::uint32_t outstanding_ = 0;
  std::uint32_t generation_ = 0;
  bool restart_ = false;
  bool diff_ = false;
  bool subscribed_ = false;
  bool directory_flag_ = false;
  WorldState state_ = WorldState::NotFetched;
  // A failed world is fetched again with backoff; the queued requests wait
  // through the first failures (a lost answer costs the user nothing) and
  // are answered Unavailable at the kAnswerQueuedAfter-th in a row, so no
  // request waits for ever on a service that does not come back.
  machine_shell::Retry world_retry_{0x7461'7672'696e'6462ull};
};

// Failures in a row of the world fetch after which the queued requests are
// answered Unavailable (the fetch goes on being retried).
inline constexpr std::uint32_t kAnswerQueuedAfter = 3;

// What a failed world fetch leaves missing: the world is fetched whole, and
// what the user misses of it is the dashboards.
inline constexpr std::string_view kWorldMissing = "the dashboards";

// Why a listing reply holds nothing to read, or none when it reads: a body
// that did not parse or is not a list, or a list of which no entry reads
// (each without an id, say). Entries of other asset types read; an empty
// list is a whole answer (a service without dashboards). `doc` is the body
// as read (none when it did not read).
std::optional<std::string> unreadable_listing(const json::Value* doc);

}  // namespace tavrin_dashboard
