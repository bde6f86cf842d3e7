// The wire pane model over the mock wire and a scripted service: intents
// and pending requests, the fold of events into notices and revisions, the
// setters, row cells and the filter, and the list's column widths.
#include "wire-pane/model.hpp"

#include <gtest/gtest.h>

#include "identity-core/directory.hpp"
#include "text-engine/unicode.hpp"
#include "wire-pane/adapter.hpp"
#include "wire/mock.hpp"

namespace wire_pane {
namespace {

using wire::WireEvent;
using wire::WireFailure;

// A service that records the calls and hands out scripted events.
struct ScriptedService final : wire::WireService {
  std::vector<std::string> calls;
  std::vector<WireEvent> next_events;
  wire::JobNumber job = 0;
  void follow(const wire::FeedAddress&) override {}
  void unfollow(const wire::FeedAddress&) override {}
  void pump(std::uint64_t) override { calls.push_back("pump"); }
  std::vector<wire::LandedItem> take_landed() override { return {}; }
  bool busy() const override { return false; }
  wire::JobNumber request_listing() override { return call("list"); }
  wire::JobNumber cancel_schedule(std::string_view id) override { return call("cancel " + std::string(id)); }
  wire::JobNumber publish_now(std::string_view id) override { return call("publish " + std::string(id)); }
  wire::JobNumber create_signal(const wire::NewSignal& r) override { return call("signal " + r.topic); }
  wire::JobNumber create_subscription(const wire::NewSubscription& r) override { return call("sub " + r.topic); }
  std::vector<WireEvent> take_events() override { return std::exchange(next_events, {}); }
  bool has_pending() const override { return !next_events.empty(); }
  wire::JobNumber call(std::string c) {
    calls.push_back(std::move(c));
    return ++job;
  }
};

WireOutcome publish(std::string id) { return {WireOutcome::PublishNow{std::move(id)}}; }

TEST(WireModelAdapter, FirstRunListsBeforeAnyIntent) {
  WireModel m;
  ScriptedService s;
  m.apply_outcome(publish("a"));
  m.apply_outcome({WireOutcome::Refresh{}});
  EXPECT_TRUE(m.wants_frame());
  adapter::run(m, s, 1);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"list", "publish a", "list", "pump"}));
  ASSERT_EQ(m.pending.size(), 3u);
  EXPECT_EQ(m.pending[1].kind, PendingKind::PublishNow);
  EXPECT_EQ(m.pending[1].id, "a");
  EXPECT_FALSE(m.wants_frame());
  s.calls.clear();
  adapter::run(m, s, 2);
  EXPECT_EQ(s.calls, std::vector<std::string>{"pump"});  // the listing is asked once per model
  // A listing removes every pending List entry.
  s.next_events = {WireEvent{WireEvent::Listing{}}};
  adapter::run(m, s, 3);
  ASSERT_EQ(m.pending.size(), 1u);
  EXPECT_EQ(m.pending[0].kind, PendingKind::PublishNow);
}

TEST(WireModelAdapter, AnswersBecomeNoticesAndClearInFlight) {
  WireModel m;
  ScriptedService s;
  m.apply_outcome(publish("a"));
  m.apply_outcome(publish("a"));
  EXPECT_EQ(m.in_flight, std::vector<std::string>{"a"});
  adapter::run(m, s, 1);  // jobs: 1 list, 2 and 3 publish
  s.next_events = {WireEvent{WireEvent::JobDone{2, {}}}, WireEvent{WireEvent::JobDone{99, {}}}};
  adapter::run(m, s, 2);
  EXPECT_TRUE(m.in_flight.empty());
  ASSERT_EQ(m.notices.size(), 1u);
  EXPECT_EQ(m.notices[0], (WireNotice{"Published now", false, "a"}));
  s.next_events = {WireEvent{WireEvent::JobDone{3, std::unexpected(WireFailure::permission_denied())}}};
  adapter::run(m, s, 3);
  ASSERT_EQ(m.notices.size(), 1u);  // the informational notice is replaced
  EXPECT_EQ(m.notices[0], (WireNotice{"You do not have permission to do that.", true}));
  // A failed listing answers its pending List entries and is no notice:
  // the list's state says it (below).
  s.next_events = {WireEvent{WireEvent::ListingFailed{"Unavailable", {1}}}};
  adapter::run(m, s, 4);
  EXPECT_TRUE(m.pending.empty());
  ASSERT_EQ(m.notices.size(), 1u);
  EXPECT_EQ(m.notices[0], (WireNotice{"You do not have permission to do that.", true}));
}

