/*
 * Finds the id a reply answers by testing at compile time whether the held record has a `request`
 * member.
 */
#include "agentdata-model/service.hpp"

namespace agentdata {

std::optional<RequestId> reply_request(const ServiceReply& r) {
  return std::visit(
      [](const auto& x) -> std::optional<RequestId> {
        if constexpr (requires { x.request; }) {
          return x.request;
        } else {
          return std::nullopt;
        }
      },
      r);
}

}  // namespace agentdata
