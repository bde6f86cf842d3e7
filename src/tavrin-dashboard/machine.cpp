// The dashboard machine: requests and their queue, the world fetch and its
// replies, the tick, session items and the store helpers. The jobs' reply
// steps are in machine_jobs.cpp.
//
// Sections: names; store helpers; requests and the queue; the world; world
// replies; tick; session items.
#include "tavrin-dashboard/machine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "tavrin-dashboard/legacy_layout.hpp"
#include "tavrin/commands.hpp"
#include "tavrin/events.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_dashboard {

namespace ta = tavrin::asset;
using Kind = PersistError::Kind;

// ---- names ------------------------------------------------------------------------

std::string_view debug_name(WorldPiece p) {
  switch (p) {
    case WorldPiece::Me: return "Me";
    case WorldPiece::Roles: return "Roles";
    case WorldPiece::PublicGrants: return "PublicGrants";
    case WorldPiece::MyGrants: return "MyGrants";
    case WorldPiece::Listing: return "Listing";
  }
  // Reached only for a value outside the enumerators. The switch has no default, so a compiler
  // that checks enum switches can point at a piece added without a name.
  return "?";
}

// The wording for a piece in failure messages: on_world_reply and world_grants hand it to
// fail_world, and job_label reuses it for world jobs. debug_name gives the enumerator's spelling
// instead, used when a stale piece is logged.
std::string_view label_of(WorldPiece p) {
  switch (p) {
    case WorldPiece::Me: return "me";
    case WorldPiece::Roles: return "roles";
    case WorldPiece::PublicGrants: return "public grants";
    case WorldPiece::MyGrants: return "my grants";
    case WorldPiece::Listing: return "listing";
  }
  return "?";
}

namespace {
struct JobLabel {
  std::string_view operator()(const job::World& w) const { return label_of(w.piece); }
  std::string_view operator()(const job::List&) const { return "list"; }
  std::string_view operator()(const job::LoadAsset&) const { return "load: asset fetch"; }
  std::string_view operator()(const job::LoadPayload&) const { return "load: payload fetch"; }
  std::string_view operator()(const job::History&) const { return "history"; }
  std::string_view operator()(const job::Create&) const { return "create"; }
  std::string_view operator()(const job::CreateCommit&) const { return "create: v1 commit"; }
  std::string_view operator()(const job::Save&) const { return "save"; }
  std::string_view operator()(const job::SaveProbe&) const { return "save: conflict probe"; }
  std::string_view operator()(const job::RenameDescribe&) const { return "rename/describe"; }
  std::string_view operator()(const job::SetVisibility&) const { return "set_visibility"; }
  std::string_view operator()(const job::Delete&) const { return "delete"; }
  // Overload resolution prefers the exact overloads above, so this template takes the job kinds
  // that have none and gives them an empty label. A job kind added to the variant therefore
  // compiles without a label of its own.
  std::string_view operator()(const auto&) const { return ""; }
};
}  // namespace

std::string_view job_label(const DashboardJob& j) { return std::visit(JobLabel{}, j); }

// ---- store helpers -------------------------------------------------------------------

namespace {

// Clamps a negative time to 0. A bare cast would turn -1 into 18446744073709551615, a time in the
// far future.
std::uint64_t stamp(std::int64_t t) { return t < 0 ? 0 : static_cast<std::uint64_t>(t); }

// Looks up a 64-bit id in a directory keyed by 32 bits. The pointer goes into the map, so it holds
// only while that entry stays in the directory; null means no such user.
const identity_core::User* directory_user(const UserDirectory& dir, std::int64_t id) {
  // Checked before the narrowing cast below, which would otherwise wrap: id 4294967297 would
  // become 1 and name a different user.
  if (id < 0 || id > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) return nullptr;
  const auto it = dir.find(static_cast<std::uint32_t>(id));
  return it == dir.end() ? nullptr : &it->second;
}

// Folds A to Z only, byte by byte and without regard to locale. "Sales" equals "SALES", while
// accented letters in UTF-8 must match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Leaves the method and the body at the defaults of RestRequest; with_body is the one that sets
// them.
auth::RestRequest get(std::string path) {
  auth::RestRequest r;
  r.path = std::move(path);
  return r;
}

// The body is optional because a delete goes through here too, with nullopt.
auth::RestRequest with_body(auth::RestMethod m, std::string path, std::optional<std::string> body) {
  auth::RestRequest r;
  r.method = m;
  r.path = std::move(path);
  r.body = std::move(body);
  return r;
}

}  // namespace

// Keeps the order of the versions given. An author the directory does not know still gets a row,
// with the id as the name: created_by 17 reads "user:17".
std::vector<VersionMeta> version_history(const std::vector<ta::AssetVersion>& versions, const UserDirectory& directory) {
  std::vector<VersionMeta> out;
  out.reserve(versions.size());
  for (const ta::AssetVersion& v : versions) {
    const identity_core::User* u = directory_user(directory, v.created_by);
    out.push_back(VersionMeta{v.version, u ? u->display : fmt::format("user:{}", v.created_by), stamp(v.created_at)});
  }
  return out;
}

std::expected<json::Value, std::string> layout_value(const DefinitionDoc& doc, std::string_view name) {
  return legacy_layout::to_legacy(doc, name);
}

