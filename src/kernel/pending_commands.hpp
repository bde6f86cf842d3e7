#pragma once
// Pending commands (replies paired with the commands that wait for them,
// time-outs, frames kept for re-sending) and the name table.
//
// Each session owner has one `PendingCommands`, driven from its pump and
// touched by nothing else: `complete` for every inbound frame (before the
// frame router), `expire` once per pump after the store flush. Commands are
// answered exactly once: a reply (`Ok`), a time-out, or `Unavailable` when
// the owner had no registered session.
//
// Kept frames: a subscription's frame is kept for re-sending after every
// registration only while the subscription stands. A refused subscription
// and an ended one (the owner unsubscribed) drop their frame, so a
// reconnect never brings back a channel the owner left; a new subscription
// for the same channel and event types replaces the kept frame.
//
// Each copy of a kept frame sent (the subscribe command's own, and the one
// sent again after each registration) waits for the service's answer to
// it, until its time-out; the answer, or its absence, is told once
// (`SubscriptionAnswer`). Only from that answer on does the service send
// what is published on the channel, so an owner that reads what came
// before (a channel's history) reads it after the answer, never before.
//
// One thread at a time, under the owner's exclusive access; no locks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "json/value.hpp"
#include "tavrin/command.hpp"
#include "tavrin/replies.hpp"

namespace kernel {

struct ReplyOk {
  std::string type_id;  // the reply frame's type name
  std::string raw;      // the reply frame's body
  // The kernel's one reading of `raw` (null when it did not read); none in
  // an outcome built by hand. Owners decode the reply through `body()`, so
  // the text is not read a second time.
  std::optional<json::Value> document;
  tavrin::commands::ReplyBody body() const { return {raw, document ? &*document : nullptr}; }
  // The document is a reading of `raw`, so two outcomes with the same text
  // are the same outcome.
  friend bool operator==(const ReplyOk& a, const ReplyOk& b) { return a.type_id == b.type_id && a.raw == b.raw; }
};
struct TimedOut {
  friend bool operator==(const TimedOut&, const TimedOut&) = default;
};
struct Unavailable {
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};
using CommandReply = std::variant<ReplyOk, TimedOut, Unavailable>;

struct CommandOutcome {
  CommandReply reply;
  std::string_view verb;
  std::uint64_t ticket = 0;
};

struct PendingCommand {
  std::string_view verb;
  tavrin::ReplyMatcher matcher;
  std::uint64_t ticket = 0;
  std::int64_t deadline = 0;  // Unix milliseconds
};

// A frame kept for re-sending, with what ties it to its subscription.
struct RetainedFrame {
  tavrin::Frame frame;
  std::uint64_t ticket = 0;           // the subscribe command's
  std::string key;                    // what the subscription follows
  std::string subscription_id;        // empty until the service accepts it
  // What claims the service's answer to a copy of the frame (the command's
  // own matcher: a copy sent again carries the same correlation id), and
  // how long a copy waits for it.
  tavrin::ReplyMatcher matcher;
  std::uint64_t timeout_ms = 0;
  // While the copy last sent waits for its answer: when it stops waiting.
  std::optional<std::int64_t> answer_due;
};

// The service's answer to a copy of a kept subscription frame, told once
// per copy sent: accepted, refused, or no answer by the copy's time-out.
struct SubscriptionAnswer {
  enum class Kind : std::uint8_t { Accepted, Refused, Unanswered };
  std::uint64_t ticket = 0;  // the subscribe command's
  Kind kind = Kind::Accepted;
  friend bool operator==(const SubscriptionAnswer&, const SubscriptionAnswer&) = default;
};

class PendingCommands {
 public:
  // Waits for the command's reply until now + its time-out.
  void push(std::uint64_t ticket, tavrin::Command command, std::uint64_t now);
  // Offers one inbound frame to the waiting commands, oldest first; the
  // first matcher that claims it ends its command with `Ok`. Answers the
  // ticket of the command it answered, if any.
  std::optional<std::uint64_t> complete(std::string_view type, std::string_view body);
  // The same for a reply frame read once (`body` is its text, kept as the
  // outcome's raw body): every matcher is asked with that one reading, and
  // the command it answers takes the reading's document with its outcome
  // (moved out of `reply`).
  std::optional<std::uint64_t> complete(tavrin::commands::ReplyFrame& reply, std::string_view body);
  // Every command whose deadline is at or before `now` ends `TimedOut`, in
  // list order; then every kept frame whose copy waits for its answer past
  // its time-out is told `Unanswered`, in kept order.
  void expire(std::uint64_t now);
  std::optional<std::int64_t> next_deadline() const;
  // When the first kept frame's copy stops waiting for its answer; none
  // while no copy waits.
  std::optional<std::int64_t> next_answer_deadline() const;
  void push_outcome(CommandOutcome outcome);
  // The outcomes decided so far, all at once.
  std::vector<CommandOutcome> take_outcomes();
  const std::vector<CommandOutcome>& outcomes() const { return outcomes_; }
  const std::vector<PendingCommand>& in_flight() const { return in_flight_; }

