// The feed index: each channel's data feeds with their two latest fires,
// the lookups that answer only while the index is current, and the build on
// the worker pool adopted through the mailbox.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "fixture.hpp"
#include "json/reader.hpp"
#include "tavrin-hub/feed_index.hpp"
#include "tavrin-hub/model.hpp"

namespace tavrin_hub {
namespace feed_tests {

TranscriptEvent fire(std::string id, std::string channel, std::string topic_json, std::int64_t at,
                     std::string service = "Keld:dataview:requestData", bool success = true) {
  tavrin::ScheduledWire s;
  s.result = "{}";
  s.success = success;
  s.properties = *json::parse(topic_json.empty() ? std::string("{}") : "{\"topic\":" + topic_json + "}");
  s.request = tavrin::ScheduledRequestWire{std::move(service)};
  return testing::event(std::move(id), std::move(channel), std::move(s), at);
}

EventList list_of(std::vector<TranscriptEvent> events) {
  auto l = std::make_shared<std::vector<EventPtr>>();
  for (auto& e : events) l->push_back(std::make_shared<const TranscriptEvent>(std::move(e)));
  return l;
}

std::vector<std::string> ids(const FeedEntry& e) {
  std::vector<std::string> out;
  for (const auto& f : e.events) out.push_back(f.event_id);
  return out;
}

TEST(FeedIndex, KeepsTheTwoLatestFiresOfEachFeed) {
  const EventList events = list_of({
      fire("a1", "c1", "\"fx\"", 100),
      fire("a2", "c1", "\"fx\"", 300),
      fire("a3", "c1", "\"fx\"", 200),            // three fires: the two latest by time stay
      fire("a2", "c1", "\"fx\"", 300),            // the same event again counts once
      fire("b1", "c2", "\"fx\"", 100),            // another channel: another feed
      fire("n1", "c1", "42", 100, "vaskRequestData"),  // a number topic: its JSON text
      fire("x1", "c1", "\"fx\"", 999, "echo"),         // not a data tool
      fire("x2", "c1", "\"fx\"", 999, "scriptRequestData", false),  // no success
      fire("e1", "c3", "", 5, "scriptRequestData"),    // no topic: the empty topic
      testing::event("m1", "c1", testing::input("hello")),
  });
  const FeedBuild out = feed_index::build(events, nullptr, {1, 2});
  ASSERT_TRUE(out.index);
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.stamp, (FeedStamp{1, 2}));
  const FeedIndex& idx = *out.index;
  ASSERT_EQ(idx.size(), 4u);
  const FeedEntry& fx = idx.at({"c1", "fx"});
  EXPECT_EQ(ids(fx), (std::vector<std::string>{"a3", "a2"}));
  EXPECT_EQ(fx.label, "Show changes · fx");
  EXPECT_EQ(fx.events[0].position, 2u);
  EXPECT_EQ(idx.at({"c1", "42"}).label, "Show changes · 42 — two events needed");
  EXPECT_EQ(ids(idx.at({"c2", "fx"})), std::vector<std::string>{"b1"});
  EXPECT_EQ(ids(idx.at({"c3", ""})), std::vector<std::string>{"e1"});

  // Equal times keep the two whose ids sort last ("b" < "c", and a prefix first).
  const FeedBuild ties = feed_index::build(
      list_of({fire("c", "k", "\"t\"", 5), fire("b", "k", "\"t\"", 5), fire("bb", "k", "\"t\"", 5)}), nullptr, {});
  EXPECT_EQ(ids(ties.index->at({"k", "t"})), (std::vector<std::string>{"bb", "c"}));

