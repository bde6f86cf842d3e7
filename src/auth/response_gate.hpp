#pragma once
// Response admission: a bound on how many REST responses of one client are
// being read, decoded or waiting for their pump at once.
//
// A worker asks for admission when a response has arrived, before reading
// its body; the permit travels with the reply and goes back when a pump takes
// the reply (or when an untaken reply is destroyed). Responses beyond the
// limit wait unread until a unit is free, their deadline passes or the client
// shuts down. Waiters are not served in arrival order.
//
// Thread-safe; the gate lives until its client and every permit are gone.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace auth {

class ResponseGate;

// One unit of a gate, released exactly once (by `release` or on destruction).
class AdmissionPermit {
 public:
  AdmissionPermit() = default;
  explicit AdmissionPermit(std::shared_ptr<ResponseGate> gate) : gate_(std::move(gate)) {}
  AdmissionPermit(AdmissionPermit&&) noexcept = default;
  AdmissionPermit& operator=(AdmissionPermit&& other) noexcept;
  AdmissionPermit(const AdmissionPermit&) = delete;
  AdmissionPermit& operator=(const AdmissionPermit&) = delete;
  ~AdmissionPermit() { release(); }

  bool held() const { return gate_ != nullptr; }
  void release();

 private:
  std::shared_ptr<ResponseGate> gate_;
};

inline constexpr std::string_view kAdmissionTimedOut = "response admission timed out";
inline constexpr std::string_view kAdmissionShutDown = "client shut down while waiting for response admission";

class ResponseGate : public std::enable_shared_from_this<ResponseGate> {
 public:
  using Clock = std::chrono::steady_clock;

  // A limit of 0 is a broken invariant: "response admission limit must be
  // positive".
  static std::shared_ptr<ResponseGate> make(std::uint64_t limit);

  // A permit, or the refusal text (kAdmissionTimedOut, kAdmissionShutDown).
  // Without a deadline, waits until a unit is free or the gate closes.
  std::expected<AdmissionPermit, std::string_view> acquire(std::optional<Clock::time_point> deadline);

  // Refuses every present and future request for admission.
  void close();

  std::uint64_t limit() const { return limit_; }
  std::uint64_t in_use() const;

 private:
  friend class AdmissionPermit;
  explicit ResponseGate(std::uint64_t limit) : limit_(limit) {}
  void release();

  const std::uint64_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t in_use_ = 0;
  bool closed_ = false;
};

}  // namespace auth
