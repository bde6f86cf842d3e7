#pragma once
// `DataViewHub`: the one place that calls the data view service and the wire
// service on behalf of the data view adapters of every open dashboard.
//
// An adapter never calls a service. It queues ticketed `HubRequest`s and
// `FeedRequest`s; the hub checks that the adapter owns the view it speaks
// for, performs the requests, and remembers which view asked (a route per
// catalogue request, a named lane per data request, a subscriber list per
// followed feed). Answers, which the services hand over in bulk, are filed
// into per-view inboxes with the request's ticket in place of the service's
// request id; each tab takes its inbox with `deliver`. What finds no
// addressee is counted in `unrouted`, what fails a check in `refused`.
//
// Interface for hosts (the document host drives it once per frame):
//   pump(data service); pump_feeds(wire service);
//   for each data view tab: deliver(adapter) -> rebuild when true (it also
//     tells the adapter what the service is asking for again, as of the
//     pump: the view's data, the data type catalogue; a view whose part of
//     that changed has an inbox, empty or not, so a host that delivers only
//     to views with an inbox delivers it);
//   for each adapter with queued work: submit(adapter, data service), then
//     submit_feeds(adapter, wire service);
//   when the set of tabs is settled: retire_view(data service, key) for every
//     key of `views()` no tab holds any more; then flush_unfollows(wire).
//   Compare `unrouted()` and `refused()` with their values at the frame's
//   start; the host reports them when either changed.
//
// Frame thread only: the hub holds no lock and is never called back; the
// services it is handed answer only through their take operations.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dataview-pane/adapter.hpp"
#include "dataview/backend.hpp"
#include "wire/service.hpp"

namespace dataview_pane {

// The data service as the hub calls it (live, mock or replay arm).
using DataViewService = dataview::DataViewBackend;

// A catalogue reply carries the ticket of its request in `request`.
struct HubInbox {
  std::vector<CatalogueReply> replies;
  std::vector<LaneEvent> lane_events;
  std::vector<FeedItem> feed_items;
};

struct HubRoute {
  std::string view_key;
  Ticket ticket = 0;
};

struct HubLane {
  struct Superseded {
    dataview::RequestId request = 0;
    Ticket ticket = 0;
  };
  std::optional<Superseded> superseded;
  std::string owner;
  dataview::RequestId current = 0;
  Ticket ticket = 0;
};

struct HubCounters {
  std::uint64_t issued = 0;
  std::uint32_t unrouted = 0;
  std::uint32_t refused = 0;
  friend bool operator==(const HubCounters&, const HubCounters&) = default;
};

class DataViewHub {
 public:
  DataViewHub() = default;

  // The view check: true when the adapter owns its view key, claiming an
  // unclaimed key for it on the spot.
  bool claim_view(DataViewAdapter& adapter);
  // Sends the adapter's queued data-service requests.
  void submit(DataViewAdapter& adapter, DataViewService& service);
  // Sends the adapter's queued feed requests.
  void submit_feeds(DataViewAdapter& adapter, wire::WireService& wire);
  // Files the data service's replies and lane events into inboxes.
  void pump(DataViewService& service);
  // Files landed feed items into the inboxes of the feeds' subscribers.
  void pump_feeds(wire::WireService& wire);
  // Applies and empties the adapter's inbox; true when the adapter changed.
  bool deliver(DataViewAdapter& adapter);
  // A view whose tab is gone: its existing lanes released, then forgotten.
  void retire_view(DataViewService& service, const std::string& view_key);
  // Drops everything kept for the view (lanes without releasing them).
  void forget_view(const std::string& view_key);
  void flush_unfollows(wire::WireService& wire);
  // Removes one subscriber; true when the feed lost its last one.
  bool unsubscribe(const wire::FeedAddress& feed, const std::string& view_key);

  // Every claimed view key, for retiring.
  std::vector<std::string> views() const;
  // The same into the caller's list, reusing its strings' storage.
  void views_into(std::vector<std::string>& out) const;
  std::uint64_t issued() const { return counters_.issued; }
  std::uint32_t unrouted() const { return counters_.unrouted; }
  std::uint32_t refused() const { return counters_.refused; }
  HubCounters counters() const { return counters_; }

  // Read access for hosts and tests.
  const std::map<std::string, HubLane>& lanes() const { return lanes_; }
  const std::map<dataview::RequestId, HubRoute>& routes() const { return routes_; }
  const std::map<wire::FeedAddress, std::vector<std::string>>& subscribers() const { return subscribers_; }
  const std::vector<wire::FeedAddress>& pending_unfollows() const { return pending_unfollows_; }
  const HubInbox* inbox(const std::string& view_key) const;
  // What the service was asking for again at the last pump.
  const dataview::Retrying& retrying() const { return retrying_; }

 private:
  void refuse(std::size_t count);
  // Removes a lane and its requests from the request index.
  void drop_lane(std::map<std::string, HubLane>::iterator it);

  std::vector<wire::FeedAddress> pending_unfollows_;
  std::map<std::string, std::uint64_t, std::less<>> views_;
  std::map<dataview::RequestId, HubRoute> routes_;
  std::map<std::string, HubLane> lanes_;
  // The lane of every data request a lane still awaits (current or
  // superseded), so an answer finds its lane without a scan.
  std::unordered_map<dataview::RequestId, std::string> lane_of_;
  std::map<std::string, HubInbox, std::less<>> inboxes_;
  std::map<wire::FeedAddress, std::vector<std::string>> subscribers_;
  std::uint64_t last_view_id_ = 0;
  HubCounters counters_;
  dataview::Retrying retrying_;
};

// The landed wire item as the adapter reads it (the document's rows shared,
// never copied). Exposed for the wire slot's fixtures.
FeedItem feed_item_of(const wire::LandedItem& item);
// The data service's lane answer as the adapter reads it, with `ticket`.
LaneEvent lane_event_of(dataview::DataResult result, Ticket ticket);

}  // namespace dataview_pane
