#include "auth/frames.hpp"

#include <cctype>

#include "base/debug.hpp"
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

// Member names whose values are credentials: compared without case and
// without "_" or "-", and matched when they contain one of these words.
bool is_secret_key(std::string_view key) {
  std::string folded;
  for (char c : key) {
    if (c == '_' || c == '-') continue;
    folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return folded.find("secureid") != std::string::npos || folded.find("secret") != std::string::npos ||
         folded.find("token") != std::string::npos || folded.find("password") != std::string::npos;
}

// Replaces, in JSON-looking text, the value after every `"key":` whose key
// names a credential. Works on text that may be cut or malformed: a string
// value runs to its closing quote or the end, any other to the next ',' or
// '}' or ']'.
std::string redact_secrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out.push_back(text[i++]);
      continue;
    }
    // A quoted string: copy it whole.
    std::size_t j = i + 1;
    while (j < text.size() && text[j] != '"') j += (text[j] == '\\') ? 2 : 1;
    const std::size_t end = std::min(j + 1, text.size());
    const std::string_view quoted = text.substr(i, end - i);
    out.append(quoted);
    i = end;
    if (quoted.size() < 2 || !is_secret_key(quoted.substr(1, quoted.size() - 2))) continue;
    // A key naming a credential when a ':' follows.
    std::size_t k = i;
    while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
    if (k >= text.size() || text[k] != ':') continue;
    ++k;
    while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
    out.append(text.substr(i, k - i));
    if (k < text.size() && text[k] == '"') {
      std::size_t m = k + 1;
      while (m < text.size() && text[m] != '"') m += (text[m] == '\\') ? 2 : 1;
      out.append("\"<redacted>\"");
      i = std::min(m + 1, text.size());
    } else {
      std::size_t m = k;
      while (m < text.size() && text[m] != ',' && text[m] != '}' && text[m] != ']') ++m;
      out.append("<redacted>");
      i = m;
    }
  }
  return out;
}

// The first `n` characters (code points) of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) return text.substr(0, i);
      ++count;
    }
  }
  return text;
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

std::optional<ServerMessage> decode_server_message(std::string_view text) {
  // One pass, read as `json::parse` reads (the same texts refused, levels
  // counted alike) but with repeated names kept, so that the reading can
  // say whether it folds any.
  json::Reader reader(text);
  auto doc = std::make_optional<json::Value>();
  if (reader.read_buffered(*doc) || reader.finish()) return std::nullopt;
  const bool repeats = repeats_a_name(*doc);
  if (repeats) *doc = json::into_document(std::move(*doc));  // first place, last value, as json::parse
  if (!doc->is_object()) return std::nullopt;
  const std::string* type = string_member(*doc, "serverOriginatingMessageTypeId");
  if (!type) return std::nullopt;
  ServerMessage msg{*type, std::string(text), Other{}};
  if (*type == "AuthElevationRedirectRequest") {
    const std::string* cid = string_member(*doc, "correlationId");
    const std::string* uri = string_member(*doc, "browseToUri");
    if (!cid || !uri) return std::nullopt;
    msg.body = Redirect{*cid, *uri};
  } else if (*type == "AuthIdRegistrationResponse") {
    const std::string* email = string_member(*doc, "userEmail");
    const std::string* secure = string_member(*doc, "secureId");
    const std::string* version = string_member(*doc, "serverVersion");
    if (!email || !secure || !version) return std::nullopt;
    msg.body = Registration{*email, *secure, *version};
  }
  if (!repeats) msg.document = std::make_shared<const json::Value>(std::move(*doc));
  return msg;
}

std::string undecodable_for_log(std::string_view text) {
  return base::log_safe(first_chars(redact_secrets(text), 300));
}

}  // namespace auth::session
