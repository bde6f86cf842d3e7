#pragma once
// A user's grants as the REST interface lists them, the set of resource ids
// that one kind of grant opens (for example the "READ" grants on
// "ASSET_DASHBOARD" resources), and the directory paths. Pure; any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavrin::asset {

// The paths of the role list and of the user directory.
inline constexpr std::string_view roles_path() { return "/api/auth/role"; }
inline constexpr std::string_view users_path() { return "/api/auth/user"; }

struct Grant {
  std::string grant_type;
  std::optional<std::string> resource_type;  // a string member, else none
  std::optional<std::string> resource_id;    // a string member, else none (a number counts as none)
};

// The grants in array order: elements that are objects with a string
// "grantType"; others are skipped. A body that is not a JSON array gives
// "grants body is not a JSON array".
std::expected<std::vector<Grant>, std::string> decode_grant_list(std::string_view body);

// The resource ids of the grants whose type and resource type equal the
// given ones byte for byte and whose id reads as a signed 64-bit decimal
// ("+" or "-" allowed once, digits only, in range); others are skipped.
std::expected<std::unordered_set<std::int64_t>, std::string> granted_resource_ids(std::string_view body,
                                                                                std::string_view grant_type,
                                                                                std::string_view resource_type);

}  // namespace tavrin::asset
