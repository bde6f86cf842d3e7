/*
 * Turns requests for people's photos into REST fetches, resample jobs and events, all left in
 * queues for the owner to drain. A photo request is matched against the directory to get a user
 * id, fetched once per person, and its sizes wait until the image arrives; people not yet listed
 * are parked until a directory lists them. Replies find their way back by request id through
 * `pending_`, and either update the caches or go to `fail`, which reports the error or schedules a
 * retry. `start` must run before directory requests go out, and `tick` drives the retries.
 */
#include "tavrin-user/machine.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_user {

namespace {

// `raw` is true for photos and false for the directory and the user's own record.
auth::RestRequest get(std::string path, bool raw) {
  auth::RestRequest r;
  r.method = auth::RestMethod::Get;
  r.path = std::move(path);
  r.raw = raw;
  r.priority = 1;
  return r;
}

// A passing cause, worth trying again: the service did not answer, or its
// answer did not read. Not signed in and no right are the service's word.
bool passing(const AvatarError& error) {
  return std::holds_alternative<identity_core::avatar_error::Unavailable>(error) ||
         std::holds_alternative<identity_core::avatar_error::Malformed>(error);
}

}  // namespace

// The leading 0 is a bucket count, given only because the hasher comes after it in these
// constructors. The same hasher goes to every container keyed by person, so a test can make all
// keys collide everywhere at once.
UserMachine::UserMachine(identity_core::AvatarKeyHash hasher)
    : hasher_(hasher),
      directory_index_(0, hasher),
      photos_(0, hasher),
      absent_(0, hasher),
      requested_(0, KeySizeHash{hasher}),
      fetching_(0, hasher),
      photo_failures_(0, hasher) {}

void UserMachine::start() {
  ready_ = true;
  // Uses the ticket that an earlier `refresh` already returned, so that caller's ticket is the one
  // its requests carry.
  const std::uint64_t ticket = deferred_refresh_ ? *deferred_refresh_ : take_ticket();
  deferred_refresh_.reset();
  queue_refresh(ticket);
  resolve_unresolved();
}

std::uint64_t UserMachine::refresh() {
  // The count includes retries of either half, so a refresh asked for while one is in flight joins
  // it too.
  if (ready_ && refresh_outstanding_ > 0) return refresh_ticket_;
  const std::uint64_t ticket = take_ticket();
  if (ready_) {
    queue_refresh(ticket);
  } else {
    deferred_refresh_ = ticket;
  }
  return ticket;
}

void UserMachine::queue_refresh(std::uint64_t ticket) {
  refresh_ticket_ = ticket;
  // Starts again from zero; the two sends below bring it to 2.
  refresh_outstanding_ = 0;
  // The new pair stands for a retry that was waiting; the counts stay
  // until a request lands.
  users_retry_.retry.cancel();
  me_retry_.retry.cancel();
  send_directory_request(true, ticket);
  send_directory_request(false, ticket);
}

void UserMachine::send_directory_request(bool users, std::uint64_t ticket) {
  ++refresh_outstanding_;
  // The id is what links the queued request to its entry in `pending_`, so both must be written
  // with the same value.
  const std::uint64_t rid = next_request_id();
  if (users) {
    pending_[rid] = pending_request::Users{ticket};
    outbound_.push_back({rid, get(std::string(tavrin::asset::users_path()), false)});
  } else {
    pending_[rid] = pending_request::Me{ticket};
    outbound_.push_back({rid, get(tavrin::asset::user_path(0), false)});
  }
}

void UserMachine::fetch_photo(const AvatarKey& key, UserId id, std::uint64_t ticket) {
  // Marked here and not in `send_photo`, because a retry calls `send_photo` directly while the
  // mark from the first attempt still stands.
  fetching_.insert(key);
  send_photo(key, id, ticket);
}

void UserMachine::send_photo(const AvatarKey& key, UserId id, std::uint64_t ticket) {
  // kPhotoSize is of the digits "x" digits form the path takes.
  std::optional<std::string> path = tavrin::asset::user_avatar_path(id.value, kPhotoSize);
  if (!path) return;
  const std::uint64_t rid = next_request_id();
  pending_[rid] = pending_request::Photo{key, ticket};
  outbound_.push_back({rid, get(std::move(*path), true)});
}

// Expects the caller to have put the pair in `requested_` already; it does not check for
// duplicates itself.
void UserMachine::add_waiter_or_job(const AvatarKey& key, std::uint32_t size, UserId id, std::uint64_t ticket) {
  if (auto it = photos_.find(key); it != photos_.end()) {
    jobs_.push_back({it->second, key, size});
    return;
  }
  if (!fetching_.contains(key)) fetch_photo(key, id, ticket);
  waiters_.push_back({key, size});
}

