// The agent world of the loopback back-end, built from the client's own mock
// agents so that a live run lists the mock's six agents.
//
//   sessions    the seed as the service's sessions
//   frames      agent, channel and node events
//   routes      identity, grants, running state, memory, payloads
#include "agent_world.hpp"

#include <cctype>

#include <stdexcept>

#include <fmt/format.h>

#include "agent/mock.hpp"
#include "json/json.hpp"

namespace fake_backend {

// ---- sessions -------------------------------------------------------------------

struct AgentWorld::Session {
  // Kept so that agent_frame can give each session its own creation time, the base plus n.
  std::size_t n = 0;  // 1-based seed position
  // Stays as seeded: in this file a PATCH changes only `paused` below, so read the running state
  // there and not from record.paused.
  agent::AgentRecord record;  // as the mock seeds it; `id` is the mock's
  json::Value memory;
  std::string id;  // the service's
  std::string output_channel_id;
  bool paused = false;
};

// Seed position 1 gives "1001" and position 6 gives "1006". The PATCH, memory and grant routes are
// built on these ids, so the numbering has to stay stable.
std::string agent_world_session_id(std::size_t n) { return std::to_string(1000 + n); }

// Copies what it needs out of a local mock, so the world keeps no tie to it. Sessions are added
// here and nowhere else in this file, which keeps their order the seed order.
AgentWorld::AgentWorld() {
  agent::MockAgents mock;
  for (std::size_t i = 0; i < mock.agents.size(); ++i) {
    const agent::MockAgent& a = mock.agents[i];
    Session s;
    s.n = i + 1;
    s.record = a.record;
    s.memory = a.memory;
    s.id = agent_world_session_id(s.n);
    // Derived from the session id, so it is unique per session: "1001" gets "ch-out-1001". The
    // mock's own channel name is used only as the display name in history_frames.
    s.output_channel_id = "ch-out-" + s.id;
    s.paused = a.record.paused;
    sessions_.push_back(std::move(s));
  }
}

// Defined in this file because the header only declares Session, and destroying the vector of
// sessions needs the complete type.
AgentWorld::~AgentWorld() = default;

// Takes no lock itself: callers hold mu_ and keep it for as long as they use the pointer, since a
// PATCH may change the session's paused flag. Null means an unknown id.
const AgentWorld::Session* AgentWorld::find(std::string_view session_id) const {
  for (const Session& s : sessions_)
    if (s.id == session_id) return &s;
  return nullptr;
}

// Returns a copy, so the text stays valid after the lock is released. An unknown session gives an
// empty string.
std::string AgentWorld::output_channel(std::string_view session_id) const {
  std::lock_guard lock(mu_);
  const Session* s = find(session_id);
  return s ? s->output_channel_id : std::string();
}

// An unknown session reads as not paused, so false alone does not prove that the session exists.
bool AgentWorld::paused(std::string_view session_id) const {
  std::lock_guard lock(mu_);
  const Session* s = find(session_id);
  return s && s->paused;
}

// ---- frames ---------------------------------------------------------------------

namespace {

// Returns the text as a JSON string literal with its quotes, ready to stand in a format string
// where a value belongs.
std::string quoted(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

// Builds one member, not a whole object: the callers splice it between other members and add the
// commas around it. The doubled braces are fmt's escape for literal ones. The trace id follows
// from the event id, so "agent-1001-1" is traced as "tr-agent-1001-1".
std::string routing(std::string_view source, std::string_view target, std::string_view event_id, std::int64_t at) {
  return fmt::format(R"("routingDetails":{{"sourceId":{},"targetId":{},"topic":"","timestamp":{},"traceId":{},"eventId":{}}})",
                     quoted(source), quoted(target), at, quoted(fmt::format("tr-{}", event_id)), quoted(event_id));
}

json::Value text_list(const std::vector<std::string>& items) {
  json::Array out;
  for (const std::string& t : items) out.emplace_back(t);
  return json::Value(std::move(out));
}

json::Value subscriptions(const std::vector<agent::AgentSubscription>& subs) {
  json::Array out;
  for (const agent::AgentSubscription& s : subs) {
    json::Object o;
    o.insert("channelId", json::Value(s.channel_id));
    o.insert("eventTypes", text_list(s.event_types));
    // The filter is inserted only when set, so a subscription without one has no "filter" key at
    // all, rather than a null.
    if (s.filter) o.insert("filter", *s.filter);
    out.emplace_back(std::move(o));
  }
  return json::Value(std::move(out));
}

constexpr std::int64_t kCreatedAt = 1'700'000'000'000;

}  // namespace

// The caller must hold mu_: this reads the paused flag and advances serial_, and std::mutex cannot
// be locked twice by one thread, so it does not lock here. Each call describes the session as it
// is now, which lets the history and the PATCH handler share it.
std::string AgentWorld::agent_frame(const Session& s) const {
  const agent::AgentRecord& r = s.record;
  json::Object meta;
  json::Object params;
  for (const auto& [k, v] : r.parameters) params.insert(k, json::Value(v));
  meta.insert("parameters", json::Value(std::move(params)));
  // No tool list and an empty one are different: the first leaves out "mcpToolConfig", the second
  // writes it with an empty "allowedTools" array.
  if (r.tools) {
    json::Object tools;
    tools.insert("allowedTools", text_list(*r.tools));
    meta.insert("mcpToolConfig", json::Value(std::move(tools)));
  }
  meta.insert("name", json::Value(r.name));
  meta.insert("description", json::Value(r.description));
  meta.insert("sessionType", json::Value("AGENTIC"));
  if (r.inline_prompt) meta.insert("additionalPrompt", json::Value(*r.inline_prompt));
  meta.insert("inputSubscriptions", subscriptions(r.input_subscriptions));
  meta.insert("outputSubscriptions", subscriptions(r.output_subscriptions));
  if (r.flow_control) meta.insert("flowControl", *r.flow_control);
  if (r.source_asset) meta.insert("sourceAgentName", json::Value(*r.source_asset));
  // The mock's first number is the source agent's version, its second the
  // session configuration's asset.
  if (r.number_a) meta.insert("sourceAgentVersionId", json::Value::from_u64(*r.number_a));

  json::Object data;
  if (r.number_b) data.insert("sessionConfigurationAssetId", json::Value::from_u64(*r.number_b));
  if (r.source_version) data.insert("templateUri", json::Value(*r.source_version));
  // Uses the seed position and not serial_, so a session keeps its creation time however many
  // frames are sent about it. Session "1003" always has the base plus 3.
  data.insert("createdAt", json::Value::from_i64(kCreatedAt + static_cast<std::int64_t>(s.n)));
  data.insert("userId", json::Value::from_i64(kAgentWorldUser));
  // The mock names its channels; the service's input channel ids are those
  // names, its output channels have ids of their own (named by the history).
  if (r.input_channel) data.insert("inputChannelId", json::Value(*r.input_channel));
  data.insert("outputChannelId", json::Value(s.output_channel_id));
  // Read from the session and not from the record, so that a frame built after a PATCH shows the
  // new state.
  data.insert("runningState", json::Value(s.paused ? "PAUSED" : "RUNNING"));
  data.insert("sessionBasicMetadata", json::Value(std::move(meta)));

  // The serial is advanced in its own statement before the event is formatted, because the routing
  // timestamp below reads it again. In a new world the first frame for "1001" has the event id
  // "agent-1001-1" and the timestamp base plus 1.
  const std::string event_id = fmt::format("agent-{}-{}", s.id, ++serial_);
  const std::string event = fmt::format(R"({{"eventTypeId":"Agent",{},"agentSessionId":{},"verb":"ADD","sessionData":{}}})",
                                        routing(s.id, "agent", event_id, kCreatedAt + static_cast<std::int64_t>(serial_)),
                                        quoted(s.id), json::to_text(json::Value(std::move(data))));
  return event_notification("agent", event);
}

// One lock covers both loops, so the agent events all show the same moment. The channel event ids
// are fixed per session ("channel-1001"), while the agent event ids take new serials, so a second
// call repeats the former and not the latter.
std::vector<std::string> AgentWorld::history_frames() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const Session& s : sessions_) {
    // Falls back to the channel's id when the mock gives the output channel no name.
    const std::string name = s.record.output_channel.value_or(s.output_channel_id);
    const std::string event = fmt::format(
        R"({{"eventTypeId":"Channel",{},"channelId":{},"channelName":{},"channelType":"SHARED","verb":"ADD","createdByUserId":{}}})",
        routing("system", "agent", fmt::format("channel-{}", s.id), kCreatedAt), quoted(s.output_channel_id),
        quoted(name), kAgentWorldUser);
    out.push_back(event_notification("agent", event));
  }
  // Runs after all the channel events, so a reader already knows a channel's name when an agent
  // event refers to its id.
  for (const Session& s : sessions_) out.push_back(agent_frame(s));
  return out;
}

