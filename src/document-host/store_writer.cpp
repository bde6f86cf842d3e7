/*
 * Carries a store and its path from submit to the worker loop in run through one slot under mu_.
 * The write itself runs with no lock held. One condition variable works both ways: submit and the
 * destructor wake the worker, and a finished write wakes wait_idle.
 */
#include "document-host/store_writer.hpp"

#include <fmt/format.h>

#include "document-host/log.hpp"
#include "os/thread_name.hpp"
#include "perf/perf.hpp"

namespace document_host {

// thread_ is declared last in the class, so the mutex and flags exist before run starts.
StoreWriter::StoreWriter() : thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void StoreWriter::submit(std::filesystem::path path, dashboard_persist::Store store) {
  {
    std::lock_guard lock(mu_);
    pending_.emplace(std::move(path), std::move(store));
  }
  cv_.notify_all();
}

void StoreWriter::wait_idle() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !pending_ && !writing_; });
}

bool StoreWriter::take_failed() {
  std::lock_guard lock(mu_);
  return std::exchange(failed_, false);
}

void StoreWriter::run() {
  os::set_thread_name("store-writer");
  for (;;) {
    std::optional<std::pair<std::filesystem::path, dashboard_persist::Store>> job;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return pending_.has_value() || stop_; });
      if (!pending_) return;  // stopping with nothing left to write
      job = std::move(pending_);
      // A moved-from optional still holds a value; without the reset the next wait would pass at
      // once.
      pending_.reset();
      // Set under the lock that empties the slot, so wait_idle cannot find both clear mid-write.
      writing_ = true;
    }
    bool failed = false;
    {
      auto span = perf::span("store.write (off-thread)");
      auto written = dashboard_persist::MockStore::write(job->second, job->first);
      failed = !written;
      if (!written) {
        eprint(fmt::format(
            "[persist] STORE WRITE FAILED ({}) -- the corpus lives in memory; a restart loses new versions",
            written.error().debug()));
      }
    }
    const bool ok = !failed;
    job.reset();  // the copy is released here, off the frame thread
    {
      std::lock_guard lock(mu_);
      writing_ = false;
      if (!ok) failed_ = true;
    }
    cv_.notify_all();
  }
}

}  // namespace document_host
