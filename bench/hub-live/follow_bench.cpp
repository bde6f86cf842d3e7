// The live hub's per-frame work: `LiveHub::follow` of 1,000 session frames
// into a store that holds 50,000 events (the views recomputed, the model
// re-rendered), the feed index build of 50,000 events as the pool job runs
// it (and once through the pool and its mailbox), and an idle `pump` with
// nothing queued ("allocs" per pump, expected 0).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "alloc_count.hpp"
#include "tavrin-hub/feed_index.hpp"
#include "tavrin-hub/live.hpp"

namespace {

using namespace tavrin_hub;

// Measures the live hub on synthetic events: following a batch of edits into a full store,
// building the feed index directly and through a worker pool, and pumping with nothing to do. Two
// benchmarks start from a hub that was signed in, given its channels and events in one follow and
// pumped once. The index benchmarks skip the hub and work on an event list made in memory. Event
// ids, channels and timestamps all follow from an event's index, so the same index always means
// the same event.
constexpr int kStored = 50'000, kFrames = 1'000, kChannels = 40;

// The text goes into the JSON as it is, so it must hold no quotes, backslashes or control
// characters. Index 1001 gives channel ch-1, user p1, event ev-1001 and a timestamp 1,001 ms after
// the base.
std::string input_event(int i, std::string_view text) {
  return fmt::format(
      R"({{"subscriptionId":"sub","channelId":"ch-{0}","event":{{"eventTypeId":"Input","routingDetails":{{"sourceId":"user:p{1}@fx.com","targetId":"ch-{0}","topic":"","timestamp":{2},"traceId":"t","eventId":"ev-{3}"}},"text":"{4}","modelId":null,"parentId":"","files":[]}}}})",
      i % kChannels, i % 500, 1'700'000'000'000LL + i, i, text);
}

SessionEvent frame(std::string text) {
  return auth::event::Message{auth::session::ServerMessage{"EventNotificationDTO", std::move(text),
                                                          auth::session::Other{}}};
}

// A signed-in live hub whose store holds `kStored` events on 40 channels.
std::unique_ptr<LiveHub> filled_hub() {
  auto hub = std::make_unique<LiveHub>(nullptr);
  hub->offer_session_event(auth::event::Authenticated{"p0@fx.com", "v"});
  std::vector<kernel::IngestItem> history;
  history.reserve(kStored);
  // Channel events go in ahead of the messages, so each message follows the one that adds its
  // channel.
  for (int c = 0; c < kChannels; ++c)
    history.emplace_back(tavrin::Frame{
        "EventNotificationDTO",
        fmt::format(
            R"({{"subscriptionId":"s","channelId":"ch-{0}","event":{{"eventTypeId":"Channel","routingDetails":{{"sourceId":"system","targetId":"ch-{0}","topic":"","timestamp":1,"traceId":"t","eventId":"c-{0}"}},"channelId":"ch-{0}","channelName":"desk {0}","channelType":"SHARED","verb":"ADD","createdByUserId":7}}}})",
            c)});
  for (int i = 0; i < kStored; ++i) history.emplace_back(tavrin::Frame{"EventNotificationDTO", input_event(i, "stored message")});
  hub->follow(1, std::move(history));
  hub->pump();
  return hub;
}

void BM_FollowThousandFramesIntoFiftyThousand(benchmark::State& state) {
  auto hub = filled_hub();
  // The hub was filled at time 1, and the increment before each follow makes the first call here
  // 3, so time never runs backwards.
  std::uint64_t now = 2;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The round number is part of the text, so each pass brings a real edit; repeating the same
    // text would leave the events as they were.
    ++round;
    // The newest thousand events edited again: the store keeps 50,000.
    for (int i = kStored - kFrames; i < kStored; ++i)
      hub->offer_session_event(frame(input_event(i, fmt::format("edit {}", round))));
    state.ResumeTiming();
    // The history is empty: the thousand edits come from the session events offered above while
    // the clock was stopped.
    const FollowResult r = hub->follow(++now, {});
    benchmark::DoNotOptimize(r.changed);
  }
  state.counters["items"] = double(hub->model->items.size());
}
BENCHMARK(BM_FollowThousandFramesIntoFiftyThousand)->Unit(benchmark::kMillisecond);

EventList feed_events() {
  auto list = std::make_shared<std::vector<EventPtr>>();
  list->reserve(kStored);
  for (int i = 0; i < kStored; ++i) {
    TranscriptEvent e;
    e.event_id = "ev-" + std::to_string(i);
    e.channel_id = "ch-" + std::to_string(i % kChannels);
    e.timestamp = 1'700'000'000'000LL + i;
    // One event in four is a scheduled one, 12,500 in all, split evenly between the two request
    // names. Channel and topic repeat every 200 events, which gives 50 distinct pairs of 250
    // scheduled events each.
    if (i % 4 == 0) {
      tavrin::ScheduledWire s;
      s.success = true;
      s.properties = *json::parse("{\"topic\":\"t" + std::to_string(i % 25) + "\"}");
      s.request = tavrin::ScheduledRequestWire{i % 8 == 0 ? "Keld:dataview:requestData" : "vaskRequestData"};
      e.payload = std::move(s);
    } else {
      tavrin::InputWire w;
      w.text = "message";
      e.payload = std::move(w);
    }
    list->push_back(std::make_shared<const TranscriptEvent>(std::move(e)));
  }
  return list;
}

void BM_FeedIndexBuildFiftyThousand(benchmark::State& state) {
  const EventList events = feed_events();
  // Built once outside the loop and never replaced, so each pass rebuilds over the same events
  // against the same earlier index.
  const FeedIndexPtr previous = feed_index::build(events, nullptr, {1, 1}).index;
  for (auto _ : state) {
    FeedBuild out = feed_index::build(events, previous, {1, 2});
    benchmark::DoNotOptimize(out.changed);
  }
  state.counters["feeds"] = double(previous->size());
}
BENCHMARK(BM_FeedIndexBuildFiftyThousand)->Unit(benchmark::kMillisecond);

void BM_FeedIndexThroughThePool(benchmark::State& state) {
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(2, "bench-feed", [] {});
  ui_shell::ResultMailbox<FeedBuild> box;
  const EventList events = feed_events();
  std::uint64_t gen = 0;
  for (auto _ : state) {
    // Passes no earlier index, so unlike the direct benchmark each build starts from nothing. The
    // loop waits for the result before it submits again, which keeps one build in flight at a time
    // and lets no job outlive the mailbox it writes to.
    feed_index::submit(pool, "hub.feed-index#0", box, FeedBuild{events, nullptr, {1, ++gen}, false});
    std::optional<FeedBuild> out;
    while (!(out = box.take())) std::this_thread::yield();
    benchmark::DoNotOptimize(out->changed);
  }
}
// The build runs on a worker, so the calling thread's CPU time would not reflect it; wall time
// drives the iteration count instead.
BENCHMARK(BM_FeedIndexThroughThePool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdlePump(benchmark::State& state) {
  auto hub = filled_hub();
  // Let every pending command end first, so the pump has nothing to do.
  hub->follow(10'000'000, {});
  // Takes up whatever that last follow left over, so that its allocations are not charged to the
  // first counted pump.
  hub->pump();
  std::uint64_t allocs = 0;
  for (auto _ : state) {
    // Reads the running allocation count on both sides of the pump and adds up the differences,
    // which the counter below divides by the number of iterations.
    const std::uint64_t a0 = bench_support::allocations();
    benchmark::DoNotOptimize(hub->pump());
    allocs += bench_support::allocations() - a0;
  }
  state.counters["allocs"] = benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdlePump);

}  // namespace
