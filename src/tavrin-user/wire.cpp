/*
 * Turns the replies of REST calls into user outcomes and prints those outcomes as text for
 * messages and tests. A reply goes to `decode_user_reply` first, which picks the text or photo
 * path from the kind of reply, its status and the binary flag; an empty result means the caller
 * passes the same reply to `classify_reply`, which gives a failure. Listings and single records
 * share one conversion from wire entry to user, so ids and display names follow the same rules in
 * both. No state is kept between calls.
 */
#include "tavrin-user/wire.hpp"

#include <span>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/white_space.hpp"
#include "identity-core/image_decode.hpp"

namespace tavrin_user {

namespace {

// Each kind other than `User` prints as `Agent`.
std::string principal_debug(const identity_core::Principal& p) {
  return base::debug_tuple(p.kind == identity_core::Principal::Kind::User ? "User" : "Agent",
                           {base::debug_quote(p.text)});
}

std::string_view photo_name(identity_core::PhotoState s) {
  switch (s) {
    case identity_core::PhotoState::Absent:
      return "Absent";
    case identity_core::PhotoState::Present:
      return "Present";
    default:
      return "Unknown";
  }
}

template <class T, class Render>
std::string list_debug(const std::vector<T>& items, std::size_t max_items, Render render) {
  // The cut is a part of the list itself: 20 items with a limit of 2 give two rendered items and
  // then `... 18 more`. Items past the limit are never rendered.
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < items.size() && i < max_items; ++i) parts.push_back(render(items[i]));
  if (items.size() > max_items) parts.push_back(fmt::format("... {} more", items.size() - max_items));
  return base::debug_list(parts);
}

}  // namespace

std::string debug_text(const User& u) {
  // A missing id prints as an empty option, so it can be told apart from id 0.
  return base::debug_record(
      "User", {{"principal", principal_debug(u.principal)},
               {"name", base::debug_quote(u.name)},
               {"id", base::debug_option(u.id ? std::optional<std::string>(identity_core::debug_text(*u.id)) : std::nullopt)},
               {"display", base::debug_quote(u.display)},
               {"photo", std::string(photo_name(u.photo))}});
}

// The limit matters to a listing alone; the other outcomes hold at most one value. `std::visit`
// needs an overload for each alternative, so a new outcome won't compile until it is given one
// here.
std::string debug_text(const UserOutcome& outcome, std::size_t max_items) {
  struct Visitor {
    std::size_t max_items;
    std::string operator()(const user_outcome::Users& u) const {
      // The reasons in `dropped` are not part of the debug form.
      if (!u.users) return base::debug_tuple("Users", {base::debug_tuple("Err", {base::debug_quote(u.users.error())})});
      return base::debug_tuple(
          "Users", {base::debug_tuple("Ok", {list_debug(*u.users, max_items, [](const User& x) { return debug_text(x); })})});
    }
    std::string operator()(const user_outcome::Me& m) const {
      if (!m.user) return base::debug_tuple("Me", {base::debug_tuple("Err", {base::debug_quote(m.user.error())})});
      return base::debug_tuple("Me", {base::debug_tuple("Ok", {debug_text(*m.user)})});
    }
    std::string operator()(const user_outcome::Photo& p) const {
      return base::debug_tuple(
          "Photo", {base::debug_option(p.image ? std::optional<std::string>(identity_core::debug_text(*p.image)) : std::nullopt)});
    }
    std::string operator()(const user_outcome::Failed& f) const {
      return base::debug_tuple("Failed", {identity_core::debug_text(f.error)});
    }
  };
  return std::visit(Visitor{max_items}, outcome);
}

