#pragma once
// The agent world of the loopback back-end: the six agent sessions of the
// client's mock agents as the agent service serves them, so that a live run
// lists what the mock arm lists. It answers what the agent machine reads:
// the signed-in identity (Ana Lind, id 7, as the access world has it) and
// her session grants (every session readable; deletable and operable all
// but the fourth, the mock's agent that may not be managed), each session's
// running state (a PATCH that also tells the agent channel), its memory and
// the template payloads by URI. The agent channel's replayed history and the
// watched session's node events are frames the test pushes once the session
// is open (`AgentWorld::replay`, `AgentWorld::step_frame`).
//
// Session ids are the service's numbers ("1001" to "1006"); the input
// channels' ids are the mock's channel names, the output channels have ids
// of their own and are named by the history's channel events.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fake_backend.hpp"

namespace fake_backend {

inline constexpr std::int64_t kAgentWorldUser = 7;

// "1001" for the first session, and so on.
std::string agent_world_session_id(std::size_t n);

class AgentWorld {
 public:
  AgentWorld();
  ~AgentWorld();
  AgentWorld(const AgentWorld&) = delete;
  AgentWorld& operator=(const AgentWorld&) = delete;

  // The agent channel's history: one channel event per session naming its
  // output channel, then one "ADD" agent event per session, in seed order.
  std::vector<std::string> history_frames() const;
  void replay(FakeBackend& backend) const;
  // A "BtNode" event of session `session_id` on its output channel
  // (status "RUNNING", "SUCCESS", ...); empty for an unknown session.
  std::string step_frame(std::string_view session_id, std::string_view path, std::string_view status,
                         std::int64_t at) const;
  std::string output_channel(std::string_view session_id) const;
  // The running state the service holds (a PATCH changes it).
  bool paused(std::string_view session_id) const;

  struct Session;

 private:
  friend std::shared_ptr<AgentWorld> serve_agent_world(FakeBackend& backend);
  const Session* find(std::string_view session_id) const;
  std::string agent_frame(const Session& s) const;

  mutable std::mutex mu_;
  std::vector<Session> sessions_;
  mutable std::uint64_t serial_ = 0;
};

// Routes the world's REST answers on `backend`; the world lives as long as
// the routes that answer from it.
std::shared_ptr<AgentWorld> serve_agent_world(FakeBackend& backend);

}  // namespace fake_backend
