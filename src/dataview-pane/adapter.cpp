/*
 * Turns user actions, hub replies and lane results for one view into queued requests, dialog
 * events and a status snapshot. Requests are only queued here, and an answer is accepted when its
 * ticket equals the one held for that kind of request, so answers to replaced requests are
 * refused. Header sorts are kept apart from the spec and laid over it when it is sent or shown.
 * The view either runs its own request or follows a feed, and switching detaches the old feed
 * first. request_state reads busy and feed state from the status that refresh_status last built,
 * so changes to them show after that call.
 */
#include "dataview-pane/adapter.hpp"

#include <algorithm>
#include <limits>

#include "fmt/format.h"
#include "table/panes.hpp"

namespace dataview_pane {

namespace {

std::vector<dataview::SortOverride> overrides_of(const dataview::SortDeviations& sorts) {
  std::vector<dataview::SortOverride> out;
  out.reserve(sorts.entries.size());
  for (const auto& s : sorts.entries) out.push_back({s.id, s.order, s.priority});
  return out;
}

// Puts the separator between parts and not after the last; an empty list gives an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

// The suffix keeps preview and view apart: "pnl" gives "pnl#preview".
std::string preview_key_for(std::string_view view_key) { return std::string(view_key) + "#preview"; }

// preview_key is built from view_key and not from key, which has been moved from by then. This
// needs view_key to be declared before preview_key in the class.
DataViewAdapter::DataViewAdapter(std::string key) : view_key(std::move(key)), preview_key(preview_key_for(view_key)) {}

// Lays the header sorts over a copy, so the stored spec stays as it was set.
std::optional<DataViewSpec> DataViewAdapter::resolved_spec() const {
  if (!spec) return std::nullopt;
  return dataview::with_sort_overrides(*spec, overrides_of(header_sorts)).first;
}

// Returns the second half of the same result, the ids that matched the spec, which can be fewer
// than the entries in header_sorts.
std::vector<std::string> DataViewAdapter::applied_sort_ids() const {
  if (!spec) return {};
  return dataview::with_sort_overrides(*spec, overrides_of(header_sorts)).second;
}

// Queues the spec with the header sorts folded in and makes it the request whose answers count.
// Without a spec it does nothing.
void DataViewAdapter::submit() {
  if (!spec) return;
  auto [sorted, matched] = dataview::with_sort_overrides(*spec, overrides_of(header_sorts));
  // Drops overrides that found no match in this spec, so they cannot take effect on a later one.
  // With sorts on a and x and only a matched, x goes.
  std::erase_if(header_sorts.entries, [&](const dataview::SortDeviation& s) {
    return std::find(matched.begin(), matched.end(), s.id) == matched.end();
  });
  ++submit_epoch;
  const Ticket ticket = next_ticket();
  // The name has to be read before sorted is moved into the request on the next line.
  view_name = sorted.name;
  requests.push_back({HubRequest::Data{view_key, std::make_unique<DataViewSpec>(std::move(sorted)), ticket}});
  // Replacing the ticket makes apply_lane_event refuse results of the earlier submit. The epoch is
  // stored beside it so a result is stamped with the submit it answers.
  data_ticket = ticket;
  data_epoch = submit_epoch;
  busy = true;
  live_update_count = 0;
  refresh_status();
}

// Replaces the view's spec with one of its own. The header sorts were made against the old spec,
// so they are cleared before submit could fold them in.
void DataViewAdapter::set_spec(DataViewSpec s) {
  detach_feed();
  spec = std::move(s);
  ++generation;
  header_sorts.clear();
  submit();
}

// Leaves the feed but keeps the spec last derived from it, which is then submitted as the view's
// own request. Without a spec only the status changes.
void DataViewAdapter::own_request() {
  if (!feed) return;
  detach_feed();
  header_sorts.clear();
  feed_text = "feed: detached -- the view is this card's own request now";
  ++generation;
  if (spec) {
    submit();
  } else {
    refresh_status();
  }
}

// Cancels the view's own request first so its late results cannot land on the feed view. The spec
// and rows already held are left in place.
void DataViewAdapter::follow_feed(FeedAddress address, dataview::Presentation presentation) {
  cancel_requests();
  detach_feed();
  header_sorts.clear();
  errors.clear();
  warnings.clear();
  messages.clear();
  shown_sort_ids.clear();
  feed_text = fmt::format("feed: following {} \xc2\xb7 {}", address.channel, address.topic);
  // The request takes a copy of the address, since the attachment takes the original by move just
  // below.
  feed_requests.push_back({FeedRequest::Kind::Follow, address});
  FeedAttachment a;
  a.address = std::move(address);
  a.presentation = std::move(presentation);
  feed = std::move(a);
  ++generation;
  refresh_status();
}

// Gives up the feed and settles the queue so that the follower's requests stay balanced.
void DataViewAdapter::detach_feed() {
  if (!feed) return;
  FeedAttachment a = std::move(*feed);
  feed.reset();
  // Old rows are handed to the retired list instead of being released here.
  if (previous_data) retired.push_back(std::move(previous_data));
  previous_data.reset();
  auto is_follow = [&](const FeedRequest& r) { return r.kind == FeedRequest::Kind::Follow && r.address == a.address; };
  const bool queued = std::any_of(feed_requests.begin(), feed_requests.end(), is_follow);
  std::erase_if(feed_requests, is_follow);
  // A Follow still in the queue was not taken yet, so removing it is enough. If it has already
  // been taken, an Unfollow must go out to undo it.
  if (!queued) feed_requests.push_back({FeedRequest::Kind::Unfollow, a.address});
}

// Installs a new presentation and, once the feed has published a spec, rebuilds the view's spec
// from it. Before that the presentation is just stored.
void adapter::apply_feed(DataViewAdapter& a, dataview::Presentation presentation) {
  if (!a.feed) return;
  a.feed->presentation = std::move(presentation);
  a.feed->held_spec.reset();
  if (a.feed->spec) {
    // The feed's published spec stays as it came: every later presentation
    // is derived against it and laid over it again.
    DataViewSpec derived = dataview::feed::apply_presentation(a.feed->presentation, *a.feed->spec);
    a.view_name = derived.name;
    // The rows on show are paired with the new spec too, so that data and spec agree; this copy
    // must come before derived is moved away.
    if (a.data) a.data->second = derived;
    a.spec = std::move(derived);
  }
  // The presentation now carries the sorting, so leftover header sorts would be laid over it a
  // second time.
  a.header_sorts.clear();
  a.shown_sort_ids.clear();
  ++a.generation;
  a.refresh_status();
}

// An unset value counts as off, so switching off what was never set returns early and leaves
// generation alone.
void DataViewAdapter::set_show_changes(bool on) {
  if (!feed) return;
  const bool current = feed->presentation.show_changes.value_or(false);
  if (current == on) return;
  feed->presentation.show_changes = on;
  ++generation;
  refresh_status();
}

// Asks for a type's fields at most once while they are cached or under way. Asking for type B
// while A is pending replaces the pending ticket, and the answer for A is then refused.
void DataViewAdapter::ensure_fields(const std::string& data_type) {
  for (const auto& [type, fields] : field_cache)
    if (type == data_type) return;
  if (fields_pending && fields_pending->first == data_type) return;
  const Ticket ticket = next_ticket();
  requests.push_back({HubRequest::Fields{data_type, ticket}});
  fields_pending = std::make_pair(data_type, ticket);
}

// The ticket is returned but not stored: apply_reply accepts the answer only if types_ticket holds
// it by then. The roles and defaults requests below work the same way with their own members.
Ticket DataViewAdapter::request_types() {
  const Ticket ticket = next_ticket();
  requests.push_back({HubRequest::Types{ticket}});
  return ticket;
}

Ticket DataViewAdapter::request_roles(std::string data_type) {
  const Ticket ticket = next_ticket();
  requests.push_back({HubRequest::Roles{std::move(data_type), ticket}});
  return ticket;
}

Ticket DataViewAdapter::request_defaults(std::string data_type, std::string role) {
  const Ticket ticket = next_ticket();
  requests.push_back({HubRequest::Defaults{std::move(data_type), std::move(role), ticket}});
  return ticket;
}

// Returns false and changes nothing when no pending request holds the reply's ticket.
bool DataViewAdapter::apply_reply(CatalogueReply reply) {
  const Ticket ticket = reply.request;
  return std::visit(
      [&](auto& answer) -> bool {
        using T = std::decay_t<decltype(answer)>;
        if constexpr (std::is_same_v<T, CatalogueReply::Types>) {
          // An empty optional is unequal to any ticket, so this also refuses a reply when nothing
          // is pending.
          if (types_ticket != ticket) return false;
          types_ticket.reset();
          std::vector<std::string> names;
          for (const auto& t : answer.types) names.push_back(t.name);
          discovery_text = "discovery: " + join(names, ", ");
          types = std::move(answer.types);
          if (dialog_wants_types) {
            dialog_wants_types = false;
            events.push_back({AdapterEvent::Types{types}});
          }
          return true;
        } else if constexpr (std::is_same_v<T, CatalogueReply::Fields>) {
          if (!fields_pending || fields_pending->second != ticket) return false;
          fields_pending.reset();
          if (dialog_wants_fields) {
            dialog_wants_fields = false;
            // The event gets copies because the same answer is moved into the cache below.
            events.push_back({AdapterEvent::Fields{answer.data_type, answer.fields}});
          }
          // Removes the old entry for this type first, so the cache keeps one entry per type. It
          // must run before data_type is moved.
          std::erase_if(field_cache, [&](const auto& e) { return e.first == answer.data_type; });
          field_cache.emplace_back(std::move(answer.data_type), std::move(answer.fields));
          return true;
        } else if constexpr (std::is_same_v<T, CatalogueReply::Properties>) {
          if (properties_ticket != ticket) return false;
          properties_ticket.reset();
          events.push_back({AdapterEvent::Properties{std::move(answer.properties)}});
          return true;
        } else if constexpr (std::is_same_v<T, CatalogueReply::Roles>) {
          if (roles_ticket != ticket) return false;
          roles_ticket.reset();
          events.push_back({AdapterEvent::Roles{std::move(answer.roles)}});
          return true;
        } else if constexpr (std::is_same_v<T, CatalogueReply::Defaults>) {
          if (!defaults_pending || defaults_pending->ticket != ticket) return false;
          DefaultsPending p = std::move(*defaults_pending);
          defaults_pending.reset();
          // The role and flag come from the pending record, since they belong to the request and
          // not to the answer.
          events.push_back({AdapterEvent::Defaults{std::move(p.role), std::move(answer.views), p.flag}});
          return true;
        } else if constexpr (std::is_same_v<T, CatalogueReply::Values>) {
          if (!values_pending || values_pending->second != ticket) return false;
          values_pending.reset();
          events.push_back({AdapterEvent::Values{std::move(answer.field_id), std::move(answer.values)}});
          return true;
        } else {
          // A failure does not say which kind of request it answers, so its ticket is compared
          // with each pending one in turn.
          const std::string& text = answer.message;
          if (properties_ticket == ticket) {
            properties_ticket.reset();
            events.push_back({AdapterEvent::Properties{text}});
          } else if (roles_ticket == ticket) {
            roles_ticket.reset();
            events.push_back({AdapterEvent::Notice{"Load Defaults failed: " + text}});
          } else if (defaults_pending && defaults_pending->ticket == ticket) {
            defaults_pending.reset();
            events.push_back({AdapterEvent::Notice{"Defaults failed: " + text}});
          } else if (values_pending && values_pending->second == ticket) {
            std::string field = std::move(values_pending->first);
            values_pending.reset();
            events.push_back({AdapterEvent::ValuesFailed{std::move(field), text}});
          } else if (fields_pending && fields_pending->second == ticket) {
            // Clearing the pending entry lets ensure_fields ask again. Without a waiting dialog
            // the failure raises no event.
            fields_pending.reset();
            if (dialog_wants_fields) {
              dialog_wants_fields = false;
              events.push_back({AdapterEvent::Notice{"Field discovery failed: " + text}});
            }
          } else if (types_ticket == ticket) {
            types_ticket.reset();
            if (dialog_wants_types) {
              dialog_wants_types = false;
              events.push_back({AdapterEvent::Notice{"Type discovery failed: " + text}});
            }
            discovery_text = "discovery failed: " + text;
          } else {
            return false;
          }
          return true;
        }
      },
      reply.answer);
}

// Withdraws the view's queued requests and forgets their tickets, so answers already on the way
// are refused.
void DataViewAdapter::cancel_requests() {
  bool taken = false;
  if (data_ticket) {
    const Ticket t = *data_ticket;
    // Must look before the queue is emptied below: a data request still waiting there needs no
    // Cancel, while one already taken does. The ticket outlives a successful result, so a view
    // receiving live updates is cancelled too.
    const bool queued = std::any_of(requests.begin(), requests.end(), [&](const HubRequest& r) {
      auto* d = std::get_if<HubRequest::Data>(&r.kind);
      return d && d->ticket == t;
    });
    taken = !queued;
  }
  // Cancels queued earlier are kept, because they concern requests that were already taken.
  std::erase_if(requests, [](const HubRequest& r) { return !std::holds_alternative<HubRequest::Cancel>(r.kind); });
  data_ticket.reset();
  if (taken) requests.push_back({HubRequest::Cancel{view_key}});
  busy = false;
  types_ticket.reset();
  properties_ticket.reset();
  roles_ticket.reset();
  fields_pending.reset();
  defaults_pending.reset();
  values_pending.reset();
  preview_busy = false;
}

// Swaps in new rows with the spec they were made for, and retires both the rows on show and the
// previous ones.
void DataViewAdapter::set_data(dataview::SharedRows rows, DataViewSpec s) {
  if (data) retired.push_back(std::move(data->first));
  if (previous_data) retired.push_back(std::move(previous_data));
  previous_data.reset();
  data = std::make_pair(std::move(rows), std::move(s));
}

// Records a result that has landed. live_updates counts each one, live_update_count those
// announced: the first answer to a submit leaves the latter at 0, and the next push makes it 1 and
// shows "#1".
void DataViewAdapter::apply_live_update(std::vector<std::string> msgs, std::uint64_t epoch,
                                        std::vector<std::string> sort_ids, bool announce) {
  messages = std::move(msgs);
  errors.clear();
  warnings.clear();
  shown_epoch = epoch;
  shown_sort_ids = std::move(sort_ids);
  ++live_updates;
  if (announce) {
    ++live_update_count;
    feed_text = fmt::format("live update #{} applied (same submit, epoch held)", live_update_count);
  }
}

bool DataViewAdapter::has_pending() const {
  return (feed && feed->outcome == FeedAttachment::Outcome::Waiting) || types_ticket || fields_pending || busy ||
         properties_ticket || roles_ticket || defaults_pending || values_pending || preview_busy;
}

// Routes a lane result to the preview or to the view by ticket, the preview being tried first. Any
// other ticket returns false.
bool DataViewAdapter::apply_lane_event(LaneEvent event) {
  if (preview_spec && preview_ticket == event.ticket) {
    preview_busy = false;
    // The event needs its own copy: preview_spec stays for further results, and on failure it is
    // reset before the event is built.
    DataViewSpec copy = *preview_spec;
    if (auto* t = std::get_if<LaneEvent::Tree>(&event.kind)) {
      events.push_back({AdapterEvent::PreviewTree{std::move(t->rows), std::move(copy)}});
    } else if (auto* p = std::get_if<LaneEvent::Pivot>(&event.kind)) {
      events.push_back({AdapterEvent::PreviewPivot{std::move(p->rows), std::move(copy)}});
    } else {
      auto& f = std::get<LaneEvent::Failed>(event.kind);
      std::vector<std::string> texts = std::move(f.errors);
      texts.insert(texts.end(), f.warnings.begin(), f.warnings.end());
      // A failed preview request is over; a result leaves the lane answering.
      preview_spec.reset();
      events.push_back({AdapterEvent::PreviewFailed{join(texts, "; "), std::move(copy)}});
    }
    return true;
  }
  if (!data_ticket || *data_ticket != event.ticket) return false;
  const std::uint64_t epoch = data_epoch;
  // Read before busy is cleared: it tells the first answer to a submit from a later push on the
  // same ticket, and only the push is announced.
  const bool user_started = busy;
  busy = false;
  auto [effective, ids] = spec ? dataview::with_sort_overrides(*spec, overrides_of(header_sorts))
                               : std::make_pair(DataViewSpec{}, std::vector<std::string>{});
  if (auto* failed = std::get_if<LaneEvent::Failed>(&event.kind)) {
    // A failure ends the request, so further events with this ticket are refused. The rows already
    // on show stay, since set_data is not reached.
    data_ticket.reset();
    errors = std::move(failed->errors);
    warnings = std::move(failed->warnings);
    messages = std::move(failed->messages);
  } else {
    // Tree and Pivot are different types with the same two members; this brings them to one pair
    // so the code below is shared.
    auto take = [](auto& k) { return std::make_pair(std::move(k.rows), std::move(k.messages)); };
    auto [rows, msgs] = std::holds_alternative<LaneEvent::Tree>(event.kind)
                            ? take(std::get<LaneEvent::Tree>(event.kind))
                            : take(std::get<LaneEvent::Pivot>(event.kind));
    set_data(std::move(rows), std::move(effective));
    apply_live_update(std::move(msgs), epoch, std::move(ids), !user_started);
  }
  refresh_status();
  return true;
}

// Returns true only on a change. The parameter data hides the member of that name here.
bool DataViewAdapter::set_retrying(bool data, bool catalogue) {
  if (data == data_retrying && catalogue == catalogue_retrying) return false;
  data_retrying = data;
  catalogue_retrying = catalogue;
  return true;
}

void DataViewAdapter::set_sort(dataview::SortDeviation sort) { header_sorts.put(std::move(sort)); }

// Dropping the override is not enough when the spec itself sorts by the field, as the spec's sort
// would show again. In that case an explicit None override is set; otherwise the entry is erased.
void DataViewAdapter::clear_sort(const std::string& field_id) {
  if (spec) {
    for (const auto& f : spec->columns) {
      if (f.id == field_id && f.sort_order && f.sort_order->kind() != dataview::SortOrder::None) {
        set_sort({field_id, dataview::SortOrder(dataview::SortOrder::None), std::nullopt});
        return;
      }
    }
  }
  std::erase_if(header_sorts.entries, [&](const dataview::SortDeviation& s) { return s.id == field_id; });
}

// Steps a column through ascending, descending and cleared. A plain click leaves it as the sole
// sort with priority 1, an additive one keeps the others. It needs data, a field and a spec.
void DataViewAdapter::header_sort(std::string_view key, const std::optional<std::string>& field_id, bool additive) {
  using dataview::SortOrder;
  if (!data || !field_id || !spec) return;
  // Works from a copy with the sorts applied, so the loops below can change header_sorts while
  // reading the columns.
  const DataViewSpec effective = dataview::with_sort_overrides(*spec, overrides_of(header_sorts)).first;
  auto sorted = [](const dataview::FieldSpec& f) { return f.sort_order && f.sort_order->kind() != SortOrder::None; };
  std::optional<SortOrder> current;
  for (const auto& f : effective.columns)
    if (f.id == *field_id) current = f.sort_order;
  enum class Next { Asc, Desc, Clear };
  Next next = Next::Asc;
  if (current && current->kind() == SortOrder::Ascending) next = Next::Desc;
  if (current && (current->kind() == SortOrder::Descending || current->is_other())) next = Next::Clear;
  if (!additive) {
    for (const std::string& id : table::other_sorted_fields(effective.columns, *field_id)) clear_sort(id);
    if (next == Next::Clear) {
      clear_sort(*field_id);
    } else {
      set_sort({*field_id, SortOrder(next == Next::Asc ? SortOrder::Ascending : SortOrder::Descending), 1});
    }
  } else if (next == Next::Asc) {
    std::vector<const dataview::FieldSpec*> others;
    for (const auto& f : effective.columns)
      if (f.id != *field_id && sorted(f)) others.push_back(&f);
    // Orders the existing sorts by priority, those without one last in column order, then
    // renumbers from 1. With a at 3, b unset and c at 1, the result is c 1, a 2, b 3, and the
    // clicked field gets 4.
    std::stable_sort(others.begin(), others.end(), [](const auto* a, const auto* b) {
      const auto ka = a->sort_idx.value_or(std::numeric_limits<std::int32_t>::max());
      const auto kb = b->sort_idx.value_or(std::numeric_limits<std::int32_t>::max());
      if (!a->sort_idx || !b->sort_idx) return a->sort_idx.has_value() && !b->sort_idx.has_value();
      return ka < kb;
    });
    std::int32_t n = 0;
    for (const auto* f : others) {
      // Stops at the largest value, because overflowing a signed integer is undefined.
      n = n < std::numeric_limits<std::int32_t>::max() ? n + 1 : n;
      set_sort({f->id, *f->sort_order, n});
    }
    n = n < std::numeric_limits<std::int32_t>::max() ? n + 1 : n;
    set_sort({*field_id, SortOrder(SortOrder::Ascending), n});
  } else if (next == Next::Desc) {
    set_sort({*field_id, SortOrder(SortOrder::Descending), std::nullopt});
  } else {
    clear_sort(*field_id);
  }
  if (!feed) {
    feed_text = fmt::format("header sort: {} (override; dialog Submit folds it in)", key);
    submit();
  } else if (feed->spec) {
    // A followed view sends no request of its own, so the sort becomes part of the presentation:
    // the difference between the feed's published spec and the spec as now sorted.
    const DataViewSpec mine = dataview::with_sort_overrides(*spec, overrides_of(header_sorts)).first;
    dataview::Presentation p = dataview::feed::derive_presentation(*feed->spec, mine);
    // The presentation is derived from the two specs alone, so these two settings are carried over
    // from the current one.
    p.show_changes = feed->presentation.show_changes;
    p.expand_to = feed->presentation.expand_to;
    adapter::apply_feed(*this, std::move(p));
    feed_text = fmt::format("header sort: {} (folded into the feed card's presentation)", key);
  }
}

// Starts from a fresh status, so values of the feed case cannot linger after a detach, nor the
// other way round.
void DataViewAdapter::refresh_status() {
  AdapterStatus s;
  if (!feed) {
    s.live = data_ticket.has_value();
    s.busy = busy;
    // Refreshing means busy with rows already on show; a first load is busy only.
    s.refreshing = data.has_value() && busy;
    s.counter = live_update_count;
  } else {
    s.live = feed->outcome == FeedAttachment::Outcome::Fired;
    // The first event is the initial result, not an update: 1 landed gives 0 and 3 give 2. The
    // test for 0 keeps the subtraction from going below zero.
    s.counter = feed->events_landed == 0 ? 0 : feed->events_landed - 1;
    FeedStatus f;
    f.last_run_ms = feed->last_run_ms;
    f.kind = static_cast<std::uint8_t>(feed->outcome);
    f.detail = feed->outcome_text;
    f.address = feed->address;
    f.expand_to = feed->presentation.expand_to;
    f.events_landed = feed->events_landed;
    f.event_number = feed->event_number;
    s.feed_status = std::move(f);
    s.show_changes_on = feed->presentation.show_changes.value_or(false);
  }
  status = std::move(s);
}

RequestState DataViewAdapter::request_state() const {
  RequestState r;
  r.feed_status = status.feed_status;
  if (feed) r.source_texts = {feed->address.channel, feed->address.topic};
  // Tests that a level is set, not its value, so level 0 still turns expand_to on.
  if (status.feed_status && status.feed_status->expand_to) {
    r.expand_to = true;
    r.expand_level = *status.feed_status->expand_to;
  }
  r.title = view_name;
  r.errors = errors;
  r.warnings = warnings;
  if (!feed_text.empty()) r.notice = feed_text;
  r.sort_overrides = applied_sort_ids();
  if (data) {
    r.data = data->first;
    r.spec_in_effect = data->second;
  }
  r.prev_data = previous_data;
  r.model_serial = live_updates;
  r.live_pushes = live_update_count;
  r.decorate = status.show_changes_on;
  r.in_flight = status.busy;
  r.refresh_pending = status.refreshing;
  r.following = feed.has_value();
  r.data_retrying = data_retrying;
  r.catalogue_retrying = catalogue_retrying;
  return r;
}

}  // namespace dataview_pane
