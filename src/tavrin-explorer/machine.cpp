// Index: pure helpers (failures, asset replies, payload checks, editor text);
// construction and snapshot; the world fetch, parking and retry; the world
// replies and the node map; History and Read.
#include "tavrin-explorer/machine.hpp"

#include "auth/reply_text.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "identity-core/principal.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_explorer {

namespace {


// The nine library types, in the order of the complete listing filter.
constexpr std::string_view kLibraryTypes[] = {"AGENT",    "SPECIALIST",  "ROLE",       "SKILL",      "PROMPT",
                                              "SESSION_CONFIGURATION", "TEMPLATE", "RECORD_SPEC", "DATA_SCHEMA"};

// Null for anything but a text reply with a 2xx status; a `Binary` outcome gives null even at 200.
// The pointer aims into `reply` and lives as long as it does.
const auth::outcome::Reply* ok_text(const auth::RestOutcome& reply) {
  const auto* r = std::get_if<auth::outcome::Reply>(&reply);
  return r && r->status >= 200 && r->status <= 299 ? r : nullptr;
}

auth::RestRequest get(std::string path) {
  auth::RestRequest r;
  r.path = std::move(path);
  return r;
}

auth::RestRequest payload_request(const std::string& payload_uri) {
  return get(std::string(tavrin::asset::asset_payload_path())).add_query("payloadURI", payload_uri);
}

// The last version is the head, which relies on the record's versions being in ascending order. A
// record without versions gives 0, so callers that must tell the two apart also check for
// emptiness.
std::uint32_t head_of(const tavrin::asset::AssetRecord& a) { return a.versions.empty() ? 0 : a.versions.back().version; }

}  // namespace

// ---- pure helpers ----------------------------------------------------------------

std::string debug_text(const ExplorerError& e) {
  if (const auto* c = std::get_if<error::Conflict>(&e)) return fmt::format("Conflict {{ latest: {} }}", c->latest);
  if (std::holds_alternative<error::NotFound>(e)) return "NotFound";
  return "Unavailable";
}

std::string describe_failure(const auth::RestOutcome& reply) { return auth::failure_text(reply); }

// A 404 in either reply form becomes NotFound without a log line, because callers treat it as news
// about the asset. Everything else is logged and becomes Unavailable.
ExplorerError classify_failure(const auth::RestOutcome& reply) {
  const auto* r = std::get_if<auth::outcome::Reply>(&reply);
  const auto* b = std::get_if<auth::outcome::Binary>(&reply);
  if ((r && r->status == 404) || (b && b->status == 404)) return error::NotFound{};
  base::log::warn(kMachineLog, "{} exchange failed: {}", kTag, base::log_safe(describe_failure(reply), 1024));
  return error::Unavailable{};
}

// Succeeds only for a 2xx text reply that is JSON and decodes as an asset. `reading` is optional
// and is set on success alone; it lets the caller feed the same parsed value to the store instead
// of parsing the body again.
std::expected<tavrin::asset::AssetRecord, ExplorerError> decode_asset_reply(
    const auth::RestOutcome& reply, std::shared_ptr<const json::Value>* reading) {
  if (const auto* r = ok_text(reply)) {
    if (auto parsed = json::parse(r->body)) {
      auto asset = tavrin::asset::decode_asset(*parsed);
      if (asset) {
        if (reading) *reading = std::make_shared<const json::Value>(std::move(*parsed));
        return std::move(*asset);
      }
      base::log::warn(kMachineLog, "{} asset reply did not parse: {}", kTag, base::log_safe(asset.error()));
      return std::unexpected(ExplorerError(error::Unavailable{}));
    }
  }
  // A 2xx body that is not JSON also ends here; its status is not 404, so it comes out as
  // Unavailable.
  return std::unexpected(classify_failure(reply));
}

// Returns the problem as text, and nothing when the payload carries the expected type. A
// `payloadType` that is no string counts as absent.
std::optional<std::string> check_payload_type(const json::Value& payload, std::string_view expected) {
  const json::Value* t = payload.get("payloadType");
  const std::string* s = t ? t->if_string() : nullptr;
  if (!s) return std::string("payload without payloadType");
  if (*s != expected) return fmt::format("payloadType '{}' is not {}", *s, expected);
  return std::nullopt;
}

