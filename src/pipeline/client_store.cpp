/*
 * Applies batches of typed changes to the store's slots and reports which slots were written since
 * the last report. `apply_changes` turns each change into a write on one slot, and `flush` later
 * collects the slots' change marks under a new number. The clock reading is passed in, so
 * everything stamped within one batch carries the same time. Several batches may go in before a
 * flush, which then names each written slot once.
 */
#include "pipeline/client_store.hpp"

#include <algorithm>

#include "base/overloaded.hpp"

namespace pipeline {

namespace {

using base::Overloaded;

}  // namespace

// A linear search is enough for a list of at most thirteen names. The list keeps views, not
// copies, so the text passed in must outlive this object, as the `slot_name` constants do.
void ChangedSlots::insert(std::string_view name) {
  if (!contains(name)) names_.push_back(name);
}

bool ChangedSlots::contains(std::string_view name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

ClientStore::ClientStore() = default;
ClientStore::~ClientStore() = default;
ClientStore::ClientStore(ClientStore&&) noexcept = default;
ClientStore& ClientStore::operator=(ClientStore&&) noexcept = default;

// Taking a mark also clears it, so a second flush with no write in between returns an empty set
// but still uses up the next number. The order of these lines is the order of `names()`, and a
// slot without a line here would never be reported as changed.
ChangedSlots ClientStore::flush() {
  ChangedSlots out(++flush_number);
  if (channel.take_changed()) out.insert(slot_name::channel);
  if (channel_subscription.take_changed()) out.insert(slot_name::channel_subscription);
  if (session.take_changed()) out.insert(slot_name::session);
  if (user_online.take_changed()) out.insert(slot_name::user_online);
  if (conversation_state.take_changed()) out.insert(slot_name::conversation_state);
  if (channel_transcript.take_changed()) out.insert(slot_name::channel_transcript);
  if (file_upload.take_changed()) out.insert(slot_name::file_upload);
  if (diagnostics.take_changed()) out.insert(slot_name::diagnostics);
  if (live_turn.take_changed()) out.insert(slot_name::live_turn);
  if (user_choice.take_changed()) out.insert(slot_name::user_choice);
  if (bt_state.take_changed()) out.insert(slot_name::bt_state);
  if (dashboard.take_changed()) out.insert(slot_name::dashboard);
  if (capability_asset.take_changed()) out.insert(slot_name::capability_asset);
  return out;
}

void ClientStore::record_diagnostic(std::string text, std::uint64_t now) {
  const std::uint64_t seq = next_diagnostic_seq++;
  diagnostics.upsert(seq, Diagnostic{std::move(text), now});
  // Numbers start at 0, so the first removal happens at 1000: it drops 0 and leaves 1 to 1000. The
  // guard keeps the unsigned subtraction from wrapping while fewer lines have been recorded.
  if (seq >= kDiagnosticsKept) diagnostics.remove(seq - kDiagnosticsKept);
}

// Uses push_back because a braced initializer list would copy the change instead of moving it.
ChangeBatch batch_of(StoreChange c) {
  ChangeBatch b;
  b.push_back(std::move(c));
  return b;
}

ChangeBatch note_batch(std::string text) { return batch_of(DiagnosticNote{std::move(text)}); }

namespace ingest {

void apply_changes(ClientStore& store, ChangeBatch batch, std::uint64_t now) {
  for (StoreChange& change : batch) {
    std::visit(
        Overloaded{
            [&](ChannelPut& c) {
              // The id is copied out before the call: the entry is moved in that same call and
              // must still hold its own id once stored.
              std::string key = c.entry.channel_id;
              store.channel.upsert(std::move(key), std::move(c.entry));
            },
            [&](ChannelGone& c) { store.channel.remove(c.channel_id); },
            [&](ChannelSubscriptionPut& c) {
              store.channel_subscription.upsert({std::move(c.source_channel_id), std::move(c.subscription_id)},
                                                std::move(c.entry));
            },
            [&](ChannelSubscriptionGone& c) { store.channel_subscription.remove(c.key); },
            [&](SessionPut& c) {
              std::string key = c.entry.session_id;
              store.session.upsert(std::move(key), std::move(c.entry));
            },
            [&](SessionGone& c) { store.session.remove(c.session_id); },
            [&](UserOnline& c) { store.user_online.upsert(std::move(c.user_id), c.online); },
            [&](ConversationStatePut& c) { store.conversation_state.upsert(std::move(c.session_id), c.status); },
            [&](TranscriptPut& c) {
              // The channel id is moved because only the key needs it, while the event id is
              // copied because the stored event keeps it.
              PairKey key{std::move(c.channel_id), c.event.event_id};
              store.channel_transcript.upsert(std::move(key), std::move(c.event));
            },
            [&](FileUploadPut& c) {
              PairKey key{std::move(c.channel_id), c.event.event_id};
              store.file_upload.upsert(std::move(key), std::move(c.event));
            },
            [&](LiveTurnPut& c) { store.live_turn.upsert(std::move(c.session_id), std::move(c.turn)); },
            [&](LiveTurnText& c) {
              // Appended in place: a turn grows by one fragment per event, and
              // copying it out and back would make a long turn quadratic.
              if (LiveTurn* turn = store.live_turn.touch(c.session_id)) {
                turn->text += c.text;
              } else {
                store.live_turn.upsert(std::move(c.session_id),
                                       LiveTurn{std::move(c.text), std::move(c.channel_id), c.timestamp});
              }
            },
            [&](LiveTurnGone& c) { store.live_turn.remove(c.session_id); },
            [&](UserChoicePut& c) {
              // Overwrites any value the change carried, so the time of receipt comes from this
              // batch's clock reading.
              c.entry.received_at = now;
              store.user_choice.upsert(std::move(c.session_id), std::move(c.entry));
            },
            [&](UserChoiceGone& c) { store.user_choice.remove(c.session_id); },
            [&](BtStatePut& c) { store.bt_state.upsert(std::move(c.session_id), std::move(c.entry)); },
            [&](BtStateGone& c) { store.bt_state.remove(c.session_id); },
            [&](DashboardPut& c) {
              // Read into a local first, since the order in which call arguments are evaluated is
              // unspecified and the asset is moved in the same call.
              const std::int64_t id = c.asset.id;
              store.dashboard.upsert(id, std::move(c.asset));
            },
            [&](DashboardGone& c) { store.dashboard.remove(c.id); },
            [&](DashboardPayload& c) {
              if (DashboardAsset* d = store.dashboard.touch(c.id)) {
                d->loaded = tavrin::asset::LoadedPayload{c.version, std::move(c.layout)};
              }
            },
            [&](CapabilityPut& c) {
              const std::int64_t id = c.asset.record.id;
              store.capability_asset.upsert(id, std::move(c.asset));
            },
            [&](CapabilityGone& c) { store.capability_asset.remove(c.id); },
            [&](CapabilityPayload& c) {
              if (CapabilityAsset* a = store.capability_asset.touch(c.id)) {
                a->loaded = tavrin::asset::LoadedPayload{c.version, std::move(c.payload)};
              }
            },
            [&](DiagnosticNote& c) { store.record_diagnostic(std::move(c.text), now); },
        },
        change);
  }
}

}  // namespace ingest

}  // namespace pipeline
