#pragma once
// The user shell: the user machine, the user service's own REST client, the
// map from RestId to the machine's request ids, and the resample worker.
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

class UserShell {
 public:
  // Starts "tavrin-user-scale" (below-normal priority, detached; it ends when
  // the shell goes). "spawn tavrin-user-scale: {}" when it cannot start.
  static std::expected<UserShell, std::string> spawn(std::shared_ptr<machine_shell::RestPort> rest,
                                                     UserMachine machine = UserMachine{});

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
  void pump();
  std::vector<UserEvent> take_events();
  bool is_busy() const;

  // Ends the resample worker (its queued jobs are dropped); later pumps log
  // each job they cannot send. For shutdown and tests.
  void end_worker();
  const UserMachine& machine() const { return machine_; }

 private:
  UserShell(std::shared_ptr<machine_shell::RestPort> rest, std::shared_ptr<detail::Channels> channels,
            UserMachine machine);

  UserMachine machine_;
  std::shared_ptr<machine_shell::RestPort> rest_;
  std::shared_ptr<detail::Channels> channels_;
  std::unordered_map<std::uint64_t, std::uint64_t> rest_map_;
  std::uint64_t resampling_ = 0;
};

}  // namespace tavrin_user
