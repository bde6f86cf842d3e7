#pragma once
// The dashboard machine's error vocabulary and the classification of a REST
// reply that is not a usable success: `PersistError` (shared with the mock
// dashboard store), the document id conversion, `classify_failure` (which
// logs what the service said) and `failure_reason` (a one-line reason for
// log lines and world failures). Pure apart from the warning lines; any
// thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/rest.hpp"
#include "dashboard-persist/mock.hpp"

namespace tavrin_dashboard {

using dashboard_persist::PersistError;
using dashboard_persist::RequestId;

inline constexpr std::string_view kShellLog = "tavrin_dashboard";
inline constexpr std::string_view kMachineLog = "tavrin_dashboard::machine";
inline constexpr std::string_view kLegacyLog = "tavrin_dashboard::legacy_layout";

// A dashboard's id as callers hold it: the decimal text of its asset id.
// Converts when it is an optional "+" or "-" and decimal digits only, within
// the signed 64-bit range; anything else names no dashboard.
std::optional<std::int64_t> parse_doc_id(std::string_view text);

// The body's first `count` Unicode scalar values (never a split character).
std::string_view first_chars(std::string_view body, std::size_t count);

// 401/403 PermissionDenied and 404 NotFound silently; anything else
// Unavailable with one warning naming `label`, the status and the body's
// length (never the body: it may hold a person's data).
PersistError classify_failure(std::string_view label, const auth::RestOutcome& reply);
// `auth::failure_text`: "HTTP {}, {} bytes", "HTTP {}, {} binary bytes",
// "transport: {}".
std::string failure_reason(const auth::RestOutcome& reply);

// 200..299 `Reply`.
bool succeeded(const auth::RestOutcome& reply);
// The status and body of a `Reply`, else none.
const auth::outcome::Reply* as_reply(const auth::RestOutcome& reply);

}  // namespace tavrin_dashboard
