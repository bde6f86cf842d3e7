#pragma once
// The wire pane model: everything the signals and subscriptions pane knows
// about the wire service, in one plain record.
//
// `WireModel` holds the last schedule listing, short notices, the ids whose
// cancel or publish-now is in flight, the choices the create form offers and
// the next-fire texts, and the traffic towards the service: intents queued
// by the user and requests sent but not answered. `adapter::run` (adapter)
// moves that traffic through `wire::WireService` once per wake and folds the
// answers back. Every change raises `revision` and the revision of its
// aspect, so the pane rebuilds only what moved; setters compare first, a
// listing always counts as a change.
//
// Also here: how a listed schedule becomes one line of the list (its cells,
// the filter test, the list grid and its column widths).
//
// Threads: the wire slot owns the model on the frame thread; nothing here
// locks or blocks. Never: call the service outside `adapter::run`, or read
// a request's fields (they go to the service unchanged, ids unescaped: the
// live arm's path builder encodes them once).
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "identity-core/principal.hpp"
#include "table/tree.hpp"
#include "wire-pane/records.hpp"
#include "wire/records.hpp"

namespace identity_core {
class Directory;
}

namespace wire_pane {

// A short text for the user. Error notices stay until dismissed;
// informational ones are replaced by the next notice, and one that reports
// on a schedule ("Published now") goes when another schedule is selected:
// over that one's card it would say the wrong one was published.
struct WireNotice {
  std::string text;
  bool error = false;
  std::optional<std::string> about;  // the schedule it reports on, if any
  friend bool operator==(const WireNotice&, const WireNotice&) = default;
};

// What the model asks of the service; each becomes exactly one call.
struct WireIntent {
  struct List {};
  struct Cancel {
    std::string id;
  };
  struct PublishNow {
    std::string id;
  };
  struct CreateSignal {
    wire::NewSignal request;
  };
  struct CreateSubscription {
    wire::NewSubscription request;
  };
  std::variant<List, Cancel, PublishNow, CreateSignal, CreateSubscription> v;
};

enum class PendingKind : std::uint8_t { List = 0, Cancel = 1, PublishNow = 2, CreateSignal = 3, CreateSubscription = 4 };

// A request sent and not yet answered.
struct WirePending {
  wire::JobNumber job = 0;
  PendingKind kind = PendingKind::List;
  std::optional<std::string> id;  // Cancel and PublishNow
};

// The text the model shows for a failure: fixed texts per kind, the
// service's own message for Rejected and Refused.
std::string wire_error_text(const wire::WireFailure& failure);

inline constexpr std::size_t kMaxNotices = 4;

// What the list lacks while the service is asked for the listing again: a
// listing that could not be read at all (`unread` 0), or one some of whose
// entries did not read (`unread` of them). One state, replaced by each
// answer and gone with the listing that reads whole: the list's banner
// says it (`listing_gap_text`), never a notice per failed try.
struct ListingGap {
  std::size_t unread = 0;
  bool retrying = false;  // the service asks again by itself
  friend bool operator==(const ListingGap&, const ListingGap&) = default;
};

struct WireModel {
  std::vector<wire::WireSchedule> rows;
  std::vector<WireNotice> notices;  // oldest first, at most four
  std::vector<std::string> in_flight;
  std::vector<ChannelChoice> channel_names;
  std::vector<ViewChoice> views;
  std::map<std::string, std::string> next_fires;  // schedule id -> label
  std::uint64_t revision = 0;
  std::uint64_t rows_revision = 0;
  std::uint64_t connection_revision = 0;
  std::uint64_t notices_revision = 0;
  std::uint64_t in_flight_revision = 0;
  std::uint64_t choices_revision = 0;
  std::uint64_t next_fires_revision = 0;
  // Raised when `listing_gap` or `listed` changes.
  std::uint64_t listing_gap_revision = 0;
  std::optional<ListingGap> listing_gap;
  bool listed = false;  // a listing has landed: an empty list is the service's
  wire::LinkState connection = wire::LinkState::Initial;
  std::deque<WireIntent> intents;
  std::vector<WirePending> pending;
  std::optional<std::string> awaited_id;  // created here, not listed yet
  std::optional<std::string> ready_id;    // created here and now listed; the slot takes it
  bool listing_asked = false;
  bool service_has_work = false;

