#pragma once
// The explorer machine: the asset library as the explorer sees it (listing,
// user directory, tool catalogue, grants: its "world"), the answers to the
// frame thread's history, read and save requests, the asset notifications it
// follows and the asset graph it derives.
//
// Single-threaded: touched only inside the shell's pump (under its machine
// lock), never blocking. What it wants from the service it queues as REST
// requests and socket frames; what it has to say it leaves in its answer
// list and its published values, which the shell drains after each pump.
// Its own kernel (client store and pending commands) is the one home of the
// listed assets, their versions and their last known payloads.
//
// Client-side visibility (the READ set, the writable set) only shapes the
// graph; reads and saves always go to the service, which decides. Server
// ids enter REST paths only as decimal integers; payload URIs only as query
// values, which the REST client encodes.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "json/value.hpp"
#include "kernel/kernel.hpp"
#include "machine-shell/retry.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-explorer/graph.hpp"
#include "tavrin/assets.hpp"
#include "tavrin/commands.hpp"

namespace tavrin_explorer {

inline constexpr std::string_view kMachineLog = "tavrin_explorer::machine";
inline constexpr std::string_view kTag = "[tavrin-explorer]";
// A save that has started and has no answer this long after is answered
// Unavailable, so an editor waiting on it never stays stuck.
inline constexpr std::int64_t kSaveTimeoutMs = 30000;

using machine_shell::RequestId;

// ---- requests and answers ---------------------------------------------------------

namespace request {
struct History {
  std::string node_id;
  RequestId id = 0;
};
struct Read {
  std::string node_id;
  std::optional<std::uint32_t> version;  // none: the head
  RequestId id = 0;
};
struct Save {
  std::string node_id;
  std::string text;
  std::uint64_t base = 0;
  RequestId id = 0;
};
}  // namespace request
using ExplorerRequest = std::variant<request::History, request::Read, request::Save>;

namespace error {
struct Conflict {
  std::uint32_t latest = 0;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};
struct NotFound {
  friend bool operator==(const NotFound&, const NotFound&) = default;
};
struct Unavailable {
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};
}  // namespace error
using ExplorerError = std::variant<error::Conflict, error::NotFound, error::Unavailable>;
// Conflict { latest: 9 }, NotFound, Unavailable.
std::string debug_text(const ExplorerError& e);

struct VersionEntry {
  std::string author;
  std::uint32_t version = 0;
  std::int64_t created_at = 0;  // never negative
  friend bool operator==(const VersionEntry&, const VersionEntry&) = default;
};
struct ReadText {
  std::uint32_t version = 0;
  std::string text;
  friend bool operator==(const ReadText&, const ReadText&) = default;
};
struct Committed {
  std::string author;
  std::uint64_t version = 0;
  std::int64_t created_at = 0;
  friend bool operator==(const Committed&, const Committed&) = default;
};

namespace answer {
struct History {
  RequestId id = 0;
  std::expected<std::vector<VersionEntry>, ExplorerError> result;
};
struct Read {
  RequestId id = 0;
  std::expected<ReadText, ExplorerError> result;
};
// The node's asset changed (new head, saved, refetched).
struct NodeChanged {
  std::string node_id;
};
struct Save {
  RequestId id = 0;
  std::expected<Committed, ExplorerError> result;
};
}  // namespace answer
using ExplorerAnswer = std::variant<answer::History, answer::Read, answer::NodeChanged, answer::Save>;

// ---- the snapshot ------------------------------------------------------------------

struct NodeRef {
  std::string kind;  // the asset's type text
  std::int64_t asset_id = 0;
  friend bool operator==(const NodeRef&, const NodeRef&) = default;
};

// What the frame thread reads, shared by reference count, never changed.
struct ExplorerSnapshot {
  std::optional<std::pair<std::string, std::string>> me;  // (identity, display name)
  std::unordered_map<std::string, NodeRef> nodes;
  std::unordered_map<std::int64_t, std::string> node_of_asset;
  std::unordered_map<std::string, ToolDetails> tools;  // "tool/{name}"
  // What the shown library lacks while it is fetched again, each named as
  // the window's missing line names it ("the user directory", "the tool
  // catalogue", "the asset permissions", "the contents of 2 assets");
  // empty when nothing is missing.
  std::vector<std::string> missing;
  bool ready = false;