// The checks run from the cheapest answer to the dearest: known to have no photo, already asked
// for, photo cached, fetch under way, listed in the directory, and last parked. For one listed
// person at 32 and then 64 px, the first call starts the fetch and the second only adds a waiter,
// so one reply yields two jobs. A ticket is returned in every case, even when nothing is queued.
std::uint64_t UserMachine::request(const AvatarKey& key, std::uint32_t size) {
  const std::uint64_t ticket = take_ticket();
  if (absent_.contains(key)) {
    events_.emplace_back(std::in_place_type<user_event::NoPhoto>, key);
    return ticket;
  }
  // A repeated pair stops here: its tile was already made or is on its way.
  if (!requested_.insert({key, size}).second) return ticket;
  if (auto it = photos_.find(key); it != photos_.end()) {
    jobs_.push_back({it->second, key, size});
    return ticket;
  }
  // Also true while a failed fetch waits for its retry, so a new size joins the wait instead of
  // sending a second request.
  if (fetching_.contains(key)) {
    waiters_.push_back({key, size});
    return ticket;
  }
  if (auto it = directory_index_.find(key); it != directory_index_.end()) {
    fetch_photo(key, it->second, ticket);
    waiters_.push_back({key, size});
    return ticket;
  }
  // Taken back before parking, because `resolve_unresolved` inserts the pair again. Left in, that
  // insert would fail and the parked request would be dropped as a duplicate.
  requested_.erase({key, size});
  unresolved_.push_back({key, size, ticket});
  return ticket;
}

void UserMachine::resolve_unresolved() {
  if (unresolved_.empty() || !ready_) return;
  // Moves the list out first, since people still not listed are pushed back onto `unresolved_`
  // inside the loop.
  std::vector<Unresolved> parked = std::exchange(unresolved_, {});
  for (Unresolved& u : parked) {
    const auto it = directory_index_.find(u.key);
    if (it == directory_index_.end()) {
      unresolved_.push_back(std::move(u));
      continue;
    }
    // The same pair may have been parked several times; the first one goes on and the others end
    // here.
    if (!requested_.insert({u.key, u.size}).second) continue;
    add_waiter_or_job(u.key, u.size, it->second, u.ticket);
  }
}

void UserMachine::end_photo_retry(const AvatarKey& key) {
  photo_retries_.clear(key);
  photo_failures_.erase(key);
}

// Clears all traces of the person's fetch. Forgetting the pairs in `requested_` matters most:
// without it a later request for the same size would be taken for a duplicate and never fetch.
void UserMachine::drop_photo_work(const AvatarKey& key) {
  fetching_.erase(key);
  end_photo_retry(key);
  std::erase_if(waiters_, [&](const KeySize& w) { return w.key == key; });
  std::erase_if(requested_, [&](const KeySize& r) { return r.key == key; });
}

