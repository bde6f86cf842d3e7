// The session base's stale-slot marking and slot watchers.

#include <gtest/gtest.h>

#include "kernel/kernel.hpp"

namespace {

using kernel::Break;
using kernel::Kernel;
using kernel::Registered;
using tavrin::Frame;

const std::string kChannelEvent =
    R"({"channelId":"c","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"e"},"channelId":"c","verb":"ADD"}})";

std::vector<std::string> all_twelve() {
  return {"channel",          "channel_subscription", "session",  "user_online", "conversation_state",
          "channel_transcript", "file_upload",        "live_turn", "user_choice", "bt_state",
          "dashboard",        "capability_asset"};
}

TEST(SlotWatchers, LostMarksTheTwelveSessionSlotsInOrder) {
  Kernel k;
  k.ingest({Registered{"me@x", "1"}}, 0);
  EXPECT_TRUE(k.watchers().stale().empty());
  k.ingest({Break{}}, 1);
  EXPECT_EQ(k.watchers().stale(), all_twelve());
  // A second loss adds nothing twice.
  k.ingest({Break{}}, 2);
  EXPECT_EQ(k.watchers().stale().size(), 12u);
  EXPECT_FALSE(k.watchers().is_stale("diagnostics"));
}

TEST(SlotWatchers, LostThenReadyInOneBatchUnmarksOnlyTheSlotsThisFlushWrote) {
  Kernel k;
  k.ingest({Break{}, Registered{"me@x", "1"}, Frame{"EventNotificationDTO", kChannelEvent}}, 5);
  EXPECT_FALSE(k.watchers().is_stale("channel"));
  EXPECT_TRUE(k.watchers().is_stale("session"));
  EXPECT_EQ(k.watchers().stale().size(), 11u);
  // Not registered at the end of a batch: a write does not clear staleness.
  k.ingest({Break{}, Frame{"EventNotificationDTO", kChannelEvent}}, 6);
  EXPECT_TRUE(k.watchers().is_stale("channel"));
}

// What an ingest holds and releases of the session slots, as its report
// tells the owners that keep derived views: the twelve after a break; while
// Ready at the end of the batch, the session slots this flush wrote (in the
// twelve's order, whether or not they were held); the stale set agrees.
TEST(SlotWatchers, TheReportHoldsTheTwelveAfterABreakAndReleasesWhatAReadyFlushWrote) {
  const std::string unknown_event = R"({"channelId":"c","event":{"eventTypeId":"Nope"}})";
  const std::string subscription_event =
      R"({"channelId":"c","event":{"eventTypeId":"ChannelSubscription","routingDetails":{"eventId":"s"},"verb":"ADD",)"
      R"("subscriptionId":"sub-s","channelSubscriptionDetails":{"sourceChannelId":"c","destination":"me@x",)"
      R"("destinationType":"WEBSOCKET"}}})";
  struct Case {
    const char* name;
    bool registered_before;  // a registration in an earlier ingest
    std::vector<kernel::IngestItem> items;
    bool held;
    std::vector<std::string_view> released;
    std::size_t stale_after;
  };
  std::vector<Case> cases;
  cases.push_back({"a ready write", true, {Frame{"EventNotificationDTO", kChannelEvent}}, false, {"channel"}, 0});
  cases.push_back({"a ready write outside the twelve", true, {Frame{"EventNotificationDTO", unknown_event}}, false, {}, 0});
  cases.push_back({"a break", true, {Break{}}, true, {}, 12});
  cases.push_back({"a break, then a write while down", true, {Break{}, Frame{"EventNotificationDTO", kChannelEvent}}, true, {}, 12});
  cases.push_back({"a break, a registration and two writes",
                   false,
                   {Break{}, Registered{"me@x", "1"}, Frame{"EventNotificationDTO", subscription_event},
                    Frame{"EventNotificationDTO", kChannelEvent}},
                   true,
                   {"channel", "channel_subscription"},
                   10});
  cases.push_back({"a registration then a break", false,
                   {Registered{"me@x", "1"}, Frame{"EventNotificationDTO", kChannelEvent}, Break{}}, true, {}, 12});
  for (Case& c : cases) {
    Kernel k;
    if (c.registered_before) k.ingest({Registered{"me@x", "1"}}, 0);
    const auto report = k.ingest(std::move(c.items), 1);
    const std::vector<std::string_view> held(report.held.begin(), report.held.end());
    EXPECT_EQ(held, c.held ? std::vector<std::string_view>(std::begin(kernel::kSessionSlots), std::end(kernel::kSessionSlots))
                           : std::vector<std::string_view>{})
        << c.name;
    EXPECT_EQ(report.released, c.released) << c.name;
    EXPECT_EQ(k.watchers().stale().size(), c.stale_after) << c.name;
    for (std::string_view name : report.released) EXPECT_FALSE(k.watchers().is_stale(name)) << c.name << " " << name;
  }
}

TEST(SlotWatchers, WatchersRunOncePerFlushForChangedSlotsOnly) {
  Kernel k;
  int channel = 0, session = 0;
  k.watchers().watch("channel", [&] { ++channel; });
  k.watchers().watch("session", [&] { ++session; });
  k.ingest({Registered{"me@x", "1"}, Frame{"EventNotificationDTO", kChannelEvent},
            Frame{"EventNotificationDTO", kChannelEvent}},
           0);
  EXPECT_EQ(channel, 1);
  EXPECT_EQ(session, 0);
  k.ingest({}, 1);  // a batch without frames still flushes; nothing changed
  EXPECT_EQ(channel, 1);
}

TEST(SlotWatchers, TheUserIsTheFirstTextOfTheLastRegistration) {
  Kernel k;
  EXPECT_FALSE(k.user().has_value());
  k.ingest({Registered{"a@x", "v1"}, Break{}, Registered{"b@x", "v2"}}, 0);
  EXPECT_EQ(k.user(), std::optional<std::string>("b@x"));
}

}  // namespace
