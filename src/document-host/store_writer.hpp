#pragma once
// The mock store file's writer: one thread ("store-writer") with a single
// pending slot, so the frame thread hands over a copy of the corpus and
// never serialises or writes the file itself. A corpus not yet written is
// replaced by a newer one (only the newest matters); a failed write prints
// its line and the next write tries again.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "dashboard-persist/store_file.hpp"

namespace document_host {

class StoreWriter {
 public:
  StoreWriter();
  ~StoreWriter();  // writes what is pending, then stops
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  void submit(std::filesystem::path path, dashboard_persist::Store store);
  // Returns once everything handed over so far is written (or failed).
  void wait_idle();
  // Whether a write failed since the last call.
  bool take_failed();

 private:
  void run();
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<std::pair<std::filesystem::path, dashboard_persist::Store>> pending_;
  bool writing_ = false;
  bool stop_ = false;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace document_host
