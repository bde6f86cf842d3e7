#include "machine-shell/retry.hpp"

#include <algorithm>

#include "base/hash.hpp"

namespace machine_shell {

std::int64_t Retry::base_delay(const RetryPolicy& policy, std::uint32_t failures) {
  const std::int64_t cap = std::max<std::int64_t>(policy.cap_ms, 0);
  std::int64_t d = std::clamp<std::int64_t>(policy.first_ms, 0, cap);
  for (std::uint32_t i = 1; i < failures && d < cap; ++i) d = std::min(cap, d * 2);
  return d;
}

std::int64_t Retry::failed(std::int64_t now_ms) {
  if (failures_ < UINT32_MAX) ++failures_;
  const std::int64_t d = base_delay(policy_, failures_);
  const std::uint32_t pct = std::min<std::uint32_t>(policy_.jitter_pct, 100);
  const std::int64_t spread = d * pct / 100;
  const std::int64_t off = spread > 0 ? static_cast<std::int64_t>(base::splitmix64_next(state_) %
                                                                   static_cast<std::uint64_t>(spread + 1))
                                      : 0;
  // now + delay cannot pass the 64-bit range for any clock after 1970 and a
  // delay of at most cap_ms; a clock that far out saturates.
  const std::int64_t wait = d - off;
  due_ = now_ms > INT64_MAX - wait ? INT64_MAX : now_ms + wait;
  return *due_;
}

}  // namespace machine_shell
