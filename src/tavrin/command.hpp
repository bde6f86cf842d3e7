#pragma once
// A command for the service, ready to be issued, and the frames that travel.
//
// A command builder fills a `Command`; the owner of the session (its
// `kernel::Kernel`) queues the frame for sending and keeps the rest with its
// pending commands until the reply its matcher claims arrives or the
// time-out passes. Plain values; no state.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// One frame of the session: its message-type name and its JSON body.
struct Frame {
  std::string type;
  std::string body;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// Decides whether an inbound frame (type name, body) is the reply to one
// command.
using ReplyMatcher = std::function<bool(std::string_view type, std::string_view body)>;

struct Command {
  std::string request_type;         // the request DTO's type name
  std::string body;                 // compact JSON
  std::optional<Frame> follow_up;   // left empty by every builder
  std::string_view verb;            // constant text, e.g. "subscribe_channel"
  ReplyMatcher matcher;
  std::uint64_t timeout_ms = 0;
  bool retain = false;              // sent again after every registration
};

}  // namespace tavrin
