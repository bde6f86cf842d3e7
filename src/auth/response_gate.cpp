/*
 * Counts admitted responses under one mutex and makes further callers of `acquire` wait on a
 * condition variable. A permit owns a reference to its gate and gives its unit back through the
 * private `release`, so the count matches the permits held.
 */
#include "auth/response_gate.hpp"

#include "base/panic.hpp"

namespace auth {

AdmissionPermit& AdmissionPermit::operator=(AdmissionPermit&& other) noexcept {
  if (this != &other) {
    release();
    gate_ = std::move(other.gate_);
  }
  return *this;
}

void AdmissionPermit::release() {
  // Moving the pointer out empties the permit first, so a second call, or the destructor after it,
  // does nothing.
  if (auto gate = std::move(gate_)) gate->release();
}

std::shared_ptr<ResponseGate> ResponseGate::make(std::uint64_t limit) {
  TAVRIN_ASSERT(limit > 0, "response admission limit must be positive");
  return std::shared_ptr<ResponseGate>(new ResponseGate(limit));
}

std::expected<AdmissionPermit, std::string_view> ResponseGate::acquire(std::optional<Clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Checked before the count, so a closed gate refuses even with units free.
    if (closed_) return std::unexpected(kAdmissionShutDown);
    // Exactly at the deadline the request still goes on.
    if (deadline && Clock::now() > *deadline) return std::unexpected(kAdmissionTimedOut);
    if (in_use_ < limit_) {
      ++in_use_;
      return AdmissionPermit(shared_from_this());
    }
    if (deadline) cv_.wait_until(lock, *deadline);
    else cv_.wait(lock);
  }
}

void ResponseGate::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  cv_.notify_all();
}

std::uint64_t ResponseGate::in_use() const {
  std::lock_guard lock(mutex_);
  return in_use_;
}

void ResponseGate::release() {
  {
    std::lock_guard lock(mutex_);
    --in_use_;
  }
  cv_.notify_one();
}

}  // namespace auth