namespace wire {

User user_from_wire(const tavrin::asset::DirectoryUser& e) {
  User u;
  u.principal = identity_core::Principal::user(e.email);
  u.name = e.name;
  // The range is checked before the narrowing cast, which would otherwise wrap: 4294967296 would
  // become id 0 and -1 would become 4294967295, both valid ids of somebody else. Out of range, the
  // user stays without an id.
  if (e.id >= 0 && e.id <= 0xFFFFFFFFll) u.id = UserId{static_cast<std::uint32_t>(e.id)};
  // The first of the three that isn't blank wins, so a user with a blank display name and no name
  // shows as the email.
  u.display = identity_core::first_nonblank(e.display_name, e.name, e.email);
  return u;
}

namespace {

UserOutcome decode_text(std::string_view body) {
  // The trimmed view just picks the branch; the readers get the whole body.
  const std::string_view rest = base::trim_white_space_start(body);
  if (rest.starts_with('[')) {
    // This reader fails when entries are listed but none can be read, so a retyped directory
    // doesn't pass for an empty one.
    auto listing = tavrin::asset::decode_user_directory(body);
    if (!listing) return user_outcome::Users{std::unexpected(listing.error()), {}};
    std::vector<User> users;
    users.reserve(listing->users.size());
    for (const tavrin::asset::DirectoryUser& e : listing->users) users.push_back(user_from_wire(e));
    return user_outcome::Users{std::move(users), std::move(listing->unreadable)};
  }
  // A single record is read as a list of one, by putting brackets around it. An empty body becomes
  // `[]`, which parses and then ends as "no user in the reply", not as a parse error.
  std::string wrapped;
  wrapped.reserve(body.size() + 2);
  wrapped.append("[").append(body).append("]");
  auto entries = tavrin::asset::read_user_directory(wrapped);
  if (!entries) return user_outcome::Me{std::unexpected(entries.error())};
  // A record that parses but can't be read, such as one with a text id, also leaves the list
  // empty; `front()` below needs at least one user.
  if (entries->users.empty()) return user_outcome::Me{std::unexpected(std::string("no user in the reply"))};
  return user_outcome::Me{user_from_wire(entries->users.front())};
}

UserOutcome decode_photo(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  auto image = identity_core::decode_image(std::span<const std::uint8_t>(data, bytes.size()));
  // Bytes that don't decode give the same outcome as a 404, no photo, and not a failure.
  if (!image) return user_outcome::Photo{std::nullopt};
  // The shorter side keeps the square inside the picture: 30 by 20 gives 20.
  const std::uint32_t side = std::min(image->width, image->height);
  return user_outcome::Photo{identity_core::avatar::resample_square(image->width, image->height, image->pixels, side)};
}

}  // namespace

std::optional<UserOutcome> decode_user_reply(bool binary, const auth::RestOutcome& reply) {
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply)) {
    // A text reply to a binary request is left unsettled even at status 200.
    if (r->status == 200 && !binary) return decode_text(r->body);
    return std::nullopt;
  }
  // The flag isn't consulted here, since the reply's own type says it is binary. A status other
  // than 200 or 404 falls through to the empty result.
  if (const auto* b = std::get_if<auth::outcome::Binary>(&reply)) {
    if (b->status == 200) return decode_photo(b->bytes);
    if (b->status == 404) return user_outcome::Photo{std::nullopt};
  }
  return std::nullopt;
}

UserOutcome classify_reply(const auth::RestOutcome& reply) {
  if (const auto* f = std::get_if<auth::outcome::Failed>(&reply)) {
    return user_outcome::Failed{identity_core::avatar_error::Unavailable{f->text}};
  }
  // A transport failure has returned above, so the reply is one of the two types that carry a
  // status.
  const std::uint16_t status = std::holds_alternative<auth::outcome::Reply>(reply)
                                   ? std::get<auth::outcome::Reply>(reply).status
                                   : std::get<auth::outcome::Binary>(reply).status;
  if (status == 401) return user_outcome::Failed{identity_core::avatar_error::NotAuthenticated{}};
  if (status == 403) return user_outcome::Failed{identity_core::avatar_error::PermissionDenied{}};
  return user_outcome::Failed{identity_core::avatar_error::Unavailable{fmt::format("HTTP {}", status)}};
}

}  // namespace wire
}  // namespace tavrin_user
