/*
 * Runs the data view hub between real adapters and two recording fakes. An adapter's outbox goes
 * through submit to the service, which hands back a request id; the test pushes a result under
 * that id, pump routes it to the inbox of the view that asked, and deliver applies the inbox to
 * the adapter and removes it. Feeds take a similar path through submit_feeds and pump_feeds. The
 * tests count ids by hand, so adding or reordering a request shifts the ids that later lines must
 * push.
 */
#include "dataview-pane/hub.hpp"

#include <gtest/gtest.h>

#include "base/testing/log_capture.hpp"
#include "fixture.hpp"
#include "tavrin-dataview/feed_document.hpp"

namespace dataview_pane::hub_tests {
namespace {

using namespace testing;

// A data service that records calls, hands out ids from 100 and answers only
// what a test pushes.
class FakeService final : public DataViewService {
 public:
  std::vector<std::string> calls;
  std::vector<dataview::CatalogueReply> replies;
  std::vector<dataview::DataResult> results;
  dataview::RequestId next = 100;

  // Logs the call as text and uses up one id. The first request of a test gets 100, the next 101,
  // and so on, whatever its kind.
  dataview::RequestId note(std::string call) {
    calls.push_back(std::move(call));
    return next++;
  }
  dataview::RequestId request_data(std::string_view key, const DataViewSpec& spec) override {
    return note("data " + std::string(key) + " " + spec.name);
  }
  // Recorded without going through note, so a cancel uses up no id and the numbering of later
  // requests is unaffected.
  void cancel(std::string_view key) override { calls.push_back("cancel " + std::string(key)); }
  void pump() override {}
  // The exchange leaves the list empty, so a pushed result is seen by one pump and not again by
  // the next.
  std::vector<dataview::DataResult> take_data_replies() override { return std::exchange(results, {}); }
  dataview::RequestId request_types() override { return note("types"); }
  dataview::RequestId request_fields(std::string_view t) override { return note("fields " + std::string(t)); }
  dataview::RequestId request_properties(std::string_view t) override { return note("props " + std::string(t)); }
  dataview::RequestId request_roles(std::string_view t) override { return note("roles " + std::string(t)); }
  dataview::RequestId request_defaults(std::string_view t, std::string_view r) override {
    return note("defaults " + std::string(t) + " " + std::string(r));
  }
  dataview::RequestId request_values(const dataview::DataSpec& ds, std::string_view f) override {
    return note("values " + ds.type + " " + std::string(f));
  }
  std::vector<dataview::CatalogueReply> take_replies() override { return std::exchange(replies, {}); }
  // Set by a test before a pump; the hub's own retrying() is expected to equal it afterwards.
  dataview::Retrying retried;
  dataview::Retrying retrying() const override { return retried; }