namespace {

// Pretty JSON whose continuation lines are shifted right by `indent` spaces.
std::string shifted_pretty(const json::Value& v, std::string_view indent) {
  const std::string text = json::to_pretty_text(v);
  std::string out;
  out.reserve(text.size() + 64);
  for (char c : text) {
    out += c;
    // The first line gets no indent because the caller writes it right after the key. JSON escapes
    // line breaks inside strings, so only layout breaks are shifted and no value changes.
    if (c == '\n') out += indent;
  }
  return out;
}

// Writes the members in a fixed order: summary, shape, projections, then the rest as the payload
// has them. `payloadType` is left out. A missing summary or shape shows as null, and missing or
// null projections show as an empty array, so these three keys are there for any payload.
std::string record_spec_text(const json::Object& o) {
  const json::Value null_value;
  const json::Value empty_array{json::Array{}};
  std::vector<std::pair<std::string_view, const json::Value*>> entries;
  const json::Value* summary = o.find("summary");
  const json::Value* shape = o.find("shape");
  const json::Value* projections = o.find("projections");
  entries.emplace_back("summary", summary ? summary : &null_value);
  entries.emplace_back("shape", shape ? shape : &null_value);
  entries.emplace_back("projections", projections && !projections->is_null() ? projections : &empty_array);
  for (const json::Member& m : o) {
    if (m.key == "summary" || m.key == "shape" || m.key == "projections" || m.key == "payloadType") continue;
    entries.emplace_back(m.key, &m.value);
  }
  std::string out = "{\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ",\n";
    out += "  ";
    json::write_string(out, entries[i].first);
    out += ": ";
    out += shifted_pretty(*entries[i].second, "  ");
  }
  out += "\n}";
  return out;
}

}  // namespace

// The savable kinds give their text member exactly as stored, and nothing when it is missing or no
// string. The other kinds give JSON text, so they have a result whatever their shape.
std::optional<std::string> editor_text(std::string_view type, const json::Value& payload) {
  if (const std::optional<std::string_view> key = text_key(type)) {
    const json::Value* v = payload.get(*key);
    if (const std::string* s = v ? v->if_string() : nullptr) return *s;
    base::log::warn(kMachineLog, "{} {} payload without '{}'", kTag, base::log_safe(type), *key);
    return std::nullopt;
  }
  if (type == "RECORD_SPEC" && payload.is_object()) return record_spec_text(payload.as_object());
  return json::to_pretty_text(payload);
}

// ---- construction and snapshot -------------------------------------------------------

ExplorerMachine::ExplorerMachine() = default;

// Until the first world lands the node map cannot tell what exists, so every id passes except
// those starting with "tool/". Once ready, the map alone decides; it holds listed assets.
bool ExplorerSnapshot::serves_node(std::string_view node_id) const {
  if (!ready) return !(node_id.size() >= 5 && node_id.starts_with("tool/"));
  return nodes.find(std::string(node_id)) != nodes.end();
}

ExplorerSnapshot ExplorerMachine::snapshot() const {
  ExplorerSnapshot s;
  // `me` pairs the identity with a name to show, and the identity stands in for the name until the
  // directory has matched it.
  if (identity_) s.me.emplace(*identity_, display_name_ ? *display_name_ : *identity_);
  s.nodes = node_map_;
  s.node_of_asset = node_of_asset_;
  // Keys carry the same "tool/" prefix that `serves_node` tests. When two rows share a name, the
  // later one's details win.
  for (const ToolRow& row : catalogue_) s.tools.insert_or_assign("tool/" + row.name, tool_details(row));
  s.missing = missing_parts();
  s.ready = world_state_ == WorldState::Ready;
  return s;
}

std::vector<std::string> ExplorerMachine::missing_parts() const {
  std::vector<std::string> out;
  if (part_retry_.missing(WorldPart::Directory)) out.emplace_back("the user directory");
  if (part_retry_.missing(WorldPart::Catalogue)) out.emplace_back("the tool catalogue");
  if (part_retry_.missing(WorldPart::Grants)) out.emplace_back("the asset permissions");
  if (const std::size_t n = payload_retry_.missing_keys().size(); n > 0) {
    out.push_back(n == 1 ? std::string("the contents of 1 asset") : fmt::format("the contents of {} assets", n));
  }
  return out;
}

// Empties the publication slots into at most one batch, and returns no batch when nothing changed,
// so an idle pump publishes nothing.
std::vector<ExplorerPublish> ExplorerMachine::take_side() {
  std::vector<ExplorerPublish> out;
  ExplorerPublish p;
  p.model = std::exchange(model_, std::nullopt);
  p.world_failure = std::exchange(world_failure_, std::nullopt);
  p.notice = std::exchange(notice_, std::nullopt);
  // A model brings a snapshot along even at an unchanged generation, so whoever takes the graph
  // finds lookups that match it. Otherwise the snapshot is rebuilt only when something bumped
  // `generation_`; code that changes snapshot data without a bump stays invisible to readers.
  if (generation_ != published_generation_ || p.model) {
    p.snapshot = std::make_shared<const ExplorerSnapshot>(snapshot());
    published_generation_ = generation_;
  }
  if (p.model || p.world_failure || p.notice || p.snapshot) out.push_back(std::move(p));
  return out;
}

// A dirty model counts as work only in Ready. During a fetch the open requests count instead, and
// after a failed one the retry deadline takes over, so the flag alone does not keep the machine
// busy.
bool ExplorerMachine::pending() const {
  return !pending_.empty() || !answers_.empty() || (model_dirty_ && world_state_ == WorldState::Ready);
}

