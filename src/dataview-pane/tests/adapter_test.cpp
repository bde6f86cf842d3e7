/*
 * Checks the adapter's bookkeeping between a submit and its answer: which ticket sits in which
 * slot, what is queued for the hub, and what a cancel or a late answer does to both. The adapter
 * only queues, so a test plays the hub by clearing a queue (the request is taken) and by handing
 * back an answer with a chosen ticket. An answer that matches no waiting ticket is refused, which
 * is what the stale cases rely on. Slots are therefore read or copied before the call that may
 * replace them.
 */
#include "dataview-pane/adapter.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace dataview_pane {
namespace {

using namespace testing;

// Counts over any lane, which is enough here because these tests queue no previews.
std::size_t count_data(const DataViewAdapter& a) {
  return std::count_if(a.requests.begin(), a.requests.end(),
                       [](const HubRequest& r) { return std::holds_alternative<HubRequest::Data>(r.kind); });
}
std::size_t count_cancel(const DataViewAdapter& a) {
  return std::count_if(a.requests.begin(), a.requests.end(),
                       [](const HubRequest& r) { return std::holds_alternative<HubRequest::Cancel>(r.kind); });
}

TEST(Adapter, SubmitTakesTicketsAndForgetsSortsOfGoneFields) {
  DataViewAdapter a("tab-1");
  EXPECT_EQ(a.preview_key, "tab-1#preview");
  a.submit();  // no spec: nothing
  EXPECT_TRUE(a.requests.empty());
  // A submit with no spec uses up neither a ticket nor an epoch, so the first real one below gets
  // ticket 1.
  EXPECT_EQ(a.last_ticket, 0u);
  EXPECT_EQ(a.submit_epoch, 0u);

  a.set_spec(tree_spec());
  ASSERT_EQ(count_data(a), 1u);
  // Refers into the queue, so it is read before the next submit adds to it.
  auto& d = std::get<HubRequest::Data>(a.requests[0].kind);
  EXPECT_EQ(d.lane, "tab-1");
  EXPECT_EQ(d.ticket, 1u);
  EXPECT_EQ(a.data_ticket, 1u);
  EXPECT_TRUE(a.busy);
  EXPECT_EQ(a.view_name, "Desks");
  EXPECT_EQ(a.generation, 1u);

  // One override names a field of the spec and one names a field that is not in it. Only a submit
  // may drop the second; resolving leaves the list as it is.
  a.header_sorts.entries = {{"qty", dataview::SortOrder::from_wire("DESCENDING"), 0},
                    {"gone", dataview::SortOrder::from_wire("ASCENDING"), std::nullopt}};
  auto resolved = a.resolved_spec();
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->columns[0].sort_order->kind(), dataview::SortOrder::Descending);
  EXPECT_EQ(a.header_sorts.entries.size(), 2u);  // resolving removes nothing
  a.submit();
  EXPECT_EQ(a.header_sorts.entries.size(), 1u);
  EXPECT_EQ(a.data_ticket, 2u);
  // Two submits so far: the one inside set_spec and this one. The refused first call did not
  // count.
  EXPECT_EQ(a.submit_epoch, 2u);
}

// Cancelling depends on how far the request got: one still in the queue is just removed, one
// already taken needs a Cancel sent after it.
TEST(Adapter, CancelQueuesACancelOnlyForATakenDataRequest) {
  DataViewAdapter a("v");
  a.set_spec(tree_spec());
  a.cancel_requests();  // still queued: removing it is enough
  EXPECT_TRUE(a.requests.empty());
  EXPECT_FALSE(a.busy);

  a.submit();
  a.requests.clear();  // the hub took it
  // A cancel for another lane, which this view's cancel must not sweep away with its own requests.
  a.requests.push_back({HubRequest::Cancel{"older"}});
  // Leaves a field list pending too, to show that the cancel gives up catalogue asks as well as
  // data.
  a.ensure_fields("trades");
  a.cancel_requests();
  EXPECT_EQ(count_cancel(a), 2u);  // the queued one stays, one more for the view
  EXPECT_EQ(std::get<HubRequest::Cancel>(a.requests.back().kind).lane, "v");
  EXPECT_FALSE(a.fields_pending);
}

