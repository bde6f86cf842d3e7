#pragma once
// `MockUserService`: the user service of mock mode. It holds a fixed set of
// users and photos and answers like the live service, each event delivered
// a fixed number of pumps after it was queued, so the client sees the same
// asynchronous behaviour. The mock start-up fills it; the event drain
// drives it through the avatar feed and tells it who is signed in.
//
// Mock only: `set_viewer` signs anyone in without authentication, which is
// what a demonstration run needs and nothing else may rely on. Frame thread
// only; the mock owns all its data.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "identity-core/avatar_feed.hpp"

namespace identity_core {

class MockUserService final : public UserService {
 public:
  // Pumps an event waits before it is delivered.
  static constexpr std::uint32_t kDelay = 2;

  MockUserService() = default;

  void set_viewer(Principal principal) { viewer_ = std::move(principal); }
  // Replaces the user of an equal principal in place, or appends it.
  void upsert_user(User user);
  // The photo of the principal, replacing an older one.
  void set_photo(const Principal& principal, AvatarImage picture);
  std::vector<User> users() const { return people_; }

  std::uint64_t request_directory() override;
  std::uint64_t request_photo(const AvatarKey& key, std::uint32_t size) override;
  void pump() override;
  std::vector<DirectoryEvent> take_events() override { return std::exchange(delivered_, {}); }
  bool has_pending() const override { return !outbox_.empty() || !delivered_.empty(); }

  // A failure the next request of either kind answers with.
  std::optional<AvatarError> fail_next;

 private:
  User resolved(const User& user) const;
  void queue(DirectoryEvent event) { outbox_.emplace_back(std::move(event), kDelay); }

  std::optional<Principal> viewer_;
  std::vector<User> people_;
  std::vector<std::pair<DirectoryEvent, std::uint32_t>> outbox_;
  std::vector<DirectoryEvent> delivered_;
  std::map<AvatarKey, AvatarImage, AvatarKeyLess> photos_;
  std::set<KeySize, KeySizeLess> asked_;
  std::set<AvatarKey, AvatarKeyLess> answered_;
  std::uint64_t next_request_ = 1;
};

}  // namespace identity_core
