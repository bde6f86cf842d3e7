#include "tavrin-dataview/tools.hpp"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "base/log.hpp"
#include "json/json.hpp"

namespace tavrin_dataview {

namespace {

struct CallMcpToolResponse {
  std::optional<std::string> text;
};

struct CallMcpToolResponseRest {
  std::optional<bool> timeout;
  std::optional<std::string> failed;
  std::optional<CallMcpToolResponse> response;
};

}  // namespace
}  // namespace tavrin_dataview

// Every member may be left out of the object form; the array form must hold
// each element (null where absent).
template <>
struct json::Schema<tavrin_dataview::CallMcpToolResponse> {
  using R = tavrin_dataview::CallMcpToolResponse;
  static constexpr std::string_view name = "CallMcpToolResponse";
  static constexpr std::array fields{
      json::field<json::kind::Opt<json::kind::Text>, &R::text>("text", json::Presence::Optional)};
};

template <>
struct json::Schema<tavrin_dataview::CallMcpToolResponseRest> {
  using R = tavrin_dataview::CallMcpToolResponseRest;
  static constexpr std::string_view name = "CallMcpToolResponseRest";
  static constexpr std::array fields{
      json::field<json::kind::Opt<json::kind::Bool>, &R::timeout>("timeout", json::Presence::Optional),
      json::field<json::kind::Opt<json::kind::Text>, &R::failed>("failed", json::Presence::Optional),
      json::field<json::kind::Opt<json::kind::Record<tavrin_dataview::CallMcpToolResponse>>, &R::response>(
          "response", json::Presence::Optional)};
};

namespace tavrin_dataview {

std::string_view display_text(ToolSource source) {
  switch (source) {
    case ToolSource::Keld:
      return "Keld";
    case ToolSource::Vask:
      return "Vask";
  }
  return "Keld";
}

std::string_view display_text(RequestKind kind) {
  switch (kind) {
    case RequestKind::AvailableTypes:
      return "AvailableTypes";
    case RequestKind::AvailableProperties:
      return "AvailableProperties";
    case RequestKind::AvailableFields:
      return "AvailableFields";
    case RequestKind::AvailableRoles:
      return "AvailableRoles";
    case RequestKind::DefaultDataViewSpecs:
      return "DefaultDataViewSpecs";
    case RequestKind::RequestData:
      return "RequestData";
  }
  return "AvailableTypes";
}

namespace wire {

namespace {

constexpr std::array<std::string_view, 6> kKeldNames{
    "Keld:dataview:availableTypes",  "Keld:dataview:availableProperties",  "Keld:dataview:availableFields",
    "Keld:dataview:availableRoles",  "Keld:dataview:defaultDataViewSpecs", "Keld:dataview:requestData",
};
// Empty where the vask family has no tool of that kind.
constexpr std::array<std::string_view, 6> kVaskNames{
    "vaskAvailableTypes", "", "vaskAvailableFields", "", "", "vaskRequestData",
};

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view strip_json_space(std::string_view s) {
  while (!s.empty() && is_json_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_json_space(s.back())) s.remove_suffix(1);
  return s;
}

// A body that holds nothing but opening braces and white space is a reply the
// connection cut before the tool said anything.
bool is_cut_short(std::string_view body) {
  std::string_view s = strip_json_space(body);
  while (!s.empty() && s.front() == '{') s.remove_prefix(1);
  return strip_json_space(s).empty();
}

// ---- the common envelope in one pass
//
// Nearly every reply is exactly {"response":{"text":"..."}} around a text
// as long as the reply itself. The record reader decodes that text into a
// scratch buffer that doubles as it grows and then copies it out; this
// reads that one form with its text decoded straight into a string sized
// once from the text's length. Anything else (other or repeated members,
// an escape it does not decode here, a control byte, invalid UTF-8) is left
// to the record reader, which gives the same text or words the error.

struct EnvelopeScan {
  std::string_view s;
  std::size_t i = 0;

  void ws() {
    while (i < s.size() && is_json_space(s[i])) ++i;
  }
  bool take(char c) {
    ws();
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
  }
  // A member name without escapes, then its colon.
  bool name(std::string_view want) {
    if (!take('"') || s.substr(i, want.size()) != want || s.substr(i + want.size(), 1) != "\"") return false;
    i += want.size() + 1;
    return take(':');
  }
};

// The JSON string whose first byte (after the opening quote) is at `from`,
// decoded (by the JSON library's block decoder, straight into a string
// sized once); the position after its closing quote in `end`. Nothing for
// what the record reader must see: it words the error.
std::optional<std::string> decode_plain_string(std::string_view s, std::size_t from, std::size_t& end) {
  std::string out;
  if (!json::decode_string_at(s, from, out, end)) return std::nullopt;
  return out;
}

std::optional<std::string> read_common_envelope(std::string_view body) {
  EnvelopeScan r{body};
  if (!r.take('{') || !r.name("response") || !r.take('{') || !r.name("text") || !r.take('"')) return std::nullopt;
  std::size_t end = 0;
  auto text = decode_plain_string(body, r.i, end);
  if (!text) return std::nullopt;
  r.i = end;
  if (!r.take('}') || !r.take('}')) return std::nullopt;
  r.ws();
  if (r.i != body.size()) return std::nullopt;
  return text;
}

ToolReply read_envelope(std::string_view body) {
  if (auto text = read_common_envelope(body)) return tool_reply::Text{std::move(*text)};
  auto rec = json::record_from_text<CallMcpToolResponseRest>(body, json::NumberWording::Detailed);
  if (!rec) {
    if (is_cut_short(body)) return tool_reply::Failed{"the connection closed before the tool answered"};
    return tool_reply::Failed{fmt::format("unreadable server reply: {}", rec.error().display())};
  }
  if (rec->timeout.value_or(false)) return tool_reply::TimedOut{};
  if (rec->failed) return tool_reply::Failed{std::move(*rec->failed)};
  if (rec->response && rec->response->text) return tool_reply::Text{std::move(*rec->response->text)};
  return tool_reply::Failed{"the server answered without a tool response"};
}

ToolReply read_other_status(std::uint16_t status, std::string_view body) {
  auto value = json::parse(body);
  if (value) {
    if (const json::Object* obj = value->if_object()) {
      if (const json::Value* m = obj->find("message")) {
        if (const std::string* text = m->if_string()) return tool_reply::Failed{fmt::format("HTTP {}: {}", status, *text)};
      }
    }
  }
  return tool_reply::Failed{fmt::format("server answered HTTP {}", status)};
}

}  // namespace

std::string_view tool_name(ToolSource source, RequestKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  if (i >= kKeldNames.size()) return kKeldNames[0];
  if (source == ToolSource::Keld) return kKeldNames[i];
  if (!kVaskNames[i].empty()) return kVaskNames[i];
  base::log::error(kWireLog,
                   "[tavrin-dataview] {} has no {} tool -- the machine answers it locally; falling back to the Keld name",
                   display_text(kind), display_text(source));
  return kKeldNames[i];
}

ToolReply decode_tool_reply(std::uint16_t status, std::string_view body) {
  switch (status) {
    case 200:
      return read_envelope(body);
    case 401:
    case 403:
      return tool_reply::Failed{"not authorised (sign in again)"};
    case 429:
      return tool_reply::Failed{"rate limited by the server; try again shortly"};
    default:
      return read_other_status(status, body);
  }
}

}  // namespace wire
}  // namespace tavrin_dataview
