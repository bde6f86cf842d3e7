#pragma once
// The access component's REST vocabulary: the records read from role and
// user replies, the decoders (run on a REST worker or inline; they never
// touch the machine), the mapping of every HTTP outcome onto `AccessError`,
// and the grant patch request. Pure apart from the transport failure line.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "access-core/access_core.hpp"
#include "auth/rest.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_access {

using access_core::AccessError;
using access_core::Identity;
using access_core::Member;
using access_core::Role;
using access_core::RoleName;
using access_core::TeamId;
using tavrin::asset::Grant;

inline constexpr std::string_view kWireLog = "tavrin_access::wire";
inline constexpr std::string_view kMachineLog = "tavrin_access::machine";

// What is shared: a channel, a session or an asset of a kind.
struct ResourceKind {
  enum class Kind : std::uint8_t { Channel, Asset, Session };
  Kind kind = Kind::Channel;
  std::string asset_kind;  // Asset only
  friend bool operator==(const ResourceKind&, const ResourceKind&) = default;
};

// The fetches' replies carry, beside a failed result, how the answer failed
// as a warning may say it (`wire::failure_of`): the error's own text may be
// the service's "message", which a log line never repeats.
namespace reply {
struct IdentityReply {
  std::expected<Identity, AccessError> result;
  std::string failure;
};
struct RoleList {
  std::expected<std::vector<Role>, AccessError> result;
  std::string failure;
};
struct MemberList {
  std::expected<std::vector<Member>, AccessError> result;
  std::string failure;
};
struct GrantList {
  std::expected<std::vector<Grant>, AccessError> result;
  std::string failure;
};
struct Created {
  std::expected<std::int64_t, AccessError> result;
};
struct Done {
  std::expected<void, AccessError> result;
};
}  // namespace reply

using AccessReply =
    std::variant<reply::IdentityReply, reply::RoleList, reply::MemberList, reply::GrantList, reply::Created, reply::Done>;

namespace wire {

// The body of a 2xx reply, else its error (a binary reply always fails; a
// transport failure is Unavailable and logged at info).
std::expected<std::string_view, AccessError> check_status(const auth::RestOutcome& reply);
// 401/403 PermissionDenied, 404 NotFound, 400 with a duplicate message
// NameExists, else Rejected with the server's message or "server answered
// HTTP {}".
AccessError http_error(std::uint16_t status, std::string_view body);
// The body's "message" member trimmed, or the empty text.
std::string message_of(std::string_view body);
// How a failed fetch failed, in the words a warning may use: the status and
// the body's length, or the transport's text (`auth::failure_text`), and
// for a 2xx answer the decoder's error ("HTTP 200, 14 bytes; member list
// body is not a JSON array"). Never the body, nor the service's message.
std::string failure_of(const auth::RestOutcome& reply, const AccessError& error);
// The warning's text of a failure: `failure` when the decoder gave one, else
// the error's kind alone (a Rejected error's text stays out).
std::string failure_note(std::string_view failure, const AccessError& error);

reply::IdentityReply decode_identity(const auth::RestOutcome& reply);
reply::RoleList decode_role_list(const auth::RestOutcome& reply);
reply::MemberList decode_member_list(const auth::RestOutcome& reply);  // sorted by id, then e-mail
reply::GrantList decode_grant_list(const auth::RestOutcome& reply);
reply::Created decode_create_reply(const auth::RestOutcome& reply);
reply::Done decode_done(const auth::RestOutcome& reply);

// "CHANNEL", "SESSION", "ASSET_{kind}".
std::string resource_type_of(const ResourceKind& kind);

// PATCH "/api/auth/role/{role}" of one grant operation; an absent resource
// type or id is sent as "".
auth::RestRequest role_grants_patch(std::int64_t role, std::span<const Grant> grants, bool add);
// PATCH "/api/auth/role/{role}" of one member operation.
auth::RestRequest role_members_patch(std::int64_t role, std::int64_t user_id, bool add);
// A GET with the access component's defaults (priority 1, no query).
auth::RestRequest get(std::string path);

}  // namespace wire
}  // namespace tavrin_access
