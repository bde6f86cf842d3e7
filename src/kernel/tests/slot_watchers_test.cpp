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