void UserMachine::on_reply(std::uint64_t request_id, UserOutcome outcome) {
  const auto it = pending_.find(request_id);
  // An unknown id, or a second reply to the same request, is ignored.
  if (it == pending_.end()) return;
  // Moved out before the erase, because the rest of the method still needs the request's kind, key
  // and ticket.
  const PendingRequest pending = std::move(it->second);
  pending_.erase(it);
  // Photo requests were never counted, so their replies must not lower the count.
  if (!std::holds_alternative<pending_request::Photo>(pending) && refresh_outstanding_ > 0) --refresh_outstanding_;

  if (auto* users = std::get_if<user_outcome::Users>(&outcome); users && std::holds_alternative<pending_request::Users>(pending)) {
    if (!users->users) return fail(pending, identity_core::avatar_error::Malformed{users->users.error()});
    if (!users->dropped.empty()) {
      // The entries that read stand; the others are named here, since the
      // people they were are missing from every list.
      std::string why;
      // Names at most four entries: with six dropped, four reasons are listed and "... 2 more"
      // follows.
      for (std::size_t i = 0; i < users->dropped.size() && i < 4; ++i) why += (i ? "; " : "") + users->dropped[i];
      if (users->dropped.size() > 4) why += fmt::format("; ... {} more", users->dropped.size() - 4);
      base::log::warn(kMachineLog,
                      "[tavrin-user] the user directory: {} of {} entries could not be read and were dropped ({})",
                      users->dropped.size(), users->dropped.size() + users->users->size(), base::log_safe(why, 400));
    }
    // Built aside and swapped in whole, so people who left the directory also leave the index.
    std::unordered_map<AvatarKey, UserId, identity_core::AvatarKeyHash> index(users->users->size(), hasher_);
    for (const User& u : *users->users) {
      // A user without an id cannot be fetched by path and is left out, so a request for that
      // photo stays parked. If two users share a key, the later one wins.
      if (u.id) index.insert_or_assign(AvatarKey::of(u.principal), *u.id);
    }
    directory_index_ = std::move(index);
    users_retry_.retry.clear();
    // The service answers again: the photos that wait for a retry are
    // asked for now (their counts kept, so one that fails again waits
    // longer).
    photo_retries_.due_now(now_ms_);
    // Writes what earlier fetches found into the new list, as the event below carries these
    // records away.
    for (User& u : *users->users) {
      const AvatarKey key = AvatarKey::of(u.principal);
      if (absent_.contains(key)) {
        u.photo = identity_core::PhotoState::Absent;
      } else if (photos_.contains(key)) {
        u.photo = identity_core::PhotoState::Present;
      }
    }
    // The list is moved from here on, so the index and the photo states must be finished by now.
    // Parked requests come after, because they look people up in the new index.
    events_.emplace_back(std::in_place_type<user_event::Directory>, std::move(*users->users));
    resolve_unresolved();
    return;
  }
  if (auto* me = std::get_if<user_outcome::Me>(&outcome); me && std::holds_alternative<pending_request::Me>(pending)) {
    if (!me->user) return fail(pending, identity_core::avatar_error::Malformed{me->user.error()});
    // Copied first, since the event then moves the same record away.
    me_ = *me->user;
    me_retry_.retry.clear();
    events_.emplace_back(std::in_place_type<user_event::Me>, std::move(*me->user));
    return;
  }
  if (auto* photo = std::get_if<user_outcome::Photo>(&outcome)) {
    if (const auto* p = std::get_if<pending_request::Photo>(&pending)) {
      const AvatarKey key = p->key;
      // The fetch is over whether or not there is an image, so the mark, the backoff and the
      // stored failure all go.
      fetching_.erase(key);
      end_photo_retry(key);
      if (photo->image) {
        // Shared and const: the cache and all jobs for this person use one image, and a job keeps
        // it alive on its own.
        auto shared = std::make_shared<const AvatarImage>(std::move(*photo->image));
        photos_.insert_or_assign(key, shared);
        std::vector<KeySize> rest;
        for (KeySize& w : waiters_) {
          if (w.key == key) {
            // Each waiting size becomes a job, and waiters for other people are kept in their
            // order.
            jobs_.push_back({shared, key, w.size});
          } else {
            rest.push_back(std::move(w));
          }
        }
        waiters_ = std::move(rest);
      } else {
        // Remembered for the machine's lifetime: later requests are answered with `NoPhoto` and no
        // fetch.
        absent_.insert(key);
        drop_photo_work(key);
        events_.emplace_back(std::in_place_type<user_event::NoPhoto>, key);
      }
      return;
    }
  }
  // Reached when the reply's kind did not match its request; the parse error is then reported in
  // place of the mismatch.
  if (auto* users = std::get_if<user_outcome::Users>(&outcome); users && !users->users) {
    return fail(pending, identity_core::avatar_error::Malformed{users->users.error()});
  }
  if (auto* me = std::get_if<user_outcome::Me>(&outcome); me && !me->user) {
    return fail(pending, identity_core::avatar_error::Malformed{me->user.error()});
  }
  if (auto* failed = std::get_if<user_outcome::Failed>(&outcome)) return fail(pending, std::move(failed->error));
  // A reply of another kind than its request: the message names it in its
  // debug form, with the list cut short.
  fail(pending, identity_core::avatar_error::Malformed{"reply does not match its request: " + debug_text(outcome)});
}