  // Keeps a copy of a subscription's frame under `key`; a frame already
  // kept under the same key is replaced in place. With a matcher, the copy
  // just sent waits for its answer until now + `timeout_ms`.
  void retain(std::uint64_t ticket, tavrin::Frame frame, std::string key, tavrin::ReplyMatcher matcher = {},
              std::uint64_t timeout_ms = 0, std::uint64_t now = 0);
  // Every kept frame was just sent again: each (with a matcher) waits for
  // the answer to that copy until now + its time-out.
  void await_answers(std::uint64_t now);
  // The connection ended: no copy sent on it is answered any more.
  void forget_answers();
  // A subscribe reply, read once: when it answers the command of `ticket`
  // (its first copy) or, with no ticket, the copy of a kept frame that
  // waits for it, the answer is told and that copy waits no more. Answers
  // the ticket of the kept frame it answered, if any.
  std::optional<std::uint64_t> answer_kept(std::optional<std::uint64_t> ticket,
                                           const tavrin::commands::ReplyFrame& reply, std::string_view body);
  // The answers told so far, all at once.
  std::vector<SubscriptionAnswer> take_answers() { return std::exchange(answers_, {}); }
  // The service accepted the subscription of `ticket` under this id.
  void bind_subscription(std::uint64_t ticket, std::string_view subscription_id);
  // The subscription of `ticket` was refused: its frame is dropped.
  void release_ticket(std::uint64_t ticket);
  // The subscription ended: every frame bound to the id is dropped.
  void release_subscription(std::string_view subscription_id);
  const std::vector<RetainedFrame>& retained() const { return retained_; }

 private:
  std::vector<PendingCommand> in_flight_;
  std::vector<CommandOutcome> outcomes_;
  std::vector<RetainedFrame> retained_;
  std::vector<SubscriptionAnswer> answers_;
};

// Small stable handles for texts, in two key spaces (names and keys) that
// share one counter. Handles start at 1 and are never reused.
//
// Each text is stored once, in handle order; the lookup is an open-address
// table of (hash, handle) slots beside it, so interning a new text costs no
// node allocation and a growth rehashes from the kept hashes without
// reading a text. A probe compares a text only when its full hash matches.
class NameTable {
 public:
  std::optional<std::uint64_t> lookup(std::string_view name) const;
  std::uint64_t intern(std::string_view name);
  std::uint64_t intern_key(std::string_view key);
  // A name with its hash, for a caller that walks a long list: it makes one
  // some places ahead, warms its slot (`warm`) and interns it when it gets
  // there, so the table's memory is in by then. Only `hashed` makes one, so
  // the hash always is the text's.
  class Hashed {
   public:
    Hashed() = default;
    std::string_view text() const { return text_; }

   private:
    friend class NameTable;
    Hashed(std::string_view text, std::uint64_t hash) : text_(text), hash_(hash) {}
    std::string_view text_;
    std::uint64_t hash_ = 0;
  };
  // The view is kept: the text must outlive the `Hashed`.
  static Hashed hashed(std::string_view name);
  void warm(const Hashed& name) const;
  std::uint64_t intern(const Hashed& name);
  // The text interned as a name under `handle`; nothing for 0, a key's
  // handle or one not handed out.
  const std::string* name_of(std::uint64_t handle) const;
  // Room for `count` more texts without a rehash (a caller about to intern
  // a long list).
  void reserve(std::size_t count);
  // How many handles were handed out (the greatest handle).
  std::size_t size() const { return texts_.size(); }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint64_t handle = 0;  // 0: empty
  };
  std::uint64_t find(std::string_view text, bool key, std::uint64_t hash) const;
  std::uint64_t add(std::string_view text, bool key, std::uint64_t hash);
  void grow(std::size_t slots);

  std::vector<std::string> texts_;  // by handle - 1
  std::vector<bool> keys_;          // by handle - 1: interned with `intern_key`
  std::vector<Slot> slots_;         // a power of two long, at most 3/4 full
};

}  // namespace kernel
