// Index: session items and notifications; REST reply dispatch; the tick
// (subscriptions, command outcomes, retry, graph payloads, the model);
// readability; head refetches and graph payload replies.
#include <algorithm>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "json/reader.hpp"
#include "tavrin-explorer/machine.hpp"
#include "tavrin/events.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_explorer {

namespace {


// Negative clock readings become 0, because the kernel takes unsigned time: a plain cast of -1
// would give the largest 64-bit value and read as a far future moment.
std::uint64_t unsigned_now(std::int64_t now) { return now < 0 ? 0 : static_cast<std::uint64_t>(now); }

// Exact, case-sensitive match. on_message refetches a head and reports a changed node just for
// these types; an asset event of another type still reaches the kernel.
bool library_type(std::string_view type) {
  static constexpr std::string_view kTypes[] = {"AGENT",    "SPECIALIST",  "ROLE",       "SKILL",      "PROMPT",
                                                "SESSION_CONFIGURATION", "TEMPLATE", "RECORD_SPEC", "DATA_SCHEMA"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Whatever is neither TimedOut nor Unavailable reads as "ReplyOk", so a further kind of reply
// needs its own line here. tick skips ReplyOk outcomes before it asks for this text.
std::string outcome_text(const kernel::CommandReply& reply) {
  if (std::holds_alternative<kernel::TimedOut>(reply)) return "TimedOut";
  if (std::holds_alternative<kernel::Unavailable>(reply)) return "Unavailable";
  return "ReplyOk";
}

}  // namespace

// ---- session items ---------------------------------------------------------------

void ExplorerMachine::on_items(std::vector<machine_shell::SessionItem> items) {
  // Items are applied in the order given, so a message that follows a new login is handled with
  // the new identity already set.
  for (machine_shell::SessionItem& item : items) {
    if (auto* a = std::get_if<auth::event::Authenticated>(&item)) {
      enabled_ = true;
      identity_ = a->user_email;
      ++generation_;
      // The kernel is told of the registration before fetch_world starts asking for data under the
      // new session.
      std::vector<kernel::IngestItem> one;
      one.emplace_back(kernel::Registered{a->user_email, a->server_version});
      kernel_.ingest(std::move(one), unsigned_now(now_));
      // A graph payload waiting for its retry is due with the new session.
      payload_retry_.due_now(now_);
      fetch_world();
    } else if (auto* m = std::get_if<auth::event::Message>(&item)) {
      on_message(std::move(m->message.type_id), std::move(m->message.text), std::move(m->message.document));
    } else {
      // Whatever is neither a login nor a message counts as a lost session. With enabled_ false,
      // tick starts no world fetch and no retry of missing parts until the next Authenticated item
      // turns it on again.
      enabled_ = false;
      std::vector<kernel::IngestItem> one;
      one.emplace_back(kernel::Break{});
      kernel_.ingest(std::move(one), unsigned_now(now_));
    }
  }
}

// The arguments are taken by value because they end up moved into the kernel's frame. Everything
// that reads type, body or document must therefore come before that last step. Heartbeats stop at
// the first line and never reach the kernel.
void ExplorerMachine::on_message(std::string type, std::string body, std::shared_ptr<const json::Value> document) {
  if (type == "ServerHeartbeat") return;
  // A notification is decoded once here, from the session's reading, for
  // this machine's own checks and for the kernel; an asset frame goes on
  // with the session's reading.
  std::optional<tavrin::DecodeOutcome> event;
  if (type == tavrin::kEventNotification) {
    const tavrin::DecodeOutcome& decoded = event.emplace(tavrin::decode_event(type, body, document.get()));
    if (auto* d = std::get_if<tavrin::Decoded>(&decoded)) {
      if (std::holds_alternative<tavrin::AuthWire>(d->event.payload)) {
        // One grants request at a time is enough: if two grant notifications arrive before the
        // first reply, the second finds the pending entry and sends nothing. Before the world is
        // Ready, no request is sent from here.
        const bool grants_pending = std::any_of(pending_.begin(), pending_.end(), [](const auto& e) {
          return std::holds_alternative<purpose::Grants>(e.second);
        });
        if (world_state_ == WorldState::Ready && !grants_pending) {
          auth::RestRequest r;
          r.path = tavrin::asset::user_grant_path(0);
          send(purpose::Grants{false, epoch_}, std::move(r));
        }
      } else if (auto* asset = std::get_if<tavrin::AssetEvent>(&d->event.payload)) {
        if (asset->id && library_type(asset->asset_type)) {
          // Marking the model stale before the refetch does not derive it too early, since
          // derive_model holds back while a HeadRefetch is pending.
          dirty();
          refetch_head(*asset->id);
          if (auto n = node_of_asset_.find(*asset->id); n != node_of_asset_.end()) {
            answers_.emplace_back(answer::NodeChanged{n->second});
          } else {
            base::log::debug(kMachineLog, "{} asset event for unmapped id {} ({}); the refetch introduces it", kTag,
                             *asset->id, base::log_safe(asset->asset_type));
          }
        }
      }
    }
  }
  // This runs last since it moves type, body, document and the decoded event away. For frames
  // other than notifications the event stays empty, so the kernel gets just the frame and the
  // session's reading.
  std::vector<kernel::IngestItem> one;
  one.emplace_back(kernel::ReadFrame{tavrin::Frame{std::move(type), std::move(body)}, std::move(document), std::move(event)});
  kernel_.ingest(std::move(one), unsigned_now(now_));
}

// Feeds the kernel a frame made by this machine. It skips the checks of on_message, so it triggers
// no refetch and no NodeChanged answer, and it carries no decoded event.
void ExplorerMachine::ingest_local(std::string_view type, std::string body, std::shared_ptr<const json::Value> reading) {
  std::vector<kernel::IngestItem> one;
  one.emplace_back(kernel::ReadFrame{tavrin::Frame{std::string(type), std::move(body)}, std::move(reading), std::nullopt});
  kernel_.ingest(std::move(one), unsigned_now(now_));
}

// ---- REST replies ------------------------------------------------------------------

void ExplorerMachine::on_rest_reply(std::uint64_t local_id, const auth::RestOutcome& reply) {
  // Replies are matched to their requests by local id alone. An id without an entry, such as one
  // already answered, is logged and dropped.
  const auto it = pending_.find(local_id);
  if (it == pending_.end()) {
    base::log::warn(kMachineLog, "{} reply for unknown local id {}; dropped", kTag, local_id);
    return;
  }
  // The purpose is moved out and its entry erased before the handler runs. Handlers send follow-up
  // requests, and the scans over pending_ must not count the answered request as still open.
  const ExplorerPurpose purpose = std::move(it->second);
  pending_.erase(it);
  std::visit(
      [&](const auto& p) {
        using T = std::decay_t<decltype(p)>;
        // Exactly one line applies for each purpose type. A new purpose needs its own line here:
        // without one the code still compiles, but the reply is consumed and nothing happens.
        if constexpr (std::is_same_v<T, purpose::Listing>) on_listing(p, reply);
        if constexpr (std::is_same_v<T, purpose::Directory>) on_directory(p, reply);
        if constexpr (std::is_same_v<T, purpose::History>) on_history(p, reply);
        if constexpr (std::is_same_v<T, purpose::Read>) on_read(p, reply);
        if constexpr (std::is_same_v<T, purpose::ReadPayload>) on_read_payload(p, reply);
        if constexpr (std::is_same_v<T, purpose::SaveBase>) on_save_base(p, reply);
        if constexpr (std::is_same_v<T, purpose::SaveBasePayload>) on_save_base_payload(p, reply);
        if constexpr (std::is_same_v<T, purpose::Save>) on_save(p, reply);
        if constexpr (std::is_same_v<T, purpose::SaveNumbering>) on_save_numbering(p, reply);
        if constexpr (std::is_same_v<T, purpose::ConflictProbe>) on_conflict_probe(p, reply);
        if constexpr (std::is_same_v<T, purpose::Catalogue>) on_catalogue(p, reply);
        if constexpr (std::is_same_v<T, purpose::Grants>) on_grants(p, reply);
        if constexpr (std::is_same_v<T, purpose::HeadRefetch>) on_head_refetch(p, reply);
        if constexpr (std::is_same_v<T, purpose::GraphPayload>) on_graph_payload(p, reply);
      },
      purpose);
}

// A burst of events for one asset costs one request, because the insert fails while the id is
// still in flight. on_head_refetch takes the id out again.
void ExplorerMachine::refetch_head(std::int64_t asset_id) {
  if (!heads_in_flight_.insert(asset_id).second) return;
  auth::RestRequest r;
  r.path = tavrin::asset::asset_path(asset_id);
  send(purpose::HeadRefetch{asset_id}, std::move(r));
}

void ExplorerMachine::on_head_refetch(const purpose::HeadRefetch& p, const auth::RestOutcome& reply) {
  // Released before the outcome is looked at, so a failed refetch does not block later ones for
  // the same asset.
  heads_in_flight_.erase(p.asset_id);
  const auto* r = std::get_if<auth::outcome::Reply>(&reply);
  if (r && r->status >= 200 && r->status <= 299) {
    // Nodes are rebuilt only if apply_asset_body returns true; otherwise the reply ends here and
    // the nodes stay as they were.
    if (apply_asset_body(p.asset_id, r->body)) {
      rebuild_nodes();
      dirty();
    }
    return;
  }
  // Only NotFound marks the node as gone. Other failures, such as a lost connection, say nothing
  // about the asset and leave it in place. mark_gone gets a copy of the node id, so its argument
  // does not depend on the map entry staying put.
  if (std::holds_alternative<error::NotFound>(classify_failure(reply))) {
    if (auto n = node_of_asset_.find(p.asset_id); n != node_of_asset_.end()) mark_gone(std::string(n->second));
  }
}

void ExplorerMachine::on_graph_payload(const purpose::GraphPayload& p, const auth::RestOutcome& reply) {
  // Released on success and on failure alike, since derive_model waits until this set is empty; an
  // id left behind would hold the model back for good.
  graph_in_flight_.erase(p.asset_id);
  const auto* r = std::get_if<auth::outcome::Reply>(&reply);
  // Why a JSON answer does not read as the asset's payload: it is of
  // another type, or a member its edges come from has another shape. Such
  // an answer fails as a lost one does, so the asset's edges are asked for
  // again instead of being derived from what could not be read.
  std::optional<std::string> unread;
  if (r && r->status >= 200 && r->status <= 299) {
    auto payload = json::parse(r->body);
    if (payload) {
      unread = check_payload_type(*payload, p.type);
      if (!unread) unread = payload_member_problem(p.type, *payload);
    }
    if (payload && !unread) {
      // A good payload lifts the strike and ends the retry, so the asset is no longer counted as
      // missing.
      struck_out_.erase(p.asset_id);
      if (payload_retry_.missing(p.asset_id)) {
        payload_retry_.clear(p.asset_id);
        ++generation_;
      }
      // The store may have moved on while the request was under way. If version 3 was asked for
      // and version 4 is loaded by now, the reply is not fed, so that it cannot replace the newer
      // payload; an equal version is fed again.
      const pipeline::CapabilityAsset* c = kernel_.store().capability_asset.get(p.asset_id);
      if (!(c && c->loaded && c->loaded->version > p.version)) feed_payload(p.asset_id, p.version, *payload);
      dirty();
      return;
    }
  }
  // Reached for a transport failure, a status outside 2xx, a body that is not JSON and a payload
  // with the wrong type or shape. failed returns the absolute time of the next try, hence the
  // subtraction in the log line.
  const std::int64_t due = payload_retry_.failed(p.asset_id, now_);
  const std::string failure = unread ? fmt::format("{}: {}", describe_failure(reply), *unread) : describe_failure(reply);
  base::log::warn(kMachineLog,
                  "{} graph payload for asset {} failed ({}); struck out until its retry in {} ms or its head moves -- "
                  "its edges wait",
                  kTag, p.asset_id, base::log_safe(failure, 1024), due - now_);
  // The strike names the version, not just the asset. With version 3 struck out, a head that moves
  // to 4 no longer matches, and fetch_graph_payloads may ask for it without waiting for the retry.
  struck_out_.insert_or_assign(p.asset_id, p.version);
  ++generation_;
  dirty();
}

// ---- readability ----------------------------------------------------------------------

bool ExplorerMachine::is_readable(const tavrin::asset::AssetRecord& asset) const {
  // Without a readable set there is nothing to filter by, so everything passes. With one, an asset
  // outside it still passes if the current user created its first version; an unknown user or an
  // empty version list means no.
  if (!readable_assets_) return true;
  if (readable_assets_->contains(asset.id)) return true;
  if (!me_ || asset.versions.empty()) return false;
  // The first version by number; versions are held ascending and stable.
  return asset.versions.front().created_by == *me_;
}

// ---- the tick ------------------------------------------------------------------------------

void ExplorerMachine::tick(std::int64_t now) {
  // Set before anything else: the steps below use this time, and so do the handlers that run
  // between ticks, for instance when they schedule a retry.
  now_ = now;
  // Both channels are subscribed once, as soon as the kernel is ready. Issuing them ahead of
  // take_outbound lets their frames leave in this same tick.
  if (kernel_.ready() && !subscribed_) {
    kernel_.issue(tavrin::commands::subscribe_channel("asset", stamps_.next(now_)), unsigned_now(now_));
    kernel_.issue(tavrin::commands::subscribe_channel("admin", stamps_.next(now_)), unsigned_now(now_));
    subscribed_ = true;
  }
  for (tavrin::Frame& f : kernel_.take_outbound()) {
    outbound_frames_.push_back(machine_shell::OutboundFrame{std::move(f.type), std::move(f.body)});
  }
  // An empty ingest expires the commands whose deadline has passed.
  kernel_.ingest({}, unsigned_now(now_));
  // Taken after the empty ingest above, so commands that expired in this tick are reported now.
  // Successful ones are skipped without a log line.
  for (const kernel::CommandOutcome& c : kernel_.take_outcomes()) {
    if (std::holds_alternative<kernel::ReplyOk>(c.reply)) continue;
    base::log::warn(kMachineLog, "{} command '{}' outcome {}", kTag, c.verb, outcome_text(c.reply));
  }
  // Idle: never fetched (due at once), or failed and waiting for its retry.
  if (world_state_ == WorldState::Idle && enabled_ && (!world_retry_.waiting() || world_retry_.take(now_))) fetch_world();
  // The order of these steps matters. retry_missing can set payloads_due_, which
  // fetch_graph_payloads acts on; that in turn fills graph_in_flight_, which makes derive_model
  // wait instead of building a graph without those edges.
  if (world_state_ == WorldState::Ready && enabled_) retry_missing();
  expire_saves();
  fetch_graph_payloads();
  derive_model();
  // Published last, so that answers added by the steps above, such as timed-out saves, go out in
  // this tick.
  for (ExplorerAnswer& a : answers_) published_.push_back(std::move(a));
  answers_.clear();
}

void ExplorerMachine::retry_missing() {
  for (WorldPart part : part_retry_.take_due(now_)) {
    // A part may already have been asked for by another route, for example grants after a
    // notification. Its pending reply then serves the retry too.
    const bool asked = std::any_of(pending_.begin(), pending_.end(), [part](const auto& e) {
      switch (part) {
        case WorldPart::Directory: return std::holds_alternative<purpose::Directory>(e.second);
        case WorldPart::Catalogue: return std::holds_alternative<purpose::Catalogue>(e.second);
        case WorldPart::Grants: return std::holds_alternative<purpose::Grants>(e.second);
      }
      return false;
    });
    if (!asked) fetch_part(part, false);
  }
  // A payload whose asset left the library or can no longer be read, or
  // that the store holds by now (a read of the asset brought it), is no
  // longer missing; one that is due is a candidate again.
  for (std::int64_t id : payload_retry_.missing_keys()) {
    const pipeline::CapabilityAsset* c = kernel_.store().capability_asset.get(id);
    // Held means loaded at the head or beyond: with head 5, a loaded version 5 counts and a loaded
    // version 4 does not.
    const bool held = c && c->loaded && !c->record.versions.empty() &&
                      c->loaded->version >= c->record.versions.back().version;
    if (c && is_readable(c->record) && !held) continue;
    payload_retry_.clear(id);
    struck_out_.erase(id);
    ++generation_;
  }
  for (std::int64_t id : payload_retry_.take_due(now_)) {
    // Lifting the strike alone would not be enough. fetch_graph_payloads returns early unless
    // payloads_due_ is set, and it skips an asset while its head is struck out.
    struck_out_.erase(id);
    payloads_due_ = true;
  }
}

void ExplorerMachine::fetch_graph_payloads() {
  // The flag asks for one pass over the store. It is not cleared before the world is Ready, so a
  // request made earlier is kept until then.
  if (world_state_ != WorldState::Ready || !payloads_due_) return;
  payloads_due_ = false;
  // These pointers lead into the kernel's store, so they must not outlive this call, and the loop
  // must not feed the store.
  std::vector<const pipeline::CapabilityAsset*> sorted;
  kernel_.store().capability_asset.for_each(
      [&](std::int64_t, const pipeline::CapabilityAsset& c) { sorted.push_back(&c); });
  // Ordering by type and then name makes the order of requests independent of how the store
  // iterates.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* x, const auto* y) {
    return x->record.type != y->record.type ? x->record.type < y->record.type : x->record.name < y->record.name;
  });
  for (const pipeline::CapabilityAsset* c : sorted) {
    const tavrin::asset::AssetRecord& a = c->record;
    if (a.type != "ROLE" && a.type != "AGENT" && a.type != "SKILL" && a.type != "SPECIALIST" &&
        a.type != "RECORD_SPEC" && a.type != "SESSION_CONFIGURATION") {
      continue;
    }
    if (!is_readable(a) || a.versions.empty()) continue;
    const std::uint32_t h = a.versions.back().version;
    if (h == 0) continue;
    // Skips just the version that failed; a strike left from an older head does not match and lets
    // the asset through.
    if (auto s = struck_out_.find(a.id); s != struck_out_.end() && s->second == h) continue;
    if (c->loaded && c->loaded->version >= h) continue;
    // This must stay the last test. The insert claims the asset, so a skip after it would leave an
    // id that no reply removes, and derive_model would wait on it without end.
    if (!graph_in_flight_.insert(a.id).second) continue;
    auth::RestRequest r;
    r.path = std::string(tavrin::asset::asset_payload_path());
    r.add_query("payloadURI", a.versions.back().payload);
    send(purpose::GraphPayload{a.id, h, a.type}, std::move(r));
  }
}