// Ends a request that brought nothing usable. The directory and the own record always report a
// `Failed` event, and a passing cause also sets a retry. A photo reports only a refusal at this
// point; a passing cause stays silent and waits.
void UserMachine::fail(const PendingRequest& pending, AvatarError error) {
  const auto* users = std::get_if<pending_request::Users>(&pending);
  const auto* me = std::get_if<pending_request::Me>(&pending);
  if (users != nullptr || me != nullptr) {
    // The last good directory and record stay; a passing cause is tried
    // again on its own backoff.
    DirectoryRetry& r = users != nullptr ? users_retry_ : me_retry_;
    const std::uint64_t ticket = users != nullptr ? users->ticket : me->ticket;
    const bool again = passing(error);
    if (again) {
      // Keeps the refresh's ticket, so the retry and any later failure still answer to the same
      // refresh.
      r.ticket = ticket;
      const std::int64_t due = r.retry.failed(now_ms_);
      base::log::warn(kMachineLog, "[tavrin-user] the {} could not be fetched ({}); asked again in {} ms",
                      users != nullptr ? "user directory" : "own record",
                      base::log_safe(identity_core::debug_text(error), 400), due - now_ms_);
    }
    // Moves the error, so the log line above has to come first.
    events_.emplace_back(std::in_place_type<user_event::Failed>, std::move(error), ticket);
    if (again && users != nullptr) events_.emplace_back(std::in_place_type<user_event::DirectoryMissing>);
    return;
  }
  const auto& photo = std::get<pending_request::Photo>(pending);
  if (!passing(error)) {
    // Waiters and requested pairs are dropped, so the photo can be asked for afresh later.
    drop_photo_work(photo.key);
    events_.emplace_back(std::in_place_type<user_event::Failed>, std::move(error), photo.ticket);
    return;
  }
  // The person keeps the initials and every size asked for waits; the
  // fetch goes out again when its retry is due.
  photo_failures_.insert_or_assign(photo.key, PhotoFailure{photo.ticket, error});
  // `fetching_` and the waiters are left as they are, which is why sizes asked for meanwhile join
  // this retry.
  const std::int64_t due = photo_retries_.failed(photo.key, now_ms_);
  // The person may have left the directory since the fetch began; the log then shows "?" for the
  // id.
  const auto listed = directory_index_.find(photo.key);
  base::log::debug(kMachineLog, "[tavrin-user] the photo of user {} could not be fetched ({}); asked again in {} ms",
                   listed != directory_index_.end() ? std::to_string(listed->second.value) : std::string("?"),
                   identity_core::debug_text(error), due - now_ms_);
}

void UserMachine::tick(std::int64_t now_ms) {
  // Stored even before `start`, as backoffs and log lines measure from this value.
  now_ms_ = now_ms;
  if (!ready_) return;
  // The two requests retry separately, so a failed directory does not fetch the own record again.
  if (users_retry_.retry.take(now_ms)) send_directory_request(true, users_retry_.ticket);
  if (me_retry_.retry.take(now_ms)) send_directory_request(false, me_retry_.ticket);
  retry_photos_due(now_ms);
}

void UserMachine::retry_photos_due(std::int64_t now_ms) {
  // In key order, so that the requests go out in the same order every run.
  for (const AvatarKey& key : photo_retries_.take_due(now_ms)) {
    // `at` relies on the two maps moving together: `fail` enters a key in both, and
    // `end_photo_retry` removes it from both.
    PhotoFailure& failure = photo_failures_.at(key);
    if (const auto listed = directory_index_.find(key); listed != directory_index_.end()) {
      base::log::debug(kMachineLog, "[tavrin-user] the photo of user {} is asked for again", listed->second.value);
      // Sent with the id from the current directory but the ticket of the request that began the
      // fetch.
      send_photo(key, listed->second, failure.ticket);
      continue;
    }
    // Gone from the directory since: nothing to fetch it by, so the last
    // failure is reported (the feed asks again after the next directory).
    const std::uint64_t ticket = failure.ticket;
    // `failure` refers into the map that `drop_photo_work` erases from, so the ticket and the
    // error are taken out before that call.
    AvatarError error = std::move(failure.error);
    drop_photo_work(key);
    events_.emplace_back(std::in_place_type<user_event::Failed>, std::move(error), ticket);
  }
}

std::optional<std::int64_t> UserMachine::next_due() const {
  // The soonest of three: the directory's retry, the own record's and the earliest photo's.
  return machine_shell::earliest(machine_shell::earliest(users_retry_.retry.deadline(), me_retry_.retry.deadline()),
                                 photo_retries_.deadline());
}

bool UserMachine::photo_waits(const AvatarKey& key) const { return photo_retries_.waiting(key); }

void UserMachine::on_resampled(const AvatarKey& key, std::uint32_t size, std::optional<AvatarImage> tile) {
  if (tile) {
    events_.emplace_back(std::in_place_type<user_event::Tile>, key, size, std::move(*tile));
    return;
  }
  // Forgetting the pair lets a later request try again; the photo is still cached, so that queues
  // a new job without a fetch.
  requested_.erase({key, size});
  base::log::debug(kMachineLog, "[tavrin-user] resample refused for {} at {}px; the tile keeps its initials",
                   identity_core::debug_text(key), size);
}

}  // namespace tavrin_user
