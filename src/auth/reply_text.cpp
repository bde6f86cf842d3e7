#include "auth/reply_text.hpp"

#include <fmt/format.h>

namespace auth {

std::string failure_text(const RestOutcome& outcome) {
  if (const auto* r = std::get_if<outcome::Reply>(&outcome))
    return fmt::format("HTTP {}, {} bytes", r->status, r->body.size());
  if (const auto* b = std::get_if<outcome::Binary>(&outcome))
    return fmt::format("HTTP {}, {} binary bytes", b->status, b->bytes.size());
  return "transport: " + std::get<outcome::Failed>(outcome).text;
}

}  // namespace auth
