#pragma once
// A command for the service, ready to be issued, and the frames that travel.
//
// A command builder fills a `Command`; the owner of the session (its
// `kernel::Kernel`) queues the frame for sending and keeps the rest with its
// pending commands until the reply its matcher claims arrives or the
// time-out passes. Plain values; no state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrin {

// One frame of the session: its message-type name and its JSON body.
struct Frame {
  std::string type;
  std::string body;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// Decides whether an inbound frame is the reply to one command: its type
// name is the expected reply's and its body carries the command's
// correlation id. Called with the body, it reads the body itself; the
// session's owner reads a reply frame once and asks every matcher in
// flight with the id that one reading gave (`claims`). An empty matcher
// (default) claims nothing.
class ReplyMatcher {
 public:
  ReplyMatcher() = default;
  ReplyMatcher(std::string expected_type, std::string correlation_id)
      : expected_type_(std::move(expected_type)), correlation_id_(std::move(correlation_id)), armed_(true) {}

  explicit operator bool() const { return armed_; }
  // Reads `body` for its correlation id (replies.cpp); a body that does not
  // read is not claimed.
  bool operator()(std::string_view type, std::string_view body) const;
  // With the correlation id a reading of the body gave (none: it did not read).
  bool claims(std::string_view type, const std::optional<std::string>& correlation_id) const {
    return armed_ && type == expected_type_ && correlation_id && *correlation_id == correlation_id_;
  }

 private:
  std::string expected_type_;
  std::string correlation_id_;
  bool armed_ = false;
};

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
