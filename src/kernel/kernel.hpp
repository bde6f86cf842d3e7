#pragma once
// `Kernel`: the service core of one session owner.
//
// It holds the client store, the pending commands (with the frames kept for
// re-sending), the command sequence, the outbound queue and the Ready flag.
// `issue` numbers a command and queues its frame (or refuses it with
// `Unavailable` while no session is registered); `ingest` takes the
// session's items in arrival order: every frame is offered to the pending
// commands and then, whether or not a command claimed it, routed into the
// store; then the store is flushed once, the kept subscription frames are
// queued again after a registration (each copy then waits for the service's
// answer, which the report tells), and overdue commands time out. A body
// is read once: a reply where it enters here (the matchers, the kept frames,
// the router and the command's outcome share that reading), and a frame that
// was read where it entered the client (`ReadFrame`) not at all (but for a
// notification whose envelope only the text can refuse, with its position).
//
// Owners: each service machine shell, the wire client and the live hub own
// one and drive it from their pump thread; no locks. Owners that keep
// derived views refresh them from the `IngestReport` (changed slots, whether
// a break or a registration was seen, the session slots held and released)
// right after `ingest`.
//
// Never: fail on any inbound frame, send a frame while not Ready (kept
// frames excepted: they are queued on registration), or keep re-sending a
// subscription the owner ended.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/value.hpp"
#include "kernel/pending_commands.hpp"
#include "kernel/slot_watchers.hpp"
#include "pipeline/client_store.hpp"
#include "tavrin/command.hpp"
#include "tavrin/events.hpp"

namespace kernel {

// The session registered (or registered again).
struct Registered {
  std::string user_email;
  std::string server_version;
};
// The connection ended.
struct Break {};
// A frame that was read where it entered the client, with what that reading
// gave, so that the kernel routes it without reading the text again:
// `document` is `json::parse` of the body (the session's reading of the
// whole frame, which the session keeps only when no object in it names a
// member twice), and `event` the owner's own decoding of an event
// notification (`tavrin::decode_event` of the body). Either may be absent.
// A notification without `event` is decoded here from `document`
// (`tavrin::decode_event` with the reading, which answers as the text does);
// one with neither, like any other frame without what it needs, is read
// from the text as a plain frame. A reply frame is read from its text whatever it
// carries (its records keep repeated names, which a document folds).
struct ReadFrame {
  tavrin::Frame frame;
  std::shared_ptr<const json::Value> document;
  std::optional<tavrin::DecodeOutcome> event;
};
// One item of the session, in arrival order. Replayed history pages arrive
// as frames too.
using IngestItem = std::variant<Registered, Break, tavrin::Frame, ReadFrame>;

struct IngestReport {
  pipeline::ChangedSlots changed;
  bool registered = false;  // a Registered item was seen
  bool broke = false;       // a Break item was seen
  // The answers to kept subscription frames told in this ingest (the
  // subscribe command's own reply, the reply to the copy sent again after a
  // registration, or none by the copy's time-out), in the order told.
  std::vector<SubscriptionAnswer> subscriptions;
  // What this ingest left stale of the session slots, and what it made
  // fresh again: after a break the twelve session slots are held (their
  // contents are what the lost session left), and while Ready those of the
  // twelve that this flush wrote are released, in the order of
  // `kSessionSlots`. The slot watchers' stale set takes both here; an owner
  // that keeps derived views holds and releases them with the same lists
  // (holds first), right after refreshing them from `changed`.
  std::span<const std::string_view> held;
  std::vector<std::string_view> released;
};

class Kernel {
 public:
  // Defined in the source: the store's slots and the pending commands are
  // built and dropped there, not in every file that holds a kernel.
  Kernel();
  ~Kernel();
  Kernel(Kernel&&) noexcept;
  Kernel& operator=(Kernel&&) noexcept;

  // Numbers the command (the first gets 1). While Ready, queues its frame,
  // keeps a copy when it is marked for re-sending, and waits for its reply
  // until now + its time-out; otherwise answers it `Unavailable` at once.
  // An unsubscribe ends the kept frame of that subscription either way.
  std::uint64_t issue(tavrin::Command command, std::uint64_t now);

  // Handles the items in order, then flushes the store, queues the kept
  // frames again when a registration was seen (also when a later break
  // followed it), and expires overdue commands.
  IngestReport ingest(std::vector<IngestItem> items, std::uint64_t now);
  // One asset or capability body its owner has already read (a REST reply
  // that carries the record a frame of `type` would), routed into the store
  // as that frame would be, without reading it again; then the same flush,
  // notification and expiry as `ingest`. A type that is none of the eight
  // asset frame names changes nothing but the flush. No pending command
  // waits for an asset frame, so none is offered it.
  IngestReport ingest_document(std::string_view type, const json::Value& body, std::uint64_t now);

  // The frames to send, all at once, in queue order.
  std::vector<tavrin::Frame> take_outbound() { return std::exchange(outbound_, {}); }
  std::vector<CommandOutcome> take_outcomes() { return pending_.take_outcomes(); }

  bool ready() const { return ready_; }
  // The e-mail of the last registration (its first text); none before the
  // first.
  const std::optional<std::string>& user() const { return user_; }

  SlotWatchers& watchers() { return watchers_; }
  const SlotWatchers& watchers() const { return watchers_; }
  std::uint64_t sequence() const { return sequence_; }

  pipeline::ClientStore& store() { return store_; }
  const pipeline::ClientStore& store() const { return store_; }
  const PendingCommands& pending() const { return pending_; }
  const std::vector<tavrin::Frame>& outbound() const { return outbound_; }

 private:
  void on_frame(const tavrin::Frame& frame, std::uint64_t now);
  void on_read_frame(ReadFrame& read, std::uint64_t now);
  // What every ingest ends with: the flush, the watchers, the kept frames
  // after a registration, the time-outs.
  void settle(IngestReport& report, std::uint64_t now);

  pipeline::ClientStore store_;
  PendingCommands pending_;
  std::uint64_t sequence_ = 0;
  std::vector<tavrin::Frame> outbound_;
  bool ready_ = false;
  std::optional<std::string> user_;
  SlotWatchers watchers_;
};

}  // namespace kernel
