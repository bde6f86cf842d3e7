// Index: errors and reply text; deploy call and reply; running state, memory,
// payload and identity replies; event summaries and clipping.
#include "tavrin-agent/wire.hpp"

#include <charconv>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "json/json.hpp"
#include "tavrin-dataview/tools.hpp"

namespace tavrin_agent {

namespace {

// Lookups can be chained without checks between them: a null `v`, a value that is not an object
// and an absent key all give null, and null is accepted again as the next `v`. The pointer refers
// into the caller's document, so it must not outlive it.
const json::Value* member(const json::Value* v, std::string_view key) {
  if (!v) return nullptr;
  const json::Object* o = v->if_object();
  return o ? o->find(key) : nullptr;
}

// Absent and wrongly typed fields both read as "", so a caller cannot tell them from a field that
// really holds an empty string. The result is a copy and may outlive the document.
std::string string_or_empty(const json::Value* v) {
  if (v) {
    if (const std::string* s = v->if_string()) return *s;
  }
  return {};
}

// Reads the number from its source text rather than through a double, so large 64-bit values keep
// every digit.
std::optional<std::int64_t> integer_of(const json::Value* v) {
  if (!v) return std::nullopt;
  const json::Number* n = v->if_number();
  if (!n || n->text.empty()) return std::nullopt;
  std::int64_t out = 0;
  const char* first = n->text.data();
  const char* last = first + n->text.size();
  const auto res = std::from_chars(first, last, out);
  // The whole text must be consumed: "1700" gives 1700, while "17.5" stops at the point with
  // `res.ptr` short of `last` and gives none, as does "1e3". A value outside the 64-bit range sets
  // `res.ec` and gives none too.
  if (res.ec != std::errc{} || res.ptr != last) return std::nullopt;
  return out;
}

}  // namespace

std::string debug_text(const AgentError& e) {
  struct V {
    std::string operator()(const agent_error::NotFound&) const { return "NotFound"; }
    std::string operator()(const agent_error::PermissionDenied&) const { return "PermissionDenied"; }
    std::string operator()(const agent_error::Unavailable&) const { return "Unavailable"; }
    std::string operator()(const agent_error::Rejected& r) const { return "Rejected(" + base::debug_quote(r.message) + ")"; }
  };
  // The visitor has one overload per alternative, so a new kind of `AgentError` does not compile
  // until it gets its text here.
  return std::visit(V{}, e);
}

namespace wire {

// ---- errors and reply text ---------------------------------------------------

AgentError error_of_status(std::uint16_t status, std::string_view body) {
  // These statuses are settled before the body is looked at, so a "message" sent with a 403 or 404
  // is dropped.
  if (status == 401 || status == 403) return agent_error::PermissionDenied{};
  if (status == 404) return agent_error::NotFound{};
  // A body that is not JSON, has no string "message" or has a blank one falls through to the
  // status text. For example, status 500 with {"message":"  "} gives "server answered HTTP 500".
  if (auto doc = json::parse(body)) {
    const std::string message = string_or_empty(member(&*doc, "message"));
    const std::string_view trimmed = base::trim_white_space(message);
    if (!trimmed.empty()) return agent_error::Rejected{std::string(trimmed)};
  }
  return agent_error::Rejected{fmt::format("server answered HTTP {}", status)};
}

std::expected<std::string, AgentError> reply_text(const auth::RestOutcome& reply) {
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply)) {
    if (r->status >= 200 && r->status <= 299) return r->body;
    return std::unexpected(error_of_status(r->status, r->body));
  }
  if (const auto* b = std::get_if<auth::outcome::Binary>(&reply)) {
    // A binary body is no text for any caller, so it is an error even with a 2xx status: 200
    // becomes Rejected with "server answered HTTP 200".
    return std::unexpected(error_of_status(b->status, ""));
  }
  // The two branches above have returned, so `Failed` must be the alternative left; `std::get`
  // would throw on any other. The transport's text goes to the log and not into the error, which
  // carries no message.
  const auto& f = std::get<auth::outcome::Failed>(reply);
  base::log::info(kWireLog, "[tavrin-agent] transport failure: {}", base::log_safe(f.text));
  return std::unexpected(AgentError{agent_error::Unavailable{}});
}

// ---- deploy ------------------------------------------------------------------

