// The client store's hot paths: routing event frames into the store, a long
// streamed turn, history replay, re-sent listings and reply matching.
//
//   bench_store --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "kernel/pending_commands.hpp"
#include "pipeline/ingest.hpp"
#include "tavrin/history.hpp"
#include "tavrin/replies.hpp"

namespace {

using pipeline::ClientStore;

// Fills a raw JSON template, where the doubled braces come out as single ones. `channel` is
// written twice, as `channelId` and as `targetId`, and `id` becomes both `t<id>` and `e<id>`, so
// 21 gives `t21` and `e21`. `members` must be ready-made JSON members without a leading comma: the
// comma is added here, and only when there is something to follow it. Nothing is escaped, so a
// quote or backslash in any argument has to arrive already escaped.
std::string event_body(std::string_view channel, std::string_view type, std::string_view source, std::size_t id,
                       std::int64_t ts, std::string_view members) {
  return fmt::format(
      R"({{"subscriptionId":"s","channelId":"{}","event":{{"eventTypeId":"{}","routingDetails":{{"sourceId":"{}","targetId":"{}","topic":"","timestamp":{},"traceId":"t{}","eventId":"e{}"}}{}{}}}}})",
      channel, type, source, channel, ts, id, id, members.empty() ? "" : ",", members);
}

// A mixed live session: 20 agent sessions talking on their channels, people
// writing, presence, tree states and states of the conversation.
std::vector<tavrin::Frame> session_frames(std::size_t n) {
  std::vector<tavrin::Frame> out;
  out.reserve(n);
  // The announcements come first because they tie each session to its input and output channel,
  // which the later frames then talk on. They are pushed whatever `n` is, so a request for fewer
  // than 20 frames still returns 20.
  for (std::size_t s = 0; s < 20; ++s) {
    out.push_back({"EventNotificationDTO",
                   event_body("sys", "Agent", "system", s, 0,
                              fmt::format(R"("agentSessionId":"sess-{}","verb":"ADD","sessionData":{{"inputChannelId":"in-{}","outputChannelId":"out-{}","sessionBasicMetadata":{{"name":"agent {}","parameters":{{"a":"1"}}}}}})",
                                          s, s, s, s))});
  }
  // Counting on from the announcements keeps the event ids distinct: they used 0 to 19, so the
  // first frame here has id 20. The same number is the timestamp, so time rises with the position
  // in the list.
  for (std::size_t i = out.size(); i < n; ++i) {
    const std::size_t s = i % 20;
    const std::string in = fmt::format("in-{}", s);
    const std::string out_ch = fmt::format("out-{}", s);
    const std::string sess = fmt::format("sess-{}", s);
    const auto ts = static_cast<std::int64_t>(i);
    // The last digit picks the kind of event. For example i = 47 gives session 7 and case 7, a
    // `ConversationState` from `sess-7` on `out-7`. Of every ten frames, four are fragments and
    // the other six kinds get one each.
    switch (i % 10) {
      case 0:
        out.push_back({"EventNotificationDTO", event_body(in, "Input", "user:7", i, ts,
                                                          R"("text":"What moved the market today?","files":[])")});
        break;
      case 1: out.push_back({"EventNotificationDTO", event_body(out_ch, "LLMStart", sess, i, ts, "")}); break;
      case 2:
      case 3:
      case 4:
      case 5:
        out.push_back({"EventNotificationDTO",
                       event_body(out_ch, "LLMFragment", sess, i, ts, R"("text":"Rates fell after the print. ")")});
        break;
      case 6:
        out.push_back({"EventNotificationDTO",
                       event_body(out_ch, "LLMComplete", sess, i, ts,
                                  R"("text":"Rates fell after the print.","failed":false)")});
        break;
      case 7:
        out.push_back({"EventNotificationDTO", event_body(out_ch, "ConversationState", sess, i, ts, R"("state":"IDLE")")});
        break;
      case 8:
        out.push_back({"EventNotificationDTO",
                       event_body(out_ch, "BtNode", sess, i, ts, R"("path":"root/plan/step","status":"RUNNING")")});
        break;
      // Takes the remaining digit, 9. Presence belongs to no conversation, so its channel is empty
      // and its source is the system.
      default:
        out.push_back({"EventNotificationDTO",
                       event_body("", "Auth", "system", i, ts, R"("authEventType":"USER_ONLINE","affectedIds":["7"])")});
        break;
    }
  }
  return out;
}

// 100,000 event frames routed into one store, then one flush.
void BM_IngestEventFrames(benchmark::State& state) {
  const std::vector<tavrin::Frame> frames = session_frames(100'000);
  std::size_t bytes = 0;
  // Only the bodies count towards the byte rate, not the type strings.
  for (const auto& f : frames) bytes += f.body.size();
  for (auto _ : state) {
    // A new store for each iteration, so that no pass meets events already held from the one
    // before. Its construction and destruction are inside the measured time.
    ClientStore store;
    for (const auto& f : frames) pipeline::ingest::route_frame(store, f.type, f.body, 1);
    benchmark::DoNotOptimize(store.flush());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_IngestEventFrames)->Unit(benchmark::kMillisecond);

// 5,000 fragments of one turn: must stay linear in the turn's length.
void BM_StreamedTurn(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<tavrin::Frame> frames;
  // This frame makes `out` the output channel of session `s`, the key under which the turn is read
  // after the fragments are routed.
  frames.push_back({"EventNotificationDTO",
                    event_body("sys", "Agent", "system", 0, 0,
                               R"("agentSessionId":"s","verb":"ADD","sessionData":{"outputChannelId":"out"})")});
  for (std::size_t i = 1; i <= n; ++i) {
    frames.push_back({"EventNotificationDTO",
                      event_body("out", "LLMFragment", "s", i, 1, R"("text":"a fragment of forty characters or so. ")")});
  }
  for (auto _ : state) {
    ClientStore store;
    for (const auto& f : frames) pipeline::ingest::route_frame(store, f.type, f.body, 1);
    benchmark::DoNotOptimize(store.live_turn.get("s"));
  }
  // Counts fragments only; the announcement is routed too but left out. With growth linear in `n`,
  // the items per second of the 1,000 and 5,000 runs stay close, while a quadratic cost would show
  // as a clear drop at 5,000.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_StreamedTurn)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A 50-event page of about 10 KB per event, decoded, replayed and routed.
void BM_HistoryPage(benchmark::State& state) {
  std::string page = R"({"events":[)";
  const std::string text(10'000, 'x');
  for (int i = 0; i < 50; ++i) {
    if (i) page += ',';
    // Timestamps fall from 50 to 1 as `i` rises, so the page lists its newest event first. The
    // events name no channel themselves; `decode_page` is given it as an argument.
    page += fmt::format(R"({{"eventTypeId":"Input","routingDetails":{{"sourceId":"user:1","timestamp":{},"eventId":"h{}"}},"text":"{}"}})",
                        50 - i, i, text);
  }
  page += "]}";
  for (auto _ : state) {
    ClientStore store;
    auto frames = tavrin::history::decode_page(page, "chan");
    for (const auto& f : *frames) pipeline::ingest::route_frame(store, f.type, f.body, 1);
    benchmark::DoNotOptimize(store.channel_transcript.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HistoryPage)->Unit(benchmark::kMicrosecond);

// An unchanged 1,000-entry dashboard listing: read, compared, no change.
void BM_UnchangedAssetList(benchmark::State& state) {
  std::string list = "[";
  for (int i = 0; i < 1000; ++i) {
    if (i) list += ',';
    // Version ids are unique over the whole listing: entry 3 has versions 6 and 7, entry 4 has 8
    // and 9.
    list += fmt::format(R"({{"id":{},"type":"DASHBOARD","name":"dash {}","description":"d","versions":[{{"version":1,"id":{},"payload":"p"}},{{"version":2,"id":{}}}]}})",
                        i, i, i * 2, i * 2 + 1);
  }
  list += "]";
  ClientStore store;
  pipeline::ingest::route_frame(store, "tavrin:AssetList", list, 1);
  // Takes the changes of the first delivery out of the store, so a flush in the loop reports only
  // what the repeated listing caused.
  store.flush();
  for (auto _ : state) {
    pipeline::ingest::route_frame(store, "tavrin:AssetList", list, 1);
    if (!store.flush().empty()) state.SkipWithError("an unchanged listing changed the store");
  }
}
BENCHMARK(BM_UnchangedAssetList)->Unit(benchmark::kMicrosecond);

// One reply offered to 100 waiting commands; it answers the last one.
void BM_CompleteWith100InFlight(benchmark::State& state) {
  // The correlation id ends in 99, the number given to the last command pushed below.
  const std::string reply = R"({"responseType":"Accept","subscriptionId":"x","correlationId":"subscribe-99"})";
  for (auto _ : state) {
    // The table is rebuilt for each iteration so that every reply meets the full hundred, and the
    // clock is stopped so that formatting and pushing them is not measured. The table's
    // destruction at the end of the body is.
    state.PauseTiming();
    kernel::PendingCommands p;
    for (int i = 0; i < 100; ++i) {
      tavrin::Command c;
      c.verb = "subscribe_channel";
      c.matcher = tavrin::commands::reply_matcher(tavrin::commands::kSubscribeReply, fmt::format("subscribe-{}", i));
      c.timeout_ms = 15000;
      p.push(static_cast<std::uint64_t>(i + 1), std::move(c), 0);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(p.complete(tavrin::commands::kSubscribeReply, reply));
  }
}
BENCHMARK(BM_CompleteWith100InFlight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
