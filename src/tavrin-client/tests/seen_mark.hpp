#pragma once
// A program run in which the service answers badly until the client has
// shown what the test waits for: the child's script writes a mark in the
// run's folder once it has seen it, and a thread of the parent, watching
// for the mark, then lets the service answer well (clears the proxy's
// rules, ends a spoilt answer of the back-end's). The script's waits say on
// standard error what they wait for, so a run that stops names where.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "fault_proxy.hpp"
#include "served_run.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client::seen_mark {

inline constexpr const char* kMark = "line-seen";

// The child: what it waited for is on the screen.
inline void mark_seen(const std::filesystem::path& dir) { std::ofstream(dir / kMark) << "seen\n"; }

// The parent, from a healing step: the service answers well again. The
// child, a script that must act only then: whether it does.
inline constexpr const char* kHealedMark = "service-answers";
inline void mark_healed(const std::filesystem::path& dir) { std::ofstream(dir / kHealedMark) << "healed\n"; }
inline bool healed(const std::filesystem::path& dir) { return std::filesystem::exists(dir / kHealedMark); }

// A served run whose child reaches the service through the fault proxy;
// the proxy's rules are cleared (and `heal` runs) once the child has seen
// its mark.
class ProxiedRun : public served_run::ServedRun {
 protected:
  using ServedRun::ServedRun;
  // The parent's part, after `serve`: the proxy in front of the back-end,
  // the healer watching, the proxy's address handed to the child.
  void proxy_and_hand_over(std::function<void()> heal = {}) {
    proxy_ = std::make_unique<served_run::HealingProxy>(backend_->rest_url(), dir_, kMark, std::move(heal));
    hand_over(proxy_->url());
  }
  void TearDown() override {
    proxy_.reset();  // its healer stopped before what it heals goes
    stop_serving();
    scripted_client::RunFolder::TearDown();
  }
  [[noreturn]] void run_live(std::vector<scripted_client::Step> steps) { run_live_client(std::move(steps)); }

  std::unique_ptr<served_run::HealingProxy> proxy_;
};

}  // namespace tavrin_client::seen_mark
