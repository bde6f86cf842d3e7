#pragma once
// The wire slot: the frame thread's one handle on signals and subscriptions.
//
// A `WireSlot` owns the wire back end (`WireArm`: the live wire shell over
// the application's one session, or the scripted mock wire), the signals
// pane's `WireModel`, and the road by which feed frames pushed on followed
// channels are decoded (`WireFeed`: pool jobs "wire.decode#{seq}", or inline
// on the frame thread without a pool). Everything the signals and
// subscriptions pane shows comes out of this slot, and every request the
// pane makes goes into it. There is one slot per process; the application,
// the Studio's Wire section, the hub window and the dashboard host's data
// exchange all hold the same `std::shared_ptr<WireSlot>`. Going live means a
// new slot (`connect_live`) that the boot puts in place of the mock one
// before anything else takes a handle.
//
// Threads: every operation runs on the frame thread and takes the slot for
// its own length only; no operation calls back into another, and a nested
// access stops the process with an assertion. Decode jobs touch only their
// own frame and the decode mailbox (tavrin-wire's `DecodeLane`), never the
// slot. Never: block the frame thread, let a failed or lost decode stall the
// feeds (it lands as an error, in ticket order), or write outside text to a
// log line unescaped.
//
// Sources: wire_slot.cpp (arms, construction, the pump, hand-overs, on
// demand queries), feedcat.hpp/.cpp (the published-feeds catalogue).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "auth/session.hpp"
#include "base/date.hpp"
#include "machine-shell/ports.hpp"
#include "perf/perf.hpp"
#include "tavrin-wire/lane.hpp"
#include "tavrin-wire/shell.hpp"
#include "ui-shell/worker.hpp"
#include "wire-pane/model.hpp"
#include "wire-pane/records.hpp"
#include "wire/mock.hpp"
#include "wire/service.hpp"

namespace text_engine {
class FontSystem;
}
namespace identity_core {
class Directory;
}
namespace wire_pane {
class WirePane;
}

namespace wire_slot {

inline constexpr std::string_view kLogTarget = "tavrin_client::wire_slot";
// One frame at 60 Hz: what a zero frame duration means for `next_wake`.
inline constexpr std::uint64_t kFrameNs = 16'667'000;
// Written once by `connect_live`.
inline constexpr std::string_view kLiveLine =
    "[wire] live: the Wire section reads the FED shell over the app's one session (the listing on Ready and on "
    "every status event; the feed card is Sitting B's)";
// A pushed session frame longer than this is dropped before it reaches the
// shell (with a logged reason): feed frames are outside input, and the JSON
// layer's nesting cap alone does not bound the work of one decode.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{32} << 20;

// A standard-error line of the slot ("[wire] ..."); tests replace it.
using LineSink = std::function<void(std::string_view)>;
// The system time zone for the fire labels; null is UTC.
using ZoneSource = std::function<base::TimeZone()>;

// ---- the back end -------------------------------------------------------

// `Mock` holding a `MockWire` or `Live` holding a `WireShell`; the arm owns
// it and never changes. It is the `WireService` through which the model's
// adapter and the dashboard host's data exchange reach the back end: each
// of the twelve operations forwards to the one it holds.
class WireArm final : public wire::WireService {
 public:
  explicit WireArm(std::unique_ptr<wire::MockWire> mock);
  explicit WireArm(std::unique_ptr<tavrin_wire::WireShell> live);

  bool is_live() const { return arm_.index() == 1; }
  wire::MockWire* mock();
  const wire::MockWire* mock() const;
  tavrin_wire::WireShell* live();
  const tavrin_wire::WireShell* live() const;

  // ---- wire::WireService (forwarded) ----
  void follow(const wire::FeedAddress& feed) override;
  void unfollow(const wire::FeedAddress& feed) override;
  void pump(std::uint64_t now_ms) override;
  std::vector<wire::LandedItem> take_landed() override;
  bool busy() const override;
  wire::JobNumber request_listing() override;
  wire::JobNumber cancel_schedule(std::string_view schedule_id) override;
  wire::JobNumber publish_now(std::string_view schedule_id) override;
  wire::JobNumber create_signal(const wire::NewSignal& request) override;
  wire::JobNumber create_subscription(const wire::NewSubscription& request) override;
  std::vector<wire::WireEvent> take_events() override;
  bool has_pending() const override;

 private:
  wire::WireService& service();
  const wire::WireService& service() const;
  std::variant<std::unique_ptr<wire::MockWire>, std::unique_ptr<tavrin_wire::WireShell>> arm_;
};

class WireSlot;

// The decode road: whether a worker pool was given, and the decode lane
// (its mailbox shared with every job in flight). Without a worker the live
// arm decodes inline, after one warning. The mock arm decodes nothing.
class WireFeed {
 public:
  explicit WireFeed(tavrin_wire::DocumentDecoder decode) : lane_(std::move(decode)) {}

