#include "tavrin-client/people.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "hub/mock.hpp"
#include "identity-core/image_decode.hpp"

namespace tavrin_client {

namespace {
#include "tavrin-client/builtin_pictures.inc"

// The pictures are ours, but the decoder's cap still applies.
constexpr std::uint64_t kPictureMaxPixels = 4'000'000;

using identity_core::AvatarKey;
using identity_core::Principal;
using identity_core::User;

User make_person(std::string_view key, std::string_view name, std::uint32_t id) {
  User u;
  u.principal = Principal::user(std::string(key));
  u.name = std::string(name);
  u.id = identity_core::UserId{id};
  u.display = identity_core::first_nonblank(std::string_view(u.name), std::string_view(u.principal.text), "");
  return u;
}

}  // namespace

const BuiltInPerson kHandlePeople[2] = {{"mira", "Mira Castell", 9}, {"odo", "Odo Varga", 11}};
const BuiltInPerson kEmailPeople[3] = {
    {"ana.lind@tavrin.example", "Ana Lind", 21},
    {"ravi.nair@tavrin.example", "Ravi Nair", 23},
    {"june.park@tavrin.example", "June Park", 25},
};
const BuiltInPerson kAccessMockPeople[7] = {
    {"ana.lind@tavrin.example", "Ana Lind", 7},       {"tomas.berg@tavrin.example", "Tomas Berg", 12},
    {"lea.moreau@tavrin.example", "L\xC3\xA9" "a Moreau", 13}, {"kenji.sato@tavrin.example", "Kenji Sato", 14},
    {"nadia.haddad@tavrin.example", "Nadia Haddad", 15},       {"piet.de.vries@tavrin.example", "Piet de Vries", 16},
    {"sofia.rossi@tavrin.example", "Sofia Rossi", 17},
};

const identity_core::AvatarImage* BuiltInPeople::avatar(const AvatarKey& key) const {
  for (const auto& [k, image] : avatars) {
    if (k == key) return &image;
  }
  return nullptr;
}

std::optional<identity_core::AvatarImage> avatar_from_png(const unsigned char* bytes, std::size_t size) {
  const auto decoded = identity_core::decode_png(std::span<const std::uint8_t>(bytes, size), kPictureMaxPixels);
  if (!decoded) return std::nullopt;
  const std::uint32_t side = std::min(decoded->width, decoded->height);
  return identity_core::avatar::resample_square(decoded->width, decoded->height, decoded->pixels, side);
}

BuiltInPeople mock_people() {
  BuiltInPeople out;
  std::vector<User> people;
  // 2. Handle-keyed people; the first has a solid avatar.
  for (std::size_t i = 0; i < std::size(kHandlePeople); ++i) {
    const BuiltInPerson& p = kHandlePeople[i];
    people.push_back(make_person(p.key, p.name, p.id));
    if (i == 0) {
      out.avatars.emplace_back(AvatarKey{Principal::Kind::User, std::string(p.key)},
                               identity_core::AvatarImage::solid(
                                   kHandleAvatarSide, {kHandleAvatarRgb[0], kHandleAvatarRgb[1], kHandleAvatarRgb[2]}));
    }
  }
  // 3. E-mail-keyed people; the first two carry pictures. A picture that
  // does not decode leaves its person without an avatar, unreported.
  const std::pair<const unsigned char*, std::size_t> pictures[2] = {{kPortraitA, sizeof kPortraitA},
                                                                    {kPortraitB, sizeof kPortraitB}};
  for (std::size_t i = 0; i < std::size(kEmailPeople); ++i) {
    const BuiltInPerson& p = kEmailPeople[i];
    people.push_back(make_person(p.key, p.name, p.id));
    if (i < std::size(pictures)) {
      if (auto image = avatar_from_png(pictures[i].first, pictures[i].second)) {
        out.avatars.emplace_back(AvatarKey{Principal::Kind::User, std::string(p.key)}, std::move(*image));
      }
    }
  }
  // 4. The access mock's people whose key is not present yet.
  const std::size_t built_in = people.size();
  for (const BuiltInPerson& p : kAccessMockPeople) {
    const bool present = std::any_of(people.begin(), people.begin() + static_cast<std::ptrdiff_t>(built_in),
                                     [&](const User& u) { return u.principal.text == p.key; });
    if (!present) people.push_back(make_person(p.key, p.name, p.id));
  }
  out.directory.apply(identity_core::directory_event::Users{people});
  // 5. The current user: the first e-mail-keyed person.
  out.current = AvatarKey{Principal::Kind::User, std::string(kEmailPeople[0].key)};
  out.directory.apply(identity_core::directory_event::Me{people[std::size(kHandlePeople)]});
  return out;
}

std::optional<User> mock_signed_in_person(const std::vector<std::pair<std::string, std::string>>& store_users,
                                          std::string_view principal) {
  for (std::size_t i = 0; i < store_users.size(); ++i) {
    const auto& [key, name] = store_users[i];
    if (key != principal) continue;
    return make_person(key, name, kSignedInFirstId + 2 * static_cast<std::uint32_t>(i));
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The mock user service

MockUsers::MockUsers(const BuiltInPeople& people) {
  // The built-in people in their order, with their pictures.
  for (const User& u : people.directory.people()) service.upsert_user(u);
  for (const auto& [key, picture] : people.avatars) service.set_photo(key.principal(), picture);
  // The hub's demonstration people, whom the mock hub's channels and
  // messages name: the second wears the second built-in portrait (no
  // picture is decoded again), the third shows initials. The first is the
  // Hub's local user, the user the mock dashboards sign in: it keeps its
  // initials, as the rail's foot shows them for that user.
  const std::string local = hub::mock::seed_accounts().front().key;
  std::size_t pictured = 0;
  const AvatarKey portraits[2] = {AvatarKey{Principal::Kind::User, std::string(kEmailPeople[0].key)},
                                  AvatarKey{Principal::Kind::User, std::string(kEmailPeople[1].key)}};
  for (const hub::Person& p : hub::mock::seed_directory()) {
    if (p.member.kind != hub::kPersonKind) continue;
    const Principal principal = Principal::user(p.member.key);
    if (people.directory.entry(principal)) continue;
    User u;
    u.principal = principal;
    u.name = p.name;
    u.display = identity_core::first_nonblank(std::string_view(u.name), std::string_view(principal.text), "");
    service.upsert_user(std::move(u));
    if (pictured < std::size(portraits)) {
      const identity_core::AvatarImage* picture = people.avatar(portraits[pictured]);
      if (picture != nullptr && p.member.key != local) service.set_photo(principal, *picture);
      ++pictured;
    }
  }
  const std::optional<User> me = people.directory.me();
  if (me) service.set_viewer(me->principal);
}

std::vector<identity_core::DirectoryEvent> MockUsers::take_replies() {
  std::vector<identity_core::DirectoryEvent> out;
  for (std::uint32_t i = 0; i <= identity_core::MockUserService::kDelay && service.has_pending(); ++i) {
    service.pump();
    for (identity_core::DirectoryEvent& e : service.take_events()) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace tavrin_client
