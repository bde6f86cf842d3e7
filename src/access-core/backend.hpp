#pragma once
// `AccessBackend`: the fourteen operations that both arms of the team slot
// serve (the seeded mock access service, and the live access machine's
// shell), in slot order. Operations 1 to 11 only queue their request and
// answer its id at once; the answers come later as `AccessEvent`s, taken
// after `pump`. Request ids come from one counter per backend.
//
// Frame thread only; a backend never calls back into its caller.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access-core/model.hpp"

namespace access_core {

class AccessBackend {
 public:
  virtual ~AccessBackend() = default;
  virtual std::uint64_t refresh() = 0;                                                     // 1
  virtual std::uint64_t create_team(const std::string& name) = 0;                          // 2
  virtual std::uint64_t delete_team(TeamId team) = 0;                                      // 3
  virtual std::uint64_t add_member(TeamId team, const Principal& person) = 0;              // 4
  virtual std::uint64_t remove_member(TeamId team, const Principal& person) = 0;           // 5
  virtual std::uint64_t make_manager(TeamId team, const Principal& person) = 0;            // 6
  virtual std::uint64_t remove_manager(TeamId team, const Principal& person) = 0;          // 7
  virtual void watch(const std::optional<ResourceRef>& resource) = 0;                      // 8
  virtual std::uint64_t grant(const ResourceRef& r, const Principal& p, RoleByte role) = 0;    // 9
  virtual std::uint64_t revoke(const ResourceRef& r, const Principal& p) = 0;              // 10
  virtual std::uint64_t set_general_access(const ResourceRef& r, std::uint8_t level) = 0;  // 11
  virtual void pump(std::int64_t now_ms) = 0;                                              // 12
  virtual std::vector<AccessEvent> take_events() = 0;                                      // 13
  virtual bool is_busy() const = 0;                                                        // 14
};

}  // namespace access_core