  // Installs the pool and a fresh mailbox, replacing any earlier ones. On
  // the live arm, results already in the old mailbox land first and every
  // ticket still out lands as an error ("decode abandoned"), so no feed
  // waits for a result nobody will read.
  static void set_worker(WireSlot& slot, ui_shell::WorkerPool pool);

  bool has_worker() const { return has_worker_; }
  const tavrin_wire::DecodeLane& lane() const { return lane_; }

 private:
  friend class WireSlot;
  tavrin_wire::DecodeLane lane_;
  bool has_worker_ = false;
};

// ---- the slot ------------------------------------------------------------

class WireSlot {
 public:
  // A slot around the arm: empty model, no promotions, no pending
  // selection, no worker, both flags false. `decode` is the feed frames'
  // document decoder (tests script it).
  explicit WireSlot(WireArm arm, LineSink sink = {},
                    tavrin_wire::DocumentDecoder decode = tavrin_wire::decode_data_document);
  // Defined in wire_slot.cpp, so that a file making a slot does not compile
  // the arm's, the model's and the decode road's members itself.
  ~WireSlot();
  WireSlot(const WireSlot&) = delete;
  WireSlot& operator=(const WireSlot&) = delete;

  // ---- construction (boot) ----

  // A fresh `MockWire` in a new slot, its channel list handed to the model.
  static std::shared_ptr<WireSlot> start_mock(LineSink sink = {});
  // Writes `kLiveLine`, builds a `WireShell` over the session and REST
  // ports and returns a new slot around it.
  static std::shared_ptr<WireSlot> connect_live(std::shared_ptr<machine_shell::SessionPort> session,
                                                std::shared_ptr<machine_shell::RestPort> rest, LineSink sink = {});
  // The live arm over a shell built by the caller (tests: fake ports, a
  // fixed clock, a scripted decoder), with the REST port it was built over
  // (for `set_reply_notifier`; may be null). Writes no line.
  static std::shared_ptr<WireSlot> live(std::unique_ptr<tavrin_wire::WireShell> shell,
                                        std::shared_ptr<machine_shell::RestPort> rest, LineSink sink = {},
                                        tavrin_wire::DocumentDecoder decode = tavrin_wire::decode_data_document);
  // Live arm only: makes `notify` the reply notifier of the shell's REST
  // client (the boot's "rest" waker). False, installing nothing, on the mock
  // arm or without a REST port.
  bool set_reply_notifier(std::function<void()> notify);
  // Replaces how `refresh_listing` finds the system zone (default: the
  // zone database's current zone, UTC when it cannot be determined). The
  // zone is looked up once and kept.
  void set_zone_source(ZoneSource source);

  // ---- per wake, in this order (the application's wire pump) ----

  // The model's adapter over the arm, the created-id hand-over (promotion
  // and pending selection) and, on the live arm, the decode road. Whether
  // the model changed. The caller wraps it in the span "wire.pump".
  bool pump(std::uint64_t now_ms);
  // Live arm only: the shell holds landed publications or events not yet
  // taken.
  bool has_landed() const;
  // Returns and clears the flag that the create form closed without
  // creating.
  bool take_form_dismissed();
  // The oldest (channel, topic) of a subscription created here and now
  // listed, if any.
  std::optional<wire::FeedAddress> pop_promotion();
  // Live arm only: the channel ids the shell follows that were not handed
  // out before, in id order; absent when there are none (always on the
  // mock arm).
  std::optional<std::vector<std::string>> take_channels_to_follow();
  bool is_live() const;
  // The (channel id, channel name) pairs the pane names channels by; equal
  // input raises no revision.
  void set_channel_names(std::vector<wire_pane::ChannelChoice> names);
  // The data views the create form offers; equal input raises no revision.
  void set_views(std::vector<wire_pane::ViewChoice> views);
  // The model's overall revision.
  std::uint64_t revision() const;
  // Moves whenever the rows or the channel names change (not the fire
  // labels): what the published-feeds catalogue is built from.
  std::uint64_t listing_revision() const;
  // Restamps every row's next-fire text relative to `now_ms` in the system
  // zone ("%H:%M", "%a %H:%M", "%-d %b %H:%M"; `base::next_fire_label`);
  // an unchanged map raises nothing.
  void refresh_listing(std::uint64_t now_ms);

  // ---- on demand ----