// Returns a copy, not a pointer into the store. The ingest helpers rely on this: they hold the
// entry from before an ingest and compare it with the one after.
std::optional<ta::DashboardAsset> DashboardMachine::entry(std::int64_t asset) const {
  const ta::DashboardAsset* d = kernel_.store().dashboard.get(asset);
  if (!d) return std::nullopt;
  return *d;
}

// The ids of all dashboards in the store, with no check of who may read them; readable() answers
// that for a single dashboard.
std::vector<std::int64_t> DashboardMachine::listing() const { return kernel_.store().dashboard.keys(); }

// Not const, because it records in shared_warned_ which dashboards it has already warned about.
DashboardSummary DashboardMachine::summary(const ta::DashboardAsset& d) {
  DashboardSummary s;
  // The principal's own record comes first, so their dashboards carry the right owner even when
  // the directory lacks them. Next comes the directory, and last a name made from the id.
  if (principal_ && d.created_by == principal_->user_id) {
    s.owner = principal_->email;
    s.owner_name = principal_->display_name;
  } else if (const identity_core::User* u = directory_user(directory_, d.created_by)) {
    s.owner = u->principal.text;
    s.owner_name = u->display;
  } else {
    s.owner = fmt::format("user:{}", d.created_by);
    s.owner_name = fmt::format("user {}", d.created_by);
  }
  s.id = std::to_string(d.id);
  s.name = d.name;
  s.description = d.description;
  s.created = stamp(d.created_at);
  s.updated = stamp(d.last_modified);
  // Takes the last element as the latest version, so it depends on the versions being stored in
  // ascending order. 0 stands for a dashboard without versions.
  s.latest = d.versions.empty() ? 0 : d.versions.back().version;
  bool is_public = public_grants_.contains(d.id);
  const bool mine = principal_ && d.created_by == principal_->user_id;
  // Example: the principal is user 9, dashboard 12 was created by user 7 and is in my_grants_ but
  // not in public_grants_. It is then reported with Organisation visibility. One's own dashboard
  // with such a grant stays Private.
  if (!is_public && !mine && my_grants_.contains(d.id)) {
    // A dashboard shared with the principal under the older model: shown as
    // public (making it private cannot take that grant away).
    is_public = true;
    // insert().second is true only for an id not yet in the set, so repeated summaries of one
    // dashboard do not repeat the warning.
    if (shared_warned_.insert(d.id).second)
      base::log::warn(kMachineLog, "[tavrin-dashboard] dashboard {} ('{}') is shared (legacy) -- surfacing as Public", d.id,
                      base::log_safe(d.name));
  }
  s.visibility = is_public ? dashboard_persist::Visibility::Organisation : dashboard_persist::Visibility::Private;
  return s;
}

// Creation by the principal or a grant in either set is enough. Without a principal the grant sets
// alone decide.
bool DashboardMachine::readable(const ta::DashboardAsset& d) const {
  if (principal_ && principal_->user_id == d.created_by) return true;
  return public_grants_.contains(d.id) || my_grants_.contains(d.id);
}

// Searches the principal's own dashboards only, so the same name under another owner is no
// conflict. Without a principal nothing is found, and the callers then go on to the service. The
// exclude id leaves out the dashboard being renamed, which lets "sales" become "Sales".
std::optional<ta::DashboardAsset> DashboardMachine::find_named(std::string_view name,
                                                               std::optional<std::int64_t> exclude) const {
  if (!principal_) return std::nullopt;
  const ta::DashboardAsset* found = nullptr;
  // for_each has no early exit, so once found is set the later visits return at once and the first
  // match in store order wins. The pointer is good until the copy below, as nothing changes the
  // store in between.
  kernel_.store().dashboard.for_each([&](std::int64_t id, const ta::DashboardAsset& d) {
    if (found || d.created_by != principal_->user_id || (exclude && *exclude == id)) return;
    if (ascii_iequal(d.name, name)) found = &d;
  });
  if (!found) return std::nullopt;
  return *found;
}

// Looks the name up again to report the id and latest version of the dashboard that holds it. When
// the store has no such dashboard, the error carries an empty id and version 0.
PersistError DashboardMachine::name_exists_error(std::string_view name, std::optional<std::int64_t> exclude) const {
  if (auto d = find_named(name, exclude))
    return PersistError::name_exists(std::to_string(d->id), d->versions.empty() ? 0 : d->versions.back().version);
  return PersistError::name_exists(std::string(), 0);
}

// Feeds one document as text and reports whether the given asset changed in the store. The entry
// has to be read before the ingest, as the old state is gone afterwards. Without an asset the
// answer is false, whatever the ingest did.
bool DashboardMachine::ingest_asset_event(std::string_view kind, std::string_view body,
                                          std::optional<std::int64_t> asset) {
  std::optional<ta::DashboardAsset> before;
  if (asset) before = entry(*asset);
  std::vector<kernel::IngestItem> items;
  items.emplace_back(tavrin::Frame{std::string(kind), std::string(body)});
  kernel_.ingest(std::move(items), now_);
  return asset_moved(asset, before);
}

// As ingest_asset_event, but for a body that is already parsed, which spares a second parse.
bool DashboardMachine::ingest_asset_document(std::string_view kind, const json::Value& body,
                                             std::optional<std::int64_t> asset) {
  std::optional<ta::DashboardAsset> before;
  if (asset) before = entry(*asset);
  kernel_.ingest_document(kind, body, now_);
  return asset_moved(asset, before);
}

