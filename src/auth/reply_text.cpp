/*
 * Puts REST outcomes into words for logs and users without quoting a body. Every redirect target
 * passes through `shown_address`, whether it ends up in `failure_text` or in `redirect_words`, so
 * the trimming of an address is decided in one place.
 */
#include "auth/reply_text.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/debug.hpp"

namespace auth {

std::string failure_text(const RestOutcome& outcome) {
  if (const auto* r = std::get_if<outcome::Reply>(&outcome)) {
    if (!r->location.empty())
      return fmt::format("HTTP {} to {}, {} bytes", r->status, shown_address(r->location), r->body.size());
    return fmt::format("HTTP {}, {} bytes", r->status, r->body.size());
  }
  if (const auto* b = std::get_if<outcome::Binary>(&outcome))
    return fmt::format("HTTP {}, {} binary bytes", b->status, b->bytes.size());
  // The two tests above leave `Failed` as the remaining alternative; a new alternative in the
  // variant would make this `std::get` throw.
  return "transport: " + std::get<outcome::Failed>(outcome).text;
}

std::string shown_address(std::string_view location) {
  std::string_view at = location;
  // The query and the fragment go first (they may hold anything), then a
  // user part before the host.
  if (const auto cut = at.find_first_of("?#"); cut != std::string_view::npos) at = at.substr(0, cut);
  std::string out;
  if (const auto scheme = at.find("://"); scheme != std::string_view::npos) {
    const std::string_view rest = at.substr(scheme + 3);
    const std::size_t host_end = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, host_end);
    // The search stays inside the authority, so an "@" in the path survives. The last "@" counts:
    // "user:pw@host" becomes "host".
    if (const auto user = authority.rfind('@'); user != std::string_view::npos) authority = authority.substr(user + 1);
    out = std::string(at.substr(0, scheme + 3)) + std::string(authority) + std::string(rest.substr(host_end));
  } else {
    out = std::string(at);
  }
  return base::log_safe(out, 120);
}

std::string redirect_words(std::string_view location) {
  const std::string where = shown_address(location);
  // Also reached when the target was only a query or a fragment, since the cut leaves nothing.
  if (where.empty())
    return "The server sent the request on elsewhere without saying where \u2014 a redirect this client does not "
           "follow.";
  return fmt::format("The server sent the request on to {} \u2014 a redirect this client does not follow.", where);
}

std::optional<std::string> redirect_words_of(const RestOutcome& outcome) {
  const auto* r = std::get_if<outcome::Reply>(&outcome);
  if (r == nullptr || r->status < 300 || r->status > 399) return std::nullopt;
  return redirect_words(r->location);
}

}  // namespace auth
