#pragma once
// The inbound frame router and the event ingest.
//
// `route_frame` is the one door through which a frame pushed by the service
// enters the client store: the asset and capability handler, then the
// user-choice handler, then the command replies, and otherwise the event
// decoder and `changes_for_event`. Every handler ends in a change batch
// applied with `apply_changes`, or in one diagnostic; a frame never fails
// the pump, and nothing here logs or answers the service.
//
// Runs on the thread that pumps the store's owner, with exclusive use of the
// store for the call; keeps nothing between calls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "pipeline/client_store.hpp"
#include "tavrin/events.hpp"
#include "tavrin/replies.hpp"

namespace pipeline::ingest {

// Routes one frame (message-type name, body) into the store; `now` stamps
// what it records.
void route_frame(ClientStore& store, std::string_view type, std::string_view body, std::uint64_t now);

// The command-reply arm of `route_frame` for a reply its owner has already
// read (the pending commands were offered that same reading): of the
// replies only a refused subscription leaves a trace, a diagnostic.
void route_reply(ClientStore& store, const tavrin::commands::ReplyFrame& reply, std::uint64_t now);

// The event arm of `route_frame` for an "EventNotificationDTO" its owner
// has already decoded (`tavrin::decode_event`'s outcome): the same changes
// or the same diagnostic, without reading the body again.
void route_event(ClientStore& store, tavrin::DecodeOutcome outcome, std::uint64_t now);

// The asset arm of `route_frame` for an asset or capability body its owner
// has already read: false (nothing recorded) when `type` is none of the
// eight asset frame names.
bool route_document(ClientStore& store, std::string_view type, const json::Value& body, std::uint64_t now);

// The changes one decoded event implies, in the order they must be applied.
// Reads the `session` and `channel_subscription` slots; never fails.
ChangeBatch changes_for_event(tavrin::InboundEvent event, const ClientStore& store);

// The "inputChannelId" of every session that has one.
std::unordered_set<std::string> input_channel_ids(const ClientStore& store);

// The first session, in slot order, whose output channel is `channel_id`.
std::optional<std::string> session_owning_output(const ClientStore& store, std::string_view channel_id);

}  // namespace pipeline::ingest
