#pragma once
// The data slot: connects the studio's Data section to the agent data store.
// It owns one `DataFeed`: the backend arm (the mock data store, or the live
// vask machine's shell), the Data panel's `DataAdapter` and the optional
// worker pool on which result pages are prepared. The slot holds no query
// logic: it routes the pane's requests into the adapter, runs the adapter's
// reply cycle against the arm once per wake, moves preparation and the drop
// of large values off the frame thread, adopts prepared results and echoes
// the newest notice to standard error.
//
// Every operation runs on the frame thread and borrows the feed for its
// length; a second borrow while one is held is a programming error and stops
// the process. Preparation jobs get owned items and a share of the result
// mailbox, never the adapter. Nothing here blocks or calls back into the
// studio or the pane.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "agentdata-pane/adapter.hpp"
#include "agentdata/mock_store.hpp"
#include "machine-shell/ports.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace tavrin_vask {
class VaskShell;  // tavrin-vask/shell.hpp
}

namespace data_slot {

using agentdata_pane::DataAdapter;
using agentdata_pane::DataAsk;
using agentdata_pane::PrepItem;
using agentdata_pane::PrepResult;

inline constexpr std::string_view kLogTarget = "tavrin_client::data_slot";
inline constexpr std::uint64_t kFrameNs = 16'667'000;
inline constexpr std::string_view kLiveLine =
    "[data] live: the Data section reads vask v2 over the app's one session (vaskCatalog / vaskDescribe / "
    "vaskQuery / vaskExplain / vaskExecute / vaskHistory / vaskDropSchema -- S2 live since 2026-09-14); the pump "
    "is a job on the ctl pool";
inline constexpr std::string_view kInlineWarning =
    "[data] no worker pool: the page build and the projection ran INLINE on the frame thread (responsiveness R1's "
    "declared exception -- `DataFeed::set_worker` is the door)";
inline constexpr std::string_view kPanicMessage = "the worker panicked while building the result";

// The live arm: the data service over the vask machine's shell. Each
// operation forwards to the shell in slot.cpp, so that a file naming the
// slot does not compile the generic shell's pump over the vask machine.
class LiveArm final : public agentdata::DataService {
 public:
  explicit LiveArm(std::shared_ptr<tavrin_vask::VaskShell> shell) : shell_(std::move(shell)) {}
  agentdata::RequestId catalogue() override;
  agentdata::RequestId describe(const std::string& schema) override;
  agentdata::RequestId query(const agentdata::QueryPayload& q) override;
  agentdata::RequestId explain(const agentdata::QueryPayload& q) override;
  agentdata::RequestId execute(const agentdata::ExecutePayload& e) override;
  agentdata::RequestId history(const std::string& schema, const std::string& table,
                               const std::string& row_id) override;
  // The shell forgets the job; a reply that still arrives is set aside.
  void cancel(agentdata::RequestId id) override;
  // Hands a wanted pump to the shell's scheduler ("data.pump.job").
  void poll(std::int64_t) override;
  std::vector<agentdata::ServiceReply> take_replies() override;
  bool busy() const override;
  const std::shared_ptr<tavrin_vask::VaskShell>& shell() const { return shell_; }

 private:
  std::shared_ptr<tavrin_vask::VaskShell> shell_;
};

// The backend: 0 Mock, 1 Live.
using DataArm = std::variant<std::unique_ptr<agentdata::MockDataStore>, std::shared_ptr<LiveArm>>;

using ResultBox = ui_shell::ResultMailbox<std::vector<PrepResult>>;

// A live drop the server asked to confirm: the host asks its user and, on
// yes, drops again with the token. The slot never re-sends it by itself.
struct DropConfirmAsk {
  agentdata::RequestId request = 0;
  std::string schema;
  std::uint64_t estimate = 0;
  std::string token;
};

class DataFeed {
 public:
  // A fresh adapter (its first catalogue request queued), no worker.
  static std::shared_ptr<DataFeed> create(DataArm arm);
  explicit DataFeed(DataArm arm) : arm(std::move(arm)) {}

