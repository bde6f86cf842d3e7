/*
 * Builds one large JSON page in memory and hands out a reference to it. `page_body` joins events
 * from `make_event`, numbered from 0, until the text reaches 10 MiB, then closes the object. An
 * event depends on its index alone, so every run reads the same bytes. The page is built on the
 * first call and lives until the program ends, so views into it stay valid.
 */
#pragma once
// The 10 MB history page the JSON benchmarks read: events of the kinds a busy
// channel carries (inputs with files, model completions with tool calls and
// nested parameters, agent session records, scheduled results), with
// escapes, non-ASCII text and numbers of every form.
#include <string>

namespace bench_json {

inline std::string make_event(int i) {
  const std::string n = std::to_string(i);
  // The index is pasted as digits, not added: event 5 gets the timestamp 170000005, event 12 gets
  // 1700000012.
  const std::string routing = R"("routingDetails":{"sourceId":"user:)" + n +
                              R"(","targetId":"agent-7","topic":"general","timestamp":17000000)" + n +
                              R"(,"traceId":"t-)" + n + R"(","eventId":"evt-)" + n + "\"}";
  std::string body;
  // Raw literals keep the backslashes, so the page holds JSON escapes for a reader to decode.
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
      // The first body lines are 145 characters each, with their escapes within the first 56. The
      // cut at 400 therefore lands 110 characters into the third line, among plain words; a cut
      // inside an escape could break the JSON.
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

inline const std::string& page_body() {
  static const std::string body = [] {
    std::string s = R"({"channelId":"general","events":[)";
    // The size is tested before each append, so the page overshoots by about one event at most.
    for (int i = 0; s.size() < 10u * 1024u * 1024u; ++i) {
      if (i) s += ",\n  ";
      s += make_event(i);
    }
    s += "],\"next\":null}";
    return s;
  }();
  return body;
}

}  // namespace bench_json
