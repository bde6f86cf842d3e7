// The mock wire: seeded world, one-pump replies, follows and fires, the
// automatic fire timer with its exposure drift, and the two queries.
#include "wire/mock.hpp"

#include <gtest/gtest.h>

#include "tavrin-dataview/feed_document.hpp"

namespace {

using wire::FeedAddress;
using wire::LandedItem;
using wire::MockWire;
using wire::WireEvent;
using wire::WireFailure;

// Served by a live schedule, so following it also arms the automatic timer.
const FeedAddress kPositions{"Holdings Watch", "positions"};
// Served by a cron schedule, so it fires on a first follow or a publish, never by timer.
const FeedAddress kTrades{"Holdings Watch", "trades"};

// The seeded list is a temporary; returning by value copies the specification out before the list
// is destroyed.
dataview::DataViewSpec positions_spec() { return *MockWire::seed()[0].spec; }

// No cron means a live subscription, and the cleared last flag lets the mock accept it.
wire::NewSubscription live_sub(std::string topic = "t") {
  return {"Holdings Watch", std::move(topic), positions_spec(), std::nullopt, false};
}

// Closed and refused items are skipped, so an empty result does not prove that nothing landed.
std::vector<std::string> fire_ids(const std::vector<LandedItem>& items) {
  std::vector<std::string> out;
  for (const LandedItem& i : items) {
    if (const auto* f = std::get_if<LandedItem::Fire>(&i.item)) out.push_back(f->fire.id);
  }
  return out;
}

// The numeric exposure of the first top-level row of a tree fire.
double first_exposure(const wire::FeedFire& fire) {
  // A pivot document makes std::get throw, which fails the calling test.
  const auto& tree = std::get<dataview::TreeRows>(fire.document->rows);
  return std::get<double>(*tree.cells(tree.rows.at(0)).get("Position.exposure"));
}

TEST(MockWorld, SeedsFourSchedulesOnHoldingsWatch) {
  const MockWire m;
  const auto rows = m.listing();
  ASSERT_EQ(rows.size(), 4u);
  struct Want {
    const char* topic;
    std::optional<std::int64_t> next_fire;
    bool pending, signal, spec;
    std::uint32_t owner;
  };
  // Next-fire times are UTC milliseconds: 1789369200000 falls at 07:00 on a Monday, which agrees
  // with the report signal's weekday cron. The live schedule has none.
  const Want want[] = {{"positions", std::nullopt, false, false, true, 21},
                       {"trades", 1789308300000, false, false, true, 21},
                       {"pnl", 1789376400000, true, false, true, 23},
                       {"Run Report", 1789369200000, false, true, false, 21}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The last digit is the list position counted from 1; other tests rely on it to name positions
    // (1), trades (2) and the signal (4).
    EXPECT_EQ(rows[i].id, "11111111-0000-0000-0000-00000000000" + std::to_string(i + 1));
    EXPECT_EQ(rows[i].feed.channel, "Holdings Watch");
    EXPECT_EQ(rows[i].feed.topic, want[i].topic);
    EXPECT_EQ(rows[i].next_fire, want[i].next_fire);
    EXPECT_EQ(std::holds_alternative<wire::ScheduleStatus::Pending>(rows[i].status.kind), want[i].pending);
    EXPECT_EQ(rows[i].is_signal, want[i].signal);
    EXPECT_EQ(rows[i].spec.has_value(), want[i].spec);
    EXPECT_EQ(rows[i].owner, want[i].owner);
    EXPECT_FALSE(rows[i].schedule_only);
  }
  EXPECT_EQ(rows[3].description, "Kick the morning report");
  EXPECT_EQ(std::get<wire::Trigger::Cron>(rows[3].trigger.kind).expression, "0 0 7 ? * MON-FRI");
  EXPECT_EQ(rows[0].spec->name, "Positions by strategy");
  EXPECT_EQ(rows[1].spec->name, "Today's allocations");
  ASSERT_EQ(rows[1].spec->columns.size(), 2u);
  EXPECT_EQ(rows[1].spec->columns[1].id, "Position.notional");
  EXPECT_EQ(rows[2].spec->name, "Daily PnL by fund");
  EXPECT_EQ(rows[2].spec->data_spec.type, "DailyPnl");
  const auto channels = MockWire::channels();
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0], (std::pair<std::string, std::string>{"Holdings Watch", "Holdings Watch"}));
  EXPECT_EQ(channels[1].first, "EU Equity Rebalance Check");
}

