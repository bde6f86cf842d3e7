#pragma once
// The capture store: what the live data service answers, recorded on disk so
// that a replay run can answer the same questions without a server.
//
// The corpus root R holds R/data (data and values documents keyed by spec
// text), R/discovery (catalogue answers keyed by kind and key text) and a
// .gitignore that keeps the production corpus out of version control. Each
// sample is three files: "{N}.json" (the document), "{N}.key.json" or
// "{N}.spec.json" (the key) and "{N}.capture.json" (the identity record,
// written last, so a sample with one was written whole).
//
// Threads: `submit` is safe from any thread (the machine's owner and the
// REST workers' decode hooks); it only hashes, copies and queues. One thread,
// "capture-writer", does all file work, in queue order. Closing (or dropping
// the last handle) lets the writer finish what is queued and joins it.
// Every write's outcome goes to the store's `CaptureHealth`, which the
// dashboard store's writer shares and the frame thread reads, so the window
// can say that recording stopped.
// Never: fail or change the answer being captured, or let a writer fault end
// the process (each job's failure is a line on standard error).
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/channel.hpp"
#include "dataview/spec.hpp"

namespace tavrin_dataview {

// Passive capture's limits: bytes of samples in flight, and samples.
inline constexpr std::uint64_t kPassiveCaptureBytes = 67'108'864;
inline constexpr std::uint64_t kCaptureMaxPending = 64;

// The compact JSON text of a view specification, on which data samples are
// keyed: equal specifications give byte-identical texts.
std::string spec_text(const dataview::DataViewSpec& spec);

// 16 lower-case hexadecimal digits of the FNV-1a 64 hash of `text`.
std::string capture_hash(std::string_view text);

// Bytes and samples queued or being written, bounded by `limit` and 64.
class CaptureBudget {
 public:
  explicit CaptureBudget(std::uint64_t limit) : limit_(limit) {}
  // Takes `total` bytes and one sample; false when that would pass a limit.
  bool try_take(std::uint64_t total);
  void give_back(std::uint64_t total);
  std::uint64_t used() const;
  std::uint64_t pending() const;

 private:
  const std::uint64_t limit_;
  mutable std::mutex mutex_;
  std::uint64_t used_ = 0;
  std::uint64_t pending_ = 0;
};

// What became of a capture's writes: whether the latest one landed, and
// whether any did not. The writers (any thread) report each write; the frame
// thread reads the state. A change of state runs the notifier, which must
// only post a wake-up, so the window says it without waiting for input.
class CaptureHealth {
 public:
  struct State {
    bool any_failed = false;  // some write did not land
    bool failing = false;     // the latest write did not land
    friend bool operator==(const State&, const State&) = default;
  };
  void wrote() { note(true); }
  void failed() { note(false); }
  State state() const;
  void set_notifier(std::function<void()> wake);

 private:
  void note(bool landed);
  mutable std::mutex mutex_;
  State state_;
  std::function<void()> wake_;
};

// The window's line for a capture in `state`: empty while every write has
// landed.
std::string recording_line(const CaptureHealth::State& state);

struct CaptureQueued {
  bool queued = false;
  std::uint64_t sample_id = 0;  // meaningful only when queued
};

struct CaptureJob;

class CaptureStore {
 public:
  // Creates R/data and R/discovery (0700) and R/.gitignore when it cannot be
  // read, and starts the writer; the first error otherwise.
  static std::expected<std::shared_ptr<CaptureStore>, std::string> open(
      const std::filesystem::path& root, std::shared_ptr<CaptureBudget> budget = nullptr);

  CaptureStore(const CaptureStore&) = delete;
  CaptureStore& operator=(const CaptureStore&) = delete;
  ~CaptureStore();

  // A catalogue answer under R/discovery, named "{kind}-{hash of key}".
  CaptureQueued capture_discovery(std::string_view kind, std::string_view key, std::string_view document);
  // A data or values document under R/data, named by the hash of its spec text.
  CaptureQueued capture_data(std::string_view spec_text, std::string_view document);
  CaptureQueued submit(const std::filesystem::path& dir, std::string name, std::string_view suffix,
                       std::string_view key, std::string_view document);
  // Ends the capture: queued samples are written, then the writer is joined.
  // Later submissions report that the writer is gone.
  void close();

  const std::filesystem::path& root() const { return root_; }
  // The capture's write outcomes, shared with the dashboard store's writer.
  const std::shared_ptr<CaptureHealth>& health() const { return health_; }

 private:
  CaptureStore(std::filesystem::path root, std::shared_ptr<CaptureBudget> budget);

  const std::filesystem::path root_;
  std::atomic<std::uint64_t> next_sample_id_{1};
  const std::shared_ptr<CaptureBudget> budget_;
  const std::shared_ptr<CaptureHealth> health_ = std::make_shared<CaptureHealth>();
  std::mutex sender_mutex_;
  std::optional<base::Sender<CaptureJob>> sender_;
  std::mutex writer_mutex_;
  std::thread writer_;
};

}  // namespace tavrin_dataview