  // Before the world is ready every id but "tool/…" is served; after, only
  // the ids of the node map.
  bool serves_node(std::string_view node_id) const;
};

// One batch of what a pump publishes; each present value replaces the one
// published before.
struct ExplorerPublish {
  std::optional<Graph> model;
  std::optional<std::string> world_failure;
  std::optional<std::string> notice;
  std::shared_ptr<const ExplorerSnapshot> snapshot;
};

// ---- purposes ------------------------------------------------------------------------

namespace purpose {
struct Listing { std::uint32_t epoch = 0; bool complete = false; };
// `in_world`: one of the world fetch's four parts (its reply counts the
// part down); clear for a part fetched again after it failed.
struct Directory { std::uint32_t epoch = 0; bool in_world = true; };
struct History { RequestId id = 0; std::string node_id; };
struct Read { RequestId id = 0; std::string node_id; std::optional<std::uint32_t> version; };
struct ReadPayload { RequestId id = 0; std::string node_id; std::int64_t asset_id = 0; std::uint32_t version = 0; std::string type; };
struct SaveBase { RequestId id = 0; std::string node_id; std::string text; std::uint32_t base = 0; };
struct SaveBasePayload { RequestId id = 0; std::string node_id; std::string text; std::int64_t asset_id = 0; std::uint32_t base = 0; std::string type; };
struct Save { RequestId id = 0; std::string node_id; json::Value payload; std::int64_t asset_id = 0; std::uint32_t base = 0; };
struct SaveNumbering { RequestId id = 0; std::string node_id; };
struct ConflictProbe { RequestId id = 0; std::string node_id; };
struct Catalogue { std::uint32_t epoch = 0; bool in_world = true; };
struct Grants { bool in_world = false; std::uint32_t epoch = 0; };
struct HeadRefetch { std::int64_t asset_id = 0; };
// `type`: the listed asset's type, which the payload must say it is.
struct GraphPayload { std::int64_t asset_id = 0; std::uint32_t version = 0; std::string type; };
}  // namespace purpose
using ExplorerPurpose =
    std::variant<purpose::Listing, purpose::Directory, purpose::History, purpose::Read, purpose::ReadPayload,
                 purpose::SaveBase, purpose::SaveBasePayload, purpose::Save, purpose::SaveNumbering,
                 purpose::ConflictProbe, purpose::Catalogue, purpose::Grants, purpose::HeadRefetch,
                 purpose::GraphPayload>;

enum class WorldState : std::uint8_t { Idle, Fetching, Ready };

// The parts of the world the library is shown without when they fail (it
// degrades: authors by id, no tool nodes, nothing writable); each is
// fetched again with the machine's backoff until it lands.
enum class WorldPart : std::uint8_t { Directory, Catalogue, Grants };

// ---- pure helpers ----------------------------------------------------------------------

// `auth::failure_text`: "HTTP {}, {} bytes", "HTTP {}, {} binary bytes" or
// "transport: {}" -- never the body, which may hold a person's data.
std::string describe_failure(const auth::RestOutcome& reply);
// 404 (text or binary): NotFound, silently; anything else Unavailable with
// the "exchange failed" warning.
ExplorerError classify_failure(const auth::RestOutcome& reply);
// A 2xx JSON body through the asset decoder; otherwise `classify_failure`.
// Given `reading`, a decoded body's reading is kept there, so that the store
// takes it without reading the body again.
std::expected<tavrin::asset::AssetRecord, ExplorerError> decode_asset_reply(
    const auth::RestOutcome& reply, std::shared_ptr<const json::Value>* reading = nullptr);
// Nothing, or "payloadType '{}' is not {}" / "payload without payloadType".
std::optional<std::string> check_payload_type(const json::Value& payload, std::string_view expected);
// The text a node's editor shows; none (logged) when a text kind lacks its key.
std::optional<std::string> editor_text(std::string_view type, const json::Value& payload);

// ---- the machine -------------------------------------------------------------------------

class ExplorerMachine {
 public:
  using Request = ExplorerRequest;
  using Update = ExplorerAnswer;
  using Side = ExplorerPublish;
  using Outcome = std::monostate;  // replies are read inline, against the machine's state

  ExplorerMachine();

  // ---- the shell's pump ----
  void set_now(std::int64_t now) { now_ = now; }
  void on_items(std::vector<machine_shell::SessionItem> items);
  void on_request(ExplorerRequest request);
  void tick(std::int64_t now);
  std::optional<auth::FinishStep> job_decoder(std::uint64_t) const { return std::nullopt; }
  void on_job_outcome(std::uint64_t, std::monostate) {}
  void decode_inline(std::uint64_t job, const auth::RestReply& reply) { on_rest_reply(job, reply.outcome); }
  std::vector<machine_shell::OutboundFrame> take_frames() { return std::exchange(outbound_frames_, {}); }
  std::vector<machine_shell::OutboundRest> take_rest() { return std::exchange(outbound_requests_, {}); }
  // Work in flight: REST requests, unpublished answers, or a graph to derive.
  bool pending() const;
  // The earliest of: the kernel's command deadlines, the world retry while
  // Idle and enabled, the retries of the world's parts and of the graph
  // payloads, the time-out of the oldest started save.
  std::optional<std::int64_t> next_deadline() const;
  std::vector<ExplorerAnswer> take_outbox() { return std::exchange(published_, {}); }
  // At most one batch: the model, texts and a new snapshot when any changed.
  std::vector<ExplorerPublish> take_side();

