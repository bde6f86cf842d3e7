// The data view hub: view check, submission, routing, lanes, feeds.
//
// Sections: conversions; view check and submission; pumps and delivery;
// retiring and forgetting; counters.
#include "dataview-pane/hub.hpp"

#include <algorithm>
#include <limits>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin-dataview/feed_document.hpp"

namespace dataview_pane {

namespace {

constexpr std::string_view kLogTarget = "dataview_pane::hub";

// Saturates instead of truncating: a count of 4294967296 gives 4294967295, where a plain cast
// would give 0.
std::uint32_t capped(std::size_t n) {
  return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(n);
}

// Turns the close reason into display text. Only RunFailed uses the reason's own text, and when
// that is empty the colon is left out too.
std::string ended_text(const wire::ClosedReason& r) {
  switch (r.kind) {
    case wire::ClosedReason::Kind::NoSchedule:
      return "no schedule publishes this feed any more";
    case wire::ClosedReason::Kind::RunFailed:
      return r.text.empty() ? std::string("its last run failed") : "its last run failed: " + r.text;
    case wire::ClosedReason::Kind::AccessLost:
      return "access to its channel was lost";
  }
  return {};
}

}  // namespace

// ---- conversions -------------------------------------------------------------

FeedItem feed_item_of(const wire::LandedItem& item) {
  FeedItem out;
  out.address = item.feed();
  // The alternatives are tested in turn, and the last branch uses std::get, which throws for
  // anything but Refused. A new alternative in LandedItem needs its own branch before it. A fire
  // without a document still becomes a Fired item, with its data and pivot left at their defaults.
  if (const auto* f = std::get_if<wire::LandedItem::Fire>(&item.item)) {
    FeedItem::Fired fired;
    if (f->fire.document) {
      // Shares the document's ownership; the rows are never copied.
      fired.data = dataview::SharedRows(f->fire.document, &f->fire.document->rows);
      fired.pivot = std::holds_alternative<dataview::PivotRows>(f->fire.document->rows);
    }
    fired.event_id = f->fire.id;
    fired.spec = f->fire.spec;
    fired.messages = f->fire.notes;
    fired.fired_at = f->fire.fired_at;
    out.kind = std::move(fired);
  } else if (const auto* c = std::get_if<wire::LandedItem::Closed>(&item.item)) {
    out.kind = FeedItem::Ended{ended_text(c->reason)};
  } else {
    const auto& r = std::get<wire::LandedItem::Refused>(item.item);
    // An empty reason becomes nullopt, so a reader of Unavailable has one form of "no reason
    // given" to handle.
    out.kind = FeedItem::Unavailable{r.reason.empty() ? std::nullopt : std::optional<std::string>(r.reason)};
  }
  return out;
}

// Takes the result by value because its parts are moved into the event. The outcome's type is
// tested before take_rows is called, as that test decides between Pivot and Tree. The request id
// is not carried over; the ticket stands in for it.
LaneEvent lane_event_of(dataview::DataResult result, Ticket ticket) {
  LaneEvent ev;
  ev.ticket = ticket;
  if (auto* f = std::get_if<dataview::DataFailure>(&result.outcome)) {
    ev.kind = LaneEvent::Failed{std::move(f->errors), std::move(result.warnings), std::move(f->error_messages)};
  } else if (std::holds_alternative<dataview::PivotRows>(result.outcome)) {
    ev.kind = LaneEvent::Pivot{std::make_shared<const dataview::Rows>(*result.take_rows()), std::move(result.warnings)};
  } else {
    ev.kind = LaneEvent::Tree{std::make_shared<const dataview::Rows>(*result.take_rows()), std::move(result.warnings)};
  }
  return ev;
}

// ---- view check and submission -----------------------------------------------

bool DataViewHub::claim_view(DataViewAdapter& adapter) {
  // Ownership is a match of ids, not of keys alone: a second adapter with the same key has no id
  // or a different one and is turned away. Ids count up from 1 and are not handed out again when a
  // view is forgotten, so an id from before a key was claimed anew does not match.
  auto it = views_.find(adapter.view_key);
  if (it != views_.end()) return adapter.view_id && *adapter.view_id == it->second;
  ++last_view_id_;
  views_.emplace(adapter.view_key, last_view_id_);
  adapter.view_id = last_view_id_;
  // A view that comes while the catalogue is retried hears of it at once.
  if (retrying_.catalogue) inboxes_[adapter.view_key];
  return true;
}

// Adding past the 32-bit limit starts again from zero: 4294967295 plus 2 leaves 1. Compare values
// for change, not for growth.
void DataViewHub::refuse(std::size_t count) {
  // The counter wraps as a 32-bit value would; the count itself is capped.
  counters_.refused = static_cast<std::uint32_t>(counters_.refused + capped(count));
}

void DataViewHub::submit(DataViewAdapter& adapter, DataViewService& service) {
  // The queue is emptied before the ownership check, so refused requests are dropped, not tried
  // again next frame. The clear is needed because a moved-from vector is only guaranteed to be
  // valid, not empty.
  std::vector<HubRequest> queue = std::move(adapter.requests);
  adapter.requests.clear();
  if (queue.empty()) return;
  if (!claim_view(adapter)) {
    refuse(queue.size());
    base::log::warn(kLogTarget, "dataview hub: view {} is another adapter's -- {} request(s) refused",
                    base::log_safe(adapter.view_key), capped(queue.size()));
    return;
  }
  const std::string& key = adapter.view_key;
  // The route can be stored after the service call returns its id, because answers are only
  // collected later, in pump.
  auto route = [&](dataview::RequestId id, Ticket ticket) { routes_[id] = HubRoute{key, ticket}; };
  // A lane another view holds takes neither data nor a release from this one.
  auto foreign = [&](const std::string& lane) {
    // A lane the hub does not know is not foreign, so the first view to request data on a lane
    // name becomes its owner.
    auto it = lanes_.find(lane);
    return it != lanes_.end() && it->second.owner != key;
  };
  for (auto& request : queue) {
    // Counted before the lane checks, so a request for a foreign lane raises both issued and
    // refused. A queue turned away by claim_view raises only refused.
    ++counters_.issued;
    std::visit(
        [&](auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, HubRequest::Types>) {
            route(service.request_types(), r.ticket);
          } else if constexpr (std::is_same_v<R, HubRequest::Fields>) {
            route(service.request_fields(r.data_type), r.ticket);
          } else if constexpr (std::is_same_v<R, HubRequest::Properties>) {
            route(service.request_properties(r.data_type), r.ticket);
          } else if constexpr (std::is_same_v<R, HubRequest::Roles>) {
            route(service.request_roles(r.data_type), r.ticket);
          } else if constexpr (std::is_same_v<R, HubRequest::Defaults>) {
            route(service.request_defaults(r.data_type, r.role), r.ticket);
          } else if constexpr (std::is_same_v<R, HubRequest::Values>) {
            const dataview::DataSpec empty;
            route(service.request_values(r.spec ? r.spec->data_spec : empty, r.field_id), r.ticket);
          } else if constexpr (std::is_same_v<R, HubRequest::Data>) {
            if (foreign(r.lane)) {
              refuse(1);
              base::log::warn(kLogTarget, "dataview hub: lane {} belongs to another adapter -- submit refused",
                              base::log_safe(r.lane));
              return;
            }
            const dataview::DataViewSpec empty;
            const dataview::RequestId id = service.request_data(r.lane, r.spec ? *r.spec : empty);
            auto it = lanes_.find(r.lane);
            // A lane remembers two requests at most. With requests 5, 6 and 7 sent in turn and
            // none answered, 6 moves 5 to superseded; 7 then removes 5 from lane_of_, makes 6 the
            // superseded one and becomes current. A late answer to 5 is counted as unrouted.
            if (it != lanes_.end()) {
              // A superseded request superseded again is forgotten.
              if (it->second.superseded) lane_of_.erase(it->second.superseded->request);
              it->second.superseded = HubLane::Superseded{it->second.current, it->second.ticket};
              it->second.current = id;
              it->second.ticket = r.ticket;
            } else {
              // Aggregate initialization follows the declaration order in HubLane: superseded,
              // owner, current, ticket. Reordering those fields means changing this line.
              lanes_.emplace(r.lane, HubLane{std::nullopt, key, id, r.ticket});
            }
            lane_of_[id] = r.lane;
          } else {
            if (foreign(r.lane)) {
              refuse(1);
              base::log::warn(kLogTarget, "dataview hub: lane {} belongs to another adapter -- release refused",
                              base::log_safe(r.lane));
              return;
            }
            // The service is told even when the hub holds no such lane. Dropping the lane clears
            // its index entries, so answers that still arrive for it count as unrouted.
            service.cancel(r.lane);
            if (auto it = lanes_.find(r.lane); it != lanes_.end()) drop_lane(it);
          }
        },
        request.kind);
  }
}

