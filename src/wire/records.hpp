#pragma once
// The records both wire back ends exchange with the wire slot.
//
// The live wire shell and the mock wire fill the same records, so the
// signals pane shows both alike: feeds that can be followed, listed
// schedules, reply events carrying job numbers, and landed items carrying
// fires. Times are milliseconds since 1970-01-01 UTC; texts are owned UTF-8
// and compared byte for byte (no trimming, no case folding).
//
// Every record is a plain value owned by whoever holds it, except a fire's
// document, which is shared read-only across threads and never changed once
// built.
#include <compare>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dataview/spec.hpp"

namespace wire {

// Job numbers count from 1 per back end and are never reused.
using JobNumber = std::uint64_t;

// ---- feeds ------------------------------------------------------------------

// Where a feed publishes. Ordered by channel, then topic, byte by byte.
struct FeedAddress {
  std::string channel;
  std::string topic;

  // FeedAddress { channel: "…", topic: "…" }
  std::string debug() const;

  friend bool operator==(const FeedAddress&, const FeedAddress&) = default;
  friend std::strong_ordering operator<=>(const FeedAddress&, const FeedAddress&) = default;
};

// What makes a schedule publish.
struct Trigger {
  struct Live {
    friend bool operator==(const Live&, const Live&) = default;
  };
  struct Cron {
    std::string expression;
    friend bool operator==(const Cron&, const Cron&) = default;
  };
  struct Once {
    friend bool operator==(const Once&, const Once&) = default;
  };
  struct Other {
    std::string text;
    friend bool operator==(const Other&, const Other&) = default;
  };
  std::variant<Live, Cron, Once, Other> kind;

  friend bool operator==(const Trigger&, const Trigger&) = default;
};

struct ScheduleStatus {
  struct Pending {
    friend bool operator==(const Pending&, const Pending&) = default;
  };
  struct Ok {
    friend bool operator==(const Ok&, const Ok&) = default;
  };
  // The last run failed; the text is its message.
  struct Error {
    std::string text;
    friend bool operator==(const Error&, const Error&) = default;
  };
  // A status the client does not name, as the service gave it.
  struct Other {
    std::string text;
    friend bool operator==(const Other&, const Other&) = default;
  };
  std::variant<Pending, Ok, Error, Other> kind;

  bool is_active() const { return std::holds_alternative<Pending>(kind) || std::holds_alternative<Ok>(kind); }

  friend bool operator==(const ScheduleStatus&, const ScheduleStatus&) = default;
};

// One listed subscription or signal.
struct WireSchedule {
  std::optional<std::int64_t> next_fire;  // absent for live subscriptions and when unknown
  Trigger trigger;
  ScheduleStatus status;
  std::string id;
  FeedAddress feed;
  std::string description;                    // a signal's; empty for a subscription
  std::optional<dataview::DataViewSpec> spec;  // absent for a signal or an unreadable spec
  std::optional<std::uint32_t> owner;          // the owner's user id
  bool is_signal = false;
  bool schedule_only = false;  // the view's data type refuses a live trigger

  friend bool operator==(const WireSchedule&, const WireSchedule&) = default;
};

// ---- fires ------------------------------------------------------------------

// The rows of one published document, a tree or a pivot. The type is the
// data view layer's shared result set (the live arm decodes it from the
// fire's result, the mock arm gets it from the mock data engine); the wire
// only carries it, so it stays incomplete here.
struct FeedDocument;

// One published data document of one fire of a feed. The document is shared,
// never copied or changed: the back end, the slot, the pane and the inspector
// all hold the same one.
struct FeedFire {
  std::shared_ptr<const FeedDocument> document;
  std::string id;
  dataview::DataViewSpec spec;  // the view that produced the document
  std::vector<std::string> notes;
  std::uint64_t fired_at = 0;
};

// Why a feed ended.
struct ClosedReason {
  enum class Kind : std::uint8_t {
    NoSchedule,  // no schedule publishes it any more
    RunFailed,   // its last run failed; `text` says why
    AccessLost,  // the user lost access to its channel
  };
  Kind kind = Kind::NoSchedule;
  std::string text;