std::optional<std::int64_t> ExplorerMachine::next_deadline() const {
  std::optional<std::int64_t> due = kernel_.pending().next_deadline();
  const auto earliest = [&](std::int64_t t) { due = due ? std::min(*due, t) : t; };
  // Without a retry deadline the value is 0, the earliest time there is: an enabled machine that
  // has not fetched yet is due at once, not never.
  if (world_state_ == WorldState::Idle && enabled_) earliest(world_retry_.deadline().value_or(0));
  if (world_state_ == WorldState::Ready && enabled_) {
    if (const auto d = machine_shell::earliest(part_retry_.deadline(), payload_retry_.deadline())) earliest(*d);
  }
  // Each running save adds its own timeout, so a save that gets no reply still wakes the machine.
  for (const auto& [id, started] : saves_started_) earliest(started + kSaveTimeoutMs);
  return due;
}

// ---- the world fetch -------------------------------------------------------------------

void ExplorerMachine::send(ExplorerPurpose purpose, auth::RestRequest request) {
  const std::uint64_t id = ++next_local_id_;
  pending_.insert_or_assign(id, std::move(purpose));
  outbound_requests_.push_back(machine_shell::OutboundRest{id, std::move(request)});
}

void ExplorerMachine::request_listing() {
  auth::RestRequest r = get(std::string(tavrin::asset::assets_path()));
  // The span takes the first 8 or all 9 types, so the degraded filter drops the last, DATA_SCHEMA.
  // The order of `kLibraryTypes` therefore matters: a type the service may not know belongs at the
  // end. The purpose records which filter was sent.
  r.query = tavrin::asset::filter_query(std::span(kLibraryTypes, degraded_filter_ ? 8 : 9));
  send(purpose::Listing{epoch_, !degraded_filter_}, std::move(r));
}

void ExplorerMachine::fetch_world() {
  if (!enabled_) return;
  // Calls during a running fetch fold into one flag, so any number of them leads to a single
  // further fetch after this one ends.
  if (world_state_ == WorldState::Fetching) {
    refetch_wanted_ = true;
    return;
  }
  world_retry_.cancel();
  world_state_ = WorldState::Fetching;
  // The listing plus the three parts below; `world_part_done` counts this down to zero. Adding a
  // part to the world means raising this number, or the world turns Ready too early.
  parts_pending_ = 4;
  ++generation_;
  // Raised before the sends, because each purpose copies the epoch. Replies to an earlier fetch
  // then carry an older number and cannot count towards this one.
  ++epoch_;
  request_listing();
  fetch_part(WorldPart::Directory, true);
  fetch_part(WorldPart::Catalogue, true);
  fetch_part(WorldPart::Grants, true);
}

// `in_world` tells whether the reply counts towards the running world fetch. With false it only
// refreshes its own part. `purpose::Grants` takes the flag first, unlike the other two.
void ExplorerMachine::fetch_part(WorldPart part, bool in_world) {
  switch (part) {
    case WorldPart::Directory:
      send(purpose::Directory{epoch_, in_world}, get(std::string(tavrin::asset::users_path())));
      break;
    case WorldPart::Catalogue: send(purpose::Catalogue{epoch_, in_world}, get("/api/mcp")); break;
    case WorldPart::Grants: send(purpose::Grants{in_world, epoch_}, get(tavrin::asset::user_grant_path(0))); break;
  }
}

void ExplorerMachine::part_answered(WorldPart part, bool landed, std::string_view reason) {
  // Indexed by the enumerator's value, so the order here must follow `WorldPart`.
  static constexpr std::string_view kNames[] = {"directory", "catalogue", "grants"};
  const std::string_view name = kNames[static_cast<std::size_t>(part)];
  if (landed) {
    // A part that was not missing lands silently; only a recovery is logged and changes the
    // snapshot's `missing` list.
    if (!part_retry_.missing(part)) return;
    part_retry_.clear(part);
    base::log::info(kMachineLog, "{} the {} landed after its retry", kTag, name);
    ++generation_;
    return;
  }
  // `failed` books the part as missing and returns when it is due again. With `now_` at 5000 and a
  // due time of 7000 the line reports 2000 ms. The generation goes up so that readers see the part
  // listed as missing.
  const std::int64_t due = part_retry_.failed(part, now_);
  base::log::warn(kMachineLog, "{} the {} ({}) is fetched again in {} ms", kTag, name, base::log_safe(reason, 1024),
                  due - now_);
  ++generation_;
}

// Called once per part of a world fetch, whether the part landed or not. The three side parts
// count down even when they fail, so a world can be Ready with, say, no directory; only the
// listing can fail the whole fetch. A stale epoch, or a reply after the world already failed, is
// ignored.
void ExplorerMachine::world_part_done(std::uint32_t epoch) {
  if (epoch != epoch_ || world_state_ != WorldState::Fetching) return;
  if (--parts_pending_ != 0) return;
  world_state_ = WorldState::Ready;
  world_retry_.clear();
  ++generation_;
  payloads_due_ = true;
  // Parked requests start against the world that just landed, before a wanted refetch moves the
  // state back to Fetching. The exchange empties the list first, so a request parked from here on
  // waits for the next world.
  for (ExplorerRequest& r : std::exchange(parked_, {})) start(std::move(r));
  if (std::exchange(refetch_wanted_, false)) fetch_world();
}

