#pragma once
// Principals, avatar keys, user records and the errors of the user service.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace identity_core {

// Someone the client shows: a user (by e-mail address) or an agent (by name).
struct Principal {
  enum class Kind : std::uint8_t { User = 0, Agent = 1 };
  Kind kind = Kind::User;
  std::string text;

  static Principal user(std::string email) { return {Kind::User, std::move(email)}; }
  static Principal agent(std::string name) { return {Kind::Agent, std::move(name)}; }
  friend bool operator==(const Principal&, const Principal&) = default;
};

// The key of one principal's avatar: its variant and text. Maps and sets
// index it by `hash()`, the 64-bit FNV-1a value every component agrees on,
// but equality compares variant and text, so two principals whose hashes
// collide stay apart.
struct AvatarKey {
  Principal::Kind variant = Principal::Kind::User;
  std::string text;

  static AvatarKey of(const Principal& p) { return {p.kind, p.text}; }
  // FNV-1a 64: the variant number plus one folded in as one 64-bit word,
  // then the text's bytes.
  static std::uint64_t hash(Principal::Kind variant, std::string_view text);
  std::uint64_t hash() const { return hash(variant, text); }
  // The hash modulo n; 0 when n is 0.
  static std::uint64_t bucket(const Principal& p, std::uint64_t n);

  Principal principal() const { return {variant, text}; }
  friend bool operator==(const AvatarKey&, const AvatarKey&) = default;
};

// "AvatarKey(12345)", the hash in decimal.
std::string debug_text(const AvatarKey& key);

// The hasher of maps keyed by `AvatarKey`. Tests swap the function for one
// that makes every key collide, to show that lookups compare whole keys.
struct AvatarKeyHash {
  using Fn = std::uint64_t (*)(const AvatarKey&);
  static std::uint64_t standard(const AvatarKey& k) { return k.hash(); }
  Fn fn = &standard;
  std::size_t operator()(const AvatarKey& k) const { return static_cast<std::size_t>(fn(k)); }
};

// A user's numeric id in the back-end.
struct UserId {
  std::uint32_t value = 0;
  friend bool operator==(UserId, UserId) = default;
  friend auto operator<=>(UserId, UserId) = default;
};
std::string debug_text(UserId id);  // "UserId(7)"

struct UserIdHash {
  std::size_t operator()(UserId id) const { return id.value; }
};

enum class PhotoState : std::uint8_t { Unknown = 0, Absent = 1, Present = 2 };

// One directory entry.
struct User {
  Principal principal;
  std::string name;
  std::optional<UserId> id;
  std::string display;
  PhotoState photo = PhotoState::Unknown;
  friend bool operator==(const User&, const User&) = default;
};

namespace avatar_error {
struct NotAuthenticated {
  friend bool operator==(const NotAuthenticated&, const NotAuthenticated&) = default;
};
struct PermissionDenied {
  friend bool operator==(const PermissionDenied&, const PermissionDenied&) = default;
};
struct Unavailable {
  std::string text;
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};
struct Malformed {
  std::string text;
  friend bool operator==(const Malformed&, const Malformed&) = default;
};
}  // namespace avatar_error

using AvatarError = std::variant<avatar_error::NotAuthenticated, avatar_error::PermissionDenied,
                                 avatar_error::Unavailable, avatar_error::Malformed>;

// NotAuthenticated, PermissionDenied, Unavailable("..."), Malformed("...").
std::string debug_text(const AvatarError& e);

// The first of `a` and `b` that is not empty once Unicode white space is
// trimmed from both ends, returned trimmed; else `fallback` unchanged.
std::string first_nonblank(const std::optional<std::string_view>& a, const std::optional<std::string_view>& b,
                           std::string_view fallback);

}  // namespace identity_core
