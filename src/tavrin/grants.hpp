#pragma once
// The REST vocabulary of the service's access model and asset library: the
// path templates of assets, users, roles and grants, the listing's filter
// query, the request bodies (asset create/save/rename, role names, JSON Patch
// documents of grants and members), and the readers of user, role and grant
// replies with the questions asked of a grant list.
//
// Pure: builders return owned texts, readers records or an error text; any
// thread. Ids reach paths only as formatted signed 64-bit integers, so no id
// can add a segment, a query or climb a level; the one text that is placed
// into a path (an avatar size) is refused unless it reads "{digits}x{digits}".
// Readers never log: their error texts go back to the machine that asked.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/value.hpp"

namespace tavrin::asset {

// ---- paths -----------------------------------------------------------------

inline constexpr std::string_view assets_path() { return "/api/asset"; }
inline constexpr std::string_view asset_payload_path() { return "/api/asset-payload"; }
inline constexpr std::string_view roles_path() { return "/api/auth/role"; }
inline constexpr std::string_view users_path() { return "/api/auth/user"; }

std::string asset_path(std::int64_t id);           // "/api/asset/{}"
std::string save_version_path(std::int64_t id);    // "/api/asset/{}/save-version"
std::string latest_version_path(std::int64_t id);  // "/api/asset/{}/latest-version"
// Id 0 stands for the signed-in user.
std::string user_path(std::int64_t id);        // "/api/auth/user/id/{}"
std::string user_grant_path(std::int64_t id);  // "/api/auth/user/id/{}/grant"
// "/api/auth/user/id/{}/avatar/{size}"; none unless `size` is one or more
// digits, "x", one or more digits (the user machine asks for "240x240").
std::optional<std::string> user_avatar_path(std::int64_t id, std::string_view size);
std::string role_path(std::int64_t id);         // "/api/auth/role/{}"
std::string role_grant_path(std::int64_t id);   // "/api/auth/role/{}/grant"
std::string role_member_path(std::int64_t id);  // "/api/auth/role/{}/member"

// One ("filter", text) pair per text, in order: a listing narrowed to those
// asset types.
std::vector<std::pair<std::string, std::string>> filter_query(std::span<const std::string_view> types);

// ---- bodies (compact JSON, members in the order given) ------------------------

enum class PatchOp : std::uint8_t { Add, Remove };

// One grant as written into a patch: {"grantType","resourceType","resourceId"}.
struct GrantSpec {
  std::string grant_type;
  std::string resource_type;
  std::string resource_id;
  friend bool operator==(const GrantSpec&, const GrantSpec&) = default;
};

// {"name","description","payload":{"payloadType":"DASHBOARD","layout":...}}
std::string create_dashboard_body(std::string_view name, std::string_view description, const json::Value& layout);
// {"baseVersion","payload":{"payloadType":"DASHBOARD","layout":...}}
std::string save_dashboard_body(std::uint32_t base_version, const json::Value& layout);
// {"baseVersion","payload":<payload unchanged>}
std::string save_version_body(std::uint32_t base_version, const json::Value& payload);
// "name" only when given, then "description" only when given; "{}" for
// neither. An absent member is left out, never written null: a null name
// would blank the asset's name.
std::string rename_body(const std::optional<std::string>& name, const std::optional<std::string>& description);
std::string expected_version_body(std::uint32_t version);  // {"expectedVersion":N}
std::string role_name_body(std::string_view name);         // {"displayName":name}
// [{"op","path":"/grants/-","value":[grant documents]}]
std::string grant_patch_body(std::span<const GrantSpec> grants, PatchOp op);
// [{"op","path":"/members/-","value":[user ids as integers]}]
std::string member_patch_body(std::span<const std::int64_t> user_ids, PatchOp op);
// The grant patch of ("READ", "ASSET_DASHBOARD", id in decimal).
std::string dashboard_visibility_patch(std::int64_t dashboard_id, PatchOp op);

// ---- readers -----------------------------------------------------------------

struct DirectoryUser {
  std::int64_t id = 0;
  std::string email;
  std::string name;
  std::string display_name;
  friend bool operator==(const DirectoryUser&, const DirectoryUser&) = default;
};

struct Grant {
  std::string grant_type;
  std::optional<std::string> resource_type;  // a string member, else none
  std::optional<std::string> resource_id;    // a string member, else none (a number counts as none)
  friend bool operator==(const Grant&, const Grant&) = default;
};

// The user directory as read: its users in body order ("system_user" is
// left out on purpose), how many elements the list held, and why each
// element that does not read (not an object, no integer "id") was dropped.
struct UserDirectory {
  std::vector<DirectoryUser> users;
  std::size_t listed = 0;
  std::vector<std::string> unreadable;
};

// Every element that reads; "user directory body is not a JSON array" when
// the body is not one.
std::expected<UserDirectory, std::string> read_user_directory(std::string_view body);
// The same, but a list that held entries none of which reads tells nothing
// of the people and fails: "user directory: no entry could be read ({}
// listed)". An empty list, or one of "system_user" alone, is an answer.
std::expected<UserDirectory, std::string> decode_user_directory(std::string_view body);

// The grants in array order: elements that are objects with a string
// "grantType"; others are skipped. A body that is not a JSON array gives
// "grants body is not a JSON array".
std::expected<std::vector<Grant>, std::string> decode_grant_list(std::string_view body);

// The "id" of the first role whose "displayName" is exactly "PUBLIC ACCESS"
// when it is an integer; none when that role has none or no role matches.
// "role list body is not a JSON array" otherwise.
std::expected<std::optional<std::int64_t>, std::string> public_access_role_id(std::string_view body);

// The resource id texts of the grants (grant type, resource type) whose
// "resourceId" is text.
std::expected<std::unordered_set<std::string>, std::string> granted_resource_ids(std::string_view body,
                                                                               std::string_view grant_type,
                                                                               std::string_view resource_type);

// `decode_grant_list`, then `granted_ids` of the result.
std::expected<std::unordered_set<std::int64_t>, std::string> granted_ids_in_body(std::string_view body,
                                                                               std::string_view grant_type,
                                                                               std::string_view resource_type);
// `granted_ids_in_body` (body, "READ", "ASSET_DASHBOARD").
std::expected<std::unordered_set<std::int64_t>, std::string> dashboard_read_ids(std::string_view body);

// ---- questions of a grant list -------------------------------------------------

// The resource ids of the grants whose type and resource type equal the
// given ones byte for byte and whose id reads as a signed 64-bit decimal
// (one optional sign, digits only, in range); others are passed over.
std::unordered_set<std::int64_t> granted_ids(std::span<const Grant> grants, std::string_view grant_type,
                                             std::string_view resource_type);
bool can_read_channel(std::span<const Grant> grants, std::string_view channel_id);
bool can_read_session(std::span<const Grant> grants, std::string_view session_id);
bool can_delete_channel(std::span<const Grant> grants, std::string_view channel_id);

}  // namespace tavrin::asset
