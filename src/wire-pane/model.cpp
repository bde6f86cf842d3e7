// The wire pane model.
//
// Sections:
//   model     outcomes, setters, listing, notices, in-flight ids
//   adapter   adapter::run and the fold of service events
//   cells     row cells, the filter, the segment's rows
//   grid      column widths and the list grid's rows
#include "wire-pane/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/debug.hpp"
#include "base/overloaded.hpp"
#include "base/log.hpp"
#include "identity-core/directory.hpp"
#include "table/panes.hpp"
#include "text-engine/unicode.hpp"
#include "wire-pane/adapter.hpp"
#include "wire/describe.hpp"

namespace wire_pane {

namespace {
constexpr std::string_view kLogTarget = "wire_pane::model";

using base::Overloaded;
}  // namespace

// The switch has no default, so a compiler with switch warnings on points here when a kind is
// added. NotFound and PermissionDenied get fixed texts, so the service's own wording in
// `failure.text` reaches the user just for Rejected and Refused.
std::string wire_error_text(const wire::WireFailure& failure) {
  using K = wire::WireFailure::Kind;
  switch (failure.kind) {
    case K::NotFound: return "That schedule no longer exists.";
    case K::PermissionDenied: return "You do not have permission to do that.";
    case K::Rejected:
    case K::Refused: return failure.text;
    case K::Unavailable: return "The service is unavailable -- try again in a moment.";
    case K::Unsupported: return "This service does not support that.";
  }
  // Reached when `kind` holds a value outside the enumerators above; without it the function could
  // run off its end with no string to return.
  return "The service is unavailable -- try again in a moment.";
}

// ---------------------------------------------------------------------------
// Model

bool WireModel::apply_outcome(const WireOutcome& outcome) {
  // Actions are not carried out here: they become intents that wait in the queue until
  // `adapter::run` hands them to the service. Queueing does not raise `revision`, so Refresh, for
  // one, changes nothing visible until an answer is folded in.
  return std::visit(Overloaded{
                        [this](const WireOutcome::Selected& o) {
                          // Another schedule chosen: what was said of the
                          // last one's action goes (none chosen, as when
                          // a cancelled row leaves the list, keeps it).
                          if (!o.id) return true;
                          // Three kinds of notice survive: errors, notices about no schedule, and
                          // those about the schedule now chosen. "Published now" about schedule A
                          // stays when A is selected again and goes when B is.
                          const std::size_t n = std::erase_if(notices, [&](const WireNotice& w) {
                            return !w.error && w.about && *w.about != *o.id;
                          });
                          if (n > 0) {
                            ++notices_revision;
                            ++revision;
                          }
                          return true;
                        },
                        [this](const WireOutcome::CancelSchedule& o) {
                          // Marked before the request is even sent, so the row shows as in flight
                          // from the moment the user acts. The mark is lifted by the answer in
                          // `apply_event`, or by a listing that no longer has the row.
                          mark_in_flight(o.id);
                          intents.push_back({WireIntent::Cancel{o.id}});
                          return true;
                        },
                        [this](const WireOutcome::PublishNow& o) {
                          mark_in_flight(o.id);
                          intents.push_back({WireIntent::PublishNow{o.id}});
                          return true;
                        },
                        [this](const WireOutcome::CreateSignal& o) {
                          intents.push_back({WireIntent::CreateSignal{o.request}});
                          return true;
                        },
                        [this](const WireOutcome::CreateSubscription& o) {
                          intents.push_back({WireIntent::CreateSubscription{o.request}});
                          return true;
                        },
                        [](const WireOutcome::ShowOnDashboard&) { return false; },
                        [this](const WireOutcome::DismissNotice& o) {
                          // An index past the end leaves the notices and revisions alone, yet the
                          // outcome still counts as handled.
                          if (o.index < notices.size()) {
                            notices.erase(notices.begin() + static_cast<std::ptrdiff_t>(o.index));
                            ++notices_revision;
                            ++revision;
                          }
                          return true;
                        },
                        [this](const WireOutcome::Refresh&) {
                          intents.push_back({WireIntent::List{}});
                          return true;
                        },
                    },
                    outcome.v);
}

// Comparing first matters because a raised revision tells the pane to rebuild; handing in an equal
// list again costs one comparison. Channel names and views share `choices_revision`, as both feed
// the create form.
void WireModel::set_channel_names(std::vector<ChannelChoice> names) {
  if (names == channel_names) return;
  channel_names = std::move(names);
  ++choices_revision;
  ++revision;
}

void WireModel::set_views(std::vector<ViewChoice> list) {
  if (list == views) return;
  views = std::move(list);
  ++choices_revision;
  ++revision;
}

void WireModel::set_next_fires(std::map<std::string, std::string> labels) {
  if (labels == next_fires) return;
  next_fires = std::move(labels);
  ++next_fires_revision;
  ++revision;
}

// A linear search. The pointer leads into `rows`, so it must not be kept across `apply_listing`,
// which replaces the vector.
const wire::WireSchedule* WireModel::row(std::string_view id) const {
  for (const wire::WireSchedule& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// No comparison with the old rows is made: a listing equal to the last one still raises
// `rows_revision` and `revision`.
void WireModel::apply_listing(std::vector<wire::WireSchedule> listing) {
  rows = std::move(listing);
  if (!listed) {
    listed = true;
    // The gap itself has not changed, but `listing_gap_text` words its banner by `listed`, so the
    // banner has to be built again.
    ++listing_gap_revision;
  }
  // Must follow the replacement of `rows`, since `row` searches the new listing. An id whose row
  // is still listed stays marked until its answer comes; for one dropped here, the later
  // `unmark_in_flight` finds nothing and raises nothing.
  const auto gone = std::erase_if(in_flight, [this](const std::string& id) { return row(id) == nullptr; });
  if (gone > 0) ++in_flight_revision;
  ++rows_revision;
  ++revision;
}

void WireModel::set_listing_gap(std::optional<ListingGap> gap) {
  if (gap == listing_gap) return;
  listing_gap = gap;
  ++listing_gap_revision;
  ++revision;
}

// Unread entries take precedence over `listed`: such a gap comes with a listing that did arrive,
// so the list is shown with a count of what it lacks. A failed listing has `unread` 0 and falls to
// the two wordings below, chosen by whether there is an earlier list to show.
std::optional<std::string> listing_gap_text(const WireModel& m) {
  if (!m.listing_gap) return std::nullopt;
  const ListingGap& g = *m.listing_gap;
  const std::string_view again = g.retrying ? "retrying\u2026" : "use Refresh to try again";
  if (g.unread > 0) {
    return g.unread == 1 ? fmt::format("1 schedule could not be read \u2014 {}", again)
                         : fmt::format("{} schedules could not be read \u2014 {}", g.unread, again);
  }
  if (m.listed) return fmt::format("The schedules could not be refreshed \u2014 showing the last list, {}", again);
  return fmt::format("The schedules could not be loaded \u2014 {}", again);
}

// Informational notices go first, whether the new one is an error or not, so at most one of them
// stands at a time. With four errors standing, a fifth notice of either kind brings the size to
// five and the oldest error is dropped.
void WireModel::push_notice(std::string text, bool error, std::optional<std::string> about) {
  std::erase_if(notices, [](const WireNotice& n) { return !n.error; });
  notices.push_back({std::move(text), error, std::move(about)});
  while (notices.size() > kMaxNotices) notices.erase(notices.begin());
  ++notices_revision;
  ++revision;
}

// Marking an id twice keeps one entry and raises the revisions once.
void WireModel::mark_in_flight(const std::string& id) {
  if (is_in_flight(id)) return;
  in_flight.push_back(id);
  ++in_flight_revision;
  ++revision;
}

bool WireModel::is_in_flight(std::string_view id) const {
  return std::find(in_flight.begin(), in_flight.end(), id) != in_flight.end();
}

bool WireModel::unmark_in_flight(std::string_view id) {
  if (std::erase(in_flight, id) == 0) return false;
  ++in_flight_revision;
  ++revision;
  return true;
}

// ---------------------------------------------------------------------------
// Adapter

namespace adapter {

namespace {

// Removes and returns the pending entry of the job.
std::optional<WirePending> take_pending(WireModel& m, wire::JobNumber job) {
  // Answers carry just a job number; the pending entry is what tells which kind of request it was
  // and which schedule it concerned. Taking the entry out means a second answer for the same job
  // finds nothing and is dropped by the caller.
  const auto it = std::find_if(m.pending.begin(), m.pending.end(), [job](const WirePending& p) { return p.job == job; });
  if (it == m.pending.end()) return std::nullopt;
  WirePending p = std::move(*it);
  m.pending.erase(it);
  return p;
}

// The answer to a creation and the listing that contains the new schedule can arrive in either
// order. If the row is already listed the id is ready at once; otherwise it waits in `awaited_id`
// until a Listing event brings the row.
void note_created(WireModel& m, const std::string& id) {
  if (m.row(id) != nullptr) {
    m.ready_id = id;
  } else {
    m.awaited_id = id;
  }
}

}  // namespace

// Folds one service event into the model. The event is taken by value so that a listing's
// schedules can be moved into `rows` instead of copied. Answers are matched through `pending`, so
// a request must be recorded there before its events are applied.
void apply_event(WireModel& m, wire::WireEvent event) {
  std::visit(Overloaded{
                 [&m](wire::WireEvent::Listing& e) {
                   // One listing settles every outstanding List request, whichever job it answers,
                   // as it replaces the rows wholesale.
                   std::erase_if(m.pending, [](const WirePending& p) { return p.kind == PendingKind::List; });
                   m.apply_listing(std::move(e.schedules));
                   // Left empty when everything was read, so the call below also clears the gap of
                   // an earlier failure.
                   std::optional<ListingGap> gap;
                   if (e.unread > 0) gap = ListingGap{e.unread, e.retry_in_ms.has_value()};
                   m.set_listing_gap(gap);
                   // Has to come after `apply_listing`, because the search must see the new rows.
                   // An id that is still missing keeps waiting for a later listing.
                   if (m.awaited_id && m.row(*m.awaited_id) != nullptr) {
                     m.ready_id = std::move(*m.awaited_id);
                     m.awaited_id.reset();
                   }
                 },
                 [&m](wire::WireEvent::ListingFailed& e) {
                   // Unlike a successful listing, a failure settles just the jobs it names; other
                   // List requests stay pending.
                   std::erase_if(m.pending, [&e](const WirePending& p) {
                     return p.kind == PendingKind::List && std::find(e.jobs.begin(), e.jobs.end(), p.job) != e.jobs.end();
                   });
                   // One state, not a notice per try: each failure replaces
                   // the last, and the listing that reads ends it. Its reason
                   // (the reader's, with the service's type names) is in the
                   // log; the list shows what the user can act on. A live
                   // service asks again by itself; Refresh asks at once.
                   m.set_listing_gap(ListingGap{0, e.retry_in_ms.has_value()});
                 },
                 [&m](wire::WireEvent::JobDone& e) {
                   auto p = take_pending(m, e.job);
                   if (!p) {
                     base::log::debug(kLogTarget, "[wire] an answer for job {} that no request awaits; dropped", e.job);
                     return;
                   }
                   if (p->kind == PendingKind::Cancel || p->kind == PendingKind::PublishNow) {
                     // Done for success and failure alike, so a refused cancel does not leave its
                     // row shown as in flight.
                     if (p->id) m.unmark_in_flight(*p->id);
                     if (e.outcome) {
                       // The rows are not touched here: what the cancel or publish changed shows
                       // up with the next listing. Passing the id as the notice's subject lets a
                       // later selection of another schedule remove it.
                       m.push_notice(p->kind == PendingKind::Cancel ? "Cancelled" : "Published now", false, p->id);
                     } else {
                       m.push_notice(wire_error_text(e.outcome.error()), true);
                     }
                   } else if (!e.outcome) {
                     // For the remaining kinds a failure is reported and a plain success stays
                     // silent.
                     m.push_notice(wire_error_text(e.outcome.error()), true);
                   }
                 },
                 [&m](wire::WireEvent::Created& e) {
                   auto p = take_pending(m, e.job);
                   if (!p) {
                     base::log::debug(kLogTarget, "[wire] a created answer for job {} that no request awaits; dropped",
                                      e.job);
                     return;
                   }
                   if (e.outcome) {
                     // On success the outcome holds the new schedule's id, which becomes the
                     // notice's subject and is then tracked until it is listed.
                     m.push_notice(p->kind == PendingKind::CreateSignal ? "Signal created" : "Subscription created",
                                   false, *e.outcome);
                     note_created(m, *e.outcome);
                   } else {
                     m.push_notice(wire_error_text(e.outcome.error()), true);
                   }
                 },
                 [&m](wire::WireEvent::Connection& e) {
                   if (e.state == m.connection) return;
                   m.connection = e.state;
                   ++m.connection_revision;
                   ++m.revision;
                 },
             },
             event.event);
}

// One turn of the exchange with the service: send what is queued, pump, fold in the events. The
// result tells whether anything visible changed, judged by `revision` alone; sending requests or a
// new `service_has_work` does not count.
bool run(WireModel& m, wire::WireService& service, std::uint64_t now_ms) {
  const std::uint64_t before = m.revision;
  // The first run asks for the listing without waiting for a user action, and at the front of the
  // queue so that it goes out before anything already queued.
  if (!m.listing_asked) {
    m.listing_asked = true;
    m.intents.push_front({WireIntent::List{}});
  }
  while (!m.intents.empty()) {
    WireIntent intent = std::move(m.intents.front());
    m.intents.pop_front();
    std::visit(Overloaded{
                   [&](WireIntent::List&) { m.pending.push_back({service.request_listing(), PendingKind::List, {}}); },
                   [&](WireIntent::Cancel& i) {
                     // Braced initialisers are evaluated left to right, so the call reads `i.id`
                     // before it is moved into the pending entry. Building the entry with an
                     // ordinary function call would lose that guarantee.
                     m.pending.push_back({service.cancel_schedule(i.id), PendingKind::Cancel, std::move(i.id)});
                   },
                   [&](WireIntent::PublishNow& i) {
                     m.pending.push_back({service.publish_now(i.id), PendingKind::PublishNow, std::move(i.id)});
                   },
                   [&](WireIntent::CreateSignal& i) {
                     m.pending.push_back({service.create_signal(i.request), PendingKind::CreateSignal, {}});
                   },
                   [&](WireIntent::CreateSubscription& i) {
                     m.pending.push_back(
                         {service.create_subscription(i.request), PendingKind::CreateSubscription, {}});
                   },
               },
               intent.v);
  }
  // Pumped after the queue is drained, so the requests just sent are recorded in `pending` before
  // any of their answers are looked up.
  service.pump(now_ms);
  for (wire::WireEvent& e : service.take_events()) apply_event(m, std::move(e));
  // Read last, so it reflects the service after this turn's requests and events.
  m.service_has_work = service.has_pending();
  return m.revision != before;
}

}  // namespace adapter

// ---------------------------------------------------------------------------
// Cells

std::string status_text(const wire::ScheduleStatus& status) {
  return std::visit(Overloaded{
                        [](const wire::ScheduleStatus::Pending&) { return std::string("Pending"); },
                        [](const wire::ScheduleStatus::Ok&) { return std::string("OK"); },
                        [](const wire::ScheduleStatus::Error&) { return std::string("Error"); },
                        [](const wire::ScheduleStatus::Other& o) { return o.text; },
                    },
                    status.kind);
}

std::string person_name(const identity_core::User& user) {
  return identity_core::first_nonblank(user.display, user.name, user.principal.text);
}

// Turns ids into what the user reads. A channel without a known name shows its id; the owner stays
// empty if the row has no owner id, no directory was given, or the directory does not know the id.
WireRowCells row_cells(const wire::WireSchedule& row, const identity_core::Directory* directory,
                       std::span<const ChannelChoice> channel_names, bool in_flight) {
  WireRowCells c;
  c.id = row.id;
  c.topic = row.feed.topic;
  const auto named = std::find_if(channel_names.begin(), channel_names.end(),
                                  [&row](const ChannelChoice& ch) { return ch.id == row.feed.channel; });
  c.channel = named != channel_names.end() ? named->name : row.feed.channel;
  c.schedule = wire::describe::trigger_text(row.trigger);
  c.status = status_text(row.status);
  if (row.owner && directory != nullptr) {
    if (auto user = directory->by_id(identity_core::UserId{*row.owner})) {
      c.owner = OwnerCell{identity_core::AvatarKey::of(user->principal), person_name(*user),
                          user->photo == identity_core::PhotoState::Present};
    }
  }
  c.is_signal = row.is_signal;
  // Taken from the status kind and not from the text, so a status of the Other kind whose text
  // happens to be "Error" is not flagged.
  c.is_error = std::holds_alternative<wire::ScheduleStatus::Error>(row.status.kind);
  c.in_flight = in_flight;
  return c;
}

bool WireRowCells::matches(std::string_view filter) const {
  if (filter.empty()) return true;
  // Just the cell's text is folded here, so the caller must have folded the filter: "news" finds
  // "Daily News", while "News" would not.
  const auto has = [filter](std::string_view text) {
    return text_engine::fold_case(text).find(filter) != std::string::npos;
  };
  return has(topic) || has(channel) || has(schedule) || (owner && has(owner->name));
}

// The filter is tested on finished cells, so it sees the channel's name and the owner's name as
// displayed, not the ids in the listing. The segment number follows `is_signal`: 1 for signals, 0
// for the others.
std::vector<WireRowCells> wire_rows(const WireModel& model, bool signals, const identity_core::Directory* directory,
                                    std::string_view filter) {
  return table::wire_grid_rows<wire::WireSchedule, WireRowCells>(
      model.rows, signals ? 1 : 0, [](const wire::WireSchedule& r) { return r.is_signal; }, model.in_flight,
      [&](const wire::WireSchedule& r, bool in_flight) { return row_cells(r, directory, model.channel_names, in_flight); },
      [filter](const WireRowCells& c) { return c.matches(filter); });
}

// ---------------------------------------------------------------------------
// Grid

ColumnWidths column_widths(float base) {
  // Worked example for a base of 700: the factor is about 1.129, giving 146, 146, 101 and 90 for
  // the first four and 214 for the owner. These add up to 697, so the 3 lost to rounding down go
  // to the owner, which ends at 217 and fills the width exactly.
  const float b = base / 620.0f;
  const auto scaled = [b](float w) { return std::floor(w * b); };
  ColumnWidths w;
  w.topic = scaled(130);
  w.channel = scaled(130);
  w.schedule = scaled(90);
  w.status = scaled(80);
  const float owner = scaled(190);
  w.owner = std::max(base - (w.topic + w.channel + w.schedule + w.status + owner), 0.0f) + owner;
  return w;
}

namespace {

// Takes a pointer to a string member, so one helper serves the columns that show a plain string of
// the record. The pointer is captured by value and outlives this call inside `value_of`.
table::TreeColumn<WireRowCells> text_column(std::string title, float width, std::uint16_t painter,
                                            std::string WireRowCells::* field) {
  table::TreeColumn<WireRowCells> c;
  c.title = std::move(title);
  c.width = width;
  c.painter = painter;
  c.value_of = [field](const WireRowCells& r) { return table::CellValue::text(r.*field); };
  return c;
}

}  // namespace

std::unique_ptr<table::Tree<WireRowCells>> wire_list_table(std::vector<WireRowCells> cells, const ColumnWidths& widths) {
  auto tree = std::make_unique<table::Tree<WireRowCells>>();
  // The grid's tree column shows a leaf's first value: the id is the row's
  // key (selection follows it) and feeds the topic painter, never shown.
  tree->value_columns.push_back(text_column("id", 110, kPlainTextPainter, &WireRowCells::id));
  // Marks the id column through `front()`, so it must run while that column is the first; the
  // visible ones are appended after it. `widths.topic` is not used in this function, as the topic
  // is drawn in the tree column and not in a value column.
  tree->value_columns.front().hidden = true;
  tree->value_columns.push_back(text_column("Channel", widths.channel, kPlainTextPainter, &WireRowCells::channel));
  tree->value_columns.push_back(text_column("Schedule", widths.schedule, kPlainTextPainter, &WireRowCells::schedule));
  tree->value_columns.push_back(text_column("Status", widths.status, kStatusPainter, &WireRowCells::status));
  // Built by hand because the owner is optional and its name sits one level deeper, which
  // `text_column` cannot reach. A row without an owner yields an empty text.
  table::TreeColumn<WireRowCells> owner;
  owner.title = "Owner";
  owner.width = widths.owner;
  owner.painter = kOwnerPainter;
  owner.value_of = [](const WireRowCells& r) { return table::CellValue::text(r.owner ? r.owner->name : std::string()); };
  tree->value_columns.push_back(std::move(owner));
  for (WireRowCells& c : cells) tree->push_row(0, std::move(c));
  return tree;
}

}  // namespace wire_pane
