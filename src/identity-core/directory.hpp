#pragma once
// The people directory: the signed-in principal, the user list the user
// service returns, and each user's photo state, with lookups by principal
// and by user id. A plain value owned by the application's event drain on
// the frame thread; it changes only through `apply`.
//
// Lookups index by the key's 64-bit hash but compare the key's variant and
// text, so a crafted name whose hash equals a colleague's never finds (or
// takes the photo of) that colleague.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "identity-core/avatar.hpp"
#include "identity-core/principal.hpp"

namespace identity_core {

namespace directory_event {
struct Me {
  User user;
};
struct Users {
  std::vector<User> users;
};
struct Photo {
  AvatarImage tile;
  AvatarKey key;
  std::uint32_t size = 0;
};
struct NoPhoto {
  AvatarKey key;
};
struct Failed {
  AvatarError error;
  std::uint64_t request = 0;
};
}  // namespace directory_event

using DirectoryEvent = std::variant<directory_event::Me, directory_event::Users, directory_event::Photo,
                                    directory_event::NoPhoto, directory_event::Failed>;

class Directory {
 public:
  Directory() = default;
  explicit Directory(AvatarKeyHash hasher) : hasher_(hasher), by_key_(0, hasher) {}

  // The entry of the principal (variant and text equal), when it is listed.
  std::optional<User> entry(const Principal& principal) const;
  // `entry` of the user with that e-mail address.
  std::optional<User> find(std::string_view email) const;
  std::optional<User> by_id(UserId id) const;
  // The entry's display text (even when empty), else the principal's text.
  std::string display_name(const Principal& principal) const;
  // The viewer's entry, else the record of the last `Me` event, else none.
  std::optional<User> me() const;
  bool is_viewer(const Principal& principal) const;

  // Applies one event of the user service; true when the directory changed.
  bool apply(const DirectoryEvent& event);

  const std::optional<Principal>& viewer() const { return viewer_; }
  const std::vector<User>& people() const { return people_; }
  std::uint64_t revision() const { return revision_; }
  // Counts one applied change; the avatar feed calls it when `apply` said so.
  void bump_revision() { ++revision_; }

 private:
  const User* lookup(const AvatarKey& key) const;
  void rebuild_indexes();
  bool set_photo(const AvatarKey& key, PhotoState state);

  AvatarKeyHash hasher_;
  std::optional<Principal> viewer_;
  std::optional<User> me_;
  std::vector<User> people_;
  std::unordered_map<AvatarKey, std::size_t, AvatarKeyHash> by_key_;
  std::unordered_map<UserId, std::size_t, UserIdHash> by_id_;
  std::uint64_t revision_ = 0;
};

}  // namespace identity_core
