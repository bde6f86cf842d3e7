// The live arm's service step: history pages, grants, the assistants'
// listing and prompt fetches, and the feed-index build.
#include "hub-slot/live_step.hpp"

#include <fmt/format.h>

#include <utility>

#include "auth/history_request.hpp"
#include "base/log.hpp"
#include "hub-slot/decoders.hpp"
#include "tavrin-hub/specialist.hpp"
#include "tavrin/grants.hpp"

namespace hub_slot {
namespace {

using tavrin_hub::Assistant;
using tavrin_hub::assistant_name;

// A payload of the expected result type, else nothing (a missing payload or
// one of any other type counts as none).
template <class T>
T* payload_as(auth::RestReply& reply) {
  return reply.payload ? reply.payload->get<T>() : nullptr;
}

void forget_kind(std::map<auth::RestId, Assistant>& pending, Assistant kind) {
  std::erase_if(pending, [kind](const auto& entry) { return entry.second == kind; });
}

// Step 9: adopt the build waiting in the mailbox, then submit one for the
// model's current emission. True when an adopted index changed.
bool feed_index_step(FeedIndexLink& link, tavrin_hub::LiveHub& hub) {
  bool changed = false;
  if (std::optional<tavrin_hub::FeedBuild> out = link.mailbox.take()) {
    if (!out->events) {
      base::log::warn(kSlotLog, "[hub] publication metadata build failed; waiting for the next transcript emission");
    } else if (!hub.model) {
      ui_shell::retire_value(link.pool, std::move(*out));
    } else {
      // Stale builds are retired by the adoption itself.
      changed = tavrin_hub::feed_index::adopt(*hub.model, std::move(*out), link.pool);
      if (tavrin_hub::feed_index::is_current(*hub.model)) link.installed = hub.model->feed_index;
    }
  }
  if (hub.model) {
    const tavrin_hub::FeedStamp now{hub.model->instance, hub.model->events_generation};
    if (link.submitted != now) {
      link.submitted = now;
      tavrin_hub::feed_index::submit(link.pool, link.key, link.mailbox,
                                     tavrin_hub::FeedBuild{hub.model->events, hub.model->feed_index, now, false});
    }
  }
  return changed;
}

}  // namespace

bool request_history(LiveArm& arm, std::string_view key) {
  if (arm.replay_requested.contains(key) || arm.hub.follow_awaited(key)) return false;
  std::expected<auth::RestRequest, auth::rest::SegmentError> request = auth::history::channel_events_request(key);
  if (!request) {
    base::log::warn(kSlotLog, "[hub] history page for '{}' refused: {}", hub::log_text(key),
                    auth::rest::segment_error_text(request.error()));
    return false;
  }
  arm.replay_requested.emplace(key);
  const auth::RestId id = arm.rest->submit_with_finish(std::move(*request), decode_history_page(std::string(key)));
  arm.pending_history[id] = std::string(key);
  return true;
}

bool live_history(ShellCell& cell, std::uint64_t now) {
  auto shell = cell.hold();
  LiveArm* arm = shell->live();
  if (arm == nullptr) return false;
  tavrin_hub::LiveHub& hub = arm->hub;
  bool changed = false;
  // A creation the service answered changes what the hosting that asked
  // shows: it opens the channel.
  const std::uint64_t creations_answered = hub.creations_answered;

  // 1. Sort the finished replies.
  std::optional<auth::RestReply> grants_reply;
  std::vector<std::pair<Assistant, auth::RestReply>> listing_replies;
  std::vector<std::pair<Assistant, auth::RestReply>> prompt_replies;
  std::vector<kernel::IngestItem> replay;
  for (auth::RestReply& reply : arm->rest->take_replies()) {
    if (arm->grants_in_flight == reply.id) {
      arm->grants_in_flight.reset();
      grants_reply = std::move(reply);
    } else if (auto it = arm->pending_listings.find(reply.id); it != arm->pending_listings.end()) {
      listing_replies.emplace_back(it->second, std::move(reply));
      arm->pending_listings.erase(it);
    } else if (auto pt = arm->pending_prompts.find(reply.id); pt != arm->pending_prompts.end()) {
      prompt_replies.emplace_back(pt->second, std::move(reply));
      arm->pending_prompts.erase(pt);
    } else if (auto ht = arm->pending_history.find(reply.id); ht != arm->pending_history.end()) {
      const std::string key = std::move(ht->second);
      arm->pending_history.erase(ht);
      HistoryPageResult* page = payload_as<HistoryPageResult>(reply);
      if (page == nullptr || !page->value) {
        // Asked again with backoff (or at once by a re-selection).
        const std::int64_t at = static_cast<std::int64_t>(std::min<std::uint64_t>(now, INT64_MAX));
        const std::int64_t due = arm->hub.history_retry.failed(key, at);
        if (page == nullptr)
          base::log::warn(kSlotLog, "[hub] history replay for {}: no payload (the finish step failed) -- trying again in {} ms",
                          hub::log_text(key), due - at);
        else
          base::log::warn(kSlotLog, "[hub] history replay failed for {}: {} -- trying again in {} ms", hub::log_text(key),
                          hub::log_text(page->value.error()), due - at);
        arm->replay_requested.erase(key);
      } else {
        // Landed: the next follow or selection of the key reads it again.
        arm->replay_requested.erase(key);
        arm->hub.history_retry.clear(key);
        base::log::info(kSlotLog, "[hub] replayed {} history events for {}", page->value->size(), hub::log_text(key));
        for (kernel::ReadFrame& frame : *page->value) replay.emplace_back(std::move(frame));
      }
      if (arm->read_again.erase(key) != 0) request_history(*arm, key);
    }
    // Else nobody waits for it: dropped.
  }

  // 2. Follow, with the replayed history. A registration forgets every ask,
  // so each followed channel and the selection replay again.
  const tavrin_hub::FollowResult follow = hub.follow(now, std::move(replay));
  changed |= follow.changed;
  if (follow.registered) {
    arm->replay_requested.clear();
    arm->pending_history.clear();
    arm->read_again.clear();
    arm->selection_followed.reset();
    // Every page still missing is asked for again now, its count of
    // failures kept: a retry that was in flight was just forgotten, and a
    // key neither followed nor selected would not replay by itself.
    for (const std::string& key : hub.history_retry.missing_keys()) request_history(*arm, key);
  }
  const std::int64_t at = static_cast<std::int64_t>(std::min<std::uint64_t>(now, INT64_MAX));
  for (const std::string& key : hub.history_retry.take_due(at)) request_history(*arm, key);

  // 3, 4, 5.
  // A followed channel's history is read once the service answered its
  // subscription: from then on what the channel publishes arrives here, and
  // the page holds what came before (the two merge by event id). A page
  // asked for before the answer is read again when it lands.
  for (const std::string& key : hub.take_replay_due()) {
    if (arm->replay_requested.contains(key)) {
      arm->read_again.insert(key);
    } else {
      request_history(*arm, key);
    }
  }
  changed |= hub.pump();
  // A fresh follow is a channel the live hub subscribed (in its follow or,
  // for an assistant's channels, in the pump): its session events are
  // notified on its own id, so the application is told of it once, before
  // the next drain (they may come as soon as the service answers).
  for (std::string& key : hub.take_fresh_follows()) {
    if (!key.empty() && !arm->announced.contains(key)) {
      arm->announced.insert(key);
      arm->announced_channels.push_back(std::move(key));
    }
  }
  std::vector<std::string> notices = hub.take_notices();

  // 6. Grants.
  if (grants_reply) {
    GrantsResult* grants = payload_as<GrantsResult>(*grants_reply);
    if (grants == nullptr) {
      const std::int64_t due = hub.grants_retry.failed(at);
      base::log::warn(kSlotLog,
                      "[hub] grants fetch: no payload (the finish step failed) -- the rail lists every channel and "
                      "nothing is deletable until it lands; trying again in {} ms",
                      due - at);
    } else if (!grants->value) {
      const std::int64_t due = hub.grants_retry.failed(at);
      base::log::warn(kSlotLog,
                      "[hub] grants fetch failed: {} -- the rail lists every channel (the pre-grants interim) and "
                      "nothing is deletable until it lands; trying again in {} ms",
                      hub::log_text(grants->value.error()), due - at);
    } else {
      hub.grants_retry.clear();
      base::log::info(kSlotLog, "[hub] grants: {} rows", grants->value->size());
      changed |= hub.set_grants(std::move(*grants->value));
    }
  }
  // A channel change, or the failed fetch's retry, asks for the grants.
  const bool grants_due = hub.grants_retry.take(at);
  if (hub.channels_changed || grants_due) {
    hub.channels_changed = false;
    hub.grants_retry.cancel();
    auth::RestRequest request;
    request.path = tavrin::asset::user_grant_path(0);
    arm->grants_in_flight = arm->rest->submit_with_finish(std::move(request), decode_grants());
  }

  // 7. Fetch orders, then the prompt replies.
  for (auto& [kind, order] : hub.take_assistant_orders()) {
    if (!order) {
      forget_kind(arm->pending_listings, kind);
      auth::RestRequest request;
      request.path = "/api/asset";
      request.add_query("filter", "SESSION_CONFIGURATION").add_query("filter", "PROMPT");
      arm->pending_listings[arm->rest->submit_with_finish(std::move(request), decode_asset_listing())] = kind;
    } else {
      forget_kind(arm->pending_prompts, kind);
      arm->pending_prompts[arm->rest->submit_with_finish(tavrin_hub::live::specialist_prompt_request(*order),
                                                         decode_specialist_prompt())] = kind;
    }
  }
  for (auto& [kind, reply] : prompt_replies) {
    SpecialistPromptResult* prompt = payload_as<SpecialistPromptResult>(reply);
    if (prompt == nullptr) {
      base::log::warn(kSlotLog, "[hub] specialist prompt for {}: no payload (the finish step failed)",
                      assistant_name(kind));
      changed |= hub.assistant_prompt_failed(kind, "the reply could not be read");
    } else if (!prompt->value) {
      base::log::warn(kSlotLog, "[hub] specialist prompt for {} failed: {} -- nothing launches", assistant_name(kind),
                      hub::log_text(prompt->value.error()));
      changed |= hub.assistant_prompt_failed(kind, prompt->value.error());
    } else {
      base::log::info(kSlotLog, "[hub] specialist prompt for {}: {} chars", assistant_name(kind),
                      prompt->value->size());
      changed |= hub.assistant_prompt_landed(kind, std::move(*prompt->value), now);
    }
    changed |= hub.pump();
  }

  // 8. The listing replies.
  for (auto& [kind, reply] : listing_replies) {
    AssetListingResult* listing = payload_as<AssetListingResult>(reply);
    if (listing == nullptr) {
      base::log::warn(kSlotLog, "[hub] asset listing for {}: no payload (the finish step failed)",
                      assistant_name(kind));
      changed |= hub.listing_failed(kind, "the reply could not be read");
    } else if (!listing->value) {
      base::log::warn(kSlotLog, "[hub] asset listing for {} failed: {}", assistant_name(kind),
                      hub::log_text(listing->value.error()));
      changed |= hub.listing_failed(kind, listing->value.error());
    } else {
      for (const std::string& reason : listing->value->dropped)
        base::log::warn(kSlotLog, "[hub] asset row skipped: {}", hub::log_text(reason));
      changed |= hub.assistant_listing(kind, listing->value->assets, now);
    }
    changed |= hub.pump();
  }

  // 9. The feed index.
  if (shell->feed_index) changed |= feed_index_step(*shell->feed_index, hub);

  // The retry band's parts: a failure or a fill changes what the hostings
  // show even when the model did not move.
  if (std::vector<std::string> missing = hub.missing_parts(); missing != shell->missing) {
    shell->missing = std::move(missing);
    changed = true;
  }
  if (std::vector<std::uint64_t> channels = hub.missing_conversations(); channels != shell->missing_conversations) {
    shell->missing_conversations = std::move(channels);
    changed = true;
  }

  if (hub.creations_answered != creations_answered) changed = true;

  // 10.
  shell->post_notices(notices);
  if (changed) ++shell->version;
  return changed;
}

}  // namespace hub_slot