void DataViewHub::submit_feeds(DataViewAdapter& adapter, wire::WireService& wire) {
  // Unfollows left by forgotten views go out first. Sent after the loop, one could cancel a follow
  // of the same feed just made here.
  flush_unfollows(wire);
  std::vector<FeedRequest> queue = std::move(adapter.feed_requests);
  adapter.feed_requests.clear();
  if (queue.empty()) return;
  if (!claim_view(adapter)) {
    refuse(queue.size());
    base::log::warn(kLogTarget, "dataview hub: view {} is another adapter's -- {} feed request(s) refused",
                    base::log_safe(adapter.view_key), capped(queue.size()));
    return;
  }
  for (const auto& r : queue) {
    ++counters_.issued;
    if (r.kind == FeedRequest::Kind::Follow) {
      auto& list = subscribers_[r.address];
      // A view is listed once however often it follows, so a single unfollow removes it. The
      // follow itself is passed to the wire service each time.
      if (std::find(list.begin(), list.end(), adapter.view_key) == list.end()) list.push_back(adapter.view_key);
      wire.follow(r.address);
    } else if (unsubscribe(r.address, adapter.view_key)) {
      wire.unfollow(r.address);
    }
  }
}

// False covers both an unknown feed and one that still has subscribers; the wire service should be
// told to unfollow only on true. The entry goes with its last subscriber, so no empty list stays
// behind.
bool DataViewHub::unsubscribe(const wire::FeedAddress& feed, const std::string& view_key) {
  auto it = subscribers_.find(feed);
  if (it == subscribers_.end()) return false;
  std::erase(it->second, view_key);
  if (!it->second.empty()) return false;
  subscribers_.erase(it);
  return true;
}

