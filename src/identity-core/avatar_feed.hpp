#pragma once
// The avatar feed: connects the people directory to a user service. Each
// frame the application's event drain (which owns both) pumps the service,
// applies its events to the directory, keeps the delivered tiles, and asks
// for the photos still unknown. A photo that cannot be had shows as
// initials: a failed one is not asked for again until the next user list,
// and a user without photo is never asked for again.
//
// Frame thread only; the feed never blocks (a live service does its network
// and resampling work on its own threads and hands over finished events).
// The pending requests stay bounded: a (key, side) already asked for is not
// asked again while it is pending, and only listed users are asked for.
#include <cstdint>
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

// Applies what the service delivered; true when the directory changed or a
// tile arrived.
bool pump(Directory& directory, UserService& service);
// Asks for the missing photos of the listed users at one tile side.
void request_photos(Directory& directory, UserService& service, std::uint32_t size);

}  // namespace avatar_feed
}  // namespace identity_core
