#pragma once
// Off-thread jobs over the worker pools.
//
// Every job that answers its owner follows one pattern: it owns its inputs,
// computes on a worker, puts its result into the owner's `ResultMailbox` and
// wakes the loop only when the mailbox was empty. `submit_mailbox_job` is
// that pattern once; its `failure` value is what the owner receives when the
// computation panics, so an owner never waits for ever on a request it made.
#include "perf/perf.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace ui_shell {

template <class T>
struct MailboxJob {
  std::string lane;
  std::string_view label;
  // Profiler span name of the computation; empty records nothing.
  std::string_view perf_name;
  // Head of the queue (only the viewer's preview cut).
  bool front = false;
  std::move_only_function<T()> compute;
  // The owner's failure value, delivered when `compute` panics.
  std::move_only_function<T()> failure;
};

template <class T>
void submit_mailbox_job(const WorkerPool& pool, ResultMailbox<T> box, MailboxJob<T> job) {
  JobFn run = [box, compute = std::move(job.compute), name = job.perf_name](const Waker& wake) mutable {
    auto start = perf::Clock::now();
    T value = compute();
    if (!name.empty() && perf::enabled())
      perf::record_span(name, std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - start));
    deliver(box, std::move(value), wake);
  };
  JobFn on_panic;
  if (job.failure) {
    on_panic = [box, failure = std::move(job.failure)](const Waker& wake) mutable {
      deliver(box, failure(), wake);
    };
  }
  if (job.front) {
    pool.submit_lane_front(job.lane, job.label, std::move(run), std::move(on_panic));
  } else {
    pool.submit_lane(job.lane, job.label, std::move(run), std::move(on_panic));
  }
}

// Submits a service machine's pump jobs on the "ctl" pool: each pump runs
// under the spawner's lane with label "pump" inside its profiler span. A
// newer pump supersedes a queued one, so a burst of kicks runs one pump.
struct PumpSpawner {
  WorkerPool pool;
  std::string lane;
  std::string_view span_name;

  void spawn(std::move_only_function<void()> pump) const {
    pool.submit_lane(lane, "pump", [pump = std::move(pump), name = span_name](const Waker&) mutable {
      auto span = perf::span(name);
      pump();
    });
  }
};

}  // namespace ui_shell
