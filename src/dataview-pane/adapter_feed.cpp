// The adapter's feed path, the configure dialog's Submit, new specifications
// with empty data, and the configure dialog's requests.
//
// Sections: feed items; submit; reset and replace; dialog requests.
#include <algorithm>
#include <limits>

#include "dataview-pane/adapter.hpp"
#include "dataview/spec_change.hpp"
#include "fmt/format.h"

namespace dataview_pane {

// ---- feed items --------------------------------------------------------------

bool DataViewAdapter::apply_feed_item(FeedItem item) {
  // Checked before anything is written, so an item that lands for another feed, or while none is
  // followed, leaves the adapter untouched.
  if (!feed || item.address != feed->address) return false;
  if (auto* u = std::get_if<FeedItem::Unavailable>(&item.kind)) {
    feed->outcome = FeedAttachment::Outcome::Unavailable;
    feed->outcome_text = std::move(u->message);
    refresh_status();
    return true;
  }
  if (auto* e = std::get_if<FeedItem::Ended>(&item.kind)) {
    feed->outcome = FeedAttachment::Outcome::Ended;
    feed->outcome_text = std::move(e->reason);
    refresh_status();
    return true;
  }
  auto& fired = std::get<FeedItem::Fired>(item.kind);
  // Compared with the latest id alone: after events a and b, a second b is dropped, while a coming
  // back counts as a new landing.
  if (feed->last_event_id && *feed->last_event_id == fired.event_id) return false;
  feed->previous_event_id = std::move(feed->last_event_id);
  feed->last_event_id = fired.event_id;
  feed->outcome = FeedAttachment::Outcome::Fired;
  feed->outcome_text.reset();
  // Stops at the maximum instead of wrapping to 0, which would bring back the first-event case
  // further down.
  if (feed->events_landed < std::numeric_limits<std::uint32_t>::max()) ++feed->events_landed;
  // The feed's number wins; without one the count just raised stands in, so the third landing
  // shows 3.
  feed->event_number = fired.event_number != 0 ? fired.event_number : feed->events_landed;
  if (fired.fired_at != 0) feed->last_run_ms = fired.fired_at;
  // A Submit held by `apply_submit` is folded in here, once, now that a feed specification exists
  // to derive it from. Showing changes and the expand level stay with the card, not with the held
  // specification.
  if (feed->held_spec) {
    DataViewSpec held = std::move(*feed->held_spec);
    feed->held_spec.reset();
    dataview::Presentation p = dataview::feed::derive_presentation(fired.spec, held);
    p.show_changes = feed->presentation.show_changes;
    p.expand_to = feed->presentation.expand_to;
    feed->presentation = std::move(p);
    ++generation;
  }
  // Computed before `fired.spec` is moved away. `feed->spec` keeps the feed's own specification
  // without the card's presentation, because later Submits are derived against it; `spec` gets the
  // combined one.
  DataViewSpec effective = dataview::feed::apply_presentation(feed->presentation, fired.spec);
  feed->spec = std::move(fired.spec);
  view_name = effective.name;
  spec = effective;
  // Installed here rather than through `set_data`, which would retire the
  // data the change view compares against.
  if (previous_data) retired.push_back(std::move(previous_data));
  previous_data.reset();
  if (data) {
    // The count already includes this event. At 1 the rows on hand predate the feed's first event
    // and are retired; at 2 the rows of event 1 become the base for comparison.
    if (feed->events_landed >= 2) {
      previous_data = std::move(data->first);
    } else {
      retired.push_back(std::move(data->first));
    }
  }
  data = std::make_pair(std::move(fired.data), std::move(effective));
  messages = std::move(fired.messages);
  errors.clear();
  warnings.clear();
  shown_sort_ids.clear();
  ++live_updates;
  feed_text = fmt::format("feed event #{} landed (epoch held)", feed->events_landed);
  refresh_status();
  return true;
}

// ---- submit ------------------------------------------------------------------

SubmitOutcome DataViewAdapter::apply_submit(DataViewSpec s) {
  // On a feed card no branch here calls `submit()`. Before the first event the specification is
  // held, and another Submit in that time replaces it.
  if (feed) {
    if (!feed->spec) {
      feed->held_spec = std::move(s);
      feed_text = "submit: held \xe2\x80\x94 folds into the card when the feed's first event lands";
      refresh_status();
      return SubmitOutcome::Local;
    }
    dataview::Presentation p = dataview::feed::derive_presentation(*feed->spec, s);
    p.show_changes = feed->presentation.show_changes;
    p.expand_to = feed->presentation.expand_to;
    adapter::apply_feed(*this, std::move(p));
    feed_text = "submit: presentation \xe2\x80\x94 folded over the feed's spec, no round trip";
    return SubmitOutcome::Local;
  }
  // Read before the header sorts are cleared and `spec` is overwritten, since the new
  // specification is compared with the one in effect. Without a current one the change counts as
  // structural, so a first Submit asks the service.
  const std::optional<DataViewSpec> current = resolved_spec();
  const auto change = current ? dataview::SpecChange::classify(*current, s) : dataview::SpecChange::Structural;
  const bool had_sorts = !header_sorts.entries.empty();
  header_sorts.clear();
  spec = std::move(s);
  ++generation;
  switch (change) {
    case dataview::SpecChange::Unchanged:
      feed_text = had_sorts ? "submit: unchanged \xe2\x80\x94 the sort deviation folded into the document"
                            : "submit: unchanged \xe2\x80\x94 nothing to do";
      shown_sort_ids.clear();
      refresh_status();
      return SubmitOutcome::Unchanged;
    case dataview::SpecChange::Cosmetic:
      feed_text = "submit: cosmetic \xe2\x80\x94 re-derived locally, no round trip";
      view_name = spec->name;
      // The loaded rows stay, but their paired specification must follow, because `dialog_request`
      // reads local field values through that pair.
      if (data) data->second = *spec;
      shown_sort_ids.clear();
      refresh_status();
      return SubmitOutcome::Local;
    default:
      feed_text = "submit: structural \xe2\x80\x94 resubmitted";
      submit();
      return SubmitOutcome::Resubmitted;
  }
}

// ---- reset and replace -------------------------------------------------------

void DataViewAdapter::reset_to_spec(DataViewSpec s) {
  header_sorts.clear();
  cancel_requests();
  detach_feed();
  errors.clear();
  warnings.clear();
  messages.clear();
  // The kind of empty rows matters, as the build picks tree or pivot from the data, not from the
  // specification: one column grouping gives an empty pivot, none an empty tree.
  dataview::Rows empty = s.column_groupings.empty() ? dataview::Rows(dataview::TreeRows{})
                                                    : dataview::Rows(dataview::PivotRows{});
  ++live_updates;
  view_name = s.name;
  set_data(std::make_shared<const dataview::Rows>(std::move(empty)), s);
  spec = std::move(s);
  ++generation;
  refresh_status();
}

// Swaps the specification and marks it by a new generation; data, header sorts, running requests
// and status stay untouched.
void DataViewAdapter::replace_spec(DataViewSpec s) {
  spec = std::move(s);
  ++generation;
}

// ---- dialog requests ---------------------------------------------------------

void DataViewAdapter::cancel_preview() {
  // The old preview specification tells whether a preview was asked for, so a repeated call queues
  // no second Cancel. With the ticket gone, a late preview answer matches nothing.
  std::optional<DataViewSpec> had = std::move(preview_spec);
  preview_spec.reset();
  preview_ticket.reset();
  if (had) requests.push_back({HubRequest::Cancel{preview_key}});
  preview_busy = false;
}

// Asks that loaded data can answer push an event at once; the others leave a ticket or a flag to
// match the later answer. A newer ask for properties, roles, defaults, values or a preview
// overwrites the older ticket.
void DataViewAdapter::dialog_request(DialogRequest request) {
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, DialogRequest::CancelAll>) {
          // `types_ticket` is kept, so a later AskTypes joins the request under way. Only the
          // preview sends a Cancel to the hub; the other tickets are just forgotten.
          dialog_wants_types = false;
          dialog_wants_fields = false;
          properties_ticket.reset();
          roles_ticket.reset();
          defaults_pending.reset();
          values_pending.reset();
          cancel_preview();
          events.clear();
        } else if constexpr (std::is_same_v<R, DialogRequest::AskTypes>) {
          if (!types.empty()) {
            events.push_back({AdapterEvent::Types{types}});
            return;
          }
          dialog_wants_types = true;
          if (!types_ticket) types_ticket = request_types();
        } else if constexpr (std::is_same_v<R, DialogRequest::AskProperties>) {
          const Ticket t = next_ticket();
          requests.push_back({HubRequest::Properties{std::move(r.data_type), t}});
          properties_ticket = t;
        } else if constexpr (std::is_same_v<R, DialogRequest::AskFields>) {
          // A cached entry without fields is still an answer, whereas an empty type list above
          // counts as not loaded.
          for (const auto& [type, fields] : field_cache) {
            if (type == r.data_type) {
              dialog_wants_fields = false;
              events.push_back({AdapterEvent::Fields{type, fields}});
              return;
            }
          }
          dialog_wants_fields = true;
          ensure_fields(r.data_type);
        } else if constexpr (std::is_same_v<R, DialogRequest::AskRoles>) {
          roles_ticket = request_roles(std::move(r.data_type));
        } else if constexpr (std::is_same_v<R, DialogRequest::AskDefaults>) {
          // The flag is not part of the hub's request; it waits in `defaults_pending` with the
          // ticket.
          const Ticket t = request_defaults(std::move(r.data_type), r.role);
          defaults_pending = DefaultsPending{std::move(r.role), t, r.flag};
        } else if constexpr (std::is_same_v<R, DialogRequest::Preview>) {
          const Ticket t = next_ticket();
          // The request gets a copy, since `preview_spec` is kept to go back with the answer.
          requests.push_back({HubRequest::Data{preview_key, std::make_unique<DataViewSpec>(r.spec), t}});
          preview_spec = std::move(r.spec);
          preview_ticket = t;
          preview_busy = true;
        } else if constexpr (std::is_same_v<R, DialogRequest::AskLocalValues>) {
          // Goes out even when no rows are loaded, then empty, so the dialog gets an answer either
          // way.
          std::vector<std::string> values;
          if (data && data->first) {
            if (const auto* tree = std::get_if<dataview::TreeRows>(data->first.get())) {
              values = dataview::FieldValues::from_tree(data->second, *tree, r.field_id).values;
            } else if (const auto* pivot = std::get_if<dataview::PivotRows>(data->first.get())) {
              values = dataview::FieldValues::from_pivot(data->second, *pivot, r.field_id).values;
            }
          }
          events.push_back({AdapterEvent::LocalValues{std::move(r.field_id), std::move(values)}});
        } else {
          const Ticket t = next_ticket();
          values_pending = std::make_pair(r.field_id, t);
          requests.push_back(
              {HubRequest::Values{std::move(r.field_id), std::make_unique<DataViewSpec>(std::move(r.spec)), t}});
        }
      },
      request.kind);
}

}  // namespace dataview_pane
