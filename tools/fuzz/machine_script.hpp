#pragma once
// A libFuzzer input read as a script for one of the service machines, fed
// the way the machine shell feeds it: session events, pushed frames, the
// frame thread's requests, and REST replies to the requests the machine has
// open (through the job's finish step when it names one, inline otherwise,
// as the shell's reply step does).
//
// The input is cut into steps at each 0x1e byte. A step's first byte chooses
// what it is:
//   op % 4 == 0  a reply: byte 1 picks the open request (below 128 counting
//                from the oldest, from 128 on from the newest), byte 2 the status
//                (a table of the usual ones, a binary body or a transport
//                failure); the rest is the body;
//   op % 4 == 1  a pushed frame: byte 1 picks its type name from the
//                target's table; the rest is the frame's text;
//   op % 4 == 2  a request: the target's own, from byte 1 and the rest;
//   op % 4 == 3  a session event (byte 1: signed in, disconnected,
//                reconnecting), and the clock moves on by byte 2 seconds.
// Every step ends in the machine's ordinary state, never a crash or a throw.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "machine-shell/shell.hpp"

namespace fuzz_script {

inline constexpr char kStepMark = '\x1e';

inline std::vector<std::string_view> steps(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  std::size_t from = 0;
  while (from <= all.size() && out.size() < 64) {
    const std::size_t at = all.find(kStepMark, from);
    out.push_back(all.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return out;
}

inline std::uint8_t byte_at(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

inline auth::RestOutcome outcome_of(std::uint8_t pick, std::string body) {
  static constexpr std::uint16_t kStatus[] = {200, 200, 200, 201, 204, 400, 401, 403, 404, 409, 412, 500, 503};
  constexpr std::size_t n = sizeof kStatus / sizeof kStatus[0];
  if (pick % (n + 2) == n) return auth::outcome::Binary{200, std::move(body)};
  if (pick % (n + 2) == n + 1) return auth::outcome::Failed{std::move(body)};
  return auth::outcome::Reply{kStatus[pick % (n + 2)], std::move(body)};
}

inline machine_shell::SessionItem frame(std::string type, std::string text) {
  auth::session::ServerMessage m;
  m.type_id = std::move(type);
  m.text = std::move(text);
  m.body = auth::session::Other{};
  return auth::event::Message{std::move(m)};
}

template <class M>
class Driver {
 public:
  explicit Driver(M& m) : m_(m) {}

  std::int64_t now() const { return now_; }
  const std::vector<machine_shell::OutboundRest>& open() const { return open_; }

  void items(std::vector<machine_shell::SessionItem> items) {
    m_.set_now(now_);
    m_.on_items(std::move(items));
    pump();
  }
  void request(typename M::Request r) {
    m_.set_now(now_);
    m_.on_request(std::move(r));
    pump();
  }
  // Answers an open request: `pick` below 128 counts from the oldest, from
  // 128 on from the newest (modulo how many are open).
  void reply(std::size_t pick, auth::RestOutcome outcome) {
    if (open_.empty()) return;
    const std::size_t back = pick >= 128 ? (pick - 128) % open_.size() : 0;
    const std::size_t i = pick >= 128 ? open_.size() - 1 - back : pick % open_.size();
    const std::uint64_t job = open_[i].job;
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
    m_.set_now(now_);
    auth::RestReply reply;
    std::optional<auth::FinishStep> step = m_.job_decoder(job);
    if (step) {
      reply.payload = (*step)(outcome);
      if (reply.payload) {
        if (auto* o = reply.payload->template get<typename M::Outcome>()) {
          m_.on_job_outcome(job, std::move(*o));
          pump();
          return;
        }
      }
      reply.payload.reset();
    }
    reply.outcome = std::move(outcome);
    m_.decode_inline(job, reply);
    pump();
  }
  void pass(std::int64_t ms) {
    now_ += ms;
    pump();
  }

  // Runs the script's steps; `frame_types` names the pushed frames' types,
  // `ask` makes the target's own request from a step (byte 1 on).
  template <class Ask>
  void run(std::span<const std::string_view> script, std::span<const std::string_view> frame_types, Ask&& ask) {
    for (std::string_view s : script) {
      const std::uint8_t op = byte_at(s, 0);
      switch (op % 4) {
        case 0:
          reply(byte_at(s, 1), outcome_of(byte_at(s, 2), std::string(s.size() > 3 ? s.substr(3) : std::string_view{})));
          break;
        case 1:
          items({frame(std::string(frame_types[byte_at(s, 1) % frame_types.size()]),
                       std::string(s.size() > 2 ? s.substr(2) : std::string_view{}))});
          break;
        case 2:
          ask(*this, s.size() > 1 ? s.substr(1) : std::string_view{});
          break;
        default:
          switch (byte_at(s, 1) % 3) {
            case 0: items({auth::event::Authenticated{"fuzz@example.com", "1"}}); break;
            case 1: items({auth::event::Disconnected{}}); break;
            default: items({auth::event::Reconnecting{1}}); break;
          }
          pass(static_cast<std::int64_t>(byte_at(s, 2)) * 1000);
          break;
      }
    }
  }

 private:
  void pump() {
    m_.tick(now_);
    (void)m_.take_frames();
    for (machine_shell::OutboundRest& r : m_.take_rest()) open_.push_back(std::move(r));
    (void)m_.take_outbox();
    (void)m_.take_side();
    (void)m_.next_deadline();
  }

  M& m_;
  std::int64_t now_ = 1'700'000'000'000;
  std::vector<machine_shell::OutboundRest> open_;
};

}  // namespace fuzz_script
