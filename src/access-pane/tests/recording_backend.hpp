#pragma once
// An access backend for the access panes' tests: it records each call as
// text, answers request ids from 100 and hands out the events a test puts
// in `events` (none of its own), so a request stays in flight until the
// test answers it.
#include <string>
#include <utility>
#include <vector>

#include "access-core/backend.hpp"
#include "access-pane/adapter.hpp"

namespace access_pane::testing {

class RecordingBackend final : public AccessBackend {
 public:
  std::vector<std::string> calls;
  std::vector<AccessEvent> events;
  std::uint64_t next = 100;
  bool busy = false;

  std::uint64_t id(std::string call) {
    calls.push_back(std::move(call));
    return next++;
  }
  std::uint64_t refresh() override { return id("refresh"); }
  std::uint64_t create_team(const std::string& n) override { return id("create_team " + n); }
  std::uint64_t delete_team(TeamId t) override { return id("delete_team " + std::to_string(t)); }
  std::uint64_t add_member(TeamId t, const Principal& p) override {
    return id("add_member " + std::to_string(t) + " " + access_core::debug_text(p));
  }
  std::uint64_t remove_member(TeamId t, const Principal& p) override {
    return id("remove_member " + std::to_string(t) + " " + access_core::debug_text(p));
  }
  std::uint64_t make_manager(TeamId t, const Principal& p) override {
    return id("make_manager " + std::to_string(t) + " " + access_core::debug_text(p));
  }
  std::uint64_t remove_manager(TeamId t, const Principal& p) override {
    return id("remove_manager " + std::to_string(t) + " " + access_core::debug_text(p));
  }
  void watch(const std::optional<ResourceRef>& r) override {
    calls.push_back("watch " + (r ? access_core::debug_text(*r) : std::string("none")));
  }
  std::uint64_t grant(const ResourceRef& r, const Principal& p, RoleByte role) override {
    return id("grant " + access_core::debug_text(r) + " " + access_core::debug_text(p) + " " + std::to_string(role));
  }
  std::uint64_t revoke(const ResourceRef& r, const Principal& p) override {
    return id("revoke " + access_core::debug_text(r) + " " + access_core::debug_text(p));
  }
  std::uint64_t set_general_access(const ResourceRef& r, std::uint8_t level) override {
    return id("set_general_access " + access_core::debug_text(r) + " " + std::to_string(level));
  }
  void pump(std::int64_t) override { calls.push_back("pump"); }
  std::vector<AccessEvent> take_events() override { return std::exchange(events, {}); }
  bool is_busy() const override { return busy; }
};

}  // namespace access_pane::testing
