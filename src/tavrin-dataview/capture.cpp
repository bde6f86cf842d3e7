/*
 * Samples of key text and document text are written to a private folder by one background thread.
 * A submission adds up the two sizes, takes that many bytes from an optional shared budget, copies
 * the texts into a job and sends it through a channel. The writer thread takes jobs off the
 * channel, writes the files of each and reports the outcome to a shared health object, which wakes
 * its notifier only when the state changes. The budget share travels inside the job and comes back
 * when the job is destroyed. Closing drops the sender first and then joins the thread.
 */
#include "tavrin-dataview/capture.hpp"

#include <cstdio>
#include <exception>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "os/files.hpp"
#include "os/thread_name.hpp"

namespace tavrin_dataview {

namespace fs = std::filesystem;

namespace {

// The "*" pattern matches everything in the folder, this file included, so git lists none of it.
constexpr std::string_view kGitignore = "# a captured production corpus (the replay fixture) -- never tracked\n*\n";

// An existing directory is no error for create_directories, so this can be called before every
// write. The permissions are then set again on `dir` itself; parents created on the way keep their
// default mode.
std::expected<void, std::string> private_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", dir.string(), ec.message()));
  // The corpus is production data in clear: only this user may enter it.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", dir.string(), ec.message()));
  return {};
}

// Recreates the parent folder when it has been removed since the store was opened, then hands over
// to the write through a temporary file.
std::expected<void, std::string> replacing_write(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) {
    if (auto made = private_dirs(path.parent_path()); !made) return made;
  }
  return os::write_through_tmp(path, bytes);
}

}  // namespace

// Named, not file-local: the job that holds one is declared in the header.
namespace capture_detail {

// Returns its bytes to the budget when the job that holds it is dropped,
// written or not.
class BudgetPermit {
 public:
  BudgetPermit(std::shared_ptr<CaptureBudget> budget, std::uint64_t total)
      : budget_(std::move(budget)), total_(total) {}
  // Moving a shared_ptr leaves the source null, and the destructor skips a null budget, so the
  // bytes go back once however often the permit is moved along with its job.
  BudgetPermit(BudgetPermit&& o) noexcept : budget_(std::move(o.budget_)), total_(o.total_) {}
  BudgetPermit(const BudgetPermit&) = delete;
  BudgetPermit& operator=(const BudgetPermit&) = delete;
  BudgetPermit& operator=(BudgetPermit&&) = delete;
  ~BudgetPermit() {
    if (budget_) budget_->give_back(total_);
  }

 private:
  std::shared_ptr<CaptureBudget> budget_;
  std::uint64_t total_;
};

}  // namespace capture_detail

using capture_detail::BudgetPermit;

// Owns copies of all its texts, because it outlives the caller's string views while it waits in
// the channel.
struct CaptureJob {
  fs::path dir;
  std::string name;
  std::string document;
  std::string key;
  std::optional<BudgetPermit> permit;
  std::uint64_t total = 0;
  std::string suffix;
  std::uint64_t sample_id = 0;
};

namespace {

// Whether the sample landed whole.
bool write_job(const CaptureJob& job) {
  const fs::path identity = job.dir / fmt::format("{}.capture.json", job.name);
  std::error_code ec;
  // The old identity goes before either text is touched. If a later write fails, the sample is
  // left with no identity record, rather than with an old one beside a new document. A missing
  // file is not an error here.
  fs::remove(identity, ec);
  if (ec) {
    fmt::print(stderr, "[capture] cannot invalidate sample identity ({}) -- {}\n", ec.message(), identity.string());
    return false;
  }
  const fs::path doc = job.dir / fmt::format("{}.json", job.name);
  const fs::path key = job.dir / fmt::format("{}.{}.json", job.name, job.suffix);
  for (const auto& [path, bytes] : {std::pair{&doc, std::string_view(job.document)}, {&key, std::string_view(job.key)}}) {
    if (auto w = replacing_write(*path, bytes); !w) {
      fmt::print(stderr, "[capture] write failed ({}) -- {}\n", w.error(), path->string());
      return false;
    }
  }
  // The byte counts are those of the texts just written: a 10-byte document with a 4-byte key as
  // sample 3 gives {"sample_id":3,"document_utf8_bytes":10,"key_utf8_bytes":4}.
  const std::string record = fmt::format(R"({{"sample_id":{},"document_utf8_bytes":{},"key_utf8_bytes":{}}})",
                                         job.sample_id, job.document.size(), job.key.size());
  if (auto w = replacing_write(identity, record); !w) {
    fmt::print(stderr, "[capture] identity write failed ({}) -- {}\n", w.error(), identity.string());
    return false;
  }
  return true;
}

// Holds the health object but not the store, so the thread does not keep the store alive. Each job
// is destroyed at the end of its turn, so its budget share stays taken until its files are written
// or have failed.
void writer_loop(base::Receiver<CaptureJob> jobs, std::shared_ptr<CaptureHealth> health) {
  os::set_thread_name("capture-writer");
  while (std::optional<CaptureJob> job = jobs.recv()) {
    // One sample's fault never ends the writer: the next job still lands.
    bool landed = false;
    try {
      landed = write_job(*job);
    } catch (const std::exception& e) {
      fmt::print(stderr, "[capture] write failed ({}) -- {}\n", e.what(), (job->dir / job->name).string());
    }
    if (landed) {
      health->wrote();
    } else {
      health->failed();
    }
  }
}

}  // namespace

std::string spec_text(const dataview::DataViewSpec& spec) {
  std::string out;
  out.reserve(128);
  spec.write_text(out);
  return out;
}