bool DashboardMachine::asset_moved(std::optional<std::int64_t> asset,
                                   const std::optional<ta::DashboardAsset>& before) const {
  if (!asset) return false;
  const std::optional<ta::DashboardAsset> after = entry(*asset);
  // Absent before and after counts as no change; appearing or vanishing counts as one. Only when
  // both copies exist are their contents compared.
  if (!before && !after) return false;
  if (!before || !after) return true;
  return !(*before == *after);
}

// ---- requests and the queue ---------------------------------------------------------------

RequestId DashboardMachine::list() {
  // The id is handed back at once and the answer comes later as an outcome with the same id. This
  // holds for all request methods below.
  const RequestId id = next_request();
  enqueue(request::List{id});
  return id;
}

// The id is taken before doc_id is parsed, so a malformed id is reported like any other failure,
// through an outcome. In that case the outcome has been pushed before this method returns, and
// nothing is queued or sent.
RequestId DashboardMachine::load(std::string_view doc_id, std::uint32_t pin_kind, std::uint32_t version) {
  const RequestId id = next_request();
  if (const auto asset = parse_doc_id(doc_id)) enqueue(request::Load{id, *asset, pin_kind, version});
  else not_found_at_once(request::Load{id});
  return id;
}

RequestId DashboardMachine::history(std::string_view doc_id) {
  const RequestId id = next_request();
  if (const auto asset = parse_doc_id(doc_id)) enqueue(request::History{id, *asset});
  else not_found_at_once(request::History{id});
  return id;
}

RequestId DashboardMachine::create(std::string name, std::string description, DefinitionDoc doc) {
  const RequestId id = next_request();
  enqueue(request::Create{std::move(name), std::move(description), std::move(doc), id});
  return id;
}

// With a malformed id the document is dropped: the request built for the error carries only the
// request id, which is all that answer_error reads.
RequestId DashboardMachine::save(std::string_view doc_id, DefinitionDoc doc, std::uint32_t base_version) {
  const RequestId id = next_request();
  if (const auto asset = parse_doc_id(doc_id)) enqueue(request::Save{std::move(doc), id, *asset, base_version});
  else not_found_at_once(request::Save{{}, id});
  return id;
}

RequestId DashboardMachine::rename(std::string_view doc_id, std::string name) {
  const RequestId id = next_request();
  if (const auto asset = parse_doc_id(doc_id)) enqueue(request::Rename{std::move(name), id, *asset});
  else not_found_at_once(request::Rename{{}, id});
  return id;
}

RequestId DashboardMachine::describe(std::string_view doc_id, std::string description) {
  const RequestId id = next_request();
  if (const auto asset = parse_doc_id(doc_id)) enqueue(request::Describe{std::move(description), id, *asset});
  else not_found_at_once(request::Describe{{}, id});
  return id;
}

RequestId DashboardMachine::set_visibility(std::string_view doc_id, bool make_public) {
  const RequestId id = next_request();
  if (const auto asset = parse_doc_id(doc_id)) enqueue(request::SetVisibility{id, *asset, make_public});
  else not_found_at_once(request::SetVisibility{id});
  return id;
}

RequestId DashboardMachine::delete_(std::string_view doc_id) {
  const RequestId id = next_request();
  if (const auto asset = parse_doc_id(doc_id)) enqueue(request::Delete{id, *asset});
  else not_found_at_once(request::Delete{id});
  return id;
}

// Goes past the queue, so the answer does not wait for the world to be fetched.
void DashboardMachine::not_found_at_once(const DashboardRequest& r) { answer_error(r, PersistError::of(Kind::NotFound)); }

// Picks the outcome type that belongs to the request type, so a caller waiting for a Loaded never
// gets a Done. A rename, describe, visibility change or delete has no result value and ends in the
// last branch; a new request type with a result needs a branch of its own.
void DashboardMachine::answer_error(const DashboardRequest& r, PersistError e) {
  using O = DashboardOutcome;
  auto err = [&] { return std::unexpected(e); };
  std::visit(
      [&](const auto& q) {
        using T = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<T, request::List>) push_outcome(O{O::Listed{err(), q.id}});
        else if constexpr (std::is_same_v<T, request::Load>) push_outcome(O{O::Loaded{err(), q.id}});
        else if constexpr (std::is_same_v<T, request::History>) push_outcome(O{O::Versions{err(), q.id}});
        else if constexpr (std::is_same_v<T, request::Create>) push_outcome(O{O::Created{err(), q.id}});
        else if constexpr (std::is_same_v<T, request::Save>) push_outcome(O{O::Saved{err(), q.id}});
        else push_outcome(O{O::Done{err(), q.id}});
      },
      r);
}

void DashboardMachine::enqueue(DashboardRequest r) {
  queue_.push_back(std::move(r));
  // The request is queued in every state. With no world it starts a fetch at once, even during a
  // retry wait. During a fetch it stays queued until piece_landed drains the queue or fail_world
  // answers it.
  switch (state_) {
    case WorldState::NotFetched: start_world(); break;
    case WorldState::Ready: drain_requests(); break;
    case WorldState::Fetching: break;
  }
}

// The same number keys the job and travels with the request, and on_rest_reply uses it to find the
// job again. The request is only placed in rest_ here; nothing is sent from this method.
void DashboardMachine::submit_job(DashboardJob j, auth::RestRequest req) {
  const std::uint64_t id = next_job_++;
  jobs_.emplace(id, std::move(j));
  rest_.push_back(machine_shell::OutboundRest{id, std::move(req)});
}