void DataViewHub::flush_unfollows(wire::WireService& wire) {
  std::vector<wire::FeedAddress> pending = std::move(pending_unfollows_);
  pending_unfollows_.clear();
  for (const auto& feed : pending) {
    ++counters_.issued;
    wire.unfollow(feed);
  }
}

// Erases the index entries first, since they are read from the lane that the last line destroys.
// The iterator and any reference to the lane are invalid afterwards. The service is not told;
// callers that want the request cancelled do that themselves.
void DataViewHub::drop_lane(std::map<std::string, HubLane>::iterator it) {
  lane_of_.erase(it->second.current);
  if (it->second.superseded) lane_of_.erase(it->second.superseded->request);
  lanes_.erase(it);
}

// ---- pumps and delivery ------------------------------------------------------

void DataViewHub::pump(DataViewService& service) {
  // Read before the answers: a retry that has just landed is already gone.
  // A view whose part of it changed gets an inbox, empty or not: hosts
  // deliver only to views with one.
  {
    dataview::Retrying now = service.retrying();
    if (!(now == retrying_)) {
      auto listed = [](const dataview::Retrying& r, const std::string& key) {
        return std::find(r.data.begin(), r.data.end(), key) != r.data.end();
      };
      for (const auto& [key, id] : views_) {
        if (now.catalogue != retrying_.catalogue || listed(now, key) != listed(retrying_, key)) inboxes_[key];
      }
      // Replaced only after the loop, which compares the old state with the new one for each view.
      retrying_ = std::move(now);
    }
  }
  for (auto& reply : service.take_replies()) {
    auto it = routes_.find(reply.request);
    if (it == routes_.end()) {
      ++counters_.unrouted;
      continue;
    }
    HubRoute r = std::move(it->second);
    // A route serves one reply. A second reply with the same request id would be counted as
    // unrouted.
    routes_.erase(it);
    reply.request = r.ticket;
    inboxes_[r.view_key].replies.push_back(std::move(reply));
  }
  for (auto& result : service.take_data_replies()) {
    const dataview::RequestId id = result.request;
    auto at = lane_of_.find(id);
    auto it = at == lane_of_.end() ? lanes_.end() : lanes_.find(at->second);
    if (it == lanes_.end()) {
      ++counters_.unrouted;
      continue;
    }
    HubLane& lane = it->second;
    Ticket ticket = lane.ticket;
    // An answer to the current request leaves the index entry in place unless it failed, so
    // further results under the same id still reach the lane.
    if (lane.current != id) {
      if (!lane.superseded || lane.superseded->request != id) {  // never indexed so; kept safe
        lane_of_.erase(at);
        ++counters_.unrouted;
        continue;
      }
      // The superseded request: delivered once, then forgotten.
      ticket = lane.superseded->ticket;
      lane.superseded.reset();
      lane_of_.erase(at);
    }
    // Copied, as the ticket was, because drop_lane on the next line may destroy the lane. A failed
    // superseded request does not drop it: with 7 current and 6 superseded, a failure of 6 is
    // delivered and 7 stays awaited, while a failure of 7 removes both.
    const std::string owner = lane.owner;
    // A failure ends the lane's current request; the lane is free again.
    if (lane.current == id && result.kind() == dataview::DataKind::Failed) drop_lane(it);
    inboxes_[owner].lane_events.push_back(lane_event_of(std::move(result), ticket));
  }
}

