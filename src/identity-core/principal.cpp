/*
 * Gives principals a 64-bit hash, renders keys, ids and errors as debug text, and picks the first
 * usable name. The hash covers kind and text, and the key's debug text shows that number in place
 * of the name.
 */
#include "identity-core/principal.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/hash.hpp"
#include "base/white_space.hpp"

namespace identity_core {

std::uint64_t AvatarKey::hash(Principal::Kind variant, std::string_view text) {
  // The kind goes in before the text, so a user and an agent of the same name start from different
  // states.
  const std::uint64_t h = base::fnv1a64_word(base::kFnv64Offset, static_cast<std::uint64_t>(variant) + 1);
  return base::fnv1a64(text, h);
}

std::uint64_t AvatarKey::bucket(const Principal& p, std::uint64_t n) {
  // The guard avoids a division by zero; otherwise the result lies in 0 to n - 1.
  return n == 0 ? 0 : hash(p.kind, p.text) % n;
}

std::string debug_text(const AvatarKey& key) { return fmt::format("AvatarKey({})", key.hash()); }

std::string debug_text(UserId id) { return fmt::format("UserId({})", id.value); }

std::string debug_text(const AvatarError& e) {
  struct Visitor {
    std::string operator()(const avatar_error::NotAuthenticated&) const { return "NotAuthenticated"; }
    std::string operator()(const avatar_error::PermissionDenied&) const { return "PermissionDenied"; }
    std::string operator()(const avatar_error::Unavailable& u) const {
      return base::debug_tuple("Unavailable", {base::debug_quote(u.text)});
    }
    std::string operator()(const avatar_error::Malformed& m) const {
      return base::debug_tuple("Malformed", {base::debug_quote(m.text)});
    }
  };
  return std::visit(Visitor{}, e);
}

std::string first_nonblank(const std::optional<std::string_view>& a, const std::optional<std::string_view>& b,
                           std::string_view fallback) {
  for (const auto* candidate : {&a, &b}) {
    if (!*candidate) continue;
    // White space alone counts as missing: "  " then " Ann " gives "Ann".
    const std::string_view trimmed = base::trim_white_space(**candidate);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::string(fallback);
}

}  // namespace identity_core