  // One REST reply for a local request id.
  void on_rest_reply(std::uint64_t local_id, const auth::RestOutcome& reply);

  // ---- reads for tests and benchmarks ----
  ExplorerSnapshot snapshot() const;
  WorldState world_state() const { return world_state_; }
  bool enabled() const { return enabled_; }
  std::uint64_t generation() const { return generation_; }
  std::uint32_t epoch() const { return epoch_; }
  bool degraded_filter() const { return degraded_filter_; }
  bool model_dirty() const { return model_dirty_; }
  std::size_t parked() const { return parked_.size(); }
  const std::optional<std::string>& me_name() const { return display_name_; }
  std::optional<std::int64_t> me() const { return me_; }
  const std::unordered_set<std::int64_t>& writable_assets() const { return writable_assets_; }
  const std::optional<std::unordered_set<std::int64_t>>& readable_assets() const { return readable_assets_; }
  const std::vector<ToolRow>& catalogue() const { return catalogue_; }
  const std::map<std::uint64_t, ExplorerPurpose>& in_flight() const { return pending_; }
  const std::optional<Graph>& model() const { return model_; }
  const std::optional<std::string>& notice() const { return notice_; }
  // The parts and graph payloads that failed and wait for their retry.
  bool part_missing(WorldPart part) const { return part_retry_.missing(part); }
  bool payload_missing(std::int64_t asset_id) const { return payload_retry_.missing(asset_id); }
  std::vector<std::string> missing_parts() const;
  kernel::Kernel& kernel() { return kernel_; }
  // The listed assets, sorted by type then name (bytes); payloads point into
  // the store and live until its next change.
  std::vector<ListedAsset> listed_assets() const;
  // The store's payload of the asset at exactly `version`.
  const json::Value* cached_payload(std::int64_t asset_id, std::uint32_t version) const;

 private:
  // World (10.204, 10.205).
  void send(ExplorerPurpose purpose, auth::RestRequest request);
  void fetch_world();
  void request_listing();
  void world_part_done(std::uint32_t epoch);
  void world_failed(std::uint32_t epoch, const std::string& reason);
  bool park_until_ready(ExplorerRequest& request);
  void start(ExplorerRequest request);
  void rebuild_nodes();
  void on_listing(const purpose::Listing& p, const auth::RestOutcome& reply);
  void on_directory(const purpose::Directory& p, const auth::RestOutcome& reply);
  void on_catalogue(const purpose::Catalogue& p, const auth::RestOutcome& reply);
  void on_grants(const purpose::Grants& p, const auth::RestOutcome& reply);
  // A part's fetch answered: `landed` clears its retry, otherwise the part
  // is fetched again after the backoff. Either may change `missing`.
  void part_answered(WorldPart part, bool landed, std::string_view reason);
  void fetch_part(WorldPart part, bool in_world);
  // History and reads (10.206).
  void start_history(RequestId id, const std::string& node_id);
  void start_read(RequestId id, const std::string& node_id, std::optional<std::uint32_t> version);
  void on_history(const purpose::History& p, const auth::RestOutcome& reply);
  void on_read(const purpose::Read& p, const auth::RestOutcome& reply);
  void on_read_payload(const purpose::ReadPayload& p, const auth::RestOutcome& reply);
  // `reading`, when given, is `json::parse` of `body` (the store routes it
  // instead of reading the body again).
  bool apply_asset_body(std::int64_t asset_id, std::string_view body,
                        std::shared_ptr<const json::Value> reading = nullptr);
  void apply_and_mark(std::int64_t asset_id, const auth::RestOutcome& reply,
                      std::shared_ptr<const json::Value> reading);
  void mark_gone(const std::string& node_id);
  std::string author_name(std::int64_t user_id) const;
  void answer_read(RequestId id, std::uint32_t version, std::string_view type, const json::Value& payload);
  void feed_payload(std::int64_t asset_id, std::uint32_t version, const json::Value& payload);
  // Saving (10.207).
  void start_save(RequestId id, const std::string& node_id, const std::string& text, std::uint64_t base);
  void post_save(const std::string& node_id, std::string_view type, const std::string& text, std::int64_t asset_id,
                 std::uint32_t base, const json::Value& base_payload, RequestId id);
  void on_save_base(const purpose::SaveBase& p, const auth::RestOutcome& reply);
  void on_save_base_payload(const purpose::SaveBasePayload& p, const auth::RestOutcome& reply);
  void on_save(const purpose::Save& p, const auth::RestOutcome& reply);
  void on_save_numbering(const purpose::SaveNumbering& p, const auth::RestOutcome& reply);
  void on_conflict_probe(const purpose::ConflictProbe& p, const auth::RestOutcome& reply);
  void answer_save(RequestId id, std::expected<Committed, ExplorerError> result);
  void expire_saves();
  std::string my_name() const;
  // Events and the graph (10.208).
  void on_message(std::string type, std::string body, std::shared_ptr<const json::Value> document);
  // A frame of the machine's own making into the kernel; `reading`, when
  // given, is what `json::parse` makes of `body`.
  void ingest_local(std::string_view type, std::string body, std::shared_ptr<const json::Value> reading = nullptr);
  void refetch_head(std::int64_t asset_id);
  bool is_readable(const tavrin::asset::AssetRecord& asset) const;
  void on_head_refetch(const purpose::HeadRefetch& p, const auth::RestOutcome& reply);
  void on_graph_payload(const purpose::GraphPayload& p, const auth::RestOutcome& reply);
  // The failed parts and graph payloads whose retry is due are fetched
  // again; payloads of assets no longer listed stop being missing.
  void retry_missing();
  void fetch_graph_payloads();
  void derive_model();
  void dirty() { model_dirty_ = payloads_due_ = true; }
  const tavrin::asset::AssetRecord* record_of(std::int64_t asset_id) const;
  const NodeRef* node(const std::string& node_id) const;

