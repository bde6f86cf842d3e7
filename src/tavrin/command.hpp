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
#include <type_traits>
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
// flight with the id that one reading gave (`claims`). Any other predicate
// over (type, body) may stand in for the pair; it is asked with the body.
// An empty matcher (default) claims nothing.
class ReplyMatcher {
 public:
  using Predicate = std::function<bool(std::string_view type, std::string_view body)>;

  ReplyMatcher() = default;
  ReplyMatcher(std::string expected_type, std::string correlation_id)
      : expected_type_(std::move(expected_type)), correlation_id_(std::move(correlation_id)), armed_(true) {}
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, ReplyMatcher> &&
             std::is_invocable_r_v<bool, F&, std::string_view, std::string_view>)
  ReplyMatcher(F&& predicate) : predicate_(std::forward<F>(predicate)), armed_(true) {}

  explicit operator bool() const { return armed_; }
  // Reads `body` for its correlation id (replies.cpp); a body that does not
  // read is not claimed.
  bool operator()(std::string_view type, std::string_view body) const;
  // With the correlation id a reading of `body` gave (none: it did not read).
  bool claims(std::string_view type, const std::optional<std::string>& correlation_id, std::string_view body) const {
    if (predicate_) return predicate_(type, body);
    return armed_ && type == expected_type_ && correlation_id && *correlation_id == correlation_id_;
  }

 private:
  std::string expected_type_;
  std::string correlation_id_;
  Predicate predicate_;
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
