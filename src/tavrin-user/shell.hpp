#pragma once
// The user shell: the user machine, the user service's own REST client, the
// map from RestId to the machine's request ids, the resample worker, and the
// wall clock the machine's retries are due on.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine-shell/ports.hpp"
#include "tavrin-user/machine.hpp"

namespace tavrin_user {

inline constexpr std::string_view kShellLog = "tavrin_user";

struct ResampleResult {
  std::optional<AvatarImage> tile;
  AvatarKey key;
  std::uint32_t size = 0;
};

namespace detail {
struct Channels;
}

// What the shell reads the time from (none: the system clock); tests fix it.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

class UserShell {
 public:
  // Starts "tavrin-user-scale" (below-normal priority, detached; it ends when
  // the shell goes). "spawn tavrin-user-scale: {}" when it cannot start.
  static std::expected<UserShell, std::string> spawn(std::shared_ptr<machine_shell::RestPort> rest,
                                                     UserMachine machine = UserMachine{}, WallClock clock = {});

  UserShell(UserShell&&) noexcept;
  UserShell& operator=(UserShell&&) noexcept;
  ~UserShell();

  // Installs the waker as the REST client's notifier and in the wake slot
  // the worker calls after each tile.
  void set_notifier(std::function<void()> notify);
  void start();
  std::uint64_t refresh();
  // Does not pump: the work goes out at the next pump.
  std::uint64_t request(const AvatarKey& key, std::uint32_t size);
  // The machine's clock moves on (its due retries go out), then the
  // replies land and the machine's requests and jobs go out.
  void pump();
  std::vector<UserEvent> take_events();
  bool is_busy() const;
  // When the machine's next retry is due (ms since the Unix epoch, on the
  // shell's clock): the host pumps the shell then, since no reply wakes it.
  std::optional<std::int64_t> next_due() const { return machine_.next_due(); }

  // Ends the resample worker (its queued jobs are dropped); later pumps log
  // each job they cannot send. For shutdown and tests.
  void end_worker();
  const UserMachine& machine() const { return machine_; }

 private:
  UserShell(std::shared_ptr<machine_shell::RestPort> rest, std::shared_ptr<detail::Channels> channels,
            UserMachine machine, WallClock clock);
  std::int64_t now_ms() const;

  UserMachine machine_;
  std::shared_ptr<machine_shell::RestPort> rest_;
  std::shared_ptr<detail::Channels> channels_;
  WallClock clock_;
  std::unordered_map<std::uint64_t, std::uint64_t> rest_map_;
  std::uint64_t resampling_ = 0;
};

}  // namespace tavrin_user
