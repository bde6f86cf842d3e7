#pragma once
// The Studio's job submitters: small shared callables that know a worker
// pool, a lane and a fixed job label, handed to the panes the Studio builds
// so that their off-thread work (navigator projections, canvas pictures,
// agent text wrapping) runs on the Studio's pool without the panes knowing
// the pool. Each submitter comes with a retirer over the same pool, which
// hands a value to the pool's retire thread so that it dies off the frame
// thread.
//
// Lane names carry a number drawn once per Studio from one process-wide
// counter, so two Studios in one process never supersede each other's
// jobs. Submitters are called on the frame thread; the jobs run on the
// pool's workers. Never: submit at the front of the queue, or share a lane
// between two Studios.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui-shell/worker.hpp"

namespace studio {

// Job labels of the three submitters.
inline constexpr std::string_view kNavJobLabel = "project";
inline constexpr std::string_view kCanvasJobLabel = "picture";
inline constexpr std::string_view kTextJobLabel = "wrapped";

// The next number of the process-wide lane counter (0, 1, 2, ...; atomic).
std::uint64_t next_lane_number();

// "studio-nav-{n}", "studio-nav-{n}-canvas" and "run-text-{n}".
std::string nav_lane(std::uint64_t n);
std::string canvas_lane(std::uint64_t n);
std::string text_lane(std::uint64_t n);

class JobSubmitter {
 public:
  JobSubmitter(ui_shell::WorkerPool pool, std::string lane, std::string_view label);

  // Submits one job on the lane with the label: supersede on (a queued job
  // of the same lane and label is dropped), back of the queue.
  void operator()(ui_shell::JobFn job) const&;
  // The same, consuming the submitter: its pool handle and lane text are
  // released once the job is queued.
  void operator()(ui_shell::JobFn job) &&;

  const std::string& lane() const { return *lane_; }
  std::string_view label() const { return label_; }
  const ui_shell::WorkerPool* pool() const { return pool_.get(); }

 private:
  std::shared_ptr<const ui_shell::WorkerPool> pool_;
  std::shared_ptr<const std::string> lane_;
  std::string_view label_;
};

class Retirer {
 public:
  explicit Retirer(ui_shell::WorkerPool pool);
  // Releases `value` on the pool's retire thread (on the caller when the
  // retire channel is full).
  template <class T>
  void operator()(T value) const {
    ui_shell::retire_value(*pool_, std::move(value));
  }

 private:
  std::shared_ptr<const ui_shell::WorkerPool> pool_;
};

// A submitter with its retirer, as each pane receives them.
struct JobLane {
  std::shared_ptr<const JobSubmitter> submit;
  std::shared_ptr<const Retirer> retire;
};
JobLane make_job_lane(const ui_shell::WorkerPool& pool, std::string lane, std::string_view label);

}  // namespace studio