void ExplorerMachine::derive_model() {
  // When a condition is not met, model_dirty_ stays set and a later tick tries again. Several
  // changes that arrive during a fetch are thus covered by one derivation.
  if (world_state_ != WorldState::Ready || !model_dirty_ || !graph_in_flight_.empty()) return;
  // A pending listing or head refetch can still change the assets the graph is built from, so
  // deriving now would yield a graph that is soon out of date.
  const bool blocked = std::any_of(pending_.begin(), pending_.end(), [](const auto& e) {
    return std::holds_alternative<purpose::Listing>(e.second) || std::holds_alternative<purpose::HeadRefetch>(e.second);
  });
  if (blocked) return;
  model_dirty_ = false;
  std::vector<ListedAsset> listed = listed_assets();
  // Assets the user may not read are dropped before the graph is derived, and so are listed ones
  // that no longer have a record.
  if (readable_assets_) {
    std::erase_if(listed, [&](const ListedAsset& a) {
      const tavrin::asset::AssetRecord* rec = record_of(a.id);
      return !rec || !is_readable(*rec);
    });
  }
  Graph graph = derive_graph(listed, catalogue_, writable_assets_);
  base::log::info(kMachineLog, "{} model: {} nodes, {} edges", kTag, graph.nodes.size(), graph.edges.size());
  // Assigned only once the new graph is complete; until then the previous model stays in place.
  model_ = std::move(graph);
}

}  // namespace tavrin_explorer