void DashboardMachine::drain_requests() {
  // First in, first out. Each request is taken off the queue before it runs, so it cannot run
  // twice.
  while (!queue_.empty()) {
    DashboardRequest r = std::move(queue_.front());
    queue_.pop_front();
    run_request(std::move(r));
  }
}

// Turns one request into a REST job, or into an error outcome when the store already shows it
// cannot work. It reads the store, the principal and the public role, which is why requests wait
// for the world to be Ready.
void DashboardMachine::run_request(DashboardRequest r) {
  using O = DashboardOutcome;
  if (auto* q = std::get_if<request::List>(&r)) {
    const std::string_view types[] = {"DASHBOARD"};
    auth::RestRequest req = get(std::string(ta::assets_path()));
    req.query = ta::filter_query(types);
    submit_job(job::List{q->id}, std::move(req));
  } else if (auto* q = std::get_if<request::Load>(&r)) {
    submit_job(job::LoadAsset{q->id, q->asset, q->pin_kind, q->version}, get(ta::asset_path(q->asset)));
  } else if (auto* q = std::get_if<request::History>(&r)) {
    submit_job(job::History{q->id, q->asset}, get(ta::asset_path(q->asset)));
  } else if (auto* q = std::get_if<request::Create>(&r)) {
    // Checked against the store before anything is sent, so a taken name costs no round trip.
    if (find_named(q->name, std::nullopt)) {
      push_outcome(O{O::Created{std::unexpected(name_exists_error(q->name, std::nullopt)), q->id}});
      return;
    }
    auto layout = layout_value(q->doc, q->name);
    if (!layout) {
      base::log::warn(kMachineLog, "[tavrin-dashboard] create: document did not re-encode: {}", layout.error());
      push_outcome(O{O::Created{std::unexpected(PersistError::of(Kind::FormatError)), q->id}});
      return;
    }
    // The name is copied into the job, not moved: the body in the other argument reads it too, and
    // the order in which arguments are evaluated is unspecified.
    submit_job(job::Create{q->name, q->id}, with_body(auth::RestMethod::Post, std::string(ta::assets_path()),
                                                      ta::create_dashboard_body(q->name, q->description, *layout)));
  } else if (auto* q = std::get_if<request::Save>(&r)) {
    // A save request carries no name, but the layout needs one, so it comes from the stored entry.
    // A dashboard the store does not hold is answered NotFound without asking the service.
    const auto stored = entry(q->asset);
    if (!stored) {
      push_outcome(O{O::Saved{std::unexpected(PersistError::of(Kind::NotFound)), q->id}});
      return;
    }
    auto layout = layout_value(q->doc, stored->name);
    if (!layout) {
      base::log::warn(kMachineLog, "[tavrin-dashboard] save: document did not re-encode: {}", layout.error());
      push_outcome(O{O::Saved{std::unexpected(PersistError::of(Kind::FormatError)), q->id}});
      return;
    }
    submit_job(job::Save{q->id, q->asset}, with_body(auth::RestMethod::Post, ta::save_version_path(q->asset),
                                                     ta::save_dashboard_body(q->base_version, *layout)));
  } else if (auto* q = std::get_if<request::Rename>(&r)) {
    // The dashboard itself is excluded, so a rename that only changes the case of its own name is
    // let through.
    if (find_named(q->name, q->asset)) {
      push_outcome(O{O::Done{std::unexpected(name_exists_error(q->name, q->asset)), q->id}});
      return;
    }
    submit_job(job::RenameDescribe{q->name, q->id, q->asset},
               with_body(auth::RestMethod::Put, ta::asset_path(q->asset), ta::rename_body(q->name, std::nullopt)));
  } else if (auto* q = std::get_if<request::Describe>(&r)) {
    // Shares its job type with rename. The empty first field marks the job as a describe, and the
    // body leaves the name unset.
    submit_job(job::RenameDescribe{std::nullopt, q->id, q->asset},
               with_body(auth::RestMethod::Put, ta::asset_path(q->asset), ta::rename_body(std::nullopt, q->description)));
  } else if (auto* q = std::get_if<request::SetVisibility>(&r)) {
    // Visibility is changed by patching the public role, not the dashboard: the asset is added to
    // the role or removed from it. Without a known role id there is no path to send the patch to.
    if (!public_role_) {
      base::log::warn(kMachineLog,
                      "[tavrin-dashboard] set_visibility: no PUBLIC ACCESS role known, so no dashboard can be made "
                      "public or private");
      push_outcome(O{O::Done{std::unexpected(PersistError::of(Kind::Unavailable)), q->id}});
      return;
    }
    submit_job(job::SetVisibility{q->id, q->asset, q->make_public},
               with_body(auth::RestMethod::Patch, ta::role_path(*public_role_),
                         ta::dashboard_visibility_patch(q->asset, q->make_public ? ta::PatchOp::Add : ta::PatchOp::Remove)));
  } else if (auto* q = std::get_if<request::Delete>(&r)) {
    submit_job(job::Delete{q->id, q->asset}, with_body(auth::RestMethod::Delete, ta::asset_path(q->asset), std::nullopt));
  }
}

// ---- the world --------------------------------------------------------------------------

