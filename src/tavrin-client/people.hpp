#pragma once
// The built-in people directory.
//
// Every run, live included, starts the `App`'s people directory with a fixed
// set of built-in people, some with avatar pictures, and names one of them as
// the current user; what the live user service reports later is applied to
// the same directory. Built once on the frame thread before the event loop
// starts; the two embedded pictures are the only images decoded at start.
#include <cstdint>
#include <optional>
#include <string_view>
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

struct BuiltInPeople {
  identity_core::Directory directory;
  // Avatar pictures by key, in the order they were stored.
  std::vector<std::pair<identity_core::AvatarKey, identity_core::AvatarImage>> avatars;
  identity_core::AvatarKey current;

  const identity_core::AvatarImage* avatar(const identity_core::AvatarKey& key) const;
};

// The directory with the built-in people (11 of them) and the current user.
BuiltInPeople mock_people();

// The square avatar cut from an RGBA picture: the shorter side's central
// square, box-filtered; none when the picture does not decode.
std::optional<identity_core::AvatarImage> avatar_from_png(const unsigned char* bytes, std::size_t size);

}  // namespace tavrin_client
