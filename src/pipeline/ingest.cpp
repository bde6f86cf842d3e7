/*
 * Turns inbound frames into store changes and applies them. `route_frame` offers a frame to the
 * asset and user-choice handlers, then to the reply check, and decodes what is left as an event
 * for `route_event`. `changes_for_event` only reads the store and returns a batch, so its
 * decisions rest on the state before any of that batch is applied. Frames that cannot be decoded
 * or are of an unknown type end as diagnostics instead of errors.
 */
#include "pipeline/ingest.hpp"

#include <fmt/format.h>

#include "pipeline/asset_events.hpp"
#include "pipeline/user_choices.hpp"
#include "tavrin/assets.hpp"
#include "tavrin/replies.hpp"

namespace pipeline::ingest {

namespace {

using tavrin::EventType;
using tavrin::InboundEvent;
using tavrin::SourcePrincipal;
using tavrin::Verb;

// The event handlers below take a source of kind `Other` to be an agent session and use its id as
// the session id.
bool from_session(const InboundEvent& e) { return e.source.kind == SourcePrincipal::Kind::Other; }

// The channel id is copied, not moved, so the event stored in the transcript still carries it.
ChangeBatch transcript(InboundEvent&& e) {
  std::string channel = e.channel_id;
  return batch_of(TranscriptPut{std::move(channel), std::move(e)});
}

// Only removals produce changes here; other verbs and other asset types give an empty batch. A
// removal without an id cannot name an entry, so it leaves a note and the stored asset stays.
ChangeBatch asset_event_changes(const tavrin::AssetEvent& a) {
  if (a.verb != Verb::Remove) return {};
  if (a.asset_type == "DASHBOARD") {
    if (a.id) return batch_of(DashboardGone{*a.id});
    return note_batch("DASHBOARD Remove without an id; cannot honour -- next re-list reconciles");
  }
  if (tavrin::asset::is_capability_type(a.asset_type)) {
    if (a.id) return batch_of(CapabilityGone{*a.id});
    return note_batch(fmt::format("{} Remove without an id; cannot honour -- next re-list reconciles", a.asset_type));
  }
  return {};
}

}  // namespace

// Built afresh by a pass over all sessions on each call. Sessions without an input channel add
// nothing, and a channel shared by several appears once.
std::unordered_set<std::string> input_channel_ids(const ClientStore& store) {
  std::unordered_set<std::string> out;
  store.session.for_each([&](const std::string&, const SessionEntry& s) {
    if (s.input_channel_id) out.insert(*s.input_channel_id);
  });
  return out;
}

// When several sessions share the output channel, the first in the slot's order wins. The key is
// returned as a copy, so the result stays valid after the session entry is changed or removed.
std::optional<std::string> session_owning_output(const ClientStore& store, std::string_view channel_id) {
  const std::string* key = store.session.first_key_where([&](const std::string&, const SessionEntry& s) {
    return s.output_channel_id && *s.output_channel_id == channel_id;
  });
  if (key == nullptr) return std::nullopt;
  return *key;
}

// The payload must hold the alternative that belongs to `e.type`, since `std::get` throws on a
// mismatch.
ChangeBatch changes_for_event(InboundEvent e, const ClientStore& store) {
  switch (e.type) {
    case EventType::Input:
    case EventType::EmailReceived:
    case EventType::ScheduledMcpComplete:
    case EventType::SessionProcessing:
      return transcript(std::move(e));

    case EventType::FileUploaded: {
      ChangeBatch b;
      std::string channel = e.channel_id;
      // This put copies the event so that the next one can move it; swapping the two moves would
      // store an emptied event.
      b.push_back(TranscriptPut{channel, e});
      b.push_back(FileUploadPut{std::move(channel), std::move(e)});
      return b;
    }

    case EventType::LlmStart: {
      auto owner = session_owning_output(store, e.channel_id);
      if (!owner) return note_batch(fmt::format("LLMStart on {} which no session's output owns; dropped", e.channel_id));
      // Replaces any turn the session still had with an empty one, so fragments that follow do not
      // append to old text.
      return batch_of(LiveTurnPut{std::move(*owner), LiveTurn{std::string(), std::move(e.channel_id), e.timestamp}});
    }

    case EventType::LlmFragment: {
      auto owner = session_owning_output(store, e.channel_id);
      // Dropped without a note, unlike a start: one note per fragment of a long turn would push
      // older lines out of the bounded diagnostics.
      if (!owner) return {};
      auto& text = std::get<tavrin::TextWire>(e.payload).text;
      return batch_of(LiveTurnText{std::move(*owner), std::move(text), std::move(e.channel_id), e.timestamp});
    }

    case EventType::LlmComplete: {
      if (auto owner = session_owning_output(store, e.channel_id)) {
        // The finished event enters the transcript and the live turn goes in one batch, so a flush
        // after it shows both. `owner` is a separate copy and stays usable after the event is
        // moved.
        ChangeBatch b = transcript(std::move(e));
        b.push_back(LiveTurnGone{std::move(*owner)});
        return b;
      }
      // Without an owning session, the completion is kept only if it carries a call and its
      // channel is some session's input. A plain text completion there changes nothing.
      const bool has_call = std::get<tavrin::LlmCompleteWire>(e.payload).mcp_call.has_value();
      if (has_call && input_channel_ids(store).contains(e.channel_id)) return transcript(std::move(e));
      return {};
    }

    case EventType::McpComplete: {
      // This test comes first, so a completion on any session's input channel is kept even when a
      // stored session sent it. On other channels, one sent by a stored session is dropped with a
      // note, and one from any other source is kept.
      if (input_channel_ids(store).contains(e.channel_id)) return transcript(std::move(e));
      if (from_session(e) && store.session.get(e.source.id) != nullptr) {
        return note_batch(fmt::format("dropped own output-channel MCPComplete echo on {}", e.channel_id));
      }
      return transcript(std::move(e));
    }

    case EventType::ConversationState: {
      if (!from_session(e)) return note_batch("ConversationState from a non-session source; dropped");
      const auto state = std::get<tavrin::ConversationStateEvent>(e.payload).state;
      return batch_of(ConversationStatePut{std::move(e.source.id), state});
    }

    case EventType::Agent: {
      auto& s = std::get<tavrin::SessionEvent>(e.payload);
      if (s.verb == Verb::Add) return batch_of(SessionPut{std::move(*s.record)});
      // A reference into the event's record; each change below takes its own copy, so the id must
      // not be moved out. The live turn, open question and tree status share the session's key and
      // are cleared with it.
      const std::string& id = s.record->session_id;
      ChangeBatch b;
      b.push_back(SessionGone{id});
      b.push_back(LiveTurnGone{id});
      b.push_back(UserChoiceGone{id});
      b.push_back(BtStateGone{id});
      return b;
    }

    case EventType::Channel: {
      auto& c = std::get<tavrin::ChannelEvent>(e.payload);
      if (c.verb == Verb::Remove) return batch_of(ChannelGone{std::move(c.channel_id)});
      return batch_of(ChannelPut{ChannelEntry{c.created_by_user_id, std::move(c.channel_id), std::move(c.channel_name),
                                         c.channel_type}});
    }

    case EventType::Auth: {
      auto& a = std::get<tavrin::AuthWire>(e.payload);
      bool online = false;
      if (a.auth_event_type == "USER_ONLINE") online = true;
      else if (a.auth_event_type != "USER_OFFLINE") {
        return note_batch(fmt::format("Auth event '{}' not mapped; dropped", a.auth_event_type));
      }
      // One change per affected id: three ids give three `UserOnline` entries with the same flag,
      // and an empty list gives an empty batch.
      ChangeBatch b;
      b.reserve(a.affected_ids.size());
      for (std::string& id : a.affected_ids) b.push_back(UserOnline{std::move(id), online});
      return b;
    }

    case EventType::Asset:
      return asset_event_changes(std::get<tavrin::AssetEvent>(e.payload));

    case EventType::ChannelSubscription: {
      auto& s = std::get<tavrin::SubscriptionEvent>(e.payload);
      if (s.verb == Verb::Remove) {
        ChangeBatch b;
        // Matches on the subscription id alone, so an entry goes whichever source channel it is
        // stored under. Keys are collected here and removed when the batch is applied, which
        // leaves the slot untouched during the walk.
        store.channel_subscription.for_each([&](const PairKey& key, const ChannelSubscriptionEntry&) {
          if (key.second == s.subscription_id) b.push_back(ChannelSubscriptionGone{key});
        });
        return b;
      }
      if (!s.destination) return {};
      return batch_of(ChannelSubscriptionPut{std::move(s.source_channel_id), std::move(s.subscription_id),
                                        std::move(*s.destination)});
    }

    case EventType::BtNode: {
      if (!from_session(e)) return note_batch("BtNode from a non-session source; dropped");
      auto& n = std::get<tavrin::BtNodeEvent>(e.payload);
      return batch_of(BtStatePut{std::move(e.source.id), BtStateEntry{std::move(n.path), e.timestamp, n.status}});
    }
  }
  return {};
}

// The first handler that returns a batch claims the frame, even if that batch is empty. Replies
// are caught before the event decoder, so those other than a subscribe reply end here without a
// diagnostic.
void route_frame(ClientStore& store, std::string_view type, std::string_view body, std::uint64_t now) {
  if (auto batch = asset::apply_event(type, body, store)) {
    apply_changes(store, std::move(*batch), now);
    return;
  }
  if (auto batch = scheduled::route_user_choice(type, body)) {
    apply_changes(store, std::move(*batch), now);
    return;
  }
  if (tavrin::commands::is_reply_type(type)) {
    // Only a subscribe reply is read here; the others leave no trace.
    if (type == tavrin::commands::kSubscribeReply) route_reply(store, tavrin::commands::read_reply_frame(type, body), now);
    return;
  }
  route_event(store, tavrin::decode_event(type, body), now);
}

void route_event(ClientStore& store, tavrin::DecodeOutcome outcome, std::uint64_t now) {
  if (auto* d = std::get_if<tavrin::Decoded>(&outcome)) {
    // The whole batch is built before the first change is applied, so the lookups never see a
    // half-applied event.
    apply_changes(store, changes_for_event(std::move(d->event), store), now);
  } else if (auto* u = std::get_if<tavrin::Unhandled>(&outcome)) {
    store.record_diagnostic(fmt::format("unknown event type '{}'; dropped", u->name), now);
  } else {
    store.record_diagnostic(fmt::format("undecodable frame: {}", std::get<tavrin::Malformed>(outcome).message), now);
  }
}

// False means the type was not claimed and the store is unchanged; true can also stand for an
// empty batch.
bool route_document(ClientStore& store, std::string_view type, const json::Value& body, std::uint64_t now) {
  auto batch = asset::apply_document(type, body, store);
  if (!batch) return false;
  apply_changes(store, std::move(*batch), now);
  return true;
}

// Writes a diagnostic only when the reply yields an outcome text; otherwise the store is not
// touched.
void route_reply(ClientStore& store, const tavrin::commands::ReplyFrame& reply, std::uint64_t now) {
  if (auto text = tavrin::commands::subscription_outcome(reply)) store.record_diagnostic(std::move(*text), now);
}

}  // namespace pipeline::ingest
