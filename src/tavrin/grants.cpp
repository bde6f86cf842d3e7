/*
 * Builds the request paths and JSON bodies for assets, users, roles and grants, and turns the
 * replies back into records, id sets and yes/no answers. Nothing is kept between calls: builders
 * write into a local string and return it, and readers parse the body they are given and report a
 * wrong top-level shape as an error text. Both patch bodies go through `patch`, which supplies the
 * envelope around their elements. The grant readers all start from `decode_grant_list`, so an
 * element it skips is invisible to each of them, and the channel and session questions share
 * `has_grant`.
 */
#include "tavrin/grants.hpp"

#include <fmt/format.h>

#include <charconv>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "tavrin/assets.hpp"

namespace tavrin::asset {
namespace {

// An absent member and one of another type give the same answer, none, so callers cannot tell a
// missing text from a number or null.
std::optional<std::string> string_member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.get(key);
  if (!m || !m->is_string()) return std::nullopt;
  return m->as_string();
}

std::string text_member(const json::Value& v, std::string_view key) {
  return string_member(v, key).value_or(std::string());
}

// `std::from_chars` takes a leading '-' but not '+', so a '+' is stripped by hand first. The digit
// check after it keeps "+-5" from passing as -5. The whole text must be consumed: "12 " stops
// before its end and gives none, as does a value out of range such as "9223372036854775808".
// Leading zeros are accepted, so "007" and "+7" both read as 7.
std::optional<std::int64_t> id_from_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Empty text is refused here, which is what makes both sides of an avatar size mandatory.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string_view op_text(PatchOp op) { return op == PatchOp::Add ? "add" : "remove"; }

// Writes a JSON Patch document of exactly one operation. `values` is called while the "value"
// array is open, so it must write only complete elements and leave the writer at the same depth;
// writing none gives "value":[].
template <class F>
std::string patch(PatchOp op, std::string_view path, F&& values) {
  std::string out;
  json::Writer w(out);
  w.begin_array();
  w.begin_object();
  w.key("op");
  w.string(op_text(op));
  w.key("path");
  w.string(path);
  w.key("value");
  w.begin_array();
  values(w);
  w.end_array();
  w.end_object();
  w.end_array();
  return out;
}

// Compares ids as text, not as numbers: a grant on "007" does not match "7", unlike in
// `granted_ids`. A grant lacking a resource type or id matches nothing, so it is never taken as
// covering every resource.
bool has_grant(std::span<const Grant> grants, std::string_view type, std::string_view resource_type,
               std::string_view id) {
  for (const Grant& g : grants)
    if (g.grant_type == type && g.resource_type && *g.resource_type == resource_type && g.resource_id &&
        *g.resource_id == id)
      return true;
  return false;
}

}  // namespace

// ---- paths -----------------------------------------------------------------

std::string asset_path(std::int64_t id) { return fmt::format("/api/asset/{}", id); }
std::string save_version_path(std::int64_t id) { return fmt::format("/api/asset/{}/save-version", id); }
std::string latest_version_path(std::int64_t id) { return fmt::format("/api/asset/{}/latest-version", id); }
std::string user_path(std::int64_t id) { return fmt::format("/api/auth/user/id/{}", id); }
std::string user_grant_path(std::int64_t id) { return fmt::format("/api/auth/user/id/{}/grant", id); }

std::optional<std::string> user_avatar_path(std::int64_t id, std::string_view size) {
  // Splits at the first 'x'. "240x240" gives "240" and "240"; "240x" leaves an empty right side
  // and "1x2x3" leaves "2x3", so both are refused. Since only digits and one 'x' get through,
  // `size` can be placed in the path without escaping.
  const std::size_t x = size.find('x');
  if (x == std::string_view::npos || !all_digits(size.substr(0, x)) || !all_digits(size.substr(x + 1)))
    return std::nullopt;
  return fmt::format("/api/auth/user/id/{}/avatar/{}", id, size);
}

std::string role_path(std::int64_t id) { return fmt::format("/api/auth/role/{}", id); }
std::string role_grant_path(std::int64_t id) { return fmt::format("/api/auth/role/{}/grant", id); }
std::string role_member_path(std::int64_t id) { return fmt::format("/api/auth/role/{}/member", id); }

