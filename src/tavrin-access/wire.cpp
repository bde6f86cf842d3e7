#include "tavrin-access/wire.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "auth/reply_text.hpp"
#include "base/white_space.hpp"
#include "json/reader.hpp"
#include "tavrin/assets.hpp"

namespace tavrin_access::wire {
namespace {

using Kind = AccessError::Kind;

bool whole_i64(const json::Value* v, std::int64_t& out) { return tavrin::asset::integer_of(v, out); }

std::string string_or_empty(const json::Value& o, std::string_view key) {
  const json::Value* v = o.get(key);
  return v && v->is_string() ? v->as_string() : std::string();
}

// What a list reader made of one entry: kept, skipped on purpose (a
// readable entry the list does not show), or unreadable.
enum class Entry : std::uint8_t { Kept, Skipped, Unreadable };

// A list reply's entries. Unreadable entries are dropped and counted in
// the log; when every entry of a non-empty list is unreadable the reply
// tells nothing and fails as a whole, so the fetch is retried like any
// failed one. An empty list is an answer.
template <class T, class F>
std::expected<std::vector<T>, AccessError> read_list(const auth::RestOutcome& reply, std::string_view name, F read) {
  auto body = check_status(reply);
  if (!body) return std::unexpected(std::move(body.error()));
  auto doc = json::parse(*body);
  if (!doc || !doc->is_array()) return std::unexpected(AccessError::rejected(fmt::format("{} body is not a JSON array", name)));
  const json::Array& entries = doc->as_array();
  std::vector<T> out;
  std::size_t unreadable = 0;
  for (const json::Value& e : entries) {
    T t;
    const Entry got = e.is_object() ? read(e, t) : Entry::Unreadable;
    if (got == Entry::Kept) out.push_back(std::move(t));
    unreadable += got == Entry::Unreadable;
  }
  if (unreadable == 0) return out;
  if (unreadable == entries.size())
    return std::unexpected(
        AccessError::rejected(fmt::format("{}: no entry could be read ({} listed)", name, entries.size())));
  base::log::warn(kWireLog, "[tavrin-access] {}: {} of {} entries could not be read; dropped", name, unreadable,
                  entries.size());
  return out;
}

// The reply with its failure's warning text beside a failed result.
template <class R>
R noted(R r, const auth::RestOutcome& reply) {
  if (!r.result) r.failure = failure_of(reply, r.result.error());
  return r;
}

}  // namespace

std::string failure_of(const auth::RestOutcome& reply, const AccessError& error) {
  std::string out = auth::failure_text(reply);
  // Only a 2xx answer reached a decoder; its error is ours, never the body's.
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply); r && r->status >= 200 && r->status <= 299)
    out += "; " + (error.kind == Kind::Rejected ? error.text : error.debug());
  return out;
}

std::string failure_note(std::string_view failure, const AccessError& error) {
  if (!failure.empty()) return std::string(failure);
  return error.kind == Kind::Rejected ? std::string("Rejected") : error.debug();
}

std::expected<std::string_view, AccessError> check_status(const auth::RestOutcome& reply) {
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply)) {
    if (r->status >= 200 && r->status <= 299) return std::string_view(r->body);
    // A redirect is never followed: said as such, with where it pointed,
    // whatever its body holds (a sign-in page's text is no refusal).
    if (auto redirected = auth::redirect_words_of(reply)) return std::unexpected(AccessError::rejected(std::move(*redirected)));
    return std::unexpected(http_error(r->status, r->body));
  }
  if (const auto* b = std::get_if<auth::outcome::Binary>(&reply)) return std::unexpected(http_error(b->status, {}));
  base::log::info(kWireLog, "[tavrin-access] transport failure: {}",
                  base::log_safe(std::get<auth::outcome::Failed>(reply).text));
  return std::unexpected(AccessError::of(Kind::Unavailable));
}

AccessError http_error(std::uint16_t status, std::string_view body) {
  if (status == 401 || status == 403) return AccessError::of(Kind::PermissionDenied);
  if (status == 404) return AccessError::of(Kind::NotFound);
  std::string message = message_of(body);
  if (status == 400) {
    const std::string lower = access_core::lower_ascii(message);
    if (lower.find("unique") != std::string::npos || lower.find("duplicate") != std::string::npos ||
        lower.find("already exists") != std::string::npos)
      return AccessError::of(Kind::NameExists);
  }
  if (!message.empty()) return AccessError::rejected(std::move(message));
  return AccessError::unexplained(status);
}

std::string message_of(std::string_view body) {
  auto doc = json::parse(body);
  if (!doc) return {};
  const json::Value* m = doc->get("message");
  if (!m || !m->is_string()) return {};
  return std::string(base::trim_white_space(m->as_string()));
}

