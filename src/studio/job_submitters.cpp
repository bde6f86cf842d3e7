#include "studio/job_submitters.hpp"

#include <atomic>
#include <utility>

#include <fmt/format.h>

namespace studio {

namespace {
std::atomic<std::uint64_t> lane_counter{0};
}

std::uint64_t next_lane_number() { return lane_counter.fetch_add(1, std::memory_order_relaxed); }

std::string nav_lane(std::uint64_t n) { return fmt::format("studio-nav-{}", n); }
std::string canvas_lane(std::uint64_t n) { return nav_lane(n) + "-canvas"; }
std::string text_lane(std::uint64_t n) { return fmt::format("run-text-{}", n); }

JobSubmitter::JobSubmitter(ui_shell::WorkerPool pool, std::string lane, std::string_view label)
    : pool_(std::make_shared<const ui_shell::WorkerPool>(std::move(pool))),
      lane_(std::make_shared<const std::string>(std::move(lane))),
      label_(label) {}

void JobSubmitter::operator()(ui_shell::JobFn job) const& {
  ui_shell::Job j;
  j.lane = *lane_;
  j.label = label_;
  j.run = std::move(job);
  pool_->submit(std::move(j), /*supersede=*/true, /*front=*/false);
}

void JobSubmitter::operator()(ui_shell::JobFn job) && {
  static_cast<const JobSubmitter&>(*this)(std::move(job));
  pool_.reset();
  lane_.reset();
}

Retirer::Retirer(ui_shell::WorkerPool pool) : pool_(std::make_shared<const ui_shell::WorkerPool>(std::move(pool))) {}

JobLane make_job_lane(const ui_shell::WorkerPool& pool, std::string lane, std::string_view label) {
  return {std::make_shared<const JobSubmitter>(pool, std::move(lane), label), std::make_shared<const Retirer>(pool)};
}

}  // namespace studio
