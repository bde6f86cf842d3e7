#pragma once
// `WireMachine`: the state behind the live arm of the wire service.
//
// It follows feeds (one socket subscription per channel a followed feed
// uses), picks likely fires out of the session's frames, queues at most 8 of
// them for the decode lane, lets at most 2 out at a time and releases the
// decoded frames in hand-out order as landed fires. It keeps the schedule
// listing current, runs cancel, publish now and the two creates as REST
// jobs (deferred while the session is not ready), and lands the newest two
// fires of a newly followed feed from its channel's history page.
//
// Threads: the machine lives inside the `WireShell` on the frame thread and
// takes no lock. Only the reply decoders it hands out (`decoder_for`) run on
// REST workers, each on its own copy of a `JobKind`; they never touch the
// machine. It never touches the network itself: the shell sends what it
// leaves in `outbound_socket` and `outbound_rest`.
//
// Never: throw on inbound input (bad frames and replies are dropped with a
// logged, escaped reason), keep more than 8 frames queued or hand out more
// than 2, or let a lost decode stall the lane for good (the watchdog lands
// it as `NotAFire`).
//
// Sources: machine.cpp (state, follow, session events, the step),
// machine_frames.cpp (frame filter, decode queue, in-order landing),
// machine_jobs.cpp (schedules, REST jobs, reply decoding), machine_history.cpp
// (history pages).
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "kernel/kernel.hpp"
#include "machine-shell/retry.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-wire/codec.hpp"
#include "tavrin-wire/scheduled.hpp"
#include "wire/records.hpp"