// Ends the running fetch and answers every parked request with Unavailable instead of leaving it
// to wait for the retry. Side replies still under way may update their part, but `world_part_done`
// no longer counts them.
void ExplorerMachine::world_failed(std::uint32_t epoch, const std::string& reason) {
  if (epoch != epoch_ || world_state_ != WorldState::Fetching) return;
  const std::int64_t due = world_retry_.failed(now_);
  base::log::warn(kMachineLog, "{} the world fetch failed ({}); parked calls answer Unavailable -- trying again in {} ms",
                  kTag, base::log_safe(reason, 1024), due - now_);
  world_state_ = WorldState::Idle;
  parts_pending_ = 0;
  ++generation_;
  world_failure_ = reason;
  // The failure is what the explorer shows now: the fetch that next
  // succeeds hands over a graph in its place, even one equal to the graph
  // handed over before the failure.
  model_dirty_ = true;
  // May set the state to Fetching again with a new epoch. The requests parked for the failed fetch
  // are still answered below; they do not carry over into the new one.
  if (std::exchange(refetch_wanted_, false)) fetch_world();
  for (ExplorerRequest& r : std::exchange(parked_, {})) {
    std::visit(
        [&](auto& q) {
          using T = std::decay_t<decltype(q)>;
          const std::unexpected<ExplorerError> unavailable{error::Unavailable{}};
          if constexpr (std::is_same_v<T, request::History>) answers_.emplace_back(answer::History{q.id, unavailable});
          if constexpr (std::is_same_v<T, request::Read>) answers_.emplace_back(answer::Read{q.id, unavailable});
          if constexpr (std::is_same_v<T, request::Save>) answers_.emplace_back(answer::Save{q.id, unavailable});
        },
        r);
  }
}

// Moves from `request` only when it returns true, so after false the caller still owns an intact
// request. From Idle it also starts the world fetch that will release the request; while the
// machine is not enabled that fetch does not begin and the request stays parked.
bool ExplorerMachine::park_until_ready(ExplorerRequest& request) {
  switch (world_state_) {
    case WorldState::Idle:
      parked_.push_back(std::move(request));
      fetch_world();
      return true;
    case WorldState::Fetching:
      parked_.push_back(std::move(request));
      return true;
    case WorldState::Ready:
      return false;
  }
  return false;
}

void ExplorerMachine::on_request(ExplorerRequest request) {
  if (park_until_ready(request)) return;
  start(std::move(request));
}

// Runs a request without a look at the world state; callers come here only once the world is
// Ready, through `on_request` or the release of parked requests.
void ExplorerMachine::start(ExplorerRequest request) {
  std::visit(
      [&](auto& q) {
        using T = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<T, request::History>) start_history(q.id, q.node_id);
        if constexpr (std::is_same_v<T, request::Read>) start_read(q.id, q.node_id, q.version);
        if constexpr (std::is_same_v<T, request::Save>) start_save(q.id, q.node_id, q.text, q.base);
      },
      request);
}

// ---- the store's listing -----------------------------------------------------------------

std::vector<ListedAsset> ExplorerMachine::listed_assets() const {
  // The payload pointers aim into the kernel's store, so the list must be used up before anything
  // is ingested.
  std::vector<ListedAsset> out;
  out.reserve(kernel_.store().capability_asset.size());
  kernel_.store().capability_asset.for_each([&](std::int64_t, const pipeline::CapabilityAsset& c) {
    ListedAsset a;
    a.id = c.record.id;
    a.type = c.record.type;
    a.name = c.record.name;
    a.description = c.record.description;
    a.versions.reserve(c.record.versions.size());
    for (const auto& v : c.record.versions) a.versions.push_back({v.id, v.version});
    if (c.loaded) a.payload = ListedPayload{c.loaded->version, &c.loaded->value};
    out.push_back(std::move(a));
  });
  // Sorting by type and then name makes the order independent of the store's own. `rebuild_nodes`
  // depends on it, because the first asset to claim an id keeps it.
  std::stable_sort(out.begin(), out.end(), [](const ListedAsset& x, const ListedAsset& y) {
    return x.type != y.type ? x.type < y.type : x.name < y.name;
  });
  return out;
}

const tavrin::asset::AssetRecord* ExplorerMachine::record_of(std::int64_t asset_id) const {
  const pipeline::CapabilityAsset* c = kernel_.store().capability_asset.get(asset_id);
  return c ? &c->record : nullptr;
}

// The store holds one loaded payload per asset, so this answers only when that one is the version
// asked for. The pointer is valid until the store next changes.
const json::Value* ExplorerMachine::cached_payload(std::int64_t asset_id, std::uint32_t version) const {
  const pipeline::CapabilityAsset* c = kernel_.store().capability_asset.get(asset_id);
  return c && c->loaded && c->loaded->version == version ? &c->loaded->value : nullptr;
}

