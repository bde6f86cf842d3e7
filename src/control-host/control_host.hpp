#pragma once
// The control host: steers the dashboard viewers by requests instead of the
// mouse (list, describe, select, light a pane, move or clear the light, the
// pane-path overlay), answers every request with exactly one event, and
// reports unasked when the selected dashboard or the lit pane changes. Its
// only request producer is its own tour (the P key), which walks every pane
// of the current dashboard at a fixed pace.
//
// Frame thread only, inside the slot pump; it owns no viewer (each step gets
// a fresh `ControlContext`). In-process only: nothing listens on a socket,
// pipe or file.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "control-host/addressing.hpp"

namespace control_host {

inline constexpr std::uint64_t kTourPaceMs = 1200;

using document_host::ControlRequest;

class ControlHost {
 public:
  struct Idle {};
  struct AwaitingList {
    RequestId id;
  };
  struct AwaitingDescribe {
    DashboardRef dashboard;
    RequestId id;
  };
  struct Running {
    std::deque<ControlRequest> script;
  };
  using TourState = std::variant<Idle, AwaitingList, AwaitingDescribe, Running>;

  // Queues a request (the tour's, or a test's); its id.
  RequestId issue(ControlRequest request);
  void start_tour();
  // Handles every queued request, then reports changes; whether the queue
  // was non-empty when the step began.
  bool step(const ControlContext& ctx);
  void tick(std::uint64_t now_ms);
  void reject(RequestId id, ControlError reason);
  std::vector<ControlEvent> take_outbox() { return std::exchange(outbox_, {}); }

  const TourState& tour() const { return tour_; }
  bool busy() const {
    return !std::holds_alternative<Idle>(tour_) || !requests_.empty() || !pending_.empty() || !outbox_.empty();
  }

 private:
  void answer(ControlEvent e) { pending_.push_back(std::move(e)); }
  void handle(const ControlContext& ctx, RequestId id, const ControlRequest& req);
  void on_focus(const ControlContext& ctx, RequestId id, const Address& address);
  void report_changes(const ControlContext& ctx);

  std::optional<std::uint64_t> last_selected_;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> last_lit_;
  std::optional<DashboardRef> reported_dashboard_;
  std::optional<Address> reported_focus_;
  TourState tour_ = Idle{};
  std::deque<std::pair<RequestId, ControlRequest>> requests_;
  std::vector<ControlEvent> pending_;
  std::vector<ControlEvent> outbox_;
  std::uint64_t next_id_ = 0;
  std::uint64_t next_due_ms_ = 0;
};

// The tour's start (the P key).
inline void start_tour(ControlHost& host) { host.start_tour(); }

// What one slot pump of the control host asks of the frame loop.
struct PumpOutcome {
  bool redraw = false;  // add the damage reason "damage" to the main root window
  bool live = false;    // "live.control" was counted: the host still has work
};

// What an event says happened, in words, for its log line ("request 3
// carried out", "\"Risk\" is selected", "pane ab of \"Risk\" is lit"): a
// dashboard named by its document id is named by its name where one of
// `open` carries that id. The events' own debug renderings stay what other
// code and tests read.
std::string event_sentence(const ControlEvent& e, const std::vector<OpenDashboard>& open);

// The control host's share of the slot pump, run once per pump while a
// document host exists: the step, the tick on a monotonic clock started at
// the first pump, every event written to standard error as
// "[control] event: {}" in words (`event_sentence`), and "live.control"
// counted while there is work.
class ControlPump {
 public:
  PumpOutcome run(ControlHost& host, const ControlContext& ctx);
  // The same at a given time since the first pump (tests, fixed clocks).
  PumpOutcome run_at(ControlHost& host, const ControlContext& ctx, std::uint64_t elapsed_ms);

 private:
  std::optional<std::chrono::steady_clock::time_point> start_;
};

}  // namespace control_host