  void tree(dataview::RequestId id, double paris = 10) { results.push_back({tree_rows(paris), {}, id}); }
  // A failure carries the error "bad" inside the result and the warning "w" beside it, so a test
  // can tell that the two lists are kept apart.
  void fail(dataview::RequestId id) { results.push_back({dataview::DataFailure{{"bad"}, {}}, {"w"}, id}); }
};

// Records follows and unfollows by topic alone and hands over what a test puts in landed. The
// remaining calls return empty values because the hub tests here do not look at them.
class FakeWire final : public wire::WireService {
 public:
  std::vector<std::string> calls;
  std::vector<wire::LandedItem> landed;
  void follow(const wire::FeedAddress& f) override { calls.push_back("follow " + f.topic); }
  void unfollow(const wire::FeedAddress& f) override { calls.push_back("unfollow " + f.topic); }
  void pump(std::uint64_t) override {}
  std::vector<wire::LandedItem> take_landed() override { return std::exchange(landed, {}); }
  bool busy() const override { return false; }
  wire::JobNumber request_listing() override { return {}; }
  wire::JobNumber cancel_schedule(std::string_view) override { return {}; }
  wire::JobNumber publish_now(std::string_view) override { return {}; }
  wire::JobNumber create_signal(const wire::NewSignal&) override { return {}; }
  wire::JobNumber create_subscription(const wire::NewSubscription&) override { return {}; }
  std::vector<wire::WireEvent> take_events() override { return {}; }
  bool has_pending() const override { return false; }
};

// The lane is named apart from the view key, since one view may run data on a lane such as
// "k#preview". The ticket is the adapter's own number for the request, distinct from the id the
// service returns.
HubRequest data(std::string lane, Ticket t, std::string name = "V") {
  auto s = std::make_unique<DataViewSpec>();
  s->name = std::move(name);
  return {HubRequest::Data{std::move(lane), std::move(s), t}};
}

const wire::FeedAddress kFeed{"c1", "prices"};

// The rows sit in a shared document, which lets a test check that several subscribers receive the
// same object and not copies of it.
wire::LandedItem fire(std::string id, double paris = 10, wire::FeedAddress feed = kFeed) {
  wire::FeedFire f;
  f.document = std::make_shared<const wire::FeedDocument>(wire::FeedDocument{tree_rows(paris)});
  f.id = std::move(id);
  f.spec = tree_spec();
  f.notes = {"n"};
  return {wire::LandedItem::Fire{std::move(feed), std::move(f)}};
}

TEST(Hub, ViewCheckClaimsFirstSubmitterAndRefusesWholeBatchOfAnother) {
  base_testing::LogCapture log;
  DataViewHub hub;
  FakeService svc;
  DataViewAdapter empty("e");
  hub.submit(empty, svc);  // an empty outbox claims nothing
  EXPECT_TRUE(hub.views().empty());
  EXPECT_FALSE(empty.view_id);

  DataViewAdapter a("k"), b("k"), c("j");
  a.requests.push_back({HubRequest::Types{1}});
  hub.submit(a, svc);
  EXPECT_EQ(a.view_id, 1u);
  c.requests.push_back({HubRequest::Types{1}});
  hub.submit(c, svc);
  EXPECT_EQ(c.view_id, 2u);
  {
    // The into-form lists the same keys and drops what the list held.
    std::vector<std::string> into{"stale", "stale too", "and more"};
    hub.views_into(into);
    // The keys come out sorted: k was claimed before j, yet j is listed first.
    EXPECT_EQ(into, (std::vector<std::string>{"j", "k"}));
    EXPECT_EQ(into, hub.views());
  }

  // This adapter uses the same key as the first one but is a different object, so its whole batch
  // of three is dropped. Nothing reaches the service, and issued stays at the two earlier
  // requests.
  b.requests.push_back({HubRequest::Types{1}});
  b.requests.push_back(data("k", 2));
  b.requests.push_back({HubRequest::Cancel{"k"}});
  hub.submit(b, svc);
  EXPECT_TRUE(b.requests.empty());
  EXPECT_EQ(hub.refused(), 3u);
  EXPECT_EQ(svc.calls, (std::vector<std::string>{"types", "types"}));
  EXPECT_EQ(hub.issued(), 2u);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().back().message, "dataview hub: view k is another adapter's -- 3 request(s) refused");
  EXPECT_EQ(log.lines().back().target, "dataview_pane::hub");

