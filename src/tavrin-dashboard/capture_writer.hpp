#pragma once
// The capture writer of a capture run: after a pump that changed the
// captured dashboards, the shell hands a `StoreWriteJob` (the capture
// directory and an immutable snapshot of the captured store) to the writer,
// whose own thread writes "mock-store.json" (and "principal.json") there.
//
// `submit` may be called from any thread; the mutex serialises submissions.
// A job owns copies of everything it needs (the snapshot shares the
// captured documents, which are never changed in place), so it never touches
// the shell. Failures go to standard error with "[capture]" lines and to the
// capture's health (which the window reads); nothing is retried.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dashboard-persist/capture.hpp"
#include "tavrin-dataview/capture.hpp"

namespace tavrin_dashboard {

struct StoreWriteJob {
  std::string directory;
  dashboard_persist::Capture snapshot;

  // Writes the snapshot; a failure is one "[capture] dashboard store write
  // failed ({error}) -- {directory}" line on standard error. Whether it
  // landed.
  bool run() &&;
};

class CaptureWriter {
 public:
  // A writer without a thread: every job is dropped silently.
  CaptureWriter() = default;
  // Starts the writer thread; each job's outcome goes to `health` (when
  // given).
  static std::shared_ptr<CaptureWriter> start(std::shared_ptr<tavrin_dataview::CaptureHealth> health = nullptr);
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;
  // Ends the thread after the jobs it already received.
  ~CaptureWriter();

  void submit(StoreWriteJob job);

  // Ends the receiving thread (the jobs it already received are written
  // first); later submissions report that the writer is gone.
  void stop_receiver();

 private:
  struct Channel {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::function<void()>> tasks;
    bool closed = false;  // the receiving end is gone
  };

  std::mutex mu_;
  std::shared_ptr<Channel> sender_;  // none: no writer was set up
  std::shared_ptr<tavrin_dataview::CaptureHealth> health_;
  std::thread thread_;
};

}  // namespace tavrin_dashboard
