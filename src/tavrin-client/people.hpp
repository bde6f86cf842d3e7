#pragma once
// The built-in people directory.
//
// Every run, live included, starts the `App`'s people directory with a fixed
// set of built-in people, some with avatar pictures, and names one of them as
// the current user; what the live user service reports later is applied to
// the same directory. Built once on the frame thread before the event loop
// starts; the two embedded pictures are the only images decoded at start.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <set>
#include <utility>
#include <vector>

#include "identity-core/avatar.hpp"
#include "identity-core/directory.hpp"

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
  // The drain's side (1.127's state): the flags, the photo book, the mock
  // users slot.
  std::shared_ptr<PeopleDrain> drain = std::make_shared<PeopleDrain>();

  const identity_core::AvatarImage* avatar(const identity_core::AvatarKey& key) const;
};

// The directory with the built-in people (11 of them) and the current user.
BuiltInPeople mock_people();

// ---------------------------------------------------------------------------
// People and avatars in the drain
//
// The users slot answers the directory's questions: the built-in user
// service (`MockUsers`, over the built-in people) in mock and replay runs,
// the user machine's shell in live runs. The photo book keeps which photos
// the directory holds, which it asked for, and the finished and dropped ones
// not yet handed to the sinks. Frame thread only.

// One wanted photo: the person (their key's 64-bit hash) and a pixel size.
struct WantedPhoto {
  std::uint64_t person = 0;
  std::uint32_t size = 0;
  friend bool operator==(const WantedPhoto&, const WantedPhoto&) = default;
};

// Where photos go: every root window's viewer, then the render executor.
class AvatarSink {
 public:
  virtual ~AvatarSink() = default;
  virtual void put_photo(const identity_core::AvatarKey& key, const identity_core::AvatarImage& photo) = 0;
  virtual void forget_photo(const identity_core::AvatarKey& key) = 0;
  // The photos wanted since the last call; the sink's list is left empty.
  virtual std::vector<WantedPhoto> wanted_photos() = 0;
};

class UsersSlot {
 public:
  virtual ~UsersSlot() = default;
  virtual bool live() const = 0;
  // The first people listing (live: the machine starts; mock: a refresh).
  virtual void open() = 0;
  virtual void refresh() = 0;
  // Mock: signs that person in and refreshes; live: ignored (the service
  // knows who signed in).
  virtual void set_principal(const std::string& id) = 0;
  // One photo of `key` at `size` pixels a side.
  virtual void request(const identity_core::AvatarKey& key, std::uint32_t size) = 0;
  // The replies that are there, as directory events, in order.
  virtual std::vector<identity_core::DirectoryEvent> take_replies() = 0;
  // Mock: requests or replies still queued.
  virtual bool busy() const = 0;
};

// The built-in user service: the built-in people, the signed-in one, and
// their pictures cut to the asked size. A request is answered at the next
// `take_replies`.
class MockUsers final : public UsersSlot {
 public:
  explicit MockUsers(const BuiltInPeople& people);
  bool live() const override { return false; }
  void open() override { refresh(); }
  void refresh() override;
  void set_principal(const std::string& id) override;
  void request(const identity_core::AvatarKey& key, std::uint32_t size) override;
  std::vector<identity_core::DirectoryEvent> take_replies() override;
  bool busy() const override { return refreshes_ > 0 || !photos_.empty(); }

 private:
  const BuiltInPeople& people_;
  std::string signed_in_;
  std::uint32_t refreshes_ = 0;
  std::deque<std::pair<identity_core::AvatarKey, std::uint32_t>> photos_;
};

// The photos the directory holds and asked for, by person hash and size.
struct PhotoBook {
  // (person hash, size) held, and asked for but not answered.
  std::set<std::pair<std::uint64_t, std::uint32_t>> held;
  std::set<std::pair<std::uint64_t, std::uint32_t>> asked;
  // Finished photos and dropped keys not yet handed to the sinks.
  std::vector<std::pair<identity_core::AvatarKey, identity_core::AvatarImage>> pending;
  std::vector<identity_core::AvatarKey> done;
};

// The directory takes the users slot's replies (applied in order; a photo
// goes to `book.pending`, a person found without one drops what was held
// into `book.done`); true when anything changed.
bool take_user_replies(identity_core::Directory& directory, PhotoBook& book, UsersSlot& users);
// Asks for the photos of every listed person at `size`; true when it asked.
bool request_photos(const identity_core::Directory& directory, PhotoBook& book, UsersSlot& users, std::uint32_t size);
// Asks for the wanted photos the book neither holds nor asked for already
// (a person the directory does not list is skipped); true when it asked.
bool want_photos(const identity_core::Directory& directory, PhotoBook& book, UsersSlot& users,
                 const std::vector<WantedPhoto>& wanted);

// The drain's people state.
struct PeopleDrain {
  bool users_requested = false;
  std::optional<std::string> last_principal;
  PhotoBook book;
  std::unique_ptr<UsersSlot> mock;  // made on first use over the built-in people
};

// The square avatar cut from an RGBA picture: the shorter side's central
// square, box-filtered; none when the picture does not decode.
std::optional<identity_core::AvatarImage> avatar_from_png(const unsigned char* bytes, std::size_t size);

}  // namespace tavrin_client