  // A stale id held from an earlier claim is refused too.
  b.view_id = 7;
  // The key k is held under id 1, so an adapter that presents 7 does not match. This one request
  // brings the refused count from 3 to 4.
  b.requests.push_back({HubRequest::Types{1}});
  hub.submit(b, svc);
  EXPECT_EQ(hub.refused(), 4u);
}

TEST(Hub, CatalogueRepliesRouteOnceWithTheTicket) {
  DataViewHub hub;
  FakeService svc;
  DataViewAdapter a("k");
  a.requests.push_back({HubRequest::Fields{"Trades", 5}});
  auto vs = std::make_unique<DataViewSpec>();
  vs->data_spec.type = "Trades";
  a.requests.push_back({HubRequest::Values{"desk", std::move(vs), 6}});
  hub.submit(a, svc);
  EXPECT_EQ(svc.calls, (std::vector<std::string>{"fields Trades", "values Trades desk"}));
  ASSERT_EQ(hub.routes().size(), 2u);

  // Id 100 belongs to the Fields request, which was submitted first, so this reply must surface
  // under ticket 5. Routing it uses up the route, which is why the same id pushed again counts as
  // unrouted.
  svc.replies.push_back({dataview::CatalogueReply::Fields{"Trades", {field("a")}}, 100});
  svc.replies.push_back({dataview::CatalogueReply::Fields{"Trades", {}}, 100});  // a second reply: no route
  svc.replies.push_back({dataview::CatalogueReply::Types{}, 999});                 // never routed
  hub.pump(svc);
  EXPECT_EQ(hub.unrouted(), 2u);
  ASSERT_NE(hub.inbox("k"), nullptr);
  ASSERT_EQ(hub.inbox("k")->replies.size(), 1u);
  EXPECT_EQ(hub.inbox("k")->replies[0].request, 5u);

  // The adapter recognises its ticket through deliver.
  a.fields_pending = std::make_pair(std::string("Trades"), Ticket{5});
  // The request was put straight into the outbox, so the pending type and ticket had to be set by
  // hand. They match the reply, and its fields enter the cache.
  EXPECT_TRUE(hub.deliver(a));
  EXPECT_EQ(a.field_cache.size(), 1u);
  EXPECT_FALSE(hub.deliver(a));  // the inbox is gone
}

TEST(Hub, LanesSupersedeAndFailuresFreeTheLane) {
  base_testing::LogCapture log;
  DataViewHub hub;
  FakeService svc;
  DataViewAdapter a("k"), other("o");
  a.requests.push_back(data("k", 1));
  hub.submit(a, svc);  // id 100
  a.requests.push_back(data("k", 2));
  hub.submit(a, svc);  // id 101, supersedes 100
  // The lane remembers the request it replaced, so an answer already on its way can still be
  // matched to ticket 1.
  ASSERT_TRUE(hub.lanes().at("k").superseded);
  EXPECT_EQ(hub.lanes().at("k").superseded->ticket, 1u);

  // Another view may not run data on the lane nor release it; its other
  // requests still go out.
  other.requests.push_back(data("k", 1));
  other.requests.push_back({HubRequest::Cancel{"k"}});
  other.requests.push_back({HubRequest::Types{2}});
  hub.submit(other, svc);
  // The data request and the cancel are refused one by one, unlike a batch from an adapter that
  // does not own its view. The Types request passes and takes id 102.
  EXPECT_EQ(hub.refused(), 2u);
  EXPECT_EQ(svc.calls.back(), "types");
  EXPECT_TRUE(hub.lanes().contains("k"));
  EXPECT_EQ(log.lines()[0].message, "dataview hub: lane k belongs to another adapter -- submit refused");

  svc.tree(100);  // the superseded request: delivered once with its ticket
  svc.tree(100);  // a later event of it: unrouted
  svc.tree(101);
  hub.pump(svc);
  EXPECT_EQ(hub.unrouted(), 1u);
  // Nothing has been delivered, so the inbox still holds both events, in the order the service
  // gave them. The reference is read before the next pump, which appends to the list.
  const auto& events = hub.inbox("k")->lane_events;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].ticket, 1u);
  EXPECT_EQ(events[1].ticket, 2u);
  EXPECT_FALSE(hub.lanes().at("k").superseded);

  svc.fail(101);
  hub.pump(svc);
  // A failure ends the lane, not just the request. The next submit therefore starts afresh and has
  // no earlier request to record as superseded.
  EXPECT_FALSE(hub.lanes().contains("k"));
  const auto& failed = std::get<LaneEvent::Failed>(hub.inbox("k")->lane_events.back().kind);
  EXPECT_EQ(failed.errors, std::vector<std::string>{"bad"});
  EXPECT_EQ(failed.warnings, std::vector<std::string>{"w"});

  a.requests.push_back(data("k", 3));
  hub.submit(a, svc);
  EXPECT_FALSE(hub.lanes().at("k").superseded);
  EXPECT_EQ(hub.lanes().at("k").ticket, 3u);

  svc.tree(55);   // a stale id no lane knows
  svc.tree(101);  // the failed request answering again: its lane was freed
  hub.pump(svc);
  // One unrouted from the repeated 100, plus the unknown 55 and the late 101, makes three.
  EXPECT_EQ(hub.unrouted(), 3u);

  // A view forgotten while its lane waits: the lane's answers reach nobody.
  const auto current = svc.next - 1;
  // The id taken just above is 103, the data request with ticket 3: ids 100 to 102 went to the
  // first two data requests and the other view's Types.
  hub.forget_view("k");
  svc.tree(current);
  hub.pump(svc);
  EXPECT_EQ(hub.unrouted(), 4u);
  EXPECT_TRUE(hub.lanes().empty());
}

