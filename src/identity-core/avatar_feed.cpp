/*
 * Moves events from the user service into the directory and the feed state, then turns the gaps
 * that remain into photo requests. pump applies a batch, files tiles and refusals, and clears the
 * requests they answer. request_photos walks the whole list at one side, while request_wanted
 * serves explicit person and side pairs. Both record a request twice, in pending by id and in
 * asking by pair; the two must change together, or a pair stays blocked or is asked for again.
 */
#include "identity-core/avatar_feed.hpp"

#include <algorithm>

#include "base/debug.hpp"
#include "base/log.hpp"

namespace identity_core::avatar_feed {
namespace {

void drop_pending(AvatarFeedState& f, auto&& matches) {
  for (auto it = f.pending.begin(); it != f.pending.end();) {
    if (matches(it->second)) {
      // The pair is read through the iterator, so asking is cleaned before the erase that ends the
      // pair's life.
      f.asking.erase(it->second);
      it = f.pending.erase(it);
    } else {
      ++it;
    }
  }
}

bool holds_tile_of(const AvatarFeedState& f, const AvatarKey& key) {
  // Tiles sort by key and then side, and 0 is the lowest side, so this lands on the key's smallest
  // tile: with 32 and 64 held, on 32. With no tile of the key it lands on another key or the end.
  const auto it = f.tiles.lower_bound(KeySize{key, 0});
  return it != f.tiles.end() && it->first.first == key;
}

}  // namespace

bool pump(Directory& directory, UserService& service, Delivery* delivered) {
  service.pump();
  std::vector<DirectoryEvent> events = service.take_events();
  if (events.empty()) return false;
  AvatarFeedState& f = directory.feed_state();
  bool changed = false;
  for (DirectoryEvent& event : events) {
    if (directory.apply(event)) {
      directory.bump_revision();
      changed = true;
    }
    if (std::holds_alternative<directory_event::Users>(event)) {
      f.failed.clear();
    } else if (auto* photo = std::get_if<directory_event::Photo>(&event)) {
      const KeySize at{photo->key, photo->size};
      f.tiles.insert_or_assign(at, std::move(photo->tile));
      f.absent.erase(photo->key);
      f.failed.erase(photo->key);
      // A Photo event carries no request id, so the request is found by its pair; requests for
      // other sides stay pending.
      drop_pending(f, [&](const KeySize& p) { return p.second == at.second && p.first == at.first; });
      if (delivered != nullptr && std::find(delivered->photos.begin(), delivered->photos.end(), at) ==
                                      delivered->photos.end())
        delivered->photos.push_back(at);
      changed = true;
    } else if (auto* none = std::get_if<directory_event::NoPhoto>(&event)) {
      const bool newly = f.absent.insert(none->key).second;
      if (delivered != nullptr && newly && holds_tile_of(f, none->key)) {
        delivered->dropped.push_back(none->key);
        changed = true;
      }
    } else if (auto* failed = std::get_if<directory_event::Failed>(&event)) {
      if (auto it = f.pending.find(failed->request); it != f.pending.end()) {
        const KeySize at = it->second;
        f.asking.erase(at);
        f.pending.erase(it);
        base::log::debug(kLog, "[avatars] the photo for {} at {}px failed ({}); initials until the next directory",
                         debug_text(at.first), at.second, base::log_safe(debug_text(failed->error), 200));
        // Failure counts for the person, not the side: one at 32 also drops a pending 64 in the
        // sweep after the loop, unless a later event of the batch clears it.
        f.failed.insert(at.first);
      } else {
        base::log::debug(kLog, "[avatars] the user service refused a request: {}",
                         base::log_safe(debug_text(failed->error), 200));
      }
    }
  }
  drop_pending(f, [&](const KeySize& p) { return f.absent.contains(p.first) || f.failed.contains(p.first); });
  // Whatever came in may have changed who is to be asked for.
  f.settled.reset();
  return changed;
}

void request_photos(Directory& directory, UserService& service, std::uint32_t size) {
  AvatarFeedState& f = directory.feed_state();
  if (f.settled == std::pair(directory.revision(), size)) return;
  bool open = false;  // a listed user still waits for a photo
  for (const User& user : directory.people()) {
    // One tile of any side makes a listed user Present, so a further side is not asked for here;
    // request_wanted does that.
    if (user.photo != PhotoState::Unknown || user.principal.kind != Principal::Kind::User) continue;
    AvatarKey key = AvatarKey::of(user.principal);
    if (f.failed.contains(key)) continue;
    KeySize at{std::move(key), size};
    if (f.asking.contains(at)) {
      open = true;
      continue;
    }
    const std::uint64_t id = service.request_photo(at.first, size);
    f.asking.insert(at);
    f.pending.emplace(id, std::move(at));
    open = true;
  }
  // Nothing to ask and nothing under way: the next walks are skipped until
  // the directory or the feed's sets move.
  if (!open) f.settled = std::pair(directory.revision(), size);
}

bool request_wanted(Directory& directory, UserService& service, std::span<const Wanted> wanted) {
  AvatarFeedState& f = directory.feed_state();
  bool asked = false;
  for (const Wanted& w : wanted) {
    if (w.size == 0) continue;
    const User* listed = nullptr;
    for (const User& user : directory.people()) {
      if (AvatarKey::of(user.principal).hash() == w.person) {
        listed = &user;
        break;
      }
    }
    if (listed == nullptr || listed->principal.kind != Principal::Kind::User) continue;
    if (listed->photo == PhotoState::Absent) continue;
    KeySize at{AvatarKey::of(listed->principal), w.size};
    if (f.absent.contains(at.first) || f.failed.contains(at.first)) continue;
    // A pair repeated in wanted stops here the second time, because the first pass put it in
    // asking.
    if (f.tiles.contains(at) || f.asking.contains(at)) continue;
    const std::uint64_t id = service.request_photo(at.first, at.second);
    f.asking.insert(at);
    f.pending.emplace(id, std::move(at));
    asked = true;
  }
  return asked;
}

}  // namespace identity_core::avatar_feed