// The pointer aims into `node_map_` and dangles after `rebuild_nodes`; take what you need from it
// before then.
const NodeRef* ExplorerMachine::node(const std::string& node_id) const {
  const auto it = node_map_.find(node_id);
  return it == node_map_.end() ? nullptr : &it->second;
}

// Rebuilds both directions of the mapping together. An asset that loses a collision is in neither
// map. A ROLE and a SKILL both named "triage" share the bare name as id, and ROLE sorts first, so
// the skill is left out.
void ExplorerMachine::rebuild_nodes() {
  node_map_.clear();
  node_of_asset_.clear();
  for (const ListedAsset& a : listed_assets()) {
    std::optional<std::string> id = node_id(a.type, a.name);
    if (!id) continue;
    if (node_map_.contains(*id)) {
      base::log::warn(kMachineLog, "{} node id collision on {}; keeping the first", kTag, base::log_safe(*id));
      continue;
    }
    // Copies the id before the next line moves it away; the two inserts cannot change places.
    node_of_asset_.emplace(a.id, *id);
    node_map_.emplace(std::move(*id), NodeRef{a.type, a.id});
  }
  ++generation_;
}

// ---- the world replies ------------------------------------------------------------------

void ExplorerMachine::on_listing(const purpose::Listing& p, const auth::RestOutcome& reply) {
  if (const auto* r = ok_text(reply)) {
    // Read once: the rows decoded here and the kernel's capability list
    // below both come from this reading.
    auto parsed = json::parse(r->body);
    std::shared_ptr<const json::Value> reading =
        parsed ? std::make_shared<const json::Value>(std::move(*parsed)) : nullptr;
    // A body that is no JSON goes to the text overload, so the failure text comes from the listing
    // decoder in both cases.
    auto listing = reading ? tavrin::asset::decode_asset_listing(*reading) : tavrin::asset::decode_asset_listing(r->body);
    if (!listing) {
      world_failed(p.epoch, listing.error());
      return;
    }
    for (const std::string& why : listing->dropped) {
      base::log::warn(kMachineLog, "{} listing row dropped: {}", kTag, base::log_safe(why, 400));
    }
    // A listing of which no entry can be read is a failed fetch, not an
    // empty library: the store keeps what it held and the world is fetched
    // again. (An empty list is an empty library.)
    if (listing->assets.empty() && !listing->dropped.empty()) {
      world_failed(p.epoch, fmt::format("none of the {} listed assets could be read", listing->dropped.size()));
      return;
    }
    struct Summary {
      std::string type, name, description;
      std::uint32_t head = 0;
      bool operator==(const Summary&) const = default;
    };
    // Takes down what the graph shows of each asset, keyed by id, so that the store can be
    // compared with itself across the ingest.
    const auto summaries = [&] {
      std::map<std::int64_t, Summary> out;
      kernel_.store().capability_asset.for_each([&](std::int64_t id, const pipeline::CapabilityAsset& c) {
        out.emplace(id, Summary{c.record.type, c.record.name, c.record.description, head_of(c.record)});
      });
      return out;
    };
    const std::map<std::int64_t, Summary> before = summaries();
    // The steps depend on each other: `before` is taken ahead of the ingest, the ingest replaces
    // the records, the node map is built from the new records, and the change answers below look
    // ids up in that map.
    ingest_local("tavrin:CapabilityList", r->body, std::move(reading));
    rebuild_nodes();
    const std::map<std::int64_t, Summary> after = summaries();
    // The first listing announces nothing, since nobody has seen an older state. Later, an asset
    // is announced when it is new or its head moved, say from 3 to 4. A changed name or
    // description at the same head brings no answer, but it still marks the graph dirty below, as
    // does a removed asset.
    if (!before.empty()) {
      for (const auto& [id, s] : after) {
        const auto old = before.find(id);
        if (old != before.end() && old->second.head == s.head) continue;
        if (auto n = node_of_asset_.find(id); n != node_of_asset_.end()) answers_.emplace_back(answer::NodeChanged{n->second});
      }
    }
    // An empty `before` always marks the graph dirty, so a library with no assets still yields a
    // graph to show.
    if (before.empty() || before != after) dirty();
    base::log::info(kMachineLog, "{} world: {} assets mapped", kTag, node_map_.size());
    // Comes last because it may start parked requests, and these look their nodes up in the map
    // rebuilt above.
    world_part_done(p.epoch);
    return;
  }
  const auto* r = std::get_if<auth::outcome::Reply>(&reply);
  const auto* b = std::get_if<auth::outcome::Binary>(&reply);
  // Only the full filter falls back. The repeated request carries `complete` as false, so a second
  // 400 fails the world and cannot loop.
  if (p.complete && ((r && r->status == 400) || (b && b->status == 400))) {
    base::log::warn(kMachineLog,
                    "{} the listing refused the {}-type filter ({}); a server that predates a type we speak -- asking "
                    "for the established {} for this session, the newer kinds degrade",
                    kTag, 9, base::log_safe(describe_failure(reply), 1024), 8);
    degraded_filter_ = true;
    // Sent again within the same epoch. `parts_pending_` is left alone, because the listing's
    // share of the count is still open.
    if (p.epoch == epoch_ && world_state_ == WorldState::Fetching) request_listing();
    return;
  }
  world_failed(p.epoch, describe_failure(reply));
}