TEST(Adapter, CatalogueRepliesMatchTheirSlotsAndStaleOnesAreDropped) {
  DataViewAdapter a("v");
  a.ensure_fields("trades");
  a.ensure_fields("trades");  // pending: nothing more
  EXPECT_EQ(a.requests.size(), 1u);
  // Copied now, because the next ask overwrites the slot.
  const Ticket first = a.fields_pending->second;
  a.ensure_fields("orders");  // replaces the pending one
  // The replaced request stays queued; its answer is what gets refused below.
  EXPECT_EQ(a.requests.size(), 2u);
  CatalogueReply stale{CatalogueReply::Fields{"trades", {field("x")}}, first};
  EXPECT_FALSE(a.apply_reply(stale));
  // With the flag set, the accepted reply is also passed on to the dialog as a Fields event.
  a.dialog_wants_fields = true;
  CatalogueReply fresh{CatalogueReply::Fields{"orders", {field("y")}}, a.fields_pending->second};
  EXPECT_TRUE(a.apply_reply(fresh));
  ASSERT_EQ(a.events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<AdapterEvent::Fields>(a.events[0].kind));
  a.ensure_fields("orders");  // cached: nothing
  EXPECT_EQ(a.requests.size(), 2u);

  // request_types only hands back the ticket; the caller has to store it in the slot, or the reply
  // would match nothing.
  a.types_ticket = a.request_types();
  CatalogueReply types{CatalogueReply::Types{}, *a.types_ticket};
  EXPECT_TRUE(a.apply_reply(types));
  EXPECT_EQ(a.discovery_text, "discovery: ");

  // A Failed reply does not say what it answers, so the slot that holds its ticket decides how the
  // failure is reported. Each case arms one slot with ticket 42 and checks the report that belongs
  // to it.
  struct Failure {
    std::function<void(DataViewAdapter&, Ticket)> arm;
    std::function<void(const DataViewAdapter&)> check;
  };
  const Failure failures[] = {
      {[](DataViewAdapter& x, Ticket t) { x.roles_ticket = t; },
       [](const DataViewAdapter& x) {
         EXPECT_EQ(std::get<AdapterEvent::Notice>(x.events.back().kind).text, "Load Defaults failed: no");
       }},
      {[](DataViewAdapter& x, Ticket t) { x.defaults_pending = DataViewAdapter::DefaultsPending{"r", t, true}; },
       [](const DataViewAdapter& x) {
         EXPECT_EQ(std::get<AdapterEvent::Notice>(x.events.back().kind).text, "Defaults failed: no");
       }},
      {[](DataViewAdapter& x, Ticket t) { x.values_pending = std::make_pair(std::string("f"), t); },
       [](const DataViewAdapter& x) {
         EXPECT_EQ(std::get<AdapterEvent::ValuesFailed>(x.events.back().kind).field_id, "f");
       }},
      {[](DataViewAdapter& x, Ticket t) { x.types_ticket = t; },
       [](const DataViewAdapter& x) { EXPECT_EQ(x.discovery_text, "discovery failed: no"); }},
  };
  for (const Failure& f : failures) {
    DataViewAdapter x("v");
    f.arm(x, 42);
    // One off from the armed ticket: refused, so the report checked below comes from the second
    // reply.
    EXPECT_FALSE(x.apply_reply({CatalogueReply::Failed{"no"}, 41}));
    EXPECT_TRUE(x.apply_reply({CatalogueReply::Failed{"no"}, 42}));
    f.check(x);
  }
}

