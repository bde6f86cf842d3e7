#pragma once
// Off-thread jobs over the worker pools.
//
// Every job that answers its owner follows one pattern: it owns its inputs,
// computes on a worker, puts its result into the owner's `ResultMailbox` and
// wakes the loop only when the mailbox was empty. `submit_mailbox_job` is
// that pattern once; its `failure` value is what the owner receives when the
// computation panics, so an owner never waits for ever on a request it made.
#include "base/panic.hpp"
#include "perf/perf.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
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
  // The owner's failure value, delivered when `compute` panics. Required:
  // an owner with a request in flight must always hear back.
  std::move_only_function<T()> failure;
  // Empty: the pool contains a panic (its own line) and `failure` goes out
  // through the job's on-panic step. Otherwise the job catches its own panic
  // and writes this line (a line break is added) before delivering `failure`.
  std::string panic_line;
};

template <class T>
void submit_mailbox_job(const WorkerPool& pool, ResultMailbox<T> box, MailboxJob<T> job) {
  TAVRIN_ASSERT(static_cast<bool>(job.failure), "a mailbox job names the value its owner gets when it fails");
  JobFn run;
  JobFn on_panic;
  if (job.panic_line.empty()) {
    run = [box, compute = std::move(job.compute), name = job.perf_name](const Waker& wake) mutable {
      auto start = perf::Clock::now();
      T value = compute();
      if (!name.empty() && perf::enabled())
        perf::record_span(name, std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - start));
      deliver(box, std::move(value), wake);
    };
    on_panic = [box, failure = std::move(job.failure)](const Waker& wake) mutable { deliver(box, failure(), wake); };
  } else {
    run = [box, compute = std::move(job.compute), failure = std::move(job.failure), name = job.perf_name,
           line = std::move(job.panic_line)](const Waker& wake) mutable {
      auto start = perf::Clock::now();
      std::optional<T> value;
      try {
        value.emplace(compute());
      } catch (...) {  // this job's own boundary: the owner hears back with its failure value
        std::string text = line + "\n";
        std::fputs(text.c_str(), stderr);
        deliver(box, failure(), wake);
        return;
      }
      if (!name.empty() && perf::enabled())
        perf::record_span(name, std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - start));
      deliver(box, std::move(*value), wake);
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