  friend bool operator==(const ClosedReason&, const ClosedReason&) = default;
};

// One item of `WireService::take_landed`.
struct LandedItem {
  struct Fire {
    FeedAddress feed;
    FeedFire fire;
  };
  struct Closed {
    FeedAddress feed;
    ClosedReason reason;
  };
  // Following the feed failed.
  struct Refused {
    FeedAddress feed;
    std::string reason;
  };
  std::variant<Fire, Closed, Refused> item;

  const FeedAddress& feed() const;
};

// ---- replies ----------------------------------------------------------------

enum class LinkState : std::uint8_t { Initial, Up, Down };

// Why a request failed.
struct WireFailure {
  enum class Kind : std::uint8_t { NotFound, PermissionDenied, Rejected, Unavailable, Refused, Unsupported };
  Kind kind = Kind::Unavailable;
  std::string text;  // Rejected and Refused only

  static WireFailure not_found() { return {Kind::NotFound, {}}; }
  static WireFailure permission_denied() { return {Kind::PermissionDenied, {}}; }
  static WireFailure rejected(std::string text) { return {Kind::Rejected, std::move(text)}; }
  static WireFailure unavailable() { return {Kind::Unavailable, {}}; }
  static WireFailure refused(std::string text) { return {Kind::Refused, std::move(text)}; }
  static WireFailure unsupported() { return {Kind::Unsupported, {}}; }

  // NotFound, PermissionDenied, Rejected("…"), Unavailable, Refused("…"),
  // Unsupported: the form used in log lines and as the failure text.
  std::string debug() const;

  friend bool operator==(const WireFailure&, const WireFailure&) = default;
};

// One item of `WireService::take_events`.
struct WireEvent {
  // The link to the service is first known or changed.
  struct Connection {
    LinkState state = LinkState::Initial;
    friend bool operator==(const Connection&, const Connection&) = default;
  };
  // The whole listing, in listing order; carries no job number. `unread`
  // counts the service's entries that did not read whole (left out, or a
  // subscription listed without its view); while any did, the live arm
  // asks again by itself in `retry_in_ms`.
  struct Listing {
    std::vector<WireSchedule> schedules;
    std::size_t unread = 0;
    std::optional<std::int64_t> retry_in_ms;
    friend bool operator==(const Listing&, const Listing&) = default;
  };
  // A listing request failed (live arm only): every job waiting on it.
  struct ListingFailed {
    std::string text;
    std::vector<JobNumber> jobs;
    // When the service asks again by itself: in this many milliseconds.
    std::optional<std::int64_t> retry_in_ms;
    friend bool operator==(const ListingFailed&, const ListingFailed&) = default;
  };
  // A cancel or a publish now finished.
  struct JobDone {
    JobNumber job = 0;
    std::expected<void, WireFailure> outcome;
    friend bool operator==(const JobDone&, const JobDone&) = default;
  };
  // A create signal or create subscription finished: the new schedule's id.
  struct Created {
    JobNumber job = 0;
    std::expected<std::string, WireFailure> outcome;
    friend bool operator==(const Created&, const Created&) = default;
  };
  std::variant<Connection, Listing, ListingFailed, JobDone, Created> event;

  friend bool operator==(const WireEvent&, const WireEvent&) = default;
};

// ---- requests ---------------------------------------------------------------

struct NewSignal {
  std::string channel;
  std::string topic;
  std::string description;
  std::string cron;
};

struct NewSubscription {
  std::string channel;
  std::string topic;
  dataview::DataViewSpec spec;
  std::optional<std::string> cron;  // absent: a live subscription
  bool schedule_only = false;       // set by the caller from the view's data type
};

}  // namespace wire