void DataViewHub::pump_feeds(wire::WireService& wire) {
  flush_unfollows(wire);
  for (const auto& landed : wire.take_landed()) {
    auto it = subscribers_.find(landed.feed());
    if (it == subscribers_.end()) {
      ++counters_.unrouted;
      continue;
    }
    if (it->second.empty()) continue;
    // Converted once per landed item, then copied to each subscriber. The copies share the
    // document's rows.
    const FeedItem item = feed_item_of(landed);
    for (const auto& key : it->second) inboxes_[key].feed_items.push_back(item);
  }
}

bool DataViewHub::deliver(DataViewAdapter& adapter) {
  // The view's data is asked for on the lane named by its key.
  const auto& keys = retrying_.data;
  const bool data = std::find(keys.begin(), keys.end(), adapter.view_key) != keys.end();
  // Told to the adapter even when it has no inbox, so the retry state can be the only reason for a
  // true result.
  bool changed = adapter.set_retrying(data, retrying_.catalogue);
  auto it = inboxes_.find(adapter.view_key);
  if (it == inboxes_.end()) return changed;
  HubInbox inbox = std::move(it->second);
  inboxes_.erase(it);
  // The apply call stands left of the `||` on purpose: with `changed` first, short-circuiting
  // would skip every item after the first change.
  for (auto& r : inbox.replies) changed = adapter.apply_reply(std::move(r)) || changed;
  for (auto& e : inbox.lane_events) changed = adapter.apply_lane_event(std::move(e)) || changed;
  for (auto& f : inbox.feed_items) changed = adapter.apply_feed_item(std::move(f)) || changed;
  return changed;
}

// The pointer stays valid until the inbox is erased, which deliver and forget_view do.
const HubInbox* DataViewHub::inbox(const std::string& view_key) const {
  auto it = inboxes_.find(view_key);
  return it == inboxes_.end() ? nullptr : &it->second;
}

// ---- retiring and forgetting -------------------------------------------------

void DataViewHub::retire_view(DataViewService& service, const std::string& view_key) {
  for (const std::string& lane : {view_key, preview_key_for(view_key)}) {
    auto it = lanes_.find(lane);
    if (it == lanes_.end()) continue;
    // These lanes must be cancelled before forget_view runs, because it drops the view's lanes
    // without telling the service.
    drop_lane(it);
    service.cancel(lane);
  }
  forget_view(view_key);
}

void DataViewHub::forget_view(const std::string& view_key) {
  if (auto it = inboxes_.find(view_key); it != inboxes_.end()) inboxes_.erase(it);
  if (auto it = views_.find(view_key); it != views_.end()) views_.erase(it);
  std::erase_if(routes_, [&](const auto& e) { return e.second.view_key == view_key; });
  for (auto it = lanes_.begin(); it != lanes_.end();) {
    // The next position is taken first, since drop_lane erases the element that `it` points to.
    auto next = std::next(it);
    if (it->second.owner == view_key) drop_lane(it);
    it = next;
  }
  // The feeds are collected before any is unsubscribed, because unsubscribe can erase entries from
  // the map this loop walks. No wire service is at hand here, so feeds that lost their last
  // subscriber wait in pending_unfollows_ for the next flush.
  std::vector<wire::FeedAddress> held;
  for (const auto& [feed, list] : subscribers_)
    if (std::find(list.begin(), list.end(), view_key) != list.end()) held.push_back(feed);
  for (const auto& feed : held)
    if (unsubscribe(feed, view_key)) pending_unfollows_.push_back(feed);
}

// ---- counters ----------------------------------------------------------------

std::vector<std::string> DataViewHub::views() const {
  std::vector<std::string> out;
  out.reserve(views_.size());
  for (const auto& [key, id] : views_) out.push_back(key);
  return out;
}

void DataViewHub::views_into(std::vector<std::string>& out) const {
  // Resizing keeps the strings already in the list, and assign then reuses their buffers. The size
  // equals that of views_, so the index stays in range; surplus entries from an earlier call are
  // cut off.
  out.resize(views_.size());
  std::size_t i = 0;
  for (const auto& [key, id] : views_) out[i++].assign(key);
}

}  // namespace dataview_pane