namespace tavrin_wire {

inline constexpr std::string_view kMachineLog = "tavrin_wire::machine";

// Bounds of the feed-frame path.
inline constexpr std::size_t kFilterPrefix = 4096;
inline constexpr std::size_t kQueueBound = 8;
inline constexpr std::uint64_t kWindow = 2;
// An oldest hand-out still unlanded after this long lands as `NotAFire`.
inline constexpr std::int64_t kDecodeWatchdogMs = 30000;
// How many landed fire ids a followed feed remembers, to land a repeat once.
inline constexpr std::size_t kFireIdsKept = 16;

inline constexpr std::string_view kSchedulerChannel = "schedulerEvents";
inline constexpr std::string_view kCompleteEvent = "ScheduledMcpComplete";
inline constexpr std::string_view kInfoEvent = "ScheduledMcpInfo";

// A frame on its way to the decode lane: its body and sequence number, and
// the session's reading of the body when it kept one (shared read-only; the
// lane decodes from it instead of reading the text again).
struct QueuedFrame {
  std::string text;
  std::uint64_t seq = 0;
  std::shared_ptr<const json::Value> reading;
};

// A socket message for the shell to send: a label for log lines and its
// JSON text.
using OutboundMessage = machine_shell::OutboundFrame;

// One REST job of the machine.
struct JobKind {
  struct Listing {};
  struct Cancel {
    wire::JobNumber job = 0;
  };
  struct PublishNow {
    wire::JobNumber job = 0;
  };
  struct Create {
    wire::JobNumber job = 0;
  };
  struct History {
    wire::FeedAddress feed;
  };
  std::variant<Listing, Cancel, PublishNow, Create, History> kind;
};

// A decoded history page: its fires in landing order (each a fire or the
// message of one whose publication did not decode), or a failure (with a
// message; without one the access was lost).
struct HistoryPage {
  using Entry = std::variant<wire::FeedFire, std::string>;
  struct Failure {
    std::optional<std::string> message;
  };
  wire::FeedAddress feed;
  std::variant<std::vector<Entry>, Failure> outcome;
};

// A history page body of the feed's channel: the feed's fires (same channel
// and topic), oldest first by fired-at time then fire id, the newest two,
// each decoded as a publication. Pure; runs on a REST worker.
HistoryPage decode_history_page(const wire::FeedAddress& feed, std::string_view body,
                                const DocumentDecoder& decode_document);
// The page of a history request that failed.
HistoryPage decode_history_failure(const wire::FeedAddress& feed, const wire::WireFailure& failure);

// What decoding a reply for its `JobKind` gives.
struct DecodedReply {
  struct Listing {
    std::expected<scheduled::ListingRead, std::string> entries;
    // A failed listing as its warning says it: the status and the body's
    // length, or the transport's text, and the reader's error; the error
    // text above may hold the service's message, which no log line repeats.
    std::string failure;
  };
  struct JobResult {
    wire::JobNumber job = 0;
    std::expected<void, wire::WireFailure> outcome;
  };
  struct Created {
    wire::JobNumber job = 0;
    std::expected<std::string, wire::WireFailure> outcome;
  };
  std::variant<Listing, JobResult, Created, HistoryPage> value;
};

// The reply decoding of one job kind. Total: a decoder that throws gives a
// `decoder_fault` of the kind instead.
DecodedReply decode_reply(const JobKind& kind, const auth::RestOutcome& outcome,
                          const DocumentDecoder& decode_document);
// The kind's failure for a reply whose decoding failed (a throw, or a hooked
// reply without its payload): the job hears back, and nothing is decoded
// again from the emptied body.
DecodedReply decoder_fault(const JobKind& kind, std::string_view message);

// A request made while the session was not ready.
struct DeferredRequest {
  struct Cancel {
    std::string id;
    wire::JobNumber job = 0;
  };
  struct PublishNow {
    std::string id;
    wire::JobNumber job = 0;
  };
  struct Signal {
    wire::NewSignal request;
    wire::JobNumber job = 0;
  };
  struct Subscription {
    wire::NewSubscription request;
    wire::JobNumber job = 0;
  };
  std::variant<Cancel, PublishNow, Signal, Subscription> kind;
};

struct ChannelSubscription {
  std::optional<std::string> subscription_id;
  std::uint64_t generation = 0;
  bool resubscribe = true;
  // The server refused the subscription; not tried again before the next
  // Ready, and not counted as busy.
  bool refused = false;
};

struct PendingCommand {
  struct HangUp {};
  struct Subscribe {
    std::string channel;
    std::uint64_t generation = 0;
  };
  std::variant<HangUp, Subscribe> kind;
};

// A body waiting for the decode lane; `tested` when the prefix test passed
// (a long frame skips it).
struct WaitingFrame {
  std::string text;
  bool tested = false;
  std::shared_ptr<const json::Value> reading;  // the session's, when it kept one
};

// `Ok { type_id: "…", raw: "…" }`, `TimedOut`, `Unavailable`.
std::string debug_text(const kernel::CommandReply& reply);

class WireMachine {
 public:
  explicit WireMachine(DocumentDecoder decode_document = decode_data_document);

  // ---- feeds and the session (machine.cpp) ----
  void follow(const wire::FeedAddress& feed);
  void unfollow(const wire::FeedAddress& feed);
  void on_session_events(std::vector<auth::SessionEvent> events);
  void tick(std::int64_t now);
  std::vector<wire::LandedItem> take_landed() { return std::exchange(landed, {}); }
  std::vector<wire::WireEvent> take_events() { return std::exchange(events, {}); }
  bool has_pending() const;

  // ---- feed frames (machine_frames.cpp) ----
  // The filter over one "EventNotificationDTO" body, with the session's
  // reading of it when it kept one (`auth::session::ServerMessage::document`).
  void on_notification(std::string body, std::shared_ptr<const json::Value> reading = nullptr);
  std::vector<QueuedFrame> take_frames();
  void land_decoded(std::uint64_t seq, DecodedFrame frame);
  // Every handed-out number that has not landed lands as `NotAFire` with the
  // message (the lane's mailbox was replaced and its results are lost).
  void abandon_in_flight(std::string_view message);
  std::uint64_t in_flight() const { return handed_out - released; }

  // ---- schedules and jobs (machine_jobs.cpp) ----
  wire::JobNumber request_listing();
  wire::JobNumber cancel_schedule(std::string_view id);
  wire::JobNumber publish_now(std::string_view id);
  wire::JobNumber create_signal(const wire::NewSignal& request);
  wire::JobNumber create_subscription(const wire::NewSubscription& request);
  // The reply decoder of an open request, or none.
  std::optional<auth::FinishStep> decoder_for(std::uint64_t request) const;
  void on_decoded_reply(std::uint64_t request, DecodedReply reply);
  void on_rest_reply(std::uint64_t request, const auth::RestOutcome& outcome);
  bool feed_is_live(const wire::FeedAddress& feed) const;