std::vector<std::pair<std::string, std::string>> filter_query(std::span<const std::string_view> types) {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(types.size());
  // Each view is copied into an owned string, so the result may outlive `types`.
  for (std::string_view t : types) out.emplace_back("filter", std::string(t));
  return out;
}

// ---- bodies -----------------------------------------------------------------

std::string create_dashboard_body(std::string_view name, std::string_view description, const json::Value& layout) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("name");
  w.string(name);
  w.key("description");
  w.string(description);
  w.key("payload");
  w.value(dashboard_payload(layout));
  w.end_object();
  return out;
}

std::string save_dashboard_body(std::uint32_t base_version, const json::Value& layout) {
  return save_version_body(base_version, dashboard_payload(layout));
}

std::string save_version_body(std::uint32_t base_version, const json::Value& payload) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("baseVersion");
  w.u64(base_version);
  w.key("payload");
  w.value(payload);
  w.end_object();
  return out;
}

// Presence decides, not content: an engaged but empty name is still written, as {"name":""}.
std::string rename_body(const std::optional<std::string>& name, const std::optional<std::string>& description) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  if (name) {
    w.key("name");
    w.string(*name);
  }
  if (description) {
    w.key("description");
    w.string(*description);
  }
  w.end_object();
  return out;
}

// Doubled braces are fmt's escape for literal ones, so version 7 gives {"expectedVersion":7}. A
// bare number needs no JSON escaping, hence no writer.
std::string expected_version_body(std::uint32_t version) { return fmt::format("{{\"expectedVersion\":{}}}", version); }

std::string role_name_body(std::string_view name) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("displayName");
  w.string(name);
  w.end_object();
  return out;
}

std::string grant_patch_body(std::span<const GrantSpec> grants, PatchOp op) {
  return patch(op, "/grants/-", [&](json::Writer& w) {
    for (const GrantSpec& g : grants) {
      w.begin_object();
      w.key("grantType");
      w.string(g.grant_type);
      w.key("resourceType");
      w.string(g.resource_type);
      w.key("resourceId");
      w.string(g.resource_id);
      w.end_object();
    }
  });
}

// Ids are written as JSON integers, whereas a grant's resource id is a string. Adding 3 and 5
// gives [{"op":"add","path":"/members/-","value":[3,5]}].
std::string member_patch_body(std::span<const std::int64_t> user_ids, PatchOp op) {
  return patch(op, "/members/-", [&](json::Writer& w) {
    for (std::int64_t id : user_ids) w.i64(id);
  });
}

std::string dashboard_visibility_patch(std::int64_t dashboard_id, PatchOp op) {
  // The id becomes decimal text, the form `granted_ids` reads back. The span points at this local,
  // which is enough because the body is returned as an owned string.
  const GrantSpec g{"READ", "ASSET_DASHBOARD", std::to_string(dashboard_id)};
  return grant_patch_body(std::span<const GrantSpec>(&g, 1), op);
}

// ---- readers -----------------------------------------------------------------

std::expected<UserDirectory, std::string> read_user_directory(std::string_view body) {
  auto doc = json::parse(body);
  if (!doc || !doc->is_array()) return std::unexpected(std::string("user directory body is not a JSON array"));
  UserDirectory out;
  const json::Array& entries = doc->as_array();
  // Counts every element, including "system_user" and the unreadable ones, so it can exceed
  // `users` and `unreadable` together.
  out.listed = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const json::Value& e = entries[i];
    if (!e.is_object()) {
      out.unreadable.push_back(fmt::format("entry {} is not an object", i));
      continue;
    }
    const json::Value* email = e.get("email");
    // Tested before the id, so a "system_user" entry without an integer id is left out silently
    // instead of being reported as unreadable, which could make `decode_user_directory` fail.
    if (email && email->is_string() && email->as_string() == "system_user") continue;
    std::int64_t id = 0;
    if (!integer_of(e.get("id"), id)) {
      out.unreadable.push_back(fmt::format("entry {} has no integer \"id\"", i));
      continue;
    }
    // Only the id is essential; a missing or non-text email or name becomes an empty string and
    // the user is kept.
    out.users.push_back(
        DirectoryUser{id, text_member(e, "email"), text_member(e, "name"), text_member(e, "displayName")});
  }
  return out;
}