TEST(Adapter, FeedAttachAndDetach) {
  DataViewAdapter a("v");
  a.follow_feed({"c1", "t1"}, {});
  EXPECT_EQ(a.feed_text, "feed: following c1 \xc2\xb7 t1");
  EXPECT_TRUE(a.has_pending());  // waiting for the first event
  a.detach_feed();                // Follow still queued: removed, no Unfollow
  EXPECT_TRUE(a.feed_requests.empty());

  a.follow_feed({"c1", "t1"}, {});
  a.feed_requests.clear();  // the hub took the Follow
  a.follow_feed({"c2", "t2"}, {});
  ASSERT_EQ(a.feed_requests.size(), 2u);
  // The old feed is let go before the new one is followed, and the queue keeps that order.
  EXPECT_EQ(a.feed_requests[0], (FeedRequest{FeedRequest::Kind::Unfollow, {"c1", "t1"}}));
  EXPECT_EQ(a.feed_requests[1], (FeedRequest{FeedRequest::Kind::Follow, {"c2", "t2"}}));
  EXPECT_EQ(a.feed_text, "feed: following c2 \xc2\xb7 t2");

  const auto g = a.generation;
  a.set_show_changes(false);  // absent counts as off
  EXPECT_EQ(a.generation, g);
  a.set_show_changes(true);
  EXPECT_TRUE(a.status.show_changes_on);
  // Turning changes on also asks the next build to decorate.
  EXPECT_TRUE(a.request_state().decorate);

  DataViewAdapter own("w");
  own.own_request();  // no feed: nothing
  EXPECT_TRUE(own.requests.empty());
  // Assigned directly, since set_spec would queue a data request and the count below is meant for
  // own_request alone.
  own.spec = tree_spec();
  own.follow_feed({"c", "t"}, {});
  own.header_sorts.entries = {{"qty", dataview::SortOrder::from_wire("ASCENDING"), std::nullopt}};
  own.own_request();
  EXPECT_TRUE(own.spec);
  // The header sorts made on the feed card do not carry over to the card's own request.
  EXPECT_TRUE(own.header_sorts.entries.empty());
  EXPECT_EQ(count_data(own), 1u);
  EXPECT_EQ(own.feed_text, "feed: detached -- the view is this card's own request now");
}

// A successful answer keeps its ticket, so further answers on the lane land as live updates. A
// failure gives the ticket up.
TEST(Adapter, LaneAnswersInstallDataAndCountLiveUpdates) {
  DataViewAdapter a("v");
  a.set_spec(tree_spec());
  const Ticket t = *a.data_ticket;
  EXPECT_FALSE(a.apply_lane_event({LaneEvent::Tree{shared(tree_rows()), {}}, t + 1}));
  EXPECT_TRUE(a.apply_lane_event({LaneEvent::Tree{shared(tree_rows()), {"m"}}, t}));
  EXPECT_FALSE(a.busy);
  ASSERT_TRUE(a.data);
  RequestState r = a.request_state();
  EXPECT_TRUE(r.spec_in_effect);
  EXPECT_EQ(r.model_serial, 1u);
  EXPECT_FALSE(r.in_flight);
  // Later answers on the same lane are live updates of the same submit.
  EXPECT_TRUE(a.apply_lane_event({LaneEvent::Tree{shared(tree_rows(11)), {}}, t}));
  EXPECT_TRUE(a.apply_lane_event({LaneEvent::Tree{shared(tree_rows(12)), {}}, t}));
  // The first answer is the submit's own result, so three answers make two live updates.
  EXPECT_EQ(a.feed_text, "live update #2 applied (same submit, epoch held)");
  // Three installs replaced data twice; the first had nothing to replace.
  EXPECT_EQ(a.retired.size(), 2u);  // replaced data goes to the retire list
  a.submit();
  // The count belongs to one submit and starts again with the next.
  EXPECT_EQ(a.live_update_count, 0u);
  EXPECT_TRUE(a.request_state().in_flight);
  EXPECT_TRUE(a.apply_lane_event({LaneEvent::Failed{{"e"}, {"w"}, {}}, *a.data_ticket}));
  // Only the failure's first list counts as errors; "w" from the second does not appear here.
  EXPECT_EQ(a.request_state().errors, (std::vector<std::string>{"e"}));
  EXPECT_FALSE(a.data_ticket);
}

}  // namespace
}  // namespace dataview_pane