  // Session and identity.
  bool enabled_ = false;
  std::optional<std::string> identity_;
  std::optional<std::string> display_name_;
  std::optional<std::int64_t> me_;
  // World.
  WorldState world_state_ = WorldState::Idle;
  std::uint8_t parts_pending_ = 0;
  std::uint32_t epoch_ = 0;
  bool refetch_wanted_ = false;
  bool degraded_filter_ = false;
  // A failed world is fetched again with backoff (1 s doubling to 30 s,
  // with jitter) on the machine's clock; a world never fetched is due at once.
  machine_shell::Retry world_retry_{0x6578'706cull};
  std::int64_t now_ = 0;
  kernel::Kernel kernel_;
  tavrin::commands::CorrelationStamp stamps_;
  // Derived maps.
  std::unordered_map<std::string, NodeRef> node_map_;
  std::unordered_map<std::int64_t, std::string> node_of_asset_;
  std::unordered_map<std::int64_t, std::string> directory_;
  std::vector<ToolRow> catalogue_;
  std::unordered_set<std::int64_t> writable_assets_;
  std::optional<std::unordered_set<std::int64_t>> readable_assets_;
  std::unordered_set<std::int64_t> graph_in_flight_;
  std::unordered_set<std::int64_t> heads_in_flight_;
  std::unordered_map<std::int64_t, std::uint32_t> struck_out_;
  // Failed world parts and graph payloads (by asset id), each fetched again
  // on the backoff of its own retry; a graph payload waits struck out at
  // its head until its retry is due (or its head moves).
  machine_shell::RetryMap<WorldPart> part_retry_{0x7061'7274ull};
  machine_shell::RetryMap<std::int64_t> payload_retry_{0x7061'796cull};
  std::optional<Graph> model_;
  // Requests and answers.
  std::uint64_t next_local_id_ = 0;
  std::map<std::uint64_t, ExplorerPurpose> pending_;
  std::vector<ExplorerRequest> parked_;
  std::vector<machine_shell::OutboundRest> outbound_requests_;
  std::vector<machine_shell::OutboundFrame> outbound_frames_;
  std::vector<ExplorerAnswer> answers_;
  std::vector<ExplorerAnswer> published_;
  std::optional<std::string> world_failure_;
  std::optional<std::string> notice_;
  // Started saves not yet answered: request id -> when the save started.
  std::map<RequestId, std::int64_t> saves_started_;
  // Saves answered by the time-out; their late answers are dropped.
  std::set<RequestId> saves_timed_out_;
  // Change tracking.
  std::uint64_t generation_ = 1;
  std::uint64_t published_generation_ = 1;
  bool model_dirty_ = false;
  bool payloads_due_ = false;
  bool subscribed_ = false;
};

}  // namespace tavrin_explorer