auth::RestRequest deploy_call(std::string_view agent_name, std::string_view session_name,
                              std::string_view description, bool allow_multiple) {
  // The body is assembled by hand around `json::write_string`, which supplies the quotes and
  // escaping of the three outside texts. The literals between them therefore hold no quotes for
  // those values, and the final "}}" closes "parameters" and then the whole object.
  std::string body = R"({"serviceName":"deployAgent","parameters":{"agentName":)";
  json::write_string(body, agent_name);
  body += R"(,"sessionName":)";
  json::write_string(body, session_name);
  body += R"(,"description":)";
  json::write_string(body, description);
  body += R"(,"createMissingChannels":true,"allowMultiple":)";
  body += allow_multiple ? "true" : "false";
  body += "}}";
  auth::RestRequest request;
  request.method = auth::RestMethod::Post;
  request.path = "/api/mcp";
  request.priority = 1;
  request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kDeployTimeout);
  request.body = std::move(body);
  return request;
}

// Does not go through `reply_text`, because the tool decoder has to see the status and body
// together, error statuses included. The id is looked for only once that decoder has returned
// text.
std::expected<std::string, AgentError> decode_deploy_reply(const auth::RestOutcome& reply) {
  std::uint16_t status = 0;
  std::string_view body;
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply)) {
    status = r->status;
    body = r->body;
  } else if (const auto* b = std::get_if<auth::outcome::Binary>(&reply)) {
    // `body` stays empty here, so the tool decoder judges a binary reply by its status alone.
    status = b->status;
  } else {
    base::log::info(kWireLog, "[tavrin-agent] deploy transport failure: {}",
                    base::log_safe(std::get<auth::outcome::Failed>(reply).text));
    return std::unexpected(AgentError{agent_error::Unavailable{}});
  }
  const tavrin_dataview::ToolReply tool = tavrin_dataview::wire::decode_tool_reply(status, body);
  if (std::holds_alternative<tavrin_dataview::tool_reply::TimedOut>(tool)) {
    return std::unexpected(AgentError{agent_error::Unavailable{}});
  }
  if (const auto* failed = std::get_if<tavrin_dataview::tool_reply::Failed>(&tool)) {
    return std::unexpected(AgentError{agent_error::Rejected{failed->message}});
  }
  const std::string& result = std::get<tavrin_dataview::tool_reply::Text>(tool).text;
  // The tool's text is itself expected to be a JSON document, hence this second parse. Success
  // needs a non-empty string "sessionId"; anything else ends below as Rejected, with the clipped
  // first line of the text as its message.
  if (auto doc = json::parse(result)) {
    if (const json::Value* id = member(&*doc, "sessionId")) {
      if (const std::string* s = id->if_string(); s && !s->empty()) return *s;
    }
  }
  return std::unexpected(AgentError{agent_error::Rejected{clip(result)}});
}

// ---- running state, memory, payload, identity --------------------------------

std::string running_state_body(bool paused) {
  // Doubled braces are fmt's escape for literal ones; only the inner "{}" is filled in. The two
  // possible values are fixed words, so they need no JSON escaping.
  return fmt::format(R"([{{"op":"add","path":"/runningState","value":"{}"}}])", paused ? "paused" : "running");
}

std::expected<json::Value, AgentError> decode_memory_reply(const auth::RestOutcome& reply) {
  auto text = reply_text(reply);
  if (!text) return std::unexpected(text.error());
  auto doc = json::parse(*text);
  if (!doc) {
    return std::unexpected(AgentError{agent_error::Rejected{fmt::format("undecodable memory reply: {}", doc.error().display())}});
  }
  if (json::Object* o = doc->if_object()) {
    // Moves the value out of the local document, which is not read again. This is why the lookup
    // uses the mutable `if_object` and not `member`, which returns a const pointer.
    if (json::Value* memory = o->find("memory")) return std::move(*memory);
  }
  // A valid reply without "memory" counts as empty memory, not as an error.
  return json::Value(json::Object{});
}

