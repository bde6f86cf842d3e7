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
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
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
// The user list could not be fetched and is asked for again; the listing
// held (if any) stays until the next `Users`.
struct ListingMissing {};
}  // namespace directory_event

using DirectoryEvent = std::variant<directory_event::Me, directory_event::Users, directory_event::Photo,
                                    directory_event::NoPhoto, directory_event::Failed,
                                    directory_event::ListingMissing>;

// Whole-key order of avatar keys (variant, then text), for ordered maps
// and sets that must never merge two colliding keys.
struct AvatarKeyLess {
  bool operator()(const AvatarKey& a, const AvatarKey& b) const {
    return std::pair(a.variant, std::string_view(a.text)) < std::pair(b.variant, std::string_view(b.text));
  }
};
using KeySize = std::pair<AvatarKey, std::uint32_t>;
struct KeySizeLess {
  bool operator()(const KeySize& a, const KeySize& b) const {
    if (AvatarKeyLess{}(a.first, b.first)) return true;
    if (AvatarKeyLess{}(b.first, a.first)) return false;
    return a.second < b.second;
  }
};

// What the avatar feed (avatar_feed.hpp) keeps beside the listing: the
// delivered tiles by (key, side), the users known to have no photo, those
// whose photo failed since the last user list, and the photo requests not
// yet answered (with the set of their (key, side) pairs, so a pair is
// asked for once while it is pending).
struct AvatarFeedState {
  std::map<KeySize, AvatarImage, KeySizeLess> tiles;
  std::set<AvatarKey, AvatarKeyLess> absent;
  std::set<AvatarKey, AvatarKeyLess> failed;
  std::map<std::uint64_t, KeySize> pending;
  std::set<KeySize, KeySizeLess> asking;
  // The (revision, side) at which a walk of the people found nothing to
  // ask; the next walk at that side is skipped while nothing moved since.
  std::optional<std::pair<std::uint64_t, std::uint32_t>> settled;
};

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

  // Applies one event of the user service; true when the directory changed.
  bool apply(const DirectoryEvent& event);

  const std::optional<Principal>& viewer() const { return viewer_; }
  const std::vector<User>& people() const { return people_; }
  // Whether the last fetch of the user list failed and it is fetched
  // again: the windows that list the people say so.
  bool listing_missing() const { return listing_missing_; }
  // Whether a user list has landed (empty or not); before, an empty
  // directory is one still on its way, not one without people.
  bool listed() const { return listed_; }
  std::uint64_t revision() const { return revision_; }
  // Counts one applied change; the avatar feed calls it when `apply` said so.
  void bump_revision() { ++revision_; }

  // The avatar feed's tiles and bookkeeping.
  const std::map<KeySize, AvatarImage, KeySizeLess>& tiles() const { return feed_.tiles; }
  const std::set<AvatarKey, AvatarKeyLess>& absent() const { return feed_.absent; }
  AvatarFeedState& feed_state() { return feed_; }
  const AvatarFeedState& feed_state() const { return feed_; }
  // A copy of the listing (viewer, own record, people and their indexes)
  // without the feed's tiles and bookkeeping: what the hosts read.
  Directory listing() const;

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
  bool listing_missing_ = false;
  bool listed_ = false;
  AvatarFeedState feed_;
};

}  // namespace identity_core