namespace {
reply::IdentityReply read_identity(const auth::RestOutcome& reply) {
  auto body = check_status(reply);
  if (!body) return {std::unexpected(std::move(body.error()))};
  auto doc = json::parse(*body);
  if (!doc) return {std::unexpected(AccessError::rejected(fmt::format("undecodable user reply: {}", doc.error().display())))};
  Identity id;
  const json::Value* email = doc->get("email");
  if (!whole_i64(doc->get("id"), id.id) || !email || !email->is_string())
    return {std::unexpected(AccessError::rejected("the identity reply named no id"))};
  id.email = access_core::lower_ascii(email->as_string());
  return {std::move(id)};
}
}  // namespace

reply::IdentityReply decode_identity(const auth::RestOutcome& reply) { return noted(read_identity(reply), reply); }

reply::RoleList decode_role_list(const auth::RestOutcome& reply) {
  return noted<reply::RoleList>({read_list<Role>(reply, "role list", [](const json::Value& e, Role& r) {
    if (!whole_i64(e.get("id"), r.id)) return Entry::Unreadable;
    r.display_name = string_or_empty(e, "displayName");
    return Entry::Kept;
  })}, reply);
}

reply::MemberList decode_member_list(const auth::RestOutcome& reply) {
  auto list = read_list<Member>(reply, "member list", [](const json::Value& e, Member& m) {
    if (!whole_i64(e.get("id"), m.id)) return Entry::Unreadable;
    m.email = access_core::lower_ascii(string_or_empty(e, "email"));
    return m.email != "system_user" ? Entry::Kept : Entry::Skipped;
  });
  if (list)
    std::stable_sort(list->begin(), list->end(), [](const Member& a, const Member& b) {
      return a.id != b.id ? a.id < b.id : a.email < b.email;
    });
  return noted<reply::MemberList>({std::move(list)}, reply);
}

reply::GrantList decode_grant_list(const auth::RestOutcome& reply) {
  return noted<reply::GrantList>({read_list<Grant>(reply, "grants", [](const json::Value& e, Grant& g) {
    const json::Value* t = e.get("grantType");
    if (!t || !t->is_string()) return Entry::Unreadable;
    g.grant_type = t->as_string();
    if (const json::Value* rt = e.get("resourceType"); rt && rt->is_string()) g.resource_type = rt->as_string();
    if (const json::Value* ri = e.get("resourceId"); ri && ri->is_string()) g.resource_id = ri->as_string();
    return Entry::Kept;
  })}, reply);
}

reply::Created decode_create_reply(const auth::RestOutcome& reply) {
  auto body = check_status(reply);
  if (!body) return {std::unexpected(std::move(body.error()))};
  auto doc = json::parse(*body);
  std::int64_t id = 0;
  if (!doc || !whole_i64(doc->get("roleId"), id))
    return {std::unexpected(AccessError::rejected("the create reply carried no roleId"))};
  return {id};
}

reply::Done decode_done(const auth::RestOutcome& reply) {
  auto body = check_status(reply);
  if (!body) return {std::unexpected(std::move(body.error()))};
  return {};
}

std::string resource_type_of(const ResourceKind& kind) {
  switch (kind.kind) {
    case ResourceKind::Kind::Channel: return "CHANNEL";
    case ResourceKind::Kind::Session: return "SESSION";
    case ResourceKind::Kind::Asset: return "ASSET_" + kind.asset_kind;
  }
  return {};
}

auth::RestRequest get(std::string path) {
  auth::RestRequest r;
  r.path = std::move(path);
  r.priority = 1;
  return r;
}

auth::RestRequest role_grants_patch(std::int64_t role, std::span<const Grant> grants, bool add) {
  std::vector<tavrin::asset::GrantSpec> specs;
  specs.reserve(grants.size());
  for (const Grant& g : grants)
    specs.push_back({g.grant_type, g.resource_type.value_or(std::string()), g.resource_id.value_or(std::string())});
  auth::RestRequest r = get(tavrin::asset::role_path(role));
  r.method = auth::RestMethod::Patch;
  r.body = tavrin::asset::grant_patch_body(specs, add ? tavrin::asset::PatchOp::Add : tavrin::asset::PatchOp::Remove);
  return r;
}

auth::RestRequest role_members_patch(std::int64_t role, std::int64_t user_id, bool add) {
  auth::RestRequest r = get(tavrin::asset::role_path(role));
  r.method = auth::RestMethod::Patch;
  r.body = tavrin::asset::member_patch_body(std::span<const std::int64_t>(&user_id, 1),
                                            add ? tavrin::asset::PatchOp::Add : tavrin::asset::PatchOp::Remove);
  return r;
}

}  // namespace tavrin_access::wire