  // The same events again: unchanged. Labels and positions are not compared.
  EXPECT_FALSE(feed_index::build(events, out.index, {1, 3}).changed);
  EXPECT_FALSE(feed_index::build(list_of({}), std::make_shared<const FeedIndex>(), {}).changed);
  EXPECT_TRUE(feed_index::build(list_of({fire("a1", "c1", "\"fx\"", 101)}), out.index, {}).changed);
}

TEST(FeedIndex, LookupsAnswerOnlyWhileTheIndexIsCurrent) {
  HubModel m("me@x.com");
  m.set_events(std::vector<TranscriptEvent>{fire("f1", "c1", "\"pos\"", 10), fire("f2", "c1", "\"pos\"", 20),
                                            fire("g1", "c1", "\"risk\"", 15)});
  EXPECT_TRUE(feed_index::target_of(m, "c1").empty());  // nothing adopted yet
  FeedBuild out = feed_index::build(m.events, m.feed_index, {m.instance, m.events_generation});
  m.feed_index = out.index;
  m.feed_stamp = out.stamp;
  const auto pair = feed_index::entries_for(m, "c1", "pos");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->first->event_id, "f1");
  EXPECT_EQ(pair->second->event_id, "f2");
  EXPECT_EQ(pair->first.get(), (*m.events)[0].get());  // shared, not copied
  EXPECT_FALSE(feed_index::entries_for(m, "c1", "risk"));  // one fire only
  EXPECT_FALSE(feed_index::entries_for(m, "c2", "pos"));
  EXPECT_EQ(feed_index::target_of(m, "c1"),
            (std::vector<FeedTarget>{{"pos", "Show changes · pos", 2},
                                     {"risk", "Show changes · risk — two events needed", 1}}));
  // New events, no new index yet: both lookups answer nothing.
  m.set_events(std::vector<TranscriptEvent>{fire("f1", "c1", "\"pos\"", 10)});
  EXPECT_FALSE(feed_index::entries_for(m, "c1", "pos"));
  EXPECT_TRUE(feed_index::target_of(m, "c1").empty());
}

// Adoption: an output is installed only while it was built from the model's
// present snapshot and emission; a change advances the feed generation once.
TEST(FeedIndex, AnOutputIsAdoptedOnlyWhileItMatchesTheModel) {
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "feedtest", [] {});
  HubModel m("me@x.com");
  m.set_events(std::vector<TranscriptEvent>{fire("f1", "c1", "\"pos\"", 10), fire("f2", "c1", "\"pos\"", 20)});
  const auto stamp = [&] { return FeedStamp{m.instance, m.events_generation}; };

  // Another snapshot of equal events under the present stamp is not the
  // model's: refused.
  const EventList copy = std::make_shared<std::vector<EventPtr>>(*m.events);
  EXPECT_FALSE(feed_index::adopt(m, feed_index::build(copy, m.feed_index, stamp()), pool));
  EXPECT_FALSE(feed_index::is_current(m));

  ASSERT_TRUE(feed_index::adopt(m, feed_index::build(m.events, m.feed_index, stamp()), pool));
  EXPECT_EQ(m.feed_generation, 1u);
  EXPECT_TRUE(feed_index::entries_for(m, "c1", "pos"));

  // The same events built again: installed, no change, no new generation.
  EXPECT_FALSE(feed_index::adopt(m, feed_index::build(m.events, m.feed_index, stamp()), pool));
  EXPECT_TRUE(feed_index::is_current(m));
  EXPECT_EQ(m.feed_generation, 1u);

  // A stale output (the events moved on meanwhile) is not adopted.
  FeedBuild stale = feed_index::build(m.events, m.feed_index, stamp());
  m.set_events(std::vector<TranscriptEvent>{fire("f3", "c1", "\"pos\"", 30)});
  EXPECT_FALSE(feed_index::adopt(m, std::move(stale), pool));
  EXPECT_FALSE(feed_index::is_current(m));
  EXPECT_EQ(m.feed_generation, 1u);
}

// Each hosting builds on a lane of its own: a newer build of one hosting
// supersedes that hosting's queued build, never another hosting's (on one
// shared lane the second hosting's submit dropped the first one's build).
TEST(FeedIndex, EachHostingsBuildRunsOnItsOwnLane) {
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "feedlanes", [] {});
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  pool.submit_free("hold", [gate](const ui_shell::Waker&) { gate.wait(); });  // the one worker is busy
  const EventList events = list_of({fire("f1", "c1", "\"pos\"", 10), fire("f2", "c1", "\"pos\"", 20)});
  ui_shell::ResultMailbox<FeedBuild> first;
  ui_shell::ResultMailbox<FeedBuild> second;
  feed_index::submit(pool, "hub.feed-index#1", first, FeedBuild{events, nullptr, {1, 1}, false});
  feed_index::submit(pool, "hub.feed-index#2", second, FeedBuild{events, nullptr, {2, 1}, false});
  feed_index::submit(pool, "hub.feed-index#1", first, FeedBuild{events, nullptr, {1, 2}, false});  // supersedes {1, 1}
  release.set_value();
  std::optional<FeedBuild> a;
  std::optional<FeedBuild> b;
  for (int i = 0; i < 400 && !(a && b); ++i) {
    if (!a) a = first.take();
    if (!b) b = second.take();
    if (!(a && b)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->stamp, (FeedStamp{1, 2}));
  EXPECT_EQ(b->stamp, (FeedStamp{2, 1}));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(first.take());  // the superseded build never ran
}

}  // namespace feed_tests
}  // namespace tavrin_hub