void DashboardMachine::start_world() {
  // Only one fetch runs at a time. A call during a fetch, such as a second sign-in, is remembered
  // in restart_, and piece_landed starts the new fetch when this one is whole. Several such calls
  // lead to one restart.
  if (state_ == WorldState::Fetching) {
    restart_ = true;
    return;
  }
  // Whatever starts a fetch (a request, a sign-in, the retry) ends a wait.
  world_retry_.cancel();
  // Must be read before state_ is overwritten on the next line. A fetch that starts from Ready has
  // an older world to compare with, so world_grants and world_listing push what changed; otherwise
  // they only fill in the data.
  diff_ = state_ == WorldState::Ready;
  state_ = WorldState::Fetching;
  outstanding_ = 0;
  // Marks the replies of earlier fetches as stale. If fetch 4 fails while its listing is still
  // open and the retry is fetch 5, the late listing carries 4 and on_world_reply drops it.
  ++generation_;
  const std::string_view types[] = {"DASHBOARD"};
  auth::RestRequest listing = get(std::string(ta::assets_path()));
  listing.query = ta::filter_query(types);
  // Public grants are not asked for here, because their path needs the role id that the Roles
  // reply brings; world_roles submits that piece.
  const std::pair<WorldPiece, auth::RestRequest> pieces[] = {
      {WorldPiece::Me, get(ta::user_path(0))},
      {WorldPiece::Roles, get(std::string(ta::roles_path()))},
      {WorldPiece::MyGrants, get(ta::user_grant_path(0))},
      {WorldPiece::Listing, std::move(listing)},
  };
  for (const auto& [piece, req] : pieces) {
    ++outstanding_;
    submit_job(job::World{generation_, piece}, req);
  }
}

// Each piece that read well ends here, after its data has been stored. The last one makes the
// world Ready and releases the queued requests.
void DashboardMachine::piece_landed() {
  const std::uint32_t before = outstanding_;
  if (outstanding_ > 0) --outstanding_;
  // The world is whole when the count was 1 before this piece. The state test covers a fetch that
  // has already failed: its remaining pieces still count down, but must not declare the world
  // Ready.
  if (before > 1 || state_ != WorldState::Fetching) return;
  state_ = WorldState::Ready;
  world_retry_.clear();
  base::log::info(kMachineLog, "[tavrin-dashboard] world ready ({} dashboards)", kernel_.store().dashboard.size());
  // Runs before the restart below, so requests that waited through this fetch are not held up by a
  // second one. The restart then begins from Ready and pushes changes.
  drain_requests();
  if (restart_) {
    restart_ = false;
    start_world();
  }
}

std::vector<std::string> DashboardMachine::missing() const {
  // A failure in a row not yet followed by a whole fetch: the world waits
  // for (or is in) its next try.
  if (world_retry_.failures() == 0) return {};
  return {std::string(kWorldMissing)};
}

// Ends the running fetch and sets the time of the next. Pieces that landed before the failure keep
// what they wrote to the store, the grants or the principal; only the fetch as a whole is
// repeated.
void DashboardMachine::fail_world(std::string_view label, const std::string& reason) {
  if (state_ != WorldState::Fetching) {
    // A second piece of a fetch that already failed: its retry is set.
    base::log::warn(kMachineLog, "[tavrin-dashboard] world fetch failed at {}: {}", label, base::log_safe(reason));
    return;
  }
  // Clamped because now_ is unsigned: a value above the signed maximum would turn negative in the
  // cast and upset the retry's arithmetic.
  const auto now = static_cast<std::int64_t>(std::min<std::uint64_t>(now_, std::numeric_limits<std::int64_t>::max()));
  const std::int64_t due = world_retry_.failed(now);
  base::log::warn(kMachineLog, "[tavrin-dashboard] world fetch failed at {}: {} -- trying again in {} ms", label,
                  base::log_safe(reason), due - now);
  // From NotFetched either the tick's retry or the next request can start a fetch. A pending
  // restart is dropped, since that next fetch starts from the beginning anyway.
  state_ = WorldState::NotFetched;
  restart_ = false;
  // Below the limit the requests stay queued and may still be served by the retry. From the limit
  // on, each failure answers what is queued with Unavailable, so callers do not wait for as long
  // as the service is down.
  if (world_retry_.failures() < kAnswerQueuedAfter) return;
  std::deque<DashboardRequest> waiting = std::exchange(queue_, {});
  for (const DashboardRequest& r : waiting) answer_error(r, PersistError::of(Kind::Unavailable));
}

// ---- world replies ----------------------------------------------------------------------

void DashboardMachine::on_rest_reply(std::uint64_t local_id, const auth::RestOutcome& reply) {
  const auto it = jobs_.find(local_id);
  if (it == jobs_.end()) {
    base::log::warn(kMachineLog, "[tavrin-dashboard] reply for unknown local id {}; dropped", local_id);
    return;
  }
  // The job is moved out and erased before its handler runs. Handlers may submit new jobs, which
  // changes jobs_ and could invalidate the iterator, and a finished job must not count in
  // has_job_of. A second reply with the same id finds nothing and is dropped.
  DashboardJob j = std::move(it->second);
  jobs_.erase(it);
  if (const auto* w = std::get_if<job::World>(&j)) {
    on_world_reply(*w, reply);
    return;
  }
  finish_job(std::move(j), reply);
}

