#pragma once
// The avatar feed: connects the people directory to a user service. Each
// frame the application's event drain (which owns both) pumps the service,
// applies its events to the directory, keeps the delivered tiles, and asks
// for the photos still unknown. A photo that cannot be had shows as
// initials: a failed one is not asked for again until the next user list,
// and a user without photo is never asked for again. (The live user service
// tries a photo that failed for a passing cause again by itself, and reports
// only what it will not fetch again.)
//
// Frame thread only; the feed never blocks (a live service does its network
// and resampling work on its own threads and hands over finished events).
// The pending requests stay bounded: a (key, side) already asked for is not
// asked again while it is pending, and only listed users are asked for.
#include <cstdint>
#include <span>
#include <vector>

#include "identity-core/directory.hpp"

namespace identity_core {

// The user service, in mock mode `MockUserService`, in live mode the
// client's user machine.
class UserService {
 public:
  virtual ~UserService() = default;
  // Asks for the viewer and the user list; answers the request id.
  virtual std::uint64_t request_directory() = 0;
  // Asks for the user's photo as a square tile of `size` pixels a side.
  virtual std::uint64_t request_photo(const AvatarKey& key, std::uint32_t size) = 0;
  // Lets the service advance.
  virtual void pump() = 0;
  // The events delivered since the last call, in order.
  virtual std::vector<DirectoryEvent> take_events() = 0;
  // Whether events are on their way or waiting to be taken.
  virtual bool has_pending() const = 0;
};

namespace avatar_feed {

inline constexpr std::string_view kLog = "identity::avatar_feed";

// What one pump handed over, for hosts that keep copies of the tiles: the
// (key, side) of each tile that arrived (once each, in order; the tile is
// the directory's), and each key newly found without photo while tiles of
// it were held (hosts drop their copies).
struct Delivery {
  std::vector<KeySize> photos;
  std::vector<AvatarKey> dropped;
};

// One photo a host wants to draw: the person (their key's 64-bit hash) and
// the tile side.
struct Wanted {
  std::uint64_t person = 0;
  std::uint32_t size = 0;
  friend bool operator==(const Wanted&, const Wanted&) = default;
};

// Applies what the service delivered; true when the directory changed or a
// tile arrived. `delivered`, when given, collects what hosts must copy.
bool pump(Directory& directory, UserService& service, Delivery* delivered = nullptr);
// Asks for the missing photos of the listed users at one tile side.
void request_photos(Directory& directory, UserService& service, std::uint32_t size);
// Asks for the wanted photos the directory neither holds nor has pending:
// a person it does not list (by key hash), an agent, a side of 0, a user
// known to have no photo and one whose photo failed since the last user
// list are skipped, so the pending set stays bounded by the listed users.
// True when it asked.
bool request_wanted(Directory& directory, UserService& service, std::span<const Wanted> wanted);

}  // namespace avatar_feed
}  // namespace identity_core