// A notice of what was done to one schedule goes when another schedule is
// selected ("Published now" over the next subscription's card read as if
// that one was published); choosing the same schedule again, choosing none
// (a cancelled row leaving the list) or a created schedule's own selection
// keeps it, and error notices stay until dismissed.
TEST(WireModelAdapter, ANoticeOfOneSchedulesActionGoesWhenAnotherIsSelected) {
  struct Case {
    const char* what;
    std::vector<WireEvent> answers;  // to jobs 2 (publish "a") and 3 (create)
    std::optional<std::string> selected;
    std::vector<WireNotice> left;
  };
  const std::vector<Case> cases = {
      {"another schedule selected", {WireEvent{WireEvent::JobDone{2, {}}}}, "b", {}},
      {"the same schedule selected", {WireEvent{WireEvent::JobDone{2, {}}}}, "a", {{"Published now", false, "a"}}},
      {"no schedule selected", {WireEvent{WireEvent::JobDone{2, {}}}}, std::nullopt, {{"Published now", false, "a"}}},
      {"an error stays", {WireEvent{WireEvent::JobDone{2, std::unexpected(WireFailure::not_found())}}}, "b",
       {{"That schedule no longer exists.", true}}},
      {"the created schedule's own selection",
       {WireEvent{WireEvent::Created{3, std::string("mock-sub-1")}}},
       "mock-sub-1",
       {{"Subscription created", false, "mock-sub-1"}}},
      {"another selected after a create", {WireEvent{WireEvent::Created{3, std::string("mock-sub-1")}}}, "b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireModel m;
    ScriptedService s;
    m.apply_outcome(publish("a"));
    m.apply_outcome({WireOutcome::CreateSubscription{}});
    adapter::run(m, s, 1);  // jobs: 1 list, 2 publish, 3 create
    s.next_events = c.answers;
    adapter::run(m, s, 2);
    const std::uint64_t before = m.notices_revision;
    EXPECT_TRUE(m.apply_outcome({WireOutcome::Selected{c.selected}}));
    EXPECT_EQ(m.notices, c.left);
    EXPECT_EQ(m.notices_revision != before, m.notices.empty());
  }
}

// What the listing lacks is one state in the user's words: each failed try
// replaces it (never a notice per try), a listing that reads in part says
// how many schedules are missing, and the listing that reads whole ends it.
TEST(WireModelAdapter, WhatTheListingLacksIsOneStateGoneWhenTheListLands) {
  WireModel m;
  ScriptedService s;
  adapter::run(m, s, 1);
  EXPECT_FALSE(m.listed);
  EXPECT_EQ(listing_gap_text(m), std::nullopt);
  const std::vector<wire::WireSchedule> seed = wire::MockWire::seed();
  const std::vector<wire::WireSchedule> two(seed.begin(), seed.begin() + 2);
  struct Step {
    WireEvent event;
    std::optional<std::string> text;
    std::size_t rows;
  };
  const Step steps[] = {
      {WireEvent{WireEvent::ListingFailed{"bad EnrichedScheduledMcpCall list: no entry could be read (4 listed)", {1}, 900}},
       "The schedules could not be loaded \u2014 retrying\u2026", 0},
      {WireEvent{WireEvent::ListingFailed{"Unavailable", {}, 1900}},
       "The schedules could not be loaded \u2014 retrying\u2026", 0},
      {WireEvent{WireEvent::ListingFailed{"Unavailable", {}, std::nullopt}},
       "The schedules could not be loaded \u2014 use Refresh to try again", 0},
      {WireEvent{WireEvent::Listing{two, 2, 4000}}, "2 schedules could not be read \u2014 retrying\u2026", 2},
      {WireEvent{WireEvent::Listing{two, 1, 8000}}, "1 schedule could not be read \u2014 retrying\u2026", 2},
      {WireEvent{WireEvent::ListingFailed{"Unavailable", {}, 16000}},
       "The schedules could not be refreshed \u2014 showing the last list, retrying\u2026", 2},
      {WireEvent{WireEvent::Listing{seed}}, std::nullopt, 4},
  };
  for (const Step& step : steps) {
    const std::uint64_t revision = m.listing_gap_revision;
    const std::optional<std::string> before = listing_gap_text(m);
    s.next_events = {step.event};
    adapter::run(m, s, 2);
    EXPECT_EQ(listing_gap_text(m), step.text);
    EXPECT_EQ(m.rows.size(), step.rows);
    EXPECT_TRUE(m.notices.empty());
    // The state's revision moves only when what it says moved.
    if (before == step.text) {
      EXPECT_EQ(m.listing_gap_revision, revision);
    } else {
      EXPECT_GT(m.listing_gap_revision, revision);
    }
  }
  EXPECT_TRUE(m.listed);
}

TEST(WireModelNotices, FiveErrorsLeaveFourAndInfoNeverEvictsAnError) {
  WireModel m;
  for (int i = 1; i <= 5; ++i) m.push_notice("e" + std::to_string(i), true);
  ASSERT_EQ(m.notices.size(), 4u);
  EXPECT_EQ(m.notices.front().text, "e2");
  m.push_notice("info", false);
  ASSERT_EQ(m.notices.size(), 4u);
  EXPECT_EQ(m.notices.front().text, "e3");
  EXPECT_EQ(m.notices.back(), (WireNotice{"info", false}));
  const auto rev = m.notices_revision;
  m.apply_outcome({WireOutcome::DismissNotice{9}});
  EXPECT_EQ(m.notices_revision, rev);
  m.apply_outcome({WireOutcome::DismissNotice{0}});
  EXPECT_EQ(m.notices.front().text, "e4");
}

TEST(WireModelRevisions, EqualSettersMoveNothingAndListingsAlwaysCount) {
  WireModel m;
  m.set_channel_names({{"c", "Channel"}});
  m.set_next_fires({{"a", "09:00"}});
  const auto rev = m.revision, choices = m.choices_revision, fires = m.next_fires_revision;
  m.set_channel_names({{"c", "Channel"}});
  m.set_views({});
  m.set_next_fires({{"a", "09:00"}});
  EXPECT_EQ(m.revision, rev);
  EXPECT_EQ(m.choices_revision, choices);
  EXPECT_EQ(m.next_fires_revision, fires);
  m.apply_listing({});
  m.apply_listing({});
  EXPECT_EQ(m.rows_revision, 2u);
  EXPECT_EQ(m.revision, rev + 2);
  EXPECT_FALSE(m.apply_outcome({WireOutcome::ShowOnDashboard{"c", "t"}}));
}

TEST(WireModelMock, CreatedIdBecomesReadyOnceListed) {
  WireModel m;
  wire::MockWire mock;
  m.apply_outcome({WireOutcome::CreateSignal{{"Holdings Watch", "ping", "", "0 0 9 * * ?"}}});
  // The requests go out before the run's pump, so their answers are due
  // right after it.
  adapter::run(m, mock, 10);
  EXPECT_EQ(m.connection, wire::LinkState::Up);
  EXPECT_EQ(m.rows.size(), 5u);
  EXPECT_EQ(m.ready_id, "mock-signal-1");
  EXPECT_FALSE(m.awaited_id);
  EXPECT_EQ(m.notices.back().text, "Signal created");
  EXPECT_FALSE(m.service_has_work);
}

TEST(WireRowCells, ChannelNamesOwnersStatusAndFilter) {
  identity_core::Directory dir;
  identity_core::User ann;
  ann.principal = identity_core::Principal::user("ann@example.com");
  ann.id = identity_core::UserId{21};
  ann.display = "Ann Émile";
  dir.apply(identity_core::directory_event::Users{{ann}});
  WireModel m;
  m.channel_names = {{"Holdings Watch", "Holdings"}};
  auto rows = wire::MockWire::seed();
  rows[1].feed.channel = "raw-id";
  rows[2].status = wire::ScheduleStatus{wire::ScheduleStatus::Other{"Paused"}};
  m.apply_listing(rows);
  const auto subs = wire_rows(m, false, &dir, "");
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[0].channel, "Holdings");
  EXPECT_EQ(subs[1].channel, "raw-id");
  EXPECT_EQ(subs[2].status, "Paused");
  EXPECT_EQ(subs[0].schedule, "live");
  ASSERT_TRUE(subs[0].owner);
  EXPECT_EQ(subs[0].owner->name, "Ann Émile");
  EXPECT_FALSE(subs[2].owner);  // user 23 is not in the directory
  EXPECT_EQ(wire_rows(m, true, &dir, "").size(), 1u);
  struct Case {
    const char* filter;
    std::size_t subscriptions;
  };
  const Case cases[] = {{"holdings", 2}, {"émile", 2}, {"trades", 1}, {"11111111", 0}, {"ok", 0}, {"paused", 0}};
  for (const Case& c : cases) {
    const auto shown = wire_rows(m, false, &dir, text_engine::fold_case(c.filter));
    EXPECT_EQ(shown.size(), c.subscriptions) << c.filter;
    // Nothing is allocated before the first kept row; then room for four.
    if (c.subscriptions == 0) EXPECT_EQ(shown.capacity(), 0u) << c.filter;
    else EXPECT_GE(shown.capacity(), 4u) << c.filter;
  }
  // A row whose id is in flight carries the mark; the id matches byte for
  // byte: a differing case of the same id, or a prefix of another row's id,
  // marks nothing.
  rows[1].id = "row-b";
  m.apply_listing(rows);
  m.mark_in_flight(rows[0].id);
  m.mark_in_flight("Row-B");
  m.mark_in_flight(rows[2].id.substr(0, rows[2].id.size() - 1));
  const auto marked = wire_rows(m, false, &dir, "");
  ASSERT_EQ(marked.size(), 3u);
  EXPECT_TRUE(marked[0].in_flight);
  EXPECT_FALSE(marked[1].in_flight);
  EXPECT_FALSE(marked[2].in_flight);
}

TEST(WireListColumns, ScaleWithTheListAndOwnerTakesTheRest) {
  EXPECT_EQ(column_widths(620), (ColumnWidths{130, 130, 90, 80, 190}));
  EXPECT_EQ(column_widths(310), (ColumnWidths{65, 65, 45, 40, 95}));
  const ColumnWidths wide = column_widths(1000);
  EXPECT_FLOAT_EQ(wide.topic + wide.channel + wide.schedule + wide.status + wide.owner, 1000);
}

}  // namespace
}  // namespace wire_pane
