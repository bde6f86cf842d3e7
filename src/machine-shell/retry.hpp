#pragma once
// Trying a failed fetch again: the one backoff every service machine uses
// for the fetches it needs to be whole (its world, a role's members, a
// catalogue), so that an answer lost once (held past its time-out, cut off,
// of the wrong shape) is not lost for the rest of the run.
//
// A `Retry` is a plain value inside a machine, driven by the machine's own
// clock (the `now_ms` its shell's pump hands in): a failure at `now` makes
// the next try due after a delay that doubles with each failure in a row,
// from `first_ms` up to `cap_ms`, less a share drawn at random so that many
// clients that lost the service at once do not come back in step. The draw
// is a SplitMix64 stream of the retry's own seed, so a test that fixes the
// clock sees the same delays every run. The machine asks `due(now)` in its
// tick, tries again, and reports its deadline to the shell so the frame
// tick pumps it then; a success clears the retry; a reconnect makes what
// failed due at once (`due_now`), keeping the count so a service that
// fails again straight after a reconnect is not hammered.
//
// Never sleeps, never reads a clock, holds no lock: single-threaded like
// the machine that owns it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace machine_shell {

struct RetryPolicy {
  std::int64_t first_ms = 1000;   // the delay after the first failure
  std::int64_t cap_ms = 30000;    // no delay is longer
  std::uint32_t jitter_pct = 25;  // up to this share of a delay is taken off at random
};

// The service machines' fetches: 1 s, 2 s, 4 s, ... up to 30 s.
inline constexpr RetryPolicy kFetchRetry{};

class Retry {
 public:
  explicit Retry(std::uint64_t seed = 0, RetryPolicy policy = kFetchRetry) : policy_(policy), state_(seed) {}

  // The fetch failed at `now_ms`: returns when the next try is due.
  std::int64_t failed(std::int64_t now_ms);
  // The fetch succeeded (or is no longer wanted): nothing is due and the
  // count of failures starts again.
  void clear() {
    due_.reset();
    failures_ = 0;
  }
  // A try started for another reason (a sign-in, a new request): the wait
  // ends, the count is kept until the fetch succeeds.
  void cancel() { due_.reset(); }
  // A reconnect: a waiting try is due at `now_ms` (the count is kept).
  void due_now(std::int64_t now_ms) {
    if (due_) due_ = now_ms;
  }
  // Whether a try is due at `now_ms`; taking it (`take`) ends the wait.
  bool due(std::int64_t now_ms) const { return due_ && *due_ <= now_ms; }
  // `due`, and when it is, the wait ends (the caller tries now).
  bool take(std::int64_t now_ms) {
    if (!due(now_ms)) return false;
    due_.reset();
    return true;
  }
  bool waiting() const { return due_.has_value(); }
  std::optional<std::int64_t> deadline() const { return due_; }
  std::uint32_t failures() const { return failures_; }

  // The delay after `failures` failures in a row before jitter: first_ms
  // doubled (failures - 1) times, never past cap_ms.
  static std::int64_t base_delay(const RetryPolicy& policy, std::uint32_t failures);

 private:
  RetryPolicy policy_;
  std::uint64_t state_ = 0;
  std::optional<std::int64_t> due_;
  std::uint32_t failures_ = 0;
};

// The earlier of two optional deadlines.
inline std::optional<std::int64_t> earliest(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return *a < *b ? a : b;
}

// One `Retry` per key (a role's members, one catalogue fetch, a person's
// photo), each with a seed of its own drawn from the map's. A key is missing
// from its first failure until it is cleared (its fetch succeeded, or it is
// no longer wanted); taking its due try keeps it missing and keeps its
// count, so the next failure waits longer. Keys are ordered by `Less`.
template <class Key, class Less = std::less<Key>>
class RetryMap {
 public:
  explicit RetryMap(std::uint64_t seed = 0, RetryPolicy policy = kFetchRetry) : seed_(seed), policy_(policy) {}

  std::int64_t failed(const Key& key, std::int64_t now_ms) {
    auto it = retries_.find(key);
    if (it == retries_.end()) it = retries_.emplace(key, Retry(seed_ + 0x9E3779B97F4A7C15ull * ++made_, policy_)).first;
    return it->second.failed(now_ms);
  }
  void clear(const Key& key) { retries_.erase(key); }
  void clear_all() { retries_.clear(); }
  // A try of `key` started for another reason (the user asked for it): its
  // wait ends, its count is kept until it is cleared.
  void cancel(const Key& key) {
    if (const auto it = retries_.find(key); it != retries_.end()) it->second.cancel();
  }
  // A reconnect: every waiting try is due at `now_ms`.
  void due_now(std::int64_t now_ms) {
    for (auto& [key, r] : retries_) r.due_now(now_ms);
  }
  bool missing(const Key& key) const { return retries_.contains(key); }
  bool waiting(const Key& key) const {
    const auto it = retries_.find(key);
    return it != retries_.end() && it->second.waiting();
  }
  // The keys whose try is due at `now_ms`, in key order; their waits end.
  std::vector<Key> take_due(std::int64_t now_ms) {
    std::vector<Key> out;
    for (auto& [key, r] : retries_)
      if (r.take(now_ms)) out.push_back(key);
    return out;
  }
  std::optional<std::int64_t> deadline() const {
    std::optional<std::int64_t> d;
    for (const auto& [key, r] : retries_) d = earliest(d, r.deadline());
    return d;
  }
  // When the next try of `key` is due; none while none of it waits.
  std::optional<std::int64_t> deadline(const Key& key) const {
    const auto it = retries_.find(key);
    return it == retries_.end() ? std::nullopt : it->second.deadline();
  }
  std::vector<Key> missing_keys() const {
    std::vector<Key> out;
    for (const auto& [key, r] : retries_) out.push_back(key);
    return out;
  }
  std::vector<Key> waiting_keys() const {
    std::vector<Key> out;
    for (const auto& [key, r] : retries_)
      if (r.waiting()) out.push_back(key);
    return out;
  }
  bool empty() const { return retries_.empty(); }

 private:
  std::uint64_t seed_;
  RetryPolicy policy_;
  std::uint64_t made_ = 0;
  std::map<Key, Retry, Less> retries_;
};

}  // namespace machine_shell
