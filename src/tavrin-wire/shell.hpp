#pragma once
// `WireShell`: the live arm of the wire service.
//
// The wire slot builds one over the application's session and REST client
// (through `machine_shell`'s ports) and drives it through `WireService`.
// Once per pump, on the frame thread, the shell moves things across the
// machine's edge in a fixed order: wall clock, session events in, REST
// replies in (routed with their timing line and decoded payload), the
// machine's step, socket messages out, REST requests out, so that whatever
// the machine queues while applying leaves in the same pump.
//
// Threads: the shell and its machine live on the frame thread and take no
// lock. REST workers run only the reply decoders the machine hands out.
//
// Never: block, retry a refused socket message (the machine re-issues on
// Ready), or decode a hooked reply again from its emptied body.
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "machine-shell/ports.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-wire/machine.hpp"
#include "wire/service.hpp"

namespace tavrin_wire {

inline constexpr std::string_view kShellLog = "tavrin_wire";

class WireShell final : public wire::WireService {
 public:
  WireShell(std::shared_ptr<machine_shell::SessionPort> session, std::shared_ptr<machine_shell::RestPort> rest,
            machine_shell::Clock clock = [] { return std::chrono::system_clock::now(); },
            DocumentDecoder decode_document = decode_data_document);

  // Copies one session event into the inbox for the next pump.
  void push_event(const auth::SessionEvent& event) { inbox_.push_back(event); }

  // ---- WireService ----
  void follow(const wire::FeedAddress& feed) override { machine_.follow(feed); }
  void unfollow(const wire::FeedAddress& feed) override { machine_.unfollow(feed); }
  // Reads the wall clock itself; the argument is not used.
  void pump(std::uint64_t now_ms) override;
  std::vector<wire::LandedItem> take_landed() override { return machine_.take_landed(); }
  bool busy() const override;
  wire::JobNumber request_listing() override { return machine_.request_listing(); }
  wire::JobNumber cancel_schedule(std::string_view id) override { return machine_.cancel_schedule(id); }
  wire::JobNumber publish_now(std::string_view id) override { return machine_.publish_now(id); }
  wire::JobNumber create_signal(const wire::NewSignal& r) override { return machine_.create_signal(r); }
  wire::JobNumber create_subscription(const wire::NewSubscription& r) override {
    return machine_.create_subscription(r);
  }
  std::vector<wire::WireEvent> take_events() override { return machine_.take_events(); }
  bool has_pending() const override { return machine_.has_pending(); }

  // ---- the decode lane ----
  std::vector<QueuedFrame> take_frames() { return machine_.take_frames(); }
  void land_decoded(std::uint64_t seq, DecodedFrame frame) { machine_.land_decoded(seq, std::move(frame)); }
  void abandon_in_flight(std::string_view message) { machine_.abandon_in_flight(message); }

  // When the machine wants a pump for a time of its own (a socket
  // command's time-out, a failed listing's retry, a stuck decode),
  // milliseconds since 1970; its owner wakes then.
  std::optional<std::int64_t> next_due() const { return machine_.next_deadline(); }

  const WireMachine& machine() const { return machine_; }
  WireMachine& machine() { return machine_; }
  std::size_t requests_in_flight() const { return jobs_by_rest_.size(); }

 private:
  struct Submitted {
    std::uint64_t request = 0;
    bool hooked = false;  // submitted with a reply decoder: its body comes back emptied
  };
  void route_reply(Submitted submitted, auth::RestReply reply);
  void send_socket();
  void send_rest();

  std::vector<auth::SessionEvent> inbox_;
  WireMachine machine_;
  std::shared_ptr<machine_shell::SessionPort> session_;
  std::shared_ptr<machine_shell::RestPort> rest_;
  machine_shell::Clock clock_;
  std::unordered_map<std::uint64_t, Submitted> jobs_by_rest_;
};

}  // namespace tavrin_wire