void AgentWorld::replay(FakeBackend& backend) const {
  // history_frames has released mu_ by the time the first frame is pushed, so no push happens
  // under the world's lock. The strings belong to the temporary vector and can be moved out.
  for (std::string& frame : history_frames()) backend.push(std::move(frame));
}

// Sends the event from the session to its output channel, with `at` passed through as the
// timestamp. The path and status are quoted but not checked. The serial is the one agent frames
// use, so after a first replay of six sessions the next step is number 7, as in "bt-1001-7".
std::string AgentWorld::step_frame(std::string_view session_id, std::string_view path, std::string_view status,
                                   std::int64_t at) const {
  std::lock_guard lock(mu_);
  const Session* s = find(session_id);
  if (!s) return {};
  const std::string event_id = fmt::format("bt-{}-{}", s->id, ++serial_);
  const std::string event = fmt::format(R"({{"eventTypeId":"BtNode",{},"path":{},"status":{}}})",
                                        routing(s->id, s->output_channel_id, event_id, at), quoted(path), quoted(status));
  return event_notification(s->output_channel_id, event);
}

// ---- routes ---------------------------------------------------------------------

namespace {

// Writes the grant type and id into the text without escaping, so callers must pass plain words
// and digits. An empty list gives "[]".
std::string grants_json(const std::vector<std::pair<std::string_view, std::string>>& grants) {
  std::string out = "[";
  for (std::size_t i = 0; i < grants.size(); ++i) {
    out += fmt::format(R"({}{{"grantType":"{}","resourceType":"SESSION","resourceId":"{}"}})", i ? "," : "",
                       grants[i].first, grants[i].second);
  }
  return out + "]";
}

// The payload query as the client's REST layer writes it (unreserved bytes
// kept, the rest upper-case percent-escapes).
const std::vector<std::pair<std::string_view, std::string_view>>& payload_targets() {
  // Pairs each template version with the request target that fetches it: serve_agent_world finds
  // the text by the first and registers the route under the second. A further template needs an
  // entry here to be served.
  static const std::vector<std::pair<std::string_view, std::string_view>> kTargets = {
      {agent::kMockVersionA, "/api/asset-payload?payloadURI=ostraneasset-llm%3ATEMPLATE%239001"},
      {agent::kMockVersionB, "/api/asset-payload?payloadURI=ostraneasset-llm%3ATEMPLATE%239002"},
  };
  return kTargets;
}

// A channel id as one path segment, as the client's REST layer writes it:
// unreserved bytes kept, the rest upper-case percent-escapes.
std::string path_segment_of(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // std::isalnum is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the unsigned copy. It also gives the right two digits below: a space becomes
    // "%20" and a slash "%2F".
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += fmt::format("%{:02X}", u);
    }
  }
  return out;
}