std::expected<UserDirectory, std::string> decode_user_directory(std::string_view body) {
  auto read = read_user_directory(body);
  // One readable user is enough to succeed, with the dropped entries still explained in
  // `unreadable`. Two unreadable entries beside "system_user" fail with "(3 listed)".
  if (read && read->users.empty() && !read->unreadable.empty())
    return std::unexpected(fmt::format("user directory: no entry could be read ({} listed)", read->listed));
  return read;
}

std::expected<std::vector<Grant>, std::string> decode_grant_list(std::string_view body) {
  auto doc = json::parse(body);
  if (!doc || !doc->is_array()) return std::unexpected(std::string("grants body is not a JSON array"));
  std::vector<Grant> out;
  for (const json::Value& e : doc->as_array()) {
    if (!e.is_object()) continue;
    auto type = string_member(e, "grantType");
    if (!type) continue;
    // A grant without a usable resource type or id is kept with that field empty, and the matching
    // functions then pass over it.
    out.push_back(Grant{std::move(*type), string_member(e, "resourceType"), string_member(e, "resourceId")});
  }
  return out;
}

std::expected<std::optional<std::int64_t>, std::string> public_access_role_id(std::string_view body) {
  auto doc = json::parse(body);
  if (!doc || !doc->is_array()) return std::unexpected(std::string("role list body is not a JSON array"));
  for (const json::Value& e : doc->as_array()) {
    const json::Value* name = e.get("displayName");
    if (!name || !name->is_string() || name->as_string() != "PUBLIC ACCESS") continue;
    std::int64_t id = 0;
    if (integer_of(e.get("id"), id)) return std::optional<std::int64_t>(id);
    // The first role of that name settles the answer; a later one with the same name is not tried.
    // Callers have two levels to check: an error means the body was no array, an empty optional
    // means no id was found.
    return std::optional<std::int64_t>();
  }
  return std::optional<std::int64_t>();
}

std::expected<std::unordered_set<std::string>, std::string> granted_resource_ids(std::string_view body,
                                                                               std::string_view grant_type,
                                                                               std::string_view resource_type) {
  auto grants = decode_grant_list(body);
  if (!grants) return std::unexpected(std::move(grants.error()));
  std::unordered_set<std::string> out;
  // An empty `resource_type` compares unequal to any given text, so it needs no separate test. The
  // ids can be moved out because the grant list is local, and repeated ids collapse in the set.
  for (Grant& g : *grants)
    if (g.grant_type == grant_type && g.resource_type == resource_type && g.resource_id)
      out.insert(std::move(*g.resource_id));
  return out;
}

std::expected<std::unordered_set<std::int64_t>, std::string> granted_ids_in_body(std::string_view body,
                                                                               std::string_view grant_type,
                                                                               std::string_view resource_type) {
  auto grants = decode_grant_list(body);
  if (!grants) return std::unexpected(std::move(grants.error()));
  return granted_ids(*grants, grant_type, resource_type);
}

std::expected<std::unordered_set<std::int64_t>, std::string> dashboard_read_ids(std::string_view body) {
  return granted_ids_in_body(body, "READ", "ASSET_DASHBOARD");
}

// ---- questions -----------------------------------------------------------------

std::unordered_set<std::int64_t> granted_ids(std::span<const Grant> grants, std::string_view grant_type,
                                             std::string_view resource_type) {
  std::unordered_set<std::int64_t> ids;
  for (const Grant& g : grants) {
    if (g.grant_type != grant_type || g.resource_type != resource_type || !g.resource_id) continue;
    // Ids that are not numbers are skipped without an error, and different spellings of one
    // number, such as "7" and "+7", become a single entry.
    if (auto id = id_from_text(*g.resource_id)) ids.insert(*id);
  }
  return ids;
}

bool can_read_channel(std::span<const Grant> grants, std::string_view channel_id) {
  return has_grant(grants, "READ", "CHANNEL", channel_id);
}
bool can_read_session(std::span<const Grant> grants, std::string_view session_id) {
  return has_grant(grants, "READ", "SESSION", session_id);
}
bool can_delete_channel(std::span<const Grant> grants, std::string_view channel_id) {
  return has_grant(grants, "DELETE", "CHANNEL", channel_id);
}

}  // namespace tavrin::asset