  // (title, channel name) of the row: the topic, or "Signal" when it is
  // empty; the channel's name, else its raw id. "—" for both without a row.
  std::pair<std::string, std::string> describe_schedule(std::string_view id) const;
  // The (channel, topic) of every subscription on the channel that publishes
  // a view and is Pending or OK, in row order, one per topic.
  std::vector<wire::FeedAddress> schedules_on_channel(std::string_view channel) const;
  // The (id, topic) of every active signal (Pending or OK) publishing on the
  // channel, in row order (`wire::describe::channel_signals`).
  std::vector<std::pair<std::string, std::string>> signals_on_channel(std::string_view channel) const;
  // Mock arm: the user id that owns the signals and subscriptions made from
  // now on (the signed-in user's); nothing on the live arm, whose service
  // names the owner.
  void set_mock_owner(std::uint32_t owner);
  // Mock arm: the feed's two latest publications, older first, when the
  // mock holds two; always nothing on the live arm.
  std::optional<std::array<wire::FeedFire, 2>> mock_publications(const wire::FeedAddress& feed) const;
  std::vector<wire_pane::ChannelChoice> channel_names() const;
  // Applies a pending selection to the pane, has the pane copy what moved
  // from the model, and returns the model's overall revision.
  std::uint64_t sync_pane(wire_pane::WirePane& pane, const identity_core::Directory* directory,
                          std::uint64_t directory_revision, text_engine::FontSystem& fonts);
  void note_form_dismissed();
  // The model has queued intents or has not asked for its listing yet.
  bool wants_frame() const;
  // The wire adapter's apply: queues the intent an outcome asks for; false
  // (nothing queued) for show-on-dashboard, which the host serves.
  bool apply(const wire_pane::WireOutcome& outcome);
  // Live arm: copies the session event into the shell's inbox for the next
  // pump (a frame over `kMaxFrameBytes` is dropped with a logged reason)
  // and answers true. Mock arm: false, nothing kept (the caller says so).
  bool push_event(const auth::SessionEvent& event);
  // Live arm: now + frame while the model holds intents (or the first
  // listing) the next pump hands to the service; else the shell's retry of
  // a listing that failed or read in part, else none. Mock arm:
  // now + frame (zero: `kFrameNs`) while the mock or the model has work,
  // else none. Nanoseconds.
  std::optional<std::uint64_t> next_wake(std::uint64_t now_ns, std::uint64_t frame_ns) const;
  // The arm is busy, or the model has intents, an unasked listing or
  // pending requests; else the service's last has-work answer.
  bool busy() const;
  // Mock arm: the pump time (Unix ms) of the mock's next scripted fire,
  // when its timer is armed; always nothing on the live arm.
  std::optional<std::uint64_t> mock_next_fire() const;

  // Runs `fn` with the arm as a `wire::WireService&` (the dashboard host's
  // data exchange: follow, unfollow, pump, take_landed, busy) under one
  // access of the slot; answers what `fn` answers.
  template <class Fn>
  auto with_service(Fn&& fn) -> decltype(fn(std::declval<wire::WireService&>())) {
    Access a(*this);
    return fn(static_cast<wire::WireService&>(arm_));
  }

  // ---- reads (frame thread; no access of their own, never nested) ----
  const wire_pane::WireModel& model() const { return model_; }
  const WireArm& arm() const { return arm_; }
  const WireFeed& feed() const { return feed_; }
  bool inline_warned() const { return feed_.lane_.warned_inline(); }
  const std::optional<std::string>& pending_select() const { return pending_select_; }

 private:
  friend class WireFeed;
  // Tests reach the model through it to list rows no arm would list.
  friend struct WireSlotProbe;
  // One operation's exclusive access; a nested one is a programming error.
  class Access {
   public:
    explicit Access(const WireSlot& s);
    ~Access();
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

   private:
    const WireSlot& s_;
  };

  void line(std::string_view text) const;
  base::TimeZone zone();

  WireArm arm_;
  wire_pane::WireModel model_;
  std::vector<wire::FeedAddress> promotions_;  // oldest first
  std::optional<std::string> pending_select_;
  WireFeed feed_;
  bool form_dismissed_ = false;
  LineSink sink_;
  std::shared_ptr<machine_shell::RestPort> rest_;  // live arm only
  std::set<std::string> channels_handed_;          // live arm: channels already handed out
  ZoneSource zone_source_;
  std::optional<base::TimeZone> zone_;
  // (rows revision, minute) of the last restamp.
  std::optional<std::pair<std::uint64_t, std::int64_t>> stamped_;
  mutable bool borrowed_ = false;
};

// The slot's arm as the dashboard host's data exchange holds it: a
// `wire::WireService` whose every call takes the slot for its own length
// (`with_service`), so the exchange never reaches the arm while another
// operation of the slot runs. It keeps the slot alive.
class SlotService final : public wire::WireService {
 public:
  explicit SlotService(std::shared_ptr<WireSlot> slot) : slot_(std::move(slot)) {}
  void follow(const wire::FeedAddress& feed) override;
  void unfollow(const wire::FeedAddress& feed) override;
  void pump(std::uint64_t now_ms) override;
  std::vector<wire::LandedItem> take_landed() override;
  bool busy() const override;
  wire::JobNumber request_listing() override;
  wire::JobNumber cancel_schedule(std::string_view schedule_id) override;
  wire::JobNumber publish_now(std::string_view schedule_id) override;
  wire::JobNumber create_signal(const wire::NewSignal& request) override;
  wire::JobNumber create_subscription(const wire::NewSubscription& request) override;
  std::vector<wire::WireEvent> take_events() override;
  bool has_pending() const override;

 private:
  std::shared_ptr<WireSlot> slot_;
};

}  // namespace wire_slot
