// Sample events of every kind, and malformed ones, for pushing through the
// fake session.
#include <fmt/format.h>

#include "fake_backend.hpp"

namespace fake_backend {
namespace {

// Yields one bare member, "routingDetails":{...}, with no braces around it, so that event() can
// splice it into its own object. The arguments go into the text as they are, without JSON
// escaping, so a quote or backslash in source or event_id would break the document. The target is
// ch-1 for every event, the channel that the Channel sample adds.
std::string routing(std::string_view source, std::string_view event_id, long long timestamp) {
  // Doubled braces are fmt's escape for literal ones. event_id is passed twice because the trace
  // id is derived from it: e-12 gives "traceId":"tr-e-12","eventId":"e-12". The timestamp stands
  // unquoted, as a JSON number.
  return fmt::format(R"("routingDetails":{{"sourceId":"{}","targetId":"ch-1","topic":"","timestamp":{},"traceId":"tr-{}","eventId":"{}"}})",
                     source, timestamp, event_id, event_id);
}

// members is raw JSON member text without outer braces or a leading comma, and nothing here checks
// it, which is what lets malformed_events() pass wrong members through. When it is empty, as for
// LLMStart, no comma is added, since a trailing one would make the JSON invalid.
std::string event(std::string_view kind, std::string_view source, std::string_view event_id, long long timestamp,
                  std::string_view members) {
  // The object opened here stays open until the closing brace is appended below. The routing text
  // comes in as an argument, so fmt doesn't read its braces as placeholders.
  std::string out = fmt::format(R"({{"eventTypeId":"{}",{})", kind, routing(source, event_id, timestamp));
  if (!members.empty()) out += "," + std::string(members);
  out += "}";
  return out;
}

}  // namespace

// Event e-N carries timestamp 999+N, so e-1 has 1000 and e-16 has 1015. The list isn't in
// timestamp order: it starts 1011, 1010, 1000. Ids are cross-referenced too: SessionProcessing's
// parentId e-1 is the Input event, so renumbering one means changing the other.
std::vector<SampleEvent> sample_events() {
  // The channel and the agent session come first: the later events refer to them.
  return {
      {"Channel", event("Channel", "user:u1", "e-12", 1011,
                        R"("channelId":"ch-1","channelName":"general","channelType":"SHARED","verb":"ADD","createdByUserId":7)")},
      {"Agent", event("Agent", "sess-1", "e-11", 1010,
                      R"("agentSessionId":"sess-1","verb":"ADD","sessionData":{"inputChannelId":"ch-in","outputChannelId":"ch-1","runningState":"RUNNING","userId":7})")},
      {"Input", event("Input", "user:u1", "e-1", 1000, R"("text":"hello","modelId":null,"parentId":"","files":[{"fileName":"a.txt","mimeType":"text/plain","fileUrl":"https://f/a"}])")},
      {"EmailReceived", event("EmailReceived", "sess-1", "e-2", 1001,
                              R"("senderEmailAddress":"bob@example.test","sentDateTime":1700000000000,"recipientEmail":"ann@example.test","subject":"hi","body":"text","attachmentSummaries":[{"name":"x.pdf","contentType":"application/pdf"}])")},
      {"ScheduledMcpComplete", event("ScheduledMcpComplete", "sess-1", "e-3", 1002,
                                     R"("result":"{\"rows\":[]}","success":true,"scheduleId":"sch-1","properties":{"k":"v"},"request":{"serviceName":"svc"})")},
      {"SessionProcessing", event("SessionProcessing", "sess-1", "e-4", 1003, R"("verb":"ADD","parentId":"e-1")")},
      {"FileUploaded", event("FileUploaded", "user:u1", "e-5", 1004, R"("filename":"b.csv","fileUrl":"https://f/b","mimeType":"text/csv")")},
      {"LLMStart", event("LLMStart", "sess-1", "e-6", 1005, "")},
      {"LLMFragment", event("LLMFragment", "sess-1", "e-7", 1006, R"("text":"partial ")")},
      {"LLMComplete", event("LLMComplete", "sess-1", "e-8", 1007,
                            R"("text":"partial answer","mcpCall":{"userMessage":"running","serviceName":"svc","parameters":{"a":1}},"failed":false)")},
      {"MCPComplete", event("MCPComplete", "sess-1", "e-9", 1008, R"("text":"tool done","files":[])")},
      {"ConversationState", event("ConversationState", "sess-1", "e-10", 1009, R"("state":"WAITING_ON_USER")")},
      {"Auth", event("Auth", "system", "e-13", 1012, R"("authEventType":"USER_ONLINE","affectedIds":["u1","u2"])")},
      {"Asset", event("Asset", "system", "e-14", 1013, R"("verb":"REMOVE","assetType":"ROLE","id":42)")},
      {"ChannelSubscription", event("ChannelSubscription", "system", "e-15", 1014,
                                    R"("verb":"ADD","subscriptionId":"sub-9","channelSubscriptionDetails":{"sourceChannelId":"ch-1","destination":"ch-2","destinationType":"CHANNEL"})")},
      {"BtNode", event("BtNode", "sess-1", "e-16", 1015, R"("path":"root/a","status":"RUNNING")")},
  };
}

// Each entry is still valid JSON, so it is the shape or the kind that is wrong, not the syntax.
// Entries with a broken envelope are written out whole, because event() always writes complete
// routing.
std::vector<std::string> malformed_events() {
  return {
      // no event id
      R"({"eventTypeId":"Input","routingDetails":{"sourceId":"user:u1"},"text":"x"})",
      // a number where text belongs
      event("Input", "user:u1", "bad-2", 1, R"("text":5)"),
      // a required member missing
      event("Channel", "user:u1", "bad-3", 1, R"("channelName":"x","verb":"ADD")"),
      // a kind nobody knows
      event("SomethingNew", "sess-1", "bad-4", 1, R"("x":1)"),
      // routing as an array with too many elements
      R"({"eventTypeId":"LLMStart","routingDetails":["s","t","","1","tr","e","extra"]})",
      // not an object at all
      R"("just text")",
  };
}

}  // namespace fake_backend