  // Queues the intent an outcome asks for; false only for show-on-dashboard,
  // which the Wire section routes elsewhere.
  bool apply_outcome(const WireOutcome& outcome);
  void set_channel_names(std::vector<ChannelChoice> names);
  void set_views(std::vector<ViewChoice> list);
  void set_next_fires(std::map<std::string, std::string> labels);
  // The first row with that id.
  const wire::WireSchedule* row(std::string_view id) const;

  // Replaces the rows wholesale; drops in-flight ids no row has any more.
  // The first listing sets `listed`.
  void apply_listing(std::vector<wire::WireSchedule> listing);
  // Replaces what the listing lacks (none: nothing); raises
  // `listing_gap_revision` when it changed.
  void set_listing_gap(std::optional<ListingGap> gap);
  void push_notice(std::string text, bool error, std::optional<std::string> about = std::nullopt);
  void mark_in_flight(const std::string& id);
  bool is_in_flight(std::string_view id) const;
  // Whether the model has something to hand to the service at the next pump.
  bool wants_frame() const { return !intents.empty() || !listing_asked; }
  // Removes the id from the in-flight list; true when it was there.
  bool unmark_in_flight(std::string_view id);
};

// The list's banner for what the listing lacks, in the user's words:
// "The schedules could not be loaded — retrying…" (nothing listed yet),
// "The schedules could not be refreshed — showing the last list,
// retrying…", "2 schedules could not be read — retrying…"; without a retry
// of the service's own, "— use Refresh to try again". None without a gap.
std::optional<std::string> listing_gap_text(const WireModel& model);

// ---- row cells -------------------------------------------------------------

struct OwnerCell {
  identity_core::AvatarKey key;
  std::string name;
  bool has_image = false;
  friend bool operator==(const OwnerCell&, const OwnerCell&) = default;
};

// One line of the list.
struct WireRowCells {
  std::optional<OwnerCell> owner;
  std::string id;
  std::string topic;
  std::string channel;   // the channel's name, else its id
  std::string schedule;  // the trigger's text
  std::string status;    // "Pending", "OK", "Error" or the row's own text
  bool is_signal = false;
  bool is_error = false;
  bool in_flight = false;

  // `filter` arrives trimmed and case-folded; empty matches everything. The
  // topic, channel, schedule and owner's name are searched (folded the same
  // way), never the id or the status.
  bool matches(std::string_view filter) const;
  friend bool operator==(const WireRowCells&, const WireRowCells&) = default;
};

// The status text of a row.
std::string status_text(const wire::ScheduleStatus& status);
// The owner's display text of a directory entry.
std::string person_name(const identity_core::User& user);
// `WireRow::cells`: the row's line with the owner looked up in `directory`
// (none without an id or a directory entry) and its channel's name.
WireRowCells row_cells(const wire::WireSchedule& row, const identity_core::Directory* directory,
                       std::span<const ChannelChoice> channel_names, bool in_flight);
// The cells of the rows of one segment (signals or not) that match the
// prepared filter, in row order.
std::vector<WireRowCells> wire_rows(const WireModel& model, bool signals, const identity_core::Directory* directory,
                                    std::string_view filter);

// ---- the list grid ----------------------------------------------------------

struct ColumnWidths {
  float topic = 130;  // the grid's tree column
  float channel = 130;
  float schedule = 90;
  float status = 80;
  float owner = 190;
  friend bool operator==(const ColumnWidths&, const ColumnWidths&) = default;
};

// The widths for a list side `base` wide (620 is the reference width): the
// first four scale down with it, "Owner" takes the rest and never less than
// its own scaled width.
ColumnWidths column_widths(float base);

// Cell painter keys of the list: the tree column (topic), the status and
// the owner columns.
inline constexpr std::uint16_t kPlainTextPainter = 0;  // the grid's plain text cell
inline constexpr std::uint16_t kTopicPainter = 1;
inline constexpr std::uint16_t kStatusPainter = 16;
inline constexpr std::uint16_t kOwnerPainter = 17;

// The list grid's rows: "id" (hidden, the row key and the tree column's
// source), "Channel", "Schedule", "Status", "Owner", one row per cells
// record in the given order.
std::unique_ptr<table::Tree<WireRowCells>> wire_list_table(std::vector<WireRowCells> cells, const ColumnWidths& widths);

}  // namespace wire_pane