std::string capture_hash(std::string_view text) { return fmt::format("{:016x}", base::fnv1a64(text)); }

CaptureHealth::State CaptureHealth::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void CaptureHealth::set_notifier(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

// Only a change of state wakes: a first success changes nothing, a failure gives {any_failed,
// failing} = {true, true} and wakes, a second failure is silent, and the next success gives {true,
// false} and wakes again. The notifier is copied and run after the lock is released, so it may
// call state() without deadlock.
void CaptureHealth::note(bool landed) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    const State before = state_;
    state_.failing = !landed;
    state_.any_failed = state_.any_failed || !landed;
    if (state_ == before) return;
    wake = wake_;
  }
  if (wake) wake();
}

std::string recording_line(const CaptureHealth::State& state) {
  // Tested first, because a failing state has any_failed set as well.
  if (state.failing) return "Recording stopped \u2014 the capture folder cannot be written";
  if (state.any_failed)
    return "Recording resumed \u2014 some answers were not recorded while the capture folder could not be written";
  return {};
}

bool CaptureBudget::try_take(std::uint64_t total) {
  std::lock_guard lock(mutex_);
  // Comparing with the room left avoids the overflow that used_ + total could have. With a limit
  // of 100 and 90 used, 10 bytes are accepted and 11 refused; with 64 samples pending even an
  // empty one is refused.
  const std::uint64_t room = used_ > limit_ ? 0 : limit_ - used_;
  if (pending_ > kCaptureMaxPending - 1 || total > room) return false;
  used_ += total;
  ++pending_;
  return true;
}

void CaptureBudget::give_back(std::uint64_t total) {
  std::lock_guard lock(mutex_);
  // Stops at zero, since an unsigned value would otherwise wrap to a huge one and block every
  // later sample.
  used_ = used_ > total ? used_ - total : 0;
  if (pending_ > 0) --pending_;
}

std::uint64_t CaptureBudget::used() const {
  std::lock_guard lock(mutex_);
  return used_;
}

std::uint64_t CaptureBudget::pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

CaptureStore::CaptureStore(fs::path root, std::shared_ptr<CaptureBudget> budget)
    : root_(std::move(root)), budget_(std::move(budget)) {}

std::expected<std::shared_ptr<CaptureStore>, std::string> CaptureStore::open(const fs::path& root,
                                                                            std::shared_ptr<CaptureBudget> budget) {
  if (auto made = private_dirs(root / "data"); !made) return std::unexpected(made.error());
  if (auto made = private_dirs(root / "discovery"); !made) return std::unexpected(made.error());
  // The root itself holds the corpus too.
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, ec);
  const fs::path ignore = root / ".gitignore";
  // Metadata that cannot be read (a missing file) means: write it. An
  // existing file is left as it is, whatever it holds.
  (void)fs::status(ignore, ec);
  if (ec) {
    if (auto w = os::write_through_tmp(ignore, kGitignore); !w) return std::unexpected(w.error());
  }
  std::shared_ptr<CaptureStore> store(new CaptureStore(root, std::move(budget)));
  auto [sender, receiver] = base::make_channel<CaptureJob>();
  try {
    // If the thread cannot start, the store is dropped with no sender and a thread that is not
    // joinable, which close() handles.
    store->writer_ = std::thread(writer_loop, std::move(receiver), store->health_);
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  store->sender_.emplace(std::move(sender));
  return store;
}

CaptureStore::~CaptureStore() { close(); }

void CaptureStore::close() {
  {
    // The sender lock is released before the join, so a concurrent submit() returns at once
    // instead of waiting for the queue to drain. The second lock and the joinable() test let
    // close() be called again, as the destructor does.
    std::lock_guard lock(sender_mutex_);
    sender_.reset();
  }
  std::lock_guard lock(writer_mutex_);
  if (writer_.joinable()) writer_.join();
}

CaptureQueued CaptureStore::submit(const fs::path& dir, std::string name, std::string_view suffix,
                                   std::string_view key, std::string_view document) {
  // The sum sticks at the largest value instead of wrapping, so an enormous pair cannot pass the
  // budget as a small one.
  const std::uint64_t total =
      key.size() > std::numeric_limits<std::uint64_t>::max() - document.size() ? std::numeric_limits<std::uint64_t>::max()
                                                                               : key.size() + document.size();
  std::optional<BudgetPermit> permit;
  if (budget_) {
    if (!budget_->try_take(total)) {
      fmt::print(stderr, "[capture] skipped text sample {}: bytes={} (capture budget full or sample too large)\n", name,
                 total);
      return {};
    }
    permit.emplace(budget_, total);
  }
  const std::uint64_t id = next_sample_id_.fetch_add(1);
  CaptureJob job{dir, std::move(name), std::string(document), std::string(key), std::move(permit), total, std::string(suffix), id};
  // Declared after `job`, so on a return the lock is released before a job that was not sent gives
  // its bytes back.
  std::lock_guard lock(sender_mutex_);
  if (!sender_ || !sender_->send(std::move(job))) {
    fmt::print(stderr, "[capture] the writer is gone; text sample was not queued\n");
    return {};
  }
  return {true, id};
}

CaptureQueued CaptureStore::capture_discovery(std::string_view kind, std::string_view key, std::string_view document) {
  // The name depends only on kind and key, so asking the same question again replaces the earlier
  // sample.
  return submit(root_ / "discovery", fmt::format("{}-{}", kind, capture_hash(key)), "key", key, document);
}

CaptureQueued CaptureStore::capture_data(std::string_view spec_text, std::string_view document) {
  return submit(root_ / "data", capture_hash(spec_text), "spec", spec_text, document);
}

}  // namespace tavrin_dataview