void ExplorerMachine::on_directory(const purpose::Directory& p, const auth::RestOutcome& reply) {
  if (const auto* r = ok_text(reply)) {
    auto users = tavrin::asset::decode_user_directory(r->body);
    // The held names are replaced only by a directory that decoded; after a failure the old ones
    // keep serving as author names.
    if (users) {
      directory_.clear();
      for (const auto& u : users->users) {
        directory_.insert_or_assign(u.id, identity_core::first_nonblank(u.display_name, u.name, u.email));
      }
      if (identity_) {
        const auto match = std::find_if(users->users.begin(), users->users.end(),
                                        [&](const auto& u) { return u.email == *identity_; });
        if (match != users->users.end()) {
          display_name_ = directory_[match->id];
          // A new user id marks the graph dirty, while a new display name alone only bumps the
          // generation, which republishes the snapshot.
          if (me_ != match->id) {
            me_ = match->id;
            dirty();
          }
        } else {
          display_name_.reset();
          if (me_) {
            me_.reset();
            dirty();
          }
        }
        ++generation_;
      }
      part_answered(WorldPart::Directory, true, {});
    } else {
      base::log::warn(kMachineLog, "{} directory did not parse ({}); authors degrade", kTag, base::log_safe(users.error()));
      part_answered(WorldPart::Directory, false, users.error());
    }
  } else {
    const std::string failure = describe_failure(reply);
    base::log::warn(kMachineLog, "{} directory fetch failed ({}); authors degrade", kTag, base::log_safe(failure, 1024));
    part_answered(WorldPart::Directory, false, failure);
  }
  // Reached on success and failure alike; without this call on the failure path the world would
  // wait for the directory forever.
  if (p.in_world) world_part_done(p.epoch);
}

void ExplorerMachine::on_catalogue(const purpose::Catalogue& p, const auth::RestOutcome& reply) {
  if (const auto* r = ok_text(reply)) {
    auto parsed = parse_tool_catalogue(r->body);
    // Three ways to go: an undecodable body and a body whose rows were all dropped count as
    // failed, and both keep the held catalogue. A body with no rows and no warnings is a true
    // empty catalogue and is accepted.
    if (!parsed) {
      base::log::warn(kMachineLog, "{} catalogue did not parse ({}); tool nodes degrade", kTag, parsed.error());
      part_answered(WorldPart::Catalogue, false, parsed.error());
    } else if (parsed->rows.empty() && !parsed->warnings.empty()) {
      // No row could be read: a failed fetch, the held catalogue stays.
      for (const std::string& w : parsed->warnings) {
        base::log::warn(kMachineLog, "{} catalogue row dropped: {}", kTag, base::log_safe(w));
      }
      const std::string why = fmt::format("none of its {} tools could be read", parsed->warnings.size());
      base::log::warn(kMachineLog, "{} catalogue unreadable ({}); tool nodes degrade", kTag, why);
      part_answered(WorldPart::Catalogue, false, why);
    } else {
      for (const std::string& w : parsed->warnings) {
        base::log::warn(kMachineLog, "{} catalogue row dropped: {}", kTag, base::log_safe(w));
      }
      part_answered(WorldPart::Catalogue, true, {});
      base::log::info(kMachineLog, "{} world: {} tools catalogued", kTag, parsed->rows.size());
      // The sizes are compared first because `catalogues_equal` goes row by row and expects equal
      // lengths. An unchanged catalogue leaves the graph alone.
      if (parsed->rows.size() != catalogue_.size() || !catalogues_equal(parsed->rows, catalogue_)) {
        catalogue_ = std::move(parsed->rows);
        ++generation_;
        dirty();
      }
    }
  } else {
    const std::string failure = describe_failure(reply);
    base::log::warn(kMachineLog, "{} catalogue fetch failed ({}); tool nodes degrade", kTag,
                    base::log_safe(failure, 1024));
    part_answered(WorldPart::Catalogue, false, failure);
  }
  if (p.in_world) world_part_done(p.epoch);
}

