#pragma once
// The "ctl" worker pool: the control plane's threads, which run the pump
// jobs of the service machines' fed shells. The window shell builds it right
// after the "dataview-pipeline" pool, before the event loop runs.
#include "ui-shell/worker.hpp"

namespace tavrin_client {

// Sizes the pool from DASH_CTL_THREADS (`ctl_thread_count`), writes the
// "[ctl] ..." line with the count used and builds the pool; each thread is
// marked as an off-thread worker for the profiler before it takes jobs.
ui_shell::WorkerPool ctl_pool_threads(ui_shell::Waker waker);

}  // namespace tavrin_client
