#pragma once
// Test support for the agent monitor pane: the mock agents run through the
// model to a steady state, a pane laid out over them, a job sink that keeps
// the jobs for the test to run, and a retire handle that counts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent-pane/pane.hpp"
#include "agent/mock.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace agent_pane_test {

using namespace agent_pane;

// The mock agents and the model over them; `run` pumps until the replies
// and the inline preparations settled.
struct MockModel {
  agent::MockAgents mock;
  AgentAdapter model;
  std::uint64_t now = 1'000'000;

  MockModel() {
    mock.auto_step_ms.reset();
    run();
  }
  void run(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
      now += 100;
      model.sync(mock, now);
      model.prepare_inline();
    }
  }
  void select(std::optional<std::string> id) {
    model.select(id);
    run();
  }
};

// Keeps submitted jobs; the test runs them when it wants.
class ManualSink final : public JobSink {
 public:
  std::vector<ui_shell::JobFn> jobs;
  std::uint64_t wakes = 0;
  void submit(ui_shell::JobFn job) override { jobs.push_back(std::move(job)); }
  // Runs every kept job in order.
  void run_all() {
    auto taken = std::move(jobs);
    jobs.clear();
    const ui_shell::Waker wake = [this] { ++wakes; };
    for (auto& j : taken) j(wake);
  }
};

class CountingRetire final : public RetireHandle {
 public:
  std::uint64_t count = 0;
  void retire(std::unique_ptr<Retired>) override { ++count; }
};

inline AgentPane laid_out_pane(Rect r = {0, 0, 1600, 900}, std::uint8_t preset = 1) {
  AgentPane p = AgentPane::make(test_fonts());
  p.set_metrics(pane_metrics::AgentPaneMetrics::preset(preset), test_fonts());
  p.layout(r, test_fonts());
  return p;
}

// One frame in the Run section's order.
inline void frame(AgentPane& p, const AgentAdapter& model, const AgentLook& look, Rect r = {0, 0, 1600, 900}) {
  p.sync_feed(model, test_fonts());
  p.layout(r, test_fonts());
  p.paint(test_fonts(), look, 1.0f);
}

}  // namespace agent_pane_test
