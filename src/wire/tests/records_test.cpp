/*
 * Pins down the value behaviour of the wire records: equality and ordering of feed addresses, the
 * exact debug text of addresses and failures, and how events and landed items carry their
 * contents. Each test builds its own records and shares no state with the others, so they can run
 * in any order.
 */
#include "wire/records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>


namespace {

using wire::FeedAddress;
using wire::WireFailure;

TEST(FeedAddress, EqualityIsByteWise) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((FeedAddress{"Desk", "pnl"}), (FeedAddress{"Desk", "pnl"}));
  EXPECT_NE((FeedAddress{"Desk", "pnl"}), (FeedAddress{"Desk", "PnL"}));  // case matters
  EXPECT_NE((FeedAddress{"Desk", "pnl"}), (FeedAddress{"Desk ", "pnl"}));  // no trimming
}

TEST(FeedAddress, OrdersByChannelThenTopicAsBytes) {
  std::vector<FeedAddress> feeds = {
      {"b", "a"}, {"a", "z"}, {"a", "\xc3\xa9"}, {"a", "Z"}, {"a", ""},
  };
  // The channel decides first, so {"b", "a"} ends last although "a" sorts before "z". Bytes
  // compare as unsigned: 0xC3 read as a signed char would be negative and land before "Z".
  std::sort(feeds.begin(), feeds.end());
  const std::vector<FeedAddress> want = {
      {"a", ""}, {"a", "Z"}, {"a", "z"}, {"a", "\xc3\xa9"}, {"b", "a"},  // é (0xC3) after ASCII
  };
  EXPECT_EQ(feeds, want);
  // A set drops elements that its ordering calls equivalent, so two survivors show that ordering
  // tells case apart just as equality does.
  const std::set<FeedAddress> two = {{"c", "Topic"}, {"c", "topic"}};
  EXPECT_EQ(two.size(), 2u);
}

TEST(FeedAddress, DebugFormQuotesAndEscapes) {
  EXPECT_EQ((FeedAddress{"Holdings Watch", "eu"}).debug(),
            R"(FeedAddress { channel: "Holdings Watch", topic: "eu" })");
  // A newline gets its short escape, while control byte 0x01 becomes a hex code point without zero
  // padding.
  EXPECT_EQ((FeedAddress{"a\"b", "x\ny\x01"}).debug(),
            R"(FeedAddress { channel: "a\"b", topic: "x\ny\u{1}" })");
}

TEST(WireFailure, DebugForms) {
  const struct {
    WireFailure failure;
    const char* want;
  } cases[] = {
      {WireFailure::not_found(), "NotFound"},
      {WireFailure::permission_denied(), "PermissionDenied"},
      {WireFailure::rejected("bad cron"), R"(Rejected("bad cron"))"},
      {WireFailure::rejected("say \"no\"\n"), R"(Rejected("say \"no\"\n"))"},
      {WireFailure::unavailable(), "Unavailable"},
      {WireFailure::refused("this type publishes on a schedule only -- choose a cron, not live"),
       R"(Refused("this type publishes on a schedule only -- choose a cron, not live"))"},
      {WireFailure::unsupported(), "Unsupported"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.failure.debug(), c.want);
}

TEST(WireEvent, OutcomesKeepIdsOnlyOnCreated) {
  using wire::WireEvent;
  const WireEvent created{WireEvent::Created{7, std::string("sched-1")}};
  // The empty braces value-initialise the outcome, which makes it a success; an error has to be
  // given through std::unexpected.
  const WireEvent done{WireEvent::JobDone{7, {}}};
  const WireEvent failed{WireEvent::JobDone{7, std::unexpected(WireFailure::not_found())}};
  EXPECT_EQ(std::get<WireEvent::Created>(created.event).outcome.value(), "sched-1");
  EXPECT_TRUE(std::get<WireEvent::JobDone>(done.event).outcome.has_value());
  // Both carry id 7, so the outcome alone must make them differ.
  EXPECT_NE(done, failed);
  EXPECT_EQ(failed, (WireEvent{WireEvent::JobDone{7, std::unexpected(WireFailure::not_found())}}));
}

TEST(LandedItem, FeedOfEveryKind) {
  using wire::LandedItem;
  const FeedAddress f{"c", "t"};
  // The payload stays empty because feed() has to give back the address whichever alternative is
  // held.
  EXPECT_EQ((LandedItem{LandedItem::Fire{f, {}}}).feed(), f);
  EXPECT_EQ((LandedItem{LandedItem::Closed{f, {wire::ClosedReason::Kind::AccessLost, {}}}}).feed(), f);
  EXPECT_EQ((LandedItem{LandedItem::Refused{f, "no"}}).feed(), f);
}

}  // namespace