// The running state a PATCH asks for: [{"op":"add","path":"/runningState","value":...}].
std::optional<bool> paused_in(std::string_view body) {
  // An empty result covers malformed JSON, a body that is not an array, and a patch without a
  // usable running state. The PATCH handler answers 400 to each of these.
  auto doc = json::parse(body);
  if (!doc || !doc->is_array()) return std::nullopt;
  // The first operation that gives a known state decides, and later ones are not read. Operations
  // on other paths, or with values that are not strings, are passed over and do not fail the
  // patch. The "op" member is not looked at.
  for (const json::Value& op : doc->as_array()) {
    const json::Value* path = op.is_object() ? op.get("path") : nullptr;
    const json::Value* value = op.is_object() ? op.get("value") : nullptr;
    if (!path || !value || !path->is_string() || !value->is_string() || path->as_string() != "/runningState") continue;
    // The patch spells the state in lower case, while the frames report it as "PAUSED" or
    // "RUNNING". Any other spelling is skipped.
    if (value->as_string() == "paused") return true;
    if (value->as_string() == "running") return false;
  }
  return std::nullopt;
}

}  // namespace

// Builds the world, then registers everything that answers from it. Grants, memories and payloads
// are formatted once here and stay fixed; the running state is the part that changes while the
// back-end runs.
std::shared_ptr<AgentWorld> serve_agent_world(FakeBackend& backend) {
  auto world = std::make_shared<AgentWorld>();
  backend.route("GET", "/api/auth/user/id/0",
                Route{.body = fmt::format(R"({{"id":{},"email":"ana.lind@tavrin.example"}})", kAgentWorldUser)});

  std::vector<std::pair<std::string_view, std::string>> grants;
  for (const AgentWorld::Session& s : world->sessions_) {
    // READ is given without a condition, while DELETE and WRITE follow the record's two flags. A
    // session with neither flag is therefore listed but can only be read.
    grants.emplace_back("READ", s.id);
    if (s.record.may_manage) grants.emplace_back("DELETE", s.id);
    if (s.record.may_operate) grants.emplace_back("WRITE", s.id);
  }
  backend.route("GET", fmt::format("/api/auth/user/id/{}/grant", kAgentWorldUser), Route{.body = grants_json(grants)});

  // A second copy of the mock, needed for its template texts, which the world does not keep.
  agent::MockAgents mock;
  for (const auto& [uri, target] : payload_targets()) {
    const auto it = mock.texts_by_version.find(std::string(uri));
    // A missing template stops the set-up at once, instead of showing up later as a payload the
    // client cannot fetch.
    if (it == mock.texts_by_version.end()) throw std::logic_error("the mock agents lost a seed template");
    json::Object payload;
    payload.insert("payloadType", json::Value("TEMPLATE"));
    payload.insert("content", json::Value(it->second));
    backend.route("GET", std::string(target), Route{.body = json::to_text(json::Value(std::move(payload)))});
  }

  // The PATCH handlers hold the world weakly, so they do not keep it alive. Once the caller has
  // dropped the returned pointer, a PATCH is answered with 400.
  std::weak_ptr<AgentWorld> weak = world;
  for (const AgentWorld::Session& s : world->sessions_) {
    // Each session's channels have a history as every channel does: none
    // kept yet (the node events come as the session runs).
    std::vector<std::string> channels{s.output_channel_id};
    // Input channel ids are the mock's names and may hold any character, so the path below is
    // built through path_segment_of.
    if (s.record.input_channel) channels.push_back(*s.record.input_channel);
    for (const std::string& c : channels)
      backend.route("GET", fmt::format("/api/channel/{}/event", path_segment_of(c)), Route{.body = R"({"events":[]})"});
    json::Object memory;
    memory.insert("memory", s.memory);
    backend.route("GET", fmt::format("/api/session/{}/memory", s.id),
                  Route{.body = json::to_text(json::Value(std::move(memory)))});
    // The service keeps the new running state and tells the agent channel.
    backend.answer("PATCH", fmt::format("/api/session/{}", s.id),
                   [weak, &backend, id = s.id](const Recorded& rec) -> Route {
                     // The locked pointer keeps the world alive until the handler returns, even if
                     // its owner lets go meanwhile.
                     auto w = weak.lock();
                     const std::optional<bool> paused = paused_in(rec.body);
                     if (!w || !paused) return Route{.status = 400, .body = R"({"message":"bad running state patch"})"};
                     std::string frame;
                     {
                       // The new state and the frame that reports it are made under one lock, so
                       // two patches at once cannot produce a frame showing the other's state. The
                       // block ends before the push, which therefore runs without mu_.
                       std::lock_guard lock(w->mu_);
                       for (AgentWorld::Session& t : w->sessions_) {
                         // Compares with the id copied into the handler. The loop's own session
                         // reference is not captured.
                         if (t.id != id) continue;
                         t.paused = *paused;
                         frame = w->agent_frame(t);
                       }
                     }
                     backend.push(std::move(frame));
                     return Route{.body = "{}"};
                   });
  }
  return world;
}

}  // namespace fake_backend
