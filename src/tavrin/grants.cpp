#include "tavrin/grants.hpp"

#include <charconv>

#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavrin::asset {
namespace {

std::optional<std::string> string_member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.get(key);
  if (!m || !m->is_string()) return std::nullopt;
  return m->as_string();
}

std::optional<std::int64_t> read_id(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::expected<std::vector<Grant>, std::string> decode_grant_list(std::string_view body) {
  auto doc = json::parse(body);
  if (!doc || !doc->is_array()) return std::unexpected(std::string("grants body is not a JSON array"));
  std::vector<Grant> out;
  for (const json::Value& e : doc->as_array()) {
    if (!e.is_object()) continue;
    auto type = string_member(e, "grantType");
    if (!type) continue;
    out.push_back(Grant{std::move(*type), string_member(e, "resourceType"), string_member(e, "resourceId")});
  }
  return out;
}

std::expected<std::unordered_set<std::int64_t>, std::string> granted_resource_ids(std::string_view body,
                                                                                std::string_view grant_type,
                                                                                std::string_view resource_type) {
  auto grants = decode_grant_list(body);
  if (!grants) return std::unexpected(std::move(grants.error()));
  std::unordered_set<std::int64_t> ids;
  for (const Grant& g : *grants) {
    if (g.grant_type != grant_type || g.resource_type != resource_type || !g.resource_id) continue;
    if (auto id = read_id(*g.resource_id)) ids.insert(*id);
  }
  return ids;
}

}  // namespace tavrin::asset