TEST(Hub, RetireReleasesOnlyExistingLanesAndForgetsTheView) {
  DataViewHub hub;
  FakeService svc;
  FakeWire wire;
  DataViewAdapter a("k");
  a.requests.push_back(data("k#preview", 1));
  a.requests.push_back({HubRequest::Types{2}});
  a.feed_requests.push_back({FeedRequest::Kind::Follow, kFeed});
  hub.submit(a, svc);
  hub.submit_feeds(a, wire);
  // The data request took id 100, so the Types request is 101. Its reply gives the view an inbox,
  // which retiring must then remove.
  svc.replies.push_back({dataview::CatalogueReply::Types{}, 101});
  hub.pump(svc);
  ASSERT_NE(hub.inbox("k"), nullptr);
  // Cleared so that the check below sees just the calls made by retiring. The Types request holds
  // no lane and so causes no cancel.
  svc.calls.clear();

  hub.retire_view(svc, "k");
  EXPECT_EQ(svc.calls, std::vector<std::string>{"cancel k#preview"});
  EXPECT_EQ(hub.inbox("k"), nullptr);
  EXPECT_TRUE(hub.views().empty());
  EXPECT_TRUE(hub.subscribers().empty());
  // retire_view is given the data service but not the wire, so the unfollow waits in a list until
  // flush_unfollows sends it.
  EXPECT_EQ(hub.pending_unfollows(), std::vector<wire::FeedAddress>{kFeed});
  hub.flush_unfollows(wire);
  EXPECT_EQ(wire.calls.back(), "unfollow prices");
  EXPECT_TRUE(hub.pending_unfollows().empty());

  // The key is free again: the next adapter gets a new id.
  DataViewAdapter b("k");
  b.requests.push_back({HubRequest::Types{1}});
  hub.submit(b, svc);
  // View ids are not reused: the retired view had 1, and the same key now gets 2.
  EXPECT_EQ(b.view_id, 2u);
}