TEST(MockOperations, CreatesAnswerOnePumpLaterInOrder) {
  MockWire m;
  EXPECT_EQ(m.create_subscription(live_sub()), 1u);
  EXPECT_EQ(m.create_signal({"Holdings Watch", "s", "d", "0 0 9 * * ?"}), 2u);
  // Both answers are already queued, but neither can be taken before a pump.
  EXPECT_TRUE(m.take_events().empty());
  EXPECT_TRUE(m.has_pending());
  m.pump(5000);
  const auto events = m.take_events();
  // Asserted rather than expected, because the lines below index the events.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], (WireEvent{WireEvent::Created{1, std::string("mock-sub-1")}}));
  ASSERT_TRUE(std::holds_alternative<WireEvent::Listing>(events[1].event));
  // Each listing is a copy made when its request ran. Both arrive in the same pump, yet the first
  // shows the four seeded schedules plus one and the second shows six.
  EXPECT_EQ(std::get<WireEvent::Listing>(events[1].event).schedules.size(), 5u);
  // Signals and subscriptions draw from one id counter, hence 2 here and not 1.
  EXPECT_EQ(events[2], (WireEvent{WireEvent::Created{2, std::string("mock-signal-2")}}));
  EXPECT_EQ(std::get<WireEvent::Listing>(events[3].event).schedules.size(), 6u);
  // The first pump announces the link, after the replies that were already waiting.
  EXPECT_EQ(events[4], (WireEvent{WireEvent::Connection{wire::LinkState::Up}}));
  EXPECT_FALSE(m.has_pending());
  // Created before any pump they would read 60000; after it, clock + 60000.
  EXPECT_EQ(m.schedules()[5].next_fire, 0 + 60000);
  m.pump(6000);
  EXPECT_TRUE(m.take_events().empty());  // the connection is announced once
}

TEST(MockOperations, RefusalsAndMissingIds) {
  MockWire m;
  auto only = live_sub();
  // The flag alone does not refuse a request; it does so only without a cron, as the fourth
  // request below shows.
  only.schedule_only = true;
  EXPECT_EQ(m.create_subscription(only), 1u);
  EXPECT_EQ(m.cancel_schedule("nope"), 2u);
  EXPECT_EQ(m.publish_now("nope"), 3u);
  auto cron_only = only;
  cron_only.cron = "0 0 9 * * ?";
  EXPECT_EQ(m.create_subscription(cron_only), 4u);
  m.pump(1);
  const auto events = m.take_events();
  // The three failures bring no listing because they leave the schedules unchanged; only the
  // successful create does.
  ASSERT_EQ(events.size(), 6u);  // three answers, created, listing, connection
  EXPECT_EQ(events[0], (WireEvent{WireEvent::Created{
                           1, std::unexpected(WireFailure::refused(std::string(wire::mock_world::kScheduleOnlyRefusal)))}}));
  EXPECT_EQ(events[1], (WireEvent{WireEvent::JobDone{2, std::unexpected(WireFailure::not_found())}}));
  EXPECT_EQ(events[2], (WireEvent{WireEvent::JobDone{3, std::unexpected(WireFailure::not_found())}}));
  // The refusal took no id number.
  EXPECT_EQ(events[3], (WireEvent{WireEvent::Created{4, std::string("mock-sub-1")}}));
  // Four seeded schedules and the one accepted; the refused request added nothing.
  EXPECT_EQ(m.schedules().size(), 5u);
}