void DashboardMachine::on_world_reply(const job::World& w, const auth::RestOutcome& reply) {
  // Tested before success, so that a late failure of an older fetch cannot fail the current one.
  if (w.generation != generation_) {
    base::log::info(kMachineLog, "[tavrin-dashboard] stale world piece {} (gen {}); dropped", debug_name(w.piece),
                    w.generation);
    return;
  }
  if (!succeeded(reply)) {
    fail_world(label_of(w.piece), failure_reason(reply));
    return;
  }
  const auto& r = std::get<auth::outcome::Reply>(reply);
  switch (w.piece) {
    case WorldPiece::Me: world_me(r, reply); break;
    case WorldPiece::Roles: world_roles(r); break;
    case WorldPiece::PublicGrants:
    case WorldPiece::MyGrants: world_grants(w.piece, r); break;
    case WorldPiece::Listing: world_listing(r); break;
  }
}

// Sets the principal from the identity reply. The whole outcome is passed along only because
// failure_reason needs it when the body does not parse.
void DashboardMachine::world_me(const auth::outcome::Reply& r, const auth::RestOutcome& whole) {
  auto doc = json::parse(r.body);
  if (!doc) {
    // The reader's error and the body's length; the body is a person's
    // record and stays out of the log.
    fail_world("me", fmt::format("{}: {}", failure_reason(whole), doc.error().display()));
    return;
  }
  std::int64_t id = 0;
  // Back to 0 on failure, the value the check below takes as a missing id.
  if (!ta::integer_of(doc->get("id"), id)) id = 0;
  const json::Value* e = doc->get("email");
  std::string email = e && e->is_string() ? e->as_string() : std::string();
  std::string display;
  const json::Value* dn = doc->get("displayName");
  const json::Value* n = doc->get("name");
  // An empty string counts as missing. With displayName "" and name "Ops" the result is "Ops";
  // with neither, the email is shown.
  if (dn && dn->is_string() && !dn->as_string().empty()) display = dn->as_string();
  else if (n && n->is_string() && !n->as_string().empty()) display = n->as_string();
  else display = email;
  // Both are needed: the id decides which dashboards are the principal's own, and the email is
  // shown as their owner.
  if (id == 0 || email.empty()) {
    fail_world("me", "identity reply without id/email");
    return;
  }
  principal_ = Principal{std::move(email), std::move(display), id};
  piece_landed();
}

void DashboardMachine::world_roles(const auth::outcome::Reply& r) {
  auto role = ta::public_access_role_id(r.body);
  if (!role) {
    fail_world("roles", role.error());
    return;
  }
  // Two layers: the outer one says whether the body could be read, the inner one whether it holds
  // the role. A missing role is no failure; the world can become Ready without it.
  if (*role) {
    public_role_ = **role;
    // Counted before piece_landed below. If Roles is the last open piece, the count goes from 1 to
    // 2 and back to 1, so the world waits for the public grants. Without this step it would become
    // Ready without them.
    ++outstanding_;
    submit_job(job::World{generation_, WorldPiece::PublicGrants}, get(ta::role_grant_path(**role)));
  } else {
    base::log::warn(kMachineLog, "[tavrin-dashboard] no PUBLIC ACCESS role on this server; visibility is Private-only");
  }
  piece_landed();
}

void DashboardMachine::world_grants(WorldPiece piece, const auth::outcome::Reply& r) {
  auto ids = ta::dashboard_read_ids(r.body);
  if (!ids) {
    fail_world(label_of(piece), ids.error());
    return;
  }
  auto& set = piece == WorldPiece::PublicGrants ? public_grants_ : my_grants_;
  // Pushes the ids that are in just one of the two sets. From {3, 5} to {5, 8} that is 3 and 8,
  // but not 5. This has to happen before the old set is replaced below.
  if (diff_) {
    for (std::int64_t id : set)
      if (!ids->contains(id)) push_changed(id);
    for (std::int64_t id : *ids)
      if (!set.contains(id)) push_changed(id);
  }
  set = std::move(*ids);
  piece_landed();
}

// Returns the reason a listing cannot be used, or nullopt when it can. An empty array is valid and
// means no assets. One entry that decodes is enough: of three entries two may be malformed, but
// with all three malformed the listing is refused.
std::optional<std::string> unreadable_listing(const json::Value* doc) {
  if (doc == nullptr) return std::string("listing body did not parse");
  if (!doc->is_array()) return std::string("listing body is not a JSON array");
  const json::Array& entries = doc->as_array();
  if (entries.empty()) return std::nullopt;
  // An asset of another type, or a dashboard without versions, decodes too, so a listing without a
  // single committed dashboard can still pass.
  for (const json::Value& e : entries)
    if (ta::decode_dashboard_asset(e)) return std::nullopt;
  return fmt::format("none of the listing's {} entries is readable", entries.size());
}

