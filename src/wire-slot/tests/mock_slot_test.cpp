// The wire slot on its mock arm: the pump's hand-overs of created
// schedules, the fire labels, the wake plan, the on-demand queries and the
// published-feeds catalogue.
#include <gtest/gtest.h>

#include "support.hpp"
#include "wire-pane/testing/world.hpp"
#include "wire-slot/feedcat.hpp"
#include "wire/describe.hpp"

namespace {

using wire_slot::WireSlot;
using wire_slot::WireSlotProbe;
using namespace wire_slot::test;

// By the labels expected below, this instant is 13:20 UTC on Sunday 13 September; the expected
// times count from there.
constexpr std::uint64_t kNow = wire_pane::testing::kNow;

// Each test gets a fresh mock slot that has not been pumped, so it starts with its first listing
// still to be asked for. The null zone makes fire labels come out in UTC, whatever zone the test
// machine is in.
struct MockSlot : ::testing::Test {
  Lines lines;
  std::shared_ptr<WireSlot> slot = WireSlot::start_mock(lines.sink());
  MockSlot() { slot->set_zone_source([] { return base::TimeZone(nullptr); }); }
};

TEST_F(MockSlot, TheFirstPumpAsksForTheListingAndLandsItWithTheMockChannels) {
  EXPECT_TRUE(slot->wants_frame());
  // On the mock arm one pump both sends the listing request and lands its reply, so the rows can
  // be read straight after it.
  EXPECT_TRUE(slot->pump(kNow));
  EXPECT_FALSE(slot->wants_frame());
  EXPECT_EQ(slot->model().rows.size(), 4u);
  ASSERT_EQ(slot->channel_names().size(), 2u);
  EXPECT_EQ(slot->channel_names()[0].name, "Holdings Watch");
  EXPECT_FALSE(slot->is_live());
  EXPECT_FALSE(slot->has_landed());
  EXPECT_FALSE(slot->take_channels_to_follow());
  EXPECT_TRUE(lines.lines.empty());
}

// A created subscription that publishes a view is promoted once the listing
// shows it, and selected; a created signal is only selected.
TEST_F(MockSlot, ACreatedSubscriptionIsPromotedAndSelectedACreatedSignalOnlySelected) {
  // The listing must land first, because the new subscription borrows the view of row 0.
  slot->pump(kNow);
  wire::NewSubscription sub;
  sub.channel = "Holdings Watch";
  sub.topic = "fresh";
  sub.spec = slot->model().rows[0].spec.value();
  // True means the slot took the request itself; the create is only queued here, and the next pump
  // carries it out.
  ASSERT_TRUE(slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::CreateSubscription{sub}}));
  EXPECT_TRUE(slot->wants_frame());
  slot->pump(kNow + 1000);
  const auto promoted = slot->pop_promotion();
  ASSERT_TRUE(promoted);
  EXPECT_EQ(*promoted, (wire::FeedAddress{"Holdings Watch", "fresh"}));
  // A promotion is handed over once, so the second pop finds nothing.
  EXPECT_FALSE(slot->pop_promotion());
  // Reading the pending selection does not clear it. It still holds the subscription's id when the
  // signal is created, which is why the prefix is checked again at the end.
  ASSERT_TRUE(slot->pending_select());
  EXPECT_TRUE(slot->pending_select()->starts_with("mock-sub-"));

  wire::NewSignal sig{"Holdings Watch", "ping", "a ping", "0 0 9 * * ?"};
  slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::CreateSignal{sig}});
  slot->pump(kNow + 2000);
  EXPECT_FALSE(slot->pop_promotion());
  ASSERT_TRUE(slot->pending_select());
  EXPECT_TRUE(slot->pending_select()->starts_with("mock-signal-"));  // the newer id replaced the older
}

TEST_F(MockSlot, ShowOnDashboardIsLeftToTheHost) {
  // False tells the host that the request is its own to serve. No intent is queued either, so a
  // later pump has nothing to act on.
  EXPECT_FALSE(slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::ShowOnDashboard{"c", "t"}}));
  EXPECT_TRUE(slot->model().intents.empty());
}

