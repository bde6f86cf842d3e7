/*
 * Reads the thread count once for both the printed line and the pool, so the line shows the size
 * the pool is created with.
 */
#include "tavrin-client/ctl_pool.hpp"

#include "os/env.hpp"
#include "perf/perf.hpp"
#include "tavrin-client/startup.hpp"

#include <cstdio>
#include <string>

namespace tavrin_client {

ui_shell::WorkerPool ctl_pool_threads(ui_shell::Waker waker) {
  const std::uint32_t n = ctl_thread_count(os::Env::process());
  std::string line = ctl_threads_line(n) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return ui_shell::WorkerPool::create(n, "ctl", std::move(waker), [] { perf::mark_worker_thread(); });
}

}  // namespace tavrin_client