  // ---- state (read by the shell and by tests) ----
  kernel::Kernel base;
  std::vector<scheduled::ScheduledCall> listing;
  std::vector<wire::JobNumber> listing_jobs;
  std::vector<wire::FeedAddress> history_wanted;
  std::deque<WaitingFrame> decode_queue;
  std::vector<DeferredRequest> deferred;
  std::vector<machine_shell::OutboundRest> outbound_rest;
  std::vector<OutboundMessage> outbound_socket;
  std::vector<wire::WireEvent> events_new;
  std::vector<wire::WireEvent> events;
  std::vector<wire::LandedItem> staged;
  std::vector<wire::LandedItem> landed;
  std::map<wire::FeedAddress, bool> live;
  std::map<std::string, ChannelSubscription> channels;
  std::map<std::uint64_t, JobKind> jobs;
  std::map<std::uint64_t, PendingCommand> commands;
  std::int64_t now_ms = 0;
  std::set<wire::FeedAddress> followed;
  // The ids of the last fires landed per followed feed: a fire the server
  // sent twice (or a history page repeats) lands once.
  std::map<wire::FeedAddress, std::deque<std::string>> fire_ids;
  // Whether `id` landed lately for `feed`; when not, it is recorded.
  bool repeated_fire(const wire::FeedAddress& feed, const std::string& id);
  std::uint64_t dropped = 0;
  std::uint64_t handed_out = 0;
  std::uint64_t released = 0;
  std::map<std::uint64_t, DecodedFrame> reorder;
  // When each number still in flight was handed out, for the watchdog.
  std::map<std::uint64_t, std::int64_t> handed_at;
  std::uint64_t request_counter = 0;
  std::uint64_t job_counter = 0;
  std::uint64_t hang_up_counter = 0;
  std::uint64_t generation = 0;
  bool ready = false;
  bool link_changed = true;
  bool scheduler_subscribed = false;
  bool listing_wanted = false;
  // A listing that could not be read, or read only in part, is asked for
  // again with backoff on the machine's clock (it waited for the next
  // trigger: a sign-in, a schedule event or the user's Refresh).
  machine_shell::Retry listing_retry{0x7769'7265ull};
  // When the machine must be stepped again with no input: a socket
  // command's time-out, the failed listing's retry, or the decode
  // watchdog of the oldest frame handed out; none while nothing waits.
  std::optional<std::int64_t> next_deadline() const;
  // The rows of a listing that read, until the next step hands them on.
  std::optional<wire::WireEvent::Listing> listing_rows;
  // No listing has read yet: publish-now requests replayed at Ready wait in
  // `held_publish` for the first one instead of answering NotFound.
  bool listing_read = false;
  std::vector<DeferredRequest::PublishNow> held_publish;
  wire::LinkState link = wire::LinkState::Initial;

 private:
  friend struct MachineAccess;
  void on_ready(std::string first, std::string second);
  void on_lost();
  void hand_batch(std::vector<kernel::IngestItem>& batch);
  void hang_up(const std::string& subscription_id);
  void apply_command_replies();
  void queue_frame(std::string body, bool tested, std::shared_ptr<const json::Value> reading);
  void release(DecodedFrame frame);
  void run_watchdog();

  void queue_rest(auth::RestRequest request, JobKind kind);
  void run_publish_now(wire::JobNumber job, std::string_view id);
  void queue_cancel(wire::JobNumber job, std::string_view id);
  void create_schedule(wire::JobNumber job, const scheduled::NewSchedule& request);
  void replay_deferred();
  void on_status_event(std::string_view body, const json::Value* reading);
  void apply_listing(std::expected<scheduled::ListingRead, std::string> entries, std::string_view failure = {});
  void request_history();
  void apply_history(HistoryPage page);

  DocumentDecoder decode_document_;
};

}  // namespace tavrin_wire