TEST_F(MockSlot, TheFormDismissedFlagIsTakenOnce) {
  EXPECT_FALSE(slot->take_form_dismissed());
  slot->note_form_dismissed();
  EXPECT_TRUE(slot->take_form_dismissed());
  EXPECT_FALSE(slot->take_form_dismissed());
}

// Labels follow the zone's calendar; an unchanged map raises no revision.
TEST_F(MockSlot, RefreshListingLabelsEveryTimedRowAndAnUnchangedMapRaisesNothing) {
  const std::int64_t day = 86'400'000;
  const auto at = [](std::int64_t ms) { return std::optional<std::int64_t>(ms); };
  auto a = subscription("a", "Holdings Watch", "same-day");
  // From Sunday 13:20, one hour on is the same day and shows the time alone (14:20). Two days on
  // adds the weekday (Tue 13:20), and twenty days on is far enough to need the date (3 Oct 13:20).
  a.next_fire = at(std::int64_t(kNow) + 3600'000);
  auto b = subscription("b", "Holdings Watch", "in-two-days");
  b.next_fire = at(std::int64_t(kNow) + 2 * day);
  auto c = subscription("c", "Holdings Watch", "far");
  c.next_fire = at(std::int64_t(kNow) + 20 * day);
  auto d = subscription("d", "Holdings Watch", "untimed");
  d.next_fire.reset();
  WireSlotProbe::list(*slot, {a, b, c, d});
  slot->refresh_listing(kNow);
  const auto& labels = slot->model().next_fires;
  // Four rows give three labels: a row without a next fire gets no entry, not an empty one.
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels.at("a"), "14:20");
  EXPECT_EQ(labels.at("b"), "Tue 13:20");
  EXPECT_EQ(labels.at("c"), "3 Oct 13:20");
  const std::uint64_t rev = slot->revision();
  const std::uint64_t listing = slot->listing_revision();
  // One second later the labels read the same, so readers that compare `revision()` see no change.
  slot->refresh_listing(kNow + 1000);
  EXPECT_EQ(slot->revision(), rev);
  // The day rolls over: the same-day fire is now tomorrow's weekday label.
  slot->refresh_listing(kNow - day);
  EXPECT_NE(slot->revision(), rev);
  EXPECT_EQ(slot->model().next_fires.at("a"), "Sun 14:20");
  EXPECT_EQ(slot->listing_revision(), listing);  // labels are not the listing
}

// Restamps within one minute are skipped only while the rows stand.
TEST_F(MockSlot, ANewListingIsRestampedWithinTheSameMinute) {
  auto a = subscription("a", "Holdings Watch", "t");
  a.next_fire = std::int64_t(kNow) + 60'000;
  WireSlotProbe::list(*slot, {a});
  slot->refresh_listing(kNow);
  // The fire moves from 13:21 to 13:22 while the clock moves only 10 ms. A skip that looked at the
  // minute alone would leave the old label standing.
  a.next_fire = std::int64_t(kNow) + 120'000;
  WireSlotProbe::list(*slot, {a});
  slot->refresh_listing(kNow + 10);
  EXPECT_EQ(slot->model().next_fires.at("a"), "13:22");
}

TEST_F(MockSlot, AnUnknownZoneFallsBackToUtcOnce) {
  int asked = 0;
  // Replaces the fixture's source with one that counts its calls. Two refreshes ask it once, so
  // the null answer is remembered and not asked for again.
  slot->set_zone_source([&] {
    ++asked;
    return base::TimeZone(nullptr);
  });
  auto a = subscription("a", "Holdings Watch", "t");
  a.next_fire = std::int64_t(kNow) + 60'000;
  WireSlotProbe::list(*slot, {a});
  slot->refresh_listing(kNow);
  slot->refresh_listing(kNow);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(slot->model().next_fires.at("a"), "13:21");
}

