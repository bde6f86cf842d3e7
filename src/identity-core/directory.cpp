/*
 * Holds the people as a vector and finds them through two maps from key and id to a position in
 * it. Because the maps store positions, replacing the vector must be followed by rebuild_indexes.
 * apply takes one event, changes the listing or the viewer's record, and reports whether anything
 * moved; it leaves the revision to its caller. The public lookups return copies, so a later list
 * cannot invalidate what a caller holds.
 */
#include "identity-core/directory.hpp"

#include <utility>

namespace identity_core {

const User* Directory::lookup(const AvatarKey& key) const {
  const auto it = by_key_.find(key);
  if (it == by_key_.end() || it->second >= people_.size()) return nullptr;
  const User& u = people_[it->second];
  // The map compares whole keys already; this guards an index that a later
  // list left pointing at another person.
  if (u.principal.kind != key.variant || u.principal.text != key.text) return nullptr;
  return &u;
}

std::optional<User> Directory::entry(const Principal& principal) const {
  if (const User* u = lookup(AvatarKey::of(principal))) return *u;
  return std::nullopt;
}

std::optional<User> Directory::find(std::string_view email) const {
  return entry(Principal::user(std::string(email)));
}

std::optional<User> Directory::by_id(UserId id) const {
  const auto it = by_id_.find(id);
  if (it == by_id_.end() || it->second >= people_.size()) return std::nullopt;
  return people_[it->second];
}

std::string Directory::display_name(const Principal& principal) const {
  if (const User* u = lookup(AvatarKey::of(principal))) return u->display;
  return principal.text;
}

std::optional<User> Directory::me() const {
  // The listed entry goes first because it follows newer user lists, while me_ is replaced as a
  // whole only by another Me event.
  if (viewer_) {
    if (const User* u = lookup(AvatarKey::of(*viewer_))) return *u;
  }
  return me_;
}

void Directory::rebuild_indexes() {
  std::unordered_map<AvatarKey, std::size_t, AvatarKeyHash> keys(people_.size(), hasher_);
  std::unordered_map<UserId, std::size_t, UserIdHash> ids;
  for (std::size_t i = 0; i < people_.size(); ++i) {
    // For a principal listed twice the later position wins: with A, B, A the key of A maps to 2.
    keys.insert_or_assign(AvatarKey::of(people_[i].principal), i);
    if (people_[i].id) ids.insert_or_assign(*people_[i].id, i);
  }
  by_key_ = std::move(keys);
  by_id_ = std::move(ids);
}

// The listed entry and me_ are separate copies of the same person, so both are updated, and a
// change in either counts. The indexes stay valid, since the photo state is part of neither key.
bool Directory::set_photo(const AvatarKey& key, PhotoState state) {
  bool changed = false;
  const auto it = by_key_.find(key);
  if (it != by_key_.end() && it->second < people_.size()) {
    User& u = people_[it->second];
    if (AvatarKey::of(u.principal) == key && u.photo != state) {
      u.photo = state;
      changed = true;
    }
  }
  if (me_ && AvatarKey::of(me_->principal) == key && me_->photo != state) {
    me_->photo = state;
    changed = true;
  }
  return changed;
}

Directory Directory::listing() const {
  Directory copy(hasher_);
  copy.viewer_ = viewer_;
  copy.me_ = me_;
  copy.people_ = people_;
  copy.by_key_ = by_key_;
  copy.by_id_ = by_id_;
  copy.revision_ = revision_;
  copy.listing_missing_ = listing_missing_;
  copy.listed_ = listed_;
  return copy;
}

bool Directory::apply(const DirectoryEvent& event) {
  if (const auto* e = std::get_if<directory_event::Me>(&event)) {
    const bool same = viewer_ && *viewer_ == e->user.principal && me_ && *me_ == e->user;
    viewer_ = e->user.principal;
    me_ = e->user;
    return !same;
  }
  if (const auto* e = std::get_if<directory_event::Users>(&event)) {
    std::vector<User> incoming = e->users;
    for (User& u : incoming) {
      if (u.photo != PhotoState::Unknown) continue;
      // An Unknown state inherits what is already known, so a refetched list does not turn Present
      // back into Unknown and start new requests. This must run while people_ still holds the old
      // list, which lookup reads.
      if (const User* known = lookup(AvatarKey::of(u.principal))) u.photo = known->photo;
    }
    // Both flags move before the comparison, so a list equal to the old one still reports a change
    // when it ends a missing listing.
    const bool was_missing = std::exchange(listing_missing_, false);
    const bool first = !std::exchange(listed_, true);  // an empty first list lands too
    if (incoming == people_) return was_missing || first;
    people_ = std::move(incoming);
    rebuild_indexes();
    return true;
  }
  if (std::holds_alternative<directory_event::ListingMissing>(event)) return !std::exchange(listing_missing_, true);
  if (const auto* e = std::get_if<directory_event::Photo>(&event)) return set_photo(e->key, PhotoState::Present);
  if (const auto* e = std::get_if<directory_event::NoPhoto>(&event)) return set_photo(e->key, PhotoState::Absent);
  return false;
}

}  // namespace identity_core
