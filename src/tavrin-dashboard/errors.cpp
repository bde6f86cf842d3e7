/*
 * Turns document id text into a number and REST outcomes into the errors and reasons the dashboard
 * code works with. An outcome holds a text reply, a binary reply or a transport failure;
 * classification tries them in that order, and the warnings give sizes rather than bodies.
 */
#include "tavrin-dashboard/errors.hpp"

#include <fmt/format.h>

#include <charconv>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "auth/reply_text.hpp"
#include "base/utf8.hpp"

namespace tavrin_dashboard {

// `digits` is only for validation, while `text` is what gets parsed. `std::from_chars` accepts a
// leading "-" but not "+", so a plus is stripped from both and a minus only from `digits`. "+42"
// gives 42 and "-7" gives -7; "+-7" fails because the minus is still in `digits`, and a lone sign
// fails as empty.
std::optional<std::int64_t> parse_doc_id(std::string_view text) {
  std::string_view digits = text;
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    digits = text;
  } else if (!digits.empty() && digits.front() == '-') {
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The digits are already checked, so what this catches is overflow: 9223372036854775808 is one
  // past the range and gives none.
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string_view first_chars(std::string_view body, std::size_t count) {
  return body.substr(0, base::utf8::prefix_size(body, count));
}

bool succeeded(const auth::RestOutcome& reply) {
  const auto* r = std::get_if<auth::outcome::Reply>(&reply);
  return r && r->status >= 200 && r->status <= 299;
}

const auth::outcome::Reply* as_reply(const auth::RestOutcome& reply) {
  return std::get_if<auth::outcome::Reply>(&reply);
}

PersistError classify_failure(std::string_view label, const auth::RestOutcome& reply) {
  using Kind = PersistError::Kind;
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply)) {
    // These two statuses return before the warning, so an ordinary refusal or a missing dashboard
    // leaves no log line.
    if (r->status == 401 || r->status == 403) return PersistError::of(Kind::PermissionDenied);
    if (r->status == 404) return PersistError::of(Kind::NotFound);
    // The status and the body's length: the body may hold a person's data.
    base::log::warn(kMachineLog, "[tavrin-dashboard] {}: HTTP {}, {} bytes", label, r->status, r->body.size());
    return PersistError::of(Kind::Unavailable);
  }
  if (const auto* b = std::get_if<auth::outcome::Binary>(&reply)) {
    base::log::warn(kMachineLog, "[tavrin-dashboard] {}: unexpected binary reply, HTTP {}, {} bytes", label, b->status,
                    b->bytes.size());
    return PersistError::of(Kind::Unavailable);
  }
  // The two earlier alternatives have returned by now, so this `std::get` expects the failure one.
  const auto& f = std::get<auth::outcome::Failed>(reply);
  base::log::warn(kMachineLog, "[tavrin-dashboard] {}: transport failure -- {}", label, base::log_safe(f.text));
  return PersistError::of(Kind::Unavailable);
}

std::string failure_reason(const auth::RestOutcome& reply) { return auth::failure_text(reply); }

}  // namespace tavrin_dashboard
