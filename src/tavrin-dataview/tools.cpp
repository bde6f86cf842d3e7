#include "tavrin-dataview/tools.hpp"

#include <array>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/utf8.hpp"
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

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The JSON string whose first byte (after the opening quote) is at `from`,
// decoded; the position after its closing quote in `end`. Nothing for what
// the record reader must see.
std::optional<std::string> decode_plain_string(std::string_view s, std::size_t from, std::size_t& end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  // The high bit of each byte of `v` equal to `b`; past the lowest such
  // byte, others may be marked too (borrows run upwards), never before it.
  const auto bytes_of = [&](std::uint64_t v, unsigned char b) {
    const std::uint64_t x = v ^ (kOnes * b);
    return (x - kOnes) & ~x & kHighs;
  };
  std::string out;
  // The decoded text is never longer than the raw one; 8 bytes of room for
  // the word-at-a-time copy.
  const std::size_t room = s.size() - from + 8;
  std::size_t used = 0;
  bool high = false;
  bool ok = true;
  out.resize_and_overwrite(room, [&](char* buf, std::size_t) {
    const char* p = s.data();
    const std::size_t n = s.size();
    std::size_t i = from;
    for (;;) {
      // Eight bytes at a time up to the first quote, backslash or control
      // byte (the lowest marked byte is always a true one).
      while (i + 8 <= n) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        const std::uint64_t stops = bytes_of(v, '"') | bytes_of(v, '\\') | ((v - kOnes * 0x20) & ~v & kHighs);
        std::memcpy(buf + used, &v, 8);
        if (stops == 0) {
          high |= (v & kHighs) != 0;
          used += 8;
          i += 8;
          continue;
        }
        const auto k = static_cast<std::size_t>(__builtin_ctzll(stops)) / 8;
        high |= (v & kHighs & ((std::uint64_t{1} << (8 * k)) - 1)) != 0;
        used += k;
        i += k;
        break;
      }
      if (i >= n) {
        ok = false;
        break;
      }
      const auto c = static_cast<unsigned char>(p[i]);
      if (c == '"') {
        end = i + 1;
        break;
      }
      if (c < 0x20) {
        ok = false;
        break;
      }
      if (c != '\\') {
        high |= c >= 0x80;
        buf[used++] = static_cast<char>(c);
        ++i;
        continue;
      }
      if (i + 1 >= n) {
        ok = false;
        break;
      }
      const char e = p[i + 1];
      char simple = 0;
      switch (e) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        default: break;
      }
      if (simple != 0) {
        buf[used++] = simple;
        i += 2;
        continue;
      }
      if (e != 'u' || i + 6 > n) {
        ok = false;
        break;
      }
      int cp = 0;
      for (std::size_t k = 2; k < 6; ++k) {
        const int h = hex_digit(p[i + k]);
        if (h < 0) {
          cp = -1;
          break;
        }
        cp = cp * 16 + h;
      }
      // Surrogates (pairs and lone ones) are the record reader's.
      if (cp < 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ok = false;
        break;
      }
      if (cp < 0x80) {
        buf[used++] = static_cast<char>(cp);
      } else if (cp < 0x800) {
        buf[used++] = static_cast<char>(0xC0 | (cp >> 6));
        buf[used++] = static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        buf[used++] = static_cast<char>(0xE0 | (cp >> 12));
        buf[used++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buf[used++] = static_cast<char>(0x80 | (cp & 0x3F));
      }
      i += 6;
    }
    return used;
  });
  if (!ok || (high && !base::utf8::is_valid(out))) return std::nullopt;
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
