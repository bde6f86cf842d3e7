#pragma once
// The capture of a live run: the dashboard service's answers folded into a
// store corpus (each dashboard's newest version, the users named by
// listings and loads) and the signed-in user, written as "mock-store.json"
// and "principal.json" so that a replay run can serve them without a server.
//
// `Capture` lives on the thread that pumps the dashboard service client;
// `capture::write_store` runs on the capture writer thread over a snapshot.
// Documents are shared between the capture and its snapshots one by one and
// never changed in place (a new answer replaces the shared document), so a
// snapshot never changes under the writer and a change copies only the
// document it touches. No lock is taken except the snapshot slot's, which
// hands the writer the newest snapshot only: an older one that was never
// written is dropped, so a slow disk never writes a stale corpus after a
// newer one.
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard-persist/mock.hpp"
#include "dashboard-persist/store_file.hpp"

namespace dashboard_persist {

class Capture {
 public:
  Capture() = default;

  // Sets the principal once (a later call never replaces it) and records the
  // user. True when either changed something, so the first snapshot after
  // the principal is known writes "principal.json".
  bool note_user(const std::string& user_id, const std::string& display_name);
  // Appends the user unless one with this id is recorded (the first display
  // name stays). True when appended.
  bool add_user(const std::string& user_id, const std::string& display_name);
  // Folds one pump's answers in: users from listings, and each newest loaded
  // version as a one-version document replacing a recorded one in place.
  bool ingest(const std::vector<DashboardOutcome>& answers);
  // A copy for the writer thread; the documents are shared, never copied.
  Capture snapshot() const { return *this; }

  const std::optional<std::pair<std::string, std::string>>& principal() const { return principal_; }
  // The recorded corpus as a store; its `next_id` is always 0.
  Store store() const;
  // Raised by every change; a snapshot carries the value it was taken at.
  std::uint64_t generation() const { return generation_; }

 private:
  std::optional<std::pair<std::string, std::string>> principal_;
  std::vector<std::pair<std::string, std::string>> users_;
  std::vector<std::shared_ptr<const StoredDoc>> docs_;
  std::uint64_t generation_ = 0;
};

namespace capture {

// Creates `dir`, writes "mock-store.json" there, then "principal.json" when
// the capture has a principal. The first failing step's error; what was
// written before it stays.
std::expected<void, IoError> write_store(const Capture& capture, const std::filesystem::path& dir);

// The one-place mailbox between the pumping thread and the writer thread.
class SnapshotSlot {
 public:
  // Replaces any snapshot the writer has not taken yet.
  void post(Capture snapshot);
  // Waits for a snapshot newer than the last one taken, or for `close`
  // (then none).
  std::optional<Capture> take();
  void close();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Capture> slot_;
  std::uint64_t taken_ = 0;
  bool closed_ = false;
};

}  // namespace capture

}  // namespace dashboard_persist