  // Stores the pool with a fresh result mailbox. Items whose results were
  // still on their way to the old mailbox go back to the adapter's queue, so
  // no tab waits for ever on a result that was lost.
  void set_worker(ui_shell::WorkerPool pool);

  class Borrow {
   public:
    explicit Borrow(DataFeed& f);
    ~Borrow() { feed_->borrowed_ = false; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    DataFeed* operator->() const { return feed_; }
    DataFeed& operator*() const { return *feed_; }

   private:
    DataFeed* feed_;
  };
  Borrow borrow() { return Borrow(*this); }

  bool is_live() const { return arm.index() == 1; }
  agentdata::DataService& service();
  agentdata::MockDataStore* mock();
  LiveArm* live();

  DataArm arm;
  DataAdapter adapter;
  std::optional<std::pair<ui_shell::WorkerPool, ResultBox>> worker;
  std::uint64_t echoed_notice_revision = 0;
  bool warned_inline = false;
  // Items handed to the pool whose results have not come back, by tab and
  // kind (a superseded one is replaced by its successor).
  std::vector<PrepItem> in_flight;
  std::vector<DropConfirmAsk> drop_confirms;

 private:
  bool borrowed_ = false;
};

// A line on standard error (the slot's "[data] ..." lines); tests replace it.
using LineSink = std::function<void(std::string_view)>;

class DataSlot {
 public:
  explicit DataSlot(std::shared_ptr<DataFeed> feed, LineSink sink = {});

  // The seeded mock store with the signed-in user as Owner.
  static std::shared_ptr<DataFeed> new_mock();
  // Prints the live line and builds the vask shell over the app's session
  // with its pump job "data.pump.job".
  static std::shared_ptr<DataFeed> connect_live(std::shared_ptr<machine_shell::RestPort> rest,
                                                std::shared_ptr<machine_shell::SessionPort> session,
                                                std::shared_ptr<machine_shell::PumpSubmitter> pump,
                                                const LineSink& sink = {});

  // Kinds 0..13 and 20 go to the adapter (true); 14..19 are the Data
  // section's and are dropped here (false).
  bool handle_ask(DataAsk ask);
  // The Data section was opened: a missing catalogue (waiting for its
  // retry, or failed) is asked for now rather than at its retry's time, and
  // the first query or a description that a passing failure lost is asked
  // again.
  void section_opened();
  bool pump(std::int64_t now_ms);
  // Now plus the interval (0: one frame) while local work exists.
  std::optional<std::uint64_t> next_wake(std::uint64_t now_ns, std::uint64_t interval_ns);
  bool busy();
  std::expected<void, std::string> drop_schema(const std::string& schema,
                                               std::optional<std::string> confirm_token = std::nullopt);
  std::optional<std::pair<std::string, std::string>> schema_asset(const std::string& schema);
  void retire(std::vector<agentdata_pane::Retired> batch);
  std::vector<DropConfirmAsk> take_drop_confirms();

  const std::shared_ptr<DataFeed>& feed() const { return feed_; }
  void replace_feed(std::shared_ptr<DataFeed> feed) { feed_ = std::move(feed); }

 private:
  void line(std::string_view text) const;
  bool live_notices(DataFeed& f);
  bool prepare(DataFeed& f);

  std::shared_ptr<DataFeed> feed_;
  LineSink sink_;
};

// Drops owned values on the pool (a free job with an empty label) or here.
template <class T>
void drop_off_frame(const std::optional<std::pair<ui_shell::WorkerPool, ResultBox>>& worker, T value) {
  if (!worker) return;  // released by the caller's scope
  auto held = std::make_shared<T>(std::move(value));
  worker->first.submit_free("", [held = std::move(held)](const ui_shell::Waker&) mutable { held.reset(); });
}

}  // namespace data_slot