TEST_F(MockSlot, TheWakePlanAsksForAFrameOnlyWhileThereIsWork) {
  // Not asked for its listing yet: one frame, and zero means 60 Hz.
  EXPECT_EQ(slot->next_wake(1000, 0), 1000 + wire_slot::kFrameNs);
  // The second argument is the frame length in nanoseconds, added to the current time: 1000 + 5 =
  // 1005.
  EXPECT_EQ(slot->next_wake(1000, 5), 1005u);
  EXPECT_TRUE(slot->busy());
  slot->pump(kNow);
  // With the listing landed the mock slot asks for no wake at all, so an idle loop can sleep until
  // the user's next request.
  EXPECT_FALSE(slot->next_wake(1000, 0));
  EXPECT_FALSE(slot->busy());
  slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::Refresh{}});
  EXPECT_TRUE(slot->next_wake(1000, 0));
  EXPECT_TRUE(slot->busy());
}

TEST_F(MockSlot, DescribeScheduleNamesTheChannelOrFallsBack) {
  auto a = subscription("a", "Holdings Watch", "eu");
  auto s = signal("s", "unnamed-channel", "");
  WireSlotProbe::list(*slot, {a, s});
  // The pair is the topic, then the channel's name. A signal with a blank topic reads "Signal", a
  // channel without a known name shows its id, and an unknown schedule id gives two dashes.
  EXPECT_EQ(slot->describe_schedule("a"), (std::pair<std::string, std::string>{"eu", "Holdings Watch"}));
  EXPECT_EQ(slot->describe_schedule("s"), (std::pair<std::string, std::string>{"Signal", "unnamed-channel"}));
  EXPECT_EQ(slot->describe_schedule("nope"), (std::pair<std::string, std::string>{"\u2014", "\u2014"}));
}

TEST_F(MockSlot, SchedulesOnAChannelKeepActiveSubscriptionsWithAViewOncePerTopic) {
  auto no_view = subscription("v", "C", "no-view");
  no_view.spec.reset();
  WireSlotProbe::list(*slot, {
                                 subscription("1", "C", "eu"),
                                 signal("2", "C", "sig"),
                                 subscription("3", "C", "failed", {wire::ScheduleStatus::Error{"boom"}}),
                                 subscription("4", "C", "odd", {wire::ScheduleStatus::Other{"PAUSED"}}),
                                 no_view,
                                 subscription("5", "C", "eu"),
                                 subscription("6", "C", "us", {wire::ScheduleStatus::Pending{}}),
                                 subscription("7", "c", "other-case"),
                             });
  // Rows 1 and 6 remain, since Pending counts as active. Row 2 is a signal, 3 has failed, 4 has an
  // unrecognised status, "v" has no view, 5 repeats the topic of 1, and 7 is on "c", because
  // channel ids are compared by case.
  EXPECT_EQ(slot->schedules_on_channel("C"), (std::vector<wire::FeedAddress>{{"C", "eu"}, {"C", "us"}}));
  EXPECT_TRUE(slot->schedules_on_channel("nothing here").empty());
}

TEST_F(MockSlot, MockPublicationsNeedTwoFiresOfTheFeed) {
  slot->pump(kNow);
  const wire::FeedAddress feed = slot->model().rows[0].feed;
  EXPECT_FALSE(slot->mock_publications(feed));
  // Each request is pumped before the next, at kNow + 1000 and then kNow + 2000, so the feed gets
  // two separate fires.
  for (int i = 0; i < 2; ++i) {
    slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::PublishNow{slot->model().rows[0].id}});
    slot->pump(kNow + 1000 * (i + 1));
  }
  const auto two = slot->mock_publications(feed);
  ASSERT_TRUE(two);
  EXPECT_NE((*two)[0].id, (*two)[1].id);
}