void DashboardMachine::world_listing(const auth::outcome::Reply& r) {
  // Read once: the store and the summary line take the same document (a
  // body that does not read goes in as text, for the store's own word on it).
  const auto doc = json::parse(r.body);
  // A listing of which nothing reads is a failed piece, fetched again with
  // the world's backoff: taken as whole, it would stand for a service
  // without dashboards and nothing would ask again.
  if (auto why = unreadable_listing(doc ? &*doc : nullptr)) {
    // Logged here as well, because the failure returns before the summary at the end is reached.
    if (base::log::enabled(base::log::Level::Info, kMachineLog)) log_listing_summary(doc ? &*doc : nullptr, r.body);
    fail_world("listing", *why);
    return;
  }
  const auto ingest = [&] {
    if (doc) ingest_asset_document("tavrin:AssetList", *doc, std::nullopt);
    else ingest_asset_event("tavrin:AssetList", r.body, std::nullopt);
  };
  if (diff_) {
    // Whole copies, since the ingest replaces entries in place and the comparison afterwards needs
    // the old contents.
    std::unordered_map<std::int64_t, ta::DashboardAsset> before;
    kernel_.store().dashboard.for_each([&](std::int64_t id, const ta::DashboardAsset& d) { before.emplace(id, d); });
    ingest();
    std::vector<std::int64_t> changed;
    const auto& slot = kernel_.store().dashboard;
    slot.for_each([&](std::int64_t id, const ta::DashboardAsset& d) {
      const auto it = before.find(id);
      // New or altered entries are gathered here, vanished ones in the loop below. With 1, 2 and 3
      // before, and an altered 2, the same 3 and a new 4 after, the pushed ids are 1, 2 and 4.
      if (it == before.end() || !(it->second == d)) changed.push_back(id);
    });
    for (const auto& [id, d] : before)
      if (!slot.get(id)) changed.push_back(id);
    // Puts the notices in ascending order, whatever order the store and the hash map were walked
    // in; unique needs the sorted input.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (std::int64_t id : changed) push_changed(id);
  } else {
    ingest();
  }
  if (base::log::enabled(base::log::Level::Info, kMachineLog)) log_listing_summary(doc ? &*doc : nullptr, r.body);
  piece_landed();
}

// Decodes the entries only to count them and stores nothing. That is work on the whole listing, so
// both callers first ask whether the log level is enabled.
void DashboardMachine::log_listing_summary(const json::Value* doc, std::string_view body) const {
  if (!doc || !doc->is_array()) {
    base::log::info(kMachineLog, "[tavrin-dashboard] listing body is not a JSON array ({} bytes)", body.size());
    return;
  }
  std::size_t committed = 0, uncommitted = 0, bad = 0;
  // An ordered map, so the same listing gives the same log line each time.
  std::map<std::string, std::size_t> others;
  for (const json::Value& e : doc->as_array()) {
    auto reading = ta::decode_dashboard_asset(e);
    if (!reading) ++bad;
    else if (std::holds_alternative<ta::DashboardAsset>(*reading)) ++committed;
    else if (std::holds_alternative<ta::NoVersions>(*reading)) ++uncommitted;
    else ++others[std::get<ta::NotDashboard>(*reading).type];
  }
  std::string map = "{";
  bool first = true;
  for (const auto& [type, n] : others) {
    if (!first) map += ", ";
    first = false;
    map += base::debug_quote(type) + ": " + std::to_string(n);
  }
  map += "}";
  std::string line = fmt::format("listing: {} asset(s) -> {} committed dashboard(s), {} uncommitted, {} malformed; other types: {}",
                                 doc->as_array().size(), committed, uncommitted, bad, map);
  // With no committed dashboard the line also describes the shape of the first entry, which helps
  // to tell an account without dashboards from a changed format.
  if (committed == 0) {
    const auto& a = doc->as_array();
    // The first entry's member names, not its values (names and owners are
    // the service's data, not this log's).
    line += "; first entry: ";
    if (a.empty()) {
      line += "(none)";
    } else if (!a.front().is_object()) {
      line += "not an object";
    } else {
      std::vector<std::string> names;
      for (const json::Member& m : a.front().as_object()) names.push_back(base::log_safe(m.key, 40));
      line += "members " + base::debug_list(names);
    }
  }
  base::log::info(kMachineLog, "[tavrin-dashboard] {}", line);
}

// ---- tick ----------------------------------------------------------------------------------

void DashboardMachine::tick(std::int64_t now_ms) {
  // Comes first, as the ingest, the issued commands and fail_world all take their time from now_.
  set_now(now_ms);
  // An empty ingest runs the pending commands' time-outs.
  kernel_.ingest({}, now_);
  // The channels can be asked for only once the kernel is ready, which may take several ticks.
  // subscribed_ keeps later ticks from asking again.
  if (kernel_.ready() && !subscribed_) {
    const auto n = static_cast<std::int64_t>(std::min<std::uint64_t>(now_, std::numeric_limits<std::int64_t>::max()));
    kernel_.issue(tavrin::commands::subscribe_channel("asset", n), now_);
    kernel_.issue(tavrin::commands::subscribe_channel("admin", n), now_);
    subscribed_ = true;
  }
  // Collected after the ingest and the issue calls, so frames that those queued go out in this
  // tick and not the next.
  for (tavrin::Frame& f : kernel_.take_outbound())
    frames_.push_back(machine_shell::OutboundFrame{std::move(f.type), std::move(f.body)});
  for (const kernel::CommandOutcome& c : kernel_.take_outcomes()) {
    // A successful command needs no action here; the other outcomes are only logged, not retried.
    if (std::holds_alternative<kernel::ReplyOk>(c.reply)) continue;
    base::log::warn(kMachineLog, "[tavrin-dashboard] command '{}' outcome {}", c.verb,
                    std::holds_alternative<kernel::TimedOut>(c.reply) ? "TimedOut" : "Unavailable");
  }
  if (state_ == WorldState::Ready) drain_requests();
  // A failed world is fetched again when its wait is over; a fetch under
  // way (a sign-in's) has already ended the wait.
  if (state_ == WorldState::NotFetched && world_retry_.take(now_ms)) {
    // The count holds the failures so far, so after two of them this reads attempt 3.
    base::log::info(kMachineLog, "[tavrin-dashboard] fetching the world again (attempt {})", world_retry_.failures() + 1);
    start_world();
  }
}