TEST(MockFeeds, FollowFiresAtOnceThenEveryInterval) {
  MockWire m;
  // Sets the mock's clock before the follow, so the first automatic fire is due at 10000 + 4000 =
  // 14000.
  m.pump(10'000);  // t0
  m.take_events();
  m.follow(kPositions);
  // Busy counts items still waiting for their pump, so it is true although nothing can be taken
  // yet.
  EXPECT_TRUE(m.busy());
  EXPECT_TRUE(m.take_landed().empty());
  EXPECT_TRUE(m.timer_armed());
  EXPECT_EQ(m.timer_due(), 14'000u);
  m.pump(11'000);
  const auto first = m.take_landed();
  ASSERT_EQ(fire_ids(first), std::vector<std::string>{"mock-1"});
  const auto& fire1 = std::get<LandedItem::Fire>(first[0].item).fire;
  // The stamp is the clock when the fire was built, not the 11000 of the pump that delivered it.
  EXPECT_EQ(fire1.fired_at, 10'000u);
  EXPECT_EQ(fire1.spec.name, "Positions by strategy");
  // One millisecond short of the due time, so no fire may be built.
  m.pump(13'999);
  EXPECT_TRUE(m.take_landed().empty());
  m.pump(14'000);  // builds mock-2, due after the next pump
  EXPECT_TRUE(m.take_landed().empty());
  EXPECT_EQ(m.timer_due(), 18'000u);
  m.pump(14'001);
  const auto second = m.take_landed();
  ASSERT_EQ(fire_ids(second), std::vector<std::string>{"mock-2"});
  // mock-2 is fire number 1: its leftmost path moved by 1000.
  EXPECT_DOUBLE_EQ(first_exposure(std::get<LandedItem::Fire>(second[0].item).fire), first_exposure(fire1) + 1000.0);
  const auto& t1 = std::get<dataview::TreeRows>(fire1.document->rows);
  const auto& t2 = std::get<dataview::TreeRows>(std::get<LandedItem::Fire>(second[0].item).fire.document->rows);
  ASSERT_TRUE(t1.totals && t2.totals);
  // The total must move by the same 1000 as the first row, or the tree would no longer add up.
  EXPECT_DOUBLE_EQ(std::get<double>(*t2.totals_cells().get("Position.exposure")),
                   std::get<double>(*t1.totals_cells().get("Position.exposure")) + 1000.0);
  if (t1.rows.size() > 1) {  // rows off the leftmost path stay
    EXPECT_EQ(t1.cells(t1.rows[1]).to_map(), t2.cells(t2.rows[1]).to_map());
  }
}

TEST(MockFeeds, CronFeedsFireOnlyWhenAskedAndReplayHistory) {
  MockWire m;
  m.follow(kTrades);
  EXPECT_FALSE(m.timer_armed());  // cron: no automatic fires
  m.pump(1);
  // A first follow fires at once even for a cron feed; the cron only rules out the timer.
  EXPECT_EQ(fire_ids(m.take_landed()), std::vector<std::string>{"mock-1"});
  m.take_events();
  m.publish_now("11111111-0000-0000-0000-000000000002");
  m.pump(2);
  EXPECT_EQ(fire_ids(m.take_landed()), std::vector<std::string>{"mock-2"});
  m.follow(kTrades);  // already followed: replays both held fires, older first
  m.pump(3);
  // The old ids show that these are the held fires again; a newly built one would be mock-3.
  EXPECT_EQ(fire_ids(m.take_landed()), (std::vector<std::string>{"mock-1", "mock-2"}));
  // Following twice must not enter the feed twice.
  EXPECT_EQ(m.followed().size(), 1u);
  // Publishing the signal fires nothing.
  m.publish_now("11111111-0000-0000-0000-000000000004");
  // A signal carries no view, so there is no document to land.
  m.pump(4);
  EXPECT_TRUE(m.take_landed().empty());
}

TEST(MockFeeds, RefusedClosedAndUnfollowed) {
  MockWire m;
  // No schedule has this topic. The follow is answered with a refusal item, delivered after the
  // next pump like a fire.
  m.follow({"Holdings Watch", "x"});
  m.follow({"Holdings Watch", "Run Report"});  // a signal's feed serves nothing
  m.pump(1);
  const auto refused = m.take_landed();
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(std::get<LandedItem::Refused>(refused[0].item).reason, "nothing publishes x on this channel");
  // Cancelling the only schedule serving a followed feed closes it.
  m.follow(kPositions);
  m.pump(2);
  // Empties the queue so that the closing item is the only one counted below.
  m.take_landed();
  m.cancel_schedule("11111111-0000-0000-0000-000000000001");
  // The timer stops inside the cancel itself, before any pump, because no followed live feed is
  // left.
  EXPECT_FALSE(m.timer_armed());
  m.pump(3);
  const auto closed = m.take_landed();
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(std::get<LandedItem::Closed>(closed[0].item).feed, kPositions);
  // Unfollowing drops untaken items; following again replays without a new fire.
  m.follow(kTrades);
  // Drops the waiting mock-2 from the landed queue but not from the history, which is what the
  // next follow replays. The number is 2 because positions took mock-1 earlier in this test.
  m.unfollow(kTrades);
  EXPECT_FALSE(m.busy());
  m.follow(kTrades);
  m.pump(4);
  EXPECT_EQ(fire_ids(m.take_landed()), std::vector<std::string>{"mock-2"});
}

TEST(MockQueries, LastTwoFiresAndCountsPerChannel) {
  MockWire m;
  m.publish_now("11111111-0000-0000-0000-000000000002");  // not followed: history only
  // One held fire is not enough for a pair, so the answer is none. Fires enter the history at
  // once, without waiting for a pump.
  EXPECT_FALSE(m.last_two_fires(kTrades));
  m.publish_now("11111111-0000-0000-0000-000000000002");
  m.publish_now("11111111-0000-0000-0000-000000000002");
  m.publish_now("11111111-0000-0000-0000-000000000001");
  m.pump(1);
  // The feeds are not followed, so their fires are kept but never land.
  EXPECT_TRUE(m.take_landed().empty());
  const auto two = m.last_two_fires(kTrades);
  ASSERT_TRUE(two);
  // Trades fired as mock-1 to mock-3 and the history keeps two per feed, so the oldest has gone.
  // The positions fire took number 4 and does not disturb this feed.
  EXPECT_EQ((*two)[0].id, "mock-2");
  EXPECT_EQ((*two)[1].id, "mock-3");
  const auto counts = m.channel_fire_counts("Holdings Watch");
  // Ordered by topic, not by time: positions comes first although it fired last. Trades counts the
  // 2 fires held, not the 3 made.
  const std::vector<std::pair<std::string, std::size_t>> want = {{"positions", 1}, {"trades", 2}};
  EXPECT_EQ(counts, want);
  EXPECT_TRUE(m.channel_fire_counts("EU Equity Rebalance Check").empty());
}

TEST(MockFeeds, EverySeededSpecBuildsAFire) {
  MockWire m;
  for (const auto& s : MockWire::seed()) {
    // The signal has no specification to build from.
    if (!s.spec) continue;
    // An empty result would mean the data engine gave neither tree nor pivot for a seeded view,
    // and following that feed could then show nothing.
    EXPECT_TRUE(m.build_fire(*s.spec)) << s.spec->name;
  }
}

}  // namespace
