// Reader throughput on a 10 MB history page.
//
// The page holds events of the kinds a busy channel carries (inputs with
// files, model completions with tool calls and nested parameters, agent
// session records, scheduled results), with escapes, non-ASCII text and
// numbers of every form. Measured: reading the page record (events kept as
// raw spans, each checked), parsing the whole body into a document, and
// replaying every event as a notification decoded down to its payload.

#include <benchmark/benchmark.h>

#include <string>

#include "json/json.hpp"
#include "tavrin/wire.hpp"

namespace {

std::string make_event(int i) {
  const std::string n = std::to_string(i);
  const std::string routing = R"("routingDetails":{"sourceId":"user:)" + n +
                              R"(","targetId":"agent-7","topic":"general","timestamp":17000000)" + n +
                              R"(,"traceId":"t-)" + n + R"(","eventId":"evt-)" + n + "\"}";
  std::string body;
  for (int k = 0; k < 12; ++k) {
    body += "Line " + std::to_string(k) +
            R"( of the reply \u00e9\u00e8 \"quoted\" with a tab\t and a long tail of ordinary )"
            R"(words so the text dominates as it does in real transcripts. )";
  }
  switch (i % 4) {
    case 0:
      return R"({"eventTypeId":"Input",)" + routing + R"(,"text":")" + body +
             R"(","modelId":"model-a","parentId":null,"files":[{"fileName":"report-)" + n +
             R"(.pdf","mimeType":"application/pdf","fileUrl":"https://files.example/)" + n + R"("}]})";
    case 1:
      return R"({"eventTypeId":"LLMComplete",)" + routing + R"(,"text":")" + body +
             R"(","failed":false,"mcpCall":{"userMessage":"Fetching","serviceName":"dataview.query","parameters":{"view":{"fields":[{"name":"price","agg":"sum","scale":1.50},{"name":"qty","filter":{"min":-0.25,"max":1e6}}],"rows":[[1,2,3],[4,5,6],[7,8,9]],"limit":500}}}})";
    case 2:
      return R"({"eventTypeId":"Agent",)" + routing + R"(,"agentSessionId":"s-)" + n +
             R"(","verb":"ADD","sessionData":{"sessionConfigurationAssetId":12,"createdAt":1700000000000,"userId":42,"inputChannelId":"in","outputChannelId":"out","runningState":"RUNNING","sessionBasicMetadata":{"sessionConfigurationVersionId":3,"parameters":{"region":"EMEA","depth":5,"opts":{"a":[1,2]}},"mcpToolConfig":{"allowedTools":["q","r","s"]},"name":"Analyst","description":")" +
             body.substr(0, 400) +
             R"(","sessionType":"AGENTIC","inputSubscriptions":[{"channelId":"c1","eventTypes":["Input","LLMComplete"],"filter":{"topic":"general"}}],"outputSubscriptions":[],"flowControl":{"maxTurns":10}}}})";
    default:
      return R"({"eventTypeId":"ScheduledMcpComplete",)" + routing + R"(,"result":")" + body +
             R"(","success":true,"scheduleId":"sch-)" + n +
             R"(","properties":{"cron":"0 9 * * 1-5","values":[0.1,0.2,12.50,-3,4e-7]},"request":{"serviceName":"report.build"}})";
  }
}

const std::string& page_body() {
  static const std::string body = [] {
    std::string s = R"({"channelId":"general","events":[)";
    for (int i = 0; s.size() < 10u * 1024u * 1024u; ++i) {
      if (i) s += ",\n  ";
      s += make_event(i);
    }
    s += "],\"next\":null}";
    return s;
  }();
  return body;
}

void BM_ReadPage(benchmark::State& state) {
  const std::string& body = page_body();
  std::size_t events = 0;
  for (auto _ : state) {
    auto page = tavrin::read_page(body);
    if (!page) {
      state.SkipWithError(page.error().display().c_str());
      return;
    }
    events = page->events.size();
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMillisecond);

void BM_ParsePageDocument(benchmark::State& state) {
  const std::string& body = page_body();
  for (auto _ : state) {
    auto doc = json::parse(body);
    if (!doc) {
      state.SkipWithError(doc.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParsePageDocument)->Unit(benchmark::kMillisecond);

void BM_ReplayPageEvents(benchmark::State& state) {
  const std::string& body = page_body();
  for (auto _ : state) {
    auto page = tavrin::read_page(body);
    std::string frame;
    for (std::string_view event : page->events) {
      frame.assign(R"({"subscriptionId":"history-replay","channelId":"general","event":)");
      frame.append(event);
      frame.push_back('}');
      auto n = tavrin::read_notification(frame);
      const json::Value* type = n->event.get("eventTypeId");
      auto payload = tavrin::read_event_payload(*tavrin::event_type_from_id(type->as_string()), std::move(n->event));
      if (!payload) state.SkipWithError(payload.error().message.c_str());
      benchmark::DoNotOptimize(payload);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReplayPageEvents)->Unit(benchmark::kMillisecond);

void BM_WriteDocument(benchmark::State& state) {
  const json::Value doc = *json::parse(page_body());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = json::to_text(doc);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