// ---- session items --------------------------------------------------------------------------

void DashboardMachine::feed(kernel::IngestItem item) {
  // The kernel takes items in batches; this wraps a single one. It is stamped with now_, the time
  // last set, not with a fresh clock reading.
  std::vector<kernel::IngestItem> items;
  items.push_back(std::move(item));
  kernel_.ingest(std::move(items), now_);
}

void DashboardMachine::on_event(const machine_shell::SessionItem& item) {
  if (std::holds_alternative<auth::event::Disconnected>(item) || std::holds_alternative<auth::event::Reconnecting>(item)) {
    // Only the kernel hears of the break. The world state and the queue stay as they are, and the
    // next sign-in fetches the world again.
    feed(kernel::Break{});
    return;
  }
  if (const auto* a = std::get_if<auth::event::Authenticated>(&item)) {
    feed(kernel::Registered{a->user_email, a->server_version});
    directory_flag_ = true;
    // After a reconnect the world is usually Ready, so this fetch pushes what changed while the
    // session was away. If a fetch is already running, it leads to a restart.
    start_world();
    return;
  }
  // Takes for granted that what is left is a Message; std::get throws on another alternative. A
  // new kind of session item needs its own branch above.
  const auto& m = std::get<auth::event::Message>(item).message;
  if (!std::holds_alternative<auth::session::Other>(m.body)) return;  // the session's own answers
  if (m.type_id == "ServerHeartbeat") return;
  // The notification is decoded once here, from the session's reading, for
  // this machine's own checks and for the kernel; an asset frame goes on
  // with the session's reading.
  std::optional<tavrin::DecodeOutcome> event;
  if (m.type_id == "EventNotificationDTO") {
    // decoded refers to the value inside event, and so do the pointers taken from it below. They
    // hold until event is moved into the kernel's frame at the end.
    const tavrin::DecodeOutcome& decoded = event.emplace(tavrin::decode_event(m.type_id, m.text, m.document.get()));
    if (const auto* d = std::get_if<tavrin::Decoded>(&decoded)) {
      if (const auto* auth_event = std::get_if<tavrin::AuthWire>(&d->event.payload)) {
        // Any auth event may mean changed grants, so they are fetched again without looking at its
        // type; presence changes are left out only for the directory.
        refresh_grants();
        // Presence changes name no one new: the directory stays as it is.
        const std::string& t = auth_event->auth_event_type;
        if (t != "USER_ONLINE" && t != "USER_OFFLINE") directory_flag_ = true;
      } else if (const auto* asset = std::get_if<tavrin::AssetEvent>(&d->event.payload)) {
        if (asset->asset_type == "DASHBOARD" && asset->id) {
          // A removed dashboard has nothing left to fetch, so the change is announced directly.
          // For other verbs the asset is fetched by its id, as the event is used here only for its
          // id and type.
          if (asset->verb == tavrin::Verb::Remove) push_changed(*asset->id);
          else refetch_asset(*asset->id);
        }
      }
    }
  }
  feed(kernel::ReadFrame{tavrin::Frame{m.type_id, m.text}, m.document, std::move(event)});
}

void DashboardMachine::refetch_asset(std::int64_t asset) {
  // While an id is in refetching_, further events for it start no new fetch: three quick saves of
  // dashboard 5 send one request. The id has to leave the set when the refetch ends, or later
  // events for that dashboard would be ignored.
  if (!refetching_.insert(asset).second) return;
  submit_job(job::EventRefetch{asset}, get(ta::asset_path(asset)));
}

// The index is the job type's position in the DashboardJob variant. jobs_ holds only jobs still
// without a reply, since on_rest_reply erases each one before handling it.
bool DashboardMachine::has_job_of(std::size_t index) const {
  for (const auto& [id, j] : jobs_)
    if (j.index() == index) return true;
  return false;
}

// Keeps at most one refresh of each kind open, so a burst of auth events does not become a burst
// of requests. The public grants are left out while no public role is known, as their path needs
// its id.
void DashboardMachine::refresh_grants() {
  constexpr std::size_t kPublic = 17;  // job::PublicGrantsRefresh
  constexpr std::size_t kMine = 18;    // job::MyGrantsRefresh
  // Ties the two positions to their types. If the variant is reordered, the build stops here;
  // otherwise has_job_of would quietly look for the wrong kind of job.
  static_assert(std::is_same_v<std::variant_alternative_t<kPublic, DashboardJob>, job::PublicGrantsRefresh>);
  static_assert(std::is_same_v<std::variant_alternative_t<kMine, DashboardJob>, job::MyGrantsRefresh>);
  if (public_role_ && !has_job_of(kPublic)) submit_job(job::PublicGrantsRefresh{}, get(ta::role_grant_path(*public_role_)));
  if (!has_job_of(kMine)) submit_job(job::MyGrantsRefresh{}, get(ta::user_grant_path(0)));
}

}  // namespace tavrin_dashboard