TEST_F(MockSlot, TheFeedCatalogueListsSubscriptionsWithViewsAndWordsAnEndedOne) {
  const identity_core::Directory people = wire_pane::testing::mock_directory();
  auto ok = subscription("1", "Holdings Watch", "eu");
  ok.owner = 21;
  auto failed = subscription("2", "Holdings Watch", "us", {wire::ScheduleStatus::Error{"engine timeout"}});
  failed.owner = 999;  // not in the directory
  auto no_view = subscription("3", "Holdings Watch", "none");
  no_view.spec.reset();
  WireSlotProbe::list(*slot, {ok, signal("s", "Holdings Watch", "sig"), failed, no_view});
  const dataview::FeedCatalogue cat = wire_slot::feedcat::build(*slot, &people);
  // Channels come from the model's names, not from the rows: the rows use one channel, yet both
  // mock channels are listed.
  ASSERT_EQ(cat.channels.size(), 2u);
  // Of the four rows, the signal and the subscription without a view are left out.
  ASSERT_EQ(cat.feeds.size(), 2u);
  EXPECT_EQ(cat.feeds[0].topic, "eu");
  EXPECT_EQ(cat.feeds[0].owner, "Ann Lee");
  EXPECT_EQ(cat.feeds[0].status, cat.feeds[0].publishes);
  EXPECT_FALSE(cat.feeds[0].ended);
  EXPECT_EQ(cat.feeds[0].spec, ok.spec);
  EXPECT_EQ(cat.feeds[1].owner, "\u2014");
  EXPECT_EQ(cat.feeds[1].status, "ended");
  EXPECT_EQ(cat.feeds[1].publishes, wire::describe::trigger_text(failed.trigger));
  EXPECT_EQ(cat.feeds[1].ended, "This feed has ended \u2014 its last run failed: engine timeout");

  wire_slot::FeedCatalogueCell cell;
  cell.replace(cat);
  EXPECT_EQ(cell.revision, 1u);
  // The feed "us" has ended, yet its label is still the trigger text and not "ended".
  const auto [channel, trigger] = cell.labels({"Holdings Watch", "us"});
  EXPECT_EQ(channel, "Holdings Watch");
  EXPECT_EQ(trigger, cat.feeds[1].publishes);
  // The topic "us" exists, but only on another channel; an entry must match on both parts of the
  // address.
  const auto [no_channel, no_trigger] = cell.labels({"elsewhere", "us"});
  EXPECT_FALSE(no_channel);
  EXPECT_FALSE(no_trigger);
}

TEST_F(MockSlot, TheMockArmKeepsNoSessionEventAndGivesNoReplyNotifier) {
  // False means that the event was not kept: the mock arm has no session behind it.
  EXPECT_FALSE(slot->push_event(auth::event::Disconnected{}));
  EXPECT_FALSE(slot->set_reply_notifier([] {}));
}

TEST_F(MockSlot, TheDataExchangeSeesTheArmAsAWireService) {
  slot->pump(kNow);
  const wire::FeedAddress feed = slot->model().rows[0].feed;
  slot->with_service([&](wire::WireService& w) { w.follow(feed); });
  EXPECT_EQ(slot->arm().mock()->followed(), (std::vector<wire::FeedAddress>{feed}));
  const bool busy = slot->with_service([](wire::WireService& w) { return w.busy(); });
  EXPECT_TRUE(busy);  // following lands the feed's history one pump later
}

// Drives the same follow, land and unfollow path through `SlotService`, which holds the shared
// slot, and checks the arm directly after the calls.
TEST_F(MockSlot, TheSlotServiceReachesTheArmOneCallAtATime) {
  slot->pump(kNow);
  wire_slot::SlotService service(slot);
  const wire::FeedAddress feed = slot->model().rows[0].feed;
  service.follow(feed);
  EXPECT_EQ(slot->arm().mock()->followed(), (std::vector<wire::FeedAddress>{feed}));
  EXPECT_TRUE(service.busy());
  slot->pump(kNow + 1000);  // the followed feed's history lands
  EXPECT_FALSE(service.take_landed().empty());
  // Unfollowing reaches the arm at once, with no pump in between.
  service.unfollow(feed);
  EXPECT_TRUE(slot->arm().mock()->followed().empty());
}

}  // namespace