TEST(Hub, FeedsFollowOncePerViewAndUnfollowWithTheLastSubscriber) {
  DataViewHub hub;
  FakeWire wire;
  DataViewAdapter a("a"), b("b");
  for (int i = 0; i < 2; ++i) a.feed_requests.push_back({FeedRequest::Kind::Follow, kFeed});
  hub.submit_feeds(a, wire);
  b.feed_requests.push_back({FeedRequest::Kind::Follow, kFeed});
  hub.submit_feeds(b, wire);
  EXPECT_EQ(wire.calls.size(), 3u);  // every Follow calls the wire
  // The view that asked twice is listed once, so a single unfollow is enough to take it off.
  EXPECT_EQ(hub.subscribers().at(kFeed), (std::vector<std::string>{"a", "b"}));

  wire.landed.push_back(fire("e1"));
  wire.landed.push_back(fire("x", 1, {"c1", "nobody"}));
  hub.pump_feeds(wire);
  EXPECT_EQ(hub.unrouted(), 1u);
  ASSERT_EQ(hub.inbox("a")->feed_items.size(), 1u);
  ASSERT_EQ(hub.inbox("b")->feed_items.size(), 1u);
  // Both copies share the one document.
  const auto& fa = std::get<FeedItem::Fired>(hub.inbox("a")->feed_items[0].kind);
  const auto& fb = std::get<FeedItem::Fired>(hub.inbox("b")->feed_items[0].kind);
  EXPECT_EQ(fa.data.get(), fb.data.get());
  EXPECT_EQ(fa.event_id, "e1");

  a.feed_requests.push_back({FeedRequest::Kind::Unfollow, kFeed});
  hub.submit_feeds(a, wire);
  // The other view still subscribes, so the wire hears nothing and its count stays at 3.
  EXPECT_EQ(wire.calls.size(), 3u);
  b.feed_requests.push_back({FeedRequest::Kind::Unfollow, kFeed});
  hub.submit_feeds(b, wire);
  EXPECT_EQ(wire.calls.back(), "unfollow prices");
  // Counts accepted feed requests, not wire calls: three follows and two unfollows make 5, while
  // the wire was called four times.
  EXPECT_EQ(hub.issued(), 5u);
}

TEST(Hub, DeliverAppliesRepliesThenLaneEventsThenFeedItems) {
  DataViewHub hub;
  FakeService svc;
  FakeWire wire;
  DataViewAdapter a("k");
  // Following through the adapter queues the Follow request that submit_feeds sends and also sets
  // up the feed state checked below.
  a.follow_feed(kFeed, {});
  hub.submit_feeds(a, wire);
  wire.landed.push_back(fire("e1"));
  hub.pump_feeds(wire);
  EXPECT_TRUE(hub.deliver(a));
  EXPECT_EQ(a.feed->events_landed, 1u);
  EXPECT_EQ(a.feed_text, "feed event #1 landed (epoch held)");
  ASSERT_TRUE(a.data);
  EXPECT_EQ(std::get<dataview::TreeRows>(*a.data->first), tree_rows());
}

// The document host reports unrouted and refused when they move (its
// exchange tests check the line); issuing a request moves neither.
TEST(Hub, IssuingCountsNeitherUnroutedNorRefusedAndAnOwnerlessReplyIsUnrouted) {
  DataViewHub hub;
  FakeService svc;
  DataViewAdapter a("k");
  a.requests.push_back({HubRequest::Types{1}});
  hub.submit(a, svc);
  EXPECT_EQ(hub.unrouted(), 0u);
  EXPECT_EQ(hub.refused(), 0u);
  // The 1 is the adapter's ticket, while the service handed out id 100. Routing goes by service
  // id, so this result finds no owner.
  svc.tree(1);
  hub.pump(svc);
  EXPECT_EQ(hub.unrouted(), 1u);
  EXPECT_EQ(hub.refused(), 0u);
}

