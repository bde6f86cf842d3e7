#include "auth/frames.hpp"

#include <fmt/format.h>

#include "json/document.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace auth::session {
namespace {

// The string member `key`, or nothing when it is missing or not a string.
const std::string* string_member(const json::Value& top, std::string_view key) {
  const json::Value* v = top.get(key);
  return v ? v->if_string() : nullptr;
}

// Whether some object in a buffered reading (which keeps a repeated name
// twice, in place) names a member more than once. A small object compares
// each name with the ones before it; a larger one asks its index, whose
// `find` gives a name's first member, so a member that is not its own
// name's first is a repeat. The reading comes from the reader, whose nesting
// limit bounds the recursion.
bool repeats_a_name(const json::Value& v) {
  if (const json::Array* a = v.if_array()) {
    for (const json::Value& item : *a)
      if (repeats_a_name(item)) return true;
    return false;
  }
  const json::Object* o = v.if_object();
  if (o == nullptr) return false;
  const std::vector<json::Member>& members = o->members();
  constexpr std::size_t kPairwise = 8;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string& name = members[i].key;
    if (members.size() <= kPairwise) {
      for (std::size_t j = 0; j < i; ++j)
        if (members[j].key == name) return true;
    } else if (o->find(name) != &members[i].value) {
      return true;
    }
    if (repeats_a_name(members[i].value)) return true;
  }
  return false;
}

}  // namespace

std::string registration_frame(std::string_view secret) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("clientOriginatingMessageTypeId");
  w.string("AuthIdRegistrationRequest");
  w.key("secretUniqueId");
  w.string(secret);
  w.end_object();
  return out;
}

std::string heartbeat_frame(std::chrono::system_clock::time_point now) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("clientOriginatingMessageTypeId");
  w.string("ClientHeartbeat");
  w.key("timestamp");
  w.i64(ms < 0 ? 0 : static_cast<std::int64_t>(ms));
  w.end_object();
  return out;
}

namespace {

const char* kind_word(json::Kind kind) {
  switch (kind) {
    case json::Kind::Null: return "null";
    case json::Kind::Bool: return "a boolean";
    case json::Kind::Number: return "a number";
    case json::Kind::String: return "a string";
    case json::Kind::Array: return "an array";
    case json::Kind::Object: return "an object";
  }
  return "a value";
}

// Decodes `text`; when it is undecodable, `why` (when given) says what made
// it so in the program's own words: the kind found, the member missing, the
// place of a syntax error, never a value of the frame.
std::optional<ServerMessage> decode(std::string_view text, std::string* why) {
  auto refuse = [&](std::string reason) -> std::optional<ServerMessage> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  // One pass, read as `json::parse` reads (the same texts refused, levels
  // counted alike) but with repeated names kept, so that the reading can
  // say whether it folds any.
  json::Reader reader(text);
  auto doc = std::make_optional<json::Value>();
  json::Failure failed = reader.read_buffered(*doc);
  if (!failed) failed = reader.finish();
  if (failed)
    return refuse(failed->has_position()
                      ? fmt::format("not JSON (line {} column {})", failed->line, failed->column)
                      : std::string("not JSON"));
  const bool repeats = repeats_a_name(*doc);
  if (repeats) *doc = json::into_document(std::move(*doc));  // first place, last value, as json::parse
  if (!doc->is_object()) return refuse(fmt::format("the top level is {}, not an object", kind_word(doc->kind())));
  const json::Value* type_value = doc->get("serverOriginatingMessageTypeId");
  if (type_value == nullptr) return refuse("an object without \"serverOriginatingMessageTypeId\"");
  const std::string* type = type_value->if_string();
  if (!type)
    return refuse(fmt::format("\"serverOriginatingMessageTypeId\" is {}, not a string", kind_word(type_value->kind())));
  ServerMessage msg{*type, std::string(text), Other{}};
  // The missing or mistyped field of a known type, named by the program.
  auto lacks = [&](const char* type_name, std::string_view field) {
    const json::Value* v = doc->get(field);
    return refuse(v ? fmt::format("{} whose \"{}\" is {}, not a string", type_name, field, kind_word(v->kind()))
                    : fmt::format("{} without \"{}\"", type_name, field));
  };
  if (*type == "AuthElevationRedirectRequest") {
    const std::string* cid = string_member(*doc, "correlationId");
    const std::string* uri = string_member(*doc, "browseToUri");
    if (!cid) return lacks("AuthElevationRedirectRequest", "correlationId");
    if (!uri) return lacks("AuthElevationRedirectRequest", "browseToUri");
    msg.body = Redirect{*cid, *uri};
  } else if (*type == "AuthIdRegistrationResponse") {
    const std::string* email = string_member(*doc, "userEmail");
    const std::string* secure = string_member(*doc, "secureId");
    const std::string* version = string_member(*doc, "serverVersion");
    if (!email) return lacks("AuthIdRegistrationResponse", "userEmail");
    if (!secure) return lacks("AuthIdRegistrationResponse", "secureId");
    if (!version) return lacks("AuthIdRegistrationResponse", "serverVersion");
    msg.body = Registration{*email, *secure, *version};
  }
  if (!repeats) msg.document = std::make_shared<const json::Value>(std::move(*doc));
  return msg;
}

}  // namespace

std::optional<ServerMessage> decode_server_message(std::string_view text) { return decode(text, nullptr); }

std::string undecodable_for_log(std::string_view text) {
  std::string why;
  if (decode(text, &why)) why = "decodable";
  return fmt::format("{} bytes, {}", text.size(), why);
}

}  // namespace auth::session
