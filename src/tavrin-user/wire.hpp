#pragma once
// The user service's replies: the directory, the signed-in user's record and
// photos, read into `UserOutcome`s.
//
// `decode_user_reply` runs on the REST worker that fetched the reply (JSON
// parsing, image decoding and the first square crop never reach the frame
// thread); `classify_reply` turns a reply the decoder did not settle into a
// failure. Pure functions; any thread. Photos are untrusted: the image's
// header size passes the pixel cap before any pixel memory is taken.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "identity-core/avatar.hpp"
#include "identity-core/principal.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_user {

using identity_core::AvatarError;
using identity_core::AvatarImage;
using identity_core::AvatarKey;
using identity_core::User;
using identity_core::UserId;

// The size text every photo is fetched at.
inline constexpr std::string_view kPhotoSize = "240x240";

namespace user_outcome {
struct Users {
  std::expected<std::vector<User>, std::string> users;
  // Why each entry of a listing that still read was dropped (the machine
  // logs them; the decoder runs on a REST worker and does not).
  std::vector<std::string> dropped;
};
struct Me {
  std::expected<User, std::string> user;
};
struct Photo {
  std::optional<AvatarImage> image;  // none: no usable photo
};
struct Failed {
  AvatarError error;
};
}  // namespace user_outcome

using UserOutcome = std::variant<user_outcome::Users, user_outcome::Me, user_outcome::Photo, user_outcome::Failed>;

// The debug form: `Users(Ok([User { principal: User("a@x"), name: ..., id:
// Some(UserId(7)), display: ..., photo: Unknown }]))`, `Photo(None)`, ...
// A list is cut after `max_items` entries ("... N more"), so a whole
// directory never lands in one message.
std::string debug_text(const UserOutcome& outcome, std::size_t max_items = 8);
std::string debug_text(const User& user);

namespace wire {

// One entry of the directory as `tavrin::asset::decode_user_directory`
// reads it (which also reads the signed-in user's record, wrapped as a list
// of one).
User user_from_wire(const tavrin::asset::DirectoryUser& entry);

// The decoder attached to every request: `binary` is the request's binary
// flag. None when the reply is not one it settles.
std::optional<UserOutcome> decode_user_reply(bool binary, const auth::RestOutcome& reply);

// Always `Failed`: 401 NotAuthenticated, 403 PermissionDenied, another status
// Unavailable("HTTP {}"), a transport failure Unavailable(its text).
UserOutcome classify_reply(const auth::RestOutcome& reply);

}  // namespace wire
}  // namespace tavrin_user
