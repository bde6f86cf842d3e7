/*
 * Checks lookup and equality on a small hand-built catalogue. One channel id and one channel/topic
 * pair are listed twice in it, so the lookup tests can tell the first listing from a later one.
 * sample() builds a fresh value on each call, which lets the equality test edit one copy at a time
 * and compare it with an untouched one.
 */
#include "dataview/feed_catalogue.hpp"

#include <gtest/gtest.h>

namespace dataview {
namespace {

struct Ref {
  std::string channel;
  std::string topic;
};

FeedListing listing(std::string channel, std::string topic, std::string owner) {
  FeedListing f;
  f.channel = std::move(channel);
  f.topic = std::move(topic);
  f.status = "live";
  f.publishes = "live";
  f.owner = std::move(owner);
  return f;
}

FeedCatalogue sample() {
  FeedCatalogue c;
  c.channels = {{"c1", "Rates"}, {"c2", ""}, {"c1", "Later duplicate"}};
  c.feeds = {listing("c1", "eod", "Ann"), listing("c2", "eod", "Bo"), listing("c1", "eod", "Second")};
  return c;
}

TEST(FeedCatalogue, FindTakesTheFirstListingMatchingChannelAndTopic) {
  const FeedCatalogue c = sample();
  const FeedListing* hit = c.find(Ref{"c1", "eod"});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->owner, "Ann");
  EXPECT_EQ(c.find("c2", "eod")->owner, "Bo");
  EXPECT_EQ(c.find("c1", "EOD"), nullptr);  // byte-exact
  EXPECT_EQ(c.find("c3", "eod"), nullptr);
  EXPECT_EQ(FeedCatalogue{}.find("c1", "eod"), nullptr);
}

TEST(FeedCatalogue, ChannelNameFallsBackToTheId) {
  const FeedCatalogue c = sample();
  EXPECT_EQ(c.channel_name("c1"), "Rates");  // first listing wins
  EXPECT_EQ(c.channel_name("c2"), "");       // an empty name is still the name
  EXPECT_EQ(c.channel_name("nope"), "nope");
}

TEST(FeedCatalogue, EqualityCoversEveryField) {
  const FeedCatalogue base = sample();
  EXPECT_EQ(base, sample());
  auto changed = [&](auto edit) {
    FeedCatalogue c = sample();
    edit(c);
    return c != base;
  };
  EXPECT_TRUE(changed([](FeedCatalogue& c) { c.channels[1].name = "x"; }));
  // These two listings share channel and topic and differ in owner, so the swap changes which one
  // find would return.
  EXPECT_TRUE(changed([](FeedCatalogue& c) { std::swap(c.feeds[0], c.feeds[2]); }));
  EXPECT_TRUE(changed([](FeedCatalogue& c) { c.feeds[1].readers = "all"; }));
  // Setting the empty text must count as a change, so an ended that was left alone is not the same
  // as an empty one.
  EXPECT_TRUE(changed([](FeedCatalogue& c) { c.feeds[1].ended = ""; }));
  EXPECT_TRUE(changed([](FeedCatalogue& c) { c.feeds[0].spec = DataViewSpec{}; }));
  EXPECT_TRUE(changed([](FeedCatalogue& c) { c.feeds[0].status = "ended"; }));
}

}  // namespace
}  // namespace dataview