// Collects asset ids over all library types: a "VERSION" grant makes an asset writable, a "READ"
// grant readable. A 2xx body that does not decode leaves the writable set empty, so no edit is
// offered on unknown permissions, while the readable set keeps its last value.
void ExplorerMachine::on_grants(const purpose::Grants& p, const auth::RestOutcome& reply) {
  if (const auto* r = ok_text(reply)) {
    std::unordered_set<std::int64_t> writable;
    std::optional<std::unordered_set<std::int64_t>> readable;
    auto grants = tavrin::asset::decode_grant_list(r->body);
    if (grants) {
      readable.emplace();
      for (std::string_view type : kLibraryTypes) {
        // The type AGENT, for example, asks for the resource "ASSET_AGENT".
        const std::string resource = fmt::format("ASSET_{}", type);
        for (std::int64_t id : tavrin::asset::granted_ids(*grants, "VERSION", resource)) writable.insert(id);
        for (std::int64_t id : tavrin::asset::granted_ids(*grants, "READ", resource)) readable->insert(id);
      }
      part_answered(WorldPart::Grants, true, {});
    } else {
      base::log::warn(kMachineLog, "{} grants did not parse ({}); nothing writable, the READ word as it was", kTag,
                      base::log_safe(grants.error()));
      part_answered(WorldPart::Grants, false, grants.error());
    }
    base::log::info(kMachineLog, "{} world: {} assets writable, {} readable", kTag, writable.size(),
                    readable ? readable->size() : 0);
    if (writable != writable_assets_) {
      writable_assets_ = std::move(writable);
      dirty();
    }
    // `readable` is unset when the body did not decode, and the first test keeps that from wiping
    // what is held.
    if (readable && readable_assets_ != readable) {
      readable_assets_ = std::move(readable);
      dirty();
    }
  } else {
    const std::string failure = describe_failure(reply);
    base::log::warn(kMachineLog, "{} grants fetch failed ({}); nothing writable", kTag, base::log_safe(failure, 1024));
    part_answered(WorldPart::Grants, false, failure);
  }
  if (p.in_world) world_part_done(p.epoch);
}

// ---- History and Read ------------------------------------------------------------------------

std::string ExplorerMachine::author_name(std::int64_t user_id) const {
  const auto it = directory_.find(user_id);
  // An unknown author still gets a stable label: id 42 without a directory entry reads "user:42".
  return it != directory_.end() ? it->second : fmt::format("user:{}", user_id);
}

void ExplorerMachine::start_history(RequestId id, const std::string& node_id) {
  const NodeRef* n = node(node_id);
  if (!n) {
    answers_.emplace_back(answer::History{id, std::unexpected(ExplorerError(error::NotFound{}))});
    return;
  }
  send(purpose::History{id, node_id}, get(tavrin::asset::asset_path(n->asset_id)));
}

// For replies that `decode_asset_reply` has accepted: that guarantees the `Reply` alternative, and
// `std::get` would throw on another one. Nodes are rebuilt only when the record changed, since a
// rename can change the node id.
void ExplorerMachine::apply_and_mark(std::int64_t asset_id, const auth::RestOutcome& reply,
                                     std::shared_ptr<const json::Value> reading) {
  if (apply_asset_body(asset_id, std::get<auth::outcome::Reply>(reply).body, std::move(reading))) {
    rebuild_nodes();
    dirty();
  }
}

void ExplorerMachine::on_history(const purpose::History& p, const auth::RestOutcome& reply) {
  std::shared_ptr<const json::Value> reading;
  auto asset = decode_asset_reply(reply, &reading);
  if (!asset) {
    // A 404 also takes the node out of the store, so the next request for it is answered NotFound
    // without asking the service.
    if (std::holds_alternative<error::NotFound>(asset.error())) mark_gone(p.node_id);
    answers_.emplace_back(answer::History{p.id, std::unexpected(asset.error())});
    return;
  }
  apply_and_mark(asset->id, reply, std::move(reading));
  std::vector<VersionEntry> entries;
  for (const auto& v : asset->versions) {
    // Negative creation times are raised to 0.
    entries.push_back(VersionEntry{author_name(v.created_by), v.version, std::max<std::int64_t>(v.created_at, 0)});
  }
  // Newest version first, the reverse of the record's order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const VersionEntry& a, const VersionEntry& b) { return a.version > b.version; });
  answers_.emplace_back(answer::History{p.id, std::move(entries)});
}

void ExplorerMachine::answer_read(RequestId id, std::uint32_t version, std::string_view type,
                                  const json::Value& payload) {
  std::optional<std::string> text = editor_text(type, payload);
  if (!text) {
    answers_.emplace_back(answer::Read{id, std::unexpected(ExplorerError(error::Unavailable{}))});
    return;
  }
  answers_.emplace_back(answer::Read{id, ReadText{version, std::move(*text)}});
}

// Reads take up to two exchanges: the asset record first, then the payload its version entry
// points to. A named version already in the store is answered at once. Without a version the
// record is always fetched, because the stored head may be out of date.
void ExplorerMachine::start_read(RequestId id, const std::string& node_id, std::optional<std::uint32_t> version) {
  const NodeRef* n = node(node_id);
  if (!n) {
    answers_.emplace_back(answer::Read{id, std::unexpected(ExplorerError(error::NotFound{}))});
    return;
  }
  if (version) {
    if (const json::Value* cached = cached_payload(n->asset_id, *version)) {
      answer_read(id, *version, n->kind, *cached);
      return;
    }
  }
  send(purpose::Read{id, node_id, version}, get(tavrin::asset::asset_path(n->asset_id)));
}

