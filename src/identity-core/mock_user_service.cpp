/*
 * Plays the user service from memory: a request takes the next id and queues its answer in
 * outbox_, pump ages the queue, and ripe events wait in delivered_ until they are taken. asked_
 * remembers pairs so that an answer is not repeated, and answered_ remembers people whose photo
 * state may now appear in a user list.
 */
#include "identity-core/mock_user_service.hpp"

namespace identity_core {

void MockUserService::upsert_user(User user) {
  for (User& u : people_) {
    if (u.principal == user.principal) {
      u = std::move(user);
      return;
    }
  }
  people_.push_back(std::move(user));
}

void MockUserService::set_photo(const Principal& principal, AvatarImage picture) {
  photos_.insert_or_assign(AvatarKey::of(principal), std::move(picture));
}

User MockUserService::resolved(const User& user) const {
  User out = user;
  if (out.photo != PhotoState::Unknown) return out;
  if (out.principal.kind == Principal::Kind::Agent) {
    out.photo = PhotoState::Absent;
    return out;
  }
  // A user stays Unknown until a photo request was answered, so the list does not give away a
  // photo nobody asked for.
  const AvatarKey key = AvatarKey::of(out.principal);
  if (answered_.contains(key)) out.photo = photos_.contains(key) ? PhotoState::Present : PhotoState::Absent;
  return out;
}

std::uint64_t MockUserService::request_directory() {
  const std::uint64_t id = next_request_++;
  if (fail_next) {
    queue(directory_event::Failed{*std::exchange(fail_next, std::nullopt), id});
    return id;
  }
  std::vector<User> listed;
  listed.reserve(people_.size());
  for (const User& u : people_) listed.push_back(resolved(u));
  queue(directory_event::Users{std::move(listed)});
  if (viewer_) {
    for (const User& u : people_) {
      if (u.principal == *viewer_) {
        queue(directory_event::Me{resolved(u)});
        break;
      }
    }
  }
  return id;
}

std::uint64_t MockUserService::request_photo(const AvatarKey& key, std::uint32_t size) {
  const std::uint64_t id = next_request_++;
  // Checked before asked_ is touched, so a pair that fails this way can be asked for again.
  if (fail_next) {
    queue(directory_event::Failed{*std::exchange(fail_next, std::nullopt), id});
    return id;
  }
  // A pair asked before is never answered twice.
  if (!asked_.emplace(key, size).second) return id;
  if (auto it = photos_.find(key); it != photos_.end()) {
    std::optional<AvatarImage> tile = avatar::resample_tile(it->second, size);
    if (!tile) {
      // The pair is forgotten again so that a later request gets a fresh attempt.
      asked_.erase(KeySize{key, size});
      queue(directory_event::Failed{avatar_error::Malformed{"resample refused"}, id});
      return id;
    }
    answered_.insert(key);
    queue(directory_event::Photo{std::move(*tile), key, size});
    return id;
  }
  answered_.insert(key);
  queue(directory_event::NoPhoto{key});
  return id;
}

void MockUserService::pump() {
  std::vector<std::pair<DirectoryEvent, std::uint32_t>> kept;
  kept.reserve(outbox_.size());
  for (auto& [event, delay] : outbox_) {
    // An event queued with a delay of 2 is counted down by two pumps and delivered by the third;
    // equal delays keep the queue order.
    if (delay > 0) {
      kept.emplace_back(std::move(event), delay - 1);
    } else {
      delivered_.push_back(std::move(event));
    }
  }
  outbox_ = std::move(kept);
}

}  // namespace identity_core
