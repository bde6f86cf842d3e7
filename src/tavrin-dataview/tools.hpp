#pragma once
// Tool sources, request kinds, tool names and the reply envelope of a tool
// call.
//
// A machine is built for one tool family (`ToolSource`) and asks for one of
// six things (`RequestKind`); together they name the tool. Every tool reply
// over REST comes in one envelope ("struct CallMcpToolResponseRest") whose
// reading decides between the tool's own text, a failure message and a
// time-out. Pure functions; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tavrin_dataview {

inline constexpr std::string_view kWireLog = "tavrin_dataview::wire";

enum class ToolSource : std::uint8_t { Keld = 0, Vask = 1 };

// The numbering is the order of the tool-name table.
enum class RequestKind : std::uint8_t {
  AvailableTypes = 0,
  AvailableProperties = 1,
  AvailableFields = 2,
  AvailableRoles = 3,
  DefaultDataViewSpecs = 4,
  RequestData = 5,
};

// "Keld", "Vask".
std::string_view display_text(ToolSource source);
// The variant's name: "AvailableTypes", ...
std::string_view display_text(RequestKind kind);

namespace tool_reply {
// The tool answered; the text is its own reply, read by the caller as the
// record of its kind.
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
// The call or the tool failed; the message is for the user and the log.
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
// The envelope said the tool call timed out.
struct TimedOut {
  friend bool operator==(const TimedOut&, const TimedOut&) = default;
};
}  // namespace tool_reply

using ToolReply = std::variant<tool_reply::Text, tool_reply::Failed, tool_reply::TimedOut>;

namespace wire {

// The tool of a (source, kind) pair. The vask family has tools for three
// kinds only; for the others this writes one Error line and falls back to the
// Keld name (a guard: the machine answers those kinds itself).
std::string_view tool_name(ToolSource source, RequestKind kind);

// The `Failed` messages of a 200 answer whose envelope was not read: cut
// short, or of another shape (the reader's error follows the prefix). The
// tool's own failure is never one of these.
inline constexpr std::string_view kCutShort = "the connection closed before the tool answered";
inline constexpr std::string_view kUnreadableReply = "unreadable server reply: ";

// The outcome of one tool call from its HTTP status and body (empty when the
// caller got none). Never fails: every problem becomes `Failed`.
ToolReply decode_tool_reply(std::uint16_t status, std::string_view body);

}  // namespace wire

}  // namespace tavrin_dataview