void ExplorerMachine::on_read(const purpose::Read& p, const auth::RestOutcome& reply) {
  std::shared_ptr<const json::Value> reading;
  auto asset = decode_asset_reply(reply, &reading);
  if (!asset) {
    if (std::holds_alternative<error::NotFound>(asset.error())) mark_gone(p.node_id);
    answers_.emplace_back(answer::Read{p.id, std::unexpected(asset.error())});
    return;
  }
  apply_and_mark(asset->id, reply, std::move(reading));
  // The head comes from the fresh reply, not the store. A record without versions gives 0, which
  // matches no entry and ends as NotFound below.
  const std::uint32_t version = p.version.value_or(head_of(*asset));
  const auto v = std::find_if(asset->versions.begin(), asset->versions.end(),
                              [&](const auto& x) { return x.version == version; });
  if (v == asset->versions.end()) {
    answers_.emplace_back(answer::Read{p.id, std::unexpected(ExplorerError(error::NotFound{}))});
    return;
  }
  // The record alone may be enough: when the store already holds this version's payload, the
  // second exchange is skipped.
  if (const json::Value* cached = cached_payload(asset->id, version)) {
    answer_read(p.id, version, asset->type, *cached);
    return;
  }
  send(purpose::ReadPayload{p.id, p.node_id, asset->id, version, asset->type}, payload_request(v->payload));
}

// Wraps a fetched payload in the frame the kernel takes, {"assetId":7,"version":3,"payload":...}.
// The text and the reading below must stay equal member by member, as the store goes by the
// reading.
void ExplorerMachine::feed_payload(std::int64_t asset_id, std::uint32_t version, const json::Value& payload) {
  std::string body;
  json::Writer w(body);
  w.begin_object();
  w.key("assetId");
  w.i64(asset_id);
  w.key("version");
  w.u64(version);
  w.key("payload");
  w.value(payload);
  w.end_object();
  // The frame goes with its reading, built from the same values as its
  // text, so the store does not read the text back.
  json::Object o;
  o.insert("assetId", json::Value(json::Number{std::to_string(asset_id)}));
  o.insert("version", json::Value(json::Number{std::to_string(version)}));
  o.insert("payload", payload);
  ingest_local("tavrin:CapabilityPayload", std::move(body), std::make_shared<const json::Value>(std::move(o)));
}

void ExplorerMachine::on_read_payload(const purpose::ReadPayload& p, const auth::RestOutcome& reply) {
  if (const auto* r = ok_text(reply)) {
    if (auto payload = json::parse(r->body)) {
      // The type comes from the record fetched one step earlier. A body of another type is refused
      // before it can reach the store or the editor.
      if (auto mismatch = check_payload_type(*payload, p.type)) {
        base::log::warn(kMachineLog, "{} body {} v{}: {}", kTag, base::log_safe(p.node_id), p.version,
                        base::log_safe(*mismatch));
        answers_.emplace_back(answer::Read{p.id, std::unexpected(ExplorerError(error::Unavailable{}))});
        return;
      }
      const tavrin::asset::AssetRecord* rec = record_of(p.asset_id);
      // The record is looked up again because it may have changed or gone while the payload was on
      // its way. Only the head's payload is stored, as edges are derived from current payloads.
      // The emptiness test keeps version 0 from matching a record without versions. The reader is
      // answered in either case.
      if (rec && head_of(*rec) == p.version && !rec->versions.empty()) feed_payload(p.asset_id, p.version, *payload);
      answer_read(p.id, p.version, p.type, *payload);
      return;
    }
  }
  // Also taken by a 2xx body that is no JSON, which comes out as Unavailable.
  answers_.emplace_back(answer::Read{p.id, std::unexpected(classify_failure(reply))});
}

// Returns whether the ingest changed the stored asset: appearing and disappearing count, and so
// does any difference between the two states.
bool ExplorerMachine::apply_asset_body(std::int64_t asset_id, std::string_view body,
                                       std::shared_ptr<const json::Value> reading) {
  const pipeline::CapabilityAsset* before_ptr = kernel_.store().capability_asset.get(asset_id);
  std::optional<pipeline::CapabilityAsset> before;
  // A full copy, since the ingest may alter or free what the pointer aims at and the comparison
  // needs the old state.
  if (before_ptr) before = *before_ptr;
  ingest_local("tavrin:CapabilityAsset", std::string(body), std::move(reading));
  const pipeline::CapabilityAsset* after = kernel_.store().capability_asset.get(asset_id);
  if (!before && !after) return false;
  if (before && after) return !(*before == *after);
  return true;
}

void ExplorerMachine::mark_gone(const std::string& node_id) {
  const NodeRef* n = node(node_id);
  if (!n) return;
  base::log::info(kMachineLog, "{} {} answered 404; gone from the store until a listing re-names it", kTag,
                  base::log_safe(node_id));
  // `n->asset_id` is read here, before `rebuild_nodes` clears the map that `n` points into. For
  // asset 7 the frame reads {"id":7}.
  ingest_local("tavrin:CapabilityGone", fmt::format(R"({{"id":{}}})", n->asset_id));
  rebuild_nodes();
  dirty();
}

}  // namespace tavrin_explorer
