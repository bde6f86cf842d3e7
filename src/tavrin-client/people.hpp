#pragma once
// The built-in people directory.
//
// A mock or replay run starts the `App`'s people directory with a fixed set
// of built-in people, some with avatar pictures, and names one of them as
// the current user. A live run starts it empty instead (none of them is on
// the service: a colleague picked from them would be a stranger's id), and
// what the live user service reports is applied to it. Built once on the
// frame thread before the event loop starts; the two embedded pictures are
// the only images decoded at start.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "identity-core/avatar.hpp"
#include "identity-core/avatar_feed.hpp"
#include "identity-core/directory.hpp"
#include "identity-core/mock_user_service.hpp"

namespace tavrin_client {

struct BuiltInPerson {
  std::string_view key;  // a handle or an e-mail address (variant 0)
  std::string_view name;
  std::uint32_t id = 0;
};

// The two handle-keyed people (the first with a solid avatar colour), the
// three e-mail-keyed people (the first two with pictures; the first is the
// current user) and the access mock's seven people (whose first shares the
// current user's address, so it is not added twice).
extern const BuiltInPerson kHandlePeople[2];
extern const BuiltInPerson kEmailPeople[3];
extern const BuiltInPerson kAccessMockPeople[7];
inline constexpr std::uint32_t kHandleAvatarSide = 240;
inline constexpr std::uint8_t kHandleAvatarRgb[3] = {0x8E, 0x4E, 0xC6};

struct PeopleDrain;

struct BuiltInPeople {
  identity_core::Directory directory;
  // Avatar pictures by key, in the order they were stored.
  std::vector<std::pair<identity_core::AvatarKey, identity_core::AvatarImage>> avatars;
  identity_core::AvatarKey current;
  // The drain's side: its flags and the mock user service.
  std::shared_ptr<PeopleDrain> drain = std::make_shared<PeopleDrain>();

  const identity_core::AvatarImage* avatar(const identity_core::AvatarKey& key) const;
};

// The directory with the built-in people (11 of them) and the current user.
BuiltInPeople mock_people();

// The user ids of the people the mock document host signs in: its store's
// users, in the store's order, take 31, 33, 35 ... (ids no built-in person
// holds), so that what the Studio records as the signed-in user's (the
// owner of a new Wire subscription) names them.
inline constexpr std::uint32_t kSignedInFirstId = 31;
// The signed-in mock user as a person of the directory: `principal` among
// the store's (key, display name) users, with its id; none for a principal
// the store does not list.
std::optional<identity_core::User> mock_signed_in_person(
    const std::vector<std::pair<std::string, std::string>>& store_users, std::string_view principal);

// ---------------------------------------------------------------------------
// People and avatars in the drain
//
// The drain moves people and photos between a user service and the people
// directory through the avatar feed (`identity_core::avatar_feed`): the
// mock user service over the built-in people in mock and replay runs, the
// user machine's shell in live runs. The directory keeps the tiles and the
// photo requests under way; the sinks below keep their own copies. Frame
// thread only.

// One wanted photo: the person (their key's 64-bit hash) and a pixel size.
using WantedPhoto = identity_core::avatar_feed::Wanted;

// Where photos go: every root window's viewer, then the render executor.
class AvatarSink {
 public:
  virtual ~AvatarSink() = default;
  virtual void put_photo(const identity_core::AvatarKey& key, const identity_core::AvatarImage& photo) = 0;
  virtual void forget_photo(const identity_core::AvatarKey& key) = 0;
  // The photos wanted since the last call; the sink's list is left empty.
  virtual std::vector<WantedPhoto> wanted_photos() = 0;
};

// The mock arm of the user service: the mock user service filled with the
// built-in people, the hub's demonstration people and their pictures. It
// signs in whoever the dashboard host names (mock only: no
// authentication).
struct MockUsers {
  explicit MockUsers(const BuiltInPeople& people);
  identity_core::MockUserService service;
  // Asks for the people listing again.
  void refresh() { service.request_directory(); }
  // Requests or replies still on their way.
  bool busy() const { return service.has_pending(); }
  // Runs the service through its delay and takes everything it held, so it
  // is idle at once (for callers that must not wait for the drain).
  std::vector<identity_core::DirectoryEvent> take_replies();
};

// The drain's people state.
struct PeopleDrain {
  bool users_requested = false;
  std::optional<std::string> last_principal;
  std::unique_ptr<MockUsers> mock;  // made on first use over the built-in people
};

// The square avatar cut from an RGBA picture: the shorter side's central
// square, box-filtered; none when the picture does not decode.
std::optional<identity_core::AvatarImage> avatar_from_png(const unsigned char* bytes, std::size_t size);

}  // namespace tavrin_client
