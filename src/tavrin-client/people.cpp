#include "tavrin-client/people.hpp"

#include <algorithm>
#include <span>
#include <string>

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

// ---------------------------------------------------------------------------
// The built-in user service

MockUsers::MockUsers(const BuiltInPeople& people) : people_(people) {}

void MockUsers::refresh() { ++refreshes_; }

void MockUsers::set_principal(const std::string& id) {
  signed_in_ = id;
  refresh();
}

void MockUsers::request(const AvatarKey& key, std::uint32_t size) { photos_.emplace_back(key, size); }

std::vector<identity_core::DirectoryEvent> MockUsers::take_replies() {
  namespace de = identity_core::directory_event;
  std::vector<identity_core::DirectoryEvent> out;
  const std::vector<User>& listed = people_.directory.people();
  for (; refreshes_ > 0; --refreshes_) {
    out.emplace_back(de::Users{listed});
    // The signed-in person: the one named last, else the built-in current user.
    const std::string& who = signed_in_.empty() ? people_.current.text : signed_in_;
    const auto me = std::find_if(listed.begin(), listed.end(), [&](const User& u) { return u.principal.text == who; });
    if (me != listed.end()) out.emplace_back(de::Me{*me});
  }
  while (!photos_.empty()) {
    auto [key, size] = std::move(photos_.front());
    photos_.pop_front();
    const identity_core::AvatarImage* picture = people_.avatar(key);
    std::optional<identity_core::AvatarImage> tile;
    if (picture != nullptr && size > 0) {
      tile = identity_core::avatar::resample_square(picture->size, picture->size, picture->pixels, size);
    }
    if (!tile) {
      out.emplace_back(de::NoPhoto{std::move(key)});
      continue;
    }
    out.emplace_back(de::Photo{std::move(*tile), std::move(key), size});
  }
  return out;
}

// ---------------------------------------------------------------------------
// The photo book

namespace {

const User* listed_person(const identity_core::Directory& directory, std::uint64_t person) {
  for (const User& u : directory.people()) {
    if (AvatarKey::of(u.principal).hash() == person) return &u;
  }
  return nullptr;
}

// Asks for (key, size) unless the book holds it or asked for it already.
bool ask_photo(PhotoBook& book, UsersSlot& users, const AvatarKey& key, std::uint32_t size) {
  const std::pair<std::uint64_t, std::uint32_t> at{key.hash(), size};
  if (book.held.contains(at) || book.asked.contains(at)) return false;
  book.asked.insert(at);
  users.request(key, size);
  return true;
}

}  // namespace

bool take_user_replies(identity_core::Directory& directory, PhotoBook& book, UsersSlot& users) {
  namespace de = identity_core::directory_event;
  bool changed = false;
  bool people_changed = false;
  for (identity_core::DirectoryEvent& event : users.take_replies()) {
    if (auto* photo = std::get_if<de::Photo>(&event)) {
      directory.apply(event);
      const std::uint64_t person = photo->key.hash();
      book.asked.erase({person, photo->size});
      book.held.insert({person, photo->size});
      book.pending.emplace_back(photo->key, std::move(photo->tile));
      changed = true;
    } else if (const auto* none = std::get_if<de::NoPhoto>(&event)) {
      changed = directory.apply(event) || changed;
      const std::uint64_t person = none->key.hash();
      std::erase_if(book.asked, [&](const auto& at) { return at.first == person; });
      // A person found without a photo drops the ones held.
      if (std::erase_if(book.held, [&](const auto& at) { return at.first == person; }) > 0) {
        book.done.push_back(none->key);
        changed = true;
      }
    } else if (std::holds_alternative<de::Failed>(event)) {
      // The request stays marked as asked: a failure is not retried on
      // every drain.
    } else if (directory.apply(event)) {
      people_changed = true;
    }
  }
  if (people_changed) directory.bump_revision();
  return changed || people_changed;
}

bool request_photos(const identity_core::Directory& directory, PhotoBook& book, UsersSlot& users, std::uint32_t size) {
  bool asked = false;
  for (const User& u : directory.people()) {
    if (u.photo == identity_core::PhotoState::Absent) continue;
    asked = ask_photo(book, users, AvatarKey::of(u.principal), size) || asked;
  }
  return asked;
}

bool want_photos(const identity_core::Directory& directory, PhotoBook& book, UsersSlot& users,
                 const std::vector<WantedPhoto>& wanted) {
  bool asked = false;
  for (const WantedPhoto& w : wanted) {
    const User* u = listed_person(directory, w.person);
    if (u == nullptr || w.size == 0) continue;
    asked = ask_photo(book, users, AvatarKey::of(u->principal), w.size) || asked;
  }
  return asked;
}

}  // namespace tavrin_client
