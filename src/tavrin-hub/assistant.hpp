#pragma once
// Assistant sessions: the per-kind state machine that launches an
// interactive agent session on the service and then follows it.
//
// A launch fetches the specialist prompt (when it needs one), then the asset
// listing, resolves the session configuration, requests a new interactive
// session, and finally subscribes the session's two channels and shows a
// welcome line. An `AssistantSession` does no input or output: every
// operation changes its state and queues fetch orders, service commands and
// notes, which the live hub empties after each operation and carries out.
//
// Owned by the live hub, one per `Assistant` kind, on the frame thread; no
// locks. Never fails to its caller: an operation that does not fit the state
// becomes a note and leaves the state as it was.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kernel/pending_commands.hpp"
#include "tavrin/assets.hpp"
#include "tavrin/command.hpp"

namespace tavrin_hub {

enum class Assistant : std::uint8_t { Orchestrator = 0, AgentCreator = 1 };
// "Orchestrator" or "AgentCreator", as log lines name the kind.
std::string_view assistant_name(Assistant kind);

// What a failed launch's message (`assistant_state::Failed`) says in a
// user's words, ending in a full stop: what went wrong with the service,
// not how the client noticed it. A refusal in the service's own words is
// quoted (capped); an unknown message reads as a refusal.
std::string failure_words(std::string_view message);

// What the Agent Creator needs fetched before it can start.
struct AssistantRequest {
  std::string specialist;
  std::string mode;
  std::optional<std::string> target_session_id;

  AssistantRequest() = default;
  AssistantRequest(std::string specialist_, std::string mode_, std::optional<std::string> target)
      : specialist(std::move(specialist_)), mode(std::move(mode_)), target_session_id(std::move(target)) {}
  friend bool operator==(const AssistantRequest&, const AssistantRequest&) = default;
};

// Where a launch takes its context from: the text it carries, or the
// specialist prompt that is fetched first.
namespace launch {
struct Context {
  std::string text;
  friend bool operator==(const Context&, const Context&) = default;
};
using Request = AssistantRequest;
}  // namespace launch
using AssistantLaunch = std::variant<launch::Context, launch::Request>;

// The fixed description of an assistant (static texts).
struct AssistantProfile {
  std::string_view session_configuration;
  std::string_view prompt;
  std::vector<std::pair<std::string_view, std::string_view>> parameters;
  std::string_view greeting;
  std::string_view author;
  std::optional<std::string_view> template_name;
  std::optional<std::string_view> specialist;
  friend bool operator==(const AssistantProfile&, const AssistantProfile&) = default;
};

namespace profiles {
const AssistantProfile& orchestrator();
const AssistantProfile& agent_creator();
}  // namespace profiles

namespace assistant_state {
struct NotStarted {
  friend bool operator==(const NotStarted&, const NotStarted&) = default;
};
struct Resolving {
  AssistantLaunch launch;
  friend bool operator==(const Resolving&, const Resolving&) = default;
};
struct Requesting {
  bool sent = false;
  std::uint64_t sequence = 0;
  std::string configuration;  // the resolved configuration's name
  friend bool operator==(const Requesting&, const Requesting&) = default;
};
struct Live {
  std::optional<std::uint64_t> deadline;  // the live hub's; never read here
  std::string session_id;
  std::string input_channel;
  std::string output_channel;
  bool seen = false;
  friend bool operator==(const Live&, const Live&) = default;
};
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
// The launches' failure messages (the log's words; `failure_words` says
// them to a user). A prefix ends in ": " or "." where more follows.
namespace failure {
inline constexpr std::string_view kInstructions = "Could not load the Agent Creator's instructions from the server.";
inline constexpr std::string_view kListing = "could not load the session configuration: ";
inline constexpr std::string_view kUnresolved = "; available: ";  // after the resolver's reason
inline constexpr std::string_view kTimedOut = "the server did not answer the session request in time";
inline constexpr std::string_view kNotSent = "not connected -- the session request was not sent";
inline constexpr std::string_view kUndecodable = "undecodable session reply";
inline constexpr std::string_view kRejected = "the server rejected the session";
inline constexpr std::string_view kNoChannels = "session accepted without its channel pair";
}  // namespace failure
struct Ended {
  std::string message;
  friend bool operator==(const Ended&, const Ended&) = default;
};
}  // namespace assistant_state
using AssistantState = std::variant<assistant_state::NotStarted, assistant_state::Resolving,
                                    assistant_state::Requesting, assistant_state::Live, assistant_state::Failed,
                                    assistant_state::Ended>;

// Empty: fetch the SESSION_CONFIGURATION and PROMPT listing; with a request:
// fetch that request's specialist prompt.
using PromptOrder = std::optional<AssistantRequest>;

namespace assistant_command {
struct Issue {  // the new interactive session request
  tavrin::Command command;
};
struct Post {  // a serialised frame (the user-choice answer)
  tavrin::Frame frame;
};
struct Subscribe {
  std::string channel_id;
};
struct Welcome {
  std::string session_id;
  std::string channel_id;
  std::string text;
};
struct Answered {
  std::string session_id;
};
}  // namespace assistant_command
using AssistantCommand = std::variant<assistant_command::Issue, assistant_command::Post,
                                      assistant_command::Subscribe, assistant_command::Welcome,
                                      assistant_command::Answered>;

class AssistantSession {
 public:
  AssistantSession(std::string user, AssistantProfile profile);

  // ---- a launch, in order ----
  void open(AssistantLaunch launch, std::optional<std::string> opening);
  // Back to `NotStarted` with empty queues, no opening and no posting
  // answer; notes, `last_answer` and the profile stay.
  void reset();
  void prompt_landed(std::string prompt);
  // The specialist prompt could not be fetched.
  void creator_unavailable(std::string_view reason);
  // The asset listing arrived.
  void start_interactive(const std::vector<tavrin::asset::AssetRecord>& listing, std::int64_t now);
  void session_reply(const kernel::CommandOutcome& outcome);
  // The ids of the store's session list, each time that list changes.
  void check_ended(std::span<const std::string> session_ids);
  void answer_choice(std::string_view correlation_id, const std::optional<std::string>& choice,
                     const std::optional<std::string>& reason);
  void answer_posted(bool sent);

  // ---- the queues, taken whole ----
  std::vector<AssistantCommand> take_commands() { return std::exchange(commands, {}); }
  std::vector<PromptOrder> take_orders() { return std::exchange(orders, {}); }
  std::vector<std::string> take_notes() { return std::exchange(notes, {}); }

  bool is_live() const { return std::holds_alternative<assistant_state::Live>(state); }
  const assistant_state::Live* live() const { return std::get_if<assistant_state::Live>(&state); }

  // ---- fields, in order ----
  AssistantState state;
  std::string user;
  std::vector<AssistantCommand> commands;
  std::vector<PromptOrder> orders;
  std::vector<std::string> notes;
  std::optional<std::string> opening;
  std::optional<std::string> posting_answer;
  AssistantProfile profile;
  std::optional<bool> last_answer;

 private:
  void note(std::string text) { notes.push_back(std::move(text)); }
};

namespace live {
// The `Context` launch of a text.
AssistantLaunch text_message(std::string text);
}  // namespace live

}  // namespace tavrin_hub