std::expected<std::string, AgentError> decode_payload_reply(const auth::RestOutcome& reply) {
  auto text = reply_text(reply);
  if (!text) return std::unexpected(text.error());
  auto doc = json::parse(*text);
  if (!doc) {
    return std::unexpected(AgentError{agent_error::Rejected{fmt::format("undecodable payload reply: {}", doc.error().display())}});
  }
  // Only a string other than "TEMPLATE" is refused; a reply with no "payloadType", or one that is
  // not a string, goes on to the content check.
  if (const json::Value* type = member(&*doc, "payloadType")) {
    if (const std::string* t = type->if_string(); t && *t != "TEMPLATE") {
      return std::unexpected(AgentError{agent_error::Rejected{fmt::format("payload is a {}, not a TEMPLATE", *t)}});
    }
  }
  if (const json::Value* content = member(&*doc, "content")) {
    // An empty string is valid content and is returned as such; the error below is for a "content"
    // that is absent or not a string.
    if (const std::string* c = content->if_string()) return *c;
  }
  return std::unexpected(AgentError{agent_error::Rejected{"payload carries no content"}});
}

std::optional<std::int64_t> decode_identity_reply(const auth::RestOutcome& reply) {
  auto text = reply_text(reply);
  if (!text) return std::nullopt;
  auto doc = json::parse(*text);
  if (!doc) return std::nullopt;
  return integer_of(member(&*doc, "id"));
}

// ---- event summaries -----------------------------------------------------------

std::optional<AgentEvent> event_summary(std::string_view type_name, std::string_view body) {
  // Checked before parsing, so frames of other types cost no JSON work. The overload called below
  // repeats the test because it can also be called directly.
  if (type_name != "EventNotificationDTO") return std::nullopt;
  auto doc = json::parse(body);
  if (!doc) return std::nullopt;
  return event_summary(type_name, *doc);
}

std::optional<AgentEvent> event_summary(std::string_view type_name, const json::Value& doc_value) {
  if (type_name != "EventNotificationDTO") return std::nullopt;
  const json::Value* doc = &doc_value;
  const json::Value* event = member(doc, "event");
  if (!event || !event->is_object()) return std::nullopt;
  const json::Value* type = member(event, "eventTypeId");
  if (!type || !type->if_string()) return std::nullopt;

  AgentEvent out;
  out.channel_id = string_or_empty(member(doc, "channelId"));
  out.event_type = *type->if_string();
  // `routing` may be null. The lookups below then yield empty ids and a timestamp of 0, and the
  // event is still reported.
  const json::Value* routing = member(event, "routingDetails");
  out.source_id = string_or_empty(member(routing, "sourceId"));
  out.event_id = string_or_empty(member(routing, "eventId"));
  out.timestamp = integer_of(member(routing, "timestamp")).value_or(0);

  const std::string& t = out.event_type;
  auto field = [&](std::string_view key) { return string_or_empty(member(event, key)); };
  if (t == "Input" || t == "LLMComplete" || t == "MCPComplete" || t == "LLMFragment") {
    out.summary = clip(field("text"));
  } else if (t == "EmailReceived") {
    out.summary = clip(field("subject"));
  } else if (t == "ScheduledMcpComplete") {
    out.summary = clip(field("result"));
  } else if (t == "SessionProcessing") {
    out.summary = field("verb");
  } else if (t == "BtNode") {
    const json::Value* status = member(event, "status");
    const std::string status_text = status && status->if_string() ? *status->if_string() : std::string("NONE");
    out.summary = clip(fmt::format("{} · {}", field("path"), status_text));
  } else {
    // Types without a rule of their own show their type name, so `summary` is not blank for an
    // unknown type.
    out.summary = t;
  }
  out.is_status = t == "SessionProcessing" || t == "BtNode";
  return out;
}

std::string clip(std::string_view text) {
  // The cut at the line break comes before the trim, so "Done \r\nmore" gives "Done", and a text
  // that starts with a line break gives "".
  if (const std::size_t lf = text.find('\n'); lf != std::string_view::npos) {
    text = text.substr(0, lf);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  text = base::trim_white_space(text);
  // `cut` is a byte offset that ends on a whole character, so the `substr` does not split a UTF-8
  // sequence. It is below `text.size()` only when there are more than `kClipChars` characters: 120
  // come back unchanged, 121 come back as 120 and the ellipsis.
  const std::size_t cut = base::utf8::prefix_size(text, kClipChars);
  if (cut < text.size()) return fmt::format("{}…", text.substr(0, cut));
  return std::string(text);
}

}  // namespace wire
}  // namespace tavrin_agent