// Each delivery tells the adapter what the service is asking for again as
// of the pump: its own view's data by its key, the catalogue to every view;
// a delivery that changes nothing answers false.
TEST(Hub, DeliveryTellsEachViewWhatIsAskedForAgain) {
  DataViewHub hub;
  FakeService svc;
  DataViewAdapter a("tab@1"), b("tab@2");
  // Setting a spec queues a data request, so the submits below claim both views. The first view's
  // data request gets id 100, which the end of this test answers.
  a.set_spec(tree_spec());
  b.set_spec(tree_spec());
  hub.submit(a, svc);
  hub.submit(b, svc);
  auto flags = [](const DataViewAdapter& x) { return std::pair{x.data_retrying, x.catalogue_retrying}; };
  struct Step {
    dataview::Retrying retrying;
    std::pair<bool, bool> a, b;
    bool a_changed, b_changed;
  };
  // Pairs read data first, then catalogue. The second step repeats the first to show that an
  // unchanged state makes no inbox. In the fourth, data retries end while the catalogue's go on,
  // which still counts as a change for both views.
  const Step steps[] = {
      {{{"tab@1"}, false}, {true, false}, {false, false}, true, false},
      {{{"tab@1"}, false}, {true, false}, {false, false}, false, false},
      {{{"tab@1", "tab@2"}, true}, {true, true}, {true, true}, true, true},
      {{{}, true}, {false, true}, {false, true}, true, true},
      {{}, {false, false}, {false, false}, true, true},
  };
  for (const Step& s : steps) {
    svc.retried = s.retrying;
    hub.pump(svc);
    EXPECT_EQ(hub.retrying(), s.retrying);
    // Hosts deliver only to a view with an inbox: a change makes one.
    EXPECT_EQ(hub.inbox("tab@1") != nullptr, s.a_changed);
    // Both inboxes must be looked at before delivering, because deliver takes the inbox away.
    EXPECT_EQ(hub.inbox("tab@2") != nullptr, s.b_changed);
    EXPECT_EQ(hub.deliver(a), s.a_changed);
    EXPECT_EQ(hub.deliver(b), s.b_changed);
    EXPECT_EQ(flags(a), s.a);
    EXPECT_EQ(flags(b), s.b);
    EXPECT_EQ(a.request_state().data_retrying, s.a.first);
    EXPECT_EQ(a.request_state().catalogue_retrying, s.a.second);
  }
  // A view claimed while the catalogue is retried has an inbox at once.
  svc.retried = {{}, true};
  hub.pump(svc);
  DataViewAdapter c("tab@3");
  c.set_spec(tree_spec());
  hub.submit(c, svc);
  ASSERT_NE(hub.inbox("tab@3"), nullptr);
  EXPECT_TRUE(hub.deliver(c));
  EXPECT_TRUE(c.catalogue_retrying);
  svc.retried = {};
  // Brings the three adapters back to no flags, so the last part starts from a known state.
  hub.pump(svc);
  hub.deliver(a);
  hub.deliver(b);
  hub.deliver(c);
  // The retried request's answer lands with the line gone in the same pump.
  svc.retried = {{"tab@1"}, false};
  hub.pump(svc);
  hub.deliver(a);
  svc.retried = {};
  svc.tree(100);
  // One pump both clears the retry flag and routes the data, so a single delivery must apply the
  // two together.
  hub.pump(svc);
  EXPECT_TRUE(hub.deliver(a));
  EXPECT_FALSE(a.data_retrying);
  EXPECT_TRUE(a.data);
}

TEST(HubConversion, LandedItemsBecomeFeedItems) {
  wire::LandedItem closed{wire::LandedItem::Closed{kFeed, {wire::ClosedReason::Kind::RunFailed, "disk"}}};
  EXPECT_EQ(std::get<FeedItem::Ended>(feed_item_of(closed).kind).reason, "its last run failed: disk");
  wire::LandedItem refused{wire::LandedItem::Refused{kFeed, ""}};
  // An empty refusal text becomes no message at all, so a reader need not handle a blank one.
  EXPECT_FALSE(std::get<FeedItem::Unavailable>(feed_item_of(refused).kind).message);
  auto fired = feed_item_of(fire("e"));
  EXPECT_EQ(fired.address, kFeed);
  // The fired document holds tree rows and its spec has no column groupings, so the pivot stays
  // unset.
  EXPECT_FALSE(std::get<FeedItem::Fired>(fired.kind).pivot);
}

}  // namespace
}  // namespace dataview_pane::hub_tests
